#include "backup/backupsets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace {

QString databaseStem(const QString& databaseFile) {
    return QFileInfo(databaseFile).completeBaseName();
}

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
    int kept = 1;
    for (const QStringList& set : backupSets(folder, generation, databaseFile)) {
        if (set.contains(justWritten))
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        for (const QString& path : set) {
            QFile file(path);
            if (file.remove())
                removed << path;
            else
                notRemoved << QStringLiteral("%1: %2").arg(path, file.errorString());
        }
    }
}
