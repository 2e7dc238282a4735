/*
 * Builds practices with PracticeMaker, opens them through ThreadContext, and checks what the made
 * data file holds. The checks cover row counts per table, priced work and matter totals, GST
 * types, reproducibility by seed, a date range ending on a chosen today, balances of the books,
 * and refusal to overwrite a file. Most tests build into a QTemporaryDir or use
 * TempDataFile::practice, then read rows with the rowsOf, allRows and counted helpers.
 */
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "costing/pricing/TimeEntryPrice.h"
#include "datafile/OpenCloseDataFile.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {

namespace {

// What a practice is, in brief: each matter's name and totals.
std::map<int32_t, QString> digest(const QString& path)
{
    ThreadContext ctx(path);
    std::map<int32_t, QString> out;
    // Keyed by JobCode, so two practices compare equal under std::map equality exactly when the
    // same codes carry the same name and totals.
    for (const Matter& m : test::rowsOf(ctx.file<Matter>(), Matter::CodeKey))
        out[m.JobCode] =
            m.Matter + QLatin1Char('|') + m.TotalValue.toText() + QLatin1Char('|') + m.UNBILLEDVALUE.toText();
    return out;
}

} // namespace

TEST(PracticeMakerTest, TinyPracticeHoldsWhatItWasAskedFor)
{
    const TempDataFile f = TempDataFile::practice(TempDataFile::Size::Tiny);
    ThreadContext ctx(f.path());
    // The tiny size asks for 5 matters and 20 contacts, and these counts must come back exactly.
    EXPECT_EQ(test::counted(ctx.file<Matter>()), 5);
    EXPECT_EQ(test::counted(ctx.file<Contact>()), 20);
    // The work asked for, and the disbursements its matter expenses paid.
    const int64_t paid = test::counted(ctx.file<Expenditure>(), Filter::ne(QStringLiteral("WORKITEMCODE"), 0));
    EXPECT_GT(paid, 0);
    // Work items are the 50 asked for plus one for each expenditure linked to a work item.
    EXPECT_EQ(test::counted(ctx.file<WorkItems>()), 50 + paid);
    EXPECT_EQ(test::counted(ctx.file<Appointment>()), 15);
    EXPECT_EQ(test::counted(ctx.file<Tasks>()), 10);
    EXPECT_EQ(test::counted(ctx.file<Documents>()), 15);
    EXPECT_GE(test::counted(ctx.file<MatterContact>()), 5);
    EXPECT_EQ(test::counted(ctx.file<Account>()), 69);
    EXPECT_EQ(test::counted(ctx.file<Users>()), 1);
    // There is exactly one System row, and it carries a barrister's name.
    const std::vector<System> sys = test::rowsOf(ctx.file<System>(), System::BarristerKey);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_FALSE(sys.front().BARRISTERSNAME.isEmpty());
}

TEST(PracticeMakerTest, TasksAsAskedSomeOpenOnesWithReminders)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Tasks.ZRN"));
    // Enough matters that some are still open.
    PracticeSize size{40, 80, 40, 40};
    // A task count that is not a round number, so the test sees that exactly the number asked for
    // is made.
    size.tasks = 203;
    PracticeMaker maker(size);
    // A fixed today makes the 60-day reminder window below a known range.
    maker.setToday(PracticeMaker::fixedToday());
    ASSERT_TRUE(maker.build(path).isOk());
    ThreadContext ctx(path);
    const std::vector<Tasks> tasks = test::rowsOf(ctx.file<Tasks>(), Tasks::TaskKey);
    EXPECT_EQ(tasks.size(), 203u);
    int reminding = 0;
    for (const Tasks& t : tasks) {
        if (t.REMINDER == 0)
            continue;
        ++reminding;
        EXPECT_NE(t.Status, "Completed");
        EXPECT_NE(t.REMINDERTIME, 0);
        // A reminder may fall up to 60 days either side of today.
        EXPECT_LE(std::abs(t.REMINDERDATE - PracticeMaker::fixedToday()), 60);
    }
    EXPECT_GT(reminding, 0);
}

