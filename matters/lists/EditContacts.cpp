/*
 * Shows a contacts list filtered by contact type and by the active flag, a details panel for the
 * selected contact, and two tabs of the matters it belongs to: matters where it is the instructing
 * solicitor or direct-brief client (read by Matter::FirmKey), and matters where it is a
 * correspondent (found through MatterContact links). EditContacts::List formats each row before it
 * is shown. It takes the linked firm from a per-chunk cache or a single fetch, copies the firm's
 * address when the person uses it, and builds the sort name and type text. Selecting a row calls
 * showDetails, which fills the read-only fields and both matter tables. The matter buttons, the
 * call popup and the document buttons each start another window. Tagging swaps the single-contact
 * buttons for "Multiple Documents".
 */
#include "matters/lists/EditContacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/ContactRules.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Private control bits of the "Contacts" area for controls leading into other areas.
constexpr int32_t kMattersBit = 1 << 12, kTimeBit = 1 << 13, kEstimateBit = 1 << 14, kTasksBit = 1 << 15,
                  kAuthoritiesBit = 1 << 16, kChronologyBit = 1 << 17, kLettersBit = 1 << 18, kDocumentsBit = 1 << 19;
// The Type column's number as given to AddColumn. GroupBy takes one less because its count leaves
// out the tag column.
constexpr int kTypeColumn = 10;

// The eight per-matter buttons of each matters tab, with the window each starts.
struct MatterButton {
    // Button text; "&&" shows a single ampersand instead of marking a mnemonic.
    const char* caption;
    // The name runMatterButton starts; two names are also tested there to pick a different way of
    // starting.
    const char* procedure;
    // Area, right and bit are passed to security().AddControl for the button at the same index on
    // both tabs.
    Area area;
    int32_t right;
    int32_t bit;
};
// Order matters: makeMatterTab creates buttons in this order, Init pairs button i with entry i,
// and index 0 (Edit Matter) is what a double-click on a table runs.
constexpr MatterButton kMatterButtons[] = {
    {"Edit Matter", "UpdateMatter", Area::Matters, Right::Edit, kMattersBit},
    {"Time && Billing", "EditMatterTimeAndBilling", Area::TimeCosting, Right::Access, kTimeBit},
    {"Estimate", "EditMatterEstimates", Area::Estimates, Right::Access, kEstimateBit},
    {"Tasks", "EditMatterTasks", Area::Tasks, Right::Access, kTasksBit},
    {"Authorities", "EditMatterAuthorities", Area::Authorities, Right::Access, kAuthoritiesBit},
    {"Chronology", "EditMatterChronology", Area::Chronology, Right::Access, kChronologyBit},
    {"Document Register", "EditMatterDocuments", Area::Documents, Right::Access, kDocumentsBit},
    {"Documents", "LetterGeneratorWindow", Area::Letters, Right::Access, kLettersBit},
};

// Maps the view to a ContactType condition (0 person, 1 firm, 2 party, 3 payee/payor). All adds no
// type condition and returns a default Filter.
Filter viewFilter(EditContacts::View view)
{
    const QString type = QStringLiteral("ContactType");
    switch (view) {
    case EditContacts::View::People: return Filter::eq(type, 0);
    case EditContacts::View::Firms: return Filter::eq(type, 1);
    case EditContacts::View::Payees: return Filter::eq(type, 3);
    case EditContacts::View::Parties: return Filter::eq(type, 2);
    case EditContacts::View::PeopleAndFirms: return Filter::eq(type, 1) || Filter::eq(type, 0);
    case EditContacts::View::All: break;
    }
    return {};
}

// A person using the firm's address shows the firm's street, postal and DX address.
void takeFirmAddress(Contact& person, const Contact& firm)
{
    // Walks twelve member pointers so every street, postal and DX field is copied from the firm in
    // one loop.
    for (QString Contact::*f :
         {&Contact::Address1, &Contact::Address2, &Contact::Suburb, &Contact::State, &Contact::Postcode,
          &Contact::PostalAddress1, &Contact::PostalAddress2, &Contact::POSTALSUBURB, &Contact::PostalState,
          &Contact::PostalPostcode, &Contact::DX, &Contact::DXSUBURB})
        person.*f = firm.*f;
    // The flag is copied too, so FormatRecord's later street-to-postal copy follows the firm's
    // setting, not the person's.
    person.SAMEASSTREET = firm.SAMEASSTREET;
}

} // namespace

