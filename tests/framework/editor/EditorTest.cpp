/*
 * Exercises the additional-text editor by calling UpdateAdditionalText, or starting it by name, on
 * the fixture's practice data, and checks what comes back to the caller. Each test hands a
 * callback to whenShown, which runs once the editor is on screen; that callback drives the widgets
 * and queues prompt answers before whatever will ask. Canned answers and shown messages are read
 * back from prompts(), so every prompt answer has to be queued before the call that raises the
 * prompt. Any editor the callback leaves open is cancelled, so the blocking call always returns.
 */
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "app/AppServices.h"
#include "app/AppWindows.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/TextNote.h"
#include "framework/editor/SelectMacro.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/report/PageModel.h"
#include "framework/utility/UtilityClass.h"
#include "platform/Prompt.h"
#include "tests/framework/editor/EditorFixture.h"

namespace zarn::test {
namespace {

// Adds a global macro with code SAL and text Madam, so the tests can use {SAL} as a macro that
// resolves.
class EditorTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Stored and committed from a separate context before any editor opens, so lookups from
        // the editor's context can find it.
        store(GlobalMacro{.MACROCODE = QStringLiteral("SAL"), .TEXT = QStringLiteral("Madam")});
    }

    // Runs the editor on `text`, doing `step` once it is up.
    QString edit(const QString& text, std::function<void(AdditionalTextEditor&)> step,
                 int maxLength = kAdditionalTextSize, bool* saved = nullptr)
    {
        // If the step leaves the editor open, it is cancelled here; otherwise UpdateAdditionalText
        // would never return and the test would hang.
        whenShown<AdditionalTextEditor>([step = std::move(step)](AdditionalTextEditor& e) {
            step(e);
            if (e.isVisible())
                e.TakeCancelled();
        });
        // Returns the text that comes back to the caller; `saved`, when given, receives whether
        // the editor saved.
        return UpdateAdditionalText(*ctx, job, QStringLiteral("Invoice Text"), text, maxLength, nullptr, saved);
    }
};

TEST_F(EditorTest, CancelGivesBackTheTextAsItCame)
{
    // Trailing blanks, CRLF endings and an empty last line are all here, so the equality check
    // proves that cancelling returns the input untrimmed and unconverted.
    const QString given = QStringLiteral("First line  \r\nsecond\r\n\r\n");
    bool saved = true;
    const QString back = edit(
        given,
        [](AdditionalTextEditor& e) {
            e.textControl()->setPlainText(QStringLiteral("changed {SAL}"));
            e.sheet()->setCurrentIndex(1);
            // Queued before TakeCancelled because cancelling changed text asks first; Yes lets the
            // cancel go through.
            prompts().answer(Button::Yes); // the changed text is given up
            e.TakeCancelled();
        },
        kAdditionalTextSize, &saved);
    EXPECT_EQ(back, given);
    EXPECT_FALSE(saved);
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Changes will be lost!|Are you sure you want to cancel?")});
}

