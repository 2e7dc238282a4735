/*
 * Drives the matter and contact list windows from end to end against a temporary data file. Each
 * test writes rows through a ThreadContext and opens a window by procedure name through the thread
 * manager, which places it in a real MDI area. It then lets the list finish loading and checks the
 * rows, totals, titles, detail panes and buttons as a user would see them. SetUp builds fresh
 * state for each test and TearDown takes it down in reverse order; a test that needs fuller data
 * calls usePractice before opening any window. StartedByName swaps named procedures for recorders
 * that refuse to open, so a test sees which form a button would start, and with what arguments,
 * without that form appearing.
 */
#include <sqlite3.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/Connection.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/MatterWindows.h"
#include "matters/UpdateContact.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "matters/lists/MatterLists.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WaitUntil.h"

namespace zarn::test {
namespace {

// Handles pending events, then delivers the posted DeferredDelete events so objects given to
// deleteLater are destroyed, then handles whatever those deletions queued. Tests call this after
// opening, closing or reloading, so later checks see the settled state rather than one part-way
// through an update.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A fresh data file, the thread manager over an MDI area, and a user with every right.
class MatterListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Removes any settings file at paths::iniFile() before anything can read it, so a value
        // stored by an earlier run cannot change how a window opens.
        QFile::remove(paths::iniFile());
        file.emplace(TempDataFile::schemaOnly());
        // The path comes from the file just made, so the emplace must come first; from here on the
        // table files resolve to that file.
        SetTableNames(true, file->path());
        tm = std::make_unique<AppThreadManagerClass>();
        // The fixture keeps ownership of the manager through tm and only lends a raw pointer here,
        // which is why TearDown destroys the area before resetting tm.
        installAppThreadManager(tm.get());
        area = std::make_unique<QMdiArea>();
        // The area is shown at a fixed size so column widths and scroll bars are measured the same
        // way in every test; the column-width test enlarges it further.
        area->resize(1200, 800);
        area->show();
        tm->setMdiArea(area.get());
        // Registration needs the area already set, since procedures started by name open as
        // subwindows of it.
        registerMatterLists(*tm);
        // User 1 gets every right; the financial-columns test later clears one bit of the Matters
        // entry and sets the user again.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    void TearDown() override
    {
        // Destroying the area first closes every list window while the thread manager they were
        // started through still exists.
        area.reset();
        // Lets objects queued for deletion by the closing windows go before the manager they may
        // refer to is reset.
        settle();
        tm.reset();
        SetTableNames(false, QString());
        // Id 0 with empty names and rights, so no user from this test remains for the next one.
        GlobalSecurity().SetUser(0, {}, {}, {});
        // The data file is released last, once no table name or window refers to its path.
        file.reset();
    }

    // The practice maker's tiny practice in place of the empty file.
    void usePractice()
    {
        // emplace destroys the schema-only file before building the practice file, and
        // SetTableNames then points the tables at the new path. Tests call this before opening any
        // window.
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        SetTableNames(true, file->path());
    }

    // Asserts the procedure opened and settles, then takes the newest subwindow (the last in
    // subWindowList) and casts its widget to W. If the cast fails it returns null without loading,
    // and the caller's ASSERT_TRUE ends the test; otherwise it finishes loading the list before
    // returning.
    template <class W>
    W* start(const char* name)
    {
        EXPECT_EQ(tm->StartProcedureByName(QString::fromLatin1(name)), StartResult::Opened);
        settle();
        auto* w = qobject_cast<W*>(area->subWindowList().last()->widget());
        if (w)
            loaded(w->list());
        return w;
    }
    static void loaded(EditListClass& list)
    {
        // Completes any rows still being read, then settles so the view reflects them. Every
        // change of filter or view reloads the list, so tests call this after each one before
        // reading rows.
        list.finishLoading();
        settle();
    }

    // Each insert runs in its own write transaction and commits at once, so a window opened
    // afterwards reads the row. The record comes back after the insert so callers can read the
    // code it was given, as contact and matter do with ContactCode and JobCode.
    template <class T>
    T insert(T rec)
    {
        WriteTransaction tx(ctx);
        const Status s = ctx.file<T>().insert(rec);
        EXPECT_TRUE(s.isOk()) << s.message.toStdString();
        EXPECT_TRUE(tx.commit().isOk());
        return rec;
    }
    // Starts from prime() defaults. In these tests type 0 makes a person, 1 a firm and 2 a party,
    // as the list headings and views confirm. A nonzero firm links the contact to a company
    // contact.
    int32_t contact(const QString& name, uint8_t type, uint8_t active = 1, int32_t firm = 0)
    {
        Contact c = ctx.file<Contact>().prime();
        c.ContactName = name;
        c.ContactType = type;
        c.Active = active;
        c.CompanyContactCode = firm;
        return insert(c).ContactCode;
    }
    // Money arguments are in hundredths through Decimal(x, 2): total 10000 is 100.00, and an
    // estimate from 100000 to 200000 lists as "$1,000.00 to $2,000.00".
    int32_t matter(const QString& shortName, uint8_t active, int64_t total, int32_t firm = 0, int64_t invoiced = 0,
                   int64_t received = 0, int64_t estFrom = 0, int64_t estTo = 0)
    {
        Matter m = ctx.file<Matter>().prime();
        m.ShortName = shortName;
        m.Active = active;
        m.TotalValue = Decimal(total, 2);
        m.InvoicedValue = Decimal(invoiced, 2);
        m.ReceivedValue = Decimal(received, 2);
        m.EstimateFromTotal = Decimal(estFrom, 2);
        m.EstimateToTotal = Decimal(estTo, 2);
        // A firm that is not there stands for a row an older program left:
        // the file managers no longer write one.
        const bool gone = firm != 0 && !test::fetched(ctx.file<Contact>(), Contact::CodeKey, {firm});
        // A gone firm is written as 0 through the file manager and set afterwards by raw SQL, so
        // the row holds a code no contact has.
        m.FirmCode = gone ? 0 : firm;
        // Every matter starts with GSTType 1, which the exclusive-setting test expects to see
        // turned to 0.
        m.GSTType = 1;
        const int32_t job = insert(m).JobCode;
        if (gone) {
            const QString older = QStringLiteral("UPDATE \"Matter\" SET \"FirmCode\"=%1 WHERE \"JobCode\"=%2");
            // The raw statement bypasses the file layer; SQLITE_OK is the only result counted as
            // success.
            EXPECT_EQ(ctx.connection(nullptr)->exec(older.arg(firm).arg(job).toUtf8()), SQLITE_OK);
        }
        return job;
    }
    void workItem(int32_t job, uint8_t type, int32_t invoice)
    {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = job;
        w.ItemType = type;
        w.ItemDate = 80000;
        w.InvoiceCode = invoice;
        w.QuantityType = QStringLiteral("F");
        insert(w);
    }

