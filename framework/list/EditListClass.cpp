/*
 * Implements the list's set-up, column registration, column fitting, window lifecycle and cell
 * display. The constructor wires three timers: a zero-interval repeating one that drives loadChunk
 * once per event-loop turn, and two single-shot 250 ms ones that drive doRefresh and the
 * text-column refit. init reads the sort order, direction and header layout from the window's
 * settings, and Kill writes them back under the same prefixed names. AddColumn and AddField fill
 * FIELDSQ and, in step, m_pictures (indexed by a field's slot), m_headers and m_alignments
 * (indexed by list column from 1); cellData and headerData read these back for the model. The
 * first OpenWindow event keeps the original layout, restores the saved one, fits the text column
 * and starts the first load through Reset(true).
 */
#include "framework/list/EditListClass.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMetaProperty>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/WindowSecurityClass.h"

namespace zarn {

namespace {

// Upper bound on the characters per wrapped line that FitTextColumn stores in the int16_t
// BUFFERLENGTH; it is also the width of the "@s255" picture every text column gets.
constexpr int kMaxWrap = 255;
constexpr int kLeastTextWidth = 100; // pixels the text column keeps when others take the room

// The width the columns may share. A scroll bar down the side that is not
// there yet is allowed for: rows read later bring it without resizing the
// list, and columns filling the room it takes would then need a scroll bar
// across as well.
int listRoom(const QAbstractScrollArea* view)
{
    // Example: a viewport 600 wide with a vertical scroll bar that may appear but is not shown
    // yet, and a bar extent of 16, leaves 600 - 10 - 16 = 574.
    int room = view->viewport()->width() - 10;
    if (view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !view->verticalScrollBar()->isVisible())
        room -= view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return room;
}

// Shared by the refresh and fit timers; each restart pushes the deadline back, so only the last
// change of a burst acts.
constexpr int kRefreshDelayMs = 250;

// Set-up mistakes end the program here. Being noreturn, it lets callers such as context() carry on
// as if the check had passed.
[[noreturn]] void badList(const QString& what)
{
    std::fprintf(stderr, "zarn: a list %s\n", qUtf8Printable(what));
    std::abort();
}

// Gives the type word AddColumn stores in FIELDDATATYPE when a field names none; a value outside
// the enum gives an empty word.
QString typeWord(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Byte: return QStringLiteral("BYTE");
    case FieldKind::Short: return QStringLiteral("SHORT");
    case FieldKind::UShort: return QStringLiteral("USHORT");
    case FieldKind::Long: return QStringLiteral("LONG");
    case FieldKind::ULong: return QStringLiteral("ULONG");
    case FieldKind::Text: return QStringLiteral("STRING");
    case FieldKind::Decimal: return QStringLiteral("DECIMAL");
    case FieldKind::Date: return QStringLiteral("DATE");
    case FieldKind::Time: return QStringLiteral("TIME");
    case FieldKind::Memo: return QStringLiteral("MEMO");
    case FieldKind::Real: return QStringLiteral("REAL");
    case FieldKind::Blob: return QStringLiteral("BLOB");
    }
    return {};
}

// Examples: a Text column of size 30 gives "@s30"; a Decimal with precision 10 and scale 2 gives
// "@n-14.2" (10 + 4); Real and Blob get no picture; the integer kinds fall to the default.
QString defaultPicture(const TableDef::Column& c)
{
    switch (c.kind) {
    case FieldKind::Text: return QStringLiteral("@s%1").arg(c.size);
    case FieldKind::Memo: return QStringLiteral("@s255");
    case FieldKind::Decimal: return QStringLiteral("@n-%1.%2").arg(c.precision + 4).arg(c.scale);
    case FieldKind::Date: return QStringLiteral("@d17");
    case FieldKind::Time: return QStringLiteral("@t7");
    case FieldKind::Real:
    case FieldKind::Blob: return {};
    default: return QStringLiteral("@n-14");
    }
}

// "DECIMAL(12,2)" is kept as "DECIMAL".
QString typeUpToParenthesis(const QString& type)
{
    const qsizetype p = type.indexOf(QLatin1Char('('));
    return p < 0 ? type : type.left(p);
}

} // namespace

