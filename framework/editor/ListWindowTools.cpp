/*
 * Builds pieces shared by list windows: a Tools menu holding a spell-check action, a form row that
 * pairs a line edit with a file-picking button, and a one-time resize that lets a table view show
 * a given number of rows. Each function works on widgets the caller owns and parents what it
 * creates to them.
 */
#include "framework/editor/ListWindowTools.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"

namespace zarn {

QAction* addSpellCheckMenu(QWidget* window, QVBoxLayout* layout)
{
    auto* menuBar = new QMenuBar(window);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    QAction* spellCheck = tools->addAction(QStringLiteral("Spell Check All"));
    spellCheck->setShortcut(QKeySequence(Qt::Key_F8));
    // The action is also added to the window, so F8 fires while the focus is on any control inside
    // it.
    spellCheck->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(spellCheck);
    layout->setMenuBar(menuBar);
    return spellCheck;
}

QToolButton* addFileRow(QFormLayout* form, const QString& label, QLineEdit* field)
{
    auto* button = new QToolButton(field->parentWidget());
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Select File"));
    button->setAccessibleName(QStringLiteral("Select File"));
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(button);
    form->addRow(label, row);
    // Making the field the label's buddy lets the label's shortcut letter move the focus to the
    // field.
    if (auto* l = qobject_cast<QLabel*>(form->labelForField(row)))
        l->setBuddy(field);
    QObject::connect(button, &QToolButton::clicked, field,
                     [field] { field->setText(AppUtility().SelectFile(field->text(), QStringLiteral("Documents"))); });
    return button;
}

void showListRows(QWidget* window, QTableView* view, int rows)
{
    const QLayout* layout = window->layout();
    if (!layout)
        return;
    // What the other controls ask for, then the rows: the list takes whatever
    // height the window gives beyond its controls.
    const int wanted = view->horizontalHeader()->sizeHint().height()
                       + rows * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth();
    // Swaps the view's own height hint for the wanted height: a 24-pixel header, 10 rows of 20 and
    // a 1-pixel frame give 226, and a layout hint of 400 with a view hint of 192 then gives 434.
    // The window only grows.
    const int height = layout->sizeHint().height() - view->sizeHint().height() + wanted;
    if (height > window->height())
        window->resize(window->width(), height);
}

} // namespace zarn
