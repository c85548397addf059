/*
 * Supplies the shared update window with what is particular to Varnel 8: its generation, label,
 * sizes and positions.
 */
#include "windows/frmVarnel8.h"

#include "generations/generation.h"

namespace {
WindowLook varnel8Look() {
    WindowLook look;
    look.dbLabel = QStringLiteral("Back office DB");
    look.dbLabelWidth = 88;
    look.clientSize = QSize(654, 373);
    look.chkUpdRatePos = QPoint(29, 183);
    look.groupBox2Pos = QPoint(26, 75);
    look.chkUpdSPPos = QPoint(30, 208);
    look.chkUpdActiveItemPos = QPoint(51, 227);
    // The back office field names the database itself here, so its picker must choose files.
    look.dbPickerIsFile = true;
    return look;
}
} // namespace

Tfrm_Varnel8::Tfrm_Varnel8(Prompts& prompts, const QString& appFolder, QWidget* parent)
    : UpdateWindow(varnel8Generation(), varnel8Look(), prompts, appFolder, parent) {
    setObjectName(QStringLiteral("frm_Varnel8"));
}
