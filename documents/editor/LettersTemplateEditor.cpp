/*
 * Runs a template editor window that drives a word processor through an automation control and
 * lists catalogue fields to insert into the open template as tokens. Init picks the file and
 * prepares an ExplainingGenerator; RefreshLayout defers startWordProcessor by a timer, which
 * reserves a new file if asked, opens the template, works out read-only state and stale locks, and
 * swaps the waiting label for the field list. Every save goes through saveTemplate, which keeps
 * m_saveFailed, m_taken, m_hold and m_officeLost so that closeDocument and explainTemplate can
 * tell a lost office from a template taken by another editor. Buttons switch between insertion
 * mode, where tokens are sent as text, and field mode, where RunLetterUpdateField edits the
 * catalogue and reload rebuilds the grouped list.
 */
#include "documents/editor/LettersTemplateEditor.h"

#include <algorithm>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "documents/editor/FieldForms.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

using automation::Value;

// Identifier handed to automation::Object::create for the editor's own control; the explanation
// generator makes its control from its own CREATE_WORD instead.
const QString kWordProgId = QStringLiteral("ZarnOffice50.ZarnWord");

// The editor explains a template without any matter: no context is loaded,
// the tokens only get their descriptions.
class ExplainingGenerator final : public DocumentGeneratorClass {
public:
    using DocumentGeneratorClass::DocumentGeneratorClass;
    // Reporting Done lets the generator's run carry on as if a context had been found.
    Level LocateContext() override { return Level::Done; }

protected:
    // Nor is a repeated row repeated: its token says what it would repeat.
    Level SetMulti(const QString&, const QString&) override { return Level::Done; }
    // Both multi hooks report Done, so generation continues past a repeated row instead of
    // stopping there.
    Level ProcessMulti(VarQ&, VarQItem&) override { return Level::Done; }
};

// True only on a platform with a real screen; under offscreen or minimal the word processor window
// is not made visible by startWordProcessor.
bool hasDisplay()
{
    return QGuiApplication::platformName() != u"offscreen" && QGuiApplication::platformName() != u"minimal";
}

// A popup built from "a|b|{c|d}|-|e" texts: submenus in braces, "-" a line;
// the items are numbered from 1 in the order they appear.
void fillMenu(QMenu& menu, const QString& text, int& next, std::vector<std::pair<QAction*, int>>& numbered)
{
    // The back of the stack is the menu that items go into at the current brace depth; the root
    // menu is never popped.
    QList<QMenu*> stack{&menu};
    QString item;
    // flush ends the current item: blank text is dropped and takes no number, "-" becomes a
    // separator, and anything else becomes an action numbered from next.
    const auto flush = [&] {
        const QString t = item.trimmed();
        item.clear();
        if (t.isEmpty())
            return;
        if (t == u"-") {
            stack.back()->addSeparator();
            return;
        }
        numbered.emplace_back(stack.back()->addAction(t), next++);
    };
    // Example: "a|S{b|c}|d" with next at 1 gives a as 1, a submenu titled S holding b as 2 and c
    // as 3, then d as 4; the empty item after the brace takes no number.
    for (QChar c : text) {
        if (c == u'|') {
            flush();
        } else if (c == u'{') {
            // The text before the brace names the submenu.
            const QString title = item.trimmed();
            item.clear();
            QMenu* sub = stack.back()->addMenu(title);
            stack.push_back(sub);
        } else if (c == u'}') {
            flush();
            // An unmatched closing brace leaves the root menu in place instead of popping it.
            if (stack.size() > 1)
                stack.pop_back();
        } else {
            item += c;
        }
    }
    // The last item has no bar after it, so it is flushed here.
    flush();
}

// The reason of a failed save as the control tells it ("Save Doc : The
// folder is not there: /path"), without its label and the file, which the
// editor's own words name.
QString saveFailureReason(QString said, const QString& file)
{
    // 11 is the length of the "Save Doc : " label. Example: "Save Doc : The folder is not there:
    // /path" with file "/path" loses the label, then " /path", then the colon, and becomes "the
    // folder is not there".
    if (said.startsWith(QLatin1String("Save Doc : ")))
        said.remove(0, 11);
    // The file is only cut when it follows a space at the very end.
    if (said.endsWith(u' ' + file))
        said.chop(file.size() + 1);
    if (said.endsWith(u':'))
        said.chop(1);
    // Lowercased because callers wrap the reason in parentheses after "could not be saved".
    if (said.startsWith(QLatin1String("The ")) || said.startsWith(QLatin1String("There ")))
        said[0] = said[0].toLower();
    return said.trimmed();
}

