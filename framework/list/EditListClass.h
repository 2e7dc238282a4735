#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QByteArray>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include "dictionary/ChangeSet.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/ListQueues.h"
#include "framework/list/RecordBuffer.h"
#include "framework/list/RecordSource.h"
#include "framework/windows/WindowComponent.h"
#include "platform/Picture.h"
#include "platform/Status.h"

class QKeyEvent;
class QLabel;
class QMenu;
class QModelIndex;
class QPoint;
class QTimer;
class QWidget;

namespace zarn {

class AppWindowManager;
class ListRowModel;
class PageModel;
class WindowSecurityClass;

// The list every list window stands on: the records of one table, table tree
// or queue of the window, shown one or more rows per record in a QTableView
// of the window, with selection by record, keys, row and header menus,
// sorting by header, grouping with headings and totals, and insert, change
// and delete through the window's update form or in edit controls beside the
// list.
//
// A window declares a small derived class and overrides the hooks that give
// the list its content, then sets the list up in this order once its
// controls exist:
//
//     m_list.InitFile<Matter>(*this, Matter::CodeKey, "JobCode", true, "Notes");
//     m_list.SetQueueFields();
//     m_list.SetControls({.insert = newButton, .change = changeButton, .remove = deleteButton, .list = view});
//     m_list.AddColumn(1, {.FIELDNAME = "MAT:ShortName", .FIELDDESC = "Short Name", .field = "ShortName"});
//     m_list.AddSummaryColumn("MAT:TotalValue", SummaryColumn::Operation::Sum, [this](const Decimal& d) { ... });
//     m_list.AddLogoutFile(&Matter::table());
//     m_list.SetHotKeys();
//
// The list loads when the window opens and whenever the window resets it
// (F5, a changed refresh control, regaining focus after another window
// changed its table). Loading reads one chunk per turn of the event loop:
// the first chunk shows at once, the rest are appended, and once every row
// is in, the rows are sorted and grouped. Work that needs every row (sorting
// a column the table's keys cannot order, grouping, totals) first reads what
// is left.
//
// Writes never hold a transaction while the user works: Insert, Change and
// Delete start the list's transaction as a set of pending changes, and
// CommitTransaction writes them in one short write transaction (with
// AfterWrite inside it). A row changed elsewhere meanwhile is refused with
// the record-changed message and the edit stays open.
//
// Answers are levels: Done, Failed (refused, failed or not found) and
// NotAvailable (stopped, or a command this list does not offer).
class EditListClass : public QObject, public WindowComponent {
    Q_OBJECT

public:
    enum class Mode : uint8_t { View = 1, Insert = 2, Change = 3, Tagging = 5 };
    enum class QueueAction : uint8_t { Add = 1, Refresh = 2, Remove = 3, ReloadAll = 4, RefreshInPlace = 5, Clear = 6 };
    enum class QueueAnswer : uint8_t { Done = 1, Refused = 5 };
    // What ValidateRecord says of a record read: keep it, leave it out, or stop loading.
    enum class RecordCheck : uint8_t { Keep = 0, Stop = 3, Skip = 5 };
    // What AfterWrite is told was written.
    enum class WriteCode : uint8_t { None = 0, Insert = 2, Change = 3, Delete = 4 };
    // The commands of the row, empty-area and header menus.
    enum class PopupCommand : uint8_t {
        None = 0,
        Insert = 1,
        Duplicate = 2,
        Change = 3,
        Delete = 4,
        CopyToClipboard = 5,
        ExportToFile = 6,
        ReportPortrait = 7,
        ReportLandscape = 8,
        Sort = 9,
        Search = 11,
        SearchColumn = 12,
        FindNext = 13,
        ResetFormatting = 14,
        FormatColumn = 15,
        GroupBy = 16,
        RemoveGrouping = 18,
        FilterData = 24,
        ClearFilter = 25,
        UserItem = 26,
        ExpandAll = 28,
        ContractAll = 29,
        // The tagging subclass's items.
        TaggingOnOff = 19,
        TagItem = 20,
        UntagItem = 21,
        TagAll = 22,
        UntagAll = 23,
    };
    // Where a mouse click landed.
    enum class Click : uint8_t { Header, Cell, DoubleCell, Right };