    // The text of list column `column` (the tag column is 1) of every record row.
    static QStringList column(const EditListClass& list, int column)
    {
        // column is 1-based with the tag column as 1, so the model column read is column - 1:
        // column(list, 2) reads model column 1. Header rows and rows with lineNo other than 1 are
        // skipped, so each record gives one trimmed text however many lines it spans.
        QStringList texts;
        for (int r = 0; r < int(list.rows().size()); ++r)
            if (!list.rows()[std::size_t(r)].header && list.rows()[std::size_t(r)].lineNo == 1)
                texts << list.model()->index(r, column - 1).data().toString().trimmed();
        return texts;
    }
    static void select(EditListClass& list, int32_t id)
    {
        // TakeNewSelection takes a 1-based row number, hence r runs from 1 while rows() is indexed
        // with r - 1. Headings are never selected.
        for (int r = 1; r <= int(list.rows().size()); ++r)
            if (!list.rows()[std::size_t(r - 1)].header && list.rows()[std::size_t(r - 1)].recordId == id) {
                list.TakeNewSelection(r);
                return;
            }
        // Non-fatal: the test carries on with the selection unchanged.
        ADD_FAILURE() << "no row of record " << id;
    }
    // Summary 0 holds the total value of the rows shown. With Alpha (100.00) and Bravo (200.00)
    // active, it reads 300.00; with all three matters shown, 600.00.
    static Decimal total(const EditListClass& list, int which) { return list.summaries()[std::size_t(which)].SUMTOTAL; }

