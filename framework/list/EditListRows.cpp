// Loading the rows, keeping them up to date, selecting and moving the selection.

#include "framework/list/EditListClass.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include "framework/list/ListRowModel.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

constexpr int kRefreshPerTick = 19;

bool sameRecord(const DisplayRow& a, const DisplayRow& b)
{
    return a.recordId == b.recordId && a.subId == b.subId && a.header == b.header;
}

} // namespace

// --- reading the source ------------------------------------------------------------

Filter EditListClass::GetFilter()
{
    return {};
}

int EditListClass::loadKey() const
{
    if (!m_source || USEHIERACHY)
        return -1;
    const ListField* f = fieldAtColumn(ListColumn(CURRENTSORTORDER > 0 ? CURRENTSORTORDER : 1, false));
    if (!f || !f->sortable || f->column < 0)
        return -1;
    return m_source->keyForColumn(f->column);
}

Filter EditListClass::listFilter()
{
    Filter filter = GetFilter();
    if (!m_userFilter.isEmpty())
        filter = filter.isEmpty() ? m_userFilter : (filter && m_userFilter);
    return filter;
}

bool EditListClass::passesFilter(int32_t id, int32_t sub)
{
    bool passes = true;
    if (!m_source)
        return passes;
    if (Status s = m_source->passes(id, sub, listFilter(), passes); !s) {
        reportReadFailure(s);
        return true;
    }
    return passes;
}

Level EditListClass::ApplyFilter()
{
    if (!m_source)
        return Level::Failed;
    const Filter filter = listFilter();
    if (auto* table = dynamic_cast<TableSourceBase*>(m_source.get()); table && USEHIERACHY)
        table->setStartId(STARTID);
    if (Status s = m_source->start(filter, loadKey()); !s) {
        reportReadFailure(s);
        return Level::Failed;
    }
    return Level::Done;
}

Level EditListClass::NextRecord()
{
    if (USEHIERACHY)
        return NextHierarchyRecord();
    if (m_chunkNext >= m_chunk.size())
        return Level::Failed;
    m_record = std::move(m_chunk[m_chunkNext++].record);
    FormatRecord();
    return Level::Done;
}

Level EditListClass::NextHierarchyRecord()
{
    NextLeaf();
    if (m_chunkNext >= m_chunk.size())
        return Level::Failed;
    SourceRecord& r = m_chunk[m_chunkNext++];
    m_record = std::move(r.record);
    CURRENTINDENT = r.level;
    ++CURRENTHIERACHYORDER;
    FormatRecord();
    return Level::Done;
}

Level EditListClass::NextLeaf()
{
    return Level::Failed;
}

EditListClass::RecordCheck EditListClass::ValidateRecord()
{
    return RecordCheck::Keep;
}

Level EditListClass::FetchRecord(int32_t recordId, int32_t subId)
{
    if (!m_source)
        return Level::Failed;
    const Status s = m_source->fetch(recordId, subId, m_record);
    if (!s) {
        if (s.code != Status::Code::NotFound)
            report(s, GetTitle());
        return Level::Failed;
    }
    FormatRecord();
    return Level::Done;
}

Level EditListClass::FormatRecord()
{
    return Level::Done;
}

bool EditListClass::IsEditable()
{
    return true;
}

bool EditListClass::CanDuplicate()
{
    return true;
}

// --- building rows ---------------------------------------------------------------------

Level EditListClass::AddRecordRows()
{
    const QStringList lines = WrapText(TEXTFIELD ? TEXTFIELD() : QString());
    DisplayRow head;
    head.lineNo = 1;
    if (USEHIERACHY) {
        head.order = CURRENTHIERACHYORDER;
        head.indent = CURRENTINDENT;
    }
    SetQueueColumns(head);
    const bool editable = RELOADING ? EDITABLEVALUE : IsEditable();
    const int limit = MAXLINES > 0 ? std::max<int>(MAXLINES, MINLINES) : INT_MAX;
    int added = 0;
    const auto add = [&](const QString& text) {
        DisplayRow row;
        if (added == 0)
            row = std::move(head);
        row.lineNo = ++added;
        row.header = false;
        if (USEHIERACHY) {
            row.order = CURRENTHIERACHYORDER;
            row.indent = CURRENTINDENT;
        }
        SetQueueRecord(row);
        row.editable = editable;
        row.text = text;
        row.style = 0;
        m_built.push_back(std::move(row));
    };
    for (const QString& line : lines) {
        if (added >= limit)
            break;
        add(line);
    }
    while (added < MINLINES)
        add(QString());
    return Level::Done;
}

