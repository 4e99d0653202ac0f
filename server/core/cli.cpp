/*
 * Turns the program's arguments into one command, runs it and returns its exit status.
 * runCommandLine prepares the Qt application, libsodium and the file mask, then hands the
 * arguments to one handler. A handler checks its options with parse, usually opens the database
 * and its key file through openStore, works through Store and the stores built on it, and prints
 * results on standard output. Errors go to standard error through fail and misuse, whose return
 * value the handler passes on. The serve command alone enters the event loop and stays there until
 * a signal arrives through the stop pipe.
 */
#include "server/core/cli.h"

#include "server/core/dates.h"
#include "server/core/demodata.h"
#include "server/core/keyfile.h"
#include "server/core/listener.h"
#include "server/core/log.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/documents/cosignstore.h"
#include "server/documents/documentstore.h"
#include "server/patient/clinicstore.h"
#include "server/record/historystore.h"
#include "server/signon/coderules.h"
#include "server/signon/secrets.h"
#include "server/visit/visitstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifndef TESSEL_SERVER_VERSION
// Used when the build defines no version. It has to be a string literal, because QStringLiteral
// accepts nothing else.
#define TESSEL_SERVER_VERSION "0.0.0"
#endif

namespace cvn::srv {

namespace {

// The exit statuses. A command line that was not understood (2) is kept apart from a command that
// was understood but failed (1), so a calling script can tell them apart.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kMisuse = 2;

// This text is written by hand, apart from the option lists the handlers give to parse, so a new
// option or action has to be added in both places. The defaults named here, such as port 9200,
// repeat values set in cmdServe.
const char *const kUsage =
    "Usage: tessel-server <command> [options]\n"
    "\n"
    "The Tessel training server: the broker protocol, sign-on and the clinic's procedures\n"
    "over an SQLite database.\n"
    "\n"
    "Commands:\n"
    "  init --database FILE [--demo] [--demo-data FILE] [--force]\n"
    "      Create a database; --demo fills it with the demo clinic (demo codes only).\n"
    "      An existing file is left alone unless --force is given.\n"
    "  serve --database FILE [--listen ADDR] [--port N] [--timeout SECONDS] [--workers N]\n"
    "        [--max-connections N] [--request-memory MIB]\n"
    "        [--log-level quiet|connections|calls] [--log-file FILE] [--log-size MIB]\n"
    "      Serve clients; default 127.0.0.1 port 9200 (port 0 picks a free one). The first\n"
    "      line on standard output names the address and port.\n"
    "  user add --database FILE --name LAST,FIRST [--title T] [--service S] [--timeout S]\n"
    "  user list --database FILE\n"
    "  user set-access|set-verify|set-signature --database FILE --user USER [--expired]\n"
    "      The code is read from standard input (without echo on a terminal).\n"
    "  user grant-key|take-key --database FILE --user USER --key KEY\n"
    "  user set-divisions --database FILE --user USER --division N [--division N ...]\n"
    "      [--default N]\n"
    "  user allow-context|deny-context --database FILE --user USER --context NAME\n"
    "  user unlock --database FILE --user USER\n"
    "  division add --database FILE --number N --name NAME\n"
    "  cosign require|waive --database FILE --title TITLE --user USER\n"
    "      The user's notes of that title need (or no longer need) a cosigner.\n"
    "  cosign default --database FILE --user USER [--cosigner USER]\n"
    "      The cosigner the dialog offers first (without --cosigner: none).\n"
    "  cosign list --database FILE\n"
    "  consult add --database FILE --patient N --service NAME [--reason TEXT]\n"
    "  consult list --database FILE --patient N\n"
    "      A patient's consults, pending and completed, with the notes that completed them.\n"
    "  audit --database FILE\n"
    "      Print the audit trail.\n"
    "  notes --database FILE --patient N [--text]\n"
    "      List a patient's progress notes: number, status, title, author, cosigner,\n"
    "      signer, visit date, created and signed; --text adds each note's lines.\n"
    "  visits --database FILE --patient N\n"
    "      Print a patient's visits (entry^day^status^INR^weekly mg^adherence^entered by,\n"
    "      then the comment lines) and lab orders.\n"
    "  history --database FILE --patient N --entry E\n"
    "      Print a flowsheet entry as it stands and each correction or deletion of it:\n"
    "      when, by whom, and the values and lines before and after.\n"
    "  key new --database FILE\n"
    "      Make a new lookup key file FILE.key when it was lost; every access code must\n"
    "      then be set again.\n"
    "\n"
    "USER is a user number (DUZ) or an exact name. Codes never go on the command line.\n"
    "Environment: TESSEL_SERVER_HASH_COST=min|interactive|moderate (min is for tests).\n"
    "\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

// Flushes after each line because standard output is buffered when it is a pipe or a file. A
// program that starts the server and waits for the line with the port would otherwise wait for as
// long as the server runs.
void out(const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Prints and returns, but does not end the program. The status is handed back so that a handler
// can write "return fail(...)"; helpers that return bool store it in their status argument
// instead.
int fail(const QString &text, int status = kFailed)
{
    const QByteArray bytes = (u"tessel-server: " + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    return status;
}

int misuse(const QString &text)
{
    return fail(text + u"\nTry \"tessel-server --help\".", kMisuse);
}

// Passing a value name makes the option take a value; without one it is a plain switch to be
// tested with isSet.
QCommandLineOption opt(const char *name, const char *help, const char *value = nullptr)
{
    return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                      QString::fromLatin1(value))
                 : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
}

// Parses the options of a command; false (with the message printed) on misuse.
bool parse(QCommandLineParser &parser, const QStringList &args,
           const QList<QCommandLineOption> &options, const QStringList &required, int &status)
{
    // With this mode "-database" is read like "--database", and not as a row of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
    // parse() reports errors to the caller, whereas process() would print them and exit by itself.
    // It takes the first element of args as the program name and does not look at it as an option,
    // so handlers must put some text there.
    if (!parser.parse(args)) {
        status = misuse(parser.errorText());
        return false;
    }
    // The handlers take no free arguments, so a stray word, such as the second half of an unquoted
    // name with a space, is refused and not silently dropped.
    if (!parser.positionalArguments().isEmpty()) {
        status = misuse(u"unexpected argument \"" + parser.positionalArguments().first() + u'"');
        return false;
    }
    // An empty value counts as missing: --database "" is set, yet it ends in the same message as
    // leaving the option out.
    for (const QString &name : required) {
        if (!parser.isSet(name) || parser.value(name).isEmpty()) {
            status = misuse(u"--" + name + u" is required");
            return false;
        }
    }
    return true;
}

// Declared ahead of its definition because openStore needs an actor when it replaces the lookup
// key.
Actor adminActor();

// What keeps a database from being served: a file of it that other users may read.
bool filesPrivate(const QString &path, int &status)
{
    // Stops at the first file with a problem. cmdServe calls this before it opens the database, so
    // a refused database has not been opened or migrated.
    for (const QString &file : databaseFiles(path)) {
        const QString problem = openToOthers(file);
        if (!problem.isEmpty()) {
            status = fail(file + u" is " + problem
                          + u": the server holds codes and patients' data and serves only "
                            u"files private to its account. Make them private with "
                            u"\"chmod 600 "
                          + path + u'*' + u"\" and serve again.");
            return false;
        }
    }
    return true;
}

// Opens the database and reads its lookup key from the key file beside it. A database of
// an earlier server that kept the key inside gets a key file and loses the key inside
// (with the access codes made with it).
bool openStore(const QString &path, Database &db, LookupKey &key, int &status)
{
    // Tested before opening, so that a mistyped path gets the hint about init and not a database
    // error.
    if (!QFileInfo::exists(path)) {
        status = fail(path + u": no such database (create one with \"tessel-server init\")");
        return false;
    }
    QString error;
    if (!db.open(path, false, error)) {
        status = fail(path + u": " + error);
        return false;
    }
    const QString keyPath = lookupKeyPath(path);
    try {
        Store store(db);
        // Each command that opens its database through here runs migrate first, the ones that only
        // print included. It has to come before the question about the key, which reads the
        // migrated database.
        store.migrate();
        if (store.keepsLookupKeyInside()) {
            // The cost is taken from the environment in this branch because a new key is being
            // made. For an existing key it comes from the database further down.
            HashCost cost {};
            if (!hashCostFromEnvironment(cost, error)) {
                status = fail(error);
                return false;
            }
            const LookupKey fresh = newLookupKey(cost);
            // The key file is written before replaceLookupKey changes the database. If writing
            // fails, the function returns with the database still holding the key it had.
            QFile::remove(keyPath);
            if (!writeKeyFile(keyPath, fresh.secret, error)) {
                status = fail(error);
                return false;
            }
            store.replaceLookupKey(adminActor(), fresh);
            key = fresh;
            // Serves as a notice here: the status fail returns is dropped, and the command goes on
            // with the new key.
            fail(path
                 + u": the lookup key was kept inside the database by an earlier server; "
                   u"it now lives in "
                 + keyPath
                 + u" and every access code must be set again (tessel-server user set-access)");
            return true;
        }
        // A missing key file is an error and not a reason to make one. The stored lookup values
        // were made with the lost key, so a fresh one would match none of them; cmdKey makes that
        // change when it is asked for.
        if (!QFileInfo::exists(keyPath)) {
            status = fail(keyPath
                          + u": the lookup key file of the database is missing. Restore "
                            u"it from the backup made with the database; without it no "
                            u"access code is found (\"tessel-server key new\" makes a "
                            u"new key, and every access code must then be set again).");
            return false;
        }
        if (!readKeyFile(keyPath, LookupKey::kBytes, key.secret, error)) {
            status = fail(error);
            return false;
        }
        // A lookup value can be found again only when it is computed with the same key and the
        // same cost, so the cost comes from the database and not from the current environment.
        key.cost = store.lookupCost();
    } catch (const StoreError &e) {
        status = fail(path + u": " + e.message());
        return false;
    }
    return true;
}

// Turns an unusable hash cost in the environment into a printed message and a status. The handlers
// that need a cost call it before they open or create a database, so a wrong setting stops them
// before anything has changed.
bool hashCost(HashCost &cost, int &status)
{
    QString error;
    if (!hashCostFromEnvironment(cost, error)) {
        status = fail(error);
        return false;
    }
    return true;
}

// One line from standard input; on a terminal without echo.
bool readSecretLine(const QString &prompt, QString &code)
{
    // Prompting and switching off the echo make sense only for a person at a terminal. Input from
    // a pipe or a file is read without either.
    const bool tty = isatty(STDIN_FILENO) == 1;
    termios saved {};
    if (tty) {
        // The prompt goes to standard error so that standard output carries nothing but results.
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            // Only the echo flag is cleared. The terminal still collects whole lines, so backspace
            // works while a code is typed unseen. TCSAFLUSH also discards anything typed before
            // the prompt.
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    QByteArray line;
    int c = 0;
    // c has to be an int, because EOF lies outside the range of bytes. The newline ends the loop
    // without being stored, and after the loop c still tells whether the line ended or the input
    // did.
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // A line from a file with CR LF endings would otherwise carry the CR into the code, and the
    // same code typed at a terminal would not match it.
    if (line.endsWith('\r'))
        line.chop(1);
    code = QString::fromUtf8(line);
    // Clears the raw bytes once they have been decoded. Clearing the decoded code is left to the
    // caller, which does so after use or on an error.
    wipe(line);
    // False only when the input ended with nothing read. The input "abc" without a newline counts
    // as a line, and so does a bare newline, which gives an empty code for readCode to judge.
    return c != EOF || !code.isEmpty();
}

// Gets a code and checks its form. When it returns false, status is set, the message has been
// printed and code holds nothing to use, so the caller just returns the status.
bool readCode(const QString &what, QString &code, int &status)
{
    if (!readSecretLine(what + u": ", code)) {
        status = fail(u"no " + what.toLower() + u" on standard input");
        return false;
    }
    // A code typed without echo may hold an unseen typing error, so it is asked for twice. Piped
    // input supplies a single line and is not asked again.
    if (isatty(STDIN_FILENO) == 1) {
        QString again;
        // The result is not needed: if the input ends here, again stays empty and differs from a
        // code that is not empty.
        readSecretLine(QStringLiteral("Again: "), again);
        const bool same = again == code;
        wipe(again);
        if (!same) {
            wipe(code);
            status = fail(QStringLiteral("the two entries differ; nothing changed"));
            return false;
        }
    }
    // An empty text means that the form is acceptable; otherwise it holds the sentence to show.
    const QString problem = codeFormatProblem(code);
    if (!problem.isEmpty()) {
        wipe(code);
        status = fail(problem + u" Nothing changed.");
        return false;
    }
    return true;
}

// Names who makes a change from the command line: user number 0 with the name of the account.
// USER=clinic gives "admin clinic"; without USER, the account's number is used, as in "admin
// 1000".
Actor adminActor()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = QString::number(getuid());
    return {0, u"admin " + name};
}

// Settles the options, the hash cost and the demo file first, then clears the way for the new
// files, and only then creates and fills the database. Keep that order: with --force the old files
// are deleted halfway through, and a mistake found earlier leaves them alone.
int cmdInit(const QStringList &args)
{
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, args,
               {opt("database", "database file", "FILE"), opt("demo", "fill with the demo clinic"),
                opt("demo-data", "demo data file", "FILE"),
                opt("force", "replace an existing file")},
               {QStringLiteral("database")}, status))
        return status;
    HashCost cost {};
    if (!hashCost(cost, status))
        return status;
    const QString path = p.value(QStringLiteral("database"));
    QString demoPath;
    // Giving --demo-data asks for the demo clinic even without --demo, and the named file is taken
    // in place of the one searched for beside the program.
    if (p.isSet(QStringLiteral("demo")) || p.isSet(QStringLiteral("demo-data"))) {
        demoPath = p.isSet(QStringLiteral("demo-data"))
            ? p.value(QStringLiteral("demo-data"))
            : findDemoData(QCoreApplication::applicationDirPath());
        if (demoPath.isEmpty())
            return fail(QStringLiteral("the demo data file demo-users.tsv was not found next to "
                                       "the program; name it with --demo-data"));
        if (!QFileInfo::exists(demoPath))
            return fail(demoPath + u": no such file");
    }
    // An existing database and a key file without its database are handled apart. Both stop the
    // command unless --force is given.
    if (QFileInfo::exists(path)) {
        if (!p.isSet(QStringLiteral("force")))
            return fail(path + u" exists; use --force to replace it");
        // Files of the set that do not exist are passed over. The first one that cannot be deleted
        // ends the command before a new database is begun.
        for (const QString &file : databaseFiles(path)) {
            QFile old(file);
            if (old.exists() && !old.remove())
                return fail(old.fileName() + u": " + old.errorString());
        }
    } else if (QFileInfo::exists(lookupKeyPath(path))) {
        // Perhaps the key of a database that is being restored: never replaced unasked.
        if (!p.isSet(QStringLiteral("force")))
            return fail(lookupKeyPath(path)
                        + u" exists without its database; move it away (or use --force)");
        if (!QFile::remove(lookupKeyPath(path)))
            return fail(lookupKeyPath(path) + u": cannot be replaced");
    }
    Database db;
    QString error;
    // Clears away a half-filled database after a failure. It closes the database before deleting
    // its files, so nothing may use db or a Store on it after this call; the callers return
    // straight away.
    const auto removeAll = [&db, &path] {
        db.close();
        for (const QString &file : databaseFiles(path))
            QFile::remove(file);
    };
    if (!db.open(path, true, error))
        return fail(path + u": " + error);
    try {
        Store store(db);
        // Comes before the key file is written, because store.lookupKey() is read for that file
        // right after it.
        store.initialise(cost);
        if (!writeKeyFile(lookupKeyPath(path), store.lookupKey().secret, error)) {
            removeAll();
            return fail(error);
        }
        // The order of the conditions matters: the generated data is loaded only after
        // loadDemoData has succeeded, and whichever fails leaves its reason in error.
        if (!demoPath.isEmpty()
            && (!loadDemoData(store, demoPath, cost, error)
                || !loadGeneratedDemoData(store, demoPath, error))) {
            removeAll();
            return fail(error);
        }
    } catch (const StoreError &e) {
        removeAll();
        return fail(path + u": " + e.message());
    }
    out(u"created " + path + u" and its lookup key " + lookupKeyPath(path)
        + (demoPath.isEmpty() ? QString() : QStringLiteral(" with the demo clinic")));
    return kOk;
}

// A signal handler gets no context argument, so the pipe has to be global. The handler writes to
// end 1 and the notifier in cmdServe watches end 0; both are -1 until cmdServe creates the pipe.
int g_stopPipe[2] = {-1, -1};

// Does nothing but write one byte, because write() is among the few calls allowed inside a signal
// handler. Logging, allocating memory or calling quit() here could hang or corrupt the process, so
// that work waits for the event loop.
void onStopSignal(int)
{
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

// Accepts two words besides numeric addresses: "any" listens on all interfaces for IPv4 and IPv6,
// and "localhost" means 127.0.0.1. Host names are not looked up, so other words make setAddress
// fail.
bool parseListen(const QString &text, QHostAddress &address)
{
    if (text == u"any")
        address = QHostAddress(QHostAddress::Any);
    else if (text == u"localhost")
        address = QHostAddress(QHostAddress::LocalHost);
    else
        return address.setAddress(text);
    return true;
}

// Checks the options, reads the key and the settings through a short-lived connection, then builds
// the pool, the procedures and the listener, and runs the event loop. The address is announced
// once listening has succeeded.
int cmdServe(const QStringList &args)
{
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, args,
               {opt("database", "database file", "FILE"), opt("listen", "address", "ADDR"),
                opt("port", "port", "N"), opt("timeout", "broker time-out in seconds", "SECONDS"),
                opt("workers", "serving threads", "N"),
                opt("max-connections", "connections served at once", "N"),
                opt("request-memory", "unfinished requests of all connections, in MiB", "MIB"),
                opt("log-level", "quiet, connections or calls", "LEVEL"),
                opt("log-file", "log file (rotated) instead of standard error", "FILE"),
                opt("log-size", "size of the log file before it is rotated, in MiB", "MIB")},
               {QStringLiteral("database")}, status))
        return status;
    // Without --listen, the server can be reached from the same machine only.
    QHostAddress address(QHostAddress::LocalHost);
    if (p.isSet(QStringLiteral("listen"))
        && !parseListen(p.value(QStringLiteral("listen")), address))
        return misuse(u"--listen: \"" + p.value(QStringLiteral("listen"))
                      + u"\" is not an IPv4 or IPv6 address (or any, localhost)");
    bool ok = true;
    int port = 9200;
    if (p.isSet(QStringLiteral("port"))) {
        // toInt gives 0 for text that is no number, and 0 is a valid port here (pick a free one),
        // so ok has to be tested as well as the range.
        port = p.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port < 0 || port > 65535)
            return misuse(QStringLiteral("--port must be a number from 0 to 65535"));
    }
    HashCost cost {};
    if (!hashCost(cost, status))
        return status;
    const QString path = p.value(QStringLiteral("database"));
    if (!filesPrivate(path, status))
        return status;
    // This connection serves to migrate the database and to read the key and one setting. It is
    // closed again before the pool opens the connections used for serving.
    Database first;
    ServerConfig config;
    if (!openStore(path, first, config.lookupKey, status))
        return status;
    config.hashCost = cost;
    {
        // The enclosing block ends the life of this Store before the database under it is closed.
        Store store(first);
        // The stored setting applies, or 180 seconds when there is none; --timeout overrides both
        // for this run and does not change the stored value.
        config.brokerTimeoutSeconds = store.intSetting(QStringLiteral("broker_timeout"), 180);
    }
    first.close();
    if (p.isSet(QStringLiteral("timeout"))) {
        config.brokerTimeoutSeconds = p.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || config.brokerTimeoutSeconds < 1)
            return misuse(QStringLiteral("--timeout must be a number of seconds above 0"));
    }
    // The default follows the processor count within limits: 2 gives 4 threads, 8 gives 8 and 32
    // gives 16. An explicit --workers may go beyond this, up to 256.
    int workers = std::clamp(QThread::idealThreadCount(), 4, 16);
    if (p.isSet(QStringLiteral("workers"))) {
        workers = p.value(QStringLiteral("workers")).toInt(&ok);
        if (!ok || workers < 1 || workers > 256)
            return misuse(QStringLiteral("--workers must be a number from 1 to 256"));
    }
    ListenerOptions options;
    options.workers = workers;
    // Half the processor count, from 1 to 4: a count of 1 gives 0 and is raised to 1, 6 gives 3,
    // and 16 gives 8 and is cut to 4. No option changes it.
    options.hashers = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    if (p.isSet(QStringLiteral("max-connections"))) {
        options.maxConnections = p.value(QStringLiteral("max-connections")).toInt(&ok);
        if (!ok || options.maxConnections < 1)
            return misuse(QStringLiteral("--max-connections must be a number above 0"));
    }
    if (p.isSet(QStringLiteral("request-memory"))) {
        const int mib = p.value(QStringLiteral("request-memory")).toInt(&ok);
        if (!ok || mib < 1 || mib > 65536)
            return misuse(QStringLiteral("--request-memory must be a number of MiB above 0"));
        // The number is widened before it is multiplied. 4096 MiB is 4294967296 bytes, which would
        // overflow an int.
        options.maxUnfinishedBytes = qsizetype {mib} * 1024 * 1024;
    }
    LogLevel level = LogLevel::Connections;
    if (p.isSet(QStringLiteral("log-level"))
        && !parseLogLevel(p.value(QStringLiteral("log-level")), level))
        return misuse(QStringLiteral("--log-level must be quiet, connections or calls"));
    // Takes effect together with --log-file only; without a log file the value is checked but not
    // used.
    int logMiB = 16;
    if (p.isSet(QStringLiteral("log-size"))) {
        logMiB = p.value(QStringLiteral("log-size")).toInt(&ok);
        if (!ok || logMiB < 1 || logMiB > 4096)
            return misuse(QStringLiteral("--log-size must be a number of MiB from 1 to 4096"));
    }
    QString error;
    setLogLevel(level);
    // The size is widened to 64 bits before the multiplication, since the upper limit of 4096 MiB
    // does not fit in an int.
    if (p.isSet(QStringLiteral("log-file"))
        && !openLogFile(p.value(QStringLiteral("log-file")), qint64 {logMiB} * 1024 * 1024, 4,
                        error))
        return fail(u"cannot write the log file " + p.value(QStringLiteral("log-file")) + u": "
                    + error);
    // Made once at the start with the same cost as real codes, so that checking a code against it
    // takes about as much work as checking one against a user's hash.
    config.dummyHash = hashCode(QStringLiteral("no such code"), cost);

    // The pool and the registry are declared before the listener that works with them. Locals are
    // destroyed in reverse order, so both outlive it; keep this order when adding objects here.
    DatabasePool pool;
    if (!pool.open(path, options.databaseConnections(), error))
        return fail(path + u": " + error);
    ProcedureRegistry registry;
    registerAllProcedures(registry);
    Listener listener(registry, config, pool, options);
    // The cast cannot lose anything, because the port was limited to 0 to 65535 above.
    if (!listener.listen(address, static_cast<quint16>(port), error))
        return fail(u"cannot listen on " + address.toString() + u" port " + QString::number(port)
                    + u": " + error);
    // SIGTERM and SIGINT end the event loop through a pipe, so that running calls finish
    // and the database is closed in order.
    if (::pipe(g_stopPipe) != 0)
        return fail(QStringLiteral("cannot create the stop pipe"));
    // Needs the pipe to exist already, since the notifier is bound to its read end. It reports in
    // the event loop, where logging and quit() are allowed.
    QSocketNotifier stopNotifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &listener, [] {
        logLine(QStringLiteral("stopping on a signal"));
        QCoreApplication::quit();
    });
    // The word struct is needed because sigaction is also the name of the function called below.
    // The braces set all fields to zero, so no flags are in force.
    struct sigaction action
    { };
    // Installed after the pipe and its notifier, so that a signal arriving from here on finds
    // somewhere to write and something that listens.
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Prints what the listener really uses and not what was asked for. With --port 0 this line is
    // how the caller learns the chosen port, and by now a client can already connect.
    out(u"tessel-server listening on " + listener.address().toString() + u" port "
        + QString::number(listener.port()));
    logLine(u"serving " + path + u", broker time-out "
            + QString::number(config.brokerTimeoutSeconds) + u" s, " + QString::number(workers)
            + u" serving threads, " + QString::number(options.hashers) + u" hashing");
    // Returns when the notifier has called quit(), which gives status 0. The listener and the pool
    // are still alive here and are torn down as the function returns.
    const int exitStatus = QCoreApplication::exec();
    logLine(QStringLiteral("stopped"));
    return exitStatus;
}

