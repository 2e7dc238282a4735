/*
 * Runs the "Account" form on one Account record under the context's request. The constructor
 * builds the widgets and wires the class box to the class-digit label and the type box to whether
 * the balance can be edited. Init labels the action, limits the class and the types by the
 * account's postings and child accounts, shows the record, and locks every field for View or
 * Delete. PrimeFields seeds a new record. On save, validateFields copies the widgets into record
 * and runs checkAccountSave, collectChanges queues the record in the ChangeSet, and changesSaved
 * copies the stored record back. runUpdateAccount refuses some requests before the form opens and
 * hands the record back only on a completed run.
 */
#include "ledger/windows/UpdateAccount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "dictionary/ChangeSet.h"
#include "dictionary/ThreadContext.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/AccountRules.h"
#include "ledger/posting/AccountTree.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The same picture formats the balance for display and parses it back in takeFields, so the text
// round-trips through one format.
const Picture kBalancePicture(u"@n-15.2");

// The entry for a type is greyed out rather than removed, so the box's indexes stay fixed. When
// the type is absent, findData gives -1 and item(-1) is null, so nothing happens.
void offerType(QComboBox* box, uint8_t type, bool offered)
{
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (QStandardItem* item = model ? model->item(box->findData(type)) : nullptr)
        item->setEnabled(offered);
}

} // namespace

UpdateAccount::UpdateAccount(ThreadContext& ctx, const Account& rec, const QString& accountClass, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateAccount"), ctx, parent), record(rec), m_newClass(accountClass.trimmed())
{
    setWindowTitle(QStringLiteral("Account"));
    setHelpTopic(QStringLiteral("editingaccounts"));
    setSecurityArea(Area::ChartOfAccounts);
    m_action = new QLabel(this);
    m_class = new QComboBox(this);
    // The item data is the class digit as text, "1" to "5", which findData matches against the
    // trimmed AccountClass.
    for (int c = 1; c <= 5; ++c)
        m_class->addItem(accountClassName(QString::number(c)), QString::number(c));
    m_active = new QCheckBox(QStringLiteral("Active Account"), this);
    m_type = new QComboBox(this);
    m_type->addItem(QStringLiteral("Header Account"), 1);
    m_type->addItem(QStringLiteral("Detail Account"), 2);
    m_type->addItem(QStringLiteral("Bank Account"), 3);
    m_classDigit = new QLabel(this);
    m_number = new QLineEdit(this);
    // At most 4 digits, 0 to 9999.
    m_number->setMaxLength(4);
    m_number->setValidator(new QIntValidator(0, 9999, m_number));
    m_number->setMaximumWidth(80);
    m_name = new QLineEdit(this);
    m_name->setMaxLength(40);
    m_balance = new QLineEdit(this);
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_side = new QComboBox(this);
    // Index 0 is DR and index 1 is CR, and showRecord relies on this order.
    m_side->addItems({QStringLiteral("DR"), QStringLiteral("CR")});
    m_side->setAccessibleName(QStringLiteral("Side of the balance"));
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Account &Class:"), m_class);
    form->addRow(QString(), m_active);
    form->addRow(QStringLiteral("Account &Type"), m_type);
    auto* number = new QHBoxLayout;
    number->addWidget(m_classDigit);
    number->addWidget(m_number);
    number->addStretch();
    form->addRow(QStringLiteral("Account &Number"), number);
    form->addRow(QStringLiteral("Account N&ame"), m_name);
    auto* balance = new QHBoxLayout;
    balance->addWidget(m_balance, 1);
    balance->addWidget(m_side);
    form->addRow(QStringLiteral("Current &Balance:"), balance);
    // The buddies let each mnemonic focus its field. For the composite rows, the buddy is the edit
    // inside the row.
    for (QWidget* w : std::initializer_list<QWidget*>{m_class, m_type, m_name})
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(w)))
            label->setBuddy(w);
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(number)))
        label->setBuddy(m_number);
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(balance)))
        label->setBuddy(m_balance);
    m_number->setAccessibleName(QStringLiteral("Account Number"));
    m_balance->setAccessibleName(QStringLiteral("Current Balance"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_action);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumSize(440, 260);

    setOkButton(m_save);
    setCancelButton(m_cancel);
    connect(m_class, &QComboBox::currentIndexChanged, this, [this] { showClassDigit(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        // A header carries no balance of its own.
        const bool header = m_type->currentData().toInt() == 1;
        m_balance->setEnabled(!header && request() != Request::View && request() != Request::Delete);
        m_side->setEnabled(m_balance->isEnabled());
    });
}

Level UpdateAccount::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    const Request r = request();
    m_action->setText(r == Request::Insert   ? QStringLiteral("Record will be Added")
                      : r == Request::Change ? QStringLiteral("Record will be Changed")
                      : r == Request::Delete ? QStringLiteral("Record will be Deleted")
                                             : QStringLiteral("View Record"));
    if (r != Request::Insert) {
        // A class is chosen once, unless the account was stored without one.
        m_class->setEnabled(r == Request::Change && m_class->findData(record.AccountClass.trimmed()) < 0);
        bool posted = false, parent = false;
        // The child check runs only if the posting check succeeded. Either failure shows the error
        // and the form does not open.
        Status s = hasJournalItems(context(), record.AccountCode, posted);
        if (s)
            s = hasChildAccounts(context(), record.AccountCode, parent);
        if (!s) {
            showFileError(s);
            return Level::Failed;
        }
        // A non-header account with postings cannot become a header, and a header with accounts
        // below it cannot become a detail or bank account. For a header with children, types 2 and
        // 3 are greyed out and only the header stays offered.
        offerType(m_type, 1, !(record.AccountType != 1 && posted));
        offerType(m_type, 2, !(record.AccountType == 1 && parent));
        offerType(m_type, 3, !(record.AccountType == 1 && parent));
        showRecord();
        // The accounts below, loaded as the chart shows them (which reports a
        // detail account with postings below it).
        std::vector<AccountTreeRow> below;
        LoadAccountSubtree(context(), record.AccountCode, below, 0);
    }
    // Init locks every field here as well as the type handler, so View and Delete stay read-only
    // whatever type is shown.
    if (r == Request::View || r == Request::Delete) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_class, m_active, m_type, m_number, m_name, m_balance, m_side})
            w->setEnabled(false);
        if (r == Request::View)
            m_save->setEnabled(false);
    }
    if (r == Request::Delete)
        m_save->setText(QStringLiteral("&Delete"));
    return Level::Done;
}

