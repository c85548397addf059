#pragma once

#include "pricelist/pricerows.h"

class Transaction;

// Names the rows of the list with the descriptions the back office keeps for their items
// (Mas_Stock.M_Desc, found by `keyColumn`), read inside the run's transaction. Quiet: neither
// the statement log nor the progress bar hears of it. Only the names of repriced items are
// kept, on their rows (sorted by item code, as priceListOf leaves them). An empty key column
// (nothing repriced) reads nothing. Throws DatabaseError.
void nameItems(Transaction& transaction, const QByteArray& keyColumn, PriceList& prices);
