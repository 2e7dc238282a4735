// Contacts, tasks and notes written and read by property name through the
// store control, against a real CardDAV/CalDAV server, and seen and edited by
// another program with plain requests.

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/office-control/ForeignDav.h"

using namespace zarn;
using namespace zarn::automation;
using zarn::test::RadicaleServer;

namespace {

// Runs end-to-end tests of the automation control's contact, task and note members against one
// loopback CardDAV/CalDAV server started for the whole suite. Each test makes one or more
// stations: control objects logged into that server, each with its own local mirror. It creates or
// fetches an item, writes properties by name, saves, then reads them back through a second station
// or a fresh GetItem. The ForeignDav helper fetches the stored text with folds joined, and
// rewrites lines in it, to check what other programs see and to make edits of their own. Members
// answer "-1" for success, and the shared prompt recorder captures any message the control shows;
// tests clear it before each check.
const QString kPimPropertiesUser = QStringLiteral("ann");
const QString kPimPropertiesPassword = QStringLiteral("pr0ps-Pa55");

// Fixture whose server outlives each test, while the temporary directory and the foreign client
// are remade for every test.
class PimProperties : public ::testing::Test {
protected:
    // Starts the one server all tests in the suite share; if it is not running, the server's own
    // failure text is printed.
    static void SetUpTestSuite()
    {
        server = new RadicaleServer({{kPimPropertiesUser, kPimPropertiesPassword}});
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
    }
    // Nulls the pointer after deleting it, so the foreign initializer of any later fixture sees
    // null rather than a freed server.
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Creates the control by its registered name and starts it against the suite's server. A
    // creation failure returns null, which callers stop on with ASSERT_TRUE. A failed start is
    // only recorded, and the object is still returned. Each station in a test gets its own mirror
    // name, so the local copies of two stations sit in separate paths.
    std::unique_ptr<Object> station(const QString& mirror)
    {
        QString why;
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        if (!c)
            return c;
        // The answer of SetDavAccount is not checked here; only StartOutlook's answer is.
        c->call("SetDavAccount", {Value(server->url()), Value(kPimPropertiesUser), Value(kPimPropertiesPassword),
                                  Value(m_dir.filePath(mirror))});
        // On failure the control's last error description is printed, which is the only detail a
        // failed start leaves.
        EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        return c;
    }

    // Read by the foreign initializer when each fixture is constructed, so it must already be set
    // by SetUpTestSuite; when it is null, foreign gets an empty URL.
    static RadicaleServer* server;
    // Per-test directory holding the stations' mirrors and any file a test saves; it is removed
    // with the fixture.
    QTemporaryDir m_dir;
    // Plays the other program: it talks to the server with plain requests, under the same account
    // as the stations.
    test::ForeignDav foreign{server ? server->url() : QString(), kPimPropertiesUser, kPimPropertiesPassword};
};

RadicaleServer* PimProperties::server = nullptr;

// A property name paired with a value: the value to write, or the value expected back. In the
// whole-address table, name is the input and value is the expected parts joined by '|'.
struct Write {
    const char* name;
    QString value;
};

// Text of the control's last error, used to explain a failed save.
QString errorOf(Object* c)
{
    return c->call("GetLastErrorDescription").text();
}

} // namespace

