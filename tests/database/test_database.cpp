// The database layer against real Firebird files opened with the embedded engine.

#include "database/database.h"
#include "firebird/firebird.h"
#include "tests/database/databaserows.h"
#include "tests/database/databasetesthelpers.h"
#include "tests/fixtures/fixturedb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns raw bytes into an SQL string literal. Apostrophes inside are doubled so that they don't
// end the literal early: x'y becomes 'x''y'. Other bytes, such as a single-byte \xE9, pass through
// unchanged. The copy is needed because replace() works in place and the parameter is const.
QByteArray quoted(const QByteArray& text) {
    QByteArray result = text;
    return '\'' + result.replace('\'', "''") + '\'';
}

// A port of this machine where nothing listens.
int unusedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // sin_port stays 0 from the value initialization, which asks the system to pick a free port in
    // bind().
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // Overwrites address with what the socket was really bound to, which is the only way to learn
    // the chosen port.
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // listen() was never called on the probe, and closing it gives the port back, so a later
    // connection attempt there finds no listener.
    close(probe);
    return ntohs(address.sin_port);
}

} // namespace

// Most tests follow one path: create a fixture file in dir_, connect a Database, begin a
// Transaction, work through its Selections and PreparedStatements, end it, and then read the file
// again with queryFixtureDatabase. That last step checks what was really stored, apart from what
// the connection under test reports. Slots ending in _data fill the table of rows for the slot of
// the same name, which Qt Test then runs once per row.
class DatabaseTest : public QObject {
    Q_OBJECT

  private slots:
    void connectsWithTheGenerationsParameters_data();
    void connectsWithTheGenerationsParameters();
    void readsNumericsAndCharKeysWhileStatementsRun();
    void readsDoublesAndVarcharKeysWhileStatementsRun();
    void findsFieldsByNameIgnoringCase();
    void emptySelection();
    void preparedStatementReturnsWhatItChanged();
    void preparedStatementEndsWithTheTransaction();
    void tellsRouteNameAndFingerprint();
    void selectionStaysOpenUntilTheTransactionEnds();
    void runEnds_data();
    void runEnds();
    void transactionParameters();
    void rowHeldByAnotherConnectionIsALockConflict_data();
    void rowHeldByAnotherConnectionIsALockConflict();
    void connectionFailures_data();
    void connectionFailures();
    void statementFailures_data();
    void statementFailures();
    void opensEmbeddedWhenNoServerListens();
    void createsEmptyDatabaseFiles();

  private:
    // Shared by the tests and deleted with its contents when the test object goes. Nothing empties
    // it between tests, so each test needs file names of its own, and a test with several rows
    // needs a name per row or has to remove its file.
    QTemporaryDir dir_;
};

void DatabaseTest::connectsWithTheGenerationsParameters_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QByteArray>("half"); // 1/2 in the dialect's arithmetic

    QTest::newRow("Varnel 7") << Schema::Varnel7 << "VarnApp.gdb"
                              << "qordba" << 3 << QByteArray("0");
    QTest::newRow("Varnel 8") << Schema::Varnel8 << "VARNEL.FDB"
                              << "SYSDBA" << 3 << QByteArray("0");
    // Schema and user are those of the first row. The fixture call is not told the dialect, so the
    // 0.5 instead of 0 shows that the dialect given to OpenConnection reached the session.
    QTest::newRow("dialect 1") << Schema::Varnel7 << "Dialect1.gdb"
                               << "qordba" << 1 << QByteArray("0.5");
}

void DatabaseTest::connectsWithTheGenerationsParameters() {
    QFETCH(Schema, schema);
    QFETCH(QString, fileName);
    QFETCH(QString, user);
    QFETCH(int, dialect);
    QFETCH(QByteArray, half);
    const QString path =
        createFixtureDatabase(dir_.path(), fileName, schema,
                              {"INSERT INTO Mas_Tax (M_Tax_Code, M_rate) VALUES ('SR', 6)"});

    Database db;
    QList<QByteArray> sent;
    // Set before connecting, so that a statement sent while the connection is being made would
    // show up in the list compared at the end.
    db.setStatementObserver([&sent](const QByteArray& statement) { sent << statement; });
    // The log has to outlive the use of the source it hands out, because the source holds the
    // address of the log and of the answer stored in it.
    PasswordLog asked;
    db.OpenConnection({path, user, dialect}, asked.answer("secret"));
    Transaction tr = db.begin();
    // One entry means the operator was asked exactly once, and for the path and user that were
    // passed in.
    QCOMPARE(asked.calls, QStringList{path + " / " + user});
    QVERIFY(db.connected());

    const QByteArray update = "UPDATE Mas_Tax set M_rate = 0 WHERE M_Tax_Code = 'SR'";
    const QByteArray session = "SELECT CURRENT_USER AS who, 1/2 AS half FROM RDB$DATABASE";
    tr.RunStatement(update);
    const std::unique_ptr<Selection> answerOwned = tr.OpenSelection(session);
    Selection& answer = *answerOwned;
    // The user name is not quoted, so the engine reports it in upper case: qordba comes back as
    // QORDBA. The fields are asked for in upper case for the same reason, as the aliases who and
    // half are unquoted.
    QCOMPARE(answer.text("WHO"), user.toUpper().toUtf8());
    QCOMPARE(answer.text("HALF"), half);
    tr.commit();
    db.Disconnect();
    QVERIFY(!db.connected());
    // A second Disconnect on a closed connection must do nothing, not throw.
    db.Disconnect();
    // The observer hears the two statements word for word and in order. Connecting, committing and
    // counting the selection's rows add no entries.
    QCOMPARE(sent, (QList<QByteArray>{update, session}));
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_rate FROM Mas_Tax"),
             QList<QByteArrayList>{{"0.0000"}});
}

