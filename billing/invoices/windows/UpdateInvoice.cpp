/*
 * Runs the "View Invoice" form for one invoice. The form has a header of dates and comment above
 * three tabs: the invoice's work items, its receipt allocations and its interest invoices.
 * UpdateInvoice checks the rights and the request, fetches the invoice and runs the window. The
 * constructor looks up the matter and client names, and build lays out the widgets and ends in
 * endWriteOff, whose reload fills the lists and amounts from the files. Header edits are written
 * only by save. A write-off is a separate mode started by startWriteOff; the rest of the form
 * stays disabled until saveWriteOff or endWriteOff restores it and reloads. Either kind of write
 * sets m_changed, which makes UpdateInvoice answer Completed.
 */
#include "billing/invoices/windows/UpdateInvoice.h"

#include <initializer_list>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/InvoicePreparation.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The permission bit that canWriteOff tests against the user's "Invoices" rights; it is separate
// from Right::Edit, which only opens the form.
constexpr int32_t kWriteOffRight = 4096;

QString money(const Decimal& v)
{
    return Picture(u"@n$-17.2").format(v).trimmed();
}

QString dateText(int32_t d)
{
    // A date of 0 is unset and shows as blank instead of being formatted.
    return d == 0 ? QString() : Picture(u"@d17").format(int64_t(d)).trimmed();
}

QLabel* readOnlyValue(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(110);
    return l;
}

QTableWidget* table(const QStringList& headings, const QString& name, QWidget* parent)
{
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setAccessibleName(name);
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// rightAligned holds column indices; for example {2, 3} right-aligns the third and fourth cells of
// the row. Cells are placed from column 0 in the order the texts are given.
void setRow(QTableWidget* t, int row, std::initializer_list<QString> texts, std::initializer_list<int> rightAligned)
{
    int c = 0;
    for (const QString& s : texts) {
        auto* item = new QTableWidgetItem(s);
        for (int r : rightAligned)
            if (r == c)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(row, c++, item);
    }
}

bool canWriteOff()
{
    return (GlobalSecurity().GetPermissions(Area::Invoices) & kWriteOffRight) != 0;
}

} // namespace