TEST_F(PimProperties, EveryWritableContactNameComesBackFromTheServerAsWritten)
{
    // Accented, Greek and Polish letters, an em dash, backslashes, a repeated sentence, then 61
    // two-byte and 40 three-byte UTF-8 characters. The saved card must therefore fold many times,
    // and some folds fall where a careless cut would split a multibyte character.
    const QString longNote = QStringLiteral("Ms Ærøskøbing-Müller acts for the Δelta trust (estate of the late "
                                            "Łukasz Żółć); costs agreed, 50/50 — see file \\\\srv\\matters\\1234.")
                             + QStringLiteral(" Ünterschrift folgt.").repeated(4) + QString(61, QChar(0x00E4))
                             + QString(40, QChar(0x20AC));
    // FullName first: it also makes N, which FirstName and Title then change.
    const std::vector<Write> writes = {
        {"FullName", QStringLiteral("Dr Ann Marie Smith")},
        {"AssistantTelephoneNumber", "02 9000 0001"},
        {"Body", QStringLiteral("Prefers e-mail, not fax; calls after 4pm,\rnever on Fridays.\r") + longNote},
        {"Business2TelephoneNumber", "02 9000 0002"},
        {"BusinessAddressCity", "Sydney"},
        {"BusinessAddressCountry", "Australia"},
        {"BusinessAddressPostalCode", "2000"},
        {"BusinessAddressState", "NSW"},
        {"BusinessAddressStreet", QStringLiteral("Level 3\r12 High St")},
        {"BusinessFaxNumber", "02 9000 0003"},
        {"BusinesshomePage", "https://smith.example/chambers?a=1;b=2,3"},
        {"BusinessTelephoneNumber", "02 9000 0004"},
        {"CarTelephoneNumber", "0400 000 005"},
        {"CompanyMainTelephoneNumber", "02 9000 0006"},
        {"CompanyName", QStringLiteral("Smith, Jones; Partners — Rechtsanwälte")},
        {"Email1Address", "ann@smith.example"},
        {"Email2Address", "a.smith@home.example"},
        {"Email3Address", "ann.smith@bar.example"},
        {"FirstName", "Annie"},
        {"GovernmentIDNumber", "12 345 678 901"},
        {"Home2TelephoneNumber", "02 9000 0007"},
        {"HomeAddressCity", QStringLiteral("Glebe")},
        {"HomeAddressCountry", "Australia"},
        {"HomeAddressPostalCode", "2037"},
        {"HomeAddressState", "NSW"},
        {"HomeAddressStreet", "7 Ferry Rd"},
        {"HomeFaxNumber", "02 9000 0008"},
        {"HomeTelephoneNumber", "02 9000 0009"},
        {"JobTitle", "Senior Counsel"},
        {"MobileTelephoneNumber", "0400 000 010"},
        {"Nickname", "Annie"},
        {"OtherAddressCity", "Parramatta"},
        {"OtherAddressCountry", "Australia"},
        {"OtherAddressPostalCode", "2150"},
        {"OtherAddressState", "NSW"},
        {"OtherAddressStreet", QStringLiteral("PO Box 12\rDX 1234\rParramatta Justice Precinct")},
        {"OtherFaxNumber", "02 9000 0011"},
        {"OtherTelephoneNumber", "02 9000 0012"},
        {"PrimaryTelephoneNumber", "02 9000 0013"},
        {"RadioTelephoneNumber", "0400 000 014"},
        {"Title", "Dr"},
        {"WebPage", "https://smith.example/"},
    };
    // Station a writes the contact, and station b later reads it from the server, so the round
    // trip cannot be served from a's own mirror.
    std::unique_ptr<Object> a = station("contact-a");
    ASSERT_TRUE(a);
    const Value contact("Contact");
    // CreateItem makes a new contact current; each SetContactProperty below writes to that current
    // contact, in table order.
    ASSERT_EQ(a->call("CreateItem", {contact}).text(), "-1");
    for (const Write& w : writes)
        ASSERT_EQ(a->call("SetContactProperty", {Value(w.name), Value(w.value)}).text(), "-1") << w.name;
    // SaveItem sends the current contact to the server; the EntryID read afterwards is what b and
    // foreign use to find it.
    ASSERT_EQ(a->call("SaveItem", {contact}).text(), "-1") << errorOf(a.get()).toStdString();
    const QString id = a->call("GetContactProperty", {Value("EntryID")}).text();

    // Another station reads every name back as it was written.
    std::unique_ptr<Object> b = station("contact-b");
    // GetItem fetches the saved contact by EntryID and makes it b's current contact.
    ASSERT_EQ(b->call("GetItem", {contact, Value(id)}).text(), "-1");
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        // Every value must come back exactly, including the carriage returns inside the body and
        // the street lines.
        EXPECT_EQ(b->call("GetContactProperty", {Value(w.name)}).text(), w.value);
    }
    // Values the control builds from the plain fields. BusinessAddress is street, then city, state
    // and postcode on one line, then country, joined by CR. The phone list is space-joined:
    // assistant 0001, business2 0002, business 0004, car 005, company 0006, home2 0007, home 0009,
    // other 0012, primary 0013. Mobile and radio are not in it. With no mailing address chosen,
    // the selection reads 0 and MailingAddressCity reads empty, even though the business city is
    // set.
    const std::vector<Write> composites = {
        {"BusinessAddress", QStringLiteral("Level 3\r12 High St\rSydney NSW 2000\rAustralia")},
        {"AllTelephoneNumbers", "02 9000 0001 02 9000 0002 02 9000 0004 0400 000 005 02 9000 0006 02 9000 0007 "
                                "02 9000 0009 02 9000 0012 02 9000 0013"},
        {"AllFaxNumbers", "02 9000 0003 02 9000 0008 02 9000 0011"},
        {"AllEmailAddresses", "ann@smith.example a.smith@home.example ann.smith@bar.example"},
        {"SelectedMailingAddress", "0"},
        {"MailingAddressCity", ""},
    };
    for (const Write& w : composites) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(b->call("GetContactProperty", {Value(w.name)}).text(), w.value);
    }
    // Zero means none of the reads above left an error behind.
    EXPECT_EQ(b->call("GetLastErrorNumber").text(), "0");

    // The card as the control writes it: lines of at most 75 octets, folded
    // between whole UTF-8 characters, and no bare carriage return.
    const QString file = m_dir.filePath("card.vcf");
    // Writes the current contact as a card to a local file, which gives the exact bytes the
    // control produces.
    ASSERT_EQ(b->call("SaveItemToFile", {contact, Value(file)}).text(), "-1");
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray raw = saved.readAll();
    // At least one fold must exist; the long note guarantees this.
    EXPECT_TRUE(raw.contains("\r\n "));
    for (const QByteArray& line : raw.split('\n')) {
        // Splitting on LF leaves the CR on each line, so the 75-octet limit becomes 76 here.
        EXPECT_LE(line.size(), 76) << line.constData(); // with its CR
        // On a continuation line, the byte after the leading space is the first byte of the rest
        // of the text.
        const QByteArray start = line.startsWith(' ') ? line.mid(1, 1) : QByteArray();
        // A byte of the form 10xxxxxx is a UTF-8 continuation byte, so a fold placed just before
        // one has split a character.
        EXPECT_FALSE(!start.isEmpty() && (uchar(start[0]) & 0xC0) == 0x80) << "cut inside a character";
    }
    // A replacement character after decoding would mean some byte sequence was invalid, for
    // example a character cut across two lines.
    EXPECT_FALSE(QString::fromUtf8(raw).contains(QChar::ReplacementCharacter));
    // Equal counts mean every CR belongs to a CRLF; CRs inside values must instead be written as
    // escaped \n.
    EXPECT_EQ(raw.count('\r'), raw.count('\n')) << "a bare carriage return";
    // Another program reads an ordinary card: escaped text, structured name,
    // company and addresses, typed numbers.
    const QByteArray card = foreign.unfolded(id);
    // Commas and semicolons are escaped. A value that held CR breaks is stored as \n with
    // X-ZARN-BREAK=CR, and a backslash is doubled, so the file path's two backslashes become four.
    // N carries FirstName as the given name and Title as the prefix, with the middle part taken
    // from FullName. Business, mobile and fax numbers get their own TYPE lists, and the other fax
    // is plain FAX. The other address becomes POSTAL, and the government ID an X-ZARN line.
    for (const char* line :
         {"\r\nFN:Dr Ann Marie Smith\r\n",
          "\r\nN:Smith;Annie;Marie;Dr;\r\n",
          "\r\nORG:Smith\\, Jones\\; Partners — Rechtsanwälte\r\n",
          "\r\nTITLE:Senior Counsel\r\n",
          "\r\nNICKNAME:Annie\r\n",
          "NOTE;X-ZARN-BREAK=CR:Prefers e-mail\\, not fax\\; calls after 4pm\\,\\nnever on",
          "\\\\\\\\srv\\\\matters\\\\1234.",
          "ADR;TYPE=WORK;X-ZARN-BREAK=CR:;;Level 3\\n12 High St;Sydney;NSW;2000;Australia\r\n",
          "ADR;TYPE=HOME:;;7 Ferry Rd;Glebe;NSW;2037;Australia\r\n",
          "ADR;TYPE=POSTAL;X-ZARN-BREAK=CR:;;PO Box 12\\nDX 1234\\nParramatta Justice Precinct;Parramatta;NSW;2150;",
          "TEL;TYPE=WORK,VOICE:02 9000 0004\r\n",
          "TEL;TYPE=CELL,VOICE:0400 000 010\r\n",
          "TEL;TYPE=HOME,FAX:02 9000 0008\r\n",
          "TEL;TYPE=FAX:02 9000 0011\r\n",
          "EMAIL;TYPE=INTERNET:ann@smith.example\r\n",
          "URL:https://smith.example/\r\n",
          "URL;TYPE=WORK:https://smith.example/chambers?a=1\\;b=2\\,3\r\n",
          "X-ZARN-GOVERNMENTIDNUMBER:12 345 678 901\r\n",
          "\r\nREV:",
          "\r\nUID:"})
        EXPECT_TRUE(card.contains(line)) << line << "\n" << card.constData();
}

