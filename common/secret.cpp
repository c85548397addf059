/*
 * Keeps secret bytes and overwrites the places they came from: take() copies typed text in and
 * zeroes its buffer, and a move copies the bytes, then wipes the source.
 */
#include "common/secret.h"

#include <algorithm>
#include <cstring>

Secret::Secret(Secret&& other) noexcept : bytes_(other.bytes_) {
    other.wipe();
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // Wiped first, since the assignment may free the old buffer with its bytes still in it.
        wipe();
        bytes_ = other.bytes_;
        other.wipe();
    }
    return *this;
}

Secret Secret::take(QString& typed) {
    QByteArray bytes = typed.toUtf8();
    // Not through fill(), which would detach and wipe a fresh copy. Text in read-only
    // memory (a literal) was never typed.
    if (!typed.isEmpty() && typed.data_ptr().isMutable()) {
        // Writes through constData(), so another QString sharing this buffer reads zeros too.
        auto* data = const_cast<QChar*>(typed.constData());
        std::fill(data, data + typed.size(), QChar(0));
    }
    typed.clear();
    return take(bytes);
}

Secret Secret::take(QByteArray& typed) {
    Secret secret;
    secret.bytes_.assign(typed.constData(), static_cast<std::size_t>(typed.size()));
    if (!typed.isEmpty() && typed.data_ptr().isMutable())
        explicit_bzero(const_cast<char*>(typed.constData()),
                       static_cast<std::size_t>(typed.size()));
    typed.clear();
    return secret;
}

Secret Secret::duplicate() const {
    Secret copy;
    copy.bytes_ = bytes_;
    return copy;
}

void Secret::wipe() noexcept {
    // explicit_bzero() is not optimised away; clear() alone could leave the bytes in memory.
    if (!bytes_.empty())
        explicit_bzero(&bytes_[0], bytes_.size());
    bytes_.clear();
}