    // The window's controls of the list; absent ones are null.
    struct Controls {
        QAbstractButton* insert = nullptr;
        QAbstractButton* change = nullptr;
        QAbstractButton* remove = nullptr;
        int headingColumn = 0;        // the column group headings show in (bold) when the list has no text column
        bool noMenu = false;          // no Edit menu
        QWidget* editGroup = nullptr; // the in-place edit controls
        QTableView* list = nullptr;
        QWidget* spare = nullptr;
        QAbstractButton* cancel = nullptr;
        QAbstractButton* save = nullptr;
    };

    // The ten keys of the list.
    struct HotKeys {
        QKeyCombination cancel{Qt::Key_Escape};
        QKeyCombination insert{Qt::Key_Insert};
        QKeyCombination duplicate{Qt::ControlModifier, Qt::Key_Insert};
        QKeyCombination pageUp{Qt::Key_PageUp};
        QKeyCombination pageDown{Qt::Key_PageDown};
        QKeyCombination previous{Qt::Key_Up};
        QKeyCombination next{Qt::Key_Down};
        QKeyCombination save{Qt::Key_F2};
        QKeyCombination remove{Qt::Key_Delete};
        QKeyCombination change{Qt::ControlModifier, Qt::Key_Return};
    };

    // Items of the Edit menu, by their place.
    enum EditMenuItem {
        EditMenu = 1,
        DuplicateItem = 3,
        InsertItem = 5,
        ChangeItem = 6,
        DeleteItem = 7,
        CopyItem = 8,
        ExportItem = 9,
        SearchItem = 10,
        FindNextItem = 11,
        ReportMenu = 12,
        PortraitItem = 13,
        LandscapeItem = 14,
        FilterItem = 15,
    };

    explicit EditListClass(QObject* parent = nullptr);
    ~EditListClass() override;
    EditListClass(const EditListClass&) = delete;
    EditListClass& operator=(const EditListClass&) = delete;

    // --- set-up -----------------------------------------------------------
    // A list over a table: `primaryKey` is unique, and `keyField` is its LONG
    // field whose value is a row's record id. `textField` names the field
    // wrapped into the text column, if any.
    template <class T>
    void InitFile(AppWindowManager& window, const KeyRef& primaryKey, const QString& keyField, bool useEditProcedure,
                  const QString& textField = {});
    // A list over a queue of the window; the records stay in `source`.
    template <class T>
    void InitQueue(AppWindowManager& window, std::vector<T>& source, int32_t T::*idField, bool useEditProcedure,
                   std::function<QString(const T&)> text = {});
    // The list reads a filtered view of its table: filtering is offered.
    void InitView();
    void SetQueueFields(bool withStyle = true);
    // A tree list: `key` starts with the parent field; a record whose parent
    // is STARTID is at the top.
    void SetHierarchy(const KeyRef& key, const QString& parentField, int32_t options = 0);
    void SetControls(const Controls& controls);
    // Registers list column `column` (from 1); a field already registered keeps its first registration.
    virtual void AddColumn(int column, ListField field);
    // A hidden field carried with the rows; for one already registered, the
    // texts given (not blank) replace its name, description, picture and type.
    void AddField(ListField field);
    // A control whose change reloads the list, shortly after the user stops typing.
    void AddRefreshField(QWidget* control);
    // A table the list's writes touch; with null, nothing is added.
    void AddLogoutFile(const TableDef* table);
    void SetHotKeys(); // the standard keys
    void SetHotKeys(const HotKeys& keys);
    // The text column takes the width the other columns leave (keepWidth: it
    // keeps its own) and the wrap width follows it; a new wrap width rebuilds the rows.
    void FitTextColumn(bool keepWidth);
    Mode GetMode() const { return VIEWMODE; }
    void SetGroupField(int slot, const QString& picture, const QString& name, int blankRows);
    void AddGroupHeader(const QString& display, const FieldValue& value);
    // Groups the rows by list column `column`; -1 removes the grouping.
    Level GroupBy(int column);
    // The "Format Column" window.
    void FormatColumn(int column);
    // Sorts by `column` (0: the current one), marks its header and rebuilds the groups.
    Level ApplySort(int column = 0);
    void RemoveGroupRows();
    // The window's own row-menu items: id 0 is structure ("-" a separator, a
    // text ending in "{" opens a submenu, "}" closes it).
    void AddUserPopup(uint8_t id, const QString& text, const QString& icon = {});
    void FreeUserPopups();
    // clear: removes the user's filter and reloads. Otherwise opens the "Set
    // Filter" window: Done when a filter was applied or removed, Failed when
    // the window was cancelled. NotAvailable where the list cannot filter
    // (not over a table view, a tree, DONTFILTER) and while editing.
    Level FilterData(bool clear);
    // Whether the list offers "Filter Data": it reads a filtered view of a table.
    bool filterable() const;
    // The filter the user chose, applied on top of GetFilter() at the next load.
    void setUserFilter(const Filter& filter, const QString& description);
    const Filter& userFilter() const { return m_userFilter; }
    void setSecurity(WindowSecurityClass* security) { SECURITY = security; }
    // A window with more than one list names each before its InitFile or
    // InitQueue: the name goes before the keys its sort order and layout are
    // kept under, so the lists do not take each other's.
    void setSettingsName(const QString& name) { m_settingsName = name; }

