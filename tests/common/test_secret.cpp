#include "common/secret.h"

#include <QtTest>

#include <cstring>
#include <new>

// The password's one owner: what a prompt read is taken over and wiped where it was read,
// and the bytes are gone when the owner goes.
class SecretTest : public QObject {
    Q_OBJECT

  private slots:
    void takingATextWipesEveryCopyOfIt();
    void takingBytesWipesEveryCopyOfThem();
    void aMoveLeavesNothingBehind();
    void theBytesAreWipedWhenItGoes();
};

void SecretTest::takingATextWipesEveryCopyOfIt() {
    QString typed = QString::fromLatin1("s3cret"); // in memory of its own, as typed text is
    const QString shared = typed;                  // as the line edit still holds it
    const Secret secret = Secret::take(typed);
    QCOMPARE(secret.bytes(), std::string("s3cret"));
    QVERIFY(typed.isEmpty());
    QCOMPARE(shared, QString(6, QChar(0)));
}

void SecretTest::takingBytesWipesEveryCopyOfThem() {
    QByteArray line = QByteArray("p\xc3\xa4ss");
    const QByteArray shared = line;
    const Secret secret = Secret::take(line);
    QCOMPARE(secret.bytes(), std::string("p\xc3\xa4ss"));
    QVERIFY(line.isEmpty());
    QCOMPARE(shared, QByteArray(5, '\0'));
}

void SecretTest::aMoveLeavesNothingBehind() {
    QByteArray line = "s3cret";
    Secret first = Secret::take(line);
    Secret second(std::move(first));
    QVERIFY(first.empty());
    QCOMPARE(second.bytes(), std::string("s3cret"));
    Secret third;
    third = std::move(second);
    QVERIFY(second.empty());
    QCOMPARE(third.bytes(), std::string("s3cret"));
}

void SecretTest::theBytesAreWipedWhenItGoes() {
    // A short password lives inside the object itself, where the test can look after it went.
    alignas(Secret) unsigned char storage[sizeof(Secret)];
    QByteArray line = "s3cret";
    auto* secret = new (storage) Secret(Secret::take(line));
    const char* bytes = secret->bytes().data();
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    if (at < storage || at + 6 > storage + sizeof storage)
        QSKIP("this library keeps even short strings outside the object");
    QCOMPARE(std::memcmp(bytes, "s3cret", 6), 0);
    secret->~Secret();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(at), 6), QByteArray(6, '\0'));
}

QTEST_GUILESS_MAIN(SecretTest)
#include "test_secret.moc"