// Builds the text the Contact column sorts by. Trailing blanks are removed first. For anyone but a
// person, the key is the full name twice.
QString EditContacts::sortName(const Contact& c)
{
    QString name = c.ContactName;
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    // Firms, parties and payees sort by their whole name, e.g. "Acme Legal" gives "Acme Legal Acme
    // Legal".
    if (c.ContactType != 0)
        return name + QLatin1Char(' ') + name;
    // A person sorts by the last word of the name, with an " SC" or " QC" suffix dropped, and the
    // full name follows as a tie-breaker. For example, "Jane Smith QC " gives "Smith Jane Smith
    // QC". A single-word name such as "Cher" gives "Cher Cher".
    QString key = name;
    const QString upper = key.toUpper();
    if (upper.endsWith(QLatin1String(" SC")) || upper.endsWith(QLatin1String(" QC")))
        key.chop(3);
    key = key.trimmed();
    const qsizetype space = key.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        key = key.mid(space + 1);
    return key + QLatin1Char(' ') + name;
}

// Type text for the Type column and its grouping; any type outside 0 to 3 gives an empty string.
QString EditContacts::typeText(uint8_t type)
{
    switch (type) {
    case 0: return QStringLiteral(" Person"); // the leading blank puts persons first
    case 1: return QStringLiteral("Firm");
    case 2: return QStringLiteral("Party");
    case 3: return QStringLiteral("Payee/Payor");
    default: return {};
    }
}

// --- the list ----------------------------------------------------------------------------

Filter EditContacts::List::GetFilter()
{
    // The view's type condition comes first, so the active condition is joined to whichever types
    // it selects.
    Filter f = viewFilter(m_window.ShowWhat);
    // The active condition holds for every type the view shows.
    if (m_window.ShowActive)
        f = f && Filter::gt(QStringLiteral("Active"), 0);
    return f;
}

// Reads every firm the chunk's persons point to in one read with an "in" filter, so FormatRecord
// needs no fetch per row. Codes of 0 are skipped, and the cache is cleared each chunk, so it only
// ever holds the current chunk's firms.
void EditContacts::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    std::vector<FieldValue> codes;
    for (const SourceRecord& r : chunk)
        if (const int32_t code = r.record.as<Person>().CompanyContactCode; code != 0)
            codes.emplace_back(code);
    m_firms.clear();
    std::vector<Contact> firms;
    if (!codes.empty())
        reportReadFailure(context().file<Contact>().read(firms, Contact::CodeKey, {},
                                                         Filter::in(QStringLiteral("ContactCode"), codes)));
    for (const Contact& c : firms)
        m_firms.insert(c.ContactCode, c);
}

Level EditContacts::List::FormatRecord()
{
    // The row's record is changed in place, so the address copies below are what the list shows.
    Person& p = record<Person>();
    // Cleared per row so a contact without a firm does not keep the previous row's firm. The Firm
    // column and the call popup both read it.
    firm.reset();
    if (p.CompanyContactCode != 0) {
        // Uses the chunk cache first and fetches only a firm it lacks; a failed fetch is reported
        // and the row is still formatted.
        if (auto it = m_firms.constFind(p.CompanyContactCode); it != m_firms.constEnd())
            firm = *it;
        else if (Status s = context().file<Contact>().fetch(firm, Contact::CodeKey, {p.CompanyContactCode}); !s)
            reportReadFailure(s);
    }
    // The firm's address replaces the person's only when the flag is 1 and the firm was found.
    if (p.USEPARENTADDRESS == 1 && firm)
        takeFirmAddress(p, *firm);
    // Runs after the firm copy, so a person using the firm's address gets the firm's postal
    // address on the firm's flag. The DX fields are not touched here.
    if (p.SAMEASSTREET == 1) {
        p.PostalAddress1 = p.Address1;
        p.PostalAddress2 = p.Address2;
        p.POSTALSUBURB = p.Suburb;
        p.PostalState = p.State;
        p.PostalPostcode = p.Postcode;
    }
    // SortName backs the LOC:SortName field that the Contact column sorts by.
    SortName = sortName(p);
    ContactType = typeText(p.ContactType);
    return Level::Done;
}

