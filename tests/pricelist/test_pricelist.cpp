// The workbook beside every saved run's report and the printed list of the shelf prices that
// changed, on real runs of both generations, read back as their readers see them.
#include "common/toolfiles.h"
#include "pricelist/pendingpricefiles.h"
#include "tests/pricelist/filereaders.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QtTest>

namespace {

// A 13-digit code (shown as 9.559E+12 when a spreadsheet takes it for a number), a name in
// Latin-1, a price the run leaves as it was (0.00), an exclusive price and an item of another
// tax column (neither repriced), and enough items for a second page of the list.
const QByteArray kLatin1Name = "Caf\xE9 cr\xE8me 250g";

// Prices stand in a table of their own here, one row per item and level. Only 9556001234567 has
// two levels, so repriced() finds 28 rows: its two, ABC001, ZERO01 and the 24 shelf items. EXC001
// drops out by its 'F' for inclusive, ZR0001 by its first tax column.
QList<QByteArray> varnel7Shop() {
    QList<QByteArray> rows = {
        "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')",
        "INSERT INTO Mas_Stock VALUES ('9556001234567', '" + kLatin1Name +
            "', 'T', 'F', 'F', 'F', 'T', 7.00)",
        "INSERT INTO Mas_Stock VALUES ('ABC001', 'Milo 1kg', 'T', 'F', 'F', 'F', 'T', 7.00)",
        "INSERT INTO Mas_Stock VALUES ('EXC001', 'Sugar 1kg', 'T', 'F', 'F', 'F', 'T', 2.00)",
        "INSERT INTO Mas_Stock VALUES ('ZR0001', 'Rice 5kg', 'F', 'T', 'F', 'F', 'T', 10.00)",
        "INSERT INTO Mas_Stock VALUES ('ZERO01', 'Free sample', 'T', 'F', 'F', 'F', 'T', 0)",
        "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
        "('9556001234567', 1, 'T', 10.60)",
        "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
        "('9556001234567', 2, 'T', 9.55)",
        "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
        "('ABC001', 1, 'T', 21.20)",
        "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
        "('EXC001', 1, 'F', 2.50)",
        "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
        "('ZR0001', 1, 'T', 21.00)",
        "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
        "('ZERO01', 1, 'T', 0)",
    };
    // The number in the code is padded, so SHELF02 sorts before SHELF10 and text order is number
    // order. Item 7 becomes SHELF07, "Shelf item 7", at 7.06.
    for (int i = 1; i <= 24; ++i) {
        const QByteArray code = "SHELF" + QByteArray::number(i).rightJustified(2, '0');
        rows << "INSERT INTO Mas_Stock VALUES ('" + code + "', 'Shelf item " +
                    QByteArray::number(i) + "', 'T', 'F', 'F', 'F', 'T', 1)"
             << "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
                "VALUES ('" +
                    code + "', 1, 'T', " + QByteArray::number(i) + ".06)";
    }
    return rows;
}

// The price and sub1 go into the statement without quotes, so sub1 can be the word NULL for an
// item without that price. The other values are put between quotes as they are, so they must not
// contain an apostrophe.
QByteArray varnel8Item(const QByteArray& id, const QByteArray& name, const QByteArray& tax1,
                       const QByteArray& inclusive, const QByteArray& price,
                       const QByteArray& sub1) {
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_ACTIVE, "
           "M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost) VALUES ('" +
           id + "', '" + name + "', '" + tax1 + "', 'F', 'T', '" + inclusive + "', " + price +
           ", " + sub1 + ", 1)";
}

// Here the price is part of the stock row, so there is one row per item and no level. repriced()
// finds 27 rows: 9556001234567, ABC001, ZERO01 and the 24 shelf items. The 9.54 in M_P1_S1 is not
// among the prices it reads.
QList<QByteArray> varnel8Shop() {
    QList<QByteArray> rows = {
        "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
        "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
        varnel8Item("9556001234567", kLatin1Name, "T", "T", "10.60", "9.54"),
        varnel8Item("ABC001", "Milo 1kg", "T", "T", "21.20", "NULL"),
        varnel8Item("EXC001", "Sugar 1kg", "T", "F", "2.50", "NULL"),
        varnel8Item("ZERO01", "Free sample", "T", "T", "0", "NULL"),
    };
    for (int i = 1; i <= 24; ++i) {
        const QByteArray code = "SHELF" + QByteArray::number(i).rightJustified(2, '0');
        rows << varnel8Item(code, "Shelf item " + QByteArray::number(i), "T", "T",
                            QByteArray::number(i) + ".06", "NULL");
    }
    return rows;
}

// The rows the run reprices, by item code and level: code, level, name, price.
QList<QByteArrayList> repriced(const BackOffice& office) {
    // Both queries give four columns, with an empty level for Varnel 8, so the price is at index 3
    // in either case. The fixed order lets the tests pair a row read before the run with the same
    // index read after it. That holds as long as the run leaves the codes and the filtered columns
    // alone.
    return office.query(
        office.schema == Schema::Varnel7
            ? "SELECT p.M_PLULINKID, p.M_LEVEL, s.M_DESC, p.M_PRICE FROM Mas_Stock_Price p "
              "JOIN Mas_Stock s ON s.M_PLULINKID = p.M_PLULINKID WHERE s.M_TAX1 = 'T' AND "
              "p.M_TAX_INCLUSIVE = 'T' ORDER BY 1, 2"
            : "SELECT M_STOCK_ID, '', M_DESC, M_PRICE FROM Mas_Stock WHERE M_TAX1 = 'T' AND "
              "M_TAX_INCLUSIVE = 'T' ORDER BY 1");
}

// Brings a stored price to the form the list prints, whatever number of decimals the database
// returns: "21.2" and "21.20" both become "21.20".
QString twoDecimals(const QByteArray& stored) {
    return QString::number(stored.toDouble(), 'f', 2);
}

} // namespace

