/*
 * Builds and tears down a test environment for the research windows. SetUp removes the settings
 * file, binds a schema-only temporary data file, installs a thread manager with the research
 * windows and a shown 1000×800 MDI area, and signs in user 1 with every right. TearDown undoes
 * this, settling events after the area goes so its deferred deletes run before the manager dies.
 */
#include "tests/matters/research/ResearchWindowFixture.h"

#include <QCoreApplication>
#include <QFile>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "matters/research/ResearchWindows.h"
#include "platform/Paths.h"

namespace zarn::test {

void ResearchWindowFixture::SetUp()
{
    QFile::remove(paths::iniFile());
    file.emplace(TempDataFile::schemaOnly());
    SetTableNames(true, file->path());
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    registerResearchWindows(*tm);
    area = std::make_unique<QMdiArea>();
    area->resize(1000, 800);
    area->show();
    tm->setMdiArea(area.get());
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
}

void ResearchWindowFixture::TearDown()
{
    area.reset();
    settle();
    tm.reset();
    SetTableNames(false, QString());
    GlobalSecurity().SetUser(0, {}, {}, {});
    file.reset();
}

int32_t ResearchWindowFixture::addMatter(const QString& shortName)
{
    ThreadContext c;
    Matter m = c.file<Matter>().prime();
    m.ShortName = shortName;
    m.Matter = shortName + QStringLiteral(" matter");
    EXPECT_TRUE(c.file<Matter>().insert(m).isOk());
    return m.JobCode;
}

void ResearchWindowFixture::settle()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletes alone, so they are sent explicitly; the second pass
    // runs what those deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace zarn::test
