/*
 * Lays out, builds and installs the demo folder, and writes settings that point to it. DemoLayout
 * derives every path from one root, which lets buildDemo fill a temporary folder with the same
 * code that later describes the final place. The finished folder is renamed into position, and an
 * earlier demo is deleted only after that has worked. Errors reach the caller as exceptions, those
 * from the databases reworded as Failure.
 */
#include "demo/demolayout.h"

#include "common/failure.h"
#include "demo/backofficedb.h"
#include "demo/frontpos.h"
#include "generations/generation.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace demo {

namespace {

const char* const kMarkerText = "A demo back office made by updatetax-demo. Safe to delete.\n";

// Creates missing parents too, and succeeds when the folder is already there.
void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("Unable to create %1").arg(path));
}

bool isOurs(const QString& folder) {
    return QFileInfo::exists(DemoLayout(folder).marker);
}

// Folders come first because the later steps write files into them. The marker comes last, so it
// is present only when both databases and both settings files were written.
void fill(const DemoLayout& layout, int items) {
    makeFolder(layout.varnel7FrontPos);
    makeFolder(layout.varnel7DbFolder);
    makeFolder(layout.varnel8FrontPos);
    makeFolder(QFileInfo(layout.varnel8Database).absolutePath());
    writeFrontPosSettings(layout.varnel7FrontPos, QStringLiteral("POS01"));
    writeFrontPosSettings(layout.varnel8FrontPos, QStringLiteral("POS02"));
    createBackOffice(BackOffice::Varnel7, layout.varnel7Database, items);
    createBackOffice(BackOffice::Varnel8, layout.varnel8Database, items);
    QFile marker(layout.marker);
    if (!marker.open(QIODevice::WriteOnly) || marker.write(kMarkerText) < 0 || !marker.flush())
        throw Failure(QStringLiteral("Unable to write to %1").arg(layout.marker));
}

} // namespace

// Only composes paths and touches nothing on disk. varnel7Database is built from varnel7DbFolder,
// so that member must stay declared before it.
DemoLayout::DemoLayout(const QString& root)
    : folder(root), marker(root + QStringLiteral("/README.txt")),
      varnel7FrontPos(root + QStringLiteral("/Varnel7/FrontPos")),
      varnel7DbFolder(root + QStringLiteral("/Varnel7/Office/Db")),
      varnel7Database(varnel7DbFolder + QStringLiteral("/VarnApp.gdb")),
      varnel8FrontPos(root + QStringLiteral("/Varnel8/FrontPos")),
      varnel8Database(root + QStringLiteral("/Varnel8/BackEnd/Db/POS_PLMR.FDB")) {}

// Looks for regular files, so a folder of the same name does not count. Contents are not examined.
bool demoExists(const DemoLayout& layout) {
    for (const QString& file : {layout.marker, layout.varnel7Database, layout.varnel8Database,
                                layout.varnel7FrontPos + QStringLiteral("/varnelpos.ini"),
                                layout.varnel8FrontPos + QStringLiteral("/varnelpos.ini")}) {
        if (!QFileInfo(file).isFile())
            return false;
    }
    return true;
}

void buildDemo(const DemoLayout& layout, int items) {
    const bool replacing = QFileInfo::exists(layout.folder);
    if (replacing && !isOurs(layout.folder))
        throw Failure(QStringLiteral("%1 exists and was not made by updatetax-demo; it was not "
                                     "touched")
                          .arg(layout.folder));
    makeFolder(QFileInfo(layout.folder).absolutePath());

    // Placed beside the target so that the final step is a rename within one parent folder. Until
    // auto-removal is turned off below, leaving this function by an exception deletes the partial
    // build.
    QTemporaryDir staging(layout.folder + QStringLiteral(".partial-XXXXXX"));
    if (!staging.isValid())
        throw Failure(
            QStringLiteral("Unable to create %1: %2").arg(staging.path(), staging.errorString()));
    try {
        fill(DemoLayout(staging.path()), items);
    } catch (const DatabaseError& error) {
        throw Failure(
            QStringLiteral("Building the demo databases failed: %1").arg(error.message()));
    }

    // The process ID keeps the name apart from that of another run going on at the same time.
    const QString old =
        layout.folder + QStringLiteral(".old-%1").arg(QCoreApplication::applicationPid());
    // The old folder has to leave first, as the rename below needs its name to be free.
    if (replacing && !QDir().rename(layout.folder, old))
        throw Failure(QStringLiteral("Unable to move %1 aside").arg(layout.folder));
    if (!QDir().rename(staging.path(), layout.folder))
        throw Failure(QStringLiteral("Unable to move the new demo to %1").arg(layout.folder));
    // The folder now lives under its final name, so the temporary object has nothing left to clean
    // up.
    staging.setAutoRemove(false);
    // A temporary folder is private to its maker; the demo is an ordinary folder.
    QFile::setPermissions(layout.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    if (replacing)
        QDir(old).removeRecursively();
}

bool writeDemoSettings(const QString& iniPath, const DemoLayout& layout) {
    if (QFileInfo::exists(iniPath))
        return false;
    // One object serves both sections; only the two paths change between the saves. Code and old
    // rate match the SR entry of shopTaxCodes.
    WindowSettings settings;
    settings.taxCode = QStringLiteral("SR");
    settings.oldRate = QStringLiteral("6");
    settings.newRate = QStringLiteral("0");
    settings.taxIndex = 0;
    settings.taxCheck = true;
    settings.priceCheck = true;
    settings.itemCheck = true;

    settings.frontPos = QDir::toNativeSeparators(layout.varnel7FrontPos);
    settings.dbPath = QDir::toNativeSeparators(layout.varnel7DbFolder);
    SaveSettings(iniPath, varnel7Generation().section, settings);
    settings.frontPos = QDir::toNativeSeparators(layout.varnel8FrontPos);
    // This section takes the database file itself, where the Varnel 7 section takes the folder
    // holding it.
    settings.dbPath = QDir::toNativeSeparators(layout.varnel8Database);
    SaveSettings(iniPath, varnel8Generation().section, settings);
    return true;
}

} // namespace demo
