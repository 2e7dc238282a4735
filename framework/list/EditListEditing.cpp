// Insert, change and delete, through the window's form or in place, and the
// list's transaction: pending changes written in one short transaction.

#include "framework/list/EditListClass.h"

#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTimer>

#include "dictionary/WriteTransaction.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/SignedOnUser.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kCannotStart = QStringLiteral(
    " as someone else may be editing this type of record already.||Wait until they have finished editing the record "
    "and then try again.||Couldn't start transaction");

QString cannotStart(const char* verb)
{
    // Joins the verb to the shared tail, so cannotStart("edit") reads "Unable to edit the record
    // as someone else may be editing this type of record already." followed by the waiting advice.
    return QStringLiteral("Unable to %1 the record").arg(QLatin1String(verb)) + kCannotStart;
}

// What a write refused for the station's user left undone.
QString notWritten(EditListClass::WriteCode code)
{
    // For example, a refused delete on a signed-off station reads "The record was not deleted:
    // this station is signed off.", and a refused insert or change on a signed-on one reads "Your
    // changes were not saved."
    return (code == EditListClass::WriteCode::Delete ? QStringLiteral("The record was not deleted")
                                                     : QStringLiteral("Your changes were not saved"))
           + (GlobalSecurity().SignedOff() ? QStringLiteral(": this station is signed off.") : QStringLiteral("."));
}

// A station signed off since the window opened has no rights in it: an edit
// is not started, and a save or delete says what it left undone.
bool refusedSignedOff(EditListClass& list, EditListClass::WriteCode code)
{
    if (!GlobalSecurity().SignedOff())
        return false;
    // WriteCode::None means no write was attempted yet, because Insert or Change is only starting.
    // So the user is offered a sign-on instead of a message. Both branches return true, so the
    // caller stops.
    if (code == EditListClass::WriteCode::None)
        ConfirmSignedOnUser(list.context());
    else
        showMessage(list.GetTitle(), notWritten(code), Icon::Exclamation);
    return true;
}

} // namespace

void EditListClass::report(const Status& s, const QString& fallbackTitle)
{
    showMessage(s.title.isEmpty() ? fallbackTitle : s.title, s.message, Icon::Exclamation);
}

void EditListClass::noteNotSaved(const Status& s)
{
    // Only a NotFound refusal during an edit is kept, along with a copy of the record as refused.
    // CancelEdit compares the current record with that copy to warn that saving it unchanged would
    // fail again.
    if (s.code != Status::Code::NotFound || !EDITING)
        return;
    m_notSaved = s;
    m_notSavedAs = m_record;
}

void EditListClass::reportCannotStart(const char* verb)
{
    // The refusal left by Logout is read and reset to ok in one step, so a later report never
    // repeats a stale reason.
    const Status why = std::exchange(m_startRefused, Status::ok());
    // The station was told why it may not write as the edit was refused; a
    // delete also says the record stays.
    if (IsSignedOnRefusal(why)) {
        if (qstrcmp(verb, "delete") == 0)
            showMessage(GetTitle(), notWritten(WriteCode::Delete), Icon::Exclamation);
        return;
    }
    // With no recorded reason, or a lock held by another writer, the generic "someone else may be
    // editing" text is shown. Any other status is reported with its own message.
    if (why.isOk() || why.code == Status::Code::Locked)
        showMessage(QStringLiteral("Unable to create record"), cannotStart(verb), Icon::Exclamation);
    else
        report(why, QStringLiteral("Unable to create record"));
}

void EditListClass::reportNotWritten(WriteCode code, const Status& s)
{
    if (IsSignedOnRefusal(s))
        showMessage(GetTitle(), notWritten(code), Icon::Exclamation);
    else
        report(s, GetTitle());
}

void EditListClass::holdBusy(bool on)
{
    // Repeating the current state does nothing, so nested holds from StartEdit and Insert reach
    // SetModal only once. Without THISWINDOW the flag stays unchanged.
    if (on == m_busyHeld || !THISWINDOW)
        return;
    m_busyHeld = on;
    AppThreadManager().SetModal(context(), on);
}

// --- insert, change, delete ------------------------------------------------------------

