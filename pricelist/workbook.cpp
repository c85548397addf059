/*
 * Turns a run's change set and price rows into an .xlsx workbook with three sheets. writeWorkbook
 * opens the book, makes the shared cell formats and fills the sheets one after the other through
 * Sheet, whose writing methods turn a refusal of the library into a Failure. That Failure is
 * caught once: the book is closed, the partial file removed and a new Failure thrown that names
 * the path. The sheets and formats belong to the book and are gone once it is closed. Each sheet
 * is filled from the top row down, because a finished row leaves memory and can't be written
 * again.
 */
#include "pricelist/workbook.h"

#include "changes/changeset.h"
#include "common/failure.h"
#include "generations/generation.h"
#include "pricing/pricerules.h"

#include <QDir>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The library tells its failures on standard error besides returning them; the operator reads
// the tool's own message, which names the file and the cause, so the library's lines are kept
// off the terminal while it works.
class LibraryQuiet {
  public:
    // A copy of the real standard error is kept so that the destructor can put it back; without
    // that copy the output is not diverted at all.
    LibraryQuiet() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        // After dup2, standard error holds /dev/null by itself, so this extra descriptor can go.
        if (null >= 0)
            close(null);
    }
    // Runs on a throw as well, so a Failure leaving writeWorkbook can be shown on the terminal
    // again.
    ~LibraryQuiet() {
        if (saved_ < 0)
            return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    LibraryQuiet(const LibraryQuiet&) = delete;
    LibraryQuiet& operator=(const LibraryQuiet&) = delete;

  private:
    int saved_;
};

// The system's cause of a failure the library reported, when it left one: " (reason)".
QString systemCause(int systemError) {
    // A full disk and a used-up quota get advice the operator can act on instead of the system's
    // short text.
    if (systemError == ENOSPC || systemError == EDQUOT)
        return QStringLiteral(" (the disk is full: make room on it, or keep the reports on "
                              "another disk, and run again)");
    // Zero means no call left a cause; strerror would still return a text for it, which would read
    // as a reason.
    if (systemError == 0)
        return {};
    return QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
}

// The library's word for a failure, with the system's cause.
QString libraryFailure(lxw_error error, int systemError) {
    return QString::fromUtf8(lxw_strerror(error)) + systemCause(systemError);
}

// The pointers belong to the workbook and are valid until it is closed. Each Sheet keeps a
// reference to this struct, so it must outlive the sheets.
struct Formats {
    lxw_format* heading = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* text = nullptr;
    lxw_format* money = nullptr;
    lxw_format* percent = nullptr;
    lxw_format* count = nullptr;
};

// Raises on the first refusal of the library, so that a half-written workbook is not
// taken for a whole one.
class Sheet {
  public:
    // errno is cleared before the sheet is added, inside the initialiser, so that a cause left by
    // an earlier call is not blamed for this one.
    Sheet(lxw_workbook* book, const char* name, const Formats& formats)
        : sheet_((errno = 0, workbook_add_worksheet(book, name))), formats_(formats) {
        if (!sheet_)
            throw Failure(QStringLiteral("the sheet %1 could not be added").arg(name) +
                          systemCause(errno));
    }
    // For library calls that Sheet does not wrap, such as the autofilter.
    lxw_worksheet* get() const { return sheet_; }

    void text(lxw_row_t row, lxw_col_t col, const QString& value, lxw_format* format = nullptr) {
        // An empty value leaves its cell unwritten; the caller still moves on by a column or row,
        // so the layout doesn't shift.
        if (value.isEmpty())
            return;
        // Without a format of its own a value gets the text format "@", so the spreadsheet keeps
        // it as text even if the cell is edited later.
        check(worksheet_write_string(sheet_, row, col, value.toUtf8().constData(),
                                     format ? format : formats_.text));
    }
    void number(lxw_row_t row, lxw_col_t col, double value, lxw_format* format) {
        check(worksheet_write_number(sheet_, row, col, value, format));
    }
    void percent(lxw_row_t row, lxw_col_t col, double fraction) {
        number(row, col, fraction, formats_.percent);
    }
    // A missing price leaves the cell blank, which keeps it apart from a price of 0.00.
    void price(lxw_row_t row, lxw_col_t col, const std::optional<double>& value) {
        if (value)
            number(row, col, *value, formats_.money);
    }
    // A stored value: a number where its text is one, else the text as the operator reads it.
    void stored(lxw_row_t row, lxw_col_t col, const StoredValue& value) {
        if (value.null)
            return;
        // No format is passed, so the number shows with the digits it has and is not cut to two
        // decimals like a price.
        if (const std::optional<double> number = value.number())
            check(worksheet_write_number(sheet_, row, col, *number, nullptr));
        else
            text(row, col, itemText(value.text));
    }
    // Must come before the data rows, since the headings go to row 0 and rows are written in
    // order. Freezing one row keeps them in view while scrolling.
    void headings(const QStringList& names) {
        for (int i = 0; i < names.size(); ++i)
            text(0, static_cast<lxw_col_t>(i), names[i], formats_.heading);
        worksheet_freeze_panes(sheet_, 1, 0);
    }
    void width(lxw_col_t col, double width) {
        check(worksheet_set_column(sheet_, col, col, width, nullptr));
    }

