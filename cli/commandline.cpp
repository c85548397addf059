/*
 * Turns the program's arguments into one CommandLine, and holds the usage and help texts. Parsing
 * first settles the empty line, help and version, then the command word, then walks the options in
 * one loop that splits, classifies and stores each. Rules that involve several options are checked
 * after the loop, since options may come in any order. The first error found ends the parsing and
 * comes back as a CommandLine with the Usage action and its message, so a caller must look at the
 * action before it uses any other field.
 */
#include "cli/commandline.h"

#include "pricelist/shelflabels.h"

namespace {

// Starts from a fresh CommandLine, so nothing parsed before the error is carried along with it.
CommandLine usage(const QString& error) {
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    line.usageError = error;
    return line;
}

// Matches the spellings that would put a password on the command line, both alone and joined with
// "=". The plain names are compared whole, so --password-file and --backup-password-file are not
// caught here.
bool isPasswordOption(const QString& argument) {
    return argument == QLatin1String("--password") || argument == QLatin1String("-p") ||
           argument.startsWith(QLatin1String("--password=")) ||
           argument.startsWith(QLatin1String("--passwd")) ||
           argument.startsWith(QLatin1String("--pass=")) ||
           argument == QLatin1String("--backup-password") ||
           argument.startsWith(QLatin1String("--backup-password="));
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    // A default-built CommandLine stands for a start without arguments, which opens the windows.
    if (arguments.isEmpty())
        return {};
    for (const QString& argument : arguments) {
        // Help wins wherever it stands, even after a mistake: "run --bogus --help" shows the help
        // and no error. The bare word counts in first place only, which is why the address is
        // compared and not the text: in "undo help" the word is the name of a report.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
            (argument == QLatin1String("help") && &argument == &arguments.first())) {
            CommandLine line;
            line.action = CommandLine::Action::Help;
            return line;
        }
    }
    // Version is answered only when it is the sole argument. "run --version" goes on to the loop
    // and is refused there as an unknown option.
    if (arguments.size() == 1 &&
        (arguments[0] == QLatin1String("--version") || arguments[0] == QLatin1String("-V"))) {
        CommandLine line;
        line.action = CommandLine::Action::Version;
        return line;
    }

    CommandLine line;
    // The command word must be the first argument; options cannot come before it.
    const QString& command = arguments.first();
    if (command == QLatin1String("run"))
        line.action = CommandLine::Action::Run;
    else if (command == QLatin1String("undo"))
        line.action = CommandLine::Action::Undo;
    else if (command == QLatin1String("price-list"))
        line.action = CommandLine::Action::PriceList;
    else if (command.startsWith(QLatin1Char('-')))
        return usage(
            QStringLiteral("unknown option %1 (a command comes first: run, undo or price-list)")
                .arg(command));
    else
        return usage(QStringLiteral("unknown command %1").arg(command));

