/*
 * The form that bills one fee of a matter at once. PrepareInstantInvoice checks the create right,
 * reads the matter and its firm's contact, primes an invoice and a work item, and runs
 * PrepareInstantInvoiceWindow over that draft. The window keeps m_draft as the one source of the
 * amounts: each priced field's handler writes into m_draft.item, and showAmounts recomputes the
 * totals and redisplays every amount from the draft. save copies the remaining screen fields into
 * the draft, hands it to saveInstantInvoice and acts on the outcome and field it answers. A saved
 * invoice is printed only after the form has returned.
 */
#include "billing/invoices/windows/PrepareInstantInvoice.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/invoices/windows/AllocateCreditsToInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "costing/pricing/CalculateTimeEntry.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A right-aligned framed label for computed amounts that the user reads but never types into.
QLabel* readOnlyValue(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(110);
    return l;
}

// Formats an amount with the same picture the money fields use, dropping the surrounding blanks so
// it sits flush in the right-aligned labels.
QString amountText(const Decimal& v)
{
    return Picture(u"@n-17.2").format(v).trimmed();
}

} // namespace

// The tax rate and due-date offset come from the practice system record when there is one; without
// it m_rate keeps Decimal{1000, 2} and m_dueOffset stays 0. The editing handlers are connected
// only after the fields are filled from the draft.
PrepareInstantInvoiceWindow::PrepareInstantInvoiceWindow(ThreadContext& ctx, InstantInvoiceDraft draft, QWidget* parent)
    : AppFormManager(QStringLiteral("PrepareInstantInvoice"), ctx, parent), m_draft(std::move(draft))
{
    setWindowTitle(QStringLiteral("Prepare Instant Invoice"));
    setSecurityArea(Area::Invoices, Right::Create);
    setHelpTopic(QStringLiteral("instantinvoice"));
    if (const std::optional<System> sys = practiceSystemRecord(ctx)) {
        m_rate = sys->TAXRATE;
        m_dueOffset = sys->DUEDATEOFFSET;
    }

    m_number = new QLineEdit(this);
    m_number->setMaxLength(8);
    m_date = new DateField(this);
    m_due = new DateField(this);
    m_text = new QPlainTextEdit(this);
    m_text->setMaximumHeight(80);
    m_quantity = new MoneyField(QStringLiteral("@n-17.2"), this);
    m_type = new QComboBox(this);
    // The combo shows words but keeps one-letter codes as item data; the draft's QuantityType
    // holds the code, and findData maps it back to an index.
    for (const auto& [text, code] :
         {std::pair{"hh:mm", "X"}, {"Hours", "H"}, {"Minutes", "M"}, {"Days", "D"}, {"Fixed", "F"}})
        m_type->addItem(QString::fromLatin1(text), QString::fromLatin1(code));
    m_price = new MoneyField(QStringLiteral("@n-17.2"), this);
    m_priceInc = new MoneyField(QStringLiteral("@n-17.2"), this);
    m_comment = new QPlainTextEdit(this);
    m_comment->setMaximumHeight(60);
    m_exTotal = readOnlyValue(this);
    m_gst = readOnlyValue(this);
    m_total = readOnlyValue(this);

    auto* grid = new QGridLayout;
    int row = 0;
    // Each call puts a label and its field on the next grid row; a separate buddy lets a date
    // field hand its inner edit to the label, so the mnemonic focuses the part that takes typing.
    const auto add = [this, grid, &row](const QString& text, QWidget* field, QWidget* buddy = nullptr) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy ? buddy : field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    // The solicitor and matter are shown from the draft as plain labels and are never edited here.
    auto* solicitor = new QLabel(m_draft.contact.ContactName.trimmed(), this);
    auto* matter = new QLabel(m_draft.matter.Matter.trimmed(), this);
    matter->setWordWrap(true);
    add(QStringLiteral("Solicitor"), solicitor);
    add(QStringLiteral("Matter"), matter);
    add(QStringLiteral("Invoice No"), m_number);
    add(QStringLiteral("Invoice Date"), m_date, m_date->edit());
    add(QStringLiteral("Due Date"), m_due, m_due->edit());
    add(QStringLiteral("Text"), m_text);
    add(QStringLiteral("Quantity"), m_quantity);
    add(QStringLiteral("Type"), m_type);
    add(QStringLiteral("Charge Ex-GST"), m_price);
    add(QStringLiteral("Charge Inc-GST"), m_priceInc);
    add(QStringLiteral("Invoice Comment"), m_comment);
    add(QStringLiteral("Invoice Total"), m_exTotal);
    add(QStringLiteral("GST"), m_gst);
    add(QStringLiteral("Total"), m_total);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QPushButton* cancel = nullptr;
    QPushButton* saveButton = addSaveCancelRow(layout, &cancel);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    resize(560, 560);

    // takeScreenValues reads this back with toLongLong, so any leading zeros the picture adds are
    // dropped again.
    m_number->setText(Picture(u"@n08").format(int64_t(m_draft.invoice.InvoiceCode)));
    m_date->setDate(m_draft.invoice.InvoiceDate);
    m_due->setDate(m_draft.invoice.DueDate);
    // A QuantityType that is none of the combo's codes makes findData answer -1, and the combo
    // then shows no selection.
    m_type->setCurrentIndex(m_type->findData(m_draft.item.QuantityType));
    showAmounts();
    // The text has the focus once the form shows.
    QMetaObject::invokeMethod(m_text, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);

    // These handlers fire when focus leaves a field or Return is pressed; the combo's activated
    // fires only on a user's choice, so the revert in typeAccepted does not call it again.
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] { quantityAccepted(); });
    connect(m_type, &QComboBox::activated, this, [this] { typeAccepted(); });
    connect(m_price, &QLineEdit::editingFinished, this, [this] { priceAccepted(); });
    connect(m_priceInc, &QLineEdit::editingFinished, this, [this] { priceIncGSTAccepted(); });
    // Date values are plain int32 day counts, so the due date becomes the invoice date plus
    // m_dueOffset; an emptied date (0) leaves the due date alone. A due date typed by hand is
    // replaced the next time the invoice date's editing finishes.
    connect(m_date->edit(), &QLineEdit::editingFinished, this, [this] {
        if (m_date->date() != 0)
            m_due->setDate(m_date->date() + m_dueOffset);
    });
    offerCopyPastePopup(this);
}