    // --- the record in the buffers -----------------------------------------
    template <class T>
    T& record()
    {
        return m_record.template as<T>();
    }
    template <class T>
    const T& record() const
    {
        return m_record.template as<T>();
    }
    RecordBuffer& buffer() { return m_record; }
    // The key field's value (the record id of the record in the buffers).
    int32_t keyValue() const;
    void setKeyValue(int32_t id);

    // --- what the list holds -------------------------------------------------
    const std::vector<DisplayRow>& rows() const;
    const std::vector<ListField>& fields() const { return FIELDSQ; }
    const std::vector<SummaryColumn>& summaries() const { return SUMMARYCOLUMNS; }
    const std::vector<HeaderEntry>& groups() const { return HEADERQ; }
    ListRowModel* model() const { return m_model; }
    QTableView* listControl() const { return m_view; }
    // The list's Edit menu, for the frame's menu bar while the window is the
    // active one; its menu action is hidden while the list cannot be seen.
    QMenu* editMenu() const { return m_editMenu; }
    QAction* editMenuItem(EditMenuItem item) const { return EDITMENUITEMS[std::size_t(item)]; }
    AppWindowManager* window() const { return THISWINDOW; }
    ThreadContext& context() const;
    RecordSource* source() const { return m_source.get(); }
    bool isLoading() const { return m_loading; }
    bool isLoaded() const { return m_loaded; }
    // Reads what is left of a load now; false when nothing was loading.
    bool finishLoading();
    bool isEditing() const { return EDITING; }
    bool transactionActive() const { return TRANSACTIONACTIVE; }
    int sortOrder() const { return CURRENTSORTORDER; }
    bool sortDescending() const { return CURRENTSORTDIRECTION != 0; }
    // The list column the rows are grouped by; 0 when not grouped.
    int groupColumn() const { return m_groupColumn; }
    // Selected row (from 1) and the rows of the selected record; 0 when none.
    int selectedRow() const { return LASTHIGHLIGHTPOS; }
    int firstHighlightRow() const { return FIRSTHIGHLIGHTROW; }
    int lastHighlightRow() const { return LASTHIGHLIGHTROW; }
    int32_t selectedRecord() const { return LASTITEMSELECTED; }
    ChangeSet& pendingChanges() { return m_changes; }
    // Adds to the pending save the condition that the matter the record (a
    // T) names by `job` be still in the file, named as `shownAs` gives it
    // for the number, read as the record is when the save is written. A
    // stored record (its number `code`, by `key`) that keeps the matter it
    // had passes unasked: the matter's delete waits for it.
    template <class T>
    void requireItsMatter(const KeyRef& key, int32_t T::*code, int32_t T::*job, std::function<QString(int32_t)> shownAs)
    {
        m_changes.require([this, key, code, job, shownAs](ThreadContext& ctx) -> Status {
            const T& r = record<T>();
            if (r.*code != 0) {
                std::optional<T> stored;
                if (Status s = ctx.file<T>().fetch(stored, key, {r.*code}); !s)
                    return s;
                if (stored && (*stored).*job == r.*job)
                    return Status::ok();
            }
            std::optional<Matter> matter;
            return matterStillThere(ctx, r.*job, shownAs(r.*job), matter);
        });
    }
    int bufferLength() const { return BUFFERLENGTH; }
    void setChunkRows(int rows) { m_chunkRows = rows > 0 ? rows : 1; }

    // What a cell and a header show; the model asks through these.
    virtual QVariant cellData(const DisplayRow& row, int listColumn, int role) const;
    virtual QVariant headerData(int listColumn, int role) const;