// Shows the popup at a global point and maps the chosen action back to its number; a dismissed
// menu gives 0.
int runMenu(QMenu& menu, const QString& text, const QPoint& at)
{
    // Numbering starts at 1 so that 0 stays free to mean nothing was chosen.
    int next = 1;
    std::vector<std::pair<QAction*, int>> numbered;
    fillMenu(menu, text, next, numbered);
    QAction* chosen = menu.exec(at);
    for (const auto& [action, n] : numbered)
        if (action == chosen)
            return n;
    return 0;
}

} // namespace

// Builds the widgets only; the file is checked and the generator made in Init, and the word
// processor is started later from RefreshLayout.
LettersTemplateEditor::LettersTemplateEditor(QString templateFile, bool create, QWidget* parent)
    : AppWindowManager(QStringLiteral("LettersTemplateEditor"), parent),
      m_file(std::move(templateFile)),
      m_create(create)
{
    setWindowTitle(QStringLiteral("Zarn Template Editor"));
    setHelpTopic(QStringLiteral("templateediting"));
    // The thread id carries the file, so Init sets it again if the user picks another file there.
    setThreadId(QStringLiteral("LettersTemplateEditor"), m_file);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(new QLabel(QStringLiteral("Show what field categories"), this));
    m_category = new QComboBox(this);
    m_category->addItems(fieldCategories());
    // Set before the currentTextChanged connection below, so this does not trigger reload; Init
    // fills the list.
    m_category->setCurrentText(QStringLiteral("Matter"));
    categoryRow->addWidget(m_category, 1);
    left->addLayout(categoryRow);

    // Shown until startWordProcessor has opened the template, then swapped for m_list.
    m_waiting = new QLabel(QStringLiteral("Please wait while the template\ntemplate is opened\nin Word"), this);
    m_waiting->setAlignment(Qt::AlignCenter);
    left->addWidget(m_waiting, 1);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Name")});
    m_list->setColumnWidth(0, fontMetrics().averageCharWidth() * 40);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    m_list->hide();
    left->addWidget(m_list, 1);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    // Each button goes into the column and into one of two groups, which setInsertionMode shows
    // and hides as whole sets.
    const auto add = [&](const char* caption, std::vector<QPushButton*>& group) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        buttons->addWidget(b);
        group.push_back(b);
        return b;
    };
    QPushButton* insert = add("Insert Field", m_insertButtons);
    QPushButton* formatted = add("Insert with Formatting", m_insertButtons);
    QPushButton* multi = add("Insert Multi Field", m_insertButtons);
    QPushButton* empty = add("Remove line if field is empty", m_insertButtons);
    QPushButton* notEmpty = add("Remove line if field not empty", m_insertButtons);
    QPushButton* address = add("Insert Address", m_insertButtons);
    QPushButton* fields = add("Edit Fields", m_insertButtons);
    QPushButton* explain = add("Explain Template", m_insertButtons);
    QPushButton* newField = add("New Field", m_fieldButtons);
    QPushButton* changeField = add("Edit Field", m_fieldButtons);
    QPushButton* deleteField = add("Delete Field", m_fieldButtons);
    QPushButton* back = add("Edit Template", m_fieldButtons);
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // The window starts with the field-maintenance group hidden and only the insertion buttons
    // showing.
    for (QPushButton* b : m_fieldButtons)
        b->hide();
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 40);

    connect(insert, &QPushButton::clicked, this, [this] { insertToken(TokenKind::Insert); });
    connect(formatted, &QPushButton::clicked, this, &LettersTemplateEditor::insertWithFormatting);
    // The button is captured so that its menu can drop down below it.
    connect(multi, &QPushButton::clicked, this, [this, multi] { showMultiMenu(multi); });
    connect(empty, &QPushButton::clicked, this, [this] { insertToken(TokenKind::RemoveIfEmpty); });
    connect(notEmpty, &QPushButton::clicked, this, [this] { insertToken(TokenKind::RemoveIfNotEmpty); });
    connect(address, &QPushButton::clicked, this, [this, address] { showAddressMenu(address); });
    // Field mode needs mayEditFields; without that right the buttons stay as they are.
    connect(fields, &QPushButton::clicked, this, [this] {
        if (mayEditFields())
            setInsertionMode(false);
    });
    // An empty path means no explanation was made, so nothing is opened.
    connect(explain, &QPushButton::clicked, this, [this] {
        const QString explained = explainTemplate();
        if (!explained.isEmpty())
            process::openWithDesktop(explained);
    });
    connect(newField, &QPushButton::clicked, this, [this] { editField(Request::Insert); });
    connect(changeField, &QPushButton::clicked, this, [this] { editField(Request::Change); });
    connect(deleteField, &QPushButton::clicked, this, [this] { editField(Request::Delete); });
    connect(back, &QPushButton::clicked, this, [this] { setInsertionMode(true); });
    // The whole window goes, frame and all, as every list window's Close does.
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    // Changing the category rebuilds the list from the catalogue, keeping the selected field when
    // it is still shown.
    connect(m_category, &QComboBox::currentTextChanged, this, &LettersTemplateEditor::reload);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &LettersTemplateEditor::showRowMenu);
    // A double-click acts by mode: it inserts a token in insertion mode and opens the Change form
    // in field mode.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_insertion)
            insertToken(TokenKind::Insert);
        else
            editField(Request::Change);
    });
}

