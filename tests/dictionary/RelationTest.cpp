#include "tests/dictionary/DictionaryFixture.h"

#include <functional>

#include <QHash>

#include <sqlite3.h>

#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Estimate.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/Rate.h"
#include "dictionary/tables/Receipt.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/WorkItems.h"
#include "tests/common/BusyWaits.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

class RelationTest : public DictionaryTest {
public:
    RelationTest()
    {
        // The window names stand in for the stored names, as the program's
        // error object gives them.
        services().FileErrorName = [](const QString& stored) {
            static const QHash<QString, QString> names = {
                {QStringLiteral("Documents"), QStringLiteral("Document Register")},
                {QStringLiteral("Tasks"), QStringLiteral("Tasks window")},
                {QStringLiteral("WorkItem"), QStringLiteral("Day Book")},
                {QStringLiteral("Matter"), QStringLiteral("Matter window")},
                {QStringLiteral("Firm"), QStringLiteral("Contacts window")},
                {QStringLiteral("Income"), QStringLiteral("Receive Money window")},
                {QStringLiteral("ReceiptAllocation"), QStringLiteral("Receive Money window")},
                {QStringLiteral("Appointment"), QStringLiteral("Diary")},
            };
            return names.value(stored, stored);
        };
    }

    Matter addMatter()
    {
        Matter m = ctx.file<Matter>().prime();
        EXPECT_TRUE(ctx.file<Matter>().insert(m));
        return m;
    }
    void addDocument(int32_t job)
    {
        Documents d = ctx.file<Documents>().prime();
        d.JobCode = job;
        EXPECT_TRUE(ctx.file<Documents>().insert(d));
    }
    void addMacro(int32_t job, const char* code)
    {
        Macro m = ctx.file<Macro>().prime();
        m.JobCode = job;
        m.MACROCODE = QString::fromUtf8(code);
        EXPECT_TRUE(ctx.file<Macro>().insert(m));
    }
    // The person is made first when the file lacks it.
    void addMatterContact(int32_t job, int32_t person)
    {
        if (!test::fetched(ctx.file<Contact>(), Contact::CodeKey, {person})) {
            Contact c = ctx.file<Contact>().prime();
            c.ContactCode = person;
            EXPECT_TRUE(ctx.file<Contact>().insert(c));
        }
        MatterContact mc = ctx.file<MatterContact>().prime();
        mc.JobCode = job;
        mc.PERSONCODE = person;
        EXPECT_TRUE(ctx.file<MatterContact>().insert(mc));
    }
    void addTask(int32_t job)
    {
        Tasks t = ctx.file<Tasks>().prime();
        t.JobCode = job;
        EXPECT_TRUE(ctx.file<Tasks>().insert(t));
    }
    void addWorkItem(int32_t job)
    {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = job;
        w.QuantityType = QStringLiteral("H");
        EXPECT_TRUE(ctx.file<WorkItems>().insert(w));
    }
    // A receipt's $500.00 kept as the matter's credit.
    void addCredit(int32_t job)
    {
        ReceiptAllocation a = ctx.file<ReceiptAllocation>().prime();
        a.ReceiptCode = 41;
        a.JobCode = job;
        a.Amount = Decimal(int64_t{50000}, 2);
        EXPECT_TRUE(ctx.file<ReceiptAllocation>().insert(a));
    }
    void addAppointment(int32_t job)
    {
        Appointment a = ctx.file<Appointment>().prime();
        a.JOBCODE = job;
        a.USERCODE = 1;
        a.APPOINTMENTDATE = 80000;
        EXPECT_TRUE(ctx.file<Appointment>().insert(a));
    }
    // Credits and appointments of the matter: nothing moves them.
    int64_t held(int32_t job)
    {
        return rows("ReceiptAllocation", job)
               + scalar(QStringLiteral("SELECT COUNT(*) FROM Appointment WHERE JOBCODE=%1").arg(job));
    }
    int64_t rows(const char* table, int32_t job)
    {
        return scalar(
            QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE JobCode=%2").arg(QString::fromUtf8(table)).arg(job));
    }
};

// A matter's rules run in their declared order: documents refuse before
// anything is removed, a task refuses after macros and contacts were
// cascaded, and the delete's own savepoint puts those back.
TEST_F(RelationTest, MatterDeleteRulesInOrderWithRollback)
{
    struct Case {
        const char* name;
        std::function<void(RelationTest&, int32_t)> children;
        const char* refusedBy; // window named in the message; null when the delete goes through
    };
    const Case cases[] = {
        {"documents come first",
         [](RelationTest& t, int32_t j) {
             t.addMacro(j, "M1");
             t.addMatterContact(j, 5);
             t.addDocument(j);
         },
         "Document Register"},
        {"task after cascades",
         [](RelationTest& t, int32_t j) {
             t.addMacro(j, "M1");
             t.addMacro(j, "M2");
             t.addMatterContact(j, 5);
             t.addTask(j);
         },
         "Tasks window"},
        {"work item after every cascade",
         [](RelationTest& t, int32_t j) {
             t.addMatterContact(j, 5);
             t.addWorkItem(j);
         },
         "Day Book"},
        {"a credit kept for it",
         [](RelationTest& t, int32_t j) {
             t.addMatterContact(j, 5);
             t.addCredit(j);
         },
         "Receive Money window"},
        {"an appointment naming it",
         [](RelationTest& t, int32_t j) {
             t.addMacro(j, "M1");
             t.addMatterContact(j, 5);
             t.addAppointment(j);
         },
         "Diary"},
        {"only cascaded children",
         [](RelationTest& t, int32_t j) {
             t.addMacro(j, "M1");
             t.addMatterContact(j, 5);
             t.addMatterContact(j, 6);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matter m = addMatter();
        const Matter other = addMatter();
        c.children(*this, m.JobCode);
        addMacro(other.JobCode, "KEEP");
        const int64_t macros = rows("Macro", m.JobCode);
        const int64_t contacts = rows("MatterContact", m.JobCode);
        const int64_t heldBefore = held(m.JobCode);

        const Status s = ctx.relate<Matter>().remove(m);
        if (c.refusedBy) {
            EXPECT_EQ(s.code, Status::Code::Restricted);
            EXPECT_EQ(s.title, QStringLiteral("Cannot delete record!"));
            EXPECT_EQ(s.message,
                      QStringLiteral("This record has other information that is dependant upon it in the %1.||It "
                                     "cannot be deleted until you delete the information from the %1 first.")
                          .arg(QString::fromUtf8(c.refusedBy)));
            EXPECT_EQ(rows("Matter", m.JobCode), 1);
            EXPECT_EQ(rows("Macro", m.JobCode), macros);
            EXPECT_EQ(rows("MatterContact", m.JobCode), contacts);
            EXPECT_EQ(held(m.JobCode), heldBefore);
        } else {
            EXPECT_TRUE(s) << s.message.toStdString();
            EXPECT_EQ(rows("Matter", m.JobCode), 0);
            EXPECT_EQ(rows("Macro", m.JobCode), 0);
            EXPECT_EQ(rows("MatterContact", m.JobCode), 0);
        }
        EXPECT_EQ(rows("Macro", other.JobCode), 1);
    }
}

// A row naming a matter (where 0 is "no matter") is written only while that
// matter exists: another station may delete it between a form's reading and
// its save. A row kept from before, naming a matter that is gone, can still
// be changed as long as it keeps the number.
TEST_F(RelationTest, ARowNamesOnlyAMatterThatExists)
{
    const Matter gone = addMatter();
    ASSERT_TRUE(ctx.relate<Matter>().remove(gone));
    const Matter kept = addMatter();

    // Inserts a row of the table naming `job`, then changes it (a note of its
    // own, or its matter to `moveTo`): the two statuses.
    using Write = std::function<std::pair<Status, Status>(ThreadContext&, int32_t job, int32_t moveTo)>;
    const auto writes = []<class T>(auto job, auto touch) -> Write {
        return [job, touch](ThreadContext& c, int32_t code, int32_t moveTo) {
            T r = c.file<T>().prime();
            r.*job = code;
            if constexpr (std::is_same_v<T, ReceiptAllocation>)
                r.ReceiptCode = int32_t(test::allRows(c.file<T>()).size()) + 1; // one allocation per receipt
            if constexpr (std::is_same_v<T, Receipt>)
                r.PaymentType = QStringLiteral("Cash");
            const Status inserted = c.file<T>().insert(r);
            if (!inserted)
                return std::pair{inserted, Status::ok()};
            touch(r);
            if (moveTo >= 0)
                r.*job = moveTo;
            return std::pair{inserted, c.file<T>().update(r)};
        };
    };
    struct Case {
        const TableDef& table;
        const char* column;
        Write write;
    };
    const Case cases[] = {
        {Appointment::table(), "JOBCODE",
         writes.operator()<Appointment>(&Appointment::JOBCODE,
                                        [](Appointment& a) { a.SUBJECT = QStringLiteral("moved"); })},
        {Documents::table(), "JobCode",
         writes.operator()<Documents>(&Documents::JobCode,
                                      [](Documents& d) { d.Description = QStringLiteral("filed"); })},
        {Tasks::table(), "JobCode",
         writes.operator()<Tasks>(&Tasks::JobCode, [](Tasks& t) { t.Description = QStringLiteral("chased"); })},
        {Rate::table(), "JobCode", writes.operator()<Rate>(&Rate::JobCode, [](Rate& r) { r.WORKTYPECODE = 3; })},
        {ReceiptAllocation::table(), "JobCode",
         writes.operator()<ReceiptAllocation>(&ReceiptAllocation::JobCode,
                                              [](ReceiptAllocation& a) { a.Amount = Decimal(int64_t{100}, 2); })},
        {Receipt::table(), "JobCode",
         writes.operator()<Receipt>(&Receipt::JobCode, [](Receipt& r) { r.Note = QStringLiteral("kept"); })},
        {Estimate::table(), "JobCode",
         writes.operator()<Estimate>(&Estimate::JobCode,
                                     [](Estimate& e) { e.Description = QStringLiteral("revised"); })},
    };
    const auto count = [this](const Case& c, int32_t job) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\"=%3")
                          .arg(c.table.stored(), QString::fromUtf8(c.column))
                          .arg(job));
    };
    const QString goneWords =
        QStringLiteral("The matter %1 has been deleted by another station. Nothing was saved.").arg(gone.JobCode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.label().toStdString());
        // No matter, and a matter that is there.
        for (const int32_t job : {0, kept.JobCode}) {
            const auto [inserted, changed] = c.write(ctx, job, -1);
            EXPECT_TRUE(inserted) << inserted.message.toStdString();
            EXPECT_TRUE(changed) << changed.message.toStdString();
        }
        // A deleted matter: refused by its number, nothing written.
        const auto [refused, unused] = c.write(ctx, gone.JobCode, -1);
        EXPECT_EQ(refused.code, Status::Code::NotFound);
        EXPECT_EQ(refused.message, goneWords);
        EXPECT_EQ(count(c, gone.JobCode), 0);
        // Moved onto it: refused; left on the matter it had.
        const auto [added, moved] = c.write(ctx, kept.JobCode, gone.JobCode);
        EXPECT_TRUE(added);
        EXPECT_EQ(moved.message, goneWords);
        EXPECT_EQ(count(c, gone.JobCode), 0);
        EXPECT_EQ(count(c, kept.JobCode), 2);
    }
    // A row an older program left naming a matter that is gone keeps working.
    Tasks old = ctx.file<Tasks>().prime();
    old.JobCode = kept.JobCode;
    ASSERT_TRUE(ctx.file<Tasks>().insert(old));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           QStringLiteral("UPDATE Tasks SET JobCode=%1 WHERE TaskCode=%2")
                               .arg(gone.JobCode)
                               .arg(old.TaskCode)
                               .toUtf8()
                               .constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    Tasks again = *test::fetched(ctx.file<Tasks>(), Tasks::TaskKey, {old.TaskCode});
    again.Description = QStringLiteral("still open");
    EXPECT_TRUE(ctx.file<Tasks>().update(again));
}

