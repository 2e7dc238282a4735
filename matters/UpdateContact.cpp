/*
 * Builds and runs the contact edit form over a Person held in the public member record. The
 * kEntries table pairs each text entry with a Contact member, so showRecord and takeFields copy
 * values in both directions through member pointers. Every handler that acts on the record calls
 * takeFields first, so it works on what the screen shows. The firm link drives much of the form:
 * applyFirmRule reads the linked firm, shows its numbers beside the contact's own, and the address
 * tab is hidden while the firm's address is used. Saving runs checkContactSave. collectChanges
 * then queues the insert, update or delete with a check that the firm still exists, and
 * changesSaved takes the stored record back.
 */
#include "matters/UpdateContact.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/IconTable.h"
#include "matters/ContactRules.h"
#include "matters/ContactSelection.h"
#include "matters/SelectContact.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// QPlainTextEdit has no maximum length, so the textChanged handler cuts the name to this many
// characters.
constexpr int kNameLength = 100;

// The entries of the form: field name, caption, length, the record's member.
struct EntryField {
    const char* name;
    const char* caption;
    int length;
    QString Contact::*member;
};

// Each length becomes the entry's maximum length. field() returns the first entry with a name, so
// the names must be unique. The order here is the order of m_fields and of the history fields.
const EntryField kEntries[] = {
    {"Salutation", "Salutation", 100, &Contact::Salutation},
    {"Title", "Title", 50, &Contact::Title},
    {"Phone", "Phone", 20, &Contact::Phone},
    {"Phone2", "Phone 2", 20, &Contact::Phone2},
    {"Fax", "Fax", 20, &Contact::Fax},
    {"FAX2", "Fax 2", 20, &Contact::FAX2},
    {"Mobile", "Mobile", 20, &Contact::Mobile},
    {"Email", "Email", 60, &Contact::Email},
    {"WebAddress", "Web Site", 255, &Contact::WebAddress},
    {"SkypeUsername", "Skype Username", 100, &Contact::SkypeUsername},
    {"Address1", "Address", 100, &Contact::Address1},
    {"Address2", "Address line 2", 100, &Contact::Address2},
    {"Suburb", "Suburb", 50, &Contact::Suburb},
    {"State", "State", 20, &Contact::State},
    {"Postcode", "Postcode", 10, &Contact::Postcode},
    {"PostalAddress1", "Postal Address", 100, &Contact::PostalAddress1},
    {"PostalAddress2", "Postal Address line 2", 100, &Contact::PostalAddress2},
    {"POSTALSUBURB", "Postal Suburb", 50, &Contact::POSTALSUBURB},
    {"PostalState", "Postal State", 20, &Contact::PostalState},
    {"PostalPostcode", "Postal Postcode", 10, &Contact::PostalPostcode},
    {"DX", "DX", 10, &Contact::DX},
    {"DXSUBURB", "DX Suburb", 30, &Contact::DXSUBURB},
    {"PRACTICINGCERTIFICATENO", "Practicing Certificate No:", 20, &Contact::PRACTICINGCERTIFICATENO},
    {"ACN", "ACN", 20, &Contact::ACN},
    {"ABN", "ABN", 20, &Contact::ABN},
};

// Each name must also be in kEntries: buildControls takes the firm entry's accessible name from
// field(n), and showFirm looks the firm's value up there.
const char* const kFirmNumbers[] = {"Phone", "Phone2", "Fax", "FAX2", "Mobile"};

QToolButton* iconButton(const QString& name, const QString& picture, QWidget* parent)
{
    // When no icon is found for the picture, the button shows "..." so it is not blank.
    auto* b = new QToolButton(parent);
    b->setIcon(iconFor(picture));
    if (b->icon().isNull())
        b->setText(QStringLiteral("..."));
    b->setToolTip(name);
    b->setAccessibleName(name);
    return b;
}

} // namespace

