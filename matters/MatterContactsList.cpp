/*
 * Panel of a matter form that lists the contact links of one role from a shared MatterContactSet:
 * the correspondents kind shows one list, and the parties kind adds a tab bar whose index plus one
 * is the party role. Its buttons add, open, remove, reorder and (for parties) set the solicitor of
 * a link; each edits the set and then calls reload. reload rebuilds m_rows, the copy the list
 * shows, from the set, resets the list, reselects a place and refreshes the buttons, so the list
 * matches the set only after reload. reload does nothing while the list has no window.
 */
#include "matters/MatterContactsList.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "framework/windows/IconTable.h"
#include "matters/ContactSelection.h"
#include "matters/SelectContact.h"
#include "matters/UpdateContact.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

QPushButton* button(const QString& text, const QString& picture, QWidget* parent)
{
    auto* b = new QPushButton(iconFor(picture), text, parent);
    return b;
}

} // namespace

// The window name differs by kind; firmCode is a callback, so adding a correspondent reads the
// firm current at that moment.
MatterContactsList::MatterContactsList(Kind kind, ThreadContext& ctx, MatterContactSet& contacts,
                                       std::function<int32_t()> firmCode, QWidget* parent)
    : AppWindowManager(kind == Kind::Correspondents ? QStringLiteral("UpdateMatterCorrespondents")
                                                    : QStringLiteral("UpdateMatterParties"),
                       ctx, parent),
      m_kind(kind),
      m_contacts(contacts),
      m_firmCode(std::move(firmCode))
{
    const bool parties = kind == Kind::Parties;
    m_view = new QTableView(this);
    m_view->setAccessibleName(parties ? QStringLiteral("Parties") : QStringLiteral("Correspondents"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (parties) {
        m_tabs = new QTabBar(this);
        // The tab order must match the party roles 1 to 4, since type() adds one to the tab index.
        for (const char* t : {"Plaintiffs", "Defendants", "Cross - Claimant", "Cross - Defendant"})
            m_tabs->addTab(QString::fromLatin1(t));
        m_tabs->setAccessibleName(QStringLiteral("Party"));
        layout->addWidget(m_tabs);
        // Switching tabs reloads the list for the new role and selects its first row.
        connect(m_tabs, &QTabBar::currentChanged, this, [this] { reload(1); });
    }
    layout->addWidget(m_view, 1);

    m_add = button(parties ? QStringLiteral("&Add Party") : QStringLiteral("&Add Correspondent"),
                   QStringLiteral("~icon_contact_new_u.ico"), this);
    m_details = button(parties ? QStringLiteral("Party &Details") : QStringLiteral("Correspondent &Details"),
                       QStringLiteral("~icon_contact_edit_u.ico"), this);
    m_remove = button(parties ? QStringLiteral("&Remove Party") : QStringLiteral("&Remove Correspondent"),
                      QStringLiteral("~icon_contact_delete_u.ico"), this);
    m_up = button(parties ? QStringLiteral("&Up") : QStringLiteral("Move &Up"), QStringLiteral("~icon_up_u.ico"), this);
    m_down = button(parties ? QStringLiteral("Do&wn") : QStringLiteral("Move Do&wn"),
                    QStringLiteral("~icon_down_u.ico"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_details, m_remove, m_up, m_down})
        buttons->addWidget(b);
    if (parties) {
        // Only parties get this button; m_solicitor stays null otherwise, which updateButtons and
        // setSolicitor both test.
        m_solicitor = button(QStringLiteral("Set &Solicitor"), QStringLiteral("~icon_contact_u.ico"), this);
        buttons->addWidget(m_solicitor);
        connect(m_solicitor, &QPushButton::clicked, this, [this] { setSolicitor(); });
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { addContact(); });
    connect(m_details, &QPushButton::clicked, this, [this] { contactDetails(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeContact(); });
    connect(m_up, &QPushButton::clicked, this, [this] { moveContact(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveContact(false); });
}

MatterContactsList::~MatterContactsList() = default;

Level MatterContactsList::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The list is keyed by MatterContactRow::id, which rows() sets to each row's place.
    m_list.InitQueue<MatterContactRow>(*this, m_rows, &MatterContactRow::id, true);
    m_list.SetQueueFields();
    m_list.SetControls({.noMenu = true, .list = m_view});
    // The rows keep the order of their role: no column sorts them.
    if (m_kind == Kind::Correspondents) {
        m_list.AddColumn(1, {.FIELDNAME = "PER:ContactName",
                             .FIELDDESC = "Contact",
                             .FIELDDATATYPE = "STRING",
                             .value = [this] { return FieldValue(m_list.record<MatterContactRow>().name); },
                             .sortable = false,
                             .width = 30});
        m_list.AddColumn(2, {.FIELDNAME = "PER:Title",
                             .FIELDDESC = "Title",
                             .FIELDDATATYPE = "STRING",
                             .value = [this] { return FieldValue(m_list.record<MatterContactRow>().title); },
                             .sortable = false,
                             .width = 20});
    } else {
        m_list.AddColumn(1, {.FIELDNAME = "LOC:Party",
                             .FIELDDESC = "Party",
                             .FIELDDATATYPE = "STRING",
                             .value = [this] { return FieldValue(rowText(m_list.record<MatterContactRow>())); },
                             .sortable = false,
                             .width = 50});
    }
    // The first rows are filled here without reload; reload runs later from tabs, buttons and
    // edits.
    m_rows = m_contacts.rows(type());
    return Level::Done;
}

uint8_t MatterContactsList::type() const
{
    // Tabs 0 to 3 map to roles 1 to 4; correspondents always use role 0.
    return m_tabs ? uint8_t(m_tabs->currentIndex() + 1) : MatterRole::Correspondent;
}

void MatterContactsList::setPartyType(uint8_t type)
{
    // Other values are ignored; a changed index fires currentChanged, which reloads the list.
    if (m_tabs && type >= 1 && type <= 4)
        m_tabs->setCurrentIndex(type - 1);
}

QString MatterContactsList::rowText(const MatterContactRow& row) const
{
    if (row.link.SOLICITORCODE != 0)
        return row.name.trimmed() + QStringLiteral(" - ") + row.solicitorName;
    return row.name;
}

void MatterContactsList::reload(int place)
{
    if (!m_list.window())
        return;
    // A given place wins, else the current selection is kept; removing place 3 of 3 keeps 3, which
    // the clamp below turns into 2.
    const int keep = place > 0 ? place : selectedPlace();
    m_rows = m_contacts.rows(type());
    m_list.Reset(true);
    m_list.finishLoading();
    // An empty list gives a keep of 0 or a clamp to 0, and nothing is selected.
    if (keep > 0)
        selectPlace(std::min(keep, int(m_rows.size())));
    updateButtons();
}

int MatterContactsList::selectedPlace() const
{
    // The selected record's id is its place, so it indexes m_rows after subtracting one.
    return m_rows.empty() ? 0 : m_list.selectedRecord();
}

void MatterContactsList::selectPlace(int place)
{
    const std::vector<DisplayRow>& all = m_list.rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].header && all[i].recordId == place) {
            m_list.SelectRow(int(i) + 1);
            break;
        }
    updateButtons();
}

QStringList MatterContactsList::shownNames() const
{
    QStringList names;
    // Read from the set rather than m_rows, so the names are current even before a reload.
    for (const MatterContactRow& r : m_contacts.rows(type()))
        names << (m_kind == Kind::Parties ? rowText(r) : r.name);
    return names;
}

void MatterContactsList::setEditable(bool editable)
{
    m_editable = editable;
    updateButtons();
}

void MatterContactsList::updateButtons()
{
    const int count = int(m_rows.size());
    const int place = selectedPlace();
    m_add->setEnabled(m_editable);
    m_details->setEnabled(m_editable && count > 0);
    m_remove->setEnabled(m_editable && count > 0);
    // A single row disables both Up and Down, since place 1 is also the last place.
    m_up->setEnabled(m_editable && count > 0 && place != 1);
    m_down->setEnabled(m_editable && count > 0 && place != count);
    if (m_solicitor)
        m_solicitor->setEnabled(m_editable && count > 0);
}

Level MatterContactsList::List::TakeNewSelection(int row)
{
    const Level l = EditListClass::TakeNewSelection(row);
    // Every selection change refreshes the buttons, so Up and Down follow the selected place.
    m_window.updateButtons();
    return l;
}

Level MatterContactsList::List::TakeMouseClick(Click click, int row, int column)
{
    // A double click opens the contact, as the details button does.
    if (click == Click::DoubleCell && row >= 1) {
        TakeNewSelection(row);
        if (m_window.m_editable)
            m_window.contactDetails();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

void MatterContactsList::addContact()
{
    const uint8_t role = type();
    const std::optional<Person> chosen =
        m_kind == Kind::Correspondents ? selectContact(context(), ContactView::FirmPeople, 0, m_firmCode(), true, this)
                                       : selectContact(context(), ContactView::Parties, 0, 0, true, this);
    // A person who already holds the role is not added twice.
    if (!chosen || !m_contacts.add(role, *chosen))
        return;
    // The role's count is the new link's place, since add puts it last, so the new row is
    // selected.
    reload(m_contacts.count(role));
}

void MatterContactsList::contactDetails()
{
    const int place = selectedPlace();
    if (place < 1)
        return;
    // m_rows is in place order, so place minus one is the selected row.
    const int32_t code = m_rows[std::size_t(place - 1)].link.PERSONCODE;
    std::optional<Person> person;
    if (Status s = context().file<Person>().fetch(person, Person::CodeKey, {code}); !s) {
        showFileError(s);
        return;
    }
    if (!person)
        return;
    context().GlobalRequest = Request::Change;
    UpdateContact form(context(), *person, 0, 0, this);
    form.Run();
    // Every role's names are read again, since the edit may have changed a name, title or firm; a
    // failed read is shown and the list still reloads.
    if (Status s = m_contacts.refreshNames(context()); !s)
        showFileError(s);
    reload(place);
}

void MatterContactsList::removeContact()
{
    const int place = selectedPlace();
    if (place < 1)
        return;
    if (!askYesNo(QStringLiteral("Confirm Delete"),
                  QStringLiteral("Are you sure you want to delete the highlighted record?"), Icon::Question,
                  Button::No))
        return;
    // The contact itself stays; only its link to the matter goes.
    if (m_contacts.remove(type(), place))
        reload(place);
}

void MatterContactsList::moveContact(bool up)
{
    const int place = selectedPlace();
    switch (m_contacts.move(type(), place, up)) {
    // The selection follows the moved row to its new place.
    case MatterContactSet::Move::Moved: reload(up ? place - 1 : place + 1); break;
    case MatterContactSet::Move::First:
        showMessage(QStringLiteral("Move Up"), QStringLiteral("This is the first item so it cannot be moved up."),
                    Icon::Information);
        break;
    case MatterContactSet::Move::Last:
        showMessage(QStringLiteral("Move Down"), QStringLiteral("This is the last item so it cannot be moved down."),
                    Icon::Information);
        break;
    case MatterContactSet::Move::Nothing: break;
    }
}

void MatterContactsList::setSolicitor()
{
    const int place = selectedPlace();
    if (place < 1)
        return;
    // With no solicitor yet, one is picked straight from the Firms view; otherwise a menu offers
    // change or removal.
    if (m_rows[std::size_t(place - 1)].link.SOLICITORCODE == 0) {
        if (const auto firm = selectContact(context(), ContactView::Firms, 0, 0, true, this)) {
            m_contacts.setSolicitor(type(), place, firm->ContactCode, firm->ContactName);
            reload(place);
        }
        return;
    }
    QMenu menu(this);
    QAction* change = menu.addAction(QStringLiteral("Change Solicitor"));
    QAction* remove = menu.addAction(QStringLiteral("Remove Solicitor"));
    QAction* chosen =
        menu.exec(m_solicitor ? m_solicitor->mapToGlobal(QPoint(0, m_solicitor->height())) : QCursor::pos());
    if (chosen == change)
        changeSolicitor();
    else if (chosen == remove)
        removeSolicitor();
}

void MatterContactsList::changeSolicitor()
{
    const int place = selectedPlace();
    if (place < 1)
        return;
    const int32_t current = m_rows[std::size_t(place - 1)].link.SOLICITORCODE;
    // Changing opens the All view with the current solicitor's code, while a first pick offers
    // firms only.
    if (const auto solicitor = selectContact(context(), ContactView::All, current, 0, true, this)) {
        m_contacts.setSolicitor(type(), place, solicitor->ContactCode, solicitor->ContactName);
        reload(place);
    }
}

void MatterContactsList::removeSolicitor()
{
    const int place = selectedPlace();
    // Code 0 removes the solicitor and clears its name; the list reloads only when the place
    // exists.
    if (place >= 1 && m_contacts.setSolicitor(type(), place, 0, {}))
        reload(place);
}

} // namespace zarn
