#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QtGlobal>

#include "billing/invoices/InvoicePreparation.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QCheckBox;
class QPushButton;

namespace zarn {

class DateField;
class TagQueueClass;
class ThreadContext;

// "Prepare Invoice": the tagged work in progress of a matter made into one
// invoice. The time and billing window calls it with its tag list:
//
//     PrepareInvoice(context(), jobCode, tags, this);   // then reload the lists
//
// Nothing is written while the form is open; Save writes the invoice, marks
// its items and posts it in one transaction, offers the credits, and the
// invoice is printed once the form has closed. The response is left in the
// context's GlobalResponse.
void PrepareInvoice(ThreadContext& ctx, qint32 jobCode, TagQueueClass& tags, QWidget* parent = nullptr);
// The same on a context of its own, over the active window.
void PrepareInvoice(qint32 jobCode, TagQueueClass& tags);

// The form itself; PrepareInvoice runs it.
class PrepareInvoiceWindow final : public AppFormManager {
    Q_OBJECT

public:
    PrepareInvoiceWindow(ThreadContext& ctx, InvoiceDraft draft, std::vector<int32_t> tagged,
                         QWidget* parent = nullptr);

    Level Init() override;
    // The number of the invoice saved; 0 until a save succeeded.
    int32_t savedInvoice() const { return m_saved; }
    const InvoiceDraft& draft() const { return m_draft; }

    // What the buttons, menus and keys do, for tests and for the window alike.
    void save();
    void sortBy(InvoiceSort by);
    void moveSelected(int delta);
    void selectRow(int row);
    int selectedRow() const;

    QLineEdit* numberField() const { return m_number; }
    DateField* invoiceDateField() const { return m_date; }
    DateField* dueDateField() const { return m_due; }
    QTableWidget* itemList() const { return m_list; }
    QPlainTextEdit* commentField() const { return m_comment; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* gstLabel() const { return m_gst; }
    QCheckBox* onChargeBox() const { return m_onCharge; }

protected:
    // The order the user gave the items counts as typed work too.
    bool fieldsChanged() const override;

private:
    using ItemOrder = std::vector<std::pair<int32_t, double>>;
    ItemOrder itemOrder() const;
    void fillList();
    void showTotals();
    void takeScreenValues();
    void reloadItems();
    void showSortMenu(const QPoint& at);

    InvoiceDraft m_draft;
    std::vector<int32_t> m_tagged;
    ItemOrder m_loadedOrder; // the items' order as they were loaded
    bool m_reloadDue = false; // a reload after a refused save could not read the items
    int32_t m_saved = 0;
    QLineEdit* m_number;
    DateField* m_date;
    DateField* m_due;
    QTableWidget* m_list;
    QPlainTextEdit* m_comment;
    QLabel* m_exTotal;
    QLabel* m_gst;
    QLabel* m_total;
    QCheckBox* m_onCharge;
    QPushButton* m_sortButton;
};

} // namespace zarn
