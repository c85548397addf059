/*
 * Keeps a record of a tax rate change and its labels file in a marker file in the tool folder,
 * named after the database. writePendingLabels() stores it, and readPendingLabels() gives it back
 * or throws DamagedMarker when the content does not decode; the functions that set markers aside
 * rename such a file. The writer, the reader and damageOf() rely on one field order, so a change
 * to it has to be made in all three.
 */
#include "frontpos/pendinglabels.h"

#include "common/dblocation.h"
#include "common/failure.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>

namespace {

// "UTP2": the rates are hundredths of a percent.
constexpr quint32 kMagic = 0x55545032;

} // namespace

namespace {

const QString kMarkerStem = QStringLiteral("updatetax-pending-labels");

} // namespace

QString pendingLabelsMarker(const QString& toolFolder, const QString& databaseFile) {
    // The name carries the first 16 hex digits, 8 bytes, of the hash, so spellings that
    // databaseIdentity() maps to one identity share a marker.
    const QByteArray key = QCryptographicHash::hash(databaseIdentity(databaseFile).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex();
    return QDir(toolFolder)
        .filePath(kMarkerStem + QLatin1Char('-') + QString::fromLatin1(key.left(16)) +
                  QStringLiteral(".dat"));
}

QStringList pendingLabelsMarkers(const QString& toolFolder) {
    const QDir folder(toolFolder);
    QStringList markers;
    // The name without a back office is that of the markers of earlier versions.
    for (const QString& name : folder.entryList({kMarkerStem + QStringLiteral("*.dat")},
                                                QDir::Files | QDir::Hidden, QDir::Name))
        markers << folder.filePath(name);
    return markers;
}

void writePendingLabels(const QString& toolFolder, const PendingLabels& p) {
    const QString path = pendingLabelsMarker(toolFolder, p.databaseFile);
    // QSaveFile writes to a temporary file and replaces the marker only in commit(), so a write
    // that fails halfway leaves an existing marker as it was.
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

void removePendingLabels(const QString& markerPath) {
    QFile::remove(markerPath);
}

std::optional<PendingLabels> readPendingLabels(const QString& markerPath) {
    const QString& path = markerPath;
    QFile file(path);
    // Having no marker is an ordinary answer, kept apart from one that exists but cannot be
    // opened, which throws.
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
    // A file that ends early sets the stream's status to ReadPastEnd, so a truncated marker is
    // caught here even when its magic is right.
    if (magic != kMagic || in.status() != QDataStream::Ok)
        throw DamagedMarker(QStringLiteral("%1 is damaged and was not used").arg(path));
    p.sqlDialect = dialect;
    p.oldRate = pricing::Rate::fromHundredths(oldRate);
    p.newRate = pricing::Rate::fromHundredths(newRate);
    return p;
}

// The suffix takes the file out of the *.dat pattern of pendingLabelsMarkers(), so it is not
// listed again.
QString damagedMarkerPath(const QString& markerPath) {
    return markerPath + QStringLiteral(".damaged");
}

namespace {

// Whether the marker is damaged, and the back office it names if its start still says.
struct MarkerDamage {
    bool damaged = false;
    std::optional<QString> databaseFile;
};

// Reads the leading fields by itself, then lets readPendingLabels() judge the whole file. A file
// that cannot be opened counts as not damaged, so it stays where it is.
MarkerDamage damageOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The part before the damage may still say whose marker it is.
    QDataStream in(&file);
    quint32 magic = 0;
    QDateTime when;
    QString generation, markerDatabase;
    in >> magic >> when >> generation >> markerDatabase;
    MarkerDamage damage;
    if (magic == kMagic && in.status() == QDataStream::Ok)
        damage.databaseFile = markerDatabase;
    file.close();
    try {
        readPendingLabels(path);
        return {}; // it reads: not damaged
    } catch (const DamagedMarker&) {
        // Another Failure, such as a file that can no longer be opened, says nothing about the
        // content and leaves the flag false.
        damage.damaged = true;
    } catch (const Failure&) {
    }
    return damage;
}

} // namespace

bool setAsideDamagedMarker(const QString& markerPath) {
    if (!damageOf(markerPath).damaged)
        return false;
    // QFile::rename() does not overwrite, so a file set aside before has to go first.
    QFile::remove(damagedMarkerPath(markerPath));
    return QFile::rename(markerPath, damagedMarkerPath(markerPath));
}

void setAsideDamagedMarkersOf(const QString& toolFolder, const QString& databaseFile) {
    const QString own = pendingLabelsMarker(toolFolder, databaseFile);
    for (const QString& marker : pendingLabelsMarkers(toolFolder)) {
        const MarkerDamage damage = damageOf(marker);
        if (!damage.damaged)
            continue;
        // A marker named after another back office is that back office's, damaged or not; one
        // of an earlier version says whose it is, if anything.
        const bool legacy = QFileInfo(marker).fileName() == kMarkerStem + QStringLiteral(".dat");
        // A marker under the plain name that breaks off before its database can be read counts as
        // ours, whichever database was asked for.
        const bool ours =
            marker == own ||
            (legacy && (!damage.databaseFile || *damage.databaseFile == databaseFile));
        if (ours) {
            QFile::remove(damagedMarkerPath(marker));
            QFile::rename(marker, damagedMarkerPath(marker));
        }
    }
}
