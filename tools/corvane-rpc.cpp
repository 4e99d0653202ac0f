// corvane-rpc: connects to a Tessel server, signs on, optionally opens a context, runs one
// remote procedure and prints its result lines. For administrators and scripts.
//
// The codes come from CORVANE_AV (access;verify) or from a prompt on the terminal without
// echo, never from the command line, and are wiped once the sign-on is over.

#include "broker/broker.h"
#include "broker/plainerror.h"
#include "broker/rpccall.h"
#include "broker/wire.h"
#include "common/pieces.h"

#include <QCoreApplication>
#include <QStringEncoder>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The usage text lists these values for scripts, so the constants and that text have to change
// together.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;

const char kUsage[] =
    "Usage: corvane-rpc [--server HOST] [--port N] [--context NAME] [--division N]\n"
    "                   [--timeout S] PROCEDURE [PARAM ...]\n"
    "\n"
    "Signs on to a Tessel server, runs one remote procedure and prints its result lines.\n"
    "\n"
    "Options:\n"
    "  --server HOST    the server (default: the first entry of the server list)\n"
    "  --port N         its listener port (default: the first entry of the server list)\n"
    "  --context NAME   the application context opened before the call\n"
    "  --division N     the division to sign on to, for a user with several\n"
    "                   (default: the user's default division)\n"
    "  --timeout S      seconds the server may stay silent during a call (at least 30)\n"
    "  --help           this text\n"
    "  --version        the program's version\n"
    "\n"
    "Parameters, numbered 0, 1, ... in the order given:\n"
    "  L:text               a literal\n"
    "  R:text               a reference\n"
    "  E:                   an empty parameter\n"
    "  M:subscript=value    an entry of a list parameter; consecutive M: arguments form\n"
    "                       one list, a lone M: is a list without entries\n"
    "\n"
    "The access and verify codes are read from the environment variable CORVANE_AV\n"
    "(access;verify), else asked for on the terminal without echo.\n"
    "\n"
    "Exit status: 0 done, 1 usage error, 2 connection, sign-on, server or other error.\n";

// False when the text did not all reach the stream.
bool writeOut(FILE *stream, const QString &text)
{
    // The terminal's encoding.
    QStringEncoder encoder(QStringConverter::System);
    // The byte count is taken after encoding, since one character may become several bytes and
    // fwrite reports bytes.
    const QByteArray bytes = encoder.encode(text);
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // Output to a file or pipe is buffered, so a full disk may show only at the flush; fwrite
    // alone could report success. Empty text writes nothing and counts as success, so a procedure
    // without result lines is no failure.
    return std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
}

void writeError(const QString &text)
{
    QString t = text;
    // Server messages may hold CR LF line ends; a bare newline keeps the terminal output even.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    writeOut(stderr, QStringLiteral("corvane-rpc: ") + t + u'\n');
}

// Returns the exit status so that main can report the problem and leave in one statement.
int usageError(const QString &text)
{
    writeError(text);
    writeOut(stderr, QStringLiteral("Try 'corvane-rpc --help'.\n"));
    return kExitUsage;
}

void wipe(QString &text)
{
    // The characters are overwritten before the string is cleared, because clearing alone gives
    // the memory back with its content still in it. If the buffer is shared, fill detaches first,
    // so another holder of the same text keeps its copy.
    text.fill(u' ');
    text.clear();
}

void wipe(QByteArray &bytes)
{
    bytes.fill(' ');
    bytes.clear();
}

// One parameter as typed, kept apart from the broker's own type so that it can be loaded twice:
// once for the trial build and once for the call. A list uses the entries, the other kinds the
// value.
struct ParamSpec
{
    TParamType type = TParamType::literal;
    QString value;
    QList<QPair<QString, QString>> entries;
};

// An empty text or a timeout of 0 means the option was not given. The port stays text for that
// reason, and run then fills the gaps.
struct Options
{
    QString server;
    QString port;
    QString context;
    QString division;
    int timeout = 0;
    QString procedure;
    QList<ParamSpec> params;
};

