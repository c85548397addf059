#include "settings/validation.h"

#include "common/dblocation.h"
#include "common/files.h"
#include "common/text.h"
#include "runs/prompts.h"

#include <QFileInfo>

namespace {

// Digits only (checked before): leading zeros allowed, nothing beyond the 32-bit range.
std::optional<std::int32_t> rateValue(const QString& digits) {
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

} // namespace

bool IsStrANumber(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

ValidationRules varnel7ValidationRules() {
    ValidationRules rules;
    rules.dbBlankMessage = QStringLiteral("Please select Back Office DB path");
    rules.dbPathIsFolder = true;
    rules.dbFileName = QStringLiteral("VarnApp.gdb");
    rules.dbNotFoundMessage = QStringLiteral("VarnApp.gdb not found in mention path");
    rules.frontPosNotFoundMessage = QStringLiteral("varnelpos.ini not found in mention path");
    return rules;
}

ValidationRules varnel8ValidationRules() {
    ValidationRules rules;
    rules.dbBlankMessage = QStringLiteral("Please select Back Office DB");
    rules.dbPathIsFolder = false;
    rules.dbNotFoundMessage = QStringLiteral("Back Office Database not found in mention path");
    rules.frontPosNotFoundMessage = QStringLiteral("VarnelPos.ini not found in mention path");
    return rules;
}

QString databaseFileOf(const QString& dbPath, const ValidationRules& rules) {
    // The file of a database on a server cannot be looked at from here; the run gives the
    // same message when the server reports it missing.
    if (isRemoteDatabase(dbPath))
        return rules.dbPathIsFolder ? appendToRemoteFolder(dbPath, rules.dbFileName) : dbPath;
    if (rules.dbPathIsFolder)
        return findFileIgnoringCase(dbPath, rules.dbFileName);
    return QFileInfo(dbPath).isFile() ? dbPath : QString();
}

bool validate(const ValidationInput& input, const ValidationRules& rules, Prompts& prompts,
              CheckedInput* found) {
    bool passed = true;
    const auto check = [&](bool fails, const QString& message) {
        if (fails) {
            prompts.info(message);
            passed = false;
        }
    };

    const QString dbPath = trimmedText(input.dbPath);
    const QString frontPos = trimmedText(input.frontPos);
    const QString taxCode = trimmedText(input.taxCode);
    const QString oldRate = trimmedText(input.oldRate);
    const QString newRate = trimmedText(input.newRate);

    // Each check looks at the disk when its turn comes, after the previous box closed.
    // A blank folder leaves the file name alone, which names a file in the root folder;
    // a blank database file is the empty path, which never exists.
    check(dbPath.isEmpty(), rules.dbBlankMessage);
    const QString databaseFile = databaseFileOf(dbPath, rules);
    check(databaseFile.isEmpty(), rules.dbNotFoundMessage);
    check(frontPos.isEmpty(), QStringLiteral("Please select Front POS path"));
    const QString frontPosFile = findFrontPosFile(frontPos);
    check(frontPosFile.isEmpty(), rules.frontPosNotFoundMessage);
    check(taxCode.isEmpty(), QStringLiteral("Please input valid Tax Code"));
    check(oldRate.isEmpty(), QStringLiteral("Please input old rate"));
    check(!IsStrANumber(oldRate), QStringLiteral("Old rate must be in number"));
    check(newRate.isEmpty(), QStringLiteral("Please input new rate"));
    check(!IsStrANumber(newRate), QStringLiteral("New rate must be in number"));

    if (passed && found) {
        found->databaseFile = databaseFile;
        found->frontPosFolder = frontPos;
        found->frontPosFile = frontPosFile;
        found->taxCode = taxCode;
        found->oldRateText = oldRate;
        found->newRateText = newRate;
        found->oldRate = rateValue(oldRate);
        found->newRate = rateValue(newRate);
    }
    return passed;
}
