// The command line: the real updatetax executable as a child process with no display and no
// terminal, on real databases laid out as an operator has them. It must do what the window
// does: the same rows, the same labels and report, the same messages on standard error, each
// once and in order; and tell scripts how it ended by its exit status.
#include "changes/changeset.h"
#include "changes/pricecheck.h"
#include "changes/report.h"
#include "changes/reviewtext.h"
#include "tests/cli/toolfixture.h"
#include "tests/common/otherengine.h"
#include "tests/common/testfiles.h"
#include "windows/reviewwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

// Runs the tool as a child process and checks its exit status, both output streams, and the rows,
// labels and reports it leaves behind. For several tests the expected result comes from the
// window: the same change is made through it in this process, on a second, identical back office
// or on the same one. Tests that need a database build a BackOffice, save its Update.ini, write a
// password file and only then call runTool, because the child learns its inputs from files,
// arguments and standard input. Folder names differ between offices, so placeless() and
// asWritten() make the texts comparable.
class TestCli : public QObject {
    Q_OBJECT
  private slots:
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void usageErrors_data();
    void usageErrors();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void reviewAnsweredOnStandardInput_data();
    void reviewAnsweredOnStandardInput();
    void exitStatuses_data();
    void exitStatuses();
    void causeAndWayOut_data();
    void causeAndWayOut();
    void updateIniBesideTheProgram();
    void undoFromTheCommandLine_data();
    void undoFromTheCommandLine();
    void undoRefusals();
    void frontPosFolderThatCannotBeOpened();
};

void TestCli::helpAndVersionWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // a pattern the whole output matches
    // The pattern is anchored at both ends, and its .* runs across lines because the test matches
    // with DotMatchesEverythingOption. It demands the usage line first, then the run command, then
    // the line for status 4, in that order.
    const QString help =
        QStringLiteral("^usage: updatetax \\[--help \\| --version\\]\\n.*run --generation 7\\|8 "
                       ".*\\n  4   login cancelled or refused.*\\n$");
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    // A run without --generation is a usage error, yet --help after the command wins and prints
    // the same general help.
    QTest::newRow("help of a command") << QStringList{"run", "--help"} << help;
    // Exactly three numbers and one line end: 1.2.3 matches, 1.2 or 1.2.3-beta does not.
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("^updatetax \\d+\\.\\d+\\.\\d+\\n$");
}

// No display at all: a window, or even a GUI application object, would end the program.
void TestCli::helpAndVersionWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const Ended ended = runTool(arguments);
    QCOMPARE(ended.status, 0);
    // Requested help goes to standard output and leaves standard error empty; after a usage error
    // it is the other way round.
    QCOMPARE(ended.err, QByteArray());
    QVERIFY2(QRegularExpression(expected, QRegularExpression::DotMatchesEverythingOption)
                 .match(QString::fromUtf8(ended.out))
                 .hasMatch(),
             ended.out.constData());
}