Level EditContacts::List::PrimeRecord(bool duplicate)
{
    // Remembers the selected record only when duplicating; CallEditProcedure passes it on as the
    // record to copy.
    m_duplicateOf = duplicate ? selectedRecord() : 0;
    return TagEditListClass::PrimeRecord(duplicate);
}

Level EditContacts::List::CallEditProcedure(Request request)
{
    // Gives the contact type a new contact starts with, indexed by the int value of the current
    // view.
    static const int typeByView[] = {0, 0, 1, 0, 2, 0};
    const Person& p = record<Person>();
    const int32_t code = request == Request::Insert ? 0 : p.ContactCode;
    const int type = request == Request::Insert ? typeByView[int(m_window.ShowWhat)] : p.ContactType;
    // Only an insert passes a source. std::max keeps a non-positive selection value (no row
    // chosen) at 0.
    const int32_t copyOf = request == Request::Insert ? std::max(m_duplicateOf, 0) : 0;
    // The update form gets request, contact code, 0, type and source code in that order; a call
    // that fails leaves the list as it was.
    if (!callForm(&m_window, QStringLiteral("UpdateContact"), {int(request), code, 0, type, copyOf}))
        return Level::Failed;
    // The saved contact's code is read back from the window's ContactCode property. A code of 0 or
    // a failed refetch counts as failed.
    const int32_t saved = m_window.property("ContactCode").toInt();
    if (saved == 0 || FetchRecord(saved, 0) != Level::Done)
        return Level::Failed;
    return Level::Done;
}

Level EditContacts::List::SelectRow(int row)
{
    // The base selection runs first, so the details and matter tabs show the newly selected
    // contact.
    const Level l = TagEditListClass::SelectRow(row);
    m_window.showDetails();
    return l;
}

// In tagging mode the single-contact Documents button and the solicitor tab's matter buttons are
// hidden, and "Multiple Documents" works on the tagged set.
Level EditContacts::List::StartTagging()
{
    const Level l = TagEditListClass::StartTagging();
    m_window.m_documents->hide();
    for (QPushButton* b : m_window.m_asSolicitor.buttons)
        b->hide();
    m_window.m_multipleDocuments->show();
    return l;
}

Level EditContacts::List::EndEdit()
{
    // Taken before the base call, so the buttons are restored only if tagging was on when the edit
    // ended.
    const bool wasTagging = isTagging();
    const Level l = TagEditListClass::EndEdit();
    if (wasTagging) {
        m_window.m_documents->show();
        for (QPushButton* b : m_window.m_asSolicitor.buttons)
            b->show();
        m_window.m_multipleDocuments->hide();
    }
    return l;
}

namespace {

// The items of the call menu: the field each needs and the state its number is dialled from.
enum CallItem { WebSite = 1, SkypeName, Phone1, Phone2, MobilePhone, FirmSkypeName, FirmPhone1, FirmPhone2 };

// Gives the value each popup item dials or opens; the firm items give an empty string when the
// contact has no firm.
QString callValue(const Contact& person, const std::optional<Contact>& firm, int item)
{
    switch (item) {
    case WebSite: return person.WebAddress;
    case SkypeName: return person.SkypeUsername;
    case Phone1: return person.Phone;
    case Phone2: return person.Phone2;
    case MobilePhone: return person.Mobile;
    case FirmSkypeName: return firm ? firm->SkypeUsername : QString();
    case FirmPhone1: return firm ? firm->Phone : QString();
    case FirmPhone2: return firm ? firm->Phone2 : QString();
    default: return {};
    }
}

} // namespace

// A popup item is enabled only when its value is not blank.
bool EditContacts::List::IsUserPopupEnabled(uint8_t id)
{
    return !callValue(record<Person>(), firm, id).trimmed().isEmpty();
}

Level EditContacts::List::TakeUserPopup(int item)
{
    const Person& p = record<Person>();
    const QString value = callValue(p, firm, item);
    if (value.trimmed().isEmpty())
        return Level::Failed;
    QString link;
    if (item == WebSite) {
        const QUrl url = webSiteUrl(value);
        if (url.isEmpty()) {
            showMessage(QStringLiteral("Open Web Site"),
                        QStringLiteral("Only web addresses beginning with http:// or https:// can be opened."),
                        Icon::Exclamation);
            return Level::Failed;
        }
        link = url.toString(QUrl::FullyEncoded);
    } else if (item == SkypeName || item == FirmSkypeName) {
        link = skypeCallLink(value);
    } else {
        link = UtilityClass::dialLink(value, item >= FirmPhone1 && firm ? firm->State : p.State);
    }
    if (link.isEmpty())
        return Level::Failed;
    process::openWithDesktop(link);
    return Level::Done;
}

