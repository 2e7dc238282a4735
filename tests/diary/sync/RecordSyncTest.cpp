#include <gtest/gtest.h>

#include <set>

#include <QTemporaryDir>
#include <QThread>

#include "diary/sync/ContactSync.h"
#include "diary/sync/TaskSync.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"

// Contacts and tasks between a data file and the server, with another
// program (a second station with a store of its own) changing the server
// between runs.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::prompts;
using zarn::test::RadicaleServer;
using zarn::test::TempDataFile;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("0ther-Pa55");

QString call(Object& c, const QString& member, const QStringList& args = {})
{
    QList<Value> v;
    for (const QString& a : args)
        v << Value(a);
    return c.call(member, v).text();
}

// A server of its own that can go away in the middle of a run and come back.
class Restartable : public RadicaleServer {
public:
    using RadicaleServer::RadicaleServer;
    bool restart() { return start(); }
};

// What the scenarios need of a kind: its record, its synchroniser and the
// one text that both sides change.
struct ContactKind {
    using Record = Contact;
    using Sync = ContactSyncClass;
    static constexpr const char* word = "Contact";
    static constexpr const char* textName = "FullName";
    static constexpr const KeyRef& key = Contact::CodeKey;
    static QString& text(Contact& c) { return c.ContactName; }
    static int32_t code(const Contact& c) { return c.ContactCode; }
    static bool published(const Contact& c) { return c.Active && (c.ContactType == 0 || c.ContactType == 1); }
    static Contact make(ThreadContext& ctx, const QString& text)
    {
        Contact c = ctx.file<Contact>().prime();
        c.ContactName = text;
        c.Phone = QStringLiteral("02 9555 0101");
        return c;
    }
};

struct TaskKind {
    using Record = Tasks;
    using Sync = TaskSyncClass;
    static constexpr const char* word = "Task";
    static constexpr const char* textName = "Body";
    static constexpr const KeyRef& key = Tasks::TaskKey;
    static QString& text(Tasks& t) { return t.Description; }
    static int32_t code(const Tasks& t) { return t.TaskCode; }
    static bool published(const Tasks&) { return true; }
    static Tasks make(ThreadContext& ctx, const QString& text)
    {
        Tasks t = ctx.file<Tasks>().prime();
        t.Description = text;
        t.DueDate = fromYmd(2026, 12, 18);
        t.USERCODE = 1;
        return t;
    }
};

class RecordSyncFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new RadicaleServer({{kUser, kPassword}});
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    RecordSyncFixture() : file(TempDataFile::withDefaults()), ctx(file.path()) {}

    // One server for the suite: each test starts with empty collections.
    void SetUp() override
    {
        ASSERT_TRUE(program && other);
        ASSERT_EQ(call(*other, "StartOutlook"), "-1") << call(*other, "GetLastErrorDescription").toStdString();
        for (const char* kind : {"Contact", "Task"})
            for (const QString& id : otherIds(kind)) {
                call(*other, "GetItem", {kind, id});
                call(*other, "DeleteItem", {kind});
            }
        prompts().clear();
    }

    std::unique_ptr<Object> station(const QString& mirror)
    {
        QString why;
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        if (c)
            c->call("SetDavAccount",
                    {Value(server->url()), Value(kUser), Value(kPassword), Value(m_dir.filePath(mirror))});
        return c;
    }
    void repoint(Object& c, const QString& url, const QString& mirror)
    {
        c.call("SetDavAccount", {Value(url), Value(kUser), Value(kPassword), Value(m_dir.filePath(mirror))});
        EXPECT_EQ(call(c, "StartOutlook"), "-1") << call(c, "GetLastErrorDescription").toStdString();
    }

    // The other program's view of a kind: its entry ids.
    QStringList otherIds(const QString& kind)
    {
        QStringList ids;
        if (call(*other, "InitItems", {kind, ""}) != "-1")
            return ids;
        for (bool more = call(*other, "GetFirstItem", {kind}) == "-1"; more;
             more = call(*other, "GetNextItem", {kind}) == "-1")
            ids << call(*other, "Get" + kind + "Property", {"EntryID"});
        return ids;
    }
    QString otherGet(const QString& kind, const QString& id, const QString& name)
    {
        if (call(*other, "GetItem", {kind, id}) != "-1")
            return QStringLiteral("<gone>");
        return call(*other, "Get" + kind + "Property", {name});
    }
    void otherSet(const QString& kind, const QString& id, const QList<QPair<QString, QString>>& values)
    {
        ASSERT_EQ(call(*other, "GetItem", {kind, id}), "-1");
        for (const auto& [name, value] : values)
            call(*other, "Set" + kind + "Property", {name, value});
        ASSERT_EQ(call(*other, "SaveItem", {kind}), "-1") << call(*other, "GetLastErrorDescription").toStdString();
    }
    QString otherNew(const QString& kind, const QList<QPair<QString, QString>>& values)
    {
        call(*other, "CreateItem", {kind});
        for (const auto& [name, value] : values)
            call(*other, "Set" + kind + "Property", {name, value});
        EXPECT_EQ(call(*other, "SaveItem", {kind}), "-1") << call(*other, "GetLastErrorDescription").toStdString();
        return call(*other, "Get" + kind + "Property", {"EntryID"});
    }
    void otherDelete(const QString& kind, const QString& id)
    {
        ASSERT_EQ(call(*other, "GetItem", {kind, id}), "-1");
        ASSERT_EQ(call(*other, "DeleteItem", {kind}), "-1");
    }

    // One run of the program's synchroniser; the first-run question answered Yes.
    template <class Sync>
    int run(std::function<void(Sync&)> prepare = {})
    {
        Sync sync(ctx, *program);
        EXPECT_TRUE(sync.Init());
        if (sync.PreviousSyncDate == 0)
            prompts().answer(Button::Yes);
        if (prepare)
            prepare(sync);
        const int r = sync.Synchronise(true);
        EXPECT_FALSE(prompts().unansweredLeft());
        return r;
    }

    template <class R>
    std::vector<R> all(const KeyRef& key)
    {
        std::vector<R> rows;
        EXPECT_TRUE(ctx.file<R>().read(rows, key).isOk());
        return rows;
    }
    template <class R>
    R one(const KeyRef& key, int32_t code)
    {
        std::optional<R> r;
        EXPECT_TRUE(ctx.file<R>().fetch(r, key, {code}).isOk());
        EXPECT_TRUE(r) << code;
        return r ? *r : R{};
    }
    std::vector<DeletedOutlookItem> deletionRows()
    {
        std::vector<DeletedOutlookItem> rows;
        EXPECT_TRUE(ctx.file<DeletedOutlookItem>().readAll(rows).isOk());
        return rows;
    }

    static RadicaleServer* server;
    QTemporaryDir m_dir;
    TempDataFile file;
    ThreadContext ctx;
    std::unique_ptr<Object> program = station(QStringLiteral("mirror-program"));
    std::unique_ptr<Object> other = station(QStringLiteral("mirror-other"));
};

RadicaleServer* RecordSyncFixture::server = nullptr;

// ---------------------------------------------------------------------------
// Both kinds through the same scenarios, each ending with nothing lost.

template <class K>
class TwoWay : public RecordSyncFixture {
protected:
    using R = typename K::Record;
    using Sync = typename K::Sync;
    const QString kind = QString::fromLatin1(K::word);
    const QString textName = QString::fromLatin1(K::textName);

    R add(const QString& text)
    {
        R r = K::make(ctx, text);
        EXPECT_TRUE(ctx.file<R>().insert(r).isOk());
        return r;
    }
    R record(const R& r) { return one<R>(K::key, K::code(r)); }
    static QString textOf(R r) { return K::text(r); }
    std::vector<R> records() { return all<R>(K::key); }
    void change(const R& r, const QString& text)
    {
        R now = record(r);
        K::text(now) = text;
        ASSERT_TRUE(ctx.file<R>().update(now).isOk());
    }
    QStringList texts()
    {
        QStringList t;
        for (R& r : records())
            t << K::text(r);
        t.sort();
        return t;
    }
    int run(std::function<void(Sync&)> prepare = {}) { return RecordSyncFixture::run<Sync>(std::move(prepare)); }

    // Nothing lost: every published record has one item with its text, and
    // every item one record.
    void expectOneToOne()
    {
        QStringList ids = otherIds(kind);
        for (R& r : records()) {
            if (!K::published(r))
                continue;
            const QString id = r.OutlookEntryId;
            EXPECT_FALSE(id.isEmpty()) << K::text(r).toStdString();
            EXPECT_TRUE(ids.removeOne(id)) << K::text(r).toStdString();
            EXPECT_EQ(otherGet(kind, id, textName), K::text(r));
        }
        EXPECT_TRUE(ids.isEmpty()) << ids.join(' ').toStdString();
    }
};

