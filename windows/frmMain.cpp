/*
 * Shows the first window, where the operator selects a system, and leads from there to that
 * system's update window. The constructor places the controls by fixed pixel positions and routes
 * both buttons to the two click methods. Next goes through checkedWindow(), which turns the
 * checked radio button into a window, and then blocks in that window's exec(). The shared prompts
 * and the application folder are only passed on to the update windows.
 */
#include "windows/frmMain.h"

#include "generations/generation.h"

#include "windows/frmVarnel7.h"
#include "windows/frmVarnel8.h"
#include "windows/keyboard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {
// Sizes are in pixels to match the fixed geometry below; only the family follows the application's
// font.
QFont pixelFont(int pixels, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
} // namespace

Tfrm_Main::Tfrm_Main(Prompts& prompts, const QString& appFolder, QWidget* parent)
    : QWidget(parent), prompts_(prompts), appFolder_(appFolder) {
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Update Tax Rate and Selling Price"));
    setFont(pixelFont(11, false));
    setFixedSize(394, 202);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto* groupBox1 = new QGroupBox(this);
    groupBox1->setGeometry(16, 16, 369, 129);
    auto* label1 = new QLabel(QStringLiteral("Select System"), groupBox1);
    label1->setGeometry(8, 0, 100, 16);
    label1->setFont(pixelFont(15, true));
    QPalette palette = label1->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label1->setPalette(palette);
    // Must follow setFont(): it replaces the 100 by 16 set above with the size the bold text
    // needs.
    label1->adjustSize();

    rbtnVarnel7 = new QRadioButton(generationOf(GenerationId::Varnel7).title, groupBox1);
    rbtnVarnel7->setGeometry(40, 40, 113, 17);
    rbtnVarnel8 = new QRadioButton(generationOf(GenerationId::Varnel8).title, groupBox1);
    rbtnVarnel8->setGeometry(40, 72, 113, 17);
    for (QRadioButton* button : {rbtnVarnel7, rbtnVarnel8})
        button->setFont(pixelFont(13, true));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(rbtnVarnel7);
    group->addButton(rbtnVarnel8);
    // With one button checked from the start, an exclusive group cannot be emptied by clicking.
    rbtnVarnel7->setChecked(true);

    btnNext = new QPushButton(QStringLiteral("Next >>"), this);
    btnNext->setGeometry(198, 152, 91, 33);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(294, 152, 91, 33);
    for (QPushButton* button : {btnNext, btnClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        pressOnEnter(button);
    }
    QWidget::setTabOrder(rbtnVarnel7, btnNext);
    QWidget::setTabOrder(btnNext, btnClose);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Relies on the fixed size set above. On a free area of 1920 by 1040 at 0,0 the centres are
    // (959, 519) and (196, 100), so the window moves to (763, 419).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The window is kept in its member and reused by later clicks. It is a child of this one, which
// deletes it.
UpdateWindow* Tfrm_Main::checkedWindow() {
    if (rbtnVarnel7->isChecked()) {
        if (!frm_Varnel7)
            frm_Varnel7 = new Tfrm_Varnel7(prompts_, appFolder_, this);
        return frm_Varnel7;
    }
    if (rbtnVarnel8->isChecked()) {
        if (!frm_Varnel8)
            frm_Varnel8 = new Tfrm_Varnel8(prompts_, appFolder_, this);
        return frm_Varnel8;
    }
    return nullptr;
}

void Tfrm_Main::btnNextClick() {
    if (UpdateWindow* window = checkedWindow())
        window->exec();
}

void Tfrm_Main::btnCloseClick() {
    close();
}
