/*
 * Builds the window that picks one of a matter's linked contacts. Init reads the matter for its
 * caption, loads all its links into m_contacts, and copies the rows of the current type into
 * m_rows, which the list shows as an in-memory queue keyed by MatterContactRow::id. A type change
 * or a return from the contact form refills m_rows from m_contacts and reloads. The list's
 * selected record is then used as a 1-based place in m_rows. The primary contact is highlighted
 * after the first load, and selecting returns the link with its person and that person's firm.
 */
#include "matters/SelectMatterContact.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "matters/MatterLookups.h"
#include "matters/UpdateContact.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

SelectMatterContact::SelectMatterContact(ThreadContext& ctx, int32_t jobCode, QWidget* parent)
    : AppFormManager(QStringLiteral("SelectMatterContact"), ctx, parent), m_jobCode(jobCode)
{
    setSecurityArea(Area::Contacts);
    setHelpTopic(QStringLiteral("editingamatter"));
    setWindowTitle(QStringLiteral("Select Matter Contact"));
    m_matter = new QLabel(this);
    m_types = new QComboBox(this);
    // Each choice's data value is the link type code that chooseType stores in m_type.
    const ChoiceList types(u"Contacts|#0|Plaintiffs|#1|Defendants|#2|Cross Claimants|#3|Cross Defendants|#4");
    for (const ChoiceList::Choice& c : types.choices())
        m_types->addItem(c.text, c.value.toInt());
    m_types->setAccessibleName(QStringLiteral("Type"));
    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Matter Contacts"));
    m_select = new QPushButton(QStringLiteral("&Select"), this);
    m_change = new QPushButton(QStringLiteral("&Edit Contact"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("for"), this));
    top->addWidget(m_matter, 1);
    top->addWidget(m_types);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_select, m_change, m_cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    m_select->setDefault(true);
    connect(m_select, &QPushButton::clicked, this, [this] { selectHighlighted(); });
    // Edit Contact is handled by the window, not the list, because the list receives no edit
    // controls.
    connect(m_change, &QPushButton::clicked, this, [this] { editContact(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });
    connect(m_types, &QComboBox::activated, this, [this] { chooseType(uint8_t(m_types->currentData().toInt())); });
}

SelectMatterContact::~SelectMatterContact() = default;

Level SelectMatterContact::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    std::optional<Matter> m;
    // A failed read stops Init; a matter that is not found only leaves the caption blank.
    if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {m_jobCode}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (m)
        m_matter->setText(m->Matter);
    if (Status s = m_contacts.load(context(), m_jobCode); !s) {
        showFileError(s);
        return Level::Failed;
    }
    // m_rows must be filled before InitQueue, since the queue is built over it.
    m_rows = m_contacts.rows(m_type);
    m_list.InitQueue<MatterContactRow>(*this, m_rows, &MatterContactRow::id, false);
    m_list.SetQueueFields();
    // noMenu and no edit controls: the list only shows and selects rows.
    m_list.SetControls({.noMenu = true, .list = m_table});
    // Column values come from the queue's current MatterContactRow through these lambdas, and both
    // columns have sorting turned off.
    m_list.AddColumn(1, {.FIELDNAME = "PER:ContactName",
                         .FIELDDESC = "Contact",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s100",
                         .value = [this] { return FieldValue(m_list.record<MatterContactRow>().name); },
                         .sortable = false,
                         .width = 30});
    m_list.AddColumn(2, {.FIELDNAME = "CON:ContactName",
                         .FIELDDESC = "Firm",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s100",
                         .value = [this] { return FieldValue(m_list.record<MatterContactRow>().firmName); },
                         .sortable = false,
                         .width = 30});
    security().AddControl(m_change, Right::Edit);
    connect(&m_list, &EditListClass::loadFinished, this, [this] { highlightPrimary(); });
    return Level::Done;
}

// Runs on the first load only. If GetPrimaryMatterContact does not return Done, nothing is
// highlighted.
void SelectMatterContact::highlightPrimary()
{
    if (m_positioned)
        return;
    m_positioned = true;
    Person primary;
    MatterContact link;
    if (GetPrimaryMatterContact(context(), m_jobCode, primary, &link) != Level::Done)
        return;
    const std::vector<DisplayRow>& all = m_list.rows();
    // The primary link is matched by PERSONCODE among the rows of the current type, and then by
    // that row's id among the display rows. When the primary person is not listed under this type,
    // nothing is highlighted.
    for (const MatterContactRow& r : m_rows)
        if (r.link.PERSONCODE == link.PERSONCODE)
            for (std::size_t i = 0; i < all.size(); ++i)
                if (!all[i].header && all[i].recordId == r.id) {
                    m_list.SelectRow(int(i) + 1);
                    return;
                }
}