bool UpdateAccount::typeOffered(uint8_t type) const
{
    auto* model = qobject_cast<QStandardItemModel*>(m_type->model());
    const QStandardItem* item = model ? model->item(m_type->findData(type)) : nullptr;
    return item && item->isEnabled();
}

void UpdateAccount::PrimeFields()
{
    // The file's primed record is overridden so that a new account is active, a detail account,
    // and starts at 0.00 DR. Its class is the first character of the trimmed class given, so " 5 "
    // becomes "5".
    record = context().file<Account>().prime();
    record.AccountClass = m_newClass.left(1);
    record.Active = 1;
    record.AccountType = 2;
    record.OpeningBalance = Decimal(0, 2);
    record.OpeningBalanceDebitCredit = QStringLiteral("DR");
    showRecord();
    m_number->setFocus();
}

void UpdateAccount::showRecord()
{
    // A class outside the box leaves the box with no selection (index -1), and showClassDigit then
    // falls back to the record's own class.
    const int c = m_class->findData(record.AccountClass.trimmed());
    m_class->setCurrentIndex(c);
    m_active->setChecked(record.Active != 0);
    // An unknown type gives -1, which is clamped to index 0, the header entry.
    m_type->setCurrentIndex(std::max(0, m_type->findData(record.AccountType)));
    m_number->setText(record.AccountNumber.trimmed());
    m_name->setText(record.AccountName);
    m_balance->setText(kBalancePicture.format(record.OpeningBalance).trimmed());
    // Any side other than "CR", including an empty one, shows as DR.
    m_side->setCurrentIndex(record.OpeningBalanceDebitCredit.trimmed() == QLatin1String("CR") ? 1 : 0);
    showClassDigit();
}