// Each row holds the bare error text; usageErrors adds the "updatetax: " in front and expects the
// usage text after it.
void TestCli::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown command") << QStringList{"update"} << "unknown command update";
    QTest::newRow("no generation")
        << QStringList{"run", "--yes"} << "run needs --generation 7 or --generation 8";
    QTest::newRow("generation 9") << QStringList{"run", "--generation", "9"}
                                  << "--generation is 7 or 8, not 9";
    QTest::newRow("option without its value")
        << QStringList{"run", "--generation", "7", "--settings"} << "--settings needs a value";
    // The complaint has to be about --force, so this row also shows that the joined form
    // --generation=8 is accepted.
    QTest::newRow("unknown option")
        << QStringList{"run", "--generation=8", "--force"} << "unknown option --force";
    // The short -y counts as the same option as --yes, and the message names the long form.
    QTest::newRow("option twice") << QStringList{"run", "--generation", "7", "--yes", "-y"}
                                  << "--yes is given twice";
    QTest::newRow("undo without report")
        << QStringList{"undo", "--yes"} << "undo needs the report of the run to undo";
    QTest::newRow("undo with a generation") << QStringList{"undo", "r.csv", "--generation", "7"}
                                            << "undo takes the generation from the report";
    // Every way of putting a password on the command line gets this one answer, the backup
    // password included. The rows use s3cret as the value so that usageErrors can look for it in
    // the output.
    const QString never = QStringLiteral(
        "the password is never taken from the command line: give --password-file FILE, "
        "--password-file - (standard input), or type it when asked");
    QTest::newRow("--password VALUE")
        << QStringList{"run", "--generation", "7", "--password", "s3cret"} << never;
    QTest::newRow("--password=VALUE")
        << QStringList{"run", "--generation", "8", "--password=s3cret"} << never;
    QTest::newRow("-p VALUE") << QStringList{"undo", "r.csv", "-p", "s3cret"} << never;
    QTest::newRow("--backup-password VALUE")
        << QStringList{"run", "--generation", "7", "--backup-password", "s3cret"} << never;
    QTest::newRow("backup password without its user")
        << QStringList{"run", "--generation", "7", "--backup-password-file", "pw"}
        << "--backup-password-file needs --backup-user";
    QTest::newRow("both passwords from standard input")
        << QStringList{"run", "--generation",  "7",      "--password-file",
                       "-",   "--backup-user", "SYSDBA", "--backup-password-file",
                       "-"}
        << "--password-file - and --backup-password-file - cannot both read standard input";
    // The rows above use --backup-user with run, so options are known per command: undo has to
    // call the same option unknown.
    QTest::newRow("undo takes no backup") << QStringList{"undo", "r.csv", "--backup-user", "SYSDBA"}
                                          << "unknown option --backup-user";
}

void TestCli::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Ended ended = runTool(arguments);
    // Usage errors have a status of their own, apart from the 0 to 5 that the other tests expect,
    // so a script can tell a mistyped command from a run that was refused.
    QCOMPARE(ended.status, 64);
    // Nothing may reach standard output, where a script expects the path of a report.
    QCOMPARE(ended.out, QByteArray());
    QVERIFY2(ended.err.startsWith("updatetax: " + error.toUtf8() + "\nusage: updatetax "),
             ended.err.constData());
    QVERIFY(ended.err.contains("updatetax run --generation 7|8 [--settings FILE]"));
    // The error must not echo a password that was typed, as it would then end up in logs and on
    // screens.
    QVERIFY(!ended.err.contains("s3cret"));
}

// The columns are the window's controls: taxColumn is the index in cbTax, where the rows with 1
// are the M_TAX2 ones, and the three flags are the check boxes.
void TestCli::sameAsTheWindow_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<int>("taxColumn");
    QTest::addColumn<bool>("taxRate");
    QTest::addColumn<bool>("prices");
    QTest::addColumn<bool>("activeOnly");
    QTest::newRow("Varnel 7, both options") << Schema::Varnel7 << 0 << true << true << false;
    QTest::newRow("Varnel 8, both options") << Schema::Varnel8 << 0 << true << true << false;
    QTest::newRow("Varnel 7, M_TAX2, prices of active items")
        << Schema::Varnel7 << 1 << false << true << true;
    QTest::newRow("Varnel 8, M_TAX2, prices of active items")
        << Schema::Varnel8 << 1 << false << true << true;
    QTest::newRow("Varnel 8, tax rate only") << Schema::Varnel8 << 0 << true << false << false;
}