    // --- flags the window sets ------------------------------------------------
    uint8_t INITIALMODE = 1;  // 0 or 1 view; 2 to 4 edit controls live from the start
    int16_t MINLINES = 1;     // fewest rows per record
    int16_t MAXLINES = 0;     // most rows per record; 0 no limit
    bool DONTAUTOINC = false; // Insert does not prime a new record
    bool ALLOWGROUPING = true;
    bool DONTFILTER = false; // no "Filter Data" (set for tree lists)
    // A grouped list puts each record read under its heading as it comes in;
    // a list that orders its rows by a SortQueue of its own sorts them once all are in.
    bool GROUPASREAD = true;
    int SELECTIONSTART = 0; // row selected after a delete; 0 keeps the list's own
    bool DONTRESIZETEXTCONTROL = false;
    bool DONTDISABLEGROUPCONTROL = false;
    int32_t STARTID = 0; // parent id of a tree's top level
    int32_t HIERACHYOPTIONS = 0;

    // --- window component -----------------------------------------------------
    void TakeEvent(Event e) override;
    // With force: reloads every row and notes the refresh controls' values.
    void Reset(bool force) override;
    // The window is closing: stops loading, gives up what is pending and
    // stores the sort order and the list's layout.
    void Kill() override;
    // An entry being inserted or changed in place.
    QString unsavedWork() const override;
    // With an entry open, asks what CancelEdit asks (save, drop or keep
    // editing); the window stays open while the entry does.
    bool TakeCloseRequest() override;

    // --- hooks and operations ---------------------------------------------------
    // The list's fixed filter; none unless a window says so.
    virtual Filter GetFilter();
    // Sets the source to read every record the fixed and the user's filter pass.
    virtual Level ApplyFilter();
    // The fixed filter and the user's together, as a load reads through them.
    Filter listFilter();
    // Whether the stored record is one a load would list now; true when that
    // cannot be read (the failure is reported).
    bool passesFilter(int32_t id, int32_t sub);

    virtual Level Insert(bool duplicate);
    virtual Level Change();
    virtual Level Delete();
    virtual Level DeleteRecord();
    // Whether the record in the buffers may be deleted, judged before the
    // delete question is asked: a list that refuses says why, and nothing is
    // asked of what will not happen.
    virtual bool MayDelete();
    // The delete question's last line, asked of the record in the buffers; a
    // list whose records take others with them says what goes.
    virtual QString DeleteQuestion();
    virtual Level SaveEdit();
    virtual Level CancelEdit();
    virtual Level SaveBuffer();
    virtual Level RestoreBuffer();
    virtual bool IsRecordUnchanged();
    virtual Level WriteRecord();
    virtual Level PrimeRecord(bool duplicate);
    virtual Level ValidateEdit();
    virtual Level ModeChanged(Mode mode);
    virtual Level AfterWrite(WriteCode code);
    // Runs the window's update form on the record in the buffers; Done when
    // the form completed (and left the saved record, with its number, in the
    // buffers), Failed when it was cancelled.
    virtual Level CallEditProcedure(Request request);
    virtual Level StartEdit();
    virtual Level EndEdit();
    virtual Level SetInitialMode();
    virtual Level BeginTransaction();
    virtual Level CommitTransaction();
    virtual Level RollbackTransaction();
    virtual Level Logout();
    // Tells why BeginTransaction failed: another writer's lock in the list's
    // own words, anything else (a replaced data file) as its status says.
    void reportCannotStart(const char* verb);
    // Shows why a write of `code` failed: refused for the station's user, what
    // it left undone in the list's words (a delete: the record stays).
    void reportNotWritten(WriteCode code, const Status& s);
    virtual void SetButtonStates();
    virtual void DisableRecordButtons();

    virtual QueueAnswer UpdateQueue(int32_t recordId, int32_t subId, QueueAction action);
    virtual Level LocateRow(int32_t recordId, int32_t subId);
    virtual Level LocateCurrentRecord();
    virtual Level TakeNewSelection(int row);
    virtual Level SelectRow(int row);
    virtual Level ScrollUp();
    virtual Level ScrollDown();
    virtual Level PageUp();
    virtual Level PageDown();
    virtual Level ScrollTop();
    virtual Level ScrollBottom();
    virtual Level ScrollDrag(int percent);
    // Fetches every listed record again, a few per timer tick, selecting each
    // (windows override LocateCurrentRecord to work on it); Failed when the
    // user interrupted.
    virtual Level RefreshRows();
    virtual Level AddRecordRows();
    virtual Level NextRecord();
    virtual Level NextHierarchyRecord();
    virtual Level NextLeaf();
    virtual void ExpandAll(bool expand);
    virtual Level FetchRecord(int32_t recordId, int32_t subId);
    virtual RecordCheck ValidateRecord();