bool EditListClass::SetQueueRecord(DisplayRow& row)
{
    row.recordId = keyValue();
    row.subId = 0;
    row.mark = false;
    row.mark2 = false;
    if (row.lineNo == 1) {
        row.values.resize(FIELDSQ.size());
        for (const ListField& f : FIELDSQ)
            if (f.FIELDID < 0)
                row.values[std::size_t(f.slot)] = fieldValue(f);
    }
    row.normalFg = row.normalBg = row.selectedFg = row.selectedBg = -1;
    return false;
}

bool EditListClass::SetQueueColumns(DisplayRow& row)
{
    row.values.resize(FIELDSQ.size());
    for (const ListField& f : FIELDSQ) {
        if (f.FIELDID < 1)
            continue;
        // The text column shows wrapped lines but sorts, groups and is searched by its whole text.
        if (f.text && !f.value && f.column < 0)
            row.values[std::size_t(f.slot)] = FieldValue(TEXTFIELD ? TEXTFIELD() : QString());
        else
            row.values[std::size_t(f.slot)] = fieldValue(f);
    }
    return false;
}

void EditListClass::SetRecordFromRow(const DisplayRow& row)
{
    setKeyValue(row.recordId);
    if (row.values.size() < FIELDSQ.size() || m_record.isNull())
        return;
    const TableDef* table = m_source ? m_source->table() : nullptr;
    for (const ListField& f : FIELDSQ) {
        const FieldValue& v = row.values[std::size_t(f.slot)];
        if (f.column >= 0 && table)
            writeColumn(table->main().columns()[std::size_t(f.column)], m_record.get(), v);
        else if (f.store)
            f.store(v);
    }
}

void EditListClass::SetKeyFromRow(const DisplayRow& row)
{
    setKeyValue(row.recordId);
}

std::vector<DisplayRow> EditListClass::takeBuiltRows()
{
    std::vector<DisplayRow> rows;
    rows.swap(m_built);
    return rows;
}

// --- loading -------------------------------------------------------------------------------

void EditListClass::startLoad()
{
    stopLoading();
    m_retired = m_model->takeRows();
    // The headings come with the rows of their groups.
    if (groupsAsRead()) {
        HEADERQ.clear();
        m_headingId = 0;
    }
    m_headingsInPlace = false;
    m_chunk.clear();
    m_chunkNext = 0;
    m_built.clear();
    m_held.clear();
    m_holdRows = false;
    m_chunksRead = 0;
    m_progressValue = 0;
    m_expectedRecords = -1;
    CURRENTINDENT = 0;
    CURRENTHIERACHYORDER = 0;
    FIRSTHIGHLIGHTROW = LASTHIGHLIGHTROW = LASTHIGHLIGHTPOS = 0;
    m_loaded = false;
    m_stopLoading = false;
    m_readFailureShown = false;
    m_chosenWhileLoading = false;
    m_loading = true;
    if (ApplyFilter() != Level::Done) {
        finishLoad();
        return;
    }
    m_holdRows = !readsInListOrder();
    // Rows held until every one is in never show beside the last load's,
    // which the view no longer shows either: those go before any is held,
    // so the list never keeps two lists at once.
    if (m_holdRows)
        m_retired = {};
    loadChunk();
    if (m_loading)
        m_loadTimer->start();
}

