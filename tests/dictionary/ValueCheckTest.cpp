/*
 * Checks that records holding a value outside their allowed list, range or parent table are
 * refused with an exact title and message, and that a refused write stores nothing. Each case
 * starts from the table's primed record, changes only the fields under test through a setter, and
 * inserts it with insertWith. Passing cases sit beside the refused ones to show where each bound
 * lies. A last test shows an update is checked the same way, and the stored record keeps its old
 * values until the bad value is corrected.
 */
#include "tests/dictionary/DictionaryFixture.h"

#include <functional>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/System.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

using ValueCheckTest = DictionaryTest;

// Priming first means every field the setter leaves alone keeps the table's default, so a refusal
// can only come from the fields the case changes; the Status from insert is returned as is, with
// its code, title and message.
template <class T>
Status insertWith(ThreadContext& ctx, const std::function<void(T&)>& set)
{
    T r = ctx.file<T>().prime();
    set(r);
    return ctx.file<T>().insert(r);
}

TEST_F(ValueCheckTest, ValuesOutsideTheirListOrTableAreRefusedWithTheExactMessage)
{
    // This matter gives the invoice cases a JobCode found in the Matter table, so their parent
    // check passes and only the total can be at fault.
    Matter existing = ctx.file<Matter>().prime();
    ASSERT_TRUE(ctx.file<Matter>().insert(existing));

    struct Case {
        const char* name;
        std::function<Status(ThreadContext&)> write;
        const char* title; // null: the write passes
        // Compared with endsWith, so only the tail of the real message must match.
        const char* message;
    };
    const char* billing =
        "The value of Mat:BillingMethod must be in the list : 'Time Costed','Fixed','Pro Bono','Speculative'.";
    // Unlike billing, this text leaves out the field prefix, because the prefix differs with the
    // declaration that checks it (see the next test).
    const char* contactType = "must be in the list : 'Person','Firm','Party','Payee/Payor'.";
    const Case cases[] = {
        {"blank billing method",
         [](ThreadContext& c) { return insertWith<Matter>(c, [](Matter& m) { m.BillingMethod.clear(); }); },
         "Value Error", billing},
        {"billing method in small letters",
         [](ThreadContext& c) {
             // Lower-case "t" is refused while upper-case "F" passes further down, so the list
             // check compares case exactly.
             return insertWith<Matter>(c, [](Matter& m) { m.BillingMethod = QStringLiteral("t"); });
         },
         "Value Error", billing},
        {"first failure in record order",
         [](ThreadContext& c) {
             // Both fields are bad, yet the billing message is expected: checks stop at the first
             // failure, and BillingMethod is met before GSTType.
             return insertWith<Matter>(c, [](Matter& m) {
                 m.GSTType = 7;
                 m.BillingMethod = QStringLiteral("X");
             });
         },
         "Value Error", billing},
        {"matter GST type 3", [](ThreadContext& c) { return insertWith<Matter>(c, [](Matter& m) { m.GSTType = 3; }); },
         "Value Error", "The value of Mat:GSTType must be in the list : 'GST Exclusive','GST Inclusive','GST Free'."},
        {"fixed billing",
         [](ThreadContext& c) {
             return insertWith<Matter>(c, [](Matter& m) { m.BillingMethod = QStringLiteral("F"); });
         },
         nullptr, nullptr},
        {"system GST type 3", [](ThreadContext& c) { return insertWith<System>(c, [](System& s) { s.GSTType = 3; }); },
         "Value Error", "The value of SYS:GSTType must be in the list : 'GST Exclusive','GST Inclusive','GST Free'."},
        {"accounting type in small letters",
         [](ThreadContext& c) {
             // "cash" is refused though 'Cash' is in the list, so case counts here too.
             return insertWith<System>(c, [](System& s) { s.AccountingType = QStringLiteral("cash"); });
         },
         "Value Error", "The value of SYS:AccountingType must be in the list : 'Accrual','Cash'."},
        {"trailing blanks do not count",
         [](ThreadContext& c) {
             return insertWith<System>(c, [](System& s) {
                 s.BARRISTERSNAME = QStringLiteral("A");
                 // Two trailing blanks still pass, so trailing blanks are dropped before the value
                 // is compared with the list.
                 s.DefaultIncomeType = QStringLiteral("Credit Card  ");
                 s.DefaultExpenseType = QStringLiteral("Other");
             });
         },
         nullptr, nullptr},
        {"contact type 4 through Contact",
         [](ThreadContext& c) { return insertWith<Contact>(c, [](Contact& r) { r.ContactType = 4; }); }, "Value Error",
         contactType},
        {"contact type 4 through Person",
         [](ThreadContext& c) { return insertWith<Person>(c, [](Person& r) { r.ContactType = 4; }); }, "Value Error",
         contactType},
        {"contact type 4 through Solicitor",
         [](ThreadContext& c) { return insertWith<Solicitor>(c, [](Solicitor& r) { r.ContactType = 4; }); },
         "Value Error", contactType},
        {"matter contact of a missing matter",
         [](ThreadContext& c) {
             // No matter has JobCode 77, so the parent check refuses it with its own title, "Field
             // contents error", while the code is still Invalid.
             return insertWith<MatterContact>(c, [](MatterContact& r) {
                 r.JobCode = 77;
                 r.PERSONCODE = 1;
             });
         },
         "Field contents error", "The value of MTC:JobCode must be found in the Matter file."},
        {"negative invoice total",
         [&](ThreadContext& c) {
             return insertWith<Invoice>(c, [&](Invoice& r) {
                 r.JobCode = existing.JobCode;
                 // Decimal(-1, 2) is -0.01. It is refused, yet the primed total of 0.00 below
                 // passes, so 0 itself lies inside the range.
                 r.InvoiceTotal = Decimal(-1, 2);
             });
         },
         "Range Error", "The value of INV:InvoiceTotal must be higher than 0."},
        {"invoice total of 0.00",
         [&](ThreadContext& c) { return insertWith<Invoice>(c, [&](Invoice& r) { r.JobCode = existing.JobCode; }); },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One sum over the five tables the cases write to, so a single before/after comparison
        // catches a row left behind by any case.
        const int64_t before =
            scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Matter)+(SELECT COUNT(*) FROM System)"
                                  "+(SELECT COUNT(*) FROM Firm)+(SELECT COUNT(*) FROM MatterContact)"
                                  "+(SELECT COUNT(*) FROM Invoice)"));
        const Status s = c.write(ctx);
        const int64_t after = scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Matter)+(SELECT COUNT(*) FROM System)"
                                                    "+(SELECT COUNT(*) FROM Firm)+(SELECT COUNT(*) FROM MatterContact)"
                                                    "+(SELECT COUNT(*) FROM Invoice)"));
        // A passing case must add exactly one row across those tables.
        if (!c.title) {
            EXPECT_TRUE(s) << s.message.toStdString();
            EXPECT_EQ(after, before + 1);
            continue;
        }
        EXPECT_EQ(s.code, Status::Code::Invalid);
        EXPECT_EQ(s.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(s.message.endsWith(QString::fromUtf8(c.message))) << s.message.toStdString();
        // The refusal happens before anything reaches the table, so the sum is unchanged.
        EXPECT_EQ(after, before) << "nothing of the refused record is written";
    }
}