// mayKeep is false here, so save failures are only reported and the user cannot keep the document
// open.
LettersTemplateEditor::~LettersTemplateEditor()
{
    (void)closeDocument(false);
}

// Chooses the file when it is missing, prepares the generator in the template's folder and fills
// the list; the word processor is not started here.
Level LettersTemplateEditor::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // A template that is to be created need not exist yet; any other missing path lets the user
    // pick one, and cancelling ends the window with Failed.
    if (!m_create && !QFileInfo(m_file).isFile()) {
        m_file = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                      .title = QStringLiteral("Select Template to edit"),
                                      .path = m_file,
                                      .filter = QStringLiteral("Templates (*.dot)")});
        if (m_file.isEmpty())
            return Level::Failed;
        setThreadId(QStringLiteral("LettersTemplateEditor"), m_file);
    }
    m_generator = std::make_unique<ExplainingGenerator>(context());
    // The generator's base path is the template's folder, ending in a slash.
    m_generator->Prepare(QFileInfo(m_file).absolutePath() + u'/', false, false, 1);
    reload();
    return Level::Done;
}

// The document is closed without questions before the generator and the base window are killed.
void LettersTemplateEditor::Kill()
{
    (void)closeDocument(false);
    if (m_generator)
        m_generator->Kill();
    AppWindowManager::Kill();
}

void LettersTemplateEditor::RefreshLayout()
{
    // Every refresh while no control exists schedules another start; startWordProcessor returns at
    // once once m_word is set.
    AppWindowManager::RefreshLayout();
    // The window shows its waiting text before the word processor starts.
    if (!m_word)
        QTimer::singleShot(200, this, &LettersTemplateEditor::startWordProcessor);
}

// Creates the control, starts its office, makes or opens the template, then shows the list. A
// failed start reports and keeps the waiting text; a failed open closes the window through giveUp.
void LettersTemplateEditor::startWordProcessor()
{
    if (m_word)
        return;
    QString why;
    // why receives the creation failure, which is shown after the message's separator.
    m_word = automation::Object::create(kWordProgId, &why);
    if (!m_word) {
        showMessage(windowTitle(), QStringLiteral("The word processor could not be started.|") + why,
                    Icon::Exclamation);
        return;
    }
    // The editor's office is its own, with a window when there is a display.
    if (const automation::CallResult started = m_word->call(QStringLiteral("Start"), {Value::boolean(true)});
        !started.ok() || started.text() != u"1") {
        // Dropping the control after a failed Start means a later RefreshLayout tries again.
        m_word.reset();
        showMessage(windowTitle(),
                    QStringLiteral("The word processor could not be started.|Make sure LibreOffice Writer is "
                                   "installed, and open the template again."),
                    Icon::Exclamation);
        return;
    }
    // Nothing opened: the editor goes, with its office.
    const auto giveUp = [this] {
        // The office is stopped before the control is dropped, and the frame closes on the next
        // event turn, outside the current call.
        m_word->call(QStringLiteral("StopWord"));
        m_word.reset();
        QTimer::singleShot(0, this, [this] { frameWidget()->close(); });
    };
    // Checked here, when the office is up: another station may have made a
    // template of this name since the name was chosen.
    if (m_create && !reserveNewTemplate()) {
        // If the name is taken, Yes goes on to edit the template that is there; No closes the
        // editor.
        if (!askYesNo(windowTitle(),
                      QStringLiteral("The template ") + QFileInfo(m_file).fileName()
                          + QStringLiteral(" already exists, so a new one was not made.||Do you want to edit the "
                                           "template that is there? No leaves it as it is."),
                      Icon::Question, Button::Yes)) {
            giveUp();
            return;
        }
        // From here on the template is handled as an existing one.
        m_create = false;
    }
    // A new template is made empty in the office and saved to the reserved file before it is
    // opened for editing.
    if (m_create) {
        QString why;
        automation::CallResult created;
        // The call must succeed and also answer "1" for the document to count as made.
        const bool made =
            callWord(QStringLiteral("CreateDoc"), {Value(QString())}, &why, &created) && created.text() == u"1";
        // saveTemplate is only reached when made is true, so a failed create never saves.
        if (!made || !saveTemplate(&why)) {
            // Only the empty file made above goes.
            if (QFileInfo(m_file).size() == 0)
                QFile::remove(m_file);
            // The unsaved document is closed only when CreateDoc actually made one.
            if (made)
                m_word->call(QStringLiteral("CloseDoc"), {Value::integer(0)});
            showMessage(windowTitle(),
                        QStringLiteral("The template ") + m_file + QStringLiteral(" could not be made")
                            + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
                            + QStringLiteral(".|Make sure its folder can be written and try again."),
                        Icon::Exclamation);
            // The window stays open with m_word kept and m_documentOpen still false, so closing it
            // saves nothing.
            return;
        }
        // Opened again from its file, so this editor's office holds the
        // template's lock before anything is typed into it.
        (void)callWord(QStringLiteral("CloseDoc"), {Value::integer(0)}, nullptr);
        if (!openTemplate()) {
            giveUp();
            return;
        }
    } else if (!openTemplate()) {
        giveUp();
        return;
    }
    // From here closeDocument and explainTemplate treat the document as open and may save it.
    m_documentOpen = true;
    // The hold is passed to retakeTemplate after a failed save, and its lock is removed by
    // closeDocument.
    if (!m_readOnly)
        m_hold = holdOf(m_file);
    // The window is made visible only when there is a display.
    if (hasDisplay())
        m_word->call(QStringLiteral("SetVisible"), {Value::boolean(true)});
    m_waiting->hide();
    m_list->show();
    setWindowTitle(QStringLiteral("Template Editor : ") + QFileInfo(m_file).fileName()
                   + (m_readOnly ? QStringLiteral(" (read-only)") : QString()));
    // The read-only state is told once, right after the open.
    if (m_readOnly)
        showMessage(windowTitle(), readOnlyText(), Icon::Information);
}