// Drives the main window with scripted answers and then checks the files it left, through the
// readers in filereaders.h. Each test builds its own BackOffice, so it starts from a fresh shop
// and does not depend on what another test changed. The usual path is to read the prices, queue
// the answers, run, read the prices again and compare both readings with the workbook or PDF. The
// expected prices come from the database, not from figures written in the tests.
class TestPriceList : public QObject {
    Q_OBJECT
  private slots:
    void workbookHoldsEveryRepricedRow_data() { bothGenerations(); }
    void workbookHoldsEveryRepricedRow();
    void undoWritesItsOwnWorkbook_data() { bothGenerations(); }
    void undoWritesItsOwnWorkbook();
    void printedListHoldsTheChangedPricesOnly_data() { bothGenerations(); }
    void printedListHoldsTheChangedPricesOnly();
    void endMessageStaysUntilOk_data();
    void endMessageStaysUntilOk();
    void reviewPrintsTheListBeforeDeciding_data();
    void reviewPrintsTheListBeforeDeciding();
    void reviewListThatCannotBeWritten();
};

void TestPriceList::workbookHoldsEveryRepricedRow() {
    QFETCH(Schema, schema);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    // Has to be read before the run, which overwrites these prices. Nothing else in the test keeps
    // the old ones.
    const QList<QByteArrayList> before = repriced(office);
    office.execute();
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    const QList<QByteArrayList> after = repriced(office);
    QCOMPARE(after.size(), before.size());

    // The workbook is looked for by the path derived from the report's, so this also checks that
    // the two files belong together.
    const QString workbook = toolfiles::workbookPathFor(office.newestReport());
    QVERIFY2(QFileInfo(workbook).isFile(), qPrintable(workbook));
    QCOMPARE(sheetNames(workbook), QStringList({"Prices", "Summary", "Tax changes"}));

    const SheetRows rows = sheetRows(workbook, 1);
    const bool levels = schema == Schema::Varnel7;
    // Varnel 7 has a level column after code and name, which moves the old price from column 2 to
    // column 3. The new price follows it directly in both.
    const int oldPrice = levels ? 3 : 2;
    QCOMPARE(rows.value(0).value(0).value, QString("Item code"));
    QCOMPARE(rows.value(0).value(oldPrice).value, QString("Old price"));
    // One header and one row for each repriced row, 29 for Varnel 7 and 28 for Varnel 8. ZERO01
    // counts too, although its price stays 0: the workbook holds it, while the printed list leaves
    // it out.
    QCOMPARE(rows.size(), 1 + before.size());
    for (int i = 0; i < before.size(); ++i) {
        const auto& cells = rows[1 + i];
        const QString code = QString::fromLatin1(before[i][0]);
        QVERIFY2(cells.value(0).text, qPrintable(code)); // never a number
        QCOMPARE(cells.value(0).value, code);
        QCOMPARE(cells.value(1).value, QString::fromLatin1(before[i][2]));
        if (levels)
            QCOMPARE(cells.value(2).value, QString::fromLatin1(before[i][1]));
        QVERIFY(!cells.value(oldPrice).text);
        // Prices are compared as numbers, because the cell and the database may write the same
        // value with different decimals, such as 10.6 and 10.60.
        QCOMPARE(cells.value(oldPrice).value.toDouble(), before[i][3].toDouble());
        QCOMPARE(cells.value(oldPrice + 1).value.toDouble(), after[i][3].toDouble());
    }
    // The first data row is 9556001234567, since digits sort before the letters of the other
    // codes. The next line repeats the check with the accents spelled out, so that it does not
    // rest on the same Latin-1 conversion as the expected value here.
    QCOMPARE(rows[1].value(1).value, QString::fromLatin1(kLatin1Name));
    QCOMPARE(rows[1].value(1).value, QStringLiteral("Caf\u00e9 cr\u00e8me 250g"));

    // The summary names the run; the tax changes hold the tax master's rate before and after.
    const SheetRows summary = sheetRows(workbook, 2);
    QVERIFY(summary.value(0).value(0).value.startsWith(QString::fromLatin1(
        schema == Schema::Varnel7 ? "Varnel 7, tax code SR" : "Varnel 8, tax code SR")));
    // The sheet may list other changes in any order, so it is enough that one row matches:
    // Mas_Tax, column M_RATE, from 6 to 0.
    bool rate = false;
    for (const auto& cells : sheetRows(workbook, 3)) {
        rate = rate || (cells.value(1).value == "Mas_Tax" && cells.value(4).value == "M_RATE" &&
                        cells.value(5).value.toDouble() == 6 && cells.value(6).value == "0");
    }
    QVERIFY(rate);
}

