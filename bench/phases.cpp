/*
 * Does and times the work of each benchmark phase: building the database, the full run, its
 * database work alone, a set-based update and the backup. A phase prepares its input, times the
 * work with a PhaseClock, and only then checks the outcome and reads the peak memory. The run,
 * bare and limit phases reach the database they time through named(), so connectThrough() has to
 * be called before them when a server is meant. databaseDigest() reads the written tables
 * afterwards, so that the contents two phases left can be compared.
 */
#include "bench/phases.h"

#include "backup/backup.h"
#include "bench/benchoperator.h"
#include "bench/statementlog.h"
#include "changes/report.h"
#include "common/failure.h"
#include "database/database.h"
#include "generations/generation.h"
#include "runs/update/updaterun.h"
#include "settings/validation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace bench {

namespace {

// The window's progress bar without the window; pending events are handled as the window
// handles them: on time, about every 30 ms, and once at the end.
class CountingProgress : public RunProgress {
  public:
    // A value of 0 or less keeps the old maximum and position. steps is not reset here: it counts
    // over the whole run, and runPhase() compares it with the maximum at the end.
    void setPhase(const QString&, int value) override {
        if (value > 0) {
            maximum = value;
            position = 0;
        }
    }
    void setPosition(int value) override { position = value; }
    void setMaximum(int value) override { maximum = value; }
    void advance() override {
        ++position;
        ++steps;
        // The timer is not valid before its first start, so the first step handles events at once.
        // It restarts after the handling, so the 30 ms do not include the time the events took.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 30) {
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
    }
    void finish() override { QCoreApplication::processEvents(); }

