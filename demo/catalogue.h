#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>

// The shelf of a small supermarket, made up item by item from a fixed seed: item k is the
// same whatever the size of the catalogue, so a catalogue of 2,000 items is the first 2,000
// of one of 100,000. Amounts are whole cents.
namespace demo {

// Where an item's tax stands: in the price, on top of it, or never set (Varnel 8 only).
enum class TaxInclusive { Yes, No, Unset };

struct PriceLevel {
    std::int64_t price = 0;
    std::optional<std::int64_t> discount1; // null when the level was never given one
    std::optional<std::int64_t> discount2;
};

struct ShopItem {
    QByteArray code; // 13-digit barcode, the item's key
    QByteArray description;
    int taxColumn = 1; // 1 to 4: the one of M_TAX1..M_TAX4 that is 'T'
    bool active = true;
    TaxInclusive inclusive = TaxInclusive::Yes;
    std::int64_t cost = 0;
    // Varnel 7: retail, member and (for some items) wholesale prices.
    QList<PriceLevel> levels;
    // Varnel 8: the nine sub-prices; null where none was ever entered.
    std::array<std::optional<std::int64_t>, 9> subPrices;
};

// The tax codes of the shop, one per tax column the shop uses.
struct TaxCode {
    const char* code;
    int rate; // whole percent
    const char* description;
    const char* description2; // Varnel 8 only
    const char* status;       // the rate's digits from the 7th character on
    const char* groupDescription;
    int taxColumn;
};

// "SR" (6 %, M_TAX1) and "ZR" (0 %, M_TAX2). Items of M_TAX3 and M_TAX4 carry taxes the
// shop has no code for, as some terminals are set up.
const QList<TaxCode>& shopTaxCodes();

// The rate, in whole percent, that the item's prices carry now.
int currentRate(const ShopItem& item);

ShopItem shopItem(int index);

} // namespace demo
