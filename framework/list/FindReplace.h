#pragma once

#include <QString>

#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextCursor;

namespace zarn {

// The "Find / Replace" window over a long text (a QPlainTextEdit or a
// QTextEdit). Its values are one set for the whole program: what was typed
// in one editor's window is offered again in the next.
//
// "Find Next" selects the next occurrence after the selection's start (or
// from the caret) and closes the window; "Replace" puts the replacement in
// place of a selected occurrence and selects the next one; "Replace All"
// replaces every occurrence in the text and closes the window.
class FindReplaceWindow final : public AppWindowManager {
    Q_OBJECT

public:
    explicit FindReplaceWindow(QWidget* textControl, QWidget* parent = nullptr);
    ~FindReplaceWindow() override;

    // Shows the window modal to owner's window until it closes.
    void run(QWidget* owner);

    // The actions of the buttons; false when nothing was found.
    bool findNext();
    bool replace();
    int replaceAll();

    QLineEdit* findWhat;
    QLineEdit* replaceWith;
    QCheckBox* caseSensitive;
    QCheckBox* wholeWords;
    QComboBox* direction; // "All|Up|Down"
    QCheckBox* changeAll;
    QCheckBox* promptOnReplace;
    QPushButton* findNextButton;
    QPushButton* replaceButton;
    QPushButton* replaceAllButton;
    QPushButton* cancelButton;

private:
    void remember() const;
    QTextCursor cursor() const;
    void setCursor(const QTextCursor& c);
    bool selectionMatches() const;

    QWidget* m_control;
    QWidget* m_host = nullptr;
};

// Opens "Find / Replace" for `textControl` of `owner`. The mode (1 find,
// 3 replace), the caret position and the text the caller holds are accepted
// for the callers' sake; the window works on the control itself.
void FindReplace(int mode, int caretPosition, QWidget* owner, QWidget* textControl, const QString& text = {});

} // namespace zarn