UpdateInvoiceWindow::UpdateInvoiceWindow(ThreadContext& ctx, const Invoice& invoice, bool change, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateInvoice"), ctx, parent), m_invoice(invoice), m_change(change)
{
    std::optional<Matter> m;
    std::optional<Contact> c;
    // The client is looked up through the matter's FirmCode, so it is fetched only if the matter
    // read succeeded and found a record.
    Status s = ctx.file<Matter>().fetch(m, Matter::CodeKey, {invoice.JobCode});
    if (s && m)
        s = ctx.file<Contact>().fetch(c, Contact::CodeKey, {m->FirmCode});
    // A failed read is reported, but the form is still built, with the missing names left blank.
    if (!s)
        showFileError(s);
    if (m)
        m_matterName = m->Matter.trimmed();
    if (c)
        m_clientName = c->ContactName.trimmed();
    build();
}

void UpdateInvoiceWindow::build()
{
    setWindowTitle(QStringLiteral("View Invoice"));
    setHelpTopic(QStringLiteral("editinganinvoice.htm"));
    setSecurityArea(Area::Invoices, Right::Edit);

    auto* client = new QLabel(m_clientName, this);
    auto* matter = new QLabel(m_matterName, this);
    matter->setWordWrap(true);
    auto* number = new QLabel(Picture(u"@n08").format(int64_t(m_invoice.InvoiceCode)), this);
    number->setAccessibleName(QStringLiteral("Invoice No"));
    m_date = new DateField(this);
    m_due = new DateField(this);

    auto* grid = new QGridLayout;
    // Each label's buddy defaults to its field; for the date fields the buddy is the inner edit,
    // so the label's shortcut puts focus where typing happens.
    const auto place = [this, grid](const QString& text, QWidget* field, int row, int column,
                                    QWidget* buddy = nullptr) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy ? buddy : field);
        grid->addWidget(l, row, column);
        grid->addWidget(field, row, column + 1);
    };
    place(QStringLiteral("Solicitor"), client, 0, 0);
    // The client and matter fields span columns 1 to 3, past the due-date columns, because the
    // names can be long.
    grid->addWidget(client, 0, 1, 1, 3);
    place(QStringLiteral("Matter"), matter, 1, 0);
    grid->addWidget(matter, 1, 1, 1, 3);
    place(QStringLiteral("Invoice No"), number, 2, 0);
    place(QStringLiteral("Invoice Date"), m_date, 3, 0, m_date->edit());
    place(QStringLiteral("Due Date"), m_due, 3, 2, m_due->edit());
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // "Time Entries"
    auto* itemsTab = new QWidget(this);
    m_items = table({QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Charge"), QStringLiteral("GST")},
                    QStringLiteral("Time Entries"), itemsTab);
    m_items->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_items->horizontalHeader()->setStretchLastSection(false);
    m_comment = new QPlainTextEdit(itemsTab);
    m_comment->setMaximumHeight(70);
    m_total = readOnlyValue(itemsTab);
    m_gst = readOnlyValue(itemsTab);
    m_grand = readOnlyValue(itemsTab);
    auto* itemsLayout = new QVBoxLayout(itemsTab);
    itemsLayout->addWidget(m_items, 1);
    auto* commentLabel = new QLabel(QStringLiteral("Comment"), itemsTab);
    commentLabel->setBuddy(m_comment);
    itemsLayout->addWidget(commentLabel);
    itemsLayout->addWidget(m_comment);
    auto* sums = new QHBoxLayout;
    sums->addStretch();
    for (auto [text, field] : {std::pair{QStringLiteral("Invoice Total"), m_total},
                               std::pair{QStringLiteral("GST"), m_gst}, std::pair{QStringLiteral("Total"), m_grand}}) {
        auto* l = new QLabel(text, itemsTab);
        l->setBuddy(field);
        sums->addWidget(l);
        sums->addWidget(field);
    }
    itemsLayout->addLayout(sums);

    // "Receipts"
    auto* receiptsTab = new QWidget(this);
    m_receipts =
        table({QStringLiteral("Receipt"), QStringLiteral("Received"), QStringLiteral("Type"), QStringLiteral("Amount")},
              QStringLiteral("Receipts"), receiptsTab);
    m_receiptsTotal = readOnlyValue(receiptsTab);
    m_outstanding = readOnlyValue(receiptsTab);
    m_writeOff = new QPushButton(QStringLiteral("Write Off Outstanding Balance"), receiptsTab);
    m_amountPrompt = new QLabel(QStringLiteral("Amount"), receiptsTab);
    m_amount = new MoneyField(QStringLiteral("@n$17.2"), receiptsTab);
    m_amountPrompt->setBuddy(m_amount);
    m_amount->setMinimumWidth(110);
    m_woSave = new QPushButton(QStringLiteral("Save"), receiptsTab);
    m_woCancel = new QPushButton(QStringLiteral("Cancel"), receiptsTab);
    auto* receiptsLayout = new QVBoxLayout(receiptsTab);
    receiptsLayout->addWidget(m_receipts, 1);
    auto* amounts = new QGridLayout;
    const auto amountRow = [&](const QString& text, QLabel* field, int row) {
        auto* l = new QLabel(text, receiptsTab);
        l->setBuddy(field);
        amounts->addWidget(l, row, 1);
        amounts->addWidget(field, row, 2);
    };
    amountRow(QStringLiteral("Invoice Total"), m_receiptsTotal, 0);
    amountRow(QStringLiteral("Outstanding"), m_outstanding, 1);
    amounts->setColumnStretch(0, 1);
    receiptsLayout->addLayout(amounts);
    auto* writeOff = new QHBoxLayout;
    writeOff->addWidget(m_writeOff);
    writeOff->addStretch();
    writeOff->addWidget(m_amountPrompt);
    writeOff->addWidget(m_amount);
    writeOff->addWidget(m_woSave);
    writeOff->addWidget(m_woCancel);
    receiptsLayout->addLayout(writeOff);

    // "Interest Charges"
    auto* interestTab = new QWidget(this);
    m_interest = table({QStringLiteral("Invoice"), QStringLiteral("Date"), QStringLiteral("Total"),
                        QStringLiteral("Outstanding"), QStringLiteral("Comment")},
                       QStringLiteral("Interest Charges"), interestTab);
    auto* interestLayout = new QVBoxLayout(interestTab);
    interestLayout->addWidget(m_interest);

    m_sheet = new QTabWidget(this);
    m_sheet->addTab(itemsTab, QStringLiteral("Time Entries"));
    m_sheet->addTab(receiptsTab, QStringLiteral("Receipts"));
    m_sheet->addTab(interestTab, QStringLiteral("Interest Charges"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_sheet, 1);
    m_save = addSaveCancelRow(layout, &m_close);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_writeOff, &QPushButton::clicked, this, [this] { startWriteOff(); });
    connect(m_woSave, &QPushButton::clicked, this, [this] { saveWriteOff(); });
    connect(m_woCancel, &QPushButton::clicked, this, [this] { endWriteOff(); });
    connect(m_date->edit(), &QLineEdit::editingFinished, this, [this] { invoiceDateAccepted(); });
    connect(m_date, &DateField::datePicked, this, [this] { invoiceDateAccepted(); });
    resize(720, 560);

    m_date->setDate(m_invoice.InvoiceDate);
    m_due->setDate(m_invoice.DueDate);
    m_comment->setPlainText(m_invoice.Comment);
    // In view mode Save is hidden and disabled and the header is read-only, but a write-off can
    // still be started if the user has the right.
    if (!m_change) {
        m_save->hide();
        m_save->setEnabled(false);
        m_close->setText(QStringLiteral("Close"));
        m_date->setReadOnly(true);
        m_due->setReadOnly(true);
        m_comment->setReadOnly(true);
    }
    // Hides the write-off controls and does the first reload, so the lists and amounts are filled
    // here and not in the constructor.
    endWriteOff();
}

