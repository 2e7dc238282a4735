/*
 * The Qt form for adding, changing or viewing one matter: a short-name and name row above three
 * tabs (details, solicitor and correspondents, case details), with Save and Cancel below. Init
 * loads the system settings, the lookup lists and the matter's contacts, then shows the record.
 * showRecord pushes `record` into the controls and takeFields pulls it back; every action that
 * leaves the form (solicitor choice, rate or lookup configuration, save) takes the fields first so
 * unsaved edits are kept. `m_opening` holds the record as first shown; it is the before-image for
 * the update and the base for the firm and rate comparisons.
 */
#include "matters/UpdateMatter.h"

#include <QButtonGroup>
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
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/AppFileDropComboClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/ContactRules.h"
#include "matters/ContactSelection.h"
#include "matters/MatterContactsList.h"
#include "matters/MatterLookupLists.h"
#include "matters/SelectContact.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Entry i is the code stored for the billing radio button with id i, so its order must follow the
// labels in buildDetailsTab; takeFields indexes it by checkedId and billingButton searches it.
const char* const kBillingMethods[] = {"T", "F", "P", "S"};

// The six lookup lists: their type, prompt, length and the matter's field.
struct LookupField {
    const char* type;
    const char* prompt;
    int length;
    QString Matter::*member;
    QStringList MatterLookupLists::*values;
};

// This table drives buildCaseTab (one combo per row, in this order), Init (the combo's items),
// showRecord and takeFields, so adding a row adds the control and its field mapping in all four
// places.
const LookupField kLookupFields[] = {
    {"Matter Type", "Matter Typ&e", 20, &Matter::MatterType, &MatterLookupLists::matterTypes},
    {"Court", "C&ourt", 100, &Matter::Court, &MatterLookupLists::courts},
    {"Division", "D&ivision", 100, &Matter::Division, &MatterLookupLists::divisions},
    {"Court List", "&List", 100, &Matter::COURTLIST, &MatterLookupLists::courtLists},
    {"Registry", "Re&gistry", 100, &Matter::Registry, &MatterLookupLists::registries},
    {"Client Status", "Client T&ype", 100, &Matter::CLIENTSTATUS, &MatterLookupLists::clientStatuses},
};

// A line edit owned by `parent` that accepts at most `length` characters.
QLineEdit* lineEdit(int length, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(length);
    return e;
}

} // namespace

// `m_opening` starts as the given record so a change is compared with what was passed in;
// PrimeFields replaces both for an insert. The controls are built here so they exist before Init
// runs.
UpdateMatter::UpdateMatter(ThreadContext& ctx, const Matter& rec, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateMatter"), ctx, parent), record(rec), m_opening(rec)
{
    setSecurityArea(Area::Matters);
    setHelpTopic(QStringLiteral("editingamatter"));
    setWindowTitle(QStringLiteral("Matter"));
    buildControls();
}

UpdateMatter::~UpdateMatter() = default;

void UpdateMatter::buildControls()
{
    m_shortName = lineEdit(30, this);
    m_active = new QCheckBox(QStringLiteral("Active &Matter"), this);
    m_matter = lineEdit(255, this);
    auto* top = new QFormLayout;
    auto* shortRow = new QHBoxLayout;
    shortRow->addWidget(m_shortName, 1);
    shortRow->addWidget(m_active);
    auto* shortLabel = new QLabel(QStringLiteral("S&hort Name"), this);
    shortLabel->setBuddy(m_shortName);
    top->addRow(shortLabel, shortRow);
    top->addRow(QStringLiteral("Matter &Name"), m_matter);

    m_sheet = new QTabWidget(this);
    m_sheet->addTab(buildDetailsTab(), QStringLiteral("&Details"));
    m_sheet->addTab(buildSolicitorTab(), QStringLiteral("Solicitor and &Correspondents"));
    m_sheet->addTab(buildCaseTab(), QStringLiteral("Case De&tails"));

    m_action = new QLabel(this);
    m_save = new QPushButton(iconFor(QStringLiteral("~icon_save_u.ico")), QStringLiteral("&Save"), this);
    m_cancel = new QPushButton(iconFor(QStringLiteral("~icon_cancel_u.ico")), QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_action);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_sheet, 1);
    layout->addLayout(buttons);
    resize(720, 560);

    offerCopyPastePopup(this);
    // Cancel is wired here for every request; Save is wired only in Init, because what it does
    // depends on the request.
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });

    // Every editable control, down to each radio button and lookup combo, is registered with
    // addHistoryField. This must follow the tab builders above, since most of these pointers are
    // set there and would still be null before them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_shortName, m_active, m_matter, m_reference, m_date->edit(),
                                                      m_feeAgreement->edit(), m_completed->edit(), m_chargeDisbGst,
                                                      m_perHour, m_perDay, m_estimateMin, m_estimateMax, m_fixedPrice,
                                                      m_notes, m_matterNo, m_layClient})
        addHistoryField(w);
    for (QAbstractButton* b : m_gst->buttons())
        addHistoryField(b);
    for (QAbstractButton* b : m_billing->buttons())
        addHistoryField(b);
    for (const auto& [type, combo] : m_lookups)
        addHistoryField(combo);
}

