// The review's "Price list...": shown when the run gives a way to save the list and has
// repriced rows; pressed, it saves and the review stays open until "Apply" or "Discard".
#include "tests/gui/reviewfixture.h"
#include "windows/prompts.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestReviewPriceList : public QObject {
    Q_OBJECT

  private slots:
    void priceListBeforeDeciding_data();
    void priceListBeforeDeciding();
};

void TestReviewPriceList::priceListBeforeDeciding_data() {
    QTest::addColumn<bool>("canSave"); // the run gives a way to save the list
    QTest::addColumn<bool>("withPrices");
    QTest::addColumn<QString>("press"); // how "Price list..." is pressed
    QTest::addColumn<bool>("shown");
    QTest::newRow("clicked") << true << true << "click" << true;
    QTest::newRow("Alt+P") << true << true << "alt+p" << true;
    QTest::newRow("Enter on the focused button") << true << true << "enter" << true;
    QTest::newRow("nothing repriced: no list") << true << false << "" << false;
    QTest::newRow("no way to save: no button") << false << true << "" << false;
}

// Through the Qt prompts, as a run shows the review: "Price list..." saves the list and the
// review stays open until "Apply" or "Discard".
void TestReviewPriceList::priceListBeforeDeciding() {
    QFETCH(bool, canSave);
    QFETCH(bool, withPrices);
    QFETCH(QString, press);
    QFETCH(bool, shown);

    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 7", {1, 0, 0, 1},
                                   withPrices ? kVarnel7Prices : QList<Price>());
    int saved = 0;
    bool visible = false;
    bool stillOpen = false;
    QtPrompts prompts;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        auto* button = modal->findChild<QPushButton*>("btnPriceList");
        QVERIFY(button);
        visible = button->isVisible();
        if (press == "click") {
            button->click();
        } else if (press == "enter") {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
        } else if (press == "alt+p") {
            QTest::keyClick(modal->windowHandle(), Qt::Key_P, Qt::AltModifier);
            QTRY_COMPARE(saved, 1);
        }
        stillOpen = modal->isVisible();
        modal->findChild<QPushButton*>("btnApply")->click();
    });
    const std::function<void()> save = [&saved] { ++saved; };
    QVERIFY(prompts.review(*changes, canSave ? save : std::function<void()>()));
    QCOMPARE(visible, shown);
    QCOMPARE(saved, shown ? 1 : 0);
    QVERIFY(stillOpen);
}

QTEST_MAIN(TestReviewPriceList)
#include "test_reviewpricelist.moc"
