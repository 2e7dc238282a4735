/*
 * Edits a Decimal through a line edit whose text is both shown and read with one picture. The text
 * is the source of truth: value() rereads it on each call and falls back to m_value, the last
 * value that could be read, which is why m_value is mutable. Each value taken in passes through
 * clamp. Typed text signals valueChanged at once, and finishing an edit rewrites the text in the
 * picture's form.
 */
#include "frame/settings/DecimalSpinBox.h"

#include <QLineEdit>

#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"

namespace zarn {

DecimalSpinBox::DecimalSpinBox(const QString& picture, const Decimal& minimum, const Decimal& maximum, QWidget* parent)
    : QAbstractSpinBox(parent),
      m_picture(Translator().TranslatePicture(picture)),
      m_min(minimum),
      m_max(maximum),
      m_value(minimum)
{
    setAlignment(Qt::AlignRight);
    lineEdit()->setText(shown(m_value));
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Unreadable text leaves m_value as it was, but valueChanged is still emitted for every
        // edit.
        if (const auto v = m_picture.readNumber(lineEdit()->text(), Translator().pictureContext()))
            m_value = clamp(*v);
        Q_EMIT valueChanged();
    });
    // On finishing an edit, partial or out-of-range text is replaced by the clamped value in the
    // picture's form.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { lineEdit()->setText(shown(value())); });
}

Decimal DecimalSpinBox::value() const
{
    if (const auto v = m_picture.readNumber(lineEdit()->text(), Translator().pictureContext()))
        m_value = clamp(*v);
    return m_value;
}

void DecimalSpinBox::setValue(const Decimal& value)
{
    m_value = clamp(value);
    lineEdit()->setText(shown(m_value));
    Q_EMIT valueChanged();
}

void DecimalSpinBox::stepBy(int steps)
{
    // Whole units only: three clicks down pass steps = -3, and setValue then clamps the sum into
    // the range.
    setValue(value() + Decimal(steps));
}

QValidator::State DecimalSpinBox::validate(QString& input, int&) const
{
    // Empty input is Intermediate, not Invalid, so the user can clear the field while typing.
    if (input.trimmed().isEmpty())
        return QValidator::Intermediate;
    return m_picture.readNumber(input, Translator().pictureContext()) ? QValidator::Acceptable
                                                                      : QValidator::Intermediate;
}

void DecimalSpinBox::fixup(QString& input) const
{
    input = shown(value());
}

QAbstractSpinBox::StepEnabled DecimalSpinBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    const Decimal v = value();
    if (v < m_max)
        e |= StepUpEnabled;
    if (v > m_min)
        e |= StepDownEnabled;
    return e;
}

// A value beyond a bound returns that bound unrounded; a value in range is rounded to the
// picture's decimal places.
Decimal DecimalSpinBox::clamp(const Decimal& v) const
{
    if (v < m_min)
        return m_min;
    if (v > m_max)
        return m_max;
    return v.rounded(m_picture.places());
}

QString DecimalSpinBox::shown(const Decimal& v) const
{
    return m_picture.format(v, Translator().pictureContext()).trimmed();
}

} // namespace zarn
