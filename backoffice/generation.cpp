#include "backoffice/generation.h"

#include "backoffice/database.h"
#include "backoffice/statements.h"
#include "pricing/numbertext.h"

using pricing::generalForm;
using pricing::twoDecimals;

namespace {

const QString taxRateFailure = QStringLiteral("Tax Rate update failed, with message : ");
const QString stockPriceFailure = QStringLiteral("Stock Price update failed, with message : ");

QList<TaxStatement> v7TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure,
         statements::v7TaxMaster(v.oldRate, v.newRate, v.taxCode),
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

QByteArray returningOldAndNew(const QByteArrayList& columns) {
    QByteArray text = " RETURNING ";
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "OLD." + columns[i] + ", NEW." + columns[i];
    }
    return text;
}

QByteArray assignments(const QByteArrayList& columns) {
    QByteArray text;
    for (int i = 0; i < columns.size(); ++i)
        text += (i > 0 ? ", " : "") + columns[i] + " = ?";
    return text;
}

const QByteArrayList v7RowColumns = {"M_TAX_RATE", "M_TAX_AMT",  "M_SUBTOTAL", "M_PRICE",
                                     "M_PROFIT",   "M_MARKUP",   "M_MARKDOWN", "M_DISCAMT",
                                     "M_DISCPERC", "M_DISCAMT2", "M_DISCPERC2"};

RowStatement v7PreparedRow() {
    return {"UPDATE Mas_Stock_Price SET " + assignments(v7RowColumns) +
                " WHERE M_LEVEL = ? AND M_PLULINKID = ?" + returningOldAndNew(v7RowColumns),
            "Mas_Stock_Price",
            {"M_PLULINKID", "M_LEVEL"},
            v7RowColumns};
}

pricing::PriceRowFigures v7Figures(const Selection& row, const RunValues& v) {
    pricing::PriceRowInput input;
    input.price = row.number("M_PRICE");
    input.discPrice1 = row.number("M_DISCPRICE");
    input.discPrice2 = row.number("M_DISCPRICE2");
    input.cost = row.number("M_UNITCOST");
    return pricing::priceRowFigures(input, v.factors, v.priceStep);
}

void v7RowValues(const Selection& row, const RunValues& v, std::vector<SqlValue>& out,
                 QByteArray* literal) {
    const pricing::PriceRowFigures f = v7Figures(row, v);
    const QByteArray level = row.text("M_LEVEL");
    const QByteArray key = row.text("M_PLULINKID");
    out.clear();
    out.push_back(SqlValue::integer(v.newRate));
    out.push_back(SqlValue::number(generalForm(f.taxAmount)));
    out.push_back(SqlValue::number(generalForm(f.net)));
    out.push_back(SqlValue::number(generalForm(f.gross)));
    out.push_back(SqlValue::number(generalForm(f.profit)));
    out.push_back(SqlValue::number(twoDecimals(f.markUp)));
    out.push_back(SqlValue::number(twoDecimals(f.markDown)));
    out.push_back(SqlValue::number(generalForm(f.discAmt1)));
    out.push_back(SqlValue::number(twoDecimals(f.discPerc1)));
    out.push_back(SqlValue::number(generalForm(f.discAmt2)));
    out.push_back(SqlValue::number(twoDecimals(f.discPerc2)));
    out.push_back(SqlValue::text(level));
    out.push_back(SqlValue::text(key));
    if (literal)
        *literal = statements::v7PriceRow(v.newRate, f, level, key);
}

QByteArray v7PricesAtNewRate(const RunValues& v) {
    return statements::v7PricesAtRate(v.taxColumn, v.activeOnly, v.newRate);
}

QList<TaxStatement> v8TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure,
         statements::v8TaxMaster(v.oldRate, v.newRate, v.taxCode),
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

const QByteArrayList v8RowColumns = {"M_TAX_RATE", "M_TAX_AMT", "M_PRICE_BF_TAX", "M_PRICE_AF_TAX",
                                     "M_PRICE",    "M_MARK_UP", "M_MARK_DOWN",    "M_P1_S1",
                                     "M_P1_S2",    "M_P1_S3",   "M_P1_S4",        "M_P1_S5",
                                     "M_P1_S6",    "M_P1_S7",   "M_P1_S8",        "M_P1_S9"};

