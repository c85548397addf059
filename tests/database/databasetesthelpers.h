#pragma once

#include "database/database.h"
#include "tests/common/testsecret.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <cstring>
#include <deque>

// The operator at the login prompt: answers every prompt alike and remembers each one as
// "database / user".
struct PasswordLog {
    QStringList calls;
    std::deque<Secret> answers; // owned here, as a run owns the operator's answer

    PasswordSource answer(const QString& password) {
        answers.push_back(secretOf(password.toUtf8()));
        const Secret* given = &answers.back();
        return [this, given](const QString& database, const QString& user) {
            calls << database + " / " + user;
            return given;
        };
    }
    PasswordPrompt prompt(const QString& password) {
        return [this, password](const QString& database, const QString& user) {
            calls << database + " / " + user;
            return std::optional<Secret>(secretOf(password.toUtf8()));
        };
    }
    PasswordSource cancel() {
        return [this](const QString& database, const QString& user) -> const Secret* {
            calls << database + " / " + user;
            return nullptr;
        };
    }
};

inline bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Doubles compared bit for bit: the layer must hand over the nearest double, not a
// neighbour that a fuzzy comparison would let pass.
inline bool exactlyEqual(const QList<QList<double>>& actual, const QList<QList<double>>& expected) {
    if (actual.size() != expected.size())
        return false;
    for (int row = 0; row < actual.size(); ++row) {
        if (actual[row].size() != expected[row].size())
            return false;
        for (int field = 0; field < actual[row].size(); ++field) {
            if (!sameDouble(actual[row][field], expected[row][field])) {
                qWarning("row %d field %d: %.17g, expected %.17g", row, field, actual[row][field],
                         expected[row][field]);
                return false;
            }
        }
    }
    return true;
}

// One row of the Varnel 7 price selection as a run reads it.
struct ReadRow {
    QByteArray key;
    QByteArray level;
    QByteArray priceText;
    double price = 0;
    double discount = 0;
    QByteArray discount2Text;
    double discount2 = 0;
    double cost = 0;

    bool operator==(const ReadRow& other) const {
        return key == other.key && level == other.level && priceText == other.priceText &&
               sameDouble(price, other.price) && sameDouble(discount, other.discount) &&
               discount2Text == other.discount2Text && sameDouble(discount2, other.discount2) &&
               sameDouble(cost, other.cost);
    }
};

inline char* toString(const ReadRow& row) {
    return qstrdup(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                       .arg(QString::fromLatin1(row.key.toHex()), QString::fromLatin1(row.level),
                            QString::fromLatin1(row.priceText))
                       .arg(row.price, 0, 'g', 17)
                       .arg(row.discount, 0, 'g', 17)
                       .arg(QString::fromLatin1(row.discount2Text))
                       .arg(row.discount2, 0, 'g', 17)
                       .arg(row.cost, 0, 'g', 17)
                       .toUtf8());
}