QWidget* UpdateMatter::buildDetailsTab()
{
    auto* tab = new QWidget(this);
    m_reference = lineEdit(50, tab);
    m_date = new DateField(tab);
    m_feeAgreement = new DateField(tab);
    m_completed = new DateField(tab);

    auto* gstBox = new QGroupBox(QStringLiteral("GST Type"), tab);
    m_gst = new QButtonGroup(tab);
    auto* gstLayout = new QVBoxLayout(gstBox);
    // The GST buttons get ids 0 to 2, and the stored GSTType is used directly as the id in
    // showRecord and takeFields.
    int id = 0;
    for (const char* t : {"GST E&xclusive", "GST &Inclusive", "GST &Free"}) {
        auto* r = new QRadioButton(QString::fromLatin1(t), gstBox);
        m_gst->addButton(r, id++);
        gstLayout->addWidget(r);
    }
    m_chargeDisbGst = new QCheckBox(QStringLiteral("Charge Disb. GST"), gstBox);
    gstLayout->addWidget(m_chargeDisbGst);

    auto* billingBox = new QGroupBox(QStringLiteral("Billing Method"), tab);
    m_billing = new QButtonGroup(tab);
    auto* billingLayout = new QVBoxLayout(billingBox);
    // The billing buttons get ids 0 to 3, indexing kBillingMethods; id 1 (Fixed) is the one
    // applyBillingMethod tests.
    id = 0;
    for (const char* t : {"&Time Costed", "Fi&xed", "&Pro Bono", "Sp&eculative"}) {
        auto* r = new QRadioButton(QString::fromLatin1(t), billingBox);
        m_billing->addButton(r, id++);
        billingLayout->addWidget(r);
    }

    m_perHour = new MoneyField(QStringLiteral("@n-12.2"), tab);
    m_perDay = new MoneyField(QStringLiteral("@n-12.2"), tab);
    m_estimateMin = new MoneyField(QStringLiteral("@n-16.2"), tab);
    m_estimateMax = new MoneyField(QStringLiteral("@n-16.2"), tab);
    m_fixedPrice = new MoneyField(QStringLiteral("@n-12.2"), tab);
    m_notes = new QPlainTextEdit(tab);
    m_configureRates = new QPushButton(QStringLiteral("Confi&gure Rates"), tab);

    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("Solicitor &Reference"), m_reference);
    dates->addRow(QStringLiteral("Matter &Start Date"), m_date);
    dates->addRow(QStringLiteral("C&osts Agreement Date"), m_feeAgreement);
    dates->addRow(QStringLiteral("Comp&leted Date"), m_completed);

    auto* rates = new QFormLayout;
    rates->addRow(QStringLiteral("Per Ho&ur"), m_perHour);
    rates->addRow(QStringLiteral("Per Da&y"), m_perDay);
    rates->addRow(QStringLiteral("Estimate Mi&n"), m_estimateMin);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(m_estimateMax, 1);
    maxRow->addWidget(new QLabel(QStringLiteral("Ex-GST"), tab));
    auto* maxLabel = new QLabel(QStringLiteral("Estimate M&ax"), tab);
    maxLabel->setBuddy(m_estimateMax);
    rates->addRow(maxLabel, maxRow);
    m_fixedPriceLabel = new QLabel(QStringLiteral("Fixed &Price"), tab);
    m_fixedPriceLabel->setBuddy(m_fixedPrice);
    rates->addRow(m_fixedPriceLabel, m_fixedPrice);
    rates->addRow(QString(), m_configureRates);

    auto* middle = new QHBoxLayout;
    middle->addWidget(gstBox);
    middle->addWidget(billingBox);
    middle->addLayout(rates);

    auto* notesLabel = new QLabel(QStringLiteral("Matter No&tes"), tab);
    notesLabel->setBuddy(m_notes);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(dates);
    layout->addLayout(middle);
    layout->addWidget(notesLabel);
    layout->addWidget(m_notes, 1);

    // idClicked is emitted only for a user click, so the warning and the clearing of the
    // disbursement box in gstTypeChosen do not run when showRecord checks a button from code.
    connect(m_gst, &QButtonGroup::idClicked, this, [this](int type) { gstTypeChosen(uint8_t(type)); });
    // idToggled is emitted for the button turning off as well as the one turning on; acting only
    // when `on` runs applyBillingMethod once per change, including changes made by showRecord.
    connect(m_billing, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            applyBillingMethod();
    });
    connect(m_configureRates, &QPushButton::clicked, this, [this] { configureRates(); });
    return tab;
}

