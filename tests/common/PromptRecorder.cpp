/*
 * Implements the recorder that answers prompts in tests. Each message and file choice is stored,
 * then answered from the front of its own queue, and the running test gets a failure when that
 * queue is empty. ScopedPromptRecorder installs a new recorder in place of the current prompt and
 * makes it the one prompts() returns; on destruction it undoes both.
 */
#include "tests/common/PromptRecorder.h"

#include <utility>

#include <gtest/gtest.h>

namespace zarn::test {

namespace {
// The recorder of the live ScopedPromptRecorder, or null outside one; prompts() then falls back to
// a static recorder.
PromptRecorder* current = nullptr;
}

int PromptRecorder::message(const PromptMessage& m)
{
    m_messages.push_back(m);
    const bool plain = m.customButtons.isEmpty() && (m.buttons == Button::Ok || m.buttons == 0);
    // A question keeps the data file locked for everyone while it waits.
    if (!plain && messagesHeld())
        ADD_FAILURE() << "question asked inside a write transaction [" << m.title.toStdString() << "] "
                      << m.text.toStdString();
    // A plain message takes a queued answer only when the next one is Ok. With the queue [Yes], a
    // plain message gets Ok and leaves Yes for the next question.
    if (plain && (m_answers.empty() || m_answers.front() != Button::Ok))
        return Button::Ok;
    // std::exchange empties m_meanwhile before calling it, so it runs once even if it raises
    // another prompt itself.
    if (!plain && m_meanwhile && m.text.contains(m_meanwhileWords))
        std::exchange(m_meanwhile, {})();
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question [" << m.title.toStdString() << "] " << m.text.toStdString();
        // Applies only after answerUnexpected gave words; the failure above is still recorded.
        if (!m_unexpectedWords.isEmpty() && m.text.contains(m_unexpectedWords))
            return m_unexpectedAnswer;
        return m.defaultAnswer();
    }
    const int a = m_answers.front();
    m_answers.pop_front();
    return a;
}

QString PromptRecorder::chooseFile(const FileChoice& c)
{
    m_choices.push_back(c);
    // File choices match the meanwhile words on the title, not the text, and have no plain case.
    if (m_meanwhile && c.title.contains(m_meanwhileWords))
        std::exchange(m_meanwhile, {})();
    if (m_files.empty()) {
        ADD_FAILURE() << "unexpected file choice [" << c.title.toStdString() << "]";
        return {};
    }
    QString f = m_files.front();
    m_files.pop_front();
    return f;
}

QStringList PromptRecorder::shown() const
{
    QStringList out;
    for (const PromptMessage& m : m_messages)
        out << m.title + u'|' + m.text;
    return out;
}

void PromptRecorder::clear()
{
    m_messages.clear();
    m_choices.clear();
    m_answers.clear();
    m_files.clear();
    m_meanwhile = {};
}

// The installed prompt owns the recorder; m_recorder only points at it while it is installed.
ScopedPromptRecorder::ScopedPromptRecorder() : m_recorder(new PromptRecorder)
{
    m_previous = installPrompt(std::unique_ptr<Prompt>(m_recorder));
    current = m_recorder;
}

ScopedPromptRecorder::~ScopedPromptRecorder()
{
    // Cleared first, so prompts() no longer hands out this recorder once the previous prompt is
    // put back.
    current = nullptr;
    installPrompt(std::move(m_previous));
}

PromptRecorder& prompts()
{
    // Serves calls made outside any scope, such as before the first test starts, and lasts for the
    // whole process.
    static PromptRecorder fallback;
    return current ? *current : fallback;
}

} // namespace zarn::test