UpdateContact::UpdateContact(ThreadContext& ctx, const Person& rec, int32_t FirmCode, uint8_t ContactType,
                             QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateContact"), ctx, parent),
      record(rec),
      m_firmCode(FirmCode),
      m_contactType(ContactType)
{
    setSecurityArea(Area::Contacts);
    setHelpTopic(QStringLiteral("contactswindow"));
    setWindowTitle(QStringLiteral("Update Contact"));
    // The controls must exist before showRecord writes the record into them.
    buildControls();
    showRecord();
}

UpdateContact::~UpdateContact() = default;

// A linear search by field name; an unknown name gives nullptr.
QLineEdit* UpdateContact::field(const QString& name) const
{
    for (const auto& [n, e] : m_fields)
        if (n == name)
            return e;
    return nullptr;
}

QLineEdit* UpdateContact::firmNumber(const QString& name) const
{
    for (const auto& [n, e] : m_firmNumbers)
        if (n == name)
            return e;
    return nullptr;
}

void UpdateContact::buildControls()
{
    for (const EntryField& f : kEntries) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(f.length);
        e->setAccessibleName(QString::fromLatin1(f.caption));
        m_fields.emplace_back(QString::fromLatin1(f.name), e);
    }
    for (const char* n : kFirmNumbers) {
        // The firm's copy of each number is read-only and takes no focus. Its accessible name
        // prefixes the contact's caption, so the Phone2 entry gives "Firm Phone 2".
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAccessibleName(QStringLiteral("Firm ") + field(QString::fromLatin1(n))->accessibleName());
        m_firmNumbers.emplace_back(QString::fromLatin1(n), e);
    }
    const auto entry = [this](const char* n) { return field(QString::fromLatin1(n)); };

    m_type = new QComboBox(this);
    for (const char* t : {"Person", "Firm", "Party", "Payee/Payor"})
        m_type->addItem(QString::fromLatin1(t));
    m_active = new QCheckBox(QStringLiteral("Contact is &Active"), this);
    m_name = new QPlainTextEdit(this);
    m_name->setTabChangesFocus(true);
    // The name box is three lines high.
    m_name->setFixedHeight(m_name->fontMetrics().lineSpacing() * 3);
    m_warning = new QLabel(this);
    m_warning->setStyleSheet(QStringLiteral("color: red"));

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("&Type"), m_type);
    top->addRow(QString(), m_active);
    top->addRow(QStringLiteral("&Name"), m_name);
    top->addRow(QString(), m_warning);

    // General.
    auto* general = new QWidget(this);
    m_contactGroup = new QGroupBox(QStringLiteral("Contact"), general);
    m_firmName = new QLineEdit(m_contactGroup);
    m_firmName->setReadOnly(true);
    m_addCompany = iconButton(QStringLiteral("Select Firm"), QStringLiteral("~icon_contact_new_u.ico"), m_contactGroup);
    auto* firmRow = new QHBoxLayout;
    firmRow->addWidget(m_firmName, 1);
    firmRow->addWidget(m_addCompany);
    m_useFirmAddress = new QCheckBox(QStringLiteral("&Use Firm Address"), m_contactGroup);
    auto* contactForm = new QFormLayout(m_contactGroup);
    contactForm->addRow(QStringLiteral("&Salutation"), entry("Salutation"));
    contactForm->addRow(QStringLiteral("T&itle"), entry("Title"));
    auto* firmLabel = new QLabel(QStringLiteral("&Firm"), m_contactGroup);
    firmLabel->setBuddy(m_firmName);
    contactForm->addRow(firmLabel, firmRow);
    contactForm->addRow(QString(), m_useFirmAddress);

    auto* phones = new QGroupBox(QStringLiteral("Phone Numbers"), general);
    auto* phoneGrid = new QGridLayout(phones);
    int row = 0;
    // Each row holds the caption, the contact's own entry and, in column 2, the firm's number. For
    // example, row 3 is "Fax 2".
    for (const char* n : kFirmNumbers) {
        QLineEdit* own = entry(n);
        auto* label = new QLabel(own->accessibleName(), phones);
        label->setBuddy(own);
        phoneGrid->addWidget(label, row, 0);
        phoneGrid->addWidget(own, row, 1);
        phoneGrid->addWidget(firmNumber(QString::fromLatin1(n)), row, 2);
        ++row;
    }

    auto* internet = new QGroupBox(QStringLiteral("Internet"), general);
    m_openWebSite = iconButton(QStringLiteral("Open Web Site"), QStringLiteral("~iexplorer_small.ico"), internet);
    m_openSkype = iconButton(QStringLiteral("Call using Skype"), QStringLiteral("~skype_small.ico"), internet);
    auto* webRow = new QHBoxLayout;
    webRow->addWidget(entry("WebAddress"), 1);
    webRow->addWidget(m_openWebSite);
    auto* skypeRow = new QHBoxLayout;
    skypeRow->addWidget(entry("SkypeUsername"), 1);
    skypeRow->addWidget(m_openSkype);
    auto* internetForm = new QFormLayout(internet);
    internetForm->addRow(QStringLiteral("&Email"), entry("Email"));
    auto* webLabel = new QLabel(QStringLiteral("&Web Site"), internet);
    webLabel->setBuddy(entry("WebAddress"));
    internetForm->addRow(webLabel, webRow);
    auto* skypeLabel = new QLabel(QStringLiteral("S&kype Username"), internet);
    skypeLabel->setBuddy(entry("SkypeUsername"));
    internetForm->addRow(skypeLabel, skypeRow);

    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(m_contactGroup);
    generalLayout->addWidget(phones);
    generalLayout->addWidget(internet);

    // Address.
    m_addressTab = new QWidget(this);
    auto* street = new QGroupBox(QStringLiteral("Street Address"), m_addressTab);
    auto* streetForm = new QFormLayout(street);
    streetForm->addRow(QStringLiteral("Address"), entry("Address1"));
    streetForm->addRow(QString(), entry("Address2"));
    streetForm->addRow(QStringLiteral("Suburb"), entry("Suburb"));
    streetForm->addRow(QStringLiteral("State"), entry("State"));
    streetForm->addRow(QStringLiteral("Postcode"), entry("Postcode"));
    m_sameAsStreet = new QCheckBox(QStringLiteral("The Street Address is the &Postal Address"), m_addressTab);
    m_postalGroup = new QGroupBox(QStringLiteral("Postal Address"), m_addressTab);
    auto* postalForm = new QFormLayout(m_postalGroup);
    postalForm->addRow(QStringLiteral("Address"), entry("PostalAddress1"));
    postalForm->addRow(QString(), entry("PostalAddress2"));
    postalForm->addRow(QStringLiteral("Suburb"), entry("POSTALSUBURB"));
    postalForm->addRow(QStringLiteral("State"), entry("PostalState"));
    postalForm->addRow(QStringLiteral("Postcode"), entry("PostalPostcode"));
    auto* dx = new QGroupBox(QStringLiteral("DX"), m_addressTab);
    auto* dxForm = new QFormLayout(dx);
    dxForm->addRow(QStringLiteral("DX"), entry("DX"));
    dxForm->addRow(QStringLiteral("Suburb"), entry("DXSUBURB"));
    auto* addressLayout = new QVBoxLayout(m_addressTab);
    addressLayout->addWidget(street);
    addressLayout->addWidget(m_sameAsStreet);
    addressLayout->addWidget(m_postalGroup);
    addressLayout->addWidget(dx);

    // Other.
    auto* other = new QWidget(this);
    auto* otherGroup = new QGroupBox(QStringLiteral("Other"), other);
    m_notes = new QPlainTextEdit(otherGroup);
    auto* otherForm = new QFormLayout(otherGroup);
    otherForm->addRow(QStringLiteral("Practicing &Certificate No:"), entry("PRACTICINGCERTIFICATENO"));
    otherForm->addRow(QStringLiteral("ACN"), entry("ACN"));
    otherForm->addRow(QStringLiteral("ABN"), entry("ABN"));
    otherForm->addRow(QStringLiteral("N&otes:"), m_notes);
    auto* otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(otherGroup);

    m_sheet = new QTabWidget(this);
    m_sheet->addTab(general, QStringLiteral("&General"));
    m_sheet->addTab(m_addressTab, QStringLiteral("A&ddress"));
    m_sheet->addTab(other, QStringLiteral("Othe&r"));

    m_save = new QPushButton(iconFor(QStringLiteral("~icon_save_u.ico")), QStringLiteral("&Save"), this);
    m_cancel = new QPushButton(iconFor(QStringLiteral("~icon_cancel_u.ico")), QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_sheet, 1);
    layout->addLayout(buttons);

    offerCopyPastePopup(this);
    connect(m_type, &QComboBox::activated, this, [this] { typeChosen(); });
    // setPlainText emits textChanged again; that second pass finds the text within the limit and
    // only refreshes the warning. A pasted 120-character name becomes its first 100, with the
    // cursor at the end.
    connect(m_name, &QPlainTextEdit::textChanged, this, [this] {
        // Input stops at the field's length.
        if (m_name->toPlainText().size() > kNameLength) {
            QTextCursor c = m_name->textCursor();
            m_name->setPlainText(m_name->toPlainText().left(kNameLength));
            c.movePosition(QTextCursor::End);
            m_name->setTextCursor(c);
        }
        updateWarning();
    });
    connect(m_useFirmAddress, &QCheckBox::toggled, this, [this] { applyUseFirmAddress(); });
    connect(m_sameAsStreet, &QCheckBox::toggled, this, [this] { applySameAsStreet(); });
    connect(m_addCompany, &QToolButton::clicked, this, [this] { chooseFirm(); });
    connect(m_openWebSite, &QToolButton::clicked, this, [this] { openWebSite(); });
    connect(m_openSkype, &QToolButton::clicked, this, [this] { callSkype(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });

    addHistoryField(m_type);
    addHistoryField(m_active);
    addHistoryField(m_name);
    addHistoryField(m_useFirmAddress);
    addHistoryField(m_sameAsStreet);
    addHistoryField(m_notes);
    for (const auto& [n, e] : m_fields)
        addHistoryField(e);
}

