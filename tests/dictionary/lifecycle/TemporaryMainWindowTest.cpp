/*
 * Drives a TemporaryMainWindow through its File menu: it creates a data file, closes it, reopens
 * it, then closes the window, and checks the practice session, the bound data file, the status bar
 * and the sign-on after each step. The fixture finds menu items by their exact text and reads the
 * status bar's label. Each file dialog is answered by queuing a path with the prompt recorder
 * before the action is triggered.
 */
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "app/AppServices.h"
#include "app/TemporaryMainWindow.h"
#include "dictionary/TableNames.h"
#include "dictionary/lifecycle/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/FileHistory.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/dictionary/lifecycle/LifecycleFixture.h"

namespace zarn::test {

namespace {

class TemporaryMainWindowTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        installAppServices();
    }

    // Walks every item of every top-level menu and matches the exact text, "&" mnemonic included;
    // if nothing matches it records a non-fatal failure and returns nullptr.
    QAction* action(const QString& text)
    {
        for (QAction* menu : m_window.menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    // Reads the first QLabel found among the status bar's children.
    QString statusText() { return m_window.statusBar()->findChild<QLabel*>()->text(); }

    TemporaryMainWindow m_window;
};

} // namespace

TEST_F(TemporaryMainWindowTest, FileMenuCreatesOpensAndClosesADataFile)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Zarn"));
    EXPECT_FALSE(action(QStringLiteral("&Close Data File"))->isEnabled());
    const QString path = file(QStringLiteral("Chambers"));

    // The answer must be queued before the trigger, because the action asks for the file as it
    // runs.
    prompts().answerFile(path);
    action(QStringLiteral("&New Data File..."))->trigger();

    // The made file is the chosen path with ".ZRN" appended, e.g. "…/Chambers" becomes
    // "…/Chambers.ZRN".
    const QString made = path + QStringLiteral(".ZRN");
    EXPECT_EQ(rows<Account>(made), 69);
    ASSERT_TRUE(practiceSession().DataFileOpened);
    EXPECT_EQ(practiceSession().DataFileName, made);
    EXPECT_EQ(boundDataFile(), made);
    EXPECT_TRUE(statusText().contains(made));
    EXPECT_TRUE(statusText().contains(QStringLiteral("GST 10.00%")));
    // Nobody is signed on with rights to a file without users.
    EXPECT_EQ(GlobalSecurity().GetUserCode(), 0);
    EXPECT_EQ(GlobalSecurity().GetPermissions(Area::SystemSetup), 0);
    EXPECT_TRUE(action(QStringLiteral("&Close Data File"))->isEnabled());

    action(QStringLiteral("&Close Data File"))->trigger();
    EXPECT_FALSE(practiceSession().DataFileOpened);
    EXPECT_TRUE(boundDataFile().isEmpty());
    EXPECT_EQ(statusText(), QStringLiteral("No data file is open"));

    prompts().answerFile(made);
    action(QStringLiteral("&Open Data File..."))->trigger();
    EXPECT_TRUE(practiceSession().DataFileOpened);

    // Closing the window also closes the open data file, and no message was shown at any point.
    m_window.close();
    EXPECT_FALSE(practiceSession().DataFileOpened);
    EXPECT_TRUE(prompts().messages().empty());
}

} // namespace zarn::test
