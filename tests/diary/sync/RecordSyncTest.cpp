#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <tuple>

#include <QMutex>
#include <QThread>

#include "diary/sync/ContactSync.h"
#include "diary/sync/SyncWindows.h"
#include "diary/sync/TaskSync.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteCheck.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "frame/settings/NavigationRules.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/StationUser.h"
#include "tests/common/TempDataFile.h"
#include "tests/diary/sync/CuttingProxy.h"
#include "tests/diary/sync/SyncServer.h"
#include "tests/office-control/ForeignDav.h"

// Contacts and tasks between a data file and the server, with another
// program (a second station with a store of its own) changing the server
// between runs.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::prompts;
using zarn::test::RestartableRadicale;
using zarn::test::SyncAccount;
using zarn::test::TempDataFile;

namespace {

// What the scenarios need of a kind: its record, its synchroniser and the
// one text that both sides change.
struct ContactKind {
    using Record = Contact;
    using Sync = ContactSyncClass;
    static constexpr const char* word = "Contact";
    static constexpr const char* textName = "FullName";
    static constexpr const char* nameName = "FullName"; // what messages call the item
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
    // Values the server keeps in its own forms: line breaks, trailing
    // blanks, a street line holding a vertical tab (two lines there), and a
    // postal address equal to the street with "The Street Address is the
    // Postal Address" unticked (the server has no such box).
    static void inServerForms(Contact& c)
    {
        c.Mobile = QStringLiteral("0412 555 030 ");
        c.Notes = QStringLiteral("Prefers e-mail.\r\nNo calls after six. ");
        c.Address1 = c.PostalAddress1 = QStringLiteral("12 Quay Street\vLevel 3");
        c.Suburb = c.POSTALSUBURB = QStringLiteral("Sydney");
        c.SAMEASSTREET = 0;
    }
    // Trailing blanks go around the engine, as an older program left them.
    static void writeAsOlderProgram(const QString& dataFile, const Contact& c, int32_t code)
    {
        zarn::test::writeAsOlderProgram(dataFile, "UPDATE Firm SET Mobile=?1, Notes=?2 WHERE ContactCode=?3",
                                        {c.Mobile, c.Notes}, code);
    }
    static bool sameForms(const Contact& x, const Contact& y)
    {
        return std::tie(x.ContactName, x.Mobile, x.Notes, x.SAMEASSTREET)
               == std::tie(y.ContactName, y.Mobile, y.Notes, y.SAMEASSTREET);
    }
};

struct TaskKind {
    using Record = Tasks;
    using Sync = TaskSyncClass;
    static constexpr const char* word = "Task";
    static constexpr const char* textName = "Body";
    static constexpr const char* nameName = "Subject";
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
    static void inServerForms(Tasks& t)
    {
        t.Description += QStringLiteral("\r\nWith the bundle. ");
        t.TEMPLATE = QStringLiteral("Letter of an older program"); // kept with no operation
    }
    static void writeAsOlderProgram(const QString& dataFile, const Tasks& t, int32_t code)
    {
        zarn::test::writeAsOlderProgram(dataFile, "UPDATE Tasks SET Description=?1 WHERE TaskCode=?2",
                                        {t.Description}, code);
    }
    static bool sameForms(const Tasks& x, const Tasks& y)
    {
        return std::tie(x.Description, x.TEMPLATE) == std::tie(y.Description, y.TEMPLATE);
    }
};

class RecordSyncFixture : public zarn::test::SyncServerSuite {
protected:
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

    TempDataFile file;
    ThreadContext ctx;
    std::unique_ptr<Object> program = station(QStringLiteral("mirror-program"));
    std::unique_ptr<Object> other = station(QStringLiteral("mirror-other"));
};

// ---------------------------------------------------------------------------
// Both kinds through the same scenarios, each ending with nothing lost.

template <class K>
class TwoWay : public RecordSyncFixture {
protected:
    using R = typename K::Record;
    using Sync = typename K::Sync;
    const QString kind = QString::fromLatin1(K::word);
    const QString textName = QString::fromLatin1(K::textName);