// Two identical back offices, one updated through the window, one by the command line from
// the same inputs in Update.ini.
void TestCli::sameAsTheWindow() {
    QFETCH(Schema, schema);
    QFETCH(int, taxColumn);
    QFETCH(bool, taxRate);
    QFETCH(bool, prices);
    QFETCH(bool, activeOnly);
    BackOffice byWindow(schema, shopOf(schema));
    BackOffice byCommand(schema, shopOf(schema));
    // Both windows get the same settings, but only byWindow is executed. The window of byCommand
    // serves to write the Update.ini that the child reads.
    for (BackOffice* office : {&byWindow, &byCommand}) {
        office->window->cbTax->setCurrentIndex(taxColumn);
        office->window->chkUpdRate->setChecked(taxRate);
        office->window->chkUpdSP->setChecked(prices);
        office->window->chkUpdActiveItem->setChecked(activeOnly);
    }
    const QByteArray before = byCommand.everything();
    // The settings are saved after the controls are set, since the child sees only what is in the
    // file.
    const QString ini = saveSettings(byCommand);
    const QString password = writePassword(byCommand, "any password\n");

    byWindow.execute();
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--yes", "--password-file", password});
    QVERIFY2(ended.status == 0, statusText(ended));

    QCOMPARE(byCommand.everything(), byWindow.everything());
    // Without this, two runs that both did nothing would pass as equal.
    QVERIFY(byCommand.everything() != before);
    QCOMPARE(byCommand.labels(), byWindow.labels());
    // The label shows the new rate, so it may appear only when the tax rate itself was updated; in
    // the rows with prices alone it must be absent.
    QCOMPARE(byCommand.labels().contains("S - 0%"), taxRate);
    const QStringList reports = reportsOf(byCommand);
    QCOMPARE(reports.size(), 1);
    // Standard output is exactly the report's path and a line end, so that a script can take it as
    // it stands.
    QCOMPARE(ended.out, reports.first().toUtf8() + '\n');
    // value(0) gives an empty string when the window wrote no report, which fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(reportContents(reports.first()), reportContents(reportsOf(byWindow).value(0)));
    // The messages may name files in the office's folder, and the two offices lie in different
    // folders, so each side is freed of its own place before the comparison.
    QCOMPARE(placeless(QString::fromUtf8(ended.err), byCommand).toUtf8(),
             asWritten(byWindow.prompts.messages(), byWindow));
    // The comparison above would also accept two empty texts, so the first message is pinned here.
    QVERIFY(ended.err.startsWith("Update Completed\n"));
}

void TestCli::reviewAnsweredOnStandardInput_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("apply");
    QTest::newRow("Varnel 7, applied") << Schema::Varnel7 << true;
    QTest::newRow("Varnel 7, discarded") << Schema::Varnel7 << false;
    QTest::newRow("Varnel 8, applied") << Schema::Varnel8 << true;
    QTest::newRow("Varnel 8, discarded") << Schema::Varnel8 << false;
}

// Without --yes and without a terminal, the confirmation and the review read their answers
// from standard input; the review shows what the window's review shows.
void TestCli::reviewAnsweredOnStandardInput() {
    QFETCH(Schema, schema);
    QFETCH(bool, apply);
    BackOffice byWindow(schema, shopOf(schema));
    BackOffice byCommand(schema, shopOf(schema));
    const QByteArray before = byCommand.everything();
    // No option on the command line asks for the review: the child learns of it from the saved
    // Update.ini, so the box is ticked before saveSettings.
    byCommand.window->chkReview->setChecked(true);
    const QString ini = saveSettings(byCommand);
    const QString password = writePassword(byCommand, "any password\n");

    QString windowReview;
    QString largest;
    byWindow.window->chkReview->setChecked(true);
    // Called from within byWindow.execute() with the changes about to be reviewed. It builds a
    // real ReviewWindow from them and keeps its text, which later becomes the expected output of
    // the child.
    byWindow.prompts.onReview = [&](const ChangeSet& changes) {
        // What the review window shows above its table, line by line.
        ReviewWindow review(changes);
        QStringList shown;
        // The window is never shown, so isVisible() would be false for every label. isHidden() is
        // true only for labels that were hidden explicitly, which is what decides whether a line
        // belongs to the review.
        for (const QLabel* label : {review.lblHeading, review.lblCounts, review.lblLabels,
                                    review.lblCheck, review.lblReport})
            if (!label->isHidden())
                shown << label->text();
        windowReview = shown.join(QLatin1Char('\n'));
        // A failing QCOMPARE returns from the lambda only: the test counts as failed, but it goes
        // on with largest still empty.
        QCOMPARE(reviewText(changes), windowReview);
        const QStringList moved = largestChanges(changes, 10);
        // The number in the heading is that of the lines really listed, not the 10 asked for: with
        // three lines it reads "The 3 largest price changes:".
        largest = QStringLiteral("The %1 largest price changes:\n  ").arg(moved.size()) +
                  moved.join(QStringLiteral("\n  ")) + '\n';
    };
    // The answer has to be laid ready before execute(), which asks for it while it runs.
    byWindow.prompts.answerReview(apply);
    byWindow.execute();
    // Proves that the review was reached; otherwise the expected text below would lack it.
    QVERIFY(!windowReview.isEmpty());

    const QByteArray answer = apply ? "y" : "n";
    // Standard input holds two lines in the order of the questions: "yes" for the confirmation,
    // then y or n for the review. Both the long and the short form of yes are therefore covered.
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--password-file", password},
                                "yes\n" + answer + "\n");
    // Discarding at the review ends with 2, the same status as a confirmation answered no.
    QVERIFY2(ended.status == (apply ? 0 : 2), statusText(ended));
    // The terminal has no table: the prices that moved most follow the review's lines.
    const QByteArray expected = describedRun(byCommand) + kConfirm + "yes\n" +
                                placeless(windowReview, byWindow).toUtf8() + '\n' +
                                largest.toUtf8() + kNothingSaved + "Apply? [y/N] " + answer + '\n' +
                                asWritten(byWindow.prompts.messages(), byWindow);
    QCOMPARE(placeless(QString::fromUtf8(ended.err), byCommand).toUtf8(), expected);
    // Makes sure the shared text really speaks of repriced rows, which equality alone would not
    // show.
    QVERIFY(expected.contains("Repriced rows: "));
    QCOMPARE(byCommand.everything(), byWindow.everything());
    // Discarded rows have to equal the state before, and applied rows have to differ from it: one
    // comparison covers both cases.
    QCOMPARE(byCommand.everything() == before, !apply);
    QCOMPARE(byCommand.labels(), byWindow.labels());
    QCOMPARE(reportsOf(byCommand).size(), apply ? 1 : 0);
}

