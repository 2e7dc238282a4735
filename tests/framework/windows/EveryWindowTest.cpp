// Every window the program registers, opened on a made practice at its first
// size: no button shows less than its whole caption.

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/AppWindows.h"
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

// The program's windows, as start-up registers them, over a small made practice.
class EveryWindowTest : public WindowFixture {
protected:
    TempDataFile makeDataFile() override { return TempDataFile::practice(TempDataFile::Size::Tiny); }
    void SetUp() override
    {
        m_previousPrompt = installPrompt(std::make_unique<DefaultAnswers>());
        WindowFixture::SetUp();
        area->resize(1024, 700);
        registerAppWindows(*tm);
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        installPrompt(std::move(m_previousPrompt));
    }

private:
    std::unique_ptr<Prompt> m_previousPrompt;
};

TEST_F(EveryWindowTest, NoButtonCaptionIsCutAtAWindowsFirstSize)
{
    const QStringList names = tm->procedureNames();
    ASSERT_FALSE(names.isEmpty());
    QStringList cut;
    QString current;
    // A window that runs as a dialog of its own is looked at while it runs, then cancelled.
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            cut << cutCaptions(*dialog, current + QStringLiteral(" / ") + dialog->windowTitle());
            dialog->reject();
        }
    });
    modal.start(10);
    for (const QString& name : names) {
        current = name;
        tm->StartProcedureByName(name);
        settle();
        for (QMdiSubWindow* sub : area->subWindowList())
            if (QWidget* w = sub->widget(); w && sub->isVisible())
                cut << cutCaptions(*w, name + QStringLiteral(" / ") + w->windowTitle());
        area->closeAllSubWindows();
        settle();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zarn::test