Level EditListClass::Insert(bool duplicate)
{
    // The sign-on prompt is offered only when the other guards below would otherwise let an insert
    // start.
    if (!EDITING && ALLOWEDITING && m_insertButton && refusedSignedOff(*this, WriteCode::None))
        return Level::Failed;
    if (EDITING || !ALLOWEDITING || !CheckAccess(Right::Create) || !m_insertButton)
        return Level::Failed;
    // BeginTransaction also clears any changes left pending, so the insert starts from nothing
    // queued.
    if (BeginTransaction() != Level::Done) {
        reportCannotStart("create");
        return Level::Failed;
    }
    // The selection is taken before PrimeRecord overwrites m_record, so a failed edit procedure
    // can fetch back the record the user had in view.
    const Selection selected = selectionOf(currentRow());
    // With DONTAUTOINC set, priming is skipped and m_record is used as it stands.
    if (!DONTAUTOINC && PrimeRecord(duplicate) != Level::Done) {
        RollbackTransaction();
        TakeNewSelection(0);
        return Level::Failed;
    }
    // The in-place path leaves the transaction open for SaveEdit or CancelEdit. SaveBuffer keeps
    // the primed record as the baseline that IsRecordUnchanged compares against.
    if (!USEEDITPROCEDURE) {
        VIEWMODE = Mode::Insert;
        ModeChanged(Mode::Insert);
        StartEdit();
        SaveBuffer();
        return Level::Done;
    }
    // With an edit procedure, the whole insert runs here and is committed or rolled back before
    // returning, with the window held busy meanwhile.
    holdBusy(true);
    Level result = Level::Failed;
    if (CallEditProcedure(Request::Insert) != Level::Done) {
        if (selected.valid && !selected.header)
            FetchRecord(selected.id, selected.sub);
        RollbackTransaction();
    } else if (CommitTransaction() == Level::Done) {
        // keyValue is read after the commit, so it carries the number that writePending read back
        // into m_record.
        UpdateQueue(keyValue(), 0, QueueAction::Add);
        result = Level::Done;
    }
    holdBusy(false);
    return result;
}

Level EditListClass::Change()
{
    if (!EDITING && ALLOWEDITING && m_changeButton && refusedSignedOff(*this, WriteCode::None))
        return Level::Failed;
    if (EDITING || !ALLOWEDITING || !CheckAccess(Right::Edit) || !m_changeButton)
        return Level::Failed;
    // The first line of the selected record; a heading never is one.
    const std::vector<DisplayRow>& all = rows();
    // The record to change is the first marked row that is not a heading. Its other lines are
    // ignored.
    const auto marked = std::find_if(all.begin(), all.end(), [](const DisplayRow& r) { return r.mark2 && !r.header; });
    // Nothing marked, or a read-only row, fails before any transaction is begun.
    if (marked == all.end() || !marked->editable)
        return Level::Failed;
    // The ids are copied first, so a failed edit procedure can fetch the record back and undo its
    // changes in the buffer.
    const int32_t id = marked->recordId;
    const int32_t sub = marked->subId;
    if (BeginTransaction() != Level::Done) {
        reportCannotStart("edit");
        return Level::Failed;
    }
    if (!USEEDITPROCEDURE) {
        VIEWMODE = Mode::Change;
        ModeChanged(Mode::Change);
        StartEdit();
        SaveBuffer();
        return Level::Done;
    }
    holdBusy(true);
    Level result = Level::Failed;
    if (CallEditProcedure(Request::Change) != Level::Done) {
        FetchRecord(id, sub);
        RollbackTransaction();
    } else if (CommitTransaction() == Level::Done) {
        UpdateQueue(keyValue(), sub, QueueAction::Refresh);
        TakeNewSelection(0);
        result = Level::Done;
    }
    holdBusy(false);
    return result;
}

