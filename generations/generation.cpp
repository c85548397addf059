/*
 * Describes each back-office generation as one Generation value: settings defaults, column lists,
 * and pointers to functions that turn a run's values into SQL. The tax statements come first; then
 * the selection yields the rows to reprice, and for each of them rowValues computes the figures
 * and lays them out in the order preparedRow's text binds them. The SQL itself comes from the
 * statements namespace, so a column added there has to be matched in the lists here.
 */
#include "generations/generation.h"

#include "database/database.h"
#include "generations/statements.h"

namespace {

const QString taxRateFailure = QStringLiteral("Tax Rate update failed, with message : ");
const QString stockPriceFailure = QStringLiteral("Stock Price update failed, with message : ");

// The written columns have to match what the SQL assigns. M_STATUS is listed even when
// statusHoldsOldRate is false, though the statement then leaves it alone.
QList<TaxStatement> v7TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure,
         statements::v7TaxMaster(v.oldRate, v.newRate, v.taxCode, v.statusHoldsOldRate),
         ChangeStep::TaxMaster,
         "Mas_Tax",
         {"M_TAX_CODE"},
         {"M_RATE", "M_DESC", "M_STATUS"}},
        {stockPriceFailure,
         statements::v7TaxAmount(v.newRate, v.factors.taxFraction, v.taxColumn),
         ChangeStep::TaxAmount,
         "Mas_Stock_Price",
         {"M_PLULINKID", "M_LEVEL"},
         {"M_TAX_RATE", "M_TAX_AMT"}},
    };
}

QByteArray v7Selection(const RunValues& v) {
    return statements::v7PriceSelection(v.taxColumn, v.activeOnly);
}

// Column names as the database keeps them, the way the tax statements and the report name them.
QByteArrayList upper(const QByteArrayList& columns) {
    QByteArrayList result;
    for (const QByteArray& column : columns)
        result << column.toUpper();
    return result;
}

// The last list reverses the key list because the WHERE of v7PriceRowSql takes the level first,
// and v7PriceRowValues appends the key values in that same order. Change one and the others have
// to follow, or rows would be looked up with level and link id swapped.
RowStatement v7PreparedRow() {
    return {statements::v7PriceRowSql(),
            "Mas_Stock_Price",
            {"M_PLULINKID", "M_LEVEL"},
            upper(statements::v7PriceRowColumns()),
            {"M_LEVEL", "M_PLULINKID"}};
}

// The names have to be among the columns v7PriceSelection fetches. The cost column is M_UNITCOST
// here and M_UNIT_COST in Varnel 8.
pricing::PriceRowFigures v7Figures(const Selection& row, const RunValues& v) {
    pricing::PriceRowInput input;
    input.price = row.number("M_PRICE");
    input.discPrice1 = row.number("M_DISCPRICE");
    input.discPrice2 = row.number("M_DISCPRICE2");
    input.cost = row.number("M_UNITCOST");
    return pricing::priceRowFigures(input, v.factors, v.prices);
}

const char* const subPriceFields[9] = {"M_P1_S1", "M_P1_S2", "M_P1_S3", "M_P1_S4", "M_P1_S5",
                                       "M_P1_S6", "M_P1_S7", "M_P1_S8", "M_P1_S9"};

// Shelf prices kept: the price (and sub-prices) go back exactly as they are stored.
std::optional<statements::KeptPrices> keptPrices(const Selection& row, const RunValues& v,
                                                 bool subPrices) {
    if (v.prices.mode != pricing::PriceMode::Keep)
        return std::nullopt;
    statements::KeptPrices kept;
    kept.price = row.text("M_PRICE");
    // Varnel 7 passes false, as its selection does not fetch the sub-price columns.
    for (int k = 0; subPrices && k < 9; ++k) {
        // A null sub-price stays unset, and keepValues then writes null back instead of a number.
        if (!row.isNull(subPriceFields[k]))
            kept.subPrices[k] = row.text(subPriceFields[k]);
    }
    return kept;
}

// The pointer reaches into the caller's optional. Passing a temporary works because it lives until
// the end of the full call expression; the pointer must not be kept longer.
const statements::KeptPrices* orNull(const std::optional<statements::KeptPrices>& kept) {
    return kept ? &*kept : nullptr;
}

void v7RowValues(const Selection& row, const RunValues& v, std::vector<SqlValue>& out) {
    statements::v7PriceRowValues(v.newRate, v7Figures(row, v), row.text("M_LEVEL"),
                                 row.text("M_PLULINKID"), out, orNull(keptPrices(row, v, false)));
}

QByteArray v7PricesAtNewRate(const RunValues& v) {
    return statements::v7PricesAtRate(v.taxColumn, v.activeOnly, v.newRate);
}

// The order matters for TaxInclusive: it turns null flags into 'T' before the selection of prices,
// which takes only 'T', so those items are repriced too. TaxAmount takes only the 'F' items.
QList<TaxStatement> v8TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure,
         statements::v8TaxMaster(v.oldRate, v.newRate, v.taxCode, v.statusHoldsOldRate),
         ChangeStep::TaxMaster,
         "Mas_Tax",
         {"M_TAX_CODE"},
         {"M_RATE", "M_DESC", "M_DESC2", "M_STATUS"}},
        {QStringLiteral("Tax Group update failed, with message : "),
         statements::v8TaxGroup(v.newRate, v.taxCode),
         ChangeStep::TaxGroup,
         "Mas_Tax_Group",
         {"M_CODE"},
         {"M_RATE"}},
        {QStringLiteral("Tax Inclusive update failed, with message : "),
         statements::v8TaxInclusiveFlag(v.taxColumn),
         ChangeStep::TaxInclusive,
         "Mas_Stock",
         {"M_STOCK_ID"},
         {"M_TAX_INCLUSIVE"}},
        {stockPriceFailure,
         statements::v8TaxAmount(v.newRate, v.factors.taxFraction, v.taxColumn),
         ChangeStep::TaxAmount,
         "Mas_Stock",
         {"M_STOCK_ID"},
         {"M_TAX_RATE", "M_TAX_AMT"}},
    };
}