    QElapsedTimer sinceEvents;
    long long steps = 0;
    int position = 0;
    int maximum = 0;
};

const Generation& generationOf(demo::BackOffice which) {
    return which == demo::BackOffice::Varnel7 ? varnel7Generation() : varnel8Generation();
}

// Shared by the whole process: named(), anyPassword() and runPhase() look at it on each call.
// Empty means the embedded engine.
std::optional<ServerRoute> serverRoute;

// The server's password when the phases go through one; the engine opens the benchmark's
// own files for anyone.
const Secret* anyPassword(const QString&, const QString&) {
    // Static because its address is returned and must outlive the call. The next call writes over
    // the same object, so an earlier pointer then sees the new password.
    static Secret password;
    QByteArray typed = (serverRoute ? serverRoute->password : QStringLiteral("bench")).toUtf8();
    password = Secret::take(typed);
    return &password;
}

// The database as the phases name it: the file itself, or the file on the server.
QString named(const QString& path) {
    return serverRoute ? serverRoute->address + QLatin1Char(':') + path : path;
}

// The values of every benchmark run, as the run derives them from the window's texts.
RunValues benchValues() {
    RunValues values;
    values.oldRate = 6;
    values.newRate = 0;
    values.factors = pricing::computeFactors(values.oldRate, values.newRate);
    values.taxCode = "SR";
    values.taxColumn = "M_TAX1";
    values.activeOnly = false;
    return values;
}

// Runs inside the caller's transaction and leaves the commit to it. The statements' row counts are
// dropped, so a phase's rows are price rows alone.
void runTaxStatements(Transaction& transaction, demo::BackOffice which, const RunValues& values) {
    for (const TaxStatement& statement : generationOf(which).taxStatements(values))
        transaction.RunStatement(statement.text);
}

// One row's bound values as one record of the log: per value its kind, the length of its
// bytes, a colon and the bytes.
QByteArray encodeValues(const std::vector<SqlValue>& values) {
    QByteArray record;
    for (const SqlValue& value : values) {
        QByteArray bytes = value.bytes();
        char kind = 'T';
        switch (value.kind()) {
        case SqlValue::Kind::Null:
            kind = 'N';
            break;
        case SqlValue::Kind::Integer:
            kind = 'I';
            // Integers are logged as decimal digits, the form decodeValues() converts back.
            bytes = QByteArray::number(qint64{value.integerValue()});
            break;
        case SqlValue::Kind::Number:
            kind = 'D';
            break;
        case SqlValue::Kind::Stored:
            kind = 'S';
            break;
        case SqlValue::Kind::Text:
            break;
        }
        record.append(kind).append(QByteArray::number(bytes.size())).append(':').append(bytes);
    }
    return record;
}

void decodeValues(const QByteArray& record, std::vector<SqlValue>& values) {
    // The caller passes the same vector for each row; clearing it keeps its storage for the next
    // one. An empty record leaves it empty.
    values.clear();
    qsizetype at = 0;
    while (at < record.size()) {
        const char kind = record[at];
        // In "I2:42T2:AB" the first colon is at 2 and the length is 2, so the bytes are those at 3
        // and 4, and the next value starts at 5.
        const qsizetype colon = record.indexOf(':', at);
        bool ok = colon > at;
        const qsizetype length = ok ? record.mid(at + 1, colon - at - 1).toLongLong(&ok) : 0;
        // Tested before the bytes are cut out, because mid() would quietly return a shorter value
        // from a record that ends too early.
        if (!ok || colon + 1 + length > record.size())
            throw Failure(QStringLiteral("A damaged record of bound values"));
        const QByteArray bytes = record.mid(colon + 1, length);
        at = colon + 1 + length;
        switch (kind) {
        case 'N':
            values.push_back(SqlValue::null());
            break;
        case 'I':
            values.push_back(SqlValue::integer(bytes.toLongLong()));
            break;
        case 'D':
            values.push_back(SqlValue::number(bytes));
            break;
        case 'S':
            values.push_back(SqlValue::stored(bytes));
            break;
        default:
            values.push_back(SqlValue::text(bytes));
        }
    }
}

// The set-based write of the limit: every column the row statement writes, over the rows
// the selection finds, with arithmetic the engine does itself.
QByteArray setBasedUpdate(demo::BackOffice which, const RunValues& values) {
    const RowStatement row = generationOf(which).preparedRow();
    QByteArray assignments;
    for (const QByteArray& column : row.writtenColumns) {
        if (!assignments.isEmpty())
            assignments += ", ";
        // The comparison is exact, capitals included: a rate column spelled otherwise in
        // writtenColumns would be given the price product.
        assignments += column + (column == "M_TAX_RATE" ? " = " + values.newRate.text()
                                                        : QByteArray(" = M_PRICE * 0.9434"));
    }
    const QByteArray flagT = "'T'";
    // Here the prices are in the item's own row, so one table holds both the condition and the
    // columns written.
    if (which == demo::BackOffice::Varnel8)
        return "UPDATE Mas_Stock SET " + assignments + " WHERE " + values.taxColumn + " = " +
               flagT + (values.activeOnly ? " AND M_ACTIVE = 'T'" : "") +
               " AND M_TAX_INCLUSIVE = " + flagT;
    // Here the prices are in a table of their own while the tax column and the active flag belong
    // to the item. EXISTS tests the item through M_PLULINKID, and a price row is updated once
    // however many items match.
    return "UPDATE Mas_Stock_Price SET " + assignments + " WHERE M_TAX_INCLUSIVE = " + flagT +
           " AND EXISTS (SELECT 1 FROM Mas_Stock WHERE Mas_Stock.M_PLULINKID = "
           "Mas_Stock_Price.M_PLULINKID AND Mas_Stock." +
           values.taxColumn + " = " + flagT +
           (values.activeOnly ? " AND Mas_Stock.M_ACTIVE = 'T'" : "") + ")";
}

} // namespace

void openCase(Database& database, demo::BackOffice which, const CaseFolder& where) {
    const Generation& generation = generationOf(which);
    database.OpenConnection({named(where.databaseFile), generation.dbUser, generation.sqlDialect},
                            anyPassword);
}

// Only composes paths; nothing is created on disk. databaseFile is built from dbFolder, which
// works because members are initialised in the order they are declared, so dbFolder must stay
// declared before it.
CaseFolder::CaseFolder(demo::BackOffice which, const QString& root)
    : folder(root), dbFolder(root + QStringLiteral("/Db")),
      databaseFile(dbFolder + (which == demo::BackOffice::Varnel7
                                   ? QStringLiteral("/VarnApp.gdb")
                                   : QStringLiteral("/POS_PLMR.FDB"))),
      frontPosFolder(root + QStringLiteral("/FrontPos")),
      iniPath(root + QStringLiteral("/Update.ini")),
      reportsFolder(root + QStringLiteral("/reports")) {}

PhaseResult buildPhase(demo::BackOffice which, const CaseFolder& where, int items) {
    PhaseClock clock;
    clock.start();
    // The progress goes to stderr, apart from anything printed on stdout, and is written while the
    // clock runs.
    demo::createBackOffice(which, where.databaseFile, items, [](int written) {
        std::fprintf(stderr, "  %d items written\n", written);
    });
    PhaseResult result;
    clock.stop(result);
    result.rows = items;
    result.peakKiB = peakKiB();
    return result;
}

