#include "demo/catalogue.h"

#include <cstdio>
#include <vector>

namespace demo {

namespace {

constexpr std::uint64_t kSeed = 0x5EEDC0FFEE2018ULL;

// splitmix64: tiny, fast, and the same sequence on every compiler, unlike the standard
// library's distributions.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    bool chance(double probability) { return unit() < probability; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    template <typename T> const T& pick(const std::vector<T>& values) {
        return values[static_cast<std::size_t>(below(static_cast<int>(values.size())))];
    }

  private:
    std::uint64_t state_;
};

struct Category {
    std::vector<const char*> products;
    std::vector<const char*> sizes;
    int lowestPrice; // cents
    int highestPrice;
    double zeroRatedShare; // basic foods the tax law zero-rates
};

const std::vector<Category>& categories() {
    static const std::vector<Category> all = {
        {{"INSTANT COFFEE 3IN1", "TEH TARIK 3IN1", "MALT DRINK", "MINERAL WATER", "ORANGE JUICE",
          "SOYA BEAN DRINK", "CHRYSANTHEMUM TEA", "COLA", "ISOTONIC DRINK", "GREEN TEA",
          "LYCHEE DRINK", "COCONUT WATER"},
         {"250ML", "500ML", "1.5L", "24X250ML", "15X20G", "400G", "1KG", "6X1.5L"},
         120,
         4590,
         0.0},
        {{"JASMINE RICE",       "COOKING OIL",    "WHEAT FLOUR",     "FINE SUGAR",
          "SOY SAUCE",          "OYSTER SAUCE",   "CHILLI SAUCE",    "TOMATO KETCHUP",
          "SARDINES IN TOMATO", "BAKED BEANS",    "CORNED BEEF",     "CONDENSED MILK",
          "EVAPORATED MILK",    "CURRY POWDER",   "DRIED ANCHOVIES", "SALT",
          "RICE VERMICELLI",    "YELLOW NOODLES", "TAPIOCA STARCH",  "COCONUT MILK"},
         {"200G", "425G", "500G", "1KG", "2KG", "5KG", "10KG", "390ML", "2L", "5L"},
         90,
         3990,
         0.45},
        {{"CREAM CRACKERS", "POTATO CHIPS ORIGINAL", "CHOCOLATE WAFER", "PRAWN CRACKERS",
          "MARIE BISCUITS", "PEANUT BUTTER CRUNCHY", "STRAWBERRY JAM", "KAYA", "CORN FLAKES",
          "OAT CRUNCH", "MILK CHOCOLATE BAR", "ROASTED PEANUTS"},
         {"60G", "100G", "150G", "250G", "300G", "400G", "12X25G"},
         150,
         1890,
         0.0},
        {{"FRESH MILK", "YOGURT STRAWBERRY", "BUTTER SALTED", "CHEDDAR SLICES", "EGGS GRADE A",
          "WHITE BREAD", "WHOLEMEAL BREAD", "CHICKEN NUGGETS", "FISH BALLS", "BEEF BURGER",
          "FROZEN PEAS", "CHICKEN SAUSAGE"},
         {"1L", "2L", "130G", "250G", "10S", "30S", "400G", "500G", "850G"},
         220,
         2590,
         0.35},
        {{"DISHWASHING LIQUID LIME", "LAUNDRY DETERGENT", "FABRIC SOFTENER", "FLOOR CLEANER",
          "TOILET ROLL", "KITCHEN TOWEL", "BLEACH", "INSECT SPRAY", "GARBAGE BAG LARGE",
          "ALUMINIUM FOIL", "CLING WRAP", "MOSQUITO COIL"},
         {"400ML", "900ML", "2KG", "3.6KG", "10S", "20S", "600ML", "30M"},
         250,
         3490,
         0.0},
        {{"SHAMPOO ANTI-DANDRUFF", "BODY WASH", "TOOTHPASTE", "TOOTHBRUSH SOFT", "BABY DIAPERS M",
          "SANITARY PADS", "HAND SOAP", "FACIAL TISSUE", "COTTON BUDS", "BABY POWDER", "HAIR OIL",
          "DEODORANT ROLL-ON"},
         {"90G", "160G", "400ML", "750ML", "1S", "3S", "44S", "5X100S", "200G", "50ML"},
         190,
         5990,
         0.0},
        {{"A4 PAPER 80GSM", "BALL PEN BLUE", "EXERCISE BOOK", "GLUE STICK", "AA BATTERY",
          "LIGHT BULB LED", "CANDLES", "MATCHES", "PLASTIC CUPS", "PAPER PLATES"},
         {"1S", "2S", "4S", "10S", "50S", "500S", "9W", "13W"},
         80,
         2490,
         0.0},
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
    const std::uint64_t scattered =
        (static_cast<std::uint64_t>(index) * 387420489ULL + 604817353ULL) % 1000000000ULL;
    char digits[14];
    std::snprintf(digits, sizeof digits, "955%09llu", static_cast<unsigned long long>(scattered));
    int sum = 0;
    for (int position = 0; position < 12; ++position)
        sum += (digits[position] - '0') * (position % 2 == 0 ? 1 : 3);
    digits[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
    digits[13] = '\0';
    return QByteArray(digits, 13);
}

// Shelf prices move in steps of five cents.
std::int64_t toStep(double cents) {
    const std::int64_t rounded = static_cast<std::int64_t>(cents / 5.0 + 0.5) * 5;
    return rounded < 5 ? 5 : rounded;
}

std::optional<std::int64_t> unsetOrZero(Random& random) {
    if (random.chance(0.5))
        return std::nullopt;
    return 0;
}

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

int currentRate(const ShopItem& item) {
    for (const TaxCode& code : shopTaxCodes()) {
        if (code.taxColumn == item.taxColumn)
            return code.rate;
    }
    return 0;
}

ShopItem shopItem(int index) {
    Random random(kSeed ^ (static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ULL));
    const Category& category = random.pick(categories());

    ShopItem item;
    item.code = barcode(index);
    item.description = QByteArray(random.pick(brands())) + ' ' + random.pick(category.products) +
                       ' ' + random.pick(category.sizes);
    item.description.truncate(60);

    if (random.chance(category.zeroRatedShare))
        item.taxColumn = 2;
    else
        item.taxColumn = random.chance(0.9) ? 1 : (random.chance(0.6) ? 3 : 4);
    item.active = !random.chance(0.06);
    const double flag = random.unit();
    item.inclusive = flag < 0.72   ? TaxInclusive::Yes
                     : flag < 0.90 ? TaxInclusive::No
                                   : TaxInclusive::Unset;

    // Most shelf prices end in 0; some in 5.
    std::int64_t price = static_cast<std::int64_t>(
                             random.between(category.lowestPrice, category.highestPrice) / 10) *
                         10;
    if (random.chance(0.3))
        price -= 5;
    price = price < 50 ? 50 : price;

    const double taxFactor =
        item.inclusive == TaxInclusive::No ? 1.0 : 1.0 + currentRate(item) / 100.0;
    if (random.chance(0.03))
        item.cost = 0; // free goods and samples
    else
        item.cost = static_cast<std::int64_t>(
            static_cast<double>(price) / taxFactor * random.between(0.55, 0.88) + 0.5);

    item.levels.append(priceLevel(random, price));
    item.levels.append(priceLevel(random, toStep(static_cast<double>(price) * 0.95)));
    if (random.chance(0.4))
        item.levels.append(priceLevel(random, toStep(static_cast<double>(price) * 0.88)));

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