Level EditListClass::Delete()
{
    // Delete also needs an enabled delete button. Editing in progress always blocks it.
    if (EDITING || !ALLOWEDITING || !m_deleteButton || !m_deleteButton->isEnabled())
        return Level::Failed;
    QWidget* focus = QApplication::focusWidget();
    // The list or the delete button must hold focus, so a delete triggered while another control
    // has focus does nothing.
    if (focus != m_view && focus != m_deleteButton)
        return Level::Failed;
    if (refusedSignedOff(*this, WriteCode::Delete) || !CheckAccess(Right::Delete))
        return Level::Failed;
    if (BeginTransaction() != Level::Done) {
        reportCannotStart("delete");
        return Level::Failed;
    }
    StartEdit();
    if (m_view)
        m_view->setEnabled(true);

    // Only the first line of each marked, editable, non-heading record is a candidate. The list is
    // built before any fetch changes the buffer.
    std::vector<Selection> candidates;
    for (const DisplayRow& r : rows())
        if (r.lineNo == 1 && !r.header && r.editable && r.mark)
            candidates.push_back({r.recordId, r.subId, false, true});
    // Candidates are offered in turn. A failed fetch, a MayDelete refusal or a No moves on to the
    // next, and the first committed delete ends the loop, so at most one record goes per call.
    for (const Selection& c : candidates) {
        if (FetchRecord(c.id, c.sub) != Level::Done || !MayDelete())
            continue;
        // m_rowInHand points GetRowText at this record's row while the question is built. It is
        // reset to 0 straight after.
        m_rowInHand = findRecordRow(c);
        // The row text is trimmed and cut to 100 characters before DeleteQuestion is appended.
        const QString question = Translate(QStringLiteral("You have selected to delete the record starting with"))
                                 + QStringLiteral(" :|") + GetRowText().trimmed().left(100) + QLatin1Char('|')
                                 + DeleteQuestion();
        m_rowInHand = 0;
        if (ask(QStringLiteral("Delete Record"), question, Icon::Exclamation, Button::Yes | Button::No, Button::No)
            != Button::Yes)
            continue;
        if (DeleteRecord() == Level::Done && CommitTransaction() == Level::Done) {
            UpdateQueue(c.id, c.sub, QueueAction::Remove);
            break;
        }
        // What failed was not written; the next record starts from nothing pending.
        m_changes.clear();
        if (m_source)
            m_source->forgetPending();
        m_pendingWrite = WriteCode::None;
    }
    // If no delete was committed, the transaction is still active and is dropped here. After a
    // success, CommitTransaction has already cleared it.
    if (TRANSACTIONACTIVE)
        RollbackTransaction();
    EndEdit();
    if (m_view) {
        m_view->setFocus();
        // The old selection start is clamped to the remaining rows. For example, a start of 12
        // with 10 rows left selects row 10, and an empty list selects nothing.
        if (SELECTIONSTART > 0) {
            SELECTIONSTART = std::min(SELECTIONSTART, rowCount());
            if (SELECTIONSTART > 0)
                SelectRow(SELECTIONSTART);
        }
    }
    TakeNewSelection(0);
    // Done is returned even when the user declined every record.
    return Level::Done;
}

bool EditListClass::MayDelete()
{
    // By default every fetched record may be deleted.
    return true;
}

QString EditListClass::DeleteQuestion()
{
    return Translate(QStringLiteral("Are you sure you want to delete this record?"));
}

Level EditListClass::DeleteRecord()
{
    if (!m_source)
        return Level::Failed;
    // Setting the code first tells writePending to call AfterWrite(Delete) and to skip the
    // read-back. A refused remove clears it, so no follow-up runs.
    m_pendingWrite = WriteCode::Delete;
    // remove records the deletion in m_changes. Nothing reaches the data file until
    // CommitTransaction applies them.
    if (const Status s = m_source->remove(m_changes, m_record); !s) {
        m_pendingWrite = WriteCode::None;
        return Level::Failed;
    }
    return Level::Done;
}

// --- in-place editing -----------------------------------------------------------------

Level EditListClass::SaveEdit()
{
    if (!EDITING || !m_saveButton)
        return Level::Failed;
    // The editors' values are copied into m_record before validation and comparison.
    takeEditFields();
    // Any non-Done validation result is passed back as it is, and the edit stays open.
    if (const Level v = ValidateEdit(); v != Level::Done)
        return v;
    const Mode mode = VIEWMODE;
    if (mode != Mode::Insert && mode != Mode::Change)
        return Level::Failed;
    // An unchanged record is treated as a cancel. Failed is returned even though the edit has
    // ended.
    if (mode == Mode::Change && IsRecordUnchanged()) {
        CancelEdit();
        return Level::Failed;
    }
    // Only a signed-off station is refused here, with a message naming the lost insert or change.
    if (refusedSignedOff(*this, mode == Mode::Insert ? WriteCode::Insert : WriteCode::Change))
        return Level::Failed;
    // A refused write leaves the edit open and its changes pending: the user
    // may correct and save again, or cancel.
    if (WriteRecord() != Level::Done || CommitTransaction() != Level::Done)
        return Level::Failed;
    // After the commit, keyValue holds the stored number, including one just given to a new
    // record.
    UpdateQueue(keyValue(), 0, mode == Mode::Insert ? QueueAction::Add : QueueAction::Refresh);
    // The key is captured before RestoreBuffer replaces m_record with the buffer kept at the
    // edit's start.
    const int32_t saved = keyValue();
    RestoreBuffer();
    EndEdit();
    // The saved record is looked up by key with sub 0 so it becomes the selected row.
    const int row = findRecordRow({saved, 0, false, true});
    TakeNewSelection(row);
    return Level::Done;
}

