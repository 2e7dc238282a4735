/*
 * Edits the chronology of one matter: a list of its dated events, filtered to the window's job
 * code, with an edit group under the list. showRecord fills the group's controls from the current
 * record, and takeEditFields copies them back. The List subclass hooks the shared list editor:
 * PrimeRecord and FetchRecord refresh the group, ValidateEdit checks the typed dates and the
 * fields each format needs, and SortQueue replaces the base sort for the computed Date column. The
 * format combo decides which date and time fields are enabled. The matter is read once in the
 * constructor, and Init reports a failed read or a missing matter before it sets up the list's
 * file, columns and controls.
 */
#include "matters/research/EditMatterChronology.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "framework/editor/LongTextEntry.h"
#include "framework/editor/UpdateAdditionalText.h"
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/tables/Chronology.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/list/ListRowModel.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "matters/research/GetFormattedChronoDate.h"
#include "matters/research/OpenLinkedDocument.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// One shared picture for every time read and shown here, so the time fields, their validation and
// the stored values all use the same form.
const Picture& timePicture()
{
    static const Picture p(u"@T7");
    return p;
}

// A stored time of 0 means no time and shows as an empty field; any other value is formatted and
// trimmed of padding.
QString timeText(int32_t time)
{
    return time == 0 ? QString() : timePicture().format(int64_t(time)).trimmed();
}

// Blank or unreadable text gives 0, the same value timeText shows as empty; ValidateEdit
// separately refuses non-blank text that cannot be read.
int32_t readTime(const QLineEdit* e)
{
    return timePicture().readTime(e->text()).value_or(0);
}

// Choices come as alternating label and data parts, and the data part loses its first character.
// For example "Agreed|#Agreed" adds label "Agreed" with data "Agreed", and the leading "|#|" of
// the event-agreed list adds a blank label with empty data. A trailing unpaired part is ignored
// because the loop needs both i and i + 1.
void fillChoices(QComboBox* box, const QString& choices)
{
    const QStringList parts = choices.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        box->addItem(parts[i], parts[i + 1].mid(1));
}

// Selects the item whose data equals the trimmed value; an unknown value falls back to the first
// item, which is code "1" for the format and the blank entry for event agreed.
void chooseData(QComboBox* box, const QString& value)
{
    const int i = box->findData(value.trimmed());
    box->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

// A private control bit of the "Chronology" area for the control that leads into "Letters".
constexpr int32_t kLettersBit = 1 << 12;

// --- the list ------------------------------------------------------------------

Filter EditMatterChronology::List::GetFilter()
{
    // Only events of this window's matter appear in the list.
    return Filter::eq(QStringLiteral("JobCode"), m_window.m_jobCode);
}

// The base priming must return Done, and any other result is reported as Failed. A blank format
// becomes "1", the first choice. A new item starts with empty text, while a duplicate keeps its
// source's text. The record is then shown so the controls match the primed values.
Level EditMatterChronology::List::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Chronology& c = record<Chronology>();
    c.JobCode = m_window.m_jobCode;
    if (c.Format.trimmed().isEmpty())
        c.Format = QStringLiteral("1");
    if (!duplicate)
        c.AdditionalText.clear();
    m_window.showRecord();
    return Level::Done;
}

// The edit group is refreshed only while not editing, so a change of selection cannot overwrite
// values being typed.
Level EditMatterChronology::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing())
        m_window.showRecord();
    return l;
}

// Copies every control back into the record, including date and time fields the format has
// disabled, so their values are saved too. Unreadable times become 0 through readTime. The
// privileged box is stored as 1 or 0, and the two combos store their item data, not their labels.
void EditMatterChronology::List::takeEditFields()
{
    EditMatterChronology& w = m_window;
    Chronology& c = record<Chronology>();
    c.Format = w.m_format->currentData().toString();
    c.DateFrom = w.m_dateFrom->date();
    c.TimeFrom = readTime(w.m_timeFrom);
    c.DATETO = w.m_dateTo->date();
    c.TIMETO = readTime(w.m_timeTo);
    c.AdditionalText = w.m_text->toPlainText();
    c.Topic = w.m_topic->text();
    c.Privileged = w.m_privileged->isChecked() ? 1 : 0;
    c.Comment = w.m_comment->text();
    c.Reference = w.m_reference->text();
    c.BriefPageNo = w.m_briefPage->text();
    c.Witnesses = w.m_witnesses->text();
    c.EventAgreed = w.m_eventAgreed->currentData().toString();
    c.DOCUMENTNAME = w.m_documentName->text();
}

