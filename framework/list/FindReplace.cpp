/*
 * Builds the Find / Replace window over a QPlainTextEdit or QTextEdit and carries out its actions
 * on that control's document. The window's values live in one static set: the constructor reads it
 * to fill the controls, and each action writes it back first, so what was typed is offered again
 * in the next window. run embeds the window in a modal QDialog held in m_host. Find Next, Replace
 * All and Cancel accept that dialog, while Replace leaves it open so the user can step through
 * matches.
 */
#include "framework/list/FindReplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "framework/windows/IconTable.h"

namespace zarn {

namespace {

// The window's values, kept for the run of the program. Every window of the
// program lives on the GUI thread, so one set needs no lock.
struct Remembered {
    QString find;
    QString replace;
    bool caseSensitive = false;
    bool wholeWords = false;
    QString direction;
    bool changeAll = false;
    bool promptOnReplace = false;
};

// A function-local static, built on the first call, so every window shares one set and it lasts
// until the program ends.
Remembered& remembered()
{
    static Remembered values;
    return values;
}

// The document of either supported editor kind; null for any other widget, which makes the find
// actions return without doing anything.
QTextDocument* documentOf(QWidget* control)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plain->document();
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return rich->document();
    return nullptr;
}

} // namespace

FindReplaceWindow::FindReplaceWindow(QWidget* textControl, QWidget* parent)
    : AppWindowManager(QStringLiteral("FindReplace"), parent), m_control(textControl)
{
    setWindowTitle(QStringLiteral("Find / Replace"));
    setWindowIcon(iconFor(QStringLiteral("find.ico")));
    const Remembered& r = remembered();
    findWhat = new QLineEdit(r.find, this);
    // Both line edits take at most 50 characters, so a longer remembered text is cut to that
    // length when shown.
    findWhat->setMaxLength(50);
    replaceWith = new QLineEdit(r.replace, this);
    replaceWith->setMaxLength(50);
    caseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), this);
    caseSensitive->setChecked(r.caseSensitive);
    wholeWords = new QCheckBox(QStringLiteral("Whole Words Only"), this);
    wholeWords->setChecked(r.wholeWords);
    direction = new QComboBox(this);
    direction->addItems({QStringLiteral("All"), QStringLiteral("Up"), QStringLiteral("Down")});
    // A remembered direction that is not one of the three items leaves the first item, "All",
    // chosen.
    if (const int at = direction->findText(r.direction); at >= 0)
        direction->setCurrentIndex(at);
    changeAll = new QCheckBox(QStringLiteral("Change All"), this);
    changeAll->setChecked(r.changeAll);
    promptOnReplace = new QCheckBox(QStringLiteral("Prompt on Replace"), this);
    promptOnReplace->setChecked(r.promptOnReplace);
    findNextButton = new QPushButton(QStringLiteral("Find Next"), this);
    // As the default button, it runs Find Next when Enter is pressed in the window.
    findNextButton->setDefault(true);
    replaceButton = new QPushButton(QStringLiteral("Replace"), this);
    replaceAllButton = new QPushButton(QStringLiteral("Replace All"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);

    auto* grid = new QGridLayout;
    // Puts a label and its control on one grid row; the trimmed label text becomes the control's
    // accessible name, so "Find What " gives "Find What".
    const auto labelled = [&](int row, const QString& text, QWidget* w) {
        auto* label = new QLabel(text, this);
        label->setBuddy(w);
        w->setAccessibleName(text.trimmed());
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
    };
    labelled(0, QStringLiteral("Find What "), findWhat);
    labelled(1, QStringLiteral("Replace With "), replaceWith);
    labelled(2, QStringLiteral("Search"), direction);
    auto* options = new QVBoxLayout;
    for (QCheckBox* c : {caseSensitive, wholeWords, changeAll, promptOnReplace})
        options->addWidget(c);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {findNextButton, replaceButton, replaceAllButton, cancelButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Closing goes through the host dialog, which ends its exec in run; outside run m_host is null
    // and closing does nothing.
    const auto close = [this] {
        if (auto* host = qobject_cast<QDialog*>(m_host))
            host->accept();
    };
    connect(findNextButton, &QPushButton::clicked, this, [this, close] {
        // A find text of blanks only does nothing and keeps the window open.
        if (findWhat->text().trimmed().isEmpty())
            return;
        findNext();
        close();
    });
    connect(replaceButton, &QPushButton::clicked, this, [this] { replace(); });
    connect(replaceAllButton, &QPushButton::clicked, this, [this, close] {
        if (findWhat->text().trimmed().isEmpty())
            return;
        replaceAll();
        close();
    });
    connect(cancelButton, &QPushButton::clicked, this, close);
}

FindReplaceWindow::~FindReplaceWindow() = default;

void FindReplaceWindow::remember() const
{
    Remembered& r = remembered();
    r.find = findWhat->text();
    r.replace = replaceWith->text();
    r.caseSensitive = caseSensitive->isChecked();
    r.wholeWords = wholeWords->isChecked();
    r.direction = direction->currentText();
    r.changeAll = changeAll->isChecked();
    r.promptOnReplace = promptOnReplace->isChecked();
}

QTextCursor FindReplaceWindow::cursor() const
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_control))
        return plain->textCursor();
    if (auto* rich = qobject_cast<QTextEdit*>(m_control))
        return rich->textCursor();
    return {};
}