void fillRunRequest(demo::BackOffice which, const CaseFolder& where, RunRequest& request) {
    request.typed.frontPos = where.frontPosFolder;
    // The two back offices take different texts here: Varnel7 the folder of the database, Varnel8
    // the database file itself.
    request.typed.dbPath =
        named(which == demo::BackOffice::Varnel7 ? where.dbFolder : where.databaseFile);
    request.typed.taxCode = QStringLiteral("SR");
    request.typed.oldRate = QStringLiteral("6");
    request.typed.newRate = QStringLiteral("0");
    request.typed.taxIndex = 0;
    request.typed.taxCheck = true;
    request.typed.priceCheck = true;
    request.typed.itemCheck = false;
    request.typed.review = false;
    request.typed.backup = false;
    // The review is switched off twice, in the typed values above and in the request itself; both
    // belong to a run without it.
    request.review = false;
    request.taxColumn = QStringLiteral("M_TAX1");
    request.iniPath = where.iniPath;
}

// Exactly one message may have been shown, and it must be the completion. A warning before a
// completed run therefore fails the phase too, and the exception quotes all the messages.
void BenchOperator::expectCompleted() const {
    if (shown.size() != 1 || !shown.first().startsWith(QLatin1String("Update Completed\n")))
        throw Failure(QStringLiteral("The run showed: ") + shown.join(QStringLiteral("; ")));
}

void readReport(const CaseFolder& where, PhaseResult& result) {
    const QFileInfoList reports =
        QDir(where.reportsFolder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files);
    // A report left by an earlier run would make two, so a case folder serves for one full run. A
    // missing folder counts as none and throws as well.
    if (reports.size() != 1)
        throw Failure(QStringLiteral("%1 holds %2 reports, not one")
                          .arg(where.reportsFolder)
                          .arg(reports.size()));
    const ReportReader report(reports.first().filePath());
    // The figure is the one the report states for its price step, which ties the phase's rows to
    // what the run recorded.
    result.rows = static_cast<long long>(report.count(ChangeStep::Prices).affected);
    result.fileBytes = reports.first().size();
}

PhaseResult runPhase(demo::BackOffice which, const CaseFolder& where,
                     const QString& priceListPath) {
    const Generation& generation = generationOf(which);
    BenchOperator prompts;
    if (serverRoute)
        prompts.givenPassword = serverRoute->password;
    CountingProgress progress;
    Database database;

    RunRequest request;
    fillRunRequest(which, where, request);
    request.priceListPath = priceListPath;
    const ValidationInput input{request.typed.dbPath, request.typed.frontPos, request.typed.taxCode,
                                request.typed.oldRate, request.typed.newRate};
    // Fills request.checked, which the run is then given. It is done before the clock starts, so
    // the cost of the checks is not in the figures.
    if (!validate(input, generation.checks, prompts, &request.checked))
        throw Failure(QStringLiteral("The input checks refused the run: ") +
                      prompts.shown.join(QStringLiteral("; ")));

    UpdateRun run(generation, database, prompts, progress);
    PhaseClock clock;
    double reportStart = 0;
    PhaseResult result;
    // The report's time is the distance between two stops: labels written at 12.0 s and the report
    // at 12.5 s give 0.5 s. The texts must match the run's exactly; if "report written" never
    // comes, reportSeconds stays 0. The lambda refers to clock, reportStart and result, so they
    // must live until execute() returns.
    run.onStop = [&](const char* stop) {
        if (qstrcmp(stop, "labels written") == 0)
            reportStart = clock.elapsed();
        else if (qstrcmp(stop, "report written") == 0)
            result.reportSeconds = clock.elapsed() - reportStart;
    };
    clock.start();
    run.execute(request);
    // Sets only the wall, processor and disk figures, so the report time stored during the run is
    // kept.
    clock.stop(result);

    prompts.expectCompleted();
    // A bar that never advanced is accepted; one that did must have made as many steps as its last
    // maximum.
    if (progress.steps != progress.maximum && progress.steps != 0)
        throw Failure(QStringLiteral("The progress bar stopped at %1 of %2")
                          .arg(progress.steps)
                          .arg(progress.maximum));
    readReport(where, result);
    result.peakKiB = peakKiB();
    return result;
}

