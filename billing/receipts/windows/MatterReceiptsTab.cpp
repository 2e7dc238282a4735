/*
 * Lists every receipt touching one matter and drives the receipt form, receipt printing and the
 * letter generator from the tab's buttons. Rows come from matterReceipts, joined to the allocation
 * texts of all those receipts in a single batched read. The List subclass sends every selection
 * and button-state change back to updateButtons, so the buttons follow the current row and the
 * user's ReceiveMoney rights. Each finished load re-reads the matter for the received value shown
 * beside the list. Actions that may alter receipts go through changed(), which reloads the list
 * and then emits receiptsChanged for the owning window; a view only reloads.
 */
#include "billing/receipts/windows/MatterReceiptsTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/receipts/Receipts.h"
#include "billing/receipts/windows/PrintReceipt.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "costing/pricing/ReceiptAllocations.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Tests one right bit against the current user's ReceiveMoney permissions; any nonzero result
// counts as granted.
bool allowed(int32_t bit)
{
    return (GlobalSecurity().GetPermissions(Area::ReceiveMoney) & bit) != 0;
}

// Every receipt touching the matter, each once, with its total and the text of its allocations.
Status readReceipts(ThreadContext& ctx, int32_t job, std::vector<MatterReceiptsTab::Row>& rows)
{
    // A nullopt means the read failed and becomes an IoError status for the list to report; an
    // empty vector is a matter with no receipts and simply gives no rows.
    const std::optional<std::vector<MatterReceiptRow>> read = matterReceipts(ctx, job);
    if (!read)
        return Status::fail(Status::Code::IoError, QStringLiteral("Receipts and Credits"),
                            QStringLiteral("The receipts of this matter could not be read."));
    // The codes are gathered first so that ReceiptAllocationTexts can fetch the allocation texts
    // of every listed receipt in one call.
    std::vector<int32_t> codes;
    codes.reserve(read->size());
    for (const MatterReceiptRow& r : *read)
        codes.push_back(r.income.IncomeCode);
    // Every receipt's allocations in one read, not three or more reads a row.
    QHash<int32_t, QString> texts;
    // On failure this returns before any row is pushed, so the caller's rows are left as they were
    // passed in.
    if (Status s = ReceiptAllocationTexts(ctx, codes, PictureContext(), texts); !s)
        return s;
    // One row per MatterReceiptRow, in the order matterReceipts gave them; a receipt with no entry
    // in the hash gets an empty Allocations text from value().
    rows.reserve(read->size());
    for (const MatterReceiptRow& r : *read)
        rows.push_back({.IncomeCode = r.income.IncomeCode,
                        .IncomeDate = r.income.IncomeDate,
                        .ReceiptTotal = r.total,
                        .IncomeType = r.income.IncomeType,
                        .ReceiptAllocations = texts.value(r.income.IncomeCode).trimmed(),
                        .Note = r.income.Note});
    return Status::ok();
}

} // namespace

Level MatterReceiptsTab::List::FetchRecord(int32_t recordId, int32_t subId)
{
    // The base fetch runs first and any result other than Done is passed straight back, so the
    // Income re-read happens only after the base has succeeded.
    const Level l = RowListClass<Row>::FetchRecord(recordId, subId);
    if (l != Level::Done)
        return l;
    std::optional<Income> income;
    // The receipt's record is read by recordId because rows are keyed by IncomeCode; a read error
    // or a vanished receipt is reported, but the row stays and Done is still returned.
    if (Status s = context().file<Income>().fetch(income, Income::IncomeKey, {recordId}); !s)
        showFileError(s);
    else if (!income)
        showMessage(QString(), QStringLiteral("Couldn't locate Income record ") + QString::number(recordId));
    return Level::Done;
}

