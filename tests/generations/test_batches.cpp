// Rows written in batches store what the row statement stores row by row, to the bit, and
// the batch tells of each row what the row statement tells: the values before and after, or
// the failure, with the very message the row statement fails with.
//
// Each comparison runs the two roads on copies of one database file and compares the whole
// tables afterwards (read as the database layer reads a field as text, so equal texts are
// equal bits).

#include "common/failure.h"
#include "database/database.h"
#include "generations/generation.h"
#include "generations/statements.h"
#include "pricing/numbertext.h"
#include "runs/rows/batchwriter.h"
#include "tests/database/databasetesthelpers.h"
#include "tests/fixtures/fixturedb.h"
#include "tests/generations/hardvalues.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Row {
    QByteArray key;
    std::vector<SqlValue> values;
};

// What a road told: each row's failure by key, and the RETURNING values of each row written.
struct Outcome {
    QMap<QByteArray, QString> failures;
    QList<QByteArrayList> returned;
    int blocks = 0;
    int told = 0;
};

QString copyOf(const QString& path, const QString& name) {
    const QString copy = QFileInfo(path).dir().filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        qFatal("cannot copy %s", qPrintable(path));
    return copy;
}

void openDatabase(Database& db, const QString& path, const Generation& generation) {
    db.OpenConnection({path, generation.dbUser, generation.sqlDialect},
                      PasswordLog().answer("secret"));
}

statements::RowUpdate updateOf(const RowStatement& shape) {
    return {shape.table, shape.writtenColumns, shape.keyParameters, {}};
}

QStringList listed(const QMap<QByteArray, QString>& failures) {
    QStringList lines;
    for (auto it = failures.begin(); it != failures.end(); ++it)
        lines << QString::fromLatin1(it.key()) + ": " + it.value();
    return lines;
}

QByteArrayList texts(const std::vector<StoredValue>& values) {
    QByteArrayList result;
    for (const StoredValue& value : values)
        result << (value.null ? QByteArray("<null>") : value.text);
    return result;
}

// Row by row through the prepared row statement, going on after a row that fails.
Outcome rowByRow(const QString& path, const Generation& generation, const QList<Row>& rows) {
    Outcome outcome;
    Database db;
    openDatabase(db, path, generation);
    Transaction tr = db.begin();
    const RowStatement shape = generation.preparedRow();
    const std::unique_ptr<PreparedStatement> prepared = tr.Prepare(shape.text);
    PreparedStatement& statement = *prepared;
    for (const Row& row : rows) {
        try {
            if (statement.execute(row.values) != 1) {
                outcome.failures[row.key] = QStringLiteral("no row changed");
                continue;
            }
            std::vector<StoredValue> returned;
            for (unsigned field = 0; field < 2u * shape.writtenColumns.size(); ++field)
                returned.push_back(statement.returnedNull(field)
                                       ? StoredValue()
                                       : StoredValue::of(statement.returned(field)));
            outcome.returned << texts(returned);
        } catch (const DatabaseError& error) {
            outcome.failures[row.key] = error.message();
        }
    }
    tr.commit();
    return outcome;
}

// In batches, up to the first row that fails; the writes are then rolled back, as a run
// does. `told` counts the rows told before it.
Outcome batched(Database& db, const Generation& generation, const QList<Row>& rows) {
    Outcome outcome;
    const RowStatement shape = generation.preparedRow();
    Transaction tr = db.begin();
    BatchWriter writer(tr, shape.text, updateOf(shape), [&](const BatchWriter::Written& written) {
        if (written.changed != 1)
            outcome.failures[rows[outcome.told].key] = QStringLiteral("no row changed");
        else
            outcome.returned << texts(written.returned);
        ++outcome.told;
    });
    try {
        for (const Row& row : rows)
            writer.add(row.values);
        writer.flush();
        tr.commit();
    } catch (const DatabaseError& error) {
        outcome.failures[outcome.told < rows.size() ? rows[outcome.told].key : "<commit>"] =
            error.message();
        tr.rollback();
    }
    outcome.blocks = writer.blocksWritten();
    return outcome;
}

Outcome batched(const QString& path, const Generation& generation, const QList<Row>& rows) {
    Database db;
    openDatabase(db, path, generation);
    return batched(db, generation, rows);
}

int batchRowsOf(const QString& path, const Generation& generation) {
    Database db;
    openDatabase(db, path, generation);
    Transaction tr = db.begin();
    const RowStatement shape = generation.preparedRow();
    return BatchWriter(tr, shape.text, updateOf(shape), [](const BatchWriter::Written&) {})
        .batchRows();
}

} // namespace

class BatchesTest : public QObject {
    Q_OBJECT

  private slots:
    void batchesStoreWhatRowStatementsStore_data();
    void batchesStoreWhatRowStatementsStore();
    void parameterTypesKeepTheStorage();

  private:
    QTemporaryDir dir_;
};