// Opens m_file in the control and sets m_readOnly; it returns false only when the file is not
// opened, so a read-only open still counts as success.
bool LettersTemplateEditor::openTemplate()
{
    // An empty template nobody holds is one another editor is making: its
    // first save is still to come, and an edit here would be lost to it.
    if (const QFileInfo info(m_file); info.isFile() && info.size() == 0 && !officeLockOf(m_file)) {
        // The template is not opened, and startWordProcessor then closes the editor through
        // giveUp.
        showMessage(windowTitle(),
                    QStringLiteral("The template ") + info.fileName()
                        + QStringLiteral(" is empty: another template editor is making it just now, so it has not "
                                         "been opened here.||Open it again in a moment. If no template editor is "
                                         "making it, delete the empty file and make the template again."),
                    Icon::Information);
        return false;
    }
    QString why;
    automation::CallResult opened;
    // OpenDoc must both succeed and answer "1".
    if (!callWord(QStringLiteral("OpenDoc"), {Value(m_file)}, &why, &opened) || opened.text() != u"1") {
        showMessage(windowTitle(),
                    QStringLiteral("The template ") + m_file + QStringLiteral(" could not be opened")
                        + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
                        + QStringLiteral(".|Make sure it is there and can be read, and open it again."),
                    Icon::Exclamation);
        return false;
    }
    // A template whose state cannot be asked is not saved over.
    automation::CallResult readOnly;
    // A failed call, or any answer other than "0", counts as read-only.
    m_readOnly = !callWord(QStringLiteral("DocReadOnly"), {}, &why, &readOnly) || readOnly.text() != u"0";
    if (!m_readOnly)
        return true;
    // A lock left by an editor's office that has ended holds nobody's work.
    const std::optional<OfficeLock> lock = officeLockOf(m_file);
    // With no lock, or one not marked gone, the read-only open stands and counts as success.
    if (!lock || !lock->gone)
        return true;
    const QString name = QFileInfo(m_file).fileName();
    // No keeps the read-only open, so declining also returns true.
    if (!askYesNo(windowTitle(),
                  QStringLiteral("The template ") + name
                      + QStringLiteral(" is marked as open by a word processor "
                                       "that is no longer running on this computer: "
                                       "it left the lock file \"")
                      + officeLockName(m_file)
                      + QStringLiteral("\" beside the template when it ended.||Do you want to open the template for "
                                       "editing? Yes removes that lock file; No opens the template read-only."),
                  Icon::Question, Button::Yes))
        return true;
    // If the stale lock file cannot be removed, the read-only open is kept.
    if (!removeStaleLock(*lock, &why)) {
        showMessage(windowTitle(),
                    QStringLiteral("The lock file \"") + lock->file + QStringLiteral("\" could not be removed (") + why
                        + QStringLiteral("), so the template stays read-only."),
                    Icon::Exclamation);
        return true;
    }
    (void)callWord(QStringLiteral("CloseDoc"), {Value::integer(0)}, nullptr);
    // The document is closed and opened again so the office sees the file without the lock; the
    // second read-only answer decides.
    if (!callWord(QStringLiteral("OpenDoc"), {Value(m_file)}, &why, &opened) || opened.text() != u"1") {
        showMessage(windowTitle(),
                    QStringLiteral("The template ") + m_file + QStringLiteral(" could not be opened again (") + why
                        + QStringLiteral(").|Open it again."),
                    Icon::Exclamation);
        return false;
    }
    m_readOnly = !callWord(QStringLiteral("DocReadOnly"), {}, &why, &readOnly) || readOnly.text() != u"0";
    return true;
}