// The load timer is not single-shot, so once started it calls loadChunk on every turn of the event
// loop until it is stopped. The refresh and fit timers fire once per start.
EditListClass::EditListClass(QObject* parent) : QObject(parent)
{
    m_model = new ListRowModel(*this, this);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &EditListClass::loadChunk);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &EditListClass::doRefresh);
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    m_fitTimer->setInterval(kRefreshDelayMs);
    // m_fitKeepsWidth is read when the timer fires, not when it was started, so whichever resize
    // set it last decides the refit.
    connect(m_fitTimer, &QTimer::timeout, this, [this] { FitTextColumn(m_fitKeepsWidth); });
}

// The window's context may already be gone when a list that is a child of
// its window is destroyed; what the list held of it was given back in Kill().
EditListClass::~EditListClass() = default;

// Called first by InitFile and InitQueue, so setSettingsName must come before them. A stored sort
// order below 0 becomes 0 ("-3" gives 0), any nonzero direction becomes 1 ("5" gives 1), and a
// missing layout decodes to an empty array that TakeEvent leaves unrestored.
void EditListClass::init(AppWindowManager& window, bool useEditProcedure)
{
    THISWINDOW = &window;
    USEEDITPROCEDURE = useEditProcedure;
    // Starts off; AddLogoutFile turns it on once the list has a table to write.
    USETRANSACTION = false;
    CURRENTSORTORDER = std::max(0, window.GetWindowSetting(settingName("ListSortOrder"), QStringLiteral("1")).toInt());
    CURRENTSORTDIRECTION =
        window.GetWindowSetting(settingName("ListSortDirection"), QStringLiteral("0")).toInt() != 0 ? 1 : 0;
    CURRENTLISTFORMAT = QByteArray::fromBase64(window.GetWindowSetting(settingName("PreviousListFormat")).toLatin1());
    ALLOWGROUPING = true;
    window.AddItem(this);
    window.installEventFilter(this);
}

// Example: a list named "Tasks" keeps its order under "TasksListSortOrder"; an unnamed list uses
// the bare key.
QString EditListClass::settingName(const char* entry) const
{
    return m_settingsName + QString::fromLatin1(entry);
}

ThreadContext& EditListClass::context() const
{
    if (!THISWINDOW)
        badList(QStringLiteral("was used before InitFile or InitQueue"));
    return THISWINDOW->context();
}

// An explicitly set SECURITY wins, then the window's own once initialised. Null means CheckAccess
// allows everything.
WindowSecurityClass* EditListClass::security() const
{
    if (SECURITY)
        return SECURITY;
    if (THISWINDOW && THISWINDOW->security().isInitialised())
        return &THISWINDOW->security();
    return nullptr;
}

void EditListClass::InitView()
{
    m_viewed = true;
}

void EditListClass::SetQueueFields(bool withStyle)
{
    m_withStyle = withStyle;
    VIEWMODE = Mode::View;
}

// Needs a table source, so it must follow InitFile; a queue list aborts. STARTID is passed at this
// call, so it has to be set before. Trees turn filtering off.
void EditListClass::SetHierarchy(const KeyRef& key, const QString& parentField, int32_t options)
{
    auto* table = dynamic_cast<TableSourceBase*>(m_source.get());
    if (!table)
        badList(QStringLiteral("tree needs a table"));
    table->setHierarchy(key, parentField, STARTID);
    USEHIERACHY = true;
    HIERACHYOPTIONS = options;
    DONTFILTER = true;
}

// The edit menu is built after the controls are stored and connected, unless the window asked for
// none.
void EditListClass::SetControls(const Controls& c)
{
    m_insertButton = c.insert;
    m_changeButton = c.change;
    m_deleteButton = c.remove;
    m_saveButton = c.save;
    m_cancelButton = c.cancel;
    m_editGroup = c.editGroup;
    m_headingColumn = c.headingColumn;
    m_view = c.list;
    connectControls();
    if (!c.noMenu)
        buildEditMenu();
}

