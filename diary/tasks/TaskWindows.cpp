/*
 * Builds the task window in two forms: one for a single matter's tasks, and one for all matters
 * with a due-date range, a matter chooser and a separate general-task button. The window owns the
 * layout and the edit panel. Its nested List drives loading, row colouring, inserting, validation
 * and saving through the EditListClass hooks, reading filter controls from the window and writing
 * back through showRecord and takeEditFields. m_newKind carries the kind of a new task from a
 * button or menu into PrimeRecord and is reset to Ask after each insert. registerTaskWindows
 * exposes both forms as named procedures.
 */
#include "diary/tasks/TaskWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/settings/NavigationRules.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/editor/LongTextEntry.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kCaption = QStringLiteral("Tasks");
const QString kGeneralTask = QStringLiteral("General Task");

// Takes the first argument as text, trimmed, as a job code. With no arguments or non-numeric text
// the code is 0, which Init then reports as a matter it could not locate.
int32_t matterCode(const QVariantList& args)
{
    return args.isEmpty() ? 0 : args.first().toString().trimmed().toInt();
}

} // namespace

// --- the list ------------------------------------------------------------------------------

Filter TaskWindow::List::GetFilter()
{
    // The single-matter window filters on its own matter and the status. The all-matters window
    // adds the due range and, when All Matters is unchecked, the chooser's matter.
    const TaskWindow& w = m_window;
    const QString status = w.m_statusFilter->currentText();
    if (!w.m_all)
        return matterTasksFilter(w.m_jobCode, status);
    return allTasksFilter(status, w.m_rangeStart->date(), w.m_rangeEnd->date(), w.m_allMattersBox->isChecked(),
                          w.chosenMatter());
}

Level TaskWindow::List::ApplyFilter()
{
    // Each load expands with the macros as they are now.
    m_macros.emplace(context());
    // Both caches are keyed by code and would otherwise keep a renamed matter or a colour worked
    // out against an earlier day.
    m_matterNames.clear();
    m_colours.clear();
    return EditListClass::ApplyFilter();
}

void TaskWindow::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // Matter names are needed only for the all-matters window's Matter column.
    if (!m_window.m_all)
        return;
    // Each code is entered blank before it is read, so it is asked for once per load even when no
    // matter has it. A whole chunk's matters come back in one read instead of one fetch per row.
    std::vector<FieldValue> codes;
    for (const SourceRecord& r : chunk)
        if (const int32_t c = r.record.as<Tasks>().JobCode; c != 0 && !m_matterNames.contains(c)) {
            m_matterNames.insert(c, QString()); // a matter that is gone shows blank
            codes.emplace_back(c);
        }
    if (codes.empty())
        return;
    std::vector<Matter> matters;
    reportReadFailure(
        context().file<Matter>().read(matters, Matter::CodeKey, {}, Filter::in(QStringLiteral("JobCode"), codes)));
    for (const Matter& m : matters)
        m_matterNames.insert(m.JobCode, m.ShortName.trimmed());
}

Level TaskWindow::List::FormatRecord()
{
    const Tasks& t = record<Tasks>();
    // The colour is kept by task code because SetRowColours receives only the row's id, not the
    // record.
    m_colours.insert(t.TaskCode, taskColour(t.DueDate, t.Status, diaryNow().date));
    return EditListClass::FormatRecord();
}

void TaskWindow::List::SetRowColours(DisplayRow& row, bool highlight)
{
    // The base sets the normal colours first; only the text colour is replaced, both plain and
    // selected. An id with no stored colour keeps the base colours.
    EditListClass::SetRowColours(row, highlight);
    if (row.header)
        return;
    switch (m_colours.value(row.recordId, TaskColour::Normal)) {
    case TaskColour::Overdue: row.normalFg = row.selectedFg = kOverdueColour; break;
    case TaskColour::DueThisWeek: row.normalFg = row.selectedFg = kDueThisWeekColour; break;
    case TaskColour::Normal: break;
    }
}

