#pragma once

#include "pricelist/shelflabels.h"

#include <QString>

// The printable list for the person relabelling the shelves: every shelf price that changed
// (and only those), a tick box before each, the item's code and whole name, its level or
// sub-price, the old and the new price in large type; the run's heading, the page number and
// the count of labels on the page on every page. A PDF through Qt's own writer; painting
// text needs a QGuiApplication.

// Throws Failure("The price list could not be written to PATH: ...").
void writePriceListPdf(const QString& path, const PriceList& prices,
                       const PriceListOptions& options = {});

// What the list's heading says after the run's: the order and the levels kept.
QString priceListNote(const PriceList& prices, const PriceListOptions& options);