// First each date and time entry must be blank or readable, whatever the format, so text left in a
// disabled field still has to read. Then the record's values are checked against what the format's
// first character needs. For example, format "8" with no Time To fails on the Time To check and
// puts the focus there. A description is required for every format.
Level EditMatterChronology::List::ValidateEdit()
{
    const Chronology& c = record<Chronology>();
    const QChar f = c.Format.isEmpty() ? QChar() : c.Format.at(0);
    // Shows the message, moves the focus to the offending control, and yields the Failed result
    // that each refusal returns.
    const auto refuse = [](const QString& message, QWidget* focus) {
        showMessage(QStringLiteral("Chronology"), message, Icon::Exclamation);
        focus->setFocus();
        return Level::Failed;
    };
    EditMatterChronology& w = m_window;
    // A date or time that cannot be read is said so rather than taken as blank.
    static const Picture datePicture(u"@d17");
    const std::pair<QLineEdit*, bool> entries[] = {{w.m_dateFrom->edit(), true},
                                                   {w.m_dateTo->edit(), true},
                                                   {w.m_timeFrom, false},
                                                   {w.m_timeTo, false}};
    for (const auto& [e, isDate] : entries) {
        const QString t = e->text().trimmed();
        if (!t.isEmpty() && !(isDate ? datePicture.readDate(t).has_value() : timePicture().readTime(t).has_value()))
            return refuse(QStringLiteral("The %1 \"%2\" cannot be read.")
                              .arg(isDate ? QStringLiteral("date") : QStringLiteral("time"), t),
                          e);
    }
    if (c.DateFrom == 0)
        return refuse(QStringLiteral("You must enter a Date From for the chronology item."), w.m_dateFrom);
    // Codes 7 and 8 are the two choices with hh:mm in their label, 2, 4 and 6 are the ranged ones,
    // and 8 is the only one with a time range; these tests mirror enableDateFields.
    if ((f == u'7' || f == u'8') && c.TimeFrom == 0)
        return refuse(QStringLiteral("You must enter a Time From for the chronology item."), w.m_timeFrom);
    if ((f == u'2' || f == u'4' || f == u'6') && c.DATETO == 0)
        return refuse(QStringLiteral("You must enter a Date To for the chronology item."), w.m_dateTo);
    if (f == u'8' && c.TIMETO == 0)
        return refuse(QStringLiteral("You must enter a Time To for the chronology item."), w.m_timeTo);
    if (c.AdditionalText.trimmed().isEmpty())
        return refuse(QStringLiteral("You must enter a description for the chronology item."), w.m_text);
    return Level::Done;
}

// Open Document needs a stored document name and Documents needs a selected record, and both stay
// off while inserting or changing. On entering an edit, the date fields are re-enabled for the
// current format and the focus starts at Format.
Level EditMatterChronology::List::ModeChanged(Mode mode)
{
    EditMatterChronology& w = m_window;
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    w.m_openDocument->setEnabled(!editing && !record<Chronology>().DOCUMENTNAME.trimmed().isEmpty());
    w.setDocumentsState(!editing && selectedRecord() > 0);
    if (editing) {
        w.enableDateFields();
        w.m_format->setFocus();
    }
    return Level::Done;
}

// These two buttons are not among the controls passed to SetControls, so they are disabled here
// along with the base's buttons.
void EditMatterChronology::List::DisableRecordButtons()
{
    EditListClass::DisableRecordButtons();
    m_window.m_openDocument->setEnabled(false);
    m_window.m_documents->setEnabled(false);
}

