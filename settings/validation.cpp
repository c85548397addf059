/*
 * Checks what was typed before a run and turns it into the values the run works with. validate
 * covers the paths, the tax code and the rates, validatePrices the price rule. Both carry on after
 * a failure, so the operator hears of each problem in one go, and both fill their result only when
 * nothing failed. What differs between generations comes in as ValidationRules, and what differs
 * between window and settings file as PriceNames, so the checks themselves are written once.
 */
#include "settings/validation.h"

#include "common/dblocation.h"
#include "common/files.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>

CheckMessages::~CheckMessages() = default;

namespace {

// A rate that passed its checks.
std::optional<pricing::Rate> rateValue(const QString& text) {
    // Only a Valid reading yields a rate; a malformed text and one that is too large both give
    // nullopt.
    pricing::Rate rate;
    if (pricing::readRate(text, &rate) != pricing::RateText::Valid)
        return std::nullopt;
    return rate;
}

bool tooLarge(const QString& rate) {
    return pricing::readRate(rate) == pricing::RateText::TooLarge;
}

// A decimal number but for its decimals ("8.125"): the rate columns keep two.
bool tooManyDecimals(const QString& rate) {
    const qsizetype point = rate.indexOf(QLatin1Char('.'));
    // Two decimals or fewer are no concern of this check, so "8.10" returns false here.
    if (point < 0 || rate.size() - point - 1 <= 2)
        return false;
    // For "8.125" the point is at 1, so "8.12" must read as a rate and the remaining "5" must be
    // digits. In "8.12x" the rest is not, and the text is reported as not being a number instead.
    const QString twoDecimals = rate.left(point + 3);
    return IsStrARate(twoDecimals) && IsStrANumber(rate.mid(point + 3));
}

// A rate typed in another form ("6%", "8,1"): the check's own words, then how to type it.
QString notANumber(const QString& which) {
    return QStringLiteral("%1 rate must be in number\nType digits, with a point for decimals "
                          "(8.1)")
        .arg(which);
}

// Nothing more when nothing was typed: the blank check said so already.
QString notFoundAt(const QString& message, const QString& typed, const QString& lookedAt) {
    return typed.isEmpty() ? message : notFoundMessage(message, lookedAt);
}

// Joins three values as "A, B or C". Fewer than two return early, which also keeps last() from
// being called on an empty list.
QString orList(const QStringList& values) {
    if (values.size() < 2)
        return values.join(QString());
    return values.mid(0, values.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           values.last();
}

} // namespace

// Accepts the digits 0 to 9 only, not those of other scripts. Empty text passes, as there is no
// character to object to.
bool IsStrANumber(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Tells only whether the text has the form of a rate. Blank and too large texts pass, because
// validate has a message of its own for each of them.
bool IsStrARate(const QString& text) {
    return text.isEmpty() || pricing::readRate(text) != pricing::RateText::NotANumber;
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

// dbFileName stays unset, since here the typed path names the database file itself and not its
// folder.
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
    // Gives the name as it is spelled on disk, which matters where file names are case-sensitive.
    // An empty result means not found, and validate relies on that.
    if (rules.dbPathIsFolder)
        return findFileIgnoringCase(dbPath, rules.dbFileName);
    // A folder typed in place of the file counts as not found.
    return QFileInfo(dbPath).isFile() ? dbPath : QString();
}

QString notFoundMessage(const QString& message, const QString& lookedAt) {
    return message + QStringLiteral("\nLooked for: ") + lookedAt;
}

// Names the place for the message even when nothing is there, so it must not depend on the search:
// in a folder it appends the file name as the rules spell it.
QString databaseLookedAt(const QString& dbPath, const ValidationRules& rules) {
    if (!rules.dbPathIsFolder)
        return dbPath;
    return isRemoteDatabase(dbPath) ? appendToRemoteFolder(dbPath, rules.dbFileName)
                                    : QDir(dbPath).filePath(rules.dbFileName);
}

QString databaseNotFoundMessage(const QString& dbPath, const ValidationRules& rules) {
    return notFoundAt(rules.dbNotFoundMessage, dbPath, databaseLookedAt(dbPath, rules));
}

// Returns whether all checks passed. found may be null when only the answer is wanted, and stays
// untouched when a check fails.
bool validate(const ValidationInput& input, const ValidationRules& rules, CheckMessages& prompts,
              CheckedInput* found) {
    bool passed = true;
    // Once a check fails, passed stays false, whatever the later checks find. The message is built
    // by the caller before the test, so building it must work for good input too.
    const auto check = [&](bool fails, const QString& message) {
        if (fails) {
            prompts.info(message);
            passed = false;
        }
    };

    // The trimmed texts are both what is checked and what is handed on, so surrounding blanks
    // never reach the run.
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
    check(databaseFile.isEmpty(), databaseNotFoundMessage(dbPath, rules));
    check(frontPos.isEmpty(), QStringLiteral("Please select Front POS path"));
    const QString frontPosFile = findFrontPosFile(frontPos);
    // Separates the two reasons for an empty frontPosFile: the file is missing, or it is listed
    // but cannot be reached. The two checks below exclude each other, so the operator gets one box
    // with the fitting advice.
    const bool unreachable = frontPosFile.isEmpty() && !frontPos.isEmpty() &&
                             listedButUnreachable(frontPos, QStringLiteral("varnelpos.ini"));
    check(frontPosFile.isEmpty() && !unreachable,
          notFoundAt(rules.frontPosNotFoundMessage, frontPos,
                     QDir(frontPos).filePath(QStringLiteral("varnelpos.ini"))));
    check(unreachable,
          QStringLiteral("varnelpos.ini is in %1, but this user may not reach the files in that "
                         "folder. Let the user who runs the update read, write and open the "
                         "folder (on Linux: the folder's x permission), then try again.")
              .arg(frontPos));
    check(taxCode.isEmpty(), QStringLiteral("Please input valid Tax Code"));
    const QString largest = QString::number(pricing::kLargestRate);
    check(oldRate.isEmpty(), QStringLiteral("Please input old rate"));
    // The rate checks are cut so that one mistake gives one message: an empty text only the blank
    // one, "6%" only the request for a number, and "8.125" only the one about decimals.
    check(!IsStrARate(oldRate) && !tooManyDecimals(oldRate), notANumber(QStringLiteral("Old")));
    check(tooManyDecimals(oldRate), QStringLiteral("Old rate must have two decimals at most"));
    check(tooLarge(oldRate), QStringLiteral("Old rate must be %1 or less").arg(largest));
    check(newRate.isEmpty(), QStringLiteral("Please input new rate"));
    check(!IsStrARate(newRate) && !tooManyDecimals(newRate), notANumber(QStringLiteral("New")));
    check(tooManyDecimals(newRate), QStringLiteral("New rate must have two decimals at most"));
    check(tooLarge(newRate), QStringLiteral("New rate must be %1 or less").arg(largest));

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

// The order of the mode and direction lists is part of the contract: validatePrices casts the
// position of the chosen text to PriceMode and Rounding, so moving an entry would select a
// different rule.
PriceNames windowPriceNames() {
    return {QStringLiteral("Round"),
            QStringLiteral("Step"),
            QStringLiteral("Direction"),
            QStringLiteral("Ending"),
            {QStringLiteral("Net price, then new tax on top"), QStringLiteral("Shelf price"),
             QStringLiteral("Keep shelf prices")},
            {QStringLiteral("To the nearest"), QStringLiteral("Down"), QStringLiteral("Up")}};
}

// The same names for a rule read from the settings file, so that messages quote the keys as they
// stand there. The key lists must follow the order of the enums as well.
PriceNames settingsPriceNames() {
    return {QStringLiteral("PRICEMODE"),   QStringLiteral("PRICESTEP"), QStringLiteral("ROUNDING"),
            QStringLiteral("PRICEENDING"), pricing::modeKeys(),         pricing::roundingKeys()};
}

bool validatePrices(const PriceInput& input, const PriceNames& names, CheckMessages& prompts,
                    pricing::PriceRules* found) {
    bool passed = true;
    const auto refuse = [&](const QString& name, const QString& value, const QString& takes) {
        prompts.info(QStringLiteral("%1 must be %2, not \"%3\"").arg(name, takes, value));
        passed = false;
    };
    // Looks for the text as given, then in capitals, and gives -1 when neither is listed. A stored
    // "keep" thus matches a key "KEEP", while window captions in mixed case match only when
    // spelled exactly.
    const auto pick = [](const QString& value, const QStringList& shown) {
        const qsizetype index = shown.indexOf(value.trimmed(), 0);
        return index >= 0 ? index : shown.indexOf(value.trimmed().toUpper());
    };
    const qsizetype mode = pick(input.mode, names.modes);
    if (mode < 0)
        refuse(names.mode, input.mode, orList(names.modes));
    const std::optional<pricing::MoneyCount> step = pricing::stepFromText(input.step);
    if (!step)
        refuse(names.step, input.step,
               QStringLiteral("an amount from 0.01 to 100 with at most two decimals, such as %1")
                   .arg(orList(pricing::offeredSteps())));
    const qsizetype rounding = pick(input.rounding, names.roundings);
    if (rounding < 0)
        refuse(names.rounding, input.rounding, orList(names.roundings));
    std::optional<pricing::MoneyCount> ending;
    // Empty text is readable and leaves ending unset. The test against the mode needs a recognised
    // mode, so a mode already refused does not draw a second message about the ending.
    if (!pricing::readEnding(input.ending, &ending)) {
        refuse(names.ending, input.ending,
               QStringLiteral("empty or an amount from 0.00 to 0.99 with at most two decimals, "
                              "such as %1")
                   .arg(orList(pricing::offeredEndings())));
    } else if (ending && mode >= 0 && mode != static_cast<int>(pricing::PriceMode::Shelf)) {
        // Only a shelf price can end in it: the net rule puts the tax on after the rounding,
        // and keeping shelf prices rounds nothing.
        const QString shelf = names.modes.value(static_cast<int>(pricing::PriceMode::Shelf));
        // With the window's names and an ending of 0.99 this reads: Ending 0.99 applies only with
        // Round "Shelf price": choose "Shelf price" or leave Ending empty.
        prompts.info(QStringLiteral("%1 %2 applies only with %3 \"%4\": choose \"%4\" or "
                                    "leave %1 empty")
                         .arg(names.ending, input.ending.trimmed(), names.mode, shelf));
        passed = false;
    }
    // The casts and the dereference of step depend on passed: each unrecognised mode or rounding
    // and each unreadable step has cleared it above.
    if (passed && found)
        *found = {static_cast<pricing::PriceMode>(mode), *step,
                  static_cast<pricing::Rounding>(rounding), ending};
    return passed;
}