QString TaskWindow::List::shownDescription()
{
    const Tasks& t = record<Tasks>();
    // Without a brace there is no macro to expand.
    if (!t.Description.contains(QLatin1Char('{')))
        return t.Description.left(m_window.m_all ? 10000 : 1000);
    // A record reached without a load, such as through FetchRecord, may find no macros built yet.
    if (!m_macros)
        m_macros.emplace(context());
    // Macros expand against the task's own matter in the all-matters window and against the
    // window's matter otherwise. The shown text is cut to 10000 or 1000 characters.
    const QString text = m_macros->expand(m_window.m_all ? t.JobCode : m_window.m_jobCode, t.Description);
    return text.left(m_window.m_all ? 10000 : 1000);
}

Level TaskWindow::List::PrimeRecord(bool duplicate)
{
    TaskWindow& w = m_window;
    // The menu appears only when nothing has chosen the kind yet. Dismissing it without a choice
    // fails the insert.
    if (w.m_all && !duplicate && w.m_newKind == NewKind::Ask) {
        QMenu menu(&w);
        QAction* matterTask = menu.addAction(QStringLiteral("Matter Task"));
        QAction* generalTask = menu.addAction(QStringLiteral("General Task"));
        QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == matterTask)
            w.m_newKind = NewKind::Matter;
        else if (chosen == generalTask)
            w.m_newKind = NewKind::General;
        else
            return Level::Failed;
    }
    // The kind is read and reset before the base insert, so a choice applies to this one insert
    // even when it fails.
    const NewKind kind = w.m_newKind;
    w.m_newKind = NewKind::Ask;
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Tasks& t = record<Tasks>();
    // A duplicate keeps the copied description, status, user and matter; only a new task gets
    // these starting values.
    if (!duplicate) {
        t.Description.clear();
        t.Status = taskStatusText(TaskStatus::NotStarted);
        t.USERCODE = GlobalSecurity().GetUserCode();
        if (!w.m_all) {
            t.JobCode = w.m_jobCode;
        } else if (kind == NewKind::Matter) {
            // Cancelling the matter choice abandons the insert, leaving no task without a matter.
            const std::optional<Matter> m = chooseMatterRecord(context(), &w);
            if (!m)
                return Level::Failed;
            t.JobCode = m->JobCode;
        } else {
            t.JobCode = 0;
        }
    }
    // A task made in the window of all matters is due today.
    if (w.m_all)
        t.DueDate = diaryNow().date;
    // Fills the edit panel from the primed record; without this it would still show the previously
    // selected task.
    w.showRecord();
    return Level::Done;
}

Level TaskWindow::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    // While editing, a fetch leaves the panel alone, so typed values are not overwritten by the
    // stored record.
    if (l == Level::Done && !isEditing())
        m_window.showRecord();
    return l;
}

void TaskWindow::List::takeEditFields()
{
    const TaskWindow& w = m_window;
    Tasks& t = record<Tasks>();
    // An unselected priority (index -1) is stored as 0.
    t.Priority = uint8_t(std::max(0, w.m_priority->currentIndex()));
    t.DueDate = w.m_dueDate->date();
    t.Status = w.m_status->currentText();
    t.StartDate = w.m_startDate->date();
    // Reads the description back through the same helper that showed it in showRecord.
    t.Description = w.m_descriptionShown.text(w.m_description);
    t.PercentComplete = uint8_t(w.m_percent->value());
    t.REMINDER = w.m_reminder->isChecked() ? 1 : 0;
    // The reminder date and time are taken even when the reminder is off; checkTask ignores them
    // in that case.
    t.REMINDERDATE = w.m_reminderDate->date();
    t.REMINDERTIME = DateTime::fromQTime(w.m_reminderTime->time());
}

Level TaskWindow::List::ValidateEdit()
{
    const DiaryMoment now = diaryNow();
    const std::optional<TaskCheck> check = checkTask(record<Tasks>(), now.date, now.time);
    if (!check)
        return Level::Done;
    showMessage(kCaption, check->message, Icon::Exclamation);
    // Focus goes to the field named in the message, so the user can correct it straight away.
    if (check->field == TaskCheck::Field::DueDate)
        m_window.m_dueDate->edit()->setFocus();
    else
        m_window.m_reminderDate->edit()->setFocus();
    return Level::Failed;
}