void UpdateInvoiceWindow::invoiceDateAccepted()
{
    const int32_t d = m_date->date();
    // Skipped when the date is unset or still equals the stored invoice date, so a due date the
    // user set by hand is not overwritten just by leaving the field.
    if (d == 0 || d == m_invoice.InvoiceDate)
        return;
    const std::optional<System> s = practiceSystemRecord(context());
    // The due date is the invoice date plus the practice's DUEDATEOFFSET in days; with an offset
    // of 30, a date of 80000 gives 80030. With no System record the due date becomes the invoice
    // date itself.
    m_due->setDate(d + (s ? s->DUEDATEOFFSET : 0));
}

void UpdateInvoiceWindow::reload()
{
    ThreadContext& ctx = context();
    std::optional<Invoice> fresh;
    // The read status is kept so that a failure here counts as the first error below.
    Status freshRead = ctx.file<Invoice>().fetch(fresh, Invoice::InvoiceKey, {m_invoice.InvoiceCode});
    if (fresh) {
        // The header keeps what the user typed; the amounts follow the file.
        m_invoice.AmountPaid = fresh->AmountPaid;
        m_invoice.AmountOutstanding = fresh->AmountOutstanding;
        m_invoice.zRow = fresh->zRow;
    }

    // Each part shows what could be read; a failed read is told once.
    std::vector<WorkItems> items;
    std::vector<ReceiptAllocation> allocations;
    std::vector<Invoice> interest;
    Status read = std::move(freshRead);
    // Only the first failing read is kept, because later failures are ignored once `read` is
    // already false.
    if (Status s = ctx.file<WorkItems>().read(items, WorkItems::InvoiceOrderKey, {m_invoice.InvoiceCode}); read && !s)
        read = std::move(s);
    if (Status s = ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::AllocationInvoiceKey,
                                                      {m_invoice.InvoiceCode});
        read && !s)
        read = std::move(s);
    if (Status s = ctx.file<Invoice>().read(interest, Invoice::ParentInvoiceKey, {m_invoice.InvoiceCode}); read && !s)
        read = std::move(s);
    if (!read)
        showFileError(read);

    m_items->setRowCount(0);
    for (const WorkItems& w : items) {
        const int r = m_items->rowCount();
        m_items->insertRow(r);
        setRow(m_items, r,
               {dateText(w.ItemDate), w.AdditionalText.simplified(), money(w.PRICECHARGED), money(w.GSTCHARGED)},
               {2, 3});
    }
    m_items->resizeColumnToContents(0);

    m_receipts->setRowCount(0);
    auto& incomes = ctx.file<Income>();
    for (const ReceiptAllocation& a : allocations) {
        std::optional<Income> inc;
        // An error here is shown at once, unless an earlier read already failed and was reported.
        if (Status s = incomes.fetch(inc, Income::IncomeKey, {a.ReceiptCode}); read && !s) {
            read = std::move(s);
            showFileError(read);
        }
        // An allocation whose income is missing or not of class "Receipt" is listed as "Write Off"
        // and has no receipt number.
        const bool receipt = inc && inc->IncomeClass.trimmed() == QStringLiteral("Receipt");
        const int r = m_receipts->rowCount();
        m_receipts->insertRow(r);
        setRow(m_receipts, r,
               {receipt ? Picture(u"@n08").format(int64_t(a.ReceiptCode)) : QStringLiteral("Write Off"),
                inc ? dateText(inc->IncomeDate) : QString(), inc ? inc->IncomeType.trimmed() : QString(),
                money(a.Amount)},
               {3});
    }

    m_interest->setRowCount(0);
    for (const Invoice& i : interest) {
        const int r = m_interest->rowCount();
        m_interest->insertRow(r);
        setRow(m_interest, r,
               {Picture(u"@n08").format(int64_t(i.InvoiceCode)), dateText(i.InvoiceDate), money(i.InvoiceTotal + i.GST),
                money(i.AmountOutstanding), i.Comment.simplified()},
               {2, 3});
    }
    showAmounts();
}