void FindReplaceWindow::setCursor(const QTextCursor& c)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_control)) {
        plain->setTextCursor(c);
        plain->ensureCursorVisible();
    } else if (auto* rich = qobject_cast<QTextEdit*>(m_control)) {
        rich->setTextCursor(c);
        rich->ensureCursorVisible();
    }
}

bool FindReplaceWindow::findNext()
{
    // The values are kept before anything else, so they survive even when nothing is found.
    remember();
    QTextDocument* document = documentOf(m_control);
    // The find text as typed, without blanks at its end.
    QString wanted = findWhat->text();
    // Only trailing spaces are dropped: "  abc  " is searched as "  abc".
    while (!wanted.isEmpty() && wanted.back() == QLatin1Char(' '))
        wanted.chop(1);
    if (!document || wanted.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (caseSensitive->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    const QTextCursor here = cursor();
    QTextCursor found;
    if (direction->currentText() == QLatin1String("Up")) {
        // Up searches backward from the selection's start, so a match that is already selected is
        // passed over.
        found = document->find(wanted, here.selectionStart(), flags | QTextDocument::FindBackward);
    } else {
        // From just after the start of the selection, so the next search
        // moves past a match it selected.
        const int from = here.hasSelection() ? here.selectionStart() + 1 : here.position();
        found = document->find(wanted, from, flags);
        // All wraps once to the start of the text when nothing lies ahead; Down stops at the end.
        // When from is already 0 the whole text has been searched, so there is nothing to wrap to.
        if (found.isNull() && direction->currentText() == QLatin1String("All") && from > 0)
            found = document->find(wanted, 0, flags);
    }
    if (found.isNull()) {
        // On a miss the selection is dropped but the caret stays where it was.
        QTextCursor none = here;
        none.clearSelection();
        setCursor(none);
        return false;
    }
    setCursor(found);
    return true;
}

bool FindReplaceWindow::selectionMatches() const
{
    const QString selected = cursor().selectedText();
    QString wanted = findWhat->text();
    while (!wanted.isEmpty() && wanted.back() == QLatin1Char(' '))
        wanted.chop(1);
    // Compares the whole selection with the find text, using the case setting of the check box; an
    // empty selection never matches.
    return !selected.isEmpty()
           && selected.compare(wanted, caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool FindReplaceWindow::replace()
{
    remember();
    if (findWhat->text().trimmed().isEmpty())
        return false;
    // Only a selection that is an occurrence gets replaced; otherwise Replace acts as Find Next.
    // After insertText the cursor sits just after the replacement, so the search that follows
    // starts there.
    if (selectionMatches()) {
        QTextCursor c = cursor();
        c.insertText(replaceWith->text());
        setCursor(c);
    }
    return findNext();
}

int FindReplaceWindow::replaceAll()
{
    remember();
    QTextDocument* document = documentOf(m_control);
    QString wanted = findWhat->text();
    while (!wanted.isEmpty() && wanted.back() == QLatin1Char(' '))
        wanted.chop(1);
    if (!document || wanted.isEmpty())
        return 0;
    QTextDocument::FindFlags flags;
    if (caseSensitive->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    // One step for the editor's undo.
    QTextCursor edit(document);
    edit.beginEditBlock();
    int count = 0;
    // Each search starts at the end of the text just inserted, so a replacement that contains the
    // find text is not found again and the loop ends. For example, replacing "a" with "aa" in
    // "aXa" gives "aaXaa" and a count of 2.
    QTextCursor found = document->find(wanted, 0, flags);
    while (!found.isNull()) {
        found.insertText(replaceWith->text());
        ++count;
        found = document->find(wanted, found.position(), flags);
    }
    edit.endEditBlock();
    return count;
}

void FindReplaceWindow::run(QWidget* owner)
{
    if (Init() != Level::Done)
        return;
    // The host is parented to the owner's top-level window, so it is modal over it.
    QDialog host(owner ? owner->window() : nullptr);
    host.setWindowTitle(windowTitle());
    host.setWindowIcon(windowIcon());
    host.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window itself is the dialog's only content, with no margins around it.
    layout->addWidget(this);
    // Set before exec so the buttons' close can accept this dialog.
    m_host = &host;
    Open();
    show();
    windowOpened();
    host.exec();
    // Saved again after the dialog ends, so values changed without pressing an action are kept
    // too.
    remember();
    saveGeometrySettings();
    Kill();
    // Cleared so that no button reaches the dialog once it is gone.
    m_host = nullptr;
    layout->removeWidget(this);
    hide();
    // The window is taken out of the stack dialog before that dialog is destroyed at the end of
    // this method. The dialog deletes its children, and this window is owned by whoever created
    // it.
    setParent(nullptr);
}

void FindReplace(int, int, QWidget* owner, QWidget* textControl, const QString&)
{
    // A window on the stack for one run: run returns only when the dialog closes, and the window
    // is destroyed on leaving here.
    FindReplaceWindow window(textControl);
    window.run(owner);
}

} // namespace zarn
