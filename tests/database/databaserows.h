#pragma once

#include <QByteArray>
#include <QList>

// Back-office rows the database tests read, and the selections the runs open over them.

// Items of a Varnel 7 back office: CHAR keys, one of them Latin-1 bytes ("CAF" and e9),
// NUMERIC(15,4) prices, and nulls. 123.4567 is a value that 1234567 * 0.0001 misses; 0.6000
// is a value below 1 that keeps all its scale digits.
inline const QList<QByteArray> kVarnel7Rows = {
    "INSERT INTO Mas_Stock VALUES ('ABC001', 'Tea', 'T', 'F', 'F', 'F', 'T', 7)",
    "INSERT INTO Mas_Stock VALUES ('CAF\xE9', 'Coffee', 'T', 'F', 'F', 'F', 'T', 123.4567)",
    "INSERT INTO Mas_Stock VALUES ('Z9', 'Sugar', 'T', 'F', 'F', 'F', 'T', NULL)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE,"
    " M_DISCPRICE2) VALUES ('ABC001', 1, 'T', 10.6, 9.5, NULL)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE,"
    " M_DISCPRICE2) VALUES ('ABC001', 2, 'T', 0.0003, NULL, -0.05)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE,"
    " M_DISCPRICE2) VALUES ('CAF\xE9', 1, 'T', 123.4567, 0, 0)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE,"
    " M_DISCPRICE2) VALUES ('CAF\xE9', 2, 'T', 0.6, NULL, NULL)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES"
    " ('Z9', 1, 'F', 1.5)",
};

inline const QByteArray kVarnel7Selection =
    "SELECT Mas_Stock_Price.M_PLULINKID, Mas_Stock_Price.M_Level, Mas_Stock_Price.M_Price, "
    "Mas_Stock_Price.M_DISCPRICE, Mas_Stock_Price.M_DISCPRICE2, Mas_Stock.M_UnitCost FROM "
    "Mas_Stock_Price INNER JOIN Mas_Stock ON Mas_Stock.M_PLULINKID = Mas_Stock_Price.M_PLULINKID "
    "AND Mas_Stock.M_TAX1='T' WHERE Mas_Stock_Price.M_TAX_INCLUSIVE = 'T' "
    "ORDER BY Mas_Stock_Price.M_PLULINKID, Mas_Stock_Price.M_Level";

// Items of a Varnel 8 back office: VARCHAR keys (one ending in a blank, one Latin-1) and
// DOUBLE PRECISION prices.
inline const QList<QByteArray> kVarnel8Rows = {
    "INSERT INTO Mas_Stock (M_STOCK_ID, M_TAX1, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost)"
    " VALUES ('A0001', 'T', 'T', 10.6e0, 1e20, 7)",
    "INSERT INTO Mas_Stock (M_STOCK_ID, M_TAX1, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost)"
    " VALUES ('A0002 ', 'T', 'T', 1e-1, -2.25e0, NULL)",
    "INSERT INTO Mas_Stock (M_STOCK_ID, M_TAX1, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost)"
    " VALUES ('\xE9t\xE9', 'T', 'T', 0.30000000000000004e0, NULL, 123.4567)",
    "INSERT INTO Mas_Stock (M_STOCK_ID, M_TAX1, M_TAX_INCLUSIVE, M_Price) VALUES"
    " ('B0001', 'T', 'F', 5e0)",
};

inline const QByteArray kVarnel8Selection =
    "SELECT M_STOCK_ID, M_Price, M_P1_S1, M_Unit_Cost FROM Mas_Stock WHERE M_TAX1='T'  AND "
    "M_TAX_INCLUSIVE = 'T' ORDER BY M_Price";
