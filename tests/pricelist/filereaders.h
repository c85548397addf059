#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The files the price list writes, read back the way their readers see them.

struct SheetCell {
    bool text = false; // a text cell (inline or shared string), else a number
    QString value;     // the text, or the number as written
};
// Row by row (the first is the header), cells by column number from 0.
using SheetRows = QList<QMap<int, SheetCell>>;

// One member of a zip archive, through `unzip -p`; empty when missing.
QByteArray unzipMember(const QString& archive, const QString& member);
// The sheets' names in the workbook's order.
QStringList sheetNames(const QString& workbook);
// The rows of the workbook's n-th sheet (1-based).
SheetRows sheetRows(const QString& workbook, int sheet);
// The text of a PDF, as `pdftotext -layout` gives it.
QString pdfText(const QString& pdf);
// A word of a PDF where it stands on its page, as `pdftotext -bbox` gives it (points from
// the top left).
struct PdfWord {
    int page = 0; // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};
QList<PdfWord> pdfWords(const QString& pdf);
// The title in a PDF's document information, as `pdfinfo` gives it.
QString pdfTitle(const QString& pdf);