// Runs the update and then its undo in the same office. The prices are read once before and once
// after the run, because the undo's workbook has to show the second reading as old and the first
// as new.
void TestPriceList::undoWritesItsOwnWorkbook() {
    QFETCH(Schema, schema);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    const QList<QByteArrayList> original = repriced(office);
    office.execute();
    // Kept now, because the undo writes a report of its own and newestReport() then gives that
    // one.
    const QString runReport = office.newestReport();
    const QList<QByteArrayList> changed = repriced(office);

    // The answers are queued before the click, as the undo asks its questions while the click is
    // being handled. The file answer picks the run to take back.
    office.prompts.answerFile(runReport);
    office.prompts.answerConfirm(true);
    office.prompts.answerPassword(QStringLiteral("any"));
    office.window->btnUndo->click();
    const QString undoReport = office.newestReport();
    // Makes sure that the newest report is the undo's before its workbook is read. The run's own
    // workbook has as many rows, so the count further down would not tell them apart.
    QVERIFY(undoReport.endsWith("_undo.csv"));

    // Its rows go from the run's prices back to the original ones.
    const SheetRows rows = sheetRows(toolfiles::workbookPathFor(undoReport), 1);
    const int oldPrice = schema == Schema::Varnel7 ? 3 : 2;
    QCOMPARE(rows.size(), 1 + original.size());
    for (int i = 0; i < original.size(); ++i) {
        const auto& cells = rows[1 + i];
        QCOMPARE(cells.value(0).value, QString::fromLatin1(original[i][0]));
        // The reverse of the run's workbook: the old price is what the run had set, the new price
        // what the shop started with.
        QCOMPARE(cells.value(oldPrice).value.toDouble(), changed[i][3].toDouble());
        QCOMPARE(cells.value(oldPrice + 1).value.toDouble(), original[i][3].toDouble());
    }
}

