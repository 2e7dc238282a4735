/*
 * Drives the document generator's interactive questions through real windows. Each test uses
 * whenShown to register a handler that acts on a window once it opens, then merges text or calls a
 * generator callback and checks the result. SetUp installs a thread manager, registers the
 * program's windows, installs the generator and document questions and signs on a user with all
 * rights, all before the base fixture builds the generator. TearDown undoes these steps in reverse
 * and puts back the generator questions that were saved when SetUp replaced them. The helper
 * merged runs GenerateText for a context and record id and returns the merged text.
 */
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/AppWindows.h"
#include "app/DocumentQuestions.h"
#include "documents/data/EnterValue.h"
#include "documents/data/GeneratorQuestions.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/ContactSelection.h"
#include "matters/SelectContact.h"
#include "matters/SelectMatterContact.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/documents/data/DocumentDataFixture.h"

namespace zarn::test {
namespace {

using Destination = LetterGeneratorClass::Destination;

// The program's windows registered and its questions installed, as start-up
// does them, with a user who may do everything; generators made after that.
class GeneratorQuestionsTest : public DocumentDataFixture {
protected:
    // The order matters. The ini file is removed so no saved setting leaks in. The thread manager
    // exists before windows are registered on it. The user is signed on before the base fixture's
    // SetUp builds the generator, and only then is the generator's contact prompting switched on.
    void SetUp() override
    {
        QFile::remove(paths::iniFile());
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerAppWindows(*tm);
        // installGeneratorQuestions hands back the questions it replaces; they are kept in m_saved
        // so TearDown can install them again.
        m_saved = installGeneratorQuestions({});
        installDocumentQuestions();
        // User 1 is given every right, so no window opened by a question is refused for access.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        DocumentDataFixture::SetUp();
        gen->PROMPTFORCONTACT = true;
    }

    // Reverse of SetUp. settle is called while the thread manager is still installed, and the
    // manager is uninstalled before it is destroyed, so no installed pointer is left dangling.
    void TearDown() override
    {
        DocumentDataFixture::TearDown();
        GlobalSecurity().SetUser(0, {}, {}, {});
        installGeneratorQuestions(m_saved);
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
    }

    // GenerateText merges text in place, which is why it is taken by value. A result other than
    // Done is recorded as a failure, but the text is still returned so the caller's check shows
    // what came out.
    QString merged(QString text, const char* context, int32_t id)
    {
        EXPECT_EQ(gen->GenerateText(text, QString::fromLatin1(context), id, Destination::Text), Level::Done);
        return text;
    }

