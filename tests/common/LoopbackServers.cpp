#include "LoopbackServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

namespace zarn::test {

namespace {

// A port the kernel hands out for 127.0.0.1:0, free at the moment of asking.
int freePort()
{
    // The socket exists only to learn a port and is closed before returning, so the port is free
    // only at that moment and another process may bind it first; start retries for that reason.
    // Any failure gives 0, which start skips.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads back its choice.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // True only when every byte was written; truncating means a retried start leaves nothing of an
    // earlier configuration behind.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The interpreter the packaged server's script names on its first line;
// empty when there is none.
QString radicaleInterpreter()
{
    // When radicale is not on PATH the path is empty, the open fails and the result is empty. A
    // first line "#!/usr/bin/python3" gives "/usr/bin/python3", the Python whose radicale modules
    // the server itself uses.
    QFile script(QStandardPaths::findExecutable(QStringLiteral("radicale")));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    const QByteArray first = script.readLine().trimmed();
    return first.startsWith("#!") ? QString::fromLocal8Bit(first.mid(2)).trimmed() : QString();
}

// The first line a server answers on a connection to `port` after `request`
// is written (nothing is written for an empty one); empty when none comes.
QByteArray firstLine(int port, const QByteArray& request, const QByteArray& skip = {})
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!s.waitForConnected(2000))
        return {};
    if (!request.isEmpty())
        s.write(request);
    // A 10-second watchdog bounds the whole read. Lines starting with `skip` are passed over, so
    // with "* " the IMAP greeting is skipped and the tagged answer is returned.
    for (const QDeadlineTimer watchdog(10000); !watchdog.hasExpired();) {
        while (s.canReadLine()) {
            const QByteArray line = s.readLine().trimmed();
            if (skip.isEmpty() || !line.startsWith(skip))
                return line;
        }
        // A false wait while still connected is only a 200 ms timeout, and the loop goes on; once
        // the peer has closed, a complete line still buffered is the last chance.
        if (!s.waitForReadyRead(200) && s.state() != QAbstractSocket::ConnectedState)
            return s.canReadLine() ? s.readLine().trimmed() : QByteArray();
    }
    return {};
}

} // namespace

LoopbackServer::~LoopbackServer()
{
    stop();
}

bool LoopbackServer::running() const
{
    // False before any start and after stop, since stop resets m_process.
    return m_process && m_process->state() == QProcess::Running;
}

bool LoopbackServer::start()
{
    // Three tries, each on a new port, cover the race in freePort and a foreign listener.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = freePort();
        if (port && startOnce(port))
            return true;
    }
    return false;
}

bool LoopbackServer::startOnce(int port)
{
    // Set before configure, which writes it into the users file; two random 64-bit numbers in base
    // 36 make it new for every attempt.
    m_probePassword = QString::number(QRandomGenerator::system()->generate64(), 36)
                      + QString::number(QRandomGenerator::system()->generate64(), 36);
    QString program;
    QStringList args;
    if (!configure(port, &program, &args)) {
        m_failure = QStringLiteral("could not write the configuration of %1").arg(program);
        return false;
    }
    // A bare name is looked up on PATH; an absolute path such as Dovecot's is used as given.
    const QString found = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty() || !QFileInfo(found).isExecutable()) {
        m_failure = QStringLiteral("%1 is not installed (./test.sh installs it)").arg(program);
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // Merged channels let readAll put both output streams into the failure messages.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The server dies with the test, whatever ends it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(found, args);
    if (!m_process->waitForStarted(60000)) {
        m_failure = QStringLiteral("%1 did not start: %2").arg(program, m_process->errorString());
        m_process.reset();
        return false;
    }
    // Until it accepts a connection; a server that exits shows only through
    // waitForFinished. A watchdog, not a measure: a loaded machine starts a
    // server in seconds, not in a minute.
    for (const QDeadlineTimer watchdog(60000); !watchdog.hasExpired();) {
        // Waiting 10 ms for an exit doubles as the pause between connection attempts.
        if (m_process->waitForFinished(10)) {
            m_failure = QStringLiteral("%1 exited: %2").arg(program, QString::fromLocal8Bit(m_process->readAll()));
            m_process.reset();
            return false;
        }
        QTcpSocket listening;
        listening.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (!listening.waitForConnected(100))
            continue;
        // The connection only shows that something listens; probe opens its own.
        listening.disconnectFromHost();
        // Whoever listens there must know this start's password: a listener
        // that does not is another process's, and this start gives way.
        const Answer answer = probe(port);
        // Answer::None means the server is up but not ready to answer yet, so polling goes on.
        if (answer == Answer::Own) {
            m_port = port;
            return true;
        }
        if (answer == Answer::Foreign) {
            m_failure = QStringLiteral("another server answers on port %1, not %2").arg(port).arg(program);
            // Stopping this server lets start try another port with a new password.
            stop();
            return false;
        }
    }
    m_failure = QStringLiteral("%1 did not listen on port %2 within a minute: %3")
                    .arg(program)
                    .arg(port)
                    .arg(QString::fromLocal8Bit(m_process->readAll()));
    stop();
    return false;
}

