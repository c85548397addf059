#include "runs/undo/undorun.h"

#include "changes/changeset.h"
#include "changes/report.h"
#include "changes/reviewtext.h"
#include "common/interrupt.h"
#include "database/database.h"
#include "frontpos/taxlabels.h"
#include "generations/generation.h"
#include "pricelist/pendingpricefiles.h"
#include "pricing/numbertext.h"
#include "runs/prompts.h"
#include "runs/rows/batchwriter.h"
#include "runs/rows/rownow.h"
#include "runs/undo/undomessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Columns holding text; every other written column holds a number.
SqlValue bound(const Generation& generation, const QByteArray& column, const StoredValue& value) {
    if (value.null)
        return SqlValue::null();
    return generation.textColumns.contains(column.toUpper()) ? SqlValue::text(value.text)
                                                             : SqlValue::stored(value.text);
}

// The guarded write of one row: its before-values back, where it still holds its after-values.
QByteArray undoStatement(const RowChange& row) {
    QByteArray text = "UPDATE " + row.table + " SET ";
    for (int i = 0; i < row.columns.size(); ++i)
        text += (i ? ", " : "") + row.columns[i].column + " = ?";
    text += " WHERE ";
    for (int i = 0; i < row.key.size(); ++i)
        text += (i ? " AND " : "") + row.key[i].first + " = ?";
    for (const ColumnChange& column : row.columns)
        text += " AND " + column.column + " IS NOT DISTINCT FROM ?";
    text += " RETURNING ";
    for (int i = 0; i < row.columns.size(); ++i)
        text +=
            (i ? ", " : "") + ("OLD." + row.columns[i].column) + ", NEW." + row.columns[i].column;
    return text;
}

// The same write for the batches: the same columns set, keys and guards, in the same order.
statements::RowUpdate guardedUpdate(const RowChange& row) {
    statements::RowUpdate update{row.table, {}, {}, {}};
    for (const ColumnChange& column : row.columns)
        update.set << column.column;
    for (const auto& key : row.key)
        update.where << key.first;
    update.guard = update.set;
    return update;
}

QByteArray shapeOf(const RowChange& row) {
    QByteArray shape = row.table;
    for (const auto& key : row.key)
        shape += '|' + key.first;
    for (const ColumnChange& column : row.columns)
        shape += '|' + column.column;
    return shape;
}

// Why a row was left alone: what it holds now against what the run left.
QString whyLeftAlone(Transaction& transaction, const RowChange& row) {
    const std::unique_ptr<Selection> open = readRowNow(transaction, row);
    Selection& now = *open;
    if (now.eof())
        return QStringLiteral("the row is gone");
    QStringList differences;
    for (const ColumnChange& column : row.columns) {
        const StoredValue value = now.isNull(column.column.constData())
                                      ? StoredValue()
                                      : StoredValue::of(now.text(column.column.constData()));
        if (value != column.after)
            differences << QStringLiteral("%1 is %2, the run left %3")
                               .arg(QString::fromUtf8(column.column),
                                    value.null ? QStringLiteral("null")
                                               : QString::fromUtf8(value.text),
                                    column.after.null ? QStringLiteral("null")
                                                      : QString::fromUtf8(column.after.text));
    }
    return differences.isEmpty() ? QStringLiteral("changed since the run")
                                 : differences.join(QStringLiteral("; "));
}

} // namespace

UndoRun::UndoRun(Database& database, Prompts& prompts, RunProgress& progress)
    : RunFrame(database, prompts, progress) {}

UndoRun::~UndoRun() = default;

void UndoRun::execute(const UndoRequest& request) {
    request_ = &request;
    labelsLeftAlone_ = false;
    run(request.iniPath, request.review);
}

RunTarget UndoRun::prepare() {
    progress_.setPhase(phases::checkingReport(), 0);
    report_ = std::make_unique<ReportReader>(request_->reportPath);
    const ChangeHeader& run = report_->header();
    if (run.dryRun)
        throw RunRefused(dryRunReportRefused(request_->reportPath));
    if (!report_->sealed() && !prompts_.ask(unsealedReportQuestion(request_->reportPath)))
        throw Declined();
    generation_ = generationTitled(run.generation);
    if (!generation_)
        throw RunRefused(QStringLiteral("%1 names no generation this tool knows (\"%2\").")
                             .arg(request_->reportPath, run.generation));
    // A file a server reports missing is told as a failed connection, as it always was.
    return {generation_, request_->checked.databaseFile, QString()};
}