// The task's matter may have been deleted by another station since it was
// chosen: named as the window shows it, and nothing is written. A task that
// keeps the matter it had is not asked about (its matter's delete waits for
// the task). Added once per pending save, it reads the task as it is then.
Level TaskWindow::List::WriteRecord()
{
    // Checked before the base write adds its own change. The matter check is then registered only
    // on the first write of a pending save.
    const bool first = pendingChanges().isEmpty();
    if (EditListClass::WriteRecord() != Level::Done)
        return Level::Failed;
    if (first)
        requireItsMatter<Tasks>(Tasks::TaskKey, &Tasks::TaskCode, &Tasks::JobCode, [this](int32_t) {
            const TaskWindow& w = m_window;
            // The name in the message is the edit panel's matter in the all-matters window, and
            // the window's matter short name otherwise.
            return w.m_all ? w.m_editMatter->text() : w.m_matter ? w.m_matter->ShortName : QString();
        });
    return Level::Done;
}

Level TaskWindow::List::SaveEdit()
{
    // A failed or cancelled save returns the base result without touching the queue or the
    // reminders.
    const Level l = EditListClass::SaveEdit();
    if (l != Level::Done)
        return l;
    // A new task saved out of the list's filter (completed while the list
    // shows the incomplete ones) leaves it at once, as a changed one does.
    if (const int32_t code = record<Tasks>().TaskCode; !passesFilter(code, 0))
        UpdateQueue(code, 0, QueueAction::Remove);
    // A new or changed reminder takes effect at once.
    if (const auto& load = navigationServices().LoadReminders)
        load(true);
    return l;
}

Level TaskWindow::List::ModeChanged(Mode mode)
{
    TaskWindow& w = m_window;
    // Filter and range controls are locked during Insert or Change, so the list cannot be reloaded
    // under an edit.
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    w.m_statusFilter->setEnabled(!editing);
    if (w.m_all) {
        for (QWidget* c : {static_cast<QWidget*>(w.m_rangeStart), static_cast<QWidget*>(w.m_rangeEnd),
                           static_cast<QWidget*>(w.m_general)})
            c->setEnabled(!editing);
        // Enabling the general-task button here ignores access rights, so security re-applies its
        // Create rule for that button.
        if (!editing)
            w.security().SetControlState(w.m_general);
        // A matter can be picked only while a task is being edited, matching the check in
        // chooseTaskMatter.
        w.m_editMatterButton->setEnabled(editing);
    }
    if (!editing)
        w.m_newKind = NewKind::Ask; // a button's choice lasts one insert
    if (editing) {
        w.enableReminder();
        if (w.m_all)
            w.m_editMatterButton->setFocus();
        else
            w.m_dueDate->edit()->setFocus();
    }
    return Level::Done;
}

QString TaskWindow::List::GetTitle()
{
    const TaskWindow& w = m_window;
    const QString status = w.m_statusFilter->currentText().trimmed();
    if (!w.m_all)
        return status + QStringLiteral(" Tasks for ") + (w.m_matter ? w.m_matter->Matter.trimmed() : QString());
    const Picture d7(u"@d7");
    return status + QStringLiteral(" Tasks between ") + d7.format(int64_t(w.m_rangeStart->date())).trimmed()
           + QStringLiteral(" and ") + d7.format(int64_t(w.m_rangeEnd->date())).trimmed();
}

QString TaskWindow::List::GetRowText()
{
    // Row text is the first 100 characters of the raw description, without macro expansion.
    return record<Tasks>().Description.left(100);
}

// --- the window ----------------------------------------------------------------------------