void EditListClass::connectControls()
{
    if (m_view) {
        QTableView* v = m_view;
        // The model must be set before connecting currentRowChanged: the view creates its
        // selection model in setModel.
        v->setModel(m_model);
        v->setItemDelegate(new ListDelegate(v));
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        // Cells are never edited in the view; changes go through the edit controls or the update
        // form.
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setWordWrap(false);
        v->setTabKeyNavigation(false);
        v->verticalHeader()->hide();
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->horizontalHeader()->setSectionsClickable(true);
        v->horizontalHeader()->setSectionsMovable(true);
        // The view's own sorting stays off: header clicks reach onHeaderClicked, and the list
        // orders its rows itself.
        v->horizontalHeader()->setSortIndicatorShown(false);
        v->horizontalHeader()->setHighlightSections(false);
        v->setSortingEnabled(false);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        // Gives assistive tools a name when the form set none.
        if (v->accessibleName().isEmpty() && THISWINDOW)
            v->setAccessibleName(THISWINDOW->windowTitle());
        connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) { onCurrentRowChanged(current); });
        connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, &EditListClass::onHeaderClicked);
        // The program's own resizes run under a QSignalBlocker in openHeaders and FitTextColumn,
        // so only the user's drags reach this handler.
        connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
            // The user sized the text column: its width stays and the wrap follows it.
            for (const ListField& f : FIELDSQ)
                if (f.text && f.FIELDID > 0 && modelColumn(f.FIELDID) == section && !EDITING) {
                    // The flag is only set when no refit is pending, so a pending refit that
                    // resizes the text column is not turned into one that keeps its width.
                    if (!m_fitTimer->isActive())
                        m_fitKeepsWidth = true;
                    m_fitTimer->start();
                }
        });
        // A row the program located without highlighting it is the view's
        // current one already: the user's click on it changes no current row.
        connect(v, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
            // Rows here are counted from 1. Example: with rows 4 to 6 highlighted, pressing view
            // row 4 (list row 5) does nothing, while view row 6 (list row 7) selects.
            if (i.row() + 1 < FIRSTHIGHLIGHTROW || i.row() + 1 > LASTHIGHLIGHTROW)
                onCurrentRowChanged(i);
        });
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& i) { TakeMouseClick(Click::DoubleCell, i.row() + 1, i.column() + 1); });
        connect(v, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { ShowPopup(m_view->viewport()->mapToGlobal(p), false); });
        connect(v->horizontalHeader(), &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { ShowPopup(m_view->horizontalHeader()->mapToGlobal(p), true); });
        // Rows added or removed, or the view resized (a scroll bar came or
        // went): the highlighted row stays in view once the view has laid out.
        connect(v->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            // Deferred to the next turn of the event loop so the view has laid out first.
            // m_loading is checked again then, because a load may have started in between.
            if (!m_loading)
                QTimer::singleShot(0, this, [this] {
                    if (!m_loading)
                        scrollToHighlight();
                });
        });
        // Both are watched: key events go to the view, while mouse events go to its viewport.
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        // Covers columns registered before the view existed; later AddColumn calls repeat both
        // steps.
        updateColumnCount();
        applyColumnWidths();
    }
    // Absent buttons are skipped; each one passes itself so TakeAccepted can tell which was
    // pressed.
    for (QAbstractButton* b : {m_insertButton.data(), m_changeButton.data(), m_deleteButton.data(), m_saveButton.data(),
                               m_cancelButton.data()})
        if (b)
            connect(b, &QAbstractButton::clicked, this, [this, b] { TakeAccepted(b); });
}