Level EditListClass::CancelEdit()
{
    if (!EDITING || !m_cancelButton)
        return Level::Failed;
    takeEditFields();
    if (!IsRecordUnchanged()) {
        // All four conditions must hold: a remembered NotFound refusal, a source, a refused copy,
        // and a record still equal to that copy.
        if (!m_notSaved.isOk() && m_source && !m_notSavedAs.isNull()
            && m_source->unchanged(m_record.get(), m_notSavedAs.get())) {
            // Saving it as it is would meet the same refusal: what Cancel
            // drops is said, and No keeps the edit open.
            if (ask(QStringLiteral("Record Not Saved"),
                    m_notSaved.message
                        + QStringLiteral("|This record cannot be saved as it is. Do you want to discard your changes?"),
                    Icon::Exclamation, Button::Yes | Button::No, Button::No)
                != Button::Yes)
                return Level::Failed;
        } else {
            // Yes saves, No discards, and Cancel or any other answer keeps the edit open.
            const int answer = ask(QStringLiteral("Record Changed"),
                                   QStringLiteral("This record has changed.|Do you want to save the record"),
                                   Icon::Exclamation, Button::Yes | Button::No | Button::Cancel, Button::Cancel);
            if (answer == Button::Yes)
                return SaveEdit();
            if (answer != Button::No)
                return Level::Failed;
        }
    }
    // A new record's number is only taken when it is saved, so nothing is given back.
    RestoreBuffer();
    // Only the pending changes are dropped. Nothing was written, because writes happen only in
    // writePending.
    RollbackTransaction();
    EndEdit();
    return Level::Done;
}

Level EditListClass::SaveBuffer()
{
    // The record at the edit's start becomes the baseline for IsRecordUnchanged and for
    // RestoreBuffer.
    CURRENTBUFFER = m_record;
    return Level::Done;
}

Level EditListClass::RestoreBuffer()
{
    // A second restore leaves m_record alone once the buffer is empty. Clearing the buffer makes
    // IsRecordUnchanged report a change until the next SaveBuffer.
    if (!CURRENTBUFFER.isNull()) {
        m_record = CURRENTBUFFER;
        CURRENTBUFFER = RecordBuffer();
    }
    return Level::Done;
}

bool EditListClass::IsRecordUnchanged()
{
    // A missing side counts as changed, so CancelEdit asks rather than discarding silently.
    if (!m_source || CURRENTBUFFER.isNull() || m_record.isNull())
        return false;
    return m_source->unchanged(m_record.get(), CURRENTBUFFER.get());
}

Level EditListClass::WriteRecord()
{
    if (!m_source)
        return Level::Failed;
    // VIEWMODE alone decides whether the source writes a new record or replaces one.
    const bool insert = VIEWMODE == Mode::Insert;
    m_pendingWrite = insert ? WriteCode::Insert : WriteCode::Change;
    // A refusal is reported at once and noted for CancelEdit. The edit and the other pending
    // changes are kept.
    if (const Status s = m_source->write(m_changes, m_record, insert); !s) {
        m_pendingWrite = WriteCode::None;
        report(s, GetTitle());
        noteNotSaved(s);
        return Level::Failed;
    }
    return Level::Done;
}

Level EditListClass::PrimeRecord(bool duplicate)
{
    if (!m_source)
        return Level::Failed;
    // The prime result is not checked. With a source present the method always returns Done.
    m_source->prime(m_record, duplicate);
    return Level::Done;
}

Level EditListClass::ValidateEdit()
{
    // The default accepts every edit.
    return Level::Done;
}

Level EditListClass::ModeChanged(Mode)
{
    return Level::Done;
}

