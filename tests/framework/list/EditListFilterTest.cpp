/*
 * Exercises the user filter of the matter list. The fixture stores six matters chosen to test
 * quoting, wildcards, case and sign. shownUnder passes rows of field, comparison, criteria and
 * join through a FilterBuilder, then reloads the list under the result. Other tests drive the "Set
 * Filter" window itself through whenModal handlers that are set up before FilterData shows it, and
 * check the prompt label it adds above the list. They also refresh records changed through another
 * ThreadContext and confirm that a list over an in-memory queue offers no filter. Totals are
 * stored in hundredths, so 1500 compares and prints as 15.00.
 */
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "framework/list/FilterBuilder.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

// The one message the window raises, under the title "Filter", when Apply is pressed on a
// criterion its field cannot take.
const QString kProblem =
    QStringLiteral("There is a problem with the criteria that you have specified, please correct the problem.");

class EditListFilterTest : public ListFixture {
protected:
    // Stores six matters and opens the window on them. The short names test escaping (a quote,
    // "%", and "_" beside the look-alike "AxB") and case ("Smith" against "smithers"). The totals
    // 1500, 250, 0, -100, 1100 and 1000 read as 15.00 down to -1.00. Only O'Keefe has a date, and
    // only 100% Pure bills "F".
    MatterWindow* openMatters()
    {
        addMatter(QStringLiteral("O'Keefe"), QStringLiteral("Lease dispute"), {}, QStringLiteral("T"), 1500,
                  DateTime::fromYmd(2024, 3, 5));
        addMatter(QStringLiteral("100% Pure"), QStringLiteral("Sale"), {}, QStringLiteral("F"), 250);
        addMatter(QStringLiteral("A_B"), QStringLiteral("Wills"), {}, QStringLiteral("T"), 0);
        addMatter(QStringLiteral("AxB"), QStringLiteral("Estate"), {}, QStringLiteral("T"), -100);
        addMatter(QStringLiteral("Smith"), QStringLiteral("Probate"), {}, QStringLiteral("T"), 1100);
        addMatter(QStringLiteral("smithers"), QStringLiteral("Lease"), {}, QStringLiteral("T"), 1000);
        return open();
    }

    // Through the "Set Filter" window, as the user applies it.
    static Level filterShortNamesStartingWith(MatterWindow& w, const QString& text)
    {
        // The handler is registered before FilterData shows the window, because the window is
        // modal and the handler is what fills in row 1 and presses Apply; the Level returned
        // afterwards tells whether the filter took.
        whenModal([text](QDialog& d) {
            childNamed<QComboBox>(d, QStringLiteral("Field 1"))->setCurrentText(QStringLiteral("Short Name"));
            childNamed<QComboBox>(d, QStringLiteral("Comparison 1"))->setCurrentText(QStringLiteral("Starts with"));
            childNamed<QLineEdit>(d, QStringLiteral("Criteria 1"))->setText(text);
            childNamed<QPushButton>(d, QStringLiteral("Apply"))->click();
        });
        return w.list.FilterData(false);
    }

    // Each field is given as label, field name, picture, type and column. The Billing picture
    // pairs each shown choice with a stored value, so "Fixed" selects rows stored as "F". "Any
    // Text Field" is used in the cases below without appearing here.
    static FilterBuilder builder()
    {
        return FilterBuilder({
            {QStringLiteral("Short Name"), QStringLiteral("MAT:ShortName"), QStringLiteral("@s30"),
             QStringLiteral("STRING"), QStringLiteral("ShortName")},
            {QStringLiteral("Matter"), QStringLiteral("MAT:Matter"), QStringLiteral("@s255"), QStringLiteral("STRING"),
             QStringLiteral("Matter")},
            {QStringLiteral("Total"), QStringLiteral("MAT:TotalValue"), QStringLiteral("@n-14.2"),
             QStringLiteral("DECIMAL"), QStringLiteral("TotalValue")},
            {QStringLiteral("Date"), QStringLiteral("MAT:Date"), QStringLiteral("@d17"), QStringLiteral("DATE"),
             QStringLiteral("Date")},
            {QStringLiteral("Billing"), QStringLiteral("MAT:BillingMethod"), QStringLiteral("Time|#T|Fixed|#F"),
             QStringLiteral("STRING"), QStringLiteral("BillingMethod")},
        });
    }

