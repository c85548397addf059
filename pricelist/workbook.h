#pragma once

#include "pricelist/pricerows.h"

#include <QString>

class ChangeSet;

// The run's workbook (.xlsx, written with libxlsxwriter) beside its CSV report, for people
// who open it in a spreadsheet: sheet "Prices" (one row per repriced row: item code as text,
// name, level, old and new shelf price, change, change in %; Varnel 8's sub-prices as
// columns of their own), sheet "Summary" (what ran, where, by whom, the counts and what they
// mean, the report and the backup) and sheet "Tax changes" (the tax master, tax group and
// tax-amount rows before and after). Read from the change set, nothing recomputed.

// Writes the workbook at `path`; `backupPath` is the backup taken before the run (empty when
// none). Throws Failure("The workbook could not be written to
// PATH: ...").
void writeWorkbook(const QString& path, const ChangeSet& changes, const PriceList& prices,
                   const QString& backupPath);
