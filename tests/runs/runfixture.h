#pragma once

#include "tests/common/scriptedprompts.h"
#include "tests/fixtures/fixturedb.h"
#include "windows/updatewindow.h"

#include <QByteArrayList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// One back office laid out in a temporary folder, as an operator would find it: the
// database, the front POS folder with its varnelpos.ini, the tool's folder for Update.ini,
// and the update window of the generation, filled in and ready to execute. Every statement
// the window sends as text is recorded, and still executed, and each row it writes is
// recorded as the literal statement of its values (tests/generations/literalrows.h).
class BackOffice {
  public:
    BackOffice(Schema schema, const QList<QByteArray>& rows);

    static const QByteArray defaultLabels;

    // Types the change into the window: tax code, old rate, new rate.
    void typeChange(const QStringList& typed);
    // Answers Yes and a password, and presses "Execute".
    void execute();
    // Picks the report, answers Yes and a password, and presses "Undo a run...".
    void undo(const QString& report);
    // The newest report of a run beside Update.ini; empty when there is none.
    QString newestReport() const;

    // Every row of a selection, as committed in the database (a null reads "<null>").
    QList<QByteArrayList> query(const QByteArray& selection) const;
    QByteArray labels() const; // varnelpos.ini as it stands
    // Every row of every table a run writes, as one text (see rowsText).
    QByteArray everything() const;
    QByteArray updateIni() const;
    void writeLabels(const QByteArray& contents) const;
    // Whether an engine of another process (as the back office's would be) can open the
    // database now: Firebird's own gbak backs it up into the temporary folder.
    bool otherEngineAttaches() const;

    Schema schema;
    QTemporaryDir dir;
    QString appFolder;
    QString frontPosFolder;
    QString databaseFile;
    ScriptedPrompts prompts;
    QByteArrayList statements;
    // Told each statement as it is recorded, mid-run.
    std::function<void(const QByteArray&)> onStatement;
    std::unique_ptr<UpdateWindow> window;
};

// A whole selection's rows as one text, row per line, fields separated by " | ", so that a
// failing comparison shows the difference plainly.
QByteArray rowsText(const QList<QByteArrayList>& rows);

// A _data() column "schema" with a row for each generation.
void bothGenerations();
