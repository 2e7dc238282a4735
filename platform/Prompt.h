#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

// Messages, questions and file choices. Everything the program says to the user
// goes through the one installed Prompt: the default one needs no widgets and
// only logs, the windows install a dialog-based one at start-up, and tests
// install a recorder that answers from a queue.

enum class Icon { None, Information, Exclamation, Question, Stop };

// Standard buttons, combined as flags; an answer is one of them.
namespace Button {
constexpr int Ok = 1;
constexpr int Yes = 2;
constexpr int No = 4;
constexpr int Abort = 8;
constexpr int Retry = 16;
constexpr int Ignore = 32;
constexpr int Cancel = 64;
constexpr int Help = 128;
} // namespace Button

struct PromptMessage {
    QString title;
    QString text; // "|" starts a new line
    Icon icon = Icon::None;
    int buttons = Button::Ok; // flags of Button, used when customButtons is empty
    QString customButtons;    // "As Is|Shrink": answers 1, 2 ... in that order
    int defaultButton = 0;    // a Button flag, or a custom button's number; 0 = the first

    // The text as shown, with each "|" turned into a line break.
    QString displayText() const;
    // The answer given when nobody is asked: the default button, else the first one.
    int defaultAnswer() const;
};

struct FileChoice {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString path;   // folder or file to start from
    QString filter; // "Zarn Files (*.ZRN *.zrn)", ";;" between entries
    // Save: the dialog asks before a file that exists is chosen; false where
    // the caller asks itself, about the path it will really write.
    bool askToReplace = true;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows the message and answers the button chosen.
    virtual int message(const PromptMessage& m) = 0;
    // Answers the chosen path, or an empty text when the user cancelled.
    virtual QString chooseFile(const FileChoice& c) = 0;
};

// The installed prompt (the logging one until another is installed).
Prompt& prompt();
// Installs p and answers the one it replaces, so a caller can put it back.
std::unique_ptr<Prompt> installPrompt(std::unique_ptr<Prompt> p);

// While a write transaction is open on a thread, its messages wait and are
// shown, in order, when the last hold of the thread goes: no box stays open
// while the data file is locked for others. A question cannot wait; one asked
// while held is logged as a fault (ask first, then write).
void holdMessages();
void releaseMessages();
bool messagesHeld();
// Takes the messages waiting on this thread without showing them, for work
// that hands its messages to another thread to show.
std::vector<PromptMessage> takeHeldMessages();

// Short forms for the common cases.
void showMessage(const QString& title, const QString& text, Icon icon = Icon::None);
// A failed status, once: its title and text (a read or write that failed).
void showFileError(const Status& s);
int ask(const QString& title, const QString& text, Icon icon, int buttons, int defaultButton = 0);
int askCustom(const QString& title, const QString& text, Icon icon, const QString& customButtons,
              int defaultButton = 1);
bool askYesNo(const QString& title, const QString& text, Icon icon = Icon::Question, int defaultButton = Button::Yes);
// True when nothing is at path, or the user says it may be replaced (No is
// the default): asked about the path a save will really write.
bool replaceAllowed(const QString& path, const QString& title);

} // namespace zarn