// Where the run's description (describedRun) stands in an expected stderr.
const QByteArray kDescribed = "<described run>";

// Each row name begins with the expected status. The columns extra and typed set up the database
// and the change, settings, yes, password and input shape the command, and a non-empty undone
// turns the run into an undo of a report with that content.
void TestCli::exitStatuses_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArrayList>("extra"); // statements laid into the database first
    QTest::addColumn<QStringList>("typed");    // tax code, old rate, new rate
    QTest::addColumn<QString>("settings");     // "saved", or a file that is not there
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("password"); // "file", "empty file", "missing file", "-", "none"
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("messages"); // stderr exactly; its start when it ends in "..."
    QTest::addColumn<QByteArray>("undone");   // a report holding these is undone instead of a run

    // The shop has SR at 6 %, so this change is valid as it stands. Rows that need a mismatch
    // alter the database through extra instead.
    const QStringList usual{"SR", "6", "0"};
    // Three bad inputs give four lines: the blank code one, 6,555 with its comma two (the error
    // and the hint about the decimal point), and the empty new rate one. The check therefore must
    // not stop at the first error.
    QTest::newRow("1: input checks fail, every message in order")
        << Schema::Varnel7 << QByteArrayList{} << QStringList{" ", "6,555", ""} << "saved" << true
        << "file" << QByteArray() << 1
        << QByteArray("Please input valid Tax Code\nOld rate must be in number\nType digits, "
                      "with a point for decimals (8.1)\nPlease input new rate\n")
        << QByteArray();
    QTest::newRow("1: settings file not there")
        << Schema::Varnel8 << QByteArrayList{} << usual << "nowhere.ini" << true << "file"
        << QByteArray() << 1 << QByteArray("Settings file not found: <office>/nowhere.ini\n")
        << QByteArray();
    // The database already holds the new rate, 0, and not the old one, 6. That has a status of its
    // own, so a script that repeats a finished run can tell this from a refusal.
    QTest::newRow("5: nothing to do, the change is in the database already")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Tax SET M_rate = 0 WHERE M_TAX_Code = 'SR'"} << usual
        << "saved" << true << "file" << QByteArray() << 5
        << QByteArray("SR is at 0 % in the database, not 6 %: this change may have been made "
                      "already. Nothing was changed.\n")
        << QByteArray();
    // 5 is neither the old rate 6 nor the new rate 0, so the run cannot be one already made: it is
    // refused with 2, and a second line names the way out.
    QTest::newRow("2: guard refuses a rate that is neither the old nor the new one")
        << Schema::Varnel7
        << QByteArrayList{"UPDATE Mas_Tax SET M_rate = 5 WHERE M_TAX_Code = 'SR'"} << usual
        << "saved" << true << "file" << QByteArray() << 2
        << QByteArray("SR is at 5 % in the database, not 6 %: the old rate typed does not match "
                      "the database. Nothing was changed.\nThe database holds 5 %, neither the "
                      "old rate typed (6 %) nor the new one (0 %): if 5 % is the rate to change "
                      "from, type it as Old Rate % and run the update again.\n")
        << QByteArray();
    // Old and new rate are both 6, which raises a question of its own. Neither --yes nor the "y"
    // lines waiting on standard input may answer it: --yes stands for the usual confirmation only.
    QTest::newRow("2: a guard's question is No without a terminal, --yes or not")
        << Schema::Varnel7 << QByteArrayList{} << QStringList{"SR", "6", "6"} << "saved" << true
        << "file" << QByteArray("y\ny\ny\n") << 2
        << QByteArray("Old Rate % and New Rate % are both 6 %: no tax would change, every "
                      "tax-inclusive price would only be brought to the 0.05 step again. Go on "
                      "anyway? [y/N] No (no terminal to answer at)\n")
        << QByteArray();
    QTest::newRow("2: confirmation answered no")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << false << "file"
        << QByteArray("n\n") << 2 << kDescribed + kConfirm + "n\n"
        << QByteArray();
    // The end of input counts as No. The wording differs from the next row's, where standard input
    // is not read for an answer at all.
    QTest::newRow("2: confirmation unanswered")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << false << "file"
        << QByteArray() << 2 << kDescribed + kConfirm + "No (no answer)\n"
        << QByteArray();
    // The "y" is taken as the password, so nothing is left to confirm with, and the question gets
    // its No without being read from anywhere.
    QTest::newRow("2: standard input carries the password, not the answer")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << false << "-"
        << QByteArray("y\n") << 2 << kDescribed + kConfirm + "No (no terminal to answer at)\n"
        << QByteArray();
    // The trigger refuses a single row, ABC001 at level 2, so the statement fails on real data and
    // exitStatuses can check that no row is left changed. The grant lets whichever user the run
    // logs in as raise the exception. The text after the colon comes from the database engine, so
    // only the start is compared.
    QTest::newRow("3: a statement fails, the run is rolled back")
        << Schema::Varnel7
        << QByteArrayList{"CREATE EXCEPTION refused 'refused by the back office'",
                          "GRANT USAGE ON EXCEPTION refused TO PUBLIC",
                          "CREATE TRIGGER refuse FOR Mas_Stock_Price BEFORE UPDATE AS BEGIN IF "
                          "(new.M_PLULINKID = 'ABC001' AND new.M_LEVEL = 2) THEN EXCEPTION "
                          "refused; END"}
        << usual << "saved" << true << "file" << QByteArray() << 3
        << QByteArray("Selling Price update failed, with message : ...") << QByteArray();
    // An empty password counts as a cancelled login, not as a login with an empty password.
    QTest::newRow("4: empty password file: login cancelled")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << true << "empty file"
        << QByteArray() << 4 << kLoginCancelled << QByteArray();
    QTest::newRow("4: end of input at the password")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << true << "-" << QByteArray()
        << 4 << kLoginCancelled << QByteArray();
    // The cause comes first, then the same cancelled-login message as in the rows above.
    QTest::newRow("4: password file not there")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << true << "missing file"
        << QByteArray() << 4
        << "The password file <office>/no-password cannot be read: No such file or directory\n" +
               kLoginCancelled
        << QByteArray();
    // "none" matches no branch in exitStatuses, so the command gets no password option and would
    // have to ask.
    QTest::newRow("4: no terminal to ask the password at")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << true << "none" << QByteArray()
        << 4
        << "No terminal to ask the password at: give --password-file FILE, or --password-file - "
           "to read it from standard input.\n" +
               kLoginCancelled
        << QByteArray();
    // The content begins with the first line a change report must have, so it is accepted as a
    // report and fails only at the unknown generation.
    QTest::newRow("1: undo of a report naming a generation this tool does not know")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << true << "file" << QByteArray()
        << 1
        << QByteArray("<office>/report.csv names no generation this tool knows (\"Varnel 9\").\n")
        << QByteArray("updatetax change report\r\nKind,run\r\nGeneration,Varnel 9\r\n\r\nStep\r\n");
}

