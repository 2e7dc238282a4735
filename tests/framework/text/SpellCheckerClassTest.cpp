/*
 * Drives SpellCheckerClass through its modal correction dialog without a person. DialogDriver
 * polls on a timer for the active modal SpellCheckDialog, answers it from a queue of steps, and
 * records each word it is shown. The fixture puts a line edit, a plain text edit and a button in
 * one window and registers both edits, each with a callback, so a test can see what value was
 * written back. The tests cover checking from the button, Cancel, text that needs no dialog, and a
 * dictionary path that cannot be loaded, whose error prompt the prompt recorder captures.
 */
#include <deque>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "framework/text/SpellCheckDialog.h"
#include "framework/text/SpellCheckerClass.h"
#include "tests/common/PromptRecorder.h"

namespace zarn {
namespace {

// Answers the correction dialog the way a user would, one step per word, and
// notes the words it was shown. A dialog with no step left is cancelled and
// noted as unexpected.
class DialogDriver {
public:
    // One answer to one dialog; steps are used front to back, one per dialog shown.
    struct Step {
        QString button;   // "Change", "Ignore", "Cancel" ...
        QString changeTo; // typed into "Change to" first, when given
    };

    // The driver must exist before the check starts, because the check blocks while its dialog is
    // up and only the timer's ticks, running in that dialog's event loop, can answer it.
    explicit DialogDriver(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { act(); });
        // Ticks every 5 ms for the driver's whole life; ticks with no dialog up do nothing.
        m_timer.start(5);
    }

    QStringList shown;
    bool unexpected = false;

private:
    void act()
    {
        auto* dialog = qobject_cast<SpellCheckDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The word is recorded before the queue is looked at, so a dialog met with no step left
        // still appears in shown.
        shown << dialog->currentWord();
        if (m_steps.empty()) {
            unexpected = true;
            dialog->reject();
            return;
        }
        const Step step = m_steps.front();
        m_steps.pop_front();
        // A null changeTo means the step does not touch the field; an empty but non-null one would
        // clear it.
        if (!step.changeTo.isNull())
            dialog->findChild<QLineEdit*>(QStringLiteral("changeTo"))->setText(step.changeTo);
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            // Labels may carry '&' mnemonic markers, so "&Change" is stripped to "Change" before
            // comparing.
            if (b->text().remove(QLatin1Char('&')) == step.button) {
                b->click();
                return;
            }
        }
        // Rejecting after an unknown button ends the check instead of leaving the modal dialog
        // waiting.
        ADD_FAILURE() << "no button " << step.button.toStdString();
        dialog->reject();
    }

    std::deque<Step> m_steps;
    QTimer m_timer;
};

class SpellCheckerClassTest : public testing::Test {
protected:
    SpellCheckerClassTest()
    {
        m_line = new QLineEdit(QStringLiteral("A recieve note"), &m_window);
        m_notes = new QPlainTextEdit(QStringLiteral("{ClientName} < teh > client"), &m_window);
        m_button = new QPushButton(QStringLiteral("Spelling"), &m_window);
        m_checker.Init(&m_window, m_button, true);
        // The callbacks overwrite values that start as "unset", so a value still "unset" shows the
        // checker never called that callback.
        m_checker.AddControl(m_line, [this](const QString& t) { m_lineValue = t; });
        m_checker.AddControl(m_notes, [this](const QString& t) { m_notesValue = t; });
    }

    QWidget m_window;
    QLineEdit* m_line;
    QPlainTextEdit* m_notes;
    QPushButton* m_button;
    SpellCheckerClass m_checker;
    QString m_lineValue = QStringLiteral("unset");
    QString m_notesValue = QStringLiteral("unset");
};

TEST_F(SpellCheckerClassTest, ButtonChecksEveryControlAndWritesTheCorrectionsBack)
{
    // Two steps, one for each misspelt word, in the order the controls were added: the line edit
    // first, then the notes.
    DialogDriver driver(
        {{QStringLiteral("Change"), QStringLiteral("receive")}, {QStringLiteral("Change"), QStringLiteral("the")}});
    // The click returns only after both dialogs have been answered.
    m_button->click();

    EXPECT_EQ(driver.shown, (QStringList{QStringLiteral("recieve"), QStringLiteral("teh")}));
    EXPECT_FALSE(driver.unexpected);
    EXPECT_EQ(m_line->text(), QStringLiteral("A receive note"));
    EXPECT_EQ(m_lineValue, QStringLiteral("A receive note"));
    // The braced macro and the blanks around < and > are written back as they were; only "teh"
    // changed.
    EXPECT_EQ(m_notes->toPlainText(), QStringLiteral("{ClientName} < the > client"));
    EXPECT_EQ(m_notesValue, QStringLiteral("{ClientName} < the > client"));
}

TEST_F(SpellCheckerClassTest, CancelKeepsTheTextAndStopsTheRest)
{
    DialogDriver driver({{QStringLiteral("Cancel"), QString()}});
    // Cancel on the first word makes CheckAll return Failed; the notes are never checked, and not
    // even the line edit's callback runs.
    EXPECT_EQ(m_checker.CheckAll(), Level::Failed);

    EXPECT_EQ(driver.shown, QStringList{QStringLiteral("recieve")});
    EXPECT_EQ(m_line->text(), QStringLiteral("A recieve note"));
    EXPECT_EQ(m_lineValue, QStringLiteral("unset"));
    EXPECT_EQ(m_notesValue, QStringLiteral("unset"));
}

TEST_F(SpellCheckerClassTest, CorrectTextNeedsNoDialog)
{
    // An empty queue means any dialog shown would be rejected and flagged as unexpected.
    DialogDriver driver({});
    m_line->setText(QStringLiteral("The matter of {MatterName} is listed"));
    // Passing a control checks only that one; its callback runs with the unchanged text, while the
    // notes callback is not called.
    EXPECT_EQ(m_checker.CheckAll(m_line), Level::Done);
    EXPECT_TRUE(driver.shown.isEmpty());
    EXPECT_EQ(m_lineValue, QStringLiteral("The matter of {MatterName} is listed"));
    EXPECT_EQ(m_notesValue, QStringLiteral("unset"));
}

TEST_F(SpellCheckerClassTest, MissingDictionarySaysSoEveryTime)
{
    m_checker.setDictionary(QStringLiteral("/nonexistent/en_AU"));
    // Two attempts show that the error is reported on every call, not only on the first; the
    // prompt log is cleared before each attempt so exactly one message is counted.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        test::prompts().clear();
        QString text = QStringLiteral("recieve");
        // With no dictionary the call returns NotAvailable and leaves the text as it was.
        EXPECT_EQ(m_checker.CheckText(text, true), Level::NotAvailable);
        EXPECT_EQ(text, QStringLiteral("recieve"));
        ASSERT_EQ(test::prompts().messages().size(), 1u);
        EXPECT_EQ(test::prompts().messages()[0].title, QStringLiteral("Spell Checking Error"));
        EXPECT_EQ(test::prompts().messages()[0].icon, Icon::Stop);
        EXPECT_TRUE(test::prompts().messages()[0].text.startsWith(
            QLatin1String("The Spell Checking system has not been properly installed. ()|")));
    }
}

} // namespace
} // namespace zarn
