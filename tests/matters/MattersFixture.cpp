/*
 * Test helpers shared by the matter tests. SetUp builds a temporary data file with default
 * records, binds the table names to it, installs a test thread manager and signs on a user with
 * every right, creating ctx last. TearDown undoes the same steps in reverse order. Each add or
 * link helper writes from its own ThreadContext and commits, so the record is stored before the
 * test reads it through ctx. runForm drives a form from a zero-delay timer once its loop runs.
 */
#include "tests/matters/MattersFixture.h"

#include <QCoreApplication>
#include <QFile>

#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Paths.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A second pass runs events posted while the deferred objects were destroyed.
    QCoreApplication::processEvents();
}

Response runForm(AppFormManager& form, Request request, std::function<void()> step)
{
    form.context().GlobalRequest = request;
    // The zero-delay timer fires only once Run's loop is going, so step acts on the shown form.
    QTimer::singleShot(0, &form, [&form, step = std::move(step)] {
        step();
        // A step that left the form open (a failed expectation) must not hang the test.
        if (form.isVisible())
            form.TakeCancelled();
    });
    return form.Run();
}

void MattersFixture::SetUp()
{
    // No settings file from an earlier run carries into the test.
    QFile::remove(paths::iniFile());
    file.emplace(TempDataFile::withDefaults());
    // Table names are bound before any context is made.
    SetTableNames(true, file->path());
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    ctx = std::make_unique<ThreadContext>();
}

void MattersFixture::TearDown()
{
    // ctx goes first; settle runs deferred deletes while the thread manager is still installed.
    ctx.reset();
    settle();
    tm.reset();
    SetTableNames(false, QString());
    GlobalSecurity().SetUser(0, {}, {}, {});
    file.reset();
}

Person MattersFixture::addContact(const QString& name, uint8_t type, int32_t firm, bool active, const QString& suburb)
{
    ThreadContext own;
    Person p = own.file<Person>().prime();
    p.ContactName = name;
    p.ContactType = type;
    p.CompanyContactCode = firm;
    p.Active = active ? 1 : 0;
    p.Suburb = suburb;
    WriteTransaction tx(own);
    // A failed write fails the test but p is still returned.
    EXPECT_TRUE(own.file<Person>().insert(p).isOk());
    EXPECT_TRUE(tx.commit().isOk());
    return p;
}

int32_t MattersFixture::addMatter(const QString& shortName, const QString& name, int32_t firm, bool active)
{
    ThreadContext own;
    Matter m = own.file<Matter>().prime();
    m.ShortName = shortName;
    m.Matter = name;
    m.FirmCode = firm;
    m.Active = active ? 1 : 0;
    WriteTransaction tx(own);
    EXPECT_TRUE(own.file<Matter>().insert(m).isOk());
    EXPECT_TRUE(tx.commit().isOk());
    // insert fills in the new matter's JobCode.
    return m.JobCode;
}

void MattersFixture::link(int32_t job, int32_t person, uint8_t type, int16_t order, int32_t solicitor)
{
    ThreadContext own;
    MatterContact c;
    c.JobCode = job;
    c.PERSONCODE = person;
    c.Type = type;
    c.Order = order;
    // solicitor defaults to 0, no solicitor on the link.
    c.SOLICITORCODE = solicitor;
    WriteTransaction tx(own);
    EXPECT_TRUE(own.file<MatterContact>().insert(c).isOk());
    EXPECT_TRUE(tx.commit().isOk());
}

std::vector<int32_t> MattersFixture::linked(int32_t job, uint8_t type)
{
    std::vector<int32_t> people;
    // The key on matter and role yields the links in their order.
    for (const MatterContact& c : test::rowsOf(ctx->file<MatterContact>(), MatterContact::MatterOrderKey, {job, type}))
        people.push_back(c.PERSONCODE);
    return people;
}

std::optional<Matter> MattersFixture::matter(int32_t job)
{
    return test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job});
}

std::vector<Matter> MattersFixture::matters()
{
    return test::rowsOf(ctx->file<Matter>(), Matter::CodeKey);
}

void MattersFixture::setRights(int area, int32_t mask)
{
    auto rights = allRights();
    // Areas count from 1: area 3 sets rights[2].
    rights[std::size_t(area - 1)] = mask;
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
}

} // namespace zarn::test