void LoopbackServer::stop()
{
    if (!m_process)
        return;
    // SIGTERM first, with 5 s to exit, then SIGKILL with another 5 s.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

RadicaleServer::RadicaleServer(const QList<QPair<QString, QString>>& users) : m_users(users)
{
    // A failed start leaves running() false and the reason in m_failure.
    start();
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

QString RadicaleServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

QString RadicaleServer::storageFolder() const
{
    // The same folder configure gives the server as filesystem_folder, so the script below indexes
    // what the server stores.
    return m_dir.filePath(QStringLiteral("collections"));
}

// The Python script splits the sorted item names over one process per CPU this process may run on:
// with 4, process 1 takes items 1, 5, 9 and so on. For each item it stores the cache entry and
// history etag while holding the storage read lock.
bool RadicaleServer::indexFiledItems(const QString& collection, QString* failure) const
{
    // What the server does for an item it has no cache or history of,
    // without its per-item lock, which would put the processes in single
    // file, and without its fsyncs: nothing on a loopback server outlives
    // its run.
    static const char script[] = R"(import multiprocessing, os, sys
from radicale import config, storage, item as ri
folder, path = sys.argv[1], sys.argv[2]
def index(part, parts):
    conf = config.load()
    conf.update({'storage': {'filesystem_folder': folder}}, 'loopback')
    conf.update({'storage': {'_filesystem_fsync': False}}, 'loopback', privileged=True)
    store = storage.load(conf)
    with store.acquire_lock('r'):
        coll, = store.discover(path)
        for href in sorted(coll._list())[part::parts]:
            with open(os.path.join(coll._filesystem_path, href), 'rb') as f:
                raw = f.read()
            items = ri.read_components(raw.decode(coll._encoding))
            ri.check_and_sanitize_items(items, tag=coll.tag)
            one, = items
            coll._store_item_cache(href, ri.Item(collection=coll, vobject_item=one), coll._item_cache_hash(raw))
            coll._update_history_etag(href, coll._get(href, verify_href=False))
parts = len(os.sched_getaffinity(0))
with multiprocessing.Pool(parts) as pool:
    pool.starmap(index, [(p, parts) for p in range(parts)])
)";
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    // With no interpreter found the start fails, the wait returns false, and errorString explains
    // why.
    python.start(radicaleInterpreter(),
                 {QStringLiteral("-c"), QString::fromLatin1(script), storageFolder(), collection});
    // No timeout: indexing a large collection may take as long as it needs.
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *failure = QStringLiteral("indexing %1 failed: %2 %3")
                       .arg(collection, python.errorString(), QString::fromLocal8Bit(python.readAll()));
        return false;
    }
    return true;
}