// Rows count from 1 here: a double click on a row below 1 falls through to the base handler.
Level MatterReceiptsTab::List::TakeMouseClick(Click click, int row, int column)
{
    // A double click views the receipt, as the button does.
    if (click == Click::DoubleCell && row >= 1) {
        TakeNewSelection(row);
        // The click goes through the View button only while it is enabled, so a double click obeys
        // the same selection and Access-right check as the button.
        if (m_tab.m_view->isEnabled())
            m_tab.m_view->click();
        return Level::Done;
    }
    return RowListClass<Row>::TakeMouseClick(click, row, column);
}

Level MatterReceiptsTab::List::TakeNewSelection(int row)
{
    // The tab's buttons are updated after the base has moved the selection, so selectedReceipt
    // already returns the new row.
    const Level l = RowListClass<Row>::TakeNewSelection(row);
    m_tab.updateButtons();
    return l;
}

void MatterReceiptsTab::List::SetButtonStates()
{
    // The base sets its own states first; updateButtons then applies the tab's rights and
    // selection rules on top.
    RowListClass<Row>::SetButtonStates();
    m_tab.updateButtons();
}

void MatterReceiptsTab::List::DisableRecordButtons()
{
    // As with SetButtonStates, the tab's buttons are set again after the base has disabled its
    // record buttons.
    RowListClass<Row>::DisableRecordButtons();
    m_tab.updateButtons();
}

MatterReceiptsTab::MatterReceiptsTab(AppWindowManager& window, int32_t jobCode, QWidget* parent)
    : QWidget(parent), m_window(window), m_job(jobCode), m_table(new QTableView(this)), m_list(*this)
{
    m_table->setAccessibleName(QStringLiteral("Receipts"));

    m_totalReceipts = new QLabel(this);
    m_totalReceipts->setFrameShape(QFrame::StyledPanel);
    m_totalReceipts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totalReceipts->setMinimumWidth(100);
    m_totalReceipts->setAccessibleName(QStringLiteral("Total Receipts"));
    auto* totalLabel = new QLabel(QStringLiteral("Total Receipts"), this);
    totalLabel->setBuddy(m_totalReceipts);

    m_new = new QPushButton(QStringLiteral("New Receipt"), this);
    m_view = new QPushButton(QStringLiteral("View Receipt"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Receipt"), this);
    m_generate = new QPushButton(QStringLiteral("Generate Receipt"), this);
    m_documents = new QPushButton(QStringLiteral("Documents"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_new, m_view, m_delete, m_generate, m_documents})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(totalLabel);
    buttons->addWidget(m_totalReceipts);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    ThreadContext& ctx = window.context();
    // IncomeCode is the row key, which is the recordId that FetchRecord and selectReceipt work
    // with; the loader lambda runs readReceipts for this matter on every load.
    m_list.InitRows(
        window, &Row::IncomeCode, [&ctx, jobCode](std::vector<Row>& rows) { return readReceipts(ctx, jobCode, rows); },
        {.list = m_table}, QStringLiteral("Receipts"), [](const Row& r) { return r.Note; });
    m_list.ALLOWGROUPING = false;
    m_list.AddRowColumn(1, QStringLiteral("IQ:IncomeCode"), QStringLiteral("Receipt"), QStringLiteral("@n08b"),
                        &Row::IncomeCode, 11);
    m_list.AddRowColumn(2, QStringLiteral("IQ:IncomeDate"), QStringLiteral("Date"), QStringLiteral("@d17b"),
                        &Row::IncomeDate, 13);
    m_list.AddRowColumn(3, QStringLiteral("LOC:ReceiptTotal"), QStringLiteral("Total"), QStringLiteral("@n$-17.2b"),
                        &Row::ReceiptTotal, 14);
    m_list.AddRowColumn(4, QStringLiteral("IQ:IncomeType"), QStringLiteral("Type"), QStringLiteral("@s20"),
                        &Row::IncomeType, 15);
    m_list.AddRowColumn(5, QStringLiteral("LOC:ReceiptAllocations"), QStringLiteral("Allocations"),
                        QStringLiteral("@s255"), &Row::ReceiptAllocations, 60);
    m_list.AddColumn(6, {.FIELDNAME = QStringLiteral("IQ:Note"), .FIELDDESC = QStringLiteral("Note"), .text = true});
    // The list's sum of the Total column is stored in m_sum, which listedTotal returns.
    m_list.AddSummaryColumn(QStringLiteral("LOC:ReceiptTotal"), SummaryColumn::Operation::Sum,
                            [this](const Decimal& d) { m_sum = d; });
    // After each load the label is refreshed from the matter record, and the buttons are refreshed
    // because the selection may have changed.
    connect(&m_list, &EditListClass::loadFinished, this, [this] {
        showReceived();
        updateButtons();
    });

    // Only a Completed insert reloads the list and tells the window; a cancelled form changes
    // nothing here.
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (UpdateReceipt(m_window.context(), Request::Insert, m_job, &m_window) == Response::Completed)
            changed();
    });
    // A view cannot alter receipts, so the list is reloaded but receiptsChanged is not emitted.
    connect(m_view, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedReceipt())
            UpdateReceipt(m_window.context(), Request::View, code, &m_window);
        reload();
    });
    // CanChangeJournalEntry is consulted before the delete request; a false answer stops before
    // UpdateReceipt asks its question.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const int32_t code = selectedReceipt();
        if (!code || !CanChangeJournalEntry(m_window.context(), JournalLink::Receipt, code))
            return;
        if (UpdateReceipt(m_window.context(), Request::Delete, code, &m_window) == Response::Completed)
            changed();
    });
    // Generate always opens the preview rather than printing directly.
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedReceipt())
            PrintReceipt(m_window.context(), code, true, &m_window);
    });
    // The button is enabled only while a row is selected and the user holds Letters Access, so the
    // selected receipt's code is passed on.
    connect(m_documents, &QPushButton::clicked, this, [this] {
        AppThreadManager().StartProcedureByName(QStringLiteral("LetterGeneratorWindow"),
                                                {QStringLiteral("Receipt"), QStringList(), selectedReceipt(),
                                                 QVariantList(), 0});
    });
    // Sets the buttons before the first load: with no row selected, only New can be enabled.
    updateButtons();
}

