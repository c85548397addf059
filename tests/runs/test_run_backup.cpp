// The backup before an update, through the window on real embedded databases: taken once the
// guards have let the run through and before its first write, taken away again by a run that
// ends without saving, and counted towards KEEPBACKUPS only once its run is saved.
#include "tests/common/testfiles.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

const QList<QByteArray> shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
    "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, M_ACTIVE, "
    "M_TAX_INCLUSIVE, M_Price, M_Unit_Cost, M_Tax_Rate, M_Tax_Amt) VALUES ('A0001', 'Item', "
    "'T', 'F', 'F', 'F', 'T', 'T', 10.60, 7, 6, 0.6)",
};

// The backup of a run saved before, older than any the tests take.
const QStringList olderSet = {"2026-01-02_030405_varnel8_POS_PLMR.fbk",
                              "2026-01-02_030405_varnel8_POS_PLMR.varnelpos.ini"};

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestRunBackup : public QObject {
    Q_OBJECT
  private slots:
    void onlySavedRunsKeepTheirBackup_data();
    void onlySavedRunsKeepTheirBackup();
    void guardsComeBeforeTheBackup_data();
    void guardsComeBeforeTheBackup();
};

void TestRunBackup::onlySavedRunsKeepTheirBackup_data() {
    QTest::addColumn<QStringList>("typed");    // tax code, old rate, new rate
    QTest::addColumn<QByteArrayList>("extra"); // statements laid into the database first
    QTest::addColumn<bool>("review");          // shown, and discarded
    QTest::addColumn<QString>("told");         // the start of the one message; "" for none
    QTest::addColumn<bool>("wrote");           // the run came to its first write
    QTest::addColumn<bool>("olderKept");
    QTest::addColumn<bool>("newKept");

    const QStringList usual{"SR", "6", "0"};
    const QByteArrayList none;
    QTest::newRow("saved: the older set beyond KEEPBACKUPS=1 goes")
        << usual << none << false << "Update Completed" << true << false << true;
    QTest::newRow("refused: tax code missing")
        << QStringList{"XX", "6", "0"} << none << false << "Tax code XX is not in the tax master"
        << false << true << false;
    QTest::newRow("refused: the change is in the database already")
        << QStringList{"SR", "5", "6"} << none << false << "SR is at 6 % in the database, not 5 %"
        << false << true << false;
    QTest::newRow("declined at a guard's question")
        << QStringList{"SR", "6", "6"} << none << false << "" << false << true << false;
    QTest::newRow("discarded in the review")
        << usual << none << true << "The update was discarded" << true << true << false;
    QTest::newRow("failed and rolled back")
        << usual
        << QByteArrayList{"CREATE EXCEPTION refused 'refused by the back office'",
                          "CREATE TRIGGER refuse FOR Mas_Stock BEFORE UPDATE AS BEGIN "
                          "EXCEPTION refused; END"}
        << false << "Tax Inclusive update failed" << true << true << false;
    // Whether the database holds the run is not known: its backup may be the one before it.
    QTest::newRow("commit outcome unknown: both stay")
        << usual
        << QByteArrayList{"CREATE EXCEPTION commit_lost 'the connection was lost'",
                          "CREATE TRIGGER lose_commit ON TRANSACTION COMMIT AS BEGIN IF "
                          "(EXISTS (SELECT 1 FROM Mas_Tax WHERE M_TAX_CODE = 'SR' AND M_RATE = "
                          "0)) THEN EXCEPTION commit_lost; END"}
        << false << "The update could not be committed" << true << true << true;
}