void UndoRun::connected(RunPassword&) {
    const ChangeHeader& run = report_->header();
    if (database_.attachedName() != run.databaseOpened ||
        database_.fingerprint() != run.fingerprint)
        throw RunRefused(QStringLiteral("%1 is the report of another database: it records %2 (%3), "
                                        "this is %4 (%5). Nothing was changed.")
                             .arg(request_->reportPath, run.databaseOpened, run.fingerprint,
                                  database_.attachedName(), database_.fingerprint()));
}

void UndoRun::describe(ChangeHeader& h) {
    const ChangeHeader& run = report_->header();
    h = run;
    h.kind = QStringLiteral("undo");
    h.when = QDateTime::currentDateTime();
    h.databaseTyped = request_->checked.databaseFile;
    // The undo changes the rate back: what the run made it is the old rate now.
    h.oldRate = run.newRate;
    h.newRate = run.oldRate;
    h.user = operatorName();
    h.frontPosFile = request_->checked.frontPosFile;
    h.undoneReport = request_->reportPath;
    h.labelsWritten = false;
    h.reportPath = reportPathIn(reportsFolder(request_->iniPath), h, generation_->fileTag);
}

// Every row goes back inside a savepoint, guarded by what the run left. When one is found
// changed, the writes are rolled back to the savepoint: the operator decides (or the request
// says) whether the rest goes back, and it is written again without the groups of the changed
// rows. A row found changed in that second pass (edited meanwhile) holds its group back too,
// and the rest is written once more; so what is saved never parts rows that go together.
std::optional<LabelsChange> UndoRun::change(ChangeSet& changes) {
    HeldBack held;
    std::optional<LabelsChange> labels = planLabels(changes.header, held);
    ChangedSinceRun changed;
    bool decided = false;
    for (bool again = false;; again = true) {
        const std::size_t known = changed.size();
        transaction().RunStatement("SAVEPOINT UNDO_ROWS");
        putRowsBack(changes, held, changed, again);
        const bool rowsChanged = changed.size() > known;
        if (rowsChanged) {
            transaction().RunStatement("ROLLBACK TO SAVEPOINT UNDO_ROWS");
            changes.clearRows();
            const int groups = held.groups();
            for (std::size_t i = known; i < changed.size(); ++i)
                held.hold(changed.at(i).first);
            // Each pass holds back more, so the passes end; a row of a group held already
            // cannot have been written again.
            if (held.groups() == groups)
                throw std::logic_error("The undo wrote a row it had left alone");
        } else {
            transaction().RunStatement("RELEASE SAVEPOINT UNDO_ROWS");
        }
        if (!decided && held.any()) {
            decide(held, changed);
            decided = true;
        }
        if (!rowsChanged)
            break;
    }
    // The labels were worked out from the rate: they go back with it or not at all.
    if (held.rate())
        labels.reset();
    if (held.any() && changes.empty() && !labels)
        throw RunRefused(changedSinceText(changed, labelsChanged_) + QStringLiteral("\n\n") +
                         nothingLeftText());
    labelsLeftAlone_ = report_->header().labelsWritten && !labels;
    if (!labels)
        changes.header.labelsWritten = false;
    return labels;
}

// Refuses, or asks whether to put back the rest, as the request says; returns to put it back.
void UndoRun::decide(const HeldBack& held, const ChangedSinceRun& changed) const {
    const QString what = changedSinceText(changed, labelsChanged_) + QStringLiteral("\n\n");
    if (held.rate())
        throw RunRefused(what + rateChangedText());
    switch (request_->partial) {
    case PartialUndo::Refuse:
        throw RunRefused(what + nothingUnlessWholeText());
    case PartialUndo::Ask:
        if (!prompts_.ask(what + putBackTheRestQuestion(held)))
            throw Declined();
        return;
    case PartialUndo::PutBackRest:
        return;
    }
}

