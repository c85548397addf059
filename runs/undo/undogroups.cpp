/*
 * Works out which rows an undo has to leave alone when some changed since the run, and words the
 * outcome for the operator. ChangedSinceRun keeps the changed rows themselves, each with its
 * reason; HeldBack widens them to the rows that go with them, a rate row holding back everything
 * and another row its whole item. Every changed row has to be passed to hold before holds is
 * asked, because a later one can turn a no into a yes.
 */
#include "runs/undo/undogroups.h"

#include "changes/reviewtext.h"
#include "frontpos/taxlabels.h"

#include <QStringList>

namespace {

// The rows listed by name; the rest are counted.
constexpr std::size_t kRowsListed = 20;

// What identifies a recorded row: its step (a row may be written in two), table and key.
QByteArray identity(const RowChange& row) {
    // The zero byte between the parts keeps different rows apart: without it the key values "1",
    // "23" and "12", "3" would both run together as "123".
    QByteArray id = QByteArray::number(static_cast<int>(row.step)) + '\0' + row.table;
    for (const auto& key : row.key)
        id += '\0' + key.second;
    return id;
}

// The quotes make an empty label, or one with spaces at its ends, visible in the message.
QString quotedLabel(const QByteArray& label) {
    return QLatin1Char('"') + shownBytes(label) + QLatin1Char('"');
}

} // namespace

bool holdsTheRate(const RowChange& row) {
    return row.step == ChangeStep::TaxMaster || row.step == ChangeStep::TaxGroup;
}

const QByteArray& itemOf(const RowChange& row) {
    // Static because the function returns a reference. Rows without a key share this empty item
    // and so are held back together; for other rows the reference lives only as long as the row.
    static const QByteArray none;
    return row.key.isEmpty() ? none : row.key.first().second;
}

void HeldBack::hold(const RowChange& row) {
    if (holdsTheRate(row))
        rate_ = true;
    else
        items_.insert(itemOf(row));
}

bool HeldBack::holds(const RowChange& row) const {
    // A rate row is held back only by rate_, never through items_: if item "7" is held, a rate row
    // whose first key value is also "7" still gives false.
    return rate_ || (!holdsTheRate(row) && items_.contains(itemOf(row)));
}

void ChangedSinceRun::add(const RowChange& row, const QString& why) {
    // Has to run before push_back: the size at this moment is the index the new row is about to
    // get.
    index_.insert(identity(row), rows_.size());
    rows_.push_back({row, why});
}

// No value means the row is not among those added, which is different from an empty reason.
std::optional<QString> ChangedSinceRun::why(const RowChange& row) const {
    const auto found = index_.constFind(identity(row));
    if (found == index_.cend())
        return std::nullopt;
    return rows_[*found].second;
}

QString changedSinceText(const ChangedSinceRun& rows,
                         const std::optional<LabelsChangedSince>& labels) {
    QString what = rows.size() ? rowsText(rows.size()) : QString();
    if (labels)
        what += (what.isEmpty() ? QString() : QStringLiteral(" and ")) +
                QStringLiteral("the front POS labels");
    QStringList lines{QStringLiteral("Changed since the run: %1").arg(what)};
    // With 23 changed rows, 20 are listed and the line after them counts the other 3.
    for (std::size_t i = 0; i < std::min(rows.size(), kRowsListed); ++i)
        lines << QStringLiteral("  %1: %2").arg(shownKey(rows.at(i).first), rows.at(i).second);
    if (rows.size() > kRowsListed)
        lines << QStringLiteral("  ... and %1").arg(moreRowsText(rows.size() - kRowsListed));
    if (labels) {
        QStringList differences;
        for (std::size_t i = 0; i < 2; ++i)
            if (labels->now[i] != labels->left[i])
                differences << QStringLiteral("%1 reads %2, the run left %3")
                                   .arg(QLatin1String(kTaxLabelKeys[i]),
                                        quotedLabel(labels->now[i]), quotedLabel(labels->left[i]));
        lines << QStringLiteral("  varnelpos.ini: %1").arg(differences.join(QStringLiteral("; ")));
    }
    return lines.join(QLatin1Char('\n'));
}

QString leftWithItsItem(const RowChange& row) {
    return QStringLiteral("goes with the other rows of %1, changed since the run")
        .arg(shownBytes(itemOf(row)));
}

QString rateChangedText() {
    return QStringLiteral("The tax code's rate row (tax master or tax group) changed since the "
                          "run: every other row and the front POS labels were worked out from "
                          "its rate, so none of them goes back without it. The undo changed "
                          "nothing.");
}

QString nothingUnlessWholeText() {
    return QStringLiteral("The undo puts back everything or nothing, so it changed nothing. To "
                          "put back the rest, leaving the changed rows and the rows that go with "
                          "them as they are now, undo with --partial.");
}

// Expects at least one held item or the labels, otherwise the list of what stays would be empty. A
// held rate is not mentioned, since then nothing goes back and rateChangedText applies instead.
QString putBackTheRestQuestion(const HeldBack& held) {
    QStringList stay;
    if (held.items() > 0)
        stay << (held.items() == 1
                     ? QStringLiteral("the rows of the item changed since the run")
                     : QStringLiteral("the rows of the %1 items changed since the run")
                           .arg(countText(static_cast<std::uint64_t>(held.items()))));
    if (held.labels())
        stay << QStringLiteral("the front POS labels");
    return QStringLiteral("Put back the rest? Rows that go together stay together: %1 stay as "
                          "they are now, everything else goes back. No changes nothing.")
        .arg(stay.join(QStringLiteral(" and ")));
}

QString nothingLeftText() {
    return QStringLiteral("Every row the run wrote goes with one changed since the run: nothing is "
                          "left to put back. The undo changed nothing.");
}
