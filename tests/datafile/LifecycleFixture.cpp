/*
 * Support for the lifecycle tests: SetUp and TearDown reset the process-wide state the tests
 * change, and the free helpers inspect results without going through Zarn's own data layer.
 * checkCopy opens a file read-only with plain SQLite and registers the ZARN_NOCASE collation so
 * integrity checks and counts can run. makeUnwritable switches between owner mode bits and the
 * immutable attribute depending on whether the process is root.
 */
#include "tests/datafile/LifecycleFixture.h"

#include <algorithm>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>

#include <sqlite3.h>

#include "datafile/CommandLine.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "datafile/SideFiles.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/FileHistory.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "tests/common/PromptRecorder.h"

namespace zarn::test {

void LifecycleTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    setBusyTimeout(200);
    SetTableLocation(FileHistory::table(), historyFile());
}

void LifecycleTest::TearDown()
{
    SetTableNames(false, {});
    setPracticeSession({});
    lifecycleServices() = {};
    setCommandLine({});
    Translator().clearTranslations();
    Translator().CurrencySymbol = QStringLiteral("$");
}

int asciiNocase(void*, int n1, const void* a, int n2, const void* b)
{
    // Only the shared prefix is compared case-blind, then length decides: "abc" (3) against "ABCD"
    // (4) gives 0 from strnicmp, so the result is 3-4 = -1.
    const int c = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(n1, n2));
    return c ? c : n1 - n2;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

CopyCheck checkCopy(const QString& path, const char* countSql)
{
    CopyCheck out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(readOnlyUri(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        == SQLITE_OK) {
        // Registered before any statement, since SQLite rejects statements that need a collation
        // it does not know.
        sqlite3_create_collation(db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, &asciiNocase);
        sqlite3_stmt* s = nullptr;
        // sound stays false unless the first row is exactly "ok"; a failed prepare or step leaves
        // it false.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            out.sound = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
        sqlite3_finalize(s);
        // count stays -1 when the query fails or returns no row.
        if (sqlite3_prepare_v2(db, countSql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out.count = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    // Runs even when the open failed, since SQLite may still hand back a handle that needs
    // closing.
    sqlite3_close_v2(db);
    return out;
}

bool makeUnwritable(const QString& folder, bool on)
{
    // Without root, "on" leaves the owner only read and search; "off" gives back owner write.
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, on ? QFile::ReadOwner | QFile::ExeOwner
                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; the folder's other attribute flags are kept.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

QStringList messageTitles()
{
    QStringList out;
    for (const PromptMessage& m : prompts().messages())
        out << m.title;
    return out;
}

PromptMessage lastMessage()
{
    // With no message, a failure is recorded and an empty message returned so the test can go on.
    if (prompts().messages().empty()) {
        ADD_FAILURE() << "no message was shown";
        return {};
    }
    return prompts().messages().back();
}

} // namespace zarn::test
