/*
 * Drives the automation object by its name against a Radicale server started once for the whole
 * suite, with a ForeignDav client acting as another program that reads, edits, writes and deletes
 * the same items over the server. Each test builds stations through station(), each given a mirror
 * folder under its own temporary directory, then checks create, list, change and delete, saves
 * that meet newer versions, change windows and removal lists. Members answer "-1" for success and
 * "0" for failure, with the error number, description and recorded prompts checked beside them.
 * Some tests rewrite a station's SQLite mirror file directly.
 */
#include <functional>

#include <curl/curl.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/office-control/ForeignDav.h"

using namespace zarn;
using namespace zarn::automation;
using zarn::test::RadicaleServer;

namespace {

// The one account the suite's server is started with; every station and the ForeignDav client log
// in with it.
const QString kStoreControlUser = QStringLiteral("ann");
const QString kStoreControlPassword = QStringLiteral("s3cret-Pa55");

// Runs all tests against one server, so items saved by earlier tests stay on it; lists are
// therefore filtered by entry id or by names chosen to sort last.
class StoreControl : public ::testing::Test {
protected:
    // Runs once before the first test, so server is set by the time any fixture's members are
    // built.
    static void SetUpTestSuite()
    {
        // The server is told the single user and password it will accept.
        server = new RadicaleServer({{kStoreControlUser, kStoreControlPassword}});
        // A server that failed to start fails here with its own reason, before any test runs.
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
    }
    // Nulling the pointer after deleting it keeps the static from pointing at a freed server.
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // A control as a station of the practice makes it: the account handed
    // over, then started. Each station keeps its own mirror.
    std::unique_ptr<Object> station(const QString& mirror)
    {
        // Receives the reason Object::create gives when it cannot make the object.
        QString why;
        // Made by name through the automation layer, as an outside caller would make it.
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        // A null object is handed back as it is, so the caller's ASSERT_TRUE(c) ends the test.
        if (!c)
            return c;
        // Server URL, user, password and a mirror path inside this test's temporary directory; the
        // account must be set before StartOutlook.
        EXPECT_EQ(c->call("SetDavAccount", {Value(server->url()), Value(kStoreControlUser),
                                            Value(kStoreControlPassword), Value(m_dir.filePath(mirror))})
                      .text(),
                  "-1");
        // On failure the error description is printed with the expectation.
        EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        return c;
    }

    // Shared by all tests of the suite; set in SetUpTestSuite and cleared in TearDownTestSuite.
    static RadicaleServer* server;
    // Created per test and removed with the fixture, so a mirror name reused by two tests starts
    // empty in each.
    QTemporaryDir m_dir;
    // Built after m_dir for each test; server is already set by then, and an empty URL is only
    // used if it is null.
    test::ForeignDav foreign{server ? server->url() : QString(), kStoreControlUser, kStoreControlPassword};
};

// Starts null until SetUpTestSuite creates the server.
RadicaleServer* StoreControl::server = nullptr;

// The setter and getter of each kind's properties, and one text property.
struct KindCase {
    // The kind word passed to CreateItem, InitItems, SaveItem and the other list members.
    const char* kind;
    // Member that reads a property of the current item of this kind.
    const char* get;
    // Member that writes a property of the current item of this kind.
    const char* set;
    // A text property every kind accepts; the first test writes and reads it back.
    const char* property;
    const char* stored; // as another program sees it
};

// Four kinds, each with the property name the control uses and the line name the server's copy
// holds it under: Subject as SUMMARY, Body as DESCRIPTION, FullName as FN.
const KindCase kKinds[] = {
    {"Appointment", "GetAppointmentProperty", "SetAppointmentProperty", "Subject", "SUMMARY"},
    {"Task", "GetTaskProperty", "SetTaskProperty", "Subject", "SUMMARY"},
    {"Note", "GetNoteProperty", "SetNoteProperty", "Body", "DESCRIPTION"},
    {"Contact", "GetContactProperty", "SetContactProperty", "FullName", "FN"},
};

} // namespace