// Empty text when the arguments are good, else what is wrong with them.
QString parseParams(const QStringList &args, QList<ParamSpec> &params)
{
    // True while the last parameter is a list that further M: entries may join. For example,
    // L:1001 M:1=a M:2=b L:x gives three parameters: a literal, a list of two entries and a
    // literal.
    bool inList = false;
    for (const QString &arg : args) {
        const QString kind = arg.left(2).toUpper();
        const QString rest = arg.mid(2);
        if (kind == QLatin1String("M:")) {
            // A lone M: adds a list without entries and closes it, so an M:1=a after it starts a
            // new list instead of filling this one.
            if (rest.isEmpty()) {
                ParamSpec p;
                p.type = TParamType::list;
                params.append(p);
                inList = false;
                continue;
            }
            // The first equals sign splits the entry, so M:1=a=b gives the subscript 1 and the
            // value "a=b". A missing sign (-1) or an empty subscript (0) is refused.
            const qsizetype eq = rest.indexOf(u'=');
            if (eq <= 0)
                return QStringLiteral("list entry \"") + arg
                    + QStringLiteral("\" is not M:subscript=value");
            if (!inList) {
                ParamSpec p;
                p.type = TParamType::list;
                params.append(p);
                inList = true;
            }
            params.last().entries.append({rest.left(eq), rest.mid(eq + 1)});
            continue;
        }
        inList = false;
        ParamSpec p;
        if (kind == QLatin1String("L:")) {
            p.type = TParamType::literal;
        } else if (kind == QLatin1String("R:")) {
            // The prefix was put in upper case above, so r: works like R:. The text after it is
            // kept unchanged, and L: with nothing after it is an empty literal.
            p.type = TParamType::reference;
        } else if (kind == QLatin1String("E:") && rest.isEmpty()) {
            p.type = TParamType::empty;
        } else {
            return QStringLiteral("parameter \"") + arg
                + QStringLiteral("\" is not L:text, R:text, E: or M:subscript=value");
        }
        p.value = rest;
        params.append(p);
    }
    return {};
}

QString parseArguments(const QStringList &args, Options &o, bool &help, bool &version)
{
    qsizetype i = 0;
    // Accepts both --port=9000 and --port 9000. The second form moves the shared index i forward,
    // so the main loop does not see the value as an argument of its own. The result is empty on
    // success, else the problem.
    auto takeValue = [&](const QString &arg, const QString &name, QString &out) -> QString {
        if (arg.startsWith(name + u'=')) {
            out = arg.mid(name.size() + 1);
            return {};
        }
        if (i + 1 >= args.size())
            return name + QStringLiteral(" needs a value");
        out = args.at(++i);
        return {};
    };
    for (; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A bare -- ends the options, which allows a procedure name that itself starts with two
        // dashes.
        if (arg == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!arg.startsWith(QLatin1String("--")))
            break;
        const QString name = arg.section(u'=', 0, 0);
        QString value;
        QString problem;
        // Comparing name with arg refuses --help=x, which would otherwise pass as --help; it falls
        // through to the unknown option branch. The loop goes on after --help, so a bad option
        // behind it is still reported.
        if (name == QLatin1String("--help") && name == arg) {
            help = true;
        } else if (name == QLatin1String("--version") && name == arg) {
            version = true;
        } else if (name == QLatin1String("--server")) {
            problem = takeValue(arg, name, o.server);
            if (problem.isEmpty() && o.server.isEmpty())
                problem = QStringLiteral("--server needs a host name");
        } else if (name == QLatin1String("--port")) {
            problem = takeValue(arg, name, o.port);
            bool ok = false;
            const int port = o.port.toInt(&ok);
            // The problem from takeValue is kept if there is one, so a missing value is not
            // reported as a bad number.
            if (problem.isEmpty() && (!ok || port < 1 || port > 65535))
                problem = QStringLiteral("--port needs a number from 1 to 65535");
        } else if (name == QLatin1String("--context")) {
            problem = takeValue(arg, name, o.context);
            if (problem.isEmpty() && o.context.isEmpty())
                problem = QStringLiteral("--context needs a name");
        } else if (name == QLatin1String("--division")) {
            problem = takeValue(arg, name, o.division);
            if (problem.isEmpty() && o.division.isEmpty())
                problem = QStringLiteral("--division needs a division number");
        } else if (name == QLatin1String("--timeout")) {
            problem = takeValue(arg, name, value);
            bool ok = false;
            o.timeout = value.toInt(&ok);
            if (problem.isEmpty() && (!ok || o.timeout < 1))
                problem = QStringLiteral("--timeout needs a number of seconds");
        } else {
            problem = QStringLiteral("unknown option ") + arg;
        }
        if (!problem.isEmpty())
            return problem;
    }
    // Help and version need no procedure, so this comes before the check for one.
    if (help || version)
        return {};
    if (i >= args.size())
        return QStringLiteral("no procedure named");
    o.procedure = args.at(i);
    if (o.procedure.trimmed().isEmpty())
        return QStringLiteral("no procedure named");
    return parseParams(args.mid(i + 1), o.params);
}

