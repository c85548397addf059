// The owning handles of the Firebird layer, over stand-ins for two of the client's
// interfaces that count what is done to them: each interface is given back exactly once,
// whether the call that ends it succeeds, fails, or never comes.

#include "firebird/firebird.h"

#include <QtTest>

using namespace Firebird;

namespace {

// What was done to the stand-ins. A successful close gives the result set back, as the
// client's does.
struct Counts {
    // Counts successful closes only. A close that fails goes to failedCloses, so a test can tell
    // an attempt from a success.
    int closed = 0;
    int failedCloses = 0;
    int released = 0;
    int metadataReleased = 0;
};

// Plants a status vector the way the client reports an error: isc_random takes the string after it
// as the message text, and isc_arg_end ends the vector. The tests look for this text in the
// fb::Error they catch.
void fail(CheckStatusWrapper* status) {
    static const intptr_t planted[] = {isc_arg_gds, isc_random, isc_arg_string,
                                       reinterpret_cast<intptr_t>("planted failure"), isc_arg_end};
    status->setErrors(planted);
}

class CountedResultSet : public IResultSetImpl<CountedResultSet, CheckStatusWrapper> {
  public:
    CountedResultSet(Counts& counts, bool closeFails) : counts_(counts), closeFails_(closeFails) {}

    void addRef() override {}
    int release() override {
        ++counts_.released;
        return 0;
    }
    int fetchNext(CheckStatusWrapper*, void*) override { return IStatus::RESULT_NO_DATA; }
    int fetchPrior(CheckStatusWrapper*, void*) override { return IStatus::RESULT_NO_DATA; }
    int fetchFirst(CheckStatusWrapper*, void*) override { return IStatus::RESULT_NO_DATA; }
    int fetchLast(CheckStatusWrapper*, void*) override { return IStatus::RESULT_NO_DATA; }
    int fetchAbsolute(CheckStatusWrapper*, int, void*) override { return IStatus::RESULT_NO_DATA; }
    int fetchRelative(CheckStatusWrapper*, int, void*) override { return IStatus::RESULT_NO_DATA; }
    FB_BOOLEAN isEof(CheckStatusWrapper*) override { return true; }
    FB_BOOLEAN isBof(CheckStatusWrapper*) override { return false; }
    IMessageMetadata* getMetadata(CheckStatusWrapper*) override { return nullptr; }
    // A failed close leaves the interface with its caller, who still has to release it. A
    // successful one counts as the release too, so a release() after it would bring the count to
    // 2. Either way a correct owner ends at released == 1.
    void close(CheckStatusWrapper* status) override {
        if (closeFails_) {
            ++counts_.failedCloses;
            fail(status);
            return;
        }
        ++counts_.closed;
        ++counts_.released;
    }
    void setDelayedOutputFormat(CheckStatusWrapper*, IMessageMetadata*) override {}

  private:
    Counts& counts_;
    bool closeFails_;
};

// A row layout of no fields, or one that cannot be read at all.
class CountedMetadata : public IMessageMetadataImpl<CountedMetadata, CheckStatusWrapper> {
  public:
    CountedMetadata(Counts& counts, bool unreadable) : counts_(counts), unreadable_(unreadable) {}

    void addRef() override {}
    int release() override {
        ++counts_.metadataReleased;
        return 0;
    }
    // With a count of 0 there are no fields to describe, so the getters below only need to return
    // something valid. The unreadable layout returns 0 as well; only the status tells it apart
    // from an empty one.
    unsigned getCount(CheckStatusWrapper* status) override {
        if (unreadable_)
            fail(status);
        return 0;
    }
    const char* getField(CheckStatusWrapper*, unsigned) override { return ""; }
    const char* getRelation(CheckStatusWrapper*, unsigned) override { return ""; }
    const char* getOwner(CheckStatusWrapper*, unsigned) override { return ""; }
    const char* getAlias(CheckStatusWrapper*, unsigned) override { return ""; }
    unsigned getType(CheckStatusWrapper*, unsigned) override { return SQL_LONG; }
    FB_BOOLEAN isNullable(CheckStatusWrapper*, unsigned) override { return true; }
    int getSubType(CheckStatusWrapper*, unsigned) override { return 0; }
    unsigned getLength(CheckStatusWrapper*, unsigned) override { return 4; }
    int getScale(CheckStatusWrapper*, unsigned) override { return 0; }
    unsigned getCharSet(CheckStatusWrapper*, unsigned) override { return 0; }
    unsigned getOffset(CheckStatusWrapper*, unsigned) override { return 0; }
    unsigned getNullOffset(CheckStatusWrapper*, unsigned) override { return 0; }
    IMetadataBuilder* getBuilder(CheckStatusWrapper*) override { return nullptr; }
    unsigned getMessageLength(CheckStatusWrapper*) override { return 0; }