TEST_F(ValueCheckTest, TheFieldNameFollowsTheDeclarationThatChecks)
{
    // The same ContactType value goes through three declarations. Contact and Solicitor report
    // CON, but Person reports PER, so the prefix names the declaration whose own check refused the
    // write.
    const Status viaContact = insertWith<Contact>(ctx, [](Contact& r) { r.ContactType = 4; });
    const Status viaPerson = insertWith<Person>(ctx, [](Person& r) { r.ContactType = 4; });
    const Status viaSolicitor = insertWith<Solicitor>(ctx, [](Solicitor& r) { r.ContactType = 4; });
    EXPECT_TRUE(viaContact.message.startsWith(QStringLiteral("The value of CON:ContactType ")));
    EXPECT_TRUE(viaPerson.message.startsWith(QStringLiteral("The value of PER:ContactType ")));
    EXPECT_TRUE(viaSolicitor.message.startsWith(QStringLiteral("The value of CON:ContactType ")));
}

// An update is checked as an insert is; until the value is corrected every
// write of the record fails and the stored record stays as it was.
TEST_F(ValueCheckTest, AnUpdateWithABadValueChangesNothing)
{
    Matter m = ctx.file<Matter>().prime();
    m.Reference = QStringLiteral("before");
    ASSERT_TRUE(ctx.file<Matter>().insert(m));
    m.Reference = QStringLiteral("after");
    m.GSTType = 5;
    // The second update fails just as the first did: a refusal leaves nothing pending that would
    // let a retry through.
    EXPECT_EQ(ctx.file<Matter>().update(m).title, QStringLiteral("Value Error"));
    EXPECT_EQ(ctx.file<Matter>().update(m).title, QStringLiteral("Value Error"));
    EXPECT_EQ(test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode})->Reference, QStringLiteral("before"));
    // A value the list accepts; the same record object, still holding "after", now writes.
    m.GSTType = 2;
    EXPECT_TRUE(ctx.file<Matter>().update(m));
    EXPECT_EQ(test::fetched(ctx.file<Matter>(), Matter::CodeKey, {m.JobCode})->Reference, QStringLiteral("after"));
}

} // namespace
} // namespace zarn::test