// Message for a read-only open: without a lock it blames write access, and with a lock it says
// where the holder is.
QString LettersTemplateEditor::readOnlyText() const
{
    const QString name = QFileInfo(m_file).fileName();
    const std::optional<OfficeLock> lock = officeLockOf(m_file);
    if (!lock)
        return QStringLiteral("The template ") + name
               + QStringLiteral(" cannot be written, so it has been opened read-only: nothing done here is saved to "
                                "it.||To change it, make it writable and open it here again.");
    // An empty host, or one marked as this host, reads as this computer.
    const QString where = lock->host.isEmpty() || lock->thisHost ? QStringLiteral("on this computer")
                                                                 : QStringLiteral("on the computer ") + lock->host;
    return QStringLiteral("The template ") + name
           + QStringLiteral(" is open in another template editor or word "
                            "processor ")
           + where
           + QStringLiteral(", so it has been opened read-only: nothing done here is saved to it.||To change it, "
                            "close it there and open it here again. If no word processor has it open, delete its "
                            "lock file \"")
           + officeLockName(m_file) + QStringLiteral("\" in the template's folder and open it here again.");
}

// Opens with NewOnly, so the call fails rather than truncating an existing template. The file
// closes at scope end and is left empty, which openTemplate and startWordProcessor's cleanup
// recognise by its size of 0.
bool LettersTemplateEditor::reserveNewTemplate()
{
    // Made new or not at all, so a template that is there is never emptied.
    QFile file(m_file);
    QString why;
    if (!openUserFile(file, QIODevice::WriteOnly | QIODevice::NewOnly, &why))
        return !QFileInfo::exists(m_file); // another failure is told when the save fails
    return true;
}

bool LettersTemplateEditor::callWord(const QString& member, const QList<Value>& args, QString* why,
                                     automation::CallResult* answer)
{
    // The control reports a member's failure to the message handler and still
    // answers; what it reported is the failure, told by the editor's words.
    QString said;
    // Only the first reported message is kept, and the previous handler is put back right after
    // the call.
    auto previous = automation::exchangeMessageHandler([&said](const QString& text) {
        if (said.isEmpty())
            said = text;
    });
    automation::CallResult r = m_word->call(member, args);
    automation::exchangeMessageHandler(std::move(previous));
    // A reported message counts as a failure even when the call result itself is ok.
    const bool failed = !said.isEmpty() || !r.ok();
    if (failed && why)
        *why = (!said.isEmpty() ? said : !r.errorText.isEmpty() ? r.errorText : member).trimmed();
    // answer receives the result even on failure; callers also check its text.
    if (answer)
        *answer = std::move(r);
    return !failed;
}

// Saves to m_file and updates the state that closeDocument and explainTemplate read: m_saveFailed,
// m_taken, m_officeLost and m_hold.
bool LettersTemplateEditor::saveTemplate(QString* why)
{
    // Once the state is Changed, every later save is refused, so what the other writer saved is
    // not overwritten.
    if (m_taken == Retake::Changed) {
        if (why)
            *why = QStringLiteral("another word processor has saved the template");
        return false;
    }
    // After a failed save the template is taken back through retakeTemplate before saving again;
    // any outcome other than Held stops the save.
    if (m_saveFailed && m_documentOpen) {
        m_taken = retakeTemplate(m_file, m_hold, why);
        if (m_taken != Retake::Held) {
            if (m_taken == Retake::Failed)
                m_taken = Retake::Held; // told as the failed save it is
            return false;
        }
    }
    if (callWord(QStringLiteral("SaveDoc"), {Value(m_file)}, why)) {
        m_saveFailed = false;
        // The hold is refreshed so that the next retake compares against this save.
        m_hold = holdOf(m_file);
        return true;
    }
    m_saveFailed = true;
    // Only the reason is kept, since the callers' messages already name the file.
    if (why)
        *why = saveFailureReason(*why, m_file);
    // A save that ended the office (it did not finish in time), or an office
    // that had died: what was typed since the last save went with it.
    m_officeLost = m_word->call(QStringLiteral("OfficeRunning")).text() == u"0";
    return false;
}

QString LettersTemplateEditor::lostText() const
{
    return QStringLiteral("The word processor has stopped, so the changes made since the template was last saved are "
                          "lost; the template is as it was saved last.");
}

