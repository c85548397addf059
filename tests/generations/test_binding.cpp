// Bound values store what the literal statement texts store, to the bit; values read back
// from the database go back as themselves.
//
// Each comparison runs the two roads on copies of one database file and compares the whole
// tables afterwards. The tables are read as the database layer reads a field as text: a
// NUMERIC with all its scale digits, a DOUBLE in the shortest text that reads back to it
// ("-0" for negative zero), so equal texts are equal bits.

#include "database/database.h"
#include "firebird/firebird.h"
#include "generations/generation.h"
#include "generations/statements.h"
#include "pricing/figures.h"
#include "tests/database/databasetesthelpers.h"
#include "tests/fixtures/fixturedb.h"
#include "tests/generations/hardvalues.h"
#include "tests/generations/literalrows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <functional>
#include <map>

namespace {

// Returned gets an entry for each execution that did not throw, so after a refused row its index
// falls behind the row index. The literal road leaves it empty.
struct Outcome {
    QMap<QByteArray, QString> failures; // row key -> message
    QList<QByteArrayList> returned;     // RETURNING rows of the bound road
};

// The engine's parser refuses a number of more than 64 bits before it can say anything
// about its value; the bound road says the value is out of range.
bool sameFailure(const QString& literal, const QString& bound) {
    // Only the start is tested, so whatever the parser adds after "Token unknown" does not matter.
    // The bound message must then match in full.
    if (literal.startsWith("Dynamic SQL Error\n-SQL error code = -104\n-Token unknown"))
        return bound == "arithmetic exception, numeric overflow, or string truncation\n"
                        "-numeric value is out of range";
    return literal == bound;
}

void compareOutcomes(const Outcome& literal, const Outcome& bound) {
    // Once the keys are equal, the lookup below finds a bound message for every literal failure. A
    // failed check leaves this helper, and the calling test goes on.
    QCOMPARE(bound.failures.keys(), literal.failures.keys());
    for (auto it = literal.failures.begin(); it != literal.failures.end(); ++it)
        QVERIFY2(sameFailure(it.value(), bound.failures.value(it.key())),
                 qPrintable(it.key() + ": " + it.value() + " / " + bound.failures[it.key()]));
}

QString copyOf(const QString& path, const QString& name) {
    const QString copy = QFileInfo(path).dir().filePath(name);
    // QFile::copy refuses to overwrite, so a copy of that name goes first. The name must differ
    // from the original's, as both lie in one directory.
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        qFatal("cannot copy %s", qPrintable(path));
    return copy;
}

Database& openDatabase(Database& db, const QString& path, const Generation& generation) {
    db.OpenConnection({path, generation.dbUser, generation.sqlDialect},
                      PasswordLog().answer("secret"));
    Transaction tr = db.begin();
    return db;
}

// The literal statement of the selection's current row: its figures computed from the
// columns the selection reads, as the back office's tool computes them.
QByteArray literalRow(const Selection& row, const RunValues& run, bool varnel7) {
    // A price row is found by level and link id together, an item by its stock id alone.
    if (varnel7) {
        pricing::PriceRowInput input;
        input.price = row.number("M_PRICE");
        input.discPrice1 = row.number("M_DISCPRICE");
        input.discPrice2 = row.number("M_DISCPRICE2");
        input.cost = row.number("M_UNITCOST");
        return literal::varnel7PriceRow(run.newRate,
                                        pricing::priceRowFigures(input, run.factors, run.prices),
                                        row.text("M_LEVEL"), row.text("M_PLULINKID"));
    }
    pricing::ItemInput input;
    input.price = row.number("M_PRICE");
    // k from 0 to 8 reads M_P1_S1 to M_P1_S9. The pointer from constData lasts until the end of
    // the full expression, which covers the call.
    for (int k = 0; k < 9; ++k)
        input.subPrices[k] = row.number(("M_P1_S" + QByteArray::number(k + 1)).constData());
    input.cost = row.number("M_UNIT_COST");
    return literal::varnel8Item(run.newRate, pricing::itemFigures(input, run.factors, run.prices),
                                row.text("M_STOCK_ID"));
}

// One row statement, as literal text and as bound values, for the row under key.
struct HardRow {
    // Both forms must be made from the same figures and key, or comparing them says nothing about
    // binding.
    QByteArray key;
    QByteArray literal;
    std::vector<SqlValue> values;
};

Outcome runLiteral(const QString& path, const Generation& generation, const QList<HardRow>& rows) {
    Outcome outcome;
    Database db;
    openDatabase(db, path, generation);
    Transaction tr = db.begin();
    for (const HardRow& row : rows) {
        // Caught inside the loop, a failure costs its own statement alone; the other rows are
        // still committed in the one transaction.
        try {
            tr.RunStatement(row.literal);
        } catch (const DatabaseError& error) {
            outcome.failures[row.key] = error.message();
        }
    }
    tr.commit();
    return outcome;
}

Outcome runBound(const QString& path, const Generation& generation, const QList<HardRow>& rows) {
    Outcome outcome;
    Database db;
    openDatabase(db, path, generation);
    Transaction tr = db.begin();
    // Prepared once and executed for each row, so it has to stay usable after a refused execution.
    // Declared after the transaction, it is destroyed before it.
    const std::unique_ptr<PreparedStatement> statementOwned =
        tr.Prepare(generation.preparedRow().text);
    PreparedStatement& statement = *statementOwned;
    for (const HardRow& row : rows) {
        try {
            // An update that matches no row is no error to the engine, so the count is checked to
            // make it show.
            if (statement.execute(row.values) != 1)
                outcome.failures[row.key] = QStringLiteral("no row changed");
            QByteArrayList returned;
            // Two fields per written column, old then new: column c is at 2c and 2c + 1, so three
            // columns would give fields 0 to 5. "<null>" is also how queryFixtureDatabase spells a
            // null, which lets the rows be compared directly later.
            for (unsigned field = 0; field < 2u * generation.preparedRow().writtenColumns.size();
                 ++field)
                returned << (statement.returnedNull(field) ? "<null>" : statement.returned(field));
            outcome.returned << returned;
        } catch (const DatabaseError& error) {
            outcome.failures[row.key] = error.message();
        }
    }
    tr.commit();
    return outcome;
}

} // namespace

