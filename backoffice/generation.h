#pragma once

#include "backoffice/sqlvalue.h"
#include "pricing/figures.h"
#include "settings/settings.h"
#include "settings/validation.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class Selection;

// The values one run works with, fixed once the rates are converted.
struct RunValues {
    std::int32_t oldRate = 0;
    std::int32_t newRate = 0;
    pricing::RunFactors factors{};
    QByteArray taxCode;   // trimmed, as bytes
    QByteArray taxColumn; // one of "M_TAX1".."M_TAX4", or empty when none is selected
    bool activeOnly = false;
    double priceStep = 0.05;
};

// One tax statement and the prefix its failure is reported with.
struct TaxStatement {
    QString failurePrefix;
    QByteArray text;
};

// Everything that differs between the two back-office generations, in one value: the
// windows and the run driver are the same for both and ask this for the rest.
struct Generation {
    QString title;   // "Varnel 7"
    QString section; // section of Update.ini
    SettingsDefaults defaults;
    ValidationRules checks;
    QString dbUser;
    int sqlDialect = 3;

    // The statements of "Update Tax Rate", in the order they run.
    QList<TaxStatement> (*taxStatements)(const RunValues&) = nullptr;
    // The selection of tax-inclusive prices to recompute.
    QByteArray (*selection)(const RunValues&) = nullptr;
    // The figures of the selection's current row and the statement that writes them, as
    // literal text (the statement log of tests, debugging).
    QByteArray (*rowStatement)(const Selection&, const RunValues&) = nullptr;

    // The same row statement as the run sends it: prepared once per run, executed per row
    // with bound values. It returns the value before and after of each written column, in
    // the order of rowColumns (OLD then NEW of the first, then of the second, ...).
    QByteArray rowSql;
    QByteArrayList rowColumns;
    // Replaces values with those of rowSql for the selection's current row; when literal is
    // given, also sets it to the row statement's literal text, from the same figures.
    void (*rowValues)(const Selection&, const RunValues&, std::vector<SqlValue>& values,
                      QByteArray* literal) = nullptr;
};

const Generation& varnel7Generation();
const Generation& varnel8Generation();

inline const char* const kSellingPriceFailure = "Selling Price update failed, with message : ";
