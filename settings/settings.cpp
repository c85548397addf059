/*
 * Moves a window's settings between WindowSettings and one section of the ini file. Loading puts a
 * default in place of each missing key. Saving is layered: SaveSettings first calls
 * StoreRunSettings for the five texts, then writes the options and ends with StorePriceRule, so a
 * run can store either part alone. Texts pass through unchecked in both directions; whether they
 * make sense is decided by the validation before a run.
 */
#include "settings/settings.h"

#include "common/profilefile.h"

namespace {

const QString kFrontPos = QStringLiteral("FRONTPOS");
const QString kDbPath = QStringLiteral("DB_PATH");
const QString kTaxCode = QStringLiteral("TAXCODE");
const QString kOldRate = QStringLiteral("OLDRATE");
const QString kNewRate = QStringLiteral("NEWRATE");
const QString kTax = QStringLiteral("TAX");
const QString kTaxCheck = QStringLiteral("TAXCHECK");
const QString kPriceCheck = QStringLiteral("PRICECHECK");
const QString kItemCheck = QStringLiteral("ITEMCHECK");
const QString kReview = QStringLiteral("REVIEW");
const QString kBackup = QStringLiteral("BACKUP");
const QString kKeepBackups = QStringLiteral("KEEPBACKUPS");
const QString kPriceMode = QStringLiteral("PRICEMODE");
const QString kPriceStep = QStringLiteral("PRICESTEP");
const QString kRounding = QStringLiteral("ROUNDING");
const QString kPriceEnding = QStringLiteral("PRICEENDING");
constexpr int kDefaultKeepBackups = 5;

// cbTax holds M_TAX1 to M_TAX4; any other stored number selects nothing.
constexpr int kTaxEntries = 4;

QString flagText(bool checked) {
    return checked ? QStringLiteral("1") : QStringLiteral("0");
}

void writeUnlessDefault(const QString& iniPath, const QString& section, const QString& key,
                        const QString& value, const QString& defaultValue) {
    if (value != defaultValue ||
        profile::readValue(iniPath, section.toUtf8(), key.toUtf8()).has_value())
        profile::writeString(iniPath, section, key, value);
}

} // namespace

WindowSettings LoadSettings(const QString& iniPath, const QString& section,
                            const SettingsDefaults& defaults) {
    WindowSettings values;
    values.frontPos = profile::readString(iniPath, section, kFrontPos, defaults.frontPos);
    values.dbPath = profile::readString(iniPath, section, kDbPath, defaults.dbPath);
    values.taxCode = profile::readString(iniPath, section, kTaxCode, QStringLiteral("SR"));
    values.oldRate = profile::readString(iniPath, section, kOldRate, QStringLiteral("6"));
    values.newRate = profile::readString(iniPath, section, kNewRate, QStringLiteral("0"));
    const int tax = profile::readInteger(iniPath, section, kTax, 0);
    // Stored numbers 0 to 3 select an entry and a 7 becomes -1, no selection. A missing key reads
    // as 0, which is the first column.
    values.taxIndex = (tax >= 0 && tax < kTaxEntries) ? tax : -1;
    // Any number other than 0 counts as checked. When keys are missing, the updates start switched
    // off, while review and backup start switched on.
    values.taxCheck = profile::readInteger(iniPath, section, kTaxCheck, 0) != 0;
    values.priceCheck = profile::readInteger(iniPath, section, kPriceCheck, 0) != 0;
    values.itemCheck = profile::readInteger(iniPath, section, kItemCheck, 0) != 0;
    values.review = profile::readInteger(iniPath, section, kReview, 1) != 0;
    values.backup = profile::readInteger(iniPath, section, kBackup, 1) != 0;
    // The fallbacks of the price keys are the initial values of WindowSettings, the same ones
    // StorePriceRule compares against. They must agree, because a key left out at saving has to
    // load as the value it stood for.
    values.priceMode = profile::readString(iniPath, section, kPriceMode, values.priceMode);
    values.priceStep = profile::readString(iniPath, section, kPriceStep, values.priceStep);
    values.rounding = profile::readString(iniPath, section, kRounding, values.rounding);
    values.priceEnding = profile::readString(iniPath, section, kPriceEnding, values.priceEnding);
    return values;
}

// Leaves TAX and the check flags in the section as they were.
void StoreRunSettings(const QString& iniPath, const QString& section,
                      const WindowSettings& values) {
    profile::writeString(iniPath, section, kFrontPos, values.frontPos);
    profile::writeString(iniPath, section, kDbPath, values.dbPath);
    profile::writeString(iniPath, section, kTaxCode, values.taxCode);
    profile::writeString(iniPath, section, kOldRate, values.oldRate);
    profile::writeString(iniPath, section, kNewRate, values.newRate);
}

void SaveSettings(const QString& iniPath, const QString& section, const WindowSettings& values) {
    StoreRunSettings(iniPath, section, values);
    profile::writeString(iniPath, section, kTax, QString::number(values.taxIndex));
    profile::writeString(iniPath, section, kTaxCheck, flagText(values.taxCheck));
    profile::writeString(iniPath, section, kPriceCheck, flagText(values.priceCheck));
    profile::writeString(iniPath, section, kItemCheck, flagText(values.itemCheck));
    profile::writeString(iniPath, section, kReview, flagText(values.review));
    profile::writeString(iniPath, section, kBackup, flagText(values.backup));
    StorePriceRule(iniPath, section, values);
}

void StorePriceRule(const QString& iniPath, const QString& section, const WindowSettings& values) {
    // A fresh WindowSettings serves as the source of the defaults, so they are not repeated here.
    const WindowSettings defaults;
    writeUnlessDefault(iniPath, section, kPriceMode, values.priceMode, defaults.priceMode);
    writeUnlessDefault(iniPath, section, kPriceStep, values.priceStep, defaults.priceStep);
    writeUnlessDefault(iniPath, section, kRounding, values.rounding, defaults.rounding);
    writeUnlessDefault(iniPath, section, kPriceEnding, values.priceEnding, defaults.priceEnding);
}

// The number is returned as stored; zero and negative values reach the caller, for whom they mean
// that no set is removed.
int LoadKeepBackups(const QString& iniPath, const QString& section) {
    return profile::readInteger(iniPath, section, kKeepBackups, kDefaultKeepBackups);
}

QString taxColumnOf(int taxIndex) {
    // Covers the -1 of "no selection" as well as numbers past the last entry. Entries count from 0
    // and columns from 1, so 0 gives "M_TAX1" and 3 gives "M_TAX4".
    if (taxIndex < 0 || taxIndex >= kTaxEntries)
        return {};
    return QStringLiteral("M_TAX%1").arg(taxIndex + 1);
}