void DatabaseTest::readsNumericsAndCharKeysWhileStatementsRun() {
    const QString path =
        createFixtureDatabase(dir_.path(), "numerics.gdb", Schema::Varnel7, kVarnel7Rows);
    Database db;
    db.OpenConnection({path, "qordba", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();

    const std::unique_ptr<Selection> pricesOwned = tr.OpenSelection(kVarnel7Selection);
    Selection& prices = *pricesOwned;
    // The table holds a fifth row, Z9, which the selection leaves out; it turns up again in the
    // final check.
    QCOMPARE(prices.rowCount(), 4);
    QList<ReadRow> rows;
    // The walk and the updates share one transaction. Each pass changes the very row the selection
    // stands on, and the remaining rows must still be read correctly, so a selection that lost its
    // place on an update would fail here.
    while (!prices.eof()) {
        ReadRow row;
        row.key = prices.text("M_PLULINKID");
        row.level = prices.text("M_LEVEL");
        row.priceText = prices.text("M_PRICE");
        row.price = prices.number("M_PRICE");
        row.discount = prices.number("M_DISCPRICE");
        row.discount2Text = prices.text("M_DISCPRICE2");
        row.discount2 = prices.number("M_DISCPRICE2");
        row.cost = prices.number("M_UNITCOST");
        rows.append(row);
        // Adds 1 in the database's own decimal arithmetic, so each row gets a result that can be
        // told apart: 10.6000 gives 11.6000, and 0.0003 gives 1.0003.
        tr.RunStatement("UPDATE Mas_Stock_Price SET M_SubTotal = M_Price + 1 "
                        "WHERE M_LEVEL = " +
                        quoted(row.level) + "AND M_PLULINKID = " + quoted(row.key));
        prices.next();
    }
    // A field without a value reads as empty text and as the number 0, so only the text tells it
    // from a stored zero, which reads "0.0000". The numbers are compared bit for bit by ReadRow,
    // so a scaled value such as 123.4567 must become the same double the compiler makes of that
    // literal.
    const QList<ReadRow> expected = {
        {"ABC001", "1", "10.6000", 10.6, 9.5, "", 0, 7},
        {"ABC001", "2", "0.0003", 0.0003, 0, "-0.0500", -0.05, 7},
        {"CAF\xE9", "1", "123.4567", 123.4567, 0, "0.0000", 0, 123.4567},
        {"CAF\xE9", "2", "0.6000", 0.6, 0, "", 0, 123.4567},
    };
    QCOMPARE(rows, expected);

    tr.commit();
    // Z9 keeps its null subtotal because the loop never reached it. The other four rows prove that
    // each update hit its own key and level and no other row.
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_PLULINKID, M_LEVEL, M_SubTotal FROM "
                                        "Mas_Stock_Price ORDER BY M_PLULINKID, M_LEVEL"),
             (QList<QByteArrayList>{{"ABC001", "1", "11.6000"},
                                    {"ABC001", "2", "1.0003"},
                                    {"CAF\xE9", "1", "124.4567"},
                                    {"CAF\xE9", "2", "1.6000"},
                                    {"Z9", "1", "<null>"}}));
}

