#pragma once

#include "common/sqlvalue.h"
#include "generations/changestep.h"
#include "pricing/figures.h"
#include "settings/settings.h"
#include "settings/validation.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class Selection;

// The values one run works with, fixed once the rates are converted.
struct RunValues {
    pricing::Rate oldRate;
    pricing::Rate newRate;
    pricing::RunFactors factors{};
    QByteArray taxCode;   // trimmed, as bytes
    QByteArray taxColumn; // one of "M_TAX1".."M_TAX4", or empty when none is selected
    bool activeOnly = false;
    pricing::PriceRules prices; // which price is rounded, to which step, which way
    // The tax master's status text holds the old rate's text at its position 7 (false: the
    // tax statement leaves the status text as it is).
    bool statusHoldsOldRate = true;
};

// One tax statement, the prefix its failure is reported with, and what it writes: its table,
// the key of a row there and the columns it assigns, so that the run can read the rows it
// is about to change before and after (by the statement's own condition).
struct TaxStatement {
    QString failurePrefix;
    QByteArray text;
    ChangeStep step = ChangeStep::TaxMaster;
    QByteArray table;
    QByteArrayList keyColumns;
    QByteArrayList writtenColumns;
};

// The per-row statement of a run, prepared once: its parameterised text, ending in
// RETURNING the old and new value of every written column (OLD.a, NEW.a, OLD.b, NEW.b...),
// the table and key of its rows, and the columns it writes, in order; and the key columns
// in the order its WHERE binds them, after the written columns' values.
struct RowStatement {
    QByteArray text;
    QByteArray table;
    QByteArrayList keyColumns;
    QByteArrayList writtenColumns;
    QByteArrayList keyParameters;
};

// The back-office generations the tool serves. Code tells them apart by this, never by the
// title shown to the operator.
enum class GenerationId { Varnel7, Varnel8 };

// Everything that differs between the two back-office generations, in one value: the
// windows and the run driver are the same for both and ask this for the rest.
struct Generation {
    GenerationId id = GenerationId::Varnel7;
    QString title;   // "Varnel 7": shown, and what reports and the label marker name it by
    QString section; // section of Update.ini
    SettingsDefaults defaults;
    ValidationRules checks;
    QString dbUser;
    int sqlDialect = 3;

    // The statements of "Update Tax Rate", in the order they run.
    QList<TaxStatement> (*taxStatements)(const RunValues&) = nullptr;
    // The selection of tax-inclusive prices to recompute.
    QByteArray (*selection)(const RunValues&) = nullptr;
    // The write of each selected row: the prepared statement, and the values of the
    // selection's current row (written columns, then the key) computed from its figures,
    // each number as the text a literal statement would spell it.
    RowStatement (*preparedRow)() = nullptr;
    void (*rowValues)(const Selection& row, const RunValues& values,
                      std::vector<SqlValue>& out) = nullptr;

    // Two counts over the prices the run would recompute: all of them, and those whose
    // stored tax rate already is the new rate (as after a completed run).
    QByteArray (*pricesAtNewRate)(const RunValues&) = nullptr;

    // "varnel7": the generation in file names.
    QString fileTag;

    // The back office's own price step (the window's PriceStep field); a run rounds to the
    // step of the operator's price rules.
    double priceStep = 0.05;
    // Whether the back office keeps tax groups and tax-inclusive flags (Varnel 7 keeps
    // neither, so those steps are not listed for it when they changed nothing).
    bool keepsTaxGroups = true;
    // Whether an item has a price per level (Varnel 7), or one price and its sub-prices.
    bool pricesPerLevel = false;
    // The columns the statements write as text (read back and written back byte for byte);
    // every other written column is a number.
    QByteArrayList textColumns;
    // Where a run writes the new rate, as "table.column": a rate with more decimals than
    // one of them holds is refused before anything is written.
    QByteArrayList rateColumns;
    // The tax master's columns whose old rate's text the tax statement replaces with the new
    // one's: a longer text must still fit.
    QByteArrayList descriptionColumns;
    QByteArray taxMasterKey; // the tax master's code column
};

const Generation& varnel7Generation();
const Generation& varnel8Generation();
const Generation& generationOf(GenerationId id);
// The generation a report or a label marker names by its title; null for none this tool
// knows.
const Generation* generationTitled(const QString& title);

inline const char* const kSellingPriceFailure = "Selling Price update failed, with message : ";
