/*
 * Builds and drives the contact-picking window. The constructor lays out the view drop list, the
 * table and the buttons and wires them up. Init binds the nested List to the Person file by
 * ContactCode. The List calls back into the window for its filter on every load, so a change of
 * view or of the active box is stored on the window first and then reloaded. After the first load
 * the list highlights the requested contact once. Selecting re-reads the full Person by code and
 * completes the window, and selectContact runs it on the caller's context and returns that
 * contact.
 */
#include "matters/SelectContact.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "matters/ContactSelection.h"
#include "matters/UpdateContact.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

SelectContact::SelectContact(ThreadContext& ctx, uint8_t ViewType, int32_t PositionCode, int32_t FirmCode,
                             uint8_t ActiveOnly, QWidget* parent)
    : AppFormManager(QStringLiteral("SelectContact"), ctx, parent),
      m_position(PositionCode),
      m_firmCode(FirmCode),
      m_activeOnly(ActiveOnly != 0)
{
    setSecurityArea(Area::Contacts);
    setHelpTopic(QStringLiteral("contactswindow"));
    setWindowTitle(QStringLiteral("Select Contact"));
    // contactSelectionStart turns the requested ViewType and firm into the view actually shown and
    // the choices offered. m_view takes the resolved view rather than the raw ViewType, and every
    // later filter and sync reads m_view.
    const ContactSelectionStart start = contactSelectionStart(ViewType, FirmCode);
    m_view = start.view;

    m_description = new QLabel(this);
    m_views = new QComboBox(this);
    const ChoiceList choices(start.choices);
    for (const ChoiceList::Choice& c : choices.choices())
        m_views->addItem(c.text, c.value.toInt());
    // findData gives -1 when the view is not among the offered choices, and index -1 leaves the
    // drop list with no current item.
    m_views->setCurrentIndex(m_views->findData(int(m_view)));
    auto* showLabel = new QLabel(QStringLiteral("S&how "), this);
    showLabel->setBuddy(m_views);
    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Contacts"));
    m_select = new QPushButton(QStringLiteral("&Select"), this);
    m_insert = new QPushButton(QStringLiteral("&New Contact"), this);
    m_change = new QPushButton(QStringLiteral("&Edit Contact"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Contact"), this);
    m_active = new QCheckBox(QStringLiteral("&Active Contacts"), this);
    m_active->setChecked(m_activeOnly);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(showLabel);
    top->addWidget(m_views, 1);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_select, m_insert, m_change, m_delete})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(m_active);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    m_select->setDefault(true);
    connect(m_select, &QPushButton::clicked, this, [this] { selectHighlighted(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so the syncs in GetFilter
    // never call chooseView and reload again.
    connect(m_views, &QComboBox::activated, this, [this] { chooseView(uint8_t(m_views->currentData().toInt())); });
    // toggled also fires on setChecked from code; setActiveOnly blocks the box's signals when it
    // syncs it, so one change causes one reload.
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) { setActiveOnly(on); });
}

SelectContact::~SelectContact() = default;

Level SelectContact::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<Person>(*this, Person::CodeKey, QStringLiteral("ContactCode"), true);
    m_list.InitView();
    m_list.SetQueueFields();
    // Under a view request the edit buttons are not handed to the list, so it offers no insert,
    // change or delete. They are disabled below instead of being placed under security rights.
    const bool editable = request() != Request::View;
    m_list.SetControls({.insert = editable ? m_insert : nullptr,
                        .change = editable ? m_change : nullptr,
                        .remove = editable ? m_delete : nullptr,
                        .list = m_table});
    m_list.AddColumn(1, {.FIELDNAME = "PER:ContactName",
                         .FIELDDESC = "Contact",
                         .PICTURESTR = "@s100",
                         .field = "ContactName",
                         .width = 30});
    m_list.AddColumn(
        2, {.FIELDNAME = "PER:Suburb", .FIELDDESC = "Suburb", .PICTURESTR = "@s50", .field = "Suburb", .width = 16});
    m_list.AddField({.FIELDNAME = "PER:ContactType", .field = "ContactType"});
    m_list.AddField({.FIELDNAME = "PER:ContactCode", .field = "ContactCode"});
    m_list.AddLogoutFile(&Person::table());
    m_list.SetHotKeys();
    if (editable) {
        security().AddControl(m_insert, Right::Create);
        security().AddControl(m_change, Right::Edit);
        security().AddControl(m_delete, Right::Delete);
    } else {
        for (QPushButton* b : {m_insert, m_change, m_delete})
            b->setEnabled(false);
    }
    // loadFinished fires after every load, including each reload; positionOnStart acts on the
    // first one only.
    connect(&m_list, &EditListClass::loadFinished, this, [this] { positionOnStart(); });
    return Level::Done;
}

