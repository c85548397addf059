/*
 * Runs the command line tools unzip, pdfinfo and pdftotext on the files under test and turns what
 * they print into plain Qt values. The program runs go through output(), which gives empty bytes
 * on failure, so the readers built on it come back empty instead of stopping the test. The
 * workbook and word readers walk that output once with a QXmlStreamReader. For a sheet the shared
 * strings are loaded first, because its cells may hold just an index into them.
 */
#include "tests/pricelist/filereaders.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A member that may be missing (shared strings, in a workbook whose texts are all inline)
// is asked for quietly.
QByteArray output(const QString& program, const QStringList& arguments, bool quiet = false) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, so a tool that is not
    // installed ends here as well as one that takes over 60 seconds. The exit code is looked at
    // only after the process has finished.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        if (quiet)
            return {};
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

// "C12" -> 2 (the column, from 0).
int columnOf(const QStringView reference) {
    // The letters are digits in base 26 running from 1 to 26, so "AB7" gives 1 * 26 + 2 = 28 and,
    // less one, column 27. A reference without letters gives -1.
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column - 1;
}

// Cells refer to these strings by position, so each si element adds an entry even when it holds no
// text. A string split into several formatted runs has several t elements, which are joined into
// that one entry.
QStringList sharedStrings(const QString& workbook) {
    QStringList strings;
    QXmlStreamReader xml(
        output(QStringLiteral("unzip"),
               {QStringLiteral("-p"), workbook, QStringLiteral("xl/sharedStrings.xml")}, true));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings << QString();
        else if (xml.isStartElement() && xml.name() == u"t" && !strings.isEmpty())
            strings.last() += xml.readElementText();
    }
    return strings;
}

} // namespace

QByteArray unzipMember(const QString& archive, const QString& member) {
    return output(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
}

QStringList sheetNames(const QString& workbook) {
    QStringList names;
    QXmlStreamReader xml(unzipMember(workbook, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet")
            names << xml.attributes().value(QStringLiteral("name")).toString();
    return names;
}

SheetRows sheetRows(const QString& workbook, int sheet) {
    const QStringList shared = sharedStrings(workbook);
    SheetRows rows;
    QXmlStreamReader xml(
        unzipMember(workbook, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    int column = -1;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const int number = xml.attributes().value(QStringLiteral("r")).toInt();
            // Rows without cells may be left out of the XML, so the list is filled up to the row's
            // own number: after row 2, a row 5 adds three maps and the last one takes its cells.
            // That keeps index = row number - 1.
            while (rows.size() < number)
                rows.append(QMap<int, SheetCell>());
        } else if (xml.name() == u"c") {
            column = columnOf(xml.attributes().value(QStringLiteral("r")));
            type = xml.attributes().value(QStringLiteral("t")).toString();
        } else if (xml.name() == u"v" && !rows.isEmpty()) {
            const QString value = xml.readElementText();
            // The type was kept from the enclosing c element, as v does not carry it. An index
            // outside the shared strings gives an empty text cell.
            rows.last()[column] = type == u"s" ? SheetCell{true, shared.value(value.toInt())}
                                               : SheetCell{type == u"str", value};
        } else if (xml.name() == u"t" && !rows.isEmpty() && type == u"inlineStr") {
            rows.last()[column] = SheetCell{true, xml.readElementText()};
        }
    }
    return rows;
}

QString pdfTitle(const QString& pdf) {
    const QString info = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Title:")))
            return line.mid(6).trimmed();
    return {};
}

QList<PdfWord> pdfWords(const QString& pdf) {
    QList<PdfWord> words;
    QXmlStreamReader xml(
        output(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    int page = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"page") {
            ++page;
        } else if (xml.name() == u"word") {
            // The coordinates have to be read before readElementText(), which moves the reader on
            // to the end tag, where the attributes are gone.
            const auto at = [&](const char* name) {
                return xml.attributes().value(QLatin1String(name)).toDouble();
            };
            PdfWord word{page, at("xMin"), at("yMin"), at("xMax"), at("yMax"), {}};
            word.text = xml.readElementText();
            words << word;
        }
    }
    return words;
}

QString pdfText(const QString& pdf) {
    return QString::fromUtf8(
        output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}
