#pragma once

#include "settings/settings.h"

#include <QString>

// The confirmation of "Execute": "Are you sure you want to proceed the update ?", and, when
// the run recomputes prices otherwise than today (the net price to 0.05, to the nearest), a
// line saying how. Settings the price checks will refuse add nothing here.
QString runQuestion(bool recomputesPrices, const WindowSettings& settings);
