// Undoing a run from its change report, through the window, on real databases: every row and
// the labels back byte for byte; rows changed since left alone and listed when the operator
// chooses to put back the rest (test_undo_partial.cpp has the rest of that); an undo undone; a
// report of another database refused; a report cut or changed after the run refused.
#include "changes/report.h"
#include "tests/common/noprogress.h"
#include "tests/common/testsecret.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

// What is done to a report between the run and its undo.
using Tamper = std::function<QByteArray(QByteArray)>;
Q_DECLARE_METATYPE(Tamper)

namespace {

const QList<QByteArray> varnel7Shop = shops::awkwardKeys(Schema::Varnel7);

QByteArray item(const QByteArray& id, const QByteArray& inclusive, const QByteArray& price,
                const QByteArray& sub1) {
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, "
           "M_ACTIVE, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost) VALUES (" +
           id + ", 'Item', 'T', 'F', 'F', 'F', 'T', " + inclusive + ", " + price + ", " + sub1 +
           ", 1)";
}

const QList<QByteArray> varnel8Shop = shops::awkwardKeys(Schema::Varnel8);

// The report with its digest line made again over what it now holds, as someone who edits it
// knowingly would: only the checks of its names are left to refuse it.
QByteArray resealed(QByteArray report) {
    report.truncate(report.lastIndexOf("SHA-256,"));
    return report + "SHA-256," +
           QCryptographicHash::hash(report, QCryptographicHash::Sha256).toHex() + "\r\n";
}

// Where the first row that starts so starts ("Prices,Mas_Stock_Price,").
const QByteArray kPriceRow = "Prices,Mas_Stock_Price,";

qsizetype rowOf(const QByteArray& report, const QByteArray& start) {
    return report.indexOf("\r\n" + start) + 2;
}

const QList<QByteArray>& shopOf(Schema schema) {
    return schema == Schema::Varnel7 ? varnel7Shop : varnel8Shop;
}

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
  private slots:
    void undoGivesEverythingBack_data() { bothGenerations(); }
    void undoGivesEverythingBack();
    void rowsChangedSinceAreLeftAlone();
    void undoPutsBackExactDoubles();
    void reportOfAnotherDatabase();
    void tamperedReportsAreRefused_data();
    void tamperedReportsAreRefused();
    void undoLastAndThePicker_data() { bothGenerations(); }
    void undoLastAndThePicker();
};

void TestUndo::undoGivesEverythingBack() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = office.everything();
    office.execute();
    const QByteArray afterRun = office.everything();
    const QByteArray labelsAfterRun = office.labels();
    QVERIFY(afterRun != before);
    const QString runReport = office.newestReport();
    QVERIFY(!runReport.isEmpty());

    // The report has the keys as they are stored, the Latin-1 one byte for byte.
    ReportReader reader(runReport);
    QSet<QByteArray> keys;
    RowChange row;
    while (reader.next(row))
        keys.insert(row.key.first().second);
    QVERIFY(keys.contains("Caf\xe9"));
    QVERIFY(keys.contains(schema == Schema::Varnel7 ? "O'NEIL, \"X\"" : "IT'S, \"Q\""));

    office.prompts.clear();
    office.undo(runReport);
    QVERIFY2(office.prompts.headlines() == QStringList{"info: Undo Completed"},
             qPrintable(office.prompts.messages().join('\n')));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);

    // Undoing the undo gives the run's result again.
    const QString undoReport = office.newestReport();
    QVERIFY(undoReport.endsWith("_undo.csv"));
    const ChangeHeader undone = ReportReader(undoReport).header();
    QCOMPARE(undone.undoneReport, runReport);
    // The run took SR from 6 % to 0 %; its undo takes it from 0 % back to 6 %.
    QCOMPARE(undone.oldRate, 0);
    QCOMPARE(undone.newRate, 6);
    office.prompts.clear();
    office.undo(undoReport);
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Undo Completed"});
    QCOMPARE(office.everything(), afterRun);
    QCOMPARE(office.labels(), labelsAfterRun);
}

