#pragma once

#include <cstdint>

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include "platform/Decimal.h"

class QToolButton;

namespace zarn {

// A date entry of a form, shown and read through the picture "@d17", with a
// calendar button beside it that opens "Select a Date". Unreadable text
// keeps the last date that was read; a blank entry is no date (0).
class DateField final : public QWidget {
    Q_OBJECT

public:
    explicit DateField(QWidget* parent = nullptr);

    int32_t date() const;
    void setDate(int32_t date);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* calendarButton() const { return m_button; }
    void setReadOnly(bool readOnly);

Q_SIGNALS:
    // A date was chosen in the calendar.
    void datePicked(int32_t date);

private:
    void pickDate();

    QLineEdit* m_edit;
    QToolButton* m_button;
    mutable int32_t m_last = 0;
};

// An entry of an amount with two places, read and shown through a number
// picture; unreadable text keeps the last amount read.
class MoneyField final : public QLineEdit {
    Q_OBJECT

public:
    explicit MoneyField(const QString& picture = QStringLiteral("@n-15.2"), QWidget* parent = nullptr);

    Decimal value() const;
    void setValue(const Decimal& value);

private:
    QString m_picture;
    mutable Decimal m_last{0, 2};
};

// Entries of the window answer a right click with the copy and paste menu.
void offerCopyPastePopup(QWidget* window);

} // namespace zarn