// A row naming a contact (a matter's firm, a matter's person, a person's
// firm, a receipt's or a credit's payer; 0 is "none") is written only while
// that contact exists, and a deleted contact's number is never given again:
// a form that read the contact before another station deleted it saves
// nothing under its number.
TEST_F(RelationTest, ARowNamesOnlyAContactThatExists)
{
    const auto addContact = [this] {
        Contact c = ctx.file<Contact>().prime();
        c.ContactType = 1;
        EXPECT_TRUE(ctx.file<Contact>().insert(c));
        return c;
    };
    const Contact kept = addContact();
    const Contact gone = addContact();
    ASSERT_TRUE(ctx.relate<Contact>().remove(gone));
    EXPECT_GT(addContact().ContactCode, gone.ContactCode) << "a deleted contact's number is not given again";

    // Inserts a row of the table naming contact `code`, then moves it to
    // `moveTo` (when >= 0): the two statuses.
    using Write = std::function<std::pair<Status, Status>(int32_t code, int32_t moveTo)>;
    const auto writes = [this]<class T>(int32_t T::*field, std::function<void(T&)> prime) -> Write {
        return [this, field, prime](int32_t code, int32_t moveTo) {
            T r = ctx.file<T>().prime();
            prime(r);
            r.*field = code;
            const Status inserted = ctx.file<T>().insert(r);
            if (!inserted || moveTo < 0)
                return std::pair{inserted, Status::ok()};
            r.*field = moveTo;
            return std::pair{inserted, ctx.file<T>().update(r)};
        };
    };
    struct Case {
        const char* table;
        const char* column;
        Write write;
    };
    const Case cases[] = {
        {"Matter", "FirmCode", writes.operator()<Matter>(&Matter::FirmCode, [](Matter&) {})},
        {"MatterContact", "PERSONCODE",
         writes.operator()<MatterContact>(&MatterContact::PERSONCODE,
                                          [this](MatterContact& c) { c.JobCode = addMatter().JobCode; })},
        {"Firm", "CompanyContactCode", writes.operator()<Contact>(&Contact::CompanyContactCode, [](Contact&) {})},
        {"Income", "FirmCode",
         writes.operator()<Income>(&Income::FirmCode, [](Income& i) { i.IncomeClass = QStringLiteral("Receipt"); })},
        {"ReceiptAllocation", "FirmCode",
         writes.operator()<ReceiptAllocation>(&ReceiptAllocation::FirmCode,
                                              [n = 0](ReceiptAllocation& a) mutable { a.InvoiceCode = ++n; })},
    };
    const auto count = [this](const Case& c, int32_t code) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\"=%3")
                          .arg(QString::fromUtf8(c.table), QString::fromUtf8(c.column))
                          .arg(code));
    };
    const QString goneWords =
        QStringLiteral("The contact %1 has been deleted by another station. Nothing was saved.").arg(gone.ContactCode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        for (const int32_t code : {0, kept.ContactCode}) {
            const auto [inserted, unused] = c.write(code, -1);
            EXPECT_TRUE(inserted) << inserted.message.toStdString();
        }
        const auto [refused, unused] = c.write(gone.ContactCode, -1);
        EXPECT_EQ(refused.code, Status::Code::NotFound);
        EXPECT_EQ(refused.message, goneWords);
        const auto [added, moved] = c.write(kept.ContactCode, gone.ContactCode);
        EXPECT_TRUE(added) << added.message.toStdString();
        EXPECT_EQ(moved.message, goneWords);
        EXPECT_EQ(count(c, gone.ContactCode), 0);
    }
}