// One chunk: a single short read of the source, then its rows at the end of
// the model. Nothing of the read stays open once this returns.
void EditListClass::loadChunk()
{
    if (!m_loading)
        return;
    if (rowCount() > 0)
        releaseRetiredRows();
    m_chunk.clear();
    m_chunkNext = 0;
    // The first chunk holds what the view shows at once, so the first screen
    // waits for nothing more; a load finished at once, or one whose rows wait
    // for the rest, reads whole chunks.
    const bool first = m_chunksRead++ == 0;
    const int want = first && !m_finishing && !m_holdRows ? firstChunkRows() : m_chunkRows;
    const bool more = m_source->readChunk(m_chunk, want);
    if (Status s = m_source->lastError(); !s)
        reportReadFailure(s);
    if (!m_chunk.empty())
        prepareChunk(m_chunk);
    m_built.reserve(m_chunk.size());
    int read = 0;
    while (NextRecord() == Level::Done) {
        ++read;
        const RecordCheck check = ValidateRecord();
        if (check == RecordCheck::Skip)
            continue;
        if (check == RecordCheck::Stop) {
            m_stopLoading = true;
            break;
        }
        AddRecordRows();
    }
    m_chunk.clear();
    // Counted once the load goes on past its first chunk, so the first rows
    // show without waiting for it: the rows get their room at once and the
    // bar shows the share read.
    if (!first && m_expectedRecords < 0) {
        m_expectedRecords = std::max<int64_t>(m_source->expectedCount(), 0);
        if (m_expectedRecords > 0) {
            const std::size_t room = std::size_t(m_expectedRecords) * std::size_t(std::max<int>(MINLINES, 1));
            if (m_holdRows)
                m_held.reserve(room);
            else
                m_model->reserve(room);
        }
    }
    placeReadRows(takeBuiltRows());
    const bool goesOn = more && !m_stopLoading && !m_source->atEnd();
    // The bar only for a load that goes on behind the first screen, and,
    // read through at once, only for one that takes a tenth of a second.
    if (goesOn && !first && !m_progress
        && (!m_finishing || QDateTime::currentMSecsSinceEpoch() - m_progressShownAt >= 100))
        showProgress(true);
    advanceProgress(read);
    // A load that ends here selects its row as it ends. One that goes on
    // selects the first rows' record on the next turn of the event loop,
    // before the next chunk and before any input: its rows show first,
    // and the record's details follow before they can be worked with.
    if (first && rowCount() > 0 && goesOn && !m_finishing && !m_firstSelectionQueued) {
        m_firstSelectionQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { selectFirstRows(); }, Qt::QueuedConnection);
    }
    if (!goesOn)
        finishLoad();
}

void EditListClass::selectFirstRows()
{
    if (!std::exchange(m_firstSelectionQueued, false))
        return;
    // A load that ended since has selected its row; a row the user chose
    // stays, and so does a record being edited.
    if (!m_loading || m_chosenWhileLoading || EDITING || rowCount() == 0)
        return;
    // Through the window's hook, so what it shows of the selected row is filled.
    int row = findRecordRow(m_pendingSelect);
    if (row <= 0) {
        // The first record rather than a group heading above it.
        const std::vector<DisplayRow>& all = rows();
        const auto it = std::find_if(all.begin(), all.end(), [](const DisplayRow& r) { return !r.header; });
        row = it == all.end() ? 1 : int(it - all.begin()) + 1;
    }
    TakeNewSelection(row);
}

int EditListClass::firstChunkRows() const
{
    if (!m_view || !m_view->isVisible())
        return m_chunkRows;
    // A record takes one row at least: as many records as rows fit, the one cut at the bottom and one more.
    const int row = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    return std::clamp(m_view->viewport()->height() / row + 2, 1, m_chunkRows);
}

void EditListClass::reportReadFailure(const Status& s)
{
    if (s || m_readFailureShown)
        return;
    m_readFailureShown = true;
    report(s, QString());
}

