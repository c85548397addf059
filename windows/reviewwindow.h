#pragma once

#include <QDialog>

#include <functional>

class ChangeSet;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class ReviewModel;
class SkippedRowsModel;

// "Review the update": what the run changed inside its still open transaction, before it
// is saved. "Apply" accepts, "Discard" (and Escape, and the close box) rejects. No button
// is the default: Enter in the table must not save anything by accident. "Price list..." (when
// the run gives a way to save it) saves the printed list of the changes under review and
// leaves the review open.
class ReviewWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ReviewWindow(const ChangeSet& changes, QWidget* parent = nullptr,
                          std::function<void()> savePriceList = {});

    QLabel* lblHeading;
    QLabel* lblCounts;
    QLabel* lblLabels; // the front POS labels before and after; hidden when not touched
    QLabel* lblCheck;  // the check of the new shelf prices; hidden when none was repriced
    QLabel* lblPrices; // above the table: how many rows, or that none were repriced
    // "Show": every repriced row, or only those of one line of the check (with their count).
    QComboBox* cbShow;
    QTableView* tblPrices;
    QLabel* lblSkipped;
    QTableView* tblSkipped; // an undo's rows left alone; hidden when there are none
    QLabel* lblReport;      // hidden when the run writes no report
    QLabel* lblLocked;
    QPushButton* btnApply;
    QPushButton* btnDiscard;
    QPushButton* btnPriceList; // hidden when nothing was repriced or there is no way to save

    ReviewModel* prices() const { return priceModel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ReviewModel* priceModel_;
    SkippedRowsModel* skippedModel_;
};
