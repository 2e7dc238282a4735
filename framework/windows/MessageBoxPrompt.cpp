/*
 * Implements the program's prompt with QMessageBox and a QFileDialog subclass, running each dialog
 * on the GUI thread through runOnGuiThread. makeBox builds a box from a PromptMessage, and
 * answerOf turns the clicked button back into an answer; kButtons links Button flags and standard
 * buttons in both directions. NameOnlyIconProvider finds a file's kind and icon from its extension
 * alone. readFileNamesOnly gives that provider to a dialog and its file-system models, and the
 * DialogWatcher that installMessageBoxPrompt puts on the application calls it for every dialog.
 */
#include "framework/windows/MessageBoxPrompt.h"

#include "platform/PromptList.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QThread>

namespace zarn {

namespace {

struct ButtonPair {
    int flag;
    QMessageBox::StandardButton standard;
};

// Read in both directions: flags to standard buttons in makeBox, and standard buttons back to
// flags in answerOf. Each standard button appears only once, so the mapping can be reversed.
constexpr ButtonPair kButtons[] = {
    {Button::Ok, QMessageBox::Ok},         {Button::Yes, QMessageBox::Yes},     {Button::No, QMessageBox::No},
    {Button::Abort, QMessageBox::Abort},   {Button::Retry, QMessageBox::Retry}, {Button::Ignore, QMessageBox::Ignore},
    {Button::Cancel, QMessageBox::Cancel}, {Button::Help, QMessageBox::Help},
};

// Icon::None, and any value not listed, shows no icon.
QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QStringList customTexts(const PromptMessage& m)
{
    // Empty parts are kept, so "Save||Cancel" gives three buttons, the middle one with no text.
    return m.customButtons.split(QLatin1Char('|'));
}

QWidget* dialogParent()
{
    // An open modal dialog is preferred so the new box stacks above it. The active window may be
    // null, in which case the box has no parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

std::unique_ptr<QMessageBox> MessageBoxPrompt::makeBox(const PromptMessage& m, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(m.title);
    // The list as it is, its "|" kept: only the text's parts its lines.
    const PromptListParts parts = splitPromptList(m.text);
    PromptMessage shown = m;
    shown.text = parts.text;
    box->setText(shown.displayText());
    // Only the list part goes into the detailed text, and only the text part passes through
    // displayText().
    if (!parts.list.isEmpty())
        box->setDetailedText(parts.list);
    // Plain text, so any markup in a message is shown literally.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(boxIcon(m.icon));

    if (!m.customButtons.isEmpty()) {
        const QStringList texts = customTexts(m);
        // One role for all, so the buttons keep the order the caller gave.
        for (const QString& text : texts)
            box->addButton(text, QMessageBox::ActionRole);
        const QList<QAbstractButton*> buttons = box->buttons();
        // defaultAnswer() is a 1-based position among the custom buttons, the same numbering
        // answerOf returns. A value outside 1..count sets no default here.
        const int wanted = m.defaultAnswer();
        if (wanted >= 1 && wanted <= buttons.size())
            box->setDefaultButton(qobject_cast<QPushButton*>(buttons.at(wanted - 1)));
        return box;
    }

    QMessageBox::StandardButtons standard;
    for (const ButtonPair& b : kButtons)
        if (m.buttons & b.flag)
            standard |= b.standard;
    // If no flag matched, the box shows a single Ok button.
    if (!standard)
        standard = QMessageBox::Ok;
    box->setStandardButtons(standard);
    const int wanted = m.defaultAnswer();
    for (const ButtonPair& b : kButtons)
        if (b.flag == wanted)
            box->setDefaultButton(b.standard);
    return box;
}

int MessageBoxPrompt::answerOf(const QMessageBox& box, const PromptMessage& m)
{
    QAbstractButton* clicked = box.clickedButton();
    // A null clickedButton() gives 0.
    if (!clicked)
        return 0;
    if (!m.customButtons.isEmpty()) {
        // The answer is the clicked button's position in buttons() plus 1.
        const int index = int(box.buttons().indexOf(clicked));
        return index >= 0 ? index + 1 : 0;
    }
    const QMessageBox::StandardButton standard = box.standardButton(clicked);
    for (const ButtonPair& b : kButtons)
        if (b.standard == standard)
            return b.flag;
    // A standard button that is not in kButtons also gives 0.
    return 0;
}

void runOnGuiThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Runs inline when there is no application yet or when already on the GUI thread; without
    // this, the blocking queued call would deadlock on the GUI thread.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // `work` captures the caller's locals by reference, which works because the caller does not
    // return until it has run.
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

int MessageBoxPrompt::message(const PromptMessage& m)
{
    int answer = 0;
    // Widgets live on the GUI thread only; a worker's question waits there.
    runOnGuiThread([&] {
        // The unique_ptr destroys the box when the lambda ends, after answerOf has read it.
        std::unique_ptr<QMessageBox> box = makeBox(m, dialogParent());
        box->exec();
        answer = answerOf(*box, m);
    });
    return answer;
}

// The root shows a drive icon and other folders a folder icon. For a file, the theme icon of its
// MIME type is tried, then the generic icon of that type, then the plain file icon.
QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // isDir() asks the kernel about the entry, which opens nothing.
    if (info.isDir())
        return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
    const QMimeType mime = mimeByName(info);
    const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    return themed.isNull() ? QFileIconProvider::icon(File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    // The root is tested first because a root is also a directory.
    if (info.isRoot())
        return QStringLiteral("Drive");
    if (info.isDir())
        return QStringLiteral("Folder");
    const QMimeType mime = mimeByName(info);
    if (!mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    // A type with no description, or the default type, falls back to the suffix. For example,
    // "notes.xyz" gives "XYZ File", and a name with no suffix gives "File".
    return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + QStringLiteral(" File");
}

QMimeType NameOnlyIconProvider::mimeByName(const QFileInfo& info) const
{
    // MatchExtension decides from the file name only; the file's content is never read.
    return m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

NameOnlyIconProvider& NameOnlyIconProvider::shared()
{
    // One instance for the whole program. readFileNamesOnly compares pointers against it, and as a
    // static it outlives every dialog that points to it.
    static NameOnlyIconProvider provider;
    return provider;
}

// Sets the provider only where it differs, so the repeated Polish and Show calls leave it
// unchanged. findChildren searches recursively, so models nested in completers are reached too.
void readFileNamesOnly(QObject* dialog)
{
    if (auto* fd = qobject_cast<QFileDialog*>(dialog)) {
        if (fd->iconProvider() != &NameOnlyIconProvider::shared())
            fd->setIconProvider(&NameOnlyIconProvider::shared());
    }
    const QList<QFileSystemModel*> models = dialog->findChildren<QFileSystemModel*>();
    for (QFileSystemModel* model : models)
        if (model->iconProvider() != &NameOnlyIconProvider::shared())
            model->setIconProvider(&NameOnlyIconProvider::shared());
}

namespace {

// Qt's dialog reads the quoted parts of a typed name as a list of files, and
// nothing escapes a quote: a file to save takes the name typed, whole.
class FileChoiceDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // m_typed is set only by the quoted-name save path; otherwise this is the first selected file,
    // or empty when none.
    QString chosen() const { return m_typed.isEmpty() ? selectedFiles().value(0) : m_typed; }

protected:
    void accept() override
    {
        // If the edit field is not found, text is empty and the normal accept runs. So the quoted
        // path below is reached only with a non-null edit.
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = edit ? edit->text() : QString();
        m_typed.clear();
        if (acceptMode() != AcceptSave || !text.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        // The typed text is resolved against the current folder; typed text that is already
        // absolute stays as it is. For example, `a "b".txt` in /home/x becomes /home/x/a "b".txt.
        const QFileInfo info(directory().absoluteFilePath(text));
        // A name that matches a folder opens that folder and clears the field, and the dialog
        // stays open.
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            edit->clear();
            return;
        }
        // Answering No, or closing the question, leaves the dialog open. No is the default button.
        if (info.exists() && !testOption(DontConfirmOverwrite)
            && QMessageBox::warning(this, windowTitle(),
                                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(info.fileName()),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return;
        m_typed = info.absoluteFilePath();
        // QDialog::accept skips QFileDialog's parsing of the typed name.
        QDialog::accept();
    }

private:
    QString m_typed;
};

} // namespace

QString MessageBoxPrompt::chooseFile(const FileChoice& c)
{
    QString chosen;
    runOnGuiThread([&] { chosen = chooseOnGuiThread(c); });
    return chosen;
}

QString MessageBoxPrompt::chooseOnGuiThread(const FileChoice& c)
{
    // A QPointer, because the dialog can be deleted during exec's nested event loop, for example
    // with its parent window. It is checked after exec returns.
    QPointer<FileChoiceDialog> dialog = new FileChoiceDialog(dialogParent(), c.title);
    // The desktop's own dialogs read files to find their kinds, and the
    // provider below cannot reach them.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The provider is set before the dialog first lists a folder.
    readFileNamesOnly(dialog);
    switch (c.kind) {
    case FileChoice::Kind::Open: dialog->setFileMode(QFileDialog::ExistingFile); break;
    case FileChoice::Kind::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // When askToReplace is false, QFileDialog's replace question is turned off;
        // FileChoiceDialog::accept tests the same option.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !c.askToReplace);
        break;
    case FileChoice::Kind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (c.kind != FileChoice::Kind::Folder && !c.filter.isEmpty())
        dialog->setNameFilters(c.filter.split(QStringLiteral(";;")));
    if (!c.path.isEmpty()) {
        const QFileInfo start(c.path);
        // An existing folder opens as it is. Any other path, whether a file or a missing one,
        // opens its folder with the name preselected; for example, "/docs/new.odt" opens /docs
        // with "new.odt" in the field.
        if (start.isDir())
            dialog->setDirectory(c.path);
        else {
            dialog->setDirectory(start.absolutePath());
            dialog->selectFile(start.fileName());
        }
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    QString chosen;
    if (dialog) {
        if (accepted)
            chosen = dialog->chosen();
        // Deleted right away because the dialog is a child of the window and would otherwise stay
        // alive until that window is destroyed.
        delete dialog;
    }
    return chosen;
}

namespace {

// Qt's own dialogs (the print dialog's file field and its browse button)
// make file-system models that would read every file of the folder to find
// its kind; each gets the name-only provider before it is first shown.
class DialogWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both Polish and Show are handled so that the provider is in place before the first
        // listing. Returning false lets every event go on to its target.
        if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && watched->isWidgetType()
            && qobject_cast<QDialog*>(watched))
            readFileNamesOnly(watched);
        return false;
    }
};

} // namespace

void installMessageBoxPrompt()
{
    installPrompt(std::make_unique<MessageBoxPrompt>());
    // This application-wide attribute also covers dialogs that are not made here, such as Qt's
    // print dialog.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The watcher is a child of the application, so the QPointer becomes null if the
        // application is destroyed, and a later application gets a new watcher. Without an
        // application, nothing is watched.
        static QPointer<DialogWatcher> watcher;
        if (!watcher) {
            watcher = new DialogWatcher(app);
            app->installEventFilter(watcher);
        }
    }
}

} // namespace zarn