void EditListClass::finishLoad()
{
    m_loadTimer->stop();
    m_loading = false;
    m_loaded = true;
    showProgress(false);
    m_chunk.clear();
    // A load that ended with its first chunk frees the last load's rows once that screen is shown.
    if (!m_retired.empty())
        QMetaObject::invokeMethod(
            this, [this] { releaseRetiredRows(); }, Qt::QueuedConnection);
    // The record the user chose while the rows came in, else the one selected
    // before the load; row 1 of the sorted rows when there is none (the row
    // the first chunk selected is only a stand-in).
    const Selection keep = m_chosenWhileLoading ? selectionOf(currentRow()) : m_pendingSelect;
    m_pendingSelect = {};
    m_chosenWhileLoading = false;
    // Held rows come in at once; the sort below puts them in order.
    if (!m_held.empty() || m_held.capacity() > 0) {
        std::vector<DisplayRow> held;
        held.swap(m_held);
        m_model->appendRows(std::move(held));
    }
    reselectAfterChange(keep);
    // Once the view has laid the new rows out.
    QMetaObject::invokeMethod(
        this, [this] { showHighlight(); }, Qt::QueuedConnection);
    Q_EMIT loadFinished();
}

void EditListClass::releaseRetiredRows()
{
    if (!m_retired.empty() || m_retired.capacity() > 0)
        m_model->freeTakenRows(std::exchange(m_retired, {}));
}

void EditListClass::showHighlight()
{
    if (!m_view || !m_model || m_model->count() == 0 || LASTITEMSELECTED == 0)
        return;
    const std::vector<DisplayRow>& all = rows();
    const bool current =
        FIRSTHIGHLIGHTROW >= 1 && FIRSTHIGHLIGHTROW <= int(all.size()) && all[std::size_t(FIRSTHIGHLIGHTROW - 1)].mark;
    if (!current) {
        // The rows were rebuilt under the highlight (grouped, sorted): find its record again.
        const auto it = std::find_if(all.begin(), all.end(), [this](const DisplayRow& r) {
            return !r.header && r.recordId == LASTITEMSELECTED;
        });
        if (it == all.end())
            return;
        markRecord(int(it - all.begin()) + 1);
        LASTHIGHLIGHTPOS = FIRSTHIGHLIGHTROW;
        m_model->rowsChanged(0, int(all.size()) - 1);
    }
    showSelection();
}

void EditListClass::stopLoading()
{
    m_loadTimer->stop();
    if (m_loading) {
        m_loading = false;
        showProgress(false);
    }
    m_chunk.clear();
    m_held = {};
}

bool EditListClass::finishLoading()
{
    if (!m_loading)
        return false;
    m_loadTimer->stop();
    m_finishing = true;
    // A read through that ends within a tenth of a second repaints nothing.
    m_progressShownAt = QDateTime::currentMSecsSinceEpoch();
    while (m_loading)
        loadChunk();
    m_finishing = false;
    return true;
}

void EditListClass::showProgress(bool on)
{
    if (!on) {
        delete m_progress;
        m_progress = nullptr;
        return;
    }
    if (m_progress || !m_view || !m_view->parentWidget())
        return;
    // Over the list's bottom edge, at its left.
    m_progress = new QProgressBar(m_view->parentWidget());
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    const QRect r = m_view->geometry();
    m_progress->setGeometry(r.left(), r.bottom() - 10, 150, 10);
    m_progress->setValue(0);
    m_progress->show();
    m_progress->raise();
}

// The share of the records read so far.
void EditListClass::advanceProgress(int records)
{
    m_progressValue += records;
    if (!m_progress || m_expectedRecords < 0)
        return;
    if (m_expectedRecords == 0) {
        m_progress->setRange(0, 0); // no count: it shows that it is busy
        return;
    }
    if (m_finishing) {
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_progressShownAt < 100)
            return;
        m_progressShownAt = now;
    }
    m_progress->setValue(int(std::min<int64_t>(99, int64_t(m_progressValue) * 100 / m_expectedRecords)));
}

// --- keeping the rows up to date ------------------------------------------------------

