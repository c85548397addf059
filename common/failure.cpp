/*
 * Keeps each message twice: as UTF-8 for what(), as QString for message().
 */
#include "common/failure.h"

Failure::Failure(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}