    R add(const QString& text, void (*more)(R&) = nullptr)
    {
        R r = K::make(ctx, text);
        if (more)
            more(r);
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
    // What a run of this station showed.
    QStringList runShown()
    {
        prompts().clear();
        EXPECT_EQ(run(), 0);
        return prompts().shown();
    }
    // What a run of a second station on the data file, with the store
    // `store`, showed.
    QStringList runShownAt(Object& store)
    {
        ThreadContext stationB(file.path());
        prompts().clear();
        Sync sync(stationB, store);
        EXPECT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
        return prompts().shown();
    }
    // A run of a second station on the data file, with a store of its own;
    // it shows nothing.
    void runAnotherStation()
    {
        ThreadContext stationB(file.path());
        const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
        prompts().clear();
        Sync sync(stationB, *storeB);
        ASSERT_TRUE(sync.Init());
        ASSERT_EQ(sync.Synchronise(true), 0);
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    }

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

// In a run, and in "Re-Sync", which compares as any run does and sends again
// what the phone left: changes cross both ways, and where both changed the
// program's version goes and the phone's is named.
TYPED_TEST(TwoWay, ChangesCrossBothWaysAndTheProgramWinsWhereBothChanged)
{
    zarn::test::CuttingProxy proxy(this->server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "Re-Sync" : "Synchronise");
        const QString tag = forced ? QStringLiteral(" (re-sync)") : QString();
        const auto here = this->add(QStringLiteral("Changed here") + tag);
        const auto there = this->add(QStringLiteral("Changed there") + tag);
        const auto both = this->add(QStringLiteral("Changed on both sides") + tag);
        const auto left = this->add(QStringLiteral("Left alone") + tag);
        ASSERT_EQ(this->run(), 0);
        const QString thereId = this->record(there).OutlookEntryId;
        const QString bothId = this->record(both).OutlookEntryId;

        this->change(here, QStringLiteral("Changed here, again") + tag);
        this->otherSet(this->kind, thereId, {{this->textName, QStringLiteral("Changed there, again") + tag}});
        this->otherSet(this->kind, bothId, {{this->textName, QStringLiteral("Their version") + tag}});
        this->change(both, QStringLiteral("Our version") + tag);
        QStringList sent; // the bodies of the run's saves
        proxy.setRule([&sent](const zarn::test::CuttingProxy::Request& r) {
            if (r.put())
                sent << QString::fromUtf8(r.body);
            return zarn::test::CuttingProxy::Spoil::None;
        });
        prompts().clear();
        if (forced) {
            typename TestFixture::Sync sync(this->ctx, *this->program);
            ASSERT_TRUE(sync.Init());
            ASSERT_EQ(sync.Resynchronise(), 0);
        } else {
            ASSERT_EQ(this->run(), 0);
        }
        proxy.setRule({});
        // What the program's version wrote over is listed, and only that.
        const QStringList listed = prompts().shown().filter(QStringLiteral("Zarn's values were kept"));
        ASSERT_EQ(listed.size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(listed.front().contains(QStringLiteral("%1 kept \"Our version%2\", dropped \"Their version%2\"")
                                                .arg(this->textName, tag)))
            << listed.front().toStdString();
        EXPECT_FALSE(listed.front().contains(QStringLiteral("again"))) << listed.front().toStdString();

        EXPECT_EQ(this->textOf(this->record(here)), QStringLiteral("Changed here, again") + tag);
        EXPECT_EQ(this->textOf(this->record(there)), QStringLiteral("Changed there, again") + tag);
        EXPECT_EQ(this->textOf(this->record(both)), QStringLiteral("Our version") + tag);
        EXPECT_EQ(this->textOf(this->record(left)), QStringLiteral("Left alone") + tag);
        // Only a forced run sends again what neither side changed.
        EXPECT_EQ(sent.filter(QStringLiteral("Left alone") + tag).size(), forced ? 1 : 0)
            << sent.join('\n').toStdString();
        this->expectOneToOne();

        prompts().clear();
        ASSERT_EQ(this->run(), 0);
        EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    }
}

// Records another station sent, which the server keeps in its own forms
// (line breaks, trailing blanks), are received unchanged by a station
// seeing them for the first time: nothing is written to them.
TYPED_TEST(TwoWay, ReceivingRecordsInTheServersFormsWritesNothing)
{
    ASSERT_EQ(this->run(), 0); // the first run's question, before the case
    const auto made = this->add(QStringLiteral("Ada Brennan"), TypeParam::inServerForms);
    ASSERT_EQ(this->run(), 0);
    auto given = TypeParam::make(this->ctx, QStringLiteral("Ada Brennan"));
    TypeParam::inServerForms(given);
    TypeParam::writeAsOlderProgram(this->file.path(), given, TypeParam::code(made));
    const auto sentByA = this->record(made);
    ASSERT_TRUE(TypeParam::sameForms(sentByA, given)); // held as the older program left it

    this->runAnotherStation();
    const auto now = this->record(made);
    EXPECT_TRUE(TypeParam::sameForms(now, sentByA));
    EXPECT_EQ(std::pair(now.ModifiedDate, now.ModifiedTime), std::pair(sentByA.ModifiedDate, sentByA.ModifiedTime));
}

// A listing cut in half after the server refused the token: no record goes,
// none loses its link, the stamp stays and the message names the listing;
// the next sound run finds them all.
TYPED_TEST(TwoWay, ACutListingDeletesNothingAndKeepsTheStamp)
{
    zarn::test::CuttingProxy proxy(this->server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    for (int i = 0; i < 8; ++i)
        this->add(QStringLiteral("Record %1").arg(i));
    ASSERT_EQ(this->run(), 0);
    const auto before = this->records();
    const QString stampName = this->kind + QStringLiteral(" Sync");
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(this->ctx, stampName);

    using Spoil = zarn::test::CuttingProxy::Spoil;
    proxy.setRule([](const zarn::test::CuttingProxy::Request& r) {
        return r.syncReport() ? Spoil::RefuseToken : r.listing() ? Spoil::Cut : Spoil::None;
    });
    prompts().clear();
    // "Init Outlook": try again? No, each time the listing fails.
    prompts().answer(Button::No);
    prompts().answer(Button::No);
    ASSERT_EQ(this->run(), 0);
    EXPECT_FALSE(prompts().shown().filter(QStringLiteral("the listing of")).isEmpty())
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(GetTableLastChanged(this->ctx, stampName), stamp);
    const auto after = this->records();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].OutlookEntryId, before[i].OutlookEntryId);

    proxy.setRule({});
    ASSERT_EQ(this->run(), 0);
    EXPECT_EQ(this->records().size(), before.size());
    this->expectOneToOne();
}

// The server stores a new item and its answer never arrives; or it
// refuses the save (507). The record keeps the address chosen for its item
// and the next run links the item there or makes it there: one record and
// one item each, and the refusal is named. The runs before the change start
// in one hundredth of a second, as quick runs do, a second back.
TYPED_TEST(TwoWay, ASaveWhoseAnswerIsLostOrRefusedLeavesOneItemAfterTheNextRun)
{
    using Spoil = zarn::test::CuttingProxy::Spoil;
    zarn::test::CuttingProxy proxy(this->server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    const auto before = this->records().size();
    const std::pair<int32_t, int32_t> early{DateTime::today(), std::max(1, DateTime::clockNow() - 100)};
    const auto pinned = [early](typename TypeParam::Sync& s) { s.setClock([early] { return early; }); };
    ASSERT_EQ(this->run(pinned), 0); // the first run's question, before the cases
    const auto lost = this->add(QStringLiteral("Answer lost"));
    const auto full = this->add(QStringLiteral("Server full"));

    proxy.setRule([](const zarn::test::CuttingProxy::Request& r) {
        if (!r.put())
            return Spoil::None;
        return r.body.contains("Answer lost") ? Spoil::Dropped : Spoil::Full;
    });
    prompts().clear();
    ASSERT_EQ(this->run(pinned), 0);
    EXPECT_EQ(this->otherIds(this->kind).size(), 1); // the lost answer's item is there
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("Server full||The server answered 507")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    EXPECT_FALSE(this->record(lost).OutlookEntryId.isEmpty());
    EXPECT_FALSE(this->record(full).OutlookEntryId.isEmpty());

    // A change refused in its turn is named with its status and kept.
    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(this->run(pinned), 0);
    EXPECT_EQ(this->records().size(), before + 2);
    this->expectOneToOne();
    this->change(full, QStringLiteral("Server full, changed"));
    proxy.setRule([](const zarn::test::CuttingProxy::Request& r) { return r.put() ? Spoil::Full : Spoil::None; });
    prompts().clear();
    ASSERT_EQ(this->run(), 0);
    const QStringList refused = prompts().shown().filter(QStringLiteral("The server refused these changes"));
    ASSERT_EQ(refused.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(refused.front().contains(QStringLiteral("The server answered 507"))) << refused.front().toStdString();
    EXPECT_EQ(this->otherGet(this->kind, this->record(full).OutlookEntryId, this->textName),
              QStringLiteral("Server full"));

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(this->records().size(), before + 2);
    this->expectOneToOne();
}

// A save whose answer was lost, and one item refused every time (413), are
// no change made here: the phone's later changes of the lost one and of one
// made meanwhile arrive, no conflict named.
TYPED_TEST(TwoWay, AfterALostAnswerOrBesideARefusedItemThePhonesChangeArrives)
{
    using Spoil = zarn::test::CuttingProxy::Spoil;
    zarn::test::CuttingProxy proxy(this->server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(this->run(), 0); // the first run's question, before the cases
    const auto lost = this->add(QStringLiteral("Answer lost"));
    this->add(QStringLiteral("Too large"));
    proxy.setRule([](const zarn::test::CuttingProxy::Request& r) {
        if (!r.put())
            return Spoil::None;
        return r.body.contains("Answer lost") ? Spoil::Dropped
               : r.body.contains("Too large") ? Spoil::TooLarge
                                              : Spoil::None;
    });
    ASSERT_EQ(this->run(), 0);
    const auto ordinary = this->add(QStringLiteral("Ordinary"));
    ASSERT_EQ(this->run(), 0);
    this->otherSet(this->kind, this->record(lost).OutlookEntryId, {{this->textName, "Phone's version"}});
    this->otherSet(this->kind, this->record(ordinary).OutlookEntryId, {{this->textName, "Ordinary, phone's"}});

    prompts().clear();
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server")).isEmpty())
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(this->textOf(this->record(lost)), QStringLiteral("Phone's version"));
    EXPECT_EQ(this->textOf(this->record(ordinary)), QStringLiteral("Ordinary, phone's"));
    EXPECT_EQ(this->otherGet(this->kind, this->record(ordinary).OutlookEntryId, this->textName),
              QStringLiteral("Ordinary, phone's"));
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

// A user who saves a record while its item is being made: the record keeps
// the item's link (no second item next run) and the user's change goes next run.
TYPED_TEST(TwoWay, ARecordSavedWhileItsItemIsMadeKeepsTheLinkAndSendsTheChangeNextRun)
{
    const auto r = this->add(QStringLiteral("Before the run"));
    bool saved = false;
    ASSERT_EQ(this->run([&](typename TestFixture::Sync& sync) {
        sync.setStatusLine([&](int line, const QString& text) {
            if (!saved && line == 2 && text.startsWith(QStringLiteral("Creating "))) {
                saved = true;
                this->change(r, QStringLiteral("Saved meanwhile"));
            }
        });
    }),
              0);
    ASSERT_TRUE(saved);
    const QString id = this->record(r).OutlookEntryId;
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(this->textOf(this->record(r)), QStringLiteral("Saved meanwhile"));
    ASSERT_EQ(this->run(), 0);
    EXPECT_EQ(this->otherGet(this->kind, id, this->textName), QStringLiteral("Saved meanwhile"));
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
    ASSERT_TRUE(this->ctx.template relate<typename TestFixture::R>().remove(this->record(goneHereChangedThere)).isOk());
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
    RestartableRadicale own;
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

TYPED_TEST(TwoWay, ARecordOfAnotherUserIsFoundByItsEntryIdAndNotCopied)
{
    auto r = this->add(QStringLiteral("Of another user"));
    r = this->record(r);
    if constexpr (std::is_same_v<TypeParam, ContactKind>)
        r.UserCode = 3;
    else
        r.USERCODE = 3;
    ASSERT_TRUE(this->ctx.template file<typename TestFixture::R>().update(r).isOk());
    ASSERT_EQ(this->run(), 0);
    const auto count = this->records().size();
    this->otherSet(this->kind, this->record(r).OutlookEntryId, {{this->textName, QStringLiteral("Renamed there")}});
    ASSERT_EQ(this->run(), 0);
    EXPECT_EQ(this->records().size(), count);
    EXPECT_EQ(this->textOf(this->record(r)), QStringLiteral("Renamed there"));
    this->expectOneToOne();
}

TYPED_TEST(TwoWay, ChangesFromTheServerStayWithinTheUsersRights)
{
    const auto changed = this->add(QStringLiteral("Changed there"));
    const auto deleted = this->add(QStringLiteral("Deleted there"));
    ASSERT_EQ(this->run(), 0);
    const QString name = QString::fromLatin1(TypeParam::nameName);
    this->otherSet(this->kind, this->record(deleted).OutlookEntryId, {{name, QStringLiteral("Deleted there")}});
    ASSERT_EQ(this->run(), 0);
    this->otherSet(this->kind, this->record(changed).OutlookEntryId,
                   {{this->textName, QStringLiteral("Renamed")}, {name, QStringLiteral("Renamed")}});
    this->otherDelete(this->kind, this->record(deleted).OutlookEntryId);
    this->otherNew(this->kind,
                   {{this->textName, QStringLiteral("Added there")}, {name, QStringLiteral("Added there")}});
    const auto count = this->records().size();

    prompts().clear();
    ASSERT_EQ(this->run([](typename TestFixture::Sync& sync) { sync.setRights({false, false, false}); }), 0);
    QStringList shown = prompts().shown();
    shown.sort();
    const QString words = this->kind.toLower() + QStringLiteral("s");
    ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("not allowed to add %1, so \"Added there\"").arg(words)));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("not allowed to change %1, so \"Renamed\"").arg(words)));
    EXPECT_TRUE(shown[2].contains(QStringLiteral("not allowed to delete %1, so \"Deleted there\"").arg(words)));
    EXPECT_EQ(this->records().size(), count);
    EXPECT_EQ(this->textOf(this->record(changed)), QStringLiteral("Changed there"));
    EXPECT_FALSE(this->record(deleted).OutlookEntryId.isEmpty());
}

// A contact's notes or a task's description holding a vertical tab reaches
// the server as two lines, and the record keeps its own text. Once the
// phone changes that item, the station that sent it and a second station
// on its first run both still read the server, and another item's change
// from the phone arrives at each.
TYPED_TEST(TwoWay, NotesWithAVerticalTabGoAsALineBreakAndHoldBackNoOtherChange)
{
    // An answer that cannot be used is given up on, not asked about again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    using R = typename TestFixture::R;
    // The long text of the kind, and another value the phone changes.
    const auto notes = [](R& r) -> QString& {
        if constexpr (std::is_same_v<TypeParam, ContactKind>)
            return r.Notes;
        else
            return r.Description;
    };
    const QString otherName =
        std::is_same_v<TypeParam, ContactKind> ? QStringLiteral("JobTitle") : QStringLiteral("PercentComplete");
    const auto otherValue = [](const R& r) {
        if constexpr (std::is_same_v<TypeParam, ContactKind>)
            return r.Title;
        else
            return QString::number(r.PercentComplete);
    };
    ASSERT_EQ(this->run(), 0); // the first run's question, before the case
    const QString text = QStringLiteral("line one\vline two\x01");
    const auto pasted = this->add(QStringLiteral("Ada Brennan"));
    R withNotes = this->record(pasted);
    notes(withNotes) = text;
    ASSERT_TRUE(this->ctx.template file<R>().update(withNotes).isOk());
    const auto neighbour = this->add(QStringLiteral("Colm Doyle"));
    ASSERT_EQ(this->run(), 0);
    const QString pastedId = this->record(pasted).OutlookEntryId;
    const QString neighbourId = this->record(neighbour).OutlookEntryId;
    // Another program reads two lines, and no control character.
    zarn::test::ForeignDav dav{this->server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    const QByteArray raw = dav.unfolded(pastedId);
    const QByteArray line = std::is_same_v<TypeParam, ContactKind> ? "\r\nNOTE:line one\\nline two\r\n"
                                                                   : "\r\nDESCRIPTION:line one\\nline two\r\n";
    EXPECT_TRUE(raw.contains(line)) << raw.toStdString();
    R now = this->record(pasted);
    EXPECT_EQ(notes(now), text);

    this->otherSet(this->kind, pastedId, {{otherName, QStringLiteral("50")}});
    this->otherSet(this->kind, neighbourId, {{this->textName, QStringLiteral("Colm Doyle, renamed")}});
    prompts().clear();
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(this->textOf(this->record(neighbour)), QStringLiteral("Colm Doyle, renamed"));
    now = this->record(pasted);
    EXPECT_EQ(otherValue(now), QStringLiteral("50"));
    EXPECT_EQ(notes(now), text);

    this->otherSet(this->kind, neighbourId, {{this->textName, QStringLiteral("Colm Doyle, again")}});
    this->runAnotherStation();
    EXPECT_EQ(this->textOf(this->record(neighbour)), QStringLiteral("Colm Doyle, again"));
    R after = this->record(pasted);
    EXPECT_EQ(notes(after), text);
    EXPECT_EQ(std::pair(after.ModifiedDate, after.ModifiedTime), std::pair(now.ModifiedDate, now.ModifiedTime));
    // One item a record, the text apart (the server holds the pasted one's in its form).
    QStringList ids = this->otherIds(this->kind);
    for (R& r : this->records()) {
        if (TypeParam::published(r)) {
            EXPECT_TRUE(ids.removeOne(r.OutlookEntryId)) << this->textOf(r).toStdString();
        }
    }
    EXPECT_TRUE(ids.isEmpty()) << ids.join(' ').toStdString();
}

// ---------------------------------------------------------------------------
// Contacts

class ContactSync : public RecordSyncFixture {
protected:
    Contact addContact(const QString& name, std::function<void(Contact&)> set = {})
    {
        Contact c = ctx.file<Contact>().prime();
        c.ContactName = name;
        if (set)
            set(c);
        EXPECT_TRUE(ctx.file<Contact>().insert(c).isOk());
        return c;
    }
    Contact contact(int32_t code) { return one<Contact>(Contact::CodeKey, code); }
    std::optional<Contact> named(const QString& name)
    {
        for (Contact& c : all<Contact>(Contact::CodeKey))
            if (c.ContactName == name)
                return c;
        return std::nullopt;
    }
    int run() { return RecordSyncFixture::run<ContactSyncClass>(); }
};

TEST_F(ContactSync, TheActionOfAContactFollowsItsTypeAndActiveFlag)
{
    ContactSyncClass sync(ctx, *program);
    struct Case {
        uint8_t type;
        uint8_t active;
        int create, update, remove;
    };
    const Case cases[] = {
        {0, 1, 1, 2, 3}, // person
        {1, 1, 1, 2, 3}, // firm
        {2, 1, 0, 3, 3}, // party
        {3, 1, 0, 3, 3}, // payee or payor
        {0, 0, 0, 3, 3}, // inactive person
        {1, 0, 0, 3, 3}, // inactive firm
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(k.type) << " active " << int(k.active));
        Contact c;
        c.ContactType = k.type;
        c.Active = k.active;
        EXPECT_EQ(sync.GetSyncAction(c, 1), k.create);
        EXPECT_EQ(sync.GetSyncAction(c, 2), k.update);
        EXPECT_EQ(sync.GetSyncAction(c, 3), k.remove);
    }
}

TEST_F(ContactSync, ACompanyNotYetAFirmBecomesOneFirmThatASecondContactLinksTo)
{
    // Neither a person of the name nor a firm of a longer name is the company.
    const Contact person = addContact(QStringLiteral("Harbour Legal"));
    const Contact longer = addContact(QStringLiteral("Harbour Legal Group"), [](Contact& c) { c.ContactType = 1; });
    otherNew("Contact", {{"FullName", "Ann Ng"}, {"CompanyName", "Harbour Legal"}});
    otherNew("Contact", {{"FullName", "Bo Li"}, {"CompanyName", "Harbour Legal"}});
    otherNew("Contact", {{"FullName", "Cy Moe"}, {"CompanyName", "Harbour Legal Group"}});
    otherNew("Contact", {{"FullName", "Di Orr"}});
    ASSERT_EQ(run(), 0);

    std::vector<Contact> firms;
    for (const Contact& c : all<Contact>(Contact::CodeKey))
        if (c.ContactType == 1 && c.ContactName == QStringLiteral("Harbour Legal"))
            firms.push_back(c);
    ASSERT_EQ(firms.size(), 1u);
    EXPECT_NE(firms[0].ContactCode, person.ContactCode);
    EXPECT_EQ(named(QStringLiteral("Ann Ng"))->CompanyContactCode, firms[0].ContactCode);
    EXPECT_EQ(named(QStringLiteral("Bo Li"))->CompanyContactCode, firms[0].ContactCode);
    EXPECT_EQ(named(QStringLiteral("Cy Moe"))->CompanyContactCode, longer.ContactCode);
    EXPECT_EQ(named(QStringLiteral("Di Orr"))->CompanyContactCode, 0);
    // The new firm is published like any other.
    EXPECT_EQ(otherGet("Contact", contact(firms[0].ContactCode).OutlookEntryId, "FullName"),
              QStringLiteral("Harbour Legal"));
}

TEST_F(ContactSync, StreetsFromAnotherProgramSplitAtTheirFirstLineBreak)
{
    struct Case {
        const char* name;
        const char* street;
        const char* postal;
        const char* line1;
        const char* line2;
        uint8_t sameAsStreet;
    };
    const Case cases[] = {
        {"Two CR LF", "1 Main St\r\nLevel 2", "", "1 Main St", "Level 2", 1},
        {"Three CR LF", "1 Main St\r\nLevel 2\r\nRear", "PO Box 9", "1 Main St", "Level 2\r\nRear", 0},
        {"Two LF", "1 Main St\nLevel 2", "1 Main St\nLevel 2", "1 Main St", "Level 2", 1},
        {"Two CR", "1 Main St\rLevel 2", "PO Box 9", "1 Main St", "Level 2", 0},
        {"One", "1 Main St", "", "1 Main St", "", 1},
    };
    for (const Case& k : cases)
        otherNew("Contact", {{"FullName", k.name},
                             {"BusinessAddressStreet", k.street},
                             {"BusinessAddressCity", "Glebe"},
                             {"OtherAddressStreet", k.postal},
                             {"OtherAddressCity", *k.postal ? "Glebe" : ""}});
    ASSERT_EQ(run(), 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::optional<Contact> c = named(QString::fromLatin1(k.name));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Address1, QString::fromLatin1(k.line1));
        EXPECT_EQ(c->Address2, QString::fromLatin1(k.line2));
        EXPECT_EQ(c->SAMEASSTREET, k.sameAsStreet);
    }
}

TEST_F(ContactSync, CopiedAddressesAreSentAndStoredAndAnUnlinkedCompanyLeavesTheItem)
{
    const Contact firm = addContact(QStringLiteral("Quay Chambers"), [](Contact& c) {
        c.ContactType = 1;
        c.Address1 = QStringLiteral("Level 4");
        c.Address2 = QStringLiteral("8 Quay St");
        c.Suburb = QStringLiteral("Sydney");
        c.SAMEASSTREET = 1;
    });
    Contact dana = addContact(QStringLiteral("Dana Roe"), [&](Contact& c) {
        c.CompanyContactCode = firm.ContactCode;
        c.USEPARENTADDRESS = 1;
    });
    ASSERT_EQ(run(), 0);
    dana = contact(dana.ContactCode);
    EXPECT_EQ(dana.Address2, QStringLiteral("8 Quay St"));
    EXPECT_EQ(dana.PostalAddress1, QStringLiteral("Level 4"));
    EXPECT_EQ(dana.POSTALSUBURB, QStringLiteral("Sydney"));
    EXPECT_EQ(otherGet("Contact", dana.OutlookEntryId, "CompanyName"), QStringLiteral("Quay Chambers"));
    EXPECT_EQ(otherGet("Contact", dana.OutlookEntryId, "BusinessAddressStreet"), QStringLiteral("Level 4\r8 Quay St"));
    EXPECT_EQ(otherGet("Contact", dana.OutlookEntryId, "OtherAddressStreet"), QStringLiteral("Level 4\r8 Quay St"));
    EXPECT_EQ(otherGet("Contact", dana.OutlookEntryId, "OtherAddressCity"), QStringLiteral("Sydney"));

    dana.CompanyContactCode = 0;
    dana.USEPARENTADDRESS = 0;
    ASSERT_TRUE(ctx.file<Contact>().update(dana).isOk());
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherGet("Contact", dana.OutlookEntryId, "CompanyName"), QString());
    // A later change there does not bring the company back.
    otherSet("Contact", dana.OutlookEntryId, {{"JobTitle", "Partner"}});
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(contact(dana.ContactCode).Title, QStringLiteral("Partner"));
    EXPECT_EQ(contact(dana.ContactCode).CompanyContactCode, 0);
}

// Values Zarn joins (a street of two lines) or links (a company, as a firm)
// that the server holds longer than Zarn keeps: named among the shortened
// values of the run, and whole on the server after a change of another field.
TEST_F(ContactSync, ALongCompanyOrStreetLineStaysWholeOnTheServerAfterAnUnrelatedChange)
{
    QString company = QStringLiteral("Abernethy, Quill & Partners, Barristers and Solicitors of the Supreme Court ");
    company += QStringLiteral("of New South Wales and the High Court of Australia (Sydney and Parramatta)");
    company.truncate(142);
    ASSERT_EQ(company.size(), 142);
    QString second = QStringLiteral("Suite 1, Suite 2, Suite 3, Suite 4, Suite 5, Suite 6, Suite 7, Suite 8, ");
    second += QStringLiteral("Suite 9, Chambers of Justice Abernethy (rear entrance, by the lane)");
    while (second.size() < 145)
        second += QLatin1Char('.');
    const QString street = QStringLiteral("Level 12\r") + second;
    const QString id = otherNew("Contact", {{"FullName", "Ena Vale"},
                                            {"CompanyName", company},
                                            {"BusinessAddressStreet", street},
                                            {"MobileTelephoneNumber", "0400 000 001"}});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().filter(QStringLiteral("Couldnt create company")).isEmpty());
    const QStringList told = prompts().shown().filter(QStringLiteral("longer than Zarn keeps"));
    ASSERT_EQ(told.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("Synchronise Contacts|"))) << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("Company (142 characters, Zarn shows the first 100)")))
        << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("Address line 2 (145 characters, Zarn shows the first 100)")))
        << told.front().toStdString();
    Contact ena = *named(QStringLiteral("Ena Vale"));
    ASSERT_NE(ena.CompanyContactCode, 0);
    EXPECT_EQ(contact(ena.CompanyContactCode).ContactName, company.left(100).trimmed());

    ena.Mobile = QStringLiteral("0400 000 002");
    ASSERT_TRUE(ctx.file<Contact>().update(ena).isOk());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherGet("Contact", id, "MobileTelephoneNumber"), QStringLiteral("0400 000 002"));
    EXPECT_EQ(otherGet("Contact", id, "CompanyName"), company);
    EXPECT_EQ(splitStreet(otherGet("Contact", id, "BusinessAddressStreet")),
              (std::pair<QString, QString>{QStringLiteral("Level 12"), second}));
    // A second run finds the same firm: no second firm of the name.
    int firms = 0;
    for (const Contact& c : all<Contact>(Contact::CodeKey))
        firms += c.ContactType == 1 && c.ContactName == company.left(100).trimmed() ? 1 : 0;
    EXPECT_EQ(firms, 1);

    // A line changed here goes out, joined as Zarn keeps it.
    ena = contact(ena.ContactCode);
    ena.Address2 = QStringLiteral("Suite 9");
    ASSERT_TRUE(ctx.file<Contact>().update(ena).isOk());
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherGet("Contact", id, "BusinessAddressStreet"), QStringLiteral("Level 12\rSuite 9"));
}