EditListClass::QueueAnswer EditListClass::UpdateQueue(int32_t recordId, int32_t subId, QueueAction action)
{
    if (ISCLOSING)
        return QueueAnswer::Refused;
    Selection keep = selectionOf(currentRow());
    RELOADING = false;
    EDITABLEVALUE = false;

    switch (action) {
    case QueueAction::ReloadAll:
        if (EDITING)
            return QueueAnswer::Refused;
        m_pendingSelect = keep;
        startLoad();
        return QueueAnswer::Done;
    case QueueAction::Add:
    case QueueAction::Refresh:
    case QueueAction::Remove:
        // A tree is rebuilt as a whole: a record's place depends on its parent's.
        finishLoading();
        if (USEHIERACHY) {
            if (action == QueueAction::Add && FetchRecord(recordId, subId) != Level::Done)
                return QueueAnswer::Done;
            m_pendingSelect = action == QueueAction::Remove ? keep : Selection{recordId, subId, false, true};
            startLoad();
            return QueueAnswer::Done;
        }
        break;
    case QueueAction::RefreshInPlace:
    case QueueAction::Clear: finishLoading(); break;
    default:
        showMessage(QStringLiteral("Update Queue"), QStringLiteral("Invalid Queue Management Action!"));
        return QueueAnswer::Refused;
    }

    switch (action) {
    case QueueAction::Add: {
        // A load that read the table after the record was written (the rest
        // of a chunked load read through above, or a reload started while a
        // form was open) lists it already: its rows are replaced. They go
        // before the record is read, as taking them away moves the selection.
        int listed = 0;
        removeRecordRows(recordId, subId, &listed);
        if (FetchRecord(recordId, subId) == Level::Done) {
            AddRecordRows();
            m_model->appendRows(takeBuiltRows());
            keep = {recordId, subId, false, true};
        }
        break;
    }
    case QueueAction::Refresh: {
        int first = 0;
        removeRecordRows(recordId, subId, &first);
        // A record saved out of the list's filter leaves it, as a reload would drop it.
        if (first > 0 && FetchRecord(recordId, subId) == Level::Done && ValidateRecord() == RecordCheck::Keep
            && passesFilter(recordId, subId)) {
            AddRecordRows();
            m_model->appendRows(takeBuiltRows());
        }
        break;
    }
    case QueueAction::Remove: {
        int first = 0;
        removeRecordRows(recordId, subId, &first);
        if (first > 0) {
            int above = first - 1;
            while (above >= 1 && rowAt(above).header)
                --above;
            keep = above >= 1 ? selectionOf(above) : Selection{};
        }
        break;
    }
    case QueueAction::RefreshInPlace: {
        // Each record is read again before its rows are rebuilt, so the rows
        // show what is stored now; a record that is gone loses its rows.
        std::vector<std::pair<Selection, bool>> records;
        for (const DisplayRow& r : rows())
            if (r.lineNo == 1 && !r.header)
                records.push_back({{r.recordId, r.subId, false, true}, r.editable});
        RELOADING = true;
        for (const auto& [s, editable] : records) {
            EDITABLEVALUE = editable;
            int first = 0;
            removeRecordRows(s.id, s.sub, &first);
            if (FetchRecord(s.id, s.sub) == Level::Done)
                AddRecordRows();
        }
        m_model->appendRows(takeBuiltRows());
        RELOADING = false;
        break;
    }
    case QueueAction::Clear:
        stopLoading();
        m_model->replaceRows({});
        FIRSTHIGHLIGHTROW = LASTHIGHLIGHTROW = LASTHIGHLIGHTPOS = 0;
        m_loaded = true;
        break;
    default: break;
    }
    reselectAfterChange(keep);
    return QueueAnswer::Done;
}