void DatabaseTest::readsDoublesAndVarcharKeysWhileStatementsRun() {
    const QString path =
        createFixtureDatabase(dir_.path(), "doubles.fdb", Schema::Varnel8, kVarnel8Rows);
    Database db;
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();

    const std::unique_ptr<Selection> itemsOwned = tr.OpenSelection(kVarnel8Selection);
    Selection& items = *itemsOwned;
    QCOMPARE(items.rowCount(), 3);
    QList<QByteArrayList> texts;
    QList<QList<double>> numbers;
    while (!items.eof()) {
        texts.append({items.text("M_STOCK_ID"), items.text("M_PRICE"), items.text("M_P1_S1"),
                      items.text("M_UNIT_COST")});
        numbers.append(
            {items.number("M_PRICE"), items.number("M_P1_S1"), items.number("M_UNIT_COST")});
        // The key goes back into the statement exactly as it was read, including the \xE9 byte and
        // the trailing blank of "A0002 ".
        tr.RunStatement("UPDATE Mas_Stock SET M_Tax_Rate = 0 WHERE M_Stock_ID = " +
                        quoted(items.text("M_STOCK_ID")));
        items.next();
    }
    // The rows stand in the selection's order, which is not that of the keys. Doubles are written
    // with as many digits as it takes to read the same value back: 0.1 stays short, while 0.1 +
    // 0.2 needs 0.30000000000000004. The unit cost shows four fixed decimals instead.
    QCOMPARE(texts, (QList<QByteArrayList>{{"A0002 ", "0.1", "-2.25", ""},
                                           {"\xE9t\xE9", "0.30000000000000004", "", "123.4567"},
                                           {"A0001", "10.6", "1e+20", "7.0000"}}));
    // 0.1 + 0.2 is computed in doubles and differs from 0.3 in its last bits. A fuzzy comparison
    // would accept either one; this one accepts only the exact sum. The empty texts above read as
    // 0 here.
    QVERIFY(exactlyEqual(numbers, {{0.1, -2.25, 0}, {0.1 + 0.2, 0, 123.4567}, {10.6, 1e20, 7}}));

    tr.commit();
    // B0001 is not part of the selection, so its rate stays null while the three rows walked over
    // are set to 0.
    QCOMPARE(queryFixtureDatabase(
                 path, "SELECT M_STOCK_ID, M_Tax_Rate FROM Mas_Stock ORDER BY M_STOCK_ID"),
             (QList<QByteArrayList>{{"A0001", "0.0000"},
                                    {"A0002 ", "0.0000"},
                                    {"B0001", "<null>"},
                                    {"\xE9t\xE9", "0.0000"}}));
}

void DatabaseTest::findsFieldsByNameIgnoringCase() {
    const QString path =
        createFixtureDatabase(dir_.path(), "names.gdb", Schema::Varnel7,
                              {"INSERT INTO Mas_Tax VALUES ('SR', ' 12.5', 6, 'abc')"});
    Database db;
    db.OpenConnection({path, "qordba", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();

    // The quoted alias keeps its mixed case and its blank, while the unquoted names are folded to
    // upper case by the engine. Lookups must find both kinds however the caller spells them.
    const std::unique_ptr<Selection> taxOwned = tr.OpenSelection(
        "SELECT M_Tax_Code, M_Desc, M_Status AS \"Quoted Name\", M_rate FROM Mas_Tax");
    Selection& tax = *taxOwned;
    QCOMPARE(tax.text("m_tax_code"), QByteArray("SR"));
    QCOMPARE(tax.text("M_TAX_CODE"), QByteArray("SR"));
    QCOMPARE(tax.text("quoted name"), QByteArray("abc"));
    // Text read as a decimal number; a text that holds none is no silent 0.
    QCOMPARE(tax.number("M_DESC"), 12.5);
    // A numeric column and a text column go through the same number() call; the leading blank in '
    // 12.5' does no harm.
    QCOMPARE(tax.number("m_Rate"), 6.0);
    // QFAIL returns from the test, so a call that doesn't throw counts as a failure. The message
    // gives the name as the selection has it, 'Quoted Name', not as it was asked for.
    try {
        tax.number("QUOTED NAME");
        QFAIL("a text that is no number was read as one");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), QString("Field 'Quoted Name' holds no number: 'abc'"));
    }
    // Here there is no field to take a name from, so the message repeats the caller's spelling.
    try {
        tax.text("M_PRICE");
        QFAIL("an unknown field was read");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), QString("Field 'M_PRICE' not found"));
    }
}

void DatabaseTest::emptySelection() {
    const QString path = createFixtureDatabase(dir_.path(), "empty.fdb", Schema::Varnel8);
    Database db;
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();

    const std::unique_ptr<Selection> itemsOwned = tr.OpenSelection(kVarnel8Selection);
    Selection& items = *itemsOwned;
    // With no rows the selection starts at its end. Reading a field then throws, so a missing row
    // can't be mistaken for a field without a value, which reads as empty text.
    QVERIFY(items.eof());
    QCOMPARE(items.rowCount(), 0);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.text("M_STOCK_ID"));
}