// QtTest calls a slot ending in _data first to fill the table for the slot of the same name, which
// then runs once per table row.
class BindingTest : public QObject {
    Q_OBJECT

  private slots:
    void rowStatementsStoreWhatTheirLiteralsStore_data();
    void rowStatementsStoreWhatTheirLiteralsStore();
    void runsFromHardPricesStoreWhatTheirLiteralsStore_data();
    void runsFromHardPricesStoreWhatTheirLiteralsStore();
    void storedValuesGoBackAsThemselves();
    void numberTextsReadAsLiterals_data();
    void numberTextsReadAsLiterals();

  private:
    // Shared by all tests and removed with the object, so the database names have to differ
    // between cases: hard7.gdb, prices7-6-0.fdb, stored.fdb.
    QTemporaryDir dir_;
};

void BindingTest::rowStatementsStoreWhatTheirLiteralsStore_data() {
    QTest::addColumn<bool>("varnel7");
    QTest::newRow("Varnel 7 price row") << true;
    QTest::newRow("Varnel 8 item") << false;
}

// Every hard value in every written column, one row each, the other columns at 1.
void BindingTest::rowStatementsStoreWhatTheirLiteralsStore() {
    QFETCH(bool, varnel7);
    const Generation& generation = varnel7 ? varnel7Generation() : varnel8Generation();
    const int fields = varnel7 ? kPriceRowFields : kItemFields;

    QList<QByteArray> inserts;
    QList<HardRow> rows;
    for (int field = 0; field < fields; ++field) {
        for (int value = 0; value < kHardValues.size(); ++value) {
            HardRow row;
            // Field 2 with value 13 gives K2-13. The same key finds the row in the table and its
            // message in the failures, so a failure names its column and value.
            row.key = "K" + QByteArray::number(field) + "-" + QByteArray::number(value);
            const long double hard = kHardValues[value].second;
            // A row whose columns are null before, and one of an odd rate to show it is sent.
            if (varnel7) {
                // The level must match the "3" given to both statements below, or the update finds
                // no row.
                inserts << "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL) VALUES ('" +
                               row.key + "', 3)";
                row.literal = literal::varnel7PriceRow(-7, priceRowWith(field, hard), "3", row.key);
                statements::v7PriceRowValues(-7, priceRowWith(field, hard), "3", row.key,
                                             row.values);
            } else {
                inserts << "INSERT INTO Mas_Stock (M_STOCK_ID) VALUES ('" + row.key + "')";
                row.literal = literal::varnel8Item(-7, itemWith(field, hard), row.key);
                statements::v8ItemValues(-7, itemWith(field, hard), row.key, row.values);
            }
            rows << row;
        }
    }
    // This file stays as created, since both roads run on copies; it serves below as the state
    // before the run.
    const QString path =
        createFixtureDatabase(dir_.path(), varnel7 ? "hard7.gdb" : "hard8.fdb",
                              varnel7 ? Schema::Varnel7 : Schema::Varnel8, inserts);
    const QString literalPath = copyOf(path, "literal-" + QFileInfo(path).fileName());
    const QString boundPath = copyOf(path, "bound-" + QFileInfo(path).fileName());

    const Outcome literal = runLiteral(literalPath, generation, rows);
    const Outcome bound = runBound(boundPath, generation, rows);

    compareOutcomes(literal, bound);
    const QByteArray table = varnel7 ? "SELECT * FROM Mas_Stock_Price ORDER BY M_PLULINKID"
                                     : "SELECT * FROM Mas_Stock ORDER BY M_STOCK_ID";
    const QList<QByteArrayList> stored = queryFixtureDatabase(literalPath, table);
    // Whole tables are compared, so a refused row must also be left alike on both roads. Ordering
    // by key lines the rows up.
    QCOMPARE(queryFixtureDatabase(boundPath, table), stored);
    // Not a vacuous agreement: values were written, and values the columns cannot take failed.
    QVERIFY(queryFixtureDatabase(path, table) != stored);
    // More failures than fields means more than one refusal per field on average; the next check
    // means that more than half of the rows were stored.
    QVERIFY(literal.failures.size() > fields);
    QVERIFY(literal.failures.size() < rows.size() / 2);

    // What RETURNING gave for each written column is what the column holds.
    const QList<QByteArrayList> after = queryFixtureDatabase(
        boundPath,
        "SELECT " + generation.preparedRow().writtenColumns.join(", ") + " FROM " +
            (varnel7 ? "Mas_Stock_Price ORDER BY M_PLULINKID" : "Mas_Stock ORDER BY M_STOCK_ID"));
    QList<QByteArrayList> afterOfWritten;
    // Row walks all rows, written just the stored ones: if row 0 is refused and row 1 stored, row
    // 1 reads returned[0].
    for (int row = 0, written = 0; row < rows.size(); ++row) {
        if (bound.failures.contains(rows[row].key))
            continue;
        QByteArrayList news;
        for (int column = 0; column < generation.preparedRow().writtenColumns.size(); ++column) {
            // The inserts filled the key columns alone, so the old value at the even index is
            // null; the new one follows at the odd index.
            QCOMPARE(bound.returned[written][2 * column], QByteArray("<null>"));
            news << bound.returned[written][2 * column + 1];
        }
        afterOfWritten << news;
        ++written;
    }
    QList<QByteArrayList> afterExpected;
    QStringList keys;
    for (const HardRow& row : rows)
        keys << QString::fromLatin1(row.key);
    QStringList sortedKeys = keys;
    // The query orders by key as text, where K0-10 comes before K0-2, while rows stand in the
    // order they were made. The position of a key in the sorted list is therefore its row in
    // after. This needs the database to order these keys as QString does.
    sortedKeys.sort();
    for (const HardRow& row : rows) {
        if (!bound.failures.contains(row.key))
            afterExpected << after[sortedKeys.indexOf(QString::fromLatin1(row.key))];
    }
    QCOMPARE(afterOfWritten, afterExpected);
}