// Asks for the list from the end message, saves it as a PDF and reads it back as text. Each
// repriced row is then looked up in that text: a changed price must have its exact line, an
// unchanged one must have none.
void TestPriceList::printedListHoldsTheChangedPricesOnly() {
    QFETCH(Schema, schema);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    const QList<QByteArrayList> before = repriced(office);
    const QString pdf = QDir(office.dir.path()).filePath("shelves.pdf");
    // The answers must be in place before the click below. The two confirmations are taken in the
    // order they are queued, so the first belongs to the start of the run and the second to the
    // saved PDF.
    office.prompts.answerEnd(Prompts::EndChoice::PriceList);
    office.prompts.answerSaveFile(pdf);
    office.prompts.answerConfirm(true); // "Are you sure...?"
    office.prompts.answerConfirm(true); // "Open it now?", once saved
    office.prompts.answerPassword(QStringLiteral("any password"));
    office.window->btnExecute->click();
    QVERIFY(!office.prompts.unscriptedQuestion());
    // The second confirmation was a yes, so the saved PDF must have been handed over to be opened,
    // under the very path that was chosen.
    QVERIFY(office.prompts.shown().contains(ScriptedPrompts::Shown{"open", pdf, {}}));
    const QList<QByteArrayList> after = repriced(office);

    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), qPrintable(pdf));
    const QStringList lines = text.split('\n');
    // The layout output pads its columns with spaces. With every run of spaces reduced to one, a
    // line can be compared whole, wherever its columns stand on the page.
    QStringList simplified;
    for (const QString& line : lines)
        simplified << line.simplified();
    int changed = 0;
    QByteArray lastItem;
    for (int i = 0; i < before.size(); ++i) {
        const QString code = QString::fromLatin1(before[i][0]);
        // The lines that begin with this code. The space after the code keeps it from matching a
        // longer code with the same beginning. They serve the check for unchanged prices and,
        // further down, the failure message.
        QStringList found;
        for (const QString& line : lines)
            if (line.simplified().startsWith(code + ' '))
                found << line.simplified();
        // ZERO01 comes through here: 0 before and 0 after, so no line may begin with its code.
        if (before[i][3].toDouble() == after[i][3].toDouble()) {
            QVERIFY2(found.isEmpty(), qPrintable(code + ": " + found.join(" / ")));
            continue;
        }
        ++changed;
        // An item's first label carries its code and name; its other levels follow, each
        // saying which it is.
        const bool first = lastItem != before[i][0];
        // Set only for rows that reach this point, so a level skipped as unchanged does not count
        // as the item's first label. The next changed level would then still be expected with code
        // and name.
        lastItem = before[i][0];
        const QString level =
            schema == Schema::Varnel7 ? "Level " + QString(before[i][1]) + ' ' : QString();
        // For Varnel 7 the item 9556001234567 gives "9556001234567 Café crème 250g Level 1 10.60 →
        // " and the new price, then "Level 2 9.55 → " and its new price. For Varnel 8 there is no
        // level: "ABC001 Milo 1kg 21.20 → " and the new price.
        const QString expected =
            (first ? code + ' ' + QString::fromLatin1(before[i][2]) + ' ' : QString()) +
            QStringLiteral("%1%2 \u2192 %3")
                .arg(level, twoDecimals(before[i][3]), twoDecimals(after[i][3]));
        // The expected text must be a whole line, not a part of one, so anything extra printed
        // beside it fails too.
        QVERIFY2(simplified.contains(expected), qPrintable(expected + "\n" + found.join("\n")));
    }
    // Without this the loop would also pass if the run had changed nothing. The 24 shelf items
    // alone are enough to get past 20.
    QVERIFY(changed > 20);
    // repriced() leaves these two items out, so the loop above never looks for them. ZR0001 is
    // only in the Varnel 7 shop.
    for (const char* notRepriced : {"EXC001", "ZR0001"})
        QVERIFY(!text.contains(notRepriced));
    // Two pages, each with its heading and its number.
    QCOMPARE(text.count("Shelf price changes"), 2);
    QVERIFY(text.contains("Page 1 of 2"));
    QVERIFY(text.contains("Page 2 of 2"));
    QVERIFY(text.contains(schema == Schema::Varnel7
                              ? "Varnel 7, tax code SR (M_TAX1): 6 % to 0 %"
                              : "Varnel 8, tax code SR (M_TAX1): 6 % to 0 %"));
}

// Two rows cover both generations and both outcomes of an opening, without running every
// combination.
void TestPriceList::endMessageStaysUntilOk_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("programOpens");
    QTest::newRow("Varnel 7, a program opens them") << Schema::Varnel7 << true;
    QTest::newRow("Varnel 8, no program opens them") << Schema::Varnel8 << false;
}

