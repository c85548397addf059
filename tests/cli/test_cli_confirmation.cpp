// The questions asked before anything counts state what is about to happen: "Execute" and the
// command line's run name the database, the change, what is updated, the price rule, the backup
// and the labels file (the window in its box, the terminal before its question); an undo names
// the run it undoes by its date, change and rows.
#include "tests/cli/toolfixture.h"
#include "tests/fixtures/shops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kRunQuestion = QStringLiteral("Are you sure you want to proceed the update ?");

QStringList shownOf(const BackOffice& office) {
    QStringList shown;
    for (const auto& s : office.prompts.shown())
        shown << s.kind + QStringLiteral(": ") + placeless(s.text, office);
    return shown;
}

// The moment a report's name carries, as the undo's question shows it.
QString whenOf(const QString& report) {
    const QString stamp = QFileInfo(report).fileName().left(17);
    return QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd_HHmmss"))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestCliConfirmation : public QObject {
    Q_OBJECT
  private slots:
    void runStatesTheChange_data();
    void runStatesTheChange();
    void undoNamesTheRun_data();
    void undoNamesTheRun();
};

void TestCliConfirmation::runStatesTheChange_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("tax");    // "Update Tax Rate"
    QTest::addColumn<bool>("prices"); // "Remove old tax from selling price ..."
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<int>("mode");     // Round: net, shelf, keep
    QTest::addColumn<int>("rounding"); // Direction: nearest, down, up
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("description"); // below the question; <office> for the folder

    const QString v7 = QStringLiteral("Varnel 7, database: <office>/office\n");
    const QString v8 = QStringLiteral("Varnel 8, database: <office>/office/POS_PLMR.FDB\n");
    const QString change = QStringLiteral("Tax code SR, column M_TAX1: 6 % \u2192 0 %\n");
    const QString labels = QStringLiteral("Front POS labels: <office>/frontpos/varnelpos.ini");
    QTest::newRow("Varnel 7, default rule, backup off")
        << Schema::Varnel7 << true << true << false << 0 << 0 << QString() << false
        << v7 + change +
               "Updates: the tax rate and the selling prices of all items\n"
               "Backup before the update: off\n" +
               labels;
    QTest::newRow("Varnel 8, default rule, active items only, backup on")
        << Schema::Varnel8 << true << true << true << 0 << 0 << QString() << true
        << v8 + change +
               "Updates: the tax rate and the selling prices of active items only\n"
               "Backup before the update: on\n" +
               labels;
    QTest::newRow("Varnel 7, shelf rule ending in 0.99 up, backup on")
        << Schema::Varnel7 << true << true << false << 1 << 2 << "0.99" << true
        << v7 + change +
               "Updates: the tax rate and the selling prices of all items\n"
               "Prices: shelf price ending in 0.99, up (under 1.00: to the 0.05 step)\n"
               "Backup before the update: on\n" +
               labels;
    QTest::newRow("Varnel 8, shelf rule down, prices only, backup off")
        << Schema::Varnel8 << false << true << false << 1 << 1 << QString() << false
        << v8 + change +
               "Updates: the selling prices of all items (tax rate unchanged)\n"
               "Prices: shelf price to the 0.05 step, down\n"
               "Backup before the update: off\n"
               "Front POS labels: unchanged";
    // A rule chosen for prices that are not recomputed is no part of the change.
    QTest::newRow("Varnel 8, tax rate only, shelf rule left chosen")
        << Schema::Varnel8 << true << false << false << 1 << 2 << QString() << true
        << v8 + change +
               "Updates: the tax rate only (selling prices unchanged)\n"
               "Backup before the update: on\n" +
               labels;
}