// A duplicate is matched by table field name, ignoring case, when one is given; otherwise by
// FIELDNAME against entries that have no table field. A field with neither is never treated as a
// duplicate.
void EditListClass::AddColumn(int column, ListField f)
{
    for (const ListField& e : FIELDSQ) {
        const bool same = !f.field.isEmpty()
                              ? e.field.compare(f.field, Qt::CaseInsensitive) == 0
                              : !f.FIELDNAME.isEmpty() && e.FIELDNAME == f.FIELDNAME && e.field.isEmpty();
        if (same)
            return;
    }
    const TableDef* table = m_source ? m_source->table() : nullptr;
    if (!f.field.isEmpty()) {
        if (!table)
            badList(QStringLiteral("field %1 has no table").arg(f.field));
        // An unknown field name aborts, naming the table and the field.
        f.column = table->main().columnIndex(f.field);
        if (f.column < 0)
            badList(QStringLiteral("over %1 names field %2").arg(table->label(), f.field));
    }
    // Fields from AddField arrive with -1: they get a slot and a picture but no header, alignment
    // or model column.
    f.FIELDID = column;
    f.FIELDDATATYPE = typeUpToParenthesis(f.FIELDDATATYPE);
    if (f.column >= 0) {
        const TableDef::Column& c = table->main().columns()[std::size_t(f.column)];
        if (f.FIELDDATATYPE.isEmpty())
            f.FIELDDATATYPE = typeWord(c.kind);
        if (f.PICTURESTR.isEmpty())
            f.PICTURESTR = defaultPicture(c);
    }
    // The text column's given picture is always replaced, matching the kMaxWrap limit on wrapped
    // lines.
    if (f.text)
        f.PICTURESTR = QStringLiteral("@s255");
    // The slot is the field's index in FIELDSQ and in m_pictures; both vectors grow together, one
    // entry per field.
    f.slot = int(FIELDSQ.size());
    m_pictures.emplace_back(Translator().TranslatePicture(f.PICTURESTR));
    if (column >= 1) {
        const int listColumn = ListColumn(column, false);
        // Example: registering column 3 first grows both vectors to 3, leaving columns 1 and 2
        // with blank headers and no alignment.
        if (int(m_headers.size()) < listColumn) {
            m_headers.resize(std::size_t(listColumn));
            m_alignments.resize(std::size_t(listColumn));
        }
        m_headers[std::size_t(listColumn - 1)] = f.FIELDDESC;
        m_alignments[std::size_t(listColumn - 1)] = f.alignment;
    }
    FIELDSQ.push_back(std::move(f));
    updateColumnCount();
    applyColumnWidths();
}

// Unlike AddColumn, a name match here does not require the existing entry to lack a table field.
// Only non-blank texts overwrite, and a new picture is translated again into the same slot index.
void EditListClass::AddField(ListField f)
{
    for (std::size_t i = 0; i < FIELDSQ.size(); ++i) {
        ListField& e = FIELDSQ[i];
        const bool same = !f.field.isEmpty() ? e.field.compare(f.field, Qt::CaseInsensitive) == 0
                                             : !f.FIELDNAME.isEmpty() && e.FIELDNAME == f.FIELDNAME;
        if (!same)
            continue;
        if (!f.FIELDNAME.isEmpty())
            e.FIELDNAME = f.FIELDNAME;
        if (!f.FIELDDESC.isEmpty())
            e.FIELDDESC = f.FIELDDESC;
        if (!f.PICTURESTR.isEmpty()) {
            e.PICTURESTR = f.PICTURESTR;
            m_pictures[i] = Picture(Translator().TranslatePicture(f.PICTURESTR));
        }
        if (!f.FIELDDATATYPE.isEmpty())
            e.FIELDDATATYPE = typeUpToParenthesis(f.FIELDDATATYPE);
        return;
    }
    // A new field is forced hidden and plain: sortable, not coloured, not the text column and not
    // the tree column.
    f.sortable = true;
    f.coloured = false;
    f.text = false;
    f.tree = false;
    AddColumn(-1, std::move(f));
}

// Null and already-registered controls are ignored. The value at registration becomes the baseline
// for the first comparison.
void EditListClass::AddRefreshField(QWidget* control)
{
    if (!control)
        return;
    for (const RefreshField& r : REFRESHFIELDSQ)
        if (r.FIELDID == control)
            return;
    REFRESHFIELDSQ.push_back({control, refreshValue(control)});
    const QMetaProperty p = control->metaObject()->userProperty();
    // The notify signal is known only as a QMetaMethod, so the slot is looked up as one too. A
    // control with no user property or no notify signal is kept, but it never triggers a reload.
    const int slot = metaObject()->indexOfSlot("refreshFieldChanged()");
    if (p.isValid() && p.hasNotifySignal() && slot >= 0)
        connect(control, p.notifySignal(), this, metaObject()->method(slot));
}

QString EditListClass::refreshValue(const QWidget* control) const
{
    const QMetaProperty p = control->metaObject()->userProperty();
    // A control with no user property reads as an empty string.
    return p.isValid() ? p.read(control).toString() : QString();
}

