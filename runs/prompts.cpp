/*
 * Fallbacks for the prompts a face need not implement itself. They either answer as a cancelled
 * dialog would, with nothing or false, or fall back on a simpler prompt: completed() on info(),
 * the two list pickers on pickSaveFile(), pickReport() on pickFile().
 */
#include "runs/prompts.h"

Prompts::~Prompts() = default;

Prompts::EndChoice Prompts::completed(const Completion& completion) {
    info(completion.text);
    return EndChoice::Ok;
}

std::optional<QString> Prompts::pickSaveFile(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

std::optional<Prompts::PriceListChoice> Prompts::pickPriceList(const QString& suggestedPath,
                                                               const PriceListOptions& suggested,
                                                               const QByteArrayList&) {
    // The call is virtual, so a face that overrides only pickSaveFile() gets working price list
    // and label file pickers too.
    const std::optional<QString> path = pickSaveFile(QStringLiteral("Save the price list"),
                                                     suggestedPath, QStringLiteral("PDF (*.pdf)"));
    if (!path)
        return std::nullopt;
    // Nothing was asked about order or levels, so the suggested options go back unchanged.
    return PriceListChoice{*path, suggested};
}

std::optional<Prompts::PriceListChoice> Prompts::pickLabelFile(const QString& suggestedPath,
                                                               const PriceListOptions& suggested,
                                                               const QByteArrayList&) {
    const std::optional<QString> path = pickSaveFile(QStringLiteral("Save the label file"),
                                                     suggestedPath, QStringLiteral("CSV (*.csv)"));
    if (!path)
        return std::nullopt;
    return PriceListChoice{*path, suggested};
}

bool Prompts::openPath(const QString&) {
    return false;
}

bool Prompts::asksPasswordAgain() const {
    // A face whose password cannot differ the second time has to override this.
    return true;
}

std::optional<Prompts::BackupLogin> Prompts::backupLogin(const QString&, const QString&) {
    return std::nullopt;
}

std::optional<QString> Prompts::pickReport(const QString& folder, const QList<ReportChoice>&) {
    // The described reports are left out here: the operator picks among the folder's .csv files.
    return pickFile(folder, QStringLiteral("Change reports (*.csv)"));
}