// A station whose mirror is new synchronises a contact whose Mobile was
// typed here, and the server refuses the save (503): the Mobile is kept, as
// the message says, and that station's next run sends it.
TEST_F(ContactSync, AMobileRefusedOnAStationWithANewMirrorIsKeptAndSentNextRun)
{
    const Contact c = addContact(QStringLiteral("Ivy Quell"));
    ASSERT_EQ(run(), 0);
    const QString id = contact(c.ContactCode).OutlookEntryId;
    ASSERT_FALSE(id.isEmpty());
    Contact typed = contact(c.ContactCode);
    typed.Mobile = QStringLiteral("0412 555 019");
    ASSERT_TRUE(ctx.file<Contact>().update(typed).isOk());
    typed = contact(c.ContactCode);

    using Spoil = zarn::test::CuttingProxy::Spoil;
    zarn::test::CuttingProxy proxy(server->port());
    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(proxy.url(), QStringLiteral("mirror-b"));
    ASSERT_TRUE(storeB);
    const auto runB = [&](bool afterTheMobile) {
        ContactSyncClass sync(stationB, *storeB);
        ASSERT_TRUE(sync.Init());
        // The run starts after the Mobile was typed, even within its hundredth.
        if (afterTheMobile)
            sync.setClock([&] { return std::pair<int32_t, int32_t>{typed.ModifiedDate, typed.ModifiedTime + 1}; });
        EXPECT_EQ(sync.Synchronise(true), 0);
    };
    proxy.setRule(
        [](const zarn::test::CuttingProxy::Request& r) { return r.put() ? Spoil::Unavailable : Spoil::None; });
    prompts().clear();
    runB(true);
    const QStringList refused = prompts().shown().filter(QStringLiteral("Zarn keeps them and sends them again"));
    ASSERT_EQ(refused.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(refused.front().contains(QStringLiteral("Ivy Quell: The server answered 503")))
        << refused.front().toStdString();
    EXPECT_TRUE(refused.front().contains(QStringLiteral("It said: Down for maintenance")))
        << refused.front().toStdString();
    EXPECT_EQ(contact(c.ContactCode).Mobile, QStringLiteral("0412 555 019"));
    EXPECT_EQ(otherGet("Contact", id, "MobileTelephoneNumber"), QString());

    proxy.setRule({});
    runB(false);
    EXPECT_EQ(otherGet("Contact", id, "MobileTelephoneNumber"), QStringLiteral("0412 555 019"));
    EXPECT_EQ(contact(c.ContactCode).Mobile, QStringLiteral("0412 555 019"));
}

// The phone adds an e-mail address; a run starts, and the Mobile is saved
// after its send pass: the next run sends the Mobile and names the address
// it writes over.
TEST_F(ContactSync, AMobileSavedAfterTheSendPassMeetsThePhonesEmailNamedAtTheNextRun)
{
    const Contact c = addContact(QStringLiteral("Juno Marsh"));
    ASSERT_EQ(run(), 0);
    const QString id = contact(c.ContactCode).OutlookEntryId;
    ASSERT_FALSE(id.isEmpty());
    otherSet("Contact", id, {{"Email1Address", "juno@phone.example"}});
    Contact typed = contact(c.ContactCode);
    typed.Mobile = QStringLiteral("0412 555 020");
    ASSERT_TRUE(ctx.file<Contact>().update(typed).isOk());
    typed = contact(c.ContactCode);

    ASSERT_EQ(RecordSyncFixture::run<ContactSyncClass>([&](ContactSyncClass& sync) {
                  // The run began a hundredth before the Mobile was saved, and its send pass was over.
                  ASSERT_TRUE(sync.PreviousSyncDate < typed.ModifiedDate
                              || sync.PreviousSyncTime + 1 < typed.ModifiedTime);
                  sync.setClock([&] {
                      return std::pair<int32_t, int32_t>{typed.ModifiedDate, typed.ModifiedTime - 1};
                  });
                  sync.DontSyncModified = true;
              }),
              0);
    EXPECT_EQ(contact(c.ContactCode).Mobile, QStringLiteral("0412 555 020"));

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherGet("Contact", id, "MobileTelephoneNumber"), QStringLiteral("0412 555 020"));
    const QStringList both = prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server"));
    ASSERT_EQ(both.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(
        both.front().contains(QStringLiteral("Juno Marsh: Email1Address kept \"\", dropped \"juno@phone.example\"")))
        << both.front().toStdString();
    EXPECT_FALSE(both.front().contains(QStringLiteral("Mobile"))) << both.front().toStdString();
}

TEST_F(ContactSync, AnInactiveContactOrAPartyLosesItsItemAndAPartyIsNeverSent)
{
    Contact leaving = addContact(QStringLiteral("Leaving"));
    Contact becomesParty = addContact(QStringLiteral("Becomes a party"));
    const Contact party = addContact(QStringLiteral("A party"), [](Contact& c) { c.ContactType = 2; });
    const Contact payee = addContact(QStringLiteral("A payee"), [](Contact& c) { c.ContactType = 3; });
    const Contact inactive = addContact(QStringLiteral("Inactive"), [](Contact& c) { c.Active = 0; });
    ASSERT_EQ(run(), 0);
    for (const Contact& c : {party, payee, inactive})
        EXPECT_TRUE(contact(c.ContactCode).OutlookEntryId.isEmpty()) << c.ContactName.toStdString();
    leaving = contact(leaving.ContactCode);
    becomesParty = contact(becomesParty.ContactCode);
    const QString leavingId = leaving.OutlookEntryId, partyId = becomesParty.OutlookEntryId;
    ASSERT_FALSE(leavingId.isEmpty());

    leaving.Active = 0;
    ASSERT_TRUE(ctx.file<Contact>().update(leaving).isOk());
    becomesParty.ContactType = 2;
    ASSERT_TRUE(ctx.file<Contact>().update(becomesParty).isOk());
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherGet("Contact", leavingId, "FullName"), QStringLiteral("<gone>"));
    EXPECT_EQ(otherGet("Contact", partyId, "FullName"), QStringLiteral("<gone>"));
    EXPECT_TRUE(contact(leaving.ContactCode).OutlookEntryId.isEmpty());
    EXPECT_TRUE(contact(becomesParty.ContactCode).OutlookEntryId.isEmpty());
    EXPECT_TRUE(otherIds("Contact").filter(QStringLiteral("party")).isEmpty());
}

