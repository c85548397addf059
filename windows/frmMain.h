#pragma once

#include <QWidget>

class Prompts;
class QPushButton;
class QRadioButton;
class Tfrm_Varnel7;
class Tfrm_Varnel8;
class UpdateWindow;

// The selection window: the application's main window for the whole run of the program.
class Tfrm_Main : public QWidget {
    Q_OBJECT
  public:
    // appFolder: the executable's folder, where the update windows keep Update.ini.
    Tfrm_Main(Prompts& prompts, const QString& appFolder, QWidget* parent = nullptr);

    void btnNextClick();
    void btnCloseClick();

    // Creates the window of the checked generation on first use; null when none is checked.
    UpdateWindow* checkedWindow();

    Tfrm_Varnel7* frm_Varnel7 = nullptr;
    Tfrm_Varnel8* frm_Varnel8 = nullptr;
    QRadioButton* rbtnVarnel7;
    QRadioButton* rbtnVarnel8;
    QPushButton* btnNext;
    QPushButton* btnClose;

  private:
    Prompts& prompts_;
    QString appFolder_;
};