void DatabaseTest::preparedStatementReturnsWhatItChanged() {
    const QString path =
        createFixtureDatabase(dir_.path(), "prepared.fdb", Schema::Varnel8, kVarnel8Rows);
    Database db;
    QList<QByteArray> sent;
    db.setStatementObserver([&sent](const QByteArray& statement) { sent << statement; });
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();

    const std::unique_ptr<Selection> itemsOwned = tr.OpenSelection(kVarnel8Selection);
    Selection& items = *itemsOwned;
    const std::unique_ptr<PreparedStatement> updateOwned =
        tr.Prepare("UPDATE Mas_Stock SET M_Price = ?, M_Tax_Rate = ?, M_Desc = ? "
                   "WHERE M_STOCK_ID = ? RETURNING OLD.M_Price, NEW.M_Price, "
                   "OLD.M_Tax_Rate, NEW.M_Tax_Rate, NEW.M_Desc");
    PreparedStatement& update = *updateOwned;
    // Nothing has been executed yet, so there is no returned row to read from.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, update.returned(0));
    QList<QByteArrayList> returned;
    while (!items.eof()) {
        const QByteArray key = items.text("M_STOCK_ID");
        // The result is the number of rows changed, one per key. Values are bound, not written
        // into the SQL, so x'y needs no doubled apostrophe. The row A0001 gets a null instead of a
        // text to cover that case as well.
        QCOMPARE(update.execute({SqlValue::number("2.5"), SqlValue::number("6"),
                                 key == "A0001" ? SqlValue::null() : SqlValue::text("x'y"),
                                 SqlValue::text(key)}),
                 std::uint64_t(1));
        QByteArrayList row;
        // Returned fields are numbered from 0 in the order of the RETURNING list, which has five
        // entries. The null check comes first, so that a null can be told from an empty text.
        for (unsigned field = 0; field < 5; ++field)
            row << (update.returnedNull(field) ? "<null>" : update.returned(field));
        returned << row;
        items.next();
    }
    // OLD and NEW show the row before and after the same update: the price goes from 0.1 to 2.5
    // and the rate from null to 6.0000.
    QCOMPARE(returned,
             (QList<QByteArrayList>{{"0.1", "2.5", "<null>", "6.0000", "x'y"},
                                    {"0.30000000000000004", "2.5", "<null>", "6.0000", "x'y"},
                                    {"10.6", "2.5", "<null>", "6.0000", "<null>"}}));
    // No row under the key: nothing changed, and nothing returned.
    QCOMPARE(update.execute({SqlValue::number("1"), SqlValue::number("1"), SqlValue::null(),
                             SqlValue::text("NONE")}),
             std::uint64_t(0));
    // The previous execution returned values; they must not linger after one that matched no row.
    QVERIFY(update.returnedNull(0));
    // The statement has four parameters, and one value is too few. This throws instead of leaving
    // the rest unset, and the final query shows that it changed nothing.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, update.execute({SqlValue::number("1")}));
    // The valid fields are 0 to 4, so 5 is the first one out of range.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, update.returned(5));
    tr.commit();
    // Bound values travel as values: the observer hears only the statements sent as text.
    QCOMPARE(sent, QList<QByteArray>{kVarnel8Selection});
    // B0001 keeps its price of 5 and its nulls, as neither the loop nor the failed calls touched
    // it.
    QCOMPARE(queryFixtureDatabase(
                 path, "SELECT M_STOCK_ID, M_Price, M_Tax_Rate, M_Desc FROM Mas_Stock ORDER BY 1"),
             (QList<QByteArrayList>{{"A0001", "2.5", "6.0000", "<null>"},
                                    {"A0002 ", "2.5", "6.0000", "x'y"},
                                    {"B0001", "5", "<null>", "<null>"},
                                    {"\xE9t\xE9", "2.5", "6.0000", "x'y"}}));
}