TEST_F(StoreControl, EachKindLivesThroughCreateFindChangeAndDeleteSharedWithOtherPrograms)
{
    // One station serves every kind in turn; its error number is checked only once, after the
    // loop.
    std::unique_ptr<Object> c = station("mirror-a");
    ASSERT_TRUE(c);
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.kind);
        const Value kind(k.kind);
        ASSERT_EQ(c->call("CreateItem", {kind}).text(), "-1");
        // The semicolon and comma are chosen because both must be escaped in the stored text.
        ASSERT_EQ(c->call(k.set, {Value(k.property), Value("Hearing; Smith, J")}).text(), "-1");
        ASSERT_EQ(c->call("SaveItem", {kind}).text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        // The entry id is the item's path on the server, so the foreign client can fetch it
        // directly.
        const QString id = c->call(k.get, {Value("EntryID")}).text();
        EXPECT_TRUE(id.startsWith("/ann/")) << id.toStdString();
        // Entry ids are expected to stay within 255 characters.
        EXPECT_LE(id.size(), 255);
        // The Folder property answers with the kind word the item was made under.
        EXPECT_EQ(c->call(k.get, {Value("Folder")}).text(), k.kind);

        // Another program sees it, with the text escaped as its format wants.
        ASSERT_EQ(foreign.request("GET", id), 200);
        // In C++ source the double backslashes are single ones, so the expected line reads
        // SUMMARY:Hearing\; Smith\, J for the first kind.
        EXPECT_TRUE(foreign.body.contains(QByteArray(QByteArray(k.stored) + ":Hearing\\; Smith\\, J")))
            << foreign.body.constData();

        // Listed, found by its id, and changed by the other program meanwhile.
        ASSERT_EQ(c->call("InitItems", {kind, Value("")}).text(), "-1");
        // Only the item just saved is expected in this kind's list.
        EXPECT_EQ(c->call("GetItemCount", {kind}).text(), "1");
        ASSERT_EQ(c->call("GetFirstItem", {kind}).text(), "-1");
        EXPECT_EQ(c->call(k.get, {Value("EntryID")}).text(), id);
        // "0" from GetNextItem marks the end of the list after the single item.
        EXPECT_EQ(c->call("GetNextItem", {kind}).text(), "0");
        // Replaces the escaped text on the server, so the property reads back as plain "Mention"
        // once the item is fetched again.
        foreign.edit(id, "Hearing\\; Smith\\, J", "Mention");
        // Fetching by id picks up the other program's change.
        ASSERT_EQ(c->call("GetItem", {kind, Value(id)}).text(), "-1");
        EXPECT_EQ(c->call(k.get, {Value(k.property)}).text(), "Mention");

        // Deleted by the control: gone from the server and from the list, and
        // not reported back as removed by someone else.
        ASSERT_EQ(c->call("DeleteItem", {kind}).text(), "-1");
        // The control's deletion removed the resource itself, not just its mirror copy.
        EXPECT_EQ(foreign.request("GET", id), 404);
        ASSERT_EQ(c->call("InitItems", {kind, Value("")}).text(), "-1");
        EXPECT_EQ(c->call("GetItemCount", {kind}).text(), "0");
        EXPECT_EQ(c->call("GetFirstItem", {kind}).text(), "0");
        // The list of removed items is opened under the "Deleted " word, but counted and walked
        // with the plain kind word.
        ASSERT_EQ(c->call("InitItems", {Value(QString("Deleted ") + k.kind), Value("")}).text(), "-1");
        EXPECT_EQ(c->call("GetItemCount", {kind}).text(), "0");
    }
    // No member in the loop left an error number behind.
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "0");
    EXPECT_EQ(c->call("StopOutlook").text(), "-1");
}

