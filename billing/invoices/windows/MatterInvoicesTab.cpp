/*
 * Shows one matter's invoices as a table, with their totals and the matter's estimate, and runs
 * the actions on the selected invoice. reload reads the invoices by job code, rebuilds every row,
 * sums the money columns, shows the estimate and restores the previous selection. Each button
 * action reloads afterwards, and most also emit invoicesChanged. The invoice number is kept in
 * each row's first cell under Qt::UserRole, which selectedInvoice and selectInvoice read. Interest
 * invoices and aged outstanding amounts get their own text colours, with a second colour stored
 * under kSelectedColourRole for when the row is selected.
 */
#include "billing/invoices/windows/MatterInvoicesTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Item data role holding the text colour to use while the row is selected; items without it use
// the style's default highlighted text colour.
constexpr int kSelectedColourRole = Qt::UserRole + 1;

// A selected row keeps the colours its texts have for selection (an interest
// invoice brighter green, an aged amount its ageing colour).
class SelectedColourDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(kSelectedColourRole);
        if (colour.isValid())
            option->palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
    }
};

// kColumns is the column count, 7, which sizes both the table and each row's text array.
enum Column { NumberCol, DateCol, DueCol, TotalCol, ReceivedCol, OutstandingCol, CommentCol, kColumns };

QString money(const Decimal& v)
{
    return Picture(u"@n$-17.2").format(v).trimmed();
}

// Used for the table cells, while money is used for the totals under the table.
QString moneyBlank(const Decimal& v)
{
    return Picture(u"@n$17.2b").format(v).trimmed();
}

QString estimateText(const Matter& m)
{
    const auto fmt = [](const Decimal& v) { return Picture(u"@n$17.2").format(v).trimmed(); };
    // A nonzero upper bound always gives a range, even when the lower bound is zero; a zero upper
    // bound shows the lower amount alone.
    if (m.EstimateFromTotal.isZero() && m.EstimateToTotal.isZero())
        return QStringLiteral("No Estimate");
    if (!m.EstimateToTotal.isZero())
        return fmt(m.EstimateFromTotal) + QStringLiteral(" to ") + fmt(m.EstimateToTotal);
    return fmt(m.EstimateFromTotal);
}

bool allowed(int32_t bit)
{
    return (GlobalSecurity().GetPermissions(Area::Invoices) & bit) != 0;
}

} // namespace