PhaseResult barePhase(demo::BackOffice which, const CaseFolder& where) {
    const Generation& generation = generationOf(which);
    const RunValues values = benchValues();
    const QString logPath = where.folder + QStringLiteral("/bound-values.log");

    // The values the run binds, row by row, computed and set aside before the clock starts,
    // on a copy of the database: rolled back, the tax statements would leave record versions
    // behind that the timed work would then have to clean up.
    {
        const QString copy = where.folder + QStringLiteral("/values.fdb");
        // QFile::copy() does not write over an existing file, so the copy of a broken-off earlier
        // phase has to go first.
        QFile::remove(copy);
        if (!QFile::copy(where.databaseFile, copy))
            throw Failure(QStringLiteral("Unable to copy %1 to %2").arg(where.databaseFile, copy));
        StatementLogWriter log(logPath);
        Database database;
        // The copy is opened by its plain path and not through named(), so this pass uses the
        // embedded engine even when a server route is set.
        database.OpenConnection({copy, generation.dbUser, generation.sqlDialect}, anyPassword);
        Transaction transaction = database.begin();
        runTaxStatements(transaction, which, values);
        const std::unique_ptr<Selection> open =
            transaction.OpenSelection(generation.selection(values), Reading::Quiet);
        Selection& rows = *open;
        std::vector<SqlValue> bound;
        for (; !rows.eof(); rows.next()) {
            // Computes what the run would bind for the current row; bound is reused from row to
            // row.
            generation.rowValues(rows, values, bound);
            log.append(encodeValues(bound));
        }
        // The log is closed before the reader below opens it. The transaction is not committed, as
        // the copy is thrown away with all that was done to it.
        log.close();
        database.Disconnect();
        QFile::remove(copy);
    }

    StatementLogReader log(logPath);
    Database database;
    QByteArray record;
    std::vector<SqlValue> bound;
    PhaseResult result;
    PhaseClock clock;
    // Connecting, the tax statements, the selection, the writes, the commit and the disconnect are
    // all timed, and so are reading and decoding the log in the loop.
    clock.start();
    openCase(database, which, where);
    Transaction transaction = database.begin();
    runTaxStatements(transaction, which, values);
    const std::unique_ptr<Selection> open =
        transaction.OpenSelection(generation.selection(values), Reading::Quiet);
    Selection& rows = *open;
    // Prepared once and executed for each row, so the statement's text is not parsed again each
    // time.
    const std::unique_ptr<PreparedStatement> prepared =
        transaction.Prepare(generation.preparedRow().text);
    PreparedStatement& write = *prepared;
    // Row and record are paired by position alone: record n belongs to row n. This holds because
    // both passes use the same selection after the same tax statements on the same data.
    for (; !rows.eof(); rows.next()) {
        if (!log.next(record))
            throw Failure(QStringLiteral("The selection has more rows than %1").arg(logPath));
        decodeValues(record, bound);
        result.rows += static_cast<long long>(write.execute(bound));
    }
    // The loop finds a log that is too short, this test one that is too long. Both throw before
    // the commit is reached.
    if (log.next(record))
        throw Failure(QStringLiteral("%1 has more rows than the selection").arg(logPath));
    transaction.commit();
    database.Disconnect();
    clock.stop(result);
    result.peakKiB = peakKiB();
    return result;
}

// Times the same span as barePhase(), from connecting to disconnecting, so that the two can be set
// side by side. rows is the count returned for the one UPDATE.
PhaseResult limitPhase(demo::BackOffice which, const CaseFolder& where) {
    const RunValues values = benchValues();
    Database database;
    PhaseResult result;
    PhaseClock clock;
    clock.start();
    openCase(database, which, where);
    Transaction transaction = database.begin();
    runTaxStatements(transaction, which, values);
    result.rows = static_cast<long long>(transaction.RunStatement(setBasedUpdate(which, values)));
    transaction.commit();
    database.Disconnect();
    clock.stop(result);
    result.peakKiB = peakKiB();
    return result;
}

