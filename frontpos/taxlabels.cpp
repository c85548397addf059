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
        QByteArray value = profile::valueIn(change.original, kSection, kLabels[i].key)
                               .value_or(kLabels[i].defaultValue)
                               .left(kMaxValueLength);
        change.before[i] = value;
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
    change.existed = true;
    change.original = profile::contentsForWriting(path);
    change.updated = change.original;
    restore.asWritten = true;
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        change.before[i] =
            profile::valueIn(change.original, kSection, kLabels[i].key).value_or(QByteArray());
        change.after[i] = restored[i];
        restore.asWritten = restore.asWritten && change.before[i] == written[i];
        change.updated = profile::withValue(change.updated, kSection, kLabels[i].key, restored[i]);
    }
    return restore;
}

void writeTaxLabels(const LabelsChange& change) {
    profile::replaceContents(change.path, change.updated, false);
}

void restoreTaxLabels(const LabelsChange& change) {
    QFile file(change.path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    const QByteArray now = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString());
    file.close();
    if (now == change.original || now != change.updated)
        return;
    if (!change.existed) {
        if (!QFile::remove(change.path))
            throw Failure(QStringLiteral("it could not be removed"));
        return;
    }
    try {
        profile::replaceContents(change.path, change.original, false);
    } catch (const Failure&) {
        throw Failure(QStringLiteral("the file could not be replaced"));
    }
}

void UpdateTaxLabels(const QString& frontPosFolder, pricing::Rate oldRate, pricing::Rate newRate) {
    writeTaxLabels(planTaxLabels(frontPosFilePath(frontPosFolder), oldRate, newRate));
}