// Groups and sorts again, then selects the record `s` (row 1 when it is not listed).
void EditListClass::reselectAfterChange(const Selection& s)
{
    // A load that grouped its rows as they came in is grouped already.
    if (m_groupColumn > 0 && !(m_headingsInPlace && groupsAsRead()))
        GroupBy(m_groupColumn);
    else
        ApplySort(0);
    m_headingsInPlace = false;
    updateTreeVisibility();
    int row = findRecordRow(s);
    if (row <= 0) {
        // The first record rather than a group heading above it.
        const std::vector<DisplayRow>& all = rows();
        const auto first = std::find_if(all.begin(), all.end(), [](const DisplayRow& r) { return !r.header; });
        row = first == all.end() ? 1 : int(first - all.begin()) + 1;
    }
    TakeNewSelection(row);
}

void EditListClass::removeRecordRows(int32_t id, int32_t sub, int* firstRemoved)
{
    *firstRemoved = 0;
    const std::vector<DisplayRow>& all = rows();
    // The rows of a record are consecutive; walk up from the last.
    for (int i = int(all.size()) - 1; i >= 0;) {
        const DisplayRow& r = all[std::size_t(i)];
        if (r.header || r.recordId != id || r.subId != sub) {
            --i;
            continue;
        }
        int start = i;
        while (start > 0 && !all[std::size_t(start - 1)].header && all[std::size_t(start - 1)].recordId == id
               && all[std::size_t(start - 1)].subId == sub)
            --start;
        m_model->removeRowsAt(start, i - start + 1);
        *firstRemoved = start + 1;
        i = start - 1;
    }
}

// --- selection ------------------------------------------------------------------------------

EditListClass::Selection EditListClass::selectionOf(int row) const
{
    if (row < 1 || row > rowCount())
        return {};
    const DisplayRow& r = rowAt(row);
    return {r.recordId, r.subId, r.header, true};
}

int EditListClass::findRecordRow(const Selection& s) const
{
    if (!s.valid)
        return 0;
    const std::vector<DisplayRow>& all = rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].recordId == s.id && all[i].subId == s.sub && all[i].header == s.header)
            return int(i) + 1;
    return 0;
}

int EditListClass::currentRow() const
{
    if (m_view && m_view->selectionModel()) {
        const QModelIndex i = m_view->selectionModel()->currentIndex();
        if (i.isValid())
            return i.row() + 1;
    }
    return std::min(LASTHIGHLIGHTPOS, rowCount());
}

Level EditListClass::TakeNewSelection(int row)
{
    return SelectRow(row);
}

Level EditListClass::SelectRow(int row)
{
    const int count = rowCount();
    if (count == 0) {
        FIRSTHIGHLIGHTROW = LASTHIGHLIGHTROW = LASTHIGHLIGHTPOS = 0;
        LASTITEMSELECTED = 0;
        if (m_view && m_view->selectionModel()) {
            m_selecting = true;
            m_view->selectionModel()->clear();
            m_selecting = false;
        }
        DisableRecordButtons();
        return Level::Failed;
    }
    const int pos = std::clamp(row > 0 ? row : currentRow(), 1, count);
    const DisplayRow& r = rowAt(pos);
    // A heading is no record: nothing is read for it.
    if (!r.header)
        FetchRecord(r.recordId, r.subId);
    markRecord(pos);
    const DisplayRow& selected = rowAt(pos);
    if (selected.editable && !selected.header)
        SetButtonStates();
    else
        DisableRecordButtons();
    LASTITEMSELECTED = selected.recordId;
    LASTHIGHLIGHTPOS = pos;
    showSelection();
    return Level::Done;
}

void EditListClass::markRecord(int pos)
{
    std::vector<DisplayRow>& all = m_model->rows();
    const DisplayRow key = all[std::size_t(pos - 1)];
    FIRSTHIGHLIGHTROW = LASTHIGHLIGHTROW = 0;
    int firstOfRecord = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        DisplayRow& r = all[i];
        const bool same = sameRecord(r, key);
        r.mark = r.mark2 = same;
        if (!same)
            continue;
        if (firstOfRecord == 0)
            firstOfRecord = int(i) + 1;
        if (r.lineNo == 1 && FIRSTHIGHLIGHTROW == 0)
            FIRSTHIGHLIGHTROW = int(i) + 1;
        LASTHIGHLIGHTROW = int(i) + 1;
    }
    if (FIRSTHIGHLIGHTROW == 0)
        FIRSTHIGHLIGHTROW = firstOfRecord;
}

