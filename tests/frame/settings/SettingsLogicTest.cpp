/*
 * Tests the non-window rules behind the settings screens. It covers how the backup places pack
 * into a digit string, and how system settings are read, saved and rolled back across the data
 * file, the settings file and the secrets store. It also covers the country table, the tax and
 * date example texts, the mapping between rights bits and tick boxes, password-change checks, tip
 * order, the toolbox clock and the navigation buttons. Tests that touch files use the SettingsTest
 * environment; pure functions use plain TEST. Case tables use SCOPED_TRACE, so a failure names its
 * input.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Tips.h"
#include "frame/PasswordHash.h"
#include "frame/settings/CountryQueue.h"
#include "frame/settings/NavigationRules.h"
#include "frame/settings/PasswordChange.h"
#include "frame/settings/SaveSystemSettings.h"
#include "frame/settings/TipSequence.h"
#include "frame/settings/UserRights.h"
#include "framework/net/SmtpPassword.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "tests/frame/settings/SettingsFixture.h"

namespace zarn::test {
namespace {

int32_t element(const AccessRights& r, Area a)
{
    // areaElement counts from 1, the rights array from 0.
    return r[std::size_t(*areaElement(a) - 1)];
}

// --- settings of "zarn.ini" ---------------------------------------------------------------

TEST(BackupWhere, DigitsFollowTheBoxesInTheirOwnOrder)
{
    // Each digit 0 to 3 ticks one box, so the order of digits in the stored text is lost. "31"
    // ticks other folder and e-mail and is written back in ascending order as "13"; "3210" comes
    // back as "0123".
    struct Case {
        const char* stored;
        std::array<bool, 4> boxes; // same folder, other folder, CD, e-mail
        const char* written;
    };
    const Case cases[] = {
        {"03", {true, false, false, true}, "03"},   {"31", {false, true, false, true}, "13"},
        {"", {false, false, false, false}, ""},     {"0", {true, false, false, false}, "0"},
        {"3210", {true, true, true, true}, "0123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SystemSettings s;
        readBackupWhere(QLatin1String(c.stored), s);
        // The four flags are compared in the box order of the case table.
        EXPECT_EQ((std::array<bool, 4>{s.BACKUPDATADIR, s.BACKUPOTHERDIR, s.BACKUPCDDIR, s.BACKUPEMAIL}), c.boxes);
        EXPECT_EQ(backupWhereText(s), QLatin1String(c.written));
    }
}

class SystemSettingsTest : public SettingsTest {};

TEST_F(SystemSettingsTest, MissingSettingsReadAsTheirDefaults)
{
    UtilityClass u;
    u.Init();
    const QString program = m_dir.path() + QStringLiteral("/");
    const SystemSettings s = ReadSystemSettings(u, program);
    EXPECT_TRUE(s.BACKUPONEXIT);
    EXPECT_TRUE(s.BACKUPDATADIR);
    EXPECT_FALSE(s.BACKUPEMAIL);
    EXPECT_EQ(s.SMTPPORT, 25);
    EXPECT_EQ(s.diaryColours,
              (std::array<int32_t, 7>{15178884, 15198166, 8165599, 12706021, 7596031, 13029029, 16229830}));
    EXPECT_EQ(s.TIMEINCREMENT, 30);
    EXPECT_EQ(s.QUANTITYTYPE, QStringLiteral("X"));
    EXPECT_EQ(s.WALLPAPERSTATE, QStringLiteral("Tile"));
    EXPECT_EQ(s.USEWALLPAPER, QStringLiteral("Default"));
    EXPECT_EQ(s.BACKGROUND, -1);
    // Both folders are the given program folder with a name appended, which is why it must end in
    // a slash.
    EXPECT_EQ(s.TEMPLATEDIRECTORY, program + QStringLiteral("Templates/"));
    EXPECT_EQ(s.LETTERDIRECTORY, program + QStringLiteral("Documents/"));
}

TEST_F(SystemSettingsTest, SavingWritesEveryStoreAndKeepsThePasswordOutOfTheSettingsFile)
{
    ThreadContext ctx;
    UtilityClass u;
    u.Init();
    SystemSettingsChanges c;
    // before is the row as read and record is the one to write; both are needed to update the
    // stored row.
    c.before = systemRecord();
    c.record = c.before;
    c.record.BARRISTERSNAME = QStringLiteral("Jane Citizen");
    c.historyBefore = historyEntry();
    // Dereferenced without a check because SetUp's openFile inserted the entry.
    c.history = *c.historyBefore;
    c.history.DESCRIPTION = QStringLiteral("Chambers");
    c.settings.SMTPSERVER = QStringLiteral("mail.example.org");
    c.settings.BACKUPEMAIL = true;
    c.smtpPassword = QStringLiteral("s3cret pass");
    ASSERT_TRUE(SaveSystemSettings(ctx, u, c).isOk());

    EXPECT_EQ(systemRecord().BARRISTERSNAME, QStringLiteral("Jane Citizen"));
    EXPECT_EQ(historyEntry()->DESCRIPTION, QStringLiteral("Chambers"));
    EXPECT_EQ(setting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer")),
              QStringLiteral("mail.example.org"));
    // "03" means the default-constructed settings already tick the same-folder box (digit 0), and
    // e-mail (digit 3) was set above.
    EXPECT_EQ(setting(QStringLiteral("Config"), QStringLiteral("BackUpWhere")), QStringLiteral("03"));
    EXPECT_EQ(smtpPassword(QStringLiteral("BackUpSMTPPassword")), QStringLiteral("s3cret pass"));
    QFile ini(paths::iniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The plain password must not appear anywhere in the settings file's text.
    EXPECT_FALSE(ini.readAll().contains("s3cret"));
    // Neither group nor others may read the secrets file.
    EXPECT_EQ(QFile::permissions(paths::secretsFile()) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(SystemSettingsTest, AFailedWriteLeavesEveryStoreAsItWas)
{
    // Seeds known old values in the settings file and the secrets store, so a rollback can be told
    // apart from a write that was never made.
    putSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QStringLiteral("old.example.org"));
    ASSERT_TRUE(setSmtpPassword(QStringLiteral("BackUpSMTPPassword"), QStringLiteral("old")));
    const System before = systemRecord();
    const FileHistory historyAsRead = *historyEntry();
    {
        // Another window changes the history entry after the form read it.
        ThreadContext other;
        FileHistory moved = historyAsRead;
        moved.DESCRIPTION = QStringLiteral("Changed elsewhere");
        // After this, historyAsRead no longer matches the stored row, so the history update in the
        // save below starts from a stale row.
        ASSERT_TRUE(other.file<FileHistory>().update(historyAsRead, moved).isOk());
    }

    ThreadContext ctx;
    UtilityClass u;
    u.Init();
    SystemSettingsChanges c;
    c.before = before;
    c.record = before;
    c.record.BARRISTERSNAME = QStringLiteral("Jane Citizen");
    c.historyBefore = historyAsRead;
    c.history = historyAsRead;
    c.history.DESCRIPTION = QStringLiteral("Mine");
    c.settings.SMTPSERVER = QStringLiteral("new.example.org");
    c.smtpPassword = QStringLiteral("new");
    // A failing save is the point of this test; every store is then read back to check that no new
    // value was kept.
    EXPECT_FALSE(SaveSystemSettings(ctx, u, c).isOk());

    EXPECT_EQ(systemRecord().BARRISTERSNAME, before.BARRISTERSNAME);
    // The other context's change survives; the save does not overwrite it.
    EXPECT_EQ(historyEntry()->DESCRIPTION, QStringLiteral("Changed elsewhere"));
    EXPECT_EQ(setting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer")), QStringLiteral("old.example.org"));
    // A setting that was missing reads as its default again.
    EXPECT_EQ(setting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"), QStringLiteral("25")),
              QStringLiteral("25"));
    EXPECT_EQ(smtpPassword(QStringLiteral("BackUpSMTPPassword")), QStringLiteral("old"));
}

// --- regional settings ---------------------------------------------------------------------

TEST(CountryQueue, HoldsTheFiftyNineCountriesInTheirFixedOrder)
{
    std::vector<CountryQueueRow> q;
    FillCountryQueue(q);
    // Exactly 59 rows. Only the sampled countries are checked field by field.
    ASSERT_EQ(q.size(), 59u);
    struct Case {
        const char* country;
        // The rate in hundredths: 1750 becomes Decimal(1750, 2), that is 17.50.
        int64_t hundredths;
        const char* tax;
        QString currency;
    };
    const Case cases[] = {
        {"Australia", 1000, "GST", QStringLiteral("$")},           {"United States", 0, "Tax", QStringLiteral("$")},
        {"United Kingdom", 1750, "VAT", QStringLiteral("\u00a3")}, {"Kazakhstan", 1500, "VAT", QString()},
        {"Japan", 500, "VAT", QStringLiteral("\u00a5")},           {"France", 1960, "VAT", QStringLiteral("\u20ac")},
        {"Venezuela", 1600, "VAT", QStringLiteral("B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        const auto it = std::find_if(q.begin(), q.end(),
                                     [&](const CountryQueueRow& r) { return r.COUNTRY == QLatin1String(c.country); });
        ASSERT_NE(it, q.end());
        EXPECT_EQ(it->TAXRATE, Decimal(c.hundredths, 2));
        EXPECT_EQ(it->TAXTYPE, QLatin1String(c.tax));
        EXPECT_EQ(it->CURRENCY, c.currency);
        // Every sampled row has the same language.
        EXPECT_EQ(it->LANGUAGE, QStringLiteral("English"));
    }
    EXPECT_EQ(q.front().COUNTRY, QStringLiteral("Australia"));
    EXPECT_EQ(q.back().COUNTRY, QStringLiteral("Venezuela"));
    const auto at = [&](const char* name) {
        return std::find_if(q.begin(), q.end(),
                            [&](const CountryQueueRow& r) { return r.COUNTRY == QLatin1String(name); });
    };
    // Poland directly follows Portugal, so the order is fixed and not alphabetical.
    EXPECT_EQ(at("Portugal") + 1, at("Poland"));
}

TEST(TaxExplanation, ShowsTheAmountsWithTheTranslatorsSymbolAndKeepsTheWordsGst)
{
    struct Case {
        int64_t rate;
        const char* tax;
        QString symbol;
        QString text;
    };
    // Worked values: a rate of 1000 is 10.00, and 10.00 of 100.00 plus 100.00 is 110.00; 1250
    // gives 12.50 and 112.50. In the third case "GST" is translated to VAT, yet the text keeps
    // "Ex-GST" and "GST"; only the symbol follows the translator.
    const Case cases[] = {
        {1000, "GST", QStringLiteral("$"), QStringLiteral("Eg : $100.00 Ex-GST + $10.00 GST = $110.00")},
        {1250, "GST", QStringLiteral("$"), QStringLiteral("Eg : $100.00 Ex-GST + $12.50 GST = $112.50")},
        {1750, "VAT", QStringLiteral("\u00a3"),
         QStringLiteral("Eg : \u00a3100.00 Ex-GST + \u00a317.50 GST = \u00a3117.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        CurrencyTranslatorClass t;
        t.AddTranslation(QStringLiteral("GST"), QLatin1String(c.tax));
        t.CurrencySymbol = c.symbol;
        EXPECT_EQ(taxExplanationText(Decimal(c.rate, 2), t), c.text);
    }
}

TEST(DateExample, NamesTheYearAndShowsTheDateAsDatesShow)
{
    // Only the year is passed in; the day and month in the text are fixed.
    EXPECT_EQ(dateExampleText(2026), QStringLiteral("In Zarn March 28th, 2026 will be displayed as 28/03/2026."));
}

// --- rights ----------------------------------------------------------------------------------

TEST(UserRights, ANewUserSavedUntouchedGetsEachAreasBoxSum)
{
    // Loading a new user's rights into boxes and saving them unchanged gives, for each area, the
    // sum of the bits that have a box. Users gets 0.
    const AccessRights r = SaveUserRights(newUserRights(), LoadUserRights(newUserRights()));
    const std::pair<Area, int32_t> sums[] = {
        {Area::SystemSetup, 1},      {Area::SnapShot, 1},
        {Area::Matters, 639},        {Area::TimeCosting, 575},
        {Area::Estimates, 63},       {Area::Tasks, 63},
        {Area::Invoices, 4863},      {Area::ReceiveMoney, 255},
        {Area::Contacts, 127},       {Area::Letters, 4095},
        {Area::ChartOfAccounts, 15}, {Area::AccountReconciliation, 1},
        {Area::ShowTAccount, 1},     {Area::CloseYearAccounts, 1},
        {Area::ExportAccounts, 1},   {Area::GeneralJournal, 15},
        {Area::SpendMoney, 63},      {Area::Reports, 1023},
        {Area::Diary, 15},           {Area::Users, 0},
        {Area::Chronology, 63},      {Area::Topics, 63},
        {Area::Authorities, 63},
    };
    for (const auto& [area, sum] : sums) {
        SCOPED_TRACE(areaName(area).toStdString());
        EXPECT_EQ(element(r, area), sum);
    }
    // These 1-based elements belong to no area, so the round trip leaves them at kAllRights, as
    // newUserRights set them.
    for (int unused : {5, 8, 11, 21, 28, 33, 40})
        EXPECT_EQ(r[std::size_t(unused - 1)], kAllRights) << unused;
    // There are 123 boxes across all areas.
    EXPECT_EQ(rightBoxes().size(), 123u);
}

TEST(UserRights, BoxesFollowTheBitsBothWays)
{
    AccessRights r{};
    // 512 and 2 have boxes but 1024 does not, so loading ticks two Matters boxes and saving keeps
    // 512 + 2 = 514.
    r[std::size_t(*areaElement(Area::Matters) - 1)] = 512 | 2 | 1024; // 1024 has no box
    // 256 + 2048 = 2304. Both bits have boxes, so the value survives whole.
    r[std::size_t(*areaElement(Area::Letters) - 1)] = 256 | 2048;
    // Element 4 is the fifth element, which belongs to no area. It must pass through unchanged.
    r[4] = 77; // an element of no area
    std::vector<bool> ticked = LoadUserRights(r);
    const auto tickedCaptions = [&](const std::vector<bool>& t) {
        QStringList out;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i])
                out << rightBoxes()[i].group + QLatin1Char(':') + rightBoxes()[i].caption;
        return out;
    };
    // The Letters bits appear under the Email group, so a box's group caption need not match its
    // area's name.
    EXPECT_EQ(tickedCaptions(ticked),
              (QStringList{QStringLiteral("Matters:Create"), QStringLiteral("Matters:Financial Summary"),
                           QStringLiteral("Email:Generate"), QStringLiteral("Email:Delete")}));
    AccessRights back = SaveUserRights(r, ticked);
    EXPECT_EQ(element(back, Area::Matters), 514); // the bit without a box is gone
    EXPECT_EQ(element(back, Area::Letters), 2304);
    EXPECT_EQ(back[4], 77);

    // Unticking "Access" of an area leaves its other bits.
    ticked = LoadUserRights(allRights());
    for (std::size_t i = 0; i < rightBoxes().size(); ++i)
        if (rightBoxes()[i].area == Area::Invoices && rightBoxes()[i].bit == Right::Access)
            ticked[i] = false;
    // With every right set, the Invoices boxes save back to 4863. Unticking Access clears only its
    // bit, giving 4862.
    EXPECT_EQ(element(SaveUserRights(allRights(), ticked), Area::Invoices), 4862);
}

class FinancialSummaryTest : public SettingsTest {};

TEST_F(FinancialSummaryTest, FollowsTheMattersFinancialSummaryRight)
{
    // Each signOn replaces the current user, so each check sees only the rights just given.
    signOn(QStringLiteral("Clerk"), onlyRights({{Area::Matters, Right::Access}}));
    EXPECT_FALSE(MayShowFinancialSummary());
    signOn(QStringLiteral("Partner"), onlyRights({{Area::Matters, Right::Access | kFinancialSummaryRight}}));
    EXPECT_TRUE(MayShowFinancialSummary());
}

// --- passwords ------------------------------------------------------------------------------

TEST(PasswordChange, ChecksTheOldPasswordThroughTheHashAndTheConfirmation)
{
    const QString stored = HashPassword(QStringLiteral("Old Pass"));
    struct Case {
        const char* old;
        const char* fresh;
        const char* confirm;
        PasswordChangeCheck result;
    };
    // Case matters in the old password, so "old pass" is WrongPassword. A confirmation that
    // differs in case or text is Mismatch. Trailing spaces on the old password and on the
    // confirmation still compare equal. An empty new password with an empty confirmation is
    // Accepted.
    const Case cases[] = {
        {"old pass", "new", "new", PasswordChangeCheck::WrongPassword},
        {"Old Pass", "new", "New", PasswordChangeCheck::Mismatch},
        {"Old Pass", "new", "new x", PasswordChangeCheck::Mismatch},
        {"Old Pass  ", "new", "new   ", PasswordChangeCheck::Accepted},
        {"Old Pass", "", "", PasswordChangeCheck::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old + std::string("/") + c.fresh + "/" + c.confirm);
        EXPECT_EQ(CheckPasswordChange(stored, QLatin1String(c.old), QLatin1String(c.fresh), QLatin1String(c.confirm)),
                  c.result);
    }
    // With no stored hash, an empty old password is accepted, and any non-empty guess is
    // WrongPassword.
    EXPECT_EQ(CheckPasswordChange({}, {}, QStringLiteral("first"), QStringLiteral("first")),
              PasswordChangeCheck::Accepted);
    EXPECT_EQ(CheckPasswordChange({}, QStringLiteral("guess"), {}, {}), PasswordChangeCheck::WrongPassword);
}

// --- tips --------------------------------------------------------------------------------------

class TipSequenceTest : public SettingsTest {
protected:
    // Inserts one tip per code, each named "Tip n", into the test folder's Tips table.
    void addTips(std::initializer_list<int32_t> codes)
    {
        ThreadContext ctx;
        for (int32_t code : codes) {
            Tips t = ctx.file<Tips>().prime();
            t.TIPCODE = code;
            t.NAME = QStringLiteral("Tip %1").arg(code);
            ASSERT_TRUE(ctx.file<Tips>().insert(t).isOk());
        }
    }
};

TEST_F(TipSequenceTest, GoesOnFromTheLastTipAndWrapsToTheLowestCode)
{
    addTips({1, 2, 5});
    ThreadContext ctx;
    // Pairs are (last tip shown, tip expected). From an existing code it moves to the next higher
    // one and wraps after the highest, so 5 gives 1. A last code that does not exist, such as 0, 3
    // or 9, starts again at the lowest, 1.
    const std::pair<int32_t, int32_t> first[] = {{0, 1}, {1, 2}, {2, 5}, {5, 1}, {3, 1}, {9, 1}};
    for (const auto& [last, shown] : first)
        EXPECT_EQ(FirstTip(ctx, last).TIPCODE, shown) << "last tip " << last;
    // NextTip steps the same way from the tip on screen, wrapping from 5 to 1.
    const std::pair<int32_t, int32_t> next[] = {{1, 2}, {2, 5}, {5, 1}};
    for (const auto& [current, shown] : next)
        EXPECT_EQ(NextTip(ctx, current).TIPCODE, shown) << "after " << current;
}

TEST_F(TipSequenceTest, AnEmptyTipsFileGivesAnEmptyTip)
{
    ThreadContext ctx;
    // With no tips, FirstTip returns an empty record, and NextTip from that record's code is empty
    // too.
    const Tips t = FirstTip(ctx, 4);
    EXPECT_TRUE(t.NAME.isEmpty());
    EXPECT_EQ(NextTip(ctx, t.TIPCODE).NAME, QString());
}

// --- the toolbox's rules ------------------------------------------------------------------------

TEST(NavigationClock, RemindersWaitForTheBusyFlagAndRefreshEveryTenthTick)
{
    NavigationClock clock;
    clock.start(100000, 0);
    int refreshes = 0;
    // Over the first 59 ticks, appointments refresh on ticks 10, 20, 30, 40 and 50, five times in
    // all. Reminders are never checked and nothing synchronises.
    for (int tick = 1; tick <= 59; ++tick) {
        const auto a = clock.tick(100000 + tick, true, false, 0);
        EXPECT_FALSE(a.checkReminders) << tick;
        EXPECT_FALSE(a.startAutoSync);
        refreshes += a.refreshAppointments;
    }
    EXPECT_EQ(refreshes, 5);
    // The reminder check due on the 60th tick is held while the third argument is true. It fires
    // on the first tick where that argument is false.
    EXPECT_FALSE(clock.tick(100060, true, true, 0).checkReminders); // 60th tick, busy
    EXPECT_FALSE(clock.tick(100061, true, true, 0).checkReminders);
    EXPECT_TRUE(clock.tick(100062, true, false, 0).checkReminders); // first tick after
    EXPECT_EQ(clock.reminderCount(), 0);
    // With the second argument false, the next tick does not check reminders, and the count stays
    // at zero.
    EXPECT_FALSE(clock.tick(100063, false, false, 0).checkReminders);
    EXPECT_EQ(clock.reminderCount(), 0);
}

TEST(NavigationClock, SynchronisesAMinuteAfterOpeningThenAtItsIntervalAndAcrossMidnight)
{
    // The clock's units per minute, as this test uses them.
    constexpr int32_t minute = 6000;
    NavigationClock clock;
    const int32_t opened = 10 * 60 * minute;
    clock.start(opened, 5);
    // Sync waits until the time is strictly past one minute after opening: opened + minute does
    // not fire, one unit later does.
    EXPECT_FALSE(clock.tick(opened + minute, false, false, 5).startAutoSync);
    EXPECT_TRUE(clock.tick(opened + minute + 1, false, false, 5).startAutoSync);
    EXPECT_FALSE(clock.tick(opened + 6 * minute, false, false, 5).startAutoSync);
    // The last sync was at opened + minute + 1. So opened + 6 minutes is one unit short of the
    // five-minute interval, and + 2 is one unit past it.
    EXPECT_TRUE(clock.tick(opened + 6 * minute + 2, false, false, 5).startAutoSync);

    // Past midnight the clock is small again: the next one waits the interval.
    EXPECT_FALSE(clock.tick(3 * minute, false, false, 5).startAutoSync);
    EXPECT_EQ(clock.lastSync(), 3 * minute);
    EXPECT_TRUE(clock.tick(8 * minute + 1, false, false, 5).startAutoSync);

    NavigationClock manual;
    manual.start(opened, 0);
    // An interval of 0 never synchronises, however long passes.
    EXPECT_FALSE(manual.tick(opened + 1000 * minute, false, false, 0).startAutoSync);
}

TEST(NavigationRules, WindowIconsAndCaptions)
{
    // Lookup is by exact caption. Unknown names and the lowercase "matters" fall back to icon 1,
    // and Users and Contacts share icon 3.
    const std::pair<const char*, int> icons[] = {
        {"Matters", 2},
        {"Users", 3},
        {"Contacts", 3},
        {"Time and Billing", 4},
        {"Day Book", 5},
        {"Tasks - All Matters", 6},
        {"Income", 7},
        {"Authorities - Master List", 8},
        {"Spend Money", 9},
        {"Estimate", 10},
        {"Chronology", 11},
        {"Create Diary Entries", 12},
        {"Manage Emails", 13},
        {"Snap Shot", 14},
        {"Register - All Matters", 15},
        {"Lookups", 1},
        {"matters", 1},
    };
    for (const auto& [name, icon] : icons)
        EXPECT_EQ(windowIcon(QLatin1String(name)), icon) << name;
    EXPECT_EQ(synchroniseAllCaption(0), QStringLiteral("Synchronise All - Manual"));
    EXPECT_EQ(synchroniseAllCaption(5), QStringLiteral("Synchronise All - Every 5 minutes"));
}

class ShowButtonsTest : public SettingsTest {};

TEST_F(ShowButtonsTest, AButtonShowsWhenWantedAndAllowed)
{
    using B = NavigationButton;
    // Contacts is allowed by the rights below but switched off here. Diary is switched on but has
    // no right. The Invoices Create bit adds nothing to the list. Documents and the last button
    // appear without any right given.
    putSetting(QStringLiteral("Navigation"), QStringLiteral("Contacts"), QStringLiteral("0"));
    putSetting(QStringLiteral("Navigation"), QStringLiteral("Diary"), QStringLiteral("1"));
    signOn(QStringLiteral("Clerk"), onlyRights({{Area::Matters, Right::Access},
                                                {Area::Contacts, Right::Access},
                                                {Area::Invoices, Right::Create},
                                                {Area::SnapShot, Right::Access}}));
    UtilityClass u;
    u.Init();
    EXPECT_EQ(ShowButtons(u, GlobalSecurity()), (std::vector<B>{B::Matters, B::Documents, B::SnapShot, B::Outlook}));
}

} // namespace
} // namespace zarn::test
