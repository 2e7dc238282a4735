#pragma once

#include <memory>

#include "platform/Prompt.h"

class QMessageBox;
class QWidget;

namespace zarn {

// The Prompt of the running program: messages and questions in QMessageBox,
// file choices in QFileDialog, over the active window.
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
};

// Installs MessageBoxPrompt as the program's prompt (done once at start-up).
void installMessageBoxPrompt();

} // namespace zarn