    // Optional so usePractice can replace the file and TearDown can destroy it at a chosen point.
    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
    // Used by the helpers to write records and to read them back for checks.
    ThreadContext ctx;
};

// The forms and per-matter windows are reached by name; these stand in for them.
class StartedByName {
public:
    // Registers a recorder under each name. It drops the first argument when that argument is a
    // non-null QObject, turns the rest into strings and records "Name(a,b,...)". It returns
    // Refused, so no window opens and callers such as Insert report Level::Failed. The object must
    // outlive any start of these names, since each handler writes to its calls.
    StartedByName(ThreadManagerClass& tm, const QStringList& names)
    {
        for (const QString& n : names)
            tm.registerProcedure(n, [this, n](const QVariantList& args) {
                QVariantList shown = args;
                if (!shown.isEmpty() && shown.front().canConvert<QObject*>() && shown.front().value<QObject*>())
                    shown.removeFirst();
                QStringList texts;
                for (const QVariant& v : shown)
                    texts << v.toString();
                calls << n + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
                return StartResult::Refused;
            });
    }
    // One entry per start, in the order the starts happened.
    QStringList calls;
};

TEST_F(MatterListsTest, MatterListFiltersByActiveStateAndTotalsWhatItShows)
{
    // Bravo's firm 9999 is no contact, and Charlie is inactive with no firm or estimate.
    const int32_t firm = contact(QStringLiteral("Smith & Co"), 1);
    matter(QStringLiteral("Alpha"), 1, 10000, firm, 5000, 7000, 100000, 200000);
    matter(QStringLiteral("Bravo"), 1, 20000, 9999, 0, 0, 50000, 0);
    matter(QStringLiteral("Charlie"), 0, 30000);
    EditMatters* w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    auto& list = w->list();
    EXPECT_EQ(column(list, 2), (QStringList{"Alpha", "Bravo"})) << "active matters when the window opens";
    // Only the two active matters count: 100.00 + 200.00.
    EXPECT_EQ(total(list, 0), Decimal(30000, 2));
    EXPECT_EQ(column(list, 9), (QStringList{"Smith & Co", ""})) << "a missing solicitor shows empty";
    // Alpha has both estimate ends and shows a range. Bravo has only a from value (500.00) and
    // shows that value alone.
    EXPECT_EQ(column(list, 8), (QStringList{"$1,000.00 to $2,000.00", "$500.00"}));
    // Alpha invoiced 50.00 and received 70.00, and this column shows 50.00 - 70.00 = -20.00; the
    // negative value is drawn red at model column 6.
    EXPECT_EQ(column(list, 7).front(), QStringLiteral("$-20.00"));
    EXPECT_EQ(list.model()->index(0, 6).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(list.GetTitle(), QStringLiteral("Active Matters"));

    // 2 lists only inactive matters and 0 lists all of them; the list reloads, hence loaded.
    w->setShowActive(2);
    loaded(list);
    EXPECT_EQ(column(list, 2), (QStringList{"Charlie"}));
    EXPECT_EQ(column(list, 8), (QStringList{"No Estimate"}));
    // Charlie alone is 300.00, so the total follows the rows shown.
    EXPECT_EQ(total(list, 0), Decimal(30000, 2));
    EXPECT_EQ(list.GetTitle(), QStringLiteral("Inactive Matters"));

    w->setShowActive(0);
    loaded(list);
    EXPECT_EQ(column(list, 2).size(), 3);
    EXPECT_EQ(total(list, 0), Decimal(60000, 2));

    // A second start of the same procedure finds the open window.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatters")), StartResult::AlreadyOpen);
}

TEST_F(MatterListsTest, UninvoicedWorkOfAnyTypeKeepsAMatter)
{
    // All three matters have a total of 0, so only their work items can tell them apart.
    const int32_t disbursementOnly = matter(QStringLiteral("Disb"), 1, 0);
    workItem(disbursementOnly, 1, 5);
    // A type 2 item with no invoice: the only unbilled work in this test.
    workItem(disbursementOnly, 2, 0);
    const int32_t invoiced = matter(QStringLiteral("Billed"), 1, 0);
    // Billed's single item carries an invoice, so the unbilled-work filter drops it, as it does
    // Empty, which has no items.
    workItem(invoiced, 1, 5);
    matter(QStringLiteral("Empty"), 1, 0);
    EditMatters* w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    EXPECT_EQ(column(w->list(), 2).size(), 3);
    w->setWipOnly(true);
    loaded(w->list());
    EXPECT_EQ(column(w->list(), 2), (QStringList{"Disb"}));
    EXPECT_EQ(w->list().GetTitle(), QStringLiteral("Active Matters with Unbilled work"));
}

TEST_F(MatterListsTest, DetailsShowTheSolicitorAndCorrespondents)
{
    // Jane is linked to the matter as correspondent but belongs to Other Firm, not to the matter's
    // solicitor firm.
    const int32_t firm = contact(QStringLiteral("Smith & Co"), 1);
    const int32_t other = contact(QStringLiteral("Other Firm"), 1);
    Contact p = ctx.file<Contact>().prime();
    p.ContactName = QStringLiteral("Jane Doe");
    p.Title = QStringLiteral("Partner");
    p.Phone = QStringLiteral("123");
    p.CompanyContactCode = other;
    p.Active = 1;
    p = insert(p);
    const int32_t job = matter(QStringLiteral("Alpha"), 1, 0, firm);
    MatterContact mc = ctx.file<MatterContact>().prime();
    mc.JobCode = job;
    mc.PERSONCODE = p.ContactCode;
    insert(mc);
    matter(QStringLiteral("Bravo"), 1, 0, 9999);

    EditMatters* w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    // Row 1 is Alpha, the only matter with a firm and a correspondent.
    w->list().TakeNewSelection(1);
    // Name, title in brackets, phone, then the person's own firm.
    EXPECT_EQ(w->correspondentsText(), QStringLiteral("Jane Doe (Partner) :  Ph: 123 Firm: Other Firm"));
    EXPECT_EQ(w->solicitorText(), QStringLiteral("Smith & Co: ")) << "a firm without a suburb shows no brackets";
    // With one correspondent its form opens at once, without a selection.
    StartedByName started(*tm, {QStringLiteral("UpdateContact"), QStringLiteral("SelectMatterContact")});
    // Clicks both buttons. With a single correspondent the form is started straight away, so
    // SelectMatterContact never appears among the calls.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Correspondant Details") || b->text() == QLatin1String("Solicitor Details"))
            b->click();
    EXPECT_EQ(started.calls.size(), 2);
    // The leading 2 and trailing zeros are the arguments these buttons pass alongside the contact
    // code.
    EXPECT_TRUE(started.calls.contains(QStringLiteral("UpdateContact(2,%1,0,0)").arg(p.ContactCode)));
    EXPECT_TRUE(started.calls.contains(QStringLiteral("UpdateContact(2,%1,0,0)").arg(firm)));
    // Row 2 is Bravo, whose firm code matches no contact and which has no correspondents.
    w->list().TakeNewSelection(2);
    EXPECT_EQ(w->correspondentsText(), QString());
    EXPECT_EQ(w->solicitorText(), QString()) << "the solicitor is missing";
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Solicitor Details") || b->text() == QLatin1String("Correspondant Details")) {
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        }
}

// Whatever row is highlighted, at open and after every reload, is what the
// details pane shows and the buttons act on.
TEST_F(MatterListsTest, MatterDetailsFollowTheHighlightedRowAtOpenAndAfterReload)
{
    // Contact type 0 makes Jane and Bob persons.
    const int32_t firm = contact(QStringLiteral("Smith & Co"), 1);
    const int32_t jane = contact(QStringLiteral("Jane Doe"), 0);
    const int32_t bob = contact(QStringLiteral("Bob Roe"), 0);
    const int32_t active = matter(QStringLiteral("Alpha"), 1, 0, firm);
    const int32_t inactive = matter(QStringLiteral("Bravo"), 0, 0);
    // Jane is linked to both matters and Bob only to the inactive one, so the pane's text tells
    // the matters apart.
    for (const auto& [job, person] : {std::pair{active, jane}, std::pair{inactive, jane}, std::pair{inactive, bob}}) {
        MatterContact mc = ctx.file<MatterContact>().prime();
        mc.JobCode = job;
        mc.PERSONCODE = person;
        insert(mc);
    }
    EditMatters* w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    QPushButton* solicitorButton = nullptr;
    QPushButton* correspondentButton = nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("Solicitor Details"))
            solicitorButton = b;
        if (b->text() == QLatin1String("Correspondant Details"))
            correspondentButton = b;
    }
    ASSERT_TRUE(solicitorButton && correspondentButton);
    // No selection was made: the window highlights the first active record by itself when it
    // opens.
    EXPECT_EQ(w->list().selectedRecord(), active);
    EXPECT_EQ(w->correspondentsText(), QStringLiteral("Jane Doe : "));
    EXPECT_EQ(w->solicitorText(), QStringLiteral("Smith & Co: ")) << "a firm without a suburb shows no brackets";
    EXPECT_TRUE(solicitorButton->isEnabled());
    EXPECT_TRUE(correspondentButton->isEnabled());

    // The reload moves the highlight to Bravo, the only inactive matter, and the pane and buttons
    // follow it.
    w->setShowActive(2);
    loaded(w->list());
    EXPECT_EQ(w->list().selectedRecord(), inactive);
    // One line per correspondent, joined by a newline.
    EXPECT_EQ(w->correspondentsText(), QStringLiteral("Jane Doe : \nBob Roe : "));
    EXPECT_EQ(w->solicitorText(), QString());
    // Bravo has no firm, so there is no solicitor to open.
    EXPECT_FALSE(solicitorButton->isEnabled());
    EXPECT_TRUE(correspondentButton->isEnabled());

    // Two correspondents: the user chooses one, whose form then opens.
    QStringList calls;
    tm->registerProcedure(QStringLiteral("SelectMatterContact"), [&calls, bob](const QVariantList& args) {
        calls << QStringLiteral("SelectMatterContact(%1)").arg(args.value(1).toInt());
        args.front().value<QObject*>()->setProperty("PersonCode", bob);
        return StartResult::Opened;
    });
    tm->registerProcedure(QStringLiteral("UpdateContact"), [&calls](const QVariantList& args) {
        calls << QStringLiteral("UpdateContact(%1,%2)").arg(args.value(1).toInt()).arg(args.value(2).toInt());
        return StartResult::Refused;
    });
    correspondentButton->click();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("SelectMatterContact(%1)").arg(inactive),
                                  QStringLiteral("UpdateContact(2,%1)").arg(bob)}));

    // Going through all matters and back to active ends on Alpha again, not on whatever was
    // highlighted before.
    w->setShowActive(0);
    loaded(w->list());
    w->setShowActive(1);
    loaded(w->list());
    EXPECT_EQ(w->list().selectedRecord(), active);
    EXPECT_EQ(w->correspondentsText(), QStringLiteral("Jane Doe : "));
}