    // The short names the list shows under the filter of `rows`, sorted.
    QStringList shownUnder(MatterWindow& w, const FilterRows& rows, QString* description = nullptr)
    {
        // Every filter built here is expected to parse; the description is the wording the list
        // shows for the filter in force.
        const FilterBuilder::Result r = builder().build(rows);
        EXPECT_TRUE(r.readable);
        if (description)
            *description = r.description;
        // Reset(true) reloads the rows under the new filter, and the names are read only once
        // waitLoaded reports that reload done.
        w.list.setUserFilter(r.filter, r.description);
        w.list.Reset(true);
        waitLoaded(w.list);
        QStringList names = shortNames(w.list);
        // QStringList::sort is case-sensitive by default, so capitals come first and "_" sorts
        // before "x". That is why the expected lists read "100% Pure", "A_B", "AxB", "O'Keefe",
        // "Smith", "smithers".
        names.sort();
        return names;
    }
    // A filter of one row: the other two rows are marked "NO" so they take no part, and the first
    // row's join never appears in a description.
    static FilterRows one(const char* field, const char* comparison, const QString& criteria)
    {
        return {FilterRow{QString::fromLatin1(field), QString::fromLatin1(comparison), criteria, QStringLiteral("AND")},
                FilterRow{{}, {}, {}, QStringLiteral("NO")}, FilterRow{{}, {}, {}, QStringLiteral("NO")}};
    }
};

