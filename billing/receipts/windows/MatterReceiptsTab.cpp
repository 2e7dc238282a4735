#include "billing/receipts/windows/MatterReceiptsTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "billing/pricing/ReceiptAllocations.h"
#include "billing/receipts/Receipts.h"
#include "billing/receipts/windows/PrintReceipt.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

enum Column { ReceiptCol, DateCol, TotalCol, TypeCol, AllocationsCol, NoteCol, kColumns };

bool allowed(int32_t bit)
{
    return (GlobalSecurity().GetPermissions(Area::ReceiveMoney) & bit) != 0;
}

} // namespace

MatterReceiptsTab::MatterReceiptsTab(ThreadContext& ctx, int32_t jobCode, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_job(jobCode)
{
    m_list = new QTableWidget(0, kColumns, this);
    m_list->setAccessibleName(QStringLiteral("Receipts"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Receipt"), QStringLiteral("Date"), QStringLiteral("Total"),
                                       QStringLiteral("Type"), QStringLiteral("Allocations"), QStringLiteral("Note")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);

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
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, [this] {
        if (UpdateReceipt(m_ctx, Request::Insert, m_job, window()) == Response::Completed)
            changed();
    });
    connect(m_view, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedReceipt())
            UpdateReceipt(m_ctx, Request::View, code, window());
        reload();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const int32_t code = selectedReceipt();
        if (!code || !CanChangeJournalEntry(m_ctx, JournalLink::Receipt, code))
            return;
        if (UpdateReceipt(m_ctx, Request::Delete, code, window()) == Response::Completed)
            changed();
    });
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedReceipt())
            PrintReceipt(m_ctx, code, true, window());
    });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        AppThreadManager().StartProcedureByName(QStringLiteral("LetterGeneratorWindow"),
                                                {QStringLiteral("Receipt"), QStringList(), selectedReceipt(),
                                                 QVariantList(), 0});
    });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_view->isEnabled())
            m_view->click();
    });
    reload();
}

void MatterReceiptsTab::changed()
{
    reload();
    Q_EMIT receiptsChanged();
}

void MatterReceiptsTab::reload()
{
    const int32_t keep = selectedReceipt();
    m_sum = Decimal{0, 2};
    const std::optional<std::vector<MatterReceiptRow>> rows = matterReceipts(m_ctx, m_job);
    if (!rows)
        showMessage(QStringLiteral("Receipts and Credits"),
                    QStringLiteral("The receipts of this matter could not be read."), Icon::Exclamation);
    const std::vector<MatterReceiptRow> none;
    const std::vector<MatterReceiptRow>& list = rows ? *rows : none;
    m_list->setUpdatesEnabled(false);
    m_list->setRowCount(int(list.size()));
    const PictureContext pictures;
    for (int i = 0; i < int(list.size()); ++i) {
        const MatterReceiptRow& r = list[size_t(i)];
        const QString texts[kColumns] =
            {Picture(u"@n08b").format(int64_t(r.income.IncomeCode)),
             Picture(u"@d17b").format(int64_t(r.income.IncomeDate)).trimmed(),
             Picture(u"@n$-17.2b").format(r.total).trimmed(),
             r.income.IncomeType,
             ReceiptAllocations(m_ctx, QString::number(r.income.IncomeCode), pictures).trimmed(),
             r.income.Note.simplified()};
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment((c == TotalCol ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (c == ReceiptCol)
                item->setData(Qt::UserRole, r.income.IncomeCode);
            m_list->setItem(i, c, item);
        }
        m_sum += r.total;
    }
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setUpdatesEnabled(true);
    std::optional<Matter> m;
    if (Status s = m_ctx.file<Matter>().fetch(m, Matter::CodeKey, {m_job}); !s)
        showFileError(s);
    m_totalReceipts->setText(m ? Picture(u"@n$-17.2").format(m->ReceivedValue).trimmed() : QString());
    if (!keep || !selectReceipt(keep))
        if (m_list->rowCount() > 0)
            m_list->selectRow(0);
    updateButtons();
}

int32_t MatterReceiptsTab::selectedReceipt() const
{
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->item(row, ReceiptCol) || m_list->selectedItems().isEmpty())
        return 0;
    return m_list->item(row, ReceiptCol)->data(Qt::UserRole).toInt();
}

bool MatterReceiptsTab::selectReceipt(int32_t receiptCode)
{
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->item(r, ReceiptCol)->data(Qt::UserRole).toInt() == receiptCode) {
            m_list->selectRow(r);
            return true;
        }
    return false;
}

void MatterReceiptsTab::updateButtons()
{
    const bool row = selectedReceipt() != 0;
    m_new->setEnabled(allowed(Right::Create));
    m_view->setEnabled(row && allowed(Right::Access));
    m_delete->setEnabled(row && allowed(Right::Delete));
    m_generate->setEnabled(row && allowed(Right::Print));
    m_documents->setEnabled(row && (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0);
}

} // namespace zarn