// Changed gets its own text; any other taken state says where the lock's holder is, and reads as
// this computer when there is no lock.
QString LettersTemplateEditor::takenText() const
{
    const QString name = QFileInfo(m_file).fileName();
    if (m_taken == Retake::Changed)
        return QStringLiteral("The template ") + name
               + QStringLiteral(" was saved by another template editor or word processor after a save here failed, "
                                "so your changes have not been saved over it: what was saved there is kept.");
    const std::optional<OfficeLock> lock = officeLockOf(m_file);
    const QString where = !lock || lock->host.isEmpty() || lock->thisHost
                              ? QStringLiteral("on this computer")
                              : QStringLiteral("on the computer ") + lock->host;
    return QStringLiteral("The template ") + name
           + QStringLiteral(" was opened in another template editor or word processor ") + where
           + QStringLiteral(" after a save here failed, so your changes have not been saved over it.");
}

// Resets every save and open flag, drops the dead control and runs startWordProcessor again; with
// m_create cleared the file is opened as an existing template.
void LettersTemplateEditor::reopenAfterLostOffice()
{
    m_saveFailed = false;
    m_taken = Retake::Held;
    m_documentOpen = false;
    m_readOnly = false;
    m_create = false;
    m_officeLost = false;
    // StopWord is still sent to the control before it is dropped.
    m_word->call(QStringLiteral("StopWord"));
    m_word.reset();
    m_list->hide();
    m_waiting->show();
    startWordProcessor();
}

// Returns true when the editor may close: a writable document is saved, the document is closed,
// the office stopped and any held lock removed. It returns false while a call is running or when
// the user chooses Cancel; with mayKeep false every question becomes a plain message.
bool LettersTemplateEditor::closeDocument(bool mayKeep)
{
    if (!m_word)
        return true;
    // A save under way is not closed under (the program runs events while
    // it waits); the close can be asked for again once it is over.
    if (m_word->calling())
        return false;
    // Closing saves the template without asking; a failed save asks.
    while (m_documentOpen && !m_readOnly) {
        QString why;
        if (saveTemplate(&why))
            break;
        // The template was taken by another writer; without mayKeep this is only told and the
        // close goes on.
        if (m_taken != Retake::Held) {
            if (!mayKeep) {
                showMessage(windowTitle(),
                            takenText() + QStringLiteral("|The changes made in the editor were not saved."),
                            Icon::Exclamation);
                break;
            }
            // Saved over, the other editor's work would be lost unsaid.
            const bool changed = m_taken == Retake::Changed;
            // Retry is offered only when the other writer has not saved over the template; Cancel
            // is the default answer.
            const int answer =
                ask(windowTitle(),
                    takenText()
                        + (changed
                               ? QStringLiteral("||Cancel keeps the editor open with your changes, to copy them or "
                                                "save them under another name from the word processor. Ignore closes "
                                                "the editor without saving them.")
                               : QStringLiteral("||Retry saves them once it is closed there and still as it was. "
                                                "Cancel keeps the editor open with your changes. Ignore closes the "
                                                "editor without saving them.")),
                    Icon::Exclamation, (changed ? 0 : Button::Retry) | Button::Cancel | Button::Ignore, Button::Cancel);
            if (answer == Button::Cancel)
                return false;
            if (answer == Button::Ignore)
                break;
            // Retry loops back to saveTemplate, which retakes the template first because
            // m_saveFailed is set.
            continue;
        }
        const QString text = QStringLiteral("The template ") + m_file + QStringLiteral(" could not be saved")
                             + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
                             + QLatin1Char('.');
        // With the office gone there is nothing left to save, so the loop ends whatever mayKeep
        // says.
        if (m_officeLost) {
            showMessage(windowTitle(), text + u'|' + lostText(), Icon::Exclamation);
            break;
        }
        if (!mayKeep) {
            showMessage(windowTitle(), text + QStringLiteral("|The changes made in the editor were not saved."),
                        Icon::Exclamation);
            break;
        }
        // For a plain save failure Retry is the default, and it loops back to save again.
        const int answer =
            ask(windowTitle(),
                text
                    + QStringLiteral("||Retry saves it again. Cancel keeps the editor open with your changes. "
                                     "Ignore closes the editor without saving them."),
                Icon::Exclamation, Button::Retry | Button::Cancel | Button::Ignore, Button::Retry);
        if (answer == Button::Cancel)
            return false;
        if (answer == Button::Ignore)
            break;
    }
    // The save's failure was told: the close's own is not told again.
    if (m_documentOpen)
        (void)callWord(QStringLiteral("CloseDoc"), {Value::integer(0)}, nullptr);
    m_documentOpen = false;
    m_word->call(QStringLiteral("StopWord"));
    m_word.reset();
    // A lock made again after a failed save is not the office's to remove.
    if (m_hold.lock)
        removeOwnLock(*m_hold.lock);
    // The hold is cleared so that a later close does not remove the lock a second time.
    m_hold = {};
    return true;
}

// The base class may refuse first; after that, closeDocument with mayKeep true lets the user keep
// the window open.
bool LettersTemplateEditor::TakeCloseEvent()
{
    if (!AppWindowManager::TakeCloseEvent())
        return false;
    return closeDocument(true);
}

