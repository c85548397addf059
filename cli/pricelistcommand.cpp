#include "cli/commands.h"

#include "cli/commandface.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/pricerows.h"

#include <QFileInfo>

#include <unistd.h>

int priceListCommand(const CommandLine& line) {
    Face face(line);
    return guarded(face.prompts, [&] {
        PriceList prices;
        try {
            prices = priceListOfReport(QFileInfo(line.report).absoluteFilePath());
        } catch (const Failure& failure) {
            tell(face.prompts, failureFace(failure));
            return kInputRefused;
        }
        const QString path = QFileInfo(line.priceList).absoluteFilePath();
        writePriceListPdf(path, prices,
                          line.byName ? PriceListOrder::ByName : PriceListOrder::ByCode);
        toStream(STDOUT_FILENO, path + QLatin1Char('\n'));
        return kSaved;
    });
}