TEST_F(StoreControl, ChangesAndRemovalsByOthersAreTheOnlyOnesAConditionOrDeletedListShows)
{
    std::unique_ptr<Object> c = station("mirror-b");
    ASSERT_TRUE(c);
    const Value task("Task");
    QStringList ids;
    // Three tasks, whose ids are taken in the order they are saved.
    for (const char* subject : {"b first", "a second", "c third"}) {
        ASSERT_EQ(c->call("CreateItem", {task}).text(), "-1");
        c->call("SetTaskProperty", {Value("Subject"), Value(subject)});
        ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");
        ids << c->call("GetTaskProperty", {Value("EntryID")}).text();
    }
    // Listing once before the window starts, so the later list with a condition compares against
    // it.
    ASSERT_EQ(c->call("InitItems", {task, Value("")}).text(), "-1");
    // Qt::ISODate carries whole seconds only, so a wait of over a second on each side puts since
    // strictly after the saves and before the changes.
    QThread::msleep(1100);
    const QString since = QDateTime::currentDateTime().toString(Qt::ISODate);
    QThread::msleep(1100);

    // Another program changes one and removes another; the control changes the third.
    foreign.edit(ids[0], "b first", "b changed elsewhere");
    // Any 2xx answer counts as a successful DELETE.
    ASSERT_EQ(foreign.request("DELETE", ids[1]) / 100, 2);
    // The control's own change to the third task must not show in the changes list.
    ASSERT_EQ(c->call("GetItem", {task, Value(ids[2])}).text(), "-1");
    c->call("SetTaskProperty", {Value("Body"), Value("ours")});
    ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");

    // Of the three tasks only the one changed by the other program is listed; the control's own
    // save is left out.
    ASSERT_EQ(c->call("InitItems", {task, Value(since)}).text(), "-1");
    ASSERT_EQ(c->call("GetItemCount", {task}).text(), "1");
    ASSERT_EQ(c->call("GetFirstItem", {task}).text(), "-1");
    EXPECT_EQ(c->call("GetTaskProperty", {Value("Subject")}).text(), "b changed elsewhere");

    // The task the other program deleted is listed with its last known subject, though the server
    // no longer holds it.
    ASSERT_EQ(c->call("InitItems", {Value("Deleted Task"), Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetFirstItem", {task}).text(), "-1");
    EXPECT_EQ(c->call("GetTaskProperty", {Value("EntryID")}).text(), ids[1]);
    EXPECT_EQ(c->call("GetTaskProperty", {Value("Subject")}).text(), "a second");
    EXPECT_EQ(c->call("GetNextItem", {task}).text(), "0");

    // An expired token: the server no longer knows the mirror's; the listing
    // by ETags finds the same changes.
    sqlite3* db = nullptr;
    // The mirror file is found by its .mirror suffix in the station's folder.
    QDirIterator it(m_dir.filePath("mirror-b"), {"*.mirror"});
    ASSERT_TRUE(it.hasNext());
    ASSERT_EQ(sqlite3_open(it.next().toUtf8().constData(), &db), SQLITE_OK);
    // The stored sync token is replaced by one the server never issued, so the next listing cannot
    // use it.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE collection SET token='http://radicale.org/ns/sync/0123456789abcdef'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Closed before the control reads the mirror again.
    sqlite3_close(db);
    // A change made while the token is unusable must still be found.
    foreign.edit(ids[2], "ours", "theirs now");
    // A failing listing prints its error description.
    ASSERT_EQ(c->call("InitItems", {task, Value("")}).text(), "-1")
        << c->call("GetLastErrorDescription").text().toStdString();
    QStringList subjects;
    // The list is walked until GetNextItem stops answering "-1".
    for (bool more = c->call("GetFirstItem", {task}).text() == "-1"; more;
         more = c->call("GetNextItem", {task}).text() == "-1")
        subjects << c->call("GetTaskProperty", {Value("Body")}).text();
    // The two tasks of this test not deleted remain, one holding the body the other program wrote.
    EXPECT_EQ(subjects.size(), 2);
    EXPECT_TRUE(subjects.contains("theirs now"));
}

TEST_F(StoreControl, TwoStationsSavingOneItemKeepBothChanges)
{
    // Two stations with separate mirrors stand for two clients editing one item.
    std::unique_ptr<Object> a = station("mirror-c1");
    std::unique_ptr<Object> b = station("mirror-c2");
    ASSERT_TRUE(a && b);
    const Value apt("Appointment");
    ASSERT_EQ(a->call("CreateItem", {apt}).text(), "-1");
    a->call("SetAppointmentProperty", {Value("Subject"), Value("Mention")});
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1");
    const QString id = a->call("GetAppointmentProperty", {Value("EntryID")}).text();
    // B reads the item now, so its copy is older than A's next save.
    ASSERT_EQ(b->call("GetItem", {apt, Value(id)}).text(), "-1");

    // A saves first; B's save meets a newer version, reads it and writes its change on it.
    a->call("SetAppointmentProperty", {Value("Subject"), Value("Mention (adjourned)")});
    // A's save makes the server's version newer than the one B read.
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1");
    b->call("SetAppointmentProperty", {Value("Location"), Value("Court 3")});
    // B's save still succeeds and carries its Location change onto A's version.
    ASSERT_EQ(b->call("SaveItem", {apt}).text(), "-1") << b->call("GetLastErrorDescription").text().toStdString();

    // What another program added (an alarm here) survives both saves.
    ASSERT_EQ(foreign.request("GET", id), 200);
    // Adds an alarm block just before the event's end, which neither station has set.
    foreign.edit(id, "END:VEVENT",
                 "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT");
    // A reads the merged item: its own subject and B's location.
    ASSERT_EQ(a->call("GetItem", {apt, Value(id)}).text(), "-1");
    EXPECT_EQ(a->call("GetAppointmentProperty", {Value("Subject")}).text(), "Mention (adjourned)");
    EXPECT_EQ(a->call("GetAppointmentProperty", {Value("Location")}).text(), "Court 3");
    a->call("SetAppointmentProperty", {Value("Body"), Value("bring the brief")});
    // A's save must keep the other program's alarm.
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1");
    ASSERT_EQ(foreign.request("GET", id), 200);
    EXPECT_TRUE(foreign.body.contains("TRIGGER:-PT15M")) << foreign.body.constData();

    // A deletion over a newer version than the one read is made once more, on it.
    ASSERT_EQ(b->call("SaveItem", {apt}).text(), "-1");
    // A saves once more, so B's copy is again behind the server.
    a->call("SetAppointmentProperty", {Value("Body"), Value("again")});
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1");
    // B deletes over a version it has not read; the deletion still goes through.
    ASSERT_EQ(b->call("DeleteItem", {apt}).text(), "-1");
    // Gone from the server after the repeated deletion.
    EXPECT_EQ(foreign.request("GET", id), 404);
}

// A save meets a version another client saved after this copy was read
// (412): every value set goes onto that version, the times included, and
// the other client's change stays beside them.
TEST_F(StoreControl, ASaveOverAnotherClientsChangeCarriesEveryValueSetTimesIncluded)
{
    // Two stations; A sets times and B changes only the location in between.
    std::unique_ptr<Object> a = station("mirror-t1");
    std::unique_ptr<Object> b = station("mirror-t2");
    ASSERT_TRUE(a && b);
    const Value apt("Appointment");
    ASSERT_EQ(a->call("CreateItem", {apt}).text(), "-1");
    a->call("SetAppointmentProperty", {Value("Subject"), Value("Directions hearing")});
    // Start is written as day/month/year and hour:minute; Duration is in minutes.
    a->call("SetAppointmentProperty", {Value("Start"), Value("02/03/2027 09:00")});
    a->call("SetAppointmentProperty", {Value("Duration"), Value("60")});
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1") << a->call("GetLastErrorDescription").text().toStdString();
    const QString id = a->call("GetAppointmentProperty", {Value("EntryID")}).text();
    // A reads its own saved item back, so its copy holds the version B will replace.
    ASSERT_EQ(a->call("GetItem", {apt, Value(id)}).text(), "-1");

    ASSERT_EQ(b->call("GetItem", {apt, Value(id)}).text(), "-1");
    b->call("SetAppointmentProperty", {Value("Location"), Value("Court 5")});
    // B's save makes A's copy outdated.
    ASSERT_EQ(b->call("SaveItem", {apt}).text(), "-1") << b->call("GetLastErrorDescription").text().toStdString();

    // A changes start, duration and body over the outdated copy.
    a->call("SetAppointmentProperty", {Value("Start"), Value("03/03/2027 14:30")});
    // 14:30 plus 90 minutes gives the expected DTEND of 16:00 on the same day.
    a->call("SetAppointmentProperty", {Value("Duration"), Value("90")});
    a->call("SetAppointmentProperty", {Value("Body"), Value("Bring the affidavit")});
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1") << a->call("GetLastErrorDescription").text().toStdString();

    // Folded lines are joined, so each expected line can be searched whole.
    const QByteArray now = foreign.unfolded(id);
    // A's start, end and body sit beside B's location and the unchanged subject.
    for (const char* line : {"DTSTART:20270303T143000", "DTEND:20270303T160000", "DESCRIPTION:Bring the affidavit",
                             "LOCATION:Court 5", "SUMMARY:Directions hearing"})
        EXPECT_TRUE(now.contains(line)) << line << "\n" << now.constData();
    ASSERT_EQ(b->call("GetItem", {apt, Value(id)}).text(), "-1");
    // Start is read back with seconds added to the form it was written in.
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("Start")}).text(), "03/03/2027 14:30:00");
    // The duration is read back in minutes.
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("Duration")}).text(), "90");
    // B's own location change survives A's later save.
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("Location")}).text(), "Court 5");
}