// Reads every catalogue record, sorts them by CODE and rebuilds the tree with one bold header for
// each group, in the order each group's first field appears. Each row keeps CODE in UserRole for
// editField.
void LettersTemplateEditor::reload()
{
    // Taken before the list is cleared, so the same field is selected again by its trimmed name.
    const QString selected = currentFieldName();
    std::vector<Fields> all;
    // A read error leaves both the old list and m_fields as they were.
    if (Status s = context().file<Fields>().readAll(all); !s) {
        showFileError(s);
        return;
    }
    std::sort(all.begin(), all.end(), [](const Fields& a, const Fields& b) { return a.CODE < b.CODE; });
    m_fields = std::move(all);
    m_list->clear();
    std::vector<std::pair<QString, QTreeWidgetItem*>> groups;
    const QString category = m_category->currentText();
    for (const Fields& f : m_fields) {
        if (!categoryShows(category, f.Name))
            continue;
        const QString group = fieldGroup(f.Name);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
        if (it == groups.end()) {
            auto* head = new QTreeWidgetItem(m_list, {group});
            head->setFirstColumnSpanned(true);
            // Headers are enabled but not selectable; currentFieldName also ignores them because
            // they have no parent.
            head->setFlags(Qt::ItemIsEnabled);
            QFont bold = head->font(0);
            bold.setBold(true);
            head->setFont(0, bold);
            groups.emplace_back(group, head);
            it = std::prev(groups.end());
        }
        auto* row = new QTreeWidgetItem(it->second, {f.Description.trimmed(), f.Name.trimmed()});
        row->setData(0, Qt::UserRole, f.CODE);
        if (f.Name.trimmed() == selected)
            m_list->setCurrentItem(row);
    }
    m_list->expandAll();
    // Without a kept selection, the first field of the first group is chosen, if that group has
    // one.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0 && m_list->topLevelItem(0)->childCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0)->child(0));
}

QString LettersTemplateEditor::currentFieldName() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    // Empty for a header or for no selection, which insertWithFormatting, showRowMenu and
    // editField treat as nothing chosen.
    return item && item->parent() ? item->text(1) : QString();
}

