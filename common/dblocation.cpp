/*
 * Splits a typed database location into host, port and path with two regular expressions, and
 * derives server names, file paths and identities from that split. Text containing "://" is tried
 * only as a URL, other text only as host:path. What matches neither pattern stays a local path.
 */
#include "common/dblocation.h"

#include <QDir>
#include <QFileInfo>

#include <QRegularExpression>

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

DatabaseLocation urlLocation(const QString& text) {
    // inet://host[:port]/path, with a bracketed IPv6 address allowed as host.
    static const QRegularExpression url(
        QStringLiteral("^inet[46]?://(\\[[^\\]]+\\]|[^/:\\[\\]]+)(?::([^/]+))?/(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = url.match(text);
    if (!match.hasMatch())
        return {};
    return {true, match.captured(1), match.captured(2), match.captured(3)};
}

DatabaseLocation classicLocation(const QString& text) {
    // host[/port]:path, the host a name or an address, an IPv6 address in brackets.
    static const QRegularExpression classic(
        QStringLiteral("^(\\[[^\\]]+\\]|[^/\\\\:\\[\\]]+)(?:/([^/\\\\:]+))?:(.+)$"));
    // The host part admits no separator, so /srv/a:b finds no match and stays local.
    const QRegularExpressionMatch match = classic.match(text);
    if (!match.hasMatch())
        return {};
    const QString host = match.captured(1);
    // "C:\Office" and "C:/Office" are drives of the platform the back office comes from.
    if (host.size() == 1 && host.at(0).isLetter())
        return {};
    return {true, host, match.captured(2), match.captured(3)};
}

} // namespace

DatabaseLocation parseDatabaseLocation(const QString& text) {
    DatabaseLocation location =
        text.contains(QStringLiteral("://")) ? urlLocation(text) : classicLocation(text);
    // Without a match the location came back empty, so the whole text becomes the path.
    if (!location.remote)
        location.path = text;
    return location;
}

bool isRemoteDatabase(const QString& text) {
    return parseDatabaseLocation(text).remote;
}

QString serverOf(const DatabaseLocation& location) {
    return location.port.isEmpty() ? location.host
                                   : location.host + QLatin1Char('/') + location.port;
}

QString appendToRemoteFolder(const QString& folder, const QString& fileName) {
    const QString path = parseDatabaseLocation(folder).path;
    if (!path.isEmpty() && isSeparator(path.back()))
        return folder + fileName;
    // The last separator decides: C:/Office\Db gets a backslash. With neither present both
    // searches give -1, and a slash is used.
    const bool backslash = path.lastIndexOf(QLatin1Char('\\')) > path.lastIndexOf(QLatin1Char('/'));
    return folder + (backslash ? QLatin1Char('\\') : QLatin1Char('/')) + fileName;
}

QString databaseIdentity(const QString& text) {
    const DatabaseLocation location = parseDatabaseLocation(text.trimmed());
    // An omitted port stays empty, so DB1:/a becomes db1/:/a; the path keeps its case.
    if (location.remote)
        return location.host.toLower() + QLatin1Char('/') + location.port + QLatin1Char(':') +
               location.path;
    const QFileInfo file(text.trimmed());
    // Symbolic links are resolved here; a missing file gives "".
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}
