// The condition a tax statement's capture reads its rows by: the statement's own terms, those
// holding a subquery last, and nothing moved where moving could change what it means.
#include "runs/rows/taxcapture.h"

#include <QTest>

// Each data row gives a condition and the exact text expected from captureCondition(), so spacing
// and letter case are checked as well as the order of terms.
class TestCaptureCondition : public QObject {
    Q_OBJECT

  private slots:
    void termsInOrder_data();
    void termsInOrder();
};

void TestCaptureCondition::termsInOrder_data() {
    QTest::addColumn<QByteArray>("condition");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("subquery first moves last")
        << QByteArray("M_PLULINKID IN (SELECT M_PLULINKID FROM Mas_Stock  WHERE M_TAX1='T') AND "
                      "M_TAX_INCLUSIVE = 'F'")
        << QByteArray("M_TAX_INCLUSIVE = 'F' AND M_PLULINKID IN (SELECT M_PLULINKID FROM "
                      "Mas_Stock  WHERE M_TAX1='T')");
    // The joining words come back as capital AND, while the words inside each term keep their
    // case.
    QTest::newRow("lower case, several terms keep their order")
        << QByteArray("a in (select b from t) and c = 1 and not d = 2")
        << QByteArray("c = 1 AND not d = 2 AND a in (select b from t)");
    // The double space before AND survives, which shows the text is handed back whole rather than
    // split and joined again.
    QTest::newRow("no subquery: as written")
        << QByteArray("M_TAX1='T'  AND coalesce(M_TAX_INCLUSIVE, 'T') = 'T'")
        << QByteArray("M_TAX1='T'  AND coalesce(M_TAX_INCLUSIVE, 'T') = 'T'");
    QTest::newRow("subquery already last: as written")
        << QByteArray("x = 1 AND  y IN (SELECT z FROM t)")
        << QByteArray("x = 1 AND  y IN (SELECT z FROM t)");
    QTest::newRow("one term") << QByteArray("M_Tax_Code = 'SR'") << QByteArray("M_Tax_Code = 'SR'");
    // AND binds tighter than OR, so moving the subquery to the end would tie it to d = 2 instead
    // of c = 1 and select other rows.
    QTest::newRow("top-level OR") << QByteArray("a IN (SELECT b FROM t) AND c = 1 OR d = 2")
                                  << QByteArray("a IN (SELECT b FROM t) AND c = 1 OR d = 2");
    QTest::newRow("OR inside parentheses is a term of its own")
        << QByteArray("a IN (SELECT b FROM t) AND (c = 1 OR d = 2)")
        << QByteArray("(c = 1 OR d = 2) AND a IN (SELECT b FROM t)");
    // This AND belongs to the range: a cut there would leave "c BETWEEN 1" and "2" as terms, so
    // the condition stays as written.
    QTest::newRow("BETWEEN") << QByteArray("a IN (SELECT b FROM t) AND c BETWEEN 1 AND 2")
                             << QByteArray("a IN (SELECT b FROM t) AND c BETWEEN 1 AND 2");
    // The AND inside WHEN does not end a term either, and the condition is left alone.
    QTest::newRow("CASE")
        << QByteArray("a IN (SELECT b FROM t) AND CASE WHEN c = 1 AND d = 2 THEN 1 END = 1")
        << QByteArray("a IN (SELECT b FROM t) AND CASE WHEN c = 1 AND d = 2 THEN 1 END = 1");
    // The doubled quotes are escaped ones, so the string runs on to the last quote and its AND and
    // OR are plain text.
    QTest::newRow("AND and OR inside a string")
        << QByteArray("a IN (SELECT b FROM t) AND c = 'x AND y OR ''z'''")
        << QByteArray("c = 'x AND y OR ''z''' AND a IN (SELECT b FROM t)");
    QTest::newRow("quoted name") << QByteArray("a IN (SELECT b FROM t) AND \"OR\" = 1")
                                 << QByteArray("\"OR\" = 1 AND a IN (SELECT b FROM t)");
    // BRAND ends in AND and ORDERS begins with OR; only whole words may split or block the move.
    QTest::newRow("words holding AND or OR")
        << QByteArray("a IN (SELECT b FROM t) AND BRAND = 'x' AND ORDERS = 1")
        << QByteArray("BRAND = 'x' AND ORDERS = 1 AND a IN (SELECT b FROM t)");
    // A subquery moved behind the comment would become part of it and drop out of the condition.
    QTest::newRow("comment") << QByteArray("a IN (SELECT b FROM t) AND c = 1 -- OR d")
                             << QByteArray("a IN (SELECT b FROM t) AND c = 1 -- OR d");
    // With no closing quote the end of the term cannot be told, so nothing moves; the same goes
    // for the open parenthesis below.
    QTest::newRow("unbalanced quote") << QByteArray("a IN (SELECT b FROM t) AND c = 'x")
                                      << QByteArray("a IN (SELECT b FROM t) AND c = 'x");
    QTest::newRow("unbalanced parenthesis") << QByteArray("a IN (SELECT b FROM t AND c = 1")
                                            << QByteArray("a IN (SELECT b FROM t AND c = 1");
}

void TestCaptureCondition::termsInOrder() {
    QFETCH(QByteArray, condition);
    QFETCH(QByteArray, read);
    QCOMPARE(captureCondition(condition), read);
}

// The guiless main runs without a display, as only byte arrays are compared.
QTEST_GUILESS_MAIN(TestCaptureCondition)
#include "test_capturecondition.moc"