QByteArray v8Selection(const RunValues& v) {
    return statements::v8ItemSelection(v.taxColumn, v.activeOnly);
}

RowStatement v8PreparedRow() {
    return {statements::v8ItemSql(),
            "Mas_Stock",
            {"M_STOCK_ID"},
            upper(statements::v8ItemColumns()),
            {"M_STOCK_ID"}};
}

pricing::ItemFigures v8Figures(const Selection& row, const RunValues& v) {
    pricing::ItemInput input;
    input.price = row.number("M_PRICE");
    for (int k = 0; k < 9; ++k)
        input.subPrices[k] = row.number(subPriceFields[k]);
    input.cost = row.number("M_UNIT_COST");
    return pricing::itemFigures(input, v.factors, v.prices);
}

void v8RowValues(const Selection& row, const RunValues& v, std::vector<SqlValue>& out) {
    statements::v8ItemValues(v.newRate, v8Figures(row, v), row.text("M_STOCK_ID"), out,
                             orNull(keptPrices(row, v, true)));
}

QByteArray v8PricesAtNewRate(const RunValues& v) {
    return statements::v8PricesAtRate(v.taxColumn, v.activeOnly, v.newRate);
}

} // namespace

namespace {

Generation makeVarnel7() {
    Generation g;
    g.id = GenerationId::Varnel7;
    g.title = QStringLiteral("Varnel 7");
    g.section = QStringLiteral("VARNEL7");
    g.defaults.frontPos = QStringLiteral("C:\\QorDev\\fpos");
    g.defaults.dbPath = QStringLiteral("C:\\QorDev\\Office\\Db");
    g.checks = varnel7ValidationRules();
    g.dbUser = QStringLiteral("qordba");
    g.sqlDialect = 3;
    g.taxStatements = &v7TaxStatements;
    g.selection = &v7Selection;
    g.preparedRow = &v7PreparedRow;
    g.rowValues = &v7RowValues;
    g.pricesAtNewRate = &v7PricesAtNewRate;
    g.fileTag = QStringLiteral("varnel7");
    g.keepsTaxGroups = false;
    g.pricesPerLevel = true;
    g.textColumns = {"M_DESC", "M_DESC2", "M_STATUS", "M_TAX_INCLUSIVE"};
    g.rateColumns = {"Mas_Tax.M_RATE", "Mas_Stock_Price.M_TAX_RATE"};
    g.descriptionColumns = {"M_DESC"};
    g.taxMasterKey = "M_TAX_CODE";
    return g;
}

// keepsTaxGroups, pricesPerLevel and priceStep are left at the defaults of Generation, so changing
// a default there changes Varnel 8 too.
Generation makeVarnel8() {
    Generation g;
    g.id = GenerationId::Varnel8;
    g.title = QStringLiteral("Varnel 8");
    g.section = QStringLiteral("VARNEL8");
    g.defaults.frontPos = QStringLiteral("C:\\QorDev\\VarnelV8\\FrontPos");
    g.defaults.dbPath = QStringLiteral("C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB");
    g.checks = varnel8ValidationRules();
    g.dbUser = QStringLiteral("SYSDBA");
    g.sqlDialect = 3;
    g.taxStatements = &v8TaxStatements;
    g.selection = &v8Selection;
    g.preparedRow = &v8PreparedRow;
    g.rowValues = &v8RowValues;
    g.pricesAtNewRate = &v8PricesAtNewRate;
    g.fileTag = QStringLiteral("varnel8");
    g.textColumns = {"M_DESC", "M_DESC2", "M_STATUS", "M_TAX_INCLUSIVE"};
    g.rateColumns = {"Mas_Tax.M_RATE", "Mas_Tax_Group.M_RATE", "Mas_Stock.M_TAX_RATE"};
    g.descriptionColumns = {"M_DESC", "M_DESC2"};
    g.taxMasterKey = "M_TAX_CODE";
    return g;
}

} // namespace

// Built on the first call and shared from then on, so the reference stays good for the rest of the
// program.
const Generation& varnel7Generation() {
    static const Generation generation = makeVarnel7();
    return generation;
}

const Generation& varnel8Generation() {
    static const Generation generation = makeVarnel8();
    return generation;
}

// Any id but Varnel7 gives Varnel 8, so a further generation needs its own branch here and a place
// in the list of generationTitled.
const Generation& generationOf(GenerationId id) {
    return id == GenerationId::Varnel7 ? varnel7Generation() : varnel8Generation();
}

// The match is exact, case included. Titles are written into reports and markers, so rewording one
// makes those already written unknown to this lookup.
const Generation* generationTitled(const QString& title) {
    for (GenerationId id : {GenerationId::Varnel7, GenerationId::Varnel8})
        if (generationOf(id).title == title)
            return &generationOf(id);
    return nullptr;
}