// Finds a user by number or by exact name, or prints that there is none. user is written only on
// success.
bool findUser(Store &store, const QString &wanted, UserRecord &user, int &status)
{
    bool isNumber = false;
    // Text that reads as a number is taken as a user number and is not tried as a name: "12" looks
    // up user 12, while "LAST,FIRST" goes to the search by name.
    const qint64 duz = wanted.toLongLong(&isNumber);
    const std::optional<UserRecord> found =
        isNumber ? store.userByDuz(duz) : store.userByName(wanted);
    if (!found) {
        status = fail(u"no user \"" + wanted + u'"');
        return false;
    }
    user = *found;
    return true;
}

// The action decides which options exist, so it is read before the parser runs. After that the
// actions share one path: open the database, give the store its key, find the user, make the
// change. The add and list actions leave before a user is looked up.
int cmdUser(const QStringList &args)
{
    if (args.size() < 2)
        return misuse(QStringLiteral("user: which action? (add, list, set-access, set-verify, "
                                     "set-signature, grant-key, take-key, set-divisions, "
                                     "allow-context, deny-context, unlock)"));
    const QString &action = args.at(1);
    // The parser passes over its first element as the program name. For "user unlock --user 5"
    // this leaves "unlock", "--user", "5", and the next line puts the command's full name in place
    // of "unlock".
    QStringList rest = args.mid(1);
    rest[0] = QStringLiteral("tessel-server user ") + action;

    QList<QCommandLineOption> options {opt("database", "database file", "FILE")};
    QStringList required {QStringLiteral("database")};
    const bool needsUser = action != u"add" && action != u"list";
    if (needsUser) {
        options.append(opt("user", "user number or name", "USER"));
        required.append(QStringLiteral("user"));
    }
    // This chain is also the list of known actions. The empty branch holds those that need no
    // further options; without it they would end up at "unknown action".
    if (action == u"add") {
        options += {opt("name", "LAST,FIRST", "NAME"), opt("title", "title", "T"),
                    opt("service", "service/section", "S"), opt("timeout", "time-out", "SECONDS")};
        required.append(QStringLiteral("name"));
    } else if (action == u"set-access" || action == u"set-signature" || action == u"unlock"
               || action == u"list") {
    } else if (action == u"set-verify") {
        options.append(opt("expired", "the user must change it at the next sign-on"));
    } else if (action == u"grant-key" || action == u"take-key") {
        options.append(opt("key", "security key", "KEY"));
        required.append(QStringLiteral("key"));
    } else if (action == u"set-divisions") {
        options +=
            {opt("division", "division number", "N"), opt("default", "default division", "N")};
        required.append(QStringLiteral("division"));
    } else if (action == u"allow-context" || action == u"deny-context") {
        options.append(opt("context", "application context", "NAME"));
        required.append(QStringLiteral("context"));
    } else {
        return misuse(u"user: unknown action \"" + action + u'"');
    }
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, rest, options, required, status))
        return status;
    HashCost cost {};
    if (!hashCost(cost, status))
        return status;
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    Store store(db);
    // The key was read from the key file and not from the database, so the store has to be given
    // it before an access code can be hashed for lookup.
    store.setLookupKey(key);
    const Actor who = adminActor();
    try {
        if (action == u"add") {
            // Names are kept in upper case, which matters later: findUser hands the text to
            // userByName as it was typed.
            const QString name = p.value(QStringLiteral("name")).trimmed().toUpper();
            // Both sides of the comma must hold something, because the standard name below is put
            // together from the two parts.
            if (!name.contains(u',') || name.startsWith(u',') || name.endsWith(u','))
                return misuse(QStringLiteral("--name must read LAST,FIRST"));
            if (store.userByName(name))
                return fail(u"a user named " + name + u" exists already");
            UserRecord u;
            u.name = name;
            // Turns "LAST,FIRST" into "FIRST LAST". The split is at the first comma, so any later
            // comma stays with the first name.
            u.standardName = name.section(u',', 1) + u' ' + name.section(u',', 0, 0);
            u.title = p.value(QStringLiteral("title"));
            u.service = p.value(QStringLiteral("service"));
            bool ok = true;
            if (p.isSet(QStringLiteral("timeout"))) {
                u.timeoutSeconds = p.value(QStringLiteral("timeout")).toInt(&ok);
                if (!ok || u.timeoutSeconds < 1)
                    return misuse(QStringLiteral("--timeout must be a number of seconds above 0"));
            }
            // Prints the new user's number alone, ready to be passed to --user in the commands
            // that follow.
            out(QString::number(store.addUser(who, u)));
            return kOk;
        }
        if (action == u"list") {
            // One line for each user, with the fields separated by tabs. The last three fields
            // appear only where they apply, so their position on the line is not fixed.
            for (const UserRecord &u : store.users())
                out(QString::number(u.duz) + u'\t' + u.name + u"\tkeys "
                    + store.keys(u.duz).join(u',') + u"\tcontexts "
                    + store.contexts(u.duz).join(u',')
                    + (u.accessHash.isEmpty() ? QStringLiteral("\tno access code") : QString())
                    + (u.verifyExpired ? QStringLiteral("\tverify expired") : QString())
                    + (u.lockedUntil.isValid() ? u"\tlocked until " + isoUtc(u.lockedUntil)
                                               : QString()));
            return kOk;
        }
        UserRecord user;
        if (!findUser(store, p.value(QStringLiteral("user")), user, status))
            return status;
        if (action == u"set-access" || action == u"set-verify" || action == u"set-signature") {
            const QString what = action == u"set-access" ? QStringLiteral("Access code")
                : action == u"set-verify"                ? QStringLiteral("Verify code")
                                                         : QStringLiteral("Signature code");
            QString code;
            // The code is asked for after the user has been found, so a wrong --user fails before
            // anybody types a code.
            if (!readCode(what, code, status))
                return status;
            QByteArray hash = hashCode(code, cost);
            QByteArray lookup;
            // An access code gets a second, keyed hash by which its user is found. The same code
            // has to give the same value each time, which is also how setAccessCode can notice
            // that another user has it.
            if (action == u"set-access")
                lookup = lookupHash(code, store.lookupKey());
            // A failed lookup hash empties the other hash too, so that the single test below
            // covers both failures and no access code is stored without its lookup value.
            if (action == u"set-access" && lookup.isEmpty())
                hash.clear();
            // The plain code is cleared as soon as both hashes exist, ahead of the returns below.
            wipe(code);
            if (hash.isEmpty())
                return fail(QStringLiteral("the code could not be hashed (out of memory?)"));
            if (action == u"set-access") {
                if (!store.setAccessCode(who, user.duz, lookup, hash))
                    return fail(
                        QStringLiteral("another user has this access code; nothing changed"));
            } else if (action == u"set-verify") {
                store.setVerifyCode(who, user.duz, hash, p.isSet(QStringLiteral("expired")));
            } else {
                store.setSignatureCode(who, user.duz, hash);
            }
        } else if (action == u"grant-key") {
            store.grantKey(who, user.duz, p.value(QStringLiteral("key")).trimmed().toUpper());
        } else if (action == u"take-key") {
            // The key is trimmed and put in upper case just as in grant-key, so a key can be taken
            // away with the spelling it was given with. False means the user did not hold it.
            if (!store.revokeKey(who, user.duz, p.value(QStringLiteral("key")).trimmed().toUpper()))
                return fail(u"user " + user.name + u" does not hold that key");
        } else if (action == u"set-divisions") {
            // values() collects each --division given, whereas value() would return the last one
            // only.
            const QStringList numbers = p.values(QStringLiteral("division"));
            const QString def = p.value(QStringLiteral("default"));
            // The comparison is by text, so the default must be written exactly as in its
            // --division: "01" does not match "1". Without --default, an empty text is passed on.
            if (!def.isEmpty() && !numbers.contains(def))
                return misuse(QStringLiteral("--default must be one of the --division numbers"));
            const QStringList missing = store.setUserDivisions(who, user.duz, numbers, def);
            if (!missing.isEmpty())
                return fail(u"unknown division " + missing.join(u", ")
                            + u" (add it with \"tessel-server division add\"); nothing changed");
        } else if (action == u"allow-context") {
            // Context names are trimmed but keep their letter case, unlike the security keys
            // above.
            store.allowContext(who, user.duz, p.value(QStringLiteral("context")).trimmed());
        } else if (action == u"deny-context") {
            if (!store.denyContext(who, user.duz, p.value(QStringLiteral("context")).trimmed()))
                return fail(u"user " + user.name + u" was not allowed that context");
        } else if (action == u"unlock") {
            store.unlock(who, user.duz);
        }
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    // Reached by the actions that change an existing user; add and list have returned with output
    // of their own.
    out(QStringLiteral("done"));
    return kOk;
}