// Each way a command can end, on a real database: its exit status, its messages, and nothing
// written unless it was saved.
void TestCli::exitStatuses() {
    QFETCH(Schema, schema);
    QFETCH(QByteArrayList, extra);
    QFETCH(QStringList, typed);
    QFETCH(QString, settings);
    QFETCH(bool, yes);
    QFETCH(QString, password);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, undone);

    // The extra statements come after the shop's own, so they act on tables that exist and are
    // filled.
    BackOffice office(schema, shopOf(schema) + extra);
    office.typeChange(typed);
    QString ini = saveSettings(office);
    // The description depends on the office, which does not exist yet when the rows are made; the
    // rows carry a marker that is replaced here.
    messages.replace(kDescribed, describedRun(office));
    // The saved Update.ini stays where it is; only the path given to the tool points to a file
    // that is not there.
    if (settings != QLatin1String("saved"))
        ini = QDir(office.dir.path()).filePath(settings);
    const QByteArray before = office.everything();
    const QByteArray iniBefore = office.updateIni();

    QStringList arguments{"run", "--generation", generationArgument(schema), "--settings", ini};
    if (!undone.isEmpty()) {
        const QString report = QDir(office.dir.path()).filePath(QStringLiteral("report.csv"));
        writeFile(report, undone);
        // The arguments are replaced as a whole, since undo takes the generation from the report
        // and rejects --generation as a usage error.
        arguments = QStringList{"undo", report, "--settings", ini};
    }
    if (yes)
        arguments << "--yes";
    if (password == QLatin1String("file"))
        arguments << "--password-file" << writePassword(office, "any password\n");
    else if (password == QLatin1String("empty file"))
        arguments << "--password-file" << writePassword(office, "");
    else if (password == QLatin1String("missing file"))
        arguments << "--password-file" << QDir(office.dir.path()).filePath("no-password");
    else if (password == QLatin1String("-"))
        arguments << "--password-file"
                  << "-";
    const Ended ended = runTool(arguments, input);

    QVERIFY2(ended.status == status, statusText(ended));
    // No row here saves anything, so no report path may be printed.
    QCOMPARE(ended.out, QByteArray());
    const QByteArray err = placeless(QString::fromUtf8(ended.err), office).toUtf8();
    if (messages.endsWith("...")) {
        const QByteArray start = messages.chopped(3);
        QVERIFY2(err.startsWith(start), err.constData());
        // The message may stand in the output only once.
        QCOMPARE(err.count(start), 1);
        // This branch expects the text of the trigger's exception, so another row ending in "..."
        // would have to provoke the same exception.
        QVERIFY2(err.contains("refused by the back office"), err.constData());
    } else {
        QCOMPARE(err, messages);
    }
    // Rows, labels and Update.ini have to be just as before and no report may exist, whatever the
    // status was.
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(office.updateIni(), iniBefore);
    QVERIFY(reportsOf(office).isEmpty());
}

