#pragma once

#include <QString>

#include <cstdint>

// Rewrites the two tax labels (section "TAX", keys "TAXABLE AMOUNT 1" and "TAX 1") of
// varnelpos.ini in the front POS folder: every occurrence of the old rate's text becomes
// the new rate's. The file is found whatever the case of its name. A refused write throws
// Failure("Unable to write to <file path>").
void UpdateTaxLabels(const QString& frontPosFolder, std::int32_t oldRate, std::int32_t newRate);

// The varnelpos.ini path in the folder: the existing file in any case of its name, else
// the lower-case name.
QString frontPosFilePath(const QString& frontPosFolder);
