#include "framework/windows/FieldSnapshot.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace zarn {

namespace {

bool insideSpinOrCombo(const QWidget* w)
{
    for (const QObject* p = w->parent(); p; p = p->parent())
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

// A control whose value the user types or picks. The line edit of a spin
// box or a combo is part of it, which holds the value.
bool holdsEnteredValue(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w))
        return !insideSpinOrCombo(w);
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return !text->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
}

// The value a field edits: the widget's user property (text, checked,
// value, date, current text ...).
QVariant valueOf(const QWidget* w)
{
    const QMetaProperty p = w->metaObject()->userProperty();
    return p.isValid() ? p.read(w) : QVariant();
}

} // namespace

void FieldSnapshot::take(const QWidget* root)
{
    m_taken.clear();
    if (!root)
        return;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (holdsEnteredValue(w))
            m_taken.push_back({w, valueOf(w)});
}

bool FieldSnapshot::changed() const
{
    for (const Taken& t : m_taken)
        if (t.field && valueOf(t.field) != t.value)
            return true;
    return false;
}

} // namespace zarn