// Adds a division and prints the number the store returns for it. set-divisions refuses numbers
// that are not known yet, so this command has to come first.
int cmdDivision(const QStringList &args)
{
    if (args.size() < 2 || args.at(1) != u"add")
        return misuse(QStringLiteral("division: the action is \"add\""));
    QStringList rest = args.mid(1);
    rest[0] = QStringLiteral("tessel-server division add");
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, rest,
               {opt("database", "database file", "FILE"), opt("number", "number", "N"),
                opt("name", "name", "NAME")},
               {QStringLiteral("database"), QStringLiteral("number"), QStringLiteral("name")},
               status))
        return status;
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    try {
        Store store(db);
        out(QString::number(store.addDivision(adminActor(),
                                              p.value(QStringLiteral("number")).trimmed(),
                                              p.value(QStringLiteral("name")).trimmed())));
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    return kOk;
}

// Manages the rules on who needs a cosigner and the cosigner offered by default. As in cmdUser,
// the action selects the options before parsing.
int cmdCosign(const QStringList &args)
{
    // value(1) gives an empty text when there is no action, which then ends in the misuse message
    // and not in an index out of range.
    const QString action = args.value(1);
    QList<QCommandLineOption> options {opt("database", "database file", "FILE")};
    QStringList required {QStringLiteral("database")};
    if (action == u"require" || action == u"waive") {
        options += {opt("title", "document title", "TITLE"), opt("user", "user", "USER")};
        required += {QStringLiteral("title"), QStringLiteral("user")};
    } else if (action == u"default") {
        options += {opt("user", "user", "USER"), opt("cosigner", "cosigner", "USER")};
        required.append(QStringLiteral("user"));
    } else if (action != u"list") {
        return misuse(QStringLiteral("cosign: the action is require, waive, default or list"));
    }
    // The action was accepted above, so args has at least two elements and rest[0] exists.
    QStringList rest = args.mid(1);
    rest[0] = u"tessel-server cosign " + action;
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, rest, options, required, status))
        return status;
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    Store store(db);
    CosignStore cosign(store);
    const Actor who = adminActor();
    try {
        if (action == u"list") {
            for (const CosignRule &r : cosign.rules())
                out(r.title + u'\t' + QString::number(r.userDuz) + u'\t' + r.userName);
            // Users without a default cosigner get no line.
            for (const UserRecord &u : store.users()) {
                if (const std::optional<CosignerEntry> d = cosign.defaultCosigner(u.duz))
                    out(u"default cosigner of " + u.name + u'\t' + QString::number(d->duz) + u'\t'
                        + d->name);
            }
            return kOk;
        }
        UserRecord user;
        if (!findUser(store, p.value(QStringLiteral("user")), user, status))
            return status;
        if (action == u"require" || action == u"waive") {
            const QString title = p.value(QStringLiteral("title")).trimmed();
            if (title.isEmpty() || title.contains(u'^'))
                return misuse(QStringLiteral("--title must be a document title without \"^\""));
            // Both calls report whether anything changed. Requiring a rule twice, or waiving one
            // that does not exist, is therefore a failure with a message and not a silent success.
            const bool changed = action == u"require"
                ? cosign.requireCosignature(who, title, user.duz)
                : cosign.waiveCosignature(who, title, user.duz);
            if (!changed)
                return fail(action == u"require" ? QStringLiteral("that rule exists already")
                                                 : QStringLiteral("there is no such rule"));
        } else {
            // 0 stands for no cosigner, so leaving out --cosigner clears the default.
            qint64 cosigner = 0;
            if (p.isSet(QStringLiteral("cosigner"))) {
                UserRecord c;
                if (!findUser(store, p.value(QStringLiteral("cosigner")), c, status))
                    return status;
                if (c.duz == user.duz)
                    return misuse(QStringLiteral("a user cannot be his own cosigner"));
                // The right to cosign is checked when the default is set, before anything is
                // stored; this command does not look at defaults set earlier.
                if (!cosign.mayCosign(c.duz))
                    return fail(u"user " + c.name + u" does not hold the PROVIDER key");
                cosigner = c.duz;
            }
            cosign.setDefaultCosigner(who, user.duz, cosigner);
        }
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    out(QStringLiteral("done"));
    return kOk;
}