void EditListClass::refreshFieldChanged()
{
    checkRefreshField(qobject_cast<QWidget*>(sender()));
}

void EditListClass::checkRefreshField(QWidget* control)
{
    // Compares against the value noted at the last forced Reset. Each differing change restarts
    // the 250 ms delay.
    for (const RefreshField& r : REFRESHFIELDSQ)
        if (r.FIELDID == control && refreshValue(control) != r.LASTVALUE) {
            // Reloads once the user pauses, not on every key.
            m_refreshTimer->start();
            return;
        }
}

void EditListClass::doRefresh()
{
    // A hidden list skips the reload. Its LASTVALUEs stay as they were, so the next change is
    // again compared with the old values.
    if (m_view && !m_view->isVisible())
        return;
    Reset(true);
}

void EditListClass::AddLogoutFile(const TableDef* table)
{
    if (!table)
        return;
    // A table is listed once, but each call still turns transactions on.
    if (std::find(LOGOUTFILES.begin(), LOGOUTFILES.end(), table) == LOGOUTFILES.end())
        LOGOUTFILES.push_back(table);
    USETRANSACTION = true;
}

void EditListClass::SetHotKeys()
{
    // HotKeys' member defaults are the standard keys.
    SetHotKeys(HotKeys{});
}

void EditListClass::SetHotKeys(const HotKeys& keys)
{
    HOTKEYS = keys;
    m_hotKeysSet = true;
}

// Columns narrower than their heading widen to show it whole while the list
// has room for that (the text column keeping at least its least width). Each
// column is opened once, so a width the user chose later stays.
void EditListClass::openHeaders(int textSection)
{
    QHeaderView* header = m_view->horizontalHeader();
    // Resizing keeps the flags of existing columns; new columns start unopened.
    m_headerOpened.resize(std::size_t(header->count()), false);
    int used = textSection >= 0 ? kLeastTextWidth : 0;
    for (int i = 0; i < header->count(); ++i)
        if (i != textSection && !header->isSectionHidden(i))
            used += header->sectionSize(i);
    // Example: room 800, the text column's 100 and others using 500 leave 200 to share.
    int room = listRoom(m_view) - used;
    const QSignalBlocker block(header);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int i = header->logicalIndex(visual);
        if (i == textSection || header->isSectionHidden(i) || m_headerOpened[std::size_t(i)])
            continue;
        const int wanted = header->sectionSizeHint(i) - header->sectionSize(i);
        // A column wanting more than is left is skipped but stays unopened, so a later call may
        // open it. Narrower columns further right can still open now.
        if (wanted > room)
            continue;
        if (wanted > 0) {
            header->resizeSection(i, header->sectionSize(i) + wanted);
            room -= wanted;
        }
        // Columns already wide enough are marked too, so they are never widened later.
        m_headerOpened[std::size_t(i)] = true;
    }
}

void EditListClass::FitTextColumn(bool keepWidth)
{
    if (EDITING || !m_view)
        return;
    // If several fields are marked as text, the last registered one is used.
    const ListField* text = nullptr;
    for (const ListField& f : FIELDSQ)
        if (f.text && f.FIELDID > 0)
            text = &f;
    // Widths of a hidden view are not final, so headings open only while it shows.
    if (!keepWidth && m_view->isVisible())
        openHeaders(text ? modelColumn(text->FIELDID) : -1);
    if (!text)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    const int section = modelColumn(text->FIELDID);
    if (!DONTRESIZETEXTCONTROL && !keepWidth) {
        int others = 0;
        for (int i = 0; i < header->count(); ++i)
            if (i != section && !header->isSectionHidden(i))
                others += header->sectionSize(i);
        // Example: room 800 and others at 500 give 300; others at 750 still leave the text column
        // 100.
        const int width = std::max(kLeastTextWidth, listRoom(m_view) - others);
        const QSignalBlocker block(header);
        header->resizeSection(section, width);
    }
    // Measured in the bold of group headings, inside the cell's margins, so
    // no wrapped line is cut short.
    QFont bold = m_view->font();
    bold.setBold(true);
    const int perChar = std::max(1, QFontMetrics(bold).averageCharWidth());
    // Example: a 300-pixel column with bold characters 7 wide averages (300 - 8) / 7 = 41
    // characters per line.
    const int chars = std::clamp((header->sectionSize(section) - 8) / perChar, 1, kMaxWrap);
    if (chars != BUFFERLENGTH) {
        BUFFERLENGTH = int16_t(chars);
        // Rows read are wrapped again by reading them again; a list with
        // none (nothing stored, or a read that failed and was told) has
        // nothing to wrap, and reading it again would only fail again.
        if (m_loading || (m_loaded && rowCount() > 0))
            Reset(true);
    }
}