// The matter's name, trimmed; with no matter read, the title is just the prefix.
QString EditMatterChronology::List::GetTitle()
{
    return QStringLiteral("Chronology for ") + (m_window.m_matter ? m_window.m_matter->Matter.trimmed() : QString());
}

// The formatted date, trimmed, then a space, then at most the first 80 characters of the text.
QString EditMatterChronology::List::GetRowText()
{
    const Chronology& c = record<Chronology>();
    return GetFormattedChronoDate(QString::number(c.DateFrom), QString::number(c.TimeFrom), QString::number(c.DATETO),
                                  QString::number(c.TIMETO), c.Format, QStringLiteral("@d8"))
               .trimmed()
           + QLatin1Char(' ') + c.AdditionalText.left(80);
}

// Applies only when the sorted column is the computed Date column and the date field, the time
// field and the model all exist; otherwise the base sort runs. A column of 0 or less means the
// current sort column, or column 1 when none is set.
Level EditMatterChronology::List::SortQueue(int column, bool descending, bool useCurrentDirection)
{
    const int sortColumn = column > 0 ? column : (sortOrder() > 0 ? sortOrder() : 1);
    const ListField* shown = fieldAtColumn(ListColumn(sortColumn, false));
    const ListField* date = fieldNamed(QStringLiteral("CHR:DateFrom"));
    const ListField* time = fieldNamed(QStringLiteral("CHR:TimeFrom"));
    if (!shown || shown->FIELDNAME != u"LOC:Date" || !date || !time || !model())
        return EditListClass::SortQueue(column, descending, useCurrentDirection);
    CURRENTSORTORDER = sortColumn;
    // With useCurrentDirection, the list's existing direction wins over the descending argument.
    const bool desc = useCurrentDirection ? sortDescending() : descending;
    const std::vector<DisplayRow>& all = rows();
    const std::size_t n = all.size();
    // Continuation lines sort with the first line of their event.
    std::vector<std::size_t> head(n);
    for (std::size_t i = 0; i < n; ++i)
        head[i] = i > 0 && all[i].lineNo > 1 && all[i].recordId == all[i - 1].recordId ? head[i - 1] : i;
    // Keys always come from the head row, so continuation lines sort under their event's date; a
    // field slot outside the row's values counts as 0.
    const auto valueOf = [&](std::size_t i, const ListField* f) {
        const DisplayRow& h = all[head[i]];
        return f->slot >= 0 && f->slot < int(h.values.size()) ? h.values[std::size_t(f->slot)].integer() : 0;
    };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Only the date and time comparison follows the direction. Equal keys fall back to record id
    // and then line number, always ascending, so a descending sort still keeps each event's lines
    // in their own order.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const auto ka = std::pair(valueOf(std::size_t(x), date), valueOf(std::size_t(x), time));
        const auto kb = std::pair(valueOf(std::size_t(y), date), valueOf(std::size_t(y), time));
        if (ka != kb)
            return desc ? kb < ka : ka < kb;
        const DisplayRow& a = all[std::size_t(x)];
        const DisplayRow& b = all[std::size_t(y)];
        if (a.recordId != b.recordId)
            return a.recordId < b.recordId;
        return a.lineNo < b.lineNo;
    });
    // order is a permutation of the row indices, handed to the model in one step.
    model()->reorder(order);
    return Level::Done;
}

// --- the window ------------------------------------------------------------------

