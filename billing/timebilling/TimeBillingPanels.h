#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

class DateField;
class MoneyField;

// The two in-place entry panels below the "Time and Billing" list: their
// fields laid out, with nothing connected. The window reads and fills the
// fields and connects them to its amounts.

// A time entry: date, time of day, duration and its type, the charge
// without and with GST, the invoice text and the notes.
class TimeEntryPanel final : public QWidget {
public:
    explicit TimeEntryPanel(QWidget* parent);

    DateField* date;
    QComboBox* time;
    QLineEdit* quantity;
    QComboBox* quantityType;
    MoneyField* price;
    QLabel* priceIncPrompt;
    MoneyField* priceInc;
    QPlainTextEdit* text;
    QPlainTextEdit* comment;
    QPushButton* editComment;
};

// A disbursement: date, the charge, its GST with the calculator's button,
// the charge with GST, the invoice text and the notes.
class DisbursementPanel final : public QWidget {
public:
    explicit DisbursementPanel(QWidget* parent);

    DateField* date;
    MoneyField* price;
    MoneyField* gst;
    QPushButton* gstButton;
    MoneyField* priceInc;
    QPlainTextEdit* text;
    QPlainTextEdit* comment;
};

} // namespace zarn
