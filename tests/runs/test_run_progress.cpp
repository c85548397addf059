// What the progress says while a run and its undo work: each phase by its text and what it
// counts, in the order of the road, never starting over without saying so; and the window's
// bar showing those texts.
#include "changes/report.h"
#include "generations/generation.h"
#include "runs/undo/undorun.h"
#include "runs/update/updaterun.h"
#include "tests/common/noprogress.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

namespace {

constexpr int kItems = 1200; // enough for a thousands separator

QList<QByteArray> shop(Schema schema) {
    return shops::manyItems(schema, kItems);
}

// The phases as "text / maximum"; a phase that counts nothing shows its maximum as 0.
QStringList phasesOf(const RecordingProgress& progress) {
    QStringList phases;
    for (const RecordingProgress::Phase& phase : progress.phases)
        phases << phase.text + (phase.maximum > 0 ? " / n" : " / 0");
    return phases;
}

// Within each phase the position only moves on, and a counting phase ends at its maximum;
// a phase that counts nothing moves nothing. Once the run is over (after its end message) the
// bar goes back to its start.
void checkPositions(const RecordingProgress& progress) {
    for (const RecordingProgress::Phase& phase : progress.phases) {
        if (phase.text.isEmpty()) {
            QCOMPARE(phase.positions, QList<int>{0});
            continue;
        }
        for (int i = 1; i < phase.positions.size(); ++i)
            QVERIFY2(phase.positions[i] >= phase.positions[i - 1],
                     qPrintable(QStringLiteral("%1 went back from %2 to %3")
                                    .arg(phase.text)
                                    .arg(phase.positions[i - 1])
                                    .arg(phase.positions[i])));
        if (phase.maximum > 0)
            QVERIFY2(!phase.positions.isEmpty() && phase.positions.last() == phase.maximum,
                     qPrintable(phase.text));
        else
            QVERIFY2(phase.positions.isEmpty(), qPrintable(phase.text));
    }
}

} // namespace

class TestRunProgress : public QObject {
    Q_OBJECT
  private slots:
    void runAndUndoPhases_data() { bothGenerations(); }
    void runAndUndoPhases();
    void partialUndoSaysItStartsOver();
    void windowBarSaysWhatItDoes();
    void windowBarAfterARefusal();
};

// A run with its backup and review, then the undo of its report: the phases in the order of
// the road, each counting what it says.
void TestRunProgress::runAndUndoPhases() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shop(schema));
    office.window->chkBackup->setChecked(true);
    office.window->chkReview->setChecked(true);
    const Generation& generation =
        schema == Schema::Varnel7 ? varnel7Generation() : varnel8Generation();
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    office.prompts.answerPassword(QStringLiteral("any"));
    office.prompts.answerReview(true);
    RecordingProgress progress;
    UpdateRun run(generation, office.window->database(), office.prompts, progress);
    run.execute(*request);
    QCOMPARE(office.prompts.headlines().value(0), QStringLiteral("info: Update Completed"));

    QCOMPARE(phasesOf(progress),
             QStringList({"Checking\u2026 / 0", "Backing up the database\u2026 / n",
                          "Updating tax rates\u2026 / 0", "Repricing %1 of %2 rows\u2026 / n",
                          "Writing the labels\u2026 / 0", "Writing the report\u2026 / 0", " / 0"}));
    QCOMPARE(progress.phases[3].maximum, kItems);
    checkPositions(progress);
    QCOMPARE(phaseText(progress.phases[3].text, 12, kItems),
             QStringLiteral("Repricing 12 of 1,200 rows\u2026"));

    UndoRequest undo;
    undo.reportPath = run.reportPath();
    undo.iniPath = request->iniPath;
    undo.checked = request->checked;
    undo.review = false;
    office.prompts.answerPassword(QStringLiteral("any"));
    RecordingProgress undoProgress;
    UndoRun(office.window->database(), office.prompts, undoProgress).execute(undo);
    QCOMPARE(office.prompts.headlines().last(), QStringLiteral("info: Undo Completed"));
    QCOMPARE(phasesOf(undoProgress),
             QStringList({"Checking the report\u2026 / 0", "Putting back %1 of %2 rows\u2026 / n",
                          "Writing the labels\u2026 / 0", "Writing the report\u2026 / 0", " / 0"}));
    ReportReader report(run.reportPath());
    std::uint64_t rows = 0;
    for (int i = 0; i < kChangeStepCount; ++i)
        rows += report.count(static_cast<ChangeStep>(i)).recorded;
    QCOMPARE(std::uint64_t(undoProgress.phases[1].maximum), rows);
    checkPositions(undoProgress);
}