EditMatterChronology::EditMatterChronology(int32_t jobCode)
    : AppWindowManager(QStringLiteral("EditMatterChronology")), m_jobCode(jobCode)
{
    // A failed read is kept in m_matterRead, and a missing matter leaves m_matter empty; Init
    // reports both, not the constructor.
    m_matterRead = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode});
    // Without a matter, the thread is registered under the job code as text.
    setThreadId(QStringLiteral("Chronology"), m_matter ? m_matter->ShortName : QString::number(jobCode));
    setSecurityArea(Area::Chronology);
    setHelpTopic(QStringLiteral("chronologies"));
    setWindowTitle(QStringLiteral("Chronology"));
    setMinimumSize(400, 200);

    m_matterName = new QLabel(m_matter ? m_matter->ShortName : QString(), this);
    auto* matterLabel = new QLabel(QStringLiteral("Matter"), this);
    matterLabel->setBuddy(m_matterName);
    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Chronology"));
    m_insert = new QPushButton(QStringLiteral("New Chron. Item"), this);
    m_change = new QPushButton(QStringLiteral("Edit Chron. Item"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Chron. Item"), this);
    m_openDocument = new QPushButton(QStringLiteral("Open Document"), this);
    m_documents = new QPushButton(QStringLiteral("Documents"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);

    m_group = new QWidget(this);
    m_format = new QComboBox(m_group);
    // Each label is paired with a format code from "1" to "8"; that code is the data Format stores
    // and that ValidateEdit and enableDateFields test.
    fillChoices(m_format,
                QStringLiteral("dd mmm yyyy|#1|dd mmm yyyy - dd mmm yyyy|#2|mmm yyyy|#3|mmm yyyy - mmm yyyy|#4|"
                               "yyyy|#5|yyyy - yyyy|#6|dd mmm yyyy hh:mm|#7|dd mmm yyyy hh:mm - hh:mm|#8"));
    m_dateFrom = new DateField(m_group);
    m_timeFrom = new QLineEdit(m_group);
    m_dateTo = new DateField(m_group);
    m_timeTo = new QLineEdit(m_group);
    m_text = new QPlainTextEdit(m_group);
    m_text->setTabChangesFocus(true);
    m_topic = new QLineEdit(m_group);
    m_topic->setMaxLength(20);
    m_privileged = new QCheckBox(QStringLiteral("Privileged"), m_group);
    m_comment = new QLineEdit(m_group);
    m_comment->setMaxLength(255);
    m_reference = new QLineEdit(m_group);
    m_reference->setMaxLength(255);
    m_briefPage = new QLineEdit(m_group);
    m_briefPage->setMaxLength(5);
    m_witnesses = new QLineEdit(m_group);
    m_witnesses->setMaxLength(255);
    m_eventAgreed = new QComboBox(m_group);
    fillChoices(m_eventAgreed,
                QStringLiteral("|#|Agreed|#Agreed|Disputed by Plaintiff|#Disputed by Plaintiff|"
                               "Disputed by Defendant|#Disputed by Defendant|"
                               "Uncertain - requires investigation|#Uncertain - requires investigation"));
    m_documentName = new QLineEdit(m_group);
    m_documentName->setMaxLength(1024);

    // Two columns of fields over the text, so the list keeps most of the window.
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("&Format"), m_format);
    dates->addRow(QStringLiteral("Date &From"), m_dateFrom);
    dates->addRow(QStringLiteral("Time From"), m_timeFrom);
    dates->addRow(QStringLiteral("Date &To"), m_dateTo);
    dates->addRow(QStringLiteral("Time To"), m_timeTo);
    dates->addRow(QStringLiteral("Event Agreed"), m_eventAgreed);
    dates->addRow(QString(), m_privileged);
    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("Top&ic"), m_topic);
    details->addRow(QStringLiteral("Co&mment"), m_comment);
    details->addRow(QStringLiteral("&Reference"), m_reference);
    details->addRow(QStringLiteral("Brief Pg #"), m_briefPage);
    details->addRow(QStringLiteral("&Witnesses"), m_witnesses);
    m_folder = addFileRow(details, QStringLiteral("Document Name"), m_documentName);
    auto* textRow = new QFormLayout;
    textRow->addRow(QStringLiteral("Te&xt"), m_text);
    // Entering the text opens the long-text editor with the matter's macros.
    LongTextEntry::attach(m_text, [this](QWidget* from) {
        m_text->setPlainText(UpdateAdditionalText(context(), m_jobCode, QStringLiteral("Chronology Description"),
                                                  m_text->toPlainText(), 10000, this));
        if (from == m_topic)
            m_dateFrom->edit()->setFocus();
        else
            m_topic->setFocus();
    });
    // Four text lines plus both frames and a small margin, so the edit group stays short.
    m_text->setFixedHeight(4 * m_text->fontMetrics().lineSpacing() + 2 * m_text->frameWidth() + 8);
    auto* columns = new QHBoxLayout;
    columns->addLayout(dates, 1);
    columns->addLayout(details, 2);
    auto* form = new QVBoxLayout(m_group);
    form->setContentsMargins(0, 0, 0, 0);
    form->addLayout(columns);
    form->addLayout(textRow);

    auto* top = new QHBoxLayout;
    top->addWidget(matterLabel);
    top->addWidget(m_matterName, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete, m_openDocument, m_documents, m_save, m_cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    QAction* spellCheck = addSpellCheckMenu(this, layout);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);

    // Changing the format only enables or disables fields; their values are kept.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { enableDateFields(); });
    connect(m_openDocument, &QPushButton::clicked, this, [this] { openDocument(); });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        startLetterGenerator(QStringLiteral("Matter"), m_jobCode, {}, 0);
        m_list.Reset(false);
    });
    connect(spellCheck, &QAction::triggered, this, [this] { SpellCheckAll(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(760, 560);
    showListRows(this, m_view, 10);
    m_speller.Init(this, nullptr, true);
}

EditMatterChronology::~EditMatterChronology() = default;

// The base Init must succeed first. Then a failed matter read and a missing matter are each
// reported and stop the window before any list setup.
Level EditMatterChronology::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    if (!m_matterRead) {
        showFileError(m_matterRead);
        return Level::Failed;
    }
    if (!m_matter) {
        showMessage(QString(), QStringLiteral("Couldn't locate matter ") + QString::number(m_jobCode));
        return Level::Failed;
    }
    m_list.InitFile<Chronology>(*this, Chronology::ChronologyKey, QStringLiteral("CHRONOLOGYCODE"), false,
                                QStringLiteral("AdditionalText"));
    m_list.InitView();
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert,
                        .change = m_change,
                        .remove = m_delete,
                        .editGroup = m_group,
                        .list = m_view,
                        .cancel = m_cancel,
                        .save = m_save});
    // SortQueue finds this column by the name "LOC:Date" and sorts it by the CHR:DateFrom and
    // CHR:TimeFrom fields added below; renaming any of the three makes this column fall back to
    // the base sort.
    m_list.AddColumn(1, {.FIELDNAME = "LOC:Date",
                         .FIELDDESC = "Date",
                         .PICTURESTR = "@s50",
                         .value =
                             [this] {
                                 const Chronology& c = m_list.record<Chronology>();
                                 return FieldValue(
                                     GetFormattedChronoDate(QString::number(c.DateFrom), QString::number(c.TimeFrom),
                                                            QString::number(c.DATETO), QString::number(c.TIMETO),
                                                            c.Format, QStringLiteral("@d8")));
                             },
                         .width = 20});
    m_list.AddColumn(2, {.FIELDNAME = "LOC:AdditionalText", .FIELDDESC = "Text", .text = true, .width = 40});
    m_list.AddColumn(
        3, {.FIELDNAME = "CHR:Topic", .FIELDDESC = "Topic", .PICTURESTR = "@s20", .field = "Topic", .width = 14});
    m_list.AddColumn(4, {.FIELDNAME = "CHR:Reference",
                         .FIELDDESC = "Reference",
                         .PICTURESTR = "@s255",
                         .field = "Reference",
                         .width = 14});
    m_list.AddColumn(5, {.FIELDNAME = "CHR:EventAgreed",
                         .FIELDDESC = "Event Agreed?",
                         .PICTURESTR = "@s40",
                         .field = "EventAgreed",
                         .width = 14});
    m_list.AddField({.FIELDNAME = "CHR:DateFrom", .FIELDDESC = "Date From", .PICTURESTR = "@d17", .field = "DateFrom"});
    m_list.AddField({.FIELDNAME = "CHR:BriefPageNo", .FIELDDESC = "Brief Page No", .field = "BriefPageNo"});
    m_list.AddField(
        {.FIELDNAME = "CHR:Witnesses", .FIELDDESC = "Witnesses", .PICTURESTR = "@s255", .field = "Witnesses"});
    m_list.AddField({.FIELDNAME = "CHR:Comment", .FIELDDESC = "Comment", .PICTURESTR = "@s255", .field = "Comment"});
    m_list.AddField({.FIELDNAME = "CHR:AdditionalText", .FIELDDESC = "Text", .field = "AdditionalText"});
    m_list.AddField({.FIELDNAME = "CHR:TimeFrom", .FIELDDESC = "Time From", .PICTURESTR = "@T7", .field = "TimeFrom"});
    m_list.AddField({.FIELDNAME = "CHR:ChronologyCode", .FIELDDESC = "Event", .field = "CHRONOLOGYCODE"});
    m_list.AddLogoutFile(&Chronology::table());
    m_list.SetHotKeys();
    m_openDocument->setEnabled(false);
    // Documents is tied to the Letters area's access right and starts disabled until a record is
    // shown outside editing.
    security().AddControl(m_documents, kLettersBit, Area::Letters, Right::Access);
    m_documents->setEnabled(false);
    return Level::Done;
}

