/*
 * Checks the lookup of generations by id and by title. A table gives the expected title, section,
 * tax group flag and id; the test fetches the generation by id, compares its fields, then looks
 * the title up and expects the same object back. Titles that match no generation must give a null
 * pointer.
 */
#include "generations/generation.h"

#include <QtTest>

// Each generation is one value reached by its id; its title, as shown and as reports and
// the label marker store it, reads back to the same value.
class GenerationTest : public QObject {
    Q_OBJECT

  private slots:
    void titleReadsBackToTheSameGeneration_data();
    void titleReadsBackToTheSameGeneration();
    void unknownTitleNamesNone();
};

void GenerationTest::titleReadsBackToTheSameGeneration_data() {
    QTest::addColumn<GenerationId>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("keepsTaxGroups");
    QTest::newRow("Varnel 7") << GenerationId::Varnel7 << "Varnel 7"
                              << "VARNEL7" << false;
    QTest::newRow("Varnel 8") << GenerationId::Varnel8 << "Varnel 8"
                              << "VARNEL8" << true;
}

void GenerationTest::titleReadsBackToTheSameGeneration() {
    QFETCH(GenerationId, id);
    QFETCH(QString, title);
    QFETCH(QString, section);
    QFETCH(bool, keepsTaxGroups);
    const Generation& generation = generationOf(id);
    QVERIFY(generation.id == id);
    QCOMPARE(generation.title, title);
    QCOMPARE(generation.section, section);
    QCOMPARE(generation.keepsTaxGroups, keepsTaxGroups);
    QCOMPARE(generation.priceStep, 0.05);
    // Compares addresses, so both lookups must return the one shared object; an equal copy would
    // fail.
    QCOMPARE(generationTitled(title), &generation);
}

void GenerationTest::unknownTitleNamesNone() {
    QCOMPARE(generationTitled(QStringLiteral("Varnel 9")), nullptr);
    // The lookup is case-sensitive, and an empty title names nothing either.
    QCOMPARE(generationTitled(QStringLiteral("varnel 7")), nullptr);
    QCOMPARE(generationTitled(QString()), nullptr);
}

QTEST_GUILESS_MAIN(GenerationTest)
#include "test_generation.moc"