void BatchesTest::batchesStoreWhatRowStatementsStore_data() {
    QTest::addColumn<bool>("varnel7");
    // Rows: batches * k + extra of those every column takes, or all of them when -1, and
    // then each value no column takes in a batch of its own.
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("refused"); // the middle row is refused by the back office
    for (const bool varnel7 : {true, false}) {
        const QByteArray name = varnel7 ? "Varnel 7, " : "Varnel 8, ";
        QTest::newRow(name + "every hard value in every column") << varnel7 << -1 << 0 << false;
        QTest::newRow(name + "1 row") << varnel7 << 0 << 1 << false;
        QTest::newRow(name + "k - 1 rows") << varnel7 << 1 << -1 << false;
        QTest::newRow(name + "k rows") << varnel7 << 1 << 0 << false;
        QTest::newRow(name + "k + 1 rows") << varnel7 << 1 << 1 << false;
        QTest::newRow(name + "2k + 1 rows, one refused") << varnel7 << 2 << 1 << true;
    }
}

void BatchesTest::batchesStoreWhatRowStatementsStore() {
    QFETCH(bool, varnel7);
    QFETCH(int, batches);
    QFETCH(int, extra);
    QFETCH(bool, refused);
    const Generation& generation = varnel7 ? varnel7Generation() : varnel8Generation();
    const int fields = varnel7 ? kPriceRowFields : kItemFields;

    // Every hard value in every written column, one row each, the other columns at 1; and a
    // row the back office refuses by a trigger of its own.
    QList<QByteArray> statements = {
        "CREATE EXCEPTION refused 'refused by the back office'",
        "GRANT USAGE ON EXCEPTION refused TO PUBLIC",
        "CREATE TRIGGER refuse FOR " +
            QByteArray(varnel7 ? "Mas_Stock_Price BEFORE UPDATE AS BEGIN IF (new.M_PLULINKID"
                               : "Mas_Stock BEFORE UPDATE AS BEGIN IF (new.M_STOCK_ID") +
            " = 'REFUSED') THEN EXCEPTION refused; END"};
    QList<Row> rows;
    Row refusedRow;
    for (int field = 0; field <= fields; ++field) {
        for (int value = 0; value < kHardValues.size(); ++value) {
            Row row;
            row.key = field == fields
                          ? QByteArray("REFUSED")
                          : "K" + QByteArray::number(field) + "-" + QByteArray::number(value);
            const long double hard = field == fields ? 1 : kHardValues[value].second;
            const int column = field == fields ? 0 : field;
            if (varnel7) {
                statements << "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL) VALUES ('" +
                                  row.key + "', 3)";
                statements::v7PriceRowValues(-7, priceRowWith(column, hard), "3", row.key,
                                             row.values);
            } else {
                statements << "INSERT INTO Mas_Stock (M_STOCK_ID) VALUES ('" + row.key + "')";
                statements::v8ItemValues(-7, itemWith(column, hard), row.key, row.values);
            }
            if (field == fields) {
                refusedRow = row;
                break;
            }
            rows << row;
        }
    }
    static int run = 0;
    const QString path =
        createFixtureDatabase(dir_.path(), QString("batches%1.fdb").arg(++run),
                              varnel7 ? Schema::Varnel7 : Schema::Varnel8, statements);
    const QString oneByOnePath = copyOf(path, "rows-" + QFileInfo(path).fileName());
    const QString batchedPath = copyOf(path, "batched-" + QFileInfo(path).fileName());
    const int k = batchRowsOf(path, generation);
    QVERIFY2(k >= 50, qPrintable(QString::number(k)));

    // Rows every column takes, so that whole batches go through their blocks; every value
    // no column takes goes to a batch of its own, in its middle.
    const Outcome probe = rowByRow(copyOf(path, "probe.fdb"), generation, rows);
    QList<Row> taken;
    QList<Row> failing;
    for (const Row& row : rows)
        (probe.failures.contains(row.key) ? failing : taken) << row;
    if (batches >= 0) {
        taken = taken.mid(0, batches * k + extra);
        QCOMPARE(taken.size(), batches * k + extra);
    }
    const int refusedAt = k + k / 2;
    if (refused)
        taken.insert(refusedAt, refusedRow);

    const Outcome oneByOne = rowByRow(oneByOnePath, generation, taken);
    const Outcome inBatches = batched(batchedPath, generation, taken);
    const QByteArray table = varnel7 ? "SELECT * FROM Mas_Stock_Price ORDER BY M_PLULINKID"
                                     : "SELECT * FROM Mas_Stock ORDER BY M_STOCK_ID";
    const int n = static_cast<int>(taken.size());
    if (refused) {
        // The run fails with the message the row gives on its own, after the rows before it,
        // and leaves the database as it was.
        QCOMPARE(oneByOne.failures.keys(), QByteArrayList{"REFUSED"});
        QVERIFY2(oneByOne.failures.value("REFUSED").contains("refused by the back office"),
                 qPrintable(oneByOne.failures.value("REFUSED")));
        QCOMPARE(listed(inBatches.failures), listed(oneByOne.failures));
        QCOMPARE(inBatches.told, refusedAt);
        QCOMPARE(inBatches.blocks, 1);
        QCOMPARE(queryFixtureDatabase(batchedPath, table), queryFixtureDatabase(path, table));
        return;
    }
    QVERIFY(oneByOne.failures.isEmpty());
    QCOMPARE(listed(inBatches.failures), listed(oneByOne.failures));
    QCOMPARE(inBatches.told, n);
    QCOMPARE(inBatches.returned, oneByOne.returned);
    QCOMPARE(queryFixtureDatabase(batchedPath, table), queryFixtureDatabase(oneByOnePath, table));
    // Not a vacuous agreement: values were written, through the blocks.
    QVERIFY(queryFixtureDatabase(path, table) != queryFixtureDatabase(batchedPath, table));
    QCOMPARE(inBatches.blocks, (n + k - 1) / k);
    if (batches >= 0)
        return;

    QVERIFY(failing.size() > fields);
    Database db;
    openDatabase(db, copyOf(path, "failing.fdb"), generation);
    for (const Row& row : failing) {
        QList<Row> batch = taken.mid(0, k - 1);
        batch.insert(k / 2, row);
        const Outcome outcome = batched(db, generation, batch);
        QCOMPARE(listed(outcome.failures),
                 QStringList{QString::fromLatin1(row.key) + ": " + probe.failures[row.key]});
        QCOMPARE(outcome.told, k / 2);
    }
}