// An undo that finds a row changed since the run and puts back the rest writes again from the
// start: its second pass says so, and neither pass goes back within itself.
void TestRunProgress::partialUndoSaysItStartsOver() {
    BackOffice office(Schema::Varnel8, shop(Schema::Varnel8));
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    office.prompts.answerPassword(QStringLiteral("any"));
    NoProgress quiet;
    UpdateRun run(varnel8Generation(), office.window->database(), office.prompts, quiet);
    run.execute(*request);
    changeFixtureDatabase(office.databaseFile,
                          {"UPDATE Mas_Stock SET M_Price = 5 WHERE M_STOCK_ID = 'P7'"});

    UndoRequest undo;
    undo.reportPath = run.reportPath();
    undo.iniPath = request->iniPath;
    undo.checked = request->checked;
    undo.review = false;
    undo.partial = PartialUndo::PutBackRest;
    office.prompts.answerPassword(QStringLiteral("any"));
    RecordingProgress progress;
    UndoRun(office.window->database(), office.prompts, progress).execute(undo);
    QCOMPARE(office.prompts.headlines().last(), QStringLiteral("info: Undo Completed"));
    QCOMPARE(phasesOf(progress),
             QStringList({"Checking the report\u2026 / 0", "Putting back %1 of %2 rows\u2026 / n",
                          "Putting back the rest, %1 of %2 rows\u2026 / n",
                          "Writing the labels\u2026 / 0", "Writing the report\u2026 / 0", " / 0"}));
    checkPositions(progress);
}

// The window's bar carries the phase's text: at a guard's question, in the review, under the
// end message, and once the run is over.
void TestRunProgress::windowBarSaysWhatItDoes() {
    BackOffice office(Schema::Varnel7, shop(Schema::Varnel7));
    office.window->edNewRate->setText(QStringLiteral("6")); // equal rates: a guard asks
    office.window->chkReview->setChecked(true);
    QProgressBar* bar = office.window->ProgressBar1;
    QStringList seen;
    const auto look = [&](const char* moment) {
        seen << QStringLiteral("%1: %2 (%3 of %4)")
                    .arg(moment, bar->text())
                    .arg(bar->value())
                    .arg(bar->maximum());
    };
    office.prompts.answerAsk(true);
    office.prompts.answerReview(true);
    office.prompts.onAsk = [&](const QString&) { look("guard"); };
    office.prompts.onReview = [&](const ChangeSet&) { look("review"); };
    office.prompts.onInfo = [&](const QString&) { look("end message"); };
    office.execute();
    look("after");
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    QCOMPARE(seen, QStringList({"guard: Checking\u2026 (0 of 100)",
                                "review: Repricing 1,200 of 1,200 rows\u2026 (1200 of 1200)",
                                "end message: 100% (1200 of 1200)", "after: 0% (0 of 1200)"}));
}

// A run a guard refuses ends there: the bar no longer says it is checking.
void TestRunProgress::windowBarAfterARefusal() {
    BackOffice office(Schema::Varnel7, shop(Schema::Varnel7));
    office.window->edOldRate->setText(QStringLiteral("5"));
    QString during;
    office.prompts.onInfo = [&](const QString&) { during = office.window->ProgressBar1->text(); };
    office.execute();
    QVERIFY2(office.prompts.headlines().value(0).contains("not 5 %"),
             qPrintable(office.prompts.headlines().value(0)));
    QCOMPARE(during, QStringLiteral("0%"));
    QCOMPARE(office.window->ProgressBar1->text(), QStringLiteral("0%"));
}

QTEST_MAIN(TestRunProgress)
#include "test_run_progress.moc"
