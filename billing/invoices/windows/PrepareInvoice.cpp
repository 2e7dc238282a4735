/*
 * The form that turns a matter's tagged items into one invoice. PrepareInvoice takes the record
 * ids from the tag queue, opens an InvoiceDraft through openInvoiceDraft, asks the GST-free
 * confirmation and runs PrepareInvoiceWindow; a saved invoice prints once the form returns. The
 * window's read-only table is always rebuilt from m_draft.rows, so sorting and moving change the
 * draft first and then refill. m_loadedOrder keeps the (RecordId, ItemType) order as loaded, and
 * any difference from it counts as an unsaved change. save copies the header fields into the
 * draft, checks the limits, calls saveInvoice and acts on the outcome, reloading the items when
 * asked.
 */
#include "billing/invoices/windows/PrepareInvoice.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "billing/invoices/windows/AllocateCreditsToInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/list/TagQueueClass.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Column indices of the items table; the header labels, resize modes and header-click sorting all
// rely on them, so they must keep the header labels' order.
enum Column { DateCol, TimeCol, TextCol, ChargeCol, GSTCol };

// Row amounts use the "@n$-17.2b" picture, while showTotals uses "@n$-17.2" without the trailing
// b.
QString moneyText(const Decimal& v)
{
    return Picture(u"@n$-17.2b").format(v).trimmed();
}

// Unlike a plain label, the text can be selected with the mouse, so totals can be copied.
QLabel* readOnlyValue(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(110);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Read afresh on each call, falling back to Decimal{1000, 2} when there is no system record.
Decimal taxRate(ThreadContext& ctx)
{
    const std::optional<System> s = practiceSystemRecord(ctx);
    return s ? s->TAXRATE : Decimal{1000, 2};
}

// Also read on each use, so every invoice-date change applies the current offset, or 0 without a
// system record.
int32_t dueDateOffset(ThreadContext& ctx)
{
    const std::optional<System> s = practiceSystemRecord(ctx);
    return s ? s->DUEDATEOFFSET : 0;
}

// Only each entry's RECORDID is kept, in the tag queue's order; an empty queue gives an empty
// vector.
std::vector<int32_t> taggedIds(TagQueueClass& tags)
{
    std::vector<int32_t> ids;
    for (const TagQueue& t : tags.entries())
        ids.push_back(t.RECORDID);
    return ids;
}

} // namespace