QPushButton* LettersTemplateEditor::button(const QString& caption) const
{
    // Looks for an exact caption among all child buttons and returns nullptr when none matches.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void LettersTemplateEditor::sendText(const QString& text)
{
    if (text.isEmpty())
        return;
    // Every non-empty text is recorded in m_sent, but it reaches the office only while a document
    // is open.
    m_sent << text;
    if (m_word && m_documentOpen)
        m_word->call(QStringLiteral("SendText"), {Value(text)});
}

void LettersTemplateEditor::insertToken(TokenKind kind)
{
    sendText(fieldToken(kind, currentFieldName()));
}

void LettersTemplateEditor::insertWithFormatting()
{
    // A picture is only asked for when a field row is selected.
    const QString name = currentFieldName();
    if (name.trimmed().isEmpty())
        return;
    // The picture is asked for in token form; a cancelled form gives a blank picture, which is
    // still passed to fieldToken.
    const QString picture = LetterFormatVariable(context(), true, this);
    sendText(fieldToken(TokenKind::Insert, name, &picture));
}

void LettersTemplateEditor::insertAddress(int layout)
{
    sendText(addressBlock(layout));
}

void LettersTemplateEditor::insertMulti(int item)
{
    // An item of 0 means no choice was made, so nothing is sent.
    if (m_generator && item > 0)
        sendText(m_generator->GetMultiToken(item));
}

void LettersTemplateEditor::showRowMenu(const QPoint& at)
{
    if (!m_insertion) {
        // Editing fields: the list's own menu, acting as the field buttons do.
        QMenu menu(this);
        // Change and Delete are greyed out unless a field row is current.
        const bool onRow = !currentFieldName().isEmpty();
        menu.addAction(QStringLiteral("Insert"), this, [this] { editField(Request::Insert); });
        menu.addAction(QStringLiteral("Change"), this, [this] { editField(Request::Change); })->setEnabled(onRow);
        menu.addAction(QStringLiteral("Delete"), this, [this] { editField(Request::Delete); })->setEnabled(onRow);
        menu.exec(m_list->viewport()->mapToGlobal(at));
        return;
    }
    // In insertion mode, a header or an empty selection gets no menu.
    if (currentFieldName().isEmpty())
        return;
    QMenu menu(this);
    const int n = runMenu(menu, insertionRowMenu(m_generator ? m_generator->GetMultiPopupText() : QString()),
                          m_list->viewport()->mapToGlobal(at));
    // Items 1 to 5 of insertionRowMenu map to these kinds in order, and higher numbers are the
    // multi popup's items shifted by 5. Example: n of 7 sends multi item 2.
    static const TokenKind kinds[] = {TokenKind::Insert, TokenKind::RemoveIfEmpty, TokenKind::RemoveIfNotEmpty,
                                      TokenKind::ParagraphIfEmpty, TokenKind::ParagraphIfNotEmpty};
    if (n >= 1 && n <= 5)
        insertToken(kinds[n - 1]);
    else if (n > 5)
        insertMulti(n - 5);
}

void LettersTemplateEditor::showMultiMenu(QPushButton* under)
{
    if (!m_generator)
        return;
    QMenu menu(this);
    // The menu opens at the button's bottom-left corner, in global coordinates.
    insertMulti(runMenu(menu, m_generator->GetMultiPopupText(), under->mapToGlobal(QPoint(0, under->height()))));
}

void LettersTemplateEditor::showAddressMenu(QPushButton* under)
{
    QMenu menu(this);
    insertAddress(runMenu(menu, addressPopupText(), under->mapToGlobal(QPoint(0, under->height()))));
}

// Saves the template, then runs the generator in explanation mode into a temporary folder kept per
// window and returns the output path; an empty result means there is nothing to open.
QString LettersTemplateEditor::explainTemplate()
{
    // Nothing is done while the control is still inside a call.
    if (!m_generator || (m_word && m_word->calling()))
        return {};
    // The explanation is of the template as saved: a failed save makes none.
    if (QString why; m_word && m_documentOpen && !m_readOnly && !saveTemplate(&why)) {
        // A template taken by another writer is reported, and the editor keeps the changes.
        if (m_taken != Retake::Held) {
            showMessage(windowTitle(),
                        takenText() + QStringLiteral(" It was not explained; your changes are still in the editor."),
                        Icon::Exclamation);
            return {};
        }
        const QString text = QStringLiteral("The template ") + m_file + QStringLiteral(" could not be saved")
                             + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
                             + QStringLiteral(", so it was not explained.|");
        // A lost office is started again and the template reopened as it was last saved.
        if (m_officeLost) {
            showMessage(windowTitle(), text + lostText() + QStringLiteral(" It is opened again here."),
                        Icon::Exclamation);
            reopenAfterLostOffice();
            return {};
        }
        showMessage(windowTitle(),
                    text
                        + QStringLiteral("Your changes are still in the editor: make sure the template's folder can "
                                         "be written and choose Explain Template again."),
                    Icon::Exclamation);
        return {};
    }
    // The folder lives as long as the window, so earlier explanations stay until the window goes.
    if (!m_explained)
        m_explained = std::make_unique<QTemporaryDir>();
    if (!m_explained->isValid())
        return {};
    // Example: the template Letter.dot gives "Letter (Explained).doc" in that folder.
    const QString out =
        m_explained->filePath(QFileInfo(m_file).completeBaseName() + QStringLiteral(" (Explained).doc"));
    // The switch stays on for later explanations in this window.
    m_generator->GENERATEEXPLANATIONS = true;
    WordProcessorClass& wp = *m_generator->WPHANDLER;
    // The generator's own control is made once and kept; a failed start drops it so the next
    // explanation tries again.
    if (!wp.WORDCONTROL) {
        QString why;
        wp.WORDCONTROL = automation::Object::create(wp.CREATE_WORD, &why);
        if (!wp.WORDCONTROL || m_generator->StartWordProcessor() != Level::Done) {
            wp.WORDCONTROL.reset();
            return {};
        }
    }
    if (m_generator->GenerateDocument(m_file, QStringLiteral("Matter"), 1, out) != Level::Done)
        return {};
    return out;
}

// Shows one button group and hides the other; m_insertion also decides what a double-click and the
// row menu do.
void LettersTemplateEditor::setInsertionMode(bool insertion)
{
    m_insertion = insertion;
    for (QPushButton* b : m_insertButtons)
        b->setVisible(insertion);
    for (QPushButton* b : m_fieldButtons)
        b->setVisible(!insertion);
}

void LettersTemplateEditor::editField(Request request)
{
    // Insert passes a code of 0; Change and Delete need a field row and pass its CODE.
    int32_t code = 0;
    if (request != Request::Insert) {
        const QTreeWidgetItem* item = m_list->currentItem();
        if (!item || !item->parent())
            return;
        code = item->data(0, Qt::UserRole).toInt();
    }
    // The list is reloaded only when the form reports Completed.
    if (RunLetterUpdateField(context(), request, code, this) == Response::Completed)
        reload();
}

StartResult LaunchTemplateEditor(const QString& templateFile, bool create)
{
    // A blank name is refused before any window is made; otherwise the new editor window is handed
    // to the thread manager.
    if (templateFile.trimmed().isEmpty())
        return StartResult::Refused;
    return AppThreadManager().startWindow(new LettersTemplateEditor(templateFile, create));
}

} // namespace zarn
