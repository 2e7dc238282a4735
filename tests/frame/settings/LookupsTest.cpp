/*
 * Tests the lookup-editing window end to end through the settings fixture. Each test seeds or
 * empties the Lookups table through a fresh ThreadContext, opens EditLookups by procedure name,
 * and drives its list and the UpdateLookup form. It then compares what the view shows with what
 * the table holds. Forms are handled by whenShown callbacks registered before the list action that
 * opens them, and answers to prompts are queued before the action that asks, so the order of those
 * calls matters.
 */
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include "dictionary/tables/Lookups.h"
#include "frame/settings/EditLookups.h"
#include "frame/settings/LookupTypes.h"
#include "frame/settings/SettingsWindows.h"
#include "frame/settings/UpdateLookup.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/frame/settings/SettingsFixture.h"

namespace zarn::test {
namespace {

class LookupsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Registers the settings windows so that the start by name in openLookups can find an
        // EditLookups window to open.
        registerSettingsWindows(*tm);
    }

    // Starts the procedure and then scans the top-level widgets for the first EditLookups. Its
    // list is fully loaded and settled before it is returned, so row counts are complete. If no
    // window is found it records a non-fatal failure and returns nullptr, which is why callers
    // ASSERT_NE on the result.
    EditLookups* openLookups()
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditLookups")), StartResult::Opened);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<EditLookups*>(top)) {
                w->list().finishLoading();
                settle();
                return w;
            }
        ADD_FAILURE() << "no lookups window";
        return nullptr;
    }

    static QStringList shown(EditLookups& w)
    {
        // Finishing the load first makes rowCount cover every row rather than only those fetched
        // so far; values come from column 0 in view order, trimmed of padding.
        w.list().finishLoading();
        QStringList values;
        for (int row = 0; row < w.view()->model()->rowCount(); ++row)
            values << w.view()->model()->index(row, 0).data().toString().trimmed();
        return values;
    }

    static QStringList stored(const QString& type)
    {
        // Reads the type's values straight from the table, independent of the window. The registry
        // test shows they come back sorted, not in insertion order.
        ThreadContext ctx;
        return LookupValues(ctx, type);
    }

    void clearLookups()
    {
        ThreadContext ctx;
        // An ASSERT inside this void helper only returns from the helper, so a failed removal does
        // not stop the calling test.
        for (const Lookups& l : test::allRows(ctx.file<Lookups>()))
            ASSERT_TRUE(ctx.file<Lookups>().remove(l).isOk());
    }

    void addLookup(const QString& type, const QString& value)
    {
        ThreadContext ctx;
        // The third field is left default-constructed.
        Lookups l{type, value, {}};
        ASSERT_TRUE(ctx.file<Lookups>().insert(l).isOk());
    }

    // Types `value` into the lookup form and saves it.
    static void typeValue(const QString& value, bool staysOpen = false)
    {
        // The callback runs when the form appears. With staysOpen true the save is expected to be
        // refused and the form to stay visible. Yes is then queued before Cancel, because
        // cancelling asks whether to give up the typed value.
        whenShown<UpdateLookup>([value, staysOpen](UpdateLookup& f) {
            f.valueEntry()->setText(value);
            f.saveButton()->click();
            EXPECT_EQ(f.isVisible(), staysOpen);
            if (f.isVisible()) {
                prompts().answer(Button::Yes); // the typed value is given up
                f.cancelButton()->click();
            }
        });
    }

    static void select(EditLookups& w, const QString& value)
    {
        const QStringList values = shown(w);
        ASSERT_TRUE(values.contains(value)) << value.toStdString();
        // The window is activated and the view focused before selecting.
        QApplication::setActiveWindow(w.window());
        w.view()->setFocus();
        // SelectRow is one-based. For example, "Brisbane" at index 1 of
        // {"Adelaide","Brisbane","Sydney"} selects row 2.
        w.list().SelectRow(int(values.indexOf(value)) + 1);
    }
};

// With one value seeded per type, each tab shows exactly that value, so no defaults are added to a
// table that is not empty. The six tabs map in this fixed order to the six types and captions.
TEST_F(LookupsTest, EachTabShowsTheListOfItsStoredType)
{
    clearLookups();
    const char* types[] = {"Matter Type", "Court", "Division", "Court List", "Registry", "Client Status"};
    for (const char* type : types)
        addLookup(QLatin1String(type), QStringLiteral("A ") + QLatin1String(type));
    EditLookups* w = openLookups();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Manage Lookups"));
    const char* captions[] = {"Matter Types", "Courts", "Divisions", "Lists", "Registries", "Client Types"};
    for (int tab = 1; tab <= 6; ++tab) {
        // Names the type in any failure raised inside this loop pass.
        SCOPED_TRACE(types[tab - 1]);
        w->setTab(tab);
        EXPECT_EQ(w->tabs()->tabText(tab - 1), QLatin1String(captions[tab - 1]));
        EXPECT_EQ(w->lookupType(), QLatin1String(types[tab - 1]));
        EXPECT_EQ(shown(*w), QStringList{QStringLiteral("A ") + QLatin1String(types[tab - 1])});
    }
    w->close();
}

