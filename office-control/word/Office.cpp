#include "office-control/word/Office.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/loader/XImplementationLoader.hpp>
#include <com/sun/star/registry/XRegistryKey.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

extern char** environ;

namespace zarn::office {

using namespace uno;
namespace frame = css::frame;

namespace {

const char* const kProgramFolder = "/usr/lib/libreoffice/program";
constexpr int kRecycleDocuments = 300;
constexpr long long kRecycleBytes = 1200LL * 1024 * 1024;
constexpr auto kPoll = std::chrono::milliseconds(25);
constexpr int kConnectSeconds = 60;
constexpr auto kStopLimit = std::chrono::seconds(15);

std::atomic<int> g_sequence{0};

// How long a starting office may take to answer. A slow or busy machine can
// be given longer (ZARN_OFFICE_START_SECONDS) rather than asked to retry.
std::chrono::seconds connectLimit()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ZARN_OFFICE_START_SECONDS", &ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : kConnectSeconds);
}

// The installed office's version ("7.4"), as its own settings state it;
// empty when they cannot be read.
QByteArray installedVersion()
{
    static const QByteArray version = [] {
        QFile registry(QString::fromUtf8(kProgramFolder) + QStringLiteral("/../share/registry/main.xcd"));
        if (!registry.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray text = registry.readAll();
        const QByteArray name = "oor:name=\"ooSetupVersion\">";
        static const QRegularExpression value(QStringLiteral(R"(^\s*<value>([0-9]{1,4}\.[0-9]{1,4})</value>)"));
        // The schema names it first with no value; the settings give it one.
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1))
            if (const QRegularExpressionMatch m = value.match(QString::fromLatin1(text.mid(at + name.size(), 64)));
                m.hasMatch())
                return m.captured(1).toLatin1();
        return QByteArray();
    }();
    return version;
}

// The UNO runtime of this process, bootstrapped once from the office's own
// settings; kept for the life of the process.
Reference<css::uno::XComponentContext> localContext()
{
    static std::mutex m;
    static Reference<css::uno::XComponentContext>* context = nullptr;
    std::lock_guard lock(m);
    if (!context) {
        const std::string program = kProgramFolder;
        rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"), fromUtf8("file://" + program + "/fundamentalrc"));
        context = new Reference<css::uno::XComponentContext>(
            cppu::defaultBootstrap_InitialComponentContext(fromUtf8("file://" + program + "/unorc")));
    }
    return *context;
}

QString officesFolder()
{
    return QDir::tempPath() + QStringLiteral("/zarn-office-%1").arg(getuid());
}

bool processAlive(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

bool reap(pid_t pid)
{
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

// Calls visit(pid, fields) for each process of the group, with the fields of
// its /proc stat after the command name: state ppid pgrp ...
template <typename Visit>
void forEachInGroup(pid_t group, Visit visit)
{
    QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool numeric = false;
        const int pid = name.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name may hold blanks and parentheses: the fields follow its last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group)
            visit(pid_t(pid), fields);
    }
}

long long groupResident(pid_t group)
{
    long long pages = 0;
    forEachInGroup(group, [&](pid_t, const QList<QByteArray>& fields) {
        if (fields.size() > 21)
            pages += fields[21].toLongLong();
    });
    return pages * sysconf(_SC_PAGESIZE);
}

// The office's pipes are sockets it binds in the temporary folder, named
// "OSL_PIPE_<user>_<name>": its accept pipe and its one-instance pipe. It
// unlinks them when it ends; a killed office leaves them.
bool isOfficePipe(const QByteArray& path)
{
    return path.startsWith('/') && path.mid(path.lastIndexOf('/') + 1).startsWith("OSL_PIPE_");
}

