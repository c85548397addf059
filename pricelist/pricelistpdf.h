#pragma once

#include "pricelist/pricerows.h"

#include <QString>

// The printable list for the person relabelling the shelves: every item whose shelf price
// changed (and only those), its code, name and level, the old and the new price in large
// type, the run's heading and the page number on every page. A PDF through Qt's own writer;
// painting text needs a QGuiApplication.

enum class PriceListOrder { ByCode, ByName };

// Throws Failure("The price list could not be written to PATH: ...").
void writePriceListPdf(const QString& path, const PriceList& prices,
                       PriceListOrder order = PriceListOrder::ByCode);

// The rows the list prints, in its order.
std::vector<const PriceRow*> changedPrices(const PriceList& prices, PriceListOrder order);
