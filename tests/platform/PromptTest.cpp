/*
 * Checks how PromptMessage turns '|' into line breaks and picks its default answer, and how the
 * test prompt recorder answers questions from a queue while keeping every message shown.
 */
#include <gtest/gtest.h>

#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"

using namespace zarn;

TEST(Prompt, BarsBecomeLineBreaksAndDefaultsFollowTheButtonSet)
{
    PromptMessage m{.title = "T",
                    .text = "one|two||three",
                    .buttons = Button::Yes | Button::No,
                    .defaultButton = Button::No};
    // Each '|' becomes one newline, so "||" leaves an empty line between "two" and "three".
    EXPECT_EQ(m.displayText(), "one\ntwo\n\nthree");
    EXPECT_EQ(m.defaultAnswer(), Button::No);
    m.defaultButton = Button::Cancel; // not in the set: the first button
    EXPECT_EQ(m.defaultAnswer(), Button::Yes);
    m.customButtons = "As Is|Shrink";
    // With custom buttons set, the default is taken as given (here 2) rather than checked against
    // the Yes/No set.
    m.defaultButton = 2;
    EXPECT_EQ(m.defaultAnswer(), 2);
}

TEST(Prompt, RecorderAnswersQuestionsFromItsQueueAndKeepsEveryMessage)
{
    // The answer is queued before the question is asked. The plain message that comes first does
    // not use it up, as unansweredLeft shows.
    test::prompts().answer(2);
    showMessage("Note", "plain");
    EXPECT_EQ(askCustom("Report", "Too wide", Icon::Question, "As Is|Shrink"), 2);
    // The plain message is kept too, so there are two messages, and the question's comes second.
    ASSERT_EQ(test::prompts().messages().size(), 2u);
    EXPECT_EQ(test::prompts().messages()[1].title, "Report");
    EXPECT_FALSE(test::prompts().unansweredLeft());
}
