/*
 * Checks how MessageBoxPrompt turns a PromptMessage into a QMessageBox and reads the pressed
 * button back as an answer. makeBox builds the box without showing it, so most tests click its
 * buttons directly. They then pass the box and the same message to answerOf. The expected answer
 * is a Button flag for standard buttons, a position counted from 1 for custom labels, and 0 before
 * any press. message() shows the box modally and returns the answer; the last two tests press a
 * button through timers that find the active modal widget, once on the GUI thread and once for a
 * question asked from a worker thread.
 */
#include "framework/windows/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/PromptList.h"

namespace zarn::test {
namespace {

TEST(MessageBoxPromptTest, StandardButtonsAnswerTheirFlags)
{
    // A '|' in the text separates lines, and the box shows it as a newline. With standard buttons,
    // defaultButton names one of the Button flags.
    const PromptMessage m{.title = QStringLiteral("Remove Invoice"),
                          .text = QStringLiteral("Remove it?|It cannot be undone."),
                          .icon = Icon::Question,
                          .buttons = Button::Yes | Button::No | Button::Cancel,
                          .customButtons = {},
                          .defaultButton = Button::No};
    auto box = MessageBoxPrompt::makeBox(m);
    EXPECT_EQ(box->windowTitle(), m.title);
    EXPECT_EQ(box->text(), QStringLiteral("Remove it?\nIt cannot be undone."));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(MessageBoxPrompt::answerOf(*box, m), 0); // nothing pressed yet

    // Each case builds a fresh box, so answerOf never sees a press left over from an earlier case.
    struct Case {
        QMessageBox::StandardButton pressed;
        int answer;
    } cases[] = {{QMessageBox::Yes, Button::Yes}, {QMessageBox::No, Button::No}, {QMessageBox::Cancel, Button::Cancel}};
    for (const Case& c : cases) {
        auto b = MessageBoxPrompt::makeBox(m);
        // click() makes this the box's clicked button without showing the box or running an event
        // loop.
        b->button(c.pressed)->click();
        EXPECT_EQ(MessageBoxPrompt::answerOf(*b, m), c.answer);
    }
}

// A list too long for the text is there whole, apart from it.
TEST(MessageBoxPromptTest, AListIsShownWholeBesideTheText)
{
    // 200 entries give a list long enough to be moved out of the main text; they must come back
    // unchanged and in order.
    QStringList pairs;
    for (int i = 0; i < 200; ++i)
        pairs << QStringLiteral("pair %1").arg(i);
    PromptMessage m{.title = QStringLiteral("Post to MYOB"), .text = QStringLiteral("Rename one of each pair.")};
    // Everything after kPromptListMark becomes the detailed text, one entry per line, and the main
    // text keeps only what came before the mark.
    m.text += kPromptListMark + pairs.join(u'\n');
    auto box = MessageBoxPrompt::makeBox(m);
    EXPECT_EQ(box->text(), QStringLiteral("Rename one of each pair."));
    EXPECT_EQ(box->detailedText().split(u'\n'), pairs);
    // Without the mark, the detailed text stays empty.
    m.text = QStringLiteral("Rename one of each pair.");
    EXPECT_TRUE(MessageBoxPrompt::makeBox(m)->detailedText().isEmpty());
}

TEST(MessageBoxPromptTest, CustomButtonsKeepTheirOrderAndAnswerByPosition)
{
    // With customButtons set, buttons is left out and defaultButton counts positions from 1, so 2
    // picks the second label, Shrink.
    const PromptMessage m{.title = QStringLiteral("Print List"),
                          .text = QStringLiteral("The list is wider than the page."),
                          .icon = Icon::Exclamation,
                          .customButtons = QStringLiteral("As Is|Shrink|Cancel"),
                          .defaultButton = 2};
    auto box = MessageBoxPrompt::makeBox(m);
    // Icon::Exclamation is shown as QMessageBox::Warning.
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("As Is"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Shrink"));
    EXPECT_EQ(box->defaultButton(), buttons[1]);
    // The third button answers 3, because custom answers are positions counted from 1, not list
    // indices.
    buttons[2]->click();
    EXPECT_EQ(MessageBoxPrompt::answerOf(*box, m), 3);
}

TEST(MessageBoxPromptTest, TheShownBoxAnswersTheButtonPressed)
{
    MessageBoxPrompt prompt;
    // A zero-delay single shot runs only once message() is inside the modal box's loop, so the
    // active modal widget is then the box; clicking Retry ends that loop.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        box->button(QMessageBox::Retry)->click();
    });
    const int answer = prompt.message({.title = QStringLiteral("Backup"),
                                       .text = QStringLiteral("The disk is full."),
                                       .icon = Icon::Stop,
                                       .buttons = Button::Retry | Button::Cancel,
                                       .customButtons = {},
                                       .defaultButton = 0});
    // A standard button answers with its own Button flag.
    EXPECT_EQ(answer, Button::Retry);
}

// A worker's question is shown on the GUI thread, in the GUI thread's box,
// and the worker goes on with the answer given there.
TEST(MessageBoxPromptTest, AWorkersQuestionIsAskedOnTheGuiThreadAndWaitsForTheAnswer)
{
    MessageBoxPrompt prompt;
    QThread* boxThread = nullptr;
    // A repeating 10 ms timer on the GUI thread is needed because the box appears only after the
    // worker's request reaches this thread. Ticks before that find no modal widget and do nothing.
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Records the thread that owns the box, so the last check can compare it with the GUI
        // thread.
        boxThread = box->thread();
        // The second custom label, Skip, which answers 2.
        box->buttons().at(1)->click();
    });
    clicker.start();
    int answer = -1;
    // message() is called from the worker and must block it until the box shown on the GUI thread
    // is answered; answer is read only after the thread finishes.
    QThread* worker = QThread::create([&] {
        answer = prompt.message({.title = QStringLiteral("Update Appointment"),
                                 .text = QStringLiteral("It is gone.|What do you want to do?"),
                                 .icon = Icon::Exclamation,
                                 .customButtons = QStringLiteral("Create|Skip|Stop"),
                                 .defaultButton = 3});
    });
    // The local loop keeps the GUI thread handling events, so the box can be shown and the timer
    // can fire, until the worker's finished signal quits it.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // wait() makes sure the thread has fully returned before it is deleted and before answer is
    // read.
    worker->wait();
    delete worker;
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(boxThread, QApplication::instance()->thread());
}

} // namespace
} // namespace zarn::test