// instantInvoiceTotals refreshes the invoice totals from the item before anything is shown; the
// price fields are then rewritten from the draft, so repriced values replace what was typed. The
// last label is the ex-GST total plus GST.
void PrepareInstantInvoiceWindow::showAmounts()
{
    instantInvoiceTotals(m_draft);
    m_quantity->setValue(m_draft.item.Quantity);
    m_price->setValue(m_draft.item.Price);
    m_priceInc->setValue(m_draft.item.PriceIncGST);
    m_exTotal->setText(amountText(m_draft.invoice.InvoiceTotal));
    m_gst->setText(amountText(m_draft.invoice.GST));
    m_total->setText(amountText(m_draft.invoice.InvoiceTotal + m_draft.invoice.GST));
}

// The type is taken with the quantity because the price depends on both. Default PricingSettings
// are used when there is no system record; setPrice then changes the price, GST and inc-GST
// amounts together.
void PrepareInstantInvoiceWindow::quantityAccepted()
{
    m_draft.item.Quantity = m_quantity->value();
    m_draft.item.QuantityType = m_type->currentData().toString();
    TimeEntryInput in;
    in.matterCode = m_draft.matter.JobCode;
    in.quantity = m_draft.item.Quantity;
    in.quantityType = m_draft.item.QuantityType;
    PricingSettings settings;
    if (const std::optional<System> sys = practiceSystemRecord(context()))
        settings = PricingSettings::of(*sys);
    setPrice(CalculateTimeEntry(context(), settings, in));
}

// Only H, D, F and M pass; any other code, including the combo's "X" entry, shows the message and
// answers false without repricing.
bool PrepareInstantInvoiceWindow::typeAccepted()
{
    const QString type = m_type->currentData().toString();
    if (type != QLatin1String("H") && type != QLatin1String("D") && type != QLatin1String("F")
        && type != QLatin1String("M")) {
        showMessage(QStringLiteral("Time Costing"),
                    QStringLiteral(
                        "You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"),
                    Icon::Exclamation);
        // The refused type is not kept: the one accepted before shows again.
        m_type->setCurrentIndex(m_type->findData(m_draft.item.QuantityType));
        m_type->setFocus();
        return false;
    }
    // An accepted type reprices through quantityAccepted, which reads the quantity and type
    // together.
    quantityAccepted();
    return true;
}

void PrepareInstantInvoiceWindow::priceAccepted()
{
    // TimeEntryPrice builds all three amounts from the typed ex-GST price and the form's rate.
    setPrice(TimeEntryPrice::fromPrice(m_price->value(), m_rate));
}

void PrepareInstantInvoiceWindow::priceIncGSTAccepted()
{
    // The reverse path: the three amounts are built from the typed inc-GST amount.
    setPrice(TimeEntryPrice::fromPriceIncGST(m_priceInc->value(), m_rate));
}

// All three amounts are written together so the item never holds a price from one entry and GST
// from another; the quantity is untouched.
void PrepareInstantInvoiceWindow::setPrice(const TimeEntryPrice& p)
{
    m_draft.item.Price = p.price;
    m_draft.item.GST = p.gst;
    m_draft.item.PriceIncGST = p.priceIncGST;
    showAmounts();
}

