/*
 * Makes up the shop's items from fixed tables of products, pack sizes and brands. shopItem starts
 * a private random generator from the fixed seed and the index, then draws product, tax, prices
 * and discounts from it in a set order. No state passes from one item to the next, so items can be
 * asked for in any order. The draws within an item do form one sequence: adding, removing or
 * moving one changes the values drawn after it. Each item carries the prices of both generations,
 * so both databases describe the same goods.
 */
#include "demo/catalogue.h"

#include <cstdio>
#include <vector>

namespace demo {

namespace {

// Changing this changes the drawn contents of the catalogue, but not the barcodes, which depend on
// the index alone.
constexpr std::uint64_t kSeed = 0x5EEDC0FFEE2018ULL;

// splitmix64: tiny, fast, and the same sequence on every compiler, unlike the standard
// library's distributions.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // Adds a constant to the state and mixes a copy of it. The arithmetic relies on unsigned
    // wrap-around, which C++ defines, so the state must stay an unsigned 64-bit value.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // The bound must be above zero. The remainder favours low results very slightly, which does
    // not matter for bounds as small as the table sizes used here.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    // Uses up one draw whatever the outcome.
    bool chance(double probability) { return unit() < probability; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    // The list must not be empty. The result refers into the list, so the list has to outlive it;
    // the tables here are static and do.
    template <typename T> const T& pick(const std::vector<T>& values) {
        return values[static_cast<std::size_t>(below(static_cast<int>(values.size())))];
    }

  private:
    std::uint64_t state_;
};

// One size of a product and the range its shelf price falls in, in cents.
struct Pack {
    const char* size;
    int lowestPrice;
    int highestPrice;
};

struct Product {
    const char* name;
    std::vector<Pack> packs;
    // Sends the product to tax column 2; the other products draw their column at random.
    bool zeroRated = false; // basic foods the tax law zero-rates
};

using Category = std::vector<Product>;

// Built on first use and kept until the program ends, so references into it stay valid. A category
// is picked first and a product within it second, so products in a short category turn up more
// often than those in a long one. Adding an entry shifts which products existing indexes get.
const std::vector<Category>& categories() {
    static const std::vector<Category> all = {
        // Drinks.
        {{{"INSTANT COFFEE 3IN1", {{"15X20G", 590, 890}, {"30X20G", 1090, 1590}}},
          {"TEH TARIK 3IN1", {{"15X40G", 790, 1190}}},
          {"MALT DRINK", {{"400G", 890, 1290}, {"1KG", 1890, 2590}}},
          {"MINERAL WATER", {{"500ML", 80, 150}, {"1.5L", 150, 250}, {"6X1.5L", 790, 1150}}},
          {"ORANGE JUICE", {{"250ML", 190, 290}, {"1L", 590, 890}}},
          {"SOYA BEAN DRINK", {{"300ML", 150, 250}, {"1L", 390, 550}}},
          {"CHRYSANTHEMUM TEA", {{"300ML", 150, 220}, {"24X300ML", 2490, 3290}}},
          {"COLA", {{"325ML", 190, 280}, {"1.5L", 390, 550}}},
          {"ISOTONIC DRINK", {{"500ML", 250, 390}}},
          {"GREEN TEA", {{"25 BAGS", 390, 690}, {"500ML", 220, 320}}}}},
        // Groceries.
        {{{"JASMINE RICE", {{"5KG", 1990, 2990}, {"10KG", 3690, 5490}}, true},
          {"COOKING OIL", {{"1KG", 590, 790}, {"5KG", 2590, 3290}}, true},
          {"WHEAT FLOUR", {{"1KG", 250, 390}}, true},
          {"FINE SUGAR", {{"1KG", 270, 320}, {"2KG", 540, 640}}, true},
          {"SOY SAUCE", {{"340ML", 250, 390}, {"640ML", 450, 650}}},
          {"OYSTER SAUCE", {{"510G", 590, 890}}},
          {"CHILLI SAUCE", {{"340G", 290, 450}, {"1KG", 690, 990}}},
          {"SARDINES IN TOMATO", {{"155G", 350, 490}, {"425G", 690, 990}}, true},
          {"BAKED BEANS", {{"425G", 390, 550}}},
          {"CONDENSED MILK", {{"500G", 350, 490}}, true},
          {"EVAPORATED MILK", {{"390G", 290, 390}}, true},
          {"CURRY POWDER", {{"250G", 490, 790}, {"1KG", 1690, 2290}}},
          {"DRIED ANCHOVIES", {{"100G", 590, 990}, {"500G", 2490, 3990}}, true},
          {"RICE VERMICELLI", {{"400G", 250, 390}}, true},
          {"COCONUT MILK", {{"200ML", 220, 320}}, true}}},
        // Snacks and breakfast.
        {{{"CREAM CRACKERS", {{"400G", 450, 650}, {"800G", 790, 1090}}},
          {"POTATO CHIPS ORIGINAL", {{"60G", 250, 390}, {"160G", 590, 790}}},
          {"CHOCOLATE WAFER", {{"12X25G", 690, 990}}},
          {"PRAWN CRACKERS", {{"60G", 150, 250}}},
          {"PEANUT BUTTER CRUNCHY", {{"340G", 790, 1190}}},
          {"STRAWBERRY JAM", {{"450G", 590, 890}}},
          {"KAYA", {{"250G", 390, 590}}},
          {"CORN FLAKES", {{"275G", 790, 1190}, {"500G", 1290, 1790}}},
          {"MILK CHOCOLATE BAR", {{"100G", 490, 790}}}}},
        // Fresh and chilled.
        {{{"FRESH MILK", {{"1L", 650, 850}, {"2L", 1190, 1490}}, true},
          {"YOGURT STRAWBERRY", {{"130G", 190, 290}}},
          {"BUTTER SALTED", {{"250G", 990, 1390}}},
          {"CHEDDAR SLICES", {{"250G", 1090, 1490}}},
          {"EGGS GRADE A", {{"10S", 450, 650}, {"30S", 1290, 1690}}, true},
          {"WHITE BREAD", {{"600G", 350, 450}}, true},
          {"WHOLEMEAL BREAD", {{"400G", 390, 520}}, true},
          {"CHICKEN NUGGETS", {{"850G", 1390, 1890}}},
          {"FISH BALLS", {{"500G", 790, 1090}}},
          {"CHICKEN SAUSAGE", {{"500G", 890, 1290}}}}},
        // Household.
        {{{"DISHWASHING LIQUID LIME", {{"400ML", 250, 390}, {"900ML", 450, 690}}},
          {"LAUNDRY DETERGENT", {{"2KG", 1690, 2390}, {"3.6KG", 2890, 3690}}},
          {"FABRIC SOFTENER", {{"1.6L", 1090, 1490}}},
          {"FLOOR CLEANER", {{"2L", 890, 1290}}},
          {"TOILET ROLL", {{"10S", 990, 1490}, {"20S", 1790, 2490}}},
          {"KITCHEN TOWEL", {{"2S", 450, 690}}},
          {"BLEACH", {{"1L", 390, 590}}},
          {"INSECT SPRAY", {{"600ML", 1190, 1590}}},
          {"GARBAGE BAG LARGE", {{"10S", 290, 450}, {"30S", 690, 990}}},
          {"ALUMINIUM FOIL", {{"7.6M", 450, 690}}}}},
        // Personal care.
        {{{"SHAMPOO ANTI-DANDRUFF", {{"170ML", 990, 1390}, {"400ML", 1890, 2590}}},
          {"BODY WASH", {{"900ML", 1290, 1990}}},
          {"TOOTHPASTE", {{"160G", 490, 790}, {"2X160G", 890, 1290}}},
          {"TOOTHBRUSH SOFT", {{"1S", 290, 590}, {"3S", 790, 1190}}},
          {"BABY DIAPERS M", {{"44S", 3490, 4590}}},
          {"SANITARY PADS", {{"16S", 590, 890}}},
          {"HAND SOAP", {{"250ML", 590, 890}}},
          {"FACIAL TISSUE", {{"5X100S", 990, 1390}}},
          {"COTTON BUDS", {{"200S", 290, 450}}},
          {"BABY POWDER", {{"200G", 590, 890}}}}},
        // Stationery and sundries.
        {{{"A4 PAPER 80GSM", {{"500S", 1390, 1890}}},
          {"BALL PEN BLUE", {{"1S", 80, 150}, {"10S", 690, 990}}},
          {"EXERCISE BOOK", {{"80PG", 120, 250}}},
          {"GLUE STICK", {{"21G", 250, 450}}},
          {"AA BATTERY", {{"4S", 590, 990}}},
          {"LED BULB", {{"9W", 690, 1190}, {"13W", 890, 1490}}},
          {"CANDLES", {{"6S", 250, 390}}},
          {"PAPER PLATES", {{"50S", 450, 690}}}}},
    };
    return all;
}

const std::vector<const char*>& brands() {
    static const std::vector<const char*> all = {
        "SRI MURNI", "GOLDEN LEAF", "PERMATA", "HARVEST", "SUNRISE",   "KAMPUNG", "NOBLE",
        "BINTANG",   "PELANGI",     "ORCHID",  "MEGAH",   "EVERFRESH", "CAHAYA",  "SEJAHTERA",
        "HOMEPRO",   "PURELY",      "MAJU",    "DAISY",   "BAYU",      "SRI AYU", "RIANG",
    };
    return all;
}

// A 13-digit barcode of the country range 955, unique per index: the index is scattered over
// nine digits by a multiplier prime to ten, then the check digit follows.
QByteArray barcode(int index) {
    // Index 0 gives 604817353. Nine digits allow a thousand million different values before a
    // barcode repeats.
    const std::uint64_t scattered =
        (static_cast<std::uint64_t>(index) * 387420489ULL + 604817353ULL) % 1000000000ULL;
    // Room for twelve digits, the check digit and the terminator. Zero padding keeps the scattered
    // part nine digits wide, which the fixed positions below rely on.
    char digits[14];
    std::snprintf(digits, sizeof digits, "955%09llu", static_cast<unsigned long long>(scattered));
    // Digits are weighted 1 and 3 in turn, and the check digit lifts the sum to a multiple of ten.
    // Index 0 gives 955604817353 with a sum of 100; the outer remainder turns the resulting 10
    // into 0, so the barcode is 9556048173530.
    int sum = 0;
    for (int position = 0; position < 12; ++position)
        sum += (digits[position] - '0') * (position % 2 == 0 ? 1 : 3);
    digits[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
    digits[13] = '\0';
    return QByteArray(digits, 13);
}

// Shelf prices move in steps of five cents.
std::int64_t toStep(double cents) {
    // Rounds to the nearest step: 954 becomes 955 and 1007 becomes 1005. The floor of 5 keeps a
    // computed price from becoming 0, which stands for no discount.
    const std::int64_t rounded = static_cast<std::int64_t>(cents / 5.0 + 0.5) * 5;
    return rounded < 5 ? 5 : rounded;
}

// Yields the two ways a price can be absent, in equal shares, so the databases hold both NULL and
// 0.00.
std::optional<std::int64_t> unsetOrZero(Random& random) {
    if (random.chance(0.5))
        return std::nullopt;
    return 0;
}

// A quarter of the levels have a first discount of about 10 %, and of those, 40 % have a second of
// about 20 %. A second discount never appears without a first. A price of 1060 gives 955 and 850.
PriceLevel priceLevel(Random& random, std::int64_t price) {
    PriceLevel level;
    level.price = price;
    if (random.chance(0.25)) {
        level.discount1 = toStep(static_cast<double>(price) * 0.9);
        level.discount2 =
            random.chance(0.4)
                ? std::optional<std::int64_t>(toStep(static_cast<double>(price) * 0.8))
                : unsetOrZero(random);
    } else {
        level.discount1 = unsetOrZero(random);
        level.discount2 = unsetOrZero(random);
    }
    return level;
}

} // namespace

const QList<TaxCode>& shopTaxCodes() {
    static const QList<TaxCode> codes = {
        {"SR", 6, "SR 6% Standard rated", "Standard rated supplies 6%", "GST @ 6%",
         "Standard rated supplies", 1},
        {"ZR", 0, "ZR 0% Zero rated", "Zero rated supplies 0%", "GST @ 0%", "Zero rated supplies",
         2},
    };
    return codes;
}

// Columns 3 and 4 have no code in the table and fall through to 0, so their items are priced as if
// untaxed.
int currentRate(const ShopItem& item) {
    for (const TaxCode& code : shopTaxCodes()) {
        if (code.taxColumn == item.taxColumn)
            return code.rate;
    }
    return 0;
}

ShopItem shopItem(int index) {
    // Multiplying the index spreads neighbouring items over distant seeds.
    Random random(kSeed ^ (static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ULL));
    const Category& category = random.pick(categories());

    ShopItem item;
    item.code = barcode(index);
    const Product& product = random.pick(category);
    const Pack& pack = random.pick(product.packs);
    item.description = QByteArray(random.pick(brands())) + ' ' + product.name + ' ' + pack.size;
    // Counts bytes. The longest text the present tables can form is well below this limit.
    item.description.truncate(60);

    if (product.zeroRated)
        item.taxColumn = 2;
    else
        item.taxColumn = random.chance(0.9) ? 1 : (random.chance(0.6) ? 3 : 4);
    item.active = !random.chance(0.06);
    // One draw decides among three outcomes: 72 % with tax included, 18 % with tax on top and 10 %
    // never set.
    const double flag = random.unit();
    item.inclusive = flag < 0.72   ? TaxInclusive::Yes
                     : flag < 0.90 ? TaxInclusive::No
                                   : TaxInclusive::Unset;

    // Most shelf prices end in 0; some in 5.
    std::int64_t price =
        static_cast<std::int64_t>(random.between(pack.lowestPrice, pack.highestPrice) / 10) * 10;
    // Comes after the cut to tens, so 734 becomes 730 or 725, and a price can end up five cents
    // below the pack's lowest.
    if (random.chance(0.3))
        price -= 5;
    price = price < 50 ? 50 : price;

    // Takes the tax out before the cost is drawn, so that the retail price leaves a profit: 1060
    // with 6 % included is 1000 net, and the cost falls between 550 and 880. Unset counts as
    // included, as it does in priceFigures.
    const double taxFactor =
        item.inclusive == TaxInclusive::No ? 1.0 : 1.0 + currentRate(item) / 100.0;
    if (random.chance(0.03))
        item.cost = 0; // free goods and samples
    else
        item.cost = static_cast<std::int64_t>(
            static_cast<double>(price) / taxFactor * random.between(0.55, 0.88) + 0.5);

    // The first level must be the retail price, because varnel8Row takes its main price from
    // there. At 1060 the second is 1005 and the third, present on 40 % of items, 935.
    item.levels.append(priceLevel(random, price));
    item.levels.append(priceLevel(random, toStep(static_cast<double>(price) * 0.95)));
    if (random.chance(0.4))
        item.levels.append(priceLevel(random, toStep(static_cast<double>(price) * 0.88)));

    // Every sub-price starts as null or zero; the draws below then overwrite some with real
    // prices. The first two are filled often, the remaining seven rarely.
    for (auto& subPrice : item.subPrices)
        subPrice = unsetOrZero(random);
    if (random.chance(0.45))
        item.subPrices[0] = toStep(static_cast<double>(price) * 0.95);
    if (random.chance(0.2))
        item.subPrices[1] = toStep(static_cast<double>(price) * 0.88);
    for (std::size_t k = 2; k < item.subPrices.size(); ++k) {
        if (random.chance(0.03))
            item.subPrices[k] = toStep(static_cast<double>(price) * random.between(0.7, 1.0));
    }
    return item;
}

} // namespace demo