void TestCli::causeAndWayOut_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("held"); // the back office holds the database meanwhile
    QTest::addColumn<QByteArrayList>("extra");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // "<file>": the database file

    const QString inUse =
        QStringLiteral("Database connection failed, with message : I/O error during \"lock\" "
                       "operation for file \"<file>\"\n-Database already opened with engine "
                       "instance, incompatible with current\nThe database is in use by another "
                       "program, such as the back office: close the back office and start "
                       "again; nothing was changed.");
    const QString wrongOldRate =
        QStringLiteral("SR is at 8.1 % in the database, not 7.7 %: the old rate typed does not "
                       "match the database. Nothing was changed.\nThe database holds 8.1 %, "
                       "neither the old rate typed (7.7 %) nor the new one (9 %): if 8.1 % is "
                       "the rate to change from, type it as Old Rate % and run the update "
                       "again.");
    // With the database set to 8.1, this change from 7.7 to 9 matches neither end, and the
    // decimals show how rates are written in the message.
    const QStringList rise{"SR", "7.7", "9"};
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const char* name = schema == Schema::Varnel7 ? "Varnel 7" : "Varnel 8";
        // The change itself is valid here, so the held database is the only thing in the way.
        QTest::addRow("%s, the back office holds the database", name)
            << schema << true << QByteArrayList{} << QStringList{"SR", "6", "0"} << 4 << inUse;
        QTest::addRow("%s, the old rate typed is not the database's", name)
            << schema << false
            << QByteArrayList{"UPDATE Mas_Tax SET M_RATE = 8.1 WHERE M_TAX_CODE = 'SR'"} << rise
            << 2 << wrongOldRate;
    }
}