    virtual Level FormatRecord();
    virtual bool IsEditable();
    virtual bool CanDuplicate();
    virtual bool SetQueueRecord(DisplayRow& row);
    virtual bool SetQueueColumns(DisplayRow& row);
    virtual void SetRecordFromRow(const DisplayRow& row);
    virtual void SetKeyFromRow(const DisplayRow& row);
    virtual void SetRowColours(DisplayRow& row, bool highlight);
    virtual QString GetColumnHeader(int column, bool withGroup);
    virtual void ResetFormatting();
    virtual void RenameColumn(int column);
    virtual QStringList WrapText(const QString& text);
    virtual void SetSortDirection(int column);
    virtual Level SortQueue(int column, bool descending, bool useCurrentDirection);
    virtual QString GetSortFieldName();
    virtual Level BuildGroups();
    virtual QString FormatGroupName(const QString& text);
    virtual Level AddSummaryColumn(const QString& fieldName, SummaryColumn::Operation operation,
                                   std::function<void(const Decimal&)> result = {});
    virtual void AddToTotals(const DisplayRow& row);
    virtual void ClearTotals();
    // Hands the totals to the window (each summary's result), once they are all added up.
    virtual void ShowTotals();

    virtual Level TakeAccepted(QObject* control);
    // A key the list may act on; true when it did.
    virtual bool TakeAlertKey(QKeyEvent* key, bool focusOnList);
    // True when the focused control keeps the key.
    virtual bool TakePreAlertKey(QKeyEvent* key, QWidget* focus);
    virtual Level TakeListNewSelection(int row);
    virtual Level TakeMouseClick(Click click, int row, int column);
    virtual Level LocateByKey(QChar key);
    virtual Level KeyMatchesRow(int column, QChar key, const DisplayRow& row);
    virtual void ShowPopup(const QPoint& globalPos, bool onHeader);
    virtual void BuildRowPopup(QMenu& menu, int column, bool withRecordItems);
    virtual void BuildHeaderPopup(QMenu& menu, int column);
    virtual Level TakeRowPopup(PopupCommand command, int item, int column);
    virtual Level TakeHeaderPopup(PopupCommand command, int column);
    virtual Level TakeUserPopup(int item);
    virtual bool IsUserPopupEnabled(uint8_t id);
    virtual bool CheckAccess(int32_t right);
    virtual QString Translate(const QString& text) const;
    virtual int ListColumn(int column, bool reverse) const;

    // Searches the rows for SEARCHTEXT from the first row (ask: after the
    // "Search" window) or from the row after the selected one; Failed while editing.
    virtual Level Search(bool ask, int column = 0);
    // Whether `text` (upper case) occurs in list column `column` of the row in hand.
    virtual bool MatchSearchText(const QString& text, int column);
    // Lays the list out as a report and shows it in the print preview.
    virtual Level PrintList(bool landscape);
    virtual bool SkipPrintColumn(int column);
    virtual QString GetTitle();
    virtual QString GetFilterDescription();
    // The rows as tab-separated lines with the headings first.
    virtual Level CopyToClipboard();
    // The "Export File" window, then the file: Done when written, Failed when
    // cancelled or the file could not be written, NotAvailable for an unknown format.
    virtual Level ExportList();
    virtual QString GetRowText();

    // The list report laid out into pages as PrintList shows it; asks whether
    // to shrink the columns when they are wider than the page.
    std::shared_ptr<const PageModel> layoutReport(bool landscape);
    // Writes the rows in `format` ("Tab", "Vertical", "CSV", "Fixed") as
    // UTF-8 lines ended by CR LF, and says so. guardFormulas puts "'" before
    // a text cell a spreadsheet would take for a formula (=, +, -, @).
    Level writeExport(const QString& path, const QString& format, bool includeHeaders, bool guardFormulas = false);
    // The text CopyToClipboard puts on the clipboard; `cut` tells whether it
    // had to stop at the clipboard's limit.
    QString clipboardText(bool* cut = nullptr);
    // The file name the export window offers (the last one used).
    const QString& exportFileName() const { return m_exportFile; }
    const QString& searchText() const { return SEARCHTEXT; }

