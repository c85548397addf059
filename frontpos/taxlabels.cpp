/*
 * Swaps one tax rate's text for another in two values of an INI-style file, working on whole
 * contents in memory before touching the disk. A plan fills a LabelsChange with the contents
 * before and after; replanOnFile refreshes it against the file as it stands, and writeTaxLabels
 * puts the result on disk. restoreTaxLabels and labelsStand later compare the file with that same
 * LabelsChange, so it has to be kept until the write is settled.
 */
#include "frontpos/taxlabels.h"

#include "common/failure.h"
#include "common/files.h"
#include "common/profilefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>

namespace {

const QString kFileName = QStringLiteral("varnelpos.ini");
const QByteArray kSection = QByteArrayLiteral("TAX");
// As the platform's profile functions read a value.
constexpr qsizetype kMaxValueLength = 2047;

struct Label {
    QByteArray key;
    QByteArray defaultValue;
};

// The index here is also the index into before, after and read, so the order has to stay that of
// kTaxLabelKeys. The default stands in for a key the file lacks.
const Label kLabels[] = {
    {QByteArray(kTaxLabelKeys[0]), QByteArrayLiteral("S - 0%")},
    {QByteArray(kTaxLabelKeys[1]), QByteArrayLiteral("Tax - 0%")},
};

[[noreturn]] void refuseWrite(const QString& path) {
    throw Failure(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace

QString frontPosFilePath(const QString& frontPosFolder) {
    const QString existing = findFrontPosFile(frontPosFolder);
    return existing.isEmpty() ? joinPath(frontPosFolder, kFileName) : existing;
}

LabelsChange planTaxLabels(const QString& path, pricing::Rate oldRate, pricing::Rate newRate) {
    LabelsChange change;
    change.path = path;
    change.existed = QFileInfo(path).exists();
    change.original = profile::contentsForWriting(path);
    // The new file is written beside the old one and renamed over it: the folder must
    // take a new file, or the rewrite would have to truncate the file in place.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        refuseWrite(path);

    // The rate texts are digits, a point and a minus sign, which have no case, so
    // a plain search finds every match a case-blind one would. QByteArray::replace scans
    // left to right, without overlap, and never searches the text it inserted.
    const QByteArray oldText = oldRate.text();
    const QByteArray newText = newRate.text();
    change.updated = change.original;
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        change.read[i] = profile::valueIn(change.original, kSection, kLabels[i].key);
        // A key the file lacks starts from its default: with old text "0" and new text "6", "S -
        // 0%" goes in as "S - 6%". read keeps the absence, so a later check can tell it from an
        // empty value.
        QByteArray value = change.read[i].value_or(kLabels[i].defaultValue).left(kMaxValueLength);
        change.before[i] = value;
        // replace() edits value in place, so before has to be taken first.
        change.after[i] = value.replace(oldText, newText);
        change.updated =
            profile::withValue(change.updated, kSection, kLabels[i].key, change.after[i]);
    }
    return change;
}

LabelsRestore planLabelsRestore(const QString& path, const std::array<QByteArray, 2>& written,
                                const std::array<QByteArray, 2>& restored) {
    LabelsRestore restore;
    LabelsChange& change = restore.change;
    change.path = path;
    // Set without looking at the disk: restoreTaxLabels removes a file only when existed is false,
    // so undoing this change never deletes it.
    change.existed = true;
    change.original = profile::contentsForWriting(path);
    change.updated = change.original;
    restore.asWritten = true;
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        change.read[i] = profile::valueIn(change.original, kSection, kLabels[i].key);
        // An absent key counts as empty text here, so it matches a written label that was empty.
        change.before[i] = change.read[i].value_or(QByteArray());
        change.after[i] = restored[i];
        restore.asWritten = restore.asWritten && change.before[i] == written[i];
        change.updated = profile::withValue(change.updated, kSection, kLabels[i].key, restored[i]);
    }
    return restore;
}

namespace {

QString shownValue(const std::optional<QByteArray>& value) {
    return value ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(*value))
                 : QStringLiteral("nothing");
}

// Compares the optional values, so an absent key differs from an empty one; the rest of the
// contents plays no part.
bool keysRead(const QByteArray& contents, const QByteArray& model) {
    for (const Label& label : kLabels)
        if (profile::valueIn(contents, kSection, label.key) !=
            profile::valueIn(model, kSection, label.key))
            return false;
    return true;
}

} // namespace