// Checks that lines written by another program are read, and that a later save keeps them.
TEST_F(PimProperties, AContactEditedElsewhereComesBackAndKeepsWhatTheOtherProgramAdded)
{
    std::unique_ptr<Object> c = station("contact-edit");
    ASSERT_TRUE(c);
    const Value contact("Contact");
    ASSERT_EQ(c->call("CreateItem", {contact}).text(), "-1");
    // These writes are not checked; the save below is.
    c->call("SetContactProperty", {Value("FullName"), Value("Bo Li")});
    c->call("SetContactProperty", {Value("BusinessAddressStreet"), Value("1 Main St\r2nd floor")});
    c->call("SetContactProperty", {Value("MobileTelephoneNumber"), Value("0411 111 111")});
    ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1");
    const QString id = c->call("GetContactProperty", {Value("EntryID")}).text();
    // The UID is taken from the server copy, so the test can later show that the control's save
    // kept it.
    const QString uid = QString::fromUtf8(QRegularExpression(QStringLiteral("\nUID:([^\r]+)"))
                                              .match(QString::fromUtf8(foreign.unfolded(id)))
                                              .captured(1)
                                              .toUtf8());

    // The other program writes its own way: grouped, 2.1-style types, its own lines.
    foreign.edit(id,
                 {{"TEL;TYPE=CELL,VOICE:0411 111 111", "item1.TEL;type=CELL:0422 222 222"},
                  {"\r\nEND:VCARD", "\r\nitem2.TEL;TYPE=WORK;TYPE=FAX:02 8000 0000\r\nX-ABLABEL:keep me\r\nEND:VCARD"},
                  {"1 Main St\\n2nd floor", "1 Main St\\n3rd floor"}});
    // Fetching again makes the control read the other program's version.
    ASSERT_EQ(c->call("GetItem", {contact, Value(id)}).text(), "-1");
    // The grouped, lower-case CELL line is still read as the mobile, and TYPE=WORK with TYPE=FAX
    // as the business fax.
    EXPECT_EQ(c->call("GetContactProperty", {Value("MobileTelephoneNumber")}).text(), "0422 222 222");
    EXPECT_EQ(c->call("GetContactProperty", {Value("BusinessFaxNumber")}).text(), "02 8000 0000");
    EXPECT_EQ(c->call("GetContactProperty", {Value("BusinessAddressStreet")}).text(), "1 Main St\r3rd floor");

    // A later write changes its own line only.
    c->call("SetContactProperty", {Value("MobileTelephoneNumber"), Value("0433 333 333")});
    ASSERT_EQ(c->call("SaveItem", {contact}).text(), "-1");
    const QByteArray card = foreign.unfolded(id);
    // The group prefix survives the rewrite, while the type is written in upper case.
    EXPECT_TRUE(card.contains("item1.TEL;TYPE=CELL:0433 333 333")) << card.constData();
    // The untouched fax line is also rewritten, with its two TYPE parameters merged into one list.
    EXPECT_TRUE(card.contains("item2.TEL;TYPE=WORK,FAX:02 8000 0000")) << card.constData();
    EXPECT_TRUE(card.contains("X-ABLABEL:keep me"));
    EXPECT_TRUE(card.contains(("UID:" + uid).toUtf8()));
}