void BindingTest::runsFromHardPricesStoreWhatTheirLiteralsStore_data() {
    QTest::addColumn<bool>("varnel7");
    QTest::addColumn<int>("oldRate");
    QTest::addColumn<int>("newRate");
    QTest::newRow("Varnel 7, 6 to 0") << true << 6 << 0;
    QTest::newRow("Varnel 7, 0 to 6") << true << 0 << 6;
    QTest::newRow("Varnel 7, 7 to 9") << true << 7 << 9;
    QTest::newRow("Varnel 8, 6 to 0") << false << 6 << 0;
    QTest::newRow("Varnel 8, 0 to 6") << false << 0 << 6;
    QTest::newRow("Varnel 8, 7 to 9") << false << 7 << 9;
}

// The generation's own road: the selection read, the figures computed, the values made from
// them; beside it the literal statements made from the same rows.
void BindingTest::runsFromHardPricesStoreWhatTheirLiteralsStore() {
    QFETCH(bool, varnel7);
    QFETCH(int, oldRate);
    QFETCH(int, newRate);
    const Generation& generation = varnel7 ? varnel7Generation() : varnel8Generation();
    // Prices, discounts and costs that land on ties of the step and of the columns, nulls,
    // negatives and signed zeros.
    const QList<QByteArray> prices = {"10.6",  "10.65", "0.0003",  "NULL",      "-10.6",
                                      "0.05",  "0.025", "99.9999", "123456.78", "0.0001",
                                      "10.07", "3.18",  "0",       "1000000.5", "7.4999"};
    // Read with the same index as prices, so it needs at least as many entries; both have 15.
    const QList<QByteArray> costs = {"7",      "0",     "NULL", "12.345", "-3.5",
                                     "0.0001", "10.6",  "9.95", "1",      "123456.7891",
                                     "0.03",   "-0.01", "5",    "2.5",    "0.5"};
    QList<QByteArray> inserts;
    for (int i = 0; i < prices.size(); ++i) {
        const QByteArray key = "P" + QByteArray::number(i);
        const QByteArray price = prices[i];
        // The index wraps: i = 12 gives 17 % 15 = 2, "0.0003". The shifts put nulls and ties into
        // different columns of one row.
        const QByteArray other = prices[(i + 5) % prices.size()];
        if (varnel7) {
            inserts << "INSERT INTO Mas_Stock (M_PLULINKID, M_TAX1, M_UnitCost) VALUES ('" + key +
                           "', 'T', " + costs[i] + ")";
            // The second discount moves with the level: for i = 0, level 1 takes prices[3], NULL,
            // and level 2 takes prices[6], 0.025.
            for (int level = 1; level <= 2; ++level)
                inserts << "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, "
                           "M_Price, M_DISCPRICE, M_DISCPRICE2) VALUES ('" +
                               key + "', " + QByteArray::number(level) + ", 'T', " + price + ", " +
                               other + ", " + prices[(i + level * 3) % prices.size()] + ")";
        } else {
            // DOUBLE columns: a price as its double literal, so negative zero comes as -0e0.
            const auto asDouble = [](const QByteArray& text) {
                // "10.6" becomes "10.6e0", which the engine reads as a double and not as an exact
                // number. NULL can take no exponent and passes unchanged.
                return text == "NULL" ? text : text == "0" ? QByteArray("-0e0") : text + "e0";
            };
            QByteArray subPrices;
            // The offsets 1 to 9 stay below 15, so no sub price takes the item's own entry; i = 14
            // takes entries 0 to 8.
            for (int k = 0; k < 9; ++k)
                subPrices += ", " + asDouble(prices[(i + k + 1) % prices.size()]);
            inserts << "INSERT INTO Mas_Stock (M_STOCK_ID, M_TAX1, M_TAX_INCLUSIVE, M_Price, "
                       "M_P1_S1, M_P1_S2, M_P1_S3, M_P1_S4, M_P1_S5, M_P1_S6, M_P1_S7, "
                       "M_P1_S8, M_P1_S9, M_Unit_Cost) VALUES ('" +
                           key + "', 'T', 'T', " + asDouble(price) + subPrices + ", " + costs[i] +
                           ")";
        }
    }
    // The markers are filled by number, not by place: rates 6 and 0 on Varnel 7 give
    // prices7-6-0.fdb. With the rates in the name, no two data rows share a file.
    const QString path = createFixtureDatabase(
        dir_.path(), QString("prices%3-%1-%2.fdb").arg(oldRate).arg(newRate).arg(varnel7 ? 7 : 8),
        varnel7 ? Schema::Varnel7 : Schema::Varnel8, inserts);
    const QString literalPath = copyOf(path, "literal-" + QFileInfo(path).fileName());
    const QString boundPath = copyOf(path, "bound-" + QFileInfo(path).fileName());

    RunValues run;
    run.oldRate = oldRate;
    run.newRate = newRate;
    run.factors = pricing::computeFactors(oldRate, newRate);
    run.taxColumn = "M_TAX1";
    // Must spell the key as the map filled in the bound run does, P3/2 for a price row and P3 for
    // an item, because the rows are looked up by it at the end. TRIM keeps padding out from before
    // the slash.
    const QByteArray key = varnel7 ? "TRIM(M_PLULINKID) || '/' || M_LEVEL" : "M_STOCK_ID";

    QList<QByteArray> literalTexts;
    {
        // The block ends the transaction and closes the connection before the other road starts
        // and before the tables are read.
        Database db;
        openDatabase(db, literalPath, generation);
        Transaction tr = db.begin();
        const std::unique_ptr<Selection> rowsOwned = tr.OpenSelection(generation.selection(run));
        Selection& rows = *rowsOwned;
        // Two levels for 15 prices make 30 rows on Varnel 7, against 15 items on Varnel 8. Without
        // this check both roads could agree on a selection that misses rows.
        QCOMPARE(rows.rowCount(), varnel7 ? 2 * prices.size() : prices.size());
        for (; !rows.eof(); rows.next()) {
            literalTexts << literalRow(rows, run, varnel7);
            tr.RunStatement(literalTexts.back());
        }
        tr.commit();
    }
    QList<QByteArray> boundLiteralTexts;
    std::map<QByteArray, QByteArrayList> returned; // row key -> OLD, NEW of each column
    {
        Database db;
        openDatabase(db, boundPath, generation);
        Transaction tr = db.begin();
        const std::unique_ptr<Selection> rowsOwned = tr.OpenSelection(generation.selection(run));
        Selection& rows = *rowsOwned;
        const std::unique_ptr<PreparedStatement> statementOwned =
            tr.Prepare(generation.preparedRow().text);
        PreparedStatement& statement = *statementOwned;
        std::vector<SqlValue> values;
        for (; !rows.eof(); rows.next()) {
            generation.rowValues(rows, run, values);
            // The values are also written out as a literal statement, so a difference in a number
            // text shows by itself, apart from what the engine makes of it.
            boundLiteralTexts << literal::rowStatement(generation.id, values);
            QCOMPARE(statement.execute(values), std::uint64_t(1));
            // The entry starts empty and the pairs are appended, so a key met twice would hold too
            // many values and fail the last comparison.
            QByteArrayList& pairs =
                returned[varnel7 ? rows.text("M_PLULINKID") + "/" + rows.text("M_LEVEL")
                                 : rows.text("M_STOCK_ID")];
            for (unsigned field = 0; field < 2u * generation.preparedRow().writtenColumns.size();
                 ++field)
                pairs << (statement.returnedNull(field) ? "<null>" : statement.returned(field));
        }
        tr.commit();
    }
    // The values are the number texts of the literal statements, made from the same figures.
    QCOMPARE(boundLiteralTexts, literalTexts);

    const QByteArray table = varnel7 ? "SELECT * FROM Mas_Stock_Price ORDER BY 1, 2"
                                     : "SELECT * FROM Mas_Stock ORDER BY 1";
    QCOMPARE(queryFixtureDatabase(boundPath, table), queryFixtureDatabase(literalPath, table));
    // Two copies that no statement had changed would agree as well, so the run must have altered
    // the table.
    QVERIFY(queryFixtureDatabase(path, table) != queryFixtureDatabase(literalPath, table));

    // RETURNING gave each written column's value before and after, in the order written.
    const QByteArray written = "SELECT " + key + ", " +
                               generation.preparedRow().writtenColumns.join(", ") + " FROM " +
                               (varnel7 ? "Mas_Stock_Price" : "Mas_Stock") + " ORDER BY 1";
    // The old values come from the untouched file and the new ones from the bound copy. Both are
    // ordered by key, so one index means the same row in each.
    const QList<QByteArrayList> before = queryFixtureDatabase(path, written);
    const QList<QByteArrayList> after = queryFixtureDatabase(boundPath, written);
    // As many keys as table rows: the bound run updated every row.
    QCOMPARE(after.size(), static_cast<int>(returned.size()));
    for (int row = 0; row < after.size(); ++row) {
        QByteArrayList expected;
        // Column 0 is the key, so the values start at 1. For columns A and B the expected list is
        // old A, new A, old B, new B, as RETURNING gives them.
        for (int column = 1; column < after[row].size(); ++column)
            expected << before[row][column] << after[row][column];
        QCOMPARE(returned[after[row][0]], expected);
    }
}