void EditListClass::SetGroupField(int slot, const QString& picture, const QString& name, int blankRows)
{
    m_groupSlot = slot;
    GROUPPICTURE = picture;
    GROUPNAME = name;
    // A negative count of blank rows becomes 0.
    BLANKROWS = std::max(0, blankRows);
}

void EditListClass::AddUserPopup(uint8_t id, const QString& text, const QString& icon)
{
    // Entries are neither de-duplicated nor sorted; the menu shows them in the order added.
    USERPOPUPQ.push_back({id, text, icon});
}

void EditListClass::FreeUserPopups()
{
    USERPOPUPQ.clear();
}

int32_t EditListClass::keyValue() const
{
    // No source, or an empty buffer, gives 0.
    if (!m_source || m_record.isNull())
        return 0;
    return m_source->recordId(m_record.get());
}

void EditListClass::setKeyValue(int32_t id)
{
    if (m_source && !m_record.isNull())
        m_source->setRecordId(m_record.get(), id);
}

const std::vector<DisplayRow>& EditListClass::rows() const
{
    return m_model->rows();
}

int EditListClass::rowCount() const
{
    return m_model->count();
}

const DisplayRow& EditListClass::rowAt(int row) const
{
    // Rows are counted from 1 and the index is not checked; callers check the range first, as
    // GetRowText does.
    return m_model->rows()[std::size_t(row - 1)];
}

void EditListClass::updateColumnCount()
{
    // Only shown fields count. Example: fields in list columns 1, 2 and 5 give 5 model columns,
    // and columns 3 and 4 show nothing because fieldAtColumn finds no field for them.
    int columns = 0;
    for (const ListField& f : FIELDSQ)
        if (f.FIELDID >= 1)
            columns = std::max(columns, ListColumn(f.FIELDID, false));
    m_model->setColumnCount(columns);
}

void EditListClass::applyColumnWidths()
{
    if (!m_view)
        return;
    // A width in characters becomes pixels plus 8; example: 10 characters at 7 pixels gives 78.
    // Fields with width 0 keep the view's width.
    const int perChar = std::max(1, QFontMetrics(m_view->font()).averageCharWidth());
    for (const ListField& f : FIELDSQ)
        if (f.FIELDID >= 1 && f.width > 0 && modelColumn(f.FIELDID) < m_model->columnCount())
            m_view->horizontalHeader()->resizeSection(modelColumn(f.FIELDID), f.width * perChar + 8);
}

// --- the window component ------------------------------------------------------

void EditListClass::TakeEvent(Event e)
{
    // Only the first OpenWindow acts; later events and other kinds are ignored.
    if (e != Event::OpenWindow || m_opened)
        return;
    m_opened = true;
    placeEditMenu();
    if (m_view) {
        QHeaderView* header = m_view->horizontalHeader();
        // The original layout, headers and alignments are saved before the stored layout is
        // restored, so the formatting can later be reset to them.
        ORIGINALLISTFORMAT = header->saveState();
        m_originalHeaders = m_headers;
        m_originalAlignments = m_alignments;
        if (!CURRENTLISTFORMAT.isEmpty())
            header->restoreState(CURRENTLISTFORMAT);
        m_view->scrollToTop();
    }
    // Runs after the restore so the fit sees the widths the user left; the load starts only if
    // none has run or started.
    FitTextColumn(false);
    SetInitialMode();
    if (!m_loaded && !m_loading)
        Reset(true);
}

void EditListClass::Reset(bool force)
{
    // Without force nothing happens.
    if (!force)
        return;
    // The pending refresh is dropped because this reload already covers it; the controls' values
    // are noted afterwards as the new baseline.
    m_refreshTimer->stop();
    UpdateQueue(0, 0, QueueAction::ReloadAll);
    for (RefreshField& r : REFRESHFIELDSQ)
        if (r.FIELDID)
            r.LASTVALUE = refreshValue(r.FIELDID);
}

