#pragma once

#include "pricelist/shelflabels.h"
#include "settings/settings.h"
#include "settings/validation.h"

#include <QString>

// What the window (or the command line) hands the run once "Execute" has been confirmed and
// the checks passed.
struct RunRequest {
    WindowSettings typed; // the texts as typed (for Update.ini), and the options
    CheckedInput checked; // what the input checks established
    QString taxColumn;    // "M_TAX1".."M_TAX4", "" when none is selected
    bool review = true;   // show the review before saving
    QString iniPath;
    QString priceListPath; // the printed price list too, written there; empty when not asked
    QString labelsPath;    // the label file for label printers too; empty when not asked
    PriceListOptions priceListOptions; // the order and levels of both
    // Everything but the save: no backup, no labels, no review; the report, workbook and
    // price list written with "not saved" in their names and headings; then rolled back.
    bool dryRun = false;
    // The window's run keeps its price rule in Update.ini with the five texts; the command
    // line's price options are for its own run only.
    bool keepPriceRule = false;
};

// The request of a run of the settings as typed, once the checks found `checked`: what the
// window builds from its controls and the command line from Update.ini.
RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath);