Level UpdateContact::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    if (request() == Request::View) {
        // Save only closes the form, and a view answers cancelled.
        connect(m_save, &QPushButton::clicked, this, [this] { TakeCancelled(); });
        // Under view the groups, type and notes are disabled outright, while the name and text
        // entries stay readable but read-only.
        for (QWidget* w : std::initializer_list<QWidget*>{m_type, m_active, m_contactGroup, m_addressTab, m_notes})
            w->setEnabled(false);
        m_name->setReadOnly(true);
        for (const auto& [n, e] : m_fields)
            e->setReadOnly(true);
    } else {
        m_save->setDefault(true);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    }
    return Level::Done;
}

// Starts from the file's primed record. With m_duplicateOf set, only the Contact part is replaced
// by the duplicate's values, and the Person-only members keep their primed values. Otherwise the
// record is primed with the firm and type given to the constructor.
void UpdateContact::PrimeFields()
{
    record = context().file<Person>().prime();
    if (m_duplicateOf)
        static_cast<Contact&>(record) = duplicateContact(record, *m_duplicateOf);
    else
        primeContact(record, m_firmCode, m_contactType);
    showRecord();
}

void UpdateContact::showRecord()
{
    m_showing = true;
    // A type code beyond PayeePayor leaves the drop list with no item. takeFields then keeps the
    // record's own type.
    m_type->setCurrentIndex(record.ContactType <= ContactKind::PayeePayor ? record.ContactType : -1);
    m_active->setChecked(record.Active != 0);
    m_name->setPlainText(record.ContactName);
    for (const EntryField& f : kEntries)
        field(QString::fromLatin1(f.name))->setText(record.*f.member);
    m_notesShown.show(m_notes, record.Notes);
    m_useFirmAddress->setChecked(record.USEPARENTADDRESS == 1);
    m_sameAsStreet->setChecked(record.SAMEASSTREET == 1);
    m_showing = false;
    // The type rule, then the firm rule, as the form opens.
    m_contactGroup->setEnabled(record.ContactType != ContactKind::Firm);
    applyFirmRule();
    updateWarning();
}