  private:
    // The message carries only the library's word; writeWorkbook adds the path when it catches the
    // Failure.
    static void check(lxw_error error) {
        if (error != LXW_NO_ERROR)
            throw Failure(QString::fromUtf8(lxw_strerror(error)));
    }
    lxw_worksheet* sheet_;
    const Formats& formats_;
};

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The headings, the widths and the cells of each row follow the same column order, so a new column
// has to be added in all three places. With levels, everything after the name moves one column to
// the right.
void pricesSheet(Sheet& sheet, const PriceList& prices, bool levels) {
    QStringList names{QStringLiteral("Item code"), QStringLiteral("Item name")};
    if (levels)
        names << QStringLiteral("Level");
    names << QStringLiteral("Old price") << QStringLiteral("New price") << QStringLiteral("Change")
          << QStringLiteral("Change %");
    // Two columns for each sub-price: with 3 shown, six headings follow "Change %".
    for (int i = 1; i <= prices.subPricesShown; ++i)
        names << QStringLiteral("Sub-price %1 old").arg(i)
              << QStringLiteral("Sub-price %1 new").arg(i);
    sheet.headings(names);

    lxw_col_t col = 0;
    // Each heading carries the autofilter's button: its column leaves room for both.
    sheet.width(col++, 18);
    sheet.width(col++, 40);
    if (levels)
        sheet.width(col++, 9);
    // The columns before the sub-prices number 6 (code, name, four price columns), or 7 with the
    // level. Sub-price columns start at that index and are wider because their headings are
    // longer.
    for (; col < static_cast<lxw_col_t>(names.size()); ++col)
        sheet.width(col, col >= static_cast<lxw_col_t>(levels ? 7 : 6) ? 19 : 14);

    lxw_row_t row = 1;
    for (const PriceRow& item : prices.rows) {
        col = 0;
        // Always text: a 13-digit code read as a number shows as 9.559E+12.
        sheet.text(row, col++, itemText(item.code));
        sheet.text(row, col++, itemText(item.name));
        if (levels) {
            // A level that reads as a whole number is written as one, so that 10 sorts after 9;
            // any other level stays text.
            bool whole = false;
            const int level = item.level.toInt(&whole);
            if (whole)
                sheet.number(row, col, level, nullptr);
            else
                sheet.text(row, col, itemText(item.level));
            ++col;
        }
        sheet.price(row, col++, item.price.before);
        sheet.price(row, col++, item.price.after);
        // The change needs both prices. From 100.00 to 98.50 it is -1.50, and the fraction -0.015
        // is shown as -1.50%.
        if (item.price.before && item.price.after) {
            const double change = *item.price.after - *item.price.before;
            sheet.price(row, col, change);
            // An old price of zero has no percentage, so the cell stays blank and nothing is
            // divided by zero.
            if (*item.price.before != 0)
                sheet.percent(row, col + 1, change / *item.price.before);
        }
        // Both columns are passed whether or not they were written, so the sub-prices stay under
        // their headings.
        col += 2;
        // A row may hold fewer sub-prices than the sheet shows; its remaining cells stay blank.
        for (int i = 0; i < prices.subPricesShown && i < int(item.subPrices.size()); ++i) {
            sheet.price(row, col++, item.subPrices[i].before);
            sheet.price(row, col++, item.subPrices[i].after);
        }
        ++row;
    }
    // row is one past the last row written. With no prices it is still 1, and the filter covers
    // the heading row alone.
    worksheet_autofilter(sheet.get(), 0, 0, row - 1, static_cast<lxw_col_t>(names.size() - 1));
}

