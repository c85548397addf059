#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Profile (INI) files read and written the way the platform's profile functions do:
// section and key names matched ignoring case; blanks around a value and one pair of
// enclosing quotes dropped on reading; at most 2047 characters read; a write replaces the
// value in place, or adds the key at the end of its section, or the section at the end of
// the file; a missing file is created; every other byte stays as it was. The file is
// opened for each call; nothing is kept in memory between calls.
namespace profile {

// The raw value, or nothing when the file, the section or the key is missing.
std::optional<QByteArray> readValue(const QString& path, const QByteArray& section,
                                    const QByteArray& key);

// Text value (UTF-8); a key present with an empty value gives "", not the default.
QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue);

// Whole number: decimal with optional sign, or hexadecimal after "0x" or "$"; a value
// that is empty or not a number gives 0; a missing key gives the default.
int readInteger(const QString& path, const QString& section, const QString& key, int defaultValue);

// Writes one key. A refused write throws Failure("Unable to write to <path>").
void writeValue(const QString& path, const QByteArray& section, const QByteArray& key,
                const QByteArray& value);
void writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value);

// The same operations on a file's contents held in memory, for a caller that replaces the
// whole file at once: the raw value of a key, the contents with one key written, the
// current contents of a file about to be rewritten (empty when it is missing; throws
// Failure("Unable to write to <path>") when it cannot be read back or written), and the
// file replaced as one step (the same failure). Where the folder refuses a new file, the
// platform writes the file in place; `inPlaceAllowed` false refuses that instead.
std::optional<QByteArray> valueIn(const QByteArray& contents, const QByteArray& section,
                                  const QByteArray& key);
QByteArray withValue(const QByteArray& contents, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value);
// The contents with the key's line made as it is in `from`, byte for byte, or taken out
// when `from` lacks the key (as the platform deletes a key written without a value); the
// key added when the contents lack it.
QByteArray withKeyLineOf(const QByteArray& contents, const QByteArray& from,
                         const QByteArray& section, const QByteArray& key);
QByteArray contentsForWriting(const QString& path);
void replaceContents(const QString& path, const QByteArray& contents, bool inPlaceAllowed = true);

} // namespace profile
