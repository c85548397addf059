#pragma once

// The steps of a run, in the order they execute. Each statement of a generation belongs to
// one; the change set counts and records its rows under it.
enum class ChangeStep { TaxMaster, TaxGroup, TaxInclusive, TaxAmount, Prices };
inline constexpr int kChangeStepCount = 5;
