#include "runs/prompts.h"

Prompts::~Prompts() = default;

Prompts::EndChoice Prompts::completed(const Completion& completion) {
    info(completion.text);
    return EndChoice::Ok;
}

std::optional<QString> Prompts::pickSaveFile(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

void Prompts::openPath(const QString&) {}

std::optional<Prompts::BackupLogin> Prompts::backupLogin(const QString&, const QString&) {
    return std::nullopt;
}