TaskWindow::TaskWindow(const QString& procedure, int32_t jobCode, bool allMatters)
    : AppWindowManager(procedure), m_jobCode(jobCode), m_all(allMatters)
{
    if (m_all) {
        setThreadId(QStringLiteral("Tasks - All Matters"));
    } else {
        // The single-matter window reads its matter once, here. A failed read is shown, and Init
        // then refuses to open.
        if (Status s = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode}); !s)
            showFileError(s);
        // If the matter is missing, its code number stands in for the short name to keep the
        // thread id distinct.
        setThreadId(QStringLiteral("Tasks"), m_matter ? m_matter->ShortName.trimmed() : QString::number(jobCode));
    }
    setSecurityArea(Area::Tasks);
    setHelpTopic(QStringLiteral("tasks"));
    setWindowTitle(kCaption);
    setMinimumSize(400, 150);

    // The display options.
    auto* top = new QHBoxLayout;
    m_statusFilter = new QComboBox(this);
    m_statusFilter->addItems(taskStatusFilterChoices());
    // The list opens on the incomplete tasks.
    m_statusFilter->setCurrentText(QStringLiteral("Incomplete"));
    m_statusFilter->setAccessibleName(QStringLiteral("Status"));
    auto* statusLabel = new QLabel(QStringLiteral("Status"), this);
    statusLabel->setBuddy(m_statusFilter);
    if (!m_all) {
        auto* matterLabel = new QLabel(QStringLiteral("Matter"), this);
        auto* matterName = new QLabel(m_matter ? m_matter->ShortName.trimmed() : QString(), this);
        QFont bold = matterName->font();
        bold.setBold(true);
        matterName->setFont(bold);
        top->addWidget(matterLabel);
        top->addWidget(matterName, 1);
        top->addWidget(statusLabel);
        top->addWidget(m_statusFilter);
    } else {
        m_allMattersBox = new QCheckBox(QStringLiteral("All Matters"), this);
        // All Matters starts checked, so the chooser stays disabled until the box is cleared (see
        // the toggle handler below).
        m_allMattersBox->setChecked(true);
        m_matterChooser = new QComboBox(this);
        m_matterChooser->setAccessibleName(QStringLiteral("Matter"));
        m_matterChooser->setMinimumContentsLength(16);
        m_matterChooser->setEnabled(false);
        m_rangeStart = new DateField(this);
        m_rangeEnd = new DateField(this);
        m_rangeStart->setAccessibleName(QStringLiteral("from"));
        m_rangeEnd->setAccessibleName(QStringLiteral("to"));
        top->addWidget(statusLabel);
        top->addWidget(m_statusFilter);
        top->addWidget(m_allMattersBox);
        top->addWidget(m_matterChooser, 1);
        top->addWidget(new QLabel(QStringLiteral("Due from"), this));
        top->addWidget(m_rangeStart);
        top->addWidget(new QLabel(QStringLiteral("to"), this));
        top->addWidget(m_rangeEnd);
    }

    m_view = new QTableView(this);
    m_view->setAccessibleName(kCaption);
    auto* sheet = new QTabWidget(this);
    sheet->addTab(m_view, kCaption);

    m_insert = new QPushButton(m_all ? QStringLiteral("New Task - Matter ") : QStringLiteral("New Task"), this);
    if (m_all)
        m_general = new QPushButton(QStringLiteral("New Task - General "), this);
    m_change = new QPushButton(QStringLiteral("Edit Task"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Task"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_insert);
    if (m_general)
        buttons->addWidget(m_general);
    for (QPushButton* b : {m_change, m_delete, m_save, m_cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    // The edit panel.
    m_group = new QWidget(this);
    auto* grid = new QGridLayout(m_group);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, m_group);
        l->setBuddy(buddy);
        return l;
    };
    if (m_all) {
        m_editMatter = new QLabel(m_group);
        m_editMatter->setFrameShape(QFrame::StyledPanel);
        m_editMatterButton = new QToolButton(m_group);
        m_editMatterButton->setText(QStringLiteral("..."));
        m_editMatterButton->setToolTip(QStringLiteral("Select a Matter"));
        m_editMatterButton->setAccessibleName(QStringLiteral("Select a Matter"));
        auto* matterRow = new QHBoxLayout;
        matterRow->addWidget(m_editMatter, 1);
        matterRow->addWidget(m_editMatterButton);
        grid->addWidget(label(QStringLiteral("Matter"), m_editMatter), row, 0);
        grid->addLayout(matterRow, row, 1, 1, 4);
        ++row;
    }
    m_priority = new QComboBox(m_group);
    m_priority->addItems({taskPriorityText(0), taskPriorityText(1), taskPriorityText(2)});
    m_dueDate = new DateField(m_group);
    m_status = new QComboBox(m_group);
    m_status->addItems(taskStatusTexts());
    m_startDate = new DateField(m_group);
    m_description = new QPlainTextEdit(m_group);
    m_description->setTabChangesFocus(true);
    // Sized to four lines of text plus the frame on both sides and 8 pixels.
    m_description->setFixedHeight(4 * m_description->fontMetrics().lineSpacing() + 2 * m_description->frameWidth() + 8);
    m_percent = new QSpinBox(m_group);
    m_percent->setRange(0, 100);
    m_reminder = new QCheckBox(QStringLiteral("Reminder"), m_group);
    m_reminderDate = new DateField(m_group);
    m_reminderTime = new QTimeEdit(m_group);
    m_reminderTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // The labels are kept in members so enableReminder can grey them out along with the fields.
    m_reminderDateLabel = label(QStringLiteral("Reminder Date"), m_reminderDate->edit());
    m_reminderTimeLabel = label(QStringLiteral("Reminder Time"), m_reminderTime);
    grid->addWidget(label(QStringLiteral("Priority"), m_priority), row, 0);
    grid->addWidget(m_priority, row, 1);
    grid->addWidget(label(QStringLiteral("Due Date"), m_dueDate->edit()), row, 2);
    grid->addWidget(m_dueDate, row, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Status"), m_status), row, 0);
    grid->addWidget(m_status, row, 1);
    grid->addWidget(label(QStringLiteral("Start Date"), m_startDate->edit()), row, 2);
    grid->addWidget(m_startDate, row, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Description"), m_description), row, 0, Qt::AlignTop);
    grid->addWidget(m_description, row, 1, 1, 4);
    ++row;
    grid->addWidget(label(QStringLiteral("% Complete"), m_percent), row, 0);
    grid->addWidget(m_percent, row, 1);
    grid->addWidget(m_reminder, row, 2);
    ++row;
    grid->addWidget(m_reminderDateLabel, row, 0);
    grid->addWidget(m_reminderDate, row, 1);
    grid->addWidget(m_reminderTimeLabel, row, 2);
    grid->addWidget(m_reminderTime, row, 3);
    // The fields keep their own widths; the room left goes to the right.
    grid->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    QAction* spellCheck = addSpellCheckMenu(this, layout);
    layout->addLayout(top);
    layout->addWidget(sheet, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);

    // editDescription is called when the long-text entry is opened from the description box.
    LongTextEntry::attach(m_description, [this](QWidget* from) { editDescription(from); });
    connect(m_reminder, &QCheckBox::toggled, this, [this] { enableReminder(); });
    // Each filter control reloads the list from the start when the user changes it.
    connect(m_statusFilter, &QComboBox::activated, this, [this] { m_list.Reset(true); });
    if (m_all) {
        connect(m_allMattersBox, &QCheckBox::toggled, this, [this](bool all) {
            // The chooser works only while All Matters is cleared, which is when GetFilter uses
            // its matter.
            m_matterChooser->setEnabled(!all);
            m_list.Reset(true);
        });
        connect(m_matterChooser, &QComboBox::activated, this, [this] { m_list.Reset(true); });
        for (DateField* d : {m_rangeStart, m_rangeEnd}) {
            // A typed date reloads when editing finishes, and a picked one reloads at once.
            connect(d->edit(), &QLineEdit::editingFinished, this, [this] { m_list.Reset(true); });
            connect(d, &DateField::datePicked, this, [this] { m_list.Reset(true); });
        }
        // The list's insert role makes a matter task; this one a general task.
        connect(m_insert, &QPushButton::clicked, this, [this] { m_newKind = NewKind::Matter; });
        connect(m_general, &QPushButton::clicked, this, [this] { newTask(NewKind::General); });
        connect(m_editMatterButton, &QToolButton::clicked, this, [this] { chooseTaskMatter(); });
    }
    connect(spellCheck, &QAction::triggered, this, [this] { SpellCheckAll(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(860, 600);
    showListRows(this, m_view, 10);
    m_speller.Init(this, nullptr, true);
}

Level TaskWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // Fails before any list setup, so a window for a missing matter never opens.
    if (!m_all && !m_matter) {
        showMessage(kCaption, QStringLiteral("Couldn't locate matter ") + QString::number(m_jobCode));
        return Level::Failed;
    }
    // Filled before the list is set up, so chosenMatter has entries once All Matters is cleared.
    if (m_all)
        loadMatterChooser();
    m_list.InitFile<Tasks>(*this, Tasks::TaskKey, QStringLiteral("TaskCode"), false);
    m_list.InitView();
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert,
                        .change = m_change,
                        .remove = m_delete,
                        .editGroup = m_group,
                        .list = m_view,
                        .cancel = m_cancel,
                        .save = m_save});
    // Columns are numbered in order from 1. The Matter column exists only in the all-matters
    // window, which shifts the later numbers.
    int column = 1;
    m_list.AddColumn(column++, {.FIELDNAME = "TSK:DueDate",
                                .FIELDDESC = "Due Date",
                                .PICTURESTR = "@d17b",
                                .field = "DueDate",
                                .width = 12});
    if (m_all)
        m_list.AddColumn(column++, {.FIELDNAME = "MAT:ShortName",
                                    .FIELDDESC = "Matter",
                                    .PICTURESTR = "@s30",
                                    .value =
                                        [this] {
                                            const int32_t c = m_list.record<Tasks>().JobCode;
                                            // A code of 0 shows "General Task". Otherwise the name
                                            // comes from prepareChunk's cache, blank for a matter
                                            // not found.
                                            return FieldValue(c == 0 ? kGeneralTask : m_list.m_matterNames.value(c));
                                        },
                                    .width = 16});
    m_list.AddColumn(column++, {.FIELDNAME = "TSK:Status",
                                .FIELDDESC = "Status",
                                .PICTURESTR = "@s25",
                                .field = "Status",
                                .width = 28});
    m_list.AddColumn(column++, {.FIELDNAME = "TSK:StartDate",
                                .FIELDDESC = "Start Date",
                                .PICTURESTR = "@d17b",
                                .field = "StartDate",
                                .width = 12});
    m_list.AddColumn(column++,
                     {.FIELDNAME = "LOC:Priority",
                      .FIELDDESC = "Priority",
                      .PICTURESTR = "@s10",
                      .value = [this] { return FieldValue(taskPriorityText(m_list.record<Tasks>().Priority)); },
                      .width = 8});
    m_list.AddColumn(column++, {.FIELDNAME = "LOC:Description", .FIELDDESC = "Description", .text = true, .width = 40});
    m_list.AddColumn(column++, {.FIELDNAME = "LOC:Complete",
                                .FIELDDESC = "Complete",
                                .PICTURESTR = "@s5",
                                .value =
                                    [this] {
                                        const int p = m_list.record<Tasks>().PercentComplete;
                                        // 0 shows blank and 45 shows "45%".
                                        return FieldValue(p == 0 ? QString() : QString::number(p) + QLatin1Char('%'));
                                    },
                                .width = 8,
                                .alignment = Qt::AlignRight});
    // These fields are added without columns.
    m_list.AddField({.FIELDNAME = "TSK:Description", .FIELDDESC = "Description", .field = "Description"});
    m_list.AddField({.FIELDNAME = "TSK:Priority", .FIELDDESC = "Priority", .field = "Priority"});
    m_list.AddField({.FIELDNAME = "TSK:TaskCode", .FIELDDESC = "Task", .field = "TaskCode"});
    m_list.showExpandedText();
    m_list.AddLogoutFile(&Tasks::table());
    // The matter file is added only where the window reads matter names, and the general button is
    // put under the Create right.
    if (m_all) {
        m_list.AddLogoutFile(&Matter::table());
        security().AddControl(m_general, Right::Create);
    }
    m_list.SetHotKeys();
    // Sets the reminder fields' enabled state before any record is shown.
    enableReminder();
    return Level::Done;
}

void TaskWindow::loadMatterChooser()
{
    std::vector<Matter> matters;
    // Reads the matters through the active key with value 1. Each item keeps its job code as data
    // for chosenMatter, and a failed read leaves the chooser empty.
    if (Status s = context().file<Matter>().read(matters, Matter::ActiveKey, {1}); !s)
        showFileError(s);
    m_matterChooser->clear();
    for (const Matter& m : matters)
        m_matterChooser->addItem(m.ShortName.trimmed(), m.JobCode);
}

int32_t TaskWindow::chosenMatter() const
{
    // The single-matter window has no chooser and uses its own matter. An empty chooser has no
    // current data, which gives 0.
    return m_matterChooser ? m_matterChooser->currentData().toInt() : m_jobCode;
}

Level TaskWindow::newTask(NewKind kind)
{
    m_newKind = kind;
    const Level l = m_list.Insert(false);
    // Reset whatever the insert returns, so the next insert starts by asking again.
    m_newKind = NewKind::Ask;
    return l;
}

Level TaskWindow::SpellCheckAll()
{
    return spellCheckAll(m_list, m_speller, Tasks::TaskKey, &Tasks::Description);
}

void TaskWindow::showRecord()
{
    const Tasks& t = m_list.record<Tasks>();
    // A priority above 2 shows as Low, and an unknown status shows as the first status, Not
    // Started.
    m_priority->setCurrentIndex(t.Priority <= 2 ? t.Priority : 0);
    m_dueDate->setDate(t.DueDate);
    const int status = m_status->findText(t.Status.trimmed());
    m_status->setCurrentIndex(status >= 0 ? status : 0);
    m_startDate->setDate(t.StartDate);
    m_descriptionShown.show(m_description, t.Description);
    m_percent->setValue(t.PercentComplete);
    m_reminder->setChecked(t.REMINDER != 0);
    m_reminderDate->setDate(t.REMINDERDATE);
    // A reminder time of 0 shows 09:00, so switching the reminder on starts from that hour.
    m_reminderTime->setTime(t.REMINDERTIME > 0 ? DateTime::toQTime(t.REMINDERTIME) : QTime(9, 0));
    if (m_all)
        showTaskMatter();
    enableReminder();
}

void TaskWindow::enableReminder()
{
    const bool on = m_reminder->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_reminderDate), static_cast<QWidget*>(m_reminderTime),
                       static_cast<QWidget*>(m_reminderDateLabel), static_cast<QWidget*>(m_reminderTimeLabel)})
        w->setEnabled(on);
}

