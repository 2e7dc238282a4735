// Every window the program registers, opened on a made practice at its first
// size, in a frame the size of a 1600x1000 screen's: no button caption,
// column heading, tab caption or label shows less than its whole text, the
// tallest list shows ten rows or more, and the window carries an icon.

#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/AppWindows.h"
#include "frame/settings/Navigation.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/IconTable.h"
#include "platform/Prompt.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

// Whatever a window asks while it opens is answered as its default says.
class DefaultAnswers final : public Prompt {
public:
    int message(const PromptMessage& m) override { return m.defaultAnswer(); }
    QString chooseFile(const FileChoice&) override { return {}; }
};

// The width the caption (and icon) of a button needs beyond what it has; 0 when it shows whole.
int missingWidth(const QAbstractButton& b)
{
    const QString caption = b.text();
    const int textWidth = b.fontMetrics().size(Qt::TextShowMnemonic, caption).width();
    const int iconWidth = b.icon().isNull() ? 0 : b.iconSize().width() + 4;
    int room = b.width();
    if (auto* push = qobject_cast<const QPushButton*>(&b)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = caption;
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    }
    return std::max(0, textWidth + iconWidth - room);
}

// The buttons of `top` (and its dialogs) whose caption is cut, as "window: caption".
QStringList cutCaptions(QWidget& top, const QString& where)
{
    QStringList out;
    for (QAbstractButton* b : top.findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(&top) || qobject_cast<QMdiSubWindow*>(b->parentWidget()))
            continue;
        if (const int missing = missingWidth(*b); missing > 0)
            out << QStringLiteral("%1: \"%2\" lacks %3 px").arg(where, b->text()).arg(missing);
    }
    return out;
}

bool insideComboBox(const QWidget* w)
{
    for (const QObject* p = w->parent(); p; p = p->parent())
        if (qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

// The column headings, tab captions, labels and group titles of `top` shown
// cut, and its tallest list when it shows fewer than ten rows, as "window: what".
QStringList cutTexts(QWidget& top, const QString& where)
{
    QStringList out;
    const auto cut = [&](const QString& what, const QString& text, int missing) {
        out << QStringLiteral("%1: %2 \"%3\" lacks %4 px").arg(where, what, text).arg(missing);
    };
    QAbstractItemView* tallest = nullptr;
    for (QAbstractItemView* list : top.findChildren<QAbstractItemView*>()) {
        if (insideComboBox(list) || !list->isVisibleTo(&top))
            continue;
        if (!tallest || list->height() > tallest->height())
            tallest = list;
        auto* table = qobject_cast<QTableView*>(list);
        if (!table || table->horizontalHeader()->isHidden())
            continue;
        const QHeaderView* header = table->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString text = table->model()->headerData(c, Qt::Horizontal).toString();
            const int missing = header->sectionSizeHint(c) - header->sectionSize(c);
            if (!text.isEmpty() && missing > 0)
                cut(QStringLiteral("column"), text, missing);
        }
    }
    for (QTabBar* tabs : top.findChildren<QTabBar*>()) {
        if (!tabs->isVisibleTo(&top) || tabs->count() == 0)
            continue;
        const int missing = tabs->sizeHint().width() - tabs->width();
        if (missing > 0)
            cut(QStringLiteral("tabs"), tabs->tabText(0) + QStringLiteral("..."), missing);
    }
    for (QLabel* label : top.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&top) || label->wordWrap() || label->text().isEmpty()
            || label->textFormat() == Qt::RichText || label->text().contains(QLatin1Char('<')))
            continue;
        const int missing = label->sizeHint().width() - label->width();
        if (missing > 1)
            cut(QStringLiteral("label"), label->text(), missing);
    }
    for (QGroupBox* group : top.findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(&top) || group->title().isEmpty())
            continue;
        const int missing = group->minimumSizeHint().width() - group->width();
        if (missing > 0)
            cut(QStringLiteral("group"), group->title(), missing);
    }
    if (tallest && tallest->maximumHeight() >= QWIDGETSIZE_MAX / 2) {
        int rowHeight = tallest->sizeHintForRow(0);
        if (auto* table = qobject_cast<QTableView*>(tallest))
            rowHeight = table->verticalHeader()->defaultSectionSize();
        if (rowHeight <= 0)
            rowHeight = tallest->fontMetrics().height() + 4;
        const int rows = tallest->viewport()->height() / rowHeight;
        if (rows < 10)
            out << QStringLiteral("%1: the list \"%2\" shows %3 rows").arg(where, tallest->accessibleName()).arg(rows);
    }
    return out;
}

