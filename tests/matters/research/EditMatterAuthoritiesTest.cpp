/*
 * Drives the window that attaches research authorities to a matter, through the thread manager
 * that opens it by name. The fixture stores a firm, a matter pointing at that firm, a topic and
 * one authority under that topic. open() starts the window, waits for it, and finishes loading the
 * master list before a test touches it. The tests check the Add and Remove buttons against the
 * selected row. They also check that a second attachment is refused, that the citation can be
 * copied to the clipboard, and that a matter whose firm cannot be found does not open.
 */
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/Topic.h"
#include "matters/research/EditMatterAuthorities.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/research/ResearchWindowFixture.h"

namespace zarn::test {
namespace {

class EditMatterAuthoritiesTest : public ResearchWindowFixture {
protected:
    // A matter whose firm exists, a topic and one authority under it.
    void SetUp() override
    {
        ResearchWindowFixture::SetUp();
        ThreadContext c;
        Contact firm = c.file<Contact>().prime();
        firm.ContactName = QStringLiteral("Firm");
        ASSERT_TRUE(c.file<Contact>().insert(firm).isOk());
        job = addMatter(QStringLiteral("Smith"));
        // The matter is read back and updated because addMatter only returns its code. Its firm
        // code is set afterwards so that the window can find the firm when it opens.
        Matter m = *test::fetched(c.file<Matter>(), Matter::CodeKey, {job});
        m.FirmCode = firm.ContactCode;
        ASSERT_TRUE(c.file<Matter>().update(m).isOk());
        Topic t = c.file<Topic>().prime();
        t.TopicName = QStringLiteral("Law");
        ASSERT_TRUE(c.file<Topic>().insert(t).isOk());
        Authority a = c.file<Authority>().prime();
        a.Authority = QStringLiteral("Smith v Jones");
        a.Citation = QStringLiteral("C");
        a.WebAddress = QStringLiteral("W");
        a.TopicCode = t.TopicCode;
        ASSERT_TRUE(c.file<Authority>().insert(a).isOk());
    }
    EditMatterAuthorities* open(int32_t code)
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterAuthorities"), {QString::number(code)}),
                  StartResult::Opened);
        settle();
        auto* sub = tm->mdiArea()->activeSubWindow();
        // The active subwindow may be absent or may hold another widget; either way the result is
        // nullptr, which each test checks before going on.
        auto* w = sub ? qobject_cast<EditMatterAuthorities*>(sub->widget()) : nullptr;
        if (w) {
            // Loading of the master list is finished explicitly and events are settled again, so
            // row numbers and button states are final before any row is selected.
            w->master().finishLoading();
            settle();
        }
        return w;
    }
    static int64_t links()
    {
        ThreadContext c;
        return test::counted(c.file<MatterAuthority>());
    }
    int32_t job = 0;
};

TEST_F(EditMatterAuthoritiesTest, AttachesOnceAndRemoves)
{
    EditMatterAuthorities* w = open(job);
    ASSERT_NE(w, nullptr);
    w->master().SelectRow(1); // the topic heading
    EXPECT_FALSE(w->addButton()->isEnabled());
    EXPECT_FALSE(w->removeButton()->isEnabled());

    // Row 2 is the authority under the Law heading, and only such a row enables Add.
    w->master().SelectRow(2);
    ASSERT_TRUE(w->addButton()->isEnabled());
    ASSERT_EQ(w->AddToMatter(), Level::Done);
    ASSERT_EQ(w->matterList()->count(), 1);
    // The list text joins the authority, the citation, an empty part and the web address, in the
    // same form AuthDesc gives in ResearchRulesTest.
    EXPECT_EQ(w->matterList()->item(0)->text(), "Smith v Jones - C -  - Web : W");
    // A second add of the same authority is refused with a prompt, and links() staying at 1 shows
    // that no second link row was written.
    EXPECT_EQ(w->AddToMatter(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().title, "Authority Already Attached");
    EXPECT_EQ(links(), 1);

    // With true the citation is copied, so the clipboard holds "C".
    w->copySelected(true);
    EXPECT_EQ(QApplication::clipboard()->text(), "C");

    EXPECT_TRUE(w->removeButton()->isEnabled());
    ASSERT_EQ(w->RemoveFromMatter(), Level::Done);
    // Removing deletes the link row, empties the matter list and disables Remove again.
    EXPECT_EQ(links(), 0);
    EXPECT_EQ(w->matterList()->count(), 0);
    EXPECT_FALSE(w->removeButton()->isEnabled());
}

TEST_F(EditMatterAuthoritiesTest, AMatterWithoutItsFirmDoesNotOpen)
{
    // A new matter keeps firm code 0, as the expected message shows, so no firm matches and the
    // start is refused with a message.
    const int32_t orphan = addMatter(QStringLiteral("Orphan"));
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterAuthorities"), {QString::number(orphan)}),
              StartResult::Refused);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_TRUE(prompts().messages().back().text.startsWith("Couldn't locate firm 0 for Orphan"));
}

} // namespace
} // namespace zarn::test