// --- the window --------------------------------------------------------------------------

EditContacts::EditContacts() : AppWindowManager(QStringLiteral("EditContacts"))
{
    setThreadId(QStringLiteral("Contacts"));
    setSecurityArea(Area::Contacts);
    setWindowTitle(QStringLiteral("Contacts"));
    setHelpTopic(QStringLiteral("contactswindow.htm"));
    setMinimumSize(400, 200);

    auto* options = new QGroupBox(this);
    m_showActive = new QCheckBox(QStringLiteral("Show Only Active Contacts"), options);
    m_showActive->setChecked(true);
    m_showWhat = new QComboBox(options);
    // Each entry's item data is the View's int value, which setView looks up with findData; the
    // list order differs from the enum order.
    const std::pair<const char*, View> views[] = {{"People and Firms", View::PeopleAndFirms},
                                                  {"People Only", View::People},
                                                  {"Firms Only", View::Firms},
                                                  {"Parties Only", View::Parties},
                                                  {"Payees / Payors Only", View::Payees},
                                                  {"All Contacts", View::All}};
    for (const auto& [text, v] : views)
        m_showWhat->addItem(QString::fromLatin1(text), int(v));
    auto* whatLabel = new QLabel(QStringLiteral("Show What?"), options);
    whatLabel->setBuddy(m_showWhat);
    auto* optionsRow = new QHBoxLayout(options);
    optionsRow->addWidget(m_showActive);
    optionsRow->addWidget(whatLabel);
    optionsRow->addWidget(m_showWhat);
    optionsRow->addStretch();

    auto* listTabs = new QTabWidget(this);
    m_view = new QTableView;
    m_view->setAccessibleName(QStringLiteral("Contacts"));
    listTabs->addTab(m_view, QStringLiteral("Contacts"));

    const auto button = [this](const char* text) { return new QPushButton(QString::fromUtf8(text), this); };
    m_insert = button("New Contact");
    m_change = button("Edit Contact");
    m_delete = button("Delete Contact");
    m_documents = button("Documents");
    m_tagging = button("Tagging");

    m_details = new QTabWidget(this);
    auto* detailsPage = new QWidget;
    auto* form = new QFormLayout;
    // Each read-only field is stored under its label, and showDetails and detail() look it up by
    // the same text.
    for (const char* label :
         {"Phone", "Fax", "Email", "Mobile", "Address", "Suburb", "State", "Postcode", "Postal", "DX"}) {
        auto* e = new QLineEdit(detailsPage);
        e->setReadOnly(true);
        form->addRow(QString::fromLatin1(label), e);
        m_fields.insert(QString::fromLatin1(label), e);
    }
    auto* detailButtons = new QVBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete, m_documents, m_tagging})
        detailButtons->addWidget(b);
    detailButtons->addStretch();
    auto* detailsLayout = new QHBoxLayout(detailsPage);
    detailsLayout->addLayout(form, 1);
    detailsLayout->addLayout(detailButtons);
    m_details->addTab(detailsPage, QStringLiteral("Details"));
    auto* solicitorPage = new QWidget;
    // Tab index 0 is Details, 1 is the solicitor matters and 2 is the correspondent matters.
    // updateMatterButtons relies on index 0.
    m_asSolicitor = makeMatterTab(solicitorPage);
    m_details->addTab(solicitorPage, QStringLiteral("Matters as Instructing Solicitor/Direct Brief"));
    auto* correspondentPage = new QWidget;
    m_asCorrespondent = makeMatterTab(correspondentPage);
    m_details->addTab(correspondentPage, QStringLiteral("Matters as Correspondent"));

    m_tag = button("Tag");
    m_untag = button("Untag");
    m_tagAll = button("Tag All");
    m_untagAll = button("Untag All");
    m_finishTagging = button("Finish Tagging");
    m_multipleDocuments = button("Multiple Documents");
    // Shown only while tagging; see StartTagging and EndEdit.
    m_multipleDocuments->hide();
    m_close = button("Close");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_tag, m_untag, m_tagAll, m_untagAll, m_finishTagging, m_multipleDocuments})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(listTabs, 3);
    layout->addWidget(m_details, 2);
    layout->addLayout(buttons);
    resize(1000, 650);

    // activated fires only on the user's choice, so setView setting the index itself does not loop
    // back here.
    connect(m_showWhat, &QComboBox::activated, this, [this](int i) { setView(View(m_showWhat->itemData(i).toInt())); });
    connect(m_showActive, &QCheckBox::toggled, this, [this](bool on) { setShowActive(on); });
    // Documents opens for the selected contact only. The list is reset afterwards whether or not
    // anything was started.
    connect(m_documents, &QPushButton::clicked, this, [this] {
        if (m_list.selectedRecord() > 0)
            startLetterGenerator(QStringLiteral("Contact"), m_list.record<Person>().ContactCode, {}, 0);
        m_list.Reset(false);
    });
    connect(m_multipleDocuments, &QPushButton::clicked, this, [this] {
        startLetterGenerator(QStringLiteral("Contact"), 0, taggedCodes(m_list.tagList()), 0);
        m_list.Reset(false);
    });
    // Closes the frame that holds this window rather than the widget itself.
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
}