// Read back as text and written back or compared as stored values: the same bits, negative
// zero included, where the literal of the same text may land elsewhere.
void BindingTest::storedValuesGoBackAsThemselves() {
    // Doubles made by the engine's own arithmetic, since a literal cannot spell all of them.
    const QList<QByteArray> stored = {
        "1, 10.6, 10.60, 10 * 1.06e0",
        "2, 922337203685477.5807, 12345678901234.56, 0.1e0 + 0.2e0",
        "3, -922337203685477.5807 - 0.0001, -0.01, -0e0",
        "4, 0.0001, 0.00, 1e-30",
        "5, -0.0001, 99.99, 1e300 * 1e8",
        "6, NULL, NULL, NULL",
        "7, 0, 0, 1e-300 / 1e23",
        "8, 1, 1, 9007199254740992e0 + 2e0",
        "9, 2, 2, 1e0 / 3e0",
        "10, 3, 3, 1.5e25",
        "11, 4, 4, -123456789012345678e0",
    };
    QList<QByteArray> statements = {"CREATE TABLE Stored (ID INTEGER NOT NULL PRIMARY KEY, "
                                    "N NUMERIC(15,4), M NUMERIC(15,2), D DOUBLE PRECISION)"};
    for (const QByteArray& row : stored)
        statements << "INSERT INTO Stored VALUES (" + row + ")";
    const QString path =
        createFixtureDatabase(dir_.path(), "stored.fdb", Schema::Varnel8, statements);

    Database db;
    openDatabase(db, path, varnel8Generation());
    Transaction tr = db.begin();
    // The limit on ID keeps the copies, inserted in this same transaction from 101 up, out of the
    // rows being read.
    const std::unique_ptr<Selection> rowsOwned =
        tr.OpenSelection("SELECT ID, N, M, D FROM Stored WHERE ID < 100 ORDER BY ID");
    Selection& rows = *rowsOwned;
    const std::unique_ptr<PreparedStatement> copyOwned =
        tr.Prepare("INSERT INTO Stored (ID, N, M, D) VALUES (?, ?, ?, ?)");
    PreparedStatement& copy = *copyOwned;
    std::vector<SqlValue> values;
    for (; !rows.eof(); rows.next()) {
        values = {SqlValue::integer(rows.number("ID") + 100)};
        // A null is asked for separately, since its text could not be told from a value. Other
        // fields go from the text read straight into stored, without passing through a number.
        for (const char* column : {"N", "M", "D"})
            values.push_back(rows.isNull(column) ? SqlValue::null()
                                                 : SqlValue::stored(rows.text(column)));
        QCOMPARE(copy.execute(values), std::uint64_t(1));
    }
    // Each copy is found again by its values: the guard of an undo.
    const std::unique_ptr<PreparedStatement> guardOwned =
        tr.Prepare("UPDATE Stored SET ID = ID WHERE ID > 100 AND "
                   "N IS NOT DISTINCT FROM ? AND M IS NOT DISTINCT FROM ? AND "
                   "D IS NOT DISTINCT FROM ?");
    PreparedStatement& guard = *guardOwned;
    // The copies are not committed yet, so this read by path gives the eleven originals alone, and
    // their values have to find the copies.
    for (const QList<QByteArrayList>& originals :
         {queryFixtureDatabase(path, "SELECT N, M, D FROM Stored ORDER BY ID")}) {
        for (const QByteArrayList& row : originals) {
            values.clear();
            for (const QByteArray& text : row)
                values.push_back(text == "<null>" ? SqlValue::null() : SqlValue::stored(text));
            QCOMPARE(guard.execute(values), std::uint64_t(1));
        }
    }
    // The literal of a 17-digit text, and a number bound as that literal, land on 10.6.
    tr.RunStatement("INSERT INTO Stored (ID, D) VALUES (300, 10.600000000000001)");
    tr.Prepare("INSERT INTO Stored (ID, D) VALUES (301, ?)")
        ->execute({SqlValue::number("10.600000000000001")});
    // The queries below open the file by path and see the copies only once they are committed.
    tr.commit();

    QCOMPARE(queryFixtureDatabase(path, "SELECT N, M, D FROM Stored WHERE ID BETWEEN 100 AND "
                                        "199 ORDER BY ID"),
             queryFixtureDatabase(path, "SELECT N, M, D FROM Stored WHERE ID < 100 ORDER BY ID"));
    // Row 101 keeps its last bit and row 103 its negative zero because they went through stored;
    // 300 and 301 show what the literal reading makes of the text of row 101.
    QCOMPARE(queryFixtureDatabase(
                 path, "SELECT D FROM Stored WHERE ID IN (101, 103, 300, 301) ORDER BY ID"),
             (QList<QByteArrayList>{{"10.600000000000001"}, {"-0"}, {"10.6"}, {"10.6"}}));
}