// Opening with no rows of the type fills in defaults, and the view lists them in the same order as
// the table.
TEST_F(LookupsTest, AnEmptyTableGetsTheDefaultValuesFirst)
{
    clearLookups();
    ASSERT_TRUE(stored(QStringLiteral("Matter Type")).isEmpty());
    EditLookups* w = openLookups();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(stored(QStringLiteral("Matter Type")).isEmpty());
    EXPECT_EQ(shown(*w), stored(QStringLiteral("Matter Type")));
    w->close();
}

// The duplicate check ignores letter case but stays within one type.
TEST_F(LookupsTest, AValueAListHoldsIsRefusedWhateverItsCaseButOtherListsMayHaveIt)
{
    clearLookups();
    addLookup(QStringLiteral("Court"), QStringLiteral("Supreme Court"));
    EditLookups* w = openLookups();
    ASSERT_NE(w, nullptr);
    w->setTab(2);

    typeValue(QStringLiteral("supreme COURT"), true);
    // The refused save leaves Insert failing; the form was cancelled inside typeValue.
    EXPECT_EQ(w->list().Insert(false), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 2u); // the refusal, then the question on cancelling
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Duplicate Lookup"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("This value already exists in the Court. You cannot have two identical entries"));

    // Tab 3 is Division, so the same text is accepted there.
    w->setTab(3);
    typeValue(QStringLiteral("Supreme Court"));
    EXPECT_EQ(w->list().Insert(false), Level::Done);
    EXPECT_TRUE(stored(QStringLiteral("Division")).contains(QStringLiteral("Supreme Court")));
    EXPECT_TRUE(shown(*w).contains(QStringLiteral("Supreme Court")));
    w->close();
}

TEST_F(LookupsTest, ValuesAreAddedChangedAndDeletedThroughTheList)
{
    clearLookups();
    addLookup(QStringLiteral("Registry"), QStringLiteral("Brisbane"));
    addLookup(QStringLiteral("Registry"), QStringLiteral("Sydney"));
    EditLookups* w = openLookups();
    ASSERT_NE(w, nullptr);
    w->setTab(5);
    const QString registry = QStringLiteral("Registry");

    typeValue(QStringLiteral("Adelaide"));
    // Adelaide, added last, comes first in the stored list, showing that stored values are sorted.
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    EXPECT_EQ(stored(registry), (QStringList{"Adelaide", "Brisbane", "Sydney"}));

    // Only the letter case changes: the value itself is not a duplicate.
    select(*w, QStringLiteral("Sydney"));
    // The form closes, so the case-only change is saved rather than refused as a duplicate of
    // itself.
    typeValue(QStringLiteral("SYDNEY"));
    ASSERT_EQ(w->list().Change(), Level::Done);
    EXPECT_EQ(stored(registry), (QStringList{"Adelaide", "Brisbane", "SYDNEY"}));
    EXPECT_TRUE(shown(*w).contains(QStringLiteral("SYDNEY")));

    select(*w, QStringLiteral("Brisbane"));
    // Yes is queued before Delete because the delete asks for confirmation; the message joins its
    // parts with '|'.
    prompts().answer(Button::Yes);
    w->list().Delete();
    EXPECT_EQ(prompts().messages().back().text,
              QStringLiteral("You have selected to delete the record starting with :|Brisbane|"
                             "Are you sure you want to delete this record?"));
    EXPECT_EQ(stored(registry), (QStringList{"Adelaide", "SYDNEY"}));
    EXPECT_FALSE(shown(*w).contains(QStringLiteral("Brisbane")));
    w->close();
}

// A thread context marked modal does not block opening the lists, and no prompt is raised. The
// callback closes the window, and the modal flag is cleared so later tests start free.
TEST_F(LookupsTest, AFormThatHoldsTheBusyFlagGetsTheListsUntilTheyAreClosed)
{
    ThreadContext form;
    tm->SetModal(form, true);
    whenShown<EditLookups>([](EditLookups& w) {
        EXPECT_TRUE(w.insertButton()->isVisible());
        w.window()->close();
    });
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditLookups")), StartResult::Opened);
    EXPECT_TRUE(prompts().messages().empty());
    tm->SetModal(form, false);
}

TEST_F(LookupsTest, CalledToViewOrSelectItOffersNoChanges)
{
    // Each request is run in turn with the same expectations, traced by its numeric value.
    for (Request r : {Request::View, Request::Select}) {
        SCOPED_TRACE(int(r));
        whenShown<EditLookups>([](EditLookups& w) {
            EXPECT_FALSE(w.insertButton()->isVisible());
            EXPECT_FALSE(w.deleteButton()->isVisible());
            EXPECT_EQ(w.list().Insert(false), Level::Failed);
            w.window()->close();
        });
        ThreadContext ctx;
        ctx.GlobalRequest = r;
        // Closing without a choice reports Cancelled for a Select request and Completed for a View
        // request.
        EXPECT_EQ(RunEditLookups(ctx), r == Request::Select ? Response::Cancelled : Response::Completed);
    }
}

} // namespace
} // namespace zarn::test