  private:
    Counts& counts_;
    bool unreadable_;
};

} // namespace

class HandlesTest : public QObject {
    Q_OBJECT

  private slots:
    void eachInterfaceGivenBackOnce_data();
    void eachInterfaceGivenBackOnce();
    void cursorThatCannotReadItsRowGivesBackItsResultSet();
};

// The column "closed" expects successful closes, and "failureReported" says whether the error
// reaches the caller as an exception.
void HandlesTest::eachInterfaceGivenBackOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closeFails");
    QTest::addColumn<bool>("failureReported");
    QTest::addColumn<int>("closed");

    QTest::newRow("closed, then the cursor goes") << "close" << false << false << 1;
    QTest::newRow("close fails, then the cursor goes") << "close" << true << true << 0;
    QTest::newRow("the cursor goes open") << "leave" << false << false << 1;
    // Here the close is made by the destructor, which has no caller to tell: the failure is
    // expected to be swallowed, and the result set released all the same.
    QTest::newRow("the cursor goes open and its close fails") << "leave" << true << false << 0;
    QTest::newRow("another cursor takes its place") << "replace" << false << false << 1;
    QTest::newRow("moved, then the new owner goes") << "move" << false << false << 1;
}

void HandlesTest::eachInterfaceGivenBackOnce() {
    QFETCH(QString, how);
    QFETCH(bool, closeFails);
    QFETCH(bool, failureReported);
    QFETCH(int, closed);
    Counts counts;
    CountedResultSet resultSet(counts, closeFails);
    CountedMetadata metadata(counts, false);
    bool reported = false;
    {
        // The inner block ends the cursor's life before the counts are compared, so what its
        // destructor does is included.
        fb::Cursor cursor(&resultSet, &metadata);
        try {
            if (how == "close")
                cursor.close();
            // Assigning an empty cursor has to close the result set held until then, not just
            // forget it.
            if (how == "replace")
                cursor = fb::Cursor();
            // The new owner goes at the end of this branch and closes the result set there. The
            // cursor moved from must be empty by then, or its own destructor would give both
            // interfaces back a second time.
            if (how == "move") {
                fb::Cursor owner(std::move(cursor));
                QVERIFY(!cursor);
            }
        } catch (const fb::Error& error) {
            reported = error.message().contains("planted failure");
        }
        // An explicit close empties the cursor even when it throws; only "leave" still holds its
        // interfaces here.
        QVERIFY(!cursor || how == "leave");
    }
    QCOMPARE(reported, failureReported);
    QCOMPARE(counts.closed, closed);
    // A failing close is tried once: the destructor must not try again after an explicit close has
    // failed.
    QCOMPARE(counts.failedCloses, closeFails ? 1 : 0);
    QCOMPARE(counts.released, 1);
    QCOMPARE(counts.metadataReleased, 1);
}

// When a constructor throws, the destructor of that object does not run, so the constructor itself
// has to give back both interfaces it was handed. Expecting closed to be 1 also demands a real
// close of the result set: a bare release would leave it at 0.
void HandlesTest::cursorThatCannotReadItsRowGivesBackItsResultSet() {
    Counts counts;
    CountedResultSet resultSet(counts, false);
    CountedMetadata metadata(counts, true);
    QVERIFY_THROWS_EXCEPTION(fb::Error, fb::Cursor(&resultSet, &metadata));
    QCOMPARE(counts.closed, 1);
    QCOMPARE(counts.released, 1);
    QCOMPARE(counts.metadataReleased, 1);
}

QTEST_GUILESS_MAIN(HandlesTest)
#include "test_handles.moc"