void TestUndo::rowsChangedSinceAreLeftAlone() {
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    office.execute();
    const QString report = office.newestReport();

    // After the run: one price edited by hand, one item deleted, the labels retyped.
    Database database;
    const Secret any = secretOf("any");
    database.OpenConnection({office.databaseFile, "SYSDBA", 3},
                            [&any](const QString&, const QString&) { return &any; });
    Transaction tr = database.begin();
    tr.RunStatement("UPDATE Mas_Stock_Price SET M_Price = 12 WHERE "
                    "M_PLULINKID = 'ABC001' AND M_LEVEL = 2");
    tr.RunStatement("DELETE FROM Mas_Stock_Price WHERE M_PLULINKID = 'EXC001'");
    tr.commit();
    database.Disconnect();
    const QByteArray edited = "[TAX]\r\nTAXABLE AMOUNT 1=S - 5%\r\nTAX 1=Tax - 5%\r\n";
    office.writeLabels(edited);

    office.prompts.clear();
    office.prompts.answerAsk(true); // put back the rest
    office.undo(report);
    const QString message = office.prompts.messages().join('\n');
    QVERIFY2(message.startsWith("info: Undo Completed"), qPrintable(message));
    QVERIFY2(message.contains("Left alone, changed since the run: 2 rows"), qPrintable(message));
    QVERIFY2(message.contains("Mas_Stock_Price ABC001/2: M_PRICE is 12.0000, the run left 9.0000"),
             qPrintable(message));
    QVERIFY2(message.contains("Mas_Stock_Price EXC001/1: the row is gone"), qPrintable(message));
    QVERIFY(message.contains("The front POS labels were left alone"));
    QCOMPARE(office.labels(), edited);

    // Everything else is back as it was, but for the other price level of the edited item,
    // which stays with it as the run left it.
    const QList<QByteArrayList> prices = office.query(
        "SELECT M_PLULINKID, M_LEVEL, M_PRICE, M_SUBTOTAL FROM Mas_Stock_Price ORDER BY 1, 2");
    QCOMPARE(rowsText(prices), QByteArray("ABC001 | 1 | 10.3000 | 10.3000\n"
                                          "ABC001 | 2 | 12.0000 | 9.0000\n"
                                          "Caf\xe9 | 1 | 4.4400 | <null>\n"
                                          "O'NEIL, \"X\" | 1 | 3.3300 | <null>\n"));
    QCOMPARE(office.query("SELECT M_RATE FROM Mas_Tax"), QList<QByteArrayList>{{"6.0000"}});
    Q_UNUSED(before);
}

void TestUndo::reportOfAnotherDatabase() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    office.execute();
    const QString report = office.newestReport();

    // A second shop with the same schema and rows, but another database.
    BackOffice other(Schema::Varnel8, varnel8Shop);
    const QByteArray before = other.everything();
    other.prompts.clear();
    other.undo(report);
    const QStringList messages = other.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("info: " + report + " is the report of another database"),
             qPrintable(messages.first()));
    QCOMPARE(other.everything(), before);
    QCOMPARE(other.labels(), BackOffice::defaultLabels);
}

void TestUndo::undoPutsBackExactDoubles() {
    // A shelf price computed in double arithmetic, 10 x 1.06, is the double 10.600000000000001:
    // only its exact stored value puts it back (the literal 10.600000000000001 would store 10.6)
    // and finds it again when the undo is undone.
    BackOffice office(Schema::Varnel8,
                      {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
                       "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
                       item("'R0001'", "'T'", "1.06e0 * 10", "1.06e0 * 5")});
    const QByteArray before = office.everything();
    QVERIFY(before.contains("10.600000000000001"));
    office.execute();
    const QByteArray afterRun = office.everything();

    office.prompts.clear();
    office.undo(office.newestReport());
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Undo Completed"});
    QCOMPARE(office.everything(), before);

    office.prompts.clear();
    office.undo(office.newestReport());
    const QString message = office.prompts.messages().value(0);
    QVERIFY2(message.startsWith("info: Undo Completed") && !message.contains("Left alone"),
             qPrintable(message));
    QCOMPARE(office.everything(), afterRun);
}