TEST(PracticeMakerTest, WorkIsPricedAndMatterTotalsAddUp)
{
    const TempDataFile f = TempDataFile::practice(TempDataFile::Size::Tiny);
    ThreadContext ctx(f.path());
    for (const Matter& m : test::rowsOf(ctx.file<Matter>(), Matter::CodeKey)) {
        SCOPED_TRACE(m.Matter.toStdString());
        Decimal total(0, 2);
        for (const WorkItems& w : test::rowsOf(ctx.file<WorkItems>(), WorkItems::MatterDateKey, {m.JobCode})) {
            EXPECT_GT(w.Price, Decimal(0, 2));
            EXPECT_EQ(w.Price + w.GST, w.PriceIncGST);
            // Nothing has been invoiced yet, which is why the invoiced and received totals below
            // are zero.
            EXPECT_EQ(w.InvoiceCode, 0);
            // A matter of GSTType 2 adds the price without GST. The exception is an item of type 2
            // when the matter on-charges disbursement GST, which adds the price with GST.
            const bool withGST = m.GSTType != 2 || (w.ItemType == 2 && m.ONCHARGEDISBURSEMENTGST);
            total += withGST ? w.PriceIncGST : w.Price;
        }
        EXPECT_EQ(m.TotalValue, total);
        EXPECT_EQ(m.InvoicedValue, Decimal(0, 2));
        EXPECT_EQ(m.ReceivedValue, Decimal(0, 2));
    }
}

TEST(PracticeMakerTest, ContactsAreAsAskedAndMattersComeInEveryGstType)
{
    QTemporaryDir dir;
    const struct {
        PracticeSize size;
        int64_t contacts;
    } cases[] = {{{0, 0, 0}, 0}, {{0, 1, 0}, 1}, {{30, 40, 120}, 40}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.contacts);
        QString path = dir.filePath(QStringLiteral("p%1.ZRN").arg(++n));
        ASSERT_TRUE(PracticeMaker(c.size).build(path));
        ThreadContext ctx(path);
        EXPECT_EQ(test::counted(ctx.file<Contact>()), c.contacts);
        std::set<int> types;
        for (const Matter& m : test::rowsOf(ctx.file<Matter>(), Matter::CodeKey))
            types.insert(m.GSTType);
        // The GST-type check applies only when matters exist. The 30-matter case must show all
        // three types.
        if (c.size.matters > 0) {
            EXPECT_EQ(types, (std::set<int>{GST::Exclusive, GST::Inclusive, GST::Free}));
        }
    }
}

TEST(PracticeMakerTest, SameSeedMakesTheSamePracticeAndAnotherSeedAnother)
{
    QTemporaryDir dir;
    QString a = dir.filePath(QStringLiteral("a.ZRN"));
    QString b = dir.filePath(QStringLiteral("b.ZRN"));
    QString c = dir.filePath(QStringLiteral("c.ZRN"));
    ASSERT_TRUE(PracticeMaker(PracticeSize::tiny()).build(a));
    ASSERT_TRUE(PracticeMaker(PracticeSize::tiny()).build(b));
    // Only the seed differs from the two builds before it (7 here, against the default).
    ASSERT_TRUE(PracticeMaker(PracticeSize::tiny(), 7).build(c));
    EXPECT_EQ(digest(a), digest(b));
    EXPECT_NE(digest(a), digest(c));
}

// The ten years end on the practice's today, the day it is made unless it
// is given one: nothing is dated after it or more than ten years before, and
// the last month holds the practice's own money movements (the "Last 30
// days" of the day book and the money windows).
TEST(PracticeMakerTest, TheTenYearsEndOnThePracticesToday)
{
    struct Case {
        const char* name;
        int32_t today; // 0: not given
    } cases[] = {
        {"the fixed day of tests", PracticeMaker::fixedToday()},
        {"a day in March", DateTime::fromYmd(2026, 3, 15)},
        {"a leap day", DateTime::fromYmd(2028, 2, 29)},
        {"not given: the day it is made", 0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dir.filePath(QStringLiteral("%1.ZRN").arg(c.name));
        PracticeMaker maker(PracticeSize::tiny());
        maker.setToday(c.today);
        ASSERT_TRUE(maker.build(path));
        const int32_t today = c.today ? c.today : DateTime::today();
        const DateTime::Ymd t = DateTime::toYmd(today);
        // Ten years back, the day after. A leap day is moved to the 28th because the year ten
        // earlier may not be a leap year, so 2028-02-29 gives 2018-02-28 + 1 = 2018-03-01.
        const int32_t first = DateTime::fromYmd(t.year - 10, t.month, t.month == 2 && t.day == 29 ? 28 : t.day) + 1;

        ThreadContext ctx(path);
        std::vector<int32_t> money;
        for (const Journal& j : test::allRows(ctx.file<Journal>()))
            money.push_back(j.Date);
        for (const Income& i : test::allRows(ctx.file<Income>()))
            money.push_back(i.IncomeDate);
        for (const Expenditure& e : test::allRows(ctx.file<Expenditure>()))
            money.push_back(e.Date);
        // The range check covers the money dates and also work, matter and invoice dates. The
        // checks on the last month and the first month use money dates only.
        std::vector<int32_t> dates = money;
        for (const WorkItems& w : test::allRows(ctx.file<WorkItems>()))
            dates.push_back(w.ItemDate);
        for (const Matter& m : test::allRows(ctx.file<Matter>()))
            dates.push_back(m.Date);
        for (const Invoice& i : test::allRows(ctx.file<Invoice>()))
            dates.push_back(i.InvoiceDate);
        ASSERT_FALSE(money.empty());
        EXPECT_GE(*std::min_element(dates.begin(), dates.end()), first);
        EXPECT_LE(*std::max_element(dates.begin(), dates.end()), today);
        // More than two money movements fall within the 30 days ending today.
        EXPECT_GT(std::count_if(money.begin(), money.end(), [&](int32_t d) { return d > today - 30; }), 2);
        // The first money movement falls within the first 30 days of the ten years.
        EXPECT_LT(*std::min_element(money.begin(), money.end()), first + 30) << "the money starts with the years";
    }
}

TEST(PracticeMakerTest, MadePracticeOpensWithoutAQuestion)
{
    const TempDataFile f = TempDataFile::practice(TempDataFile::Size::Tiny);
    // Points the file-history table at a file in the temporary folder, beside the made practice.
    SetTableLocation(FileHistory::table(), f.folder() + QStringLiteral("History.dat"));
    // Opening with 1 must succeed and ask nothing. The call with 0 afterwards closes the file
    // again.
    EXPECT_EQ(OpenCloseDataFile(1, f.path()), 1);
    EXPECT_TRUE(prompts().messages().empty());
    OpenCloseDataFile(0, {});
}

TEST(PracticeMakerTest, AnExistingFileIsNeverReplaced)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Taken.ZRN"));
    QFile taken(path);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    PracticeMaker maker(PracticeSize::tiny());
    // build fails when the path already exists, and the file's bytes stay "mine".
    EXPECT_FALSE(maker.build(path));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("mine"));
}