EditContacts::~EditContacts() = default;

// Builds a two-column, read-only, single-row-selection table with a button per kMatterButtons
// entry, created in the table's order so index i matches entry i.
EditContacts::MatterTab EditContacts::makeMatterTab(QWidget* page)
{
    MatterTab tab;
    tab.table = new QTableWidget(0, 2, page);
    tab.table->setHorizontalHeaderLabels({QStringLiteral("Short Name"), QStringLiteral("Matter")});
    tab.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    tab.table->setSelectionMode(QAbstractItemView::SingleSelection);
    tab.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tab.table->horizontalHeader()->setStretchLastSection(true);
    tab.table->verticalHeader()->hide();
    tab.table->setAccessibleName(QStringLiteral("Matters"));
    auto* column = new QVBoxLayout;
    for (int i = 0; i < int(std::size(kMatterButtons)); ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kMatterButtons[i].caption), page);
        tab.buttons.push_back(b);
        column->addWidget(b);
    }
    column->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(tab.table, 1);
    layout->addLayout(column);
    return tab;
}

Level EditContacts::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The list runs over Person records by code, keyed on ContactCode and ordered by ContactName.
    m_list.InitFile<Person>(*this, Person::CodeKey, QStringLiteral("ContactCode"), true, QStringLiteral("ContactName"));
    m_list.InitView();
    m_list.SetQueueFields();
    m_list.SetTagFields(true, {.tagItem = m_tag,
                               .untagItem = m_untag,
                               .tagAll = m_tagAll,
                               .untagAll = m_untagAll,
                               .taggingOff = m_finishTagging,
                               .taggingOn = m_tagging});
    m_list.SetControls({.insert = m_insert, .change = m_change, .remove = m_delete, .list = m_view});
    // The "Contact" column sorts by the sort name, which a descending sort reverses whole.
    m_list.AddColumn(2, {.FIELDNAME = "PER:ContactName",
                         .FIELDDESC = "Contact",
                         .field = "ContactName",
                         .text = true,
                         .sortBy = "LOC:SortName"});
    // The Firm column is computed from m_list.firm, which FormatRecord set for the current row.
    m_list.AddColumn(3, {.FIELDNAME = "CON:ContactName",
                         .FIELDDESC = "Firm",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s100",
                         .value = [this] { return FieldValue(m_list.firm ? m_list.firm->ContactName : QString()); },
                         .width = 30});
    m_list.AddColumn(4, {.FIELDNAME = "PER:Phone", .FIELDDESC = "Phone", .field = "Phone", .width = 14});
    m_list.AddColumn(5, {.FIELDNAME = "PER:Address1", .FIELDDESC = "Address", .field = "Address1", .width = 20});
    m_list.AddColumn(6, {.FIELDNAME = "PER:Address2", .FIELDDESC = "Address 2", .field = "Address2", .width = 12});
    m_list.AddColumn(7, {.FIELDNAME = "PER:Suburb", .FIELDDESC = "Suburb", .field = "Suburb", .width = 12});
    m_list.AddColumn(8, {.FIELDNAME = "PER:State", .FIELDDESC = "State", .field = "State", .width = 5});
    m_list.AddColumn(9, {.FIELDNAME = "PER:Email", .FIELDDESC = "Email", .field = "Email", .width = 36});
    // Shows the type text, whose leading blank for persons sorts them ahead of the other types in
    // the grouping.
    m_list.AddColumn(kTypeColumn, {.FIELDNAME = "LOC:ContactType",
                                   .FIELDDESC = "Type",
                                   .FIELDDATATYPE = "STRING",
                                   .PICTURESTR = "@s20",
                                   .value = [this] { return FieldValue(m_list.ContactType); },
                                   .width = 12});
    // Not a visible column; it supplies the Contact column's sort key.
    m_list.AddField({.FIELDNAME = "LOC:SortName", .FIELDDATATYPE = "STRING", .PICTURESTR = "@s100", .value = [this] {
                         return FieldValue(m_list.SortName);
                     }});
    const std::pair<const char*, const char*> labelled[] = {{"PostalAddress1", "Postal Address 1"},
                                                            {"PostalAddress2", "Postal Address 2"},
                                                            {"POSTALSUBURB", "Postal Suburb"},
                                                            {"PostalState", "Postal State"},
                                                            {"Notes", "Notes"},
                                                            {"Postcode", "Postcode"},
                                                            {"PostalPostcode", "Postal Postcode"},
                                                            {"Phone2", "Phone 2"},
                                                            {"Mobile", "Mobile"},
                                                            {"SkypeUsername", "Skype Username"},
                                                            {"WebAddress", "Web Site"}};
    for (const auto& [field, desc] : labelled)
        m_list.AddField({.FIELDNAME = QStringLiteral("PER:") + QString::fromLatin1(field),
                         .FIELDDESC = QString::fromLatin1(desc),
                         .field = QString::fromLatin1(field)});
    m_list.AddField(
        {.FIELDNAME = "PER:Active", .FIELDDESC = "Active", .PICTURESTR = "Yes|#1|No|#0", .field = "Active"});
    m_list.AddField({.FIELDNAME = "PER:ContactType",
                     .FIELDDESC = "Contact Type",
                     .PICTURESTR = "Person|#0|Firm|#1|Party|#2|Payee/Payor|#3",
                     .field = "ContactType"});
    m_list.AddField({.FIELDNAME = "PER:ContactCode", .field = "ContactCode"});
    // Counts rows on the type column; the callback ignores the totals.
    m_list.AddSummaryColumn(QStringLiteral("LOC:ContactType"), SummaryColumn::Operation::Count, [](const Decimal&) {});
    // Only this item and the call items use CallItem ids; the entries with id 0 are the Skype
    // heading, the "-" before the firm items and the closing "}".
    m_list.AddUserPopup(WebSite, QStringLiteral("Open Web Site"), QStringLiteral("~iexplorer_small.ico"));
    m_list.AddUserPopup(0, QStringLiteral("Call using Skype{"), QStringLiteral("~skype_small.ico"));
    const std::pair<CallItem, const char*> calls[] = {{SkypeName, "Skype Username"},
                                                      {Phone1, "Phone 1"},
                                                      {Phone2, "Phone 2"},
                                                      {MobilePhone, "Mobile"},
                                                      {FirmSkypeName, "Firm Skype Username"},
                                                      {FirmPhone1, "Firm Phone 1"},
                                                      {FirmPhone2, "Firm Phone 2"}};
    // The separator is inserted just before the first firm item, dividing the contact's own
    // numbers from the firm's.
    for (const auto& [id, text] : calls) {
        if (id == FirmSkypeName)
            m_list.AddUserPopup(0, QStringLiteral("-"));
        m_list.AddUserPopup(uint8_t(id), QString::fromLatin1(text), QStringLiteral("~skype_small.ico"));
    }
    m_list.AddUserPopup(0, QStringLiteral("}"));
    m_list.AddLogoutFile(&Person::table());
    m_list.SetHotKeys();

    // Each button is tied to the right it needs in the Contacts area.
    security().AddControl(m_insert, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    for (QPushButton* b : {m_tagging, m_tag, m_untag, m_tagAll})
        security().AddControl(b, Right::Tag);
    // Both document buttons are governed by the Letters area's access right through their own
    // control bit.
    for (QPushButton* b : {m_documents, m_multipleDocuments})
        security().AddControl(b, kLettersBit, Area::Letters, Right::Access);
    // Each matter button on both tabs is registered with its entry's bit, area and right, and runs
    // its index. The captured tab pointer refers to a member, so it lives as long as the window.
    for (MatterTab* tab : {&m_asSolicitor, &m_asCorrespondent})
        for (int i = 0; i < int(tab->buttons.size()); ++i) {
            const MatterButton& mb = kMatterButtons[i];
            security().AddControl(tab->buttons[std::size_t(i)], mb.bit, mb.area, mb.right);
            connect(tab->buttons[std::size_t(i)], &QPushButton::clicked, this,
                    [this, tab, i] { runMatterButton(*tab, i); });
        }
    // A double-click runs button 0, Edit Matter, of the tab the table belongs to.
    for (QTableWidget* t : {m_asSolicitor.table, m_asCorrespondent.table})
        connect(t, &QTableWidget::cellDoubleClicked, this,
                [this, t] { runMatterButton(t == m_asSolicitor.table ? m_asSolicitor : m_asCorrespondent, 0); });
    // Switching tabs re-evaluates the matter buttons, which stay disabled while Details is
    // showing.
    connect(m_details, &QTabWidget::currentChanged, this, [this] { updateMatterButtons(); });
    keepSelectionInView(m_list);
    // Persons, firms, parties and payees/payors under headings of their own,
    // from the first load on: the load's one sort groups them, and the list
    // opens at the first person.
    m_list.GroupBy(kTypeColumn - 1); // counted without the tag column
    return Level::Done;
}