QWidget* UpdateMatter::buildSolicitorTab()
{
    auto* tab = new QWidget(this);
    auto* firmBox = new QGroupBox(QStringLiteral("Solicitor Firm/Direct Access Client"), tab);
    m_clientName = new QLineEdit(firmBox);
    // The firm is read-only text; it changes only through selectSolicitor, which sets
    // record.FirmCode and then shows that contact's name.
    m_clientName->setReadOnly(true);
    m_clientName->setMaxLength(110);
    m_selectClient = new QToolButton(firmBox);
    m_selectClient->setIcon(iconFor(QStringLiteral("~icon_contact_u.ico")));
    // Without a loadable icon the button would be blank, so it falls back to text.
    if (m_selectClient->icon().isNull())
        m_selectClient->setText(QStringLiteral("..."));
    m_selectClient->setToolTip(QStringLiteral("Select Instructing Solicitor/Direct Brief"));
    m_selectClient->setAccessibleName(m_selectClient->toolTip());
    auto* firmRow = new QHBoxLayout;
    auto* firmLabel = new QLabel(QStringLiteral("&Firm"), firmBox);
    firmLabel->setBuddy(m_clientName);
    firmRow->addWidget(firmLabel);
    firmRow->addWidget(m_clientName, 1);
    firmRow->addWidget(m_selectClient);
    auto* firmLayout = new QVBoxLayout(firmBox);
    firmLayout->addWidget(
        new QLabel(QStringLiteral("This is the firm/direct access client responsible for paying the invoices"),
                   firmBox));
    firmLayout->addLayout(firmRow);

    auto* correspondentsBox = new QGroupBox(QStringLiteral("Correspondents"), tab);
    // Both contact lists share `m_contacts` and read record.FirmCode through the lambda on each
    // call, so they see a firm chosen after they were built.
    m_correspondents = new MatterContactsList(
        MatterContactsList::Kind::Correspondents, context(), m_contacts, [this] { return record.FirmCode; },
        correspondentsBox);
    auto* correspondentsLayout = new QVBoxLayout(correspondentsBox);
    correspondentsLayout->addWidget(
        new QLabel(QStringLiteral("Add to the list below anyone you are likely to correspond with for this matter"),
                   correspondentsBox));
    correspondentsLayout->addWidget(
        new QLabel(QStringLiteral("Note: The top contact is the primary contact at the solicitor firm."),
                   correspondentsBox));
    correspondentsLayout->addWidget(m_correspondents, 1);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(firmBox);
    layout->addWidget(correspondentsBox, 1);
    connect(m_selectClient, &QToolButton::clicked, this, [this] { selectSolicitor(); });
    return tab;
}