    // Owned here; installAppThreadManager receives only the raw pointer, so this must outlive
    // every window a test opens.
    std::unique_ptr<AppThreadManagerClass> tm;

private:
    // Questions installed before SetUp ran, restored by TearDown.
    GeneratorQuestions m_saved;
};

// A matter with two linked contacts makes the mc- fields ask through SelectMatterContact. The f-
// fields come from the matter's firm whether or not a person is chosen.
TEST_F(GeneratorQuestionsTest, AMatterOfTwoContactsAsksThroughTheSelectWindow)
{
    const Matter m = matterOfTwoPeople().matter;

    QString offered;
    // The handler runs when the window appears during the merge below. It checks the matter's name
    // and both contacts in order, then selects whichever name is highlighted, so the test does not
    // depend on which one starts highlighted.
    whenShown<SelectMatterContact>([&](SelectMatterContact& s) {
        EXPECT_EQ(s.matterName(), QStringLiteral("Lee v Smith"));
        EXPECT_EQ(s.listedNames(), (QStringList{"Ann Lee", "Bob Ray"}));
        offered = s.highlightedName();
        EXPECT_TRUE(s.selectHighlighted());
    });
    const QString text = merged(QStringLiteral("[<i:mc-name>] of [<i:f-fn>]"), "Matter", m.JobCode);
    // offered is captured inside the handler; if the window never opened it stays empty and the
    // test stops here, before the expected text is built from it.
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(text, QStringLiteral("[%1] of [Hale & Partners]").arg(offered));

    // Cancelled: no person, the firm still from the matter.
    whenShown<SelectMatterContact>([](SelectMatterContact& s) { s.TakeCancelled(); });
    EXPECT_EQ(merged(QStringLiteral("[<i:mc-name>] of [<i:f-fn>]"), "Matter", m.JobCode),
              QStringLiteral("[] of [Hale & Partners]"));
}

// SelectContact must list only the firm's people. The person of another firm, made just below,
// must not appear.
TEST_F(GeneratorQuestionsTest, AFirmOfTwoPeopleOffersOnlyItsPeople)
{
    // The structured binding names the firm, its two people and their matter, in that order.
    const auto [f, ann, bob, m] = matterOfTwoPeople();
    person(QStringLiteral("Cy Elsewhere"), firm(QStringLiteral("Other Firm")).ContactCode);

    whenShown<SelectContact>([&](SelectContact& s) {
        EXPECT_EQ(s.viewType(), ContactView::FirmPeople);
        // listedCodes checks both which contacts are listed and their order, so the outside
        // person's absence is checked too.
        EXPECT_EQ(s.listedCodes(), (std::vector<int32_t>{ann.ContactCode, bob.ContactCode}));
        EXPECT_TRUE(s.highlight(bob.ContactCode));
        EXPECT_TRUE(s.selectHighlighted());
    });
    // A receipt of no one matter is the payer's: which of its people.
    const Income paid = receipt(f.ContactCode, {});
    EXPECT_EQ(merged(QStringLiteral("<i:mc-name>"), "Receipt", paid.IncomeCode), QStringLiteral("Bob Ray"));

    // Any contact, for a document about a firm's matters.
    whenShown<SelectContact>([&](SelectContact& s) {
        EXPECT_EQ(s.viewType(), ContactView::All);
        EXPECT_TRUE(s.highlight(ann.ContactCode));
        EXPECT_TRUE(s.selectHighlighted());
    });
    // selectContact is a callback on the generator. Called directly, it opens SelectContact over
    // every contact and returns the code chosen.
    ASSERT_TRUE(gen->selectContact);
    EXPECT_EQ(gen->selectContact(), ann.ContactCode);
    whenShown<SelectContact>([](SelectContact& s) { s.TakeCancelled(); });
    // Cancelling the window makes the callback return 0, meaning no contact.
    EXPECT_EQ(gen->selectContact(), 0);
}

// PromptForEntry's first argument picks the input control and its second gives the picture. Each
// case rewrites one field's formula, merges that field for a firm, and checks which control
// EnterValue shows and what the merge produces.
TEST_F(GeneratorQuestionsTest, PromptForEntryAsksForAValueByItsPicture)
{
    Fields ask = ctx->file<Fields>().prime();
    ask.Name = QStringLiteral("ask");
    ask.FORMULA = QStringLiteral("''");
    ask.Description = QStringLiteral("Asked");
    // ask is reassigned from insert so that the updates in the loop act on the stored record.
    ask = insert(ask);
    const Contact f = firm(QStringLiteral("Hale & Partners"));

    struct Case {
        const char* kind;
        const char* picture;
        const char* typed; // null: cancelled
        const char* merged;
    };
    // Worked case: kind 1 shows the line entry, and picture @s5 holds five characters, so typing
    // the seven letters of Seventy merges as Seven. The number case reads 1234.5 and shows it as
    // 1,234.50.
    const Case cases[] = {
        {"1", "@s5", "Seventy", "Seven"},      // the entry holds five characters
        {"1", "@n10.2", "1234.5", "1,234.50"}, // read and shown by the number picture
        {"3", "@s20", "By hand", "By hand"},   // combo box
        {"2", "@n4", "12", "12"},              // spin box
        {"4", "", "Line one\nLine two", "Line one\nLine two"},
        {"9", "@s20", "", ""},      // no input control: blank when saved
        {"1", "@s20", nullptr, ""}, // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.picture);
        const QString formula = QStringLiteral("PromptForEntry('%1', '%2', 'Amount to claim')")
                                    .arg(QLatin1String(c.kind), QLatin1String(c.picture));
        ask.FORMULA = formula;
        // The same field is updated on every pass, so each merge reads only the current case's
        // formula.
        ASSERT_TRUE(ctx->file<Fields>().update(ask).isOk());
        bool shown = false;
        whenShown<EnterValue>([&](EnterValue& w) {
            shown = true;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Enter value"));
            EXPECT_EQ(w.description()->text(), QStringLiteral("Amount to claim"));
            const int kind = QString::fromLatin1(c.kind).toInt();
            // For kinds 1 to 4 exactly one of the four controls is visible; kind 9 shows none of
            // them.
            EXPECT_EQ(w.entry()->isVisibleTo(&w), kind == 1);
            EXPECT_EQ(w.spin()->isVisibleTo(&w), kind == 2);
            EXPECT_EQ(w.combo()->isVisibleTo(&w), kind == 3);
            EXPECT_EQ(w.textBox()->isVisibleTo(&w), kind == 4);
            if (!c.typed) {
                w.cancelButton()->click();
                return;
            }
            // The typed value is put into every control, visible or not, so a case need not know
            // which control its kind uses.
            const QString typed = QString::fromLatin1(c.typed);
            w.entry()->setText(typed);
            w.spin()->setValue(typed.toDouble());
            w.combo()->setEditText(typed);
            w.textBox()->setPlainText(typed);
            w.saveButton()->click();
        });
        EXPECT_EQ(merged(QStringLiteral("<i:ask>"), "Contact", f.ContactCode), QString::fromLatin1(c.merged));
        // shown catches a merge that never opened the window, which matters most for the cancelled
        // case because its expected text is empty either way.
        EXPECT_TRUE(shown);
    }
}

// A value the picture cannot read keeps EnterValue open and shows one message naming the value and
// the picture. A fitting value then closes the window and comes back formatted by the picture: 12
// under @n6.2 becomes 12.00.
TEST_F(GeneratorQuestionsTest, AValueThatDoesNotFitItsPictureKeepsTheWindowOpen)
{
    whenShown<EnterValue>([](EnterValue& w) {
        w.entry()->setText(QStringLiteral("twelve"));
        w.saveButton()->click();
        EXPECT_TRUE(w.isVisible());
        // prompts() records messages instead of showing a box, so the refusal can be checked while
        // the window is still open.
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("\"twelve\" does not fit the picture @n6.2."));
        w.entry()->setText(QStringLiteral("12"));
        w.saveButton()->click();
    });
    ASSERT_TRUE(gen->promptForEntry);
    // Called directly with kind 1 (the line entry), the picture and the description shown in the
    // window.
    EXPECT_EQ(gen->promptForEntry(1, QStringLiteral("@n6.2"), QStringLiteral("Fee")), QStringLiteral("12.00"));
}

} // namespace
} // namespace zarn::test