// Books a bookkeeper would recognise: every asset in debit (or nil), every
// liability in credit (or nil), and each matter's instructing solicitor one
// of the people of the matter's own firm.
TEST(PracticeMakerTest, AssetsHoldDebitsLiabilitiesCreditsAndSolicitorsTheirMattersFirm)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("books.ZRN"));
    ASSERT_TRUE(PracticeMaker(PracticeSize{40, 150, 800}).build(path));
    ThreadContext ctx(path);
    // Each account's sum is debits less credits, so a positive sum is a debit balance.
    std::map<int32_t, Decimal> debit; // debits less credits, by account
    for (const JournalItem& i : test::rowsOf(ctx.file<JournalItem>(), JournalItem::JournalItemKey)) {
        // try_emplace starts an account at zero the first time it is seen.
        auto [at, added] = debit.try_emplace(i.AccountCode, Decimal(0, 2));
        at->second += i.DebitCredit == QLatin1String("DR") ? i.Amount : Decimal(0, 2) - i.Amount;
    }
    int checked = 0;
    for (const Account& a : test::rowsOf(ctx.file<Account>(), Account::AccountKey)) {
        const auto it = debit.find(a.AccountCode);
        if (it == debit.end())
            continue;
        const QString name = a.AccountClass + QLatin1Char('-') + a.AccountNumber + QLatin1Char(' ') + a.AccountName;
        // Class 1 accounts are the assets, which must be in debit or nil. Class 2 accounts are the
        // liabilities, which must be in credit or nil. Accounts with no journal items are skipped.
        if (a.AccountClass == QLatin1String("1")) {
            EXPECT_GE(it->second.sign(), 0) << name.toStdString() << " is in credit " << it->second.toText().toStdString();
            ++checked;
        } else if (a.AccountClass == QLatin1String("2")) {
            EXPECT_LE(it->second.sign(), 0) << name.toStdString() << " is in debit " << it->second.toText().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);

    // Maps each contact to the company contact it belongs to, so a person's firm can be compared
    // with the matter's firm.
    std::map<int32_t, int32_t> firmOf;
    for (const Contact& c : test::rowsOf(ctx.file<Contact>(), Contact::CodeKey))
        firmOf[c.ContactCode] = c.CompanyContactCode;
    int instructed = 0;
    for (const MatterContact& mc : test::rowsOf(ctx.file<MatterContact>(), MatterContact::PersonMatterKey)) {
        // Only type 0 links are checked as the instructing solicitor.
        if (mc.Type != 0)
            continue;
        std::optional<Matter> m;
        ASSERT_TRUE(ctx.file<Matter>().fetch(m, Matter::CodeKey, {mc.JobCode}));
        ASSERT_TRUE(m);
        // operator[] yields 0 for a person not in the map, which then has to match the matter's
        // FirmCode.
        EXPECT_EQ(firmOf[mc.PERSONCODE], m->FirmCode) << m->ShortName.toStdString();
        ++instructed;
    }
    EXPECT_GT(instructed, 20);
}

} // namespace zarn::test