QWidget* UpdateMatter::buildCaseTab()
{
    auto* tab = new QWidget(this);
    m_matterNo = lineEdit(70, tab);
    m_layClient = lineEdit(255, tab);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Matter N&o"), m_matterNo);
    // Each combo is kept in `m_lookups` under its type name, which is how lookupList finds it
    // later.
    for (const LookupField& f : kLookupFields) {
        auto* combo = new AppFileDropComboClass(tab);
        combo->setMaxLength(f.length);
        m_lookups.emplace_back(QString::fromLatin1(f.type), combo);
        form->addRow(QString::fromLatin1(f.prompt), combo);
    }
    form->addRow(QStringLiteral("Client N&ame"), m_layClient);
    m_parties = new MatterContactsList(
        MatterContactsList::Kind::Parties, context(), m_contacts, [this] { return record.FirmCode; }, tab);
    m_configureLookups = new QPushButton(QStringLiteral("Configure Loo&kups"), tab);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(m_parties, 1);
    layout->addWidget(m_configureLookups, 0, Qt::AlignLeft);
    connect(m_configureLookups, &QPushButton::clicked, this, [this] { configureLookups(); });
    return tab;
}

// A linear search by type name; it returns nullptr for an unknown type. The callers here pass only
// kLookupFields types, which buildCaseTab always registers.
QComboBox* UpdateMatter::lookupList(const QString& lookupType) const
{
    for (const auto& [type, combo] : m_lookups)
        if (type == lookupType)
            return combo;
    return nullptr;
}

// QButtonGroup returns nullptr when no button has the id, so any type outside 0 to 2 gives null.
QAbstractButton* UpdateMatter::gstButton(uint8_t type) const
{
    return m_gst->button(type);
}

// Returns nullptr for a code not in kLookupFields' billing table, e.g. a blank method, so
// showRecord then checks no billing button.
QAbstractButton* UpdateMatter::billingButton(const QString& method) const
{
    for (int i = 0; i < 4; ++i)
        if (method == QLatin1String(kBillingMethods[i]))
            return m_billing->button(i);
    return nullptr;
}

QString UpdateMatter::actionText() const
{
    return m_action->text();
}

// The steps run in order and stop at the first failure: base Init, the system record (needed later
// by PrimeFields and changesSaved), the lookup lists, the matter's contacts, then each contact
// list's own Init.
Level UpdateMatter::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    if (Status s = readSystemRecord(context(), m_settings); !s) {
        showFileError(s);
        return Level::Failed;
    }
    const MatterLookupLists lists = loadMatterLookups(context());
    for (const LookupField& f : kLookupFields)
        lookupList(QString::fromLatin1(f.type))->addItems(lists.*f.values);
    // An insert has no stored matter yet, so contacts are loaded for job code 0.
    if (Status s = m_contacts.load(context(), request() == Request::Insert ? 0 : record.JobCode); !s) {
        showFileError(s);
        return Level::Failed;
    }
    for (MatterContactsList* l : {m_correspondents, m_parties})
        if (l->Init() != Level::Done)
            return Level::Failed;

    switch (request()) {
    case Request::Insert: m_action->setText(QStringLiteral("Record will be Added")); break;
    case Request::Change: m_action->setText(QStringLiteral("Record will be Changed")); break;
    default: m_action->setText(QStringLiteral("View Record")); break;
    }
    if (request() == Request::View) {
        // Save only closes the form, and a view answers cancelled.
        connect(m_save, &QPushButton::clicked, this, [this] { TakeCancelled(); });
        // In a view, every control that could change the record is disabled or made read-only;
        // line edits are only read-only, so their text can still be selected and copied.
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_active, m_selectClient, m_configureRates, m_configureLookups,
                                             m_chargeDisbGst, m_date, m_feeAgreement, m_completed})
            w->setEnabled(false);
        for (QAbstractButton* b : m_gst->buttons() + m_billing->buttons())
            b->setEnabled(false);
        for (QLineEdit* e : findChildren<QLineEdit*>())
            e->setReadOnly(true);
        m_notes->setReadOnly(true);
        for (const auto& [type, combo] : m_lookups)
            combo->setEnabled(false);
        m_correspondents->setEditable(false);
        m_parties->setEditable(false);
    } else {
        // Save becomes the default button so Enter saves; its false result needs no handling here
        // because a failed check has already moved the focus.
        m_save->setDefault(true);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    }
    // Shows the record as passed in; PrimeFields shows it again once an insert has been primed.
    showRecord();
    return Level::Done;
}