TEST_F(MatterListsTest, ContactDetailsAndMatterButtonsFollowTheHighlightedRow)
{
    // FirmJob's firm is the firm and PersonJob's is the person. Both show on tab 1 of whichever
    // contact is their solicitor.
    const int32_t firm = contact(QStringLiteral("Acme Legal"), 1);
    const int32_t person = contact(QStringLiteral("Jane Doe"), 0);
    const int32_t firmMatter = matter(QStringLiteral("FirmJob"), 1, 0, firm);
    matter(QStringLiteral("PersonJob"), 1, 0, person);
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    auto& list = w->list();
    // Maps a contact to the one matter it is solicitor on, whichever contact opened highlighted.
    const auto jobOf = [&](int32_t code) { return QStringList{code == firm ? "FirmJob" : "PersonJob"}; };
    ASSERT_GT(list.selectedRecord(), 0);
    // The record the detail pane reads is the highlighted one.
    EXPECT_EQ(list.record<Person>().ContactCode, list.selectedRecord());
    EXPECT_EQ(w->mattersShown(1), jobOf(list.selectedRecord()));

    w->setView(EditContacts::View::People);
    loaded(list);
    ASSERT_EQ(list.selectedRecord(), person);
    EXPECT_EQ(w->mattersShown(1), jobOf(person));
    w->setView(EditContacts::View::Firms);
    loaded(list);
    ASSERT_EQ(list.selectedRecord(), firm);
    EXPECT_EQ(list.record<Person>().ContactCode, firm);
    EXPECT_EQ(w->mattersShown(1), QStringList{QStringLiteral("FirmJob")});

    StartedByName started(*tm, {QStringLiteral("UpdateMatter")});
    // Takes the last tab widget under the window, whose tab 1 lists the contact's matters as
    // solicitor.
    auto* tabs = w->findChildren<QTabWidget*>().last();
    tabs->setCurrentIndex(1);
    for (QPushButton* b : tabs->widget(1)->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Edit Matter"))
            b->click();
    // The Edit Matter button starts the form on the highlighted firm's matter; only the argument
    // after the dropped caller object is shown ahead of the job code.
    EXPECT_EQ(started.calls, QStringList{QStringLiteral("UpdateMatter(2,%1)").arg(firmMatter)});
}

TEST_F(MatterListsTest, SetMattersAsExclusiveAsksAndChangesEveryMatter)
{
    matter(QStringLiteral("Alpha"), 1, 0);
    matter(QStringLiteral("Bravo"), 0, 0);
    EditMatters* w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    const auto gstTypes = [this] {
        std::vector<int> types;
        for (const Matter& m : test::allRows(ctx.file<Matter>()))
            types.push_back(m.GSTType);
        return types;
    };
    // Sets the answer to the confirmation prompt the next call raises.
    prompts().answer(Button::No);
    // Declined: the call fails and both matters keep GSTType 1.
    EXPECT_EQ(w->SetMattersExclusive(), Level::Failed);
    EXPECT_EQ(gstTypes(), (std::vector<int>{1, 1}));
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->SetMattersExclusive(), Level::Done);
    // Confirmed: every matter's GSTType becomes 0, the inactive one included.
    EXPECT_EQ(gstTypes(), (std::vector<int>{0, 0}));
}

TEST_F(MatterListsTest, SortNamesPutPersonsByTheirLastWord)
{
    // Each case gives a name, a contact type and the expected sort name.
    const struct {
        const char* name;
        uint8_t type;
        const char* sort;
    } cases[] = {
        {"Ann Jones QC", 0, "Jones Ann Jones QC"},
        {"Bob Brown sc", 0, "Brown Bob Brown sc"},
        {"Plato", 0, "Plato Plato"},
        {"Acme Legal", 1, "Acme Legal Acme Legal"},
        {"Court Party SC", 2, "Court Party SC Court Party SC"},
    };
    // For persons the last word, skipping a trailing QC or SC in any case, comes before the full
    // name; a one-word name repeats itself; any other type repeats the whole name.
    for (const auto& c : cases) {
        Contact k;
        k.ContactName = QString::fromLatin1(c.name);
        k.ContactType = c.type;
        EXPECT_EQ(EditContacts::sortName(k), QString::fromLatin1(c.sort)) << c.name;
    }
}