    // The options met so far, by their long names, to refuse a repeated one instead of letting the
    // last win.
    QStringList seen;
    // Starts behind the command word. takeValue moves i as well when it uses up the next argument.
    for (int i = 1; i < arguments.size(); ++i) {
        QString option = arguments[i];
        QString value;
        bool hasValue = false;
        // Checked before the split at "=", while the joined forms are still whole. The message is
        // a fixed text and does not repeat the argument, so a password typed there is not printed
        // again.
        if (isPasswordOption(option))
            return usage(QStringLiteral("the password is never taken from the command line: give "
                                        "--password-file FILE, --password-file - (standard "
                                        "input), or type it when asked"));
        // Splits at the first "=": "--settings=/a=b.ini" gives the option --settings and the value
        // "/a=b.ini". The value has to be cut out before the option is shortened. Short options
        // are not split, so "-y=1" stays whole and is unknown.
        if (option.startsWith(QLatin1String("--")) && option.contains(QLatin1Char('='))) {
            value = option.mid(option.indexOf(QLatin1Char('=')) + 1);
            option = option.left(option.indexOf(QLatin1Char('=')));
            hasValue = true;
        }
        // Gets the value from behind the "=" or else from the next argument, and is false when
        // there is none. The next argument is taken whatever it looks like, which is how
        // "--password-file -" gets its "-".
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        const bool priceListCommand = line.action == CommandLine::Action::PriceList;
        // Recognized for undo as well as for run, so that undo can refuse them further down with a
        // reason of its own.
        const bool priceOption =
            option == QLatin1String("--price-mode") || option == QLatin1String("--price-step") ||
            option == QLatin1String("--rounding") || option == QLatin1String("--price-ending");
        const bool listOption =
            option == QLatin1String("--price-list-levels") || option == QLatin1String("--labels");
        // Which options take a value depends on the command. price-list knows just the two list
        // options and --password-file, while the backup login belongs to run. An option left out
        // here and in flag below is reported as unknown, so a new one has to be added to one of
        // the two and to the matching chain of assignments.
        const bool takesValue =
            listOption || option == QLatin1String("--password-file") ||
            (!priceListCommand &&
             (option == QLatin1String("--generation") || option == QLatin1String("--settings") ||
              priceOption || option == QLatin1String("--price-list") ||
              (line.action == CommandLine::Action::Run &&
               (option == QLatin1String("--backup-user") ||
                option == QLatin1String("--backup-password-file")))));
        // The options without a value, again by command: --dry-run for run, --partial and --last
        // for undo, --by-name for all three.
        const bool flag =
            option == QLatin1String("--by-name") ||
            (!priceListCommand &&
             (option == QLatin1String("--yes") || option == QLatin1String("-y") ||
              option == QLatin1String("--no-review") ||
              (option == QLatin1String("--dry-run") && line.action == CommandLine::Action::Run) ||
              ((option == QLatin1String("--partial") || option == QLatin1String("--last")) &&
               line.action == CommandLine::Action::Undo)));
        // What is neither kind of option is a mistyped option or a positional argument. Positional
        // arguments may stand between options: "undo --yes r.csv" and "undo r.csv --yes" mean the
        // same.
        if (!takesValue && !flag) {
            // A lone "-" is not an option and is handled as a positional argument.
            if (option.startsWith(QLatin1Char('-')) && option != QLatin1String("-"))
                return usage(QStringLiteral("unknown option %1").arg(option));
            if (line.action == CommandLine::Action::Undo && line.report.isEmpty()) {
                line.report = option;
                continue;
            }
            // price-list takes two positional arguments, told apart by order alone: the first is
            // the report, the second the PDF file. A third one is unexpected.
            if (priceListCommand && line.report.isEmpty()) {
                line.report = option;
                continue;
            }
            if (priceListCommand && line.priceList.isEmpty()) {
                line.priceList = option;
                continue;
            }
            return usage(QStringLiteral("unexpected argument %1").arg(option));
        }
        // Both spellings become one name, so "-y --yes" is refused as given twice.
        const QString name = option == QLatin1String("-y") ? QStringLiteral("--yes") : option;
        if (seen.contains(name))
            return usage(QStringLiteral("%1 is given twice").arg(name));
        seen << name;
        if (flag) {
            // "--yes=1" ends here, and so does "--yes=" with nothing behind the sign.
            if (hasValue)
                return usage(QStringLiteral("%1 takes no value").arg(name));
            // The final else stands for --no-review, the one flag left at that point. A new flag
            // needs a branch before it, or it would switch off the review.
            if (name == QLatin1String("--by-name"))
                line.byName = true;
            else if (name == QLatin1String("--dry-run"))
                line.dryRun = true;
            else if (name == QLatin1String("--yes"))
                line.yes = true;
            else if (name == QLatin1String("--partial"))
                line.partial = true;
            else if (name == QLatin1String("--last"))
                line.last = true;
            else
                line.noReview = true;
            continue;
        }
        // An empty ending is a value: none for this run, whatever Update.ini says.
        if (!takeValue() || (value.isEmpty() && name != QLatin1String("--price-ending")))
            return usage(QStringLiteral("%1 needs a value").arg(name));
        // The prices an undo puts back are those recorded in the report, so price options have
        // nothing to act on.
        if (priceOption && line.action == CommandLine::Action::Undo)
            return usage(QStringLiteral("undo takes the prices from the report"));
        if (name == QLatin1String("--price-mode")) {
            // The mode, step and rounding are stored as typed; their values are not checked in
            // this function.
            line.priceMode = value;
        } else if (name == QLatin1String("--price-step")) {
            line.priceStep = value;
        } else if (name == QLatin1String("--rounding")) {
            line.rounding = value;
        } else if (name == QLatin1String("--price-ending")) {
            line.priceEnding = value;
            // Tells an empty ending that was asked for from one that was not given, as priceEnding
            // is empty in both cases.
            line.priceEndingGiven = true;
        } else if (name == QLatin1String("--generation")) {
            if (value != QLatin1String("7") && value != QLatin1String("8"))
                return usage(QStringLiteral("--generation is 7 or 8, not %1").arg(value));
            // The check above leaves just "7" and "8", so the conversion cannot fail. That keeps 0
            // free to mean that no generation was given, as the checks after the loop read it.
            line.generation = value.toInt();
        } else if (name == QLatin1String("--price-list")) {
            // The same field that the second positional argument of the price-list command fills.
            line.priceList = value;
        } else if (name == QLatin1String("--labels")) {
            line.labels = value;
        } else if (name == QLatin1String("--price-list-levels")) {
            // No result means that the text is not a list of levels, which is refused; the levels
            // themselves are stored already split.
            const std::optional<QByteArrayList> levels = levelsFromText(value);
            if (!levels)
                return usage(QStringLiteral("--price-list-levels takes the price levels to keep, "
                                            "as 1,2, not %1")
                                 .arg(value));
            line.levels = *levels;
        } else if (name == QLatin1String("--settings")) {
            line.settingsFile = value;
        } else if (name == QLatin1String("--backup-user")) {
            line.backupUser = value;
        } else if (name == QLatin1String("--backup-password-file")) {
            line.backupPasswordFile = value;
        } else {
            // The value option left over is --password-file. As with the flags, a new option needs
            // its own branch above, or its value would be used as the name of the password file.
            line.passwordFile = value;
        }
    }
    // Required because run has no report to take the generation from.
    if (line.action == CommandLine::Action::Run && line.generation == 0)
        return usage(QStringLiteral("run needs --generation 7 or --generation 8"));
    // Checked here and not in the loop, so that --backup-password-file may come before
    // --backup-user.
    if (!line.backupPasswordFile.isEmpty() && line.backupUser.isEmpty())
        return usage(QStringLiteral("--backup-password-file needs --backup-user"));
    // Standard input can be read through only once, and each of the two passwords would need its
    // first line.
    if (line.backupPasswordFile == QLatin1String("-") && line.passwordFile == QLatin1String("-"))
        return usage(QStringLiteral("--password-file - and --backup-password-file - cannot both "
                                    "read standard input"));
    // Two forms are accepted: "undo r.csv", where the report names the generation, and "undo
    // --last --generation 8", where the generation picks the report. Any mixture is refused, so it
    // is never unclear which run is meant. The case with both a report and --last comes first, to
    // get the message that fits it.
    if (line.action == CommandLine::Action::Undo) {
        if (line.last && !line.report.isEmpty())
            return usage(QStringLiteral("undo takes a report or --last, not both"));
        if (line.last && line.generation == 0)
            return usage(QStringLiteral("undo --last needs --generation 7 or --generation 8"));
        if (!line.last && line.generation != 0)
            return usage(QStringLiteral("undo takes the generation from the report"));
        if (!line.last && line.report.isEmpty())
            return usage(QStringLiteral("undo needs the report of the run to undo"));
    }
    // An empty priceList covers both omissions: the first positional argument goes to the report,
    // so "price-list r.csv" still has no PDF file.
    if (line.action == CommandLine::Action::PriceList && line.priceList.isEmpty())
        return usage(QStringLiteral("price-list needs a report and the PDF file to write"));
    return line;
}

