#pragma once

#include "windows/updatewindow.h"

// The Varnel 7 update window: the back office is a folder holding VarnApp.gdb.
class Tfrm_Varnel7 : public UpdateWindow {
    Q_OBJECT
  public:
    Tfrm_Varnel7(Prompts& prompts, const QString& appFolder, QWidget* parent = nullptr);
};
