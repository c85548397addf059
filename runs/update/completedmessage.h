#pragma once

#include <QString>

class ChangeSet;

// The end message: "Update Completed", then what changed.
QString completedMessage(const ChangeSet& changes, const QString& reportPath);
