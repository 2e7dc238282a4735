#pragma once

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "framework/editor/UpdateAdditionalText.h"
#include "ledger/windows/SelectAccount.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

// Moves into `entry` as Tab does, its window active, and runs what that opens.
inline void enterByTab(QWidget* entry, bool backwards = false)
{
    entry->window()->activateWindow();
    QApplication::setActiveWindow(entry->window());
    settle();
    entry->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    settle();
}

// The account picker that opens next chooses `code` (0: is cancelled);
// `opened` counts the pickers seen.
inline void pickAccount(int32_t code, std::shared_ptr<int> opened)
{
    whenShown<SelectAccount>([code, opened](SelectAccount& s) {
        ++*opened;
        s.list().finishLoading();
        if (code == 0 || s.list().LocateRow(code, 0) != Level::Done) {
            s.TakeCancelled();
            return;
        }
        s.list().TakeNewSelection(0);
        s.selectHighlighted();
    });
}

// The long-text editor that opens next gets `text` typed over what it holds,
// where the focus is as it opens, and is saved; its title goes to `title`.
inline void editLongText(const QString& text, std::shared_ptr<QString> title)
{
    whenShown<AdditionalTextEditor>([text, title](AdditionalTextEditor& e) {
        *title = e.windowTitle();
        EXPECT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == e.window(); }, 30000))
            << "the editor never became the active window";
        if (QWidget* focus = QApplication::focusWidget()) {
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, text);
        }
        e.save();
        if (e.isVisible())
            e.TakeCancelled();
    });
}

// Item `item` (from 1; 0 none) of the popup menu that opens next is chosen;
// its items go to `items`.
inline void answerPopup(int item, std::shared_ptr<QStringList> items)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, item, items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (++*waited > 6000) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "no popup menu showed";
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        for (const QAction* a : menu->actions())
            items->append(a->text());
        if (item < 1 || item > menu->actions().size()) {
            menu->close();
            return;
        }
        menu->setActiveAction(menu->actions().at(item - 1));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    poll->start(5);
}

} // namespace zarn::test
