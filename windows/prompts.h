#pragma once

#include "runs/prompts.h"

class QWidget;

// The Qt dialogs behind Prompts.
class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void info(const QString& text) override;
    bool confirm(const QString& text) override;
    bool ask(const QString& text) override;
    void error(const QString& text) override;
    std::optional<Secret> password(const QString& database, const QString& user) override;
    std::optional<BackupLogin> backupLogin(const QString& database,
                                           const QString& suggestedUser) override;
    std::optional<QString> pickFolder(const QString& caption, const QString& startFolder) override;
    std::optional<QString> pickFile(const QString& initialDir, const QString& filter) override;
    bool review(const ChangeSet& changes, const std::function<void()>& savePriceList) override;
    EndChoice completed(const Completion& completion) override;
    std::optional<QString> pickSaveFile(const QString& caption, const QString& suggestedPath,
                                        const QString& filter) override;
    std::optional<PriceListChoice> pickPriceList(const QString& suggestedPath,
                                                 const PriceListOptions& suggested,
                                                 const QByteArrayList& levels) override;
    std::optional<PriceListChoice> pickLabelFile(const QString& suggestedPath,
                                                 const PriceListOptions& suggested,
                                                 const QByteArrayList& levels) override;
    bool openPath(const QString& path) override;
    std::optional<QString> pickReport(const QString& folder,
                                      const QList<ReportChoice>& reports) override;

  private:
    QWidget* dialogParent() const;
    QWidget* parent_;
};

// Closes every dialog these prompts have open as Escape would (No, Cancel, Discard): a
// signal to end the program came while a run was asking.
void closeOpenPrompts();

// The program's title for the message boxes, from the running executable's name.
QString applicationTitle();
