/*
 * Tests the EditAuthorities research window by seeding Topic and Authority rows straight into
 * their tables, opening the procedure through the fixture, then driving its two lists (authorities
 * and topics) with Insert, Change, SaveEdit, CancelEdit and Delete. Results are checked against
 * the stored rows, the recorded prompt messages and the first column as the list draws it. Seeding
 * must happen before open(), because open() finishes loading both lists. Prompt answers are queued
 * with prompts().answer before the call that asks.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/Topic.h"
#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "matters/research/EditAuthorities.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/research/ResearchWindowFixture.h"

namespace zarn::test {
namespace {

class EditAuthoritiesTest : public ResearchWindowFixture {
protected:
    // Inserts a primed Topic under parent, where 0 gives a top-level topic, and returns
    // t.TopicCode as it stands after insert.
    int32_t addTopic(const QString& name, int32_t parent)
    {
        ThreadContext c;
        Topic t = c.file<Topic>().prime();
        t.TopicName = name;
        t.PARENTCODE = parent;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(c.file<Topic>().insert(t).isOk());
        return t.TopicCode;
    }
    int32_t addAuthority(const QString& name, int32_t topic)
    {
        ThreadContext c;
        Authority a = c.file<Authority>().prime();
        a.Authority = name;
        a.Citation = QStringLiteral("cit");
        a.TopicCode = topic;
        EXPECT_TRUE(c.file<Authority>().insert(a).isOk());
        return a.AuthorityCode;
    }
    EditAuthorities* open()
    {
        // The procedure must report Opened, and settle() lets its window appear before the active
        // subwindow is read.
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditAuthorities")), StartResult::Opened);
        settle();
        auto* sub = tm->mdiArea()->activeSubWindow();
        // Null when no subwindow is active or it holds another widget; every test asserts on this.
        auto* w = sub ? qobject_cast<EditAuthorities*>(sub->widget()) : nullptr;
        if (w) {
            // Loading is finished here so the tests read complete row sets, not partial ones.
            w->authorities().finishLoading();
            w->topics().finishLoading();
            settle();
        }
        return w;
    }
    // The first column as the list draws it: one blank per tree level below the first.
    static QStringList firstColumn(const EditListClass& list)
    {
        QStringList out;
        for (int r = 0; r < list.model()->rowCount(); ++r) {
            const QModelIndex cell = list.model()->index(r, 0);
            const int level = cell.data(ListDelegate::TreeLevelRole).toInt();
            // Worked example: "Offer case" at level 3 gives two leading blanks; level 1 gives
            // none, and std::max keeps level 0 from going negative.
            out << QString(std::max(level - 1, 0), QLatin1Char(' ')) + cell.data().toString().trimmed();
        }
        return out;
    }
};

std::vector<Authority> storedAuthorities()
{
    ThreadContext c;
    // A fresh context on each call, so every read shows the table as it is now, ordered by
    // AuthorityKey.
    return test::rowsOf(c.file<Authority>(), Authority::AuthorityKey);
}

TEST_F(EditAuthoritiesTest, AuthoritiesFollowTheirTopicHeadingsInTreeOrder)
{
    const int32_t law = addTopic(QStringLiteral("Law"), 0);
    const int32_t contract = addTopic(QStringLiteral("Contract"), law);
    const int32_t evidence = addTopic(QStringLiteral("Evidence"), 0);
    addAuthority(QStringLiteral("Offer case"), contract);
    addAuthority(QStringLiteral("Hearsay case"), evidence);
    addAuthority(QStringLiteral("General case"), law);
    EditAuthorities* w = open();
    ASSERT_NE(w, nullptr);
    // Evidence heads Law at the top level. Under Law, its own authority comes before its sub
    // topic's heading, whose authority is indented one level deeper.
    EXPECT_EQ(firstColumn(w->authorities()), (QStringList{"Topic : Evidence", " Hearsay case", "Topic : Law",
                                                          " General case", " Topic : Contract", "  Offer case"}));
    // The headings belong to the first column alone, not to the wrapped comment column.
    const ListRowModel* model = w->authorities().model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 1; c < model->columnCount(); ++c)
            if (w->authorities().rows()[std::size_t(r)].header) {
                EXPECT_EQ(model->index(r, c).data().toString(), QString()) << r << "," << c;
            }
    // The topics tab shows the tree too.
    EXPECT_EQ(firstColumn(w->topics()), (QStringList{"Evidence", "Law", " Contract"}));
}

// Two lists, one Edit menu in the window's menu bar: that of the list the
// user is in, following the tab shown and the focus.
TEST_F(EditAuthoritiesTest, OneEditMenuActsOnTheListInUse)
{
    EditAuthorities* w = open();
    ASSERT_TRUE(w);
    auto* bar = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(bar);
    // Menu titles may carry '&' mnemonics, so these are stripped before comparing; the other
    // list's Edit menu is expected to be hidden.
    const auto shownEditMenus = [bar] {
        std::vector<QAction*> out;
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->text().remove(QLatin1Char('&')) == QLatin1String("Edit"))
                out.push_back(a);
        return out;
    };
    // The window opens on the authorities tab, so its menu is the one shown.
    ASSERT_EQ(shownEditMenus().size(), 1u);
    EXPECT_EQ(shownEditMenus().front(), w->authorities().editMenu()->menuAction());

    w->tabs()->setCurrentIndex(1);
    settle();
    ASSERT_EQ(shownEditMenus().size(), 1u);
    EXPECT_EQ(shownEditMenus().front(), w->topics().editMenu()->menuAction());

    w->tabs()->setCurrentIndex(0);
    settle();
    // Focus is set on the list after switching back, and the menu must still follow it.
    w->authorities().listControl()->setFocus();
    settle();
    ASSERT_EQ(shownEditMenus().size(), 1u);
    EXPECT_EQ(shownEditMenus().front(), w->authorities().editMenu()->menuAction());
}

TEST_F(EditAuthoritiesTest, AddsChangesAndDeletesAuthorities)
{
    EditAuthorities* w = open();
    ASSERT_NE(w, nullptr);
    // With no topic at all, Insert fails with a message titled "Topic" and stores nothing.
    EXPECT_EQ(w->authorities().Insert(false), Level::Failed);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().back().title, "Topic");
    EXPECT_TRUE(storedAuthorities().empty());
    // Reopening after adding a topic gives the window a fresh load that includes it.
    w->close();
    settle();

    const int32_t law = addTopic(QStringLiteral("Law"), 0);
    w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->authorities().Insert(false), Level::Done);
    // The selector's item data is the TopicCode, so findData picks Law.
    w->topicSelector()->setCurrentIndex(w->topicSelector()->findData(law));
    w->authorityField()->setText(QStringLiteral("Smith v Jones"));
    // A missing citation is refused on save, leaving the form open for the next SaveEdit.
    EXPECT_EQ(w->authorities().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "You must enter a Citation for the Authority");
    w->citationField()->setText(QStringLiteral("(1990) 1 CLR 1"));
    ASSERT_EQ(w->authorities().SaveEdit(), Level::Done);
    ASSERT_EQ(storedAuthorities().size(), 1u);
    EXPECT_EQ(storedAuthorities()[0].TopicCode, law);

    // SelectRow counts from 1, and row 1 is the "Topic : Law" heading, so row 2 is the single
    // authority.
    w->authorities().SelectRow(2);
    ASSERT_EQ(w->authorities().Change(), Level::Done);
    w->citationField()->setText(QStringLiteral("(1990) 2 CLR 2"));
    ASSERT_EQ(w->authorities().SaveEdit(), Level::Done);
    EXPECT_EQ(storedAuthorities()[0].Citation, "(1990) 2 CLR 2");

    // Attached to a matter it cannot be deleted.
    {
        ThreadContext c;
        MatterAuthority link;
        // A MatterAuthority link to this authority makes it attached to a matter.
        link.JobCode = addMatter(QStringLiteral("Smith"));
        link.AuthorityCode = storedAuthorities()[0].AuthorityCode;
        ASSERT_TRUE(c.file<MatterAuthority>().insert(link).isOk());
    }
    w->authorities().SelectRow(2);
    w->authorities().listControl()->setFocus();
    // Yes is queued for the delete confirmation before Delete asks.
    prompts().answer(Button::Yes);
    w->authorities().Delete();
    // Still one stored row: the linked authority was kept.
    EXPECT_EQ(storedAuthorities().size(), 1u);
    {
        ThreadContext c;
        // Every link is removed so the next delete is allowed.
        for (const MatterAuthority& l : test::allRows(c.file<MatterAuthority>()))
            ASSERT_TRUE(c.file<MatterAuthority>().remove(l).isOk());
    }
    w->authorities().SelectRow(2);
    w->authorities().listControl()->setFocus();
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->authorities().Delete(), Level::Done);
    EXPECT_TRUE(storedAuthorities().empty());
}

TEST_F(EditAuthoritiesTest, TopicTabChecksTheTree)
{
    const int32_t law = addTopic(QStringLiteral("Law"), 0);
    const int32_t contract = addTopic(QStringLiteral("Contract"), law);
    addAuthority(QStringLiteral("Offer case"), contract);
    EditAuthorities* w = open();
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentIndex(1);
    settle();

    // A new sub topic.
    ASSERT_EQ(w->topics().Insert(false), Level::Done);
    w->topicNameField()->setText(QStringLiteral("Evidence"));
    ASSERT_EQ(w->topics().SaveEdit(), Level::Done);
    settle();
    // Law, Contract and the new Evidence make three entries.
    EXPECT_EQ(w->topicSelector()->count(), 3) << "the selectors reload after a topic is saved";

    // Law made a sub topic of its own child.
    const auto rowOf = [&](const QString& name) {
        const auto& rows = w->topics().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (w->topics().model()->index(int(i), 0).data().toString().trimmed() == name)
                return int(i) + 1;
        return 0;
    };
    w->topics().SelectRow(rowOf(QStringLiteral("Law")));
    ASSERT_EQ(w->topics().Change(), Level::Done);
    w->baseTopicField()->setCurrentIndex(w->baseTopicField()->findData(0));
    // Contract is Law's child, so this makes Law its own ancestor.
    w->parentSelector()->setCurrentIndex(w->parentSelector()->findData(contract));
    EXPECT_EQ(w->topics().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "A Topic cannot be its own ancestor!");
    // Law chosen as its own parent is refused with a separate message.
    w->parentSelector()->setCurrentIndex(w->parentSelector()->findData(law));
    EXPECT_EQ(w->topics().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "A Topic cannot be its own parent!");
    // CancelEdit asks whether to save the record; No discards the change.
    prompts().answer(Button::No); // "Do you want to save the record"
    EXPECT_EQ(w->topics().CancelEdit(), Level::Done);

    // A topic that still has an authority is not deleted.
    w->topics().SelectRow(rowOf(QStringLiteral("Contract")));
    w->topics().listControl()->setFocus();
    prompts().answer(Button::Yes);
    // Offer case still points at Contract, so the topic must survive the confirmed delete.
    w->topics().Delete();
    ThreadContext c;
    // Contract is looked up by its key to show it is still stored.
    EXPECT_TRUE(test::fetched(c.file<Topic>(), Topic::TopicKey, {contract}).has_value());
}

} // namespace
} // namespace zarn::test
