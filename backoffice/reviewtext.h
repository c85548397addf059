#pragma once

#include <QString>

class ChangeSet;

// The review of a change set as plain text, with the lines and wording of the review window:
// what runs, each step's count (with the prices that went up, down or stayed), the front POS
// labels before and after, the rows an undo leaves alone, and where the report will be. The
// command line prints it before it asks whether to apply.
QString reviewText(const ChangeSet& changes);
