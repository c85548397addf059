#pragma once

#include <QString>

// The front POS terminal's settings file, varnelpos.ini, as a shop's terminal would have it.
namespace demo {

// Writes folder/varnelpos.ini (Windows line endings, as the terminal writes it): its "TAX"
// labels read "S - 6%" and "Tax - 6%", beside the other sections a terminal keeps.
// Throws Failure("Unable to write to ...") when the file cannot be written.
void writeFrontPosSettings(const QString& folder, const QString& terminalId);

} // namespace demo