void UpdateContact::takeFields()
{
    // Index -1, no type shown, leaves the stored type as it is.
    if (m_type->currentIndex() >= 0)
        record.ContactType = uint8_t(m_type->currentIndex());
    record.Active = m_active->isChecked() ? 1 : 0;
    record.ContactName = m_name->toPlainText();
    for (const EntryField& f : kEntries)
        record.*f.member = field(QString::fromLatin1(f.name))->text();
    record.Notes = m_notesShown.text(m_notes);
    record.USEPARENTADDRESS = m_useFirmAddress->isChecked() ? 1 : 0;
    record.SAMEASSTREET = m_sameAsStreet->isChecked() ? 1 : 0;
}

void UpdateContact::typeChosen()
{
    // The screen's values go into the record before the type rules read it.
    takeFields();
    switch (record.ContactType) {
    case ContactKind::Person:
    case ContactKind::Party: m_contactGroup->setEnabled(true); break;
    // Choosing Firm clears the firm link and unchecks Use Firm Address. applyFirmRule then hides
    // the firm's numbers and shows the address tab again.
    case ContactKind::Firm:
        m_contactGroup->setEnabled(false);
        clearFirmLink(record);
        m_firm = Contact{};
        m_useFirmAddress->setChecked(false);
        applyFirmRule();
        break;
    default: // a payee/payor keeps the group as it is
        break;
    }
}