TEST_F(MatterListsTest, ContactListGroupsByTypeAndFiltersActiveForEveryType)
{
    // Persons, firms, inactive ones of each (active 0) and one party.
    contact(QStringLiteral("John Smith"), 0);
    contact(QStringLiteral("Ann Jones QC"), 0);
    contact(QStringLiteral("Bob Brown SC"), 0);
    contact(QStringLiteral("Acme Legal"), 1);
    contact(QStringLiteral("Old Firm"), 1, 0);
    contact(QStringLiteral("Zed Retired"), 0, 0);
    contact(QStringLiteral("A Party"), 2);
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    auto& list = w->list();
    // Persons first by last word (Brown, Jones, Smith), then firms. Inactive contacts and the
    // party are not shown.
    EXPECT_EQ(column(list, 2), (QStringList{"Bob Brown SC", "Ann Jones QC", "John Smith", "Acme Legal"}));
    QStringList headings;
    // Only headings with text are counted; any blank header rows are ignored.
    for (const DisplayRow& r : list.rows())
        if (r.header && !r.text.trimmed().isEmpty())
            headings << r.text;
    ASSERT_EQ(headings.size(), 2);
    EXPECT_TRUE(headings[0].contains(QLatin1String("Person"))) << headings[0].toStdString();
    EXPECT_TRUE(headings[1].contains(QLatin1String("Firm"))) << headings[1].toStdString();

    // false shows inactive contacts as well. Zed Retired sorts under Retired, between Jones and
    // Smith, and Old Firm comes after Acme Legal.
    w->setShowActive(false);
    loaded(list);
    EXPECT_EQ(column(list, 2),
              (QStringList{"Bob Brown SC", "Ann Jones QC", "Zed Retired", "John Smith", "Acme Legal", "Old Firm"}));
    // The Parties view lists only type 2 contacts.
    w->setView(EditContacts::View::Parties);
    loaded(list);
    EXPECT_EQ(column(list, 2), (QStringList{"A Party"}));
}

// The "Contact" header clicked again sorts by the sort name descending:
// persons by last word from Z under their heading, the firms likewise, the
// type headings keeping their order.
TEST_F(MatterListsTest, ContactsSortedDescendingByContactStartAtTheLastName)
{
    // Both Ahmeds share a last word, so the full name behind it breaks the tie: "Ahmed Aisha
    // Ahmed" comes before "Ahmed Alexander Ahmed", and the descending order reverses them.
    contact(QStringLiteral("Aisha Ahmed"), 0);
    const int32_t young = contact(QStringLiteral("Zara Young"), 0);
    contact(QStringLiteral("Alexander Ahmed"), 0);
    contact(QStringLiteral("Acme Legal"), 1);
    contact(QStringLiteral("Zenith Partners"), 1);
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    auto& list = w->list();
    ASSERT_EQ(column(list, 2),
              (QStringList{"Aisha Ahmed", "Alexander Ahmed", "Zara Young", "Acme Legal", "Zenith Partners"}));

    QTableView* view = list.listControl();
    QHeaderView* header = view->horizontalHeader();
    // Clicks the middle of header section 1, the contact-name column, which the list already sorts
    // by ascending; clicking it again turns it descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    loaded(list);
    EXPECT_TRUE(list.sortDescending());
    // The heading of the sorted column ends with a space and a » sign while the sort is
    // descending.
    EXPECT_TRUE(view->model()->headerData(1, Qt::Horizontal).toString().endsWith(QStringLiteral(" \u00ab")));
    EXPECT_EQ(column(list, 2),
              (QStringList{"Zara Young", "Alexander Ahmed", "Aisha Ahmed", "Zenith Partners", "Acme Legal"}));
    // The list's top: the persons' heading, then the last name first.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    settle();
    // After Ctrl+Home the view's first row is the list's row 0, the persons' heading.
    EXPECT_EQ(view->rowAt(0), 0);
    const std::vector<DisplayRow>& rows = list.rows();
    ASSERT_TRUE(!rows.empty() && rows.front().header);
    const auto first = std::find_if(rows.begin(), rows.end(), [](const DisplayRow& r) { return !r.header; });
    ASSERT_NE(first, rows.end());
    // Zara Young, with the last word latest in the alphabet, is the first record under that
    // heading.
    EXPECT_EQ(first->recordId, young);
}

