#include "backoffice/generation.h"

#include "backoffice/database.h"
#include "backoffice/statements.h"

namespace {

const QString taxRateFailure = QStringLiteral("Tax Rate update failed, with message : ");
const QString stockPriceFailure = QStringLiteral("Stock Price update failed, with message : ");

QList<TaxStatement> v7TaxStatements(const RunValues& v) {
    return {
        {taxRateFailure, statements::v7TaxMaster(v.oldRate, v.newRate, v.taxCode)},
        {stockPriceFailure, statements::v7TaxAmount(v.newRate, v.factors.taxFraction, v.taxColumn)},
    };
}

QByteArray v7Selection(const RunValues& v) {
    return statements::v7PriceSelection(v.taxColumn, v.activeOnly);
}

QByteArray v7Row(const Selection& row, const RunValues& v) {
    pricing::PriceRowInput input;
    input.price = row.number("M_PRICE");
    input.discPrice1 = row.number("M_DISCPRICE");
    input.discPrice2 = row.number("M_DISCPRICE2");
    input.cost = row.number("M_UNITCOST");
    const pricing::PriceRowFigures figures =
        pricing::priceRowFigures(input, v.factors, v.priceStep);
    return statements::v7PriceRow(v.newRate, figures, row.text("M_LEVEL"), row.text("M_PLULINKID"));
}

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

QByteArray v8Row(const Selection& row, const RunValues& v) {
    static const char* const subPriceFields[9] = {"M_P1_S1", "M_P1_S2", "M_P1_S3",
                                                  "M_P1_S4", "M_P1_S5", "M_P1_S6",
                                                  "M_P1_S7", "M_P1_S8", "M_P1_S9"};
    pricing::ItemInput input;
    input.price = row.number("M_PRICE");
    for (int k = 0; k < 9; ++k)
        input.subPrices[k] = row.number(subPriceFields[k]);
    input.cost = row.number("M_UNIT_COST");
    const pricing::ItemFigures figures = pricing::itemFigures(input, v.factors, v.priceStep);
    return statements::v8Item(v.newRate, figures, row.text("M_STOCK_ID"));
}

} // namespace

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
    };
    return generation;
}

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
    };
    return generation;
}