TEST_F(EditorTest, SaveDropsTrailingBlanksAndEmptyLinesOnly)
{
    struct Case {
        const char* typed;
        const char* saved;
    };
    // For example, "two  blanks inside\n\n  \n \n" saves as "two  blanks inside": blank-only lines
    // at the end go, but the double space inside stays, and "\n\n" saves as an empty string.
    const Case cases[] = {
        {"abc  \n\n", "abc"},
        {"two  blanks inside\n\n  \n \n", "two  blanks inside"},
        {"  leading stays\nline two", "  leading stays\nline two"},
        {"\n\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool saved = false;
        const QString back = edit(
            QString(),
            [&](AdditionalTextEditor& e) {
                e.textControl()->setPlainText(QString::fromUtf8(c.typed));
                EXPECT_TRUE(e.save());
            },
            kAdditionalTextSize, &saved);
        EXPECT_TRUE(saved);
        EXPECT_EQ(back, QString::fromUtf8(c.saved));
    }
}

// The caller's limit here is 10 characters, so an 11-character text must be refused with a message
// while the editor stays open, rather than cut short.
TEST_F(EditorTest, ATextLongerThanTheCallersFieldIsRefusedNotCut)
{
    const QString back = edit(
        QString(),
        [](AdditionalTextEditor& e) {
            e.textControl()->setPlainText(QStringLiteral("eleven char"));
            EXPECT_FALSE(e.save());
            EXPECT_TRUE(e.isVisible());
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_TRUE(prompts().messages().front().text.contains(QStringLiteral("at most 10")));
            // Trimming removes the space and newline, leaving "ten chars", which is within the
            // limit, so this save succeeds.
            e.textControl()->setPlainText(QStringLiteral("ten chars \n")); // ten once trimmed
            EXPECT_TRUE(e.save());
        },
        10);
    EXPECT_EQ(back, QStringLiteral("ten chars"));
}

TEST_F(EditorTest, AMacroIsInsertedAtTheCursorAndExpandedWhole)
{
    const QString back = edit(QString(), [](AdditionalTextEditor& e) {
        e.textControl()->setPlainText(QStringLiteral("Dear , thank you"));
        QTextCursor c = e.textControl()->textCursor();
        // In "Dear , thank you" position 5 is between the space and the comma, so the inserted
        // "{SAL} " lands there.
        c.setPosition(5);
        e.textControl()->setTextCursor(c);
        // Registered before insertMacro opens the picker; highlighting the lowercase "sal" still
        // finds the code SAL.
        whenShown<SelectMacro>([](SelectMacro& s) {
            s.showMatterTab(false);
            ASSERT_TRUE(s.highlight(QStringLiteral("sal")));
            EXPECT_TRUE(s.selectHighlighted());
        });
        e.insertMacro();
        EXPECT_EQ(e.textControl()->toPlainText(), QStringLiteral("Dear {SAL} , thank you"));
        // 5 plus the six characters of "{SAL} " gives 11.
        EXPECT_EQ(e.textControl()->textCursor().position(), 11); // just after "{SAL} "
        // The second tab shows the expanded text, with {SAL} replaced by the macro text Madam.
        e.sheet()->setCurrentIndex(1);
        EXPECT_EQ(e.expandedControl()->toPlainText(), QStringLiteral("Dear Madam , thank you"));
        EXPECT_FALSE(e.macrosMissing());
        EXPECT_TRUE(e.save());
    });
    EXPECT_EQ(back, QStringLiteral("Dear {SAL} , thank you"));
}

TEST_F(EditorTest, SavingWithACodeThatIsNoMacroAsksFirst)
{
    const QString back = edit(QString(), [](AdditionalTextEditor& e) {
        e.textControl()->setPlainText(QStringLiteral("See {NOPE}"));
        // With No answered, save must fail and leave the editor open; the message's default button
        // is also No.
        prompts().answer(Button::No);
        EXPECT_FALSE(e.save());
        EXPECT_TRUE(e.isVisible());
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Unresolved Macros"));
        EXPECT_EQ(prompts().messages().front().defaultButton, Button::No);
        EXPECT_EQ(e.missingCodes(), QStringList{QStringLiteral("NOPE")});
        // A code with no macro shows in the expanded view as this marker, while the saved text
        // keeps the plain {NOPE}.
        EXPECT_EQ(e.expandedControl()->toPlainText(), QStringLiteral("See {NOPE : 35 : *** Macro Not Found ***}"));
        prompts().answer(Button::Yes);
        EXPECT_TRUE(e.save());
    });
    EXPECT_EQ(back, QStringLiteral("See {NOPE}"));
}

TEST_F(EditorTest, TheFirstPhraseBeginningWithWhatIsTypedIsOfferedAndTyped)
{
    // These two notes differ in case, so the prefix matching below can be seen to ignore case.
    store(TextNote{.NOTETEXT = QStringLiteral("Zulu brief read")});
    store(TextNote{.NOTETEXT = QStringLiteral("zulu Appeal drafted")});
    edit(QString(), [](AdditionalTextEditor& e) {
        const QStringList texts = [&] {
            QStringList t;
            for (int i = 0; i < e.textList()->count(); ++i)
                t << e.textList()->item(i)->text();
            return t;
        }();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(e.suggestion(), texts.front()); // nothing typed: the first phrase
        // Both notes begin with "zulu " ignoring case; the expected answer is the one the test
        // names as the first match, and the list's current item moves to it.
        e.textControl()->setPlainText(QStringLiteral("ZULU "));
        EXPECT_EQ(e.suggestion(), QStringLiteral("zulu Appeal drafted"));
        EXPECT_EQ(e.textList()->currentItem()->text(), QStringLiteral("zulu Appeal drafted"));
        e.typeSuggestion();
        EXPECT_EQ(e.textControl()->toPlainText(), QStringLiteral("zulu Appeal drafted"));
        // The typed text is replaced by the phrase with its own casing, and the cursor ends after
        // its 19 characters.
        EXPECT_EQ(e.textControl()->textCursor().position(), 19);
        e.textControl()->setPlainText(QStringLiteral("zulu b"));
        EXPECT_EQ(e.suggestion(), QStringLiteral("Zulu brief read"));
        // No phrase begins with "zulu x", so nothing is offered.
        e.textControl()->setPlainText(QStringLiteral("zulu x"));
        EXPECT_EQ(e.suggestion(), QString());
        e.typeSuggestion(); // nothing offered: the text stays
        EXPECT_EQ(e.textControl()->toPlainText(), QStringLiteral("zulu x"));
        // The list index of the phrase is looked up, so the test does not depend on where the
        // phrase sits in the list.
        e.chooseText(int(texts.indexOf(QStringLiteral("Zulu brief read"))));
        EXPECT_EQ(e.textControl()->toPlainText(), QStringLiteral("Zulu brief read"));
        // Queued for the cancel in edit(), which asks because the text has changed.
        prompts().answer(Button::Yes); // the text typed is given up
    });
}

TEST_F(EditorTest, APlaceRememberedOutsideTheFrameComesBackToItsEdge)
{
    UtilityClass settings;
    settings.Init();
    // Both remembered values lie outside a 1000 by 700 frame: X is negative and Y is far beyond
    // the height.
    settings.PutSetting(QStringLiteral("AdditionalText"), QStringLiteral("XPos"), QStringLiteral("-40"));
    settings.PutSetting(QStringLiteral("AdditionalText"), QStringLiteral("YPos"), QStringLiteral("5000"));
    tm->SetAppProperty(AppProperty::Width, 1000);
    tm->SetAppProperty(AppProperty::Height, 700);
    edit(QString(), [](AdditionalTextEditor& e) {
        // The editor is expected to open at (1, 1) instead of the remembered place.
        EXPECT_EQ(e.window()->pos(), QPoint(1, 1));
        EXPECT_EQ(e.window()->windowTitle(), QStringLiteral("Invoice Text"));
    });
    // The corrected X position, not -40, is what gets written back to the settings.
    EXPECT_EQ(settings.GetSetting(QStringLiteral("AdditionalText"), QStringLiteral("XPos")), QStringLiteral("1"));
}

TEST_F(EditorTest, ThePrintedPageCarriesTheHeadingAndEveryLine)
{
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("Line %1 of the text\n").arg(i);
    // Two hundred lines are more than one page holds, so headings can be counted across several
    // pages.
    const PageModel pages = AdditionalTextEditor::layoutText(text);
    EXPECT_GT(pages.pageCount(), 1);
    QStringList printed;
    for (int p = 0; p < pages.pageCount(); ++p)
        for (const ReportItem& item : pages.itemsOf(p))
            printed << item.text;
    // The heading occurs exactly once for each page.
    EXPECT_EQ(printed.count(QStringLiteral("Zarn Additional Text")), pages.pageCount());
    EXPECT_TRUE(printed.contains(QStringLiteral("Line 1 of the text")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Line 200 of the text")));
}

TEST_F(EditorTest, LoadPredictiveTextRecordsAddsTheStandardTextsThroughTheProgramsServices)
{
    // The practice has the standard texts; one of them is taken away.
    {
        ThreadContext own;
        WriteTransaction tx(own);
        for (const TextNote& n : test::rowsOf(own.file<TextNote>(), TextNote::NoteIdKey))
            if (n.NOTETEXT == QLatin1String("Attend Callover")) {
                ASSERT_TRUE(own.file<TextNote>().remove(n));
            }
        ASSERT_TRUE(tx.commit());
    }
    // Installed before the editor opens, so that the action can reach the program's services.
    installAppServices();
    QStringList listed;
    edit(QString(), [&](AdditionalTextEditor& e) {
        for (QAction* a : e.findChildren<QAction*>())
            if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Load Predictive Text Records"))
                a->trigger();
        QListWidget* list = e.findChild<QListWidget*>();
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
    });
    EXPECT_TRUE(listed.contains(QStringLiteral("Attend Callover")));
    // A text that was there all along is not added twice.
    EXPECT_EQ(listed.count(QStringLiteral("Attend hearing")), 1);
}

// What a user types as soon as the editor is up goes to the text, after what
// was there, whichever way the editor was opened.
TEST_F(EditorTest, KeysTypedAtOnceLandAtTheEndOfTheText)
{
    // Registering the program's windows lets StartProcedureByName find UpdateAdditionalText.
    registerAppWindows(*tm);
    AppWindowManager caller(QStringLiteral("Caller"));
    struct Opening {
        const char* name;
        std::function<QString()> open;
    };
    const Opening openings[] = {
        {"by a field of the caller",
         [&] { return UpdateAdditionalText(*ctx, job, QStringLiteral("Invoice Text"), QStringLiteral("Perused")); }},
        {"by name",
         [&] {
             // The arguments are the caller object, the matter code as text, the title, the
             // starting text and a length limit; the result is read from the caller's
             // AdditionalText property.
             tm->StartProcedureByName(QStringLiteral("UpdateAdditionalText"),
                                      {QVariant::fromValue<QObject*>(&caller), QString::number(job),
                                       QStringLiteral("WIP Notes"), QStringLiteral("Perused"), 1000});
             return caller.property("AdditionalText").toString();
         }},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        whenShown<AdditionalTextEditor>([](AdditionalTextEditor& e) {
            // Waits up to 30 seconds for the editor to become the active window, so that the key
            // clicks below reach it.
            EXPECT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == e.window(); }, 30000))
                << "the editor never became the active window";
            if (QWidget* focus = QApplication::focusWidget()) {
                // The expected "Perused the brief" shows that the keys went after the text already
                // there and not before it.
                QTest::keyClicks(focus, QStringLiteral(" the brief"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); // Save and Exit
            } else {
                ADD_FAILURE() << "nothing has the focus";
            }
            if (e.isVisible())
                e.TakeCancelled();
        });
        EXPECT_EQ(o.open(), QStringLiteral("Perused the brief"));
    }
}

TEST_F(EditorTest, TheProgramStartsTheEditorByName)
{
    registerAppWindows(*tm);
    // Each of these names must be registered, or starting it by name could not find it.
    for (const char* name : {"UpdateAdditionalText", "SelectMacro", "SelectPredictiveText"})
        EXPECT_TRUE(tm->hasProcedure(QString::fromLatin1(name))) << name;

    AppWindowManager caller(QStringLiteral("Caller"));
    whenShown<AdditionalTextEditor>([](AdditionalTextEditor& e) {
        EXPECT_EQ(e.textControl()->toPlainText(), QStringLiteral("old"));
        e.textControl()->setPlainText(QStringLiteral("new {SAL}"));
        e.save();
    });
    // With a numeric matter code the editor opens, and the text it saved is handed back through
    // the caller's property.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateAdditionalText"),
                                       {QVariant::fromValue<QObject*>(&caller), QString::number(job),
                                        QStringLiteral("WIP Notes"), QStringLiteral("old"), 1000}),
              StartResult::Opened);
    EXPECT_EQ(caller.property("AdditionalText").toString(), QStringLiteral("new {SAL}"));
    // A matter code that is no number is refused before anything opens.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateAdditionalText"),
                                       {QVariant::fromValue<QObject*>(&caller), QStringLiteral("1 OR 1=1")}),
              StartResult::Refused);
}

} // namespace
} // namespace zarn::test