    // The command a menu action carries, and which item of its kind it is
    // (the column of a sort or group item, the number of a window item).
    static PopupCommand commandOf(const QAction* action, int* item = nullptr);

Q_SIGNALS:
    // Every row is in, sorted and grouped.
    void loadFinished();

protected:
    // The values of the in-place edit controls into the record in the
    // buffers; called before an edit is saved or compared.
    virtual void takeEditFields() {}
    // Called once per chunk read, before its records are formatted: a list
    // whose rows show values of other tables reads them here for the whole
    // chunk (one walk with Filter::in over the chunk's codes), not per record.
    virtual void prepareChunk(const std::vector<SourceRecord>& chunk) {}
    // A read of the load that failed, shown once per load: the rows that
    // could be read stay, but the user is told the list is not whole.
    void reportReadFailure(const Status& s);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The value of a field for the record in the buffers.
    FieldValue fieldValue(const ListField& field) const;
    // The field shown in list column `listColumn`; null when none.
    const ListField* fieldAtColumn(int listColumn) const;
    const ListField* fieldNamed(const QString& name) const;
    // The value of a row's record for a field (continuation lines: their line 1's).
    const FieldValue* rowValue(int row, const ListField& field) const;
    QString formatValue(const ListField& field, const FieldValue& value) const;
    QString totalsText(const DisplayRow& row, const ListField& field) const;
    int rowCount() const;
    const DisplayRow& rowAt(int row) const; // from 1
    WindowSecurityClass* security() const;
    int currentRow() const;
    bool columnHidden(int listColumn) const;
    int modelColumn(int listColumn) const { return ListColumn(listColumn, false) - 1; }
    QAction* addItem(QMenu& menu, const QString& text, const QString& shortcut, const QString& icon,
                     PopupCommand command, int item = 0);
    // What a cell of list column `listColumn` holds for export and copying:
    // its value through the column's picture, blanks at its end removed.
    QString cellText(const DisplayRow& row, int listColumn) const;
    // The list columns that have a field, in the order the list shows them.
    std::vector<int> shownColumns() const;
    // A column's width in the window's dialog units and in characters; 0 when hidden.
    int columnDialogUnits(int listColumn) const;
    int columnCharacters(int listColumn) const;

    AppWindowManager* THISWINDOW = nullptr;
    std::unique_ptr<RecordSource> m_source;
    RecordBuffer m_record;
    RecordBuffer CURRENTBUFFER; // the record as it was before an in-place edit
    std::function<QString()> TEXTFIELD;

    Mode VIEWMODE = Mode::View;
    bool EDITING = false;
    bool ALLOWEDITING = true;
    bool USEEDITPROCEDURE = false;
    bool USETRANSACTION = false;
    bool TRANSACTIONACTIVE = false;
    bool USEFILE = false;
    bool USEHIERACHY = false;
    bool ISCLOSING = false;
    bool RELOADING = false;
    bool EDITABLEVALUE = false;
    bool m_viewed = false; // the list reads a filtered view
    int16_t BUFFERLENGTH = 0;
    int32_t CURRENTINDENT = 0;
    int32_t CURRENTHIERACHYORDER = 0;

    int CURRENTSORTORDER = 1;
    uint8_t CURRENTSORTDIRECTION = 0; // 0 ascending, 1 descending
    int m_groupSlot = -1;             // GROUPFIELD
    int m_groupColumn = 0;
    QString GROUPPICTURE;
    QString GROUPNAME;
    int BLANKROWS = 0;

    int FIRSTHIGHLIGHTROW = 0;
    int LASTHIGHLIGHTROW = 0;
    int LASTHIGHLIGHTPOS = 0;
    int32_t LASTITEMSELECTED = 0;
    QString SEARCHTEXT;
    int SEARCHCOLUMN = 0;
    Filter m_userFilter;
    QString FILTERDESCRIPTION;
    // The rows of the "Set Filter" window as last applied.
    std::array<QString, 3> FILTERFIELD, FILTERCOMPARISON, FILTERCRITERIA, FILTERBOOLEAN;
    QPointer<QLabel> FILTERPROMPT;
    QString m_exportFile;                    // LOC:EXPORTFILE
    WindowSecurityClass* SECURITY = nullptr; // the window's own when it has an area

    std::vector<ListField> FIELDSQ;
    std::vector<SummaryColumn> SUMMARYCOLUMNS;
    std::vector<HeaderEntry> HEADERQ;
    struct UserPopup {
        uint8_t USERPOPUPID = 0;
        QString DESCRIPTION;
        QString ICON;
    };
    std::vector<UserPopup> USERPOPUPQ;
    struct RefreshField {
        QPointer<QWidget> FIELDID;
        QString LASTVALUE;
    };
    std::vector<RefreshField> REFRESHFIELDSQ;
    std::vector<const TableDef*> LOGOUTFILES;