// On a station that only received a contact, the contact is made inactive
// and the server refuses its item's deletion (503, 403): the run names the
// refusal, the contact keeps its link, and the next run deletes the item.
TEST_F(ContactSync, AnInactiveContactsRefusedDeletionIsToldAndSentAgain)
{
    using Spoil = zarn::test::CuttingProxy::Spoil;
    const struct {
        Spoil spoil;
        const char* answer;
    } cases[] = {{Spoil::Unavailable, "The server answered 503"}, {Spoil::RefuseToken, "The server answered 403"}};
    int stations = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        const QString name = QStringLiteral("Leaving %1").arg(QString::fromLatin1(k.answer).right(3));
        const Contact c = addContact(name);
        ASSERT_EQ(run(), 0);
        const QString id = contact(c.ContactCode).OutlookEntryId;
        ASSERT_FALSE(id.isEmpty());

        zarn::test::CuttingProxy proxy(server->port());
        ThreadContext stationB(file.path());
        const std::unique_ptr<Object> storeB = station(proxy.url(), QStringLiteral("mirror-b-%1").arg(++stations));
        const auto runB = [&] {
            ContactSyncClass sync(stationB, *storeB);
            ASSERT_TRUE(sync.Init());
            EXPECT_EQ(sync.Synchronise(true), 0);
        };
        runB(); // receives it
        Contact leaving = contact(c.ContactCode);
        leaving.Active = 0;
        ASSERT_TRUE(ctx.file<Contact>().update(leaving).isOk());

        const Spoil spoil = k.spoil;
        proxy.setRule(
            [spoil](const zarn::test::CuttingProxy::Request& r) { return r.method == "DELETE" ? spoil : Spoil::None; });
        prompts().clear();
        runB();
        const QStringList refused = prompts().shown().filter(QStringLiteral("The server refused these changes"));
        ASSERT_EQ(refused.size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(refused.front().contains(name + QStringLiteral(" (no longer published): ") + k.answer))
            << refused.front().toStdString();
        EXPECT_EQ(contact(c.ContactCode).OutlookEntryId, id);
        EXPECT_EQ(otherGet("Contact", id, "FullName"), name);

        proxy.setRule({});
        prompts().clear();
        runB();
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(otherGet("Contact", id, "FullName"), QStringLiteral("<gone>"));
        EXPECT_TRUE(contact(c.ContactCode).OutlookEntryId.isEmpty());
    }
}