MatterInvoicesTab::MatterInvoicesTab(ThreadContext& ctx, int32_t jobCode, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_job(jobCode)
{
    m_list = new QTableWidget(0, kColumns, this);
    m_list->setAccessibleName(QStringLiteral("Invoices"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Invoice No"), QStringLiteral("Date"), QStringLiteral("Due"),
                                       QStringLiteral("Total"), QStringLiteral("Received"),
                                       QStringLiteral("Outstanding"), QStringLiteral("Comment")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setItemDelegate(new SelectedColourDelegate(m_list));

    m_invoiceTotal = new QLabel(this);
    m_received = new QLabel(this);
    m_outstanding = new QLabel(this);
    m_estimate = new QLabel(this);
    auto* totals = new QGridLayout;
    // All four prompt-and-value pairs share grid row 0 and take columns 0 to 7; the stretch on
    // column 8 keeps them packed to the left.
    const std::pair<const char*, QLabel*> rows[] = {{"Invoice Total", m_invoiceTotal},
                                                    {"Received", m_received},
                                                    {"Outstanding", m_outstanding},
                                                    {"Estimate ", m_estimate}};
    int column = 0;
    for (const auto& [prompt, value] : rows) {
        auto* label = new QLabel(QString::fromLatin1(prompt), this);
        label->setBuddy(value);
        value->setFrameShape(QFrame::StyledPanel);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(100);
        // Trimmed because the Estimate prompt carries a trailing space.
        value->setAccessibleName(QString::fromLatin1(prompt).trimmed());
        totals->addWidget(label, 0, column++);
        totals->addWidget(value, 0, column++);
    }
    totals->setColumnStretch(column, 1);

    m_view = new QPushButton(QStringLiteral("View Invoice"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Invoice"), this);
    m_receipt = new QPushButton(QStringLiteral("New Receipt"), this);
    m_generate = new QPushButton(QStringLiteral("Generate Invoice"), this);
    m_documents = new QPushButton(QStringLiteral("Documents"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_view, m_delete, m_receipt, m_generate, m_documents})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(totals);
    layout->addLayout(buttons);

    // Window procedures of later work start by name and show as not built yet.
    const auto startByName = [this](const QString& name, const QVariantList& args) {
        // The owning window manager goes first as the caller argument, followed by the procedure's
        // own arguments.
        QVariantList all{QVariant::fromValue<QObject*>(windowManagerOf(this))};
        all += args;
        AppThreadManager().StartProcedureByName(name, all);
        // Reloads and signals after every start, since the started procedure may have changed this
        // matter's invoices.
        reload();
        Q_EMIT invoicesChanged();
    };
    connect(m_view, &QPushButton::clicked, this, [this] {
        // Opened with a Change request and the write-off flag off; the list reloads whether or not
        // an invoice was selected.
        if (const int32_t code = selectedInvoice())
            UpdateInvoice(m_ctx, Request::Change, code, false, window());
        reload();
        Q_EMIT invoicesChanged();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The reload and the signal happen only when RemoveInvoice reports success.
        if (const int32_t code = selectedInvoice(); code && RemoveInvoice(m_ctx, code)) {
            reload();
            Q_EMIT invoicesChanged();
        }
    });
    connect(m_receipt, &QPushButton::clicked, this, [this, startByName] {
        // A receipt needs only the matter, so it is started with an insert request and the job
        // code rather than the invoice.
        startByName(QStringLiteral("UpdateReceipt"), {int(Request::Insert), m_job});
    });
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedInvoice())
            PrintInvoice(m_ctx, code, true, nullptr, QString(), window());
        reload();
        Q_EMIT invoicesChanged();
    });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        // Starts the letter generator without a caller argument; with nothing selected, the
        // invoice number passed is 0.
        AppThreadManager().StartProcedureByName(QStringLiteral("LetterGeneratorWindow"),
                                                {QStringLiteral("Invoice"), QStringList(), selectedInvoice(),
                                                 QVariantList(), 0});
        reload();
    });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] {
        // Goes through the View button, so a double-click does nothing when the user lacks the
        // Edit right or no invoice is selected.
        if (m_view->isEnabled())
            m_view->click();
    });
    reload();
}

QColor MatterInvoicesTab::ageColour(const Invoice& inv, int32_t today)
{
    // Age counts the invoice date as day 1, so an invoice dated today is 1 day old; an invoice
    // with nothing, or less than nothing, outstanding has age 0 and gets no colour.
    const int32_t age = inv.AmountOutstanding.sign() > 0 ? today - inv.InvoiceDate + 1 : 0;
    // Ages up to 30, including those of future-dated invoices, return an invalid colour, which
    // reload treats as keeping the default.
    if (age >= -10000 && age <= 30)
        return {};
    if (age >= 31 && age <= 60)
        return colourFromValue(0xFF0000);
    if (age >= 61 && age <= 90)
        return colourFromValue(0x0080FF);
    if (age >= 91 && age <= 180)
        return colourFromValue(0x000080);
    // Anything older than 180 days takes this last colour.
    return colourFromValue(0x0000FF);
}

QColor MatterInvoicesTab::interestColour(bool selected)
{
    return colourFromValue(selected ? 0x00FF00 : 0x008000);
}

