#include "common/profilefile.h"

#include "common/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <cctype>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace profile {
namespace {

// The platform reads at most this many characters of a value.
constexpr qsizetype kMaxValueLength = 2047;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The position of c between begin and end, or -1.
qsizetype indexWithin(const QByteArray& bytes, char c, qsizetype begin, qsizetype end) {
    for (qsizetype i = begin; i < end; ++i)
        if (bytes.at(i) == c)
            return i;
    return -1;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Section and key names compare without regard to case. Only ASCII letters fold, so the
// bytes of UTF-8 sequences are never taken for letters.
bool sameName(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a.at(i)) != asciiLower(b.at(i)))
            return false;
    return true;
}

QByteArray trimmedBlanks(const QByteArray& bytes, qsizetype begin, qsizetype end) {
    while (begin < end && isBlank(bytes.at(begin)))
        ++begin;
    while (end > begin && isBlank(bytes.at(end - 1)))
        --end;
    return bytes.mid(begin, end - begin);
}

QByteArray trimmedBlanks(const QByteArray& bytes) {
    return trimmedBlanks(bytes, 0, bytes.size());
}

struct Line {
    qsizetype begin;      // first byte
    qsizetype contentEnd; // end of the text, before "\r\n" or "\n"
    qsizetype end;        // after the line break, if any
};

QList<Line> splitLines(const QByteArray& bytes) {
    QList<Line> lines;
    // A UTF-8 byte order mark would otherwise hide the first section's header.
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        qsizetype contentEnd = newline < 0 ? bytes.size() : newline;
        if (newline >= 0 && contentEnd > pos && bytes.at(contentEnd - 1) == '\r')
            --contentEnd;
        lines.append({pos, contentEnd, end});
        pos = end;
    }
    return lines;
}

// New lines follow the file's own line breaks; a file without any gets the platform's.
QByteArray lineBreakOf(const QByteArray& bytes) {
    const qsizetype newline = bytes.indexOf('\n');
    if (newline > 0 && bytes.at(newline - 1) == '\r')
        return QByteArrayLiteral("\r\n");
    if (newline >= 0)
        return QByteArrayLiteral("\n");
    return QByteArrayLiteral("\r\n");
}

// Where a key is, or would go, in a file.
struct Location {
    int sectionLine = -1; // header of the first section of that name
    int lastKeyLine = -1; // its last key line, or its header when it has none
    int keyLine = -1;     // the first key of that name in it
    qsizetype equalsAt = -1;
};

std::optional<QByteArray> sectionName(const QByteArray& bytes, const Line& line) {
    qsizetype begin = line.begin;
    while (begin < line.contentEnd && isBlank(bytes.at(begin)))
        ++begin;
    if (begin == line.contentEnd || bytes.at(begin) != '[')
        return std::nullopt;
    const qsizetype close = indexWithin(bytes, ']', begin + 1, line.contentEnd);
    if (close < 0)
        return std::nullopt;
    return trimmedBlanks(bytes, begin + 1, close);
}

bool isComment(const QByteArray& bytes, const Line& line) {
    qsizetype begin = line.begin;
    while (begin < line.contentEnd && isBlank(bytes.at(begin)))
        ++begin;
    return begin < line.contentEnd && bytes.at(begin) == ';';
}

Location locate(const QByteArray& bytes, const QList<Line>& lines, const QByteArray& section,
                const QByteArray& key) {
    Location found;
    const QByteArray wantedSection = trimmedBlanks(section);
    const QByteArray wantedKey = trimmedBlanks(key);
    for (int i = 0; i < lines.size(); ++i) {
        const Line& line = lines.at(i);
        if (const auto name = sectionName(bytes, line)) {
            if (found.sectionLine >= 0)
                break; // only the first section of the name counts
            if (sameName(*name, wantedSection)) {
                found.sectionLine = i;
                found.lastKeyLine = i;
            }
            continue;
        }
        if (found.sectionLine < 0 || isComment(bytes, line))
            continue;
        const qsizetype equals = indexWithin(bytes, '=', line.begin, line.contentEnd);
        if (equals < 0)
            continue;
        found.lastKeyLine = i;
        if (found.keyLine < 0 && sameName(trimmedBlanks(bytes, line.begin, equals), wantedKey)) {
            found.keyLine = i;
            found.equalsAt = equals;
        }
    }
    return found;
}

} // namespace

