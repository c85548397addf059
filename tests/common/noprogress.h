#pragma once

#include "runs/runprogress.h"

// A run driven with no window and no terminal: its progress goes nowhere.
struct NoProgress : RunProgress {
    void setPosition(int) override {}
    void setMaximum(int) override {}
    void advance() override {}
    void finish() override {}
};
