#pragma once

#include <QString>

// What an update window keeps in its section of Update.ini.
struct WindowSettings {
    QString frontPos;
    QString dbPath;
    QString taxCode;
    QString oldRate;
    QString newRate;
    int taxIndex = 0; // selected entry of cbTax, -1 for none
    bool taxCheck = false;
    bool priceCheck = false;
    bool itemCheck = false;
    bool review = true; // show the review of a run's changes before they are saved
    bool backup = true; // chkBackup: back up the database before the update (BACKUP)
    // How tax-inclusive prices are worked out, as stored or chosen (checked before a run):
    // PRICEMODE NET, SHELF or KEEP; PRICESTEP an amount; ROUNDING NEAREST, DOWN or UP.
    QString priceMode = QStringLiteral("NET");
    QString priceStep = QStringLiteral("0.05");
    QString rounding = QStringLiteral("NEAREST");
    QString priceEnding; // PRICEENDING: "0.99" and the like, under SHELF only; empty for none
};

// The per-generation defaults of the two path keys; the others are shared.
struct SettingsDefaults {
    QString frontPos;
    QString dbPath;
};

// Reads the keys of the section, in order, with the defaults for missing keys.
WindowSettings LoadSettings(const QString& iniPath, const QString& section,
                            const SettingsDefaults& defaults);

// Writes the keys in order (texts as typed, TAX in decimal, flags as "1"/"0"), then the three
// price keys, each only when it is not at its default or is in the section already: a shop
// that never changed them keeps the file it had.
// Throws Failure("Unable to write to ...") at the first refused key; the keys before it
// stay written. The caller shows "Setting Saved" afterwards.
void SaveSettings(const QString& iniPath, const QString& section, const WindowSettings& values);

// The first five keys of SaveSettings, written the same way, at the start of a run.
void StoreRunSettings(const QString& iniPath, const QString& section, const WindowSettings& values);

// The price keys of SaveSettings (PRICEMODE, PRICESTEP, ROUNDING, PRICEENDING), written the
// same way: a run that recomputed prices from the window keeps the rule it showed, so that a
// later run from this file follows the same rule.
void StorePriceRule(const QString& iniPath, const QString& section, const WindowSettings& values);

// KEEPBACKUPS: how many backup sets of the generation's database to keep, newest first
// (default 5; 0 or less keeps every one). Read when a backup is taken; no window writes it.
int LoadKeepBackups(const QString& iniPath, const QString& section);

// The tax column an entry of cbTax names ("M_TAX1" to "M_TAX4"); "" for none.
QString taxColumnOf(int taxIndex);
