#pragma once

#include <QAbstractSpinBox>

#include "platform/Decimal.h"
#include "platform/Picture.h"

namespace zarn {

// A spin box over a Decimal, shown and read through a picture ("n-10.2",
// "n$17.2"), so rates and amounts never pass through floating point. The
// arrows step by whole units within the range.
class DecimalSpinBox final : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString value READ text USER true)

public:
    DecimalSpinBox(const QString& picture, const Decimal& minimum, const Decimal& maximum, QWidget* parent = nullptr);

    // The value shown, or the last one that could be read.
    Decimal value() const;
    void setValue(const Decimal& value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

Q_SIGNALS:
    void valueChanged();

protected:
    StepEnabled stepEnabled() const override;

private:
    Decimal clamp(const Decimal& v) const;
    QString shown(const Decimal& v) const;

    Picture m_picture;
    Decimal m_min;
    Decimal m_max;
    mutable Decimal m_value;
};

} // namespace zarn