// A list whose rows are read in an order other than its own (the contacts
// by last word under their type's heading, the matters by short name, which
// no key orders) opens at its top, its first record highlighted, and no row
// that comes in later pushes the rows in view aside: whenever the list shows
// rows while it loads, its top row is the top row it ends with.
TEST_F(MatterListsTest, ListsOpenAtTheirTopWhenRowsArriveInAnotherOrder)
{
    // Read in code order, the last made sorts first; firms' names before
    // the persons' last words.
    for (int i = 0; i < 700; ++i) {
        // Numbers are zero-padded to three digits, so "Acme 005" sorts before "Acme 010". The
        // persons and matters are numbered downward as they are written, so the one that sorts
        // first is made last.
        contact(QStringLiteral("Acme %1").arg(i, 3, 10, QLatin1Char('0')), 1);
        contact(QStringLiteral("Pat Zulu%1").arg(699 - i, 3, 10, QLatin1Char('0')), 0);
        matter(QStringLiteral("M%1").arg(699 - i, 3, 10, QLatin1Char('0')), 1, 0);
    }
    struct Case {
        const char* procedure;
        int column;            // list column of the records' names (the tag column is 1)
        const char* topRecord; // the first record in the list's order
    };
    // Pat Zulu000 heads the persons, which come before the firms; M000 heads the matters.
    for (const Case& c : {Case{"EditContacts", 2, "Pat Zulu000"}, Case{"EditMatters", 2, "M000"}}) {
        SCOPED_TRACE(c.procedure);
        // Started directly rather than through start, which would finish loading at once; the list
        // must still be loading so the tops it shows on the way can be watched.
        ASSERT_EQ(tm->StartProcedureByName(QString::fromLatin1(c.procedure)), StartResult::Opened);
        QWidget* w = area->subWindowList().last()->widget();
        EditListClass* list = nullptr;
        // Takes the first view whose model is a ListRowModel and takes the list as that model's
        // parent.
        for (QTableView* v : w->findChildren<QTableView*>())
            if (auto* m = qobject_cast<ListRowModel*>(v->model()); m && !list)
                list = qobject_cast<EditListClass*>(m->parent());
        ASSERT_TRUE(list);
        // What the view's top row shows each time the rows change while they load.
        QStringList tops;
        // Notes model row 0's name together with the first row's own text, so a heading row and a
        // record row with the same name cannot be confused.
        const auto noteTop = [&] {
            if (list->isLoading() && list->model()->rowCount() > 0)
                tops << list->model()->index(0, c.column - 1).data().toString().trimmed()
                            + list->rows().front().text.trimmed();
        };
        noteTop();
        // Each connection uses w as its context, so the single disconnect below removes all three.
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, w, noteTop);
        QObject::connect(list->model(), &QAbstractItemModel::layoutChanged, w, noteTop);
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, w, noteTop);
        // The list must be both loaded and done loading before its final top is read.
        ASSERT_TRUE(waitUntil([&] { return list->isLoaded() && !list->isLoading(); }, "the list to load"));
        settle();
        QObject::disconnect(list->model(), nullptr, w, nullptr);

        QTableView* view = list->listControl();
        EXPECT_EQ(view->rowAt(0), 0) << "the list's own first row is at the top";
        const QString top =
            list->model()->index(0, c.column - 1).data().toString().trimmed() + list->rows().front().text.trimmed();
        // Each top noted during loading must be the final one, so no late row was ever inserted
        // above a row already shown at the top.
        for (const QString& t : tops)
            EXPECT_EQ(t, top) << "a top row shown while the rows came in";
        const QModelIndex current = view->selectionModel()->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(list->model()->index(current.row(), c.column - 1).data().toString().trimmed(),
                  QString::fromLatin1(c.topRecord));
        // The highlighted row must lie wholly inside the viewport, from its top edge to its bottom
        // edge.
        const int y = view->rowViewportPosition(current.row());
        EXPECT_TRUE(y >= 0 && y + view->rowHeight(current.row()) <= view->viewport()->height())
            << "the highlighted first record is in view";
        // The list's own selection agrees with the view's current row.
        EXPECT_EQ(list->selectedRecord(), list->rows()[std::size_t(current.row())].recordId);
    }
}

// A contact made through the list's own form takes its sorted place among
// the persons, as one read with the list would, and is highlighted there.
TEST_F(MatterListsTest, NewContactTakesItsSortedPlace)
{
    usePractice();
    // Registers the real windows, so Insert opens the actual contact form rather than a recorder.
    registerMatterWindows(*tm);
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    bool typed = false;
    QTimer poll;
    // Insert shows the form modally and does not return until the form closes. This timer fires
    // inside that modal loop, finds the visible form, types the name and saves, stopping first so
    // it acts only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* form = modal ? modal->findChild<UpdateContact*>() : nullptr;
        if (!form || !form->isVisible())
            return;
        poll.stop();
        QTest::keyClicks(form->nameEdit(), QStringLiteral("Ann Lawson"));
        typed = true;
        form->saveButton()->click();
    });
    poll.start(5);
    // Returns Done only once the form has saved; typed confirms the form was really filled in
    // before that.
    EXPECT_EQ(w->list().Insert(false), Level::Done);
    ASSERT_TRUE(typed);
    settle();

    // In place at once, and again once the window takes the notice of the
    // new record and reads the list again.
    for (const char* when : {"after the form", "after the reload"}) {
        SCOPED_TRACE(when);
        const QStringList names = column(w->list(), 2);
        // Column 10 holds the type text, so only persons are checked for order.
        const QStringList types = column(w->list(), 10);
        QStringList keys;
        for (int i = 0; i < names.size(); ++i)
            if (types[i] == QLatin1String("Person")) {
                Contact c;
                c.ContactName = names[i];
                keys << EditContacts::sortName(c);
            }
        ASSERT_TRUE(names.contains(QStringLiteral("Ann Lawson")));
        ASSERT_GT(keys.size(), 3);
        // Sort names of neighbouring persons must never go down, compared without case.
        for (int i = 1; i < keys.size(); ++i)
            EXPECT_LE(keys[i - 1].compare(keys[i], Qt::CaseInsensitive), 0)
                << keys[i - 1].toStdString() << " before " << keys[i].toStdString();
        const auto& rows = w->list().rows();
        // mark2 marks the highlighted row, which must be the new contact.
        const auto highlighted = std::find_if(rows.begin(), rows.end(), [](const DisplayRow& r) { return r.mark2; });
        ASSERT_NE(highlighted, rows.end());
        EXPECT_EQ(w->list().model()->index(int(highlighted - rows.begin()), 1).data().toString().trimmed(),
                  QStringLiteral("Ann Lawson"));
        // The second pass runs on the list as read again from the file.
        w->list().Reset(true);
        loaded(w->list());
    }
}