// Checks answers and prompt messages for property names a member does not know, and for writes it
// refuses.
TEST_F(PimProperties, NamesAMemberDoesNotHaveAndFailuresShowTheMembersMessages)
{
    std::unique_ptr<Object> c = station("names");
    ASSERT_TRUE(c);
    // One call: its member, its arguments, the expected answer, and the single prompt message
    // expected.
    struct Case {
        const char* member;
        QList<Value> args;
        QString answer;
        QString message; // empty: none
    };
    // Before any item is current: a name the member has fails and is trapped;
    // a name it does not have is told without looking at the item.
    const std::vector<Case> noItem = {
        {"GetContactProperty", {Value("FullName")}, "", "Get Contact prop No Contact is current. : FullName"},
        {"SetContactProperty", {Value("FullName"), Value("x")}, "0", "Unable to create contact: ZarnOutlook"},
        {"GetTaskProperty", {Value("Subject")}, "", "get task property No Task is current."},
        {"SetTaskProperty",
         {Value("Subject"), Value("x")},
         "0",
         "Unable to create Task: ZarnOutlook No Task is current."},
        {"GetNoteProperty", {Value("Body")}, "", ""},
        {"SetNoteProperty", {Value("Body"), Value("x")}, "0", ""},
        {"SetTaskProperty", {Value("DueDate"), Value("")}, "-1", ""},
        {"GetContactProperty", {Value("BusinessHomePage")}, "", "Unknown Property BusinessHomePage"},
        {"SetContactProperty", {Value("EntryID"), Value("x")}, "-1", "Unknown Property EntryID"},
        {"SetContactProperty", {Value("AllFaxNumbers"), Value("x")}, "-1", "Unknown Property AllFaxNumbers"},
        {"GetTaskProperty", {Value("Owner")}, "", "Unknown Task Property Owner"},
        {"SetTaskProperty", {Value("ReminderSet"), Value("True")}, "-1", "unknown property ReminderSet"},
        {"GetNoteProperty", {Value("body")}, "", "Unknown Property body"},
        {"SetNoteProperty", {Value("Subject"), Value("x")}, "0", "Unknown Property Subject"},
    };
    for (const Case& k : noItem) {
        SCOPED_TRACE(std::string(k.member) + " " + k.args[0].text().toStdString());
        // Cleared per case, so the count and text checked belong to this call alone.
        test::prompts().clear();
        EXPECT_EQ(c->call(k.member, k.args).text(), k.answer);
        if (k.message.isEmpty()) {
            EXPECT_TRUE(test::prompts().messages().empty());
        } else {
            ASSERT_EQ(test::prompts().messages().size(), 1u);
            EXPECT_EQ(test::prompts().messages()[0].text, k.message);
        }
    }

    // With items: the edge cases of the members.
    for (const char* kind : {"Contact", "Task", "Note"})
        ASSERT_EQ(c->call("CreateItem", {Value(kind)}).text(), "-1");
    c->call("SetContactProperty", {Value("HomeFaxNumber"), Value("02 9555 0000")});
    // Only the home fax is set, so the empty business and other slots still take part in the join:
    // "" + " " + home + " " + "" gives the leading and trailing spaces.
    EXPECT_EQ(c->call("GetContactProperty", {Value("AllFaxNumbers")}).text(), " 02 9555 0000 ");
    c->call("SetContactProperty", {Value("BusinesshomePage"), Value("https://a.example/")});
    // BusinesshomePage is stored on its own and does not fill WebPage.
    EXPECT_EQ(c->call("GetContactProperty", {Value("BusinesshomePage")}).text(), "https://a.example/");
    EXPECT_EQ(c->call("GetContactProperty", {Value("WebPage")}).text(), "");

    // The mailing address is one of the three: the business one until another is chosen.
    EXPECT_EQ(c->call("GetContactProperty", {Value("SelectedMailingAddress")}).text(), "0");
    // The write moves the selection from 0 to 2 and lands in BusinessAddressCity, so 2 is the
    // business address here.
    c->call("SetContactProperty", {Value("MailingAddressCity"), Value("Newcastle")});
    EXPECT_EQ(c->call("GetContactProperty", {Value("SelectedMailingAddress")}).text(), "2");
    EXPECT_EQ(c->call("GetContactProperty", {Value("BusinessAddressCity")}).text(), "Newcastle");
    // A whole address is split into its parts where it can be.
    const std::vector<Write> wholes = {{"7 Ferry Rd\rGlebe NSW 2037", "7 Ferry Rd|Glebe|NSW|2037|"},
                                       {"PO Box 1\rDX 9\rBendigo VIC 3550\rAustralia",
                                        "PO Box 1\rDX 9|Bendigo|VIC|3550|Australia"},
                                       {"Rural Route 2\rnear the mill", "Rural Route 2\rnear the mill||||"}};
    for (const Write& w : wholes) {
        SCOPED_TRACE(w.value.toStdString());
        const QString value = QString::fromUtf8(w.name);
        c->call("SetContactProperty", {Value("HomeAddress"), Value(value)});
        // The whole address reads back as written, whichever way it was split.
        EXPECT_EQ(c->call("GetContactProperty", {Value("HomeAddress")}).text(), value);
        QStringList parts;
        for (const char* n : {"HomeAddressStreet", "HomeAddressCity", "HomeAddressState", "HomeAddressPostalCode",
                              "HomeAddressCountry"})
            parts << c->call("GetContactProperty", {Value(n)}).text();
        EXPECT_EQ(parts.join('|'), w.value);
    }

    // An empty DueDate answers "-1" and leaves the earlier date in place; dates read back as
    // day/month/year.
    c->call("SetTaskProperty", {Value("DueDate"), Value("07/12/2026")});
    EXPECT_EQ(c->call("SetTaskProperty", {Value("DueDate"), Value("")}).text(), "-1");
    EXPECT_EQ(c->call("GetTaskProperty", {Value("DueDate")}).text(), "07/12/2026");
    // Status takes the exact word and stores its number; a word in the wrong case answers "-1" but
    // shows a message and changes nothing.
    EXPECT_EQ(c->call("SetTaskProperty", {Value("Status"), Value("Completed")}).text(), "-1");
    EXPECT_EQ(c->call("GetTaskProperty", {Value("Status")}).text(), "2");
    test::prompts().clear();
    EXPECT_EQ(c->call("SetTaskProperty", {Value("Status"), Value("completed")}).text(), "-1");
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_EQ(test::prompts().messages()[0].text, "unknown Status completed");
    EXPECT_EQ(c->call("GetTaskProperty", {Value("Status")}).text(), "2");
    test::prompts().clear();
    // A percentage over 100 fails with "0"; only the prefix of the message is fixed, so only that
    // is compared.
    EXPECT_EQ(c->call("SetTaskProperty", {Value("PercentComplete"), Value("150")}).text(), "0");
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_TRUE(test::prompts().messages()[0].text.startsWith("Unable to create Task: ZarnOutlook "));

    // A non-numeric width answers "0" without a prompt and leaves error number 13. The earlier
    // width of 240 stays.
    c->call("SetNoteProperty", {Value("Width"), Value("240")});
    test::prompts().clear();
    EXPECT_EQ(c->call("SetNoteProperty", {Value("Width"), Value("abc")}).text(), "0");
    EXPECT_TRUE(test::prompts().messages().empty());
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "13");
    EXPECT_EQ(c->call("GetNoteProperty", {Value("Width")}).text(), "240");
    EXPECT_EQ(c->call("SetNoteProperty", {Value("Height"), Value("180")}).text(), "-1");
}

