/*
 * Shows a matter's macros and the global macros on two tabs. Each tab is a List over a vector of
 * rows that the window loads from file and numbers from 1. The List template is built once per
 * record type: it routes edits to the matching update form and writes the outcome back into the
 * row vector, and a forced Reset rereads that vector from file. Switching tabs makes the shown
 * tab's Select the default button and reloads its list. Under a select request, Select or a double
 * click copies the highlighted row into m_chosen and sets GlobalRequest from its kind, and
 * SelectMacroRun then returns it.
 */
#include "framework/editor/SelectMacro.h"

#include <type_traits>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/editor/EditorButtons.h"
#include "framework/editor/UpdateMacro.h"
#include "platform/Prompt.h"

namespace zarn {

// --- the two lists -------------------------------------------------------------------------

template <class Row, class Rec>
Level SelectMacro::List<Row, Rec>::CallEditProcedure(Request request)
{
    // A view request forbids any edit form, so insert and change fail before GlobalRequest is
    // touched.
    if (m_window.m_request == Request::View)
        return Level::Failed;
    ThreadContext& ctx = context();
    // The update form reads the edit request from GlobalRequest, which is put back to the window's
    // own request once the form returns, whether or not it completed.
    ctx.GlobalRequest = request;
    Row& row = record<Row>();
    bool completed = false;
    // Chosen at compile time per instantiation: only the Macro list gets the matter form with the
    // job code, and the GlobalMacro list gets the global form, which takes no matter.
    if constexpr (std::is_same_v<Rec, Macro>) {
        UpdateMacro form(ctx, m_window.m_jobCode, row.record, &m_window);
        completed = form.Run() == Response::Completed;
        // The form's record is copied into the working row even when cancelled; the row vector
        // itself changes below only when the form completed.
        row.record = form.record();
    } else {
        UpdateGlobalMacro form(ctx, row.record, &m_window);
        completed = form.Run() == Response::Completed;
        row.record = form.record();
    }
    ctx.GlobalRequest = m_window.m_request;
    if (!completed)
        return Level::Failed;
    // An inserted row gets the next id after the highest handed out, e.g. five loaded rows
    // numbered 1 to 5 give the new one 6; a change overwrites every row carrying the edited id.
    if (request == Request::Insert) {
        row.id = ++m_lastId;
        m_rows.push_back(row);
    } else {
        for (Row& r : m_rows)
            if (r.id == row.id)
                r = row;
    }
    return Level::Done;
}

template <class Row, class Rec>
Level SelectMacro::List<Row, Rec>::DeleteRecord()
{
    // Copied before the base delete runs, so the value handed to pendingChanges().remove is the
    // record that was current when the delete was asked for.
    const Rec removed = record<Row>().record;
    if (EditListClass::DeleteRecord() != Level::Done)
        return Level::Failed;
    // The record leaves pendingChanges only after the base delete succeeded; a refused delete
    // leaves it there.
    pendingChanges().remove(removed);
    return Level::Done;
}

template <class Row, class Rec>
QString SelectMacro::List<Row, Rec>::GetRowText()
{
    const Rec& r = record<Row>().record;
    // Row text joins code and text with a dash, e.g. code ABC and text Dear sir give "ABC - Dear
    // sir".
    return r.MACROCODE + QStringLiteral(" - ") + r.TEXT;
}

template <class Row, class Rec>
bool SelectMacro::List<Row, Rec>::CheckAccess(int32_t right)
{
    // Create, edit and delete are refused under a view request; any other right, and every right
    // under other requests, goes to the base check.
    const bool changes = right == Right::Create || right == Right::Edit || right == Right::Delete;
    if (changes && m_window.m_request == Request::View)
        return false;
    return EditListClass::CheckAccess(right);
}

template <class Row, class Rec>
void SelectMacro::List<Row, Rec>::Reset(bool force)
{
    // A forced reset rereads this tab's row vector from file first, so the base reset rebuilds the
    // display from fresh rows; a plain reset reuses what is loaded.
    if (force) {
        if constexpr (std::is_same_v<Rec, Macro>)
            m_window.loadMatterRows();
        else
            m_window.loadGlobalRows();
    }
    EditListClass::Reset(force);
}

template <class Row, class Rec>
Level SelectMacro::List<Row, Rec>::TakeMouseClick(Click click, int row, int column)
{
    // Under a select request a double click on a data row, outside in-place editing, highlights
    // that row and chooses it at once; every other click goes to the base list.
    if (click == Click::DoubleCell && row >= 1 && !isEditing() && m_window.m_request == Request::Select) {
        TakeNewSelection(row);
        m_window.selectHighlighted();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

// Explicit instantiations for the two tabs' lists, since the member definitions live only in this
// file.
template class SelectMacro::List<SelectMacro::MatterRow, Macro>;
template class SelectMacro::List<SelectMacro::GlobalRow, GlobalMacro>;

// --- the window ----------------------------------------------------------------------------

SelectMacro::SelectMacro(ThreadContext& ctx, int32_t jobCode, QWidget* parent)
    : AppFormManager(QStringLiteral("SelectMacro"), ctx, parent), m_jobCode(jobCode)
{
    setWindowTitle(QStringLiteral("Select Macro"));
    setHelpTopic(QStringLiteral("macros"));
    // The tab widget must exist before buildTab, which parents each tab page to it.
    m_tabs = new QTabWidget(this);
    // buildTab fills the view and button pointers through its reference arguments, so these
    // members are set from here on.
    m_matterTab = buildTab(QStringLiteral("Matter Macros"), QStringLiteral("Macro"), m_matterView, m_matterInsert,
                           m_matterChange, m_matterDelete, m_matterSelect);
    m_globalTab = buildTab(QStringLiteral("Global Macros"), QStringLiteral("Global"), m_globalView, m_globalInsert,
                           m_globalChange, m_globalDelete, m_globalSelect);
    m_tabs->addTab(m_matterTab, QStringLiteral("&Matter Macros"));
    m_tabs->addTab(m_globalTab, QStringLiteral("&Global Macros"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    addPictures(m_buttons, {{m_matterInsert, "generic_new"},
                            {m_matterChange, "generic_edit"},
                            {m_matterDelete, "generic_delete"},
                            {m_matterSelect, "save"},
                            {m_globalInsert, "generic_new"},
                            {m_globalChange, "generic_edit"},
                            {m_globalDelete, "generic_delete"},
                            {m_globalSelect, "save"},
                            {m_cancel, "cancel"}});
    setCancelButton(m_cancel);
    // Both Select buttons share one handler; selectHighlighted reads which tab is shown to pick
    // the list.
    connect(m_matterSelect, &QPushButton::clicked, this, [this] { selectHighlighted(); });
    connect(m_globalSelect, &QPushButton::clicked, this, [this] { selectHighlighted(); });
}

SelectMacro::~SelectMacro() = default;

// Builds one tab page: a stretching table above New, Edit and Delete, with Select pushed to the
// right; single ends each edit caption, e.g. "Global" gives "&New Global".
QWidget* SelectMacro::buildTab(const QString& kind, const QString& single, QTableView*& view, QPushButton*& insert,
                               QPushButton*& change, QPushButton*& remove, QPushButton*& select)
{
    auto* tab = new QWidget(m_tabs);
    view = new QTableView(tab);
    view->setAccessibleName(kind);
    view->horizontalHeader()->setStretchLastSection(true);
    insert = new QPushButton(QStringLiteral("&New ") + single, tab);
    change = new QPushButton(QStringLiteral("&Edit ") + single, tab);
    remove = new QPushButton(QStringLiteral("&Delete ") + single, tab);
    select = new QPushButton(QStringLiteral("&Select"), tab);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {insert, change, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(select);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(view, 1);
    layout->addLayout(buttons);
    return tab;
}

void SelectMacro::Open()
{
    AppFormManager::Open();
    sizeWhenNew(*this, QSize(640, 420));
}

Level SelectMacro::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // The request is kept here because GlobalRequest changes while the window runs: the edit forms
    // set it and a selection overwrites it.
    m_request = request();
    m_buttons.InitFromSettings(utility());
    AddItem(&m_buttons);
    const bool editable = m_request != Request::View;
    const bool selecting = m_request == Request::Select;

    // Both row vectors are filled before the lists are set up over them.
    loadMatterRows();
    loadGlobalRows();
    // Shared set-up for both lists; code and text are callables returning the current record's
    // column values, the edit buttons show only when the request allows change, and Select only
    // under a select request.
    const auto setUp = [&](EditListClass& list, QTableView* view, QPushButton* insert, QPushButton* change,
                           QPushButton* remove, QPushButton* select, auto code, auto text) {
        list.SetQueueFields();
        list.SetControls({.insert = insert, .change = change, .remove = remove, .list = view});
        list.AddColumn(1, {.FIELDNAME = "MAC:MacroCode",
                           .FIELDDESC = "Macro Code",
                           .FIELDDATATYPE = "STRING",
                           .PICTURESTR = "@s6",
                           .value = code,
                           .width = 14});
        list.AddColumn(2, {.FIELDNAME = "MAC:Text",
                           .FIELDDESC = "Text",
                           .FIELDDATATYPE = "STRING",
                           .PICTURESTR = "@s255",
                           .value = text,
                           .width = 60});
        list.SetHotKeys();
        for (QPushButton* b : {insert, change, remove})
            b->setVisible(editable);
        select->setVisible(selecting);
    };
    // Rows are keyed by their id field, the value the list reports through selectedRecord and
    // DisplayRow.recordId.
    m_matterList.InitQueue<MatterRow>(*this, m_matterRows, &MatterRow::id, true);
    setUp(
        m_matterList, m_matterView, m_matterInsert, m_matterChange, m_matterDelete, m_matterSelect,
        [this] { return FieldValue(m_matterList.record<MatterRow>().record.MACROCODE); },
        [this] { return FieldValue(m_matterList.record<MatterRow>().record.TEXT); });
    m_matterList.AddLogoutFile(&Macro::table());
    m_globalList.InitQueue<GlobalRow>(*this, m_globalRows, &GlobalRow::id, true);
    setUp(
        m_globalList, m_globalView, m_globalInsert, m_globalChange, m_globalDelete, m_globalSelect,
        [this] { return FieldValue(m_globalList.record<GlobalRow>().record.MACROCODE); },
        [this] { return FieldValue(m_globalList.record<GlobalRow>().record.TEXT); });
    m_globalList.AddLogoutFile(&GlobalMacro::table());

    // Without a matter there are no matter macros to show or keep.
    if (m_jobCode == 0)
        m_tabs->removeTab(m_tabs->indexOf(m_matterTab));
    // Connected after the matter tab may have been removed; takeTab is then called once by hand so
    // the first tab shown gets its default button and fresh rows.
    connect(m_tabs, &QTabWidget::currentChanged, this, &SelectMacro::takeTab);
    takeTab();
    return Level::Done;
}

void SelectMacro::loadMatterRows()
{
    m_matterRows.clear();
    // Ids restart at 1 on every load, so id 0 never names a row and a selectedRecord of 0 means
    // nothing is highlighted.
    m_matterList.m_lastId = 0;
    // Without a matter the list stays empty and no read is made.
    if (m_jobCode == 0)
        return;
    std::vector<Macro> macros;
    // A failed read is reported, yet the loop still adds whatever records the vector holds.
    if (Status s = context().file<Macro>().read(macros, Macro::CodeKey, {m_jobCode}); !s)
        showFileError(s);
    for (const Macro& m : macros)
        m_matterRows.push_back({++m_matterList.m_lastId, m});
}

void SelectMacro::loadGlobalRows()
{
    m_globalRows.clear();
    m_globalList.m_lastId = 0;
    std::vector<GlobalMacro> macros;
    // Read through the code key with no key value given, so it is not narrowed to a matter.
    if (Status s = context().file<GlobalMacro>().read(macros, GlobalMacro::CodeKey); !s)
        showFileError(s);
    for (const GlobalMacro& m : macros)
        m_globalRows.push_back({++m_globalList.m_lastId, m});
}

bool SelectMacro::matterTabShown() const
{
    return m_tabs->currentWidget() == m_matterTab;
}

void SelectMacro::showMatterTab(bool matter)
{
    // Asking for the matter tab after it was removed for lack of a matter does nothing and leaves
    // the current tab.
    if (matter && m_tabs->indexOf(m_matterTab) < 0)
        return;
    m_tabs->setCurrentWidget(matter ? m_matterTab : m_globalTab);
}

void SelectMacro::takeTab()
{
    // The visible tab's Select answers Enter, and its list is read afresh.
    const bool matter = matterTabShown();
    // Exactly one Select button is default, so Enter picks from the tab in view.
    m_matterSelect->setDefault(matter);
    m_globalSelect->setDefault(!matter);
    if (matter)
        m_matterList.Reset(true);
    else
        m_globalList.Reset(true);
}

QStringList SelectMacro::listedCodes(bool matter) const
{
    QStringList codes;
    // The cast gives both branches of the conditional the common base type.
    const EditListClass& list = matter ? static_cast<const EditListClass&>(m_matterList) : m_globalList;
    for (const DisplayRow& r : list.rows()) {
        // Header rows and continuation lines are skipped, so each record yields one code however
        // many display lines it takes.
        if (r.header || r.lineNo != 1)
            continue;
        if (matter) {
            // Each display row is matched to its stored row by id with a linear search, so the
            // cost grows with rows times records.
            for (const MatterRow& m : m_matterRows)
                if (m.id == r.recordId)
                    codes << m.record.MACROCODE;
        } else {
            for (const GlobalRow& g : m_globalRows)
                if (g.id == r.recordId)
                    codes << g.record.MACROCODE;
        }
    }
    return codes;
}

bool SelectMacro::highlight(const QString& code)
{
    const bool matter = matterTabShown();
    EditListClass& list = matter ? static_cast<EditListClass&>(m_matterList) : m_globalList;
    // codes lines up one to one with the first-line rows visited below, because listedCodes skips
    // the same rows in the same order.
    const QStringList codes = listedCodes(matter);
    int line = 0;
    for (std::size_t i = 0; i < list.rows().size(); ++i) {
        const DisplayRow& r = list.rows()[i];
        if (r.header || r.lineNo != 1)
            continue;
        // Codes compare regardless of case, e.g. "abc" finds "ABC"; SelectRow takes a position
        // counted from 1, hence i + 1.
        if (codes.value(line++).compare(code, Qt::CaseInsensitive) == 0) {
            list.SelectRow(int(i) + 1);
            return true;
        }
    }
    return false;
}

bool SelectMacro::selectHighlighted()
{
    if (m_request != Request::Select)
        return false;
    const bool matter = matterTabShown();
    // Each tab's list reports the id of its highlighted row, or 0 when none is highlighted.
    const int32_t id = matter ? m_matterList.selectedRecord() : m_globalList.selectedRecord();
    if (id == 0)
        return false;
    if (matter) {
        for (const MatterRow& m : m_matterRows)
            if (m.id == id)
                m_chosen = {ChosenMacro::Kind::Matter, m.record.MACROCODE, m.record.TEXT};
    } else {
        for (const GlobalRow& g : m_globalRows)
            if (g.id == id)
                m_chosen = {ChosenMacro::Kind::Global, g.record.MACROCODE, g.record.TEXT};
    }
    // An id matching no row leaves m_chosen as it was; a chosen macro with an empty code is
    // refused, as is a completion the base refuses.
    if (m_chosen.code.isEmpty() || !TakeCompleted())
        return false;
    // GlobalRequest carries the kind back to the caller: 1 for a matter macro, 2 for a global one.
    context().GlobalRequest = Request(int(m_chosen.kind));
    return true;
}

QPushButton* SelectMacro::button(const QString& caption) const
{
    // Matches a visible button whose caption equals caption once '&' mnemonics are removed, e.g.
    // "&Select" matches "Select"; only buttons on the current tab or Cancel count, since both tabs
    // have a Select.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isVisibleTo(this) && b->text().remove(QLatin1Char('&')) == caption
            && (b->parentWidget() == m_tabs->currentWidget() || b == m_cancel))
            return b;
    return nullptr;
}

std::optional<ChosenMacro> SelectMacroRun(ThreadContext& ctx, int32_t jobCode, QWidget* parent)
{
    // Read before the run because the window changes GlobalRequest: the edit forms set it and a
    // selection leaves 1 or 2 there.
    const bool selecting = ctx.GlobalRequest == Request::Select;
    SelectMacro window(ctx, jobCode, parent);
    // A completed run under any request other than select still gives nothing.
    if (window.Run() != Response::Completed || !selecting)
        return std::nullopt;
    return window.chosen();
}

} // namespace zarn
