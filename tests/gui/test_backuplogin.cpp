// The Qt face of the backup's login: the user proposed and editable, the password hidden, and
// what was typed handed back; Cancel hands back nothing.
#include "windows/prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Works the modal login that QtPrompts::backupLogin opens, one data row for each way of answering
// it. The call does not return until the dialog is answered, so a zero-delay timer plays the
// operator from within it and copies what it sees into locals. The comparisons run after the call
// has returned, once those locals are filled.
class TestBackupLogin : public QObject {
    Q_OBJECT
  private slots:
    void typedLoginIsHandedBack_data();
    void typedLoginIsHandedBack();
};

void TestBackupLogin::typedLoginIsHandedBack_data() {
    QTest::addColumn<QString>("user"); // typed over the proposed one; "-" leaves it
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("handedBack"); // "user / password", "" for nothing

    QTest::newRow("the proposed user") << "-" << true << true << "SYSDBA / s3cret";
    // The blanks around the name are typed on purpose: " OWNER " comes back as "OWNER".
    QTest::newRow("the owner typed instead") << " OWNER " << true << true << "OWNER / s3cret";
    QTest::newRow("cancelled") << "-" << false << true << "";
    // This row cancels because click() on a disabled OK does nothing, and the dialog would go on
    // waiting.
    QTest::newRow("no user: OK is off") << "" << false << false << "";
}

void TestBackupLogin::typedLoginIsHandedBack() {
    QFETCH(QString, user);
    QFETCH(bool, accept);
    QFETCH(bool, okEnabled);
    QFETCH(QString, handedBack);

    QtPrompts prompts;
    QString title;
    QString server;
    bool userEditable = false;
    bool passwordHidden = false;
    bool okWasEnabled = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        title = modal->windowTitle();
        // The fields are found by object name, so renaming one in the dialog makes findChild give
        // null here.
        server = modal->findChild<QLabel*>("server")->text();
        auto* userEdit = modal->findChild<QLineEdit*>("user");
        auto* passwordEdit = modal->findChild<QLineEdit*>("password");
        userEditable = !userEdit->isReadOnly();
        passwordHidden = passwordEdit->echoMode() == QLineEdit::Password;
        if (user != "-")
            userEdit->setText(user);
        QTest::keyClicks(passwordEdit, "s3cret");
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        // Read after the user is set, as the row without a user expects OK to be off, and before a
        // click ends the dialog.
        okWasEnabled = ok->isEnabled();
        if (accept)
            ok->click();
        else
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    const std::optional<Prompts::BackupLogin> login =
        prompts.backupLogin("127.0.0.1/3051:/srv/db/VarnApp.gdb", "SYSDBA");

    QCOMPARE(title, QStringLiteral("Backup Login"));
    QCOMPARE(server, QStringLiteral("127.0.0.1/3051"));
    QVERIFY(userEditable);
    QVERIFY(passwordHidden);
    QCOMPARE(okWasEnabled, okEnabled);
    // No login becomes a null QString, which compares equal to the table's "".
    QCOMPARE(login ? login->user + " / " + QString::fromStdString(login->password.bytes())
                   : QString(),
             handedBack);
}

QTEST_MAIN(TestBackupLogin)
#include "test_backuplogin.moc"
