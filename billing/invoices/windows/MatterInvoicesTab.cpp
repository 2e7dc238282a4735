#include "billing/invoices/windows/MatterInvoicesTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/ListDelegate.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

enum Column { NumberCol = 1, DateCol, DueCol, TotalCol, ReceivedCol, OutstandingCol, CommentCol };

QString money(const Decimal& v)
{
    return Picture(u"@n$-17.2").format(v).trimmed();
}

QString estimateText(const Matter& m)
{
    const auto fmt = [](const Decimal& v) { return Picture(u"@n$17.2").format(v).trimmed(); };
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

Filter MatterInvoicesTab::List::GetFilter()
{
    return Filter::eq(QStringLiteral("JobCode"), m_tab.m_job);
}

Level MatterInvoicesTab::List::FormatRecord()
{
    const Invoice& inv = record<Invoice>();
    Total = inv.InvoiceTotal + inv.GST;
    Age = inv.AmountOutstanding.sign() > 0 ? DateTime::today() - inv.InvoiceDate + 1 : 0;
    return Level::Done;
}

// Interest invoices show green but for their comment; the outstanding amount
// takes the colour of its age. Selected rows keep both.
QVariant MatterInvoicesTab::List::cellData(const DisplayRow& row, int listColumn, int role) const
{
    const bool selected = role == ListDelegate::SelectedForegroundRole;
    if ((role == Qt::ForegroundRole || selected) && !row.header && row.lineNo == 1) {
        const auto value = [&](const char* name) -> int64_t {
            const ListField* f = fieldNamed(QString::fromLatin1(name));
            return f && f->slot < int(row.values.size()) ? row.values[std::size_t(f->slot)].integer() : 0;
        };
        const int column = ListColumn(listColumn, true);
        if (column == OutstandingCol) {
            Invoice aged;
            aged.AmountOutstanding = Decimal(value("LOC:Age") != 0 ? 1 : 0, 0);
            aged.InvoiceDate = DateTime::today() - int32_t(value("LOC:Age")) + 1;
            if (const QColor c = ageColour(aged, DateTime::today()); c.isValid())
                return c;
        }
        if (value("INV:ParentInvoiceCode") > 0 && column != CommentCol)
            return interestColour(selected);
    }
    return EditListClass::cellData(row, listColumn, role);
}

Level MatterInvoicesTab::List::TakeMouseClick(Click click, int row, int column)
{
    // A double click views the invoice, as the button does.
    if (click == Click::DoubleCell && row >= 1) {
        TakeNewSelection(row);
        if (m_tab.m_view->isEnabled())
            m_tab.m_view->click();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

Level MatterInvoicesTab::List::TakeNewSelection(int row)
{
    const Level l = EditListClass::TakeNewSelection(row);
    m_tab.updateButtons();
    return l;
}

void MatterInvoicesTab::List::SetButtonStates()
{
    EditListClass::SetButtonStates();
    m_tab.updateButtons();
}

void MatterInvoicesTab::List::DisableRecordButtons()
{
    EditListClass::DisableRecordButtons();
    m_tab.updateButtons();
}

MatterInvoicesTab::MatterInvoicesTab(AppWindowManager& window, int32_t jobCode, QWidget* parent)
    : QWidget(parent), m_window(window), m_job(jobCode), m_table(new QTableView(this)), m_list(*this)
{
    m_table->setAccessibleName(QStringLiteral("Invoices"));

    m_invoiceTotal = new QLabel(this);
    m_received = new QLabel(this);
    m_outstanding = new QLabel(this);
    m_estimate = new QLabel(this);
    auto* totals = new QGridLayout;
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
    layout->addWidget(m_table, 1);
    layout->addLayout(totals);
    layout->addLayout(buttons);

    List& l = m_list;
    l.setSettingsName(QStringLiteral("Invoices"));
    l.InitFile<Invoice>(window, Invoice::InvoiceKey, QStringLiteral("InvoiceCode"), false, QStringLiteral("Comment"));
    l.InitView();
    l.SetQueueFields();
    l.SetControls({.list = m_table});
    l.SetHotKeys();
    l.AddColumn(NumberCol, {.FIELDNAME = QStringLiteral("INV:InvoiceCode"),
                            .FIELDDESC = QStringLiteral("Invoice No"),
                            .PICTURESTR = QStringLiteral("@n08b"),
                            .field = QStringLiteral("InvoiceCode"),
                            .width = 13});
    l.AddColumn(DateCol, {.FIELDNAME = QStringLiteral("INV:InvoiceDate"),
                          .FIELDDESC = QStringLiteral("Date"),
                          .PICTURESTR = QStringLiteral("@d17b"),
                          .field = QStringLiteral("InvoiceDate"),
                          .width = 13});
    l.AddColumn(DueCol, {.FIELDNAME = QStringLiteral("INV:DueDate"),
                         .FIELDDESC = QStringLiteral("Due"),
                         .PICTURESTR = QStringLiteral("@d17b"),
                         .field = QStringLiteral("DueDate"),
                         .width = 13});
    l.AddColumn(TotalCol, {.FIELDNAME = QStringLiteral("LOC:Total"),
                           .FIELDDESC = QStringLiteral("Total"),
                           .FIELDDATATYPE = QStringLiteral("DECIMAL"),
                           .PICTURESTR = QStringLiteral("@n$17.2b"),
                           .value = [&l] { return FieldValue(l.Total); },
                           .width = 14});
    l.AddColumn(ReceivedCol, {.FIELDNAME = QStringLiteral("INV:AmountPaid"),
                              .FIELDDESC = QStringLiteral("Received"),
                              .PICTURESTR = QStringLiteral("@n$17.2b"),
                              .field = QStringLiteral("AmountPaid"),
                              .width = 14});
    l.AddColumn(OutstandingCol, {.FIELDNAME = QStringLiteral("INV:AmountOutstanding"),
                                 .FIELDDESC = QStringLiteral("Outstanding"),
                                 .PICTURESTR = QStringLiteral("@n$17.2b"),
                                 .field = QStringLiteral("AmountOutstanding"),
                                 .width = 14});
    l.AddColumn(CommentCol,
                {.FIELDNAME = QStringLiteral("INV:Comment"), .FIELDDESC = QStringLiteral("Comment"), .text = true});
    l.AddField({.FIELDID = -1, .FIELDNAME = QStringLiteral("INV:JobCode"), .field = QStringLiteral("JobCode")});
    l.AddField({.FIELDID = -1,
                .FIELDNAME = QStringLiteral("INV:ParentInvoiceCode"),
                .field = QStringLiteral("ParentInvoiceCode")});
    l.AddField({.FIELDID = -1,
                .FIELDNAME = QStringLiteral("INV:InvoiceTotal"),
                .FIELDDESC = QStringLiteral("Invoice Total (Ex Gst)"),
                .PICTURESTR = QStringLiteral("@n17.2"),
                .field = QStringLiteral("InvoiceTotal")});
    l.AddField({.FIELDID = -1,
                .FIELDNAME = QStringLiteral("INV:GST"),
                .FIELDDESC = QStringLiteral("Invoice GST"),
                .PICTURESTR = QStringLiteral("@n17.2"),
                .field = QStringLiteral("GST")});
    l.AddField(
        {.FIELDID = -1, .FIELDNAME = QStringLiteral("LOC:Age"), .FIELDDATATYPE = QStringLiteral("LONG"), .value = [&l] {
             return FieldValue(l.Age);
         }});
    l.FitTextColumn(false);
    l.AddSummaryColumn(QStringLiteral("LOC:Total"), SummaryColumn::Operation::Sum, [this](const Decimal& d) {
        m_sumTotal = d;
        m_invoiceTotal->setText(money(d));
    });
    l.AddSummaryColumn(QStringLiteral("INV:AmountPaid"), SummaryColumn::Operation::Sum, [this](const Decimal& d) {
        m_sumReceived = d;
        m_received->setText(money(d));
    });
    l.AddSummaryColumn(QStringLiteral("INV:AmountOutstanding"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) {
                           m_sumOutstanding = d;
                           m_outstanding->setText(money(d));
                       });
    connect(&l, &EditListClass::loadFinished, this, [this] {
        showEstimate();
        updateButtons();
    });

    // Window procedures of later work start by name and show as not built yet.
    const auto startByName = [this](const QString& name, const QVariantList& args) {
        QVariantList all{QVariant::fromValue<QObject*>(windowManagerOf(this))};
        all += args;
        AppThreadManager().StartProcedureByName(name, all);
        reload();
        Q_EMIT invoicesChanged();
    };
    connect(m_view, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedInvoice())
            UpdateInvoice(m_window.context(), Request::Change, code, false, &m_window);
        reload();
        Q_EMIT invoicesChanged();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedInvoice(); code && RemoveInvoice(m_window.context(), code)) {
            reload();
            Q_EMIT invoicesChanged();
        }
    });
    connect(m_receipt, &QPushButton::clicked, this, [this, startByName] {
        startByName(QStringLiteral("UpdateReceipt"), {int(Request::Insert), m_job});
    });
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedInvoice())
            PrintInvoice(m_window.context(), code, true, nullptr, QString(), &m_window);
        reload();
        Q_EMIT invoicesChanged();
    });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        AppThreadManager().StartProcedureByName(QStringLiteral("LetterGeneratorWindow"),
                                                {QStringLiteral("Invoice"), QStringList(), selectedInvoice(),
                                                 QVariantList(), 0});
        reload();
    });
    showEstimate();
    updateButtons();
}

