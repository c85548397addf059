/*
 * Describes two back-office generations as tables of texts, defaults, SQL and function pointers,
 * so that a run can work through a Generation without knowing which one it has. From the same
 * RunValues, each supplies the tax statements, the selection of price rows and the update of a
 * single row. That update comes either as literal SQL or as values for a prepared statement, and
 * both forms take their numbers from the same figures function, so they agree.
 */
#include "backoffice/generation.h"

#include "backoffice/database.h"
#include "backoffice/statements.h"

namespace {

// The trailing colon and space let the error's own text follow directly.
const QString taxRateFailure = QStringLiteral("Tax Rate update failed, with message : ");
const QString stockPriceFailure = QStringLiteral("Stock Price update failed, with message : ");

// Each entry pairs a statement with the text that introduces its failure.
QList<TaxStatement> v7TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure, statements::v7TaxMaster(v.oldRate, v.newRate, v.taxCode)},
        {stockPriceFailure, statements::v7TaxAmount(v.newRate, v.factors.taxFraction, v.taxColumn)},
    };
}

QByteArray v7Selection(const RunValues& v) {
    return statements::v7PriceSelection(v.taxColumn, v.activeOnly);
}

// Reads the current row by field name, so the selection must not be at eof(); a null database
// field counts as 0.
pricing::PriceRowFigures v7Figures(const Selection& row, const RunValues& v) {
    pricing::PriceRowInput input;
    input.price = row.number("M_PRICE");
    input.discPrice1 = row.number("M_DISCPRICE");
    input.discPrice2 = row.number("M_DISCPRICE2");
    input.cost = row.number("M_UNITCOST");
    return pricing::priceRowFigures(input, v.factors, v.priceStep);
}

QByteArray v7Row(const Selection& row, const RunValues& v) {
    return statements::v7PriceRow(v.newRate, v7Figures(row, v), row.text("M_LEVEL"),
                                  row.text("M_PLULINKID"));
}

// Figures, level and key are worked out once and feed both forms. A null literal skips building
// the SQL text.
void v7RowValues(const Selection& row, const RunValues& v, std::vector<SqlValue>& values,
                 QByteArray* literal) {
    const pricing::PriceRowFigures figures = v7Figures(row, v);
    const QByteArray level = row.text("M_LEVEL");
    const QByteArray key = row.text("M_PLULINKID");
    statements::v7PriceRowValues(v.newRate, figures, level, key, values);
    if (literal)
        *literal = statements::v7PriceRow(v.newRate, figures, level, key);
}

// Besides the rate and the stock amounts, this generation also updates a tax group and an
// inclusive flag.
QList<TaxStatement> v8TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure, statements::v8TaxMaster(v.oldRate, v.newRate, v.taxCode)},
        {QStringLiteral("Tax Group update failed, with message : "),
         statements::v8TaxGroup(v.newRate, v.taxCode)},
        {QStringLiteral("Tax Inclusive update failed, with message : "),
         statements::v8TaxInclusiveFlag(v.taxColumn)},
        {stockPriceFailure, statements::v8TaxAmount(v.newRate, v.factors.taxFraction, v.taxColumn)},
    };
}

QByteArray v8Selection(const RunValues& v) {
    return statements::v8ItemSelection(v.taxColumn, v.activeOnly);
}

pricing::ItemFigures v8Figures(const Selection& row, const RunValues& v) {
    // Entry k names field k + 1: subPrices[0] comes from M_P1_S1 and subPrices[8] from M_P1_S9.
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

QByteArray v8Row(const Selection& row, const RunValues& v) {
    return statements::v8Item(v.newRate, v8Figures(row, v), row.text("M_STOCK_ID"));
}

// Works like v7RowValues, but the stock id alone is the key, with no level beside it.
void v8RowValues(const Selection& row, const RunValues& v, std::vector<SqlValue>& values,
                 QByteArray* literal) {
    const pricing::ItemFigures figures = v8Figures(row, v);
    const QByteArray key = row.text("M_STOCK_ID");
    statements::v8ItemValues(v.newRate, figures, key, values);
    if (literal)
        *literal = statements::v8Item(v.newRate, figures, key);
}

} // namespace

// Built on the first call and shared afterwards. The initialisers are positional and must follow
// the member order of Generation; swapping two of the same type, such as the first two strings,
// would still compile.
const Generation& varnel7Generation() {
    static const Generation generation{
        QStringLiteral("Varnel 7"),
        QStringLiteral("VARNEL7"),
        {QStringLiteral("C:\\QorDev\\fpos"), QStringLiteral("C:\\QorDev\\Office\\Db")},
        varnel7ValidationRules(),
        QStringLiteral("qordba"),
        3,
        &v7TaxStatements,
        &v7Selection,
        &v7Row,
        statements::v7PriceRowSql(),
        statements::v7PriceRowColumns(),
        &v7RowValues,
    };
    return generation;
}

// Keep the entries in step with varnel7Generation: a member added to Generation needs its value at
// the same place in both.
const Generation& varnel8Generation() {
    static const Generation generation{
        QStringLiteral("Varnel 8"),
        QStringLiteral("VARNEL8"),
        {QStringLiteral("C:\\QorDev\\VarnelV8\\FrontPos"),
         QStringLiteral("C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB")},
        varnel8ValidationRules(),
        QStringLiteral("SYSDBA"),
        3,
        &v8TaxStatements,
        &v8Selection,
        &v8Row,
        statements::v8ItemSql(),
        statements::v8ItemColumns(),
        &v8RowValues,
    };
    return generation;
}