QString EditListClass::unsavedWork() const
{
    return EDITING ? QStringLiteral("unsaved entry") : QString();
}

bool EditListClass::TakeCloseRequest()
{
    if (!EDITING)
        return true;
    // CancelEdit may leave the entry open when the user chooses to keep editing, and the window
    // then stays open.
    CancelEdit();
    return !EDITING;
}

void EditListClass::Kill()
{
    // A second Kill does nothing.
    if (ISCLOSING)
        return;
    ISCLOSING = true;
    // Loading and the timers stop first, so no chunk or refit runs against a closing window.
    stopLoading();
    m_refreshTimer->stop();
    m_fitTimer->stop();
    if (EDITING) {
        RestoreBuffer();
        RollbackTransaction();
    }
    // Checked again after the edit branch, so a transaction still active is given up as well.
    if (TRANSACTIONACTIVE)
        RollbackTransaction();
    holdBusy(false);
    EDITING = false;
    if (THISWINDOW) {
        THISWINDOW->PutWindowSetting(settingName("ListSortOrder"), QString::number(CURRENTSORTORDER));
        THISWINDOW->PutWindowSetting(settingName("ListSortDirection"), QString::number(CURRENTSORTDIRECTION));
        // Stored as base64 Latin-1, the form init decodes.
        if (m_view)
            THISWINDOW->PutWindowSetting(settingName("PreviousListFormat"),
                                         QString::fromLatin1(m_view->horizontalHeader()->saveState().toBase64()));
    }
}

// --- what cells show -------------------------------------------------------------

const ListField* EditListClass::fieldAtColumn(int listColumn) const
{
    // The first shown field in that list column wins; the lookup is a linear scan.
    for (const ListField& f : FIELDSQ)
        if (f.FIELDID >= 1 && ListColumn(f.FIELDID, false) == listColumn)
            return &f;
    return nullptr;
}