// A contact the practice still needs outlives its item: deleted there, it
// is published again rather than lost on either side.
TEST_F(ContactSync, AContactInUseIsKeptWhenItsItemIsDeletedAndSentAgain)
{
    const Contact firm = addContact(QStringLiteral("Instructing Firm"), [](Contact& c) { c.ContactType = 1; });
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("Ng");
    m.Matter = QStringLiteral("Ng v Li");
    m.FirmCode = firm.ContactCode;
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    ASSERT_EQ(run(), 0);
    const QString first = contact(firm.ContactCode).OutlookEntryId;
    otherDelete("Contact", first);

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().shown().join('\n').contains(QStringLiteral("Cannot delete record!")));
    const QString second = contact(firm.ContactCode).OutlookEntryId;
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    EXPECT_EQ(otherGet("Contact", second, "FullName"), QStringLiteral("Instructing Firm"));
    EXPECT_EQ(otherIds("Contact").count(second), 1);
    EXPECT_TRUE(deletionRows().empty());
}

// ---------------------------------------------------------------------------
// Tasks

class TaskSync : public RecordSyncFixture {
protected:
    Tasks addTask(const QString& text, std::function<void(Tasks&)> set = {})
    {
        Tasks t = ctx.file<Tasks>().prime();
        t.Description = text;
        t.USERCODE = 1;
        if (set)
            set(t);
        EXPECT_TRUE(ctx.file<Tasks>().insert(t).isOk());
        return t;
    }
    Tasks task(int32_t code) { return one<Tasks>(Tasks::TaskKey, code); }
    int run() { return RecordSyncFixture::run<TaskSyncClass>(); }
};

