#pragma once

class Transaction;
struct Generation;
struct RunValues;

// Before anything is written: every column the run writes the new rate into holds as many
// decimals as the rate has, and every description the tax statement lengthens still fits
// its column, as the database's own metadata declares them. A column that would round the
// rate or cut the text refuses the run (RunRefused naming the column and what it holds),
// since the back office's column types are not ours to know beforehand.
void checkColumnsHold(Transaction& transaction, const Generation& generation,
                      const RunValues& values, bool taxMaster);