// What stood in the way, provoked for real, is named with the way out: the same words in the
// window and on the command line, and nothing changed.
void TestCli::causeAndWayOut() {
    QFETCH(Schema, schema);
    QFETCH(bool, held);
    QFETCH(QByteArrayList, extra);
    QFETCH(QStringList, typed);
    QFETCH(int, status);
    QFETCH(QString, message);

    BackOffice office(schema, shopOf(schema) + extra);
    office.typeChange(typed);
    const QString ini = saveSettings(office);
    office.prompts.clear(); // the settings' own message
    const QString password = writePassword(office, "any password\n");
    message.replace(QStringLiteral("<file>"), office.databaseFile);
    // Read before the other engine takes the file and again only after it is released: while it is
    // held, this process cannot open the database either.
    const QByteArray before = office.everything();

    std::optional<OtherEngine> backOffice;
    if (held) {
        backOffice.emplace(office.databaseFile);
        // If the other engine did not really hold the file, the run would go through and the
        // failure would point at the wrong place.
        QVERIFY2(backOffice->holds(), backOffice->output().constData());
    }
    // The window goes first on the same office. It is refused and changes nothing, so the command
    // meets the same obstacle.
    office.execute();
    // The list of messages has to hold this one entry and no other. The window's side carries the
    // kind, "info: ", in front; standard error has the bare text and a line end.
    QCOMPARE(office.prompts.messages(), QStringList{QStringLiteral("info: ") + message});
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--yes", "--password-file", password});
    QVERIFY2(ended.status == status, statusText(ended));
    QCOMPARE(QString::fromUtf8(ended.err), message + QLatin1Char('\n'));
    if (backOffice)
        backOffice->release();
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(reportsOf(office).isEmpty());
}

// Without --settings, the command line uses the Update.ini the window uses: beside the
// program, and the report goes beside it.
void TestCli::updateIniBesideTheProgram() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    saveSettings(office);
    // The executable is copied into the office's application folder, so that "beside the program"
    // means beside this office's Update.ini and not the one where the tool was built.
    const QString program = QDir(office.appFolder).filePath(QStringLiteral("updatetax"));
    QVERIFY(QFile::copy(kTool, program));
    const QString password = writePassword(office, "any password\n");

    const Ended ended =
        runTool({"run", "--generation", "8", "--yes", "--password-file", password}, {}, program);
    QVERIFY2(ended.status == 0, statusText(ended));
    const QStringList reports = reportsOf(office);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(ended.out, reports.first().toUtf8() + '\n');
    // Shows that the copied program worked on this office's database: SR went from 6 to 0, printed
    // with the column's four decimals.
    QCOMPARE(rowsText(office.query("SELECT M_rate FROM Mas_Tax WHERE M_TAX_Code = 'SR'")),
             QByteArray("0.0000\n"));
}

void TestCli::undoFromTheCommandLine_data() {
    bothGenerations();
}

// A run and its undo, both from the command line: every row and the labels as before, and
// the undo's own report.
void TestCli::undoFromTheCommandLine() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = office.everything();
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const Ended run = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                               "--yes", "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    QVERIFY(office.everything() != before);
    // The run's standard output is the path of its report, which is all that undo needs to find
    // the run.
    const QString report = QString::fromUtf8(run.out.trimmed());

    // Without --yes the undo has to ask, but the password has used up standard input. The question
    // therefore ends as No, and the run must still be in place afterwards.
    const Ended undo =
        runTool({"undo", report, "--settings", ini, "--password-file", "-"}, "any password\n");
    QVERIFY2(undo.status == 2, statusText(undo)); // standard input held the password: no answer
    // The question names the run by its report (its wording is the confirmation test's).
    QVERIFY2(undo.err.contains("\nRecorded in " + report.toUtf8() + "\nUndo the run of ") &&
                 undo.err.endsWith(" ? [y/N] No (no terminal to answer at)\n"),
             undo.err.constData());
    QVERIFY(office.everything() != before);

    const Ended undone = runTool(
        {"undo", report, "--settings", ini, "--yes", "--password-file", password, "--no-review"});
    QVERIFY2(undone.status == 0, statusText(undone));
    // Compared with the state before the run, not before the undo: every row has to be back.
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY2(undone.err.startsWith("Undo Completed\n"), undone.err.constData());
    QCOMPARE(undone.err.count("Undo Completed"), 1);
    const QStringList reports = reportsOf(office);
    // The run's report stays, and the undo adds its own, whose path it prints.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports.contains(QString::fromUtf8(undone.out.trimmed())));
    QCOMPARE(ReportReader(QString::fromUtf8(undone.out.trimmed())).header().kind,
             QStringLiteral("undo"));
}