// Text that is not a number parses to 0, and the result is narrowed to int32_t. Price amounts are
// not read here: the draft already holds them from the field handlers.
void PrepareInstantInvoiceWindow::takeScreenValues()
{
    m_draft.invoice.InvoiceCode = int32_t(m_number->text().trimmed().toLongLong());
    m_draft.invoice.InvoiceDate = m_date->date();
    m_draft.invoice.DueDate = m_due->date();
    m_draft.invoice.Comment = m_comment->toPlainText();
    m_draft.item.AdditionalText = m_text->toPlainText();
    m_draft.item.Quantity = m_quantity->value();
    m_draft.item.QuantityType = m_type->currentData().toString();
}

// The focus switch runs before the outcome is checked, so the field saveInstantInvoice names gets
// focus whatever the outcome; any outcome other than Saved or Close leaves the form open for
// correction.
void PrepareInstantInvoiceWindow::save()
{
    takeScreenValues();
    const InstantInvoiceSaveResult r = saveInstantInvoice(context(), m_draft);
    using Outcome = InvoiceSaveResult::Outcome;
    switch (r.focus) {
    case InstantInvoiceField::Number: m_number->setFocus(); break;
    case InstantInvoiceField::Text: m_text->setFocus(); break;
    case InstantInvoiceField::Price: m_price->setFocus(); break;
    case InstantInvoiceField::Type: m_type->setFocus(); break;
    case InstantInvoiceField::None: break;
    }
    if (r.outcome == Outcome::Saved) {
        m_saved = r.invoiceCode;
        // Credits are allocated to the new invoice before the form completes and closes.
        AllocateCreditsToInvoice(context(), m_saved, 0);
        TakeCompleted();
    } else if (r.outcome == Outcome::Close) {
        CloseCancelled();
    }
}

qint32 PrepareInstantInvoice(ThreadContext& ctx, qint32 jobCode, QWidget* parent)
{
    // Set first so every early return below reports a cancelled request.
    ctx.GlobalResponse = Response::Cancelled;
    // Offered from the matter list too, so the form checks the right itself.
    if ((GlobalSecurity().GetPermissions(Area::Invoices) & Right::Create) == 0) {
        GlobalSecurity().AccessDenied();
        return 0;
    }
    InstantInvoiceDraft d;
    auto& matters = ctx.file<Matter>();
    std::optional<Matter> m;
    const Status read = matters.fetch(m, Matter::CodeKey, {jobCode});
    // Both the read status and the record are checked: a read error shows its own message, while a
    // clean read that finds no matter shows the matter code. Either way 0 is answered.
    if (!m) {
        if (!read)
            showMessage(read.title, read.message, Icon::Exclamation);
        else
            showMessage({}, QStringLiteral("Could not locate matter : ") + QString::number(jobCode));
        return 0;
    }
    d.matter = *m;
    std::optional<Contact> c;
    // A failed contact read stops the preparation, but a contact that is simply not found leaves
    // d.contact at its default and the form shows an empty solicitor.
    if (Status s = ctx.file<Contact>().fetch(c, Contact::CodeKey, {m->FirmCode}); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return 0;
    }
    if (c)
        d.contact = *c;
    const std::optional<System> sys = practiceSystemRecord(ctx);
    // Without a system record the invoice is primed with a due-date offset of 0; expectedNumber
    // keeps the primed number beside the editable one.
    d.invoice = primeInvoice(ctx, d.matter, sys ? sys->DUEDATEOFFSET : 0);
    d.expectedNumber = d.invoice.InvoiceCode;
    // The primed work item is tied to this matter, priced in hours, dated with the invoice and not
    // yet on any invoice; its fee earner and fee type start empty.
    d.item = ctx.file<WorkItems>().prime();
    d.item.JobCode = jobCode;
    d.item.ItemType = 1;
    d.item.QuantityType = QStringLiteral("H");
    d.item.ItemDate = d.invoice.InvoiceDate;
    d.item.InvoiceCode = 0;
    d.item.FEEEARNER.clear();
    d.item.FEETYPE.clear();
    instantInvoiceTotals(d);
    // Declining the GST-free confirmation returns 0 before any form is shown.
    if (!confirmGSTFreeInvoice(d.matter))
        return 0;

    ctx.GlobalRequest = Request::Insert;
    PrepareInstantInvoiceWindow form(ctx, std::move(d), parent);
    form.Run();
    // Printing waits until Run has returned, so the form is closed first; the response is
    // Completed only when an invoice number was saved.
    const int32_t saved = form.savedInvoice();
    if (saved != 0)
        PrintInvoice(ctx, saved, true, nullptr, QString(), parent);
    ctx.GlobalResponse = saved != 0 ? Response::Completed : Response::Cancelled;
    return saved;
}

// For callers without a context: a fresh ThreadContext is made and the form is parented on the
// active window, which may be null.
qint32 PrepareInstantInvoice(qint32 jobCode)
{
    ThreadContext ctx;
    return PrepareInstantInvoice(ctx, jobCode, QApplication::activeWindow());
}

} // namespace zarn