// Adds a consult for a patient or lists the patient's consults. The patient has to exist for both,
// so a mistyped number is reported and not answered with an empty list.
int cmdConsult(const QStringList &args)
{
    const QString action = args.value(1);
    QList<QCommandLineOption> options {opt("database", "database file", "FILE"),
                                       opt("patient", "patient number", "N")};
    QStringList required {QStringLiteral("database"), QStringLiteral("patient")};
    if (action == u"add") {
        options += {opt("service", "consult service", "NAME"), opt("reason", "reason", "TEXT")};
        required.append(QStringLiteral("service"));
    } else if (action != u"list") {
        return misuse(QStringLiteral("consult: the action is add or list"));
    }
    QStringList rest = args.mid(1);
    rest[0] = u"tessel-server consult " + action;
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, rest, options, required, status))
        return status;
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    Store store(db);
    bool ok = false;
    const qint64 patient = p.value(QStringLiteral("patient")).toLongLong(&ok);
    // The test of ok comes first, so the clinic's records are not asked about text that is no
    // number.
    if (!ok || !ClinicStore(store).patient(patient))
        return fail(u"no patient " + p.value(QStringLiteral("patient")));
    CosignStore cosign(store);
    try {
        if (action == u"add") {
            ConsultRecord c;
            c.patientId = patient;
            c.service = p.value(QStringLiteral("service")).trimmed();
            c.reason = p.value(QStringLiteral("reason")).trimmed();
            // Both texts are checked before either is stored, and the message names both options
            // because the loop does not say which one was at fault.
            for (const QString &text : {c.service, c.reason}) {
                if (text.contains(u'^') || text.contains(u'|'))
                    return misuse(QStringLiteral("--service and --reason cannot hold ^ or |"));
            }
            if (c.service.isEmpty())
                return misuse(QStringLiteral("--service is empty"));
            // The day of the request comes from clinicNow and not straight from the machine's
            // date; an empty configuration is passed because no server is running here.
            c.requestedOn = clinicNow(store, ServerConfig {}).date();
            out(QString::number(cosign.addConsult(adminActor(), c)));
            return kOk;
        }
        // A pending consult shows just that word. The note, the user who completed it and the time
        // are printed for completed ones, where those fields have a meaning.
        for (const ConsultRecord &c : cosign.consults(patient))
            out(QString::number(c.id) + u'\t' + isoDay(c.requestedOn) + u'\t' + c.service + u'\t'
                + (c.status == ConsultStatus::Pending
                       ? QStringLiteral("pending")
                       : u"completed with note " + QString::number(c.noteId) + u" by "
                           + QString::number(c.completedBy) + u" at " + c.completedAt)
                + u'\t' + c.reason);
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    return kOk;
}