void MatterReceiptsTab::changed()
{
    // The list is reloaded before the signal is emitted, so the tab is already current when the
    // window reacts.
    reload();
    Q_EMIT receiptsChanged();
}

void MatterReceiptsTab::reload()
{
    m_list.Reset(true);
    m_list.finishLoading();
}

void MatterReceiptsTab::showReceived()
{
    std::optional<Matter> m;
    // When the read fails or the matter is missing, m stays empty and the label is blanked.
    if (Status s = m_window.context().file<Matter>().fetch(m, Matter::CodeKey, {m_job}); !s)
        showFileError(s);
    // The label shows the matter's stored ReceivedValue, not the listed sum kept in m_sum.
    m_totalReceipts->setText(m ? Picture(u"@n$-17.2").format(m->ReceivedValue).trimmed() : QString());
}

void MatterReceiptsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A zero-delay single shot defers the fit until the event loop runs again, once the shown
    // widget has its size.
    QTimer::singleShot(0, this, [this] { m_list.FitTextColumn(false); });
}

int32_t MatterReceiptsTab::selectedReceipt() const
{
    const Row* r = m_list.current();
    return r ? r->IncomeCode : 0;
}

bool MatterReceiptsTab::selectReceipt(int32_t receiptCode)
{
    return m_list.selectRecord(receiptCode);
}

void MatterReceiptsTab::updateButtons()
{
    // New depends only on the Create right; the other buttons also need a selected row.
    const bool row = selectedReceipt() != 0;
    m_new->setEnabled(allowed(Right::Create));
    m_view->setEnabled(row && allowed(Right::Access));
    m_delete->setEnabled(row && allowed(Right::Delete));
    m_generate->setEnabled(row && allowed(Right::Print));
    // Documents is governed by the Letters area, not ReceiveMoney.
    m_documents->setEnabled(row && (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0);
}

} // namespace zarn
