/*
 * Refuses an update whose new rate, or the descriptions that go with it, would not fit the
 * database's columns. checkColumnsHold first compares the decimals the rate needs with what each
 * rate column holds, then, when the tax master is included, the length of each new description
 * with its column's width. The first misfit throws RunRefused, and its text says nothing was
 * changed, so the check has to come before the run's first write.
 */
#include "runs/update/columnsguard.h"

#include "common/runfailures.h"
#include "database/columnshape.h"
#include "database/transaction.h"
#include "generations/generation.h"
#include "generations/statements.h"

#include <memory>

namespace {

// The fewest decimals that write the rate exactly, whatever its sign: 700 hundredths gives 0, 750
// gives 1 and 725 gives 2.
int decimalsOf(pricing::Rate rate) {
    const std::int64_t hundredths = rate.hundredths() < 0 ? -rate.hundredths() : rate.hundredths();
    if (hundredths % 100 == 0)
        return 0;
    return hundredths % 10 == 0 ? 1 : 2;
}

QString holds(int decimals) {
    if (decimals == 0)
        return QStringLiteral("whole numbers only");
    if (decimals == 1)
        return QStringLiteral("one decimal at most");
    return QStringLiteral("%1 decimals at most").arg(decimals);
}

} // namespace

void checkColumnsHold(Transaction& transaction, const Generation& generation,
                      const RunValues& values, bool taxMaster) {
    const int decimals = decimalsOf(values.newRate);
    for (const QByteArray& name : generation.rateColumns) {
        const qsizetype dot = name.indexOf('.');
        const QByteArray table = name.left(dot);
        if (!taxMaster && table.compare("Mas_Tax", Qt::CaseInsensitive) == 0)
            continue;
        const ColumnShape shape = columnShape(transaction, table, name.mid(dot + 1));
        // A negative shape.decimals sets no limit here. A rate of 7.25 needs 2 decimals, so a
        // column holding 1 refuses it, while 7.5 passes.
        if (shape.decimals >= 0 && decimals > shape.decimals)
            throw RunRefused(
                QStringLiteral("The new rate %1 % cannot be stored as it is: %2 (%3) holds %4, "
                               "so the database would round it. Nothing was changed.")
                    .arg(values.newRate.shown(), QString::fromLatin1(name),
                         QString::fromLatin1(shape.declared), holds(shape.decimals)));
    }
    if (!taxMaster)
        return;
    for (const QByteArray& column : generation.descriptionColumns) {
        const ColumnShape shape = columnShape(transaction, "Mas_Tax", column);
        if (shape.characters < 0)
            continue;
        const std::unique_ptr<Selection> open = transaction.OpenSelection(
            statements::descriptionAfter(column, generation.taxMasterKey, values.oldRate,
                                         values.newRate, values.taxCode),
            Reading::Quiet);
        Selection& row = *open;
        for (; !row.eof(); row.next()) {
            // The count is taken from the query and not from the returned bytes, because in UTF-8
            // an accented letter takes more than one byte. A text exactly as long as the column
            // holds passes.
            const int characters = row.text("CHARACTERS").toInt();
            if (characters > shape.characters)
                throw RunRefused(
                    QStringLiteral("With the new rate, the description of %1 in Mas_Tax.%2 would "
                                   "read \"%3\", %4 characters, but the column (%5) holds %6 at "
                                   "most. Shorten the description first. Nothing was changed.")
                        .arg(QString::fromUtf8(values.taxCode), QString::fromLatin1(column),
                             QString::fromUtf8(row.text("TEXT")), QString::number(characters),
                             QString::fromLatin1(shape.declared),
                             QString::number(shape.characters)));
        }
    }
}