// Prints the audit trail one entry a line. It opens the database through openStore, so the key
// file has to be there even though no code is looked up.
int cmdAudit(const QStringList &args)
{
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, args, {opt("database", "database file", "FILE")}, {QStringLiteral("database")},
               status))
        return status;
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    Store store(db);
    for (const QString &line : store.auditTrail())
        out(line);
    return kOk;
}

// Shows a user as number and name. 0 means nobody and gives "-"; a number without a user record
// still shows, as in "12 (unknown)", so the note's reference is not lost from the listing.
QString userText(Store &store, qint64 duz)
{
    if (duz == 0)
        return QStringLiteral("-");
    const std::optional<UserRecord> u = store.userByDuz(duz);
    return QString::number(duz) + u' ' + (u ? u->name : QStringLiteral("(unknown)"));
}

// Lists a patient's notes, one tab-separated line each, with the note's text indented below when
// --text is given.
int cmdNotes(const QStringList &args)
{
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, args,
               {opt("database", "database file", "FILE"), opt("patient", "patient number", "N"),
                opt("text", "the notes' lines too")},
               {QStringLiteral("database"), QStringLiteral("patient")}, status))
        return status;
    // positiveNumber gives 0 for text it does not accept, so 0 serves as the error mark and cannot
    // be a patient number.
    const qint64 patient = positiveNumber(p.value(QStringLiteral("patient")));
    if (patient == 0)
        return misuse(u"--patient: \"" + p.value(QStringLiteral("patient")) + u"\" is no number");
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    try {
        Store store(db);
        DocumentStore docs(store);
        const QList<NoteRecord> notes = docs.notesOf(patient);
        // The patient record itself is not looked up, so a number that belongs to nobody gets this
        // same line.
        if (notes.isEmpty())
            out(u"patient " + QString::number(patient) + u" has no notes");
        for (const NoteRecord &listed : notes) {
            out(QStringList {
                QString::number(listed.id), listed.status, listed.title,
                u"author " + userText(store, listed.author),
                u"cosigner " + userText(store, listed.cosigner),
                u"signer " + userText(store, listed.signer), u"visit " + listed.visitDate,
                u"created " + isoUtc(listed.createdAt),
                u"signed "
                    + (listed.signedAt.isValid() ? isoUtc(listed.signedAt) : QStringLiteral("-"))}
                    .join(u'\t'));
            if (!p.isSet(QStringLiteral("text")))
                continue;
            // The text is taken from a separate read of the note by its number. If that read finds
            // nothing, the note's heading stands without lines.
            const std::optional<NoteRecord> withLines = docs.note(listed.id);
            for (const QString &line : withLines ? withLines->lines : QStringList())
                out(u"    " + line);
        }
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    return kOk;
}