void loadParams(const QList<ParamSpec> &specs, TParams &params)
{
    // Cleared first so that nothing from an earlier call stays among the parameters. The position
    // in the list becomes the parameter's number, starting at 0.
    params.Clear();
    for (qsizetype i = 0; i < specs.size(); ++i) {
        TParamRecord &p = params[static_cast<int>(i)];
        p.PType = specs.at(i).type;
        p.Value = specs.at(i).value;
        for (const auto &entry : specs.at(i).entries)
            p.Mult[entry.first] = entry.second;
    }
}

// Reads one line from the terminal with echo off; false when there is no terminal.
bool promptHidden(const char *prompt, QByteArray &out)
{
    // Opens the terminal itself and not standard input, so the prompt works while input or output
    // is redirected.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios saved {};
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still shows the newline while the typed characters stay hidden, so the next
        // prompt starts on its own line. TCSAFLUSH also drops whatever was typed before the
        // switch.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    if (::write(fd, prompt, std::strlen(prompt)) < 0) {
        // Nothing to do: the prompt is a courtesy.
    }
    out.clear();
    char c = 0;
    bool gotLine = false;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            gotLine = true;
            break;
        }
        out.append(c);
    }
    // Clears the last character read, then the saved terminal settings go back before the
    // descriptor is closed; otherwise the shell would be left without echo.
    c = 0;
    if (isTerminal)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    // An empty line counts as an answer, and so does text cut off by end of input. End of input
    // with nothing typed fails.
    return isTerminal && (gotLine || !out.isEmpty());
}

// access;verify from the environment (then removed from it) or the terminal.
bool readCodes(QString &codes)
{
    if (char *env = std::getenv("CORVANE_AV")) {
        // The text is copied first, since the next line zeroes the environment's own memory. An
        // empty variable makes the call fail without falling back to the prompt.
        codes = QString::fromLocal8Bit(env);
        std::memset(env, 0, std::strlen(env));
        ::unsetenv("CORVANE_AV");
        return !codes.isEmpty();
    }
    QByteArray access;
    QByteArray verify;
    // The verify prompt is skipped when the access prompt failed. Both buffers are wiped below
    // whatever the outcome.
    const bool ok = promptHidden("Access code: ", access) && promptHidden("Verify code: ", verify);
    codes = QString::fromLocal8Bit(access) + u';' + QString::fromLocal8Bit(verify);
    wipe(access);
    wipe(verify);
    if (!ok)
        wipe(codes);
    return ok;
}

// The number of the division marked as the default in division lines (name, number and
// default mark in pieces 2 to 4), empty when none is marked.
QString defaultDivision(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (Piece(line, 4) == QLatin1String("1"))
            return Piece(line, 3);
    }
    return {};
}

