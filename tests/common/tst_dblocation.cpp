// The forms of a database path: a file of this machine or a file on a Firebird server.
#include "common/dblocation.h"

#include <QtTest>

// Works on text alone: no file is opened and no server asked, so the hosts and paths in the rows
// need not exist. `parse` covers taking a location apart, `appendToRemoteFolder` putting a file
// name behind a remote folder.
class DbLocationTest : public QObject {
    Q_OBJECT

  private slots:
    void parse_data();
    void parse();
    void appendToRemoteFolder_data();
    void appendToRemoteFolder();
};

// Where `remote` is false, the server is empty and the path is the text unchanged.
void DbLocationTest::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");

    QTest::newRow("absolute file") << "/srv/db/POS.FDB" << false << ""
                                   << "/srv/db/POS.FDB";
    QTest::newRow("relative file") << "db/POS.FDB" << false << ""
                                   << "db/POS.FDB";
    // The text starts with a slash, so the later colon belongs to the path and does not end a host
    // name.
    QTest::newRow("colon inside an absolute path") << "/srv/a:b/POS.FDB" << false << ""
                                                   << "/srv/a:b/POS.FDB";
    // A single letter before the colon is a drive, not a host. In `db1:C:\...` below, the first
    // colon ends the host and the second stays in the path.
    QTest::newRow("drive letter") << "C:\\QorDev\\Office\\Db" << false << ""
                                  << "C:\\QorDev\\Office\\Db";
    QTest::newRow("drive letter with slashes") << "c:/QorDev/POS.FDB" << false << ""
                                               << "c:/QorDev/POS.FDB";
    QTest::newRow("Windows share") << "\\\\db1\\office\\POS.FDB" << false << ""
                                   << "\\\\db1\\office\\POS.FDB";
    QTest::newRow("host:path") << "db1:/srv/POS.FDB" << true << "db1"
                               << "/srv/POS.FDB";
    QTest::newRow("host:drive path") << "db1:C:\\QorDev\\POS.FDB" << true << "db1"
                                     << "C:\\QorDev\\POS.FDB";
    QTest::newRow("address/port:path") << "127.0.0.1/3051:/tmp/POS.FDB" << true << "127.0.0.1/3051"
                                       << "/tmp/POS.FDB";
    QTest::newRow("host/service:path") << "db1/gds_db:/srv/POS.FDB" << true << "db1/gds_db"
                                       << "/srv/POS.FDB";
    // The colons inside the brackets belong to the address; the one that splits comes after the
    // port.
    QTest::newRow("IPv6 address") << "[::1]/3051:/srv/POS.FDB" << true << "[::1]/3051"
                                  << "/srv/POS.FDB";
    QTest::newRow("host:alias") << "db1:shop" << true << "db1"
                                << "shop";
    // The URL's host:port becomes host/port, the form the other rows use. The first slash after
    // the port only separates, so `//tmp` gives `/tmp`, while `/shop` below gives the alias
    // `shop`.
    QTest::newRow("inet URL with port")
        << "inet://127.0.0.1:3051//tmp/POS.FDB" << true << "127.0.0.1/3051"
        << "/tmp/POS.FDB";
    QTest::newRow("inet URL without port") << "inet://db1/C:/Db/POS.FDB" << true << "db1"
                                           << "C:/Db/POS.FDB";
    QTest::newRow("inet4 URL in capitals") << "INET4://db1:3051/shop" << true << "db1/3051"
                                           << "shop";
    // With no path there is nothing to open on a server, so the text is taken as a local name.
    QTest::newRow("URL without a path") << "inet://db1" << false << ""
                                        << "inet://db1";
    QTest::newRow("empty") << "" << false << ""
                           << "";
}

void DbLocationTest::parse() {
    QFETCH(QString, text);
    QFETCH(bool, remote);
    QFETCH(QString, server);
    QFETCH(QString, path);
    const DatabaseLocation location = parseDatabaseLocation(text);
    QCOMPARE(location.remote, remote);
    // The short question has to agree with the full parse for every form.
    QCOMPARE(isRemoteDatabase(text), remote);
    QCOMPARE(serverOf(location), server);
    QCOMPARE(location.path, path);
}

// The separator added follows the folder's own style and is not doubled where the folder already
// ends in one.
void DbLocationTest::appendToRemoteFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");

    QTest::newRow("Windows folder") << "db1:C:\\QorDev\\Office\\Db"
                                    << "db1:C:\\QorDev\\Office\\Db\\VarnApp.gdb";
    QTest::newRow("Windows folder ending in its separator")
        << "db1:C:\\QorDev\\Office\\Db\\"
        << "db1:C:\\QorDev\\Office\\Db\\VarnApp.gdb";
    QTest::newRow("Unix folder") << "db1/3051:/srv/office"
                                 << "db1/3051:/srv/office/VarnApp.gdb";
    QTest::newRow("Unix folder ending in its separator") << "db1:/srv/office/"
                                                         << "db1:/srv/office/VarnApp.gdb";
    // A drive letter alone does not call for a backslash: the slashes already in the path decide.
    QTest::newRow("drive with forward slashes") << "db1:C:/Office/Db"
                                                << "db1:C:/Office/Db/VarnApp.gdb";
    QTest::newRow("inet URL") << "inet://db1:3051//srv/office"
                              << "inet://db1:3051//srv/office/VarnApp.gdb";
}

void DbLocationTest::appendToRemoteFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, file);
    // The leading `::` is needed, since the test method of the same name would otherwise hide the
    // function under test.
    QCOMPARE(::appendToRemoteFolder(folder, QStringLiteral("VarnApp.gdb")), file);
}

QTEST_GUILESS_MAIN(DbLocationTest)
#include "tst_dblocation.moc"