void UpdateContact::applyFirmRule()
{
    // m_firm is cleared first, so a failed read leaves no firm shown while the link code stays in
    // the record.
    m_firm = Contact{};
    if (record.CompanyContactCode != 0) {
        std::optional<Contact> f;
        // A firm that cannot be read stays linked; only one that is gone is let go.
        if (Status s = context().file<Contact>().fetch(f, Contact::CodeKey, {record.CompanyContactCode}); !s)
            showFileError(s);
        else if (f)
            m_firm = *f;
        else
            record.CompanyContactCode = 0;
    }
    // Only a code above 0 enables Use Firm Address and shows the firm's numbers. The tab and
    // postal states are then reapplied from the boxes.
    const bool hasFirm = record.CompanyContactCode > 0;
    m_useFirmAddress->setEnabled(hasFirm);
    for (const auto& [n, e] : m_firmNumbers)
        e->setVisible(hasFirm);
    showFirm();
    applyUseFirmAddress();
    applySameAsStreet();
}

void UpdateContact::showFirm()
{
    m_firmName->setText(m_firm.ContactName);
    // A firm number is found by field name in kEntries; an unknown name gives an empty text.
    const auto value = [this](const QString& n) -> QString {
        for (const EntryField& f : kEntries)
            if (QLatin1String(f.name) == n)
                return m_firm.*f.member;
        return {};
    };
    for (const auto& [n, e] : m_firmNumbers)
        e->setText(value(n));
}

bool UpdateContact::addressTabShown() const
{
    return m_sheet->isTabVisible(m_sheet->indexOf(m_addressTab));
}

void UpdateContact::applyUseFirmAddress()
{
    // The address tab is hidden while the firm's address is used.
    m_sheet->setTabVisible(m_sheet->indexOf(m_addressTab), !m_useFirmAddress->isChecked());
}

void UpdateContact::applySameAsStreet()
{
    // The postal group is disabled while the street address serves as postal.
    m_postalGroup->setEnabled(!m_sameAsStreet->isChecked());
}

void UpdateContact::updateWarning()
{
    m_warning->setText(contactNameWarning(m_name->toPlainText()));
}

