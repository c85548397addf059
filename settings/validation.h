#pragma once

#include "pricing/pricerules.h"
#include "pricing/rate.h"

#include <QString>

#include <cstdint>
#include <optional>

// Where the input checks tell what they found wrong, one message each. The operator
// interface of the window and the command line (Prompts) is one; the checks need no more.
class CheckMessages {
  public:
    virtual ~CheckMessages();
    virtual void info(const QString& text) = 0;
};

// True when every character is a digit 0-9; the empty text counts as a number.
bool IsStrANumber(const QString& text);

// True when the text is a rate: digits with at most two decimals after a point ("8.1");
// the empty text counts, as for IsStrANumber. Its size is checked apart.
bool IsStrARate(const QString& text);

// What differs between the two windows' checks.
struct ValidationRules {
    QString dbBlankMessage;          // check 1
    bool dbPathIsFolder = true;      // Varnel 7: folder + file name; Varnel 8: the file itself
    QString dbFileName;              // "VarnApp.gdb" (folder form only)
    QString dbNotFoundMessage;       // check 2
    QString frontPosNotFoundMessage; // check 4
};

// The checks of the Varnel 7 window (database folder holding VarnApp.gdb) and of the
// Varnel 8 window (the database file itself).
ValidationRules varnel7ValidationRules();
ValidationRules varnel8ValidationRules();

// The texts the operator typed, untrimmed.
struct ValidationInput {
    QString dbPath;
    QString frontPos;
    QString taxCode;
    QString oldRate;
    QString newRate;
};

// What the checks established, handed to the run as one value: where the two files were
// found (trimmed paths, file names as they are on disk), the trimmed tax code, and the
// rates as exact decimals, and the price rules.
struct CheckedInput {
    QString databaseFile;
    QString frontPosFolder;
    QString frontPosFile; // varnelpos.ini as found, in the case of its name on disk
    QString taxCode;
    QString oldRateText; // trimmed
    QString newRateText;
    std::optional<pricing::Rate> oldRate;
    std::optional<pricing::Rate> newRate;
    pricing::PriceRules prices;
};

// The three price settings as chosen or stored, and the names the operator knows them by
// (the window's "Round", "Step", "Direction"; Update.ini's PRICEMODE, PRICESTEP, ROUNDING).
struct PriceInput {
    QString mode;
    QString step;
    QString rounding;
    QString ending; // empty: none
};
struct PriceNames {
    QString mode;
    QString step;
    QString rounding;
    QString ending;
    // How each mode and direction is shown there, in the order of the enums.
    QStringList modes;
    QStringList roundings;
};
PriceNames windowPriceNames();
PriceNames settingsPriceNames();

// Checks the price settings after the nine checks, each failure shown at once with a
// message that names the field or key and the values it takes. Returns true when all
// passed; then `found` holds the rules.
bool validatePrices(const PriceInput& input, const PriceNames& names, CheckMessages& prompts,
                    pricing::PriceRules* found = nullptr);

// The database file the checks look for, given the trimmed path typed: the folder's
// VarnApp.gdb (found whatever the case of its name) or the file itself; "" when there is
// none. A path on a server (host:path and the other client forms) is taken as it is, its
// folder joined to the file name with the separator it uses.
QString databaseFileOf(const QString& dbPath, const ValidationRules& rules);

// A file not found: the check's own words, then the path looked at, so that a slip in the
// folder or the name shows.
QString notFoundMessage(const QString& message, const QString& lookedAt);
// The path the database check looks at for the typed path: the folder's VarnApp.gdb or the
// file itself (on a server too).
QString databaseLookedAt(const QString& dbPath, const ValidationRules& rules);
// The check's "not found" message, with the path it looked at on its second line.
QString databaseNotFoundMessage(const QString& dbPath, const ValidationRules& rules);

// Runs the nine checks in order, always all nine, showing each failure at once with
// prompts.info. Returns true when none failed; then `found` holds the paths tested.
bool validate(const ValidationInput& input, const ValidationRules& rules, CheckMessages& prompts,
              CheckedInput* found = nullptr);