int run(const Options &o)
{
    QString server = o.server;
    QString port = o.port;
    // Server and port are filled in separately. With --server alone, the port still comes from the
    // first entry of the server list, even if that entry names another server.
    if (server.isEmpty() || port.isEmpty()) {
        QString listServer;
        QString listPort;
        QString sshUser;
        cvn::FirstKnownServer(listServer, listPort, sshUser);
        if (server.isEmpty())
            server = listServer;
        if (port.isEmpty())
            port = listPort;
    }
    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    // A port from the command line was already checked while parsing, so a failure here comes from
    // the server list.
    if (!portOk || portNumber < 1 || portNumber > 65535) {
        writeError(QStringLiteral("the server list names no usable port for ") + server);
        return kExitFailed;
    }

    // A message that cannot be built is refused before anything is sent.
    try {
        // This trial build uses the same procedure and parameters as the later call and throws a
        // PlainError if they do not fit a message. It runs before the codes are read, so nobody
        // types them for a call that cannot be made.
        TParams check;
        loadParams(o.params, check);
        cvn::wire::buildCallMessage(o.procedure, check, QStringLiteral("0"));
    } catch (const cvn::PlainError &e) {
        writeError(e.message());
        return kExitFailed;
    }

    QString codes;
    if (!readCodes(codes)) {
        writeError(
            QStringLiteral("no access and verify codes: set CORVANE_AV or run on a terminal"));
        return kExitFailed;
    }

    TZEDOvorod broker;
    broker.setServer(server);
    broker.setListenerPort(portNumber);
    if (o.timeout > 0)
        broker.setRPCTimeLimit(o.timeout);
    // No windows here: a user with several divisions gets the one asked for. Without one,
    // the sign-on stops at the division list, and the default division of that list is
    // asked for on a second sign-on.
    broker.LogIn.Division = o.division;
    broker.LogIn.PromptDivision = false;
    broker.AccessVerifyCodes = codes;
    // The broker holds its own value by now, so the local one can go before the connection starts.
    wipe(codes);
    int status = kExitOk;
    try {
        // The inner try exists for the codes: the broker needs them through a possible second
        // sign-on, and they are wiped on each way out of it, whether it succeeds or throws.
        try {
            broker.setConnected(true);
        } catch (const EBrokerError &e) {
            const QString fallback = defaultDivision(broker.LogIn.DivList);
            // A second try is made only when the sign-on stopped for want of a division, the user
            // named none and the list marks a default. Any other failure is passed on to the outer
            // handler.
            if (e.Code != 20004 || !o.division.isEmpty() || fallback.isEmpty()
                || broker.LogIn.ErrorText != QLatin1String("No Division Selected")) {
                wipe(broker.AccessVerifyCodes);
                throw;
            }
            broker.LogIn.Division = fallback;
            // This needs its own handler: an exception thrown inside a catch block is not caught
            // by the catch (...) next to it, so without this one a failed second sign-on would
            // leave the codes in place.
            try {
                broker.setConnected(true);
            } catch (...) {
                wipe(broker.AccessVerifyCodes);
                throw;
            }
        } catch (...) {
            wipe(broker.AccessVerifyCodes);
            throw;
        }
        wipe(broker.AccessVerifyCodes);
        // The context is opened after the sign-on and before the call. If it is refused the
        // procedure is not run.
        if (!o.context.isEmpty() && !broker.CreateContext(o.context)) {
            writeError(QStringLiteral("the context \"") + o.context
                       + QStringLiteral("\" was not opened"));
            status = kExitFailed;
        } else {
            broker.RemoteProcedure = o.procedure;
            loadParams(o.params, broker.Param);
            broker.Call();
            QString out;
            for (const QString &line : std::as_const(broker.Results))
                out += line + u'\n';
            // A script reading the output must not take a result cut short (a full disk, a
            // closed pipe) for the whole of it.
            if (!writeOut(stdout, out)) {
                writeError(QStringLiteral("the result lines could not be written: ")
                           + QString::fromLocal8Bit(std::strerror(errno)));
                status = kExitFailed;
            }
        }
    } catch (const EBrokerError &e) {
        QString text = e.Message;
        // The sign-on's own explanation is added when there is one, as the broker's message alone
        // may not say why the server refused.
        if (!broker.LogIn.ErrorText.isEmpty())
            text += QStringLiteral("\nReason: ") + broker.LogIn.ErrorText;
        writeError(text + QStringLiteral("\nBroker error code: ") + QString::number(e.Code));
        status = kExitFailed;
    } catch (const cvn::PlainError &e) {
        writeError(e.message());
        status = kExitFailed;
    }
    try {
        // Reached after success and after the failures handled above alike. An error while
        // disconnecting leaves the status alone, so a call that worked still exits with 0.
        broker.setConnected(false);
    } catch (const EBrokerError &) {
        // The connection is ending anyway.
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-rpc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    Options options;
    bool help = false;
    bool version = false;
    const QString problem =
        parseArguments(QCoreApplication::arguments().mid(1), options, help, version);
    // Problems come before help and version, so a wrong argument gives the usage status even next
    // to --help. With both --help and --version, help wins.
    if (!problem.isEmpty())
        return usageError(problem);
    if (help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (version) {
        writeOut(stdout, QStringLiteral("corvane-rpc ") + QStringLiteral(CORVANE_VERSION) + u'\n');
        return kExitOk;
    }
    return run(options);
}
