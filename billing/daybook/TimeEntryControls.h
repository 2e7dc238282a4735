#pragma once

#include <cstdint>

#include <QString>
#include <QWidget>

#include "costing/timecosting/TimeEntryChecks.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/Decimal.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

class DateField;
class MoneyField;
class ThreadContext;

// The edit controls of one time entry, as the day book and the timer show
// them: date, time of day, duration and its type, the charge with and
// without GST, and the invoice text and notes (each edited in the long-text
// editor). The controls price the entry as the user types: a new duration,
// type, matter, fee earner or work type prices it again from the rates; a
// typed charge works out the GST and the other charge.
//
//     m_controls = new TimeEntryControls(context(), true, this);
//     m_controls->setEntry(item);          // shows it
//     ... the user edits ...
//     WorkItems w = m_controls->entry();   // the values as shown
class TimeEntryControls final : public QWidget {
    Q_OBJECT

public:
    // feeFields: the fee earner and work type entries are offered.
    TimeEntryControls(ThreadContext& ctx, bool feeFields, QWidget* parent = nullptr);

    // Shows `item`; its quantity type becomes the type in use.
    void setEntry(const WorkItems& item);
    // The entry with the values of the controls taken in.
    const WorkItems& entry();
    // Another matter: its GST type rules the charges, and the entry is priced again.
    void setMatter(int32_t jobCode);
    uint8_t matterGSTType() const { return m_gstType; }
    // The entry's matter by its short name as last read; empty when none was found.
    const QString& matterShortName() const { return m_matterName; }
    // A duration as a timer measures it (an hh:mm value), converted to the
    // entry's type and priced.
    void setElapsed(const Decimal& hhmm);
    // The entry's amounts from its rates, for the quantity shown. A matter
    // another station deleted since it was shown is named once, and the
    // amounts stay as they were.
    void reprice();
    void focusOn(TimeEntryField field);
    // Opens the long-text editor on the invoice text (with the matter's
    // macros), then puts the focus on the charge.
    // `typed`: the key that opened the editor, which goes on the end of the text.
    void editInvoiceText(const QString& typed = {});
    void editNotes();
    // The texts as the editor would leave them.
    void setTexts(const QString& invoiceText, const QString& notes);
    // While a timer runs only the texts stay open.
    void setTimingLocked(bool locked);

    // Commands of the controls, as the user's typing calls them.
    void quantityAccepted();
    void typeChosen(const QString& type);
    void priceAccepted();
    void priceIncAccepted();

    DateField* dateField() const { return m_date; }
    QComboBox* timeField() const { return m_time; }
    QLineEdit* quantityField() const { return m_quantity; }
    QComboBox* typeField() const { return m_type; }
    MoneyField* priceField() const { return m_price; }
    MoneyField* priceIncField() const { return m_priceInc; }
    QLineEdit* feeEarnerField() const { return m_feeEarner; }
    QLineEdit* feeTypeField() const { return m_feeType; }
    QLineEdit* textField() const { return m_text; }
    QLineEdit* notesField() const { return m_notes; }

Q_SIGNALS:
    // The entry's amounts changed.
    void priced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeControls();
    void showQuantity();
    void showAmounts();
    void showTexts();
    void setTimeChoice(int32_t time);
    void takeMatter(int32_t jobCode);
    Decimal readQuantity(const QString& type) const;

    ThreadContext& m_ctx;
    WorkItems m_item;
    QString m_typeInUse;
    uint8_t m_gstType = 0;
    QString m_matterName;
    bool m_matterGoneTold = false;
    DateField* m_date;
    QComboBox* m_time;
    QLineEdit* m_quantity;
    QComboBox* m_type;
    MoneyField* m_price;
    MoneyField* m_priceInc;
    QLabel* m_priceIncPrompt;
    QLineEdit* m_feeEarner = nullptr;
    QLineEdit* m_feeType = nullptr;
    QLineEdit* m_text;
    QLineEdit* m_notes;
    QPushButton* m_editComment;
};

} // namespace zarn
