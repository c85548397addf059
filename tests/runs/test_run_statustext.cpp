// The tax master's status text through a run, both generations, on real databases: the new
// rate's text takes exactly the old one's place at position 7, whatever their lengths; a text
// that does not hold the old rate there is left as it is, and the review says so.
#include "changes/changeset.h"
#include "changes/reviewtext.h"
#include "tests/fixtures/fixturedb.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

class TestRunStatusText : public QObject {
    Q_OBJECT
  private slots:
    void statusText_data();
    void statusText();
};

void TestRunStatusText::statusText_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QString>("oldRate");
    QTest::addColumn<QString>("newRate");
    QTest::addColumn<QByteArray>("status"); // before the run
    QTest::addColumn<QByteArray>("after");  // the status text the run leaves
    QTest::addColumn<bool>("told");         // the review says it was left alone
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const QByteArray name = QByteArray(generationName(schema)) + ", ";
        const auto row = [&](const char* what, const char* from, const char* to,
                             const QByteArray& status, const QByteArray& after, bool told) {
            QTest::newRow(name + what) << schema << from << to << status << after << told;
        };
        row("as many characters", "6", "0", "GST @ 6%", "GST @ 0%", false);
        row("a longer rate", "6", "10", "GST @ 6%", "GST @ 10%", false);
        row("a shorter rate", "10", "6", "GST @ 10%", "GST @ 6%", false);
        row("a decimal rate", "6", "25.5", "GST @ 6%", "GST @ 25.5%", false);
        row("a decimal rate back", "25.5", "6", "GST @ 25.5% std", "GST @ 6% std", false);
        row("words where the rate goes", "6", "10", "GST six", "GST six", true);
        row("another rate where the rate goes", "6", "0", "GST @ 60%", "GST @ 60%", true);
        row("the rate elsewhere", "6", "0", "6% rated", "6% rated", true);
    }
}

void TestRunStatusText::statusText() {
    QFETCH(Schema, schema);
    QFETCH(QString, oldRate);
    QFETCH(QString, newRate);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, after);
    QFETCH(bool, told);
    BackOffice office(schema, shops::oneItem(schema));
    QList<QByteArray> setUp{"UPDATE Mas_Tax SET M_RATE = " + oldRate.toUtf8() + ", M_STATUS = '" +
                            status + "' WHERE M_TAX_CODE = 'SR'"};
    // The prices carry the old rate too, as after the last change.
    if (schema == Schema::Varnel8)
        setUp << "UPDATE Mas_Tax_Group SET M_RATE = " + oldRate.toUtf8() + " WHERE M_CODE = 'SR'"
              << "UPDATE Mas_Stock SET M_TAX_RATE = " + oldRate.toUtf8();
    else
        setUp << "UPDATE Mas_Stock_Price SET M_TAX_RATE = " + oldRate.toUtf8();
    changeFixtureDatabase(office.databaseFile, setUp);
    office.writeLabels("[TAX]\r\nTAXABLE AMOUNT 1=S - " + oldRate.toUtf8() + "%\r\nTAX 1=Tax - " +
                       oldRate.toUtf8() + "%\r\n");
    office.window->edOldRate->setText(oldRate);
    office.window->edNewRate->setText(newRate);
    QString counts;
    office.window->chkReview->setChecked(true);
    office.prompts.onReview = [&](const ChangeSet& changes) { counts = reviewCounts(changes); };
    office.prompts.answerReview(true);
    office.execute();
    QVERIFY2(office.prompts.headlines() == QStringList{"info: Update Completed"},
             qPrintable(office.prompts.messages().join('\n')));

    QCOMPARE(office.query("SELECT M_STATUS FROM Mas_Tax WHERE M_TAX_CODE = 'SR'"),
             QList<QByteArrayList>{{after}});
    const QString note = "The status text of SR was left as it is (\"" + QString(status) +
                         "\"): it does not hold the old rate, " + oldRate +
                         ", at position 7, where the rate goes.";
    QVERIFY2(counts.endsWith(note) == told, qPrintable(counts));
    QVERIFY2(counts.contains("status text") == told, qPrintable(counts));
}

QTEST_MAIN(TestRunStatusText)
#include "test_run_statustext.moc"
