#pragma once

#include "database/database.h"
#include "database/internal/queries.h"
#include "firebird/firebird.h"

#include <functional>
#include <memory>
#include <vector>

// One connection as its Database and its transactions share it: a transaction may outlive
// the Database object, and then finds the connection gone.
struct Session {
    fb::Attachment attachment;
    unsigned dialect = 3;
    std::function<void(const QByteArray&)> observer;
    Database::RowObserver rowObserver;
    // The transactions still running on the connection, oldest first.
    std::vector<Transaction::State*> live;

    void observe(const QByteArray& statement) const {
        if (observer)
            observer(statement);
    }
};

struct Transaction::State {
    State(std::shared_ptr<Session> s, const TransactionOptions& o)
        : session(std::move(s)), options(o) {
        session->live.push_back(this);
    }
    ~State() { leave(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The transaction running; throws when it ended.
    fb::Transaction& running() {
        if (!handle)
            throw DatabaseError(QStringLiteral("The transaction has ended"));
        return handle;
    }
    fb::Attachment& attachment() { return session->attachment; }

    // Closes what is open and rolls back; the first failure is reported once both ran.
    void rollBack() {
        std::optional<DatabaseError> failure;
        try {
            closeQueries(open);
        } catch (const DatabaseError& error) {
            failure = error;
        }
        try {
            handle.rollback();
        } catch (const DatabaseError& error) {
            if (!failure)
                failure = error;
        }
        leave();
        if (failure)
            throw *failure;
    }

    // No longer among the connection's running transactions.
    void leave() {
        auto& list = session->live;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    std::shared_ptr<Session> session;
    TransactionOptions options;
    fb::Transaction handle;
    OpenQueries open = std::make_shared<std::vector<OpenQuery*>>();
};
