#include "windows/frmVarnel7.h"

#include "backoffice/generation.h"

namespace {
const WindowLook varnel7Look{
    QStringLiteral("Back office DB path"),
    117,
    QSize(651, 371),
    QPoint(26, 183),
    QPoint(24, 75),
    QPoint(26, 208),
    QPoint(48, 228),
    false,
};
} // namespace

Tfrm_Varnel7::Tfrm_Varnel7(Prompts& prompts, const QString& appFolder, QWidget* parent)
    : UpdateWindow(varnel7Generation(), varnel7Look, prompts, appFolder, parent) {
    setObjectName(QStringLiteral("frm_Varnel7"));
}
