/*
 * Implements the Configure File form for one data-file history entry. A head row holds the file
 * name and description, one tab holds the folders and another the synchronisation options with the
 * account fields. Init() fills the controls from the entry, or from a freshly primed record for
 * Insert, and edited() reads them back into a copy. takeSave() validates and asks its questions,
 * leaving its decision in m_clearLinks for collectChanges(). collectChanges() writes the entry,
 * stores typed passwords, clears store links and updates the running session when the entry is the
 * open file's. takeDelete() removes the entry at once and sets m_deleted, so collectChanges() then
 * writes nothing.
 */
#include "frame/UpdateFileHistory.h"

#include <climits>

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "dictionary/ThreadContext.h"
#include "frame/RecentDataFiles.h"
#include "frame/StoreAccountFields.h"
#include "framework/net/StoreAccount.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/IconTable.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Number of the confirmation GlobalErrors() raises before an entry is deleted; only a Yes answer
// lets the delete go ahead.
constexpr int kConfirmDelete = 11;

// The button shows only an icon, so its name goes into the tooltip and the accessible name.
QPushButton* folderButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setIcon(iconFor(QStringLiteral("~folder.ico")));
    b->setToolTip(name);
    b->setAccessibleName(name);
    return b;
}

// A row of `field` and its button, whose caption's mnemonic reaches the field.
void addRowWithButton(QFormLayout* form, const QString& caption, QLineEdit* field, QPushButton* button)
{
    // The label takes the field's parent, so it lives on the same tab page as the field.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(button);
    form->addRow(label, row);
}

} // namespace

// m_record is the form's own copy, so edits never reach the caller's entry. m_tab is read only in
// Init().
UpdateFileHistory::UpdateFileHistory(ThreadContext& ctx, const FileHistory& record, int tab, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateFileHistory"), ctx, parent), m_record(record), m_tab(tab)
{
    setWindowTitle(QStringLiteral("Configure File"));
    setHelpTopic(QStringLiteral("outlooksynchronisation"));

    auto* layout = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    m_fileName = new QLineEdit(this);
    m_fileName->setMaxLength(255);
    m_selectFile = folderButton(this, QStringLiteral("Select the data file"));
    addRowWithButton(head, QStringLiteral("&File Name"), m_fileName, m_selectFile);
    m_description = new QLineEdit(this);
    m_description->setMaxLength(40);
    head->addRow(QStringLiteral("&Description"), m_description);
    layout->addLayout(head);

    m_tabs = new QTabWidget(this);
    auto* folders = new QWidget(m_tabs);
    auto* folderForm = new QFormLayout(folders);
    m_templates = new QLineEdit(folders);
    m_templates->setMaxLength(255);
    // Index 0 serves the template folder and index 1 the documents folder, matching
    // selectFolderButton(i).
    m_selectFolder[0] = folderButton(folders, QStringLiteral("Select the Template Folder"));
    addRowWithButton(folderForm, QStringLiteral("&Template Folder"), m_templates, m_selectFolder[0]);
    m_documents = new QLineEdit(folders);
    m_documents->setMaxLength(255);
    m_selectFolder[1] = folderButton(folders, QStringLiteral("Select the Documents Folder"));
    addRowWithButton(folderForm, QStringLiteral("D&ocuments Folder"), m_documents, m_selectFolder[1]);
    m_tabs->addTab(folders, QStringLiteral("Folders"));

    auto* sync = new QWidget(m_tabs);
    auto* syncLayout = new QVBoxLayout(sync);
    // The order of the boxes fixes the index used by Init() and edited(): 0 appointments, 1
    // contacts, 2 tasks, 3 matters.
    const char* boxes[] = {"Synchronise Appointments", "Synchronise Contacts", "Synchronise Tasks",
                           "Synchronise Matters"};
    for (int i = 0; i < 4; ++i) {
        m_sync[i] = new QCheckBox(QString::fromLatin1(boxes[i]), sync);
        syncLayout->addWidget(m_sync[i]);
    }
    auto* often = new QHBoxLayout;
    m_howOften = new QSpinBox(sync);
    // Any non-negative count of minutes is accepted; 0 stands for manual synchronisation, as the
    // label below says.
    m_howOften->setRange(0, INT_MAX);
    auto* oftenLabel = new QLabel(QStringLiteral("Synchronise &How Often"), sync);
    oftenLabel->setBuddy(m_howOften);
    often->addWidget(oftenLabel);
    often->addWidget(m_howOften);
    often->addWidget(new QLabel(QStringLiteral("minutes"), sync));
    often->addStretch();
    syncLayout->addLayout(often);
    syncLayout->addWidget(new QLabel(QStringLiteral("0 minutes means - synchronise manually"), sync));
    syncLayout->addWidget(
        new QLabel(QStringLiteral("Note: Only one Outlook calendar can be synchronised with Zarn."), sync));

    m_account = new StoreAccountFields(sync);
    syncLayout->addWidget(m_account);
    syncLayout->addStretch();
    m_tabs->addTab(sync, QStringLiteral("Outlook Synchronisation"));
    layout->addWidget(m_tabs);

    auto* buttons = new QHBoxLayout;
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_save->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_selectFile, &QPushButton::clicked, this, &UpdateFileHistory::selectFile);
    connect(m_selectFolder[0], &QPushButton::clicked, this,
            [this] { selectFolder(m_templates, QStringLiteral("Select the Template Folder")); });
    connect(m_selectFolder[1], &QPushButton::clicked, this,
            [this] { selectFolder(m_documents, QStringLiteral("Select the Documents Folder")); });
    connect(m_save, &QPushButton::clicked, this, &UpdateFileHistory::takeSave);
    connect(m_delete, &QPushButton::clicked, this, &UpdateFileHistory::takeDelete);
    setCancelButton(m_cancel);
}