    ChangeSet m_changes;
    WriteCode m_pendingWrite = WriteCode::None;

    ListRowModel* m_model = nullptr;
    QPointer<QTableView> m_view;
    QPointer<QAbstractButton> m_insertButton, m_changeButton, m_deleteButton, m_saveButton, m_cancelButton;
    QMenu* m_editMenu = nullptr;
    int m_rowInHand = 0; // the row a question or a search is about

private Q_SLOTS:
    void refreshFieldChanged();

private:
    struct Selection {
        int32_t id = 0;
        int32_t sub = 0;
        bool header = false;
        bool valid = false;
    };

    void init(AppWindowManager& window, bool useEditProcedure);
    QString settingName(const char* entry) const;
    void buildEditMenu();
    void placeEditMenu();
    // One Edit menu in the window's menu bar when it holds several lists':
    // that of `preferred` when its list can be seen, else of the first list
    // that can be seen (`hiding` is going out of sight).
    void settleEditMenus(EditListClass* preferred, const EditListClass* hiding = nullptr);
    // Scrolls the highlighted record's rows into sight.
    void showHighlight();
    void connectControls();
    void updateColumnCount();
    void applyColumnWidths();
    void updateHeaderMarks();
    void openHeaders(int textSection);

    // Sorting and grouping.
    struct RowOrder {
        const ListField* column = nullptr; // null: by record id alone
        const ListField* extra = nullptr;  // the window's extra sort field
        bool grouped = false;
        bool descending = false;
    };
    RowOrder rowOrder();
    // The order of two records' (or headings') first rows: <0, 0 (the same record) or >0.
    // The group heading for `value`: its place in HEADERQ when it is new, -1 when it was there.
    int addGroup(const QString& display, const FieldValue& value);
    QString groupText(const ListField& field, const FieldValue& value) const;
    // The rows of a heading (blank lines, the wrapped title, blank lines).
    void addHeadingRows(const HeaderEntry& group, int32_t id, const std::vector<FieldValue>& blanks,
                        std::vector<DisplayRow>& out);
    std::vector<FieldValue> headingBlanks() const;
    bool groupsAsRead() const { return GROUPASREAD && m_groupSlot >= 0 && m_groupColumn > 0 && !USEHIERACHY; }
    // Whether the source reads the records in the list's order (its sort
    // column's key, ascending, no group or sort field of the window's own).
    bool readsInListOrder();
    // A chunk's rows, with the headings of the groups first seen in it: at
    // the list's end, or held until the load ends when they come in an
    // order other than the list's.
    void placeReadRows(std::vector<DisplayRow> rows);

    // Loading.
    void startLoad();
    void loadChunk();
    int firstChunkRows() const; // the records the view shows at once, at most a chunk
    void selectFirstRows();     // queued by a load that goes on past its first chunk
    void finishLoad();
    void releaseRetiredRows();
    void stopLoading();
    void showProgress(bool on);
    void advanceProgress(int records);
    std::vector<DisplayRow> takeBuiltRows();
    int loadKey() const;

    // Rows and selection.
    Selection selectionOf(int row) const; // row from 1
    int findRecordRow(const Selection& s) const;
    void removeRecordRows(int32_t id, int32_t sub, int* firstRemoved);
    void markRecord(int row);
    void showSelection();
    // Scrolls the highlighted rows into view, in a column the user sees.
    void scrollToHighlight();
    int visibleRows() const;
    void updateTreeVisibility();
    void reselectAfterChange(const Selection& s);
    void sortBy(int listColumn);
    int visibleColumn(int n) const;

    // Editing.
    Level writePending();
    void report(const Status& s, const QString& fallbackTitle);
    // Keeps a save's refusal that the same save would meet again (see m_notSaved).
    void noteNotSaved(const Status& s);
    void holdBusy(bool on);
    void enableButton(QAbstractButton* b, bool on);
    void enableItem(QAction* a, bool on, bool shown);

    // Commands.
    void onCurrentRowChanged(const QModelIndex& current);
    void onHeaderClicked(int section);
    void checkRefreshField(QWidget* control);
    void doRefresh();
    QString refreshValue(const QWidget* control) const;
    bool handleListKey(QKeyEvent* key);
    void takePopupAction(QAction* action, int column, bool header);
    void addSortAndGroupItems(QMenu& menu, bool withGroup);
    void showFilterPrompt();
    void removeFilterPrompt();
    QString pictureText(const ListField& field, const FieldValue& value) const;