using Kinds = ::testing::Types<ContactKind, TaskKind>;
class KindName {
public:
    template <class K>
    static std::string GetName(int)
    {
        return K::word;
    }
};
TYPED_TEST_SUITE(TwoWay, Kinds, KindName);

TYPED_TEST(TwoWay, TheFirstRunAsksThenBothSidesMeetAndASecondRunWritesNothing)
{
    const auto before = this->records().size(); // the defaults' own records
    const auto mine = this->add(QStringLiteral("Ada Brennan"));
    this->add(QStringLiteral("Colm Doyle"));
    this->otherNew(this->kind, {{this->textName, QStringLiteral("Edith Fane")}});

    // No stores nothing and leaves the stamp unset.
    {
        typename TestFixture::Sync sync(this->ctx, *this->program);
        ASSERT_TRUE(sync.Init());
        prompts().answer(Button::No);
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    EXPECT_EQ(this->otherIds(this->kind).size(), 1);
    EXPECT_TRUE(this->record(mine).OutlookEntryId.isEmpty());

    ASSERT_EQ(this->run(), 0);
    EXPECT_EQ(this->records().size(), before + 3);
    this->expectOneToOne();
    EXPECT_TRUE(this->texts().contains(QStringLiteral("Edith Fane")));

    const auto stamped = this->records();
    ASSERT_EQ(this->run(), 0);
    const auto again = this->records();
    ASSERT_EQ(again.size(), stamped.size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].ModifiedDate, stamped[i].ModifiedDate);
        EXPECT_EQ(again[i].ModifiedTime, stamped[i].ModifiedTime);
    }
    EXPECT_TRUE(prompts().messages().size() == 2u) << prompts().shown().join('\n').toStdString();
}

TYPED_TEST(TwoWay, ChangesCrossBothWaysAndTheProgramWinsWhereBothChanged)
{
    const auto here = this->add(QStringLiteral("Changed here"));
    const auto there = this->add(QStringLiteral("Changed there"));
    const auto both = this->add(QStringLiteral("Changed on both sides"));
    ASSERT_EQ(this->run(), 0);
    const QString thereId = this->record(there).OutlookEntryId;
    const QString bothId = this->record(both).OutlookEntryId;

    this->change(here, QStringLiteral("Changed here, again"));
    this->otherSet(this->kind, thereId, {{this->textName, QStringLiteral("Changed there, again")}});
    this->otherSet(this->kind, bothId, {{this->textName, QStringLiteral("Their version")}});
    this->change(both, QStringLiteral("Our version"));
    ASSERT_EQ(this->run(), 0);

    EXPECT_EQ(this->textOf(this->record(here)), QStringLiteral("Changed here, again"));
    EXPECT_EQ(this->textOf(this->record(there)), QStringLiteral("Changed there, again"));
    EXPECT_EQ(this->textOf(this->record(both)), QStringLiteral("Our version"));
    this->expectOneToOne();
}

TYPED_TEST(TwoWay, ARecordChangedDuringARunIsSentByTheNextOne)
{
    const auto r = this->add(QStringLiteral("Before the run"));
    ASSERT_EQ(this->run(), 0);
    this->change(r, QStringLiteral("Second version"));
    ASSERT_EQ(this->run([&](typename TestFixture::Sync& sync) {
        sync.setStatusLine([&](int line, const QString& text) {
            // After the program's changes were sent, before the run ends.
            if (line == 1 && text.startsWith(QStringLiteral("Synchronising New "))) {
                QThread::msleep(20);
                this->change(r, QStringLiteral("Changed during the run"));
            }
        });
    }),
              0);
    const QString id = this->record(r).OutlookEntryId;
    EXPECT_EQ(this->otherGet(this->kind, id, this->textName), QStringLiteral("Second version"));
    ASSERT_EQ(this->run(), 0);
    EXPECT_EQ(this->otherGet(this->kind, id, this->textName), QStringLiteral("Changed during the run"));
    this->expectOneToOne();
}

