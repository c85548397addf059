#pragma once

#include "pricelist/shelflabels.h"

#include <QFileDialog>
#include <QList>

class QCheckBox;
class QRadioButton;

// "Save the price list" (or "Save the label file"): the save-file dialog with the list's
// choices beneath the file name: the order ("By item code", "By name") and, when the run
// repriced several price levels, a box for each ("Level 1", ...) to keep only those a shop
// puts labels on.
class PriceListDialog : public QFileDialog {
    Q_OBJECT
  public:
    enum class Saves { PriceList, LabelFile };
    PriceListDialog(QWidget* parent, const QString& suggestedPath,
                    const PriceListOptions& suggested, const QByteArrayList& levels,
                    Saves saves = Saves::PriceList);

    // The choices as the boxes stand: every level ticked keeps every level.
    PriceListOptions options() const;

  private:
    QRadioButton* byName_ = nullptr;
    QList<QPair<QByteArray, QCheckBox*>> levels_;
};