Level EditListClass::AfterWrite(WriteCode)
{
    return Level::Done;
}

Level EditListClass::CallEditProcedure(Request)
{
    // The default reports success without doing anything, so Insert and Change commit straight
    // away.
    return Level::Done;
}

Level EditListClass::StartEdit()
{
    // The busy hold comes first, and EDITING is set last, once every control has been switched
    // over.
    holdBusy(true);
    if (m_view)
        m_view->setEnabled(false);
    if (m_editGroup && !DONTDISABLEGROUPCONTROL)
        m_editGroup->setEnabled(true);
    enableButton(m_insertButton, false);
    enableButton(m_changeButton, false);
    enableButton(m_deleteButton, false);
    // Each edit menu item is looked up by its index, and empty slots are skipped.
    for (EditMenuItem i : {InsertItem, DuplicateItem, ChangeItem, DeleteItem})
        if (QAction* a = EDITMENUITEMS[std::size_t(i)])
            a->setEnabled(false);
    enableButton(m_saveButton, true);
    enableButton(m_cancelButton, true);
    EDITING = true;
    return Level::Done;
}

Level EditListClass::EndEdit()
{
    holdBusy(false);
    // ALLOWEDITING is set back to true here, and ModeChanged is told of the return to View.
    VIEWMODE = Mode::View;
    ModeChanged(Mode::View);
    ALLOWEDITING = true;
    EDITING = false;
    if (m_view)
        m_view->setEnabled(true);
    if (m_editGroup && !DONTDISABLEGROUPCONTROL)
        m_editGroup->setEnabled(false);
    // Buttons and menu items follow the current rights. The items stay visible even when disabled,
    // unlike in SetButtonStates.
    enableButton(m_insertButton, CheckAccess(Right::Create));
    enableItem(EDITMENUITEMS[InsertItem], CheckAccess(Right::Create), true);
    enableButton(m_changeButton, CheckAccess(Right::Edit));
    enableItem(EDITMENUITEMS[ChangeItem], CheckAccess(Right::Edit), true);
    enableButton(m_deleteButton, CheckAccess(Right::Delete));
    enableItem(EDITMENUITEMS[DeleteItem], CheckAccess(Right::Delete), true);
    enableButton(m_saveButton, false);
    enableButton(m_cancelButton, false);
    TakeNewSelection(0);
    return Level::Done;
}

Level EditListClass::SetInitialMode()
{
    // Modes 0 and 1 open in view, and modes 2 to 4 open editing without beginning a transaction or
    // changing VIEWMODE.
    switch (INITIALMODE) {
    case 0:
    case 1: return EndEdit();
    case 2:
    case 3:
    case 4: return StartEdit();
    default: showMessage(GetTitle(), QStringLiteral("Unknown initial mode")); return Level::Failed;
    }
}

// --- the list's transaction ---------------------------------------------------------------------

Level EditListClass::BeginTransaction()
{
    // Pending state is cleared even when USETRANSACTION is off, so each edit starts from nothing
    // queued.
    m_changes.clear();
    if (m_source)
        m_source->forgetPending();
    m_pendingWrite = WriteCode::None;
    m_startRefused = Status::ok();
    m_notSaved = Status::ok();
    m_notSavedAs = RecordBuffer();
    if (!USETRANSACTION)
        return Level::Done;
    // When the file won't take writes, TRANSACTIONACTIVE is cleared and m_startRefused keeps the
    // reason for reportCannotStart.
    if (Logout() != Level::Done) {
        TRANSACTIONACTIVE = false;
        return Level::Failed;
    }
    TRANSACTIONACTIVE = true;
    return Level::Done;
}

// Nothing is held while the user works: this only makes sure the data file
// takes writes now, waiting the connection's bounded time for another
// writer. The changes are written later, in CommitTransaction.
Level EditListClass::Logout()
{
    // The probe's status is kept whether or not it succeeds.
    WriteTransaction probe(context());
    m_startRefused = probe.status();
    return probe ? Level::Done : Level::Failed;
}

