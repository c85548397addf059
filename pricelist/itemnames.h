#pragma once

#include "pricelist/pricerows.h"

class Database;

// The descriptions the back office keeps for its items (Mas_Stock.M_Desc), by item code, read
// inside the run's transaction. Quiet: neither the statement log nor the progress bar hears
// of it. An empty key column (nothing repriced) reads nothing. Throws DatabaseError.
ItemNames readItemNames(Database& database, const QByteArray& keyColumn);
