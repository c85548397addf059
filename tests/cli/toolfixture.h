#pragma once

#include "tests/runs/runfixture.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// The real updatetax executable run as a child process on back offices laid out as an
// operator has them (BackOffice), and what the tests read from it.

extern const QString kTool; // the updatetax executable

// Small shops of both generations (shops::twoTaxColumns): a few items taxed by M_TAX1, one
// by M_TAX2, an inactive one, and a tax-exclusive one.
extern const QList<QByteArray> varnel7Shop;
extern const QList<QByteArray> varnel8Shop;
const QList<QByteArray>& shopOf(Schema schema);
QString generationArgument(Schema schema); // "7" or "8"

// The window's inputs stored in its Update.ini, where the command line reads them.
QString saveSettings(BackOffice& office);
QString writePassword(const BackOffice& office, const QByteArray& contents);
QStringList reportsOf(const BackOffice& office);
// A report's contents, leaving out what names a place or a moment.
QByteArray reportContents(const QString& path);
// The place of an office and the moment in a report's name, out of a message.
QString placeless(QString text, const BackOffice& office);
// The window's messages as the command line writes them: one after another, each ending
// its line.
QByteArray asWritten(const QStringList& windowMessages, const BackOffice& office);

struct Ended {
    int status = -1; // -2: ended by a signal
    QByteArray out;
    QByteArray err;
};

// A scheduled job's surroundings: no display of any kind, no terminal (a session of its own).
void prepare(QProcess& process, const QString& program, const QStringList& arguments);
// Runs the tool to its end with the input on its standard input.
Ended runTool(const QStringList& arguments, const QByteArray& input = {},
              const QString& program = kTool);
QByteArray statusText(const Ended& ended);

// Runs the tool with `folder` the only folder of a small disk of its own (a 64 KiB file system,
// filled up unless `fill` is false) mounted over it in a mount namespace of the tool's own; the
// rest as it is. The system's Firebird lock folder is out of reach there: the embedded engine
// keeps its locks in `lockFolder` (made when missing) instead. mountNamespacesAllowed() tells
// whether the system lets such a namespace be made.
Ended onSmallDisk(const QString& folder, const QString& lockFolder, const QStringList& arguments,
                  bool fill = true);
bool mountNamespacesAllowed();

extern const QByteArray kConfirm; // the confirmation as the command line asks it
// What the command line prints before kConfirm for the settings saved in the office's
// Update.ini (saveSettings), with the office's place out of it as placeless() takes it.
QByteArray describedRun(const BackOffice& office);
extern const QByteArray kNothingSaved;   // under the review
extern const QByteArray kLoginCancelled; // the message of a cancelled login

// A terminal of the test's own, made the controlling terminal of the tool's session.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    void attach(QProcess& process);
    // Reads what the tool writes to the terminal until `text` shows up after what was
    // already seen; false after a while without it.
    bool waitFor(const QByteArray& text, int milliseconds = 60000);
    void type(const QByteArray& keys);
    // Reads what is left once the tool ended.
    void drain();
    const QByteArray& seen() const { return seen_; }
    const std::string& name() const { return slaveName_; }
    bool echoes() const;

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    QByteArray seen_;
    qsizetype mark_ = 0;
};