// Every storage a number column can have is declared as the same storage, and a block
// declared so stores what the row statement stores, for every hard value in every column.
void BatchesTest::parameterTypesKeepTheStorage() {
    QList<QByteArray> statements = {
        "CREATE TABLE Kinds (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, N4 NUMERIC(4,2), "
        "N9 NUMERIC(9,3), N15 NUMERIC(15,4), D DOUBLE PRECISION, F FLOAT, C CHAR(5), "
        "V VARCHAR(8))"};
    for (int id = 0; id < kHardValues.size(); ++id)
        statements << "INSERT INTO Kinds (ID) VALUES (" + QByteArray::number(id) + ")";
    const QString path =
        createFixtureDatabase(dir_.path(), "kinds.fdb", Schema::Varnel8, statements);
    const QByteArrayList set = {"S", "N4", "N9", "N15", "D", "F", "C", "V"};
    QByteArray text = "UPDATE Kinds SET ";
    for (const QByteArray& column : set)
        text += (column == set.front() ? "" : ", ") + column + " = ?";
    text += " WHERE ID = ? RETURNING ";
    for (const QByteArray& column : set)
        text += (column == set.front() ? "" : ", ") + ("OLD." + column) + ", NEW." + column;
    {
        Database db;
        db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer("secret"));
        Transaction tr = db.begin();
        QCOMPARE(tr.parameterTypes(text),
                 (QByteArrayList{"SMALLINT", "NUMERIC(4,2)", "NUMERIC(9,3)", "NUMERIC(18,4)",
                                 "DOUBLE PRECISION", "FLOAT", "", "", "INTEGER"}));
    }

    // Each hard value in every column of one row, the row statement's way and in batches.
    const auto road = [&](const QString& file, bool inBatches) {
        Database db;
        db.OpenConnection({copyOf(path, file), "SYSDBA", 3}, PasswordLog().answer("secret"));
        Transaction tr = db.begin();
        QStringList told;
        BatchWriter writer(tr, text, {"Kinds", set, {"ID"}, {}},
                           [&](const BatchWriter::Written& written) {
                               told << QString::fromLatin1(texts(written.returned).join(' '));
                           });
        const std::unique_ptr<PreparedStatement> prepared = tr.Prepare(text);
        PreparedStatement& single = *prepared;
        for (int id = 0; id < kHardValues.size(); ++id) {
            const QByteArray number = pricing::generalForm(kHardValues[id].second);
            std::vector<SqlValue> values(6, SqlValue::number(number));
            values.push_back(SqlValue::text(number.left(5)));
            values.push_back(SqlValue::text(number.left(8)));
            values.push_back(SqlValue::integer(id));
            try {
                if (inBatches) {
                    writer.add(values);
                    writer.flush(); // a value one column cannot take fails its own batch only
                } else {
                    single.execute(values);
                    std::vector<StoredValue> returned;
                    for (unsigned field = 0; field < 2u * set.size(); ++field)
                        returned.push_back(single.returnedNull(field)
                                               ? StoredValue()
                                               : StoredValue::of(single.returned(field)));
                    told << QString::fromLatin1(texts(returned).join(' '));
                }
            } catch (const DatabaseError& error) {
                told << error.message();
            }
        }
        tr.commit();
        return told;
    };
    const QStringList oneByOne = road("kinds-rows.fdb", false);
    QCOMPARE(road("kinds-batched.fdb", true), oneByOne);
    QVERIFY(oneByOne.filter("out of range").size() > 0);
    const QByteArray all = "SELECT * FROM Kinds ORDER BY ID";
    QCOMPARE(queryFixtureDatabase(QFileInfo(path).dir().filePath("kinds-batched.fdb"), all),
             queryFixtureDatabase(QFileInfo(path).dir().filePath("kinds-rows.fdb"), all));
}

QTEST_GUILESS_MAIN(BatchesTest)
#include "test_batches.moc"
