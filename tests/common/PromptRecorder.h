#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QStringList>

#include "platform/Prompt.h"

namespace zarn::test {

// Stands in for message boxes and file dialogs. Every message shown is kept;
// questions and file choices are answered from queues, and a prompt that no
// answer was queued for fails the running test. A plain message (one OK button)
// needs no queued answer. A question asked while a write transaction is open
// fails the test too.
class PromptRecorder final : public Prompt {
public:
    int message(const PromptMessage& m) override;
    QString chooseFile(const FileChoice& c) override;

    void answer(int button) { m_answers.push_back(button); }
    // Runs `meanwhile` once, when a question whose text holds `words` is
    // asked, or a file is chosen under a title that holds them, before it is
    // answered: what another station does while the question is open.
    void whileAsked(const QString& words, std::function<void()> meanwhile)
    {
        m_meanwhileWords = words;
        m_meanwhile = std::move(meanwhile);
    }
    void answerFile(const QString& path) { m_files.push_back(path); }
    // For the rest of the test, a question no answer was queued for whose
    // text holds `words` still fails the test but is answered `button`, not
    // its default: a question that would be asked again at its default
    // answer (try again?) then ends.
    void answerUnexpected(const QString& words, int button)
    {
        m_unexpectedWords = words;
        m_unexpectedAnswer = button;
    }

    const std::vector<PromptMessage>& messages() const { return m_messages; }
    // The messages shown, each as "title|text".
    QStringList shown() const;
    const std::vector<FileChoice>& fileChoices() const { return m_choices; }
    bool unansweredLeft() const { return !m_answers.empty() || !m_files.empty(); }
    void clear();

private:
    std::vector<PromptMessage> m_messages;
    std::vector<FileChoice> m_choices;
    std::deque<int> m_answers;
    std::deque<QString> m_files;
    QString m_meanwhileWords;
    std::function<void()> m_meanwhile;
    QString m_unexpectedWords;
    int m_unexpectedAnswer = 0;
};

// Installs a fresh recorder for the current test and puts the previous prompt
// back when it goes out of scope. A test that queues answers checks
// unansweredLeft() itself where it matters.
class ScopedPromptRecorder {
public:
    ScopedPromptRecorder();
    ~ScopedPromptRecorder();
    PromptRecorder* operator->() { return m_recorder; }
    PromptRecorder& operator*() { return *m_recorder; }

private:
    PromptRecorder* m_recorder;
    std::unique_ptr<Prompt> m_previous;
};

// The recorder installed by the shared test main (fresh for every test).
PromptRecorder& prompts();

} // namespace zarn::test
