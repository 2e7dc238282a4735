/*
 * Implements the receipt form and the UpdateReceipt entry point. For a new receipt the form edits
 * a ReceiptDraft: each change of amount, applied value, Clear Allocations, Auto Allocate or the
 * firm/matter choice reruns the allocation or GST calculation and redraws the list and totals.
 * Save copies the fields into the draft, calls saveReceipt and acts on its outcome. View mode
 * shows an existing receipt read-only, with its allocation rows. UpdateReceipt checks the
 * ReceiveMoney right for insert, view or delete, sets ctx.GlobalRequest while a form runs and
 * restores it afterwards, and leaves the result in ctx.GlobalResponse.
 */
#include "billing/receipts/windows/UpdateReceipt.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "billing/receipts/windows/PrintReceipt.h"
#include "dictionary/tables/Contact.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/NameChoices.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/PostingQueue.h"
#include "matters/ContactSelection.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The column order must match the header labels and the per-row texts array in showList; kColumns
// is the count, 5.
enum Column { InvoiceCol, TotalCol, RemainingCol, AppliedCol, MatterCol, kColumns };

QString money(const Decimal& v)
{
    return Picture(u"@n$-17.2").format(v).trimmed();
}

QLabel* readOnlyValue(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(110);
    return l;
}

// Radio-button text treats '&' as a mnemonic marker, so "A & B" becomes "A && B" in order to
// display a literal ampersand.
QString doubledAmpersands(QString s)
{
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A receipt whose type is not in this list gets its type added to the combo in build.
const QStringList kIncomeTypes{QStringLiteral("Cash"),        QStringLiteral("Cheque"),
                               QStringLiteral("Credit Card"), QStringLiteral("Direct Deposit"),
                               QStringLiteral("Money Order"), QStringLiteral("Transfer"),
                               QStringLiteral("Other")};

} // namespace

