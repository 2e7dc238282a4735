/*
 * Shows the values of one lookup type at a time, chosen by a tab bar built from kLookupLists.
 * loadRows reads the type's values into m_rows and numbers them from 1. The List works over that
 * vector by id: inserts and changes go through the UpdateLookup form and are mirrored into m_rows,
 * and deletes are queued through pendingChanges. A change of tab reloads the rows through
 * List::Reset(true). RunEditLookups hosts the window in a modal dialog on the caller's context.
 */
#include "frame/settings/EditLookups.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include "datafile/CreateDataFile.h"
#include "frame/settings/LookupTypes.h"
#include "frame/settings/UpdateLookup.h"
#include "platform/Prompt.h"

namespace zarn {

Level EditLookups::List::CallEditProcedure(Request request)
{
    // View and Select never edit; CheckAccess and the hidden buttons in Init keep to the same
    // rule.
    if (m_window.m_request == Request::View || m_window.m_request == Request::Select)
        return Level::Failed;
    // The request is put on the context before the form is built on it.
    context().GlobalRequest = request;
    UpdateLookup form(context(), m_window.m_type, record<LookupRow>().record, &m_window);
    if (form.Run() != Response::Completed)
        return Level::Failed;
    LookupRow& row = record<LookupRow>();
    row.record = form.record();
    if (request == Request::Insert) {
        // New rows continue the numbering from loadRows: with four rows loaded (ids 1 to 4), an
        // insert gets id 5.
        row.id = ++m_window.m_lastId;
        m_window.m_rows.push_back(row);
    } else {
        // A change replaces the vector entry with the same id, so the queue and m_rows stay in
        // step.
        for (LookupRow& r : m_window.m_rows)
            if (r.id == row.id)
                r = row;
    }
    return Level::Done;
}

QString EditLookups::List::GetRowText()
{
    // The row in hand wins over the current row; rows count from 1, and any row outside 1 to
    // rowCount gives an empty text.
    const int row = m_rowInHand > 0 ? m_rowInHand : currentRow();
    if (row < 1 || row > rowCount())
        return {};
    return cellText(rowAt(row), ListColumn(1, false));
}

Level EditLookups::List::DeleteRecord()
{
    // Taken before the base delete runs; it is handed to remove only when that delete reports
    // Done.
    const Lookups removed = record<LookupRow>().record;
    if (EditListClass::DeleteRecord() != Level::Done)
        return Level::Failed;
    pendingChanges().remove(removed);
    return Level::Done;
}

bool EditLookups::List::CheckAccess(int32_t right)
{
    // Only the create, edit and delete rights are refused under View or Select; any other right
    // goes to the base check.
    const bool changes = right == Right::Create || right == Right::Edit || right == Right::Delete;
    if (changes && (m_window.m_request == Request::View || m_window.m_request == Request::Select))
        return false;
    return EditListClass::CheckAccess(right);
}

void EditLookups::List::Reset(bool force)
{
    // A forced reset reloads m_rows for the current m_type before the base class rebuilds its
    // list, which is how takeTab shows a new type.
    if (force)
        m_window.loadRows();
    EditListClass::Reset(force);
}

EditLookups::EditLookups() : AppWindowManager(QStringLiteral("EditLookups"))
{
    build();
}

EditLookups::EditLookups(ThreadContext& ctx) : AppWindowManager(QStringLiteral("EditLookups"), ctx)
{
    build();
}

EditLookups::~EditLookups() = default;

void EditLookups::build()
{
    setThreadId(QStringLiteral("Lookups"));
    setHelpTopic(QStringLiteral("settinglookupvalues"));
    setWindowTitle(QStringLiteral("Manage Lookups"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("LOC:TAB"));
    m_tabs->setAccessibleName(QStringLiteral("Lookup lists"));
    // One tab per kLookupLists entry, in table order, so tab n is entry n - 1 for lookupTypeOfTab.
    for (const LookupList& l : kLookupLists)
        m_tabs->addTab(QLatin1String(l.caption));
    layout->addWidget(m_tabs);
    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Lookup values"));
    m_view->setToolTip(QStringLiteral("Browsing Records"));
    layout->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    m_insert = new QPushButton(QStringLiteral("&New"), this);
    m_change = new QPushButton(QStringLiteral("&Edit"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    setHelpButton(help);
    for (QPushButton* b : {m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // Close shuts the frame widget that holds the window, not just the window itself.
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(420, 360);
}

Level EditLookups::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The request is read once here, because CallEditProcedure later overwrites GlobalRequest with
    // each list command.
    m_request = context().GlobalRequest;
    // Requires at least one entry in kLookupLists, because the optional is dereferenced without a
    // check.
    m_type = *lookupTypeOfTab(1);
    // A data file whose lists are all empty starts from the default values.
    int64_t lookups = 0;
    // A failed count shows the file error and stops Init before any defaults are written.
    if (Status s = context().file<Lookups>().count(lookups); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (lookups == 0)
        CreateDataFile(context(), uint8_t(CreateMode::Lookups));
    // Rows are loaded before InitQueue, so the queue starts with the first tab's values.
    loadRows();

    m_list.InitQueue<LookupRow>(*this, m_rows, &LookupRow::id, true);
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert, .change = m_change, .remove = m_delete, .list = m_view});
    m_list.AddColumn(1, {.FIELDNAME = "LU:LOOKUPVALUE",
                         .FIELDDESC = "Lookup Value",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s255",
                         .value = [this] { return FieldValue(m_list.record<LookupRow>().record.LOOKUPVALUE); },
                         .width = 60});
    m_list.AddLogoutFile(&Lookups::table());
    m_list.SetHotKeys();
    connect(m_tabs, &QTabBar::currentChanged, this, &EditLookups::takeTab);
    const bool changes = m_request != Request::View && m_request != Request::Select;
    for (QPushButton* b : {m_insert, m_change, m_delete})
        b->setVisible(changes);
    return Level::Done;
}

int EditLookups::tab() const
{
    return m_tabs->currentIndex() + 1;
}

void EditLookups::setTab(int tab)
{
    m_tabs->setCurrentIndex(tab - 1);
}

void EditLookups::takeTab(int index)
{
    const std::optional<QString> type = lookupTypeOfTab(index + 1);
    // An index with no type (QTabBar reports -1 when it has no tabs) or the type already shown
    // leaves the list untouched.
    if (!type || *type == m_type)
        return;
    m_type = *type;
    m_list.Reset(true);
}

void EditLookups::loadRows()
{
    // The numbering restarts at 1 on each load, so ids are only stable until the next reload.
    m_rows.clear();
    m_lastId = 0;
    std::vector<Lookups> rows;
    // A failed read shows the error and leaves the list empty rather than stopping.
    if (Status s = context().file<Lookups>().read(rows, Lookups::LookupKey, {m_type}); !s)
        showFileError(s);
    for (const Lookups& l : rows)
        m_rows.push_back({++m_lastId, l});
}

Response RunEditLookups(ThreadContext& ctx, QWidget* parent)
{
    // The request is taken before the window runs, since list commands overwrite
    // ctx.GlobalRequest, and the final response depends on this value.
    const Request request = ctx.GlobalRequest;
    EditLookups window(ctx);
    if (window.Init() != Level::Done) {
        window.Kill();
        return Response::Cancelled;
    }
    // The stack window is placed in the dialog's layout for the modal run.
    QDialog host(parent);
    host.setWindowTitle(window.windowTitle());
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&window);
    window.Open();
    window.show();
    window.windowOpened();
    host.exec();
    window.Kill();
    layout->removeWidget(&window);
    // The host is destroyed before the window, and it would delete its children, so the window is
    // detached first to stay owned by this stack frame alone.
    window.setParent(nullptr);
    ctx.GlobalResponse = request == Request::Select ? Response::Cancelled : Response::Completed;
    return ctx.GlobalResponse;
}

} // namespace zarn