// "Open report" and "Open folder" open them and bring the message back; "OK" ends it. Where
// no program opens them, the operator is told the path to take them from.
void TestPriceList::endMessageStaysUntilOk() {
    QFETCH(Schema, schema);
    QFETCH(bool, programOpens);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    office.prompts.programOpens(programOpens);
    // One answer for each time the message appears. The first two bring it back, so it is shown
    // three times, and only the third answer ends it.
    office.prompts.answerEnd(Prompts::EndChoice::OpenReport);
    office.prompts.answerEnd(Prompts::EndChoice::OpenFolder);
    office.prompts.answerEnd(Prompts::EndChoice::Ok);
    office.execute();
    const QString report = office.newestReport();
    // The first two entries come before the end message and are not looked at here. From this
    // point on, index 0 is the first end message.
    QList<ScriptedPrompts::Shown> shown = office.prompts.shown().mid(2);
    // Each opening, and the path where nothing opened it, between the end messages.
    const auto told = [&](const QString& path) {
        return ScriptedPrompts::Shown{"info",
                                      "No program on this computer could open it.\nOpen it by "
                                      "hand from this path: " +
                                          path,
                                      {}};
    };
    // Seven entries: end, open, told, end, open, told, end. Taking out index 2 moves the second
    // told entry from 5 to 4, which is why the next call uses 4 and why the order of the two
    // matters. The five that are left have the same order as when a program opens them.
    if (!programOpens) {
        QCOMPARE(shown.size(), 7);
        QCOMPARE(shown.takeAt(2), told(report));
        QCOMPARE(shown.takeAt(4), told(QFileInfo(report).absolutePath()));
    }
    // Common to both cases: end message, report opened, end message, folder opened, end message.
    // The opening is recorded even where no program took it.
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown[1], (ScriptedPrompts::Shown{"open", report, {}}));
    QCOMPARE(shown[3], (ScriptedPrompts::Shown{"open", QFileInfo(report).absolutePath(), {}}));
    for (int i : {0, 2, 4})
        QVERIFY(shown[i].kind == "info" && shown[i].text.startsWith("Update Completed\n"));
    QCOMPARE(office.prompts.lastCompletion().reportPath, report);
    QVERIFY(office.prompts.lastCompletion().priceList);
}

// The apply column is both the answer given in the review and the choice of checks: a discarded
// run is compared with the untouched database, an applied one with its second list.
void TestPriceList::reviewPrintsTheListBeforeDeciding_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("apply");
    QTest::newRow("Varnel 7, then Apply") << Schema::Varnel7 << true;
    QTest::newRow("Varnel 8, then Apply") << Schema::Varnel8 << true;
    QTest::newRow("Varnel 7, then Discard") << Schema::Varnel7 << false;
}