TYPED_TEST(TwoWay, DeletionsCrossBothWaysAndWinOverAChangeOnTheOtherSide)
{
    const auto goneHere = this->add(QStringLiteral("Deleted here"));
    const auto goneThere = this->add(QStringLiteral("Deleted there"));
    const auto goneHereChangedThere = this->add(QStringLiteral("Deleted here, changed there"));
    const auto goneThereChangedHere = this->add(QStringLiteral("Deleted there, changed here"));
    const auto kept = this->add(QStringLiteral("Kept"));
    ASSERT_EQ(this->run(), 0);
    const QString hereId = this->record(goneHere).OutlookEntryId;
    const QString hereChangedId = this->record(goneHereChangedThere).OutlookEntryId;

    ASSERT_TRUE(this->ctx.template relate<typename TestFixture::R>().remove(this->record(goneHere)).isOk());
    ASSERT_TRUE(
        this->ctx.template relate<typename TestFixture::R>().remove(this->record(goneHereChangedThere)).isOk());
    this->otherSet(this->kind, hereChangedId, {{this->textName, QStringLiteral("Changed there")}});
    this->otherDelete(this->kind, this->record(goneThere).OutlookEntryId);
    this->otherDelete(this->kind, this->record(goneThereChangedHere).OutlookEntryId);
    this->change(goneThereChangedHere, QStringLiteral("Changed here"));
    EXPECT_EQ(this->deletionRows().size(), 2u);

    ASSERT_EQ(this->run(), 0);
    EXPECT_EQ(this->otherGet(this->kind, hereId, this->textName), QStringLiteral("<gone>"));
    EXPECT_EQ(this->otherGet(this->kind, hereChangedId, this->textName), QStringLiteral("<gone>"));
    QStringList left = this->texts();
    EXPECT_FALSE(left.contains(QStringLiteral("Deleted there")));
    EXPECT_FALSE(left.contains(QStringLiteral("Changed here")));
    EXPECT_TRUE(left.contains(QStringLiteral("Kept")));
    EXPECT_TRUE(this->deletionRows().empty());
    EXPECT_TRUE(prompts().messages().size() == 1u) << prompts().shown().join('\n').toStdString();
    this->expectOneToOne();
    (void)kept;
}

TYPED_TEST(TwoWay, AServerGoneHalfWayLosesNothingAndTheNextRunCompletes)
{
    Restartable own({{kUser, kPassword}});
    ASSERT_TRUE(own.running()) << own.failure().toStdString();
    this->repoint(*this->program, own.url(), QStringLiteral("own-program"));
    this->repoint(*this->other, own.url(), QStringLiteral("own-other"));

    const auto gone = this->add(QStringLiteral("Deleted here"));
    const auto mine = this->add(QStringLiteral("Changed here"));
    const auto theirs = this->add(QStringLiteral("Changed there"));
    ASSERT_EQ(this->run(), 0);
    const QString stampName = this->kind + QStringLiteral(" Sync");
    const std::optional<ChangeStamp> firstStamp = GetTableLastChanged(this->ctx, stampName);
    const QString goneId = this->record(gone).OutlookEntryId;
    const QString theirsId = this->record(theirs).OutlookEntryId;

    ASSERT_TRUE(this->ctx.template relate<typename TestFixture::R>().remove(this->record(gone)).isOk());
    this->change(mine, QStringLiteral("Changed here, again"));
    this->otherSet(this->kind, theirsId, {{this->textName, QStringLiteral("Changed there, again")}});
    const auto added = this->add(QStringLiteral("Added here"));

    prompts().answer(Button::No); // "Init Outlook": try again? No
    prompts().answer(Button::No);
    ASSERT_EQ(this->run([&](typename TestFixture::Sync& sync) {
        sync.setStatusLine([&](int line, const QString& text) {
            if (line == 1 && text.startsWith(QStringLiteral("Synchronising Deleted ")) && own.running())
                own.stop();
        });
    }),
              0);
    prompts().clear();
    EXPECT_EQ(this->deletionRows().size(), 1u);
    EXPECT_EQ(this->textOf(this->record(theirs)), QStringLiteral("Changed there"));
    EXPECT_EQ(GetTableLastChanged(this->ctx, stampName), firstStamp);

    ASSERT_TRUE(own.restart()) << own.failure().toStdString();
    this->repoint(*this->program, own.url(), QStringLiteral("own-program"));
    this->repoint(*this->other, own.url(), QStringLiteral("own-other"));
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(this->deletionRows().empty());
    EXPECT_EQ(this->otherGet(this->kind, goneId, this->textName), QStringLiteral("<gone>"));
    EXPECT_EQ(this->textOf(this->record(theirs)), QStringLiteral("Changed there, again"));
    EXPECT_FALSE(this->record(added).OutlookEntryId.isEmpty());
    this->expectOneToOne();
}

} // namespace
