#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class ChangeSet;
struct RowChange;
struct ChangeHeader;

// The review of a change set as plain text, with the lines and wording of the review window:
// what runs, each step's count (with the prices that went up, down or stayed), the front POS
// labels before and after, the check of the new shelf prices (changes/pricecheck.h), the rows
// an undo leaves alone, and where the report will be. The command line prints it before it
// asks whether to apply.
QString reviewText(const ChangeSet& changes);

// The pieces the review window shows in labels of their own.
QString reviewHeading(const ChangeHeader& header);
QString reviewCounts(const ChangeSet& changes);
// Empty when the run neither wrote the labels nor was asked to.
QString reviewLabels(const ChangeHeader& header);
// Where the report goes, before it exists: it is written only when the operator applies.
QString reviewReportLine();

// A row's table and key as the operator reads them: "Mas_Stock_Price ABC001/2".
QString shownKey(const RowChange& row);

// Bytes of a key or a label as the operator reads them: UTF-8 where they are valid UTF-8,
// otherwise one character per byte, so that every key shows as something and none as
// replacement marks only. The bytes themselves are never changed.
QString shownBytes(const QByteArray& bytes);

// A count as the operator reads it, with thousands separators: 1,234,567 (the system's own
// separator where it has one).
QString countText(std::uint64_t count);

// A count of rows as the operator reads it: "1 row", "2,907 rows".
QString rowsText(std::uint64_t count);
// The rows a list leaves out: "1 more row", "2,887 more rows".
QString moreRowsText(std::uint64_t count);
