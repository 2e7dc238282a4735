/*
 * Lists the occurrences of the diary user's appointments in a chosen period and of a chosen kind
 * as priced rows, lets the user edit one row at a time in the panel below the list, tag rows, and
 * turn the tagged rows into time entries. Rows come from loadDiaryEntryRows into m_rows, which the
 * tag list and queue read by row id. Edits stay only in m_rows; m_edited holds the ids saved since
 * the last load, so reloading and closing ask before losing them. Every reload frees the tags,
 * rebuilds m_rows and resets the list, and Init must run before any list method.
 */
#include "diary/timeentries/EditDiaryEntries.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "datafile/PracticeSession.h"
#include "diary/tasks/TaskRules.h"
#include "dictionary/tables/System.h"
#include "framework/editor/LongTextEntry.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Prices rows with the settings of the first System record. If there is none, or the read fails
// (the error is shown and the code carries on), only the tax rate is taken from the practice
// session and every other setting keeps its default.
PricingSettings pricingOf(ThreadContext& ctx)
{
    std::vector<System> sys;
    if (Status s = ctx.file<System>().readAll(sys); !s)
        showFileError(s);
    if (!sys.empty())
        return PricingSettings::of(sys.front());
    return {.taxRate = practiceSession().GSTRate};
}

// The row's stored price, GST and price including GST as shownFor gives them for the row's GST
// type. The Price Inc GST and GST columns and the panel's Charge Inc-GST field show this, while
// the Price column and Charge Ex-GST show the stored price.
TimeEntryPrice shownPrice(const DiaryEntryRow& r)
{
    return TimeEntryPrice{r.Price, r.GST, r.PriceIncGST}.shownFor(r.GSTType);
}

// A quantity type with no entry falls back to the fixed picture "@n17.2", which typedQuantity and
// showQuantity then use to read and write the duration field.
QString quantityPicture(const QString& type)
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    return e ? e->picture : QStringLiteral("@n17.2");
}

} // namespace

// --- the list ------------------------------------------------------------------------------

Level EditDiaryEntries::List::FetchRecord(int32_t recordId, int32_t subId)
{
    // The panel is refreshed only when the list is not editing, so a fetch during an edit leaves
    // the fields the user is typing in untouched.
    const Level l = TagEditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing())
        m_window.showRow();
    return l;
}

// Copies the panel into the current row before it is saved. The quantity is read with the picture
// of the type now chosen, so "1:30" typed under a time type and "1.5" under a numeric one are read
// differently.
void EditDiaryEntries::List::takeEditFields()
{
    EditDiaryEntries& w = m_window;
    DiaryEntryRow& r = record<DiaryEntryRow>();
    r.AppointmentDate = w.m_date->date();
    r.AppointmentTime = w.m_time->currentData().toInt();
    r.QuantityType = w.m_type->currentData().toString();
    r.Quantity = w.typedQuantity(r.QuantityType);
    // Worked out as every time entry is saved: a GST-free matter's from the
    // price, whatever its shown price including GST says.
    const TimeEntryPrice p =
        TimeEntryPrice{w.m_price->value(), Decimal{0, 2}, w.m_priceInc->value()}.forSave(r.GSTType,
                                                                                         practiceSession().GSTRate);
    r.Price = p.price;
    r.PriceIncGST = p.priceIncGST;
    r.GST = p.gst;
    r.Description = w.m_description->toPlainText();
    r.Notes = w.m_notes->toPlainText();
    // Duration is rebuilt from the saved quantity and type so the list's Duration column matches
    // what was typed, not what the diary gave.
    r.Duration = GetFormattedQuantity(quantityText(r.Quantity), r.QuantityType);
}

