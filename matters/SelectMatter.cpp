/*
 * Builds the matter-picking window over the Matter file by JobCode, with a table and a box that
 * limits it to active matters. The nested List reads m_activeOnly in GetFilter at each load, so
 * setActiveOnly stores the flag before reloading. A double click or Select re-reads the
 * highlighted Matter by its code and completes the window with it. selectMatter runs the window
 * with GlobalRequest Select and returns the choice, or nothing when the window does not complete.
 */
#include "matters/SelectMatter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "matters/UpdateMatter.h"
#include "platform/Prompt.h"

namespace zarn {

SelectMatter::SelectMatter(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("SelectMatter"), ctx, parent)
{
    setSecurityArea(Area::Matters);
    setHelpTopic(QStringLiteral("matterwindow"));
    setWindowTitle(QStringLiteral("Select Matter"));
    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Matters"));
    m_active = new QCheckBox(QStringLiteral("&Active Matters"), this);
    // The box starts checked to match m_activeOnly's initial true. It is set before toggled is
    // connected, so construction causes no reload.
    m_active->setChecked(true);
    m_select = new QPushButton(QStringLiteral("&Select"), this);
    m_insert = new QPushButton(QStringLiteral("&New Matter"), this);
    m_change = new QPushButton(QStringLiteral("&Edit Matter"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_active);
    buttons->addStretch();
    for (QPushButton* b : {m_select, m_insert, m_change, m_cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    m_select->setDefault(true);
    connect(m_select, &QPushButton::clicked, this, [this] { selectHighlighted(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) { setActiveOnly(on); });
}

SelectMatter::~SelectMatter() = default;

Level SelectMatter::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<Matter>(*this, Matter::CodeKey, QStringLiteral("JobCode"), true);
    m_list.InitView();
    m_list.SetQueueFields();
    const bool editable = request() != Request::View;
    // No remove control is given, so this list never deletes. Under a view request insert and
    // change are left out as well.
    m_list.SetControls(
        {.insert = editable ? m_insert : nullptr, .change = editable ? m_change : nullptr, .list = m_table});
    m_list.AddColumn(1, {.FIELDNAME = "MAT:ShortName",
                         .FIELDDESC = "Short Name",
                         .PICTURESTR = "@s30",
                         .field = "ShortName",
                         .width = 16});
    m_list.AddColumn(
        2, {.FIELDNAME = "MAT:Matter", .FIELDDESC = "Matter", .PICTURESTR = "@s100", .field = "Matter", .width = 40});
    m_list.AddLogoutFile(&Matter::table());
    m_list.SetHotKeys();
    if (editable) {
        security().AddControl(m_insert, Right::Create);
        security().AddControl(m_change, Right::Edit);
    } else {
        m_insert->setEnabled(false);
        m_change->setEnabled(false);
    }
    return Level::Done;
}

Filter SelectMatter::List::GetFilter()
{
    // Only matters whose Active is above 0 are shown; an empty Filter puts no limit on the list.
    return m_window.m_activeOnly ? Filter::gt(QStringLiteral("Active"), 0) : Filter();
}

Level SelectMatter::List::CallEditProcedure(Request request)
{
    // The form runs under the list's request. When it completes, its record replaces the list's
    // buffer; otherwise the list gets Failed and the buffer is unchanged.
    context().GlobalRequest = request;
    UpdateMatter form(context(), record<Matter>(), &m_window);
    if (form.Run() != Response::Completed)
        return Level::Failed;
    record<Matter>() = form.record;
    return Level::Done;
}

Level SelectMatter::List::TakeMouseClick(Click click, int row, int column)
{
    // Rows count from 1. While a row is being edited, the double click goes to the base handling
    // instead of choosing.
    if (click == Click::DoubleCell && row >= 1 && !isEditing()) {
        TakeNewSelection(row);
        m_window.selectHighlighted();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

void SelectMatter::reload()
{
    // GetFilter reads the window's flag again during this reload.
    m_list.Reset(true);
    m_list.finishLoading();
}

void SelectMatter::setActiveOnly(bool on)
{
    m_activeOnly = on;
    // The box is synced only when it differs, with its signals blocked, so toggled does not call
    // back and reload twice.
    if (m_active->isChecked() != on) {
        const QSignalBlocker block(m_active);
        m_active->setChecked(on);
    }
    reload();
}

QStringList SelectMatter::listedShortNames() const
{
    // slot finds the list field bound to ShortName. It stays -1 when there is none, and then no
    // names are returned. Values out of range for a row are skipped.
    int slot = -1;
    for (const ListField& f : m_list.fields())
        if (f.field == QLatin1String("ShortName"))
            slot = f.slot;
    QStringList names;
    for (const DisplayRow& r : m_list.rows())
        if (!r.header && r.lineNo == 1 && slot >= 0 && slot < int(r.values.size()))
            names << r.values[std::size_t(slot)].text();
    return names;
}

// Row i of the display vector is list row i + 1; header rows never match.
bool SelectMatter::highlight(int32_t jobCode)
{
    const std::vector<DisplayRow>& all = m_list.rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].header && all[i].recordId == jobCode) {
            m_list.SelectRow(int(i) + 1);
            return true;
        }
    return false;
}

bool SelectMatter::selectHighlighted()
{
    const int32_t code = m_list.selectedRecord();
    // Code 0 means nothing is highlighted. A read error is shown, and a matter deleted since the
    // load returns false quietly.
    if (code == 0)
        return false;
    std::optional<Matter> m;
    if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {code}); !s) {
        showFileError(s);
        return false;
    }
    if (!m)
        return false;
    m_chosen = *m;
    return TakeCompleted();
}

std::optional<Matter> selectMatter(ThreadContext& ctx, QWidget* parent)
{
    // Select is set on the caller's context before the window is built.
    ctx.GlobalRequest = Request::Select;
    SelectMatter window(ctx, parent);
    if (window.Run() != Response::Completed)
        return std::nullopt;
    return window.chosen();
}

} // namespace zarn