// An insert takes the table's defaults, then primeMatter's defaults from the settings and today's
// date, then optionally the contents of the matter being duplicated. `m_opening` is reset so later
// comparisons start from the primed record.
void UpdateMatter::PrimeFields()
{
    record = context().file<Matter>().prime();
    primeMatter(record, m_settings, DateTime::today());
    if (m_duplicateOf)
        record = duplicateMatter(record, *m_duplicateOf);
    m_opening = record;
    showRecord();
}

void UpdateMatter::Open()
{
    AppFormManager::Open();
    for (MatterContactsList* l : {m_correspondents, m_parties}) {
        l->windowOpened();
        l->reload(1);
    }
}

// The contact lists are killed before the base form is.
void UpdateMatter::Kill()
{
    for (MatterContactsList* l : {m_correspondents, m_parties})
        l->Kill();
    AppFormManager::Kill();
}

// After writing the fields, the GST, billing and solicitor display are reapplied, because checking
// buttons from code does not run their click handlers. BillingMethod is trimmed before matching,
// so a padded code such as "T " still selects its button.
void UpdateMatter::showRecord()
{
    m_shortName->setText(record.ShortName);
    m_active->setChecked(record.Active != 0);
    m_matter->setText(record.Matter);
    m_reference->setText(record.Reference);
    m_date->setDate(record.Date);
    m_feeAgreement->setDate(record.FEEAGREEMENTDATE);
    m_completed->setDate(record.CompletedDate);
    // With no button for the stored id, the exclusive group keeps whichever button was already
    // checked.
    if (QAbstractButton* b = m_gst->button(record.GSTType))
        b->setChecked(true);
    m_chargeDisbGst->setChecked(record.ONCHARGEDISBURSEMENTGST != 0);
    if (QAbstractButton* b = billingButton(record.BillingMethod.trimmed()))
        b->setChecked(true);
    m_perHour->setValue(record.RatePerHour);
    m_perDay->setValue(record.RatePerDay);
    m_estimateMin->setValue(record.EstimateFromTotal);
    m_estimateMax->setValue(record.EstimateToTotal);
    m_fixedPrice->setValue(record.FIXEDRATE);
    m_notes->setPlainText(record.Notes);
    m_matterNo->setText(record.MATTERNO);
    m_layClient->setText(record.ClientName);
    for (const LookupField& f : kLookupFields)
        lookupList(QString::fromLatin1(f.type))->setCurrentText(record.*f.member);
    applyGstType();
    applyBillingMethod();
    showSolicitor();
}