TEST_F(TaskSync, TheSubjectNamesTheMatterOrAGeneralTaskAndTheStartOfTheDescription)
{
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("Smith");
    m.Matter = QStringLiteral("Smith v Jones");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    const QString text = QStringLiteral("File the defence and serve it on the other side by Friday");
    const Tasks mine = addTask(text, [&](Tasks& t) {
        t.JobCode = m.JobCode;
        t.DueDate = fromYmd(2026, 12, 7);
        t.StartDate = fromYmd(2026, 12, 1);
        t.Priority = 2;
        t.PercentComplete = 40;
    });
    const Tasks general = addTask(QStringLiteral("Renew the practising certificate"));
    ASSERT_EQ(run(), 0);
    const QString id = task(mine.TaskCode).OutlookEntryId;
    EXPECT_EQ(otherGet("Task", id, "Subject"), QStringLiteral("Smith : ") + text.left(40));
    EXPECT_EQ(otherGet("Task", id, "Body"), text);
    EXPECT_EQ(otherGet("Task", id, "DueDate"), QStringLiteral("07/12/2026"));
    EXPECT_EQ(otherGet("Task", id, "StartDate"), QStringLiteral("01/12/2026"));
    EXPECT_EQ(otherGet("Task", id, "Priority"), QStringLiteral("2"));
    EXPECT_EQ(otherGet("Task", id, "PercentComplete"), QStringLiteral("40"));
    EXPECT_EQ(otherGet("Task", task(general.TaskCode).OutlookEntryId, "Subject"),
              QStringLiteral("General Task : Renew the practising certificate"));

    // A task made there takes its description from the subject when it has no body.
    otherNew("Task", {{"Subject", "Call the registry"}, {"DueDate", "December 9, 2026"}});
    ASSERT_EQ(run(), 0);
    std::optional<Tasks> made;
    for (const Tasks& t : all<Tasks>(Tasks::TaskKey))
        if (t.Description == QStringLiteral("Call the registry"))
            made = t;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->DueDate, fromYmd(2026, 12, 9));
    EXPECT_EQ(made->JobCode, 0);
}

// Another program's task: its subject is not one Zarn composed, and a change
// of another field here leaves it (and a blank body) as that program wrote it.
TEST_F(TaskSync, AnotherProgramsSubjectStaysWholeAfterAnUnrelatedChange)
{
    const struct {
        const char* subject;
        const char* body;
    } cases[] = {
        {"Ring the clerk of Justice Abernethy about the listing", "Listing on Tuesday"},
        {"Ring the clerk", "Listing on Wednesday"},
        {"Ring the registry about the orders made on Monday afternoon", ""},
    };
    for (const auto& c : cases)
        otherNew("Task", {{"Subject", c.subject}, {"Body", c.body}, {"DueDate", "January 15, 2027"}});
    ASSERT_EQ(run(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        const QString description = QString::fromLatin1(*c.body ? c.body : c.subject);
        std::optional<Tasks> t;
        for (const Tasks& r : all<Tasks>(Tasks::TaskKey))
            if (r.Description == description)
                t = r;
        ASSERT_TRUE(t);
        t->Priority = 2;
        ASSERT_TRUE(ctx.file<Tasks>().update(*t).isOk());
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(otherGet("Task", t->OutlookEntryId, "Priority"), QStringLiteral("2"));
        EXPECT_EQ(otherGet("Task", t->OutlookEntryId, "Subject"), QString::fromLatin1(c.subject));
        EXPECT_EQ(otherGet("Task", t->OutlookEntryId, "Body"), QString::fromLatin1(c.body));

        // The description changed here: the subject is Zarn's again.
        t = task(t->TaskCode);
        t->Description = QStringLiteral("Brief counsel");
        ASSERT_TRUE(ctx.file<Tasks>().update(*t).isOk());
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(otherGet("Task", t->OutlookEntryId, "Subject"), QStringLiteral("General Task : Brief counsel"));
        EXPECT_EQ(otherGet("Task", t->OutlookEntryId, "Body"), QStringLiteral("Brief counsel"));
    }
}

// Another station deletes the user signed on here as the run takes up its
// first task: the task's link is refused and the run ends there, told once.
// No other task is taken up or sent; a run asked for while signed off says
// so and starts none; the run signed on again sends them all.
TEST_F(TaskSync, ARunEndsAtTheRefusalOfAStationSignedOff)
{
    // The station's check, as the program has it.
    setWriteCheck(&SignedOnWriteCheck);
    setWriteCheckRefusal(&IsSignedOnRefusal);
    for (const char* text : {"Alpha", "Bravo", "Charlie"})
        addTask(QString::fromLatin1(text));
    const Users clerk = zarn::test::signOnStationUser(ctx, QStringLiteral("Clerk"));
    QStringList taken;
    RecordSyncFixture::run<TaskSyncClass>([&](TaskSyncClass& sync) {
        sync.setStatusLine([&](int line, const QString& text) {
            if (line != 2)
                return;
            if (taken.isEmpty())
                zarn::test::deleteUserElsewhere(ctx, clerk);
            taken << text;
        });
    });
    ASSERT_EQ(taken.size(), 1) << taken.join(u'\n').toStdString();
    EXPECT_TRUE(taken.front().endsWith(QStringLiteral(": Alpha"))) << taken.front().toStdString();
    EXPECT_TRUE(otherIds("Task").isEmpty());
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(u'\n').toStdString());
    EXPECT_EQ(shown.filter(QStringLiteral("is no longer a user of this data file")).size(), 1);
    const QStringList refused =
        shown.filter(QStringLiteral("Your changes were not saved: this station is signed off."));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().contains(QStringLiteral("The synchronisation of Tasks stopped there")));
    for (const Tasks& t : all<Tasks>(Tasks::TaskKey))
        EXPECT_TRUE(t.OutlookEntryId.isEmpty());

    // Asked for again while signed off: said so, and no run starts.
    PracticeSession session;
    session.DataFileName = file.path();
    session.DataFileOpened = true;
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    installSynchronisationServices();
    prompts().clear();
    navigationServices().Synchronise(SyncKind::Tasks);
    synchroniser().worker().waitIdle();
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("User|This station is signed off.|Close the data file and "
                                                            "open it again to sign on.")});
    setPracticeSession({});

    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherIds("Task").size(), 3);
    GlobalSecurity().SetUser(0, {}, {}, {});
}

TEST_F(TaskSync, StatusesCrossAsTheirWordsAndNumbers)
{
    const QStringList words = {"Not Started", "In Progress", "Completed", "Waiting on someone else", "Deferred"};
    std::vector<Tasks> tasks;
    for (const QString& w : words)
        tasks.push_back(addTask(w, [&](Tasks& t) { t.Status = w; }));
    ASSERT_EQ(run(), 0);
    for (int i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].toStdString());
        tasks[i] = task(tasks[i].TaskCode);
        EXPECT_EQ(otherGet("Task", tasks[i].OutlookEntryId, "Status"), QString::number(i));
        otherSet("Task", tasks[i].OutlookEntryId, {{"Status", words[(i + 1) % words.size()]}});
    }
    ASSERT_EQ(run(), 0);
    for (int i = 0; i < words.size(); ++i)
        EXPECT_EQ(task(tasks[i].TaskCode).Status, words[(i + 1) % words.size()]);
}

TEST_F(TaskSync, AReminderOffThereClearsItHereAndOneDismissedHereStaysDismissed)
{
    auto reminded = [&](const char* text) {
        return addTask(QString::fromLatin1(text), [](Tasks& t) {
            t.DueDate = fromYmd(2026, 12, 11);
            t.REMINDER = 1;
            t.REMINDERDATE = fromYmd(2026, 12, 10);
            t.REMINDERTIME = fromHms(9, 30);
        });
    };
    Tasks dismissed = reminded("Dismissed here");
    Tasks offThere = reminded("Turned off there");
    ASSERT_EQ(run(), 0);
    dismissed = task(dismissed.TaskCode);
    offThere = task(offThere.TaskCode);
    EXPECT_EQ(otherGet("Task", dismissed.OutlookEntryId, "Reminder"), QStringLiteral("True"));
    EXPECT_EQ(otherGet("Task", dismissed.OutlookEntryId, "ReminderDate"), QStringLiteral("10/12/2026"));
    EXPECT_EQ(otherGet("Task", dismissed.OutlookEntryId, "ReminderTime"), QStringLiteral("09:30:00"));

    dismissed.REMINDER = 0;
    ASSERT_TRUE(ctx.file<Tasks>().update(dismissed).isOk());
    otherSet("Task", offThere.OutlookEntryId, {{"Reminder", "False"}});
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherGet("Task", dismissed.OutlookEntryId, "Reminder"), QStringLiteral("False"));
    offThere = task(offThere.TaskCode);
    EXPECT_EQ(offThere.REMINDER, 0);
    EXPECT_EQ(offThere.REMINDERDATE, 0);
    EXPECT_EQ(offThere.REMINDERTIME, 0);

    // An edit there brings no reminder back.
    otherSet("Task", dismissed.OutlookEntryId, {{"PercentComplete", "50"}});
    ASSERT_EQ(run(), 0);
    dismissed = task(dismissed.TaskCode);
    EXPECT_EQ(dismissed.PercentComplete, 50);
    EXPECT_EQ(dismissed.REMINDER, 0);
}