// A contact or matter number that a stored row already names is carried
// over into a new row, whether or not its parent is there (rows an older
// program left): a row moved by a delete and an insert, a number copied from
// another table, a remainder split off a row that stops naming it. Only a
// number newly chosen is refused, and the refusal says that the file never
// had it; a number the transaction only carried is forgotten with it.
TEST_F(RelationTest, ANumberAStoredRowNamesIsCarriedOverIntoANewRow)
{
    const auto older = [this](const QString& sql) {
        ASSERT_EQ(ctx.connection(nullptr)->exec(sql.toUtf8()), SQLITE_OK) << sql.toStdString();
    };
    const int32_t job = addMatter().JobCode;
    addMatterContact(job, 5);
    older(QStringLiteral("UPDATE MatterContact SET PERSONCODE=99999 WHERE JobCode=%1").arg(job));
    const int32_t firmless = addMatter().JobCode;
    older(QStringLiteral("UPDATE Matter SET FirmCode=99998 WHERE JobCode=%1").arg(firmless));
    const auto credit = [this, &older](int32_t receipt, const char* column, int32_t code) {
        ReceiptAllocation a = ctx.file<ReceiptAllocation>().prime();
        a.ReceiptCode = receipt;
        a.Amount = Decimal(int64_t{50000}, 2);
        EXPECT_TRUE(ctx.file<ReceiptAllocation>().insert(a));
        older(QStringLiteral("UPDATE ReceiptAllocation SET \"%1\"=%2 WHERE AllocationCode=%3")
                  .arg(QString::fromUtf8(column))
                  .arg(code)
                  .arg(a.AllocationCode));
        return *test::fetched(ctx.file<ReceiptAllocation>(), ReceiptAllocation::ReceiptAllocationKey,
                              {a.ReceiptCode, a.AllocationCode});
    };
    const ReceiptAllocation firmCredit = credit(41, "FirmCode", 99997);
    const ReceiptAllocation matterCredit = credit(42, "JobCode", 88888);
    addTask(job);
    older(QStringLiteral("UPDATE Tasks SET JobCode=88887"));

    // Splits `held` into 100.00 paid to invoice `invoice` and the rest kept
    // under the number it named.
    const auto splitOff = [this](ReceiptAllocation held, int32_t invoice) -> Status {
        ReceiptAllocation rest = held;
        held.InvoiceCode = invoice;
        held.JobCode = held.FirmCode = 0;
        held.Amount = Decimal(int64_t{10000}, 2);
        if (Status s = ctx.file<ReceiptAllocation>().update(held); !s)
            return s;
        rest.zRow = {};
        rest.AllocationCode = 0;
        rest.Amount = Decimal(int64_t{40000}, 2);
        return ctx.file<ReceiptAllocation>().insert(rest);
    };
    struct Case {
        const char* what;
        std::function<Status()> write;
    };
    const Case cases[] = {
        {"a correspondent moved",
         [&] {
             MatterContact row =
                 *test::fetched(ctx.file<MatterContact>(), MatterContact::PersonMatterKey, {99999, job, 0});
             if (Status s = ctx.file<MatterContact>().remove(row); !s)
                 return s;
             row.zRow = {};
             row.Order += 1;
             return ctx.file<MatterContact>().insert(row);
         }},
        {"a matter's firm copied into income",
         [&] {
             Income in = ctx.file<Income>().prime();
             in.IncomeClass = QStringLiteral("Write Off");
             in.FirmCode = test::fetched(ctx.file<Matter>(), Matter::CodeKey, {firmless})->FirmCode;
             return ctx.file<Income>().insert(in);
         }},
        {"a firm's credit split", [&] { return splitOff(firmCredit, 1); }},
        {"a matter's credit split", [&] { return splitOff(matterCredit, 2); }},
        {"a task's matter copied into a new task",
         [&] {
             Tasks t = ctx.file<Tasks>().prime();
             t.JobCode = 88887;
             return ctx.file<Tasks>().insert(t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTransaction tx(ctx);
        const Status s = c.write();
        EXPECT_TRUE(isOk(s));
        EXPECT_TRUE(isOk(tx.commit()));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Order\" FROM MatterContact WHERE PERSONCODE=99999")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Income WHERE FirmCode=99998")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Amount) FROM ReceiptAllocation WHERE FirmCode=99997")), 40000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Amount) FROM ReceiptAllocation WHERE JobCode=88888")), 40000);

    // Newly chosen: a number no row names, which no station deleted.
    const auto newTask = [this](int32_t jobCode) {
        Tasks t = ctx.file<Tasks>().prime();
        t.JobCode = jobCode;
        return ctx.file<Tasks>().insert(t);
    };
    const QString missing = QStringLiteral(
        "The matter %1 is not in the data file, and no station deleted it: choose a matter from the list, or add the "
        "matter again and choose it. Nothing was saved.");
    Status refused = newTask(77777);
    EXPECT_EQ(refused.code, Status::Code::NotFound);
    EXPECT_EQ(refused.message, missing.arg(77777));
    Income payer = ctx.file<Income>().prime();
    payer.IncomeClass = QStringLiteral("Receipt");
    payer.FirmCode = 77776;
    EXPECT_TRUE(ctx.file<Income>().insert(payer).message.startsWith(
        QStringLiteral("The contact 77776 is not in the data file, and no station deleted it")));

    // Its last rows deleted, a number is carried no more once the
    // transaction that deleted them has ended.
    {
        WriteTransaction tx(ctx);
        for (const Tasks& t : test::rowsOf(ctx.file<Tasks>(), Tasks::MatterDateKey, {88887}))
            ASSERT_TRUE(isOk(ctx.file<Tasks>().remove(t)));
        ASSERT_TRUE(isOk(newTask(88887)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    {
        WriteTransaction tx(ctx);
        for (const Tasks& t : test::rowsOf(ctx.file<Tasks>(), Tasks::MatterDateKey, {88887}))
            ASSERT_TRUE(isOk(ctx.file<Tasks>().remove(t)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    refused = newTask(88887);
    EXPECT_EQ(refused.message, missing.arg(88887));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE JobCode IN (77777, 88887)")), 0);

    // A credit does not keep its firm from being deleted, so a firm it still
    // names that a station deleted is not carried into a new row.
    Contact firm = ctx.file<Contact>().prime();
    firm.ContactType = 1;
    ASSERT_TRUE(isOk(ctx.file<Contact>().insert(firm)));
    ReceiptAllocation held = ctx.file<ReceiptAllocation>().prime();
    held.ReceiptCode = 43;
    held.FirmCode = firm.ContactCode;
    ASSERT_TRUE(isOk(ctx.file<ReceiptAllocation>().insert(held)));
    ASSERT_TRUE(isOk(ctx.relate<Contact>().remove(firm)));
    payer.zRow = {};
    payer.IncomeCode = 0;
    payer.FirmCode = firm.ContactCode;
    EXPECT_EQ(ctx.file<Income>().insert(payer).message,
              QStringLiteral("The contact %1 has been deleted by another station. Nothing was saved.")
                  .arg(firm.ContactCode));
}

// A write naming a matter or contact that is not in the file says only what
// the file can tell: a station's delete as a delete, wherever the number
// stood and whichever connection deleted it; a number no station deleted as
// such; and, in a file an older program wrote, neither for a number it may
// have deleted before the file began keeping its deletes.
TEST_F(RelationTest, ARefusalSaysOnlyWhatTheFileCanTellOfAMissingNumber)
{
    const auto refusal = [](const char* noun, int32_t number, const char* cause) {
        return QStringLiteral("The %1 %2 %3").arg(QString::fromLatin1(noun)).arg(number).arg(QString::fromLatin1(cause));
    };
    const char* deleted = "has been deleted by another station. Nothing was saved.";
    const char* neverDeleted = "is not in the data file, and no station deleted it: choose a contact from the list, "
                               "or add the contact again and choose it. Nothing was saved.";
    const char* notKnown = "is not in the data file: choose a contact from the list, or add the contact again and "
                           "choose it. Nothing was saved.";
    // A new person of the firm `code`, in the file of `c`: its refusal.
    const auto personOf = [](ThreadContext& c, int32_t code) {
        Contact p = c.file<Contact>().prime();
        p.CompanyContactCode = code;
        return c.file<Contact>().insert(p);
    };
    const auto addFirm = [](ThreadContext& c, int32_t code) {
        Contact f = c.file<Contact>().prime();
        f.ContactType = 1;
        f.ContactCode = code;
        EXPECT_TRUE(isOk(c.file<Contact>().insert(f)));
        return f;
    };

    // Deleted by another station below the highest number there is.
    const Matter gone = addMatter();
    addMatter();
    const Contact goneFirm = addFirm(ctx, 0);
    addFirm(ctx, 0);
    {
        ThreadContext other(file.path());
        ASSERT_TRUE(
            isOk(other.relate<Matter>().remove(*test::fetched(other.file<Matter>(), Matter::CodeKey, {gone.JobCode}))));
        ASSERT_TRUE(isOk(other.relate<Contact>().remove(
            *test::fetched(other.file<Contact>(), Contact::CodeKey, {goneFirm.ContactCode}))));
    }
    Tasks task = ctx.file<Tasks>().prime();
    task.JobCode = gone.JobCode;
    const Status onMatter = ctx.file<Tasks>().insert(task);
    EXPECT_EQ(onMatter.title, QStringLiteral("Matter Not Found"));
    EXPECT_EQ(onMatter.message, refusal("matter", gone.JobCode, deleted));
    EXPECT_EQ(personOf(ctx, goneFirm.ContactCode).message, refusal("contact", goneFirm.ContactCode, deleted));
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT (SELECT COUNT(*) FROM Tasks) + (SELECT COUNT(*) FROM Firm WHERE CompanyContactCode<>0)")),
              0);

    // A file an older version wrote: firms 500 and 502, and 510 the highest
    // number it deleted, with no record of which numbers it deleted.
    const QString older = file.folder() + QStringLiteral("Older.zrn");
    ASSERT_TRUE(isOk(schema::createDataFile(older)));
    {
        ThreadContext before(older);
        addFirm(before, 500);
        addFirm(before, 502);
        for (const char* sql : {"DROP TABLE IF EXISTS zNumbersDeleted", "DELETE FROM zRowIdsUsed",
                                "INSERT INTO zRowIdsUsed(Name, Highest) VALUES('Firm.ContactCode', 510)"})
            ASSERT_EQ(before.connection(nullptr)->exec(sql), SQLITE_OK) << sql;
    }
    // Opened now, another station deletes the highest firm there is.
    ThreadContext now(older);
    {
        ThreadContext other(older);
        ASSERT_TRUE(
            isOk(other.relate<Contact>().remove(*test::fetched(other.file<Contact>(), Contact::CodeKey, {502}))));
    }
    const struct {
        int32_t code;
        const char* cause;
    } cases[] = {
        {502, deleted}, {501, notKnown}, {505, notKnown}, {510, notKnown}, {511, neverDeleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(personOf(now, c.code).message, refusal("contact", c.code, c.cause));
    }
    EXPECT_EQ(test::counted(now.file<Contact>()), 1);
    // New numbers still go above every number given.
    EXPECT_EQ(addFirm(now, 0).ContactCode, 511);
}

// In a file of this version, matters and a firm deleted as an older version
// deletes them: the rows gone, and only the highest number deleted kept with
// the row ids used, none in the record of numbers deleted. A write naming
// one is refused in words that do not deny the delete; only a number above
// every number given is told as one no station deleted.
TEST_F(RelationTest, ANumberAnOlderVersionDeletedIsNotToldAsNeverDeleted)
{
    std::vector<int32_t> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(addMatter().JobCode);
    std::vector<int32_t> firms;
    for (int i = 0; i < 2; ++i) {
        Contact f = ctx.file<Contact>().prime();
        f.ContactType = 1;
        ASSERT_TRUE(isOk(ctx.file<Contact>().insert(f)));
        firms.push_back(f.ContactCode);
    }
    for (const QString& sql :
         {QStringLiteral("DELETE FROM Matter WHERE JobCode IN (%1, %2)").arg(jobs[2]).arg(jobs[3]),
          QStringLiteral("INSERT INTO zRowIdsUsed(Name, Highest) VALUES('Matter.JobCode', %1) ON CONFLICT(Name) DO "
                         "UPDATE SET Highest=max(Highest, excluded.Highest)")
              .arg(jobs[3]),
          QStringLiteral("DELETE FROM Firm WHERE ContactCode=%1").arg(firms[0])})
        ASSERT_EQ(ctx.connection(nullptr)->exec(sql.toUtf8()), SQLITE_OK) << sql.toStdString();
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zNumbersDeleted")), 0);

    const QString notKnown = QStringLiteral("The %1 %2 is not in the data file: choose a %1 from the list, or add the "
                                            "%1 again and choose it. Nothing was saved.");
    const QString neverDeleted = QStringLiteral("The %1 %2 is not in the data file, and no station deleted it: choose "
                                                "a %1 from the list, or add the %1 again and choose it. Nothing was "
                                                "saved.");
    const auto onMatter = [this](int32_t job) {
        Tasks t = ctx.file<Tasks>().prime();
        t.JobCode = job;
        return ctx.file<Tasks>().insert(t).message.toStdString();
    };
    const auto personOf = [this](int32_t firm) {
        Contact p = ctx.file<Contact>().prime();
        p.CompanyContactCode = firm;
        return ctx.file<Contact>().insert(p).message.toStdString();
    };
    const auto payer = [this](int32_t firm) {
        Income i = ctx.file<Income>().prime();
        i.IncomeClass = QStringLiteral("Receipt");
        i.FirmCode = firm;
        return ctx.file<Income>().insert(i).message.toStdString();
    };
    for (int32_t job : {jobs[2], jobs[3]}) {
        SCOPED_TRACE(job);
        EXPECT_EQ(onMatter(job), notKnown.arg(QStringLiteral("matter")).arg(job).toStdString());
    }
    EXPECT_EQ(onMatter(jobs[3] + 1), neverDeleted.arg(QStringLiteral("matter")).arg(jobs[3] + 1).toStdString());
    EXPECT_EQ(personOf(firms[0]), notKnown.arg(QStringLiteral("contact")).arg(firms[0]).toStdString());
    EXPECT_EQ(payer(firms[0]), notKnown.arg(QStringLiteral("contact")).arg(firms[0]).toStdString());
    EXPECT_EQ(payer(firms[1] + 1), neverDeleted.arg(QStringLiteral("contact")).arg(firms[1] + 1).toStdString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Tasks) + (SELECT COUNT(*) FROM Income)")), 0);
}

// A file an older version wrote opens at once while another station writes
// it: no connection waits to make its record of numbers deleted. Each makes
// the record at its next write, which holds the write lock anyway, so the
// deletes made from then on are kept; a write rolled back takes the record
// back and leaves it to the next. With the file's log and with the rollback
// journal of a file shared by stations on several computers.
TEST_F(RelationTest, AnOlderFileOpensWhileAnotherStationWritesItAndKeepsItsDeletesOnceItCan)
{
    const auto remove = [](ThreadContext& c, int32_t code) {
        return c.relate<Contact>().remove(*test::fetched(c.file<Contact>(), Contact::CodeKey, {code}));
    };
    const auto refusalFor = [](ThreadContext& c, int32_t code) {
        Contact p = c.file<Contact>().prime();
        p.CompanyContactCode = code;
        return c.file<Contact>().insert(p).message;
    };
    const auto hasRecord = [](ThreadContext& c) {
        Stmt st = c.connection(nullptr)->prepare(
            "SELECT count(*) FROM sqlite_schema WHERE name='zNumbersDeleted' COLLATE NOCASE");
        return st && sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == 1;
    };
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "rollback journal" : "log");
        const QString older = file.folder() + (shared ? QStringLiteral("Shared.zrn") : QStringLiteral("Older.zrn"));
        ASSERT_TRUE(isOk(schema::createDataFile(older)));
        {
            ThreadContext before(older);
            for (int32_t code : {600, 601, 602, 603}) {
                Contact f = before.file<Contact>().prime();
                f.ContactType = 1;
                f.ContactCode = code;
                ASSERT_TRUE(isOk(before.file<Contact>().insert(f)));
            }
            ASSERT_EQ(before.connection(nullptr)->exec("DROP TABLE zNumbersDeleted"), SQLITE_OK);
        }
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open_v2(older.toUtf8().constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        if (shared) {
            ASSERT_EQ(sqlite3_exec(writer, "PRAGMA user_version=1; PRAGMA journal_mode=DELETE", nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK);
        }
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE Firm SET zRowVersion=zRowVersion+1", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        std::optional<ThreadContext> first, second;
        {
            const BusyWaits waits;
            first.emplace(older);
            second.emplace(older);
            Status opened;
            ASSERT_NE(first->connection(nullptr, &opened), nullptr) << opened.message.toStdString();
            ASSERT_NE(second->connection(nullptr, &opened), nullptr) << opened.message.toStdString();
            EXPECT_EQ(waits.count(), 0);
            EXPECT_FALSE(hasRecord(*first));
        }
        // The other station's write goes on while both are open, and ends.
        ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(writer);

        {
            WriteTransaction tx(*second);
            ASSERT_TRUE(isOk(remove(*second, 601)));
        }
        EXPECT_FALSE(hasRecord(*second));
        ASSERT_TRUE(isOk(remove(*second, 602)));
        ASSERT_TRUE(isOk(remove(*first, 600)));
        ThreadContext third(older);
        for (int32_t code : {600, 602})
            EXPECT_EQ(refusalFor(third, code),
                      QStringLiteral("The contact %1 has been deleted by another station. Nothing was saved.")
                          .arg(code));
        EXPECT_EQ(test::counted(third.file<Contact>()), 2);
    }
}

// Inside the caller's transaction the refusal is the caller's to act on: the
// cascaded rows are back at once and the caller's own writes stay.
TEST_F(RelationTest, ARefusedDeleteInsideATransactionLeavesTheCallerDeciding)
{
    const Matter m = addMatter();
    addMatterContact(m.JobCode, 5);
    addTask(m.JobCode);
    WriteTransaction tx(ctx);
    Matter keep = ctx.file<Matter>().prime();
    ASSERT_TRUE(ctx.file<Matter>().insert(keep));
    EXPECT_EQ(ctx.relate<Matter>().remove(m).code, Status::Code::Restricted);
    EXPECT_EQ(test::counted(ctx.file<MatterContact>()), 1);
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(test::counted(ctx.file<Matter>()), 2);
}

// Both declarations of "Firm" carry the table's restricts: a payee with
// income is kept whichever of them deletes it.
TEST_F(RelationTest, FirmRestrictsApplyThroughEitherDeclaration)
{
    Contact payee = ctx.file<Contact>().prime();
    payee.ContactType = 3;
    ASSERT_TRUE(ctx.file<Contact>().insert(payee));
    Income in = ctx.file<Income>().prime();
    in.FirmCode = payee.ContactCode;
    in.IncomeClass = QStringLiteral("Receipt");
    const Status added = ctx.file<Income>().insert(in);
    ASSERT_TRUE(added) << added.message.toStdString();

    Person asPerson = *test::fetched(ctx.file<Person>(), Person::CodeKey, {payee.ContactCode});
    Status s = ctx.relate<Person>().remove(asPerson);
    EXPECT_EQ(s.code, Status::Code::Restricted);
    EXPECT_TRUE(s.message.contains(QStringLiteral("Receive Money window")));
    s = ctx.relate<Contact>().remove(payee);
    EXPECT_EQ(s.code, Status::Code::Restricted);
    EXPECT_EQ(test::counted(ctx.file<Contact>()), 1);
}

// A firm with people is refused by the relation rule through either
// relation manager, and by Person's own guard when deleted without the rules;
// whatever the people's names sort as.
TEST_F(RelationTest, AFirmWithPeopleStays)
{
    Contact firm = ctx.file<Contact>().prime();
    firm.ContactType = 1;
    firm.ContactName = QStringLiteral("Mills & Co");
    ASSERT_TRUE(ctx.file<Contact>().insert(firm));
    for (const char* name : {"Aaron", "Zed"}) {
        Contact p = ctx.file<Contact>().prime();
        p.ContactName = QString::fromUtf8(name);
        p.CompanyContactCode = firm.ContactCode;
        ASSERT_TRUE(ctx.file<Contact>().insert(p));
    }
    EXPECT_EQ(ctx.relate<Contact>().remove(firm).title, QStringLiteral("Cannot delete record!"));
    const Person asPerson = *test::fetched(ctx.file<Person>(), Person::CodeKey, {firm.ContactCode});
    EXPECT_EQ(ctx.relate<Person>().remove(asPerson).title, QStringLiteral("Cannot delete record!"));
    const Status guard = ctx.file<Person>().remove(asPerson);
    EXPECT_EQ(guard.code, Status::Code::Restricted);
    EXPECT_EQ(guard.title, QStringLiteral("Delete Company"));
    EXPECT_EQ(guard.message, QStringLiteral("You cannont delete a company that has people attached to it"));
    EXPECT_EQ(test::counted(ctx.file<Contact>()), 3);

    // Other kinds of contact are deleted without the look-up.
    for (uint8_t type : {0, 2, 3}) {
        Person p = ctx.file<Person>().prime();
        p.ContactType = type;
        ASSERT_TRUE(ctx.file<Person>().insert(p));
        EXPECT_TRUE(ctx.file<Person>().remove(p)) << int(type);
    }
}

// A changed link that children still use is refused and put back; a
// cascading one carries the children along, through their own rules.
TEST_F(RelationTest, KeyChangesRestrictOrCascade)
{
    Contact firm = ctx.file<Contact>().prime();
    ASSERT_TRUE(ctx.file<Contact>().insert(firm));
    Matter m = ctx.file<Matter>().prime();
    m.FirmCode = firm.ContactCode;
    ASSERT_TRUE(ctx.file<Matter>().insert(m));

    Contact renumbered = firm;
    renumbered.ContactCode = 99;
    renumbered.Salutation = QStringLiteral("changed too");
    Status s = ctx.relate<Contact>().update(renumbered);
    EXPECT_EQ(s.code, Status::Code::Restricted);
    EXPECT_EQ(s.title, QStringLiteral("Referential Integrity Update Error"));
    EXPECT_EQ(s.message,
              QStringLiteral("This record is referenced from the file Matter window. Linking field(s) have been "
                             "restricted from change and have been reset to original values."));
    EXPECT_EQ(renumbered.ContactCode, firm.ContactCode) << "the linking field is set back";
    EXPECT_EQ(renumbered.Salutation, QStringLiteral("changed too"));
    EXPECT_EQ(test::fetched(ctx.file<Contact>(), Contact::CodeKey, {firm.ContactCode})->zRow, firm.zRow)
        << "nothing written";

    Users u = ctx.file<Users>().prime();
    u.UserName = QStringLiteral("clerk");
    ASSERT_TRUE(ctx.file<Users>().insert(u));
    for (int i = 0; i < 2; ++i) {
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = u.USERCODE;
        a.APPOINTMENTDATE = 80000 + i;
        ASSERT_TRUE(ctx.file<Appointment>().insert(a));
    }
    u.USERCODE = 7;
    ASSERT_TRUE(ctx.relate<Users>().update(u));
    EXPECT_EQ(test::counted(ctx.file<Appointment>(), Filter::eq(QStringLiteral("USERCODE"), 7)), 2);

    // Deleting the user takes the appointments and, through them, their exceptions.
    const Appointment first = *test::fetched(ctx.file<Appointment>(), Appointment::UserDateTimeKey, {7});
    AptmntExc x = ctx.file<AptmntExc>().prime();
    x.APPOINTMENTID = first.AppointmentId;
    x.ExceptionDate = 80007;
    ASSERT_TRUE(ctx.file<AptmntExc>().insert(x));
    ASSERT_TRUE(ctx.relate<Users>().remove(u));
    EXPECT_EQ(test::counted(ctx.file<Appointment>()), 0);
    EXPECT_EQ(test::counted(ctx.file<AptmntExc>()), 0);
}

} // namespace
} // namespace zarn::test