void MatterInvoicesTab::reload()
{
    // Remembered before the table is cleared, so the same invoice can be selected again
    // afterwards.
    const int32_t keep = selectedInvoice();
    m_sumTotal = m_sumReceived = m_sumOutstanding = Decimal{0, 2};
    std::vector<Invoice> invoices;
    // A failed read is reported, and the table is then rebuilt from whatever the vector holds.
    if (Status s =
            m_ctx.file<Invoice>().read(invoices, Invoice::InvoiceKey, {}, Filter::eq(QStringLiteral("JobCode"), m_job));
        !s)
        showFileError(s);

    const int32_t today = DateTime::today();
    m_list->setRowCount(int(invoices.size()));
    for (int i = 0; i < int(invoices.size()); ++i) {
        const Invoice& inv = invoices[i];
        // The total includes GST, and this sum feeds both the Total column and the Invoice Total
        // figure.
        const Decimal total = inv.InvoiceTotal + inv.GST;
        const QString texts[kColumns] = {Picture(u"@n08b").format(int64_t(inv.InvoiceCode)),
                                         Picture(u"@d17b").format(int64_t(inv.InvoiceDate)).trimmed(),
                                         Picture(u"@d17b").format(int64_t(inv.DueDate)).trimmed(),
                                         moneyBlank(total),
                                         moneyBlank(inv.AmountPaid),
                                         moneyBlank(inv.AmountOutstanding),
                                         inv.Comment.simplified()};
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment((c >= TotalCol && c <= OutstandingCol ? Qt::AlignRight : Qt::AlignLeft)
                                   | Qt::AlignVCenter);
            // The number is stored as data, so finding the selected invoice does not depend on
            // parsing the formatted text.
            if (c == NumberCol)
                item->setData(Qt::UserRole, inv.InvoiceCode);
            // A positive parent code marks an interest invoice; every column except Comment takes
            // the interest colours.
            if (inv.ParentInvoiceCode > 0 && c != CommentCol) {
                item->setForeground(interestColour(false));
                item->setData(kSelectedColourRole, interestColour(true));
            }
            // Applied after the interest colours, so in the Outstanding column an aged amount's
            // colour wins, even on an interest invoice.
            if (c == OutstandingCol)
                if (const QColor aged = ageColour(inv, today); aged.isValid()) {
                    item->setForeground(aged);
                    item->setData(kSelectedColourRole, aged);
                }
            m_list->setItem(i, c, item);
        }
        m_sumTotal += total;
        m_sumReceived += inv.AmountPaid;
        m_sumOutstanding += inv.AmountOutstanding;
    }
    m_list->resizeColumnsToContents();
    // Set again after resizing to contents, so the Comment column still fills the remaining width.
    m_list->horizontalHeader()->setStretchLastSection(true);

    std::optional<Matter> m;
    if (Status s = m_ctx.file<Matter>().fetch(m, Matter::CodeKey, {m_job}); !s)
        showFileError(s);
    m_invoiceTotal->setText(money(m_sumTotal));
    m_received->setText(money(m_sumReceived));
    m_outstanding->setText(money(m_sumOutstanding));
    m_estimate->setText(m ? estimateText(*m) : QString());
    // If nothing was selected, or the old invoice is no longer listed, the first row is selected
    // when there is one.
    if (!keep || !selectInvoice(keep))
        if (m_list->rowCount() > 0)
            m_list->selectRow(0);
    updateButtons();
}

int32_t MatterInvoicesTab::selectedInvoice() const
{
    const int row = m_list->currentRow();
    // A current row with no selected item also counts as no invoice, which covers a cleared
    // selection.
    if (row < 0 || !m_list->item(row, NumberCol) || m_list->selectedItems().isEmpty())
        return 0;
    return m_list->item(row, NumberCol)->data(Qt::UserRole).toInt();
}

bool MatterInvoicesTab::selectInvoice(int32_t invoiceCode)
{
    // Scans the stored numbers in order and returns false, selecting nothing, when the code is not
    // listed.
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->item(r, NumberCol)->data(Qt::UserRole).toInt() == invoiceCode) {
            m_list->selectRow(r);
            return true;
        }
    return false;
}

void MatterInvoicesTab::updateButtons()
{
    const bool row = selectedInvoice() != 0;
    m_view->setEnabled(row && allowed(Right::Edit));
    m_delete->setEnabled(row && allowed(Right::Delete));
    m_generate->setEnabled(row && allowed(Right::Print));
    m_documents->setEnabled(row && (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0);
    // New Receipt ignores the selection and depends only on the Create right for receiving money.
    m_receipt->setEnabled((GlobalSecurity().GetPermissions(Area::ReceiveMoney) & Right::Create) != 0);
}

} // namespace zarn