void UpdateContact::chooseFirm()
{
    // Opens Select Contact in the Payees view, active contacts only, starting on the current firm.
    // The choice is re-read as a Contact by its code, and one that is gone gives a message.
    takeFields();
    const std::optional<Person> chosen =
        selectContact(context(), ContactView::Payees, record.CompanyContactCode, 0, true, this);
    if (!chosen)
        return;
    std::optional<Contact> f;
    if (Status s = context().file<Contact>().fetch(f, Contact::CodeKey, {chosen->ContactCode}); !s) {
        showFileError(s);
        return;
    }
    if (!f) {
        showMessage(QString(), QStringLiteral("Couldnt locate contact"));
        return;
    }
    record.CompanyContactCode = f->ContactCode;
    // The question is asked only when the box is not already checked, with Yes as the default.
    // applyFirmRule then reads and shows the new firm.
    if (!m_useFirmAddress->isChecked()
        && askYesNo(QStringLiteral("Address"),
                    QStringLiteral("Do you want to use the firm's address for this contact?"), Icon::Exclamation,
                    Button::Yes)) {
        m_useFirmAddress->setChecked(true);
        record.USEPARENTADDRESS = 1;
    }
    applyFirmRule();
}

void UpdateContact::openWebSite()
{
    takeFields();
    // A blank or all-space address does nothing. An address that webSiteUrl turns into an invalid
    // URL gives the message below.
    if (record.WebAddress.trimmed().isEmpty())
        return;
    const QUrl url = webSiteUrl(record.WebAddress);
    if (!url.isValid()) {
        showMessage(QStringLiteral("Open Web Site"),
                    QStringLiteral("Only web addresses beginning with http:// or https:// can be opened."),
                    Icon::Exclamation);
        return;
    }
    process::openWithDesktop(url.toString(QUrl::FullyEncoded));
}

void UpdateContact::callSkype()
{
    takeFields();
    // A blank username does nothing. An empty link from skypeCallLink means the name cannot be
    // called.
    if (record.SkypeUsername.trimmed().isEmpty())
        return;
    const QString link = skypeCallLink(record.SkypeUsername);
    if (link.isEmpty()) {
        showMessage(QStringLiteral("Call using Skype"),
                    QStringLiteral("The Skype username holds characters that cannot be part of a call link."),
                    Icon::Exclamation);
        return;
    }
    process::openWithDesktop(link);
}

bool UpdateContact::save()
{
    // A delete completes without the field checks.
    if (request() == Request::Delete)
        return TakeCompleted();
    takeFields();
    // checkContactSave names the field that fails. The form stays open with focus on it: the name
    // box, or the Select Firm button on the General tab.
    switch (checkContactSave(record)) {
    case ContactField::Name: m_name->setFocus(); return false;
    case ContactField::Firm:
        m_sheet->setCurrentIndex(0);
        m_addCompany->setFocus();
        return false;
    case ContactField::None: break;
    }
    // A firm lost its link in the check; the form shows what is saved.
    m_useFirmAddress->setChecked(record.USEPARENTADDRESS == 1);
    return TakeCompleted();
}

Status UpdateContact::collectChanges(ChangeSet& changes)
{
    // The firm chosen may have been deleted by another station since.
    if (request() == Request::Insert || request() == Request::Change)
        changes.require([firm = record.CompanyContactCode, name = m_firm.ContactName](ThreadContext& ctx) {
            return contactStillThere(ctx, firm, name);
        });
    switch (request()) {
    // m_ref is kept only for an insert or an update, so changesSaved can find the stored record.
    case Request::Insert: m_ref = changes.insert(record); break;
    case Request::Change: m_ref = changes.update(record); break;
    case Request::Delete: changes.remove(record); break;
    default: break;
    }
    return Status::ok();
}

void UpdateContact::changesSaved(ChangeSet& changes)
{
    // After a stored insert or update, record takes the change set's stored copy. A delete leaves
    // m_ref as it was.
    if (m_ref.isValid())
        record = changes.record<Person>(m_ref);
}

} // namespace zarn
