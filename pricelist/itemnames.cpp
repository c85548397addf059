#include "pricelist/itemnames.h"

#include "database/database.h"

ItemNames readItemNames(Database& database, const QByteArray& keyColumn) {
    ItemNames names;
    if (keyColumn.isEmpty())
        return names;
    // One pass over the catalogue rather than one lookup per repriced row: the round trips
    // stay the same however many rows the run repriced.
    const std::unique_ptr<Selection> selection =
        database.OpenSelection("SELECT " + keyColumn + ", M_Desc FROM Mas_Stock", Reading::Quiet);
    Selection& rows = *selection;
    while (!rows.eof()) {
        if (!rows.isNull("M_Desc"))
            names.insert(rows.text(keyColumn.constData()), rows.text("M_Desc"));
        rows.next();
    }
    return names;
}
