#include "tests/datafile/LifecycleFixture.h"

#include "dictionary/TableNames.h"
#include "datafile/CommandLine.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "dictionary/tables/FileHistory.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "tests/common/PromptRecorder.h"

namespace zarn::test {

void LifecycleTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    setBusyTimeout(200);
    SetTableLocation(FileHistory::table(), historyFile());
}

void LifecycleTest::TearDown()
{
    SetTableNames(false, {});
    setPracticeSession({});
    lifecycleServices() = {};
    setCommandLine({});
    Translator().clearTranslations();
    Translator().CurrencySymbol = QStringLiteral("$");
}

QStringList messageTitles()
{
    QStringList out;
    for (const PromptMessage& m : prompts().messages())
        out << m.title;
    return out;
}

PromptMessage lastMessage()
{
    if (prompts().messages().empty()) {
        ADD_FAILURE() << "no message was shown";
        return {};
    }
    return prompts().messages().back();
}

} // namespace zarn::test