void UpdateInvoiceWindow::showAmounts()
{
    const Decimal total = m_invoice.InvoiceTotal + m_invoice.GST;
    // Outstanding is worked out from AmountPaid rather than the stored AmountOutstanding; for
    // example, 1000.00 plus 100.00 GST with 400.00 paid gives 1100.00 total and 700.00
    // outstanding.
    const Decimal outstanding = total - m_invoice.AmountPaid;
    m_total->setText(money(m_invoice.InvoiceTotal));
    m_gst->setText(money(m_invoice.GST));
    m_grand->setText(money(total));
    m_receiptsTotal->setText(money(total));
    m_outstanding->setText(money(outstanding));
    // Enabled only while something is unpaid and the user holds the write-off right, so a fully
    // paid invoice never enters the write-off mode.
    m_writeOff->setEnabled(m_invoice.AmountPaid < total && canWriteOff());
}

void UpdateInvoiceWindow::save()
{
    if (!m_change)
        return;
    // The typed values go into a copy, so a failed save leaves m_invoice as stored and the form
    // still shows what the user typed.
    Invoice changed = m_invoice;
    changed.InvoiceDate = m_date->date();
    changed.DueDate = m_due->date();
    changed.Comment = m_comment->toPlainText();
    if (saveInvoiceHeader(context(), changed)) {
        m_invoice = changed;
        m_changed = true;
        // Called only after a successful header write.
        TakeCompleted();
    }
}

// Nothing is written while the amount is typed; its Save does it all.
void UpdateInvoiceWindow::startWriteOff()
{
    // Also guards the queued call from UpdateInvoice, which may run when the balance is already
    // paid or the right is missing.
    if (!m_writeOff->isEnabled())
        return;
    // The amount offered is the program's, not typed: alone it gives nothing up.
    const bool typed = fieldsChanged();
    m_sheet->setCurrentIndex(1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_amountPrompt, m_amount, m_woSave, m_woCancel})
        w->show();
    // Everything that could start another edit is disabled, including the tab bar, so the user can
    // only finish or cancel the write-off.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_receipts, m_date, m_due, m_sheet->tabBar(), m_writeOff, m_save, m_close})
        w->setEnabled(false);
    // The whole outstanding balance is offered as the amount to write off.
    m_amount->setValue(m_invoice.InvoiceTotal + m_invoice.GST - m_invoice.AmountPaid);
    // Setting the amount counts as a change to the fields; resetting the change mark only when
    // nothing was typed before keeps earlier header edits marked.
    if (!typed)
        markFieldsUnchanged();
    m_amount->setFocus();
}