TEST_F(StoreControl, AGroupAmongContactsIsPassedOverAndEntryIdsOfOtherKindsAreRefused)
{
    std::unique_ptr<Object> c = station("mirror-d");
    ASSERT_TRUE(c);
    const Value contact("Contact");
    // Builds a minimal version 3.0 card with an empty structured name and optional extra lines.
    auto card = [](const char* uid, const char* fn, const char* extra) -> QByteArray {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:") + uid + "\r\nFN:" + fn + "\r\nN:;;;;\r\n" + extra
               + "END:VCARD\r\n";
    };
    // A listing before the other program writes its three cards.
    c->call("InitItems", {contact, Value("")});
    // If-None-Match: * asks the server to create the card only if the path is free; 201 means it
    // was created.
    ASSERT_EQ(foreign.request("PUT", "/ann/contact/a.vcf", card("a", "Alice Ng", ""), "If-None-Match: *"), 201);
    // Marked as a group by the X-ADDRESSBOOKSERVER-KIND line.
    ASSERT_EQ(foreign.request("PUT", "/ann/contact/b.vcf", card("b", "Bob Ko", "X-ADDRESSBOOKSERVER-KIND:group\r\n"),
                              "If-None-Match: *"),
              201);
    ASSERT_EQ(foreign.request("PUT", "/ann/contact/c.vcf", card("c", "Carol Li", ""), "If-None-Match: *"), 201);
    // The new listing includes the three cards written by the other program.
    ASSERT_EQ(c->call("InitItems", {contact, Value("")}).text(), "-1");
    QStringList names;
    for (bool more = c->call("GetFirstItem", {contact}).text() == "-1"; more;
         more = c->call("GetNextItem", {contact}).text() == "-1")
        names << c->call("GetContactProperty", {Value("FullName")}).text();
    // The group card is passed over; the two ordinary cards are listed in order.
    EXPECT_EQ(names, QStringList({"Alice Ng", "Carol Li"}));

    // Cleared so that any prompt shown by the refused lookup would be seen.
    test::prompts().clear();
    // A contact path asked for as a Task is refused with "0" and an error number, but no prompt is
    // shown.
    EXPECT_EQ(c->call("GetItem", {Value("Task"), Value("/ann/contact/a.vcf")}).text(), "0");
    EXPECT_NE(c->call("GetLastErrorNumber").text(), "0");
    EXPECT_TRUE(test::prompts().messages().empty());
    // Kept to show that a later successful lookup leaves the last error description untouched.
    const QString before = c->call("GetLastErrorDescription").text();
    EXPECT_EQ(c->call("GetItem", {contact, Value("/ann/contact/c.vcf")}).text(), "-1");
    EXPECT_EQ(c->call("GetLastErrorDescription").text(), before);
}