// At the size they open at, Contacts and Matters (with and without the money
// columns) show each column's heading and text whole and need no sideways
// scroll bar.
TEST_F(MatterListsTest, ContactsAndMattersOpenWithEveryColumnReadable)
{
    usePractice();
    // More than a screen of each, as a practice of some years holds; the
    // matters finished, shown once all of them are asked for.
    for (int i = 1; i <= 40; ++i) {
        // Listed after the practice's own, which stay in sight.
        matter(QStringLiteral("ZZ%1").arg(i), 0, 0);
        // Inactive matters stay out of the first three checks; the last check shows them, adding
        // rows enough for a scroll bar down the side.
        contact(QStringLiteral("Extra Zz%1").arg(i), 0);
    }
    // A larger area than SetUp's, so each window opens at its usual size.
    area->resize(1600, 1000);
    const auto check = [](const char* what, QWidget* window) {
        SCOPED_TRACE(what);
        QTableView* view = nullptr;
        for (QTableView* t : window->findChildren<QTableView*>())
            if (!view && qobject_cast<const ListRowModel*>(t->model()))
                view = t;
        ASSERT_TRUE(view);
        const QHeaderView* header = view->horizontalHeader();
        // The text column takes the room the others leave once the window has settled.
        const auto used = [&] {
            int sum = 0;
            for (int c = 0; c < header->count(); ++c)
                sum += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
            return sum;
        };
        // Waits until the shown columns fill the viewport to within 40 pixels, since the text
        // column only widens once the window has settled.
        EXPECT_TRUE(waitUntil([&] { return used() >= view->viewport()->width() - 40; }, "the text column to fit"));
        for (int c = 0; c < header->count(); ++c) {
            // Hidden and zero-width columns are skipped; only columns the user can see must be
            // whole.
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                continue;
            const std::string name = view->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "the heading of " << name << " is cut";
            // The cast reaches sizeHintForColumn through the QAbstractItemView interface; the
            // column must be at least as wide as its widest text.
            EXPECT_GE(header->sectionSize(c), static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c))
                << "the text of " << name << " is cut";
        }
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    };
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditContacts")), StartResult::Opened);
    settle();
    check("Contacts", area->subWindowList().last());
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatters")), StartResult::Opened);
    settle();
    check("Matters", area->subWindowList().last());
    auto* matters = qobject_cast<EditMatters*>(area->subWindowList().last()->widget());
    ASSERT_TRUE(matters);
    // Adds the money columns to the same window, which must still fit without a sideways scroll
    // bar.
    matters->setShowFinancials(true);
    settle();
    check("Matters with money", area->subWindowList().last());
    // Rows enough for a scroll bar down the side, the window's size unchanged.
    matters->setShowActive(0);
    loaded(matters->list());
    settle();
    check("All matters", area->subWindowList().last());
}

TEST_F(MatterListsTest, PersonUsingTheFirmAddressShowsTheFirms)
{
    Contact firm = ctx.file<Contact>().prime();
    firm.ContactName = QStringLiteral("Acme Legal");
    firm.ContactType = 1;
    firm.Active = 1;
    // SAMEASSTREET set on the firm, which the postal check below expects to make postal the street
    // address.
    firm.Address1 = QStringLiteral("1 Firm St");
    firm.Suburb = QStringLiteral("Firmtown");
    firm.SAMEASSTREET = 1;
    firm.DX = QStringLiteral("123");
    firm.DXSUBURB = QStringLiteral("Sydney");
    firm = insert(firm);
    Contact p = ctx.file<Contact>().prime();
    p.ContactName = QStringLiteral("Jane Doe");
    p.Active = 1;
    p.CompanyContactCode = firm.ContactCode;
    // Jane uses her firm's address, so her own 9 Home Rd must not appear.
    p.USEPARENTADDRESS = 1;
    p.Address1 = QStringLiteral("9 Home Rd");
    p = insert(p);
    // The matter's solicitor is Jane herself, so it lists on her tab 1.
    const int32_t job = matter(QStringLiteral("Alpha"), 1, 0, p.ContactCode);
    (void)job;

    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    auto& list = w->list();
    // Jane comes first among the persons, then the firm; both show the firm's street.
    EXPECT_EQ(column(list, 5), (QStringList{"1 Firm St", "1 Firm St"}));
    // Column 3 shows a person's firm and is empty for the firm's own row.
    EXPECT_EQ(column(list, 3), (QStringList{"Acme Legal", ""}));
    select(list, p.ContactCode);
    // DX number and DX suburb, both taken from the firm.
    EXPECT_EQ(w->detail(QStringLiteral("DX")), QStringLiteral("123 Sydney"));
    EXPECT_EQ(w->detail(QStringLiteral("Postal")), QStringLiteral("1 Firm St Firmtown"))
        << "postal is the street address";
    EXPECT_EQ(w->mattersShown(1), (QStringList{"Alpha"}));
    // Jane has no correspondent links, so tab 2 lists nothing.
    EXPECT_EQ(w->mattersShown(2), QStringList());
}

// Without the financial-summary right the money columns stay hidden, whatever the setting says.
TEST_F(MatterListsTest, FinancialColumnsFollowTheSettingAndTheRight)
{
    matter(QStringLiteral("Alpha"), 1, 100);
    // Stored before the window opens, so the window starts with the money columns shown.
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("ShowFinancials"), QStringLiteral("1"));
    EditMatters* w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    auto* view = w->list().listControl();
    // View column indexes here count from 0, not from the tag column as the column helper does;
    // column 3 is Total Value.
    EXPECT_FALSE(view->isColumnHidden(3)) << "Total Value";
    w->setShowFinancials(false);
    // Columns 3 to 7 are the money columns.
    for (int c = 3; c <= 7; ++c)
        EXPECT_TRUE(view->isColumnHidden(c)) << c;
    EXPECT_FALSE(view->isColumnHidden(8)) << "the solicitor stays";
    area->subWindowList().last()->close();
    settle();
    // Closing the window writes the setting back as it was last left.
    EXPECT_EQ(AppUtility().GetSetting(QStringLiteral("Config"), QStringLiteral("ShowFinancials")), QStringLiteral("0"));

    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("ShowFinancials"), QStringLiteral("1"));
    std::array<int32_t, kAccessRightsElements> rights = allRights();
    // Clears one bit of the Matters entry (areas count from 1, hence the - 1) and leaves every
    // other right; the test expects the money columns to stay hidden without it.
    rights[std::size_t(Area::Matters) - 1] &= ~512;
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    w = start<EditMatters>("EditMatters");
    ASSERT_TRUE(w);
    view = w->list().listControl();
    // Asked for while lacking that right, the money columns stay hidden.
    w->setShowFinancials(true);
    for (int c = 3; c <= 7; ++c)
        EXPECT_TRUE(view->isColumnHidden(c)) << c;
}

