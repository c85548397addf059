#pragma once

#include "windows/updatewindow.h"

// The Varnel 8 update window: the back office is one Firebird database file.
class Tfrm_Varnel8 : public UpdateWindow {
    Q_OBJECT
  public:
    Tfrm_Varnel8(Prompts& prompts, const QString& appFolder, QWidget* parent = nullptr);
};