UpdateReceiptWindow::UpdateReceiptWindow(ThreadContext& ctx, ReceiptDraft draft, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateReceipt"), ctx, parent), m_draft(std::move(draft))
{
    build(false);
}

// View mode shows the total received, Amount plus GST.
UpdateReceiptWindow::UpdateReceiptWindow(ThreadContext& ctx, const Income& receipt, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateReceipt"), ctx, parent), m_view(true)
{
    m_draft.income = receipt;
    m_draft.amountReceived = receipt.Amount + receipt.GST;
    std::optional<Contact> firm;
    // If the firm cannot be read, the draft keeps a default Contact and the form still opens.
    if (Status s = ctx.file<Contact>().fetch(firm, Contact::CodeKey, {receipt.FirmCode}); !s)
        showFileError(s);
    else if (!firm)
        showMessage({}, QStringLiteral("Couldn't locate firm ") + QString::number(receipt.FirmCode));
    if (firm)
        m_draft.firm = *firm;
    // LoadReceiptAllocations receives the firm name through a pointer and may replace it; the
    // result is written back into the draft before build displays it.
    QString firmName = m_draft.firm.ContactName;
    m_draft.entries = LoadReceiptAllocations(ctx, receipt, &firmName);
    m_draft.firm.ContactName = firmName;
    build(true);
}

void UpdateReceiptWindow::build(bool view)
{
    setWindowTitle(QStringLiteral("Receipt"));
    setHelpTopic(QStringLiteral("addingamatterreceipt.htm"));

    m_firmName = new QLabel(m_draft.firm.ContactName.trimmed(), this);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(8);
    m_date = new DateField(this);
    m_amount = new MoneyField(QStringLiteral("@n$17.2"), this);
    m_exGST = readOnlyValue(this);
    m_gst = readOnlyValue(this);
    m_type = new QComboBox(this);
    m_type->addItems(kIncomeTypes);
    m_payor = new QComboBox(this);
    m_payor->setEditable(true);
    m_payor->setInsertPolicy(QComboBox::NoInsert);
    m_bank = new QLabel(this);
    m_bank->setFrameShape(QFrame::StyledPanel);
    m_bank->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_selectAccount = new QPushButton(QStringLiteral("..."), this);
    m_selectAccount->setMaximumWidth(40);
    m_selectAccount->setAccessibleName(QStringLiteral("Select Account"));
    m_note = new QPlainTextEdit(this);
    m_note->setMaximumHeight(60);
    m_firm = new QRadioButton(QStringLiteral("Show all invoices for firm :"), this);
    m_matter = new QRadioButton(QStringLiteral("Show only invoices for matter :"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_firm, 1);
    group->addButton(m_matter, 2);
    m_unallocatedPrompt = new QLabel(QStringLiteral("Unallocated"), this);
    m_unallocated = readOnlyValue(this);
    m_clear = new QPushButton(QStringLiteral("Clear Allocations"), this);
    m_auto = new QPushButton(QStringLiteral("Auto Allocate"), this);
    m_listCaption =
        new QLabel(view ? QStringLiteral("Invoices allocated to") : QStringLiteral("Invoices to allocate against"),
                   this);
    m_list = new QTableWidget(0, kColumns, this);
    m_list->setAccessibleName(QStringLiteral("Invoices"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Invoice"), QStringLiteral("Total"), QStringLiteral("Remaining"),
                                       QStringLiteral("Applied"), QStringLiteral("Matter")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setMinimumHeight(160);
    m_list->horizontalHeader()->setSectionResizeMode(MatterCol, QHeaderView::Stretch);
    m_listCaption->setBuddy(m_list);
    m_applied = new MoneyField(QStringLiteral("@n$17.2"), this);

    auto* grid = new QGridLayout;
    // The label's buddy is the field unless one is given; the date field passes its inner edit.
    const auto place = [this, grid](const QString& text, QWidget* field, int row, int column,
                                    QWidget* buddy = nullptr) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy ? buddy : field);
        grid->addWidget(l, row, column);
        grid->addWidget(field, row, column + 1);
    };
    place(QStringLiteral("Firm"), m_firmName, 0, 0);
    place(QStringLiteral("Receipt Code"), m_number, 1, 0);
    place(QStringLiteral("Date Received"), m_date, 1, 2, m_date->edit());
    place(QStringLiteral("Amount Received"), m_amount, 2, 0);
    place(QStringLiteral("Income Type:"), m_type, 2, 2);
    place(QStringLiteral("Amount Ex-GST"), m_exGST, 3, 0);
    place(QStringLiteral("GST"), m_gst, 3, 2);
    place(QStringLiteral("Payor:"), m_payor, 4, 0);
    auto* bankRow = new QHBoxLayout;
    bankRow->addWidget(m_bank, 1);
    bankRow->addWidget(m_selectAccount);
    auto* bankLabel = new QLabel(QStringLiteral("Bank Account"), this);
    bankLabel->setBuddy(m_selectAccount);
    grid->addWidget(bankLabel, 4, 2);
    grid->addLayout(bankRow, 4, 3);
    auto* noteLabel = new QLabel(QStringLiteral("Note"), this);
    noteLabel->setBuddy(m_note);
    grid->addWidget(noteLabel, 5, 0, Qt::AlignTop);
    grid->addWidget(m_note, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* options = new QHBoxLayout;
    options->addWidget(m_firm);
    options->addWidget(m_matter);
    options->addStretch();
    options->addWidget(m_unallocatedPrompt);
    options->addWidget(m_unallocated);

    auto* allocation = new QHBoxLayout;
    auto* prompt =
        new QLabel(QStringLiteral("Enter the amount to allocate to the selected invoice and press tab"), this);
    prompt->setBuddy(m_applied);
    allocation->addWidget(prompt);
    allocation->addWidget(m_applied);
    allocation->addStretch();
    allocation->addWidget(m_clear);
    allocation->addWidget(m_auto);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addWidget(m_listCaption);
    layout->addWidget(m_list, 1);
    layout->addLayout(allocation);
    QPushButton* cancel = nullptr;
    m_save = addSaveCancelRow(layout, &cancel);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    resize(760, 600);

    m_number->setText(Picture(u"@n08").format(int64_t(m_draft.income.IncomeCode)));
    m_date->setDate(m_draft.income.IncomeDate);
    m_amount->setValue(m_draft.amountReceived);
    // An income type not in the standard list is appended so that setCurrentText can select it.
    if (m_type->findText(m_draft.income.IncomeType) < 0)
        m_type->addItem(m_draft.income.IncomeType);
    m_type->setCurrentText(m_draft.income.IncomeType);
    m_note->setPlainText(m_draft.income.Note);
    showBankAccount();

    // View mode hides the editing controls, renames Cancel to Close and returns before any handler
    // is connected, so nothing in it can change the draft.
    if (view) {
        setSecurityArea(Area::ReceiveMoney, Right::Access);
        m_payor->addItem(m_draft.income.Payee);
        m_number->setReadOnly(true);
        m_date->setReadOnly(true);
        m_amount->setReadOnly(true);
        m_payor->setEnabled(false);
        m_note->setReadOnly(true);
        m_type->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{m_selectAccount, m_firm, m_matter, m_applied, m_save, m_clear,
                                                          m_auto, m_unallocated, m_unallocatedPrompt, prompt})
            w->hide();
        cancel->setText(QStringLiteral("Close"));
        showList();
        showAmounts();
        return;
    }
    // Edit mode alone gets the matter-only option checked, the payor choices and the change
    // handlers.
    setSecurityArea(Area::ReceiveMoney, Right::Create);
    showFirm();
    // The matter radio initially reads "Show only invoices for matter :" and gets the matter's
    // short name appended once, here.
    m_matter->setText(m_matter->text() + QLatin1Char(' ') + doubledAmpersands(m_draft.matter.ShortName.trimmed()));
    m_matter->setChecked(true);
    QStringList payors;
    // A failed read of contact names is shown, and the form opens with whatever list was read.
    if (Status s = readContactNames(context(), false, payors); !s)
        showFileError(s);
    setNameChoices(m_payor, payors);
    m_payor->setCurrentText(QString());
    showList();
    showAmounts();

    connect(m_amount, &QLineEdit::editingFinished, this, [this] { amountAccepted(); });
    connect(m_number, &QLineEdit::editingFinished, this, [this] { numberAccepted(); });
    connect(m_applied, &QLineEdit::editingFinished, this, [this] { appliedAccepted(); });
    connect(m_firm, &QRadioButton::clicked, this, [this] { showWhatChanged(1); });
    connect(m_matter, &QRadioButton::clicked, this, [this] { showWhatChanged(2); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearAllocations(); });
    connect(m_auto, &QPushButton::clicked, this, [this] { autoAllocate(); });
    connect(m_selectAccount, &QPushButton::clicked, this, [this] { chooseAccount(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { rowSelected(); });
    offerCopyPastePopup(this);
}

void UpdateReceiptWindow::showFirm()
{
    m_firmName->setText(m_draft.firm.ContactName.trimmed());
    m_firm->setText(QStringLiteral("Show all invoices for firm : ")
                    + doubledAmpersands(m_draft.firm.ContactName.trimmed()));
}

void UpdateReceiptWindow::showList()
{
    // currentRow is -1 when nothing is selected, so keep falls back to row 0.
    const int keep = std::max(0, m_list->currentRow());
    // Every item is rebuilt on each call, so the table always mirrors m_draft.entries.
    m_list->setRowCount(int(m_draft.entries.size()));
    for (int i = 0; i < int(m_draft.entries.size()); ++i) {
        const ReceiptAllocationEntry& e = m_draft.entries[i];
        const QString texts[kColumns] = {e.InvoiceCodeStr, money(e.TotalAmount), money(e.AmountRemaining),
                                         money(e.AmountApplied), e.Matter};
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment((c >= TotalCol && c <= AppliedCol ? Qt::AlignRight : Qt::AlignLeft)
                                   | Qt::AlignVCenter);
            m_list->setItem(i, c, item);
        }
    }
    // Every column except Matter is fitted to its contents; Matter stretches into the remaining
    // width.
    for (int c = InvoiceCol; c < MatterCol; ++c)
        m_list->resizeColumnToContents(c);
    const bool any = !m_draft.entries.empty();
    // In view mode the list is never disabled, so allocation rows can still be browsed.
    if (!m_view) {
        m_list->setEnabled(any);
        m_applied->setEnabled(any);
    }
    if (any) {
        // Signals are blocked so that reselecting the row does not run rowSelected, which could
        // move focus into the applied field.
        QSignalBlocker block(m_list);
        // The kept row is clamped to the new count: with keep 4 and 3 entries, row 2 is selected.
        m_list->selectRow(std::min(keep, m_list->rowCount() - 1));
        m_applied->setValue(m_draft.entries[size_t(m_list->currentRow())].AmountApplied);
    }
}

void UpdateReceiptWindow::showAmounts()
{
    // Amount and GST are the split that CalculateReceiptGST worked out.
    m_exGST->setText(money(m_draft.income.Amount));
    m_gst->setText(money(m_draft.income.GST));
    m_unallocated->setText(money(m_draft.unallocated));
}

void UpdateReceiptWindow::showBankAccount()
{
    QString description;
    GetAccountDescription(context(), m_draft.income.BankAccountCode, nullptr, nullptr, &description);
    m_bank->setText(description);
}

void UpdateReceiptWindow::chooseAccount()
{
    ThreadManagerClass& tm = AppThreadManager();
    // The property is cleared first so that an earlier choice cannot be taken again when the
    // selector sets none.
    setProperty("AccountCode", QVariant());
    if (tm.StartProcedureByName(QStringLiteral("SelectAccount"),
                                {QVariant::fromValue<QObject*>(this), 32, m_draft.income.BankAccountCode})
        != StartResult::Opened)
        return;
    // Only a positive code replaces the bank account; otherwise the current one stays.
    if (const int code = property("AccountCode").toInt(); code > 0) {
        m_draft.income.BankAccountCode = code;
        showBankAccount();
    }
}

void UpdateReceiptWindow::rowSelected()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_draft.entries.size()))
        return;
    m_applied->setValue(m_draft.entries[size_t(row)].AmountApplied);
    // Focus moves to the applied field only when the user picked the row in the list, not when the
    // selection changed in code.
    if (m_list->hasFocus()) {
        m_applied->setFocus();
        m_applied->selectAll();
    }
}

void UpdateReceiptWindow::amountAccepted()
{
    // A new amount reruns Auto Allocate, which replaces any allocations entered by hand.
    m_draft.amountReceived = m_amount->value();
    autoAllocate();
}

bool UpdateReceiptWindow::numberAccepted()
{
    // Text that does not parse gives 0 from toLongLong and is refused like a zero or negative
    // number.
    if (m_number->text().trimmed().toLongLong() <= 0) {
        showMessage(QStringLiteral("Receipt Number"), QStringLiteral("The receipt number must be more than 0"),
                    Icon::Exclamation);
        m_number->setFocus();
        return false;
    }
    return true;
}

void UpdateReceiptWindow::appliedAccepted()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_draft.entries.size()))
        return;
    ReceiptAllocationEntry& e = m_draft.entries[size_t(row)];
    Decimal v = m_applied->value();
    // A negative amount is treated as 0, which removes the allocation instead of refusing it.
    if (v.sign() < 0)
        v = Decimal{0, 2};
    // An amount above what remains is refused and the field is restored: with 100.00 remaining and
    // 150.00 typed, the message appears and the previous applied value returns.
    if (v > e.AmountRemaining) {
        showMessage(QStringLiteral("Advanced Allocation"), kOverAllocate, Icon::Stop);
        m_applied->setValue(e.AmountApplied);
        return;
    }
    e.AmountApplied = v;
    CalculateReceiptGST(context(), m_draft);
    showList();
    showAmounts();
}

