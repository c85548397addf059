/*
 * Prints the price list of a run that was made earlier, and its shelf labels when asked, working
 * from the run's report. The report is read first, then the item names are looked up in the
 * database it names. A failed lookup costs only the names: the reason is told and the list is
 * still written. Paths of the written files go to standard output, messages go through the
 * prompts.
 */
#include "cli/commands.h"

#include "cli/commandface.h"
#include "generations/generation.h"
#include "pricelist/itemnames.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/pricerows.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// The report holds no names: they are read from the database it names, when that can still
// be opened and is still the same database. Empty when they were read, else why not.
QString readNames(Database& database, Prompts& prompts, PriceList& prices) {
    const ChangeHeader& run = prices.header;
    const Generation* generation = generationTitled(run.generation);
    if (!generation || run.databaseOpened.isEmpty() || prices.keyColumn.isEmpty())
        return QStringLiteral("the report names no database to read them from");
    try {
        RunPassword password(
            [&](const QString& file, const QString& user) { return prompts.password(file, user); });
        database.OpenConnection({run.databaseOpened, generation->dbUser, generation->sqlDialect},
                                password.source());
        // Another database at the same path could hold other items under the same keys, and the
        // list would then print wrong names.
        if (database.fingerprint() != run.fingerprint) {
            database.Disconnect();
            return QStringLiteral("%1 is no longer the database the run changed")
                .arg(run.databaseOpened);
        }
        nameItems(database, prices.keyColumn, prices);
        database.Disconnect();
    } catch (const std::exception& failure) {
        return QStringLiteral("%1 could not be read (%2)")
            .arg(run.databaseOpened, failureMessage(failure));
    }
    // Reached only when the whole lookup went through, so one that threw halfway is not marked as
    // known.
    prices.namesKnown = true;
    return {};
}

} // namespace

int priceListCommand(const CommandLine& line) {
    Face face(line);
    return guarded(face.prompts, [&] {
        PriceList prices;
        // Without a readable report there is nothing to print, so this ends the command before any
        // password is asked.
        try {
            prices = priceListOfReport(QFileInfo(line.report).absoluteFilePath());
        } catch (const Failure& failure) {
            tell(face.prompts, failureFace(failure));
            return kInputRefused;
        }
        const QString why = readNames(face.database, face.prompts, prices);
        if (!why.isEmpty())
            face.prompts.info(QStringLiteral("The items' names are not in the list: %1.").arg(why));
        const PriceListOptions options = listOptionsOf(line);
        const QString path = QFileInfo(line.priceList).absoluteFilePath();
        writePriceListPdf(path, prices, options);
        // Printed before the labels are tried: if writing them throws, the caller has still been
        // told of the finished PDF.
        toStream(STDOUT_FILENO, path + QLatin1Char('\n'));
        if (!line.labels.isEmpty()) {
            const QString labels = QFileInfo(line.labels).absoluteFilePath();
            writeShelfLabelsCsv(labels, prices, options);
            toStream(STDOUT_FILENO, labels + QLatin1Char('\n'));
        }
        return kSaved;
    });
}
