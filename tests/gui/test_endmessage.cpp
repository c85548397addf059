// The end message's Qt face: its buttons, its default, its icon, and paths kept whole.
#include "windows/prompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(Prompts::EndChoice)

namespace {

const QString kReport = QStringLiteral(
    "/home/shop owner/updatetax-tool/reports/2026-12-16_122909_varnel7_SR_6-to-0.csv");

// Shows the end message, lets the test look at the box, then presses the button of that
// name (Escape when empty).
Prompts::EndChoice showAndPress(QtPrompts& prompts, const QString& button,
                                std::function<void(QMessageBox*)> look = {}) {
    QTimer::singleShot(0, [button, look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (look)
            look(box);
        if (button.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QPushButton*>(button)->click();
    });
    return prompts.completed(
        {QStringLiteral("Update Completed\n\nReport: ") + kReport, kReport, {kReport}, true});
}

} // namespace

class TestEndMessage : public QObject {
    Q_OBJECT
  private slots:
    void buttons_data();
    void buttons();
    void okIsTheDefaultAndTheIconIsTheWindows();
    void openPathTellsWhenNothingOpened();
};

void TestEndMessage::buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<Prompts::EndChoice>("choice");
    QTest::newRow("Open report") << "openReport" << Prompts::EndChoice::OpenReport;
    QTest::newRow("Open folder") << "openFolder" << Prompts::EndChoice::OpenFolder;
    QTest::newRow("Price list...") << "priceList" << Prompts::EndChoice::PriceList;
    QTest::newRow("Label file...") << "labelFile" << Prompts::EndChoice::LabelFile;
    QTest::newRow("Escape") << "" << Prompts::EndChoice::Ok;
}

void TestEndMessage::buttons() {
    QFETCH(QString, button);
    QFETCH(Prompts::EndChoice, choice);
    QtPrompts prompts;
    QCOMPARE(showAndPress(prompts, button), choice);
}

void TestEndMessage::okIsTheDefaultAndTheIconIsTheWindows() {
    QWidget window;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    window.setWindowIcon(QIcon(pixmap));
    window.show();
    QtPrompts prompts(&window);
    QStringList texts;
    QString shown;
    QPushButton* defaultButton = nullptr;
    qint64 icon = 0;
    showAndPress(prompts, "openFolder", [&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        defaultButton = box->defaultButton();
        icon = box->windowIcon().cacheKey();
        shown = box->findChild<QLabel*>("qt_msgbox_label")->text();
    });
    QCOMPARE(defaultButton ? defaultButton->text() : QString(), QStringLiteral("OK"));
    texts.sort();
    QCOMPARE(texts, QStringList({"Label file\u2026", "OK", "Open folder", "Open report",
                                 "Price list\u2026"}));
    QCOMPARE(icon, window.windowIcon().cacheKey());
    // The path may break after a "/" only: its blanks and hyphens hold, and it reads whole.
    QTextDocument document;
    document.setHtml(shown);
    const QString plain = document.toRawText(); // blanks that hold stay themselves
    const QString path = plain.mid(plain.indexOf(QStringLiteral("Report: ")) + 8);
    QVERIFY2(!path.contains(' ') && !path.contains('-'), qPrintable(path));
    QString readBack = path;
    readBack.remove(QChar(0x200B)).replace(QChar(0xA0), ' ').replace(QChar(0x2011), '-');
    QCOMPARE(readBack, kReport);
}

// With no program to hand a file to (no desktop opener on the search path), opening reports
// that nothing took it, so that the operator can be given the path instead.
void TestEndMessage::openPathTellsWhenNothingOpened() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.csv"));
    QFile created(file);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    QtPrompts prompts;
    const bool opened = prompts.openPath(file);
    qputenv("PATH", path);
    QVERIFY(!opened);
}

QTEST_MAIN(TestEndMessage)
#include "test_endmessage.moc"