TEST_F(StoreControl, AWalkShowsAnItemAheadAsTheControlLastSavedIt)
{
    std::unique_ptr<Object> c = station("mirror-w");
    ASSERT_TRUE(c);
    const Value contact("Contact");
    // Named to come last in the address book the suite's tests share.
    QStringList ids;
    // Two contacts saved in order; the walk below must reach the second after it is changed.
    for (const char* name : {"Zzz Walker One", "Zzz Walker Two"}) {
        ASSERT_EQ(c->call("CreateItem", {contact}).text(), "-1");
        c->call("SetContactProperty", {Value("FullName"), Value(name)});
        ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1");
        ids << c->call("GetContactProperty", {Value("EntryID")}).text();
    }
    ASSERT_EQ(c->call("InitItems", {contact, Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetFirstItem", {contact}).text(), "-1");
    // The walk has not yet reached the second contact when it is changed.
    ASSERT_NE(c->call("GetContactProperty", {Value("EntryID")}).text(), ids[1]);
    // Mid-walk, the last one is changed and saved; the walk then reaches it.
    ASSERT_EQ(c->call("GetItem", {contact, Value(ids[1])}).text(), "-1");
    // Changed and saved through the same station while the list is being walked.
    c->call("SetContactProperty", {Value("JobTitle"), Value("Clerk")});
    ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1");
    QString title;
    bool reached = false;
    // Stops at the changed contact or at the end; title holds the job title of the last item read.
    while (!reached && c->call("GetNextItem", {contact}).text() == "-1") {
        reached = c->call("GetContactProperty", {Value("EntryID")}).text() == ids[1];
        title = c->call("GetContactProperty", {Value("JobTitle")}).text();
    }
    ASSERT_TRUE(reached);
    // The walk shows the saved change, not the version listed before it.
    EXPECT_EQ(title, "Clerk");
    // Its copy is the saved version: a further save writes onto it.
    c->call("SetContactProperty", {Value("JobTitle"), Value("Senior Clerk")});
    // A save from the walked copy succeeds without meeting an outdated version.
    EXPECT_EQ(c->call("SaveItem", {contact}).text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
    // JobTitle is stored as TITLE on the server.
    EXPECT_TRUE(foreign.unfolded(ids[1]).contains("TITLE:Senior Clerk"));
}

TEST_F(StoreControl, AWalkReachingAnItemDeletedSinceItsListShowsThatItemNotTheOneSavedAfter)
{
    std::unique_ptr<Object> c = station("mirror-g");
    ASSERT_TRUE(c);
    const Value contact("Contact");
    // Creates and saves a contact with the given name and returns its entry id.
    auto save = [&](const char* name) {
        EXPECT_EQ(c->call("CreateItem", {contact}).text(), "-1");
        c->call("SetContactProperty", {Value("FullName"), Value(name)});
        EXPECT_EQ(c->call("SaveItem", {contact}).text(), "-1");
        return c->call("GetContactProperty", {Value("EntryID")}).text();
    };
    // A first listing before either contact exists.
    ASSERT_EQ(c->call("InitItems", {contact, Value("")}).text(), "-1");
    // The mirror's newest row, listed; then deleted, and a new contact saved
    // takes the place in the file it left.
    const QString gone = save("Zzz Gone Before The Walk");
    // The listing that the later walk uses: it holds the contact about to be deleted.
    ASSERT_EQ(c->call("InitItems", {contact, Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetItem", {contact, Value(gone)}).text(), "-1");
    // Deleted after it was listed, before the walk starts.
    ASSERT_EQ(c->call("DeleteItem", {contact}).text(), "-1");
    // Saved after the listing, so it is not part of it.
    const QString added = save("Zzz Saved After The List");
    QStringList walked;
    // Walks the listing made before the deletion and the new save.
    for (bool more = c->call("GetFirstItem", {contact}).text() == "-1"; more;
         more = c->call("GetNextItem", {contact}).text() == "-1")
        walked << c->call("GetContactProperty", {Value("EntryID")}).text();
    // The deleted contact is still reached, as it was when listed.
    EXPECT_TRUE(walked.contains(gone));
    // The contact saved after the listing is not shown in its place.
    EXPECT_FALSE(walked.contains(added));
}

TEST_F(StoreControl, UnknownKindWordsAndBadConditionsAreRefusedWithTheMembersMessages)
{
    std::unique_ptr<Object> c = station("mirror-e");
    ASSERT_TRUE(c);
    test::prompts().clear();
    // "email" is not a kind word; the member answers "0".
    EXPECT_EQ(c->call("InitItems", {Value("email"), Value("")}).text(), "0");
    // The plural "Tasks" is unknown too; only singular kind words are accepted.
    EXPECT_EQ(c->call("GetItemCount", {Value("Tasks")}).text(), "0");
    // Unknown kind words are reported only by prompt; the error number stays 0.
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "0");
    // Each prompt is recorded as title and text joined by a bar.
    EXPECT_EQ(test::prompts().shown(),
              QStringList({"Init Items|Unknown Entry Type email", "Get Item Count|Unknown Entry Type Tasks"}));

    test::prompts().clear();
    // A condition in bracket form is refused with one message and a set error number.
    EXPECT_EQ(c->call("InitItems", {Value("Task"), Value("[LastModificationTime] > '1/1/2020'")}).text(), "0");
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_TRUE(test::prompts().messages()[0].text.startsWith("init items Task [LastModificationTime]"));
    EXPECT_NE(c->call("GetLastErrorNumber").text(), "0");
}

TEST_F(StoreControl, AWrongPasswordFailsWithoutThePasswordShowingAnywhere)
{
    QString why;
    std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    ASSERT_TRUE(c);
    // A fresh random suffix, so any match in the files can only come from this test.
    const QString wrong = QStringLiteral("Wr0ng-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    c->call("SetDavAccount",
            {Value(server->url()), Value(kStoreControlUser), Value(wrong), Value(m_dir.filePath("mirror-f"))});
    // Starting with the wrong password fails and leaves the server's status as the error number.
    EXPECT_EQ(c->call("StartOutlook").text(), "0");
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "401");
    const QString description = c->call("GetLastErrorDescription").text();
    EXPECT_FALSE(description.isEmpty());
    EXPECT_FALSE(description.contains(wrong));
    // Checks every recorded prompt text as well as the error description.
    for (const auto& m : test::prompts().messages())
        EXPECT_FALSE(m.text.contains(wrong));
    // Neither the mirror nor the server's own files hold it.
    for (const QString& folder : {m_dir.path(), server->folder()}) {
        // Hidden files and every subfolder are read, both in this test's directory and in the
        // server's storage.
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Each file's failure names the file that held the password.
            EXPECT_FALSE(f.readAll().contains(wrong.toUtf8())) << f.fileName().toStdString();
        }
    }
}

TEST_F(StoreControl, OpenItemHandsAPrivateCopyToTheDesktop)
{
    // This test's own temporary directory, so the name shared with another test starts empty.
    std::unique_ptr<Object> c = station("mirror-g");
    ASSERT_TRUE(c);
    const Value note("Note");
    ASSERT_EQ(c->call("CreateItem", {note}).text(), "-1");
    c->call("SetNoteProperty", {Value("Body"), Value("Call the clerk")});
    ASSERT_EQ(c->call("SaveItem", {note}).text(), "-1");
    QString handed;
    QByteArray content;
    // Stands in for the desktop: records the path it is handed and reads the file, then reports
    // that it was opened.
    setOpenHandler([&](const QString& path) {
        handed = path;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            content = f.readAll();
        return true;
    });
    EXPECT_EQ(c->call("OpenItem", {note}).text(), "-1");
    // The handler is reset to empty before the checks run.
    setOpenHandler({});
    // The copy is handed over as a calendar file, even for a note.
    EXPECT_TRUE(handed.endsWith(".ics")) << handed.toStdString();
    // The note's body is stored as DESCRIPTION in the handed copy.
    EXPECT_TRUE(content.contains("DESCRIPTION:Call the clerk"));
    // Neither group nor other users may read the copy.
    EXPECT_EQ(QFile::permissions(handed) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Nobody to hand it to: the member fails with its message.
    setOpenHandler([](const QString&) { return false; });
    test::prompts().clear();
    EXPECT_EQ(c->call("OpenItem", {note}).text(), "0");
    setOpenHandler({});
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    // One prompt, whose text starts with the member name and the kind.
    EXPECT_TRUE(test::prompts().messages()[0].text.startsWith("open item Note "));
}

TEST_F(StoreControl, AnItemTakenFromTheMirrorIsSavedOverTheServersVersionKeepingWhatOthersWrote)
{
    std::unique_ptr<Object> c = station("mirror-h");
    ASSERT_TRUE(c);
    const Value contact("Contact");
    ASSERT_EQ(c->call("CreateItem", {contact}).text(), "-1");
    c->call("SetContactProperty", {Value("FullName"), Value("Ada Lane")});
    ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1");
    const QString id = c->call("GetContactProperty", {Value("EntryID")}).text();
    // Another program adds a field of its own; a run's first list brings it
    // into the mirror, and its updates take their items from there.
    foreign.edit(id, "END:VCARD", "X-OTHER-APP-RATING:5\r\nEND:VCARD");
    // Listing removed contacts is the run's first list; it brings the field the other program
    // added into the mirror.
    ASSERT_EQ(c->call("InitItems", {Value("Deleted Contact"), Value("")}).text(), "-1");

    // The contact is taken from the mirror copy, which now holds the foreign field.
    ASSERT_EQ(c->call("GetItem", {contact, Value(id)}).text(), "-1");
    c->call("SetContactProperty", {Value("JobTitle"), Value("Counsel")});
    ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
    QByteArray now = foreign.unfolded(id);
    EXPECT_TRUE(now.contains("X-OTHER-APP-RATING:5")) << now.constData();
    // Both the foreign field and the control's change are on the server after the save.
    EXPECT_TRUE(now.contains("TITLE:Counsel")) << now.constData();

    // Changed elsewhere after the control's copy: the write goes onto the newer version.
    foreign.edit(id, "FN:Ada Lane", "FN:Ada Lane-Smith");
    // Fetched after the other program's rename, before the control changes Body.
    ASSERT_EQ(c->call("GetItem", {contact, Value(id)}).text(), "-1");
    c->call("SetContactProperty", {Value("Body"), Value("Prefers mornings")});
    ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
    now = foreign.unfolded(id);
    // The foreign rename, the new note, the earlier title and the foreign field all remain.
    for (const char* line : {"FN:Ada Lane-Smith", "NOTE:Prefers mornings", "TITLE:Counsel", "X-OTHER-APP-RATING:5"})
        EXPECT_TRUE(now.contains(line)) << line << "\n" << now.constData();
    ASSERT_EQ(c->call("GetItem", {contact, Value(id)}).text(), "-1");
    // The control reads the other program's name back after its own save.
    EXPECT_EQ(c->call("GetContactProperty", {Value("FullName")}).text(), "Ada Lane-Smith");

    // An alarm set elsewhere after the list was read goes when the reminder is turned off.
    const Value task("Task");
    ASSERT_EQ(c->call("CreateItem", {task}).text(), "-1");
    c->call("SetTaskProperty", {Value("Subject"), Value("File the affidavit")});
    ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");
    const QString taskId = c->call("GetTaskProperty", {Value("EntryID")}).text();
    // The run's list is read before the alarm is added on the server.
    ASSERT_EQ(c->call("InitItems", {Value("Deleted Task"), Value("")}).text(), "-1");
    // Adds an alarm block just before the task's end, after the list was read.
    foreign.edit(taskId, "END:VTODO",
                 "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VTODO");
    ASSERT_EQ(c->call("GetItem", {task, Value(taskId)}).text(), "-1");
    // Turning the reminder off removes the alarm the control never read.
    c->call("SetTaskProperty", {Value("Reminder"), Value("False")});
    ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");
    now = foreign.unfolded(taskId);
    EXPECT_FALSE(now.contains("VALARM")) << now.constData();
    // The rest of the task is left as it was.
    EXPECT_TRUE(now.contains("SUMMARY:File the affidavit")) << now.constData();

    // Removed elsewhere while current: a save says the item is gone, a deletion is done.
    ASSERT_EQ(c->call("GetItem", {contact, Value(id)}).text(), "-1");
    // Deleted on the server while the contact is the control's current item.
    ASSERT_EQ(foreign.request("DELETE", id) / 100, 2);
    c->call("SetContactProperty", {Value("JobTitle"), Value("Senior Counsel")});
    // The save fails and reports 404 rather than creating the contact again.
    EXPECT_EQ(c->call("SaveItem", {contact}).text(), "0");
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "404");
    EXPECT_EQ(foreign.request("GET", id), 404);
    // Deleting the already removed contact still succeeds.
    EXPECT_EQ(c->call("DeleteItem", {contact}).text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
}

TEST_F(StoreControl, OneRefreshServesASessionsTwoListsAndTheNextSessionSeesWhatChangedAfterIt)
{
    std::unique_ptr<Object> c = station("mirror-i");
    ASSERT_TRUE(c);
    const Value task("Task"), removed("Deleted Task");
    ASSERT_EQ(c->call("CreateItem", {task}).text(), "-1");
    c->call("SetTaskProperty", {Value("Subject"), Value("first")});
    ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");
    const QString id = c->call("GetTaskProperty", {Value("EntryID")}).text();
    // Whole-second waits on each side of since, as since carries no milliseconds.
    QThread::msleep(1100);
    const QString since = QDateTime::currentDateTime().toString(Qt::ISODate);
    QThread::msleep(1100);
    // What the list shows of this task (the server holds other tests' items too).
    auto subjects = [&] {
        // Walks the whole list and keeps the subject only for this test's task.
        QStringList out;
        for (bool more = c->call("GetFirstItem", {task}).text() == "-1"; more;
             more = c->call("GetNextItem", {task}).text() == "-1")
            if (c->call("GetTaskProperty", {Value("EntryID")}).text() == id)
                out << c->call("GetTaskProperty", {Value("Subject")}).text();
        return out;
    };

    // A run: the removed items, then the changed ones, from one refresh.
    ASSERT_EQ(c->call("StartOutlook").text(), "-1");
    // The first list of the run refreshes the mirror.
    ASSERT_EQ(c->call("InitItems", {removed, Value(since)}).text(), "-1");
    // Changed on the server after that refresh.
    foreign.edit(id, "SUMMARY:first", "SUMMARY:second");
    // The second list of the same run uses the earlier refresh, so the change is not listed.
    ASSERT_EQ(c->call("InitItems", {task, Value(since)}).text(), "-1");
    EXPECT_EQ(subjects(), QStringList());

    // The next run sees the change made after that refresh.
    ASSERT_EQ(c->call("StopOutlook").text(), "-1");
    // A new session refreshes again with its first list.
    ASSERT_EQ(c->call("StartOutlook").text(), "-1");
    ASSERT_EQ(c->call("InitItems", {removed, Value(since)}).text(), "-1");
    ASSERT_EQ(c->call("InitItems", {task, Value(since)}).text(), "-1");
    // The change made after the previous refresh is now listed.
    EXPECT_EQ(subjects(), QStringList({"second"}));

    // A list read again in a session, or a session started without stopping, refreshes.
    foreign.edit(id, "SUMMARY:second", "SUMMARY:third");
    // Reading the same list again within a session refreshes.
    ASSERT_EQ(c->call("InitItems", {task, Value(since)}).text(), "-1");
    EXPECT_EQ(subjects(), QStringList({"third"}));
    foreign.edit(id, "SUMMARY:third", "SUMMARY:fourth");
    // Starting without stopping first begins a new session that refreshes.
    ASSERT_EQ(c->call("StartOutlook").text(), "-1");
    ASSERT_EQ(c->call("InitItems", {task, Value(since)}).text(), "-1");
    // The latest change is seen after the restart.
    EXPECT_EQ(subjects(), QStringList({"fourth"}));
}

// A mirror whose marks were kept before they held the item's version at the
// last agreement opens, keeps its stamps, and records the version from then on.
TEST_F(StoreControl, AMirrorWithMarksOfAnEarlierFormOpensAndKeepsItsStamps)
{
    const Value task("Task");
    QString id;
    {
        // The station is destroyed at the closing brace, before its mirror file is rewritten.
        std::unique_ptr<Object> c = station("mirror-old");
        ASSERT_EQ(c->call("CreateItem", {task}).text(), "-1");
        ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");
        id = c->call("GetTaskProperty", {Value("EntryID")}).text();
        // The stamp text is stored as given and read back below.
        ASSERT_EQ(c->call("SetItemStamp", {task, Value(id), Value("46001 101")}).text(), "-1");
    }
    QDirIterator it(m_dir.filePath("mirror-old"), {"*.mirror"});
    ASSERT_TRUE(it.hasNext());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(it.next().toUtf8().constData(), &db), SQLITE_OK);
    // Rebuilds the mark table with only five columns copied, so any other column is dropped while
    // the stamps and data stay.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE earlier AS SELECT href, uid, stamp, reserved, data FROM mark;"
                           "DROP TABLE mark;"
                           "CREATE TABLE mark(href TEXT PRIMARY KEY, uid TEXT NOT NULL, stamp TEXT NOT NULL,"
                           " reserved INTEGER NOT NULL, data BLOB NOT NULL);"
                           "INSERT INTO mark SELECT * FROM earlier; DROP TABLE earlier;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // Closed before a new station opens the same mirror.
    sqlite3_close(db);

    // A new station opens the rebuilt mirror under the same folder name.
    std::unique_ptr<Object> c = station("mirror-old");
    // The stamp kept before the rebuild is still read.
    EXPECT_EQ(c->call("ItemStamp", {task, Value(id)}).text(), "46001 101");
    ASSERT_EQ(c->call("GetItem", {task, Value(id)}).text(), "-1");
    // No version kept for the agreement: the change is judged by time as before.
    EXPECT_EQ(c->call("ChangedSince", {task, Value("2000-01-01T00:00:00")}).text(), "0");
    // A new stamp is set on the rebuilt mirror.
    ASSERT_EQ(c->call("SetItemStamp", {task, Value(id), Value("46001 102")}).text(), "-1");
    // Adds a subject on the server after the new stamp.
    foreign.edit(id, "END:VTODO", "SUMMARY:Theirs\r\nEND:VTODO");
    ASSERT_EQ(c->call("GetItem", {task, Value(id)}).text(), "-1");
    // The version kept with the new stamp tells the change apart, whatever the time given.
    EXPECT_EQ(c->call("ChangedSince", {task, Value("2999-01-01T00:00:00")}).text(), "-1");
    // The change touches Subject, so asking about it reports a change.
    EXPECT_EQ(c->call("ChangedSince", {task, Value("2999-01-01T00:00:00"), Value("Subject")}).text(), "-1");
    // Body was not touched, so asking about it reports none.
    EXPECT_EQ(c->call("ChangedSince", {task, Value("2999-01-01T00:00:00"), Value("Body")}).text(), "0");
}

// A removal by another program whose record the caller kept is given again
// by the next run's "Deleted" list, whose window starts at the run that kept
// it or later (another station's run moved the stamp since), until a run
// that lists it keeps it no more; a removal not kept is not given again.
// Keeping what is not removed changes nothing; a failed write fails.
TEST_F(StoreControl, ARemovalKeptIsListedAgainUntilARunKeepsItNoMore)
{
    std::unique_ptr<Object> c = station("mirror-kept");
    ASSERT_TRUE(c);
    const Value task("Task"), removed("Deleted Task");
    QStringList ids;
    // Three tasks: one whose removal is kept, one let go, and one never removed.
    for (const char* subject : {"kept", "let go", "still there"}) {
        ASSERT_EQ(c->call("CreateItem", {task}).text(), "-1");
        c->call("SetTaskProperty", {Value("Subject"), Value(subject)});
        ASSERT_EQ(c->call("SaveItem", {task}).text(), "-1");
        ids << c->call("GetTaskProperty", {Value("EntryID")}).text();
    }
    // A moment the clock has passed: what came before it is before it.
    const auto now = [] {
        // Waits until the millisecond clock moves, so successive results never share a
        // millisecond.
        const qint64 was = QDateTime::currentMSecsSinceEpoch();
        while (QDateTime::currentMSecsSinceEpoch() == was)
            QThread::yieldCurrentThread();
        // Local time with milliseconds, used as the window start for removed and changed lists.
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    };
    // A run as the synchronisation makes one, from its start, with the
    // window of the run before: the removed items it listed of ours.
    QString previous;
    // One run: start, removed list with the previous window, changed list, optional callback, then
    // ItemsTaken; answers the sorted ids of this test's removed tasks.
    const auto run = [&](const std::function<void()>& during = {}, bool removedList = true) {
        // The run's start is taken before StartOutlook, so anything after it lies inside the next
        // window.
        const QString start = now();
        now();
        EXPECT_EQ(c->call("StartOutlook").text(), "-1");
        QStringList listed;
        if (removedList) {
            // An empty previous on the first run lists without a lower time bound.
            EXPECT_EQ(c->call("InitItems", {removed, Value(previous)}).text(), "-1");
            for (bool more = c->call("GetFirstItem", {task}).text() == "-1"; more;
                 more = c->call("GetNextItem", {task}).text() == "-1")
                if (const QString id = c->call("GetTaskProperty", {Value("EntryID")}).text(); ids.contains(id))
                    listed << id;
        }
        EXPECT_EQ(c->call("InitItems", {task, Value(previous)}).text(), "-1");
        // The callback runs after both lists and before the run is closed.
        if (during)
            during();
        // Closes the run; removals listed and not kept are let go.
        EXPECT_EQ(c->call("ItemsTaken", {task}).text(), "-1");
        // Moves the clock past the run's last call before the next one starts.
        now();
        // The next run's window starts where this run started.
        previous = start;
        listed.sort();
        return listed.join(QLatin1Char(' ')).toStdString();
    };
    // Nothing removed yet.
    ASSERT_EQ(run(), "");
    // Two tasks removed by the other program between runs.
    ASSERT_EQ(foreign.request("DELETE", ids[0]) / 100, 2);
    ASSERT_EQ(foreign.request("DELETE", ids[1]) / 100, 2);

    const auto keep = [&] {
        EXPECT_EQ(c->call("RemovalKept", {task, Value(ids[0])}).text(), "-1")
            << c->call("GetLastErrorDescription").text().toStdString();
    };
    QStringList both{ids[0], ids[1]};
    both.sort();
    // Both removals are listed; only the first is kept during this run.
    EXPECT_EQ(
        run([&] {
            keep();
            // Not removed, or never seen: nothing to keep.
            EXPECT_EQ(c->call("RemovalKept", {task, Value(ids[2])}).text(), "-1");
            // An id never seen is made by changing the path's ending; keeping it succeeds too.
            EXPECT_EQ(c->call("RemovalKept", {task, Value(QString(ids[2]).replace(".ics", "-x.ics"))}).text(), "-1");
        }),
        both.join(QLatin1Char(' ')).toStdString());
    // Only the kept removal is listed again, and kept once more.
    EXPECT_EQ(run(keep), ids[0].toStdString());
    run({}, false);   // a run that reads no removed items lets none go
    previous = now(); // another station's run, after this one
    // Listed again though the window now starts after the run that kept it.
    EXPECT_EQ(run(), ids[0].toStdString());
    // The previous run listed it without keeping it, so it is let go.
    EXPECT_EQ(run(), "");

    // Refused as the other members refuse: an unknown kind, an item of
    // another collection, a missing entry id, a mirror whose write fails.
    test::prompts().clear();
    // Refused with the unknown kind prompt, like the other members.
    EXPECT_EQ(c->call("RemovalKept", {Value("Tasks"), Value(ids[0])}).text(), "0");
    EXPECT_EQ(test::prompts().shown().filter("Unknown Entry Type Tasks").size(), 1)
        << test::prompts().shown().join('\n').toStdString();
    // A task's id given for the Contact kind is refused with its message.
    EXPECT_EQ(c->call("RemovalKept", {Value("Contact"), Value(ids[0])}).text(), "0");
    EXPECT_TRUE(c->call("GetLastErrorDescription").text().contains("is not an item of Contact"))
        << c->call("GetLastErrorDescription").text().toStdString();
    // Without an entry id the call fails as missing an argument rather than answering a value.
    EXPECT_EQ(c->call("RemovalKept", {task}).status, CallStatus::ArgumentMissing);
    QDirIterator it(m_dir.filePath("mirror-kept"), {"*.mirror"});
    ASSERT_TRUE(it.hasNext());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(it.next().toUtf8().constData(), &db), SQLITE_OK);
    // The tombstone table is renamed away so the control's write to it fails.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE tombstone RENAME TO elsewhere", nullptr, nullptr, nullptr), SQLITE_OK);
    // The failed write fails the member, and its description names the table.
    EXPECT_EQ(c->call("RemovalKept", {task, Value(ids[0])}).text(), "0");
    EXPECT_TRUE(c->call("GetLastErrorDescription").text().contains("tombstone"))
        << c->call("GetLastErrorDescription").text().toStdString();
    // The database is closed at the end, after the failing call.
    sqlite3_close(db);
}
