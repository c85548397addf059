/*
 * Turns generated shop items and tax codes into INSERT statements and runs them against a newly
 * created database. createBackOffice drives it: it creates the file, connects, commits the schema,
 * then sends the tax rows and each item's rows in a second transaction. Both generations share the
 * formatting helpers and priceFigures but differ in shape: Varnel 7 gets a stock row plus one row
 * per price level, Varnel 8 a single wide row. Amounts travel as whole cents and become decimal
 * text only while a statement is built.
 */
#include "demo/backofficedb.h"

#include "common/failure.h"
#include "database/database.h"
#include "demo/catalogue.h"
#include "pricing/numbertext.h"
#include "schema/schemascript.h"

#include <optional>

#include <QByteArrayList>
#include <QList>

namespace demo {

namespace {

using pricing::quoted;

// Works in integers, so no rounding touches the amount: 1205 gives 12.05, where the padding keeps
// it from reading 12.5. Expects zero or more, since a negative remainder would bring a minus sign
// of its own.
QByteArray cents(std::int64_t amount) {
    QByteArray text = QByteArray::number(amount / 100) + '.';
    const int rest = static_cast<int>(amount % 100);
    return text + (rest < 10 ? "0" : "") + QByteArray::number(rest);
}

// Keeps unset and zero apart: no value becomes NULL, while 0 becomes 0.00.
QByteArray orNull(const std::optional<std::int64_t>& amount) {
    return amount ? cents(*amount) : QByteArray("NULL");
}

QByteArray decimals(double value, int places) {
    return QByteArray::number(value, 'f', places);
}

QByteArray flag(bool set) {
    return set ? "'T'" : "'F'";
}

// Fills four columns with one call, in the order M_TAX1 to M_TAX4: tax column 3 gives 'F', 'F',
// 'T', 'F'.
QByteArray taxFlags(const ShopItem& item) {
    QByteArrayList flags;
    for (int column = 1; column <= 4; ++column)
        flags.append(flag(item.taxColumn == column));
    return flags.join(", ");
}

// The figures the back office keeps beside a price, as they stand at the item's current rate.
struct PriceFigures {
    double net, taxAmount, profit, markUp, markDown;
};

// With tax included at 6 %, a price of 1060 and a cost of 800 give net 10.00, tax 0.60, profit
// 2.00, mark-up 25 and mark-down 20. With tax on top, the same price is itself the net and the tax
// is 0.636. An unset flag counts as included.
PriceFigures priceFigures(const ShopItem& item, std::int64_t price) {
    const double gross = static_cast<double>(price) / 100.0;
    const double rate = currentRate(item) / 100.0;
    const double cost = static_cast<double>(item.cost) / 100.0;
    PriceFigures figures{};
    figures.net = item.inclusive == TaxInclusive::No ? gross : gross / (1.0 + rate);
    figures.taxAmount = item.inclusive == TaxInclusive::No ? gross * rate : gross - figures.net;
    figures.profit = figures.net - cost;
    // Mark-up is relative to cost, so a cost of zero has no quotient and is given as 100.
    figures.markUp = cost == 0 ? 100.0 : figures.profit / cost * 100.0;
    // Mark-down is relative to the net price. A sale below cost gives 0 here, although profit and
    // mark-up then go negative.
    figures.markDown =
        (cost > figures.net || figures.net == 0) ? 0.0 : figures.profit / figures.net * 100.0;
    return figures;
}

// Discount amount and percentage of one discount price.
QByteArray discountColumns(const std::optional<std::int64_t>& discount, double net) {
    // An unset discount and a zero one both mean no discount. The text holds two column values
    // either way, so the caller's column list stays aligned.
    if (!discount || *discount <= 0)
        return "0.0000, 0.00";
    const double amount = net - static_cast<double>(*discount) / 100.0;
    return decimals(amount, 4) + ", " + decimals(net > 0 ? amount / net * 100.0 : 0.0, 2);
}

// Varnel 8 gets two rows for each code, the second repeating code and rate in Mas_Tax_Group;
// Varnel 7 gets one.
QList<QByteArray> taxRows(BackOffice which) {
    QList<QByteArray> rows;
    for (const TaxCode& code : shopTaxCodes()) {
        if (which == BackOffice::Varnel7) {
            rows.append("INSERT INTO Mas_Tax (M_Tax_Code, M_Desc, M_rate, M_Status) VALUES (" +
                        quoted(code.code) + ", " + quoted(code.description) + ", " +
                        QByteArray::number(code.rate) + ", " + quoted(code.status) + ")");
        } else {
            rows.append(
                "INSERT INTO Mas_Tax (M_TAX_Code, M_Desc, M_Desc2, M_rate, M_Status) VALUES (" +
                quoted(code.code) + ", " + quoted(code.description) + ", " +
                quoted(code.description2) + ", " + QByteArray::number(code.rate) + ", " +
                quoted(code.status) + ")");
            rows.append("INSERT INTO Mas_Tax_Group (M_Code, M_Desc, M_rate) VALUES (" +
                        quoted(code.code) + ", " + quoted(code.groupDescription) + ", " +
                        QByteArray::number(code.rate) + ")");
        }
    }
    return rows;
}

// The stock row comes first, then one price row per level, all tied together by the item's barcode
// in M_PLULINKID.
QList<QByteArray> varnel7Rows(const ShopItem& item) {
    QList<QByteArray> rows;
    rows.append("INSERT INTO Mas_Stock (M_PLULINKID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, "
                "M_ACTIVE, M_UnitCost) VALUES (" +
                quoted(item.code) + ", " + quoted(item.description) + ", " + taxFlags(item) + ", " +
                flag(item.active) + ", " + cents(item.cost) + ")");
    // Varnel 7 keeps no unset flag: a price is with tax or without.
    const QByteArray inclusive = flag(item.inclusive != TaxInclusive::No);
    for (int level = 0; level < item.levels.size(); ++level) {
        const PriceLevel& price = item.levels[level];
        const PriceFigures figures = priceFigures(item, price.price);
        // Values follow the column list by position alone, and each discountColumns call supplies
        // two of them. A column added to the list needs its value at the same place below.
        rows.append(
            "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, "
            "M_DISCPRICE, M_DISCPRICE2, M_Tax_Rate, M_Tax_Amt, M_SubTotal, M_Profit, M_MarkUp, "
            "M_MarkDown, M_Discamt, M_DISCPERC, M_Discamt2, M_DISCPERC2) VALUES (" +
            quoted(item.code) + ", " + QByteArray::number(level + 1) + ", " + inclusive + ", " +
            cents(price.price) + ", " + orNull(price.discount1) + ", " + orNull(price.discount2) +
            ", " + QByteArray::number(currentRate(item)) + ", " + decimals(figures.taxAmount, 4) +
            ", " + decimals(figures.net, 4) + ", " + decimals(figures.profit, 4) + ", " +
            decimals(figures.markUp, 2) + ", " + decimals(figures.markDown, 2) + ", " +
            discountColumns(price.discount1, figures.net) + ", " +
            discountColumns(price.discount2, figures.net) + ")");
    }
    return rows;
}

QByteArray varnel8Row(const ShopItem& item) {
    // Needs at least one price level; shopItem supplies two or three. Only the first is stored, as
    // this generation keeps its other prices in the sub-price columns.
    const std::int64_t price = item.levels.first().price;
    const PriceFigures figures = priceFigures(item, price);
    const QByteArray inclusive = item.inclusive == TaxInclusive::Unset
                                     ? QByteArray("NULL")
                                     : flag(item.inclusive == TaxInclusive::Yes);
    // The nine array entries match M_P1_S1 to M_P1_S9 in order, so the array's size and the column
    // list must change together.
    QByteArrayList subPrices;
    for (const auto& subPrice : item.subPrices)
        subPrices.append(orNull(subPrice));
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, M_ACTIVE, "
           "M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_P1_S2, M_P1_S3, M_P1_S4, M_P1_S5, M_P1_S6, "
           "M_P1_S7, M_P1_S8, M_P1_S9, M_Unit_Cost, M_Tax_Rate, M_Tax_Amt, M_Price_BF_Tax, "
           "M_Price_AF_Tax, M_Mark_Up, M_Mark_Down) VALUES (" +
           quoted(item.code) + ", " + quoted(item.description) + ", " + taxFlags(item) + ", " +
           flag(item.active) + ", " + inclusive + ", " + cents(price) + ", " +
           subPrices.join(", ") + ", " + cents(item.cost) + ", " +
           QByteArray::number(currentRate(item)) + ", " + decimals(figures.taxAmount, 4) + ", " +
           decimals(figures.net, 4) + ", " + decimals(figures.net + figures.taxAmount, 4) + ", " +
           decimals(figures.markUp, 2) + ", " + decimals(figures.markDown, 2) + ")";
}

} // namespace

void createBackOffice(BackOffice which, const QString& path, int items,
                      const BuildProgress& progress) {
    createDatabaseFile(path);
    Database database;
    // The file is new and local: the embedded engine opens it for its creator, SYSDBA.
    const Secret none;
    database.OpenConnection({path, QStringLiteral("SYSDBA"), 3},
                            [&none](const QString&, const QString&) { return &none; });
    // Declared after the database, so it is destroyed first when an error unwinds. Being optional,
    // it can be refilled with a second transaction after the schema is committed.
    std::optional<Transaction> transaction;
    transaction.emplace(database.begin());
    // Captures the optional by reference, so the same helper serves whichever transaction is
    // current. The failing statement is added to the message, as the error alone would not tell
    // which of many rows it was.
    const auto run = [&transaction](const QByteArray& statement) {
        try {
            transaction->RunStatement(statement);
        } catch (const DatabaseError& error) {
            throw DatabaseError(error.message() + QStringLiteral("\nin: ") +
                                QString::fromLatin1(statement));
        }
    };

    // Tables must be committed before rows can go into them.
    for (const QByteArray& statement : schema::statementsOf(
             schema::script(which == BackOffice::Varnel7 ? schema::BackOffice::Varnel7
                                                         : schema::BackOffice::Varnel8)))
        run(statement);
    transaction->commit();
    transaction.emplace(database.begin());

    for (const QByteArray& statement : taxRows(which))
        run(statement);
    // Items are generated and written one by one, so memory use does not grow with the catalogue.
    for (int index = 0; index < items; ++index) {
        const ShopItem item = shopItem(index);
        if (which == BackOffice::Varnel7) {
            for (const QByteArray& statement : varnel7Rows(item))
                run(statement);
        } else {
            run(varnel8Row(item));
        }
        // Reports full ten thousands only: 25000 items give two calls, with 10000 and 20000, and a
        // small build gives none.
        if (progress && (index + 1) % 10000 == 0)
            progress(index + 1);
    }
    transaction->commit();
    database.Disconnect();
}

} // namespace demo