// No early return, so choosing the view already shown still reloads the list. The combo box is set
// only when it differs.
void EditContacts::setView(View view)
{
    ShowWhat = view;
    const int index = m_showWhat->findData(int(view));
    if (m_showWhat->currentIndex() != index)
        m_showWhat->setCurrentIndex(index);
    m_list.Reset(true);
}

void EditContacts::setShowActive(bool on)
{
    // Returning on no change also ends the loop when setChecked below emits toggled and calls back
    // here.
    if (ShowActive == on)
        return;
    ShowActive = on;
    m_showActive->setChecked(on);
    m_list.Reset(true);
}

// An unknown label gives an empty string.
QString EditContacts::detail(const QString& label) const
{
    const QLineEdit* e = m_fields.value(label);
    return e ? e->text() : QString();
}

// Tab 1 reads the solicitor table and any other value reads the correspondent table; column 0
// holds the short names.
QStringList EditContacts::mattersShown(int tab) const
{
    const QTableWidget* t = tab == 1 ? m_asSolicitor.table : m_asCorrespondent.table;
    QStringList names;
    for (int r = 0; r < t->rowCount(); ++r)
        names << t->item(r, 0)->text();
    return names;
}

void EditContacts::showDetails()
{
    // With nothing selected a default Person is shown, so every field is cleared.
    const bool selected = m_list.selectedRecord() > 0;
    const Person p = selected ? m_list.record<Person>() : Person{};
    // Drops empty parts before joining, e.g. {"PO Box 5", "", "NSW", "2000"} gives "PO Box 5 NSW
    // 2000".
    const auto joined = [](QStringList parts) {
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    };
    const QHash<QString, QString> values{{QStringLiteral("Phone"), p.Phone},
                                         {QStringLiteral("Fax"), p.Fax},
                                         {QStringLiteral("Email"), p.Email},
                                         {QStringLiteral("Mobile"), p.Mobile},
                                         {QStringLiteral("Address"), p.Address1},
                                         {QStringLiteral("Suburb"), p.Suburb},
                                         {QStringLiteral("State"), p.State},
                                         {QStringLiteral("Postcode"), p.Postcode},
                                         {QStringLiteral("Postal"),
                                          joined({p.PostalAddress1, p.POSTALSUBURB, p.PostalState, p.PostalPostcode})},
                                         {QStringLiteral("DX"), joined({p.DX, p.DXSUBURB})}};
    // Every field is set; a label without a value here is cleared.
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        (*it)->setText(values.value(it.key()));
    // Enabled only for a selected contact. The security state is applied after, so it can disable
    // the button again.
    m_documents->setEnabled(selected);
    if (selected)
        security().SetControlState(m_documents);
    fillMatters();
}