LabelsChangedMeanwhile::LabelsChangedMeanwhile(const QString& path, const QByteArray& key,
                                               const std::optional<QByteArray>& now,
                                               const std::optional<QByteArray>& planned)
    : Failure(QStringLiteral("%1 was changed meanwhile: \"%2\" reads %3, not %4")
                  .arg(path, QString::fromUtf8(key), shownValue(now), shownValue(planned))),
      path(path), key(key), now(now), planned(planned) {}

LabelsChange replanOnFile(const LabelsChange& planned) {
    // before, after and read stay as planned; only existed, original and updated are taken afresh,
    // so a later restore goes back to the file as it was at the moment of writing.
    LabelsChange change = planned;
    change.existed = QFileInfo(planned.path).exists();
    change.original = profile::contentsForWriting(planned.path);
    change.updated = change.original;
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        const std::optional<QByteArray> now =
            profile::valueIn(change.original, kSection, kLabels[i].key);
        if (now != planned.read[i])
            throw LabelsChangedMeanwhile(planned.path, kLabels[i].key, now, planned.read[i]);
        // A key left as it reads is not written: its line keeps its blanks and quotes.
        if (!now || *now != planned.after[i])
            change.updated =
                profile::withValue(change.updated, kSection, kLabels[i].key, planned.after[i]);
    }
    return change;
}

void writeTaxLabels(const LabelsChange& change) {
    profile::replaceContents(change.path, change.updated, false);
}

LabelsStand labelsStand(const LabelsChange& change, const QByteArray& now) {
    // Tested first, so a rewrite that changed neither label counts as AsBefore, though the file
    // also matches updated.
    if (keysRead(now, change.original))
        return LabelsStand::AsBefore;
    if (keysRead(now, change.updated))
        return LabelsStand::AsWritten;
    return LabelsStand::ChangedSince;
}

void restoreTaxLabels(const LabelsChange& change) {
    QFile file(change.path);
    if (!file.exists())
        return; // nothing of the rewrite is left to take back
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    const QByteArray now = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString());
    // Closed before the file is removed or replaced, since Windows can refuse either while a
    // handle is open.
    file.close();
    if (now == change.original)
        return;
    // The file exists only because of the rewrite and holds nothing else, so taking the rewrite
    // back means removing it.
    if (now == change.updated && !change.existed) {
        if (!QFile::remove(change.path))
            throw Failure(QStringLiteral("it could not be removed"));
        return;
    }
    QByteArray restored = now;
    if (now == change.updated) {
        restored = change.original; // nothing else changed since: the file as it was
    } else {
        for (const Label& label : kLabels) {
            const std::optional<QByteArray> written =
                profile::valueIn(change.updated, kSection, label.key);
            // The second test skips a key the rewrite left alone. With "Tax - 6%" rewritten to
            // "Tax - 8%", a file reading "Tax - 8%" gets its original line back, and one reading
            // "Tax - 9%" keeps its own.
            if (profile::valueIn(now, kSection, label.key) == written &&
                written != profile::valueIn(change.original, kSection, label.key))
                restored = profile::withKeyLineOf(restored, change.original, kSection, label.key);
        }
        if (restored == now)
            return;
    }
    try {
        profile::replaceContents(change.path, restored, false);
    } catch (const Failure&) {
        throw Failure(QStringLiteral("the file could not be replaced"));
    }
}

void UpdateTaxLabels(const QString& frontPosFolder, pricing::Rate oldRate, pricing::Rate newRate) {
    writeTaxLabels(planTaxLabels(frontPosFilePath(frontPosFolder), oldRate, newRate));
}