// Every comparison against the stored rows; what the user types matches
// itself, quotes, "%" and "_" included.
TEST_F(EditListFilterTest, EachComparisonSelectsTheRightRows)
{
    MatterWindow* w = openMatters();
    struct Case {
        const char* field;
        const char* comparison;
        QString criteria;
        QStringList expected;
    };
    // Contains ignores case ("o'k" finds O'Keefe) and takes "%" and "_" literally, so "_" misses
    // AxB. "smi " still matches despite its trailing space. Equal to ignores case but not length,
    // so "smith" misses smithers. On Total, "10.00" and "10" compare alike: 1000 hundredths fails
    // Larger than yet passes Larger than or equal to. The date is read day first, so "5/3/2024" is
    // 5 March 2024.
    const Case cases[] = {
        {"Short Name", "Contains", QStringLiteral("o'k"), {"O'Keefe"}},
        {"Short Name", "Contains", QStringLiteral("%"), {"100% Pure"}},
        {"Short Name", "Contains", QStringLiteral("_"), {"A_B"}},
        {"Short Name", "Doesn't Contain", QStringLiteral("SMITH"), {"100% Pure", "A_B", "AxB", "O'Keefe"}},
        {"Short Name", "Starts with", QStringLiteral("smi "), {"Smith", "smithers"}},
        {"Short Name", "Equal to", QStringLiteral("smith"), {"Smith"}},
        {"Short Name", "Not Equal to", QStringLiteral("Smith"), {"100% Pure", "A_B", "AxB", "O'Keefe", "smithers"}},
        {"Total", "Larger than", QStringLiteral("10.00"), {"O'Keefe", "Smith"}},
        {"Total", "Less than", QStringLiteral("0"), {"AxB"}},
        {"Total", "Larger than or equal to", QStringLiteral("10"), {"O'Keefe", "Smith", "smithers"}},
        {"Total", "Less than or equal to", QStringLiteral("2.50"), {"100% Pure", "A_B", "AxB"}},
        {"Date", "Equal to", QStringLiteral("5/3/2024"), {"O'Keefe"}},
        {"Billing", "Equal to", QStringLiteral("Fixed"), {"100% Pure"}},
        {"Billing", "Not Equal to", QStringLiteral("Fixed"), {"A_B", "AxB", "O'Keefe", "Smith", "smithers"}},
        {"Any Text Field", "Contains", QStringLiteral("lease"), {"O'Keefe", "smithers"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's field, comparison and criteria, since all cases share
        // one test.
        SCOPED_TRACE(std::string(c.field) + " " + c.comparison + " " + c.criteria.toStdString());
        EXPECT_EQ(shownUnder(*w, one(c.field, c.comparison, c.criteria)), c.expected);
    }
}

// Rows join as they read: a row left out by "NO", and AND before OR.
TEST_F(EditListFilterTest, RowsJoinWithAndBeforeOr)
{
    MatterWindow* w = openMatters();
    QString description;
    // The "NO" middle row drops out entirely, so the third row joins the first with OR, and the
    // description leaves the middle row out.
    const FilterRows orThird{FilterRow{"Short Name", "Equal to", "Smith", "AND"},
                             FilterRow{"Matter", "Contains", "x", "NO"},
                             FilterRow{"Short Name", "Equal to", "A_B", "OR"}};
    EXPECT_EQ(shownUnder(*w, orThird, &description), (QStringList{"A_B", "Smith"}));
    EXPECT_EQ(description, QStringLiteral("Short Name Equal to Smith OR Short Name Equal to A_B"));

    // This is read as lease OR (smith AND Total > 10). Lease gives O'Keefe and smithers; smith
    // over 10.00 gives Smith. Read left to right, (lease OR smith) AND Total > 10 would drop
    // smithers, whose total is exactly 10.00.
    const FilterRows mixed{FilterRow{"Matter", "Contains", "lease", "AND"},
                           FilterRow{"Short Name", "Contains", "smith", "OR"},
                           FilterRow{"Total", "Larger than", "10", "AND"}};
    EXPECT_EQ(shownUnder(*w, mixed, &description), (QStringList{"O'Keefe", "Smith", "smithers"}));
    // Criteria are echoed in the field's picture, so "10" on a decimal reads "10.00".
    EXPECT_EQ(description,
              QStringLiteral("Matter Contains lease OR Short Name Contains smith AND Total Larger than 10.00"));

    // A date typed without leading zeros is echoed with them.
    shownUnder(*w, one("Date", "Equal to", QStringLiteral("5/3/2024")), &description);
    EXPECT_EQ(description, QStringLiteral("Date Equal to 05/03/2024"));
}

TEST_F(EditListFilterTest, CriteriaThatDoNotFitTheirFieldAreRejected)
{
    struct Case {
        const char* field;
        const char* comparison;
        const char* criteria;
    };
    // Each case fails inside build without touching the list: text on a decimal, a month of 31,
    // and Contains on a decimal field.
    const Case cases[] = {{"Total", "Larger than", "abc"},
                          {"Date", "Equal to", "31/31/2024"},
                          {"Total", "Contains", "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria);
        EXPECT_FALSE(builder().build(one(c.field, c.comparison, QString::fromLatin1(c.criteria))).readable);
    }
    // GetChoiceText counts only the shown choices, from 1: 2 gives "Fixed", and 3, past the last
    // choice, gives an empty string.
    EXPECT_EQ(FilterBuilder::GetChoiceText(QStringLiteral("Time|#T|Fixed|#F"), 2), QStringLiteral("Fixed"));
    EXPECT_EQ(FilterBuilder::GetChoiceText(QStringLiteral("Time|#T|Fixed|#F"), 3), QString());
}

// The "Set Filter" window: a filter applied shows above the list, a
// rejected one changes nothing, Cancel keeps the one in force, and the
// filter can be cleared.
TEST_F(EditListFilterTest, TheWindowAppliesRejectsAndClears)
{
    MatterWindow* w = openMatters();
    // After Apply the list shows only the two names starting with "smi", whatever their case.
    EXPECT_EQ(filterShortNamesStartingWith(*w, QStringLiteral("smi")), Level::Done);
    EXPECT_EQ(shortNames(w->list), (QStringList{"Smith", "smithers"}));
    QLabel* prompt = childNamed<QLabel>(*w, QStringLiteral("Additional Filter Applied"));
    ASSERT_TRUE(prompt);
    // The prompt label carries the filter's description after a fixed lead-in.
    EXPECT_EQ(prompt->text(), QStringLiteral("Additional Filter Applied: Short Name Starts with smi"));

    // Opened again: the same row; a criterion the field cannot take is refused
    // and the window stays; Cancel leaves the filter as it was.
    whenModal([](QDialog& d) {
        // Reopened with a filter in force, the window starts from that filter's row.
        EXPECT_EQ(childNamed<QComboBox>(d, QStringLiteral("Field 1"))->currentText(), QStringLiteral("Short Name"));
        EXPECT_EQ(childNamed<QComboBox>(d, QStringLiteral("Comparison 1"))->currentText(),
                  QStringLiteral("Starts with"));
        EXPECT_EQ(childNamed<QLineEdit>(d, QStringLiteral("Criteria 1"))->text(), QStringLiteral("smi"));
        childNamed<QComboBox>(d, QStringLiteral("Field 1"))->setCurrentText(QStringLiteral("Total"));
        childNamed<QComboBox>(d, QStringLiteral("Comparison 1"))->setCurrentText(QStringLiteral("Larger than"));
        childNamed<QLineEdit>(d, QStringLiteral("Criteria 1"))->setText(QStringLiteral("abc"));
        childNamed<QPushButton>(d, QStringLiteral("Apply"))->click();
        // Apply on an unreadable criterion leaves the window open, so Cancel can still be pressed.
        EXPECT_TRUE(d.isVisible());
        childNamed<QPushButton>(d, QStringLiteral("Cancel"))->click();
    });
    // The handler above runs during this call. With the change cancelled the call reports Failed,
    // and the refused Apply raised exactly one message.
    EXPECT_EQ(w->list.FilterData(false), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Filter"));
    EXPECT_EQ(prompts().messages().front().text, kProblem);
    // The reload re-reads storage, so seeing only Smith and smithers again shows the earlier
    // filter stayed in force.
    w->list.Reset(true);
    waitLoaded(w->list);
    EXPECT_EQ(shortNames(w->list), (QStringList{"Smith", "smithers"})) << "a reload keeps the filter in force";
    EXPECT_EQ(w->list.GetFilterDescription(), QStringLiteral("Short Name Starts with smi"));

    // Ctrl+F7 clears it; the window then starts afresh.
    pressKey(w->view, Qt::Key_F7, Qt::ControlModifier);
    waitLoaded(w->list);
    EXPECT_EQ(shortNames(w->list).size(), 6);
    EXPECT_EQ(w->findChild<QLabel*>(), nullptr);
    // With no filter in force, the window opens on its defaults with the second filter off.
    whenModal([](QDialog& d) {
        EXPECT_EQ(childNamed<QComboBox>(d, QStringLiteral("Field 1"))->currentText(), QStringLiteral("Any Text Field"));
        EXPECT_EQ(childNamed<QComboBox>(d, QStringLiteral("Comparison 1"))->currentText(), QStringLiteral("Contains"));
        EXPECT_TRUE(childNamed<QLineEdit>(d, QStringLiteral("Criteria 1"))->text().isEmpty());
        EXPECT_TRUE(childNamed<QRadioButton>(d, QStringLiteral("No Second Filter"))->isChecked());
        childNamed<QPushButton>(d, QStringLiteral("Cancel"))->click();
    });
    // The result is left unchecked; this call only opens the window for the handler above.
    w->list.FilterData(false);
}

// A record changed elsewhere and refreshed leaves the list when it no longer
// passes the filter in force, as a reload would drop it; one that still
// passes stays with what is stored now.
TEST_F(EditListFilterTest, ARecordRefreshedOutOfTheFilterLeavesTheList)
{
    // Each rename is written through a separate ThreadContext and then announced with a Refresh
    // queued for its JobCode. Jones no longer starts with "smi", so it leaves the list. smithy
    // still does, so it stays and shows its new name. No message may be raised along the way.
    MatterWindow* w = openMatters();
    ASSERT_EQ(filterShortNamesStartingWith(*w, QStringLiteral("smi")), Level::Done);
    ASSERT_EQ(shortNames(w->list), (QStringList{"Smith", "smithers"}));
    const struct {
        QString from, to;
    } renames[] = {{QStringLiteral("Smith"), QStringLiteral("Jones")},
                   {QStringLiteral("smithers"), QStringLiteral("smithy")}};
    for (const auto& r : renames) {
        // A separate context writes to storage without going through the window's list.
        ThreadContext other;
        std::vector<Matter> all;
        ASSERT_TRUE(other.file<Matter>().read(all, Matter::CodeKey).isOk());
        // Records are found by their current short name, because the JobCode that the refresh
        // needs is assigned at storage time.
        const auto m = std::find_if(all.begin(), all.end(), [&](const Matter& x) { return x.ShortName == r.from; });
        ASSERT_NE(m, all.end());
        Matter changed = *m;
        changed.ShortName = r.to;
        ASSERT_TRUE(other.file<Matter>().update(changed).isOk());
        w->list.UpdateQueue(changed.JobCode, 0, EditListClass::QueueAction::Refresh);
    }
    EXPECT_EQ(shortNames(w->list), QStringList{"smithy"});
    EXPECT_TRUE(prompts().messages().empty());
}

// Where the list is a tab page, the prompt still takes its own room above
// the list, on the same tab, and gives it back when the filter goes.
TEST_F(EditListFilterTest, ThePromptSitsAboveAListThatIsATabPage)
{
    MatterWindow* w = openMatters();
    // Moves the list's view onto the first page of a tab widget that takes its place in the
    // window's layout.
    auto* tabs = new QTabWidget(w);
    // The replaced item is the caller's to delete.
    std::unique_ptr<QLayoutItem> replaced(w->layout()->replaceWidget(w->view, tabs));
    ASSERT_TRUE(replaced);
    tabs->addTab(w->view, QStringLiteral("Matters"));
    tabs->addTab(new QWidget, QStringLiteral("Other"));
    tabs->setCurrentIndex(0);
    // Lets the new layout take effect before the filter is applied and positions are measured.
    settle();

    ASSERT_EQ(filterShortNamesStartingWith(*w, QStringLiteral("smi")), Level::Done);
    settle();
    QLabel* prompt = childNamed<QLabel>(*w, QStringLiteral("Additional Filter Applied"));
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Matters"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(w->view->isVisible());
    // isAncestorOf rather than equality allows the view to sit inside a container on that page, as
    // long as it stays on the current tab.
    EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(w->view));
    // Both points are mapped into the window's coordinates so they compare whatever the parents
    // are; the label's bottom must not pass the view's top.
    const int promptBottom = prompt->mapTo(w, QPoint(0, prompt->height())).y();
    const int listTop = w->view->mapTo(w, QPoint(0, 0)).y();
    EXPECT_LE(promptBottom, listTop) << "the prompt covers none of the headers";

    pressKey(w->view, Qt::Key_F7, Qt::ControlModifier);
    waitLoaded(w->list);
    settle();
    // The search covers every descendant, so after the clear no label may remain anywhere, and the
    // view must still be shown.
    EXPECT_EQ(w->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively), nullptr);
    EXPECT_TRUE(w->view->isVisible());
}

// A list over a queue reads no view, so it offers no filter it could not apply.
TEST_F(EditListFilterTest, AQueueListOffersNoFilter)
{
    // A minimal window whose list reads from the in-memory vector queue, keyed by JobCode, with
    // one Short Name column. queue is filled at construction, before Init binds the list to it.
    class QueueWindow final : public AppWindowManager {
    public:
        QueueWindow() : AppWindowManager(QStringLiteral("QueueMatters")) { view = new QTableView(this); }
        Level Init() override
        {
            list.InitQueue<Matter>(*this, queue, &Matter::JobCode, false);
            list.InitView();
            list.SetQueueFields();
            list.SetControls({.list = view});
            list.AddColumn(1, {.FIELDNAME = "MAT:ShortName",
                               .FIELDDESC = "Short Name",
                               .FIELDDATATYPE = "STRING",
                               .value = [this] { return FieldValue(list.record<Matter>().ShortName); }});
            return Level::Done;
        }
        std::vector<Matter> queue{Matter{.JobCode = 1, .ShortName = QStringLiteral("A")}};
        EditListClass list;
        QTableView* view;
    };
    auto* w = new QueueWindow;
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    settle();
    // Over a queue the list reports itself unfilterable, FilterData answers NotAvailable, and no
    // Edit-menu action begins with "Filter Data".
    EXPECT_FALSE(w->list.filterable());
    EXPECT_EQ(w->list.FilterData(false), Level::NotAvailable);
    for (const QAction* a : w->list.editMenu()->actions())
        EXPECT_FALSE(a->text().startsWith(QLatin1String("Filter Data")));
}

} // namespace
} // namespace zarn::test