LoopbackServer::Answer RadicaleServer::probe(int port) const
{
    // HTTP Basic credentials for the probe account, base64 of "user:password".
    const QByteArray account = (probeUser() + QLatin1Char(':') + probePassword()).toUtf8().toBase64();
    const QByteArray status = firstLine(port, "PROPFIND /" + probeUser().toUtf8() + "/ HTTP/1.1\r\nHost: 127.0.0.1:"
                                                  + QByteArray::number(port) + "\r\nAuthorization: Basic " + account
                                                  + "\r\nDepth: 0\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // "HTTP/1.1 207 Multi-Status" gives "207". No answer at all gives an empty status, which is
    // not "HTTP/" and so counts as not serving yet.
    const QByteArray code = status.split(' ').value(1);
    if (!status.startsWith("HTTP/") || code.startsWith('5'))
        return Answer::None; // not yet serving
    // With rights set to owner_only, the PROPFIND on the probe user's own folder gets 207 only if
    // the password is accepted; any other code, such as 401, marks a stranger.
    return code == "207" ? Answer::Own : Answer::Foreign;
}

bool RadicaleServer::configure(int port, QString* program, QStringList* args)
{
    *program = QStringLiteral("radicale");
    // Plain-text htpasswd lines, probe account first, matching htpasswd_encryption = plain below.
    QByteArray users = probeUser().toUtf8() + ':' + probePassword().toUtf8() + '\n';
    for (const auto& [name, password] : m_users)
        users += name.toUtf8() + ':' + password.toUtf8() + '\n';
    const QString config = m_dir.filePath(QStringLiteral("config"));
    const QByteArray text =
        "[server]\nhosts = 127.0.0.1:" + QByteArray::number(port)
        + "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + m_dir.filePath(QStringLiteral("users")).toUtf8()
        + "\nhtpasswd_encryption = plain\ndelay = 0\n[rights]\ntype = owner_only\n"
          "[storage]\nfilesystem_folder = "
        + storageFolder().toUtf8() + "\n[web]\ntype = none\n[logging]\nlevel = warning\n";
    *args = {QStringLiteral("--config"), config};
    // program is already set, so a failure here still names the server in start's message.
    return m_dir.isValid() && writeFile(m_dir.filePath(QStringLiteral("users")), users) && writeFile(config, text);
}

DovecotServer::DovecotServer(const QList<QPair<QString, QString>>& users) : m_users(users)
{
    start();
}

DovecotServer::~DovecotServer()
{
    stop();
}

LoopbackServer::Answer DovecotServer::probe(int port) const
{
    // The greeting first, then the answer to the sign-on.
    const QByteArray answer =
        firstLine(port, "p LOGIN " + probeUser().toUtf8() + ' ' + probePassword().toUtf8() + "\r\np LOGOUT\r\n", "* ");
    // A server answering [UNAVAILABLE] is still bringing up its authentication and counts as not
    // ready.
    if (answer.isEmpty() || answer.contains("[UNAVAILABLE]"))
        return Answer::None; // not yet signing on
    // A tagged "p NO" or "p BAD" means the listener rejected this start's password.
    return answer.startsWith("p OK") ? Answer::Own : Answer::Foreign;
}

bool DovecotServer::configure(int port, QString* program, QStringList* args)
{
    *program = QStringLiteral("/usr/sbin/dovecot");
    const QByteArray dir = m_dir.path().toUtf8();
    QByteArray users = probeUser().toUtf8() + ":{PLAIN}" + probePassword().toUtf8() + "\n";
    for (const auto& [name, password] : m_users)
        users += name.toUtf8() + ":{PLAIN}" + password.toUtf8() + "\n";
    const QString config = m_dir.filePath(QStringLiteral("dovecot.conf"));
    // All run, state, log and mail paths lie under m_dir, and instance_name carries the port, so
    // each start keeps its state apart from other instances.
    const QByteArray text = "protocols = imap\n"
                            "listen = 127.0.0.1\n"
                            "base_dir = "
                            + dir + "/run\nstate_dir = " + dir
                            + "/state\n"
                              "instance_name = zarn-test-"
                            + QByteArray::number(port)
                            + "\nssl = no\ndisable_plaintext_auth = no\nauth_mechanisms = plain login\n"
                              "log_path = "
                            + dir + "/dovecot.log\ninfo_log_path = " + dir
                            + "/dovecot.log\n"
                              "default_internal_user = nobody\ndefault_login_user = nobody\n"
                              "default_internal_group = nogroup\n"
                              "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = "
                            + QByteArray::number(port)
                            + "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
                              "service anvil {\n  chroot =\n}\nservice imap-login {\n  chroot =\n}\n"
                              "passdb {\n  driver = passwd-file\n  args = "
                            + dir
                            + "/users\n}\n"
                              "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home="
                            + dir
                            + "/home/%u\n}\n"
                              "mail_location = maildir:"
                            + dir
                            + "/home/%u/Maildir\n"
                              "first_valid_uid = 0\n"
                              "namespace inbox {\n  inbox = yes\n"
                              "  mailbox Sent {\n    special_use = \\Sent\n    auto = create\n  }\n"
                              "  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n}\n";
    *args = {QStringLiteral("-F"), QStringLiteral("-c"), config};
    if (!m_dir.isValid())
        return false;
    // The configuration runs the login and internal services as nobody, so the folder must be open
    // to others for them to reach the run, state and home folders inside it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    return writeFile(m_dir.filePath(QStringLiteral("users")), users) && writeFile(config, text);
}

} // namespace zarn::test