std::optional<QByteArray> valueIn(const QByteArray& bytes, const QByteArray& section,
                                  const QByteArray& key) {
    const QList<Line> lines = splitLines(bytes);
    const Location at = locate(bytes, lines, section, key);
    if (at.keyLine < 0)
        return std::nullopt;
    QByteArray value = trimmedBlanks(bytes, at.equalsAt + 1, lines.at(at.keyLine).contentEnd);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

namespace {

// The value as the platform reads it, before the length limit: blanks around it dropped,
// then one pair of matching enclosing quotes.
std::optional<QByteArray> readWholeValue(const QString& path, const QByteArray& section,
                                         const QByteArray& key) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return valueIn(file.readAll(), section, key);
}

// Whole number, strictly: the whole value must be the number ("12abc" gives 0, not 12).
// Decimal takes an optional sign and must fit in 32 bits; hexadecimal after "0x", "0X" or
// "$" takes up to 32 bits, read as a signed 32-bit pattern. Anything else gives 0.
int parseWholeNumber(const QByteArray& text) {
    bool ok = false;
    if (text.startsWith("0x") || text.startsWith("0X") || text.startsWith('$')) {
        const QByteArray digits = text.mid(text.startsWith('$') ? 1 : 2);
        if (digits.isEmpty() || digits.startsWith('+') || digits.startsWith('-'))
            return 0;
        for (const char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return 0;
        const qulonglong value = digits.toULongLong(&ok, 16);
        if (!ok || value > 0xFFFFFFFFull)
            return 0;
        return static_cast<int>(static_cast<quint32>(value));
    }
    qsizetype digitsAt = (text.startsWith('+') || text.startsWith('-')) ? 1 : 0;
    if (digitsAt == text.size())
        return 0;
    for (qsizetype i = digitsAt; i < text.size(); ++i)
        if (text.at(i) < '0' || text.at(i) > '9')
            return 0;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QByteArray withValue(const QByteArray& bytes, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value) {
    const QList<Line> lines = splitLines(bytes);
    const Location at = locate(bytes, lines, section, key);
    const QByteArray lineBreak = lineBreakOf(bytes);
    QByteArray result = bytes;
    if (at.keyLine >= 0) {
        // The line keeps the key as the file spells it; only the value changes.
        const qsizetype valueBegin = at.equalsAt + 1;
        result.replace(valueBegin, lines.at(at.keyLine).contentEnd - valueBegin, value);
    } else if (at.sectionLine >= 0) {
        const Line& after = lines.at(at.lastKeyLine);
        const QByteArray entry = key + '=' + value;
        if (after.end > after.contentEnd)
            result.insert(after.end, entry + lineBreak);
        else
            result.insert(after.end, lineBreak + entry);
    } else {
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += lineBreak;
        result += '[' + section + ']' + lineBreak + key + '=' + value + lineBreak;
    }
    return result;
}

QByteArray withKeyLineOf(const QByteArray& contents, const QByteArray& from,
                         const QByteArray& section, const QByteArray& key) {
    const QList<Line> fromLines = splitLines(from);
    const Location source = locate(from, fromLines, section, key);
    const QList<Line> lines = splitLines(contents);
    const Location target = locate(contents, lines, section, key);
    QByteArray result = contents;
    if (source.keyLine < 0) {
        if (target.keyLine >= 0) {
            const Line& line = lines.at(target.keyLine);
            result.remove(line.begin, line.end - line.begin);
        }
        return result;
    }
    const Line& wanted = fromLines.at(source.keyLine);
    const QByteArray text = from.mid(wanted.begin, wanted.contentEnd - wanted.begin);
    if (target.keyLine < 0) {
        const qsizetype equals = text.indexOf('=');
        return withValue(contents, section, key, text.mid(equals + 1));
    }
    const Line& line = lines.at(target.keyLine);
    return result.replace(line.begin, line.contentEnd - line.begin, text);
}

namespace {

[[noreturn]] void refuseWrite(const QString& path) {
    throw Failure(QStringLiteral("Unable to write to %1").arg(path));
}

// A file without any write permission bit is read-only for everyone, the superuser
// included, as a read-only file is on the platform the back office comes from.
bool isReadOnly(const QFileInfo& info) {
    return !(info.permissions() &
             (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// Replaces the file's contents as one step: a write that fails midway leaves the old file
// whole. Permissions are kept by QSaveFile, the owner here.
bool saveContents(const QString& path, const QFileInfo& existing, const QByteArray& contents,
                  bool inPlaceAllowed = true) {
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceAllowed);
    if (!file.open(QIODevice::WriteOnly))
        return false;
#ifdef Q_OS_UNIX
    if (existing.exists() && fchown(file.handle(), existing.ownerId(), existing.groupId()) != 0) {
        // Only the superuser may hand a file to another owner; others keep their own.
    }
#else
    Q_UNUSED(existing);
#endif
    // commit() does not notice a flush of its buffer that the system cut short, and would
    // put a truncated file in place: flush first and look.
    if (file.write(contents) != contents.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

std::optional<QByteArray> readValue(const QString& path, const QByteArray& section,
                                    const QByteArray& key) {
    std::optional<QByteArray> value = readWholeValue(path, section, key);
    if (value)
        value->truncate(kMaxValueLength);
    return value;
}

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue) {
    const std::optional<QByteArray> value = readWholeValue(path, section.toUtf8(), key.toUtf8());
    if (!value)
        return defaultValue;
    QString text = QString::fromUtf8(*value);
    if (text.size() > kMaxValueLength) {
        qsizetype length = kMaxValueLength;
        if (text.at(length - 1).isHighSurrogate())
            --length; // never half a character
        text.truncate(length);
    }
    return text;
}

int readInteger(const QString& path, const QString& section, const QString& key, int defaultValue) {
    const std::optional<QByteArray> value = readValue(path, section.toUtf8(), key.toUtf8());
    return value ? parseWholeNumber(*value) : defaultValue;
}

QByteArray contentsForWriting(const QString& path) {
    const QFileInfo info(path);
    QByteArray contents;
    if (info.exists()) {
        if (!info.isFile() || isReadOnly(info))
            refuseWrite(path);
        // Whatever cannot be read back would be lost by the rewrite.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refuseWrite(path);
        contents = file.readAll();
        if (file.error() != QFileDevice::NoError)
            refuseWrite(path);
    }
    return contents;
}

void replaceContents(const QString& path, const QByteArray& contents, bool inPlaceAllowed) {
    if (!saveContents(path, QFileInfo(path), contents, inPlaceAllowed))
        refuseWrite(path);
}

void writeValue(const QString& path, const QByteArray& section, const QByteArray& key,
                const QByteArray& value) {
    const QByteArray contents = contentsForWriting(path);
    replaceContents(path, withValue(contents, section, key, value));
}

void writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value) {
    writeValue(path, section.toUtf8(), key.toUtf8(), value.toUtf8());
}

} // namespace profile