// Any result from the base Init() other than Done is reported as Failed, and the controls are then
// left unfilled.
Level UpdateFileHistory::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // For Insert the record passed to the constructor is replaced by the file manager's primed
    // record. The constructor's record therefore matters only for the other requests.
    if (request() == Request::Insert)
        m_record = context().file<FileHistory>().prime();
    m_fileName->setText(m_record.FILENAME);
    m_description->setText(m_record.DESCRIPTION);
    m_templates->setText(m_record.TEMPLATEFOLDER);
    m_documents->setText(m_record.DOCUMENTSFOLDER);
    const uint8_t flags[] = {m_record.SYNCAPPOINTMENTS, m_record.SYNCCONTACTS, m_record.SYNCTASKS,
                             m_record.SYNCMATTERS};
    for (int i = 0; i < 4; ++i)
        m_sync[i]->setChecked(flags[i] != 0);
    m_howOften->setValue(m_record.HOWOFTENMINUTES);
    m_account->show(m_record);
    // The caller's tab number counts from 1: 2 selects the synchronisation page (index 1), and any
    // other value, 1 included, selects Folders.
    m_tabs->setCurrentIndex(m_tab == 2 ? 1 : 0);
    // Delete is offered only for Change and Delete requests, where an entry already exists.
    m_delete->setEnabled(request() == Request::Change || request() == Request::Delete);
    return Level::Done;
}

FileHistory UpdateFileHistory::edited() const
{
    // Starting from m_record keeps the fields that have no control, such as FILEID, at their
    // stored values.
    FileHistory r = m_record;
    r.FILENAME = m_fileName->text();
    r.DESCRIPTION = m_description->text();
    r.TEMPLATEFOLDER = m_templates->text();
    r.DOCUMENTSFOLDER = m_documents->text();
    r.SYNCAPPOINTMENTS = m_sync[0]->isChecked() ? 1 : 0;
    r.SYNCCONTACTS = m_sync[1]->isChecked() ? 1 : 0;
    r.SYNCTASKS = m_sync[2]->isChecked() ? 1 : 0;
    r.SYNCMATTERS = m_sync[3]->isChecked() ? 1 : 0;
    r.HOWOFTENMINUTES = m_howOften->value();
    m_account->take(r);
    return r;
}