// Checks the patient number and prints the lines visitListing builds; their layout is decided
// there and not here.
int cmdVisits(const QStringList &args)
{
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, args, {opt("database", "database file", "FILE"), opt("patient", "patient", "N")},
               {QStringLiteral("database"), QStringLiteral("patient")}, status))
        return status;
    bool numeric = false;
    const qint64 patient = p.value(QStringLiteral("patient")).trimmed().toLongLong(&numeric);
    // Zero and negative numbers are refused along with text that is no number, before the database
    // is opened.
    if (!numeric || patient <= 0)
        return misuse(u"visits: the patient \"" + p.value(QStringLiteral("patient"))
                      + u"\" is not a patient number");
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    Store store(db);
    for (const QString &line : visitListing(store, patient))
        out(line);
    return kOk;
}

// Prints one flowsheet entry and its corrections, after making sure that the entry belongs to the
// patient named.
int cmdHistory(const QStringList &args)
{
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, args,
               {opt("database", "database file", "FILE"), opt("patient", "patient number", "N"),
                opt("entry", "flowsheet entry number", "E")},
               {QStringLiteral("database"), QStringLiteral("patient"), QStringLiteral("entry")},
               status))
        return status;
    const qint64 patient = positiveNumber(p.value(QStringLiteral("patient")));
    if (patient == 0)
        return misuse(u"history: the patient \"" + p.value(QStringLiteral("patient"))
                      + u"\" is not a patient number");
    const qint64 entry = positiveNumber(p.value(QStringLiteral("entry")));
    if (entry == 0)
        return misuse(u"history: the entry \"" + p.value(QStringLiteral("entry"))
                      + u"\" is not an entry number");
    Database db;
    LookupKey key;
    if (!openStore(p.value(QStringLiteral("database")), db, key, status))
        return status;
    try {
        Store store(db);
        const std::optional<FlowsheetEntry> e = HistoryStore(store).entry(entry);
        // The entry is found by its own number, so its patient has to be compared. An entry of
        // another patient gets the same answer as one that does not exist.
        if (!e || e->patientId != patient)
            return fail(u"patient " + QString::number(patient) + u" has no flowsheet entry "
                        + QString::number(entry));
        for (const QString &line : correctionListing(store, entry))
            out(line);
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    return kOk;
}

