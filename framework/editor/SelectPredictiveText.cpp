/*
 * Lists the TextNote records through a file-backed list keyed on note number, with one text
 * column. The List subclass sends inserts and changes to the phrase form and blocks them under a
 * view request. Under a select request it turns a double click into a choice. A choice rereads the
 * note from file by its number into m_chosen before completing. SelectPredictiveTextRun returns
 * that note only when the run began under a select request.
 */
#include "framework/editor/SelectPredictiveText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/editor/EditorButtons.h"
#include "framework/editor/UpdatePredictiveText.h"
#include "platform/Prompt.h"

namespace zarn {

SelectPredictiveText::SelectPredictiveText(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("SelectPredictiveText"), ctx, parent)
{
    setWindowTitle(QStringLiteral("Predictive Text"));
    setHelpTopic(QStringLiteral("additionaltextwindow"));
    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Predictive texts"));
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_insert = new QPushButton(QStringLiteral("&New Text"), this);
    m_change = new QPushButton(QStringLiteral("&Edit Text"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Text"), this);
    m_select = new QPushButton(QStringLiteral("&Select"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    addPictures(m_buttons, {{m_insert, "generic_new"},
                            {m_change, "generic_edit"},
                            {m_delete, "generic_delete"},
                            {m_select, "save"},
                            {m_close, "close"}});

    connect(m_select, &QPushButton::clicked, this, [this] { selectHighlighted(); });
    connect(m_close, &QPushButton::clicked, this, &SelectPredictiveText::takeClose);
}

SelectPredictiveText::~SelectPredictiveText() = default;

void SelectPredictiveText::Open()
{
    AppFormManager::Open();
    sizeWhenNew(*this, QSize(520, 420));
}

Level SelectPredictiveText::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_request = request();
    m_buttons.InitFromSettings(utility());
    AddItem(&m_buttons);
    const bool editable = m_request != Request::View;
    // The list reads its rows from the TextNote file through the note number key, and NOTEID names
    // the field that identifies each row.
    m_list.InitFile<TextNote>(*this, TextNote::NoteIdKey, QStringLiteral("NOTEID"), true);
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert, .change = m_change, .remove = m_delete, .list = m_table});
    m_list.AddColumn(1, {.FIELDNAME = "TXN:NoteText",
                         .FIELDDESC = "Predictive Text",
                         .PICTURESTR = "@s255",
                         .field = "NOTETEXT",
                         .width = 60});
    m_list.AddLogoutFile(&TextNote::table());
    m_list.SetHotKeys();
    for (QPushButton* b : {m_insert, m_change, m_delete})
        b->setVisible(editable);
    m_select->setVisible(m_request == Request::Select);
    (m_request == Request::Select ? m_select : m_close)->setDefault(true);
    return Level::Done;
}

void SelectPredictiveText::takeClose()
{
    // Closing a maintenance list completes it; a selection is cancelled.
    if (m_request == Request::Select)
        TakeCancelled();
    else
        TakeCompleted();
}

Level SelectPredictiveText::List::CallEditProcedure(Request request)
{
    if (m_window.m_request == Request::View)
        return Level::Failed;
    // The form takes its insert or change request from GlobalRequest, which goes back to the
    // window's request once the form returns.
    context().GlobalRequest = request;
    UpdatePredictiveText form(context(), record<TextNote>(), &m_window);
    const bool completed = form.Run() == Response::Completed;
    context().GlobalRequest = m_window.m_request;
    if (!completed)
        return Level::Failed;
    // Only a completed form writes its record back into the list's current record; a cancelled one
    // leaves it untouched.
    record<TextNote>() = form.record();
    return Level::Done;
}

Level SelectPredictiveText::List::TakeMouseClick(Click click, int row, int column)
{
    // A double click on a data row, outside in-place editing, chooses under a select request;
    // every other click goes to the base list.
    if (click == Click::DoubleCell && row >= 1 && !isEditing() && m_window.m_request == Request::Select) {
        TakeNewSelection(row);
        m_window.selectHighlighted();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

bool SelectPredictiveText::List::CheckAccess(int32_t right)
{
    // Create, edit and delete are refused under a view request; the rest go to the base check.
    const bool changes = right == Right::Create || right == Right::Edit || right == Right::Delete;
    if (changes && m_window.m_request == Request::View)
        return false;
    return EditListClass::CheckAccess(right);
}

QStringList SelectPredictiveText::listedTexts() const
{
    // The text column's slot is found by field name; if no column holds NOTETEXT, slot stays -1
    // and the list comes back empty.
    int slot = -1;
    for (const ListField& f : m_list.fields())
        if (f.field == QLatin1String("NOTETEXT"))
            slot = f.slot;
    QStringList texts;
    // Headers and continuation lines are skipped, so each note gives its first line's value once.
    for (const DisplayRow& r : m_list.rows())
        if (!r.header && r.lineNo == 1 && slot >= 0 && slot < int(r.values.size()))
            texts << r.values[std::size_t(slot)].text();
    return texts;
}

bool SelectPredictiveText::highlight(int32_t noteId)
{
    const std::vector<DisplayRow>& all = m_list.rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].header && all[i].recordId == noteId) {
            m_list.SelectRow(int(i) + 1);
            return true;
        }
    return false;
}

bool SelectPredictiveText::selectHighlighted()
{
    if (m_request != Request::Select)
        return false;
    const int32_t id = m_list.selectedRecord();
    if (id == 0)
        return false;
    std::optional<TextNote> note;
    // The note is read afresh from file, so the phrase chosen is what is stored now; a read error
    // or a missing note chooses nothing.
    if (Status s = context().file<TextNote>().fetch(note, TextNote::NoteIdKey, {id}); !s) {
        showFileError(s);
        return false;
    }
    if (!note)
        return false;
    m_chosen = *note;
    // The result is whatever the base completion returns, so a refused completion reports false
    // with m_chosen already set.
    return TakeCompleted();
}

std::optional<TextNote> SelectPredictiveTextRun(ThreadContext& ctx, QWidget* parent)
{
    // Read before the run, since the phrase form changes GlobalRequest while the window is open.
    const bool selecting = ctx.GlobalRequest == Request::Select;
    SelectPredictiveText window(ctx, parent);
    if (window.Run() != Response::Completed || !selecting)
        return std::nullopt;
    return window.chosen();
}

} // namespace zarn