// Fills every control from the current record and re-applies the format's enabled fields. Outside
// editing, it also sets Open Document from the stored name and turns Documents on through
// setDocumentsState.
void EditMatterChronology::showRecord()
{
    const Chronology& c = m_list.record<Chronology>();
    chooseData(m_format, c.Format);
    m_dateFrom->setDate(c.DateFrom);
    m_timeFrom->setText(timeText(c.TimeFrom));
    m_dateTo->setDate(c.DATETO);
    m_timeTo->setText(timeText(c.TIMETO));
    m_text->setPlainText(c.AdditionalText);
    m_topic->setText(c.Topic);
    m_privileged->setChecked(c.Privileged != 0);
    m_comment->setText(c.Comment);
    m_reference->setText(c.Reference);
    m_briefPage->setText(c.BriefPageNo);
    m_witnesses->setText(c.Witnesses);
    chooseData(m_eventAgreed, c.EventAgreed);
    m_documentName->setText(c.DOCUMENTNAME);
    enableDateFields();
    if (!m_list.isEditing()) {
        m_openDocument->setEnabled(!c.DOCUMENTNAME.trimmed().isEmpty());
        setDocumentsState(true);
    }
}

// Fields a format does not use are disabled but keep their values.
void EditMatterChronology::enableDateFields()
{
    const QString f = m_format->currentData().toString();
    m_timeFrom->setEnabled(f == u"7" || f == u"8");
    m_dateTo->setEnabled(f == u"2" || f == u"4" || f == u"6");
    m_timeTo->setEnabled(f == u"8");
}

// Turning on calls the security object's SetControlState after enabling, so the Letters right set
// in Init has the final say; turning off never consults it.
void EditMatterChronology::setDocumentsState(bool on)
{
    m_documents->setEnabled(on);
    if (on)
        security().SetControlState(m_documents);
}

// Checks the AdditionalText of the listed events through the shared spellCheckAll, given the list,
// the speller and the record key.
Level EditMatterChronology::SpellCheckAll()
{
    return spellCheckAll(m_list, m_speller, Chronology::ChronologyKey, &Chronology::AdditionalText);
}

// The line edit inside the date field; its text is what ValidateEdit checks for readability.
QLineEdit* EditMatterChronology::dateFromField() const
{
    return m_dateFrom->edit();
}

QLineEdit* EditMatterChronology::dateToField() const
{
    return m_dateTo->edit();
}

// Uses the name shown in the field rather than reading the record again.
void EditMatterChronology::openDocument()
{
    openLinkedDocument(AppUtility(), m_documentName->text());
}

} // namespace zarn
