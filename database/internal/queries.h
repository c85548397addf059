#pragma once

#include "database/transaction.h"
#include "firebird/firebird.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The selections and statements a Transaction hands out, and what they hold on to.

// What a transaction closes when it ends (commit, rollback, disconnect) while its owner
// still holds it. Each registers itself for as long as it lives; the list outlives the
// transaction, so an owner may let go of its object after the transaction is gone.
class OpenQuery;
using OpenQueries = std::shared_ptr<std::vector<OpenQuery*>>;

class OpenQuery {
  public:
    explicit OpenQuery(OpenQueries open);
    virtual ~OpenQuery();
    OpenQuery(const OpenQuery&) = delete;
    OpenQuery& operator=(const OpenQuery&) = delete;
    virtual void close() = 0;

  private:
    OpenQueries open_;
};

// Closes every query on the list, oldest first, as they were opened; every one is closed
// even when one fails, and the first failure is reported.
void closeQueries(const OpenQueries& open);

// Throws what the engine's failure means to the layers above: a DatabaseConflict when
// another transaction stood in the way, else the failure itself.
[[noreturn]] void rethrowTranslated(const fb::Error& error);

// Runs the call, its engine failure translated (rethrowTranslated).
template <typename Call> auto translated(Call call) {
    try {
        return call();
    } catch (const fb::Error& error) {
        rethrowTranslated(error);
    }
}

// A selection: its prepared statement and the cursor read as a stream.
class CursorSelection : public Selection, public OpenQuery {
  public:
    explicit CursorSelection(OpenQueries open) : OpenQuery(std::move(open)) {}
    ~CursorSelection() override;

    bool eof() const override { return !cursor_; }
    int rowCount() const override { return rowCount_; }
    QByteArray text(const char* field) const override { return fb::fieldText(current(field)); }
    double number(const char* field) const override { return fb::fieldNumber(current(field)); }
    bool isNull(const char* field) const override { return current(field).null; }
    void next() override;

    void open(fb::Attachment& attachment, fb::Transaction& transaction, const QByteArray& statement,
              unsigned dialect, bool counted);
    // Cursor before statement: a result set must not outlive the statement it came from.
    void close() override;

  private:
    fb::Field current(const char* name) const;

    fb::Statement statement_;
    fb::Cursor cursor_;
    struct Position {
        const char* address; // of the name as last asked for
        std::string name;
        unsigned index;
    };
    mutable std::vector<Position> positions_;
    int rowCount_ = 0;
};

// A statement of a query prepared once and executed with bound values; a RETURNING row is
// read like a selection's.
class BoundStatement : public PreparedStatement, public OpenQuery {
  public:
    explicit BoundStatement(OpenQueries open) : OpenQuery(std::move(open)) {}
    ~BoundStatement() override;

    std::uint64_t execute(const std::vector<SqlValue>& values) override;
    QByteArray returned(unsigned index) const override { return fb::fieldText(field(index)); }
    bool returnedNull(unsigned index) const override { return field(index).null; }

    void prepare(fb::Attachment& attachment, fb::Transaction& transaction,
                 const QByteArray& statement, unsigned dialect);
    void close() override;

  private:
    fb::Field field(unsigned index) const;

    fb::Statement statement_;
    fb::Transaction* transaction_ = nullptr;
    fb::Parameters parameters_;
    fb::Handle<Firebird::IMessageMetadata> output_;
    fb::Row row_;
    bool returnedRow_ = false;
};

// A selectable statement of its own, opened with bound values in its transaction.
class BoundSelection : public PreparedSelection, public OpenQuery {
  public:
    BoundSelection(OpenQueries open, fb::Statement statement, fb::Transaction& transaction);
    ~BoundSelection() override;
    void open(const std::vector<SqlValue>& values) override;
    bool eof() const override { return !cursor_; }
    void next() override;
    QByteArray text(unsigned index) const override { return fb::fieldText(field(index)); }
    bool isNull(unsigned index) const override { return field(index).null; }
    void close() override;

  private:
    fb::Field field(unsigned index) const;

    fb::Statement statement_;
    fb::Transaction* transaction_;
    fb::Parameters parameters_;
    fb::Cursor cursor_; // goes before the statement
};
