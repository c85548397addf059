/*
 * Builds a small back office on disk and works its update window as an operator would, by queueing
 * scripted answers and then clicking the real buttons. The constructor makes the folders and the
 * database, fills the window in and hooks two observers that feed one shared list of statements.
 * Results are read back from the files and from the database by its path, not from the window's
 * fields.
 */
#include "tests/runs/runfixture.h"

#include "tests/common/testfiles.h"
#include "tests/generations/literalrows.h"

#include "windows/frmVarnel7.h"
#include "windows/frmVarnel8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

// Both tax labels carry 6%, the same as the old rate the constructor types, and lines end in CRLF.
const QByteArray BackOffice::defaultLabels = "[GENERAL]\r\nSHOPNAME=Demo Mart\r\n\r\n"
                                             "[TAX]\r\nTAXABLE AMOUNT 1=S - 6%\r\n"
                                             "TAX 1=Tax - 6%\r\n\r\n[PRINTER]\r\nPORT=COM1\r\n";

BackOffice::BackOffice(Schema schema, const QList<QByteArray>& rows) : schema(schema) {
    QDir root(dir.path());
    root.mkpath("tool");
    root.mkpath("frontpos");
    root.mkpath("office");
    appFolder = root.filePath("tool");
    frontPosFolder = root.filePath("frontpos");
    writeLabels(defaultLabels);

    const bool varnel7 = schema == Schema::Varnel7;
    databaseFile = createFixtureDatabase(root.filePath("office"),
                                         varnel7 ? "VarnApp.gdb" : "POS_PLMR.FDB", schema, rows);
    if (varnel7)
        window = std::make_unique<Tfrm_Varnel7>(prompts, appFolder);
    else
        window = std::make_unique<Tfrm_Varnel8>(prompts, appFolder);
    // Varnel 7 is pointed at the folder that holds the database, Varnel 8 at the database file
    // itself.
    window->edDBPath->setText(varnel7 ? root.filePath("office") : databaseFile);
    window->edFrontPOS->setText(frontPosFolder);
    window->edTaxCode->setText("SR");
    window->edOldRate->setText("6");
    window->edNewRate->setText("0");
    window->cbTax->setCurrentIndex(0);
    window->chkUpdRate->setChecked(true);
    window->chkUpdSP->setChecked(true);
    window->chkUpdActiveItem->setChecked(false);
    // The backup and the review are stops on the run's road that tests of them turn on.
    window->chkReview->setChecked(false);
    window->chkBackup->setChecked(false);
    // The statement is in the list before the hook hears of it, and the hook is looked up on each
    // call, so a test may set it after construction. The lambda keeps this; the window is the last
    // member declared and so is destroyed before the list.
    const auto record = [this](const QByteArray& statement) {
        statements << statement;
        if (onStatement)
            onStatement(statement);
    };
    window->database().setStatementObserver(record);
    const GenerationId generation = varnel7 ? GenerationId::Varnel7 : GenerationId::Varnel8;
    // The observer ignores the statement's own text and records one rebuilt from the row's values,
    // in the same list, so rows and plain statements stay in the order they were reported.
    window->database().setRowObserver(
        [record, generation](const QByteArray&, const std::vector<SqlValue>& values) {
            record(literal::rowStatement(generation, values));
        });
}

// The list must hold three entries in this order; {"SR", "6", "0"} would type what the constructor
// already did.
void BackOffice::typeChange(const QStringList& typed) {
    window->edTaxCode->setText(typed[0]);
    window->edOldRate->setText(typed[1]);
    window->edNewRate->setText(typed[2]);
}

// The answers are queued first because click() runs the window's handler before it returns.
void BackOffice::execute() {
    prompts.answerConfirm(true);
    prompts.answerPassword(QStringLiteral("any password"));
    window->btnExecute->click();
}

void BackOffice::undo(const QString& report) {
    prompts.answerFile(report);
    prompts.answerConfirm(true);
    prompts.answerPassword(QStringLiteral("any"));
    window->btnUndo->click();
}

QString BackOffice::newestReport() const {
    const QDir reports(QDir(appFolder).filePath("reports"));
    // QDir::Time sorts by modification time with the latest first, so the first name is the newest
    // report.
    const QStringList names = reports.entryList({"*.csv"}, QDir::Files, QDir::Time);
    return names.isEmpty() ? QString() : reports.filePath(names.first());
}

QList<QByteArrayList> BackOffice::query(const QByteArray& selection) const {
    return queryFixtureDatabase(databaseFile, selection);
}

QByteArray BackOffice::labels() const {
    return readFile(QDir(frontPosFolder).filePath("varnelpos.ini"));
}

QByteArray BackOffice::updateIni() const {
    return readFile(QDir(appFolder).filePath("Update.ini"));
}

void BackOffice::writeLabels(const QByteArray& contents) const {
    writeFile(QDir(frontPosFolder).filePath("varnelpos.ini"), contents);
}

bool BackOffice::otherEngineAttaches() const {
    const QString backup = QDir(dir.path()).filePath("other-engine.fbk");
    QFile::remove(backup);
    QProcess gbak;
    // gbak's errors join its normal output, so the warning below shows both.
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start("gbak", {"-b", "-user", "SYSDBA", databaseFile, backup});
    // A gbak that cannot start, crashes or takes over two minutes counts as not attaching, without
    // a warning; one that ends with an error code also prints what it said.
    if (!gbak.waitForFinished(120000) || gbak.exitStatus() != QProcess::NormalExit)
        return false;
    if (gbak.exitCode() != 0)
        qWarning("gbak: %s", gbak.readAll().constData());
    QFile::remove(backup);
    return gbak.exitCode() == 0;
}

// Each row ends in a newline, so rows {SR, 6} and {ZR, 0} give "SR | 6" and "ZR | 0" on two lines,
// and no rows give an empty text.
QByteArray rowsText(const QList<QByteArrayList>& rows) {
    QByteArray text;
    for (const QByteArrayList& row : rows)
        text += row.join(" | ") + '\n';
    return text;
}

QByteArray BackOffice::everything() const {
    const QByteArrayList tables = schema == Schema::Varnel7
                                      ? QByteArrayList{"Mas_Tax", "Mas_Stock", "Mas_Stock_Price"}
                                      : QByteArrayList{"Mas_Tax", "Mas_Tax_Group", "Mas_Stock"};
    QByteArray text;
    // Sorting by the first two columns lets texts taken before and after a run be compared.
    for (const QByteArray& table : tables)
        text += table + ":\n" + rowsText(query("SELECT * FROM " + table + " ORDER BY 1, 2"));
    return text;
}

void bothGenerations() {
    QTest::addColumn<Schema>("schema");
    QTest::newRow("Varnel 7") << Schema::Varnel7;
    QTest::newRow("Varnel 8") << Schema::Varnel8;
}