TEST_F(MatterListsTest, NewContactOpensTheFormAsTheViewsType)
{
    StartedByName started(*tm, {QStringLiteral("UpdateContact")});
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    // Each view paired with the contact type the new form is given: Firms 1, Parties 2, and 0 for
    // Payees and People and Firms.
    const std::pair<EditContacts::View, int> cases[] = {{EditContacts::View::Firms, 1},
                                                        {EditContacts::View::Parties, 2},
                                                        {EditContacts::View::Payees, 0},
                                                        {EditContacts::View::PeopleAndFirms, 0}};
    for (const auto& [view, type] : cases) {
        w->setView(view);
        loaded(w->list());
        started.calls.clear();
        // The recorder refuses, so Insert fails without a form appearing.
        EXPECT_EQ(w->list().Insert(false), Level::Failed) << "the form was refused";
        // The fourth argument after the dropped caller object is the type taken from the view; the
        // last, 0, names no record to copy.
        EXPECT_EQ(started.calls, QStringList{QStringLiteral("UpdateContact(1,0,0,%1,0)").arg(type)});
    }
}

// Ctrl+Insert hands the form the record to copy; Insert a new one.
TEST_F(MatterListsTest, DuplicatingOpensTheFormOnACopyOfTheHighlightedRecord)
{
    // Registered before either window opens, so both windows start the recorders.
    StartedByName started(*tm, {QStringLiteral("UpdateMatter"), QStringLiteral("UpdateContact")});
    const int32_t job = matter(QStringLiteral("Alpha"), 1, 0);
    const int32_t person = contact(QStringLiteral("Jane Doe"), 0);
    EditMatters* matters = start<EditMatters>("EditMatters");
    ASSERT_TRUE(matters);
    select(matters->list(), job);
    // Insert(true) passes the highlighted matter's code as the last argument. Insert(false) passes
    // 0.
    EXPECT_EQ(matters->list().Insert(true), Level::Failed) << "the form was refused";
    EXPECT_EQ(matters->list().Insert(false), Level::Failed);
    EXPECT_EQ(started.calls,
              (QStringList{QStringLiteral("UpdateMatter(1,0,%1)").arg(job), QStringLiteral("UpdateMatter(1,0,0)")}));

    started.calls.clear();
    EditContacts* contacts = start<EditContacts>("EditContacts");
    ASSERT_TRUE(contacts);
    select(contacts->list(), person);
    EXPECT_EQ(contacts->list().Insert(true), Level::Failed);
    // For contacts the record to copy is the fifth argument.
    EXPECT_EQ(started.calls, QStringList{QStringLiteral("UpdateContact(1,0,0,0,%1)").arg(person)});
}

TEST_F(MatterListsTest, ContactMatterTabsStartEveryMatterWindowOnItsOwn)
{
    StartedByName started(*tm, {QStringLiteral("EditMatterEstimates"), QStringLiteral("EditMatterChronology")});
    const int32_t person = contact(QStringLiteral("Jane Doe"), 0);
    const int32_t job = matter(QStringLiteral("Alpha"), 1, 0);
    MatterContact mc = ctx.file<MatterContact>().prime();
    mc.JobCode = job;
    mc.PERSONCODE = person;
    // A link of type 1, to show that tab 2 lists a link whatever its type.
    mc.Type = 1;
    insert(mc);
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    select(w->list(), person);
    EXPECT_EQ(w->mattersShown(1), QStringList());
    EXPECT_EQ(w->mattersShown(2), QStringList{QStringLiteral("Alpha")}) << "every type of link is listed";
    auto* tabs = w->findChildren<QTabWidget*>().last();
    // Collects a tab's Estimate and Chronology buttons.
    const auto buttons = [tabs](int tab) {
        QList<QPushButton*> found;
        for (QPushButton* b : tabs->widget(tab)->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Estimate") || b->text() == QLatin1String("Chronology"))
                found << b;
        return found;
    };
    tabs->setCurrentIndex(1);
    ASSERT_EQ(buttons(1).size(), 2);
    for (QPushButton* b : buttons(1))
        EXPECT_FALSE(b->isEnabled()) << "no matters as solicitor";
    tabs->setCurrentIndex(2);
    for (QPushButton* b : buttons(2))
        b->click();
    const QString code = QString::number(job);
    EXPECT_EQ(started.calls, (QStringList{"EditMatterEstimates(" + code + ")", "EditMatterChronology(" + code + ")"}));
}

TEST_F(MatterListsTest, CallItemsNeedTheirField)
{
    const int32_t firm = contact(QStringLiteral("Acme Legal"), 1);
    Contact p = ctx.file<Contact>().prime();
    p.ContactName = QStringLiteral("Jane Doe");
    p.Active = 1;
    p.CompanyContactCode = firm;
    // The person has a mobile number and a web address but no phone.
    p.Mobile = QStringLiteral("0400 000 000");
    p.WebAddress = QStringLiteral("example.com");
    p = insert(p);
    EditContacts* w = start<EditContacts>("EditContacts");
    ASSERT_TRUE(w);
    auto& list = w->list();
    select(list, p.ContactCode);
    ASSERT_EQ(list.record<Person>().ContactCode, p.ContactCode);
    std::vector<bool> enabled;
    // Asks each popup item id, 1 to 8, whether it is enabled for the highlighted person.
    for (uint8_t id = 1; id <= 8; ++id)
        enabled.push_back(list.IsUserPopupEnabled(id));
    // Only ids 1 and 5 are enabled for a person with these fields.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false, true, false, false, false}));
}

} // namespace
} // namespace zarn::test