void DatabaseTest::preparedStatementEndsWithTheTransaction() {
    const QString path =
        createFixtureDatabase(dir_.path(), "prepared-end.fdb", Schema::Varnel8, kVarnel8Rows);
    Database db;
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();
    const QByteArray sql = "UPDATE Mas_Stock SET M_Desc = ? WHERE M_STOCK_ID = 'B0001'";
    const std::vector<SqlValue> values = {SqlValue::text("z")};

    // Statements run and other statements are prepared beside it: none closes another.
    std::unique_ptr<PreparedStatement> update = tr.Prepare(sql);
    tr.RunStatement("UPDATE Mas_Stock SET M_Tax_Rate = 1 WHERE M_STOCK_ID = 'B0001'");
    QCOMPARE(update->execute(values), std::uint64_t(1));
    // This statement lives only until the end of the line. It changes all four rows, so it also
    // replaces the rate of 1 set on B0001 just before.
    QCOMPARE(tr.Prepare("UPDATE Mas_Stock SET M_Tax_Rate = 3")->execute({}), std::uint64_t(4));
    // The first statement must still work after the other one has been executed and destroyed.
    QCOMPARE(update->execute(values), std::uint64_t(1));
    tr.commit();
    // Committing ends the statement although its owner still holds it: using it throws. The ended
    // transaction refuses to prepare new ones too.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, update->execute(values));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, tr.Prepare(sql));
    Transaction next = db.begin();
    // The unknown table is reported by Prepare itself, before any values are bound. Only the start
    // of the message is compared.
    try {
        next.Prepare("UPDATE Nothing SET M_Desc = ?");
        QFAIL("an unknown table was prepared");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().startsWith("Dynamic SQL Error\n-SQL error code = -204\n"),
                 qPrintable(error.message()));
    }
    // "z" comes from the prepared statement, and 3.0000 from the later of the two rate updates.
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_Desc, M_Tax_Rate FROM Mas_Stock WHERE "
                                        "M_STOCK_ID = 'B0001'"),
             (QList<QByteArrayList>{{"z", "3.0000"}}));
    // Its owner may let go of it after the database is gone.
    update = next.Prepare(sql);
    db.Disconnect();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, update->execute(values));
}

void DatabaseTest::tellsRouteNameAndFingerprint() {
    const QString path = createFixtureDatabase(dir_.path(), "print.fdb", Schema::Varnel8);
    const QString other = createFixtureDatabase(dir_.path(), "other.fdb", Schema::Varnel8);
    const QString copy = dir_.filePath("copy.fdb");
    // Copied before this test opens a connection to the file, so the copy holds the database just
    // as it was created.
    QVERIFY(QFile::copy(path, copy));
    // Uses a Database of its own for each call, so every fingerprint is read through a new
    // connection and not remembered from an earlier one.
    const auto fingerprintOf = [](const QString& file) {
        Database db;
        db.OpenConnection({file, "SYSDBA", 3}, PasswordLog().answer("secret"));
        Transaction tr = db.begin();
        return db.fingerprint();
    };

    Database db;
    // Before connecting, the route is an empty string, while the fingerprint throws because there
    // is no database to read it from.
    QCOMPARE(db.route(), QString());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.fingerprint());
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();
    QCOMPARE(db.route(), QString("embedded"));
    QCOMPARE(db.attachedName(), path);
    const QString fingerprint = db.fingerprint();
    // The time carries four decimals of a second. They matter below, where two files made one
    // right after the other have to differ.
    QVERIFY2(QRegularExpression("^created \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{4}, "
                                "page size \\d+$")
                 .match(fingerprint)
                 .hasMatch(),
             qPrintable(fingerprint));
    db.Disconnect();
    QCOMPARE(fingerprintOf(path), fingerprint);
    // A file copied as it is carries the same header: the fingerprint names the database as
    // created, not the file it lies in.
    QCOMPARE(fingerprintOf(copy), fingerprint);
    // Both files have the same schema and were created the same way, so the difference has to come
    // from the moment of creation.
    QVERIFY(fingerprintOf(other) != fingerprint);
}

void DatabaseTest::selectionStaysOpenUntilTheTransactionEnds() {
    const QString path =
        createFixtureDatabase(dir_.path(), "close.fdb", Schema::Varnel8, kVarnel8Rows);
    Database db;
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();

    const std::unique_ptr<Selection> items = tr.OpenSelection(kVarnel8Selection);
    tr.RunStatement("UPDATE Mas_Stock SET M_Desc = 'x'");
    // The same SQL is opened a second time while the first selection is still open. Each must keep
    // a position of its own, and the updates around them must close neither; both still stand on
    // the first row.
    const std::unique_ptr<Selection> again = tr.OpenSelection(kVarnel8Selection);
    tr.RunStatement("UPDATE Mas_Stock SET M_Desc = 'y'");
    QVERIFY(!items->eof());
    QCOMPARE(items->text("M_STOCK_ID"), QByteArray("A0002 "));
    QCOMPARE(again->text("M_STOCK_ID"), QByteArray("A0002 "));
    tr.commit();
    // After the commit the open selections report their end instead of throwing, so a loop over
    // eof() simply stops.
    QVERIFY(items->eof());
    QVERIFY(again->eof());

    // Held by pointer so that the Database can be destroyed while its transaction and selection
    // are still in scope. Both handles must then answer as ended, without reaching into the
    // destroyed object.
    auto outliving = std::make_unique<Database>();
    outliving->OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction outlived = outliving->begin();
    const std::unique_ptr<Selection> last = outlived.OpenSelection(kVarnel8Selection);
    outliving.reset();
    QVERIFY(last->eof());
    QVERIFY(!outlived.active());
}

