#pragma once

#include "common/secret.h"

#include <QByteArray>

// A password as a test knows it, in the one type that carries it to the login. Taken from
// a copy of its own: taking wipes the buffer every shared copy sees.
inline Secret secretOf(const QByteArray& password) {
    QByteArray bytes(password.constData(), password.size());
    return Secret::take(bytes);
}
