/*
 * Shows the credits that can be set against one invoice in a modal dialog, lets the user choose
 * how much of each to use, and saves that choice. AllocateCreditsToInvoice checks the "Receive
 * Money" access right, loads a CreditDraft and runs UnusedCreditsWindow modally; the window owns
 * the draft and edits it in place. Every change goes through showTotals, which recomputes the
 * draft's totals and redraws the labels and the table. The constructor calls autoAllocate, so the
 * dialog opens already filled in. Selecting a row loads that credit's allocation into the amount
 * field, and finishing the edit writes it back to that credit.
 */
#include "billing/invoices/windows/AllocateCreditsToInvoice.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A QPointer, so it reads null once the window, which lives on AllocateCreditsToInvoice's stack,
// is destroyed when that call returns.
QPointer<UnusedCreditsWindow> g_last;

// Formats an amount with a picture and trims the padding the picture adds.
QString money(const Decimal& v, const char16_t* picture = u"@n$-17.2")
{
    return Picture(picture).format(v).trimmed();
}

// A framed label used for display-only values, wide enough for formatted amounts.
QLabel* readOnlyValue(QWidget* parent, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(110);
    return l;
}

} // namespace

UnusedCreditsWindow::UnusedCreditsWindow(ThreadContext& ctx, CreditDraft draft, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_draft(std::move(draft))
{
    setWindowTitle(QStringLiteral("Unused Credits"));
    setProperty("helpTopic", QStringLiteral("receipting.htm"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Below are the credits available to allocate to this invoice."), this));
    layout->addWidget(
        new QLabel(QStringLiteral("If you want to use any of the credits, simply edit the allocated amount."), this));
    auto* grid = new QGridLayout;
    m_outstanding = readOnlyValue(this);
    m_used = readOnlyValue(this);
    m_total = readOnlyValue(this);
    const std::pair<QString, QLabel*> fields[] = {
        {QStringLiteral("Invoice"), readOnlyValue(this, Picture(u"@n08").format(int64_t(m_draft.invoice.InvoiceCode)))},
        {QStringLiteral("Matter"), readOnlyValue(this, m_draft.matter.ShortName)},
        {QStringLiteral("Outstanding"), m_outstanding},
        {QStringLiteral("Used Credit"), m_used},
        {QStringLiteral("Total Credit"), m_total}};
    int i = 0;
    for (const auto& [prompt, value] : fields) {
        auto* l = new QLabel(prompt, this);
        l->setBuddy(value);
        value->setAccessibleName(prompt);
        // Two prompt/value pairs per grid row: i=0 fills columns 0–1 of row 0, i=1 fills columns
        // 2–3 of row 0, and i=2 starts row 1.
        grid->addWidget(l, i / 2, (i % 2) * 2);
        grid->addWidget(value, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    layout->addLayout(grid);
    m_list = new QTableWidget(0, 5, this);
    m_list->setAccessibleName(QStringLiteral("Credits"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Receipt"), QStringLiteral("Date"),
                                       QStringLiteral("Amount"), QStringLiteral("Allocate")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; amounts change only through m_amount.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    auto* entry = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("Enter the amount from the selected credit and then press tab"), this);
    m_amount = new MoneyField(QStringLiteral("@n17.2"), this);
    prompt->setBuddy(m_amount);
    entry->addWidget(prompt);
    entry->addWidget(m_amount);
    entry->addStretch();
    layout->addLayout(entry);
    auto* buttons = new QHBoxLayout;
    auto* autoButton = new QPushButton(QStringLiteral("Auto Allocate"), this);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(autoButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(autoButton, &QPushButton::clicked, this, [this] { autoAllocate(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { amountAccepted(); });
    // Keeps the amount field showing the selected credit's allocation, and moves focus there only
    // when the user picked the row in the table.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = m_list->currentRow();
        if (row >= 0 && row < int(m_draft.credits.size())) {
            m_amount->setValue(m_draft.credits[size_t(row)].AmountAllocated);
            // The row chosen is the one whose amount the user enters next.
            if (m_list->hasFocus()) {
                m_amount->setFocus(Qt::OtherFocusReason);
                m_amount->selectAll();
            }
        }
    });
    resize(620, 420);
    autoAllocate();
}

void UnusedCreditsWindow::showList()
{
    // currentRow is -1 when nothing is selected, which becomes row 0.
    const int keep = std::max(0, m_list->currentRow());
    // Stops the rebuild from firing itemSelectionChanged, so the selection handler can't move
    // focus or overwrite the field partway through.
    QSignalBlocker block(m_list);
    m_list->setRowCount(int(m_draft.credits.size()));
    for (int r = 0; r < int(m_draft.credits.size()); ++r) {
        const CreditEntry& c = m_draft.credits[size_t(r)];
        const QString texts[] = {c.Description, Picture(u"@n08").format(int64_t(c.ReceiptCode)),
                                 Picture(u"@d17").format(int64_t(c.Date)).trimmed(), money(c.Amount, u"@n-17.2"),
                                 money(c.AmountAllocated, u"@n-17.2")};
        for (int col = 0; col < 5; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            item->setTextAlignment((col >= 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            m_list->setItem(r, col, item);
        }
    }
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setStretchLastSection(true);
    if (!m_draft.credits.empty()) {
        // Clamps the remembered row to the new row count, e.g. keep 4 with 3 rows selects row 2;
        // the field is then set by hand because signals are blocked.
        m_list->selectRow(std::min(keep, m_list->rowCount() - 1));
        m_amount->setValue(m_draft.credits[size_t(m_list->currentRow())].AmountAllocated);
    }
}

void UnusedCreditsWindow::showTotals()
{
    // Runs on the draft before its used and total credit are read into the labels, so they reflect
    // the current allocations.
    creditTotals(m_draft);
    m_outstanding->setText(money(m_draft.invoice.AmountOutstanding));
    m_used->setText(money(m_draft.usedCredit));
    m_total->setText(money(m_draft.totalCredits));
    showList();
    m_amount->setFocus();
}

void UnusedCreditsWindow::autoAllocate()
{
    autoAllocateCredits(m_draft);
    showTotals();
}

void UnusedCreditsWindow::amountAccepted()
{
    // A value above the credit's amount, or below zero, is rejected and the field reverts to the
    // stored allocation. For example, a credit of 100 with 120 entered leaves the draft unchanged.
    // An accepted value is stored even if the new totals then exceed what is outstanding or
    // available; those cases only warn, and the outstanding check wins when both apply.
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_draft.credits.size()))
        return;
    CreditEntry& c = m_draft.credits[size_t(row)];
    const Decimal v = m_amount->value();
    if (v > c.Amount) {
        showMessage(QStringLiteral("Allocation"),
                    QStringLiteral("You cannnot allocate more than the total value of the credit."), Icon::Stop);
        m_amount->setValue(c.AmountAllocated);
        return;
    }
    if (v.sign() < 0) {
        showMessage(QStringLiteral("Allocation"), QStringLiteral("You cannnot allocate negative amounts."), Icon::Stop);
        m_amount->setValue(c.AmountAllocated);
        return;
    }
    c.AmountAllocated = v;
    showTotals();
    if (m_draft.usedCredit > m_draft.invoice.AmountOutstanding)
        showMessage(QStringLiteral("Allocation"),
                    QStringLiteral("You cannnot allocate more to an invoice than is outstanding."), Icon::Stop);
    else if (m_draft.usedCredit > m_draft.totalCredits)
        showMessage(QStringLiteral("Allocation"),
                    QStringLiteral("You cannnot allocate more credits than are actually available."), Icon::Stop);
}

void UnusedCreditsWindow::save()
{
    // With no credits there is nothing to save, so the dialog just closes.
    if (m_draft.credits.empty()) {
        accept();
        return;
    }
    // On a refused save the dialog stays open and is redrawn.
    if (saveCreditAllocation(m_ctx, m_draft))
        accept();
    else
        showTotals(); // a refused save may have read the credits again
}

UnusedCreditsWindow* lastUnusedCreditsWindow()
{
    return g_last;
}

void AllocateCreditsToInvoice(ThreadContext& ctx, int32_t invoiceCode, uint8_t flag)
{
    // Without the access right in the "Receive Money" area, the denial is reported and nothing
    // opens.
    if ((GlobalSecurity().GetPermissions(Area::ReceiveMoney) & Right::Access) == 0) {
        GlobalSecurity().AccessDenied();
        return;
    }
    CreditDraft d;
    LoadCredits(ctx, invoiceCode, d);
    // Flag 0 skips the window when no credits were loaded; any other flag opens it even when
    // empty.
    if (d.credits.empty() && flag == 0)
        return;
    UnusedCreditsWindow window(ctx, std::move(d), QApplication::activeWindow());
    g_last = &window;
    ThreadManagerClass& tm = AppThreadManager();
    // The thread manager is marked modal only for the duration of exec.
    tm.SetModal(ctx, true);
    window.exec();
    tm.SetModal(ctx, false);
}

} // namespace zarn