PrepareInvoiceWindow::PrepareInvoiceWindow(ThreadContext& ctx, InvoiceDraft draft, std::vector<int32_t> tagged,
                                           QWidget* parent)
    : AppFormManager(QStringLiteral("PrepareInvoice"), ctx, parent),
      m_draft(std::move(draft)),
      m_tagged(std::move(tagged))
{
    setWindowTitle(QStringLiteral("Prepare Invoice"));
    setSecurityArea(Area::Invoices, Right::Create);
    setHelpTopic(QStringLiteral("creatinganinvoice"));

    m_number = new QLineEdit(this);
    m_number->setMaxLength(8);
    m_date = new DateField(this);
    m_due = new DateField(this);
    auto* solicitor = new QLabel(m_draft.contact.ContactName.trimmed(), this);
    auto* matter = new QLabel(m_draft.matter.Matter.trimmed(), this);
    matter->setWordWrap(true);
    m_onCharge = new QCheckBox(QStringLiteral("On Charge Disbursement GST"), this);
    // The box only shows the matter's setting: it is disabled, and visible only for GST-free
    // matters.
    m_onCharge->setChecked(m_draft.matter.ONCHARGEDISBURSEMENTGST != 0);
    m_onCharge->setEnabled(false);
    m_onCharge->setVisible(m_draft.matter.GSTType == GST::Free);
    m_sortButton = new QPushButton(QStringLiteral("S&ort"), this);

    auto* head = new QGridLayout;
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    head->addWidget(label(QStringLiteral("Invoice No"), m_number), 0, 0);
    head->addWidget(m_number, 0, 1);
    head->addWidget(label(QStringLiteral("Invoice Date"), m_date->edit()), 1, 0);
    head->addWidget(m_date, 1, 1);
    head->addWidget(label(QStringLiteral("Due Date"), m_due->edit()), 2, 0);
    head->addWidget(m_due, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("Solicitor"), this), 0, 2);
    head->addWidget(solicitor, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("Matter"), this), 1, 2);
    // The matter name spans the second and third rows, giving a wrapped name room beside the date
    // fields.
    head->addWidget(matter, 1, 3, 2, 1, Qt::AlignTop);
    head->setColumnStretch(3, 1);

    m_list = new QTableWidget(0, 5, this);
    m_list->setAccessibleName(QStringLiteral("Invoice items"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Text"),
                                       QStringLiteral("Charge"), QStringLiteral("GST")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    // Only the text column stretches; charge and GST fit their contents, and the date and time
    // columns keep the default sizing.
    m_list->horizontalHeader()->setSectionResizeMode(TextCol, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(ChargeCol, QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionResizeMode(GSTCol, QHeaderView::ResizeToContents);
    // A custom context menu lets a right-click on the list open the same sort menu as the Sort
    // button.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_comment = new QPlainTextEdit(this);
    m_comment->setMaximumHeight(70);
    m_exTotal = readOnlyValue(this);
    m_gst = readOnlyValue(this);
    m_total = readOnlyValue(this);
    auto* totals = new QFormLayout;
    totals->addRow(QStringLiteral("Excl. Total"), m_exTotal);
    totals->addRow(QStringLiteral("GST"), m_gst);
    totals->addRow(QStringLiteral("Incl. Total"), m_total);
    auto* bottom = new QHBoxLayout;
    auto* commentBox = new QVBoxLayout;
    commentBox->addWidget(label(QStringLiteral("Comment"), m_comment));
    commentBox->addWidget(m_comment);
    bottom->addLayout(commentBox, 1);
    bottom->addLayout(totals);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_onCharge);
    listRow->addStretch();
    listRow->addWidget(m_sortButton);
    layout->addLayout(listRow);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    QPushButton* cancel = nullptr;
    QPushButton* saveButton = addSaveCancelRow(layout, &cancel);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    resize(820, 560);

    m_number->setText(Picture(u"@n08").format(int64_t(m_draft.invoice.InvoiceCode)));
    m_date->setDate(m_draft.invoice.InvoiceDate);
    m_due->setDate(m_draft.invoice.DueDate);
    m_comment->setPlainText(m_draft.invoice.Comment);
    // The order is captured before any sort, as the baseline fieldsChanged compares with.
    m_loadedOrder = itemOrder();
    fillList();
    showTotals();
    // selectRow ignores row 0 when the list is empty.
    selectRow(0);

    connect(m_number, &QLineEdit::editingFinished, this, [this] {
        // Non-numeric text parses to 0 and is refused too; the warning refocuses the field but
        // leaves its text, so save still sees what was typed.
        if (m_number->text().trimmed().toLongLong() < 1) {
            showMessage(QStringLiteral("Invoice Number"), QStringLiteral("The invoice number must be more than 0"),
                        Icon::Exclamation);
            m_number->setFocus();
        }
    });
    // A new invoice date moves the due date; a date picked for the due date stays.
    const auto dateChanged = [this] {
        const int32_t d = m_date->date();
        if (d != 0)
            m_due->setDate(d + dueDateOffset(context()));
    };
    connect(m_date->edit(), &QLineEdit::editingFinished, this, dateChanged);
    connect(m_sortButton, &QPushButton::clicked, this,
            [this] { showSortMenu(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height()))); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showSortMenu(m_list->viewport()->mapToGlobal(at)); });
    // Each sort rebuilds the list and selects its first row; the time column falls to default and
    // does not sort.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        switch (column) {
        case DateCol: sortBy(InvoiceSort::Date); break;
        case TextCol: sortBy(InvoiceSort::Text); break;
        case ChargeCol: sortBy(InvoiceSort::Amount); break;
        case GSTCol: sortBy(InvoiceSort::GST); break;
        default: break;
        }
    });
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_D), [this] { sortBy(InvoiceSort::Date); }},
        {QKeySequence(Qt::CTRL | Qt::Key_T), [this] { sortBy(InvoiceSort::Text); }},
        {QKeySequence(Qt::CTRL | Qt::Key_C), [this] { sortBy(InvoiceSort::Amount); }},
        {QKeySequence(Qt::CTRL | Qt::Key_G), [this] { sortBy(InvoiceSort::GST); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { moveSelected(-1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { moveSelected(1); }},
    };
    // The shortcuts belong to the list alone (WidgetShortcut), so Ctrl+C and the others keep their
    // usual meaning in the number, date and comment fields.
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QShortcut(key, m_list);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
    offerCopyPastePopup(this);
}

Level PrepareInvoiceWindow::Init()
{
    // Only forwards to the base class.
    return AppFormManager::Init();
}

// Each row is identified by its record id together with its item type.
PrepareInvoiceWindow::ItemOrder PrepareInvoiceWindow::itemOrder() const
{
    ItemOrder order;
    order.reserve(m_draft.rows.size());
    for (const InvoiceItemRow& r : m_draft.rows)
        order.emplace_back(r.RecordId, r.ItemType);
    return order;
}

bool PrepareInvoiceWindow::fieldsChanged() const
{
    // Reordering alone marks the form as changed, and sorting back to the loaded order makes it
    // unchanged again.
    return AppFormManager::fieldsChanged() || itemOrder() != m_loadedOrder;
}

void PrepareInvoiceWindow::fillList()
{
    // setRowCount grows or trims the table, then every cell is replaced from the draft; a zero
    // time shows blank, and headings show their text in bold.
    m_list->setRowCount(int(m_draft.rows.size()));
    for (int i = 0; i < int(m_draft.rows.size()); ++i) {
        const InvoiceItemRow& r = m_draft.rows[i];
        const auto cell = [this, i](int col, const QString& text, Qt::Alignment align = Qt::AlignLeft) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(align | Qt::AlignVCenter);
            m_list->setItem(i, col, item);
            return item;
        };
        cell(DateCol, Picture(u"@d17b").format(int64_t(r.Date)).trimmed());
        cell(TimeCol, r.Time ? Picture(u"@t7").format(int64_t(r.Time)).trimmed() : QString());
        QTableWidgetItem* text = cell(TextCol, r.Text.simplified());
        if (r.isHeading()) {
            QFont f = text->font();
            f.setBold(true);
            text->setFont(f);
        }
        cell(ChargeCol, moneyText(r.Charge), Qt::AlignRight);
        cell(GSTCol, moneyText(r.GST), Qt::AlignRight);
    }
}

