/*
 * Sends every message and question through one installed Prompt, which is a logging one until
 * installPrompt replaces it. Each thread keeps a hold depth: while it is above zero, say() queues
 * messages and answers their default, and the release that brings it back to zero shows the queue
 * in order. Questions never wait; one asked while held is logged as a warning and still shown.
 * defaultAnswer() supplies the answer wherever nobody is asked, choosing among standard buttons in
 * kButtonOrder.
 */
#include "platform/Prompt.h"
#include "platform/PromptList.h"

#include <utility>
#include <vector>

#include <QDebug>
#include <QFileInfo>

namespace zarn {

namespace {

// The order in which defaultAnswer() looks for a button when no valid default is set; for example,
// Yes|No with defaultButton 0 answers Yes.
constexpr int kButtonOrder[] = {Button::Ok,    Button::Yes,    Button::No,     Button::Abort,
                                Button::Retry, Button::Ignore, Button::Cancel, Button::Help};

// Used before the windows start and in command-line runs: the message goes to
// the log and the question is answered with its default.
class LoggingPrompt final : public Prompt {
public:
    int message(const PromptMessage& m) override
    {
        qInfo().noquote() << QStringLiteral("[%1] %2").arg(m.title, m.displayText());
        return m.defaultAnswer();
    }
    QString chooseFile(const FileChoice& c) override
    {
        qInfo().noquote() << QStringLiteral("[%1] no file chosen").arg(c.title);
        return {};
    }
};

struct Held {
    int depth = 0;
    std::vector<PromptMessage> waiting;
};

Held& held()
{
    // Each thread has its own depth and queue, so a hold on one thread never delays messages from
    // another.
    thread_local Held h;
    return h;
}

// Shows m now, or when the thread's write transaction has ended.
int say(const PromptMessage& m)
{
    // A failure already told elsewhere carries no words of its own.
    if (m.title.isEmpty() && m.text.isEmpty())
        return m.defaultAnswer();
    Held& h = held();
    if (h.depth > 0) {
        h.waiting.push_back(m);
        // The caller gets the default answer at once, because the message has not been shown yet.
        return m.defaultAnswer();
    }
    return prompt().message(m);
}

int question(const PromptMessage& m)
{
    if (held().depth > 0)
        qWarning().noquote() << QStringLiteral("A question asked while a write transaction is open: [%1] %2")
                                    .arg(m.title, m.displayText());
    return prompt().message(m);
}

std::unique_ptr<Prompt>& installed()
{
    // A function-local static, so a logging prompt exists before anything is installed, even
    // during static start-up.
    static std::unique_ptr<Prompt> p = std::make_unique<LoggingPrompt>();
    return p;
}

} // namespace

QString PromptMessage::displayText() const
{
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return t;
}

int PromptMessage::defaultAnswer() const
{
    // Custom buttons are numbered from 1, so a default of 0 or less answers 1.
    if (!customButtons.isEmpty())
        return defaultButton > 0 ? defaultButton : 1;
    // A default that is not among the flags is ignored: Yes|No with default Cancel falls through
    // and answers Yes.
    if (defaultButton != 0 && (buttons & defaultButton))
        return defaultButton;
    for (int b : kButtonOrder)
        if (buttons & b)
            return b;
    return Button::Ok;
}

Prompt& prompt()
{
    return *installed();
}

std::unique_ptr<Prompt> installPrompt(std::unique_ptr<Prompt> p)
{
    std::unique_ptr<Prompt> old = std::move(installed());
    // A null p brings back a logging prompt, so prompt() always has an object to return.
    installed() = p ? std::move(p) : std::make_unique<LoggingPrompt>();
    return old;
}

void holdMessages()
{
    ++held().depth;
}

void releaseMessages()
{
    Held& h = held();
    // A release without a hold does nothing, and only the outermost release shows anything.
    if (h.depth == 0 || --h.depth > 0)
        return;
    // A message shown may itself start and end a transaction.
    const std::vector<PromptMessage> waiting = std::exchange(h.waiting, {});
    for (const PromptMessage& m : waiting)
        say(m);
}

bool messagesHeld()
{
    return held().depth > 0;
}

std::vector<PromptMessage> takeHeldMessages()
{
    // Leaves the hold depth as it is; only the queue is taken.
    return std::exchange(held().waiting, {});
}

void showMessage(const QString& title, const QString& text, Icon icon)
{
    PromptMessage m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    say(m);
}

void showMessageWithList(const QString& title, const QString& text, const QStringList& list, Icon icon)
{
    showMessage(title, text + kPromptListMark + list.join(QLatin1Char('\n')), icon);
}

PromptListParts splitPromptList(const QString& text)
{
    const qsizetype mark = text.indexOf(kPromptListMark);
    if (mark < 0)
        return {text, {}};
    // The mark is one character, so mid(mark + 1) starts just after it.
    return {text.left(mark), text.mid(mark + 1)};
}

void showFileError(const Status& s)
{
    showMessage(s.title, s.message, Icon::Exclamation);
}

int ask(const QString& title, const QString& text, Icon icon, int buttons, int defaultButton)
{
    PromptMessage m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return question(m);
}

int askCustom(const QString& title, const QString& text, Icon icon, const QString& customButtons, int defaultButton)
{
    PromptMessage m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    m.customButtons = customButtons;
    m.defaultButton = defaultButton;
    return question(m);
}

bool askYesNo(const QString& title, const QString& text, Icon icon, int defaultButton)
{
    return ask(title, text, icon, Button::Yes | Button::No, defaultButton) == Button::Yes;
}

bool replaceAllowed(const QString& path, const QString& title)
{
    if (!QFileInfo::exists(path))
        return true;
    // Button::No is the default, so the logging prompt, which answers the default, refuses to
    // replace an existing file.
    return askYesNo(title,
                    QStringLiteral("The file (") + path
                        + QStringLiteral(") already exists.|Do you want to replace it?"),
                    Icon::Exclamation, Button::No);
}

} // namespace zarn