void UpdateReceiptWindow::showWhatChanged(uint8_t showWhat)
{
    // The new choice (1 firm, 2 matter) is stored before the list is reloaded, since
    // LoadAllocationList reads showWhat from the draft.
    m_draft.showWhat = showWhat;
    LoadAllocationList(context(), m_draft);
    CalculateReceiptGST(context(), m_draft);
    showList();
    showAmounts();
}

void UpdateReceiptWindow::clearAllocations()
{
    // Every applied amount is zeroed, then the GST split is recalculated for the unallocated
    // receipt.
    for (ReceiptAllocationEntry& e : m_draft.entries)
        e.AmountApplied = Decimal{0, 2};
    CalculateReceiptGST(context(), m_draft);
    showList();
    showAmounts();
}

void UpdateReceiptWindow::autoAllocate()
{
    // The amount is read from the field again, because the Auto Allocate button can be pressed
    // without editingFinished having fired.
    m_draft.amountReceived = m_amount->value();
    AutoAllocate(m_draft);
    CalculateReceiptGST(context(), m_draft);
    showList();
    showAmounts();
}

void UpdateReceiptWindow::takeScreenValues()
{
    // An unparsable number becomes 0 here; the value is narrowed to 32 bits.
    m_draft.income.IncomeCode = int32_t(m_number->text().trimmed().toLongLong());
    m_draft.income.IncomeDate = m_date->date();
    m_draft.amountReceived = m_amount->value();
    m_draft.income.IncomeType = m_type->currentText();
    // The payor is trimmed and capped at 255 characters, and the note is capped at 10000.
    m_draft.income.Payee = m_payor->currentText().trimmed().left(255);
    m_draft.income.Note = m_note->toPlainText().left(10000);
}

