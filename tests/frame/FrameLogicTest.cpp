/*
 * Checks the frame logic that needs no window: password hashing and verifying, the doubling
 * sign-on wait, the status-bar date, the choice of data file folder, the catalogue of program
 * error texts and the rebuilding of a data file's keys. Most tests run a table of cases through
 * one function, with SCOPED_TRACE naming the failing case. The key tests open the data file
 * directly through SQLite to damage or inspect it, then hand the path to RebuildKeys and read it
 * back through a ThreadContext.
 */
#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Users.h"
#include "frame/DataFileFolders.h"
#include "frame/ErrorTexts.h"
#include "frame/FrameTexts.h"
#include "frame/LogonRules.h"
#include "frame/PasswordHash.h"
#include "frame/RebuildKeys.h"
#include "framework/utility/AppErrorClass.h"
#include "platform/DateTime.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/frame/FrameFixture.h"

namespace zarn::test {
namespace {

// A hash of the password made with weaker settings than the program's own.
QString weakHash(const char* password)
{
    char out[crypto_pwhash_STRBYTES];
    // sodium_init returns 0 the first time and 1 once it is already set up, so both count as
    // ready.
    EXPECT_EQ(sodium_init() >= 0, true);
    // The minimum operation and memory limits give a valid Argon2id string that the program's own
    // settings regard as too weak.
    EXPECT_EQ(crypto_pwhash_str(out, password, strlen(password), crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    return QString::fromLatin1(out);
}

TEST(PasswordHash, StoresHashesThatOnlyTheRightPasswordMatches)
{
    const QString stored = HashPassword(QStringLiteral("Correct Horse"));
    ASSERT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Correct")));
    // Two hashes of one password differ, so a stored hash can only be checked through
    // VerifyPassword, never by comparing strings.
    EXPECT_NE(HashPassword(QStringLiteral("Correct Horse")), stored); // salted

    // Trailing blanks are dropped before checking, but leading blanks and letter case count. An
    // empty stored value means no password and accepts any all-blank entry, and a stored value
    // that is not a hash matches nothing.
    struct Case {
        QString stored;
        QString typed;
        bool matches;
    } cases[] = {
        {stored, QStringLiteral("Correct Horse"), true},
        {stored, QStringLiteral("Correct Horse  "), true}, // trailing blanks never counted
        {stored, QStringLiteral("correct horse"), false},  // letter case does
        {stored, QStringLiteral(" Correct Horse"), false},
        {stored, QString(), false},
        {QString(), QString(), true}, // no password: an empty entry
        {QString(), QStringLiteral("  "), true},
        {QString(), QStringLiteral("x"), false},
        {QStringLiteral("Correct Horse"), QStringLiteral("Correct Horse"), false}, // clear text is no hash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(VerifyPassword(c.stored, c.typed), c.matches);
    }
    // Blanks alone trim to nothing, so hashing them gives the empty value that means no password.
    EXPECT_TRUE(HashPassword(QStringLiteral("   ")).isEmpty());
}

TEST(PasswordHash, WeakerHashesAskToBeReplaced)
{
    EXPECT_FALSE(PasswordNeedsRehash(HashPassword(QStringLiteral("pw"))));
    const QString weak = weakHash("pw");
    EXPECT_TRUE(VerifyPassword(weak, QStringLiteral("pw")));
    EXPECT_TRUE(PasswordNeedsRehash(weak));
    EXPECT_FALSE(PasswordNeedsRehash(QString()));
}

TEST(LogonThrottle, EachFailureDoublesTheWaitUpToHalfAMinute)
{
    // The wait is base times two to the power of failures minus one, capped at 30000: 5 failures
    // at 1000 give 16000, 6 would give 32000 and so stop at 30000, 3 failures at 5 give 20, and no
    // failures or a zero base give no wait.
    struct Case {
        int failures;
        int base;
        int delay;
    } cases[] = {{0, 1000, 0},     {1, 1000, 1000},   {2, 1000, 2000}, {3, 1000, 4000}, {5, 1000, 16000},
                 {6, 1000, 30000}, {60, 1000, 30000}, {3, 5, 20},      {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        EXPECT_EQ(LogonThrottle::delayMs(c.failures, c.base), c.delay);
    }
}

TEST(StatusDateText, WeekdayWithoutPaddingThenMonthDayAndYear)
{
    EXPECT_EQ(StatusDateText(DateTime::fromYmd(2026, 12, 10)), QStringLiteral("Thursday, December 10, 2026"));
    EXPECT_EQ(StatusDateText(DateTime::fromYmd(2026, 12, 13)), QStringLiteral("Sunday, December 13, 2026"));
    EXPECT_EQ(StatusDateText(DateTime::fromYmd(2027, 2, 1)), QStringLiteral("Monday, February 1, 2027"));
    EXPECT_EQ(StatusDateText(DateTime::kNoDate), QString());
}

TEST(DataFileFolders, ChosenThenCommandLineThenSettingWhereTheFolderExists)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    const QString setting = dir.filePath(QStringLiteral("setting"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    QDir().mkpath(setting);
    const QString missing = dir.filePath(QStringLiteral("missing"));

    // Each candidate is used only if its folder exists, in the order chosen, command line,
    // setting; when none exists the setting is returned anyway. The answer always ends in one
    // slash and backslashes become slashes, so b, b/ and b written with backslashes all give b/.
    struct Case {
        QString chosen, line, setting, expected;
    } cases[] = {
        {a, b, setting, a + QLatin1Char('/')},
        {{}, b, setting, b + QLatin1Char('/')},
        {{}, {}, setting, setting + QLatin1Char('/')},
        {missing, b, setting, setting + QLatin1Char('/')}, // a missing choice gives way to the setting
        {{}, missing, setting, setting + QLatin1Char('/')},
        {{}, missing, missing, missing + QLatin1Char('/')}, // kept as it is when that is missing too
        {{}, b + QLatin1Char('/'), setting, b + QLatin1Char('/')},
        {{}, QString(b).replace(QLatin1Char('/'), QLatin1Char('\\')), setting, b + QLatin1Char('/')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.chosen + QLatin1Char('|') + c.line).toStdString());
        EXPECT_EQ(ResolveDataFileFolder(c.chosen, c.line, c.setting), c.expected);
    }
}

TEST(ProgramErrorTexts, OneEntryPerNumberWithTheSupportLineWhereItBelongs)
{
    const std::vector<AppErrorClass::ErrorEntry> entries = ProgramErrorTexts();
    std::set<int> numbers;
    for (const auto& e : entries)
        numbers.insert(e.Id);
    // 52 entries with 52 distinct numbers from 1 to 53 means no number repeats and exactly one
    // number in that range, 32, is absent.
    EXPECT_EQ(entries.size(), 52u);
    EXPECT_EQ(numbers.size(), 52u);
    EXPECT_EQ(numbers.count(32), 0u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 53);

    AppErrorClass errors;
    errors.AddErrors(entries);
    errors.AddErrors(entries); // installing again changes nothing
    const QString support = QStringLiteral("|If this problem persists, please conact Zarn support.|Details : ");

    PromptMessage m = errors.messageFor(15);
    EXPECT_EQ(m.title, QStringLiteral("Duplicate Key Error"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Adding this record creates a duplicate entry for the key: ")));
    EXPECT_TRUE(m.text.contains(support));
    // Errors 21, 39 and 40 carry the support line in their title instead of their text.
    for (int inTitle : {21, 39, 40}) {
        SCOPED_TRACE(inTitle);
        m = errors.messageFor(inTitle);
        EXPECT_TRUE(m.title.contains(support));
        EXPECT_FALSE(m.text.contains(support));
    }
    // The message names the file by its display name, Day Book, not by the name WorkItem passed to
    // SetFile.
    errors.SetFile(QStringLiteral("WorkItem"));
    m = errors.messageFor(4);
    EXPECT_TRUE(
        m.text.startsWith(QStringLiteral("An error was experienced during the creation of a record.|File: Day Book|")));
    EXPECT_TRUE(errors.messageFor(8).text.contains(QStringLiteral("Ctrl+Backspace")));
    EXPECT_FALSE(errors.messageFor(8).text.contains(QStringLiteral("Ditto")));
    EXPECT_EQ(errors.messageFor(11).buttons, Button::Yes | Button::No);
}

class RebuildKeysTest : public testing::Test {
protected:
    TempDataFile data = TempDataFile::withDefaults();
};

TEST_F(RebuildKeysTest, KeysPutOutOfOrderAreRebuilt)
{
    // Rows written by a program that compared names the other way round
    // leave the user-name key out of order, so look-ups by name miss.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(data.path().toUtf8().constData(), &db), SQLITE_OK);
        // A reversed comparison: memcmp is negated over the shared prefix, and when one name is a
        // prefix of the other, the longer sorts first.
        auto reversed = [](void*, int n1, const void* a, int n2, const void* b) {
            const int c = memcmp(a, b, size_t(std::min(n1, n2)));
            return c != 0 ? -c : n2 - n1;
        };
        // Registering it under the program's collation name on this raw connection makes the
        // inserts below lay out the user-name key backwards, while the program later searches it
        // in its own order.
        sqlite3_create_collation(db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, reversed);
        for (const char* name : {"Alice", "Bruce", "Carol", "Derek", "Erin", "Frank", "Grace"}) {
            // USERCODE counts up from 1 as rows go in, and USERID is the name's first letter.
            const QByteArray sql =
                QByteArray("INSERT INTO \"Users\"(\"USERCODE\",\"USERID\",\"UserName\") VALUES((SELECT "
                           "count(*)+1 FROM \"Users\"),'")
                + QByteArray(name).left(1) + "','" + name + "')";
            ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
    }
    // A fresh ThreadContext on each call reads the file as it now is and counts how many of the
    // seven names a look-up by user name finds.
    const auto findable = [&] {
        ThreadContext ctx(data.path());
        int found = 0;
        for (const char* name : {"Alice", "Bruce", "Carol", "Derek", "Erin", "Frank", "Grace"})
            found += test::fetched(ctx.file<Users>(), Users::UsernameKey, {QString::fromLatin1(name)}).has_value();
        return found;
    };
    // Fewer than seven proves the key was damaged before the rebuild, so the later 7 shows that
    // the rebuild repaired it.
    ASSERT_LT(findable(), 7);

    const Status s = RebuildKeys(data.path());
    EXPECT_TRUE(s.isOk()) << s.message.toStdString();
    EXPECT_EQ(findable(), 7);
}

TEST_F(RebuildKeysTest, ASoundFileIsCheckedAndOtherFilesAreLeftAlone)
{
    EXPECT_TRUE(RebuildKeys(data.path()).isOk());

    const QString other = data.folder() + QStringLiteral("other.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const Status s = RebuildKeys(other);
    EXPECT_EQ(s.code, Status::Code::IoError);
    EXPECT_TRUE(s.message.contains(QStringLiteral("is not a Zarn data file")));
    db = nullptr;
    sqlite3_open(other.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &st, nullptr);
    sqlite3_step(st);
    // The only schema row is table t, so RebuildKeys refused the foreign file without creating its
    // own tables in it.
    EXPECT_EQ(sqlite3_column_int(st, 0), 1); // no tables were added to it
    sqlite3_finalize(st);
    sqlite3_close(db);

    EXPECT_FALSE(RebuildKeys(data.folder() + QStringLiteral("none.ZRN")).isOk());
}

} // namespace
} // namespace zarn::test
