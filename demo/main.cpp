// updatetax-demo: lays out a demo back office for the tool to work on, and points the tool's
// Update.ini at it when there is none yet.
#include "common/failure.h"
#include "demo/demolayout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Exits with 0 when the demo is in place, whether built now or left from before, with 1 when a
// step throws a Failure, and with 2 when the arguments are unusable.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("updatetax-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds a demo back office (a Varnel 7 and a Varnel 8 database, each with a front POS "
        "folder) in FOLDER, and writes an Update.ini beside this program pointing at it when "
        "none is there. An existing demo is left as it is unless --force is given."));
    parser.addHelpOption();
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace an existing demo with a fresh one."));
    const QCommandLineOption items(QStringLiteral("items"),
                                   QStringLiteral("Items in each catalogue (default 2000)."),
                                   QStringLiteral("N"), QStringLiteral("2000"));
    parser.addOption(force);
    parser.addOption(items);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("Where the demo goes (default: demo-shop beside "
                                                "this program)."),
                                 QStringLiteral("[FOLDER]"));
    // Prints its message and ends the program itself for --help and for an unknown option, so the
    // checks below deal only with the values given.
    parser.process(application);

    bool itemsOk = false;
    const int itemCount = parser.value(items).toInt(&itemsOk);
    // A text that is no integer clears itemsOk, while "0" and "-5" convert well and are caught by
    // the range test. A second folder is refused rather than ignored.
    if (!itemsOk || itemCount < 1 || parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }

    const QString appFolder = QCoreApplication::applicationDirPath();
    // A relative folder is taken from the program's own folder, not the current directory: "shop"
    // for a program in /opt/demo means /opt/demo/shop. An absolute path stays as given.
    const QString folder = QDir(appFolder).absoluteFilePath(
        parser.positionalArguments().value(0, QStringLiteral("demo-shop")));
    try {
        const demo::DemoLayout layout(QDir::cleanPath(folder));
        if (demo::demoExists(layout) && !parser.isSet(force)) {
            std::printf("The demo back office in %s is there already; left as it is "
                        "(--force builds a fresh one).\n",
                        qPrintable(layout.folder));
        } else {
            demo::buildDemo(layout, itemCount);
            std::printf("Built the demo back office in %s (%d items in each catalogue).\n",
                        qPrintable(layout.folder), itemCount);
        }
        // Reached after both branches, so a run that leaves the demo alone can still write a
        // missing Update.ini. --force has no part in this step: it replaces the demo only.
        const QString iniPath = QDir(appFolder).filePath(QStringLiteral("Update.ini"));
        if (demo::writeDemoSettings(iniPath, layout))
            std::printf("Wrote %s: both windows open on the demo.\n", qPrintable(iniPath));
        else
            std::printf("%s exists and was left as it is.\n", qPrintable(iniPath));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-demo: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