// Makes a new lookup key for a database whose key file is gone. It opens the database itself,
// because openStore refuses a database without its key file, which is the very case this command
// is for.
int cmdKey(const QStringList &args)
{
    if (args.size() < 2 || args.at(1) != u"new")
        return misuse(QStringLiteral("key: the action is \"new\""));
    QStringList rest = args.mid(1);
    rest[0] = QStringLiteral("tessel-server key new");
    QCommandLineParser p;
    int status = kOk;
    if (!parse(p, rest, {opt("database", "database file", "FILE")}, {QStringLiteral("database")},
               status))
        return status;
    HashCost cost {};
    if (!hashCost(cost, status))
        return status;
    const QString path = p.value(QStringLiteral("database"));
    const QString keyPath = lookupKeyPath(path);
    // The stored access codes can be found with the present key only, so an existing key file is
    // left alone and there is no --force here.
    if (QFileInfo::exists(keyPath))
        return fail(keyPath
                    + u" exists; a new key would make every access code unusable. "
                      u"Remove it first if that is what you want.");
    if (!QFileInfo::exists(path))
        return fail(path + u": no such database");
    Database db;
    QString error;
    if (!db.open(path, false, error))
        return fail(path + u": " + error);
    try {
        Store store(db);
        // Brings the database up to date before the key is replaced, as openStore does for the
        // other commands.
        store.migrate();
        const LookupKey key = newLookupKey(cost);
        // The file is written first: if that fails, the database has not been touched and the
        // command can be run again.
        if (!writeKeyFile(keyPath, key.secret, error))
            return fail(error);
        store.replaceLookupKey(adminActor(), key);
    } catch (const StoreError &e) {
        return fail(path + u": " + e.message());
    }
    out(u"created " + keyPath + u"; set every user's access code again");
    return kOk;
}

} // namespace

