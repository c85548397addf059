#pragma once

#include "changes/changeset.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// Which rows of a run go back together when it is undone, so that an undo never leaves the
// back office half at one rate and half at the other.
//
// The tax master row and the tax group row hold the rate. Everything else the run wrote (the
// tax amounts, the tax-inclusive flags, the prices) and the front POS labels were worked out
// from that rate, so none of it goes back without it. Below the rate, an item's rows go back
// together: its price levels, its tax amount and its tax-inclusive flag, found by the item's
// code (the first key column of every row the runs write outside the tax master and groups).

// A row that holds the rate: a tax master or tax group row.
bool holdsTheRate(const RowChange& row);
// The item a row belongs to: its first key column's value.
const QByteArray& itemOf(const RowChange& row);

// The groups an undo leaves alone because a member changed since the run.
class HeldBack {
  public:
    // Leaves the row's group alone: the rate's (and with it everything) for a row that holds
    // the rate, the item's for any other.
    void hold(const RowChange& row);
    // The labels no longer read what the run wrote: they stay as they are.
    void holdLabels() { labels_ = true; }

    bool holds(const RowChange& row) const;
    bool rate() const { return rate_; }
    bool labels() const { return labels_; }
    int items() const { return static_cast<int>(items_.size()); }
    bool any() const { return groups() > 0; }
    int groups() const { return int(rate_) + int(labels_) + items(); }

  private:
    bool rate_ = false;
    bool labels_ = false;
    QSet<QByteArray> items_;
};

// The rows found changed since the run, in the order found, each with what it holds now
// against what the run left.
class ChangedSinceRun {
  public:
    void add(const RowChange& row, const QString& why);
    std::size_t size() const { return rows_.size(); }
    const QPair<RowChange, QString>& at(std::size_t index) const { return rows_[index]; }
    // What the row holds now, when it was found changed; nothing when it was not.
    std::optional<QString> why(const RowChange& row) const;

  private:
    std::vector<QPair<RowChange, QString>> rows_;
    QHash<QByteArray, std::size_t> index_;
};

// The labels as they read now and as the run left them, when they differ.
struct LabelsChangedSince {
    std::array<QByteArray, 2> now;
    std::array<QByteArray, 2> left;
};

// What changed since the run, for the operator: the rows (the first few, with what they hold
// now and what the run left) and the labels.
QString changedSinceText(const ChangedSinceRun& rows,
                         const std::optional<LabelsChangedSince>& labels);
// Why a row that did not change itself was left alone.
QString leftWithItsItem(const RowChange& row);
// The refusal when the rate itself changed: nothing can go back.
QString rateChangedText();
// The refusal of an undo asked to change nothing unless it can put everything back.
QString nothingUnlessWholeText();
// The question whether to put back the rest (No the default).
QString putBackTheRestQuestion(const HeldBack& held);
// When every group had a changed member: nothing is left to put back.
QString nothingLeftText();