// One arg call puts the program's name in every place marked %1. The options listed here are
// written by hand and have to be kept in step with takesValue and flag in parseCommandLine.
QString usageText(const QString& name) {
    return QStringLiteral(
               "usage: %1 [--help | --version]\n"
               "       %1 run --generation 7|8 [--settings FILE] [--yes] "
               "[--password-file FILE|-] [--no-review]\n"
               "              [--price-mode NET|SHELF|KEEP] [--price-step STEP] "
               "[--rounding NEAREST|DOWN|UP]\n"
               "              [--price-ending ENDING]\n"
               "              [--price-list FILE.pdf] [--labels FILE.csv] [--dry-run]\n"
               "              [--backup-user NAME [--backup-password-file FILE|-]]\n"
               "       %1 undo REPORT [--settings FILE] [--yes] [--password-file FILE|-] "
               "[--no-review]\n"
               "       %1 undo --last --generation 7|8 [the same options]\n"
               "              [--price-list FILE.pdf] [--labels FILE.csv] [--partial]\n"
               "       %1 price-list REPORT FILE.pdf [--labels FILE.csv] [--password-file FILE|-]\n"
               "       (with --price-list or --labels: [--by-name] [--price-list-levels 1,2])\n")
        .arg(name);
}

QString helpText(const QString& name) {
    // arg applies to the raw string alone, as the usage text in front already has its name filled
    // in. The raw string begins with a line break, which makes the blank line after the usage, and
    // its line breaks and indentation are printed as they stand. It ends at the first closing
    // parenthesis followed directly by a double quote, so the help must not contain that pair. A
    // further %1 in the text would also become the program's name.
    return usageText(name) + QStringLiteral(R"(
Without arguments, %1 opens its windows.

run    Updates the back office of one generation (Varnel 7 or 8) as the update window's
       "Execute" does, with the window's inputs from its section of Update.ini (VARNEL7 or
       VARNEL8): paths, tax code, rates, tax column (TAX), options (TAXCHECK,
       PRICECHECK, ITEMCHECK, REVIEW, BACKUP) and prices (PRICEMODE, PRICESTEP,
       ROUNDING, PRICEENDING), the price keys as the window's last run left them.
       Same checks, guards, backup, messages and report.
undo   Undoes the run recorded in a change report, on the database and front POS folder
       that Update.ini names now, as the window's "Undo a run..." does. Everything goes
       back, or nothing: when rows (or the labels) changed since the run, it lists them
       and changes nothing (status 2), unless --partial is given. With --last instead of a
       report: the newest saved run of --generation 7 or 8 in the reports folder beside the
       settings (never a dry run or an undo), as the window's "Undo last run" does.
price-list
       Prints the shelf prices a saved run changed to FILE.pdf, from its report: every
       shelf price that changed, its old and new price, by item code (--by-name: by
       name). A report holds no item names: they are read from the database the report
       names, when it can still be opened (with the password as for run); when it
       cannot, the list says so and leaves them empty.

Options:
  --settings FILE        the settings file to use instead of the Update.ini beside the
                         program (the reports go beside it)
  --yes, -y              answer Yes to "Are you sure...?" and apply the review without
                         asking; the guards' questions are still answered No
  --password-file FILE   read the password from the first line of FILE; "-" reads it from
                         standard input. Otherwise it is asked at the terminal, without echo.
                         The password is never taken from the command line or the
                         environment.
  --no-review            save without showing the review, whatever REVIEW says
  --price-mode MODE      PRICEMODE for this run: how tax-inclusive prices are worked out
                           NET    the net price to the step, the new tax on top (default)
                           SHELF  the new shelf price to the step, the net worked back
                           KEEP   every shelf price kept; the net and the tax inside change
  --price-step STEP      PRICESTEP for this run: 0.01 to 100, at most two decimals
                         (default 0.05)
  --rounding WAY         ROUNDING for this run: NEAREST (whole cents first, then the
                         nearest step; default), DOWN (towards zero, never above the exact
                         price) or UP (away from zero)
  --price-ending ENDING  PRICEENDING for this run, with SHELF only: every new shelf price
                         from 1.00 up ends in ENDING (0.99, 0.95, 0.90...): the ending plus
                         whole units, in the direction of --rounding (10.73 with 0.99:
                         10.99 to the nearest and up, 9.99 down); below 1.00 the step
                         applies. "" for none (default)
  --price-list FILE.pdf  (run, undo) also print the list of the changed shelf prices
                         there, with the items' names; written before the save, like the
                         report. A dry run writes FILE_not-saved.pdf; the path written is
                         in the end message.
  --labels FILE.csv      also write the label file for a label printer's mail merge:
                         one record per shelf label to change (code, name, level or
                         sub-price, old price, new price), UTF-8, a header line
  --by-name              the price list and the label file in the order of the items'
                         names (default: by item code)
  --price-list-levels 1,2
                         (Varnel 7) only these price levels in the price list and the
                         label file (default: every level)
  --dry-run              (run) everything but the save, for the day before: no backup, no
                         review, the labels and the database left as they are; the report,
                         workbook and price list written with "not-saved" in their names
                         and "not saved" in their headings. Exit status 0 when the run would
                         save, else the status of the refusal.
  --backup-user NAME     (run) when the backup before the update is refused to the run's
                         own login (only SYSDBA or the database's owner may back up through
                         a server), back up as NAME instead
  --backup-password-file FILE
                         (run) read that login's password from the first line of FILE;
                         "-" reads it from standard input. Otherwise it is asked at the
                         terminal. Without a terminal and without these options such a run
                         stops with status 1; BACKUP=0 in Update.ini runs without a backup.
  --partial              (undo) when rows changed since the run, put back the rest:
                         a changed row's item keeps all its rows (price levels, flag, tax
                         amount) as they are now, and changed labels stay; a changed tax
                         master or tax group row keeps everything. --yes never implies it.
  --help, --version

