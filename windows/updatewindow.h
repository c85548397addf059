#pragma once

#include "database/database.h"
#include "runs/update/updaterun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>
#include <QSize>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Prompts;
struct Generation;

// Where the two update windows differ on screen.
struct WindowLook {
    QString dbLabel;      // Label2
    int dbLabelWidth = 0; // its width
    QSize clientSize;
    QPoint chkUpdRatePos;
    QPoint groupBox2Pos;
    QPoint chkUpdSPPos;
    QPoint chkUpdActiveItemPos;
    bool dbPickerIsFile = false; // open-file dialog instead of the folder chooser
};

// The update window, shared by both generations: its controls, its settings section, its
// input checks and the run of its generation.
class UpdateWindow : public QDialog, private RunProgress {
    Q_OBJECT
  public:
    // appFolder: where Update.ini lives, normally the executable's folder.
    UpdateWindow(const Generation& generation, const WindowLook& look, Prompts& prompts,
                 const QString& appFolder, QWidget* parent = nullptr);

    // Fields set by FormCreate.
    QString AppPath;
    QString IniPath;
    // Today's price step, which "Step" shows when Update.ini names none.
    double PriceStep = 0;

    void FormCreate();
    void chkUpdSPClick();
    void btnFrontBrowseClick();
    void btnBrowseClick();
    void btnSaveClick();
    void btnExecuteClick();
    void btnCloseClick();
    void btnUndoClick();
    bool validate(CheckedInput* found = nullptr);
    // The input checks, then what a run of the window's current input needs; nothing when a
    // check failed (its messages have been shown).
    std::optional<RunRequest> prepareRun();

    bool running() const { return running_; }
    Database& database() { return database_; }
    const Generation& generation() const { return generation_; }

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edFrontPOS;
    QPushButton* btnFrontBrowse;
    QLineEdit* edDBPath;
    QPushButton* btnBrowse;
    QGroupBox* GroupBox2;
    QLineEdit* edTaxCode;
    QComboBox* cbTax;
    QLineEdit* edOldRate;
    QLineEdit* edNewRate;
    QCheckBox* chkUpdRate;
    QCheckBox* chkUpdSP;
    QCheckBox* chkUpdActiveItem;
    QCheckBox* chkReview;
    QCheckBox* chkBackup;
    // "Prices": how tax-inclusive prices are worked out, enabled with chkUpdSP.
    QGroupBox* grpPrices;
    QComboBox* cbPriceMode;   // "Round"
    QComboBox* cbPriceStep;   // "Step", editable
    QComboBox* cbRounding;    // "Direction"
    QComboBox* cbPriceEnding; // "Ending", editable; empty for none
    QProgressBar* ProgressBar1;
    QPushButton* btnSave;
    QPushButton* btnExecute;
    QPushButton* btnUndo;
    QPushButton* btnClose;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls(const WindowLook& look);
    void buildPricesGroup(QWidget* parent);
    // Step and Direction act unless shelf prices are kept; Ending under the shelf rule only.
    void updatePriceFields();
    WindowSettings currentSettings() const;
    // The price checks of a run that recomputes prices; true when they pass (or it does not).
    bool validatePrices(CheckedInput& found);
    void applySettings(const WindowSettings& settings);
    void setRunning(bool running);
    // Shows whatever escaped a handler, as the platform's general error handler would.
    template <typename Handler> void guard(Handler handler);

    void setPhase(const QString& text, int maximum) override;
    void setPosition(int position) override;
    void setMaximum(int maximum) override;
    void advance() override;
    void finish() override;
    // The bar's value and the phase's text at the position reached, pending window messages
    // handled: the operator sees them now.
    void showProgress();

    const Generation& generation_;
    Prompts& prompts_;
    QString appFolder_;
    bool dbPickerIsFile_;
    Database database_;
    bool running_ = false;
    int done_ = 0;
    QString phase_;         // empty between runs: the bar shows its own percentage
    bool counting_ = false; // the phase counts: its text shows the position and the maximum
    QElapsedTimer sinceRepaint_;
};
