/*
 * Tests the macro and predictive-text editor windows through EditorFixture. Each test stores rows,
 * opens a form or select window, and drives its widgets while the window's own loop is running:
 * through runForm, or through a zero-delay timer callback before Run. It then checks the stored
 * rows and the context's GlobalResponse and GlobalRequest. Prompt answers are queued with
 * prompts().answer before the click that asks, and recorded messages are compared word for word.
 * whenShown registers the action for a child form before the button that opens it is clicked.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/TextNote.h"
#include "framework/editor/SelectMacro.h"
#include "framework/editor/SelectPredictiveText.h"
#include "framework/editor/UpdateMacro.h"
#include "framework/editor/UpdatePredictiveText.h"
#include "platform/Prompt.h"
#include "tests/common/ReadRows.h"
#include "tests/framework/editor/EditorFixture.h"

namespace zarn::test {
namespace {

class MacroWindowsTest : public EditorFixture {
protected:
    // Every matter macro stored under the fixture's job, read through the Macro code key limited
    // to that job; an empty vector means nothing was saved.
    std::vector<Macro> matterMacros() { return test::rowsOf(ctx->file<Macro>(), Macro::CodeKey, {job}); }
    std::optional<GlobalMacro> global(const QString& code)
    {
        // Empty when no global macro has the code, which is how the deletion test sees that a row
        // is gone.
        return test::fetched(ctx->file<GlobalMacro>(), GlobalMacro::CodeKey, {code});
    }
};

TEST_F(MacroWindowsTest, AMatterMacroHidingAGlobalOneIsKeptOnlyOnceTheUserAgrees)
{
    store(GlobalMacro{.MACROCODE = QStringLiteral("SAL"), .TEXT = QStringLiteral("Madam")});
    UpdateMacro form(*ctx, job, Macro{});
    // The code is typed in lower case while the global is stored as "SAL", yet the clash is still
    // reported and the prompt quotes the code as typed.
    runForm(form, Request::Insert, [&] {
        form.codeEntry()->setText(QStringLiteral("sal"));
        form.textEntry()->setText(QStringLiteral("Sir"));
        // The first answer is No, so that save is abandoned with the form left open and nothing
        // written; the same click can then ask again.
        prompts().answer(Button::No);
        form.saveButton()->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(matterMacros().empty()); // nothing written before the answer
        ASSERT_EQ(prompts().messages().size(), 1u);
        const PromptMessage& asked = prompts().messages().front();
        EXPECT_EQ(asked.title, QStringLiteral("Continue?"));
        EXPECT_EQ(asked.text,
                  QStringLiteral("You have entered the macro code (sal) which is already defined as a Global "
                                 "Macro.|You can do this but the global macro will no longer be accessible "
                                 "for this matter only.||Matter Macro :|Sir||Macro Text :|Madam||Use this "
                                 "macro code?"));
        // Yes on the second save writes the matter macro and closes the form with Completed.
        prompts().answer(Button::Yes);
        form.saveButton()->click();
    });
    EXPECT_EQ(ctx->GlobalResponse, Response::Completed);
    ASSERT_EQ(matterMacros().size(), 1u);
    EXPECT_EQ(matterMacros().front().TEXT, QStringLiteral("Sir"));
    // The saved row belongs to the fixture's job, not to the practice-wide table.
    EXPECT_EQ(matterMacros().front().JobCode, job);
}

TEST_F(MacroWindowsTest, ACodeAlreadyDefinedIsRefusedWithTheFormLeftOpen)
{
    store(Macro{.JobCode = job, .MACROCODE = QStringLiteral("CL"), .TEXT = QStringLiteral("client")});
    store(GlobalMacro{.MACROCODE = QStringLiteral("CT"), .TEXT = QStringLiteral("court")});
    UpdateMacro matterForm(*ctx, job, Macro{});
    runForm(matterForm, Request::Insert, [&] {
        // "cl" against the stored "CL" is refused in the same way as an exact duplicate.
        matterForm.codeEntry()->setText(QStringLiteral("cl"));
        matterForm.saveButton()->click();
        EXPECT_TRUE(matterForm.isVisible());
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().back().text,
                  QStringLiteral(
                      "This macro has already been defined for this matter, please enter a different macro"));
        // Yes here is not consent to save; it drops the entry, and the form then ends as
        // Cancelled.
        prompts().answer(Button::Yes); // the typed code is given up
    });
    EXPECT_EQ(ctx->GlobalResponse, Response::Cancelled);

    // Changing the stored macro itself keeps its code.
    UpdateMacro change(*ctx, job, matterMacros().front());
    // A Change of the stored row keeps its own code, so the duplicate check does not refuse it and
    // the new text is written.
    runForm(change, Request::Change, [&] {
        change.textEntry()->setText(QStringLiteral("the client"));
        change.saveButton()->click();
    });
    EXPECT_EQ(ctx->GlobalResponse, Response::Completed);
    EXPECT_EQ(matterMacros().front().TEXT, QStringLiteral("the client"));

    // The global form checks its own table and words the refusal without "for this matter".
    UpdateGlobalMacro globalForm(*ctx, GlobalMacro{});
    runForm(globalForm, Request::Insert, [&] {
        globalForm.codeEntry()->setText(QStringLiteral("CT"));
        globalForm.saveButton()->click();
        EXPECT_TRUE(globalForm.isVisible());
        EXPECT_EQ(prompts().messages().back().text,
                  QStringLiteral("This macro has already been defined, please enter a different macro"));
        prompts().answer(Button::Yes); // the typed code is given up
    });
    // The refused insert left the existing global row's text untouched.
    EXPECT_EQ(global(QStringLiteral("CT"))->TEXT, QStringLiteral("court"));
}

TEST_F(MacroWindowsTest, SelectMacroTellsWhichKindWasChosen)
{
    store(Macro{.JobCode = job, .MACROCODE = QStringLiteral("SAL"), .TEXT = QStringLiteral("Sir")});
    store(GlobalMacro{.MACROCODE = QStringLiteral("SAL"), .TEXT = QStringLiteral("Madam")});
    store(GlobalMacro{.MACROCODE = QStringLiteral("AD"), .TEXT = QStringLiteral("Adelaide")});
    // One pass chooses from the matter tab and one from the global tab; both hold "SAL", so the
    // chosen text tells which list the choice came from.
    for (const bool matter : {true, false}) {
        SCOPED_TRACE(matter);
        // Reset on each pass because the finished window leaves 1 or 2 in GlobalRequest, as
        // checked below.
        ctx->GlobalRequest = Request::Select;
        SelectMacro window(*ctx, job);
        // A zero-delay timer runs only once Run has started the window's loop, so the window is
        // built and listed by then.
        QTimer::singleShot(0, &window, [&] {
            EXPECT_TRUE(window.matterTabShown());
            // The matter tab opens first, listing only the job's macro.
            EXPECT_EQ(window.listedCodes(true), QStringList{QStringLiteral("SAL")});
            window.showMatterTab(matter);
            if (!matter) {
                // The global list is in code order: "AD" before "SAL".
                EXPECT_EQ(window.listedCodes(false), (QStringList{"AD", "SAL"}));
            }
            ASSERT_TRUE(window.highlight(QStringLiteral("SAL")));
            EXPECT_TRUE(window.selectHighlighted());
        });
        ASSERT_EQ(window.Run(), Response::Completed);
        EXPECT_EQ(window.chosen().text, matter ? QStringLiteral("Sir") : QStringLiteral("Madam"));
        // After a selection, GlobalRequest holds 1 for a matter macro and 2 for a global one.
        EXPECT_EQ(int(ctx->GlobalRequest), matter ? 1 : 2);
    }

    // Without a matter only the practice's macros are offered.
    ctx->GlobalRequest = Request::Select;
    // Job 0 stands for no matter: the window has one tab and the matter tab is not shown.
    SelectMacro none(*ctx, 0);
    QTimer::singleShot(0, &none, [&] {
        EXPECT_EQ(none.tabs()->count(), 1);
        EXPECT_FALSE(none.matterTabShown());
        none.TakeCancelled();
    });
    EXPECT_EQ(none.Run(), Response::Cancelled);
}

TEST_F(MacroWindowsTest, MacrosAreKeptAndDeletedFromTheWindow)
{
    // With no Select request the window is for keeping macros, so it has no Select button.
    ctx->GlobalRequest = Request::None;
    SelectMacro window(*ctx, job);
    QTimer::singleShot(0, &window, [&] {
        EXPECT_EQ(window.button(QStringLiteral("Select")), nullptr); // keeping, not choosing
        // Registered before the click, because the list is checked right after the click returns
        // with the new macro saved.
        whenShown<UpdateMacro>([](UpdateMacro& form) {
            form.codeEntry()->setText(QStringLiteral("JDG"));
            form.textEntry()->setText(QStringLiteral("Her Honour"));
            form.saveButton()->click();
        });
        window.button(QStringLiteral("New Macro"))->click();
        EXPECT_EQ(window.listedCodes(true), QStringList{QStringLiteral("JDG")});

        window.showMatterTab(false);
        whenShown<UpdateGlobalMacro>([](UpdateGlobalMacro& form) {
            form.codeEntry()->setText(QStringLiteral("ME"));
            form.textEntry()->setText(QStringLiteral("Counsel"));
            form.saveButton()->click();
        });
        window.button(QStringLiteral("New Global"))->click();
        EXPECT_TRUE(window.listedCodes(false).contains(QStringLiteral("ME")));

        ASSERT_TRUE(window.highlight(QStringLiteral("ME")));
        // The Yes is queued for the confirmation that Delete asks.
        prompts().answer(Button::Yes);
        // The forms that came and went leave no window active offscreen.
        QApplication::setActiveWindow(window.window());
        window.globalList().listControl()->setFocus();
        EXPECT_EQ(window.globalList().Delete(), Level::Done);
        EXPECT_FALSE(window.listedCodes(false).contains(QStringLiteral("ME")));
        window.TakeCancelled();
    });
    window.Run();
    // Once the window closes, only the table rows show what was kept and what was deleted.
    ASSERT_EQ(matterMacros().size(), 1u);
    EXPECT_EQ(matterMacros().front().TEXT, QStringLiteral("Her Honour"));
    EXPECT_FALSE(global(QStringLiteral("ME")).has_value());
}

TEST_F(MacroWindowsTest, APhraseDifferingOnlyInCaseIsRefused)
{
    // The stored phrase is in mixed case and the typed one is all capitals; they still clash.
    store(TextNote{.NOTETEXT = QStringLiteral("Zulu read brief")});
    UpdatePredictiveText form(*ctx, TextNote{});
    runForm(form, Request::Insert, [&] {
        form.textEntry()->setText(QStringLiteral("ZULU READ BRIEF"));
        form.saveButton()->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(prompts().messages().size(), 1u);
        prompts().answer(Button::Yes); // the typed phrase is given up
    });
    EXPECT_EQ(ctx->GlobalResponse, Response::Cancelled);
    // The lower-case lookup through KeyNote finds the stored phrase, and the count of one shows
    // that no second row was written.
    EXPECT_EQ(test::counted(ctx->file<TextNote>(), TextNote::KeyNote, {QStringLiteral("zulu read brief")}), 1);
}

TEST_F(MacroWindowsTest, ANewPhraseTakesItsPlaceAndViewingChangesNothing)
{
    ctx->GlobalRequest = Request::None;
    SelectPredictiveText window(*ctx);
    QTimer::singleShot(0, &window, [&] {
        // A maintenance list has no Select button visible.
        EXPECT_FALSE(window.selectButton()->isVisible());
        whenShown<UpdatePredictiveText>([](UpdatePredictiveText& form) {
            form.textEntry()->setText(QStringLiteral("attend View"));
            form.saveButton()->click();
        });
        window.insertButton()->click();
        const QStringList listed = window.listedTexts();
        EXPECT_TRUE(listed.contains(QStringLiteral("attend View")));
        QStringList sorted = listed;
        // The list is expected to be ordered ignoring case, so it must equal itself sorted
        // case-insensitively.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
        EXPECT_EQ(listed, sorted);
        window.closeButton()->click();
    });
    EXPECT_EQ(window.Run(), Response::Completed); // a maintenance list completes on Close

    const std::optional<TextNote> stored =
        test::fetched(ctx->file<TextNote>(), TextNote::KeyNote, {QStringLiteral("attend view")});
    ASSERT_TRUE(stored.has_value());
    UpdatePredictiveText view(*ctx, *stored);
    // In View the entry is read-only and Save ends the form as Cancelled without writing.
    runForm(view, Request::View, [&] {
        EXPECT_TRUE(view.textEntry()->isReadOnly());
        view.saveButton()->click();
    });
    EXPECT_EQ(ctx->GlobalResponse, Response::Cancelled);
    // The same zRow shows that the row was found again unchanged rather than replaced.
    EXPECT_EQ(test::fetched(ctx->file<TextNote>(), TextNote::KeyNote, {QStringLiteral("attend view")})->zRow,
              stored->zRow);
}

} // namespace
} // namespace zarn::test