void BindingTest::numberTextsReadAsLiterals_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reading"); // "exact digits/decimals", "double bits", or a failure

    // Trailing zeros count as decimals, so 10.6000 is 106000 with 4 decimals, not 106 with 1. The
    // sign belongs to the digits.
    const auto exact = [](qint64 digits, int decimals) {
        return QString("exact %1/%2").arg(digits).arg(decimals);
    };
    // Seventeen significant digits tell any two doubles apart, so equal texts here mean the same
    // value.
    const auto approximate = [](double value) {
        return QString("double %1").arg(QString::number(value, 'g', 17));
    };
    const QString outOfRange = "arithmetic exception, numeric overflow, or string truncation\n"
                               "-numeric value is out of range";
    QTest::newRow("decimals kept") << QByteArray("10.6000") << exact(106000, 4);
    QTest::newRow("two decimals") << QByteArray("-16.67") << exact(-1667, 2);
    QTest::newRow("fifteen digits")
        << QByteArray("0.800000000000001") << exact(800000000000001, 15);
    // An integer has no negative zero, so the sign is lost here; a stored -0 has to go back
    // through SqlValue::stored instead.
    QTest::newRow("negative zero") << QByteArray("-0") << exact(0, 0);
    QTest::newRow("point last") << QByteArray("1.") << exact(1, 0);
    QTest::newRow("point first") << QByteArray(".5") << exact(5, 1);
    // The largest signed 64-bit integer; one more, in the next row, is refused and does not turn
    // into a double.
    QTest::newRow("largest") << QByteArray("9223372036854775807") << exact(9223372036854775807, 0);
    QTest::newRow("beyond 64 bits") << QByteArray("9223372036854775808") << outOfRange;
    QTest::newRow("exponent") << QByteArray("5E-5") << approximate(5.0 / 1e5);
    QTest::newRow("exponent with sign") << QByteArray("1e+20") << approximate(1e20);
    // Beyond 10^22 the engine's power of ten is itself rounded: not the nearest double.
    QTest::newRow("tiny") << QByteArray("1E-30") << approximate(9.999999999999999e-31);
    // The decimal comes off the exponent: 1.5E25 is the digits 15 times 10^24.
    QTest::newRow("large") << QByteArray("1.5E25") << approximate(15 * 1e24);
    QTest::newRow("exponent too large") << QByteArray("1E400") << outOfRange;
    // A value too small is refused like one too large; it does not become zero.
    QTest::newRow("exponent too small") << QByteArray("1E-400") << outOfRange;
    // The exponent alone would fit, as 1E308 is finite, but 2E308 passes the largest double, about
    // 1.8E308.
    QTest::newRow("infinite") << QByteArray("2E308") << outOfRange;
    QTest::newRow("empty") << QByteArray() << "'' is not a number";
    QTest::newRow("word") << QByteArray("INF") << "'INF' is not a number";
    QTest::newRow("two points") << QByteArray("1.2.3") << "'1.2.3' is not a number";
    QTest::newRow("no exponent digits") << QByteArray("1E") << "'1E' is not a number";
    QTest::newRow("sign alone") << QByteArray("-") << "'-' is not a number";
    // Blanks are not trimmed before reading.
    QTest::newRow("blank") << QByteArray(" 1") << "' 1' is not a number";
}

void BindingTest::numberTextsReadAsLiterals() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reading);
    QString actual;
    // A reading and a refusal both end up as one string, so a text that is wrongly accepted or
    // wrongly refused shows as a plain difference.
    try {
        const fb::Literal literal = fb::readLiteral(text);
        // The exact flag decides which members hold the result: digits and decimals, or
        // approximate.
        actual = literal.exact
                     ? QString("exact %1/%2").arg(literal.digits).arg(literal.decimals)
                     : QString("double %1").arg(QString::number(literal.approximate, 'g', 17));
    } catch (const DatabaseError& error) {
        actual = error.message();
    }
    QCOMPARE(actual, reading);
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(BindingTest)
#include "test_binding.moc"
