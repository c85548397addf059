#pragma once

#include <QString>
#include <QStringList>

class Prompts;
struct PriceList;
struct PriceListOptions;

// The end message of a saved run or undo, and what its buttons do: "Open report" and "Open
// folder" open them with the desktop's handlers, "Price list..." saves the printed list of
// the changed shelf prices where the operator picks (in the order and with the levels chosen
// there, `options` proposed) and offers to open it, "Label file..." the same with the label
// file for label printers; the message stays until "OK".
void showEndMessage(Prompts& prompts, const QString& text, const QString& reportPath,
                    const QStringList& paths, const PriceList* prices,
                    const PriceListOptions& options);

// "Price list...": the printed list saved where the operator picks (`suggestedPath` and
// `options` proposed), then offered to open; a list that cannot be written is told in the
// error box.
void savePriceList(Prompts& prompts, const PriceList& prices, const QString& suggestedPath,
                   const PriceListOptions& options);
// "Label file...": the label file (as --labels writes it) saved where the operator picks, in
// the order and with the levels chosen there, then its path told and offered to open; a file
// that cannot be written is told in the error box.
void saveLabelFile(Prompts& prompts, const PriceList& prices, const QString& suggestedPath,
                   const PriceListOptions& options);
// The review's "Price list...": the same, before the run is saved, which its heading says; the
// name proposed is the report's with "_prices_not-saved.pdf".
void saveReviewedPriceList(Prompts& prompts, const PriceList& prices, const QString& reportPath,
                           const PriceListOptions& options);

// The name the price list is proposed under: the report's, "_prices.pdf" for ".csv".
QString priceListPathFor(const QString& reportPath);
// The name the label file is proposed under: the report's, "_labels.csv" for ".csv".
QString labelFilePathFor(const QString& reportPath);
