#pragma once

#include "demo/backofficedb.h"

#include <QByteArray>
#include <QString>

class Database;
struct RunRequest;

// The phases of one benchmark case. Each runs in a process of its own, so that the peak
// memory it reports is its own. Every run uses tax code SR, 6 % to 0 %, M_TAX1, both options
// checked, the active filter off, the review and the backup off (the backup is timed as a
// phase of its own).
namespace bench {

// One case's files: the database under Db/, the front POS folder, the tool's Update.ini (and
// its reports folder).
struct CaseFolder {
    CaseFolder(demo::BackOffice which, const QString& folder);

    QString folder;
    QString dbFolder;
    QString databaseFile;
    QString frontPosFolder;
    QString iniPath;
    QString reportsFolder;
};

// One file of a run's written again on its own by the files phase: the wall and processor
// time, how far the process's resident set rose above where it stood before (its peak over
// the writing less its size at the start, the heap's free pages given back first), and the
// file's size.
struct FilePiece {
    double seconds = 0;
    double cpuSeconds = 0;
    long growthKiB = 0;
    long long bytes = 0;
};

struct PhaseResult {
    double seconds = 0;      // wall time of the timed work
    double cpuSeconds = 0;   // user and system time of the process over the same work
    long peakKiB = 0;        // the process's peak resident set (getrusage ru_maxrss)
    long long rows = 0;      // price rows written
    long long diskBytes = 0; // bytes the process caused to be written to storage (/proc/self/io)
    // The full runs: writing the change report (before the commit).
    double reportSeconds = 0;
    // The file the phase leaves: the change report of a run, the backup set of the backup.
    long long fileBytes = 0;
    // The network phases: the client's round trips through the relay, and the same work's
    // wall time over a link with the chosen round-trip time (seconds is at 0 ms).
    long long roundTrips = 0;
    double slowSeconds = 0;
    // The files phase: each thing the run writes before its commit, in the run's order: the
    // change report, the price rows gathered, the items' names read onto them, the workbook
    // and the printed price list.
    FilePiece report;
    FilePiece names;
    FilePiece priceRows;
    FilePiece workbook;
    FilePiece priceList;
};

// The server the phases connect through instead of the embedded engine: its address as a
// connection string writes it ("127.0.0.1/<port>") and the password of its users. Set in the
// child of a network phase; the embedded engine when none is set.
struct ServerRoute {
    QString address;
    QString password;
};
void connectThrough(const ServerRoute& route);

// The result as a child prints it on one line, and read back; nothing when damaged.
QByteArray resultLine(const PhaseResult& result);
bool parseResultLine(const QByteArray& line, PhaseResult& result);

// Builds the case's database with the first `items` items of the demo catalogue.
PhaseResult buildPhase(demo::BackOffice which, const CaseFolder& where, int items);

// What the operator types in the window for a benchmark run (the texts as typed).
void fillRunRequest(demo::BackOffice which, const CaseFolder& where, RunRequest& request);

// The full run through the run driver the window uses, without the window: its progress is
// counted and pending events handled on time, as the window does. With a priceListPath the
// run writes its printed price list there too (which needs a QGuiApplication).
PhaseResult runPhase(demo::BackOffice which, const CaseFolder& where,
                     const QString& priceListPath = {});

// Opens the case's database as the phases do (the file, or the file on the server).
void openCase(Database& database, demo::BackOffice which, const CaseFolder& where);

// The database work of the run without the tool's: the tax statements as texts, the
// selection read as a stream (no count), and the run's prepared row statement (RETURNING
// included) executed once per row with the very values the run binds, computed beforehand
// in an untimed pass; no figures, capture, report, progress or event handling.
PhaseResult barePhase(demo::BackOffice which, const CaseFolder& where);

// The engine's own cost of the run's writes: the tax statements as texts, then one
// set-based UPDATE of the price table writing the same columns of the same selected rows
// with plain arithmetic, and the commit.
PhaseResult limitPhase(demo::BackOffice which, const CaseFolder& where);

// The backup the run takes first when "BACKUP" is on (through the embedded engine's
// services, the front POS file copied beside it), measured on its own.
PhaseResult backupPhase(demo::BackOffice which, const CaseFolder& where);

// A digest of every row and column the run writes, to show that two phases did the same
// work: per table the rows' count and the sum of their hashes.
QByteArray databaseDigest(demo::BackOffice which, const CaseFolder& where);

// Reads the one report in the case's reports folder: rows repriced and the file's size.
void readReport(const CaseFolder& where, PhaseResult& result);

// The process's peak resident set so far (getrusage ru_maxrss).
long peakKiB();
// The resident set now (VmRSS), and its peak since the last restartPeak() (VmHWM): what one
// piece of work adds to a process that has done other work before. restartPeak() first gives
// the heap's free pages back to the system, so that the work cannot hide in memory freed
// before it. 0 where the system does not tell.
long residentKiB();
long peakSinceRestartKiB();
void restartPeak();
double mebibytes(double bytes);

// Wall and processor time of the work between start() and stop(); the processor time
// counts every thread of the process, the engine's included.
class PhaseClock {
  public:
    void start();
    void stop(PhaseResult& result) const;
    double elapsed() const;

  private:
    qint64 startNs_ = 0;
    double cpuAtStart_ = 0;
    long long diskAtStart_ = 0;
};

} // namespace bench