void EditContacts::fillMatters()
{
    // Code 0 (no selection) skips all reads, and both tables are emptied.
    const int32_t code = m_list.selectedRecord() > 0 ? m_list.record<Person>().ContactCode : 0;
    ThreadContext& ctx = context();
    // Stores each matter's JobCode in column 0's user data, which selectedJob reads back, and
    // selects the first row when there is one.
    const auto fill = [](QTableWidget* t, const std::vector<Matter>& matters) {
        t->setRowCount(int(matters.size()));
        for (int r = 0; r < int(matters.size()); ++r) {
            auto* shortName = new QTableWidgetItem(matters[std::size_t(r)].ShortName);
            shortName->setToolTip(matters[std::size_t(r)].ShortName);
            shortName->setData(Qt::UserRole, matters[std::size_t(r)].JobCode);
            t->setItem(r, 0, shortName);
            t->setItem(r, 1, new QTableWidgetItem(matters[std::size_t(r)].Matter));
        }
        if (!matters.empty())
            t->selectRow(0);
    };
    std::vector<Matter> asSolicitor, asCorrespondent;
    if (code != 0) {
        std::vector<MatterContact> links;
        // The correspondent links are read only if the solicitor read succeeded.
        Status s = ctx.file<Matter>().read(asSolicitor, Matter::FirmKey, {code});
        if (s)
            s = ctx.file<MatterContact>().read(links, MatterContact::PersonMatterKey, {code});
        // Each link's matter is fetched by JobCode. A failure is remembered and the loop goes on,
        // and a link whose matter is not found is skipped.
        for (const MatterContact& mc : links) {
            std::optional<Matter> m;
            if (Status r = ctx.file<Matter>().fetch(m, Matter::CodeKey, {mc.JobCode}); !r)
                s = r;
            if (m)
                asCorrespondent.push_back(std::move(*m));
        }
        // The last failure seen is reported once, and the tables are still filled with what was
        // read.
        if (!s)
            showFileError(s);
    }
    fill(m_asSolicitor.table, asSolicitor);
    fill(m_asCorrespondent.table, asCorrespondent);
    updateMatterButtons();
}

