#include "backoffice/updaterun.h"

#include "backoffice/connection.h"
#include "backoffice/database.h"
#include "backoffice/generation.h"
#include "backoffice/taxlabels.h"
#include "common/failure.h"
#include "common/interrupt.h"
#include "common/prompts.h"
#include "common/text.h"

#include <QFile>

#include <optional>

RunProgress::~RunProgress() = default;

namespace {

// Runs one database step; its failure is reported in the information box after the
// step's prefix. A step cancelled by a signal to end the program is an interruption.
template <typename Step> void guarded(const QString& prefix, Step step) {
    try {
        step();
    } catch (const DatabaseError& error) {
        interrupt::throwIfRequested();
        throw Failure(prefix + error.message(), Failure::Box::Info);
    }
}

// The front POS file as it was before the labels were rewritten, to put back if the run
// fails after them.
class LabelsBackup {
  public:
    void capture(const QString& path) {
        QFile file(path);
        path_ = path;
        if (file.open(QIODevice::ReadOnly))
            contents_ = file.readAll();
    }
    void restore() const {
        if (!contents_)
            return;
        QFile file(path_);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == *contents_)
            return;
        file.close();
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(*contents_);
    }

  private:
    QString path_;
    std::optional<QByteArray> contents_;
};

} // namespace

UpdateRun::UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
                     RunProgress& progress)
    : generation_(generation), database_(database), prompts_(prompts), progress_(progress) {}

void UpdateRun::execute(const RunRequest& request) {
    StoreRunSettings(request.iniPath, generation_.section, request.typed);

    // Until the commit, a signal to end the program cancels the run instead.
    std::optional<interrupt::RunScope> running;
    running.emplace([this] { database_.cancelOperation(); });

    guarded(QStringLiteral("Database connection failed, with message : "), [&] {
        try {
            database_.OpenConnection(
                {request.paths.databaseFile, generation_.dbUser, generation_.sqlDialect},
                [this](const QString& database, const QString& user) {
                    return prompts_.password(database, user);
                });
        } catch (const DatabaseMissing&) {
            // A file on a server: the input check could not look for it.
            throw Failure(generation_.checks.dbNotFoundMessage, Failure::Box::Info);
        }
    });
    // A signal during the attach found nothing to cancel yet.
    interrupt::throwIfRequested();

    RunValues values;
    values.oldRate = pricing::convertRate(trimmedText(request.typed.oldRate));
    values.newRate = pricing::convertRate(trimmedText(request.typed.newRate));
    values.factors = pricing::computeFactors(values.oldRate, values.newRate);
    values.taxCode = trimmedText(request.typed.taxCode).toUtf8();
    values.taxColumn = trimmedText(request.taxColumn).toUtf8();
    values.activeOnly = request.typed.itemCheck;
    values.priceStep = request.priceStep;

    LabelsBackup labels;
    try {
        if (request.typed.taxCheck) {
            for (const TaxStatement& statement : generation_.taxStatements(values)) {
                interrupt::throwIfRequested();
                guarded(statement.failurePrefix,
                        [&] { database_.RunStatement(Query::Temp, statement.text); });
            }
            labels.capture(frontPosFilePath(request.paths.frontPosFolder));
            UpdateTaxLabels(request.paths.frontPosFolder, values.oldRate, values.newRate);
        }

        progress_.setPosition(0);
        if (request.typed.priceCheck) {
            Selection& rows = database_.OpenSelection(Query::Temp, generation_.selection(values));
            if (!rows.eof())
                progress_.setMaximum(rows.rowCount());
            while (!rows.eof()) {
                interrupt::throwIfRequested();
                const QByteArray statement = generation_.rowStatement(rows, values);
                guarded(QString::fromLatin1(kSellingPriceFailure),
                        [&] { database_.RunStatement(Query::Update, statement); });
                progress_.step();
                progress_.handlePendingEvents();
                rows.next();
            }
        }
        interrupt::throwIfRequested();
        database_.commit();
        running.reset();
    } catch (...) {
        try {
            database_.rollback();
        } catch (const std::exception&) {
            // The failure being reported is the one that matters; an unfinished
            // transaction is rolled back by the server when the connection goes.
        }
        labels.restore();
        // Whatever a signal to end the program broke off, the operator is told that.
        interrupt::throwIfRequested();
        throw;
    }

    prompts_.info(QStringLiteral("Update Completed"));
    progress_.setPosition(0);
    database_.Disconnect();
}