// The totals come from the draft's invoice, not from summing the table's rows.
void PrepareInvoiceWindow::showTotals()
{
    const Invoice& inv = m_draft.invoice;
    m_exTotal->setText(Picture(u"@n$-17.2").format(inv.InvoiceTotal).trimmed());
    m_gst->setText(Picture(u"@n$-17.2").format(inv.GST).trimmed());
    m_total->setText(Picture(u"@n$-17.2").format(inv.InvoiceTotal + inv.GST).trimmed());
}

void PrepareInvoiceWindow::selectRow(int row)
{
    // An out-of-range row, such as 0 on an empty list, is ignored.
    if (row >= 0 && row < m_list->rowCount())
        m_list->selectRow(row);
}

int PrepareInvoiceWindow::selectedRow() const
{
    // Answers -1 when there is no current row.
    return m_list->currentRow();
}

void PrepareInvoiceWindow::sortBy(InvoiceSort by)
{
    sortInvoiceItems(m_draft.rows, by);
    fillList();
    selectRow(0);
}

void PrepareInvoiceWindow::moveSelected(int delta)
{
    // moveInvoiceItem answers the row's new index, or nothing, in which case the table is left as
    // it is.
    if (const std::optional<int> now = moveInvoiceItem(m_draft.rows, selectedRow(), delta)) {
        fillList();
        selectRow(*now);
    }
}