// Called by the list at each load. It builds the filter from the window's current view, firm and
// active flag and puts the filter's description on the window's label.
Filter SelectContact::List::GetFilter()
{
    SelectContact& w = m_window;
    const ContactViewFilter f = contactViewFilter(context(), w.m_view, w.m_firmCode, w.m_activeOnly);
    w.m_description->setText(f.description);
    // View 3 without a firm fell back to every contact.
    const QSignalBlocker block(w.m_views);
    // The drop list is set back to m_view on each load; the blocker keeps this change from
    // reaching currentIndexChanged listeners.
    w.m_views->setCurrentIndex(w.m_views->findData(int(w.m_view)));
    return f.filter;
}

// GlobalRequest on the shared context takes the list's request (insert, change or delete) before
// the form is built. UpdateContact gets the current record plus the firm and type a new contact
// receives in this view.
Level SelectContact::List::CallEditProcedure(Request request)
{
    SelectContact& w = m_window;
    context().GlobalRequest = request;
    UpdateContact form(context(), record<Person>(), newContactFirm(w.m_view, w.m_firmCode), newContactType(w.m_view),
                       &w);
    // A form that does not complete leaves the list's record buffer as it was and reports Failed.
    if (form.Run() != Response::Completed)
        return Level::Failed;
    record<Person>() = form.record;
    return Level::Done;
}

Level SelectContact::List::TakeMouseClick(Click click, int row, int column)
{
    // A double click chooses the contact.
    if (click == Click::DoubleCell && row >= 1 && !isEditing()) {
        TakeNewSelection(row);
        m_window.selectHighlighted();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

// The first sort the user asks for leaves the order by type, ascending.
void SelectContact::List::SetSortDirection(int column)
{
    if (!m_byType) {
        EditListClass::SetSortDirection(column);
        return;
    }
    // From here on GetSortFieldName returns an empty name, and later calls reach the base class,
    // so the user's column sort applies.
    m_byType = false;
    CURRENTSORTDIRECTION = 0;
}

// Until the user sorts: persons, firms, parties and payees/payors each
// together, by name within them.
QString SelectContact::List::GetSortFieldName()
{
    return m_byType ? QStringLiteral("PER:ContactType") : QString();
}

QString SelectContact::description() const
{
    return m_description->text();
}

std::vector<uint8_t> SelectContact::offeredViews() const
{
    std::vector<uint8_t> views;
    for (int i = 0; i < m_views->count(); ++i)
        views.push_back(uint8_t(m_views->itemData(i).toInt()));
    return views;
}

std::vector<int32_t> SelectContact::listedCodes() const
{
    std::vector<int32_t> codes;
    for (const DisplayRow& r : m_list.rows())
        if (!r.header && r.lineNo == 1)
            codes.push_back(r.recordId);
    return codes;
}

// Reloads with the view and active flag now stored on the window, which GetFilter reads.
void SelectContact::reload()
{
    m_list.Reset(true);
    m_list.finishLoading();
}

void SelectContact::chooseView(uint8_t view)
{
    m_view = view;
    reload();
}

void SelectContact::setActiveOnly(bool on)
{
    m_activeOnly = on;
    // The box is synced only when it differs, with its signals blocked, so a call from code does
    // not come back through toggled.
    if (m_active->isChecked() != on) {
        const QSignalBlocker block(m_active);
        m_active->setChecked(on);
    }
    reload();
}

void SelectContact::positionOnStart()
{
    if (m_positioned)
        return;
    // The flag is set before highlighting, so later loads leave the user's own selection alone.
    m_positioned = true;
    // The list starts on the contact asked for, else on its first row.
    if (m_position == 0 || !highlight(m_position))
        m_list.SelectRow(1);
}

// Display rows index from 0 while SelectRow counts from 1. A contact found at rows[2] gives
// SelectRow(3). Header rows are skipped because their recordId is not a contact.
bool SelectContact::highlight(int32_t code)
{
    const std::vector<DisplayRow>& all = m_list.rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].header && all[i].recordId == code) {
            m_list.SelectRow(int(i) + 1);
            return true;
        }
    return false;
}

bool SelectContact::selectHighlighted()
{
    const int32_t code = m_list.selectedRecord();
    // Code 0 means no row is highlighted.
    if (code == 0)
        return false;
    // The list rows hold only a few fields, so the full Person is read by code. A read error is
    // shown; a contact deleted since loading returns false without a message.
    std::optional<Person> p;
    if (Status s = context().file<Person>().fetch(p, Person::CodeKey, {code}); !s) {
        showFileError(s);
        return false;
    }
    if (!p)
        return false;
    m_chosen = *p;
    return TakeCompleted();
}

// GlobalRequest is set to Select before the window is built. The bool is passed as 1 or 0 for the
// constructor's byte parameter.
std::optional<Person> selectContact(ThreadContext& ctx, uint8_t viewType, int32_t positionCode, int32_t firmCode,
                                    bool activeOnly, QWidget* parent)
{
    ctx.GlobalRequest = Request::Select;
    SelectContact window(ctx, viewType, positionCode, firmCode, activeOnly ? 1 : 0, parent);
    if (window.Run() != Response::Completed)
        return std::nullopt;
    return window.chosen();
}

} // namespace zarn