void TestCliConfirmation::runStatesTheChange() {
    QFETCH(Schema, schema);
    QFETCH(bool, tax);
    QFETCH(bool, prices);
    QFETCH(bool, activeOnly);
    QFETCH(int, mode);
    QFETCH(int, rounding);
    QFETCH(QString, ending);
    QFETCH(bool, backup);
    QFETCH(QString, description);
    BackOffice office(schema, shopOf(schema));
    UpdateWindow& window = *office.window;
    window.chkUpdRate->setChecked(tax);
    window.chkUpdSP->setChecked(true); // the price fields act only while it is checked
    window.chkUpdActiveItem->setChecked(activeOnly);
    window.cbPriceMode->setCurrentIndex(mode);
    window.cbRounding->setCurrentIndex(rounding);
    window.cbPriceEnding->setCurrentText(ending);
    window.chkUpdSP->setChecked(prices);
    window.chkBackup->setChecked(backup);
    const QByteArray before = office.everything();

    // The window: the question first, then what it is about, and nothing else on No.
    office.prompts.answerConfirm(false);
    window.btnExecute->click();
    QCOMPARE(shownOf(office), QStringList{"confirm: " + kRunQuestion + "\n\n" + description});

    // The terminal: the same lines, then the question beside its answer.
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--password-file", password},
                                "n\n");
    QVERIFY2(ended.status == 2, statusText(ended));
    QCOMPARE(placeless(QString::fromUtf8(ended.err), office).toUtf8(),
             description.toUtf8() + '\n' + kConfirm + "n\n");
    QCOMPARE(office.everything(), before);
}

void TestCliConfirmation::undoNamesTheRun_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QString>("shop");   // "one item": prices only, one row; "two columns": all
    QTest::addColumn<QString>("change"); // the rows: every step's count in the report together

    QTest::newRow("Varnel 7, one row") << Schema::Varnel7 << "one item"
                                       << "Varnel 7, tax code SR (M_TAX1): 6 % \u2192 0 %, 1 row";
    QTest::newRow("Varnel 8, one row") << Schema::Varnel8 << "one item"
                                       << "Varnel 8, tax code SR (M_TAX1): 6 % \u2192 0 %, 1 row";
    QTest::newRow("Varnel 7, every step")
        << Schema::Varnel7 << "two columns"
        << "Varnel 7, tax code SR (M_TAX1): 6 % \u2192 0 %, 5 rows";
    QTest::newRow("Varnel 8, every step")
        << Schema::Varnel8 << "two columns"
        << "Varnel 8, tax code SR (M_TAX1): 6 % \u2192 0 %, 9 rows";
}

void TestCliConfirmation::undoNamesTheRun() {
    QFETCH(Schema, schema);
    QFETCH(QString, shop);
    QFETCH(QString, change);
    const bool oneItem = shop == QLatin1String("one item");
    BackOffice office(schema, oneItem ? shops::oneItem(schema) : shopOf(schema));
    office.window->chkUpdRate->setChecked(!oneItem);
    office.execute();
    const QString report = office.newestReport();
    QVERIFY2(!report.isEmpty(), qPrintable(office.prompts.messages().join('\n')));
    const QByteArray after = office.everything();
    const QString question = QStringLiteral("Undo the run of %1 ?").arg(whenOf(report));
    const QString described = change + QStringLiteral("\nRecorded in ") + report;

    office.prompts.clear();
    office.prompts.answerFile(report);
    office.prompts.answerConfirm(false);
    office.window->btnUndo->click();
    QCOMPARE(office.prompts.shown().last().kind, QStringLiteral("confirm"));
    QCOMPARE(office.prompts.shown().last().text, question + "\n\n" + described);

    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const Ended ended =
        runTool({"undo", report, "--settings", ini, "--password-file", password}, "n\n");
    QVERIFY2(ended.status == 2, statusText(ended));
    QCOMPARE(QString::fromUtf8(ended.err),
             described + '\n' + question + QStringLiteral(" [y/N] n\n"));
    QCOMPARE(office.everything(), after);
}

QTEST_MAIN(TestCliConfirmation)
#include "test_cli_confirmation.moc"