void UpdateReceiptWindow::save()
{
    // A view never saves; its Save button is hidden as well.
    if (m_view)
        return;
    takeScreenValues();
    const ReceiptSaveResult r = saveReceipt(context(), m_draft);
    using Outcome = ReceiptSaveResult::Outcome;
    switch (r.outcome) {
    case Outcome::Saved:
        // m_saved is what savedReceipt reports to UpdateReceipt once Run returns.
        m_saved = r.receiptCode;
        TakeCompleted();
        break;
    case Outcome::FixNumber: m_number->setFocus(); break;
    // The draft's list has already been reloaded by saveReceipt; only the display is refreshed.
    case Outcome::Reload:
        showList();
        showAmounts();
        break;
    case Outcome::StayOpen: showAmounts(); break;
    case Outcome::FirmChanged:
        showFirm();
        showList();
        showAmounts();
        break;
    }
}

Response UpdateReceipt(ThreadContext& ctx, Request request, qint32 code, QWidget* parent)
{
    // GlobalResponse is set to Cancelled first, so every early return leaves it Cancelled.
    ctx.GlobalResponse = Response::Cancelled;
    const auto refused = [] {
        GlobalSecurity().AccessDenied();
        return Response::Cancelled;
    };
    const int32_t rights = GlobalSecurity().GetPermissions(Area::ReceiveMoney);
    // The caller's request is saved and restored around each Run, so a form opened from another
    // form does not leave its own request behind.
    const Request was = ctx.GlobalRequest;
    Response response = Response::Cancelled;
    switch (request) {
    case Request::Insert: {
        if ((rights & Right::Create) == 0)
            return refused();
        ReceiptDraft d;
        // openReceiptDraft has already reported why it refused.
        if (!openReceiptDraft(ctx, code, d))
            return Response::Cancelled;
        ctx.GlobalRequest = Request::Insert;
        UpdateReceiptWindow form(ctx, std::move(d), parent);
        form.Run();
        ctx.GlobalRequest = was;
        // A nonzero saved code is the only way an insert counts as Completed; the user is then
        // offered a preview of the receipt, with Yes as the default.
        if (const int32_t saved = form.savedReceipt()) {
            response = Response::Completed;
            if (askYesNo(QStringLiteral("Generate Receipt"),
                         QStringLiteral("Do you want to generate a copy of the receipt?"), Icon::Question, Button::Yes))
                PrintReceipt(ctx, saved, true, parent);
        }
        break;
    }
    case Request::View: {
        if ((rights & Right::Access) == 0)
            return refused();
        auto& incomes = ctx.file<Income>();
        std::optional<Income> inc;
        const Status read = incomes.fetch(inc, Income::IncomeKey, {code});
        // A failed read and a missing receipt get different messages; either way the form is not
        // opened.
        if (!inc) {
            if (!read)
                showMessage(read.title, read.message, Icon::Exclamation);
            else
                showMessage({}, QStringLiteral("Couldn't locate receipt ") + QString::number(code));
            return Response::Cancelled;
        }
        ctx.GlobalRequest = Request::View;
        UpdateReceiptWindow form(ctx, *inc, parent);
        form.Run();
        ctx.GlobalRequest = was;
        break;
    }
    case Request::Delete:
        if ((rights & Right::Delete) == 0)
            return refused();
        // removeReceipt asks its own question; only a completed removal answers Completed.
        if (removeReceipt(ctx, code))
            response = Response::Completed;
        break;
    default:
        // Receipts are never changed: removed and entered again.
        showMessage(QStringLiteral("Invalid Request"), QStringLiteral("This form cannot be used to update a record"),
                    Icon::Exclamation);
        return Response::Cancelled;
    }
    // A view leaves response at Cancelled, so only a saved insert or a completed removal is
    // recorded as Completed.
    ctx.GlobalResponse = response;
    return response;
}

} // namespace zarn