PhaseResult backupPhase(demo::BackOffice which, const CaseFolder& where) {
    // The backup as the run takes it before its work: the embedded engine's services, the
    // front POS file copied beside it.
    BackupRequest request;
    request.route = QStringLiteral("embedded");
    // The location is made from the absolute path of the local file and not through named(), so a
    // server route does not affect this phase.
    request.location = parseDatabaseLocation(QFileInfo(where.databaseFile).absoluteFilePath());
    request.databaseFile = where.databaseFile;
    request.user = QStringLiteral("SYSDBA");
    request.generation = generationOf(which).fileTag;
    request.frontPosFile = QDir(where.frontPosFolder).filePath(QStringLiteral("varnelpos.ini"));
    request.folder = where.folder + QStringLiteral("/backups");
    PhaseClock clock;
    clock.start();
    const BackupResult backup = backupDatabase(request);
    PhaseResult result;
    clock.stop(result);
    result.fileBytes = backup.bytes;
    result.peakKiB = peakKiB();
    return result;
}

QByteArray databaseDigest(demo::BackOffice which, const CaseFolder& where) {
    // In each list the first entry is the table and the rest are its columns. The order of the
    // columns is part of what is hashed, so changing it changes the digest.
    static const QList<QByteArrayList> varnel7 = {
        {"Mas_Tax", "M_Tax_Code", "M_Desc", "M_rate", "M_Status"},
        {"Mas_Stock_Price", "M_PLULINKID", "M_LEVEL", "M_TAX_INCLUSIVE", "M_Price", "M_Tax_Rate",
         "M_Tax_Amt", "M_SubTotal", "M_Profit", "M_MarkUp", "M_MarkDown", "M_Discamt", "M_DISCPERC",
         "M_Discamt2", "M_DISCPERC2"},
    };
    static const QList<QByteArrayList> varnel8 = {
        {"Mas_Tax", "M_TAX_Code", "M_Desc", "M_Desc2", "M_rate", "M_Status"},
        {"Mas_Tax_Group", "M_Code", "M_rate"},
        {"Mas_Stock", "M_STOCK_ID", "M_TAX_INCLUSIVE", "M_Tax_Rate", "M_Tax_Amt", "M_Price_BF_Tax",
         "M_Price_AF_Tax", "M_Price", "M_Mark_Up", "M_Mark_Down", "M_P1_S1", "M_P1_S2", "M_P1_S3",
         "M_P1_S4", "M_P1_S5", "M_P1_S6", "M_P1_S7", "M_P1_S8", "M_P1_S9"},
    };
    Database database;
    openCase(database, which, where);
    Transaction transaction = database.begin();
    // The sum of the rows' own hashes: the rows are read in the table's record order, since
    // an ORDER BY walks the index and reads a page per row of a large table, and the sum does
    // not depend on the order.
    QByteArray digest;
    for (const QByteArrayList& table : which == demo::BackOffice::Varnel7 ? varnel7 : varnel8) {
        const QByteArrayList columns = table.mid(1);
        const std::unique_ptr<Selection> open = transaction.OpenSelection(
            "SELECT " + columns.join(", ") + " FROM " + table.first(), Reading::Quiet);
        Selection& rows = *open;
        std::uint64_t sums[4] = {};
        std::uint64_t count = 0;
        QByteArray row;
        for (; !rows.eof(); rows.next()) {
            row.resize(0);
            for (const QByteArray& column : columns) {
                // A null gets a mark of its own to differ from an empty text, and the tab after
                // each value keeps "ab", "c" apart from "a", "bc".
                row += rows.isNull(column.constData()) ? QByteArray("<null>")
                                                       : rows.text(column.constData());
                row += '\t';
            }
            const QByteArray hash = QCryptographicHash::hash(row, QCryptographicHash::Sha256);
            // The 32 bytes of the hash are taken as four 64-bit words, at 0, 8, 16 and 24. memcpy
            // reads them in the machine's own byte order, so digests are to be compared between
            // machines of the same order.
            for (int part = 0; part < 4; ++part) {
                std::uint64_t word = 0;
                std::memcpy(&word, hash.constData() + 8 * part, sizeof word);
                // Unsigned sums wrap around at 2^64, which is well defined and still independent
                // of the order. With an exclusive or, two equal rows would cancel out; in a sum
                // both count.
                sums[part] += word;
            }
            ++count;
        }
        digest += table.first() + ' ' + QByteArray::number(qulonglong(count));
        for (std::uint64_t sum : sums)
            digest += ' ' + QByteArray::number(qulonglong(sum), 16);
        digest += '\n';
    }
    database.Disconnect();
    return digest;
}

// Keeps a copy, so the caller's route may go away. It affects connections opened afterwards, and a
// second call replaces the first route.
void connectThrough(const ServerRoute& route) {
    serverRoute = route;
}

} // namespace bench