void UpdateInvoiceWindow::saveWriteOff()
{
    const Decimal outstanding = m_invoice.InvoiceTotal + m_invoice.GST - m_invoice.AmountPaid;
    const Decimal amount = m_amount->value();
    // The amount must be at least 0 and no more than the outstanding balance; with 700.00
    // outstanding, 750.00 is refused and focus returns to the amount, while 700.00 is accepted.
    if (amount.sign() < 0 || amount > outstanding) {
        showMessage(QStringLiteral("Write Off"),
                    QStringLiteral("The amount must be between 0.00 and ") + money(outstanding) + QLatin1Char('.'),
                    Icon::Exclamation);
        m_amount->setFocus();
        return;
    }
    // Zero is accepted but writes nothing, so it just closes the write-off mode.
    if (amount.sign() > 0 && writeOffInvoice(context(), m_invoice.InvoiceCode, amount))
        m_changed = true;
    endWriteOff();
}

void UpdateInvoiceWindow::endWriteOff()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_amountPrompt, m_amount, m_woSave, m_woCancel})
        w->hide();
    // Save is left out of this list because whether it is enabled depends on the request, and it
    // is set on the next line.
    for (QWidget* w : std::initializer_list<QWidget*>{m_receipts, m_date, m_due, m_sheet->tabBar(), m_close})
        w->setEnabled(true);
    m_save->setEnabled(m_change);
    // The reload shows the new allocation and outstanding amount, and through showAmounts decides
    // again whether write-off is allowed.
    reload();
}

Response UpdateInvoice(ThreadContext& ctx, Request request, qint32 invoiceCode, bool writeOff, QWidget* parent)
{
    // Cancelled is set first, so every early return leaves it in GlobalResponse.
    ctx.GlobalResponse = Response::Cancelled;
    // The Edit right is required even to view; without it the user is told access is denied and
    // nothing opens.
    if ((GlobalSecurity().GetPermissions(Area::Invoices) & Right::Edit) == 0) {
        GlobalSecurity().AccessDenied();
        return Response::Cancelled;
    }
    if (request == Request::Insert || request == Request::Delete) {
        showMessage(QStringLiteral("Invalid Request"),
                    QStringLiteral("This form cannot be used to add or delete a record"), Icon::Exclamation);
        return Response::Cancelled;
    }
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    const Status read = invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode});
    // A read error shows its own message; a clean read that found nothing shows the invoice number
    // instead.
    if (!inv) {
        if (!read)
            showMessage(read.title, read.message, Icon::Exclamation);
        else
            showMessage({}, QStringLiteral("Couldn't locate invoice ") + QString::number(invoiceCode));
        return Response::Cancelled;
    }
    const bool change = request == Request::Change;
    // The caller's request is restored after the form closes, because the form runs with Change or
    // View as the context's request.
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = change ? Request::Change : Request::View;
    UpdateInvoiceWindow form(ctx, *inv, change, parent);
    if (writeOff) {
        form.sheet()->setCurrentIndex(1);
        // Queued so it runs from the event loop after Run has started, not on a form that is not
        // yet shown.
        QTimer::singleShot(0, &form, [&form] { form.startWriteOff(); });
    }
    form.Run();
    ctx.GlobalRequest = was;
    // Completed if a header save or a write-off succeeded, even when the form was then closed with
    // Close.
    const Response r = form.changedData() ? Response::Completed : Response::Cancelled;
    ctx.GlobalResponse = r;
    return r;
}

} // namespace zarn