void EditListClass::showSelection()
{
    if (!m_view || !m_view->selectionModel() || FIRSTHIGHLIGHTROW < 1)
        return;
    const int last = m_model->columnCount() - 1;
    if (last < 0)
        return;
    m_selecting = true;
    QItemSelectionModel* sm = m_view->selectionModel();
    const QItemSelection range(m_model->index(FIRSTHIGHLIGHTROW - 1, 0), m_model->index(LASTHIGHLIGHTROW - 1, last));
    const int column = std::max(0, sm->currentIndex().column());
    sm->setCurrentIndex(m_model->index(FIRSTHIGHLIGHTROW - 1, column), QItemSelectionModel::NoUpdate);
    sm->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToHighlight();
    m_selecting = false;
}

void EditListClass::scrollToHighlight()
{
    const int last = m_model ? m_model->columnCount() - 1 : -1;
    if (!m_view || last < 0 || FIRSTHIGHLIGHTROW < 1 || LASTHIGHLIGHTROW > m_model->count())
        return;
    // A column the user sees: the view does not scroll to a cell of a hidden
    // one (the tag column is hidden until tagging starts).
    int column = std::max(0, m_view->currentIndex().column());
    if (m_view->isColumnHidden(column)) {
        column = m_view->horizontalHeader()->logicalIndexAt(0);
        for (int c = 0; c <= last && (column < 0 || m_view->isColumnHidden(column)); ++c)
            column = c;
    }
    m_view->scrollTo(m_model->index(LASTHIGHLIGHTROW - 1, column));
    m_view->scrollTo(m_model->index(FIRSTHIGHLIGHTROW - 1, column));
}

Level EditListClass::LocateRow(int32_t recordId, int32_t subId)
{
    const int row = findRecordRow({recordId, subId, false, true});
    if (row == 0)
        return Level::Failed;
    LASTHIGHLIGHTPOS = row;
    if (m_view && m_view->selectionModel()) {
        m_selecting = true;
        m_view->selectionModel()->setCurrentIndex(m_model->index(row - 1, 0), QItemSelectionModel::NoUpdate);
        m_selecting = false;
    }
    return Level::Done;
}

Level EditListClass::LocateCurrentRecord()
{
    if (LocateRow(keyValue(), 0) == Level::Done)
        TakeNewSelection(0);
    return Level::Done;
}

// --- moving the selection ----------------------------------------------------------------

int EditListClass::visibleRows() const
{
    if (!m_view)
        return 1;
    const int height = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    return std::max(1, m_view->viewport()->height() / height);
}

Level EditListClass::ScrollUp()
{
    if (EDITING)
        return Level::Failed;
    const int cur = currentRow();
    if (cur <= 1)
        return Level::Done;
    const DisplayRow here = rowAt(cur);
    int i = cur - 1;
    while (i >= 1 && (sameRecord(rowAt(i), here) || (m_view && m_view->isRowHidden(i - 1))))
        --i;
    SelectRow(std::max(i, 1));
    return Level::Done;
}

Level EditListClass::ScrollDown()
{
    if (EDITING)
        return Level::Failed;
    const int count = rowCount();
    const int cur = currentRow();
    if (cur >= count)
        return Level::Done;
    const DisplayRow here = rowAt(cur);
    int i = cur + 1;
    while (i <= count && (sameRecord(rowAt(i), here) || (m_view && m_view->isRowHidden(i - 1))))
        ++i;
    SelectRow(std::min(i, count));
    return Level::Done;
}

Level EditListClass::PageUp()
{
    if (EDITING)
        return Level::Failed;
    const int cur = currentRow();
    if (cur <= 1)
        return Level::Done;
    const int page = visibleRows();
    const int target = cur >= page ? cur - page : 1;
    if (sameRecord(rowAt(std::max(target, 1)), rowAt(cur)))
        return ScrollUp();
    SelectRow(std::max(target, 1));
    return Level::Done;
}