void UpdateFileHistory::takeSave()
{
    // In View nothing is checked or asked, and the form simply completes.
    if (request() != Request::View) {
        const FileHistory r = edited();
        // The second argument is 0 for Insert and the entry's own FILEID otherwise. A Duplicate
        // code is shown as information, any other failure as a warning, and focus returns to the
        // file name.
        if (Status s = CheckFileNotInHistory(context(), r.FILENAME, request() == Request::Insert ? 0 : m_record.FILEID);
            !s) {
            showMessage(s.title, s.message, s.code == Status::Code::Duplicate ? Icon::Information : Icon::Exclamation);
            m_fileName->setFocus();
            return;
        }
        // The warning is asked when any of the four kinds is to be synchronised. Any answer but
        // Yes keeps the form open with nothing written.
        if (r.SYNCAPPOINTMENTS || r.SYNCCONTACTS || r.SYNCTASKS || r.SYNCMATTERS) {
            const int answer =
                ask(QStringLiteral("Syncronise with Outlook"),
                    QStringLiteral(
                        "You have selected to synchronise with Outlook.||Make sure that you are the only one who has "
                        "selected this option for this data file.||eg. If you are the barrister you can have this "
                        "set on but not your secretary as Zarn|can only be synchronised with one Calendar etc for "
                        "each Zarn data file.||Is this correct"),
                    Icon::Question, Button::Yes | Button::No, Button::No);
            if (answer != Button::Yes)
                return;
        }
        // Records linked to items of another server would look for them on the new one.
        m_clearLinks = false;
        // Only a Change compares the server with the stored one. Declining the question keeps the
        // form open, and m_clearLinks stays false from the reset above.
        if (request() == Request::Change && m_account->otherCalendar(m_record)) {
            if (!confirmOtherCalendar())
                return;
            m_clearLinks = true;
        }
    }
    TakeCompleted();
}

Status UpdateFileHistory::collectChanges(ChangeSet&)
{
    // After a delete the entry is already gone, so nothing more is written here.
    if (m_deleted)
        return Status::ok();
    // The history is a side file of its own, outside the data file's
    // transactions: its file manager writes the entry in one statement.
    auto& fm = context().file<FileHistory>();
    FileHistory r = edited();
    // A Change updates from the entry as loaded, m_record, to the edited copy.
    Status s = request() == Request::Insert ? fm.insert(r) : fm.update(m_record, r);
    if (!s)
        return s;
    // m_record becomes the written entry, so a later write starts from what is now stored.
    m_record = r;
    // The passwords go to the secrets file only when typed.
    if (!m_account->storePasswords(r.FILENAME))
        return Status::fail(Status::Code::IoError, QStringLiteral("Configure File"),
                            QStringLiteral("The password could not be stored in %1.").arg(paths::secretsFile()));
    // Links are cleared in the file the entry names. The running context is used when that is the
    // open file, and a new context on the file when it lies elsewhere. Nothing is cleared when no
    // file exists at that name.
    if (m_clearLinks) {
        if (context().dataFile() == r.FILENAME) {
            if (Status c = clearStoreLinks(context()); !c)
                return c;
        } else if (QFileInfo::exists(r.FILENAME)) {
            ThreadContext other(r.FILENAME);
            if (Status c = clearStoreLinks(other); !c)
                return c;
        }
        // Cleared once the links are done, so a repeated collectChanges() does not clear them
        // again.
        m_clearLinks = false;
    }
    // Only the open file's entry speaks for the running program.
    PracticeSession session = practiceSession();
    if (session.DataFileOpened && session.DataFileName == r.FILENAME) {
        // The session takes the four flags and the interval in the entry's order.
        session.SyncOptions = {r.SYNCAPPOINTMENTS, r.SYNCCONTACTS, r.SYNCTASKS, r.SYNCMATTERS, r.HOWOFTENMINUTES};
        setPracticeSession(std::move(session));
    }
    return Status::ok();
}

// The entry is removed at once, before the form completes. A failure shows the error and keeps the
// form open. On success m_deleted makes collectChanges() write nothing.
void UpdateFileHistory::takeDelete()
{
    if (GlobalErrors().Throw(kConfirmDelete) != Button::Yes)
        return;
    if (Status s = context().file<FileHistory>().remove(m_record); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return;
    }
    m_deleted = true;
    TakeCompleted();
}

void UpdateFileHistory::selectFile()
{
    // The dialog starts at the name typed so far. Cancelling leaves the field as it was.
    const QString chosen = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                                .title = QStringLiteral("Select the data file"),
                                                .path = m_fileName->text(),
                                                .filter = QStringLiteral("Zarn Files (*.ZRN *.zrn)")});
    if (!chosen.isEmpty())
        m_fileName->setText(chosen);
}

void UpdateFileHistory::selectFolder(QLineEdit* field, const QString& title)
{
    // The field's stored text goes through paths::fromStored before it serves as the dialog's
    // starting place.
    const QString chosen = prompt().chooseFile(
        {.kind = FileChoice::Kind::Folder, .title = title, .path = paths::fromStored(field->text()), .filter = {}});
    if (!chosen.isEmpty())
        field->setText(chosen);
}

} // namespace zarn