void UpdateAccount::showClassDigit()
{
    // A class of "2" gives the label "2-", and an empty class gives " -".
    const QString c = m_class->currentIndex() < 0 ? record.AccountClass.trimmed() : m_class->currentData().toString();
    m_classDigit->setText(c.isEmpty() ? QStringLiteral(" -") : c + QLatin1Char('-'));
}

void UpdateAccount::takeFields()
{
    // A class is taken only when the box has a selection, so a stored class outside the box
    // survives a save unchanged.
    if (m_class->currentIndex() >= 0)
        record.AccountClass = m_class->currentData().toString();
    record.Active = m_active->isChecked() ? 1 : 0;
    record.AccountType = uint8_t(m_type->currentData().toInt());
    record.AccountNumber = m_number->text().trimmed();
    record.AccountName = m_name->text();
    // Text that does not parse leaves the previous OpeningBalance in place. A parsed value is kept
    // as its absolute value rounded to two places, for example "-40.5" becomes 40.50, and the sign
    // lives in the DR/CR side instead.
    if (const auto v = kBalancePicture.readNumber(m_balance->text().trimmed()))
        record.OpeningBalance = v->abs().rounded(2);
    record.OpeningBalanceDebitCredit = m_side->currentText();
}

Status UpdateAccount::validateFields()
{
    // Deletion skips field checks, because runUpdateAccount ran checkAccountDelete before the form
    // opened.
    if (request() == Request::Delete)
        return Status::ok();
    takeFields();
    QString field;
    // On failure, checkAccountSave names the field at fault, and focus moves to that field's
    // widget.
    Status s = checkAccountSave(context(), record, &field);
    if (!s) {
        if (field == QLatin1String("class"))
            m_class->setFocus();
        else if (field == QLatin1String("number"))
            m_number->setFocus();
        else if (field == QLatin1String("name"))
            m_name->setFocus();
        else if (field == QLatin1String("balance"))
            m_balance->setFocus();
        return s;
    }
    // After the check, the number box shows record.AccountNumber as it now stands.
    m_number->setText(record.AccountNumber);
    return Status::ok();
}

Status UpdateAccount::collectChanges(ChangeSet& changes)
{
    // Under View nothing is queued, so m_ref stays invalid and changesSaved does nothing.
    switch (request()) {
    case Request::Insert: m_ref = changes.insert(record); break;
    case Request::Change: m_ref = changes.update(record); break;
    case Request::Delete: m_ref = changes.remove(record); break;
    default: break;
    }
    return Status::ok();
}

void UpdateAccount::changesSaved(ChangeSet& changes)
{
    // After a delete, record keeps the values it had before the delete.
    if (m_ref.isValid() && request() != Request::Delete)
        record = changes.record<Account>(m_ref);
}

Response runUpdateAccount(ThreadContext& ctx, Account& record, const QString& accountClass, QWidget* parent)
{
    const Request r = ctx.GlobalRequest;
    // An account with PARENTCODE 0 is the top header of its class and cannot be changed or
    // deleted. GlobalResponse is set to None so the caller sees the refusal.
    if ((r == Request::Change || r == Request::Delete) && record.PARENTCODE == 0) {
        ctx.GlobalResponse = Response::None;
        return Response::None;
    }
    if (r == Request::Delete) {
        if (Status s = checkAccountDelete(ctx, record); !s) {
            showMessage(s.title, s.message, Icon::Exclamation);
            ctx.GlobalResponse = Response::None;
            return Response::None;
        }
    }
    UpdateAccount form(ctx, record, accountClass, parent);
    const Response done = form.Run();
    // Only a completed run copies the form's record back, so a cancelled run leaves the caller's
    // record as it was.
    if (done == Response::Completed)
        record = form.record;
    return done;
}

} // namespace zarn
