#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>

class Transaction;
class Prompts;
class RunProgress;
struct Generation;
struct RunRequest;
struct RunValues;

// What the guards of an update read, inside its transaction, before anything is written.

// The tax master as the guards see it: whether the code is there, its stored rate, and
// every code the table holds (for the refusal's message).
struct TaxMasterRow {
    bool found = false;
    QByteArray rate; // M_RATE exactly as stored
    QStringList codes;
};
TaxMasterRow readTaxMaster(Transaction& transaction, const QByteArray& taxCode);

struct PriceRateCount {
    std::uint64_t all = 0;
    std::uint64_t atRate = 0;
};
// Runs a "SELECT COUNT(*), COUNT(...)" of Generation::pricesAtNewRate.
PriceRateCount countPricesAtRate(Transaction& transaction, const QByteArray& selection);

// Locks the rows of the tax master (and the tax group) that the generation's tax statements
// write, so that no other transaction changes them until the run ends. Throws
// DatabaseConflict naming the table and the code when another one changed them since the
// run began or holds them longer than the run waits.
void lockTaxRows(Transaction& transaction, const Generation& generation, const RunValues& values);

// The guards of an update, inside its transaction before anything is written: the tax rows
// locked (lockTaxRows) when the rate is to change, the tax code is
// in the tax master at the old rate (AlreadyInDatabase when it is at the new one, RunRefused
// otherwise), and the operator agrees to go on when no tax would change or when prices to
// recompute already carry the new rate (Declined when not).
void checkUpdateGuards(const RunRequest& request, const RunValues& values,
                       const Generation& generation, Transaction& transaction, Prompts& prompts,
                       RunProgress& progress);