void TestUndo::tamperedReportsAreRefused_data() {
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QString>("refusal"); // part of the message; empty: asked, then answered
    QTest::addColumn<int>("answer");      // the answer to the question on an older report
    const auto replaceInRow = [](QByteArray start, QByteArray from, QByteArray to) {
        return Tamper([=](QByteArray report) {
            const qsizetype row = rowOf(report, start);
            const qsizetype at = report.indexOf(from, row);
            return resealed(report.replace(at, from.size(), to));
        });
    };
    const QString changed =
        QStringLiteral("this report is incomplete or was changed after the run");
    QTest::newRow("a table name carrying SQL")
        << replaceInRow(kPriceRow, ",Mas_Stock_Price,",
                        ",\"Mas_Stock SET M_DESC = 'PWNED' WHERE 1 = 1 OR Mas_Stock_Price\",")
        << "line 33: table \"Mas_Stock SET M_DESC = 'PWNED' WHERE 1 = 1 OR Mas_Stock_Price\" "
           "is not the one a Varnel 7 run writes in step \"Prices\""
        << -1;
    QTest::newRow("a foreign table")
        << replaceInRow(kPriceRow, ",Mas_Stock_Price,", ",Mas_Stock,")
        << "line 33: table \"Mas_Stock\" is not the one a Varnel 7 run writes in step \"Prices\""
        << -1;
    QTest::newRow("a column it never writes")
        << replaceInRow(kPriceRow, ",M_PRICE,", ",M_DESC,")
        << "line 33: column \"M_DESC\" is not one a Varnel 7 run writes in Mas_Stock_Price" << -1;
    QTest::newRow("a key column carrying SQL")
        << replaceInRow("Tax master,Mas_Tax,", ",M_TAX_CODE,", ",\"M_TAX_CODE = M_TAX_CODE OR 1\",")
        << "line 31: key \"M_TAX_CODE = M_TAX_CODE OR 1\" is not the key of Mas_Tax" << -1;
    QTest::newRow("CR LF in a label") << Tamper([](QByteArray report) {
        return resealed(report.replace("Label TAX 1,Tax - 6%,",
                                       "Label TAX 1,\"Tax - 6%\r\n[TAX]\r\nTAX 1=x\","));
    }) << "its line \"Label TAX 1\" holds a line break"
                                      << -1;
    const QList<std::pair<const char*, QByteArray>> controls = {{"NUL", QByteArray(1, '\0')},
                                                                {"ESC", "\x1b"},
                                                                {"VT", "\v"},
                                                                {"FF", "\f"},
                                                                {"NEL", "\xc2\x85"}};
    for (const auto& [name, control] : controls)
        QTest::newRow(QByteArray("a label holding ") + name)
            << Tamper([control](QByteArray report) {
                   return resealed(report.replace("Label TAX 1,Tax - 6%,",
                                                  "Label TAX 1,Tax - " + control + "6%,"));
               })
            << "its line \"Label TAX 1\" holds a control character" << -1;
    QTest::newRow("cut at a line boundary")
        << Tamper([](QByteArray report) { return report.left(rowOf(report, kPriceRow)); })
        << changed << -1;
    QTest::newRow("a before value edited") << Tamper([](QByteArray report) {
        const qsizetype row = rowOf(report, kPriceRow);
        return report.replace(report.indexOf("10.9000", row), 7, "99.9000");
    }) << changed << -1;
    QTest::newRow("the digest edited") << Tamper([](QByteArray report) {
        const qsizetype at = report.lastIndexOf("SHA-256,") + 8;
        report[at] = report[at] == '0' ? '1' : '0';
        return report;
    }) << changed << -1;
    // A report of today's format carries its digest: one without it was cut or edited.
    QTest::newRow("the digest line removed") << Tamper([](QByteArray report) {
        report.truncate(report.lastIndexOf("SHA-256,"));
        return report;
    }) << changed << -1;
    const Tamper older = [](QByteArray report) {
        report.truncate(report.lastIndexOf("SHA-256,"));
        return report.replace("Report format,2\r\n", "");
    };
    QTest::newRow("older report without digest, No") << older << QString() << 0;
    QTest::newRow("older report without digest, Yes") << older << QString() << 1;
}

void TestUndo::tamperedReportsAreRefused() {
    QFETCH(Tamper, tamper);
    QFETCH(QString, refusal);
    QFETCH(int, answer);

    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    office.execute();
    const QString report = office.newestReport();
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    QVERIFY(written.contains("\r\nSHA-256,"));
    const QByteArray tampered = tamper(written);
    QVERIFY(tampered != written);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(tampered);
    file.close();
    const QByteArray afterRun = office.everything();
    const QByteArray labelsAfterRun = office.labels();
    const QByteArray ini = office.updateIni();

    office.prompts.clear();
    if (answer >= 0)
        office.prompts.answerAsk(answer == 1);
    office.undo(report);
    const QString messages = office.prompts.messages().join('\n');
    QVERIFY(!office.prompts.unscriptedQuestion());
    if (answer == 1) {
        QVERIFY2(messages.startsWith("info: Undo Completed"), qPrintable(messages));
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
        return;
    }
    if (answer == 0) {
        QCOMPARE(office.prompts.shown().value(2).kind, QStringLiteral("ask"));
        QVERIFY2(office.prompts.shown().value(2).text.startsWith(
                     report + " was written before change reports carried a digest"),
                 qPrintable(office.prompts.shown().value(2).text));
        QVERIFY2(messages.isEmpty(), qPrintable(messages));
    } else {
        QVERIFY2(messages.contains(refusal), qPrintable(messages));
        QVERIFY2(messages.contains(report), qPrintable(messages));
        QVERIFY2(messages.contains("nothing was changed", Qt::CaseInsensitive),
                 qPrintable(messages));
    }
    QCOMPARE(office.everything(), afterRun);
    QCOMPARE(office.labels(), labelsAfterRun);
    QCOMPARE(office.updateIni(), ini);
}

