/*
 * Drives the matter time and billing window, and the pricing code behind it, against a tiny made
 * practice as a user would, then checks both what the window shows and what the files hold.
 * TimeBillingTest binds a fresh data file, thread context and thread manager for each test,
 * registers the time-billing windows over a shown MDI area and signs on a user. Its helpers add
 * matters and work items straight into the files and start the window by name. Prompt answers are
 * queued on prompts() before the step that asks, and the messages shown are compared afterwards.
 * Estimate text and repricing are also tested as plain functions, without the window.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "app/AppWindows.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "billing/timebilling/RecalcTimeEntries.h"
#include "costing/pricing/PricingServices.h"
#include "costing/timecosting/Repricing.h"
#include "dictionary/Schema.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn {
// Lets gtest print a Decimal in failure messages as its text, such as 300.00, rather than as raw
// bytes.
inline void PrintTo(const Decimal& d, std::ostream* os)
{
    *os << d.toText().toStdString();
}
} // namespace zarn

namespace zarn::test {
namespace {

// Turns whole cents into a two-place Decimal: money(30000) is 300.00 and money(150) is 1.50. The
// tests also use it for quantities.
Decimal money(int64_t cents)
{
    return Decimal(cents, 2);
}

// A made practice bound for every context, the time and billing window
// registered over an MDI area, and a user with every right.
class TimeBillingTest : public testing::Test {
protected:
    // Unlike the full application set-up, this binds a tiny made practice and registers only what
    // registerTimeBillingWindows adds. Tests that need another window by name register it
    // themselves.
    void SetUp() override
    {
        // Settings from an earlier run are removed, and the shared services are saved before
        // pricing is installed into them.
        QFile::remove(paths::iniFile());
        m_savedServices = services();
        installPricingServices(services());
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        SetTableNames(true, file->path());
        ctx.emplace();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerTimeBillingWindows(*tm);
        area = std::make_unique<QMdiArea>();
        area->resize(1100, 800);
        area->show();
        tm->setMdiArea(area.get());
        signOn(allRights());
    }
    void TearDown() override
    {
        // The area goes first, with its windows, while the manager and context they use still
        // exist. settle() then runs deferred deletions before those are destroyed.
        area.reset();
        settle();
        tm.reset();
        ctx.reset();
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
        services() = m_savedServices;
    }

    // The rights of an area in the array SetUser takes.
    static int32_t& rightsOf(std::array<int32_t, kAccessRightsElements>& rights, Area area)
    {
        return rights[std::size_t(area) - 1];
    }

    static void signOn(const std::array<int32_t, kAccessRightsElements>& rights)
    {
        // Signs on user 1 with the initials T, which a saved time entry records as its fee earner.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    }

    // A matter of its own (no work yet) with a solicitor of the practice.
    int32_t addMatter(uint8_t gstType = GST::Exclusive, int64_t ratePerHourCents = 20000)
    {
        // The first Person row becomes the matter's solicitor. With no persons the code stays 0,
        // and the window refuses to open for such a matter, as
        // AMissingMatterOrSolicitorKeepsTheWindowShut shows.
        int32_t firm = 0;
        for (const Person& p : test::allRows(ctx->file<Person>())) {
            firm = p.ContactCode;
            break;
        }
        Matter m = ctx->file<Matter>().prime();
        // The counter gives each matter of a test its own short name: TB1, TB2 and so on.
        m.ShortName = QStringLiteral("TB%1").arg(++m_matters);
        m.Matter = QStringLiteral("Time v Billing");
        m.FirmCode = firm;
        m.GSTType = gstType;
        m.Active = 1;
        m.RatePerHour = money(ratePerHourCents);
        // The day rate is eight hours' worth: 20000 cents an hour gives 160000 cents, or
        // $1,600.00, a day.
        m.RatePerDay = money(ratePerHourCents * 8);
        EXPECT_TRUE(ctx->file<Matter>().insert(m).isOk());
        return m.JobCode;
    }

    WorkItems addItem(int32_t job, uint8_t type, const QString& qtype, const Decimal& quantity, int64_t priceCents,
                      int64_t gstCents, int32_t invoice = 0, const QString& text = QStringLiteral("Work done"))
    {
        // The item's money is given, not worked out: PriceIncGST is simply price plus GST, so
        // 30000 and 3000 cents give $330.00. A non-zero invoice code marks the item as invoiced.
        WorkItems w = ctx->file<WorkItems>().prime();
        w.JobCode = job;
        w.ItemType = type;
        w.ItemDate = DateTime::today();
        w.QuantityType = qtype;
        w.Quantity = quantity;
        w.Price = money(priceCents);
        w.GST = money(gstCents);
        w.PriceIncGST = money(priceCents + gstCents);
        w.InvoiceCode = invoice;
        w.AdditionalText = text;
        EXPECT_TRUE(ctx->file<WorkItems>().insert(w).isOk());
        return w;
    }

    EditMatterTimeAndBilling* open(int32_t job, const QString& flag = {})
    {
        // The second argument is the start flag; tests pass "1" to start the window tagging for an
        // invoice.
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QString::number(job), flag}),
                  StartResult::Opened);
        settle();
        // Of the time and billing windows under the area, the one for this job is taken. Its list
        // is loaded in full and the NewTimeFormatShown message setting is stored as 1 before the
        // test drives it. Null is returned when no such window opened.
        for (QWidget* w : area->findChildren<EditMatterTimeAndBilling*>())
            if (auto* t = qobject_cast<EditMatterTimeAndBilling*>(w); t && t->jobCode() == job) {
                t->list().finishLoading();
                t->utility().PutSetting(QStringLiteral("Message"), QStringLiteral("NewTimeFormatShown"),
                                        QStringLiteral("1"));
                return t;
            }
        return nullptr;
    }

    int records(EditMatterTimeAndBilling& w)
    {
        int n = 0;
        // Only a record's first display line counts, never a group heading or a continuation line,
        // so an item spread over several lines counts once.
        for (const DisplayRow& r : w.list().rows())
            n += !r.header && r.lineNo == 1;
        return n;
    }

    int rowOf(EditMatterTimeAndBilling& w, int32_t code)
    {
        const auto& rows = w.list().rows();
        // The answer is 1-based, as SelectRow takes it, and 0 means the item is not listed.
        // Callers index rows() with row - 1.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].header && rows[i].lineNo == 1 && rows[i].recordId == code)
                return int(i) + 1;
        return 0;
    }

    // Dereferences the fetch, so the matter must still exist.
    Matter matter(int32_t job) { return *test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job}); }

    std::optional<TempDataFile> file;
    std::optional<ThreadContext> ctx;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
    // Counts the matters added in this test, for their short names.
    int m_matters = 0;
    Services m_savedServices;
};

TEST(EstimateText, FromAndToTotals)
{
    // Each case pairs a from and a to total in cents with the text expected. A to of 0 shows only
    // the from amount, unless both are 0, which gives No Estimate. A from of 0 with a to still
    // shows a range.
    const struct {
        int64_t from, to;
        const char* shown;
    } cases[] = {
        {100000, 0, "$1,000.00"},
        {100000, 250000, "$1,000.00 to $2,500.00"},
        {0, 0, "No Estimate"},
        {0, 50000, "$0.00 to $500.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(estimateText(money(c.from), money(c.to)), QLatin1String(c.shown)) << c.from << " " << c.to;
}

// The window of a matter: its solicitor, the unbilled items with their
// totals, the invoiced ones on request grouped and locked, one window per matter.
TEST_F(TimeBillingTest, ShowsTheMattersWorkWithTotalsOncePerMatter)
{
    // Four unbilled items and one on invoice 7: hours, minutes, hh:mm and a fixed-fee
    // disbursement. Their prices, 300 + 100 + 250 + 50, give the $700.00 total, or $770.00 with
    // GST. The invoiced item is left out until Show All.
    const int32_t job = addMatter();
    addItem(job, 1, QStringLiteral("H"), money(150), 30000, 3000);
    addItem(job, 1, QStringLiteral("M"), money(3000), 10000, 1000);
    addItem(job, 1, QStringLiteral("X"), Decimal(1 + 75 * 6000, 0), 25000, 2500);
    addItem(job, 2, QStringLiteral("F"), money(5000), 5000, 500, 0, QStringLiteral("Search fee"));
    const WorkItems billed = addItem(job, 1, QStringLiteral("H"), money(200), 40000, 4000, 7);
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QLatin1String("Time and Billing"));
    EXPECT_FALSE(w->clientNameField()->text().isEmpty());
    EXPECT_EQ(w->shortNameField()->text(), matter(job).ShortName.trimmed());
    EXPECT_EQ(records(*w), 4);
    // 1.50 + 30 minutes + 1:15 hh:mm; the disbursement adds no time.
    EXPECT_EQ(w->hoursTotalField()->text(), QLatin1String("3.25"));
    EXPECT_EQ(w->daysTotalField()->text(), QLatin1String("0.00"));
    EXPECT_EQ(w->wipTotalField()->text(), QLatin1String("$700.00"));
    EXPECT_EQ(w->wipTotalIncGSTField()->text(), QLatin1String("$770.00"));
    EXPECT_EQ(w->list().GetTitle(), QLatin1String("Unbilled Work Items and Disbursements for Time v Billing"));

    // A second start brings this one forward.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QString::number(job), QString()}),
              StartResult::AlreadyOpen);

    // With Show All the invoiced item joins: five records and 2.00 more hours, so 3.25 + 2.00 =
    // 5.25.
    w->showAllBox()->setChecked(true);
    w->list().finishLoading();
    EXPECT_EQ(records(*w), 5);
    EXPECT_EQ(w->hoursTotalField()->text(), QLatin1String("5.25"));
    const int row = rowOf(*w, billed.WORKITEMCODE);
    ASSERT_GT(row, 0);
    // The invoiced item's row is locked against editing, and a group heading carries its invoice
    // number 7.
    EXPECT_FALSE(w->list().rows()[std::size_t(row - 1)].editable);
    bool headingFor7 = false;
    for (const HeaderEntry& h : w->list().groups())
        headingFor7 = headingFor7 || h.value == FieldValue(7);
    EXPECT_TRUE(headingFor7);
    // No message may have been shown while any of this was loaded.
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(TimeBillingTest, AGSTFreeMatterShowsNoGSTButKeepsIt)
{
    const int32_t job = addMatter(GST::Free);
    const WorkItems item = addItem(job, 1, QStringLiteral("H"), money(100), 20000, 2000);
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    // On a GST-free matter the total including GST shows the $200.00 price alone, yet the stored
    // item keeps its $20.00 of GST.
    EXPECT_EQ(w->wipTotalIncGSTField()->text(), QLatin1String("$200.00"));
    EXPECT_EQ(test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {item.WORKITEMCODE})->GST, money(2000));
    w->list().SelectRow(rowOf(*w, item.WORKITEMCODE));
    w->changeButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    // The including-GST field and its prompt are hidden while the item is edited.
    EXPECT_TRUE(w->priceIncGSTField()->isHidden());
    EXPECT_TRUE(w->priceIncGSTPrompt()->isHidden());
    // Changed in place: the GST is worked out as on an exclusive matter and kept.
    w->priceField()->setText(QStringLiteral("300.00"));
    w->priceChanged();
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    const WorkItems stored = *test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {item.WORKITEMCODE});
    // 300.00 at the 10% seen throughout gives GST of 30.00 and 330.00 stored, while the window's
    // total still shows the price alone, $300.00.
    EXPECT_EQ(stored.Price, money(30000));
    EXPECT_EQ(stored.GST, money(3000));
    EXPECT_EQ(stored.PriceIncGST, money(33000));
    EXPECT_EQ(w->wipTotalIncGSTField()->text(), QLatin1String("$300.00"));
}

TEST_F(TimeBillingTest, AMissingMatterOrSolicitorKeepsTheWindowShut)
{
    // No matter has code 99999, so that start is refused. A matter with FirmCode 0 is refused
    // next, for its solicitor.
    EXPECT_NE(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"),
                                       {QStringLiteral("99999"), QString()}),
              StartResult::Opened);
    Matter m = ctx->file<Matter>().prime();
    m.ShortName = QStringLiteral("ORPHAN");
    m.Matter = QStringLiteral("No solicitor");
    m.FirmCode = 0;
    ASSERT_TRUE(ctx->file<Matter>().insert(m).isOk());
    EXPECT_NE(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"),
                                       {QString::number(m.JobCode), QString()}),
              StartResult::Opened);
    settle();
    // Both refusals are shown in order, each with an empty title before the bar, and no window is
    // left in the area.
    EXPECT_EQ(prompts().shown(),
              (QStringList{QStringLiteral("|Couldn't locate matter 99999"),
                           QStringLiteral("|Couldn't locate Instructing Solicitor/Direct Brief 0 for ORPHAN")}));
    EXPECT_TRUE(area->findChildren<EditMatterTimeAndBilling*>().isEmpty());
}

// A time entry is priced as it is typed, checked in order, and written only at Save.
TEST_F(TimeBillingTest, ATimeEntryIsPricedCheckedAndSavedInPlace)
{
    const int32_t job = addMatter();
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    // The default quantity type is stored before Insert, so the new entry takes it.
    w->utility().PutSetting(QStringLiteral("Defaults"), QStringLiteral("QuantityType"), QStringLiteral("H"));
    w->insertButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    // While the entry is edited, the disbursement fields are hidden, a disbursement cannot be
    // started and tab 1 is disabled.
    EXPECT_TRUE(w->disbursementGroup()->isHidden());
    EXPECT_FALSE(w->insertDisbButton()->isEnabled());
    EXPECT_FALSE(w->sheet()->isTabEnabled(1));
    // A new entry starts at no time in the default type.
    EXPECT_EQ(w->quantityTypeField()->currentData().toString(), QLatin1String("H"));
    EXPECT_EQ(w->quantityField()->text(), QLatin1String("0.00"));

    // 1.5 hours at the matter's $200.00 an hour prices at $300.00, or $330.00 with 10% GST.
    // Changing the type to hh:mm re-shows the same time as 1:30 and keeps the price.
    w->quantityField()->setText(QStringLiteral("1.5"));
    w->quantityChanged();
    EXPECT_EQ(w->priceField()->value(), money(30000));
    EXPECT_EQ(w->priceIncGSTField()->value(), money(33000));
    // To hh:mm: the same time, the same price.
    w->quantityTypeField()->setCurrentIndex(w->quantityTypeField()->findData(QStringLiteral("X")));
    w->quantityTypeChanged();
    EXPECT_EQ(w->quantityField()->text(), QLatin1String("1:30"));
    EXPECT_EQ(w->priceField()->value(), money(30000));
    // A price typed over the worked one is kept: $100.00 gives $110.00 with GST.
    w->priceField()->setText(QStringLiteral("100.00"));
    w->priceChanged();
    EXPECT_EQ(w->priceIncGSTField()->value(), money(11000));

    // No text: refused, nothing written.
    const int64_t before = test::counted(ctx->file<WorkItems>());
    w->saveButton()->click();
    EXPECT_TRUE(w->list().isEditing());
    EXPECT_EQ(prompts().shown().value(0), QLatin1String("Time Costing|You need to enter some text for the item"));
    EXPECT_EQ(test::counted(ctx->file<WorkItems>()), before);

    // The text holds a macro the matter does not know, which the list later shows as Macro Not
    // Found.
    w->textField()->setPlainText(QStringLiteral("Advice on {NOPE}"));
    w->commentField()->setPlainText(QStringLiteral("call back"));
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    ASSERT_EQ(test::counted(ctx->file<WorkItems>()), before + 1);
    // The saved item is the last one read in matter-date order for this job, and the only item
    // there.
    WorkItems saved;
    for (const WorkItems& i : test::rowsOf(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job}))
        saved = i;
    EXPECT_EQ(saved.ItemType, 1);
    EXPECT_EQ(saved.Price, money(10000));
    EXPECT_EQ(saved.GST, money(1000));
    EXPECT_EQ(saved.PriceIncGST, money(11000));
    EXPECT_EQ(saved.QuantityType, QLatin1String("X"));
    EXPECT_EQ(saved.Comment, QLatin1String("call back"));
    // The fee earner is the signed-on user's initials. The matter's unbilled value becomes the
    // item's price with GST, $110.00.
    EXPECT_EQ(saved.FEEEARNER, QLatin1String("T"));
    EXPECT_EQ(matter(job).UNBILLEDVALUE, money(11000));
    // The list shows the text with its macros expanded.
    EXPECT_EQ(records(*w), 1);
    QStringList lines;
    for (const auto& row : w->list().rows())
        lines << row.text.trimmed();
    EXPECT_TRUE(lines.join(QLatin1Char(' ')).contains(QLatin1String("Macro Not Found")))
        << lines.join('|').toStdString();
}

// Another station deletes the matter while a new time entry is typed: Save
// refuses by the matter's name, writes nothing and keeps the entry in the list
// as typed. A matter an older version deleted, which keeps only the highest
// number it deleted, is not told as one no station deleted.
TEST_F(TimeBillingTest, ANewTimeEntryOnAMatterDeletedMeanwhileNamesIt)
{
    // Runs once for each way the matter disappears, with a fresh matter and window each time.
    for (const bool olderVersion : {false, true}) {
        SCOPED_TRACE(olderVersion ? "deleted by an older version" : "deleted by a station");
        const int32_t job = addMatter();
        const QString name = matter(job).ShortName;
        EditMatterTimeAndBilling* w = open(job);
        ASSERT_NE(w, nullptr);
        w->insertButton()->click();
        ASSERT_TRUE(w->list().isEditing());
        w->quantityField()->setText(QStringLiteral("1.5"));
        w->quantityChanged();
        w->textField()->setPlainText(QStringLiteral("Advice"));
        if (olderVersion) {
            // This case uses a separate SQLite connection with the schema's functions registered.
            // It deletes the matter row itself and raises the Highest value for Matter.JobCode in
            // zRowIdsUsed to at least this job, keeping a larger value already there.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file->path().toUtf8().constData(), &db), SQLITE_OK);
            ASSERT_EQ(schema::registerFunctions(db), SQLITE_OK);
            const QByteArray sql = QStringLiteral("DELETE FROM Matter WHERE JobCode=%1; INSERT INTO zRowIdsUsed(Name, "
                                                  "Highest) VALUES('Matter.JobCode', %1) ON CONFLICT(Name) DO UPDATE "
                                                  "SET Highest=max(Highest, excluded.Highest)")
                                       .arg(job)
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        } else {
            // A second thread context removes the matter through its relations, as another station
            // would.
            ThreadContext other;
            const Status s = other.relate<Matter>().remove(matter(job));
            ASSERT_TRUE(s) << s.message.toStdString();
        }
        prompts().clear();
        // Save must refuse with a message naming the matter's short name, stay in editing, write
        // no work item for the job and keep the typed text.
        w->saveButton()->click();
        settle();
        EXPECT_TRUE(w->list().isEditing());
        const QString refusal =
            olderVersion
                ? QStringLiteral("Matter Not Found|The matter %1 is not in the data file: choose a matter from "
                                 "the list, or add the matter again and choose it. Nothing was saved.")
                : QStringLiteral("Matter Not Found|The matter %1 has been deleted by another station. Nothing "
                                 "was saved.");
        EXPECT_EQ(prompts().shown(), QStringList{refusal.arg(name)}) << prompts().shown().join(u'\n').toStdString();
        EXPECT_EQ(test::counted(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job}), 0);
        EXPECT_EQ(w->textField()->toPlainText(), QStringLiteral("Advice"));
        prompts().answer(Button::No); // the typed work is given up only now
        // With that answer queued, CancelEdit gives the entry up and completes. The window is
        // closed before the next pass.
        EXPECT_EQ(w->list().CancelEdit(), Level::Done);
        w->close();
        settle();
    }
}

// A new entry on a matter another station deleted after the entry began:
// a duration typed names the matter (once), never "no matter" and $0.00, and
// Save names it before any question about what was typed, keeping it all.
TEST_F(TimeBillingTest, AnEntryOnAMatterDeletedMeanwhileNamesItBeforePricingOrAsking)
{
    for (const bool disbursement : {false, true}) {
        SCOPED_TRACE(disbursement ? "disbursement" : "time entry");
        const int32_t job = addMatter();
        const QString name = matter(job).ShortName;
        // Each pass adds a disbursement, so the disbursement case has a row to insert from.
        const WorkItems earlier =
            addItem(job, 2, QStringLiteral("F"), money(1000), 1000, 100, 0, QStringLiteral("Copies"));
        EditMatterTimeAndBilling* w = open(job);
        ASSERT_NE(w, nullptr);
        if (disbursement) {
            w->list().SelectRow(rowOf(*w, earlier.WORKITEMCODE));
            // Insert on the disbursement row enters a new disbursement; the time case starts a new
            // entry in hours instead.
            ASSERT_EQ(w->list().Insert(false), Level::Done);
        } else {
            ASSERT_EQ(w->newTimeEntry(), Level::Done);
            w->quantityTypeField()->setCurrentIndex(w->quantityTypeField()->findData(QStringLiteral("H")));
            w->quantityTypeChanged();
        }
        QPlainTextEdit* text = disbursement ? w->disbursementTextField() : w->textField();
        // Payments are counted so the disbursement case can show that no payment was written.
        const int64_t payments = test::counted(ctx->file<Expenditure>());
        {
            // The other context removes the earlier item before the matter, and is destroyed at
            // the end of the block.
            ThreadContext other;
            ASSERT_TRUE(other.relate<WorkItems>().remove(earlier).isOk());
            const Status s = other.relate<Matter>().remove(matter(job));
            ASSERT_TRUE(s) << s.message.toStdString();
        }
        prompts().clear();
        if (!disbursement) {
            // Two durations are typed, yet only one message is expected: the deleted matter is
            // named once, not on each change.
            for (const char* typed : {"1.5", "2"}) {
                w->quantityField()->setText(QString::fromLatin1(typed));
                w->quantityChanged();
            }
            EXPECT_EQ(prompts().shown(),
                      QStringList{QStringLiteral("Matter Not Found|The matter %1 has been deleted by another station. "
                                                 "This time entry cannot be saved to it.")
                                      .arg(name)});
        }
        text->setPlainText(QStringLiteral("Typed work"));
        // Prompts are cleared again so Save's messages are checked alone. Only the one naming the
        // matter may appear.
        prompts().clear();
        w->saveButton()->click();
        settle();
        EXPECT_EQ(prompts().shown(),
                  QStringList{
                      QStringLiteral("Matter Not Found|The matter %1 has been deleted by another station. Nothing was "
                                     "saved.")
                          .arg(name)});
        EXPECT_TRUE(w->list().isEditing());
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Typed work"));
        if (!disbursement) {
            EXPECT_EQ(w->quantityField()->text(), QStringLiteral("2"));
        }
        EXPECT_EQ(test::counted(ctx->file<WorkItems>(), WorkItems::MatterDateKey, {job}), 0);
        EXPECT_EQ(test::counted(ctx->file<Expenditure>()), payments);
        prompts().answer(Button::No); // the typed work is given up only now
        EXPECT_EQ(w->list().CancelEdit(), Level::Done);
        w->close();
        settle();
    }
}

// The checks of an in-place time entry, each with its message, in order.
TEST_F(TimeBillingTest, TimeEntryChecksAskInOrder)
{
    const int32_t job = addMatter();
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    // Each case gives the quantity type, quantity and price typed, the answers queued for Save's
    // questions in order, the messages expected and whether the entry ends saved.
    const struct {
        const char* type;
        const char* quantity;
        const char* price;
        std::vector<int> answers;
        QStringList shown;
        bool saved;
    } cases[] = {
        // 0 hours: asked; No refuses.
        {"H",
         "0",
         "10.00",
         {Button::No},
         {QStringLiteral("Time Costing|You have entered a quantity of 0. Is this correct?")},
         false},
        // Fixed: no quantity question; $0.00 asked, Yes saves.
        {"F",
         "0",
         "0.00",
         {Button::Yes},
         {QStringLiteral("Time Costing|You have entered a value of $0.00. Are you sure this is correct")},
         true},
    };
    for (const auto& c : cases) {
        prompts().clear();
        ASSERT_EQ(w->newTimeEntry(), Level::Done);
        w->quantityTypeField()->setCurrentIndex(w->quantityTypeField()->findData(QString::fromLatin1(c.type)));
        w->quantityTypeChanged();
        w->quantityField()->setText(QString::fromLatin1(c.quantity));
        w->priceField()->setText(QString::fromLatin1(c.price));
        w->textField()->setPlainText(QStringLiteral("Text"));
        // Answers are queued before Save so each question is answered as it is asked.
        for (int a : c.answers)
            prompts().answer(a);
        w->saveButton()->click();
        settle();
        EXPECT_EQ(prompts().shown(), c.shown) << c.type;
        EXPECT_EQ(w->list().isEditing(), !c.saved) << c.type;
        // An entry still being edited is cancelled, with No queued for the question that
        // cancelling raises, so the next case starts afresh.
        if (w->list().isEditing()) {
            prompts().answer(Button::No);
            w->list().CancelEdit();
        }
    }
}

// A disbursement entered in place is a matter expense of spend money: one
// save writes the payment, its journal entry and the work item.
TEST_F(TimeBillingTest, ADisbursementInPlaceIsPostedAsAMatterExpense)
{
    const int32_t job = addMatter();
    const WorkItems earlier = addItem(job, 2, QStringLiteral("F"), money(1000), 1000, 100, 0, QStringLiteral("Copies"));
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    // The matter's unbilled value and the payment count are noted first, so the save's effect on
    // each can be measured.
    const Decimal unbilled = matter(job).UNBILLEDVALUE;
    const int64_t payments = test::counted(ctx->file<Expenditure>());
    // Inserting on a disbursement row enters a disbursement.
    w->list().SelectRow(rowOf(*w, earlier.WORKITEMCODE));
    // The selected row is a disbursement, so the window reports that entry type and Insert(false)
    // opens the disbursement fields.
    ASSERT_EQ(w->entryType(), EditMatterTimeAndBilling::EntryType::Disbursement);
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    EXPECT_TRUE(w->timeGroup()->isHidden());
    EXPECT_FALSE(w->disbursementGroup()->isHidden());
    EXPECT_FALSE(w->sourceAccount().isEmpty());
    // A $100.00 price works out GST of $10.00 and $110.00 including it.
    w->disbursementPriceField()->setText(QStringLiteral("100.00"));
    w->disbursementPriceChanged();
    EXPECT_EQ(w->disbursementGSTField()->value(), money(1000));
    EXPECT_EQ(w->disbursementPriceIncGSTField()->value(), money(11000));
    w->disbursementTextField()->setPlainText(QStringLiteral("Filing fee"));

    // GST of 15.00 on 100.00 is more than the rate's share: "Ignore", then
    // "Yes", still refuses it.
    w->disbursementGSTField()->setText(QStringLiteral("15.00"));
    w->disbursementGSTChanged();
    prompts().answer(4);
    prompts().answer(Button::Yes);
    w->saveButton()->click();
    EXPECT_TRUE(w->list().isEditing());
    // Three messages are seen: the first is titled GST Value and the third is the refusal. No
    // payment is written.
    ASSERT_EQ(prompts().messages().size(), 3u);
    EXPECT_EQ(prompts().messages()[0].title, QLatin1String("GST Value"));
    EXPECT_EQ(prompts().messages()[2].text,
              QLatin1String("The total GST can never be more than 10% of the overall amount. Please correct this."));
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), payments);

    // "Calculate" puts the GST right and refuses once, so the user sees it.
    prompts().clear();
    prompts().answer(1);
    // After this answer, Save refuses and the GST is back at 10.00; only the second Save writes.
    w->saveButton()->click();
    EXPECT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->disbursementGSTField()->value(), money(1000));
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());

    // The save writes one payment, found by its note: a Matter Expense of $100.00 with $10.00 GST.
    ASSERT_EQ(test::counted(ctx->file<Expenditure>()), payments + 1);
    Expenditure paid;
    for (const Expenditure& e : test::allRows(ctx->file<Expenditure>()))
        if (e.Note == QLatin1String("Filing fee"))
            paid = e;
    EXPECT_EQ(paid.ExpenditureClass, QLatin1String("Matter Expense"));
    EXPECT_EQ(paid.Amount, money(10000));
    EXPECT_EQ(paid.GST, money(1000));
    // The payment's WORKITEMCODE leads to a disbursement item of this matter. Its journal entry is
    // found by the expenditure link, the matter's unbilled value rises by $110.00, and the new
    // item is listed.
    const std::optional<WorkItems> item =
        test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {paid.WORKITEMCODE});
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->JobCode, job);
    EXPECT_EQ(item->ItemType, 2);
    EXPECT_TRUE(
        test::fetched(ctx->file<Journal>(), Journal::LinkKey, {JournalLink::Expenditure, paid.EXPENDITURECODE}));
    EXPECT_EQ(matter(job).UNBILLEDVALUE, unbilled + money(11000));
    EXPECT_GT(rowOf(*w, item->WORKITEMCODE), 0);
}

// Tagging mode: only unbilled items, the invoice buttons instead of entry.
TEST_F(TimeBillingTest, StartedToInvoiceItTagsAtOnce)
{
    const int32_t job = addMatter();
    addItem(job, 1, QStringLiteral("H"), money(100), 20000, 2000);
    addItem(job, 1, QStringLiteral("H"), money(100), 20000, 2000, 3);
    // The flag "1" opens the window straight into tagging, so the invoiced item is left out and
    // only one record is listed.
    EditMatterTimeAndBilling* w = open(job, QStringLiteral("1"));
    ASSERT_NE(w, nullptr);
    settle();
    w->list().finishLoading();
    ASSERT_TRUE(w->list().isTagging());
    EXPECT_EQ(records(*w), 1);
    // Tagging hides Show All, the timer and the expense button, and shows all three invoice
    // buttons enabled.
    EXPECT_TRUE(w->showAllBox()->isHidden());
    EXPECT_TRUE(w->timerButton()->isHidden());
    EXPECT_TRUE(w->insertDisbButton()->isHidden());
    for (QPushButton* b : {w->instantInvoiceButton(), w->prepareInvoiceButton(), w->draftInvoiceButton()})
        EXPECT_TRUE(b->isVisibleTo(w) && b->isEnabled()) << b->text().toStdString();
    // Tag All tags the one listed item. Cancelling tagging brings Show All back and hides the
    // invoice buttons.
    w->tagAllButton()->click();
    EXPECT_EQ(w->list().tagList().Count(), 1);
    w->cancelTaggingButton()->click();
    EXPECT_FALSE(w->list().isTagging());
    EXPECT_FALSE(w->showAllBox()->isHidden());
    EXPECT_TRUE(w->prepareInvoiceButton()->isHidden());
}

TEST_F(TimeBillingTest, ControlsFollowTheRightsOfTheirAreas)
{
    auto rights = allRights();
    // Invoices and Receive Money get no rights, and Time Costing only Access and Create, before
    // signing on again.
    rightsOf(rights, Area::Invoices) = 0;
    rightsOf(rights, Area::ReceiveMoney) = 0;
    rightsOf(rights, Area::TimeCosting) = Right::Access | Right::Create;
    signOn(rights);
    const int32_t job = addMatter();
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    // With these rights, tagging is not offered, tabs 1 and 2 are disabled, and the Recalc, spell
    // check and write-off items are off. An expense may still be inserted.
    EXPECT_FALSE(w->startTaggingButton()->isVisible() && w->startTaggingButton()->isEnabled());
    EXPECT_FALSE(w->sheet()->isTabEnabled(1));
    EXPECT_FALSE(w->sheet()->isTabEnabled(2));
    EXPECT_TRUE(w->insertDisbButton()->isEnabled());
    EXPECT_FALSE(w->recalcItem()->isEnabled());
    EXPECT_FALSE(w->spellCheckItem()->isEnabled());
    EXPECT_FALSE(w->writeOffItem()->isEnabled());
    EXPECT_FALSE(w->list().CheckAccess(Right::Tag));

    // Without right 1 of "Time Costing" the window does not open.
    rightsOf(rights, Area::TimeCosting) = 0;
    signOn(rights);
    // The open window is closed, so the next start is a new one, which the missing right must
    // refuse.
    w->close();
    settle();
    EXPECT_NE(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QString::number(job), QString()}),
              StartResult::Opened);
}

// Re-pricing after a rate change: offered, stored, or left; invoiced and
// fixed items never offered; an item changed meanwhile not overwritten.
TEST_F(TimeBillingTest, RepricingOffersStoresAndSkips)
{
    const int32_t job = addMatter(GST::Exclusive, 20000);
    // Of the four items, only the unbilled hours item is repriced. The fixed item, the item on
    // invoice 9 and the disbursement are never offered.
    const WorkItems hours = addItem(job, 1, QStringLiteral("H"), money(200), 40000, 4000);
    addItem(job, 1, QStringLiteral("F"), money(5000), 5000, 500);
    addItem(job, 1, QStringLiteral("H"), money(100), 20000, 2000, 9);
    addItem(job, 2, QStringLiteral("F"), money(3000), 3000, 300);
    Matter m = matter(job);
    // The rate rises to $250.00 an hour, so 2.00 hours now price at $500.00, with $50.00 GST at
    // the 10.00 tax rate, $550.00 in all.
    m.RatePerHour = money(25000);
    ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
    const PricingSettings settings{.taxRate = money(1000)};

    std::vector<RepriceOffer> offers;
    // The callback is asked once per offer. Answering false stores nothing, so the price stays
    // $400.00.
    RepriceRun run = repriceTimeEntries(*ctx, settings, job, [&](const RepriceOffer& o) {
        offers.push_back(o);
        return false;
    });
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].item.WORKITEMCODE, hours.WORKITEMCODE);
    EXPECT_EQ(offers[0].now, (TimeEntryPrice{money(50000), money(5000), money(55000)}));
    EXPECT_EQ(run.stored, 0);
    EXPECT_EQ(test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {hours.WORKITEMCODE})->Price, money(40000));

    // Changed by someone else after it was offered: not overwritten.
    WorkItems other = *test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {hours.WORKITEMCODE});
    other.Comment = QStringLiteral("touched");
    ASSERT_TRUE(ctx->file<WorkItems>().update(other).isOk());
    // The offer holds the item as it was read. After the item has been updated, storing the offer
    // fails and the stored price is unchanged.
    const Status stale = storeRepricedItem(*ctx, offers[0]);
    EXPECT_FALSE(stale.isOk());
    EXPECT_EQ(test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {hours.WORKITEMCODE})->Price, money(40000));

    // Accepting every offer now reads the changed item afresh and stores its new price.
    run = repriceTimeEntries(*ctx, settings, job, [](const RepriceOffer&) { return true; });
    EXPECT_EQ(run.offered, 1);
    EXPECT_EQ(run.stored, 1);
    const WorkItems after = *test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {hours.WORKITEMCODE});
    EXPECT_EQ(after.Price, money(50000));
    EXPECT_EQ(after.GST, money(5000));
    EXPECT_EQ(after.PriceIncGST, money(55000));
    // Priced as stored now: nothing more to offer.
    EXPECT_EQ(repriceTimeEntries(*ctx, settings, job, [](const RepriceOffer&) { return true; }).offered, 0);
}

// The window behind Tools / "Re-Calc Time Entries": asks per entry and reloads the list.
TEST_F(TimeBillingTest, RecalcTimeEntriesAsksAndReloads)
{
    const int32_t job = addMatter(GST::Exclusive, 20000);
    const WorkItems hours = addItem(job, 1, QStringLiteral("H"), money(200), 40000, 4000);
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    Matter m = matter(job);
    m.RatePerHour = money(25000);
    ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
    // One Yes is queued for the per-entry question, and the hook presses Recalc as soon as the
    // window shows.
    prompts().answer(Button::Yes);
    whenShown<RecalcTimeEntriesWindow>([](RecalcTimeEntriesWindow& r) {
        EXPECT_EQ(r.windowTitle(), QLatin1String("Recalc Time Entries"));
        r.recalcButton()->click();
    });
    w->recalcItem()->trigger();
    settle();
    // The list is loaded again before the stored price and the window's total are compared with
    // the new rate.
    w->list().finishLoading();
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].text, QLatin1String("Do you want change the amount on this Time Entry?"));
    EXPECT_EQ(test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {hours.WORKITEMCODE})->Price, money(50000));
    EXPECT_EQ(w->wipTotalField()->text(), QLatin1String("$500.00"));
}

// The station's user deleted elsewhere while the first entry is asked
// about: its save is refused, and the walk asks about no other entry; the
// refusal names each entry left as it was.
TEST_F(TimeBillingTest, RecalcTimeEntriesEndsAtTheSignedOffRefusal)
{
    const int32_t job = addMatter(GST::Exclusive, 20000);
    std::vector<WorkItems> items;
    for (const char* text : {"Advice", "Conference", "Drafting"})
        items.push_back(addItem(job, 1, QStringLiteral("H"), money(200), 40000, 4000, 0, QString::fromLatin1(text)));
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    Matter m = matter(job);
    m.RatePerHour = money(25000);
    ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
    // A station user, Clerk, is signed on. While the first change-the-amount question is asked,
    // that user is deleted elsewhere, and Yes then answers it.
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    prompts().clear();
    prompts().whileAsked(QStringLiteral("Do you want change the amount"), [&] { deleteUserElsewhere(*ctx, clerk); });
    prompts().answer(Button::Yes);
    whenShown<RecalcTimeEntriesWindow>([](RecalcTimeEntriesWindow& r) { r.recalcButton()->click(); });
    w->recalcItem()->trigger();
    settle();
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(u'\n').toStdString());
    // Exactly one question and one no-longer-a-user message are seen. One refusal lists all three
    // entries, each by today's date formatted with the @d17b picture and by its text.
    EXPECT_EQ(shown.filter(QStringLiteral("Do you want change the amount")).size(), 1);
    EXPECT_EQ(shown.filter(QStringLiteral("is no longer a user of this data file")).size(), 1);
    const QString date = Picture(u"@d17b").format(int64_t(DateTime::today())).trimmed();
    EXPECT_EQ(shown.filter(QStringLiteral("User|Your changes were not saved: this station is signed off.")),
              QStringList{QStringLiteral("User|Your changes were not saved: this station is signed off.||These were "
                                         "not saved and are as they were:|the time entry of %1 \"Advice\"|the time "
                                         "entry of %1 \"Conference\"|the time entry of %1 \"Drafting\"")
                              .arg(date)});
    // Every entry keeps its $400.00 price, and the station ends signed off.
    for (const WorkItems& i : items)
        EXPECT_EQ(test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {i.WORKITEMCODE})->Price, money(40000));
    EXPECT_TRUE(GlobalSecurity().SignedOff());
}

// Start-up registers the window: the matter list's button reaches it, not a stand-in.
TEST_F(TimeBillingTest, StartUpRegistersTheWindow)
{
    // The fixture's manager is replaced by a new one with every application window registered, so
    // the start below goes through the full registration.
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    tm->setMdiArea(area.get());
    registerAppWindows(*tm);
    const int32_t job = addMatter();
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"), {QString::number(job), QString()}),
              StartResult::Opened);
    settle();
    EXPECT_EQ(area->findChildren<EditMatterTimeAndBilling*>().size(), 1);
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// Entering the invoice text by Tab opens the long-text editor with the
// matter's macros; the program putting the focus there does not.
TEST_F(TimeBillingTest, TabbingIntoTheInvoiceTextOpensTheEditor)
{
    const int32_t job = addMatter();
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    // The window is made active so focus changes reach its fields. Focus given to the text field
    // by the program must not open the editor, and the hook is installed only after that has
    // settled.
    QApplication::setActiveWindow(w->window());
    ASSERT_EQ(w->newTimeEntry(), Level::Done);
    w->textField()->setFocus(Qt::OtherFocusReason);
    settle();
    bool opened = false;
    whenShown<AdditionalTextEditor>([&opened](AdditionalTextEditor& e) {
        opened = true;
        EXPECT_EQ(e.windowTitle(), QLatin1String("Invoice Text"));
        // The user types at once, as into the field itself.
        EXPECT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == e.window(); }, 30000))
            << "the editor never became the active window";
        // Whatever holds the focus in the editor gets the keystrokes. Saving is tried, and an
        // editor still visible afterwards is cancelled.
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClicks(focus, QStringLiteral("Perusing the brief"));
        e.save();
        if (e.isVisible())
            e.TakeCancelled();
    });
    // Focus goes to the price field and then enters the text field by Tab, the reason that must
    // open the editor.
    w->priceField()->setFocus(Qt::OtherFocusReason);
    w->textField()->setFocus(Qt::TabFocusReason);
    // Settles up to 50 times, stopping once the editor has been handled.
    for (int i = 0; i < 50 && !opened; ++i)
        settle();
    EXPECT_TRUE(opened);
    EXPECT_EQ(w->textField()->toPlainText(), QLatin1String("Perusing the brief"));
    settle();
    QApplication::setActiveWindow(w->window());
    settle();
    // After the editor closes, focus must sit on the comment field.
    EXPECT_EQ(w->window()->focusWidget(), w->commentField())
        << (w->window()->focusWidget() ? w->window()->focusWidget()->metaObject()->className() : "none");
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// The timer and the matter expense start their windows by name with the
// matter; a timer resumes only an unbilled item.
TEST_F(TimeBillingTest, TimerAndMatterExpenseStartTheirWindowsWithTheMatter)
{
    QList<QVariantList> timers, expenses;
    // Both procedures are replaced by stubs that record their arguments and report the window
    // opened, so no real timer or Spend Money window starts.
    tm->registerProcedure(QStringLiteral("UpdateWorkItemTimer"), [&timers](const QVariantList& a) {
        timers << a;
        return StartResult::Opened;
    });
    tm->registerProcedure(QStringLiteral("EditSpendMoney"), [&expenses](const QVariantList& a) {
        expenses << a;
        return StartResult::Opened;
    });
    const int32_t job = addMatter();
    const WorkItems unbilled = addItem(job, 1, QStringLiteral("H"), money(100), 20000, 2000);
    const WorkItems billed = addItem(job, 1, QStringLiteral("H"), money(100), 20000, 2000, 4);
    EditMatterTimeAndBilling* w = open(job);
    ASSERT_NE(w, nullptr);
    const QString jobText = QString::number(job);
    // A new timer gets the job and "0"; resuming the selected unbilled item gets the job and the
    // item's code.
    EXPECT_EQ(w->startTimer(false), Level::Done);
    w->list().SelectRow(rowOf(*w, unbilled.WORKITEMCODE));
    EXPECT_EQ(w->startTimer(true), Level::Done);
    ASSERT_EQ(timers.size(), 2);
    EXPECT_EQ(timers[0], (QVariantList{jobText, QStringLiteral("0")}));
    EXPECT_EQ(timers[1], (QVariantList{jobText, QString::number(unbilled.WORKITEMCODE)}));

    w->showAllBox()->setChecked(true);
    w->list().finishLoading();
    w->list().SelectRow(rowOf(*w, billed.WORKITEMCODE));
    // A billed item cannot be resumed: the call fails with its message and no third start is made.
    EXPECT_EQ(w->startTimer(true), Level::Failed);
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral("Resume Timer|No valid work item has been selected for it to be resumed")});
    EXPECT_EQ(timers.size(), 2);

    w->insertDisbButton()->click();
    ASSERT_EQ(expenses.size(), 1);
    // Matter Expense starts Spend Money with two empty arguments and the job code last.
    EXPECT_EQ(expenses[0], (QVariantList{QString(), QString(), jobText}));
}

} // namespace
} // namespace zarn::test