void UndoRun::putRowsBack(ChangeSet& changes, const HeldBack& held, ChangedSinceRun& changed,
                          bool again) {
    ReportReader& report = *report_;
    report.rewind();
    std::uint64_t total = 0;
    for (int i = 0; i < kChangeStepCount; ++i)
        total += report.count(static_cast<ChangeStep>(i)).recorded;
    // A pass after the first starts over: its text says so.
    progress_.setPhase(again ? phases::puttingBackRest() : phases::puttingBack(),
                       static_cast<int>(std::min<std::uint64_t>(total, INT_MAX)));
    leftWith_ = 0;

    // The guarded writes go in batches, one writer per shape of row (a step's rows).
    std::unique_ptr<BatchWriter> writer;
    QByteArray writerShape;
    std::deque<RowChange> pending; // written, not yet told
    const auto putBack = [&](const BatchWriter::Written& result) {
        RowChange undone = std::move(pending.front());
        pending.pop_front();
        if (result.changed == 0) {
            changed.add(undone, whyLeftAlone(transaction(), undone));
        } else {
            for (int i = 0; i < undone.columns.size(); ++i) {
                undone.columns[i].before = result.returned[static_cast<std::size_t>(2 * i)];
                undone.columns[i].after = result.returned[static_cast<std::size_t>(2 * i + 1)];
            }
            changes.add(undone);
            changes.countAffected(undone.step, 1);
        }
        progress_.advance();
    };
    std::vector<SqlValue> values;
    RowChange row;
    while (report.next(row)) {
        interrupt::throwIfRequested();
        if (held.holds(row)) {
            // Left as it is with the rest of its group; the groups are held only for a
            // changed item, a changed rate having ended the undo.
            if (const std::optional<QString> why = changed.why(row)) {
                changes.addSkipped(row, *why);
            } else {
                changes.addSkipped(row, leftWithItsItem(row));
                ++leftWith_;
            }
            progress_.advance();
            continue;
        }
        const QByteArray shape = shapeOf(row);
        if (shape != writerShape) {
            if (writer)
                writer->flush();
            writer = std::make_unique<BatchWriter>(transaction(), undoStatement(row),
                                                   guardedUpdate(row), putBack);
            writerShape = shape;
        }
        values.clear();
        for (const ColumnChange& column : row.columns)
            values.push_back(bound(*generation_, column.column, column.before));
        for (const auto& key : row.key)
            values.push_back(SqlValue::text(key.second));
        for (const ColumnChange& column : row.columns)
            values.push_back(bound(*generation_, column.column, column.after));
        pending.push_back(row);
        writer->add(std::move(values));
    }
    if (writer)
        writer->flush();
    progress_.finish();
}

// The labels go back only when they still read what the run wrote; otherwise they are held.
std::optional<LabelsChange> UndoRun::planLabels(ChangeHeader& h, HeldBack& held) {
    labelsChanged_.reset();
    const ChangeHeader& run = report_->header();
    if (!run.labelsWritten || request_->checked.frontPosFile.isEmpty())
        return std::nullopt;
    const LabelsRestore restore =
        planLabelsRestore(request_->checked.frontPosFile, run.labelsAfter, run.labelsBefore);
    h.labelsBefore = restore.change.before;
    h.labelsAfter = restore.change.after;
    if (!restore.asWritten) {
        held.holdLabels();
        labelsChanged_ = LabelsChangedSince{restore.change.before, run.labelsAfter};
        return std::nullopt;
    }
    h.labelsWritten = true;
    return restore.change;
}

QString UndoRun::discarded() const {
    return QStringLiteral("The undo was discarded: the database and the front POS labels are as "
                          "they were.");
}

QString UndoRun::completed(const ChangeSet& changes) const {
    QString message = undoCompletedMessage(changes, reportPath(), leftWith_);
    if (labelsLeftAlone_)
        message += QStringLiteral("\nThe front POS labels were left alone: they no longer read "
                                  "what the run wrote.");
    return message;
}