const ListField* EditListClass::fieldNamed(const QString& name) const
{
    for (const ListField& f : FIELDSQ)
        if (f.FIELDNAME.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

FieldValue EditListClass::fieldValue(const ListField& f) const
{
    // A field's own value function wins over the table column; with neither, or no record, the
    // value is empty.
    if (f.value)
        return f.value();
    if (f.column >= 0 && !m_record.isNull() && m_source && m_source->table())
        return readColumn(m_source->table()->main().columns()[std::size_t(f.column)], m_record.get());
    return {};
}

QString EditListClass::formatValue(const ListField& f, const FieldValue& v) const
{
    const Picture& p = m_pictures[std::size_t(f.slot)];
    const PictureContext pc = Translator().pictureContext();
    // Decimal, text and integer values go through the field's picture with the padding trimmed;
    // Real values skip the picture and bytes show blank.
    if (v.isDecimal())
        return p.format(v.decimal(), pc).trimmed();
    if (v.isText())
        return p.format(v.text(), pc).trimmed();
    if (v.isReal())
        return QString::number(v.real());
    if (v.isBytes())
        return {};
    return p.format(v.integer(), pc).trimmed();
}

// A heading's totals of one column; several summaries of it show side by side.
QString EditListClass::totalsText(const DisplayRow& row, const ListField& f) const
{
    QStringList shown;
    for (const DisplayRow::Total& t : row.totals)
        if (t.slot == f.slot)
            shown << (t.count ? t.value.rounded(0).toText() : formatValue(f, t.value));
    return shown.join(QStringLiteral(" / "));
}

QVariant EditListClass::cellData(const DisplayRow& row, int listColumn, int role) const
{
    const ListField* f = fieldAtColumn(listColumn);
    if (!f)
        return {};
    // Decides where a heading's title goes when no text column exists.
    const bool hasTextColumn = std::any_of(FIELDSQ.begin(), FIELDSQ.end(), [](const ListField& x) { return x.text; });
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        if (f->text)
            return row.text;
        if (row.header) {
            // Without a text column, the heading column (1 unless set) shows the heading's title
            // and every other column shows its totals.
            const int headingColumn = m_headingColumn > 0 ? m_headingColumn : 1;
            if (!hasTextColumn && listColumn == ListColumn(headingColumn, false))
                return row.text;
            return totalsText(row, *f);
        }
        if (f->slot >= int(row.values.size()))
            return QString();
        return formatValue(*f, row.values[std::size_t(f->slot)]);
    }
    case Qt::TextAlignmentRole: {
        Qt::Alignment a =
            listColumn <= int(m_alignments.size()) ? m_alignments[std::size_t(listColumn - 1)] : Qt::Alignment();
        // With no horizontal alignment given, number pictures align right and the rest left.
        if (!(a & Qt::AlignHorizontal_Mask))
            a = m_pictures[std::size_t(f->slot)].kind() == Picture::Kind::Number ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(a | Qt::AlignVCenter);
    }
    case Qt::FontRole:
        if (row.style == 255 && m_withStyle) {
            QFont bold = m_view ? m_view->font() : QFont();
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        // A negative colour value means none, and only coloured fields use colours.
        return f->coloured && row.normalFg >= 0 ? QVariant(colourFromValue(row.normalFg)) : QVariant();
    case Qt::BackgroundRole:
        return f->coloured && row.normalBg >= 0 ? QVariant(colourFromValue(row.normalBg)) : QVariant();
    case ListDelegate::SelectedBackgroundRole:
        return f->coloured && row.selectedBg >= 0 ? QVariant(colourFromValue(row.selectedBg)) : QVariant();
    case ListDelegate::SelectedForegroundRole:
        return f->coloured && row.selectedFg >= 0 ? QVariant(colourFromValue(row.selectedFg)) : QVariant();
    case ListDelegate::TreeLevelRole: return f->tree && USEHIERACHY && row.indent != 0 ? row.indent : 0;
    case ListDelegate::TreeBranchRole: {
        if (!f->tree || !USEHIERACHY)
            return false;
        const std::vector<DisplayRow>& all = m_model->rows();
        // The row's position comes from its address, so `row` must be an element of the model's
        // own rows.
        const std::size_t i = std::size_t(&row - all.data());
        // Continuation rows of the same record are passed over. Example: a row of indent 2
        // followed by another record at indent -3 is a branch, because 3 > 2.
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (all[j].recordId == row.recordId && all[j].subId == row.subId)
                continue;
            return std::abs(all[j].indent) > std::abs(row.indent);
        }
        return false;
    }
    default: return {};
    }
}

QVariant EditListClass::headerData(int listColumn, int role) const
{
    // Only the display role answers, for list columns from 1.
    if (role == Qt::DisplayRole && listColumn >= 1 && listColumn <= int(m_headers.size()))
        return m_headers[std::size_t(listColumn - 1)];
    return {};
}

// --- small hooks -------------------------------------------------------------------

QString EditListClass::Translate(const QString& text) const
{
    // Without a window the text is only trimmed, not translated.
    return THISWINDOW ? THISWINDOW->Translate(text) : text.trimmed();
}

int EditListClass::ListColumn(int column, bool) const
{
    // The base list maps field column n to list column n both ways; modelColumn subtracts 1 for
    // the view.
    return column;
}

bool EditListClass::CheckAccess(int32_t right)
{
    const WindowSecurityClass* s = security();
    // Without security every right is granted.
    if (!s)
        return true;
    switch (right) {
    case Right::Create:
    case Right::Edit:
    case Right::Delete:
    case Right::Report:
    // The five guarded rights need a user who has not signed off and the right's bit in the
    // allowed mask; any other right passes.
    case Right::Export: return !GlobalSecurity().SignedOff() && (s->allowed() & right) != 0;
    default: return true;
    }
}

QString EditListClass::GetTitle()
{
    return THISWINDOW ? THISWINDOW->windowTitle() : QString();
}

QString EditListClass::GetFilterDescription()
{
    return FILTERDESCRIPTION;
}

QString EditListClass::GetRowText()
{
    // The row a question or search is about wins over the current row; a row out of range gives
    // empty text.
    const int row = m_rowInHand > 0 ? m_rowInHand : currentRow();
    return row >= 1 && row <= rowCount() ? rowAt(row).text : QString();
}

} // namespace zarn
