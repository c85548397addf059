#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

// What the command line asks for. Without arguments the program opens its windows instead.
struct CommandLine {
    enum class Action { Window, Help, Version, Run, Undo, PriceList, Usage };
    Action action = Action::Window;

    int generation = 0; // run: 7 or 8
    QString report;     // undo: the change report of the run to undo; price-list: any report
    // run: also print the list of the changed shelf prices there; price-list: where to
    // print it.
    QString priceList;
    bool byName = false;   // the price list and the label file in the order of the items' names
    QByteArrayList levels; // the Varnel 7 price levels they keep; empty: every level
    QString labels;        // the label file for label printers (CSV) to write too
    QString settingsFile;  // empty: the Update.ini the window uses
    bool yes = false;      // answers the confirmation and the review's "Apply?"
    bool noReview = false;
    bool dryRun = false; // run: everything but the save
    // undo: when rows changed since the run, put back the rest (else nothing is changed)
    bool partial = false;
    // Where the password comes from: the terminal when empty, else the first line of this
    // file, "-" for standard input. Never the command line itself.
    QString passwordFile;
    // run: the login for the backup when the run's own may not take it (only SYSDBA or the
    // database's owner may): the user, and its password file as passwordFile reads it.
    QString backupUser;
    QString backupPasswordFile;
    // run: the price keys of Update.ini given for this run instead (empty: as Update.ini says).
    QString priceMode;
    QString priceStep;
    QString rounding;
    QString priceEnding;
    bool priceEndingGiven = false; // given, even as "" (no ending for this run)

    QString usageError; // Usage: what was wrong
};

// Reads the arguments after the program's name.
CommandLine parseCommandLine(const QStringList& arguments);

// The synopsis lines ("usage: updatetax ...") and the full help, for the program `name`.
QString usageText(const QString& name);
QString helpText(const QString& name);