void EditContacts::updateMatterButtons()
{
    // A button is enabled only when its tab's table has rows, and only then is the security state
    // applied. On the Details tab all are disabled.
    const bool onDetails = m_details->currentIndex() == 0;
    for (const MatterTab* tab : {&m_asSolicitor, &m_asCorrespondent})
        for (QPushButton* b : tab->buttons) {
            b->setEnabled(tab->table->rowCount() > 0);
            if (b->isEnabled())
                security().SetControlState(b);
            if (onDetails)
                b->setEnabled(false);
        }
}

// Gives 0 when no row is current or the row has no item.
int32_t EditContacts::selectedJob(const MatterTab& tab) const
{
    const int row = tab.table->currentRow();
    if (row < 0 || !tab.table->item(row, 0))
        return 0;
    return tab.table->item(row, 0)->data(Qt::UserRole).toInt();
}

// Every per-matter window starts the same way from both tabs: on its own,
// so the contact list never waits behind it.
void EditContacts::runMatterButton(const MatterTab& tab, int button)
{
    const int32_t job = selectedJob(tab);
    // A double-click reaches here without the button's own check, so a disabled button (empty
    // table or no right) also stops it here.
    if (job == 0 || !tab.buttons[std::size_t(button)]->isEnabled())
        return;
    const QString procedure = QString::fromLatin1(kMatterButtons[button].procedure);
    const QString code = QString::number(job);
    // Edit Matter opens as a form with a Change request. Documents goes to the letter generator
    // for the matter. Time and Billing gets an extra empty argument, and the rest get only the job
    // code.
    if (button == 0)
        callForm(this, procedure, {int(Request::Change), job});
    else if (procedure == QLatin1String("LetterGeneratorWindow"))
        startLetterGenerator(QStringLiteral("Matter"), job, {}, 0);
    else if (procedure == QLatin1String("EditMatterTimeAndBilling"))
        startByName(procedure, {code, QString()});
    else
        startByName(procedure, {code});
    // Both the contact list and the matter tables are refreshed after the window starts.
    m_list.Reset(false);
    fillMatters();
}

} // namespace zarn
