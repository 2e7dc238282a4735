#pragma once

#include <functional>
#include <memory>

#include <QFileIconProvider>
#include <QMimeDatabase>

#include "platform/Prompt.h"

class QMessageBox;
class QObject;
class QWidget;

namespace zarn {

// The Prompt of the running program: messages and questions in QMessageBox,
// file choices in Qt's own QFileDialog, over the active window. Asked from a
// worker thread, the box is shown on the GUI thread while the worker waits
// for the answer.
class MessageBoxPrompt final : public Prompt {
public:
    int message(const PromptMessage& m) override;
    QString chooseFile(const FileChoice& c) override;

    // The box for a message, not yet shown: "|" as line breaks, the standard
    // icon, the standard buttons of m.buttons or the custom texts of
    // m.customButtons in their order, and the default button.
    static std::unique_ptr<QMessageBox> makeBox(const PromptMessage& m, QWidget* parent = nullptr);
    // The answer for the button the user pressed in a box made by makeBox: a
    // Button flag, or 1..n for custom buttons; 0 when none was pressed.
    static int answerOf(const QMessageBox& box, const PromptMessage& m);

private:
    static QString chooseOnGuiThread(const FileChoice& c);
};

// The kind and icon of a file from its name alone. Qt's own provider reads
// the first bytes of every file a dialog lists, and a descriptor of an open
// data file that is opened and closed outside SQLite drops every lock the
// process holds on it: another program then takes itself for the file's last
// user and removes the "-wal" that Zarn goes on writing to.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    static NameOnlyIconProvider& shared();

private:
    QMimeType mimeByName(const QFileInfo& info) const;
    QMimeDatabase m_mimes;
};

// Gives a file dialog, and every file-system model inside a dialog (a
// completer's), the name-only provider.
void readFileNamesOnly(QObject* dialog);

// Runs `work` on the GUI thread and returns when it is done: at once on the
// GUI thread (or with no application), otherwise by a blocking queued call
// while the calling thread waits. The GUI thread must not be waiting for the
// caller meanwhile.
void runOnGuiThread(const std::function<void()>& work);

// Installs MessageBoxPrompt as the program's prompt (done once at start-up),
// turns off the desktop's own file dialogs, and watches for dialogs made by
// Qt itself so that they read names only.
void installMessageBoxPrompt();

} // namespace zarn
