#pragma once

#include <memory>

class Transaction;
class Selection;
struct RowChange;

// The columns a recorded row change wrote, as the row holds them now, read by its key (no row
// when it is gone): what the undo and the start-up check compare with the run's values.
std::unique_ptr<Selection> readRowNow(Transaction& transaction, const RowChange& row);