// "Price list..." in the review saves the list of the changes under review, its heading saying
// they are not saved; the review goes on to Apply or Discard. Applied, the end message's list
// prints the same items, names and prices.
void TestPriceList::reviewPrintsTheListBeforeDeciding() {
    QFETCH(Schema, schema);
    QFETCH(bool, apply);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    office.window->chkReview->setChecked(true);
    // A copy of the whole database content, not just the prices, so that a discarded run can be
    // shown to have changed nothing at all.
    const QByteArray before = office.everything();
    // Two separate files, because the list from the review is compared with the one from the end
    // message once both exist.
    const QString reviewed = QDir(office.dir.path()).filePath("reviewed.pdf");
    const QString ended = QDir(office.dir.path()).filePath("ended.pdf");
    // Answers of one kind are used in the order they are queued. The confirmations are yes to
    // start, no to opening the first list and no to opening the second. The save paths are the
    // review's and then the end message's. After Discard there is no end message, so its answers
    // are left over.
    office.prompts.answerConfirm(true); // "Are you sure...?"
    office.prompts.answerSaveFile(reviewed);
    office.prompts.answerConfirm(false); // "Open it now?"
    office.prompts.answerReview(apply);
    office.prompts.answerEnd(Prompts::EndChoice::PriceList);
    office.prompts.answerSaveFile(ended);
    office.prompts.answerConfirm(false);
    office.prompts.answerPassword(QStringLiteral("any password"));
    // Presses the button from within the review, so the list is saved while the changes are still
    // undecided and before the answer queued above takes effect.
    office.prompts.onReview = [&](const ChangeSet&) { office.prompts.pressPriceList(); };
    office.window->btnExecute->click();

    const QList<ScriptedPrompts::Shown>& shown = office.prompts.shown();
    // Stops at the first save dialog, which is the review's. After Apply the end message asks for
    // a second file, and its suggested name is not the one meant here.
    const auto save = std::find_if(shown.begin(), shown.end(), [](const auto& s) {
        return s.kind == QLatin1String("pickSaveFile");
    });
    QVERIFY(save != shown.end());
    // Only the end of the suggested name is checked: tax code, the rates from 6 to 0, and the mark
    // that the changes are not saved.
    QVERIFY2(save->detail.endsWith("_SR_6-to-0_prices_not-saved.pdf"), qPrintable(save->detail));
    const QString text = pdfText(reviewed);
    QVERIFY2(text.contains("Shelf price changes (not saved)"), qPrintable(text));
    // The mark must also be in the document's own title, which a viewer may show in place of the
    // heading on the page.
    QCOMPARE(pdfTitle(reviewed), QStringLiteral("Shelf price changes (not saved)"));
    QVERIFY2(text.contains("6 % to 0 %, run of") && text.contains(", not saved"), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Caf\u00e9 cr\u00e8me 250g")));
    if (!apply) {
        // The 29 characters are the length of the expected text, so the rest of the message is
        // left open. With no headline at all, value(0) gives an empty string and the comparison
        // fails in the normal way.
        QCOMPARE(office.prompts.headlines().value(0).left(29),
                 QStringLiteral("info: The update was discarde"));
        QCOMPARE(office.everything(), before);
        // The end message never came, so the path queued for its list must not have been used.
        QVERIFY(!QFileInfo::exists(ended));
        return;
    }
    QVERIFY(!office.prompts.unscriptedQuestion());
    // The counterpart of the check after Discard: applying must have changed the database.
    QVERIFY(office.everything() != before);
    const QString endText = pdfText(ended);
    QVERIFY(!endText.contains("not saved"));
    QCOMPARE(pdfTitle(ended), QStringLiteral("Shelf price changes"));
    // Line by line as read, the spacing of the layout aside.
    const auto linesOf = [](QString list) {
        list.remove(QStringLiteral(" (not saved)")).remove(QStringLiteral(", not saved"));
        QStringList lines;
        for (const QString& line : list.split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        return lines;
    };
    // Items, names, prices, headings and page numbers must agree, in the same order. The list
    // printed before the decision is therefore the one the shop gets after it.
    QCOMPARE(linesOf(text), linesOf(endText));
    // Two empty lists would be equal as well, so the comparison counts only with a real number of
    // lines in it.
    QVERIFY(linesOf(endText).size() > 20);
}

// A list the review cannot write is told in the error box; the review goes on, and so does
// the run once applied.
void TestPriceList::reviewListThatCannotBeWritten() {
    // Runs for one generation only and needs no data function.
    BackOffice office(Schema::Varnel7, varnel7Shop());
    office.window->chkReview->setChecked(true);
    // The folder in this path is never created, so the PDF cannot be opened for writing there.
    const QString nowhere = QDir(office.dir.path()).filePath("no such folder/list.pdf");
    office.prompts.answerSaveFile(nowhere);
    office.prompts.answerReview(true);
    office.prompts.onReview = [&](const ChangeSet&) { office.prompts.pressPriceList(); };
    office.execute();
    // Exactly two messages, the error first and the normal end after it. That order shows that the
    // failed list neither stopped the review nor kept the run from being completed.
    QCOMPARE(office.prompts.headlines().size(), 2);
    QVERIFY2(office.prompts.headlines()[0].startsWith("error: The price list could not be written "
                                                      "to " +
                                                      nowhere),
             qPrintable(office.prompts.headlines()[0]));
    QCOMPARE(office.prompts.headlines()[1], QStringLiteral("info: Update Completed"));
    QVERIFY(!office.prompts.unscriptedQuestion());
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class. Without it the signals and slots code that Q_OBJECT asks for would be missing at link
// time.
QTEST_MAIN(TestPriceList)
#include "test_pricelist.moc"