// An undo that cannot be: a report of another database (refused, 2), a file that is not a
// report (1). Nothing changes either way.
void TestCli::undoRefusals() {
    // Both offices have the same schema and the same rows, so a refusal can only come from telling
    // the two databases apart, not from differing content.
    BackOffice ran(Schema::Varnel8, varnel8Shop);
    BackOffice other(Schema::Varnel8, varnel8Shop);
    const QString password = writePassword(ran, "any password\n");
    const Ended run = runTool({"run", "--generation", "8", "--settings", saveSettings(ran), "--yes",
                               "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    const QString report = QString::fromUtf8(run.out.trimmed());

    const QString otherIni = saveSettings(other);
    const QByteArray before = other.everything();
    const Ended refused =
        runTool({"undo", report, "--settings", otherIni, "--yes", "--password-file", password});
    // A genuine report for the wrong database is a refusal, 2; the file below that is no report at
    // all is a bad input, 1.
    QVERIFY2(refused.status == 2, statusText(refused));
    QVERIFY2(refused.err.startsWith(report.toUtf8() + " is the report of another database"),
             refused.err.constData());
    // One line end means one message, with no further complaint after it.
    QCOMPARE(refused.err.count('\n'), 1);
    QCOMPARE(other.everything(), before);

    const QString notAReport = QDir(other.dir.path()).filePath(QStringLiteral("notes.csv"));
    writeFile(notAReport, "a,b\n");
    const Ended wrong =
        runTool({"undo", notAReport, "--settings", otherIni, "--yes", "--password-file", password});
    QVERIFY2(wrong.status == 1, statusText(wrong));
    QCOMPARE(wrong.err, notAReport.toUtf8() +
                            " is not a change report of this tool (its first line is not "
                            "\"updatetax change report\")\n");
    QCOMPARE(other.everything(), before);
}

// A front POS folder that may be listed but not opened (read-only in the sense of mode r--):
// the file is there, and the message says what stands in the way, not that it is missing.
// The tool runs without the superuser's power to pass any permission, as an operator would.
void TestCli::frontPosFolderThatCannotBeOpened() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed here");
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QByteArray before = office.everything();
    const QByteArray labels = office.labels();
    // Kept so that exactly these permissions can be put back.
    const QFileDevice::Permissions open = QFile::permissions(office.frontPosFolder);
    QVERIFY(QFile::setPermissions(office.frontPosFolder, QFileDevice::ReadOwner |
                                                             QFileDevice::ReadGroup |
                                                             QFileDevice::ReadOther));
    // setpriv is the program started here, and the tool with its arguments follows its option.
    // Capabilities taken out of the bounding set are not regained when the tool is executed, so
    // even root meets the folder's permissions.
    const Ended ended =
        runTool({"--bounding-set=-dac_override,-dac_read_search", kTool, "run", "--generation", "7",
                 "--settings", ini, "--yes", "--password-file", password},
                {}, QStringLiteral("setpriv"));
    // Restored before the first check on the result: a failing check returns at once and would
    // leave the folder closed, and the labels read at the end lie in it.
    QVERIFY(QFile::setPermissions(office.frontPosFolder, open));
    QVERIFY2(ended.status == 1, statusText(ended));
    QCOMPARE(
        placeless(QString::fromUtf8(ended.err), office),
        QStringLiteral("varnelpos.ini is in <office>/frontpos, but this user may not reach the "
                       "files in that folder. Let the user who runs the update read, write "
                       "and open the folder (on Linux: the folder's x permission), then try "
                       "again.\n"));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), labels);
}

// The tests build real windows in this process, so they need the full QApplication that QTEST_MAIN
// creates; only the child runs without a display.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