Questions are asked at the terminal; without one, "Are you sure...?" and "Apply?" read
their answer from standard input (unless it carries the password). A guard's question
(a repeated run, equal rates) is answered at the terminal only: without a terminal, or
with nothing typed, the answer is No. Anything unanswered counts as No, and so does a
standard input that is closed or empty.

Messages go to standard error, each once, in the order the window shows them; a saved
run prints its report's path on standard output.

Exit status:
  0   saved (also when a signal came after the commit)
  1   an input check failed, or the backup was refused to the run's login and no login
      that may back up was given (nothing was written)
  2   refused by a guard (a tax code not in the tax master, another rate there than the
      old one, another update in progress), an undo of rows changed since the run
      (without --partial), or declined at a question or in the review (nothing changed)
  3   the run failed and was rolled back; or its commit failed, or a signal came while
      it was under way, and whether it was saved is not known (the message says so; the
      next start checks the database)
  4   login cancelled or refused, or the database in use by another program such as
      the back office (the database could not be opened; nothing changed)
  5   nothing to do: the change is already in the database (the tax master holds the
      new rate; nothing changed)
  64  the command line was wrong
  129, 130, 143  interrupted by SIGHUP (a closed terminal session), Ctrl-C or SIGTERM:
      nothing changed (during the run, the run was rolled back)
)")
                                 .arg(name);
}
