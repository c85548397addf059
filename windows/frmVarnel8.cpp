#include "windows/frmVarnel8.h"

#include "backoffice/generation.h"

namespace {
const WindowLook varnel8Look{
    QStringLiteral("Back office DB"),
    88,
    QSize(654, 373),
    QPoint(29, 183),
    QPoint(26, 75),
    QPoint(30, 208),
    QPoint(51, 227),
    true,
};
} // namespace

Tfrm_Varnel8::Tfrm_Varnel8(Prompts& prompts, const QString& appFolder, QWidget* parent)
    : UpdateWindow(varnel8Generation(), varnel8Look, prompts, appFolder, parent) {
    setObjectName(QStringLiteral("frm_Varnel8"));
}