// The pipes bound by the processes of the group: the sockets they hold, by
// inode, named in the kernel's table of unix sockets.
std::vector<std::string> groupSockets(pid_t group)
{
    QSet<QByteArray> inodes;
    forEachInGroup(group, [&](pid_t pid, const QList<QByteArray>&) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const QStringList entries = QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries) {
            char target[64];
            const ssize_t n = readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
            // A socket reads "socket:[<inode>]".
            const QByteArray link(target, n > 0 ? n : 0);
            if (link.startsWith("socket:[") && link.endsWith(']'))
                inodes.insert(link.mid(8, link.size() - 9));
        }
    });
    std::vector<std::string> paths;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (inodes.isEmpty() || !table.open(QIODevice::ReadOnly))
        return paths;
    // Num RefCount Protocol Flags Type St Inode Path
    table.readLine();
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || !inodes.contains(fields[6]) || !isOfficePipe(fields[7]))
            continue;
        const std::string path = fields[7].toStdString();
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> readSocketList(const QString& fileName)
{
    std::vector<std::string> paths;
    QFile list(fileName);
    // Only a list this user wrote is believed.
    if (QFileInfo(fileName).ownerId() != getuid() || !list.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray& line : list.readAll().split('\n'))
        if (isOfficePipe(line))
            paths.push_back(line.toStdString());
    return paths;
}

// Unlinks the pipes of an office that has gone; only sockets are touched.
void removeSockets(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid())
            unlink(path.c_str());
    }
}

// Offices left by a program that was killed: their groups die, and their
// profiles and pipes go.
void endOrphans()
{
    QDir folder(officesFolder());
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const pid_t owner = pid_t(name.section(QLatin1Char('-'), 0, 0).toInt());
        if (owner == getpid() || processAlive(owner))
            continue;
        QFile marker(folder.filePath(name + QStringLiteral("/pgid")));
        if (marker.open(QIODevice::ReadOnly)) {
            const pid_t group = pid_t(marker.readAll().trimmed().toInt());
            if (group > 1)
                kill(-group, SIGKILL);
        }
        removeSockets(readSocketList(folder.filePath(name + QStringLiteral("/sockets"))));
        QDir(folder.filePath(name)).removeRecursively();
    }
}

} // namespace

namespace {

std::mutex g_sharedMutex;
std::shared_ptr<Office> g_shared;

} // namespace

std::shared_ptr<Office> Office::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = std::shared_ptr<Office>(new Office(false));
    return g_shared;
}

void Office::endShared()
{
    std::shared_ptr<Office> office;
    {
        std::lock_guard lock(g_sharedMutex);
        office = g_shared;
    }
    if (office)
        office->stop();
}

std::shared_ptr<Office> Office::makePrivate()
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::shared_ptr<Office> office(new Office(display));
    office->m_private = true;
    return office;
}

Office::Office(bool windows) : m_windows(windows) {}

Office::~Office()
{
    // Reached at the latest when the process exits, when the bridge may no
    // longer be called: the references are left alone and the group killed.
    if (m_desktop.is() || m_context.is()) {
        new Reference<frame::XDesktop2>(m_desktop);
        new Reference<css::uno::XComponentContext>(m_context);
        new Reference<css::task::XJob>(m_steps);
        m_desktop.clear();
        m_context.clear();
        m_steps.clear();
    }
    stop();
}

bool Office::running()
{
    if (!m_pid || !m_desktop.is())
        return false;
    if (reap(m_pid)) {
        kill(-m_pid, SIGKILL);
        m_pid = 0;
        m_desktop.clear();
        m_context.clear();
        m_steps.clear();
        m_stepsTried = false;
        removeLeftovers();
        return false;
    }
    return true;
}

bool Office::answers()
{
    try {
        m_desktop->getCurrentComponent();
    } catch (const css::lang::DisposedException&) {
        return false;
    } catch (const css::uno::RuntimeException&) {
    }
    return true;
}

void Office::checkAfterDisposed()
{
    if (running() && !answers())
        abandon();
}

void Office::abandon()
{
    // Nothing is asked of a bridge that has gone: what is left of the group is killed.
    m_desktop.clear();
    m_context.clear();
    m_steps.clear();
    m_stepsTried = false;
    stop();
}

void Office::start()
{
    // The bridge writes to the office's pipe with plain writes: one to an
    // office that has just died must fail the call, not end the program with
    // SIGPIPE. A handler the host set is kept; the office itself starts with
    // the default again (see spawn).
    static std::once_flag brokenPipes;
    std::call_once(brokenPipes, [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
            && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
    });
    if (running())
        return;
    stop();
    endOrphans();
    const auto began = std::chrono::steady_clock::now();
    spawn();
    try {
        connect();
    } catch (...) {
        stop();
        throw;
    }
    m_startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    m_loadedSinceStart = 0;
    m_open = 0;
    ++m_starts;
}