// The id is read before the base save, and only a save that returns Done marks it as edited;
// reloadRows, unsavedWork and TakeCloseEvent then treat the row as changes that a reload would
// lose.
Level EditDiaryEntries::List::SaveEdit()
{
    const int32_t id = record<DiaryEntryRow>().id;
    const Level l = TagEditListClass::SaveEdit();
    if (l == Level::Done)
        m_window.m_edited.insert(id);
    return l;
}

// "Create Entries" works on the tagged rows: it shows only while tagging.
Level EditDiaryEntries::List::StartTagging()
{
    const Level l = TagEditListClass::StartTagging();
    m_window.m_create->setVisible(isTagging());
    return l;
}

Level EditDiaryEntries::List::EndEdit()
{
    const Level l = TagEditListClass::EndEdit();
    // Ending an edit can return the list to tagging or leave it, so the button's visibility is set
    // again from the mode the base left.
    m_window.m_create->setVisible(isTagging());
    return l;
}

Level EditDiaryEntries::List::ModeChanged(Mode mode)
{
    // The matter button works only while a row is inserted or changed, since chooseMatter writes
    // into the current row; entering either mode refreshes the panel and puts focus on the button.
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    m_window.m_matterButton->setEnabled(editing);
    if (editing) {
        m_window.showRow();
        m_window.m_matterButton->setFocus();
    }
    return Level::Done;
}

// priceDiaryRow names a row " No Matter", with a leading space, when its matter code finds no
// record, so a row with a code whose matter is gone is refused a tag just like a row with code 0.
bool EditDiaryEntries::List::SetQueueRecord(DisplayRow& row)
{
    // Without a matter there is nothing to charge.
    row.notTaggable = record<DiaryEntryRow>().MatterId == 0 || record<DiaryEntryRow>().MatterName.startsWith(u' ');
    return TagEditListClass::SetQueueRecord(row);
}

QString EditDiaryEntries::List::GetTitle()
{
    // For example a period of the last 7 days gives "Diary Entries " followed by the start and end
    // dates, each formatted with the same date picture and trimmed.
    const Picture d(u"@d17");
    return QStringLiteral("Diary Entries ") + d.format(int64_t(m_window.startDate())).trimmed() + QStringLiteral(" to ")
           + d.format(int64_t(m_window.endDate())).trimmed();
}

// --- the window ----------------------------------------------------------------------------

