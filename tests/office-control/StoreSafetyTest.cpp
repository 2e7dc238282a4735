#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"

// What the store control refuses before it speaks to a calendar server, and
// what it leaves on disk: the account's mirror holds every contact and
// appointment, so it is the owner's alone.

using namespace zarn;
using namespace zarn::automation;
using zarn::test::RadicaleServer;

namespace {

const QString kStoreSafetyUser = QStringLiteral("ann");
const QString kStoreSafetyPassword = QStringLiteral("Mirr0r-Pa55");

std::unique_ptr<Object> control()
{
    QString why;
    std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    EXPECT_TRUE(c) << why.toStdString();
    return c;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// The mirror file and the side files SQLite keeps beside it.
QStringList mirrorFiles(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.mirror*")}, QDir::Files))
        out << QDir(folder).filePath(name);
    return out;
}

} // namespace

TEST(StoreSafety, APlainHttpServerOffThisMachineIsRefusedBeforeAnythingIsSentOrWritten)
{
    QTemporaryDir dir;
    int tried = 0;
    for (const char* address : {"http://example.invalid/", "http://127.example.net/", "http://localhost.evil:5232/",
                                "HTTP://example.invalid/dav/"}) {
        SCOPED_TRACE(address);
        std::unique_ptr<Object> c = control();
        ASSERT_TRUE(c);
        const QString mirror = dir.filePath(QStringLiteral("mirror-%1").arg(++tried));
        c->call("SetDavAccount", {Value(address), Value(kStoreSafetyUser), Value(kStoreSafetyPassword), Value(mirror)});
        EXPECT_EQ(c->call("StartOutlook").text(), "0");
        // The reason, not a failed look-up of the name: nothing was sent.
        const QString why = c->call("GetLastErrorDescription").text();
        EXPECT_TRUE(why.contains("not https")) << why.toStdString();
        EXPECT_FALSE(why.contains(kStoreSafetyPassword));
        EXPECT_FALSE(QFile::exists(mirror));
    }
}

TEST(StoreSafety, TheMirrorAndItsFolderAreTheOwnersAloneWhenMadeAndWhenFoundOpen)
{
    RadicaleServer server({{kStoreSafetyUser, kStoreSafetyPassword}});
    ASSERT_TRUE(server.running()) << server.failure().toStdString();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Zarn/Store"));
    // A server on this machine by name may speak plain http.
    const QString byName = server.url().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    auto start = [&] {
        std::unique_ptr<Object> c = control();
        if (c) {
            c->call("SetDavAccount",
                    {Value(byName), Value(kStoreSafetyUser), Value(kStoreSafetyPassword), Value(folder)});
            EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        }
        return c;
    };
    auto expectPrivate = [&] {
        EXPECT_EQ(modeOf(folder), mode_t(0700));
        const QStringList files = mirrorFiles(folder);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& f : files) {
            SCOPED_TRACE(f.toStdString());
            EXPECT_EQ(modeOf(f), mode_t(0600));
        }
    };
    {
        std::unique_ptr<Object> c = start();
        ASSERT_TRUE(c);
        expectPrivate();
        // Opened by another station of this machine meanwhile: the files stay private.
        std::unique_ptr<Object> second = start();
        expectPrivate();
    }
    // Made readable by an earlier version: put right at the next start.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    for (const QString& f : mirrorFiles(folder))
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0644), 0);
    std::unique_ptr<Object> c = start();
    ASSERT_TRUE(c);
    expectPrivate();
}