void PrepareInvoiceWindow::showSortMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Sort by Date\tCtrl-D"), this, [this] { sortBy(InvoiceSort::Date); });
    menu.addAction(QStringLiteral("Sort by Text\tCtrl-T"), this, [this] { sortBy(InvoiceSort::Text); });
    menu.addAction(QStringLiteral("Sort by Amount\tCtrl-C"), this, [this] { sortBy(InvoiceSort::Amount); });
    menu.addAction(QStringLiteral("Sort by GST\tCtrl-G"), this, [this] { sortBy(InvoiceSort::GST); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Move Item Up\tCtrl-Up"), this, [this] { moveSelected(-1); });
    menu.addAction(QStringLiteral("Move Item Down\tCtrl-Down"), this, [this] { moveSelected(1); });
    menu.exec(at);
}

void PrepareInvoiceWindow::takeScreenValues()
{
    m_draft.invoice.InvoiceCode = int32_t(m_number->text().trimmed().toLongLong());
    m_draft.invoice.InvoiceDate = m_date->date();
    m_draft.invoice.DueDate = m_due->date();
    m_draft.invoice.Comment = m_comment->toPlainText();
}

void PrepareInvoiceWindow::reloadItems()
{
    // The order the user arranged survives the reload; what counts as
    // changed is still measured against the order the items load in.
    std::vector<InvoiceItemRow> asLoaded;
    // A failed reload sets m_reloadDue and changes nothing on screen, so the next Save tries the
    // reload again instead of saving.
    m_reloadDue = !reloadInvoiceItems(context(), m_tagged, m_draft, &asLoaded);
    if (m_reloadDue)
        return;
    m_loadedOrder.clear();
    for (const InvoiceItemRow& r : asLoaded)
        m_loadedOrder.emplace_back(r.RecordId, r.ItemType);
    // The draft's matter may be reread, so its on-charge flag and GST type are shown again.
    m_onCharge->setChecked(m_draft.matter.ONCHARGEDISBURSEMENTGST != 0);
    m_onCharge->setVisible(m_draft.matter.GSTType == GST::Free);
    fillList();
    showTotals();
    selectRow(0);
}

void PrepareInvoiceWindow::save()
{
    // Rows a failed reload left as they were shown are never saved: they are
    // loaded again first, and the user saves what is listed then.
    if (m_reloadDue) {
        reloadItems();
        return;
    }
    // Header fields are copied first so the checks and saveInvoice see the number, dates and
    // comment as shown; declining the limits confirmation leaves the form open.
    takeScreenValues();
    if (!confirmInvoiceLimits(m_draft.matter, m_draft.invoice.InvoiceTotal, m_draft.invoice.GST, taxRate(context())))
        return;
    const InvoiceSaveResult r = saveInvoice(context(), m_draft);
    using Outcome = InvoiceSaveResult::Outcome;
    // Saved allocates credits and completes; FixNumber focuses and selects the number so typing
    // replaces it; Reload refreshes the rows and leaves the user to save again; StayOpen changes
    // nothing.
    switch (r.outcome) {
    case Outcome::Saved:
        m_saved = r.invoiceCode;
        AllocateCreditsToInvoice(context(), m_saved, 0);
        TakeCompleted();
        return;
    case Outcome::FixNumber:
        m_number->setFocus();
        m_number->selectAll();
        return;
    case Outcome::Reload: reloadItems(); return;
    case Outcome::Close: CloseCancelled(); return;
    case Outcome::StayOpen: return;
    }
}

void PrepareInvoice(ThreadContext& ctx, qint32 jobCode, TagQueueClass& tags, QWidget* parent)
{
    // Set first so every early return reports a cancelled request.
    ctx.GlobalResponse = Response::Cancelled;
    if ((GlobalSecurity().GetPermissions(Area::Invoices) & Right::Create) == 0) {
        GlobalSecurity().AccessDenied();
        return;
    }
    const std::vector<int32_t> tagged = taggedIds(tags);
    InvoiceDraft draft;
    if (!openInvoiceDraft(ctx, jobCode, tagged, draft))
        return;
    if (!confirmGSTFreeInvoice(draft.matter))
        return;
    ctx.GlobalRequest = Request::Insert;
    PrepareInvoiceWindow form(ctx, std::move(draft), tagged, parent);
    const Response response = form.Run();
    const int32_t saved = form.savedInvoice();
    // While PrintInvoice runs, GlobalResponse holds the form's own response; it is then replaced,
    // so the final value depends only on whether an invoice was saved.
    ctx.GlobalResponse = response;
    if (saved != 0)
        PrintInvoice(ctx, saved, true, nullptr, QString(), parent);
    ctx.GlobalResponse = saved != 0 ? Response::Completed : Response::Cancelled;
}

// For callers without a context: a fresh ThreadContext, with the form parented on the active
// window, which may be null.
void PrepareInvoice(qint32 jobCode, TagQueueClass& tags)
{
    ThreadContext ctx;
    PrepareInvoice(ctx, jobCode, tags, QApplication::activeWindow());
}

} // namespace zarn
