/*
 * Decides whether an update may go on, before it writes. checkUpdateGuards leads: it locks the tax
 * rows, reads the tax master and compares its rate with the two typed, then looks for prices that
 * already carry the new rate. The helpers work in the transaction they are handed and keep nothing
 * between calls. Returning means the run may continue; a refusal, a change already made or an
 * operator's no leaves as an exception.
 */
#include "runs/update/guards.h"

#include "changes/reviewtext.h"
#include "common/runfailures.h"
#include "database/database.h"
#include "generations/changestep.h"
#include "generations/generation.h"
#include "pricing/rate.h"
#include "runs/prompts.h"
#include "runs/runprogress.h"
#include "runs/update/runrequest.h"

#include <memory>

namespace {

// Cuts blanks only, no tabs or other white space; a text of nothing but blanks comes back empty.
// The argument is a copy, so the caller's text keeps its blanks.
QByteArray rightTrimmed(QByteArray text) {
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// Makes a stored rate readable for a message: up to 15 significant digits without padding, so
// "7.0000" shows as 7 and "10.50" as 10.5. Text that starts with no number shows as 0.
QString storedRate(const QByteArray& text) {
    return QString::number(std::strtod(text.constData(), nullptr), 'g', 15);
}

} // namespace

// Walks the whole table instead of asking for one code, because a refusal lists the codes there
// are. When no row matches, found stays false and rate empty; were two rows to match once their
// trailing blanks are cut, the later one's rate would stand.
TaxMasterRow readTaxMaster(Transaction& transaction, const QByteArray& taxCode) {
    TaxMasterRow result;
    const std::unique_ptr<Selection> open = transaction.OpenSelection(
        "SELECT M_TAX_CODE, M_RATE FROM Mas_Tax ORDER BY M_TAX_CODE", Reading::Quiet);
    Selection& rows = *open;
    // The database compares codes with trailing blanks ignored; so does this.
    const QByteArray wanted = rightTrimmed(taxCode);
    while (!rows.eof()) {
        const QByteArray code = rows.text("M_TAX_CODE");
        result.codes << QString::fromUtf8(code);
        if (rightTrimmed(code) == wanted) {
            result.found = true;
            result.rate = rows.text("M_RATE");
        }
        rows.next();
    }
    return result;
}

// The selection must name its columns ALL_ROWS and AT_RATE. Without a row both counts stay 0,
// which checkUpdateGuards takes as nothing to ask about.
PriceRateCount countPricesAtRate(Transaction& transaction, const QByteArray& selection) {
    const std::unique_ptr<Selection> open = transaction.OpenSelection(selection, Reading::Quiet);
    Selection& row = *open;
    PriceRateCount count;
    if (!row.eof()) {
        count.all = row.text("ALL_ROWS").toULongLong();
        count.atRate = row.text("AT_RATE").toULongLong();
    }
    return count;
}

void lockTaxRows(Transaction& transaction, const Generation& generation, const RunValues& values) {
    // The lock's condition is cut from the statement's own text: the 7 skips the length of " WHERE
    // ", so "UPDATE T SET A = 1 WHERE B = 2" yields "B = 2". This needs the first " WHERE " in the
    // text to be the statement's main one, in capitals with a blank on both sides.
    for (const TaxStatement& statement : generation.taxStatements(values)) {
        if (statement.step != ChangeStep::TaxMaster && statement.step != ChangeStep::TaxGroup)
            continue;
        // The rows the statement writes, by its own condition.
        const QByteArray select =
            "SELECT " + statement.keyColumns.join(", ") + " FROM " + statement.table + " WHERE " +
            statement.text.mid(statement.text.indexOf(" WHERE ") + 7) + " WITH LOCK";
        try {
            const std::unique_ptr<Selection> open =
                transaction.OpenSelection(select, Reading::Quiet);
            // Firebird locks the rows as they are fetched, so the loop has to reach the end even
            // though it uses none of the values.
            for (Selection& rows = *open; !rows.eof();)
                rows.next();
        } catch (const DatabaseConflict& conflict) {
            throw conflict.at(
                QString::fromUtf8(statement.table),
                QString::fromUtf8(statement.keyColumns.value(0) + " " + values.taxCode));
        }
    }
}

void checkUpdateGuards(const RunRequest& request, const RunValues& values,
                       const Generation& generation, Transaction& transaction, Prompts& prompts,
                       RunProgress& progress) {
    progress.setPhase(phases::checking(), 0);
    const QString code = QString::fromUtf8(values.taxCode);
    if (request.typed.taxCheck) {
        // Locked before they are read: another desk's run of the same change waits here until
        // this one ends, then finds the change made (or fails as changed during its run).
        lockTaxRows(transaction, generation, values);
        TaxMasterRow row = readTaxMaster(transaction, values.taxCode);
        if (!row.found)
            throw RunRefused(
                QStringLiteral("Tax code %1 is not in the tax master (Mas_Tax); nothing was "
                               "changed. The codes there are: %2.")
                    .arg(code, row.codes.isEmpty() ? QStringLiteral("none")
                                                   : row.codes.join(QStringLiteral(", "))));
        // With 7 typed as old and 10 as new, a stored 7 passes, a stored 10 ends as
        // AlreadyInDatabase and a stored 8 as RunRefused.
        if (!pricing::storedRateIs(row.rate, values.oldRate)) {
            const QString stored = storedRate(row.rate);
            // At the new rate the change looks made; at a third rate the old rate was typed
            // wrong, and saying "made already" would send the operator the wrong way.
            if (pricing::storedRateIs(row.rate, values.newRate))
                throw AlreadyInDatabase(
                    QStringLiteral("%1 is at %2 % in the database, not %3 %: this change may "
                                   "have been made already. Nothing was changed.")
                        .arg(code, stored, values.oldRate.shown()));
            throw RunRefused(
                QStringLiteral("%1 is at %2 % in the database, not %3 %: the old rate typed does "
                               "not match the database. Nothing was changed.\n"
                               "The database holds %2 %, neither the old rate typed (%3 %) nor "
                               "the new one (%4 %): if %2 % is the rate to change from, type it "
                               "as Old Rate % and run the update again.")
                    .arg(code, stored, values.oldRate.shown(), values.newRate.shown()));
        }
    }
    if (!request.typed.priceCheck)
        return;
    // Equal rates are settled here and return early: a price at the old rate would also count as
    // being at the new one, so the question further down would say nothing useful.
    if (values.oldRate == values.newRate) {
        const QString prices =
            values.prices.mode == pricing::PriceMode::Keep
                ? QStringLiteral("every tax-inclusive price would only be written back as it is")
                : QStringLiteral("every tax-inclusive price would only be brought to the %1 step "
                                 "again")
                      .arg(pricing::stepText(values.prices.step));
        if (!prompts.ask(QStringLiteral("Old Rate % and New Rate % are both %1 %: no tax would "
                                        "change, %2. Go on anyway?")
                             .arg(values.oldRate.shown(), prices)))
            throw Declined();
        return;
    }
    if (values.taxColumn.isEmpty())
        return; // the database refuses the statements, as it always did
    // One price at the new rate is enough to ask; with none the run goes on without a question.
    const PriceRateCount count = countPricesAtRate(transaction, generation.pricesAtNewRate(values));
    if (count.atRate > 0 &&
        !prompts.ask(
            QStringLiteral("%1 of the %2 tax-inclusive prices to recompute already carry "
                           "the new rate of %3 %, as after a completed update: the old "
                           "tax would be taken out of them a second time. Go on anyway?")
                .arg(countText(count.atRate), countText(count.all), values.newRate.shown())))
        throw Declined();
}
