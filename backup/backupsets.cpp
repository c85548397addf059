/*
 * Keeps the bookkeeping of backup sets: which files belong together, which back office each set is
 * of, and which older sets may go. Files are grouped by the moment and number in their names, and
 * a small text record per set adds the database's identity and whether its run was saved. A set is
 * recorded as unsaved first and marked saved later; pruning reads that mark. The name pattern and
 * the stem builder must agree, or new sets would no longer be found.
 */
#include "backup/backupsets.h"

#include "common/dblocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <initializer_list>

namespace {

const QString kRecords = QStringLiteral(".records");

// Any file of a set leads to the same record, since the set's extension is cut off: "S.fbk" and
// "S.varnelpos.ini" both give ".records/S".
QString recordOf(const QString& backupFile) {
    const QFileInfo file(backupFile);
    QString stem = file.fileName();
    for (const char* extension : {kBackupExtension, kImageExtension, kFrontPosExtension})
        if (stem.endsWith(QLatin1String(extension)))
            stem.chop(int(qstrlen(extension)));
    return file.dir().filePath(kRecords + QLatin1Char('/') + stem);
}

struct SetRecord {
    bool exists = false;
    QString location;
    bool saved = false;
};

SetRecord readRecord(const QString& backupFile) {
    QFile file(recordOf(backupFile));
    SetRecord record;
    if (!file.open(QIODevice::ReadOnly))
        return record;
    record.exists = true;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("location="))
            record.location = QString::fromUtf8(line.mid(9));
        else if (line == "saved=yes")
            record.saved = true;
    }
    return record;
}

// QSaveFile replaces the old record only on commit, so a write that fails midway leaves the
// earlier one intact.
void writeRecord(const QString& backupFile, const SetRecord& record) {
    const QString path = recordOf(backupFile);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return; // without its record the set goes by its name, as before records
    file.write("location=" + record.location.toUtf8() + "\nsaved=" + (record.saved ? "yes" : "no") +
               "\n");
    file.commit();
}

QString databaseStem(const QString& databaseFile) {
    return QFileInfo(databaseFile).completeBaseName();
}

// Captures the moment, the optional number and the extension:
// "2026-12-15_221502-2_varnel8_POS_PLMR.fbk" gives "2026-12-15_221502", "2" and ".fbk". The names
// are escaped so that a dot in them matches only a dot, and the anchors keep longer names out.
QRegularExpression setPattern(const QString& generation, const QString& databaseFile) {
    return QRegularExpression(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d{6})(?:-(\\d+))?_%1_%2(%3|%4|%5)$")
            .arg(QRegularExpression::escape(generation),
                 QRegularExpression::escape(databaseStem(databaseFile)),
                 QRegularExpression::escape(QLatin1String(kBackupExtension)),
                 QRegularExpression::escape(QLatin1String(kImageExtension)),
                 QRegularExpression::escape(QLatin1String(kFrontPosExtension))));
}

} // namespace

void recordBackupSet(const QString& backupFile, const QString& databaseFile) {
    writeRecord(backupFile, {true, databaseIdentity(databaseFile), false});
}

void recordBackupSetSaved(const QString& backupFile) {
    SetRecord record = readRecord(backupFile);
    // A record made here would have an empty location, and backupSets would then take the set for
    // another back office's.
    if (!record.exists)
        return;
    record.saved = true;
    writeRecord(backupFile, record);
}

void removeBackupSetRecord(const QString& backupFile) {
    QFile::remove(recordOf(backupFile));
}

QString freeBackupStem(const QString& folder, const QString& generation,
                       const QString& databaseFile, const QDateTime& moment) {
    const QDir dir(folder);
    const QString time = moment.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString rest =
        QLatin1Char('_') + generation + QLatin1Char('_') + databaseStem(databaseFile);
    for (int number = 1;; ++number) {
        const QString stem =
            time + (number > 1 ? QStringLiteral("-%1").arg(number) : QString()) + rest;
        bool used = false;
        // One file with any of the extensions makes the stem used, so a new backup never joins
        // what is left of an older set.
        for (const char* extension : {kBackupExtension, kImageExtension, kFrontPosExtension})
            used = used || QFileInfo::exists(dir.filePath(stem + QLatin1String(extension)));
        if (!used)
            return stem;
    }
}

QList<QStringList> backupSets(const QString& folder, const QString& generation,
                              const QString& databaseFile) {
    const QRegularExpression pattern = setPattern(generation, databaseFile);
    struct Set {
        QString moment;
        int number;
        QStringList files;
    };
    QList<Set> sets;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString moment = match.captured(1);
        // A name without a number is the first set of its second, which freeBackupStem leaves
        // unnumbered.
        const int number = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        auto set = std::find_if(sets.begin(), sets.end(), [&](const Set& known) {
            return known.moment == moment && known.number == number;
        });
        if (set == sets.end()) {
            sets.append({moment, number, {}});
            set = sets.end() - 1;
        }
        set->files << dir.filePath(name);
    }
    // A set recorded as another back office's is not one of these, whatever its name.
    const QString identity = databaseIdentity(databaseFile);
    sets.removeIf([&identity](const Set& set) {
        const SetRecord record = readRecord(set.files.first());
        return record.exists && record.location != identity;
    });
    // Moments are digits of fixed width, so comparing them as text orders them by time. Numbers
    // are compared as integers, which puts -10 ahead of -9.
    std::sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) {
        return a.moment != b.moment ? a.moment > b.moment : a.number > b.number;
    });
    QList<QStringList> newestFirst;
    for (const Set& set : sets)
        newestFirst << set.files;
    return newestFirst;
}

void pruneBackupSets(const QString& folder, const QString& generation, const QString& databaseFile,
                     int keep, const QString& justWritten, QStringList& removed,
                     QStringList& notRemoved) {
    if (keep <= 0)
        return;
    // Starts at 1 for the set of justWritten, which the loop skips: with keep 5, four older sets
    // stay and the fifth goes. justWritten must be spelled as the folder's path joined with the
    // name, since paths are compared as text.
    int kept = 1;
    for (const QStringList& set : backupSets(folder, generation, databaseFile)) {
        if (set.contains(justWritten))
            continue;
        const SetRecord record = readRecord(set.first());
        if (record.exists && !record.saved)
            continue; // its run saved nothing (or may not have): not one of the kept
        if (kept < keep) {
            ++kept;
            continue;
        }
        bool whole = true;
        for (const QString& path : set) {
            QFile file(path);
            if (file.remove()) {
                removed << path;
            } else {
                whole = false;
                notRemoved << QStringLiteral("%1: %2").arg(path, file.errorString());
            }
        }
        // While a file of the set remains, its record must too: without it the rest would be
        // matched by name alone, and another back office with the same file name could prune it.
        if (whole)
            removeBackupSetRecord(set.first());
    }
}