void DatabaseTest::runEnds_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("rateAfterwards");

    // Only an explicit commit keeps the rate of 0. The other ways to end a run must bring back the
    // 6 stored by the fixture.
    QTest::newRow("commit") << "commit" << QByteArray("0.0000");
    QTest::newRow("rollback") << "rollback" << QByteArray("6.0000");
    QTest::newRow("Disconnect without commit") << "disconnect" << QByteArray("6.0000");
    QTest::newRow("reconnect without commit") << "reconnect" << QByteArray("6.0000");
    QTest::newRow("destroyed without commit") << "destroy" << QByteArray("6.0000");
    QTest::newRow("transaction let go of without commit")
        << "transaction gone" << QByteArray("6.0000");
}

void DatabaseTest::runEnds() {
    QFETCH(QString, end);
    QFETCH(QByteArray, rateAfterwards);
    const QString path =
        createFixtureDatabase(dir_.path(), "end-" + end + ".fdb", Schema::Varnel8,
                              {"INSERT INTO Mas_Tax (M_TAX_Code, M_rate) VALUES ('SR', 6)",
                               "INSERT INTO Mas_Tax_Group (M_Code, M_rate) VALUES ('SR', 6)"});
    const QList<QByteArrayList> before = {{"6.0000", "6.0000"}};
    const QByteArray rates = "SELECT t.M_rate, g.M_rate FROM Mas_Tax t, Mas_Tax_Group g";

    // The unique_ptr and the optional let the branches below destroy the connection or the
    // transaction separately, in the middle of the test.
    auto db = std::make_unique<Database>();
    db->OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    std::optional<Transaction> tr = db->begin();
    tr->RunStatement("UPDATE Mas_Tax set M_rate = 0 WHERE M_TAX_Code = 'SR'");
    // Two tables are changed so that a run kept only in part would show up as two different rates.
    tr->RunStatement("UPDATE Mas_Tax_Group set M_rate = 0 WHERE M_Code = 'SR'");
    // The changes are not committed yet, so a reader outside the transaction still sees the old
    // rates.
    QCOMPARE(queryFixtureDatabase(path, rates), before);

    if (end == "commit")
        tr->commit();
    else if (end == "rollback")
        tr->rollback();
    else if (end == "disconnect")
        db->Disconnect();
    else if (end == "reconnect")
        db->OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    else if (end == "transaction gone")
        tr = std::nullopt;
    else
        db.reset();
    // Both rates must match: either both updates were kept or neither was.
    QCOMPARE(queryFixtureDatabase(path, rates),
             (QList<QByteArrayList>{{rateAfterwards, rateAfterwards}}));

    // The transaction is over, whatever ended it; what comes after starts one of its own.
    if (tr) {
        // Skipped only where the test let go of the transaction itself. In the other cases the
        // handle is still there, even after its Database was destroyed, and has to refuse further
        // work.
        QVERIFY(!tr->active());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, tr->RunStatement("UPDATE Mas_Tax set M_rate = 7"));
    }
    // Holds after commit, rollback, reconnect and the dropped transaction. The 8 stored here also
    // shows that the ended transaction left no lock on the row.
    if (db && db->connected()) {
        Transaction next = db->begin();
        next.RunStatement("UPDATE Mas_Tax set M_rate = 8");
        next.commit();
        QCOMPARE(queryFixtureDatabase(path, "SELECT M_rate FROM Mas_Tax"),
                 QList<QByteArrayList>{{"8.0000"}});
    }
}

void DatabaseTest::transactionParameters() {
    // The leading :: is needed because inside the class the plain name means this test slot, not
    // the function under test.
    const std::string block = ::transactionParameters({});
    QVERIFY(!block.empty());
    QCOMPARE(static_cast<unsigned char>(block[0]), static_cast<unsigned char>(isc_tpb_version3));
    QStringList parameters;
    // Byte 0 is the version, so the tags start at 1. Most tags stand alone; the lock timeout is
    // followed by a length byte and a value of that many bytes.
    for (std::size_t at = 1; at < block.size(); ++at) {
        const auto tag = static_cast<unsigned char>(block[at]);
        switch (tag) {
        case isc_tpb_read_committed:
            parameters << "read committed";
            break;
        case isc_tpb_rec_version:
            parameters << "record version";
            break;
        case isc_tpb_write:
            parameters << "write";
            break;
        case isc_tpb_wait:
            parameters << "wait";
            break;
        case isc_tpb_lock_timeout: {
            // Both checks come before the bytes are read, so a block cut short fails the test
            // instead of being read past its end.
            QVERIFY(at + 1 < block.size());
            const auto length = static_cast<unsigned char>(block[at + 1]);
            QVERIFY(at + 1 + length < block.size());
            // The value is stored with its lowest byte first, so the loop runs from the last byte
            // down. The bytes 10, 0, 0, 0 give 10.
            qint64 seconds = 0;
            for (unsigned byte = length; byte > 0; --byte)
                seconds = seconds << 8 | static_cast<unsigned char>(block[at + 1 + byte]);
            parameters << QString("lock timeout %1 s").arg(seconds);
            // Moves to the last byte of the value, and the loop's ++at then goes on to the next
            // tag. With a length of 4, that is 5 here plus 1, six bytes after the timeout tag.
            at += 1 + length;
            break;
        }
        // An unexpected tag is listed by its number, so the comparison below fails and shows which
        // one it was.
        default:
            parameters << QString("tag %1").arg(tag);
        }
    }
    QCOMPARE(parameters, (QStringList{"read committed", "record version", "write", "wait",
                                      "lock timeout 10 s"}));
}

