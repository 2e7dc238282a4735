#pragma once

#include <QPlainTextEdit>
#include <QString>

// A plain-text editor shows a value as it holds text, not as it was given:
// a non-breaking space becomes a space and line ends become its own, so
// what it gives back differs from the value even when nobody typed. A form
// that shows a stored value through one keeps it as given unless the user
// changed the text; another program's long note, kept whole elsewhere while
// its stored start is unchanged, then stays whole.
//
//     m_noteShown.show(m_note, record.Note);          // showing the record
//     record.Note = m_noteShown.text(m_note);         // taking the fields
namespace zarn {

class ShownText {
public:
    void show(QPlainTextEdit* edit, const QString& value)
    {
        edit->setPlainText(value);
        m_given = value;
        m_shown = edit->toPlainText();
    }
    // The value as given while the editor still shows it so, else the editor's text.
    QString text(const QPlainTextEdit* edit) const
    {
        QString now = edit->toPlainText();
        return now == m_shown ? m_given : now;
    }

private:
    QString m_given;
    QString m_shown;
};

} // namespace zarn
