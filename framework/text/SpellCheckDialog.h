#pragma once

#include <QDialog>

#include "framework/text/SpellingSession.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace zarn {

// The correction dialog: shows each misspelt word of a session in its context
// with suggestions. "Ignore", "Ignore All", "Change" and "Change All" answer
// for the word and move to the next; after the last word the dialog is
// accepted. "Cancel" rejects it and the caller keeps the text it had.
class SpellCheckDialog final : public QDialog {
    Q_OBJECT
public:
    SpellCheckDialog(SpellingSession& session, const Misspelling& first, QWidget* parent = nullptr);

    // The word being shown.
    QString currentWord() const;

private:
    void showWord(const Misspelling& m);
    void answered();

    SpellingSession& m_session;
    QLineEdit* m_word;
    QLabel* m_context;
    QLineEdit* m_changeTo;
    QListWidget* m_suggestions;
};

} // namespace zarn