// Picks the command and returns the exit status for the process. Help and version are answered
// before libsodium is needed; commands that work on a database run after it and the file mask are
// set up.
int runCommandLine(int argc, char **argv)
{
    // Has to exist before arguments() is called, and cmdInit later asks it for the program's
    // directory when it looks for the demo data.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessel-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSEL_SERVER_VERSION));
    // Drops the program's own name, so args.at(0) is the command and, for commands with actions,
    // args.at(1) is the action.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return misuse(
            QStringLiteral("which command? (init, serve, user, division, cosign, consult, "
                           "audit, notes, visits, history, key)"));
    const QString &command = args.at(0);
    if (command == u"--help" || command == u"-h" || command == u"help") {
        std::fputs(kUsage, stdout);
        return kOk;
    }
    if (command == u"--version") {
        out(u"tessel-server " + QCoreApplication::applicationVersion());
        return kOk;
    }
    // Finds --help anywhere after the command, so "user add --help" prints the text and changes
    // nothing. The handlers do not define such an option themselves.
    if (args.contains(QStringLiteral("--help"))) {
        std::fputs(kUsage, stdout);
        return kOk;
    }
    // libsodium has to be initialised before its other functions are used, so this comes ahead of
    // any handler that hashes a code or makes a key.
    if (!initSecrets())
        return fail(QStringLiteral("libsodium could not be initialised"));
    // Everything the server creates (the database, its -wal and -shm files, the key file)
    // is for its own account only.
    ::umask(077);
    // There are two forms of the arguments. Commands without actions get rest, whose first element
    // is a label for the parser to pass over. Commands with actions (user, division, cosign,
    // consult, key) get args unchanged, because they read the action from position 1 and make
    // their own label.
    QStringList rest = args;
    rest[0] = u"tessel-server " + command;
    if (command == u"init")
        return cmdInit(rest);
    if (command == u"serve")
        return cmdServe(rest);
    if (command == u"user")
        return cmdUser(args);
    if (command == u"division")
        return cmdDivision(args);
    if (command == u"audit")
        return cmdAudit(rest);
    if (command == u"cosign")
        return cmdCosign(args);
    if (command == u"consult")
        return cmdConsult(args);
    if (command == u"key")
        return cmdKey(args);
    if (command == u"notes")
        return cmdNotes(rest);
    if (command == u"visits")
        return cmdVisits(rest);
    if (command == u"history")
        return cmdHistory(rest);
    return misuse(u"unknown command \"" + command + u'"');
}

} // namespace cvn::srv
