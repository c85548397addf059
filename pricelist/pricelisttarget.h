#pragma once

#include <QString>

// Where a printed price list may go: a file whose name ends in .pdf, and never a file that is
// there already unless it is a price list this tool wrote (an earlier list is written over; a
// database, a settings file or a report never is).

// The creator every printed list carries in its metadata, by which the tool knows its own.
QString priceListCreator();

// Empty when the list may be written to `path`; else why not, naming the file.
QString priceListTargetRefusal(const QString& path);