Level EditListClass::PageDown()
{
    if (EDITING)
        return Level::Failed;
    const int count = rowCount();
    const int cur = currentRow();
    if (cur >= count)
        return Level::Done;
    const int target = std::min(cur + visibleRows(), count);
    if (sameRecord(rowAt(target), rowAt(cur)))
        return ScrollDown();
    SelectRow(target);
    return Level::Done;
}

Level EditListClass::ScrollTop()
{
    if (EDITING)
        return Level::Failed;
    if (rowCount() > 0)
        SelectRow(1);
    return Level::Done;
}

Level EditListClass::ScrollBottom()
{
    if (EDITING)
        return Level::Failed;
    if (rowCount() > 0)
        SelectRow(rowCount());
    return Level::Done;
}

Level EditListClass::ScrollDrag(int percent)
{
    if (EDITING)
        return Level::Failed;
    if (rowCount() > 0)
        SelectRow(std::max(1, int(int64_t(rowCount()) * percent / 100)));
    return Level::Done;
}

// --- trees ------------------------------------------------------------------------------------

void EditListClass::ExpandAll(bool expand)
{
    if (!USEHIERACHY)
        return;
    for (DisplayRow& r : m_model->rows())
        r.indent = expand ? std::abs(r.indent) : -std::abs(r.indent);
    m_model->rowsChanged(0, rowCount() - 1);
    updateTreeVisibility();
}

// A contracted node (negative level) hides the rows below it that are deeper.
void EditListClass::updateTreeVisibility()
{
    if (!USEHIERACHY || !m_view)
        return;
    int hideDeeperThan = INT_MAX;
    const std::vector<DisplayRow>& all = rows();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const DisplayRow& r = all[i];
        const int level = std::abs(r.indent);
        const bool hidden = level > hideDeeperThan;
        if (!hidden) {
            hideDeeperThan = INT_MAX;
            if (r.indent < 0)
                hideDeeperThan = level;
        }
        m_view->setRowHidden(int(i), hidden);
    }
}

// --- refreshing in the background ---------------------------------------------------------

Level EditListClass::RefreshRows()
{
    finishLoading();
    const Selection keep = selectionOf(currentRow());
    setKeyValue(0);
    ApplyFilter();
    std::vector<std::pair<int32_t, int32_t>> ids;
    for (const DisplayRow& r : rows())
        if (r.lineNo == 1 && !r.header)
            ids.emplace_back(r.recordId, r.subId);

    // A few records per tick, so the window stays responsive; any click or
    // key in the window stops the walk.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    std::size_t next = 0;
    bool finished = false;
    bool interrupted = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (finished) {
            loop.quit();
            return;
        }
        for (int n = 0; n < kRefreshPerTick && next < ids.size(); ++n, ++next)
            if (FetchRecord(ids[next].first, ids[next].second) == Level::Done && LocateCurrentRecord() != Level::Done) {
                finished = true;
                break;
            }
        if (next >= ids.size())
            finished = true;
    });
    struct InputWatch : QObject {
        QWidget* window = nullptr;
        std::function<void()> stop;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            const auto t = e->type();
            if ((t == QEvent::MouseButtonPress || t == QEvent::KeyPress) && window) {
                auto* w = qobject_cast<QWidget*>(watched);
                if (w && (w == window || window->isAncestorOf(w)))
                    stop();
            }
            return false;
        }
    } watch;
    watch.window = THISWINDOW;
    watch.stop = [&] {
        interrupted = !finished;
        loop.quit();
    };
    qApp->installEventFilter(&watch);
    tick.start();
    loop.exec();
    qApp->removeEventFilter(&watch);

    const int row = findRecordRow(keep);
    if (row > 0)
        SelectRow(row);
    return interrupted ? Level::Failed : Level::Done;
}

} // namespace zarn