// A task whose save answer was lost, then changed here: what the lost save
// sent is the server's version before any change there, so nothing is named
// as changed on both sides (the due date least of all, written one way and
// read back another).
TEST_F(TaskSync, ALostAnswerThenAChangeHereNamesNoConflict)
{
    using Spoil = zarn::test::CuttingProxy::Spoil;
    zarn::test::CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    Tasks t = addTask(QStringLiteral("Settle the orders"), [](Tasks& t) { t.DueDate = fromYmd(2027, 1, 15); });
    proxy.setRule([](const zarn::test::CuttingProxy::Request& r) { return r.put() ? Spoil::Dropped : Spoil::None; });
    ASSERT_EQ(run(), 0);
    proxy.setRule({});

    t = task(t.TaskCode);
    t.Priority = 2;
    ASSERT_TRUE(ctx.file<Tasks>().update(t).isOk());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(otherIds("Task"), QStringList{t.OutlookEntryId});
    EXPECT_EQ(otherGet("Task", t.OutlookEntryId, "Priority"), QStringLiteral("2"));
    EXPECT_EQ(otherGet("Task", t.OutlookEntryId, "DueDate"), QStringLiteral("15/01/2027"));
}

// A second station, its mirror new, sends a task changed here over an item
// it has seen in one version only: a date written one way ("January 15,
// 2027", none) and read back another ("15/01/2027", 01/01/4501) is the same
// date, never named as changed on both sides.
TEST_F(TaskSync, ADateWrittenOneWayAndReadBackAnotherIsNoConflict)
{
    Tasks t = addTask(QStringLiteral("Settle the orders"), [](Tasks& t) { t.DueDate = fromYmd(2027, 1, 15); });
    ASSERT_EQ(run(), 0);
    t = task(t.TaskCode);
    t.Priority = 2;
    ASSERT_TRUE(ctx.file<Tasks>().update(t).isOk());

    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
    prompts().clear();
    {
        TaskSyncClass sync(stationB, *storeB);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    for (const QString& told : prompts().shown()) {
        EXPECT_FALSE(told.contains(QStringLiteral("DueDate"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("StartDate"))) << told.toStdString();
    }
    EXPECT_EQ(otherGet("Task", t.OutlookEntryId, "Priority"), QStringLiteral("2"));
    EXPECT_EQ(otherGet("Task", t.OutlookEntryId, "DueDate"), QStringLiteral("15/01/2027"));
}

// ---------------------------------------------------------------------------
// The toolbox's menu items, as the program fills them

TEST_F(RecordSyncFixture, TheToolboxSynchronisesContactsAndTasksOnTheWorker)
{
    const SyncAccount account(file, ctx, server->url());
    Contact c = ctx.file<Contact>().prime();
    c.ContactName = QStringLiteral("Ada Brennan");
    ASSERT_TRUE(ctx.file<Contact>().insert(c).isOk());
    Tasks t = ctx.file<Tasks>().prime();
    t.Description = QStringLiteral("Brief counsel");
    ASSERT_TRUE(ctx.file<Tasks>().insert(t).isOk());

    PracticeSession session;
    session.DataFileName = file.path();
    session.DataFileOpened = true;
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    installSynchronisationServices();
    Synchroniser& s = synchroniser();
    QStringList shown;
    QObject::connect(&s.worker(), &SyncWorker::statusChanged, &s.window(), [&](int line, const QString& text) {
        if (line == 1)
            shown << text;
    });

    prompts().answer(Button::Yes); // each kind's first run asks
    prompts().answer(Button::Yes);
    navigationServices().Synchronise(SyncKind::Contacts);
    navigationServices().Synchronise(SyncKind::Tasks);
    s.worker().waitIdle();
    EXPECT_FALSE(prompts().unansweredLeft());
    QStringList asked;
    for (const PromptMessage& m : prompts().messages())
        asked << m.title;
    EXPECT_EQ(asked, QStringList({"Synchronise Contacts", "Synchronise Tasks"}));
    const QString contactId = one<Contact>(Contact::CodeKey, c.ContactCode).OutlookEntryId;
    const QString taskId = one<Tasks>(Tasks::TaskKey, t.TaskCode).OutlookEntryId;
    EXPECT_EQ(otherGet("Contact", contactId, "FullName"), QStringLiteral("Ada Brennan"));
    EXPECT_EQ(otherGet("Task", taskId, "Subject"), QStringLiteral("General Task : Brief counsel"));

    // "Re-Sync": no question, and a change made there since the two agreed
    // comes in, as in any run.
    prompts().clear();
    shown.clear();
    otherSet("Task", taskId, {{"Body", "Brief counsel on quantum"}});
    navigationServices().Resynchronise(SyncKind::Tasks);
    s.worker().waitIdle();
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Synchronising Updated Outlook Tasks"))) << shown.join('|').toStdString();
    EXPECT_EQ(one<Tasks>(Tasks::TaskKey, t.TaskCode).Description, QStringLiteral("Brief counsel on quantum"));
    EXPECT_EQ(otherGet("Task", taskId, "Body"), QStringLiteral("Brief counsel on quantum"));

    setPracticeSession({});
}

} // namespace

// ---------------------------------------------------------------------------
// Beside an item no station can read: another program's item whose text
// breaks the multiget, the server answering 500 to its GET.

namespace {

// While it stays unreadable, the phone renames another item twice, station
// B taking the first name and station A the second: the phone's last name
// reaches both and stays on the server, nothing is sent back and no record
// is written again. Once readable, the item is taken once.
TYPED_TEST(TwoWay, AnUnreadableItemHoldsBackNothingButItself)
{
    // A fault ends the test's run rather than asking again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    using R = typename TestFixture::R;
    const bool contact = std::is_same_v<TypeParam, ContactKind>;
    zarn::test::ForeignDav dav{TestFixture::server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    zarn::test::CuttingProxy proxy(TestFixture::server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    const std::unique_ptr<Object> storeB = this->station(proxy.url(), QStringLiteral("mirror-b"));
    std::atomic<int> writes{0};
    std::atomic<bool> unreadable{true};
    proxy.setRule([&](const zarn::test::CuttingProxy::Request& r) {
        if (r.put() || r.method == "DELETE")
            ++writes;
        return unreadable && r.method == "GET" && r.path.contains("/unreadable.")
                   ? zarn::test::CuttingProxy::Spoil::ServerError
                   : zarn::test::CuttingProxy::Spoil::None;
    });
    const auto runA = [&] { return this->runShown(); };
    const auto runB = [&] { return this->runShownAt(*storeB); };
    const auto stamps = [&] {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const R& r : this->records())
            out.emplace_back(r.ModifiedDate, r.ModifiedTime);
        return out;
    };

    ASSERT_EQ(this->run(), 0); // the first run's question, before the case
    const auto one = this->add(QStringLiteral("Ada Brennan"));
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    const QString id = this->record(one).OutlookEntryId;
    const QString href =
        contact ? QStringLiteral("/ann/contact/unreadable.vcf") : QStringLiteral("/ann/task/unreadable.ics");
    const QByteArray item =
        contact
            ? QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:unreadable\r\nFN:Kept Elsewhere\r\nN:Elsewhere;Kept;;;\r\n"
                         "NOTE:line one\x0bline two\r\nEND:VCARD\r\n")
            : QByteArray(
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\nBEGIN:VTODO\r\nUID:unreadable\r\n"
                "DTSTAMP:20260101T000000Z\r\nSUMMARY:Kept elsewhere\r\nDESCRIPTION:line one\x0bline two\r\n"
                "END:VTODO\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(dav.request("PUT", href, item, contact ? "Content-Type: text/vcard" : "Content-Type: text/calendar")
                  / 100,
              2);
    const auto before = this->records().size();
    // Each run names the item alone.
    const auto namedAlone = [&](const QStringList& shown) {
        EXPECT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_EQ(shown.filter(href + QStringLiteral(": The server answered 500 to GET")).size(), 1)
            << shown.join('\n').toStdString();
    };
    namedAlone(runA());
    namedAlone(runB());

    this->otherSet(this->kind, id, {{this->textName, QStringLiteral("Phone v1")}});
    namedAlone(runB());
    EXPECT_EQ(this->textOf(this->record(one)), QStringLiteral("Phone v1"));
    this->otherSet(this->kind, id, {{this->textName, QStringLiteral("Phone v2")}});
    writes = 0;
    {
        SCOPED_TRACE("station A");
        namedAlone(runA());
    }
    EXPECT_EQ(this->textOf(this->record(one)), QStringLiteral("Phone v2"));
    const auto afterA = stamps();
    {
        SCOPED_TRACE("station B");
        namedAlone(runB());
    }
    EXPECT_EQ(writes.load(), 0);
    EXPECT_EQ(stamps(), afterA);
    EXPECT_EQ(dav.request("GET", id), 200);
    EXPECT_TRUE(dav.body.contains("Phone v2")) << dav.body.toStdString();

    unreadable = false;
    EXPECT_TRUE(runA().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(this->records().size(), before + 1);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(this->records().size(), before + 1);
    EXPECT_EQ(writes.load(), 0);
}

// A change made here to a contact or task another program saved again in a
// form no station can read is told as not sent, named by its record, and
// holds back nothing else: the run's stamp moves on. Once the item can be
// read, the change is sent.
TYPED_TEST(TwoWay, AChangeToAnUnreadableItemIsToldAsNotSentAndSentOnceItCanBeRead)
{
    // A fault ends the test's run rather than asking again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    const bool contact = std::is_same_v<TypeParam, ContactKind>;
    zarn::test::ForeignDav dav{TestFixture::server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    zarn::test::CuttingProxy proxy(TestFixture::server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    std::atomic<bool> unreadable{false};
    ASSERT_EQ(this->run(), 0); // the first run's question, before the case
    const auto one = this->add(QStringLiteral("Ada Brennan"));
    ASSERT_EQ(this->run(), 0);
    const QString id = this->record(one).OutlookEntryId;
    // Another program saves it again with a vertical tab, and the server will not serve it.
    ASSERT_EQ(dav.request("GET", id), 200);
    QByteArray item = dav.body;
    item.insert(item.indexOf(contact ? "END:VCARD" : "END:VTODO"),
                contact ? "NOTE:line one\x0bline two\r\n" : "COMMENT:line one\x0bline two\r\n");
    ASSERT_EQ(dav.request("PUT", id, item, contact ? "Content-Type: text/vcard" : "Content-Type: text/calendar") / 100,
              2);
    const QByteArray path = id.toUtf8();
    proxy.setRule([&](const zarn::test::CuttingProxy::Request& r) {
        return unreadable && r.method == "GET" && r.path.endsWith(path) ? zarn::test::CuttingProxy::Spoil::ServerError
                                                                        : zarn::test::CuttingProxy::Spoil::None;
    });
    unreadable = true;
    this->change(one, QStringLiteral("Ada Brennan-Fane"));
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(this->ctx, this->kind + QStringLiteral(" Sync"));

    prompts().clear();
    ASSERT_EQ(this->run(), 0);
    const QStringList shown = prompts().shown();
    EXPECT_TRUE(shown.filter(QStringLiteral("refused")).isEmpty()) << shown.join('\n').toStdString();
    const QStringList unsent = shown.filter(QStringLiteral("These changes made in Zarn were not sent"));
    ASSERT_EQ(unsent.size(), 1) << shown.join('\n').toStdString();
    EXPECT_TRUE(unsent.front().contains(QStringLiteral("Ada Brennan-Fane: The server answered 500 to GET ") + id))
        << unsent.front().toStdString();
    // Named by the record as it is now, not by the item as last read.
    EXPECT_EQ(shown.filter(QStringLiteral("could not read"))
                  .filter(QStringLiteral("Ada Brennan-Fane (%1): The server answered 500 to GET").arg(id))
                  .size(),
              1)
        << shown.join('\n').toStdString();
    EXPECT_NE(GetTableLastChanged(this->ctx, this->kind + QStringLiteral(" Sync")), stamp);
    ASSERT_EQ(dav.request("GET", id), 200);
    EXPECT_FALSE(dav.body.contains("Brennan-Fane"));

    unreadable = false;
    prompts().clear();
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(prompts().shown().filter(QStringLiteral("not sent")).isEmpty())
        << prompts().shown().join('\n').toStdString();
    ASSERT_EQ(dav.request("GET", id), 200);
    EXPECT_TRUE(dav.body.contains("Brennan-Fane")) << dav.body.toStdString();
    EXPECT_EQ(this->textOf(this->record(one)), QStringLiteral("Ada Brennan-Fane"));
}

// The server refuses every save of one record changed here: each run of
// either station names it alone and the stamp moves on, while the phone
// changes another item twice, station B taking the first change and station
// A the second: the phone's last value reaches both, nothing is sent back
// and no record is written again. Once the server takes it, the change goes.
TYPED_TEST(TwoWay, AChangeTheServerRefusesAtEveryRunHoldsBackNothingElse)
{
    // A fault ends the test's run rather than asking again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    using R = typename TestFixture::R;
    zarn::test::ForeignDav dav{TestFixture::server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    zarn::test::CuttingProxy proxy(TestFixture::server->port());
    this->repoint(*this->program, proxy.url(), QStringLiteral("mirror-proxy"));
    const std::unique_ptr<Object> storeB = this->station(proxy.url(), QStringLiteral("mirror-b"));
    std::atomic<int> writes{0};
    QMutex lock;
    QByteArray refused;
    proxy.setRule([&](const zarn::test::CuttingProxy::Request& r) {
        if (r.put() || r.method == "DELETE")
            ++writes;
        QMutexLocker locked(&lock);
        return r.put() && !refused.isEmpty() && r.path.endsWith(refused) ? zarn::test::CuttingProxy::Spoil::Full
                                                                         : zarn::test::CuttingProxy::Spoil::None;
    });
    const auto runA = [&] { return this->runShown(); };
    const auto runB = [&] { return this->runShownAt(*storeB); };
    const auto stamp = [&] { return GetTableLastChanged(this->ctx, this->kind + QStringLiteral(" Sync")); };
    const auto stampOf = [&](const auto& r) {
        const R now = this->record(r);
        return std::pair(now.ModifiedDate, now.ModifiedTime);
    };

    ASSERT_EQ(this->run(), 0); // the first run's question, before the case
    const auto one = this->add(QStringLiteral("Ada Brennan"));
    const auto big = this->add(QStringLiteral("Rex Bigham"));
    ASSERT_EQ(this->run(), 0);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    const QString id = this->record(one).OutlookEntryId;
    const QString bigId = this->record(big).OutlookEntryId;
    {
        QMutexLocker locked(&lock);
        refused = bigId.toUtf8();
    }
    this->change(big, QStringLiteral("Rex Bigham-Lowe"));
    const auto refusedAlone = [&](const QStringList& shown) {
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown.front().contains(QStringLiteral("The server refused these changes")))
            << shown.front().toStdString();
        EXPECT_TRUE(shown.front().contains(QStringLiteral("The server answered 507"))) << shown.front().toStdString();
    };
    auto last = stamp();
    refusedAlone(runA());
    EXPECT_NE(stamp(), last);
    last = stamp();

    this->otherSet(this->kind, id, {{this->textName, QStringLiteral("Phone v1")}});
    refusedAlone(runB());
    EXPECT_EQ(this->textOf(this->record(one)), QStringLiteral("Phone v1"));
    this->otherSet(this->kind, id, {{this->textName, QStringLiteral("Phone v2")}});
    writes = 0;
    {
        SCOPED_TRACE("station A");
        refusedAlone(runA());
    }
    EXPECT_EQ(this->textOf(this->record(one)), QStringLiteral("Phone v2"));
    const auto afterA = stampOf(one);
    {
        SCOPED_TRACE("station B");
        refusedAlone(runB());
    }
    EXPECT_NE(stamp(), last);
    EXPECT_EQ(writes.load(), 2); // the refused saves alone
    EXPECT_EQ(stampOf(one), afterA);
    EXPECT_EQ(this->textOf(this->record(big)), QStringLiteral("Rex Bigham-Lowe"));
    EXPECT_EQ(dav.request("GET", id), 200);
    EXPECT_TRUE(dav.body.contains("Phone v2")) << dav.body.toStdString();

    {
        QMutexLocker locked(&lock);
        refused.clear();
    }
    writes = 0;
    EXPECT_TRUE(runA().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(writes.load(), 1);
    EXPECT_EQ(this->otherGet(this->kind, bigId, this->textName), QStringLiteral("Rex Bigham-Lowe"));
    EXPECT_EQ(this->otherGet(this->kind, id, this->textName), QStringLiteral("Phone v2"));
}

} // namespace