void Office::spawn()
{
    const int seq = ++g_sequence;
    std::random_device random;
    const unsigned tag = random();
    // The owner's process id first: it tells an orphan at the next start.
    const QString folder = officesFolder() + QStringLiteral("/%1-%2-%3").arg(getpid()).arg(seq).arg(tag);
    // Tried again should another process's last office take the shared folder away meanwhile.
    bool made = false;
    for (int tries = 0; !made && tries < 3; ++tries)
        made = QDir().mkpath(folder + QStringLiteral("/profile")) && QDir().mkpath(folder + QStringLiteral("/tmp"));
    QFile::setPermissions(officesFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_folder = folder.toStdString();
    // The profile is new at every start. It says this version of the office
    // has run in it before: a version's first start checks the display's
    // drawing for seconds before the office answers.
    QByteArray items;
    if (const QByteArray version = installedVersion(); !version.isEmpty())
        items +=
            R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>)"
            + version + "</value></prop></item>\n";
    if (!m_windows) {
        // Nobody sees, types in or undoes anything in the headless office's
        // documents: it checks no spelling, collects no words to complete and
        // records no undo steps while they are merged.
        items +=
            R"(<item oor:path="/org.openoffice.Office.Linguistic/SpellChecking"><prop oor:name="IsSpellAuto" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/AutoFunction/Completion"><prop oor:name="Enable" oor:op="fuse"><value>false</value></prop><prop oor:name="CollectWords" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Undo"><prop oor:name="Steps" oor:op="fuse"><value>0</value></prop></item>
)";
    }
    QFile settings(folder + QStringLiteral("/profile/user/registrymodifications.xcu"));
    if (!items.isEmpty() && QDir().mkpath(folder + QStringLiteral("/profile/user"))
        && settings.open(QIODevice::WriteOnly))
        settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
)" + items + "</oor:items>\n");
    m_pipe = "zarn-" + std::to_string(getpid()) + "-" + std::to_string(seq) + "-" + std::to_string(tag);

    std::vector<std::string> args = {std::string(kProgramFolder) + "/soffice"};
    if (!m_windows) {
        args.push_back("--headless");
        args.push_back("--invisible");
    }
    for (const char* a : {"--nologo", "--norestore", "--nodefault", "--nolockcheck"})
        args.push_back(a);
    args.push_back("-env:UserInstallation=" + toUtf8(fileUrl(m_folder + "/profile")));
    args.push_back("--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The office's own temporary files go in its folder, so they go with it
    // even when it is killed.
    std::string temp = "TMPDIR=" + m_folder + "/tmp";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "TMPDIR=", 7) != 0)
            env.push_back(*e);
    env.push_back(temp.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        removeLeftovers();
        throw Failure{kErrorOfficeCall, "LibreOffice Writer could not be started: " + std::string(strerror(rc)) + "."};
    }
    m_pid = pid;
    QFile marker(QString::fromStdString(m_folder + "/pgid"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write(QByteArray::number(pid));
}

void Office::connect()
{
    const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(localContext());
    const OUString url = fromUtf8("uno:pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext");
    const auto deadline = std::chrono::steady_clock::now() + connectLimit();
    for (;;) {
        try {
            m_context.set(resolver->resolve(url), UNO_QUERY_THROW);
            break;
        } catch (const css::connection::NoConnectException&) {
        }
        if (reap(m_pid)) {
            m_pid = 0;
            throw Failure{kErrorOfficeCall, "LibreOffice Writer stopped while it was starting."};
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw Failure{kErrorOfficeCall, "LibreOffice Writer did not answer in time."};
        std::this_thread::sleep_for(kPoll);
    }
    m_desktop = frame::Desktop::create(m_context);
    notePipes();
}

void Office::stop()
{
    bool reaped = false;
    if (m_desktop.is()) {
        bool ended = false;
        try {
            ended = m_desktop->terminate();
        } catch (const css::lang::DisposedException&) {
            ended = true; // the office went away while answering: that is the normal end
        } catch (const css::uno::Exception&) {
        }
        m_desktop.clear();
        m_context.clear();
        m_steps.clear();
        m_stepsTried = false;
        if (ended && m_pid) {
            const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
            while (!(reaped = reap(m_pid)) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(kPoll);
        }
    }
    m_desktop.clear();
    m_context.clear();
    m_steps.clear();
    m_stepsTried = false;
    if (m_pid) {
        // Whatever is left of the group (the office itself when it did not end).
        // An office that is killed leaves its pipes: one that never answered
        // has not had them noted yet.
        if (!reaped)
            notePipes();
        kill(-m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
    m_open = 0;
    removeLeftovers();
}

void Office::notePipes()
{
    bool added = false;
    for (std::string& path : groupSockets(m_pid)) {
        if (std::find(m_pipes.begin(), m_pipes.end(), path) == m_pipes.end()) {
            m_pipes.push_back(std::move(path));
            added = true;
        }
    }
    if (!added || m_folder.empty())
        return;
    // Beside the group's marker, for the next start when this process is killed.
    QFile list(QString::fromStdString(m_folder + "/sockets"));
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        for (const std::string& path : m_pipes)
            list.write(QByteArray::fromStdString(path) + '\n');
}

void Office::removeLeftovers()
{
    removeSockets(m_pipes);
    m_pipes.clear();
    if (m_folder.empty())
        return;
    QDir(QString::fromStdString(m_folder)).removeRecursively();
    m_folder.clear();
    // The folder of every office goes with the last (rmdir leaves it while another is in it).
    QDir().rmdir(officesFolder());
}

Reference<frame::XDesktop2> Office::desktop() const
{
    if (!m_desktop.is())
        throw Failure{kErrorNoObject, "LibreOffice Writer has not been started."};
    return m_desktop;
}

Reference<css::task::XJob> Office::modelSteps()
{
    if (m_stepsTried || !m_context.is())
        return m_steps;
    m_stepsTried = true;
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&connectLimit), &self) || !self.dli_fname)
        return {};
    const QString library =
        QFileInfo(QString::fromUtf8(self.dli_fname)).absolutePath() + QStringLiteral("/libzarnofficesteps.so");
    if (!QFileInfo(library).isFile())
        return {};
    try {
        const Reference<css::loader::XImplementationLoader> loader(
            m_context->getServiceManager()->createInstanceWithContext(OUString("com.sun.star.loader.SharedLibrary"),
                                                                      m_context),
            UNO_QUERY_THROW);
        const Reference<css::lang::XSingleComponentFactory> factory(loader->activate(OUString("zarn.office.ModelSteps"),
                                                                                     OUString(),
                                                                                     fileUrl(library.toStdString()),
                                                                                     {}),
                                                                    UNO_QUERY_THROW);
        m_steps.set(factory->createInstanceWithContext(m_context), UNO_QUERY);
    } catch (const css::uno::Exception&) {
        // The steps then go over the bridge, as they did before.
        m_steps.clear();
    }
    return m_steps;
}

void Office::noteOpened()
{
    ++m_open;
    ++m_loadedSinceStart;
}

void Office::noteClosed()
{
    if (m_open > 0)
        --m_open;
}

void Office::recycleIfDue()
{
    if (!running())
        return;
    // Just killed, its first process not reaped yet: the load starts another.
    if (!answers()) {
        abandon();
        start();
        return;
    }
    if (m_open > 0)
        return;
    if (m_loadedSinceStart < kRecycleDocuments && residentBytes() < kRecycleBytes)
        return;
    stop();
    start();
}

std::vector<std::string> Office::filesOpenIn(const std::string& folder) const
{
    std::vector<std::string> files;
    if (!m_pid || folder.empty())
        return files;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool number = false;
        const pid_t pid = pid_t(process.toInt(&number));
        if (!number || ::getpgid(pid) != m_pid)
            continue;
        const QString fds = QStringLiteral("/proc/") + process + QStringLiteral("/fd");
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const std::string target = QFileInfo(fds + u'/' + fd).symLinkTarget().toStdString();
            if (target.size() > folder.size() && target.compare(0, folder.size(), folder) == 0
                && target.find('/', folder.size()) == std::string::npos
                && std::find(files.begin(), files.end(), target) == files.end())
                files.push_back(target);
        }
    }
    return files;
}

void Office::killNow()
{
    if (m_pid)
        ::kill(-m_pid, SIGKILL);
}

long long Office::residentBytes() const
{
    return m_pid ? groupResident(m_pid) : 0;
}

} // namespace zarn::office
