/*
 * Checks IniFile against files in a fresh temporary folder for each test. Written values come back
 * unchanged, a hand-written layout survives rewrites, odd line ends and byte-order marks read as
 * expected, and refused writes change nothing. Objects on one file share a single document
 * whatever path spelling or thread they use, and their revision moves with writes and outside
 * edits. The fixture helpers read and write raw bytes behind IniFile, so a test can play another
 * program editing the file, or a reader that starts from the bytes alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "platform/IniFile.h"

using namespace zarn;

namespace {

// Each test gets a new fixture, and with it its own temporary folder, which is deleted when the
// fixture goes.
class IniFileTest : public testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("zarn.ini")) const { return m_dir.path() + u'/' + name; }

    QByteArray contents(const QString& name = QStringLiteral("zarn.ini")) const
    {
        QFile f(path(name));
        // An absent or unreadable file yields an empty array, so a comparison against it simply
        // mismatches.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeRaw(const QByteArray& bytes, const QString& name = QStringLiteral("zarn.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, ValuesRoundTripExactlyAsWritten)
{
    // Each value holds something an INI line could take as syntax: commas, quotes, a second '=',
    // edge spaces, backslashes, non-ASCII text, a leading ';', brackets, and a null string.
    const QString values[] = {
        QStringLiteral("a, b, c"),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("key=value=more"),
        QStringLiteral("   leading and trailing   "),
        QStringLiteral("C:\\Docs\\Matters\\"),
        QStringLiteral("Zoë ü € 日本"),
        QStringLiteral("; not a comment"),
        QStringLiteral("[not a section]"),
        QString(),
    };
    {
        IniFile ini(path());
        for (int i = 0; i < int(std::size(values)); ++i)
            ASSERT_TRUE(ini.setValue(QStringLiteral("Config"), QStringLiteral("K%1").arg(i), values[i]));
    }
    // Another program edits the file; the next read parses it again from disk.
    writeRaw(contents() + "Extra=1\n");
    // After the outside edit these values can only come from parsing the file, so the stored form
    // itself must keep each one.
    IniFile again(path());
    for (int i = 0; i < int(std::size(values)); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        EXPECT_EQ(again.value(QStringLiteral("Config"), QStringLiteral("K%1").arg(i)), values[i]);
    }
    EXPECT_EQ(again.value(QStringLiteral("Config"), QStringLiteral("Extra")), QStringLiteral("1"));
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndRewritesKeepTheRest)
{
    writeRaw("; written by hand\r\n[Config]\r\nMouseOver=0\r\n\r\n[Defaults]\r\nDocumentpath=/docs/\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.value(QStringLiteral("config"), QStringLiteral("MOUSEOVER")), QStringLiteral("0"));

    ASSERT_TRUE(ini.setValue(QStringLiteral("CONFIG"), QStringLiteral("mouseover"), QStringLiteral("1")));
    ASSERT_TRUE(ini.setValue(QStringLiteral("config"), QStringLiteral("SwapImages"), QStringLiteral("0")));
    // The rewrite keeps the comment, the blank line and the spelling MouseOver, adds the new key
    // at the end of its section, and writes LF line ends.
    EXPECT_EQ(contents(),
              "; written by hand\n[Config]\nMouseOver=1\nSwapImages=0\n\n[Defaults]\nDocumentpath=/docs/\n");
    // Names come back as the file spells them, not as the caller did.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Config"), QStringLiteral("Defaults")}));
    EXPECT_EQ(ini.keys(QStringLiteral("CONFIG")),
              (QStringList{QStringLiteral("MouseOver"), QStringLiteral("SwapImages")}));

    ASSERT_TRUE(ini.remove(QStringLiteral("config"), QStringLiteral("MOUSEOVER")));
    EXPECT_FALSE(ini.value(QStringLiteral("Config"), QStringLiteral("MouseOver")).has_value());
}

TEST_F(IniFileTest, ALineEndOfSeveralCarriageReturnsIsNotPartOfTheValue)
{
    // '\r\r\n' ends one line, and '\r\r' ends the file with no newline.
    writeRaw("[Config]\r\nPath=/docs\r\r\nLast=1\r\r");
    IniFile ini(path());
    EXPECT_EQ(ini.value(QStringLiteral("Config"), QStringLiteral("Path")), QStringLiteral("/docs"));
    // A write elsewhere in the file leaves the value as it was read.
    ASSERT_TRUE(ini.setValue(QStringLiteral("Other"), QStringLiteral("K"), QStringLiteral("v")));
    // A copy under another name shares no state, so it reads only what the rewrite put on disk.
    writeRaw(contents(), QStringLiteral("copy.ini")); // as a reader that never saw it
    const IniFile copy(path(QStringLiteral("copy.ini")));
    EXPECT_EQ(copy.value(QStringLiteral("Config"), QStringLiteral("Path")), QStringLiteral("/docs"));
    EXPECT_EQ(copy.value(QStringLiteral("Config"), QStringLiteral("Last")), QStringLiteral("1"));
}

TEST_F(IniFileTest, AByteOrderMarkInsideTheFirstLineSurvivesARewrite)
{
    writeRaw(" \xEF\xBB\xBFTop=1\n"); // not at the start of the file: part of the key
    IniFile ini(path());
    // The space before the mark is dropped and the mark stays, so the key is U+FEFF followed by
    // Top. An empty section name reaches entries that come before any header.
    const QString key = QChar(0xFEFF) + QStringLiteral("Top");
    ASSERT_EQ(ini.value(QString(), key), QStringLiteral("1"));
    ASSERT_TRUE(ini.setValue(QStringLiteral("Other"), QStringLiteral("K"), QStringLiteral("v")));
    writeRaw(contents(), QStringLiteral("copy.ini"));
    const IniFile copy(path(QStringLiteral("copy.ini")));
    EXPECT_EQ(copy.value(QString(), key), QStringLiteral("1"));
    // Plain Top must miss: the rewrite neither stripped the mark nor lost it.
    EXPECT_FALSE(copy.value(QString(), QStringLiteral("Top")).has_value());
}

TEST_F(IniFileTest, AnEmptyEntryIsNotAMissingOne)
{
    writeRaw("[Logon]\nLastUser=\n");
    IniFile ini(path());
    // An entry with nothing after '=' yields an empty string and ignores the default. Defaults
    // apply only to absent keys, sections and files.
    EXPECT_EQ(ini.value(QStringLiteral("Logon"), QStringLiteral("LastUser")), QString());
    EXPECT_EQ(ini.value(QStringLiteral("Logon"), QStringLiteral("LastUser"), QStringLiteral("admin")), QString());
    EXPECT_FALSE(ini.value(QStringLiteral("Logon"), QStringLiteral("Other")).has_value());
    EXPECT_EQ(ini.value(QStringLiteral("Logon"), QStringLiteral("Other"), QStringLiteral("admin")),
              QStringLiteral("admin"));
    EXPECT_EQ(ini.value(QStringLiteral("NoSuch"), QStringLiteral("LastUser"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_EQ(IniFile(path(QStringLiteral("absent.ini")))
                  .value(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(IniFileTest, ObjectsOnOnePathSeeEachOthersWritesAcrossThreads)
{
    IniFile a(path());
    // '/./' spells the same file differently, yet b sees a's write at once, even through
    // lower-case names.
    IniFile b(m_dir.path() + QStringLiteral("/./zarn.ini"));
    ASSERT_TRUE(a.setValue(QStringLiteral("Diary"), QStringLiteral("Start"), QStringLiteral("8")));
    EXPECT_EQ(b.value(QStringLiteral("diary"), QStringLiteral("start")), QStringLiteral("8"));

    // Workers write distinct keys at once; none of the writes is lost.
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < 4; ++t) {
        // Four threads each write 25 keys named T<t>_<i> through their own object, 100 distinct
        // keys in all.
        workers.emplace_back(QThread::create([this, t] {
            IniFile mine(path());
            for (int i = 0; i < 25; ++i)
                mine.setValue(QStringLiteral("Work"), QStringLiteral("T%1_%2").arg(t).arg(i), QString::number(i));
        }));
        workers.back()->start();
    }
    for (auto& w : workers)
        w->wait();
    // Exactly 100 keys means no write dropped another thread's key.
    EXPECT_EQ(a.keys(QStringLiteral("Work")).size(), 100);
    EXPECT_EQ(b.value(QStringLiteral("Work"), QStringLiteral("T3_24")), QStringLiteral("24"));
}

// A reader that keeps values asks the revision: it moves with a write here
// or a change on disk, and not with reads.
TEST_F(IniFileTest, TheRevisionMovesWithWritesAndChangesOnDiskOnly)
{
    IniFile f(path());
    const uint64_t unread = f.revision();
    EXPECT_EQ(f.value(QStringLiteral("Diary"), QStringLiteral("CourtDates")), std::nullopt);
    // A read of a missing key leaves the revision as it was.
    EXPECT_EQ(f.revision(), unread);
    ASSERT_TRUE(f.setValue(QStringLiteral("Diary"), QStringLiteral("CourtDates"), QStringLiteral("255")));
    const uint64_t written = f.revision();
    EXPECT_NE(written, unread);
    // A fresh object reports the same number, so the revision belongs to the path, not the object.
    EXPECT_EQ(IniFile(path()).revision(), written); // one document per path
    writeRaw("[Diary]\nCourtDates=65280\n");     // another program's change
    // The outside write shows in revision without any other call on f, and the next read returns
    // the new bytes.
    EXPECT_NE(f.revision(), written);
    EXPECT_EQ(f.value(QStringLiteral("Diary"), QStringLiteral("CourtDates")), QStringLiteral("65280"));
}

// However a path spells the file (relative, with "." and "..", doubled or
// trailing separators), it is one document: a write through one spelling
// shows through every other.
TEST_F(IniFileTest, EverySpellingOfAPathIsOneDocument)
{
    const QString dir = QFileInfo(path()).absolutePath();
    const QString relative = QDir::current().relativeFilePath(path());
    ASSERT_TRUE(IniFile(path()).setValue(QStringLiteral("Diary"), QStringLiteral("CourtDates"), QStringLiteral("255")));
    const QStringList spellings{dir + QStringLiteral("//./zarn.ini"), dir + QStringLiteral("/sub/../zarn.ini"),
                                dir + QStringLiteral("/./zarn.ini/"), relative};
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(IniFile(spelling).value(QStringLiteral("Diary"), QStringLiteral("CourtDates")),
                  QStringLiteral("255"));
        // Matching revisions show one shared document, not just the same bytes read twice.
        EXPECT_EQ(IniFile(spelling).revision(), IniFile(path()).revision());
    }
}

TEST_F(IniFileTest, PrivateFilesAreOwnerOnly)
{
    IniFile secret(path(QStringLiteral("secrets.ini")));
    // Private is set before the first write. The second write checks that the mode also holds when
    // an existing file is rewritten.
    secret.setPrivate(true);
    ASSERT_TRUE(secret.setValue(QStringLiteral("Config"), QStringLiteral("Password"), QStringLiteral("x")));
    ASSERT_TRUE(secret.setValue(QStringLiteral("Config"), QStringLiteral("Password"), QStringLiteral("y")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("secrets.ini"))).constData(), &st), 0);
    // Only owner read and write may remain; the group and other bits must be zero.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, LineBreaksCannotPlantEntriesAndFailedWritesShowNothing)
{
    IniFile ini(path());
    ASSERT_TRUE(ini.setValue(QStringLiteral("Config"), QStringLiteral("Name"), QStringLiteral("before")));
    // Newlines in the value could plant a [Config] header and an Admin entry, so setValue refuses
    // it and returns false. It does the same for a carriage return in a key.
    EXPECT_FALSE(
        ini.setValue(QStringLiteral("Config"), QStringLiteral("Name"), QStringLiteral("x\n[Config]\nAdmin=1")));
    EXPECT_FALSE(ini.setValue(QStringLiteral("Config"), QStringLiteral("A\rB"), QStringLiteral("x")));
    // The refused writes change nothing: Name keeps its earlier value.
    EXPECT_EQ(ini.value(QStringLiteral("Config"), QStringLiteral("Name")), QStringLiteral("before"));
    EXPECT_FALSE(ini.value(QStringLiteral("Config"), QStringLiteral("Admin")).has_value());

    // A folder that cannot be made: the file's folder is a regular file.
    writeRaw("plain", QStringLiteral("blocker"));
    // blocker is a regular file, so the folder for this path cannot be made.
    IniFile blocked(path(QStringLiteral("blocker/zarn.ini")));
    EXPECT_FALSE(blocked.setValue(QStringLiteral("Config"), QStringLiteral("Name"), QStringLiteral("lost")));
    // The failed write leaves no value behind, even in the object that tried it.
    EXPECT_FALSE(blocked.value(QStringLiteral("Config"), QStringLiteral("Name")).has_value());
}

} // namespace
