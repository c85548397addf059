/*
 * Hands out the built-in table script of a generation and cuts a script into separate statements,
 * line by line, under the terminator in force at that point.
 */
#include "schema/schemascript.h"

#include "schemas.h"

#include <QRegularExpression>

namespace schema {

QByteArray script(BackOffice which) {
    return QByteArray(which == BackOffice::Varnel7 ? kVarnel7Schema : kVarnel8Schema);
}

QList<QByteArray> statementsOf(const QByteArray& script) {
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<QByteArray> statements;
    QByteArray terminator = ";";
    QByteArray pending;
    for (const QByteArray& line : script.split('\n')) {
        // Comment lines are dropped only between statements; inside one they stay part of its
        // text.
        if (pending.isEmpty() && line.trimmed().startsWith("--"))
            continue;
        pending += line + '\n';
        const QByteArray statement = pending.trimmed();
        if (!statement.endsWith(terminator))
            continue;
        pending.clear();
        const QByteArray body = statement.chopped(terminator.size()).trimmed();
        const auto match = setTerm.match(QString::fromLatin1(body));
        // After "SET TERM ^ ;" the terminator is "^", so trigger lines ending in ";" keep
        // collecting until "SET TERM ; ^" restores it.
        if (match.hasMatch())
            terminator = match.captured(1).toLatin1();
        else if (!body.isEmpty())
            statements.append(body);
    }
    if (!pending.trimmed().isEmpty())
        statements.append(pending.trimmed());
    return statements;
}

} // namespace schema
