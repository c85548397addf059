#include "frontpos/pendinglabels.h"

#include "common/failure.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <charconv>

namespace {

// "UTP2": the rates are hundredths of a percent.
constexpr quint32 kMagic = 0x55545032;

} // namespace

QString pendingLabelsMarker(const QString& toolFolder) {
    return QDir(toolFolder).filePath(QStringLiteral("updatetax-pending-labels.dat"));
}

void writePendingLabels(const QString& toolFolder, const PendingLabels& p) {
    const QString path = pendingLabelsMarker(toolFolder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Unable to write to %1").arg(path));
    QDataStream out(&file);
    out << kMagic << p.when << p.generation << p.databaseFile << p.dbUser << qint32(p.sqlDialect)
        << p.taxCode << qint64(p.oldRate.hundredths()) << qint64(p.newRate.hundredths())
        << p.labels.path << p.labels.existed << p.labels.original << p.labels.updated;
    if (out.status() != QDataStream::Ok || !file.commit())
        throw Failure(QStringLiteral("Unable to write to %1").arg(path));
}

void removePendingLabels(const QString& toolFolder) {
    QFile::remove(pendingLabelsMarker(toolFolder));
}

std::optional<PendingLabels> readPendingLabels(const QString& toolFolder) {
    const QString path = pendingLabelsMarker(toolFolder);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("%1 could not be read: %2").arg(path, file.errorString()));
    QDataStream in(&file);
    PendingLabels p;
    quint32 magic = 0;
    qint32 dialect = 3;
    qint64 oldRate = 0, newRate = 0;
    in >> magic >> p.when >> p.generation >> p.databaseFile >> p.dbUser >> dialect >> p.taxCode >>
        oldRate >> newRate >> p.labels.path >> p.labels.existed >> p.labels.original >>
        p.labels.updated;
    if (magic != kMagic || in.status() != QDataStream::Ok)
        throw DamagedMarker(QStringLiteral("%1 is damaged and was not used").arg(path));
    p.sqlDialect = dialect;
    p.oldRate = pricing::Rate::fromHundredths(oldRate);
    p.newRate = pricing::Rate::fromHundredths(newRate);
    return p;
}

QString damagedMarkerPath(const QString& toolFolder) {
    return pendingLabelsMarker(toolFolder) + QStringLiteral(".damaged");
}

bool setAsideDamagedMarker(const QString& toolFolder, const QString& databaseFile) {
    const QString path = pendingLabelsMarker(toolFolder);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The part before the damage may still say whose marker it is.
    QDataStream in(&file);
    quint32 magic = 0;
    QDateTime when;
    QString generation, markerDatabase;
    in >> magic >> when >> generation >> markerDatabase;
    const bool named = magic == kMagic && in.status() == QDataStream::Ok;
    file.close();
    try {
        if (readPendingLabels(toolFolder))
            return false; // it reads: not damaged
    } catch (const DamagedMarker&) {
    } catch (const Failure&) {
        return false;
    }
    if (!databaseFile.isEmpty() && named && markerDatabase != databaseFile)
        return false;
    QFile::remove(damagedMarkerPath(toolFolder));
    return QFile::rename(path, damagedMarkerPath(toolFolder));
}