// Writes a task once for each status and checks what another station reads, what the stored to-do
// holds, and what comes back after another program edits it.
TEST_F(PimProperties, TasksOfEveryStatusWithAReminderSurviveTheServerAndAnEditElsewhere)
{
    std::unique_ptr<Object> a = station("task-a");
    std::unique_ptr<Object> b = station("task-b");
    ASSERT_TRUE(a && b);
    const Value task("Task");
    // One status case: the word written, the number read back, the STATUS line stored, the
    // priority written and the PRIORITY line stored.
    struct StatusCase {
        const char* word;
        const char* number;
        const char* stored; // STATUS as other programs see it
        const char* priority;
        const char* storedPriority;
    };
    // Statuses 3 and 4 have no standard STATUS of their own, so they are stored as NEEDS-ACTION.
    // Priorities 0, 1 and 2 are stored as 9, 5 and 1.
    const StatusCase cases[] = {
        {"Not Started", "0", "STATUS:NEEDS-ACTION", "0", "PRIORITY:9"},
        {"In Progress", "1", "STATUS:IN-PROCESS", "1", "PRIORITY:5"},
        {"Completed", "2", "STATUS:COMPLETED", "2", "PRIORITY:1"},
        {"Waiting on someone else", "3", "STATUS:NEEDS-ACTION", "1", "PRIORITY:5"},
        {"Deferred", "4", "STATUS:NEEDS-ACTION", "0", "PRIORITY:9"},
    };
    for (const StatusCase& k : cases) {
        SCOPED_TRACE(k.word);
        // Each case creates a new task, so the five cases leave five separate items.
        ASSERT_EQ(a->call("CreateItem", {task}).text(), "-1");
        // As the task synchronisation sends a task.
        const std::vector<Write> writes = {
            {"Subject", QStringLiteral("SMITH01 : File the reply; serve by Friday")},
            {"Body", QStringLiteral("File the reply.\r\nServe by Friday, 4pm.")},
            {"DueDate", "December 11, 2026"},
            {"StartDate", "December 7, 2026"},
            {"Status", k.word},
            {"Priority", k.priority},
            {"PercentComplete", "40"},
            {"ReminderDate", "December 10, 2026 9:30AM"},
        };
        // Every write must answer "-1"; the name and the last error are printed on failure.
        for (const Write& w : writes)
            ASSERT_EQ(a->call("SetTaskProperty", {Value(w.name), Value(w.value)}).text(), "-1")
                << w.name << errorOf(a.get()).toStdString();
        ASSERT_EQ(a->call("SaveItem", {task}).text(), "-1") << errorOf(a.get()).toStdString();
        const QString id = a->call("GetTaskProperty", {Value("EntryID")}).text();

        ASSERT_EQ(b->call("GetItem", {task, Value(id)}).text(), "-1");
        // Dates written in words come back as day/month/year. A reminder date with a time splits
        // into ReminderDate and ReminderTime and sets Reminder to True.
        const std::vector<Write> reads = {
            {"Subject", QStringLiteral("SMITH01 : File the reply; serve by Friday")},
            {"Body", QStringLiteral("File the reply.\r\nServe by Friday, 4pm.")},
            {"DueDate", "11/12/2026"},
            {"StartDate", "07/12/2026"},
            {"Status", k.number},
            {"Priority", k.priority},
            {"PercentComplete", "40"},
            {"Reminder", "True"},
            {"ReminderDate", "10/12/2026"},
            {"ReminderTime", "09:30:00"},
            {"Folder", "Task"},
        };
        for (const Write& r : reads)
            EXPECT_EQ(b->call("GetTaskProperty", {Value(r.name)}).text(), r.value) << r.name;

        // Another program sees an ordinary to-do.
        const QByteArray todo = foreign.unfolded(id);
        // The due and start dates are stored as date-only values. For the alarm, only a prefix of
        // its absolute trigger is matched. The body keeps its line break as an escaped \n, with
        // the comma escaped.
        for (const QByteArray& line :
             {QByteArray("\r\nDUE;VALUE=DATE:20261211\r\n"), QByteArray("\r\nDTSTART;VALUE=DATE:20261207\r\n"),
              QByteArray(k.stored), QByteArray(k.storedPriority), QByteArray("PERCENT-COMPLETE:40"),
              QByteArray("SUMMARY:SMITH01 : File the reply\\; serve by Friday"), QByteArray("BEGIN:VALARM"),
              QByteArray("TRIGGER;VALUE=DATE-TIME:2026121"), QByteArray("\\nServe by Friday\\, 4pm.")})
            EXPECT_TRUE(todo.contains(line)) << line.constData() << "\n" << todo.constData();
        // A COMPLETED line is present only for status 2.
        EXPECT_EQ(todo.contains("\r\nCOMPLETED:"), std::string(k.number) == "2");
        // The extra X-ZARN-STATUS line appears only for the two statuses that share NEEDS-ACTION
        // with Not Started.
        EXPECT_EQ(todo.contains("X-ZARN-STATUS:"), std::string(k.number) == "3" || std::string(k.number) == "4");

        // The other program starts the task, moves it and drops its reminder.
        QList<QPair<QByteArray, QByteArray>> edits = {{"DUE;VALUE=DATE:20261211", "DUE;VALUE=DATE:20261218"}};
        edits.push_back({QByteArray(k.stored), "STATUS:IN-PROCESS"});
        const qsizetype alarm = todo.indexOf("BEGIN:VALARM");
        // The cut runs from BEGIN:VALARM through END:VALARM plus its CRLF, 12 bytes in all, and is
        // replaced with nothing, which removes the whole alarm.
        edits.push_back({todo.mid(alarm, todo.indexOf("END:VALARM\r\n") + 12 - alarm), ""});
        foreign.edit(id, edits);
        ASSERT_EQ(b->call("GetItem", {task, Value(id)}).text(), "-1");
        // IN-PROCESS reads as status 1. With the alarm gone, Reminder is False and ReminderDate
        // reads as the fixed value checked below.
        EXPECT_EQ(b->call("GetTaskProperty", {Value("Status")}).text(), "1");
        EXPECT_EQ(b->call("GetTaskProperty", {Value("DueDate")}).text(), "18/12/2026");
        EXPECT_EQ(b->call("GetTaskProperty", {Value("Reminder")}).text(), "False");
        EXPECT_EQ(b->call("GetTaskProperty", {Value("ReminderDate")}).text(), "01/01/4501");
        EXPECT_EQ(b->call("GetTaskProperty", {Value("Body")}).text(),
                  QStringLiteral("File the reply.\r\nServe by Friday, 4pm."));
    }
}