QColor MatterInvoicesTab::ageColour(const Invoice& inv, int32_t today)
{
    const int32_t age = inv.AmountOutstanding.sign() > 0 ? today - inv.InvoiceDate + 1 : 0;
    if (age >= -10000 && age <= 30)
        return {};
    if (age >= 31 && age <= 60)
        return colourFromValue(0xFF0000);
    if (age >= 61 && age <= 90)
        return colourFromValue(0x0080FF);
    if (age >= 91 && age <= 180)
        return colourFromValue(0x000080);
    return colourFromValue(0x0000FF);
}

QColor MatterInvoicesTab::interestColour(bool selected)
{
    return colourFromValue(selected ? 0x00FF00 : 0x008000);
}

void MatterInvoicesTab::reload()
{
    showEstimate();
    m_list.Reset(true);
    m_list.finishLoading();
}

// The estimate, and the outstanding amount the matter holds until the list has added up its own.
void MatterInvoicesTab::showEstimate()
{
    std::optional<Matter> m;
    if (Status s = m_window.context().file<Matter>().fetch(m, Matter::CodeKey, {m_job}); !s)
        showFileError(s);
    m_estimate->setText(m ? estimateText(*m) : QString());
    if (m && !m_list.isLoaded())
        m_outstanding->setText(money(m->InvoicedValue - m->ReceivedValue));
}

void MatterInvoicesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { m_list.FitTextColumn(false); });
}

int32_t MatterInvoicesTab::selectedInvoice() const
{
    return m_list.selectedRow() != 0 && !m_list.rows().empty() ? m_list.selectedRecord() : 0;
}

bool MatterInvoicesTab::selectInvoice(int32_t invoiceCode)
{
    m_list.finishLoading();
    if (m_list.LocateRow(invoiceCode, 0) != Level::Done)
        return false;
    m_list.TakeNewSelection(0);
    return selectedInvoice() == invoiceCode;
}

void MatterInvoicesTab::updateButtons()
{
    const bool row = selectedInvoice() != 0;
    m_view->setEnabled(row && allowed(Right::Edit));
    m_delete->setEnabled(row && allowed(Right::Delete));
    m_generate->setEnabled(row && allowed(Right::Print));
    m_documents->setEnabled(row && (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0);
    m_receipt->setEnabled((GlobalSecurity().GetPermissions(Area::ReceiveMoney) & Right::Create) != 0);
}

} // namespace zarn