// The program's windows, as start-up registers them, over a small made practice.
class EveryWindowTest : public WindowFixture {
protected:
    TempDataFile makeDataFile() override { return TempDataFile::practice(TempDataFile::Size::Tiny); }
    void SetUp() override
    {
        m_previousPrompt = installPrompt(std::make_unique<DefaultAnswers>());
        // As the program does at start-up: a window without an icon of its own shows this one.
        QApplication::setWindowIcon(iconFor(QStringLiteral("zarn.ico")));
        WindowFixture::SetUp();
        // The window area of a frame filling a 1600x1000 screen.
        area->resize(1600, 900);
        registerAppWindows(*tm);
    }
    void TearDown() override
    {
        QApplication::setWindowIcon(QIcon());
        WindowFixture::TearDown();
        installPrompt(std::move(m_previousPrompt));
    }

private:
    std::unique_ptr<Prompt> m_previousPrompt;
};

TEST_F(EveryWindowTest, EveryWindowShowsItsWholeContentAtItsFirstSize)
{
    const QStringList names = tm->procedureNames();
    ASSERT_FALSE(names.isEmpty());
    QStringList cut;
    QString current;
    // A window that runs as a dialog of its own is looked at while it runs, then cancelled.
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            const QString where = current + QStringLiteral(" / ") + dialog->windowTitle();
            cut << cutCaptions(*dialog, where) << cutTexts(*dialog, where);
            if (dialog->windowIcon().isNull())
                cut << where + QStringLiteral(": no icon");
            dialog->reject();
        }
    });
    modal.start(10);
    // The toolbox's "Open Windows" lists every window while it is open.
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Navigation")), StartResult::Opened);
    settle();
    Navigation* toolbox = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<Navigation*>(top))
            toolbox = n;
    ASSERT_TRUE(toolbox);
    for (const QString& name : names) {
        current = name;
        tm->StartProcedureByName(name);
        settle();
        toolbox->RefreshWindowList();
        QStringList listed;
        QString inFront;
        for (const OpenWindowRow& row : toolbox->openWindows()) {
            listed << row.THREADNAME;
            if (inFront.isEmpty() && row.THREADID == tm->GetActiveThreadId().trimmed())
                inFront = row.THREADNAME;
        }
        // The box shows the window in front.
        if (!inFront.isEmpty() && toolbox->windowDropList()->currentText() != inFront)
            cut << name
                       + QStringLiteral(": Open Windows shows \"%1\", not \"%2\"")
                             .arg(toolbox->windowDropList()->currentText(), inFront);
        for (QMdiSubWindow* sub : area->subWindowList()) {
            QWidget* w = sub->widget();
            if (!w || !sub->isVisible())
                continue;
            const QString where = name + QStringLiteral(" / ") + w->windowTitle();
            cut << cutCaptions(*w, where) << cutTexts(*w, where);
            if (sub->windowIcon().isNull())
                cut << where + QStringLiteral(": no icon");
            if (auto* window = qobject_cast<AppWindowManager*>(w)) {
                const QString thread = window->threadName().trimmed();
                const QString shown = window->subThreadId().trimmed().isEmpty()
                                          ? thread
                                          : thread + QStringLiteral(" (") + window->subThreadId().trimmed() + ')';
                if (!listed.contains(shown))
                    cut << where + QStringLiteral(": not in Open Windows as \"%1\"").arg(shown);
            }
        }
        area->closeAllSubWindows();
        settle();
    }
    toolbox->close();
    settle();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zarn::test