// Checks a note stored as a journal entry: its subject taken from its first line, categories split
// into names, and extra fields kept.
TEST_F(PimProperties, AMatterNoteIsAJournalEntryWhoseSubjectIsItsFirstLine)
{
    std::unique_ptr<Object> c = station("note");
    ASSERT_TRUE(c);
    const Value note("Note");
    // The first line, up to the first CR, becomes the subject; the rest holds a comma, an
    // ampersand and semicolons, which test escaping.
    const QString body = QStringLiteral("ZARN:SMITH01\rInstructing Solicitor/Direct Access = Jones & Co, Lawyers - "
                                        "Ph:02 9000 0000\r$/hr = 450.00, $/day = 3,600.00\rNotes: urgent; see brief");
    ASSERT_EQ(c->call("CreateItem", {note}).text(), "-1");
    EXPECT_EQ(c->call("SetNoteProperty", {Value("Body"), Value(body)}).text(), "-1");
    // A name holding a comma is escaped, as CATEGORIES escapes it.
    EXPECT_EQ(c->call("SetNoteProperty", {Value("Categories"), Value("Matters; Smith\\, Jones")}).text(), "-1");
    // Negative positions are accepted and stored in an X-ZARN line.
    EXPECT_EQ(c->call("SetNoteProperty", {Value("Left"), Value("-20")}).text(), "-1");
    EXPECT_EQ(c->call("SetNoteProperty", {Value("MessageClass"), Value("IPM.StickyNote.Matter")}).text(), "-1");
    // Saved is False until SaveItem has run, and True after the item is fetched again.
    EXPECT_EQ(c->call("GetNoteProperty", {Value("Saved")}).text(), "False");
    ASSERT_EQ(c->call("SaveItem", {note}).text(), "-1") << errorOf(c.get()).toStdString();
    const QString id = c->call("GetNoteProperty", {Value("EntryID")}).text();

    // Fetching the note back checks what the server holds, not only what is in memory.
    ASSERT_EQ(c->call("GetItem", {note, Value(id)}).text(), "-1");
    const std::vector<Write> reads = {
        {"Body", body},
        {"Subject", "ZARN:SMITH01"},
        {"Categories", "Matters, Smith\\, Jones"},
        {"Left", "-20"},
        {"MessageClass", "IPM.StickyNote.Matter"},
        {"Class", "44"},
        {"Folder", "Note"},
        {"Parent", "Note"},
        {"Saved", "True"},
        {"IsConflict", "False"},
    };
    for (const Write& r : reads)
        EXPECT_EQ(c->call("GetNoteProperty", {Value(r.name)}).text(), r.value) << r.name;
    // CreationTime is not fixed, so only its form is checked: day/month/year with an optional
    // time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$"))
                    .match(c->call("GetNoteProperty", {Value("CreationTime")}).text())
                    .hasMatch());

    const QByteArray journal = foreign.unfolded(id);
    // Each category goes on its own CATEGORIES line. The description keeps CR breaks as \n with
    // the break parameter. Commas and semicolons are escaped, but the ampersand is not.
    for (const char* line :
         {"BEGIN:VJOURNAL", "SUMMARY:ZARN:SMITH01\r\n", "DESCRIPTION;X-ZARN-BREAK=CR:ZARN:SMITH01\\n",
          "Jones & Co\\, Lawyers", "\\nNotes: urgent\\; see brief", "CATEGORIES:Matters\r\n",
          "CATEGORIES:Smith\\, Jones\r\n", "X-ZARN-LEFT:-20"})
        EXPECT_TRUE(journal.contains(line)) << line << "\n" << journal.constData();

    // Edited elsewhere: the text comes back with the breaks the program uses,
    // and a list of names in one line, one holding a comma, as names.
    foreign.edit(id,
                 {{"urgent\\; see brief", "settled"}, {"CATEGORIES:Matters\r\n", "CATEGORIES:Court,Bar\\, Table\r\n"}});
    ASSERT_EQ(c->call("GetItem", {note, Value(id)}).text(), "-1");
    // The body's breaks come back as CR.
    EXPECT_TRUE(c->call("GetNoteProperty", {Value("Body")}).text().endsWith("\rNotes: settled"));
    // The names from all CATEGORIES lines are joined in order. The bare comma separated names,
    // while the escaped comma stays inside "Bar\, Table".
    EXPECT_EQ(c->call("GetNoteProperty", {Value("Categories")}).text(), "Court, Bar\\, Table, Smith\\, Jones");
    // Written back by another change: every name keeps its comma on the server.
    EXPECT_EQ(c->call("SetNoteProperty", {Value("Left"), Value("5")}).text(), "-1");
    ASSERT_EQ(c->call("SaveItem", {note}).text(), "-1") << errorOf(c.get()).toStdString();
    const QByteArray saved = foreign.unfolded(id);
    // Every name is written back on its own line with its escaped comma. The first line is matched
    // without its line end.
    for (const char* line : {"CATEGORIES:Court", "CATEGORIES:Bar\\, Table\r\n", "CATEGORIES:Smith\\, Jones\r\n"})
        EXPECT_TRUE(saved.contains(line)) << line << "\n" << saved.constData();
}
