/*
 * Supplies the shared update window with what is particular to Varnel 7: its generation, label,
 * sizes and positions.
 */
#include "windows/frmVarnel7.h"

#include "generations/generation.h"

namespace {
WindowLook varnel7Look() {
    WindowLook look;
    look.dbLabel = QStringLiteral("Back office DB path");
    look.dbLabelWidth = 117;
    look.clientSize = QSize(651, 371);
    look.chkUpdRatePos = QPoint(26, 183);
    look.groupBox2Pos = QPoint(24, 75);
    look.chkUpdSPPos = QPoint(26, 208);
    look.chkUpdActiveItemPos = QPoint(48, 228);
    // The back office field names a folder here, so its picker must choose folders.
    look.dbPickerIsFile = false;
    return look;
}
} // namespace

Tfrm_Varnel7::Tfrm_Varnel7(Prompts& prompts, const QString& appFolder, QWidget* parent)
    : UpdateWindow(varnel7Generation(), varnel7Look(), prompts, appFolder, parent) {
    setObjectName(QStringLiteral("frm_Varnel7"));
}
