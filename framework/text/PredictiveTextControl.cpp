/*
 * Keeps a suggestion in step with a text control. The constructor connects the control's own
 * textChanged signal to refresh and asks once for a starting suggestion. Each refresh sends the
 * control's text to the shared predictor and emits suggestionChanged only when the answer differs.
 * acceptSuggestion writes the suggestion into the control, whose change signal then runs refresh
 * again.
 */
#include "framework/text/PredictiveTextControl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "framework/text/PredictiveTextClass.h"

namespace zarn {

PredictiveTextControl::PredictiveTextControl(QWidget* control, const PredictiveTextClass& predictor, QObject* parent)
    : QObject(parent), m_control(control), m_predictor(predictor)
{
    // Every change counts, typing not yet accepted included.
    if (auto* line = qobject_cast<QLineEdit*>(control))
        connect(line, &QLineEdit::textChanged, this, &PredictiveTextControl::refresh);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        connect(plain, &QPlainTextEdit::textChanged, this, &PredictiveTextControl::refresh);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        connect(rich, &QTextEdit::textChanged, this, &PredictiveTextControl::refresh);
    // For a control of none of the three types nothing is connected and controlText is blank, so
    // the suggestion is the predictor's first text.
    m_suggestion = m_predictor.Predict(controlText());
}

PredictiveTextControl::~PredictiveTextControl() = default;

QString PredictiveTextControl::controlText() const
{
    QString text;
    // m_control is a QPointer: once the control is destroyed data() is null, every cast fails and
    // the text is blank.
    if (auto* line = qobject_cast<QLineEdit*>(m_control.data()))
        text = line->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_control.data()))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(m_control.data()))
        text = rich->toPlainText();
    return text.left(PredictiveTextClass::kTextSize);
}

void PredictiveTextControl::refresh()
{
    const QString next = m_predictor.Predict(controlText());
    if (next == m_suggestion)
        return;
    m_suggestion = next;
    Q_EMIT suggestionChanged(m_suggestion);
}

bool PredictiveTextControl::acceptSuggestion()
{
    if (!m_control)
        return false;
    // Focus moves to the control even when there is nothing to accept.
    m_control->setFocus();
    if (m_suggestion.isEmpty())
        return false;
    const QString text = m_suggestion;
    if (auto* line = qobject_cast<QLineEdit*>(m_control.data())) {
        line->setText(text);
        line->end(false);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_control.data())) {
        plain->setPlainText(text);
        plain->moveCursor(QTextCursor::End);
    } else if (auto* rich = qobject_cast<QTextEdit*>(m_control.data())) {
        rich->setPlainText(text);
        rich->moveCursor(QTextCursor::End);
    } else {
        return false;
    }
    return true;
}

} // namespace zarn