RowStatement v8PreparedRow() {
    return {"UPDATE Mas_Stock SET " + assignments(v8RowColumns) + " WHERE M_Stock_ID = ?" +
                returningOldAndNew(v8RowColumns),
            "Mas_Stock",
            {"M_STOCK_ID"},
            v8RowColumns};
}

pricing::ItemFigures v8Figures(const Selection& row, const RunValues& v) {
    static const char* const subPriceFields[9] = {"M_P1_S1", "M_P1_S2", "M_P1_S3",
                                                  "M_P1_S4", "M_P1_S5", "M_P1_S6",
                                                  "M_P1_S7", "M_P1_S8", "M_P1_S9"};
    pricing::ItemInput input;
    input.price = row.number("M_PRICE");
    for (int k = 0; k < 9; ++k)
        input.subPrices[k] = row.number(subPriceFields[k]);
    input.cost = row.number("M_UNIT_COST");
    return pricing::itemFigures(input, v.factors, v.priceStep);
}

void v8RowValues(const Selection& row, const RunValues& v, std::vector<SqlValue>& out,
                 QByteArray* literal) {
    const pricing::ItemFigures f = v8Figures(row, v);
    const QByteArray key = row.text("M_STOCK_ID");
    out.clear();
    out.push_back(SqlValue::integer(v.newRate));
    out.push_back(SqlValue::number(generalForm(f.taxAmount)));
    out.push_back(SqlValue::number(generalForm(f.net)));
    const QByteArray gross = generalForm(f.gross);
    out.push_back(SqlValue::number(gross));
    out.push_back(SqlValue::number(gross));
    out.push_back(SqlValue::number(twoDecimals(f.markUp)));
    out.push_back(SqlValue::number(twoDecimals(f.markDown)));
    for (int k = 0; k < 9; ++k)
        out.push_back(SqlValue::number(generalForm(f.subGross[k])));
    out.push_back(SqlValue::text(key));
    if (literal)
        *literal = statements::v8Item(v.newRate, f, key);
}

QByteArray v8PricesAtNewRate(const RunValues& v) {
    return statements::v8PricesAtRate(v.taxColumn, v.activeOnly, v.newRate);
}

QByteArray v7Row(const Selection& row, const RunValues& v) {
    return statements::v7PriceRow(v.newRate, v7Figures(row, v), row.text("M_LEVEL"),
                                  row.text("M_PLULINKID"));
}

QByteArray v8Row(const Selection& row, const RunValues& v) {
    return statements::v8Item(v.newRate, v8Figures(row, v), row.text("M_STOCK_ID"));
}

} // namespace

namespace {

Generation makeVarnel7() {
    Generation g;
    g.title = QStringLiteral("Varnel 7");
    g.section = QStringLiteral("VARNEL7");
    g.defaults.frontPos = QStringLiteral("C:\\QorDev\\fpos");
    g.defaults.dbPath = QStringLiteral("C:\\QorDev\\Office\\Db");
    g.checks = varnel7ValidationRules();
    g.dbUser = QStringLiteral("qordba");
    g.sqlDialect = 3;
    g.taxStatements = &v7TaxStatements;
    g.selection = &v7Selection;
    g.rowStatement = &v7Row;
    g.preparedRow = &v7PreparedRow;
    g.rowValues = &v7RowValues;
    g.pricesAtNewRate = &v7PricesAtNewRate;
    g.fileTag = QStringLiteral("varnel7");
    return g;
}

Generation makeVarnel8() {
    Generation g;
    g.title = QStringLiteral("Varnel 8");
    g.section = QStringLiteral("VARNEL8");
    g.defaults.frontPos = QStringLiteral("C:\\QorDev\\VarnelV8\\FrontPos");
    g.defaults.dbPath = QStringLiteral("C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB");
    g.checks = varnel8ValidationRules();
    g.dbUser = QStringLiteral("SYSDBA");
    g.sqlDialect = 3;
    g.taxStatements = &v8TaxStatements;
    g.selection = &v8Selection;
    g.rowStatement = &v8Row;
    g.preparedRow = &v8PreparedRow;
    g.rowValues = &v8RowValues;
    g.pricesAtNewRate = &v8PricesAtNewRate;
    g.fileTag = QStringLiteral("varnel8");
    return g;
}

} // namespace

const Generation& varnel7Generation() {
    static const Generation generation = makeVarnel7();
    return generation;
}

const Generation& varnel8Generation() {
    static const Generation generation = makeVarnel8();
    return generation;
}
