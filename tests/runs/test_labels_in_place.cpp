// The front POS labels are changed in place: varnelpos.ini is read again when the labels are
// written, by the update and by its undo, so that an edit made while the review waits is
// kept, and a label edited meanwhile fails the run with everything as it was.
#include "changes/changeset.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"

#include <QCheckBox>
#include <QDir>
#include <QtTest>

namespace {

QByteArray edited(QByteArray labels, const QByteArray& from, const QByteArray& to) {
    return labels.replace(from, to);
}

} // namespace

class TestLabelsInPlace : public QObject {
    Q_OBJECT
  private slots:
    void editWhileTheReviewWaits_data();
    void editWhileTheReviewWaits();
};

void TestLabelsInPlace::editWhileTheReviewWaits_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("undo");
    // What is changed in varnelpos.ini while the review waits.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // The label edited, as the failure names it; empty when the run goes through.
    QTest::addColumn<QByteArray>("label");
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const QByteArray name = schema == Schema::Varnel7 ? "Varnel 7" : "Varnel 8";
        for (const bool undo : {false, true}) {
            const QByteArray run = name + (undo ? ", undo" : ", update");
            QTest::newRow(run + ": a header line edited is kept")
                << schema << undo << QByteArray("[GENERAL]\r\nSHOPNAME=Demo Mart")
                << QByteArray("[GENERAL]\r\n; tax day\r\nSHOPNAME=Demo Mart & Co") << QByteArray();
            QTest::newRow(run + ": a label edited fails the run")
                << schema << undo << QByteArray("TAX 1=Tax") << QByteArray("TAX 1=VAT")
                << QByteArray("TAX 1");
        }
    }
}

void TestLabelsInPlace::editWhileTheReviewWaits() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, label);

    BackOffice office(schema, shops::mixed(schema));
    const QByteArray original = office.everything();
    QString runReport;
    if (undo) {
        office.execute();
        QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
        runReport = office.newestReport();
        office.prompts.clear();
    }
    const QByteArray before = office.everything();
    const QByteArray labelsBefore = office.labels();
    const QStringList reports = files(QDir(office.appFolder).filePath("reports"));
    QByteArray editedLabels;
    office.window->chkReview->setChecked(true);
    office.prompts.onReview = [&](const ChangeSet&) {
        editedLabels = edited(office.labels(), from, to);
        QVERIFY(editedLabels != office.labels());
        office.writeLabels(editedLabels);
    };
    office.prompts.answerReview(true);
    if (undo)
        office.undo(runReport);
    else
        office.execute();

    const QString what = undo ? "undo" : "update";
    if (label.isEmpty()) {
        QCOMPARE(office.prompts.headlines(),
                 QStringList{undo ? "info: Undo Completed" : "info: Update Completed"});
        // The labels the run writes, in the file as it was edited.
        const QByteArray written =
            undo ? BackOffice::defaultLabels : edited(BackOffice::defaultLabels, "6%", "0%");
        QCOMPARE(office.labels(), edited(written, from, to));
        if (undo)
            QCOMPARE(office.everything(), original);
        else
            QVERIFY(office.everything() != before);
        return;
    }
    const QByteArray shownBefore = labelsBefore.mid(labelsBefore.indexOf("TAX 1=") + 6, 8);
    const QByteArray shownNow = editedLabels.mid(editedLabels.indexOf("TAX 1=") + 6, 8);
    QCOMPARE(office.prompts.messages(),
             QStringList{"error: The front POS labels were changed while the " + what + " ran: \"" +
                         label + "\" in " + QDir(office.frontPosFolder).filePath("varnelpos.ini") +
                         " reads \"" + shownNow + "\", not \"" + shownBefore + "\" as the " + what +
                         " read it. Nothing was saved: the database and the front POS labels "
                         "are as they were. Start the " +
                         what + " again to work from the labels as they are now."});
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), editedLabels);
    QCOMPARE(files(QDir(office.appFolder).filePath("reports")), reports);
    QCOMPARE(files(office.appFolder), QStringList{"Update.ini"});
}

QTEST_MAIN(TestLabelsInPlace)
#include "test_labels_in_place.moc"