EditDiaryEntries::EditDiaryEntries() : AppWindowManager(QStringLiteral("EditDiaryEntries"))
{
    // Only the widgets and their signals are built here; the list is given its rows, columns and
    // controls in Init.
    setThreadId(QStringLiteral("Create Diary Entries"));
    setSecurityArea(Area::Diary);
    setHelpTopic(QStringLiteral("createtimeentriesfromdiary"));
    setWindowTitle(QStringLiteral("Create Time Entries from Diary"));
    setMinimumSize(600, 300);

    auto* options = new QGroupBox(QStringLiteral("Display Options"), this);
    auto* optionsLayout = new QGridLayout(options);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Show What?"), options), 0, 0);
    m_periodGroup = new QButtonGroup(this);
    const char* periods[] = {"Today", "Last 7 days", "Last 30 days", "Last 90 days", "Date Range"};
    auto* periodRow = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(periods[i]), options);
        // Ids 1 to 5 are the choices diaryPeriod understands, so the id clicked goes straight to
        // setPeriod and m_period.
        m_periodGroup->addButton(b, i + 1);
        periodRow->addWidget(b);
    }
    m_range = new QWidget(options);
    auto* rangeRow = new QHBoxLayout(m_range);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    m_from = new DateField(m_range);
    m_to = new DateField(m_range);
    rangeRow->addWidget(new QLabel(QStringLiteral("from"), m_range));
    rangeRow->addWidget(m_from);
    rangeRow->addWidget(new QLabel(QStringLiteral("to"), m_range));
    rangeRow->addWidget(m_to);
    periodRow->addWidget(m_range);
    periodRow->addStretch();
    optionsLayout->addLayout(periodRow, 0, 1);
    m_itemsGroup = new QButtonGroup(this);
    const char* kinds[] = {"Billable Items", "Non Personal Items", "All Items"};
    auto* itemsRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kinds[i]), options);
        // Ids 0 to 2 are the values of DiaryItems, so the clicked id is cast to it directly.
        m_itemsGroup->addButton(b, i);
        itemsRow->addWidget(b);
    }
    itemsRow->addStretch();
    optionsLayout->addWidget(new QLabel(QStringLiteral("Show"), options), 1, 0);
    optionsLayout->addLayout(itemsRow, 1, 1);

    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Diary Entries"));
    auto* sheet = new QTabWidget(this);
    sheet->addTab(m_view, QStringLiteral("Diary Entries"));

    auto button = [this](const char* text) { return new QPushButton(QString::fromLatin1(text), this); };
    m_change = button("Edit Time Entry");
    m_delete = button("Delete Time Entry");
    m_save = button("Save");
    m_cancel = button("Cancel");
    m_startTagging = button("Start Tagging");
    m_tag = button("Tag");
    m_untag = button("Untag");
    m_tagAll = button("Tag All");
    m_untagAll = button("Untag All");
    m_create = button("Create Entries");
    m_editEntries = button("Edit Entries");
    m_close = button("Close");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_change, m_delete, m_save, m_cancel, m_startTagging, m_tag, m_untag, m_tagAll, m_untagAll,
                           m_create, m_editEntries})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    m_group = new QWidget(this);
    auto* grid = new QGridLayout(m_group);
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, m_group);
        l->setBuddy(buddy);
        return l;
    };
    m_matter = new QLabel(m_group);
    m_matter->setFrameShape(QFrame::StyledPanel);
    m_matterButton = new QToolButton(m_group);
    m_matterButton->setText(QStringLiteral("..."));
    m_matterButton->setToolTip(QStringLiteral("Select a Matter"));
    m_date = new DateField(m_group);
    m_time = new QComboBox(m_group);
    // 48 half-hour items: half 19 gives the text "09:30" and the data DateTime::fromHms(9, 30);
    // showRow finds a row's time by this data.
    for (int half = 0; half < 48; ++half)
        m_time->addItem(QStringLiteral("%1:%2")
                            .arg(half / 2, 2, 10, QLatin1Char('0'))
                            .arg(half % 2 ? 30 : 0, 2, 10, QLatin1Char('0')),
                        DateTime::fromHms(half / 2, half % 2 ? 30 : 0));
    m_quantity = new QLineEdit(m_group);
    m_type = new QComboBox(m_group);
    // The choices are split on '|' and taken in pairs of label and value; each value loses its
    // first character and the rest becomes the item's data, which showRow matches against the
    // first character of the row's QuantityType.
    const QStringList parts = QuantityType::Choices.toString().split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        m_type->addItem(parts[i], parts[i + 1].mid(1));
    m_price = new MoneyField(QStringLiteral("@n-17.2"), m_group);
    m_priceInc = new MoneyField(QStringLiteral("@n-17.2"), m_group);
    m_description = new QPlainTextEdit(m_group);
    m_description->setTabChangesFocus(true);
    m_notes = new QPlainTextEdit(m_group);
    m_notes->setTabChangesFocus(true);
    for (QPlainTextEdit* e : {m_description, m_notes})
        e->setFixedHeight(3 * e->fontMetrics().lineSpacing() + 2 * e->frameWidth() + 8);
    m_editNotes = new QToolButton(m_group);
    m_editNotes->setText(QStringLiteral("..."));
    auto* matterRow = new QHBoxLayout;
    matterRow->addWidget(m_matter, 1);
    matterRow->addWidget(m_matterButton);
    grid->addWidget(label(QStringLiteral("Matter"), m_matter), 0, 0);
    // Wide enough for 16 'M' characters in the label's font.
    m_matter->setMinimumWidth(m_matter->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
    grid->addLayout(matterRow, 0, 1);
    grid->addWidget(label(QStringLiteral("Date"), m_date->edit()), 0, 2);
    grid->addWidget(m_date, 0, 3);
    grid->addWidget(label(QStringLiteral("Time"), m_time), 0, 4);
    grid->addWidget(m_time, 0, 5);
    grid->addWidget(label(QStringLiteral("Duration"), m_quantity), 1, 0);
    grid->addWidget(m_quantity, 1, 1);
    grid->addWidget(label(QStringLiteral("Type"), m_type), 1, 2);
    grid->addWidget(m_type, 1, 3);
    grid->addWidget(label(QStringLiteral("Charge Ex-GST"), m_price), 2, 0);
    grid->addWidget(m_price, 2, 1);
    grid->addWidget(label(QStringLiteral("Charge Inc-GST"), m_priceInc), 2, 2);
    grid->addWidget(m_priceInc, 2, 3);
    grid->addWidget(label(QStringLiteral("Invoice Text"), m_description), 3, 0, Qt::AlignTop);
    grid->addWidget(m_description, 3, 1, 1, 6);
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(m_notes, 1);
    notesRow->addWidget(m_editNotes, 0, Qt::AlignTop);
    grid->addWidget(label(QStringLiteral("Notes"), m_notes), 4, 0, Qt::AlignTop);
    grid->addLayout(notesRow, 4, 1, 1, 6);
    grid->setColumnStretch(6, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(sheet, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);

    // The range fields start at the last 30 days and disabled; setPeriod enables them only for
    // choice 5.
    const int32_t today = diaryNow().date;
    m_from->setDate(today - 30);
    m_to->setDate(today);
    m_periodGroup->button(m_period)->setChecked(true);
    m_itemsGroup->button(int(m_items))->setChecked(true);
    m_range->setEnabled(false);

    connect(m_periodGroup, &QButtonGroup::idClicked, this, [this](int id) { setPeriod(id); });
    connect(m_itemsGroup, &QButtonGroup::idClicked, this, [this](int id) { setItems(DiaryItems(id)); });
    for (DateField* d : {m_from, m_to}) {
        // Editing or picking either range date reloads, which is possible only while the range is
        // enabled by choice 5.
        connect(d->edit(), &QLineEdit::editingFinished, this, [this] { reloadRows(); });
        connect(d, &DateField::datePicked, this, [this] { reloadRows(); });
    }
    connect(m_matterButton, &QToolButton::clicked, this, [this] { chooseMatter(); });
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] {
        // The modified flag lets leaving the field without typing skip repricing; it is cleared so
        // the next editingFinished with no new typing is ignored too.
        if (m_quantity->isModified()) {
            m_quantity->setModified(false);
            reprice();
        }
    });
    connect(m_type, &QComboBox::activated, this, [this] { typeChanged(); });
    connect(m_price, &QLineEdit::editingFinished, this, [this] { priceTyped(false); });
    connect(m_priceInc, &QLineEdit::editingFinished, this, [this] { priceTyped(true); });
    // Invoice text is limited to 1000 characters, the same length the notes are cut to when rows
    // are loaded. After the text is expanded, focus moves backward to Charge Inc-GST when the user
    // came from the notes, their button or Close, and forward to the notes otherwise.
    LongTextEntry::attach(m_description, [this](QWidget* from) {
        const int32_t job = m_list.record<DiaryEntryRow>().MatterId;
        m_description->setPlainText(UpdateAdditionalText(context(), job, QStringLiteral("Invoice Text"),
                                                         m_description->toPlainText(), 1000, this));
        if (from == m_notes || from == m_editNotes || from == m_close)
            m_priceInc->setFocus();
        else
            m_notes->setFocus();
    });
    connect(m_editNotes, &QToolButton::clicked, this, [this] {
        m_notes->setPlainText(UpdateAdditionalText(context(), m_list.record<DiaryEntryRow>().MatterId,
                                                   QStringLiteral("WIP Notes"), m_notes->toPlainText(), 1000, this));
    });
    connect(m_create, &QPushButton::clicked, this, [this] { CreateEntries(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(1000, 640);
}

EditDiaryEntries::~EditDiaryEntries() = default;

// m_rows must be filled before InitQueue, which is given the vector and DiaryEntryRow::id as each
// row's key; the list opens in tagging mode, so Create Entries is reachable at once.
Level EditDiaryEntries::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_rows = loadDiaryEntryRows(context(), pricingOf(context()), diaryUserCode(), startDate(), endDate(), m_items);
    m_list.InitQueue<DiaryEntryRow>(*this, m_rows, &DiaryEntryRow::id, false,
                                    [](const DiaryEntryRow& r) { return r.Description; });
    m_list.INITIALMODE = uint8_t(EditListClass::Mode::Tagging);
    m_list.SetQueueFields();
    m_list.SetTagFields(true, {.tagItem = m_tag,
                               .untagItem = m_untag,
                               .tagAll = m_tagAll,
                               .untagAll = m_untagAll,
                               .taggingOff = m_editEntries,
                               .taggingOn = m_startTagging});
    m_list.SetControls({.change = m_change,
                        .remove = m_delete,
                        .editGroup = m_group,
                        .list = m_view,
                        .cancel = m_cancel,
                        .save = m_save});
    // rowOf reads the list's current record at each call, so every column's value function shows
    // whichever row the list is formatting at that moment.
    auto rowOf = [this]() -> const DiaryEntryRow& { return m_list.record<DiaryEntryRow>(); };
    auto shownOf = [rowOf] { return shownPrice(rowOf()); };
    m_list.AddColumn(2, {.FIELDNAME = "AQ:AppointmentDate",
                         .FIELDDESC = "Date",
                         .FIELDDATATYPE = "DATE",
                         .PICTURESTR = "@d17b",
                         .value = [rowOf] { return FieldValue(rowOf().AppointmentDate); },
                         .width = 12});
    m_list.AddColumn(3, {.FIELDNAME = "AQ:AppointmentTime",
                         .FIELDDESC = "Time",
                         .FIELDDATATYPE = "TIME",
                         .PICTURESTR = "@t7b",
                         .value = [rowOf] { return FieldValue(rowOf().AppointmentTime); },
                         .width = 10});
    m_list.AddColumn(4, {.FIELDNAME = "AQ:Duration",
                         .FIELDDESC = "Duration",
                         .PICTURESTR = "@s20",
                         .value = [rowOf] { return FieldValue(rowOf().Duration); },
                         .width = 10});
    m_list.AddColumn(5, {.FIELDNAME = "AQ:MatterName",
                         .FIELDDESC = "Matter",
                         .PICTURESTR = "@s255",
                         .value = [rowOf] { return FieldValue(rowOf().MatterName); },
                         .width = 14});
    m_list.AddColumn(6, {.FIELDNAME = "AQ:AppointmentType",
                         .FIELDDESC = "Type",
                         .PICTURESTR = "@s20",
                         .value = [rowOf] { return FieldValue(rowOf().AppointmentType); },
                         .width = 12});
    m_list.AddColumn(7, {.FIELDNAME = "AQ:Description", .FIELDDESC = "Description", .text = true, .width = 30});
    m_list.AddColumn(8, {.FIELDNAME = "AQ:Price",
                         .FIELDDESC = "Price",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = "@n-17.2b",
                         .value = [rowOf] { return FieldValue(rowOf().Price); },
                         .width = 11});
    m_list.AddColumn(9, {.FIELDNAME = "AQ:PriceIncGST",
                         .FIELDDESC = "Price Inc GST",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = "@n-17.2b",
                         .value = [shownOf] { return FieldValue(shownOf().priceIncGST); },
                         .width = 11});
    m_list.AddColumn(10, {.FIELDNAME = "AQ:GST",
                          .FIELDDESC = "GST",
                          .FIELDDATATYPE = "DECIMAL",
                          .PICTURESTR = "@n-17.2b",
                          .value = [shownOf] { return FieldValue(shownOf().gst); },
                          .width = 10});
    m_list.SetHotKeys();
    m_list.FitTextColumn(false);
    // The matter button stays disabled until ModeChanged sees Insert or Change.
    m_matterButton->setEnabled(false);
    return Level::Done;
}

// Recomputed from today at each call: with choice 2 and today D the period is D-6 to D, so a
// window left open past midnight moves its period by a day.
int32_t EditDiaryEntries::startDate() const
{
    return diaryPeriod(m_period, diaryNow().date, m_from->date(), m_to->date()).first;
}

int32_t EditDiaryEntries::endDate() const
{
    return diaryPeriod(m_period, diaryNow().date, m_from->date(), m_to->date()).second;
}

// Checking the button here keeps the group right when setPeriod is called from code rather than by
// a click; the range is editable only for choice 5.
void EditDiaryEntries::setPeriod(int choice)
{
    m_period = choice;
    if (QAbstractButton* b = m_periodGroup->button(choice))
        b->setChecked(true);
    m_range->setEnabled(choice == 5);
    reloadRows();
}

void EditDiaryEntries::setItems(DiaryItems items)
{
    m_items = items;
    if (QAbstractButton* b = m_itemsGroup->button(int(items)))
        b->setChecked(true);
    reloadRows();
}

// A forced reset outside an edit reloads the rows from the diary, which may ask first, instead of
// the base reset; a reset while editing goes to the base.
void EditDiaryEntries::Reset(bool force)
{
    if (force && !m_list.isEditing()) {
        reloadRows();
        return;
    }
    AppWindowManager::Reset(force);
}

// Skipped while a row is edited. With rows saved since the last load the user is asked first, with
// Yes as the default, and answering No keeps the old rows, tags and edits.
void EditDiaryEntries::reloadRows()
{
    if (m_list.isEditing())
        return;
    if (!m_edited.empty()
        && ask(QStringLiteral("Reload data"),
               QStringLiteral("Do you want to reload the diary data?||You have made changes since the last time the "
                              "data was loaded. These changes will be lost if you reload the data!"),
               Icon::Exclamation, Button::Yes | Button::No, Button::Yes)
               != Button::Yes)
        return;
    // Row ids are those of one load: the tags of the last one mean nothing now.
    m_list.tagList().FreeTags();
    // loadDiaryEntryRows numbers rows from 1 on every load, so after a reload id 3 can be another
    // appointment's occurrence; this is why the tags are freed before and m_edited is cleared
    // after.
    m_rows = loadDiaryEntryRows(context(), pricingOf(context()), diaryUserCode(), startDate(), endDate(), m_items);
    m_edited.clear();
    m_list.Reset(true);
}

// The base's unsaved work, such as a row being edited, is reported before the rows saved since the
// last load.
QString EditDiaryEntries::unsavedWork() const
{
    if (QString work = AppWindowManager::unsavedWork(); !work.isEmpty())
        return work;
    return m_edited.empty() ? QString() : QStringLiteral("unsaved time entries");
}

bool EditDiaryEntries::TakeCloseEvent()
{
    // The row being edited is asked about first; a row saved then counts.
    if (!AppWindowManager::TakeCloseEvent())
        return false;
    if (m_edited.empty())
        return true;
    // No is the default here, so the window stays open unless the user confirms losing the edited
    // rows.
    return ask(QStringLiteral("Close"),
               QStringLiteral("Do you want to close the window?||You have made changes since the last time the data "
                              "was loaded. These changes will be lost if you close the window!"),
               Icon::Exclamation, Button::Yes | Button::No, Button::No)
           == Button::Yes;
}

// Runs only outside an edit and after the user confirms, with No as the default answer.
Level EditDiaryEntries::CreateEntries()
{
    if (m_list.isEditing())
        return Level::Failed;
    if (ask(QStringLiteral("Create Time Entries"),
            QStringLiteral("Are you sure you want to create time entries from the selected diary entries?"),
            Icon::Exclamation, Button::Yes | Button::No, Button::No)
        != Button::Yes)
        return Level::Failed;
    // Tagged rows are gathered in tag order by matching each tag's RECORDID against every row's
    // id; a row with matter code 0 is left out even if tagged.
    std::vector<DiaryEntryRow> tagged;
    for (const TagQueue& t : m_list.tagList().entries())
        for (const DiaryEntryRow& r : m_rows)
            if (r.id == t.RECORDID && r.MatterId != 0)
                tagged.push_back(r);
    int created = 0;
    std::vector<int32_t> removed;
    if (const Status s = createDiaryTimeEntries(context(), tagged, created, removed); !s) {
        // createDiaryTimeEntries takes back every entry of a failed run, so nothing is created. A
        // refused right comes with a title and shows an exclamation icon; a failed step has an
        // empty title and shows with no icon.
        showMessage(s.title, s.message, s.title.isEmpty() ? Icon::None : Icon::Exclamation);
        return Level::Failed;
    }
    ThreadManagerClass& tm = AppThreadManager();
    // Other windows are told that work items, matters and the diary changed, since time entries
    // were added and occurrences marked.
    for (const char* word : {"WIP", "Matter", "Diary"})
        tm.TableChanged(QString::fromLatin1(word), context().threadId());
    QString text = QString::number(created) + QStringLiteral(" Time Entries were created.");
    const Picture date(u"@d17");
    // Each row passed over because its occurrence no longer stands is named by its description and
    // occurrence date; any such row turns the message's icon to an exclamation.
    for (const int32_t id : removed)
        for (const DiaryEntryRow& r : tagged)
            if (r.id == id)
                text += QStringLiteral("|The diary entry \"") + r.Description.trimmed() + QStringLiteral("\" of ")
                        + date.format(int64_t(r.OccurrenceDate)).trimmed()
                        + QStringLiteral(" was removed since the list was shown.");
    showMessage(QStringLiteral("Create Time Entries"), text, removed.empty() ? Icon::Information : Icon::Exclamation);
    // What was edited in the tagged rows is in their time entries now (or
    // was billed or removed meanwhile): only other edited rows are asked about.
    for (const DiaryEntryRow& r : tagged)
        m_edited.erase(r.id);
    reloadRows();
    return Level::Done;
}

void EditDiaryEntries::showRow()
{
    const DiaryEntryRow& r = m_list.record<DiaryEntryRow>();
    m_matter->setText(r.MatterName.trimmed());
    m_date->setDate(r.AppointmentDate);
    int time = m_time->findData(r.AppointmentTime);
    // A time not on a half hour, or not found, falls back to index 18, which the loop above makes
    // "09:00".
    m_time->setCurrentIndex(time >= 0 ? time : 18);
    const int type = m_type->findData(r.QuantityType.left(1));
    m_type->setCurrentIndex(type >= 0 ? type : 0);
    // The type now shown is held so typeChanged can read the duration field under it after the
    // user picks another type.
    m_heldType = m_type->currentData().toString();
    showQuantity();
    m_price->setValue(r.Price);
    m_priceInc->setValue(shownPrice(r).priceIncGST);
    m_description->setPlainText(r.Description);
    m_notes->setPlainText(r.Notes);
}

// A time picture is read as a time and stored as a whole number rounded to 2 places; any other
// picture is read as a number rounded to 2 places. Text that cannot be read gives 0.
Decimal EditDiaryEntries::typedQuantity(const QString& type) const
{
    const Picture p(quantityPicture(type));
    if (p.kind() == Picture::Kind::Time)
        return Decimal{p.readTime(m_quantity->text()).value_or(0), 0}.rounded(2);
    return p.readNumber(m_quantity->text()).value_or(Decimal{0, 2}).rounded(2);
}

void EditDiaryEntries::showQuantity()
{
    const DiaryEntryRow& r = m_list.record<DiaryEntryRow>();
    m_quantity->setText(Picture(quantityPicture(m_type->currentData().toString())).format(r.Quantity).trimmed());
}

// Only while editing: the type and quantity are taken from the panel and the row is priced again
// for its matter. priceDiaryRow zeroes the prices first, so a row whose matter is not found shows
// 0.
void EditDiaryEntries::reprice()
{
    if (!m_list.isEditing())
        return;
    DiaryEntryRow& r = m_list.record<DiaryEntryRow>();
    r.QuantityType = m_type->currentData().toString();
    r.Quantity = typedQuantity(r.QuantityType);
    priceDiaryRow(context(), pricingOf(context()), r);
    m_price->setValue(r.Price);
    m_priceInc->setValue(shownPrice(r).priceIncGST);
}

// The field's text is read under the type held before the change and ConvertQuantity turns it into
// the new type. showQuantity then rewrites the field with the new type's picture, and reprice
// reads it back from there and prices it.
void EditDiaryEntries::typeChanged()
{
    if (!m_list.isEditing())
        return;
    DiaryEntryRow& r = m_list.record<DiaryEntryRow>();
    Decimal quantity = typedQuantity(m_heldType);
    ConvertQuantity(m_type->currentData().toString(), quantity, m_heldType);
    r.Quantity = quantity;
    showQuantity();
    reprice();
}

void EditDiaryEntries::priceTyped(bool incGST)
{
    const Decimal rate = practiceSession().GSTRate;
    // A GST-free matter's price including GST is its price.
    if (incGST && m_list.record<DiaryEntryRow>().GSTType == GST::Free)
        m_price->setValue(m_priceInc->value());
    // For a GST-free matter the price was just copied from the price including GST, so both typed
    // fields lead to fromPrice; only a typed price including GST on another matter works back from
    // it with the rate.
    const TimeEntryPrice p = incGST && m_list.record<DiaryEntryRow>().GSTType != GST::Free
                                 ? TimeEntryPrice::fromPriceIncGST(m_priceInc->value(), rate)
                                 : TimeEntryPrice::fromPrice(m_price->value(), rate);
    m_price->setValue(p.price);
    // The panel's price including GST is shown as the matter's GST type shows it, so a GST-free
    // matter's shows its price.
    m_priceInc->setValue(p.shownFor(m_list.record<DiaryEntryRow>().GSTType).priceIncGST);
}

void EditDiaryEntries::chooseMatter()
{
    if (!m_list.isEditing())
        return;
    // Choosing a matter writes its code into the current row, reads the quantity from the field
    // and prices the row for the new matter and its GST type; nothing happens outside an edit or
    // when no matter is chosen.
    if (const std::optional<Matter> m = chooseMatterRecord(context(), this)) {
        DiaryEntryRow& r = m_list.record<DiaryEntryRow>();
        r.MatterId = m->JobCode;
        m_list.record<DiaryEntryRow>().Quantity = typedQuantity(m_type->currentData().toString());
        priceDiaryRow(context(), pricingOf(context()), r);
        m_matter->setText(r.MatterName);
        m_price->setValue(r.Price);
        m_priceInc->setValue(r.PriceIncGST);
    }
}

// Any arguments given are ignored, and each start opens a new window.
void registerDiaryEntriesWindow(ThreadManagerClass& tm)
{
    // The Day Book passes the signed-on user; the diary's own user is offered.
    tm.registerProcedure(QStringLiteral("EditDiaryEntries"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditDiaryEntries); });
}

} // namespace zarn