void DatabaseTest::rowHeldByAnotherConnectionIsALockConflict_data() {
    QTest::addColumn<bool>("prepared");
    QTest::newRow("statement text") << false;
    QTest::newRow("prepared statement") << true;
}

void DatabaseTest::rowHeldByAnotherConnectionIsALockConflict() {
    QFETCH(bool, prepared);
    const QString path = createFixtureDatabase(
        dir_.path(), prepared ? "lock-prepared.fdb" : "lock.fdb", Schema::Varnel8,
        {"INSERT INTO Mas_Tax (M_TAX_Code, M_rate) VALUES ('SR', 6)"});
    Database backOffice;
    backOffice.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction held = backOffice.begin();
    // Changes another column than the update below. The conflict arises all the same, because the
    // engine locks whole rows, and the row stays held until this transaction ends.
    held.RunStatement("UPDATE Mas_Tax set M_Desc = 'held'");

    Database tool;
    tool.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = tool.begin();
    const QByteArray update = "UPDATE Mas_Tax set M_rate = 0 WHERE M_TAX_Code = 'SR'";
    // Prepared before the clock starts, so that only the execution is timed. In the statement text
    // case the pointer stays null, which selects the branch below.
    const std::unique_ptr<PreparedStatement> statement =
        prepared ? tr.Prepare("UPDATE Mas_Tax set M_rate = ? WHERE M_TAX_Code = ?") : nullptr;
    QElapsedTimer waited;
    waited.start();
    try {
        if (statement)
            statement->execute({SqlValue::number("0"), SqlValue::text("SR")});
        else
            tr.RunStatement(update);
        QFAIL("the held row was updated");
    } catch (const DatabaseError& error) {
        // The message ends in a transaction number that differs from run to run, so only the part
        // before it is compared.
        QVERIFY2(error.message().startsWith("deadlock\n-update conflicts with concurrent update\n"
                                            "-concurrent transaction number is "),
                 qPrintable(error.message()));
    }
    // The update waited for the row, about the 10 seconds of its lock timeout: not at all
    // would be a conflict at once, for ever a hang.
    QVERIFY2(waited.elapsed() >= 8000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(waited.elapsed() < 60000);

    // Once the holder gives up the row, the same transaction can repeat its update: the conflict
    // failed one statement, not the whole run. The null M_Desc at the end shows that the holder's
    // change was undone.
    held.rollback();
    tr.RunStatement(update);
    tr.commit();
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_Desc, M_rate FROM Mas_Tax"),
             (QList<QByteArrayList>{{"<null>", "0.0000"}}));
}

void DatabaseTest::connectionFailures_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents"); // none: no such file
    QTest::addColumn<bool>("cancelPrompt");
    QTest::addColumn<QString>("message"); // %1: the file's path

    QTest::newRow("missing file") << "missing.fdb" << QByteArray() << false
                                  << "I/O error during \"open\" operation for file \"%1\"\n"
                                     "-Error while trying to open file\n-No such file or directory";
    // Fills 64 KiB by formula, so the junk is the same on every run. The i / 13 term keeps the
    // pattern from repeating every 256 bytes. The largest product, 65535 * 7919, is about 519
    // million and still fits an int.
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    QTest::newRow("corrupt file") << "corrupt.fdb" << noise << false
                                  << "file %1 is not a valid database";
    QTest::newRow("password prompt cancelled")
        << "cancelled.fdb" << QByteArray() << true << "Login cancelled";
}