void TaskWindow::editDescription(QWidget* cameFrom)
{
    // Macros in the description resolve against the task's matter in the all-matters window. The
    // text is limited to 10000 characters.
    const int32_t job = m_all ? m_list.record<Tasks>().JobCode : m_jobCode;
    m_description->setPlainText(UpdateAdditionalText(context(), job, QStringLiteral("Task Description"),
                                                     m_description->toPlainText(), 10000, this));
    // Focus moves on after the long-text entry: to % Complete when entered from Reminder,
    // otherwise to Reminder.
    if (cameFrom == m_reminder)
        m_percent->setFocus();
    else
        m_reminder->setFocus();
}

void TaskWindow::chooseTaskMatter()
{
    // Clicks outside an edit do nothing. A cancelled choice leaves the task's matter as it was.
    if (!m_list.isEditing())
        return;
    if (const std::optional<Matter> m = chooseMatterRecord(context(), this)) {
        m_list.record<Tasks>().JobCode = m->JobCode;
        showTaskMatter();
    }
}

void TaskWindow::showTaskMatter()
{
    const int32_t c = m_list.record<Tasks>().JobCode;
    // A general task needs no read of the matter file.
    if (c == 0) {
        m_editMatter->setText(kGeneralTask);
        return;
    }
    std::optional<Matter> m;
    if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {c}); !s)
        showFileError(s);
    // A failed read is shown; a missing matter leaves the label blank.
    m_editMatter->setText(m ? m->ShortName.trimmed() : QString());
}

EditMatterTasks::EditMatterTasks(int32_t jobCode) : TaskWindow(QStringLiteral("EditMatterTasks"), jobCode, false) {}

EditTasksAll::EditTasksAll() : TaskWindow(QStringLiteral("EditTasksAll"), 0, true) {}

void registerTaskWindows(ThreadManagerClass& tm)
{
    // Each window is started on the thread manager. EditMatterTasks takes the job code from its
    // arguments; EditTasksAll ignores its arguments.
    tm.registerProcedure(QStringLiteral("EditMatterTasks"), [&tm](const QVariantList& args) {
        return tm.startWindow(new EditMatterTasks(matterCode(args)));
    });
    tm.registerProcedure(QStringLiteral("EditTasksAll"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditTasksAll); });
}

} // namespace zarn