    QPointer<QWidget> m_editGroup;
    QString m_settingsName;
    int m_headingColumn = 0;
    bool m_withStyle = true;
    std::array<QPointer<QAction>, 21> EDITMENUITEMS{};
    HotKeys HOTKEYS;
    bool m_hotKeysSet = false;

    std::vector<Picture> m_pictures;         // per field
    std::vector<QString> m_headers;          // per list column, as the header shows it
    std::vector<Qt::Alignment> m_alignments; // per list column; none: by the picture
    QByteArray ORIGINALLISTFORMAT;
    std::vector<QString> m_originalHeaders;
    std::vector<Qt::Alignment> m_originalAlignments;
    QByteArray CURRENTLISTFORMAT;

    int32_t m_headingId = 0;        // the last heading's id (headings count down from -1)
    bool m_headingsInPlace = false; // the load put every group's heading in its place
    bool m_loading = false;
    bool m_loaded = false;
    bool m_stopLoading = false;
    bool m_readFailureShown = false;
    bool m_chosenWhileLoading = false;
    bool m_firstSelectionQueued = false;
    int m_chunkRows = 500;
    std::vector<SourceRecord> m_chunk;
    std::size_t m_chunkNext = 0;
    std::vector<DisplayRow> m_built;
    // A load read in an order other than the list's shows its rows once they
    // are all in and sorted: the first screen is then the list's top, and no
    // row arriving later moves the rows in view.
    bool m_holdRows = false;
    std::vector<DisplayRow> m_held;
    int m_chunksRead = 0; // in this load
    // The last load's rows: freeing many rows takes as long as reading a
    // screenful, so they go once the new load's first screen is in; a load
    // that holds its rows lets them go as it starts.
    std::vector<DisplayRow> m_retired;
    QTimer* m_loadTimer = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QTimer* m_fitTimer = nullptr;
    std::vector<bool> m_headerOpened; // per column: widened to its heading once
    bool m_fitKeepsWidth = false;     // the pending refit follows a column the user sized
    QPointer<QProgressBar> m_progress;
    int m_progressValue = 0; // records read in this load
    // finishLoading reads on without the event loop: the bar, whose every new
    // value repaints it and the list beneath at once, is moved on at most
    // every tenth of a second then.
    bool m_finishing = false;
    int64_t m_progressShownAt = 0;  // ms since the epoch
    int64_t m_expectedRecords = -1; // what the source holds; -1 not counted yet, 0 unknown
    Selection m_pendingSelect;
    bool m_selecting = false;
    bool m_busyHeld = false;
    bool m_opened = false;
    // Why the last transaction could not start: shown for what it is, so a
    // replaced data file is never told as another user's lock.
    Status m_startRefused;
    // A save of the edit refused because the record, or a row it names, is
    // not in the file (NotFound), and the record as it was refused: saved
    // again as it is, it would be refused again, so Cancel does not offer to.
    Status m_notSaved;
    RecordBuffer m_notSavedAs;
};

template <class T>
void EditListClass::InitFile(AppWindowManager& window, const KeyRef& primaryKey, const QString& keyField,
                             bool useEditProcedure, const QString& textField)
{
    init(window, useEditProcedure);
    auto source = std::make_unique<TableSource<T>>(context(), primaryKey, keyField);
    const TableDef& table = T::table().main();
    m_source = std::move(source);
    m_record = RecordBuffer(RecordType::of<T>());
    CURRENTBUFFER = RecordBuffer();
    USEFILE = true;
    if (!textField.isEmpty()) {
        const int column = table.columnIndex(textField);
        if (column >= 0)
            TEXTFIELD = [this, &table, column] {
                return readColumn(table.columns()[std::size_t(column)], m_record.get()).text();
            };
    }
}

template <class T>
void EditListClass::InitQueue(AppWindowManager& window, std::vector<T>& source, int32_t T::*idField,
                              bool useEditProcedure, std::function<QString(const T&)> text)
{
    init(window, useEditProcedure);
    m_source = std::make_unique<QueueSource<T>>(source, idField);
    m_record = RecordBuffer(RecordType::of<T>());
    USEFILE = false;
    if (text)
        TEXTFIELD = [this, text] { return text(m_record.template as<T>()); };
}

} // namespace zarn