void TestRunBackup::onlySavedRunsKeepTheirBackup() {
    QFETCH(QStringList, typed);
    QFETCH(QByteArrayList, extra);
    QFETCH(bool, review);
    QFETCH(QString, told);
    QFETCH(bool, wrote);
    QFETCH(bool, olderKept);
    QFETCH(bool, newKept);

    BackOffice office(Schema::Varnel8, shop + extra);
    const QString backups = QDir(office.appFolder).filePath("backups");
    writeFile(QDir(office.appFolder).filePath("Update.ini"), "[VARNEL8]\r\nKEEPBACKUPS=1\r\n");
    QDir().mkpath(backups);
    for (const QString& name : olderSet)
        writeFile(QDir(backups).filePath(name), "a saved run's backup");
    office.window->chkBackup->setChecked(true);
    office.window->chkReview->setChecked(review);
    office.typeChange(typed);
    if (typed[1] == typed[2])
        office.prompts.answerAsk(false);
    if (review)
        office.prompts.answerReview(false);

    // What the backups folder holds when the run writes its first row.
    std::optional<QStringList> atFirstWrite;
    office.window->database().setStatementObserver([&](const QByteArray& statement) {
        if (!atFirstWrite && statement.startsWith("UPDATE"))
            atFirstWrite = filesIn(backups);
    });
    office.execute();

    const QStringList messages = office.prompts.headlines();
    if (told.isEmpty())
        QCOMPARE(messages, QStringList());
    else
        QVERIFY2(messages.size() == 1 && messages.first().startsWith("info: " + told),
                 qPrintable(messages.join('\n')));
    QVERIFY(!office.prompts.unscriptedQuestion());
    // The backup is whole before the first write, and none is taken for a refused run.
    QCOMPARE(atFirstWrite.has_value(), wrote);
    if (wrote)
        QCOMPARE(atFirstWrite->size(), olderSet.size() + 2);

    QStringList left = filesIn(backups);
    QCOMPARE(left.size(), (olderKept ? olderSet.size() : 0) + (newKept ? 2 : 0));
    for (const QString& name : olderSet)
        QCOMPARE(left.contains(name), olderKept);
    if (newKept) {
        for (const QString& name : olderSet)
            left.removeAll(name);
        QVERIFY2(left.first().endsWith("_varnel8_POS_PLMR.fbk") &&
                     left.last().endsWith("_varnel8_POS_PLMR.varnelpos.ini"),
                 qPrintable(left.join(", ")));
    }
    // The end message names the backup of a saved run.
    if (told == "Update Completed")
        QVERIFY2(office.prompts.messages().first().contains("Backup taken before the update: " +
                                                            QDir(backups).filePath(left.first())),
                 qPrintable(office.prompts.messages().first()));
}

void TestRunBackup::guardsComeBeforeTheBackup_data() {
    QTest::addColumn<QStringList>("typed"); // tax code, old rate, new rate
    QTest::addColumn<QString>("told");      // the one message; "" for none

    const QString blocked = QStringLiteral("Cannot create the backup folder %1");
    QTest::newRow("tax code missing")
        << QStringList{"XX", "6", "0"}
        << "Tax code XX is not in the tax master (Mas_Tax); nothing was changed. The codes "
           "there are: SR.";
    QTest::newRow("the change is in the database already")
        << QStringList{"SR", "5", "6"}
        << "SR is at 6 % in the database, not 5 %: this change may have been made already. "
           "Nothing was changed.";
    QTest::newRow("declined at a guard's question") << QStringList{"SR", "6", "6"} << "";
    QTest::newRow("let through: the backup is next") << QStringList{"SR", "6", "0"} << blocked;
}

// A backups folder that cannot be made is found only by a run the guards let through.
void TestRunBackup::guardsComeBeforeTheBackup() {
    QFETCH(QStringList, typed);
    QFETCH(QString, told);

    BackOffice office(Schema::Varnel8, shop);
    const QString backups = QDir(office.appFolder).filePath("backups");
    writeFile(backups, "in the way");
    office.window->chkBackup->setChecked(true);
    office.typeChange(typed);
    if (typed[1] == typed[2])
        office.prompts.answerAsk(false);
    const QByteArray before = office.everything();
    office.execute();

    QCOMPARE(office.prompts.messages(),
             told.isEmpty()
                 ? QStringList()
                 : QStringList{"info: " + (told.contains("%1") ? told.arg(backups) : told)});
    QVERIFY(!office.prompts.unscriptedQuestion());
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

QTEST_MAIN(TestRunBackup)
#include "test_run_backup.moc"