Level SelectMatterContact::List::TakeMouseClick(Click click, int row, int column)
{
    // The list never edits, so unlike the other pickers no editing check is needed here.
    if (click == Click::DoubleCell && row >= 1) {
        TakeNewSelection(row);
        m_window.selectHighlighted();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

// Refills m_rows for m_type, reloads, and highlights the row whose id equals place. A place beyond
// the new list highlights nothing.
void SelectMatterContact::reload(int place)
{
    m_rows = m_contacts.rows(m_type);
    m_list.Reset(true);
    m_list.finishLoading();
    const std::vector<DisplayRow>& all = m_list.rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].header && all[i].recordId == place)
            m_list.SelectRow(int(i) + 1);
}

void SelectMatterContact::chooseType(uint8_t type)
{
    m_type = type;
    // The drop list is synced with its signals blocked, so chooseType can be called from code.
    // reload(1) then highlights the first row of the new type.
    const QSignalBlocker block(m_types);
    m_types->setCurrentIndex(m_types->findData(int(type)));
    reload(1);
}

// Names come from m_rows in its own order.
QStringList SelectMatterContact::listedNames() const
{
    QStringList names;
    for (const MatterContactRow& r : m_rows)
        names << r.name;
    return names;
}

QStringList SelectMatterContact::listedFirms() const
{
    QStringList firms;
    for (const MatterContactRow& r : m_rows)
        firms << r.firmName;
    return firms;
}

QString SelectMatterContact::highlightedName() const
{
    const int32_t place = m_list.selectedRecord();
    // The selected record is taken as a 1-based place in m_rows. A place outside 1 to size, such
    // as 0 with nothing selected, gives an empty name.
    return place >= 1 && place <= int(m_rows.size()) ? m_rows[std::size_t(place - 1)].name : QString();
}

QString SelectMatterContact::matterName() const
{
    return m_matter->text();
}

void SelectMatterContact::editContact()
{
    const int32_t place = m_list.selectedRecord();
    if (place < 1 || place > int(m_rows.size()))
        return;
    // The linked person is read afresh. A read error is shown; a person who is gone leaves the
    // window unchanged.
    std::optional<Person> person;
    if (Status s =
            context().file<Person>().fetch(person, Person::CodeKey, {m_rows[std::size_t(place - 1)].link.PERSONCODE});
        !s) {
        showFileError(s);
        return;
    }
    if (!person)
        return;
    // The form runs under Change with firm 0 and type 0. However it ends, the names are refreshed
    // and the list is reloaded on the same place; a refresh error is shown, but the reload still
    // happens.
    context().GlobalRequest = Request::Change;
    UpdateContact form(context(), *person, 0, 0, this);
    form.Run();
    if (Status s = m_contacts.refreshNames(context()); !s)
        showFileError(s);
    reload(place);
}

bool SelectMatterContact::selectHighlighted()
{
    const int32_t place = m_list.selectedRecord();
    if (place < 1 || place > int(m_rows.size()))
        return false;
    MatterContactChoice choice;
    choice.link = m_rows[std::size_t(place - 1)].link;
    std::optional<Person> p;
    std::optional<Contact> f;
    // The firm is read only when the person has a CompanyContactCode. s holds the last read that
    // ran, so a failed person read skips the firm read.
    Status s = context().file<Person>().fetch(p, Person::CodeKey, {choice.link.PERSONCODE});
    if (s && p && p->CompanyContactCode != 0)
        s = context().file<Contact>().fetch(f, Contact::CodeKey, {p->CompanyContactCode});
    if (!s) {
        showFileError(s);
        return false;
    }
    // A link whose person is gone still completes, with person and firm left as default records.
    if (p)
        choice.person = *p;
    if (f)
        choice.firm = *f;
    m_chosen = choice;
    return TakeCompleted();
}

std::optional<MatterContactChoice> selectMatterContact(ThreadContext& ctx, int32_t jobCode, QWidget* parent)
{
    // Select is set on the caller's context before the window is built.
    ctx.GlobalRequest = Request::Select;
    SelectMatterContact window(ctx, jobCode, parent);
    if (window.Run() != Response::Completed)
        return std::nullopt;
    return window.chosen();
}

} // namespace zarn