void DatabaseTest::connectionFailures() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(bool, cancelPrompt);
    QFETCH(QString, message);
    QString path = dir_.filePath(fileName);
    // Sets up three situations: a real database for the cancelled prompt, so that nothing but the
    // cancelling can fail; a file of junk when contents are given; and otherwise no file at all.
    if (cancelPrompt) {
        path = createFixtureDatabase(dir_.path(), fileName, Schema::Varnel8);
    } else if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    Database db;
    PasswordLog asked;
    // Connecting and beginning are both inside the try, so the test accepts the failure from
    // either step.
    try {
        db.OpenConnection({path, "SYSDBA", 3},
                          cancelPrompt ? asked.cancel() : asked.answer("secret"));
        Transaction tr = db.begin();
        QFAIL("connected");
    } catch (const DatabaseError& error) {
        // arg() warns when a string has no place marker, so the path is filled in only where the
        // message has one.
        QCOMPARE(error.message(), message.contains("%1") ? message.arg(path) : message);
    }
    // The operator is asked once in each case, even when the file is missing, and is not asked
    // again after the failure.
    QCOMPARE(asked.calls.size(), 1);
    QVERIFY(!db.connected());
}

void DatabaseTest::statementFailures_data() {
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown table") << false << QByteArray("UPDATE Nothing SET M_rate = 0")
                                   << "Dynamic SQL Error\n-SQL error code = -204\n"
                                      "-Table unknown\n-NOTHING\n-At line 1, column 8";
    // The position is the selection's own, not that of the row count around it.
    QTest::newRow("unknown column in a selection")
        << true << QByteArray("SELECT M_Nothing FROM Mas_Tax")
        << "Dynamic SQL Error\n-SQL error code = -206\n-Column unknown\n-M_NOTHING\n"
           "-At line 1, column 8";
    // The WHERE clause lacks a name before its first =, which is the 43rd character of the
    // statement and the position the engine reports.
    QTest::newRow("empty column name") << false
                                       << QByteArray("UPDATE Mas_Stock SET M_Tax_Rate = 0 WHERE "
                                                     "='T' AND M_TAX_INCLUSIVE = 'F'")
                                       << "Dynamic SQL Error\n-SQL error code = -104\n"
                                          "-Token unknown - line 1, column 43\n-=";
}

void DatabaseTest::statementFailures() {
    QFETCH(bool, selection);
    QFETCH(QByteArray, statement);
    QFETCH(QString, message);
    const QString path = createFixtureDatabase(dir_.path(), "statements.fdb", Schema::Varnel8);

    Database db;
    // Without a connection there is nothing to begin a transaction on, so this throws.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.begin());
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
    Transaction tr = db.begin();
    try {
        if (selection)
            tr.OpenSelection(statement);
        else
            tr.RunStatement(statement);
        QFAIL("the statement ran");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), message);
    }
    // The transaction goes on after a failed statement.
    tr.RunStatement("INSERT INTO Mas_Tax (M_TAX_Code) VALUES ('X')");
    // The commit must keep the insert made after the failure; the X read back proves it.
    tr.commit();
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_TAX_Code FROM Mas_Tax"),
             QList<QByteArrayList>{{"X"}});
    // The rows of this test share one file name, so each run removes its file before the next
    // creates it again.
    QFile::remove(path);
}

void DatabaseTest::opensEmbeddedWhenNoServerListens() {
    const QString path = createFixtureDatabase(dir_.path(), "refused.fdb", Schema::Varnel8);
    const QByteArray nobody = "localhost/" + QByteArray::number(unusedPort());
    // The login stores only the address of the password, so this variable has to outlive both
    // attach calls.
    const Secret password = secretOf("secret");
    fb::Login login;
    login.user = "SYSDBA";
    login.password = &password;

    // Shows first that the server route really fails for this address. The embedded route checked
    // below is then the fallback and not a server that happened to answer.
    QVERIFY_THROWS_EXCEPTION(fb::Error,
                             fb::attachThroughServer(QFile::encodeName(path), login, nobody));
    fb::Attachment attachment = fb::attachLocal(QFile::encodeName(path), login, nobody);
    QVERIFY(attachment.route() == fb::Route::Embedded);
}

void DatabaseTest::createsEmptyDatabaseFiles() {
    const QString path = dir_.filePath("new.fdb");
    createDatabaseFile(path);
    // A new file has no default character set, uses SQL dialect 3 and holds no tables of its own;
    // the system flag of 0 leaves out the engine's tables.
    QCOMPARE(queryFixtureDatabase(path, "SELECT RDB$CHARACTER_SET_NAME, MON$SQL_DIALECT, "
                                        "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                        "RDB$SYSTEM_FLAG = 0) FROM RDB$DATABASE, MON$DATABASE"),
             (QList<QByteArrayList>{{"NONE", "3", "0"}}));
    // An existing file must not be replaced: the second call for the same path throws.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, createDatabaseFile(path));
}

// Runs the slots under a core application without a GUI, so no display is needed. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DatabaseTest)
#include "test_database.moc"