// The reverse of showRecord. GSTType and BillingMethod are written only while a button is checked
// (checkedId is -1 otherwise), so a stored value that matched no button survives unchanged.
void UpdateMatter::takeFields()
{
    record.ShortName = m_shortName->text();
    record.Active = m_active->isChecked() ? 1 : 0;
    record.Matter = m_matter->text();
    record.Reference = m_reference->text();
    record.Date = m_date->date();
    record.FEEAGREEMENTDATE = m_feeAgreement->date();
    record.CompletedDate = m_completed->date();
    if (m_gst->checkedId() >= 0)
        record.GSTType = uint8_t(m_gst->checkedId());
    record.ONCHARGEDISBURSEMENTGST = m_chargeDisbGst->isChecked() ? 1 : 0;
    if (m_billing->checkedId() >= 0)
        record.BillingMethod = QString::fromLatin1(kBillingMethods[m_billing->checkedId()]);
    record.RatePerHour = m_perHour->value();
    record.RatePerDay = m_perDay->value();
    record.EstimateFromTotal = m_estimateMin->value();
    record.EstimateToTotal = m_estimateMax->value();
    record.FIXEDRATE = m_fixedPrice->value();
    record.Notes = m_notes->toPlainText();
    record.MATTERNO = m_matterNo->text();
    record.ClientName = m_layClient->text();
    for (const LookupField& f : kLookupFields)
        record.*f.member = lookupList(QString::fromLatin1(f.type))->currentText();
}

// Any GST click clears the disbursement box, and only Free also warns. For example, going from
// Free with the box ticked to Inclusive leaves the box unticked and, through applyGstType,
// disabled.
void UpdateMatter::gstTypeChosen(uint8_t type)
{
    if (type == GST::Free)
        showGstFreeWarning();
    m_chargeDisbGst->setChecked(false);
    applyGstType();
}

void UpdateMatter::applyGstType()
{
    // Charging GST on disbursements is a choice only on a GST-free matter.
    m_chargeDisbGst->setEnabled(m_gst->checkedId() == GST::Free && request() != Request::View);
}

void UpdateMatter::applyBillingMethod()
{
    // Id 1 is Fixed, so the fixed price is editable only for a fixed-price matter; any other
    // method, or none checked (-1), disables it.
    const bool fixed = m_billing->checkedId() == 1;
    m_fixedPriceLabel->setEnabled(fixed);
    m_fixedPrice->setEnabled(fixed);
}

// solicitorDisplay fills both the shown text and `m_firmName`, the name that collectChanges later
// uses in the firm's existence check. On an error the error is shown and the field takes whatever
// text was produced.
void UpdateMatter::showSolicitor()
{
    QString shown;
    if (Status s = solicitorDisplay(context(), record.FirmCode, shown, &m_firmName); !s)
        showFileError(s);
    m_clientName->setText(shown);
}

// The fields are taken first so the record is current before the chooser opens. A fetch error
// shows the error and leaves the firm unchanged, as does a cancelled chooser.
void UpdateMatter::selectSolicitor()
{
    takeFields();
    std::optional<Person> chosen;
    std::optional<Contact> current;
    if (record.FirmCode >= 1)
        if (Status s = context().file<Contact>().fetch(current, Contact::CodeKey, {record.FirmCode}); !s) {
            showFileError(s);
            return;
        }
    // With no firm code, or a code whose contact is not found, the chooser opens on firms with
    // nothing preselected.
    if (!current) {
        chosen = selectContact(context(), ContactView::Firms, 0, 0, true, this);
    } else {
        // The current solicitor's own kind, and still listed when inactive.
        const uint8_t view = current->ContactType == 1   ? ContactView::Firms
                             : current->ContactType == 0 ? ContactView::People
                                                         : ContactView::All;
        chosen = selectContact(context(), view, record.FirmCode, 0, current->Active != 0, this);
    }
    if (!chosen)
        return;
    record.FirmCode = chosen->ContactCode;
    showSolicitor();
}

// Edits are taken before the system-settings procedure starts, and showRecord afterwards puts
// `record` back into the controls.
void UpdateMatter::configureRates()
{
    takeFields();
    AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {5});
    showRecord();
}

// Same round trip as configureRates, for the lookup editor; the combos' item lists are not
// reloaded here.
void UpdateMatter::configureLookups()
{
    takeFields();
    AppThreadManager().StartProcedureByName(QStringLiteral("EditLookups"));
    showRecord();
}