Level EditListClass::CommitTransaction()
{
    // With transactions in use, a commit needs an active one. Without them, every call goes on to
    // writePending.
    if (USETRANSACTION && !TRANSACTIONACTIVE) {
        showMessage(QStringLiteral("Complete Transaction"), QStringLiteral("No Transaction active"));
        return Level::Failed;
    }
    if (writePending() != Level::Done)
        return Level::Failed;
    // EDITING is cleared here as well as in EndEdit, because Insert and Change commit without
    // calling EndEdit.
    TRANSACTIONACTIVE = false;
    EDITING = false;
    return Level::Done;
}

// Writes the pending changes and AfterWrite's follow-up writes in one short
// transaction. On any failure nothing is written, the pending changes stay
// as they were and the record in the buffers is put back as the user left it.
Level EditListClass::writePending()
{
    const WriteCode code = m_pendingWrite;
    // With nothing queued, no data transaction is opened, but AfterWrite still runs for any
    // pending insert, change or delete.
    if (m_changes.isEmpty()) {
        if (code != WriteCode::None && AfterWrite(code) != Level::Done)
            return Level::Failed;
        m_pendingWrite = WriteCode::None;
        if (m_source)
            m_source->forgetPending();
        return Level::Done;
    }
    WriteTransaction tx(context());
    if (!tx) {
        // Another station may have deleted the user the list works for.
        reportNotWritten(code, tx.status());
        return Level::Failed;
    }
    // A refused apply leaves m_changes and m_record as they were, so a retry replays the same
    // changes.
    if (const Status s = m_changes.apply(tx); !s) {
        report(s, GetTitle());
        noteNotSaved(s);
        return Level::Failed;
    }
    // AfterWrite sees the record as stored, with the number it was given.
    const RecordBuffer asEdited = m_record;
    // A deleted record has nothing to read back.
    if (m_source && code != WriteCode::Delete)
        m_source->readBack(m_changes, m_record);
    if (code != WriteCode::None && AfterWrite(code) != Level::Done) {
        m_record = asEdited;
        return Level::Failed;
    }
    // A failed commit restores the edited record and keeps m_changes for another attempt.
    if (const Status s = tx.commit(); !s) {
        m_record = asEdited;
        report(s, GetTitle());
        return Level::Failed;
    }
    // Only a full commit clears the queue and the pending code.
    m_changes.clear();
    if (m_source)
        m_source->forgetPending();
    m_pendingWrite = WriteCode::None;
    return Level::Done;
}

Level EditListClass::RollbackTransaction()
{
    m_changes.clear();
    if (m_source)
        m_source->forgetPending();
    m_pendingWrite = WriteCode::None;
    // TRANSACTIONACTIVE is cleared even if no transaction had begun, so a following Commit with
    // USETRANSACTION set is refused.
    TRANSACTIONACTIVE = false;
    return Level::Done;
}

// --- buttons and items ---------------------------------------------------------------------------

void EditListClass::enableButton(QAbstractButton* b, bool on)
{
    if (b)
        b->setEnabled(on);
}

void EditListClass::enableItem(QAction* a, bool on, bool shown)
{
    // A missing action is skipped, so callers can pass empty menu slots.
    if (!a)
        return;
    a->setEnabled(on);
    a->setVisible(shown);
}

void EditListClass::SetButtonStates()
{
    const bool create = CheckAccess(Right::Create);
    enableButton(m_insertButton, create);
    // Items for missing rights are hidden as well as disabled. Duplicate also needs CanDuplicate.
    enableItem(EDITMENUITEMS[InsertItem], create, create);
    enableItem(EDITMENUITEMS[DuplicateItem], create && CanDuplicate(), create);
    const bool edit = CheckAccess(Right::Edit);
    enableButton(m_changeButton, edit);
    enableItem(EDITMENUITEMS[ChangeItem], edit, edit);
    const bool remove = CheckAccess(Right::Delete);
    enableButton(m_deleteButton, remove);
    enableItem(EDITMENUITEMS[DeleteItem], remove, remove);
}

void EditListClass::DisableRecordButtons()
{
    // The change and delete controls are disabled and their items hidden. Insert is left as it is,
    // and Duplicate follows CanDuplicate alone.
    enableButton(m_changeButton, false);
    enableItem(EDITMENUITEMS[ChangeItem], false, false);
    enableButton(m_deleteButton, false);
    enableItem(EDITMENUITEMS[DeleteItem], false, false);
    const bool duplicate = CanDuplicate();
    enableItem(EDITMENUITEMS[DuplicateItem], duplicate, duplicate);
}

} // namespace zarn