void summarySheet(Sheet& sheet, const ChangeSet& changes, const QString& heading,
                  const QString& backupPath, const Formats& formats) {
    const ChangeHeader& h = changes.header;
    sheet.width(0, 34);
    sheet.width(1, 44);
    sheet.width(2, 24);
    sheet.width(3, 24);
    lxw_row_t row = 0;
    sheet.text(row++, 0, heading, formats.heading);
    ++row;
    // Writes a name in the first column and its values from the second on, then moves the shared
    // row counter down. An empty value keeps its column, which lets later lines skip one.
    const auto line = [&](const QString& name, const QStringList& values) {
        sheet.text(row, 0, name, formats.bold);
        for (int i = 0; i < values.size(); ++i)
            sheet.text(row, static_cast<lxw_col_t>(1 + i), values[i]);
        ++row;
    };
    line(QStringLiteral("What"), {h.kind == QLatin1String("undo") ? QStringLiteral("Undo of a run")
                                                                  : QStringLiteral("Run")});
    line(QStringLiteral("When"), {h.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    line(QStringLiteral("Operator"), {h.user});
    line(QStringLiteral("Generation"), {h.generation});
    line(QStringLiteral("Database"), {h.databaseTyped});
    line(QStringLiteral("Database as opened"), {h.databaseOpened});
    line(QStringLiteral("Connection"), {h.route});
    line(QStringLiteral("Tax code"), {itemText(h.taxCode)});
    line(QStringLiteral("Tax column"), {itemText(h.taxColumn)});
    line(QStringLiteral("Old rate %"), {h.oldRate.shown()});
    line(QStringLiteral("New rate %"), {h.newRate.shown()});
    if (h.updatePrices)
        line(QStringLiteral("Price rules"),
             {pricing::modeKey(h.prices.mode), pricing::stepText(h.prices.step),
              pricing::roundingKey(h.prices.rounding)});
    line(QStringLiteral("Update Tax Rate"), {yesNo(h.updateTaxRate)});
    line(QStringLiteral("Remove old tax from selling price"), {yesNo(h.updatePrices)});
    line(QStringLiteral("Only active items"), {yesNo(h.activeOnly)});
    if (!h.undoneReport.isEmpty())
        line(QStringLiteral("Undoes"), {h.undoneReport});
    ++row;
    line(QStringLiteral("Front POS file"), {h.frontPosFile});
    line(QStringLiteral("Labels written"), {yesNo(h.labelsWritten)});
    // The empty name and first value push "Before" and "After" to the third and fourth columns,
    // above the label texts that follow.
    line(QString(), {QString(), QStringLiteral("Before"), QStringLiteral("After")});
    line(QStringLiteral("Label TAXABLE AMOUNT 1"),
         {QString(), itemText(h.labelsBefore[0]), itemText(h.labelsAfter[0])});
    line(QStringLiteral("Label TAX 1"),
         {QString(), itemText(h.labelsBefore[1]), itemText(h.labelsAfter[1])});
    ++row;
    sheet.text(row, 0, QStringLiteral("Step"), formats.bold);
    sheet.text(row, 1, QStringLiteral("Rows the database updated"), formats.bold);
    sheet.text(row, 2, QStringLiteral("Rows whose values changed"), formats.bold);
    ++row;
    // Relies on the steps being numbered from 0 without gaps up to kChangeStepCount.
    for (int i = 0; i < kChangeStepCount; ++i) {
        const auto step = static_cast<ChangeStep>(i);
        sheet.text(row, 0, stepName(step));
        sheet.number(row, 1, double(changes.count(step).affected), formats.count);
        sheet.number(row, 2, double(changes.count(step).recorded), formats.count);
        ++row;
    }
    sheet.text(row++, 0,
               QStringLiteral("Updated: rows the statements wrote, changed or not. Changed: rows "
                              "whose written values differ afterwards; those are the rows of "
                              "the report and of the sheets \"Prices\" and \"Tax changes\"."));
    ++row;
    const PriceCount prices = changes.prices();
    sheet.text(row, 0, QStringLiteral("Shelf prices"), formats.bold);
    sheet.text(row, 1, QStringLiteral("Rows"), formats.bold);
    ++row;
    // The braced list needs three pairs of one type, so the three counts must keep the same type.
    for (const auto& [name, value] : {std::pair{QStringLiteral("went up"), prices.up},
                                      std::pair{QStringLiteral("went down"), prices.down},
                                      std::pair{QStringLiteral("stayed"), prices.same}}) {
        sheet.text(row, 0, name);
        sheet.number(row++, 1, double(value), formats.count);
    }
    ++row;
    line(QStringLiteral("Report"), {h.reportPath});
    line(QStringLiteral("Backup"),
         {backupPath.isEmpty() ? QStringLiteral("none taken") : backupPath});
}

// Lists the changes of every step except the prices, which have their own sheet, with one row per
// changed column.
void taxSheet(Sheet& sheet, const ChangeSet& changes) {
    sheet.headings({QStringLiteral("Step"), QStringLiteral("Table"), QStringLiteral("Key"),
                    QStringLiteral("Level"), QStringLiteral("Column"), QStringLiteral("Before"),
                    QStringLiteral("After")});
    const double widths[] = {14, 18, 20, 7, 16, 20, 20};
    for (lxw_col_t col = 0; col < 7; ++col)
        sheet.width(col, widths[col]);
    lxw_row_t row = 1;
    // The price changes are taken as one unbroken stretch. If the first is at 4 and 100 were
    // recorded, indexes 4 to 103 are skipped; the check comes before at(), so they aren't fetched.
    const std::uint64_t prices = changes.firstOf(ChangeStep::Prices);
    const std::uint64_t pricesEnd = prices + changes.count(ChangeStep::Prices).recorded;
    for (std::uint64_t i = 0; i < changes.size(); ++i) {
        if (i >= prices && i < pricesEnd)
            continue;
        const RowChange change = changes.at(i);
        // A change that touched three columns gives three rows, each repeating step, table and
        // key, so that filtering on any of them keeps the rows whole.
        for (const ColumnChange& column : change.columns) {
            sheet.text(row, 0, stepName(change.step));
            sheet.text(row, 1, QString::fromUtf8(change.table));
            // The first part of the key goes under "Key" and the second, where there is one, under
            // "Level".
            if (!change.key.isEmpty())
                sheet.text(row, 2, itemText(change.key[0].second));
            if (change.key.size() > 1)
                sheet.text(row, 3, itemText(change.key[1].second));
            sheet.text(row, 4, QString::fromUtf8(column.column));
            sheet.stored(row, 5, column.before);
            sheet.stored(row, 6, column.after);
            ++row;
        }
    }
    worksheet_autofilter(sheet.get(), 0, 0, row - 1, 6);
}

} // namespace

void writeWorkbook(const QString& path, const ChangeSet& changes, const PriceList& prices,
                   const QString& backupPath) {
    // Where a book was opened, it must be closed before this is called: closing writes the file,
    // which would otherwise reappear after its removal.
    const auto refuse = [&path](const QString& why) {
        QFile::remove(path);
        throw Failure(QStringLiteral("The workbook could not be written to %1: %2").arg(path, why));
    };
    // Rows go to temporary files as they are written, so a catalogue-wide run needs no more
    // memory than a small one; the rows are written in order, as that mode asks.
    const LibraryQuiet quiet;
    // The temporary files go beside the workbook, so they need room on the same disk. The options
    // only point at these bytes, so the array has to live as long as the book is in use.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        refuse(QStringLiteral("the file could not be created"));
    try {
        Formats formats;
        formats.heading = workbook_add_format(book);
        format_set_bold(formats.heading);
        format_set_bottom(formats.heading, LXW_BORDER_THIN);
        formats.bold = workbook_add_format(book);
        format_set_bold(formats.bold);
        formats.text = workbook_add_format(book);
        format_set_num_format(formats.text, "@");
        formats.money = workbook_add_format(book);
        format_set_num_format(formats.money, "0.00");
        formats.percent = workbook_add_format(book);
        format_set_num_format(formats.percent, "0.00%");
        formats.count = workbook_add_format(book);
        format_set_num_format(formats.count, "#,##0");

        // A report of a generation this tool does not know is shown with its levels.
        const Generation* generation = generationTitled(changes.header.generation);
        const bool levels = !generation || generation->pricesPerLevel;
        // The order in which the sheets are added is the order of their tabs.
        Sheet priceSheet(book, "Prices", formats);
        pricesSheet(priceSheet, prices, levels);
        Sheet summary(book, "Summary", formats);
        summarySheet(summary, changes, runHeading(changes.header), backupPath, formats);
        Sheet tax(book, "Tax changes", formats);
        taxSheet(tax, changes);
    } catch (const Failure& failure) {
        // Closing also frees the book. Its result is left aside, because the failure already
        // caught is the one to report.
        workbook_close(book);
        refuse(failure.message());
    }
    // Successful calls don't reset errno, so an old value could pass for the cause of a failed
    // close.
    errno = 0;
    // The file is put together here, so a full disk may only show at this point, after every row
    // was accepted.
    const lxw_error closed = workbook_close(book);
    // Kept at once, before building the message can change errno.
    const int systemError = errno;
    if (closed != LXW_NO_ERROR)
        refuse(libraryFailure(closed, systemError));
}
