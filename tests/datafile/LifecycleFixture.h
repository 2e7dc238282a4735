#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include "dictionary/ThreadContext.h"
#include "platform/Prompt.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

// Resets what the lifecycle keeps process-wide (bound file, session,
// services, command line, translator) around every test, and keeps the data
// file history in a folder of the test's own.
class LifecycleTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the test's folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString historyFile() const { return file(QStringLiteral("History.dat")); }

    QTemporaryDir m_dir;
};

// A folder that nobody, root included, may make files in (on) or the folder
// as it was (off): mode bits for an ordinary user, the immutable attribute for
// root. False when neither can be had here (a file system without
// attributes, or no right to set them).
bool makeUnwritable(const QString& folder, bool on);

// The messages shown so far, titles only, in order.
QStringList messageTitles();
// The last message shown; a failed expectation when there is none.
PromptMessage lastMessage();

// A file as SQLite itself sees it: whether `PRAGMA integrity_check` passes,
// and the answer of a count. Nothing is left beside the file.
struct CopyCheck {
    bool sound = false;
    int64_t count = -1;
};
CopyCheck checkCopy(const QString& path, const char* countSql);
// The ZARN_NOCASE collation for a plain SQLite connection on a data file.
int asciiNocase(void*, int n1, const void* a, int n2, const void* b);
// A file's bytes, or none when it cannot be read.
QByteArray bytesOf(const QString& path);
inline const char* const kAccounts = "SELECT count(*) FROM \"Account\"";

// Rows of a table of the file.
template <class T>
int64_t rows(const QString& dataFile)
{
    ThreadContext ctx(dataFile);
    return test::counted(ctx.file<T>());
}

} // namespace zarn::test
