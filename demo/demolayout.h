#pragma once

#include <QString>

// The demo back office on disk: one folder holding a Varnel 7 and a Varnel 8 back office,
// laid out as the tool's default paths suggest, each with its own front POS folder.
namespace demo {

struct DemoLayout {
    explicit DemoLayout(const QString& folder);

    QString folder;
    QString marker; // says the folder was made by the demo generator
    QString varnel7FrontPos;
    QString varnel7DbFolder; // holds VarnApp.gdb
    QString varnel7Database;
    QString varnel8FrontPos;
    QString varnel8Database; // POS_PLMR.FDB
};

// True when every file of the demo is there.
bool demoExists(const DemoLayout& layout);

// Builds the demo in a folder beside its place and moves it there once complete, so an
// interrupted build leaves nothing half-made. A folder already in the place is replaced only
// when it is a demo this program made; anything else there stops the build untouched.
// Throws Failure.
void buildDemo(const DemoLayout& layout, int items);

// Writes Update.ini with both sections pointing at the demo (tax code SR, 6 % to 0 %, the
// first tax column, all three options), unless the file exists. True when written.
bool writeDemoSettings(const QString& iniPath, const DemoLayout& layout);

} // namespace demo
