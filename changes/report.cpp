/*
 * Writes a change set to a CSV report and reads such a report back. PendingReport puts a header
 * block, the rows the change set has already captured and a closing SHA-256 line into a staged
 * file, which moveIntoPlace afterwards gives its final name. ReportReader takes the header apart
 * by line name, remembers where the rows start, and hands them out one by one through next. The
 * names and field positions headerBlock writes are the ones readHeader looks for, so the two have
 * to change together.
 */
#include "changes/report.h"

#include "common/csv.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/toolfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <functional>

namespace {

// The first record of a report. The reader refuses a file that starts otherwise, so a change to
// this text shuts out the reports already written.
const QByteArray kTitle = "updatetax change report";
// Reports written since they carry a digest say so in their header, so that one cut short
// before its digest line cannot pass for an older report.
const QByteArray kFormatName = "Report format";
// The reader compares the whole value with this one, so under any other number a report does not
// count as sealed.
const QByteArray kSealedFormat = "2";
// A dry run's report says so in its header, where the undo looks before anything else.
const QByteArray kNotSaved = "Not saved";
// The reader knows the heading row by its first cell, "Step", alone.
const QByteArray kColumnsHeader[] = {"Step",  "Table",  "Key column", "Key",  "Level column",
                                     "Level", "Column", "Before",     "After"};

// Paired with yes() below, which takes any text but "yes" as false.
QByteArray yesNo(bool value) {
    return value ? "yes" : "no";
}

// Keeps the file name to characters every file system takes.
QString safePart(const QByteArray& text) {
    // Goes byte by byte, so a character stored in two bytes becomes two underscores. "A/1" and
    // "A_1" both give "A_1"; reportPathIn keeps such reports apart by number.
    QString out;
    for (char c : text) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        out += plain ? QChar::fromLatin1(c) : QChar('_');
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// One header line: a name and its values.
QByteArray line(const QByteArray& name, const QByteArrayList& values) {
    QByteArrayList fields{csv::field(name)};
    for (const QByteArray& value : values)
        fields << csv::field(value, true);
    return csv::record(fields);
}

// Every line name written here needs its entry in the table of readHeader, which refuses a report
// with a name it does not know.
QByteArray headerBlock(const ChangeSet& changes) {
    const ChangeHeader& h = changes.header;
    QByteArray out = csv::record({kTitle});
    out += line(kFormatName, {kSealedFormat});
    out += line("Kind", {h.kind.toUtf8()});
    // The reader goes by the presence of this line and does not look at its text, so it must not
    // be written for a real run.
    if (h.dryRun)
        out += line(kNotSaved, {"a dry run: rolled back, nothing of it is in the database"});
    out += line("When", {h.when.toString(Qt::ISODate).toUtf8()});
    out += line("Generation", {h.generation.toUtf8()});
    out += line("Database as typed", {h.databaseTyped.toUtf8()});
    out += line("Database as opened", {h.databaseOpened.toUtf8()});
    out += line("Connection", {h.route.toUtf8()});
    out += line("Database fingerprint", {h.fingerprint.toUtf8()});
    out += line("Tax code", {h.taxCode});
    out += line("Tax column", {h.taxColumn});
    out += line("Old rate %", {h.oldRate.text()});
    out += line("New rate %", {h.newRate.text()});
    // priceRulesIn reads these by position: mode is field 1, step 2, rounding 3 and the ending 4.
    QByteArrayList rules{pricing::modeKey(h.prices.mode).toUtf8(),
                         pricing::stepText(h.prices.step).toUtf8(),
                         pricing::roundingKey(h.prices.rounding).toUtf8()};
    // The ending follows the three fields a reader of older reports takes, never among them.
    if (h.prices.ending)
        rules << pricing::endingText(*h.prices.ending).toUtf8();
    out += line("Price rules", rules);
    out += line("Update Tax Rate", {yesNo(h.updateTaxRate)});
    out += line("Remove old tax from selling price", {yesNo(h.updatePrices)});
    out += line("Only active items", {yesNo(h.activeOnly)});
    out += line("Operator", {h.user.toUtf8()});
    out += line("Front POS file", {h.frontPosFile.toUtf8()});
    out += line("Labels written", {yesNo(h.labelsWritten)});
    // The label lines carry two values each, the one before and the one after.
    out += line("Label TAXABLE AMOUNT 1", {h.labelsBefore[0], h.labelsAfter[0]});
    out += line("Label TAX 1", {h.labelsBefore[1], h.labelsAfter[1]});
    if (!h.undoneReport.isEmpty())
        out += line("Undoes", {h.undoneReport.toUtf8()});
    // The same line name repeats once for each step; the step's name in the first value tells the
    // lines apart.
    for (int i = 0; i < kChangeStepCount; ++i) {
        const auto step = static_cast<ChangeStep>(i);
        const StepCount count = changes.count(step);
        out += line("Rows", {stepName(step).toUtf8(), QByteArray::number(count.affected),
                             QByteArray::number(count.recorded)});
    }
    const PriceCount prices = changes.prices();
    // Meant for people: the reader accepts this line but takes nothing from it.
    out += line("Prices",
                {"up " + QByteArray::number(prices.up), "down " + QByteArray::number(prices.down),
                 "unchanged " + QByteArray::number(prices.same)});
    // The empty record ends the header; the reader collects lines until it meets it.
    out += csv::record({});
    QByteArrayList columns;
    for (const QByteArray& name : kColumnsHeader)
        columns << name;
    out += csv::record(columns);
    return out;
}

// A rate as the report writes it ("8.1"); anything else reads as 0.
pricing::Rate rateIn(const QByteArray& text) {
    pricing::Rate rate;
    pricing::readRate(QString::fromLatin1(text), &rate);
    return rate;
}

// "Price rules", mode, step, rounding and, when there is one, the ending; a report without
// the line followed today's rules.
template <typename Fields> pricing::PriceRules priceRulesIn(const Fields& f) {
    // Starts from the defaults and replaces only what can be read. value() gives an empty field
    // past the end, so a line without an ending is no error.
    pricing::PriceRules rules;
    rules.mode = pricing::modeFromKey(QString::fromUtf8(f.value(1).bytes)).value_or(rules.mode);
    rules.step = pricing::stepFromText(QString::fromUtf8(f.value(2).bytes)).value_or(rules.step);
    rules.rounding =
        pricing::roundingFromKey(QString::fromUtf8(f.value(3).bytes)).value_or(rules.rounding);
    std::optional<pricing::MoneyCount> ending;
    if (pricing::readEnding(QString::fromUtf8(f.value(4).bytes), &ending))
        rules.ending = ending;
    return rules;
}

bool yes(const QByteArray& text) {
    return text == "yes";
}

} // namespace

QString reportFileName(const ChangeHeader& header, const QString& generationTag) {
    // The time goes down to the second only, so two runs with the same code and rates can ask for
    // the same name; reportPathIn settles that.
    QString name = header.when.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QLatin1Char('_') +
                   generationTag + QLatin1Char('_') + safePart(header.taxCode) +
                   QStringLiteral("_%1-to-%2").arg(header.oldRate.shown(), header.newRate.shown());
    if (header.kind == QLatin1String("undo"))
        name += QStringLiteral("_undo");
    if (header.dryRun)
        name += toolfiles::dryRunMark();
    // reportPathIn cuts four characters off the end to insert its number, so the extension has to
    // stay that long.
    return name + QStringLiteral(".csv");
}

QString reportPathIn(const QString& folder, const ChangeHeader& header,
                     const QString& generationTag) {
    const QString name = reportFileName(header, generationTag);
    QString path = QDir(folder).filePath(name);
    // A name is taken when either the report or its partial file exists, so a report still being
    // written is not run into. After "x.csv" come "x_2.csv", "x_3.csv" and so on.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(toolfiles::partialPath(path)); ++n)
        path = QDir(folder).filePath(name.chopped(4) + QStringLiteral("_%1.csv").arg(n));
    return path;
}

// Writes the whole report under the pending name. When the constructor returns, the file is
// complete and closed but does not yet carry its final name; any failure on the way discards it
// and throws.
PendingReport::PendingReport(const ChangeSet& changes, const QString& finalPath)
    : file_(finalPath) {
    const QString& target = file_.finalPath();
    const QString pending = file_.pendingPath();
    // Always throws, and the steps below count on that: none of them tests again whether an
    // earlier one worked.
    const auto refuse = [&](const QString& why) {
        file_.discard();
        throw Failure(
            QStringLiteral("The change report could not be written to %1: %2").arg(target, why));
    };
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        refuse(QStringLiteral("the folder could not be created"));
    // Stops early, before anything is written. A report that appears after this point is caught by
    // moveIntoPlace, which does not replace.
    if (QFileInfo::exists(target))
        refuse(QStringLiteral("a report of that name exists"));
    QFile file(file_.begin());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        refuse(file.errorString());
    // Covers the header and the rows in the order they are written, but not the digest line
    // itself, which is added after the result is taken.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QByteArray header = headerBlock(changes);
    digest.addData(header);
    if (file.write(header) != header.size())
        refuse(writeFailure(file, errno));
    QIODevice& rows = changes.rowsFile();
    // The copy must begin at the first row, wherever the device stands now. This moves the
    // position of the change set's own file.
    if (!rows.seek(0))
        // The seek writes out what the change set still held: a full disk fails it.
        refuse(writeFailure(pending, errno, QStringLiteral("the captured rows could not be read")));
    // Copies the number of bytes the change set states, in pieces of at most 1 MiB, so memory use
    // does not grow with the rows; 2.5 MiB takes at least three reads.
    qint64 left = changes.rowsBytes();
    QByteArray buffer;
    while (left > 0) {
        buffer = rows.read(std::min<qint64>(left, 1 << 20));
        // Nothing read while bytes are still due means the rows are incomplete, and the report is
        // given up rather than closed with a digest over a part of them.
        if (buffer.isEmpty())
            refuse(QStringLiteral("the captured rows could not be read"));
        digest.addData(buffer);
        if (file.write(buffer) != buffer.size())
            refuse(writeFailure(file, errno));
        left -= buffer.size();
    }
    // Comes last, and next() takes it as the end of the rows.
    const QByteArray seal = csv::record({"SHA-256", digest.result().toHex()});
    if (file.write(seal) != seal.size())
        refuse(writeFailure(file, errno));
    // Writes may sit in the buffer until now, so a full disk can show up here for the first time.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        refuse(writeFailure(file, errno));
    file.close();
    // Closing can fail by itself, so the error is asked for once more afterwards.
    if (file.error() != QFileDevice::NoError)
        refuse(writeFailure(file, errno));
}

// To be called once the constructor has returned. The message of a failure names the pending path,
// since that is where the report was written.
void PendingReport::moveIntoPlace() {
    // Never over another report.
    if (!file_.moveIntoPlace(StagedFile::Replace::No))
        throw Failure(QStringLiteral("The change report could not be moved into place: %1")
                          .arg(file_.pendingPath()));
}

// The header comes first because it sets sealed_ and rowsStart_. The seek after check() puts the
// file back on the first row, wherever the check left it.
ReportReader::ReportReader(const QString& path) : file_(path) {
    readHeader();
    check();
    if (!file_.seek(rowsStart_))
        throw Failure(QStringLiteral("%1 is not a change report of this tool (%2)")
                          .arg(path, file_.errorString()));
}

// Leaves out check(), so only the form of the header has been tested when this returns.
ReportReader::ReportReader(const QString& path, HeaderOnly) : file_(path) {
    readHeader();
}

// Opens the file and reads up to the column heading, filling header_, counts_, sealed_ and
// rowsStart_. Whatever does not fit throws a Failure that names the file and the reason.
void ReportReader::readHeader() {
    const QString path = file_.fileName();
    const auto notAReport = [&path](const QString& why) {
        return Failure(
            QStringLiteral("%1 is not a change report of this tool (%2)").arg(path, why));
    };
    if (!file_.open(QIODevice::ReadOnly))
        throw notAReport(file_.errorString());
    QList<csv::Field> fields;
    if (!csv::readRecord(file_, fields) || fields.isEmpty() || fields[0].bytes != kTitle)
        throw notAReport(
            QStringLiteral("its first line is not \"%1\"").arg(QString::fromUtf8(kTitle)));
    ChangeHeader& h = header_;
    // One entry for each line name. The loop below makes sure of two fields before it calls an
    // entry, so f[1] exists; later fields are read with value(), which gives an empty one when
    // they are not there.
    const std::pair<const char*, std::function<void(const QList<csv::Field>&)>> readers[] = {
        {"Kind", [&](const auto& f) { h.kind = QString::fromUtf8(f[1].bytes); }},
        {kNotSaved.constData(), [&](const auto&) { h.dryRun = true; }},
        {"When",
         [&](const auto& f) {
             // A text that is no ISO date gives an invalid QDateTime here, not a refusal.
             h.when = QDateTime::fromString(QString::fromUtf8(f[1].bytes), Qt::ISODate);
         }},
        {"Generation", [&](const auto& f) { h.generation = QString::fromUtf8(f[1].bytes); }},
        {"Database as typed",
         [&](const auto& f) { h.databaseTyped = QString::fromUtf8(f[1].bytes); }},
        {"Database as opened",
         [&](const auto& f) { h.databaseOpened = QString::fromUtf8(f[1].bytes); }},
        {"Connection", [&](const auto& f) { h.route = QString::fromUtf8(f[1].bytes); }},
        {"Database fingerprint",
         [&](const auto& f) { h.fingerprint = QString::fromUtf8(f[1].bytes); }},
        {"Tax code", [&](const auto& f) { h.taxCode = f[1].bytes; }},
        {"Tax column", [&](const auto& f) { h.taxColumn = f[1].bytes; }},
        {"Old rate %", [&](const auto& f) { h.oldRate = rateIn(f[1].bytes); }},
        {"New rate %", [&](const auto& f) { h.newRate = rateIn(f[1].bytes); }},
        {"Price rules", [&](const auto& f) { h.prices = priceRulesIn(f); }},
        {"Update Tax Rate", [&](const auto& f) { h.updateTaxRate = yes(f[1].bytes); }},
        {"Remove old tax from selling price",
         [&](const auto& f) { h.updatePrices = yes(f[1].bytes); }},
        {"Only active items", [&](const auto& f) { h.activeOnly = yes(f[1].bytes); }},
        {"Operator", [&](const auto& f) { h.user = QString::fromUtf8(f[1].bytes); }},
        {"Front POS file", [&](const auto& f) { h.frontPosFile = QString::fromUtf8(f[1].bytes); }},
        {"Labels written", [&](const auto& f) { h.labelsWritten = yes(f[1].bytes); }},
        {"Label TAXABLE AMOUNT 1",
         [&](const auto& f) {
             h.labelsBefore[0] = f[1].bytes;
             h.labelsAfter[0] = f.value(2).bytes;
         }},
        {"Label TAX 1",
         [&](const auto& f) {
             h.labelsBefore[1] = f[1].bytes;
             h.labelsAfter[1] = f.value(2).bytes;
         }},
        {"Undoes", [&](const auto& f) { h.undoneReport = QString::fromUtf8(f[1].bytes); }},
        {"Rows",
         [&](const auto& f) {
             ChangeStep step;
             // A line that is too short or names an unknown step is passed over and leaves the
             // counts alone. `step` has a value only after stepFromName succeeded, so the order of
             // the two tests and the uses below matters.
             if (f.size() >= 4 && stepFromName(f[1].bytes, step)) {
                 // Text that is no number reads as 0.
                 counts_[static_cast<int>(step)].affected = f[2].bytes.toULongLong();
                 counts_[static_cast<int>(step)].recorded = f[3].bytes.toULongLong();
             }
         }},
        {"Prices", [](const auto&) {}},
        {kFormatName.constData(), [&](const auto& f) { sealed_ = f[1].bytes == kSealedFormat; }},
    };
    // The lines may come in any order. A name that comes twice overwrites the earlier value,
    // except that "Rows" lines overwrite only within the same step.
    for (;;) {
        if (!csv::readRecord(file_, fields))
            throw notAReport(QStringLiteral("it ends before its rows"));
        // An empty line is read as one empty field.
        if (fields.size() == 1 && fields[0].bytes.isEmpty())
            break;
        bool known = false;
        for (const auto& [name, read] : readers) {
            if (fields[0].bytes == name) {
                if (fields.size() < 2)
                    throw notAReport(
                        QStringLiteral("\"%1\" has no value").arg(QLatin1String(name)));
                read(fields);
                known = true;
            }
        }
        // An unknown line refuses the whole report, so nothing it might say about the run is
        // silently passed over.
        if (!known)
            throw notAReport(
                QStringLiteral("unknown line \"%1\"").arg(QString::fromUtf8(fields[0].bytes)));
    }
    if (!csv::readRecord(file_, fields) || fields.isEmpty() || fields[0].bytes != "Step")
        throw notAReport(QStringLiteral("the rows have no heading"));
    // Taken after the heading, so a seek to it lands on the first row. This relies on readRecord
    // leaving the file just past the record it returned.
    rowsStart_ = file_.pos();
}

ReportReader::~ReportReader() = default;

// Lets the rows be gone through again from the first one without parsing the header a second time.
void ReportReader::rewind() {
    if (!file_.seek(rowsStart_))
        throw Failure(QStringLiteral("%1 could not be read again: %2")
                          .arg(file_.fileName(), file_.errorString()));
}

// Reads one row on each call, so a long report is never held in memory as a whole. At the digest
// line, or when no record can be read, it returns false and leaves `row` as it was.
bool ReportReader::next(RowChange& row) {
    QList<csv::Field> fields;
    if (!csv::readRecord(file_, fields) || isDigestLine(fields))
        return false;
    row = changeFromRecord(fields);
    return true;
}
