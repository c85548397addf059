#include "bench/phases.h"

#include "backoffice/database.h"
#include "backoffice/generation.h"
#include "backoffice/updaterun.h"
#include "bench/statementlog.h"
#include "common/failure.h"
#include "common/prompts.h"
#include "settings/validation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QStringList>

#include <sys/resource.h>

namespace bench {

namespace {

// The operator of a benchmark run: gives a password, says yes, and keeps what was shown.
class ScriptedOperator : public Prompts {
  public:
    void info(const QString& text) override { shown.append(text); }
    bool confirm(const QString&) override { return true; }
    bool ask(const QString&) override { return true; }
    bool review(const ChangeSet&) override { return true; }
    void error(const QString& text) override { shown.append(text); }
    std::optional<QString> password(const QString&, const QString&) override {
        return QStringLiteral("bench");
    }
    std::optional<QString> pickFolder(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> pickFile(const QString&, const QString&) override {
        return std::nullopt;
    }

    QStringList shown;
};

// The window's progress bar without the window; pending events are handled as the window
// handles them.
class CountingProgress : public RunProgress {
  public:
    void setPosition(int value) override { position = value; }
    void setMaximum(int value) override { maximum = value; }
    void advance() override {
        ++position;
        ++steps;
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

std::optional<QString> anyPassword(const QString&, const QString&) {
    return QStringLiteral("bench");
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Wall and processor time of the work between start() and stop(); the processor time
// counts every thread of the process, the engine's included.
class PhaseClock {
  public:
    void start() {
        cpuAtStart_ = cpuSeconds();
        wall_.start();
    }
    void stop(PhaseResult& result) const {
        result.seconds = static_cast<double>(wall_.nsecsElapsed()) / 1e9;
        result.cpuSeconds = cpuSeconds() - cpuAtStart_;
    }

  private:
    static double cpuSeconds() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto toSeconds = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        };
        return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    }

    QElapsedTimer wall_;
    double cpuAtStart_ = 0;
};

} // namespace

CaseFolder::CaseFolder(demo::BackOffice which, const QString& root)
    : folder(root), dbFolder(root + QStringLiteral("/Db")),
      databaseFile(dbFolder + (which == demo::BackOffice::Varnel7
                                   ? QStringLiteral("/VarnApp.gdb")
                                   : QStringLiteral("/POS_PLMR.FDB"))),
      frontPosFolder(root + QStringLiteral("/FrontPos")),
      iniPath(root + QStringLiteral("/Update.ini")) {}

PhaseResult buildPhase(demo::BackOffice which, const CaseFolder& where, int items) {
    PhaseClock clock;
    clock.start();
    demo::createBackOffice(which, where.databaseFile, items, [](int written) {
        std::fprintf(stderr, "  %d items written\n", written);
    });
    PhaseResult result;
    clock.stop(result);
    result.rows = items;
    result.peakKiB = peakKiB();
    return result;
}

PhaseResult runPhase(demo::BackOffice which, const CaseFolder& where, const QString& logPath) {
    const Generation& generation = generationOf(which);
    ScriptedOperator prompts;
    CountingProgress progress;
    Database database;
    StatementLogWriter log(logPath);
    database.setStatementObserver([&log](const QByteArray& statement) { log.append(statement); });

    RunRequest request;
    request.typed.frontPos = where.frontPosFolder;
    request.typed.dbPath = which == demo::BackOffice::Varnel7 ? where.dbFolder : where.databaseFile;
    request.typed.taxCode = QStringLiteral("SR");
    request.typed.oldRate = QStringLiteral("6");
    request.typed.newRate = QStringLiteral("0");
    request.typed.taxIndex = 0;
    request.typed.taxCheck = true;
    request.typed.priceCheck = true;
    request.typed.itemCheck = false;
    request.taxColumn = QStringLiteral("M_TAX1");
    request.iniPath = where.iniPath;
    request.priceStep = 0.05;
    const ValidationInput input{request.typed.dbPath, request.typed.frontPos, request.typed.taxCode,
                                request.typed.oldRate, request.typed.newRate};
    if (!validate(input, generation.checks, prompts, &request.checked))
        throw Failure(QStringLiteral("The input checks refused the run: ") +
                      prompts.shown.join(QStringLiteral("; ")));

    UpdateRun run(generation, database, prompts, progress);
    PhaseClock clock;
    clock.start();
    run.execute(request);
    PhaseResult result;
    clock.stop(result);
    log.close();

    if (prompts.shown != QStringList{QStringLiteral("Update Completed")})
        throw Failure(QStringLiteral("The run showed: ") +
                      prompts.shown.join(QStringLiteral("; ")));
    if (progress.steps != progress.maximum && progress.steps != 0)
        throw Failure(QStringLiteral("The progress bar stopped at %1 of %2")
                          .arg(progress.steps)
                          .arg(progress.maximum));
    result.rows = progress.steps;
    result.peakKiB = peakKiB();
    return result;
}

PhaseResult barePhase(demo::BackOffice which, const CaseFolder& where, const QString& logPath) {
    const Generation& generation = generationOf(which);
    StatementLogReader log(logPath);
    Database database;
    QByteArray statement;
    PhaseResult result;

    PhaseClock clock;
    clock.start();
    database.OpenConnection({where.databaseFile, generation.dbUser, generation.sqlDialect},
                            anyPassword);
    // The tax statements come first; they decide which rows the selection finds.
    Selection* rows = nullptr;
    while (!rows && log.next(statement)) {
        if (statement.startsWith("SELECT "))
            rows = &database.OpenSelection(Query::Temp, statement);
        else
            database.RunStatement(Query::Temp, statement);
    }
    if (!rows)
        throw Failure(QStringLiteral("%1 holds no selection").arg(logPath));
    for (; !rows->eof(); rows->next()) {
        if (!log.next(statement))
            throw Failure(
                QStringLiteral("The selection has more rows than %1 has statements").arg(logPath));
        database.RunStatement(Query::Update, statement);
        ++result.rows;
    }
    if (log.next(statement))
        throw Failure(
            QStringLiteral("%1 has more statements than the selection has rows").arg(logPath));
    database.commit();
    database.Disconnect();
    clock.stop(result);
    result.peakKiB = peakKiB();
    return result;
}

QByteArray databaseDigest(demo::BackOffice which, const CaseFolder& where) {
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
    const Generation& generation = generationOf(which);
    Database database;
    database.OpenConnection({where.databaseFile, generation.dbUser, generation.sqlDialect},
                            anyPassword);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArrayList& table : which == demo::BackOffice::Varnel7 ? varnel7 : varnel8) {
        const QByteArrayList columns = table.mid(1);
        // The keys come first in each list; ordering by all of them makes the digest stable.
        const QByteArray keys = table.first() == "Mas_Stock_Price" ? "1, 2" : "1";
        Selection& rows =
            database.OpenSelection(Query::Temp, "SELECT " + columns.join(", ") + " FROM " +
                                                    table.first() + " ORDER BY " + keys);
        for (; !rows.eof(); rows.next()) {
            for (const QByteArray& column : columns) {
                hash.addData(rows.text(column.constData()));
                hash.addData(QByteArrayView("\t", 1));
            }
            hash.addData(QByteArrayView("\n", 1));
        }
    }
    database.Disconnect();
    return hash.result().toHex();
}

} // namespace bench