// Reports of every kind, newest last: a run, its undo, a run in force, a dry run, and a
// report of the other generation. The picker lists this generation's, newest first, each
// with its date, change and rows, dry runs and undos told apart; "Undo last run" takes the
// run in force.
void TestUndo::undoLastAndThePicker() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray original = office.everything();
    office.execute(); // 6 -> 0
    const QString first = office.newestReport();
    office.undo(first);
    office.window->edNewRate->setText(QStringLiteral("8.1"));
    office.execute(); // 6 -> 8.1, in force
    const QString inForce = office.newestReport();
    QVERIFY(inForce.endsWith(QStringLiteral("6-to-8.1.csv")));
    const QByteArray afterRun = office.everything();
    {
        // A dry run of the next change, as the command line's --dry-run makes it.
        office.window->edOldRate->setText(QStringLiteral("8.1"));
        office.window->edNewRate->setText(QStringLiteral("9"));
        std::optional<RunRequest> request = office.window->prepareRun();
        QVERIFY(request);
        request->dryRun = true;
        office.prompts.answerPassword(QStringLiteral("any"));
        NoProgress progress;
        UpdateRun(office.window->generation(), office.window->database(), office.prompts, progress)
            .execute(*request);
        office.window->edOldRate->setText(QStringLiteral("6"));
    }
    QCOMPARE(office.everything(), afterRun);
    // A report of the other generation beside them is not this window's to undo.
    BackOffice other(schema == Schema::Varnel7 ? Schema::Varnel8 : Schema::Varnel7,
                     shopOf(schema == Schema::Varnel7 ? Schema::Varnel8 : Schema::Varnel7));
    other.execute();
    QVERIFY(QFile::copy(other.newestReport(),
                        QDir(office.appFolder).filePath("reports/other-generation.csv")));

    office.prompts.clear();
    office.prompts.answerFile(std::nullopt);
    office.window->btnUndo->click();
    QCOMPARE(office.prompts.shown().size(), 1);
    const ScriptedPrompts::Shown picker = office.prompts.shown().first();
    QCOMPARE(picker.kind, QStringLiteral("pickReport"));
    QCOMPARE(picker.text, QDir(office.appFolder).filePath("reports"));
    static const QRegularExpression when(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d "
                                                        "\\d\\d:\\d\\d:\\d\\d  "));
    QStringList lines = picker.detail.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        QVERIFY2(when.match(line.mid(colon + 2)).hasMatch(), qPrintable(line));
        line = line.left(colon + 2) + line.mid(colon + 2 + 21); // the moment left out
    }
    // The rows: every step's rows the run wrote, together (a small shop: no separators).
    std::uint64_t written = 0;
    const ReportReader inForceReport(inForce);
    for (int i = 0; i < kChangeStepCount; ++i)
        written += inForceReport.count(static_cast<ChangeStep>(i)).affected;
    QVERIFY(written > 1);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].left(lines[0].lastIndexOf(QStringLiteral("  "))),
             QStringLiteral("dry run: SR 8.1 → 9 %"));
    QCOMPARE(lines[1].left(lines[1].lastIndexOf(QStringLiteral("  "))),
             QStringLiteral("saved: SR 6 → 8.1 %"));
    QVERIFY(lines[2].startsWith(QStringLiteral("undo: ")));
    QCOMPARE(lines[3].left(lines[3].lastIndexOf(QStringLiteral("  "))),
             QStringLiteral("saved: SR 6 → 0 %"));
    QVERIFY2(lines[1].endsWith(QStringLiteral("  %1 rows").arg(written)), qPrintable(lines[1]));
    office.prompts.clear();
    office.prompts.answerConfirm(true);
    office.prompts.answerPassword(QStringLiteral("any"));
    office.window->btnUndoLast->click();
    const QString asked = office.prompts.shown().first().text;
    QVERIFY2(asked.startsWith(QStringLiteral("Undo the run of ")) &&
                 asked.endsWith(QStringLiteral("\nRecorded in %1").arg(inForce)),
             qPrintable(asked));
    QCOMPARE(office.prompts.headlines().value(0), QStringLiteral("info: Undo Completed"));
    QCOMPARE(office.everything(), original);
}

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