// Moves the focus to the control a failed check named. The solicitor is on tab 1; every other
// target except the name and short name (which sit above the tabs) is on tab 0. None returns
// without moving the focus.
void UpdateMatter::focusField(MatterField field)
{
    QWidget* target = nullptr;
    int tab = 0;
    switch (field) {
    case MatterField::Matter: target = m_matter; break;
    case MatterField::ShortName: target = m_shortName; break;
    case MatterField::Solicitor:
        target = m_clientName;
        tab = 1;
        break;
    case MatterField::RatePerHour: target = m_perHour; break;
    case MatterField::FixedRate: target = m_fixedPrice; break;
    case MatterField::FeeAgreementDate: target = m_feeAgreement->edit(); break;
    case MatterField::None: return;
    }
    // The name and short name are above the tabs, so the current tab is left alone for them.
    if (target != m_matter && target != m_shortName)
        m_sheet->setCurrentIndex(tab);
    target->setFocus();
}

// Returns false and keeps the form open when checkMatterSave names a field. A change whose billing
// rates differ from `m_opening` shows a notice first, and the result of TakeCompleted is returned.
bool UpdateMatter::save()
{
    takeFields();
    if (const MatterField failed = checkMatterSave(context(), record); failed != MatterField::None) {
        focusField(failed);
        return false;
    }
    if (request() == Request::Change && billingRatesChanged(m_opening, record))
        showRatesChanged();
    return TakeCompleted();
}

Status UpdateMatter::collectChanges(ChangeSet& changes)
{
    // What the form read may have been deleted by another station since: the
    // matter itself, the firm chosen, a person put on the matter. Each is
    // named as the form shows it, and nothing is written.
    if (request() == Request::Change)
        changes.require([job = record.JobCode, name = m_opening.ShortName](ThreadContext& ctx) {
            std::optional<Matter> now;
            return matterStillThere(ctx, job, name, now);
        });
    // The firm is checked on every insert, and on a change only when the firm differs from the one
    // first shown. The captures are copies taken now, not references to the form.
    if (request() == Request::Insert || record.FirmCode != m_opening.FirmCode)
        changes.require([firm = record.FirmCode, name = m_firmName](ThreadContext& ctx) {
            return contactStillThere(ctx, firm, name);
        });
    // On an insert the contacts are tied to the new matter through `m_ref`, since its JobCode is
    // not known until the write; on a change they use the existing JobCode. A view adds nothing
    // and leaves `m_ref` invalid.
    if (request() == Request::Insert) {
        m_ref = changes.insert(record);
        m_contacts.collectChanges(changes, m_ref, 0);
    } else if (request() == Request::Change) {
        m_ref = changes.update(m_opening, record);
        m_contacts.collectChanges(changes, {}, record.JobCode);
    }
    return Status::ok();
}

void UpdateMatter::changesSaved(ChangeSet& changes)
{
    // The stored record is read back, so an insert picks up the JobCode assigned on writing it.
    if (m_ref.isValid())
        record = changes.record<Matter>(m_ref);
    // Other threads are told the Contact table changed only when the matter's contacts were
    // edited.
    if (m_contacts.isChanged())
        AppThreadManager().TableChanged(QStringLiteral("Contact"), context().threadId());
    // Offered once the matter is stored, so a refused save leaves no folder behind.
    if (request() == Request::Insert && m_settings.SAVEDOCUMENTS != 0) {
        std::optional<QString> firm;
        std::optional<Contact> f;
        // A failed fetch shows its error, but the folder is still made, without the firm's name.
        if (Status s = context().file<Contact>().fetch(f, Contact::CodeKey, {record.FirmCode}); !s)
            showFileError(s);
        if (f)
            firm = f->ContactName;
        const QString folder = AppUtility().GetMatterFolder(m_settings.DIRECTORYSAVESTRATEGY, record.ShortName, firm);
        // An empty folder name means no folder is created.
        if (!folder.isEmpty())
            AppUtility().CreateDocumentFolder(folder);
    }
}

} // namespace zarn
