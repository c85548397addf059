#include "common/failure.h"

Failure::Failure(const QString& message, Box box)
    : std::runtime_error(message.toStdString()), message_(message), box_(box) {}
