#pragma once

#include "runs/prompts.h"

#include <QStringList>

// The operator of a benchmark run: confirms, gives a password, says yes to every question,
// applies the review, and keeps what was shown.
namespace bench {

class BenchOperator : public Prompts {
  public:
    void info(const QString& text) override { shown.append(text); }
    bool confirm(const QString&) override { return true; }
    bool ask(const QString&) override { return true; }
    bool review(const ChangeSet&, const std::function<void()>&) override { return true; }
    void error(const QString& text) override { shown.append(text); }
    std::optional<Secret> password(const QString&, const QString&) override {
        QByteArray typed = givenPassword.toUtf8();
        return Secret::take(typed);
    }
    std::optional<QString> pickFolder(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> pickFile(const QString&, const QString&) override {
        return std::nullopt;
    }

    // Throws Failure with what was shown unless the run ended in "Update Completed" alone.
    void expectCompleted() const;

    QStringList shown;
    // Any password opens a file with the embedded engine; a server wants its own.
    QString givenPassword = QStringLiteral("bench");
};

} // namespace bench
