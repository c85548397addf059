// The review's "Price list...": shown when the run gives a way to save the list and has
// repriced rows; pressed, it saves and the review stays open until "Apply" or "Discard".
#include "tests/gui/reviewfixture.h"
#include "windows/pricelistdialog.h"
#include "windows/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestReviewPriceList : public QObject {
    Q_OBJECT

  private slots:
    void priceListBeforeDeciding_data();
    void priceListBeforeDeciding();
    void priceListDialogChoices_data();
    void priceListDialogChoices();
    void labelFileDialog();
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

using Levels = QByteArrayList;

void TestReviewPriceList::priceListDialogChoices_data() {
    QTest::addColumn<bool>("suggestByName");
    QTest::addColumn<Levels>("suggestLevels");
    QTest::addColumn<Levels>("repriced");    // the levels the dialog offers
    QTest::addColumn<Levels>("shownTicked"); // the boxes ticked as it opens
    QTest::addColumn<bool>("pressByName");
    QTest::addColumn<Levels>("untick");
    QTest::addColumn<bool>("byName"); // the choice
    QTest::addColumn<Levels>("levels");
    QTest::newRow("as proposed: by code, every level")
        << false << Levels() << Levels{"1", "2", "3"} << Levels{"1", "2", "3"} << false << Levels()
        << false << Levels();
    QTest::newRow("by name, level 3 left out")
        << false << Levels() << Levels{"1", "2", "3"} << Levels{"1", "2", "3"} << true
        << Levels{"3"} << true << Levels{"1", "2"};
    QTest::newRow("the command line's choice proposed")
        << true << Levels{"2"} << Levels{"1", "2", "3"} << Levels{"2"} << false << Levels() << true
        << Levels{"2"};
    QTest::newRow("one level: nothing to choose")
        << false << Levels() << Levels{"1"} << Levels() << true << Levels() << true << Levels();
    QTest::newRow("Varnel 8: no levels")
        << false << Levels() << Levels() << Levels() << false << Levels() << false << Levels();
}

// The price list's save dialog through the Qt prompts: the order and the levels chosen in it
// come back with the file.
void TestReviewPriceList::priceListDialogChoices() {
    QFETCH(bool, suggestByName);
    QFETCH(Levels, suggestLevels);
    QFETCH(Levels, repriced);
    QFETCH(Levels, shownTicked);
    QFETCH(bool, pressByName);
    QFETCH(Levels, untick);
    QFETCH(bool, byName);
    QFETCH(Levels, levels);
    QTemporaryDir dir;
    const QString path = dir.filePath("shelves.pdf");
    Levels ticked;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PriceListDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (box->objectName().startsWith("level") && box->isChecked())
                ticked << box->objectName().mid(5).toLatin1();
        if (pressByName)
            dialog->findChild<QRadioButton*>("byName")->click();
        for (const QByteArray& level : untick)
            dialog->findChild<QCheckBox*>("level" + QString(level))->click();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // as "Save" does
    });
    QtPrompts prompts;
    const std::optional<Prompts::PriceListChoice> choice = prompts.pickPriceList(
        dir.filePath("proposed.pdf"),
        {suggestByName ? PriceListOrder::ByName : PriceListOrder::ByCode, suggestLevels}, repriced);
    QCOMPARE(ticked, shownTicked);
    QVERIFY(choice);
    QCOMPARE(choice->path, path);
    QCOMPARE(choice->options.order == PriceListOrder::ByName, byName);
    QCOMPARE(choice->options.levels, levels);
}

// The label file's save dialog: its own caption and filter, the same choices, and a name typed
// without its extension given ".csv".
void TestReviewPriceList::labelFileDialog() {
    QTemporaryDir dir;
    QString caption;
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PriceListDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->findChild<QRadioButton*>("byName")->click();
        dialog->findChild<QCheckBox*>("level1")->click();
        dialog->selectFile(dir.filePath("labels"));
        static_cast<QDialog*>(dialog)->accept(); // as "Save" does
    });
    QtPrompts prompts;
    const std::optional<Prompts::PriceListChoice> choice =
        prompts.pickLabelFile(dir.filePath("proposed.csv"), {}, {"1", "2"});
    QCOMPARE(caption, QStringLiteral("Save the label file"));
    QCOMPARE(filters, QStringList{"CSV (*.csv)"});
    QVERIFY(choice);
    QCOMPARE(choice->path, dir.filePath("labels.csv"));
    QVERIFY(choice->options.order == PriceListOrder::ByName);
    QCOMPARE(choice->options.levels, Levels{"2"});
}

QTEST_MAIN(TestReviewPriceList)
#include "test_reviewpricelist.moc"
