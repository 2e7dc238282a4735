#include "framework/list/CopyPastePopup.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

#include "framework/windows/IconTable.h"

namespace zarn {

namespace {

// The line edit that holds the text of an entry, spin or combo control.
QLineEdit* entryOf(QWidget* focus)
{
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        return spin->findChild<QLineEdit*>();
    return nullptr;
}

// Whether the control upper-cases its input; a line edit inside a spin or
// combo control takes the mark of its control.
bool upperCase(const QWidget* focus, const QLineEdit* edit)
{
    return focus->property(kUpperCaseEntry).toBool() || edit->property(kUpperCaseEntry).toBool();
}

QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

int ShowCopyPastePopup(const QString& extraItems)
{
    return ShowCopyPastePopup(extraItems, QCursor::pos());
}

int ShowCopyPastePopup(const QString& extraItems, const QPoint& globalMouse)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    // A line edit inside a spin or combo control answers for its control.
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        if (QWidget* outer = edit->parentWidget();
            outer && (qobject_cast<QComboBox*>(outer) || qobject_cast<QAbstractSpinBox*>(outer)))
            focus = outer;
    QLineEdit* edit = entryOf(focus);
    if (!edit)
        return 0;
    const QPoint at = focus->mapFromGlobal(globalMouse);
    if (at.x() < 0 || at.y() < 0 || at.x() > focus->width() || at.y() > focus->height())
        return -1;

    QClipboard* clipboard = QGuiApplication::clipboard();
    QString pasted = clipboard->text();
    if (upperCase(focus, edit))
        pasted = pasted.toUpper();
    const bool selection = edit->hasSelectedText();
    const QStringList extras = extraItems.isEmpty() ? QStringList() : extraItems.split(QLatin1Char('|'));
    if (!selection && pasted.isEmpty() && extras.isEmpty())
        return -1;

    // A password's text never leaves its entry.
    const bool secret = edit->echoMode() != QLineEdit::Normal;
    QMenu menu(focus);
    QAction* copy = menu.addAction(iconFor(QStringLiteral("~small_copy.ico")), QStringLiteral("&Copy\tCtrl-C"));
    copy->setEnabled(selection && !secret);
    QAction* cut = menu.addAction(iconFor(QStringLiteral("~small_cut.ico")), QStringLiteral("Cu&t\tCtrl-X"));
    cut->setEnabled(selection && !secret && !edit->isReadOnly());
    QAction* paste = menu.addAction(iconFor(QStringLiteral("~small_paste.ico")), QStringLiteral("&Paste\tCtrl-V"));
    paste->setEnabled(!pasted.isEmpty() && !edit->isReadOnly());
    if (!extras.isEmpty()) {
        menu.addSeparator();
        int n = 0;
        for (const QString& item : extras) {
            if (item == QLatin1String("-")) {
                menu.addSeparator();
                continue;
            }
            const bool disabled = item.startsWith(QLatin1Char('~'));
            QAction* a = menu.addAction(disabled ? item.mid(1) : item);
            a->setData(++n);
            a->setEnabled(!disabled);
        }
    }

    QAction* chosen = menu.exec(globalMouse);
    if (!chosen)
        return -1;
    if (chosen == copy) {
        clipboard->setText(rightTrimmed(edit->selectedText()));
        return 0;
    }
    if (chosen == cut) {
        // The text before the selection and after it remain, the caret where the selection began.
        clipboard->setText(edit->selectedText());
        edit->del();
        return 0;
    }
    if (chosen == paste) {
        // Replaces the selection, or goes in at the caret; the entry's
        // length and checks apply, and the caret ends after the text.
        edit->insert(pasted);
        return 0;
    }
    return chosen->data().toInt();
}

} // namespace zarn
