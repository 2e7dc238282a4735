/*
 * Builds and runs the "Calculate Interest" form that turns an invoice's outstanding amount into a
 * new interest invoice. PrepareInterestInvoice checks the Invoices edit right, loads an
 * InterestDraft through openInterestDraft and runs InterestInvoiceWindow over it. The window keeps
 * the draft's rate, end date and interest in step with its three editable fields, and create saves
 * the draft. A nonzero number from the save completes the form, and the caller then offers the new
 * invoice's credits.
 */
#include "billing/invoices/windows/InterestInvoice.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/invoices/windows/AllocateCreditsToInvoice.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

InterestInvoiceWindow::InterestInvoiceWindow(ThreadContext& ctx, InterestDraft draft, QWidget* parent)
    : AppFormManager(QStringLiteral("PrepareInterestInvoice"), ctx, parent), m_draft(std::move(draft))
{
    setWindowTitle(QStringLiteral("Calculate Interest"));
    setHelpTopic(QStringLiteral("interestonaninvoices.htm"));
    setSecurityArea(Area::Invoices, Right::Edit);

    // Read-only values are framed labels, so they look like fields but cannot be edited.
    const auto shown = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    const auto date = [](int32_t d) { return Picture(u"@d17").format(int64_t(d)).trimmed(); };
    m_rate = new MoneyField(QStringLiteral("@n-10.2"), this);
    m_upTo = new DateField(this);
    m_interest = new MoneyField(QStringLiteral("@n-17.2"), this);

    auto* grid = new QGridLayout;
    int row = 0;
    // Each call fills the next grid row with a prompt and its field. The prompt's buddy defaults
    // to the field; for the date field it is the inner line edit, so the shortcut lands where
    // typing happens.
    const auto place = [&](const QString& text, QWidget* field, QWidget* buddy = nullptr) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy ? buddy : field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row++, 1);
    };
    place(QStringLiteral("Matter"), shown(m_draft.matter.Matter.trimmed()));
    place(QStringLiteral("Solicitor"), shown(m_draft.contact.ContactName.trimmed()));
    place(QStringLiteral("Invoice"), shown(Picture(u"@n08").format(int64_t(m_draft.invoice.InvoiceCode))));
    place(QStringLiteral("Invoice Date"), shown(date(m_draft.invoice.InvoiceDate)));
    place(QStringLiteral("Due Date"), shown(date(m_draft.invoice.DueDate)));
    place(QStringLiteral("Amount Outstanding"), shown(Picture(u"@n$13.2").format(m_draft.outstanding).trimmed()));
    place(QStringLiteral("Last Interest Date"), shown(date(m_draft.lastInterestDate)));
    auto* note = new QLabel(QStringLiteral("This will create an invoice that tracks the interest component of the "
                                           "selected invoice"),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 2);
    place(QStringLiteral("Interest Rate"), m_rate);
    place(QStringLiteral("Calculate up to"), m_upTo, m_upTo->edit());
    place(QStringLiteral("Interest Amount"), m_interest);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    m_create = addSaveCancelRow(layout, nullptr);
    m_create->setText(QStringLiteral("Create Invoice"));
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    connect(m_rate, &QLineEdit::editingFinished, this, [this] { recalculate(); });
    connect(m_upTo->edit(), &QLineEdit::editingFinished, this, [this] { recalculate(); });
    connect(m_upTo, &DateField::datePicked, this, [this] { recalculate(); });
    resize(460, 380);

    // Filled from the draft after the connections. Because recalculate compares against the draft,
    // these starting values count as unchanged until the user edits one.
    m_rate->setValue(m_draft.rate);
    m_upTo->setDate(m_draft.calcUpTo);
    m_interest->setValue(m_draft.interest);
}

void InterestInvoiceWindow::recalculate()
{
    const Decimal rate = m_rate->value();
    // The date stays within the period: from the last interest date to today.
    const int32_t upTo = std::clamp(m_upTo->date(), m_draft.lastInterestDate, DateTime::today());
    // A typed date outside the period is written back clamped, e.g. 200 with today 160 becomes
    // 160, before it is used.
    if (upTo != m_upTo->date())
        m_upTo->setDate(upTo);
    // With neither rate nor date changed, the interest is left alone, so an amount typed into
    // Interest Amount survives leaving the other fields.
    if (rate == m_draft.rate && upTo == m_draft.calcUpTo)
        return;
    m_draft.rate = rate;
    m_draft.calcUpTo = upTo;
    // The day count is the period's length, e.g. a last interest date of 100 and an up-to date of
    // 160 give 60 days.
    m_draft.interest = CalculateInterest(m_draft.outstanding, rate, upTo - m_draft.lastInterestDate);
    m_interest->setValue(m_draft.interest);
}

void InterestInvoiceWindow::create()
{
    // Recalculates first, so a rate or date still being edited when the button is pressed is taken
    // into account.
    recalculate();
    // The saved interest is whatever the field holds, which keeps a hand-typed amount when
    // recalculate found nothing changed.
    m_draft.interest = m_interest->value();
    if (const int32_t made = saveInterestInvoice(context(), m_draft)) {
        m_created = made;
        TakeCompleted();
    }
}

qint32 PrepareInterestInvoice(ThreadContext& ctx, qint32 invoiceCode, QWidget* parent)
{
    // Set before any check, so every early return reports a cancel to the caller.
    ctx.GlobalResponse = Response::Cancelled;
    if ((GlobalSecurity().GetPermissions(Area::Invoices) & Right::Edit) == 0) {
        GlobalSecurity().AccessDenied();
        return 0;
    }
    InterestDraft d;
    bool redirected = false;
    // If the draft cannot be opened, 0 is returned and no form is shown.
    if (!openInterestDraft(ctx, invoiceCode, d, &redirected))
        return 0;
    InterestInvoiceWindow form(ctx, std::move(d), parent);
    form.Run();
    const qint32 made = form.created();
    if (made != 0) {
        // Credits are offered, and the response becomes Completed, only when a new invoice was
        // made.
        AllocateCreditsToInvoice(ctx, made, 0);
        ctx.GlobalResponse = Response::Completed;
    }
    // Called for an interest invoice, the list stays where it was.
    return redirected ? 0 : made;
}

} // namespace zarn
