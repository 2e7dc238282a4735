// Step 6 to 7: firms and persons become contacts, the parties typed into a
// matter become contacts linked to it, receipts join income, disbursements
// become expenditures, and an appointment keeps its own recurrence.

#include <optional>
#include <set>
#include <tuple>
#include <type_traits>

#include <QElapsedTimer>

#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/Ladder.h"
#include "conversion/engine/RoutineSupport.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "ledger/posting/AccountTree.h"
#include "ledger/posting/JournalRebuild.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace zarn {

using namespace convert;

namespace {

// --- the routines of the tables -------------------------------------------

RowHookFactory matterContactV6()
{
    // Column positions are looked up once per table; the hook then writes 0 into Type and
    // SOLICITORCODE on every converted matter-contact row, whatever the old row held, and keeps
    // the row by returning true.
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int type = c.cur("Type"), solicitor = c.cur("SOLICITORCODE");
        return [=](const Row&, Row& r, QString&) {
            setInt(r, type, 0);
            setInt(r, solicitor, 0);
            return true;
        };
    };
}

// The old type is a text whatever it holds; it is never read as a number.
class NoTypeText final : public RoutineWork {
public:
    // Leaving the old TYPE out of the copy by name means its text never reaches the new Type
    // column, so the hook's 0 is the only value written there.
    std::vector<QString> notCopied() const override { return {QStringLiteral("TYPE")}; }
};

// The format letter has already been copied by name into the new row, so the hook reads it from r.
// After upper-casing, D, M and Y become "1", "3" and "5" (so "m" becomes "3"), and any other value
// is left as copied. DateFrom takes the old DATE as a number.
RowHookFactory chronologyV6()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int date = c.old("DATE"), from = c.cur("DateFrom"), format = c.cur("Format");
        return [=](const Row& old, Row& r, QString&) {
            setInt(r, from, num(old, date));
            // Upper-casing first lets lower-case letters match as well; the comparisons below are
            // exact, so "DD" or an empty format stays unchanged.
            const QByteArray f = txt(r, format).toUpper();
            if (f == "D")
                setText(r, format, "1");
            else if (f == "M")
                setText(r, format, "3");
            else if (f == "Y")
                setText(r, format, "5");
            return true;
        };
    };
}

// Only a class exactly equal to "Deprec'n" is renamed, since the comparison is case-sensitive.
// Every other class passes through, and each row is kept.
RowHookFactory expenditureV6()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const int cls = Cols(rc).cur("ExpenditureClass");
        return [=](const Row&, Row& r, QString&) {
            if (txt(r, cls) == "Deprec'n")
                setText(r, cls, "Depreciation");
            return true;
        };
    };
}

// Each disbursement paid from a bank account, or posted, becomes an
// expenditure of its own, numbered on from the highest one, and its journal
// moves from the work item to the expenditure. One with neither was never
// paid: an expenditure from no account would be a payment nobody made, so it
// stays a work item only, as such disbursements are kept today.
// Both happen inside a savepoint of the step's transaction. Work items of
// versions 1 and 3 had no charged amounts yet (they are the amounts), and
// those of version 1 neither the price with GST nor an expense account (the
// old system record's disbursement account).
class WorkItemsV6 final : public RoutineWork {
public:
    // Column positions are resolved once here. For version 1 m_expense is set to -1, which makes
    // each expenditure take the run's old disbursement account instead of a column value.
    WorkItemsV6(const RowColumns& rc, ConversionRun& run, int version) : m_run(run), m_version(version)
    {
        const Cols c(rc);
        m_invoice = c.cur("InvoiceCode");
        m_order = c.cur("INVOICEORDER");
        m_date = c.cur("ItemDate");
        m_type = c.cur("ItemType");
        m_code = c.cur("WORKITEMCODE");
        m_price = c.old("PRICE");
        m_gst = c.old("GST");
        m_text = c.old("ADDITIONALTEXT");
        m_bank = c.old("BANKACCOUNTCODE");
        m_expense = version == 1 ? -1 : c.old("EXPENSEACCOUNTCODE");
        m_newPrice = c.cur("Price");
        m_newGst = c.cur("GST");
        m_incGst = c.cur("PriceIncGST");
        m_gstCharged = c.cur("GSTCHARGED");
        m_priceCharged = c.cur("PRICECHARGED");
        m_incCharged = c.cur("PRICEINCGSTCHARGED");
    }

    // Opens the savepoint that covers every expenditure insert and journal relink of this routine.
    // It then finds the highest expenditure code and prepares the three statements that row()
    // reuses for each work item.
    bool begin(RoutineStage&) override
    {
        sqlite3* db = m_run.file->db();
        m_tx = std::make_unique<WriteTransaction>(*m_run.ctx);
        if (!*m_tx) {
            m_run.say(QStringLiteral("Couldnt start transaction ") + m_tx->status().message);
            return false;
        }
        // coalesce turns the max of an empty Expenditure table into 0, so the first expenditure
        // added gets code 1.
        m_last = single(db, "SELECT coalesce(max(\"EXPENDITURECODE\"), 0) FROM \"Expenditure\"").value_or(0);
        m_add = std::make_unique<Statement>(
            db, "INSERT INTO \"Expenditure\"(\"EXPENDITURECODE\", \"WORKITEMCODE\", \"ExpenditureClass\", "
                "\"ExpenditureType\", \"ChequeNo\", \"Payee\", \"Amount\", \"GST\", \"Date\", \"Note\", "
                "\"BankAccountCode\", \"ExpenseAccountCode\") VALUES(?1, ?2, 'Matter Expense', 'Cash', 0, '', ?3, ?4, "
                "?5, ?6, ?7, ?8)");
        // The last term lets the journal of version 5, whose link key
        // leaves out unlinked entries, find the entry by that key.
        m_relink = std::make_unique<Statement>(
            db, "UPDATE \"Journal\" SET \"LinkType\"=3, \"LINKCODE\"=?1, \"zRowVersion\"=\"zRowVersion\"+1 "
                "WHERE \"LinkType\"=5 AND \"LINKCODE\"=?2 AND (\"LinkType\"<>0 OR \"LINKCODE\"<>0)");
        // Answers only whether any journal entry is linked to the work item as LinkType 5. LIMIT 1
        // stops the search at the first match.
        m_posted = std::make_unique<Statement>(
            db, "SELECT 1 FROM \"Journal\" WHERE \"LinkType\"=5 AND \"LINKCODE\"=?1 AND (\"LinkType\"<>0 OR "
                "\"LINKCODE\"<>0) LIMIT 1");
        // If any of the three statements failed to prepare, the routine stops before any row is
        // converted.
        if (!*m_add || !*m_relink || !*m_posted) {
            m_run.say(QStringLiteral("Couldnt add expenditure ") + m_run.file->errorText());
            return false;
        }
        return true;
    }

    // Fills the amounts the older versions lacked, then decides whether a disbursement also gets
    // an expenditure. The work item itself is always added unless an insert or relink fails.
    Outcome row(const Row& old, Row& r) override
    {
        // Only invoiced items (InvoiceCode above 0) get an INVOICEORDER, and it is their ItemDate.
        if (num(r, m_invoice) > 0)
            setInt(r, m_order, num(r, m_date));
        // Version 1 had no price with GST, so it is built from the new row: Price 1000 and GST 100
        // give PriceIncGST 1100.
        if (m_version == 1)
            setInt(r, m_incGst, num(r, m_newPrice) + num(r, m_newGst));
        // This runs after the version 1 step above, so for version 1 the charged price with GST
        // copies the sum just computed rather than an empty column.
        if (m_version < 6) {
            setInt(r, m_gstCharged, num(r, m_newGst));
            setInt(r, m_priceCharged, num(r, m_newPrice));
            setInt(r, m_incCharged, num(r, m_incGst));
        }
        // Only item type 2 is treated as a disbursement; every other type is added as it stands.
        if (num(r, m_type) != 2)
            return Outcome::Add;
        // With no bank account, the disbursement still becomes an expenditure if the journal has
        // an entry for it. SQLITE_DONE means no entry exists, so the row stays a work item only.
        if (num(old, m_bank) == 0) {
            sqlite3_stmt* p = m_posted->get();
            sqlite3_bind_int64(p, 1, num(r, m_code));
            const int rc = sqlite3_step(p);
            // Resetting before the result is checked keeps the statement ready for the next row,
            // even on an error.
            sqlite3_reset(p);
            if (rc == SQLITE_DONE)
                return Outcome::Add;
            if (rc != SQLITE_ROW) {
                m_run.say(QStringLiteral("Couldnt update journal ") + m_run.file->errorText());
                return Outcome::Refused;
            }
        }
        // Codes run on from the highest existing one: with a max of 40, the next two disbursements
        // get 41 and 42.
        const int64_t code = ++m_last;
        // The old additional text becomes the expenditure note, cut to 10000 bytes.
        const QByteArray note = cut(txt(old, m_text), 10000);
        sqlite3_stmt* a = m_add->get();
        sqlite3_bind_int64(a, 1, code);
        sqlite3_bind_int64(a, 2, num(r, m_code));
        sqlite3_bind_int64(a, 3, num(old, m_price));
        sqlite3_bind_int64(a, 4, num(old, m_gst));
        sqlite3_bind_int64(a, 5, num(r, m_date));
        sqlite3_bind_text(a, 6, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(a, 7, num(old, m_bank));
        // For version 1, m_expense is -1, so the run's old disbursement account is bound;
        // otherwise it is the old row's expense account.
        sqlite3_bind_int64(a, 8, m_expense < 0 ? m_run.oldDisbursementAccount : num(old, m_expense));
        const bool added = sqlite3_step(a) == SQLITE_DONE;
        sqlite3_reset(a);
        if (!added) {
            m_run.say(QStringLiteral("Couldnt add expenditure ") + m_run.file->errorText());
            return Outcome::Refused;
        }
        // The journal entries of the work item are moved only after the expenditure exists. They
        // switch from LinkType 5 with the work item code to LinkType 3 with the new expenditure
        // code, and zRowVersion is raised.
        sqlite3_stmt* j = m_relink->get();
        sqlite3_bind_int64(j, 1, code);
        sqlite3_bind_int64(j, 2, num(r, m_code));
        const bool moved = sqlite3_step(j) == SQLITE_DONE;
        sqlite3_reset(j);
        if (!moved) {
            m_run.say(QStringLiteral("Couldnt update journal ") + m_run.file->errorText());
            return Outcome::Refused;
        }
        // The work item row is still added, so a paid or posted disbursement ends up both as a
        // work item and as an expenditure.
        return Outcome::Add;
    }

    // The prepared statements are released before the commit, so none stays open over it. A failed
    // commit fails the routine, and the savepoint is rolled back.
    bool end(RoutineStage&) override
    {
        m_add.reset();
        m_relink.reset();
        m_posted.reset();
        if (const Status s = m_tx->commit(); !s) {
            m_run.say(QStringLiteral("Couldnt update journal ") + s.message);
            return false;
        }
        return true;
    }

private:
    ConversionRun& m_run;
    std::unique_ptr<WriteTransaction> m_tx; // rolled back to its savepoint unless committed
    // Prepared in begin() and reused for every row; each binding is reset after its step.
    std::unique_ptr<Statement> m_add, m_relink, m_posted;
    // Highest expenditure code given out so far, starting from the table's max.
    int64_t m_last = 0;
    int m_version;
    // Positions of columns in the old (old()) or new (cur()) row; m_expense is -1 for version 1.
    int m_invoice, m_order, m_date, m_type, m_code, m_price, m_gst, m_text, m_bank, m_expense;
    int m_newPrice, m_newGst, m_incGst, m_gstCharged, m_priceCharged, m_incCharged;
};

// Estimate items get a range; GST at 10.00, the rate this step writes into
// the file's system record.
RowHookFactory estimateItemV6()
{
    // Each old item becomes a range whose from and to sides hold the same quantity, quantity type,
    // price and GST. A price of 12340 gives GST 1234 and a price with GST of 13574 on both sides.
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int job = c.old("JOBCODE"), quantity = c.old("QUANTITY"), type = c.old("QUANTITYTYPE"),
                  price = c.old("PRICE");
        const int estimate = c.cur("EstimateCode"), qFrom = c.cur("QUANTITYFROM"), tFrom = c.cur("QuantityTypeFrom"),
                  pFrom = c.cur("PriceFrom"), gFrom = c.cur("GSTFROM"), iFrom = c.cur("PRICEINCGSTFROM"),
                  qTo = c.cur("QUANTITYTO"), tTo = c.cur("QuantityTypeTo"), pTo = c.cur("PriceTo"),
                  gTo = c.cur("GSTTO"), iTo = c.cur("PRICEINCGSTTO");
        return [=](const Row& old, Row& r, QString&) {
            // The rate is kept in hundredths, so 1000 over 10000 is one tenth of the price.
            constexpr int64_t kRate = 1000; // 10.00
            const int64_t p = num(old, price);
            // The product is widened to __int128 so a large price times 1000 cannot overflow
            // before the division.
            const int64_t gst = roundedDivide(__int128(p) * kRate, 10000);
            // The estimate code is taken from the old item's JOBCODE.
            setInt(r, estimate, num(old, job));
            // One loop body fills both the from and the to columns, so the two sides cannot drift
            // apart.
            for (const auto& [q, t, pr, g, inc] :
                 {std::tuple{qFrom, tFrom, pFrom, gFrom, iFrom}, std::tuple{qTo, tTo, pTo, gTo, iTo}}) {
                setInt(r, q, num(old, quantity));
                setText(r, t, txt(old, type));
                setInt(r, pr, p);
                setInt(r, g, gst);
                setInt(r, inc, p + gst);
            }
            return true;
        };
    };
}

// An appointment takes its recurrence from the old table "ApptRecur".
class AppointmentV6 final : public RoutineWork {
public:
    // Old and new column positions are resolved once; the recurrence columns come from the
    // separate table read in begin().
    AppointmentV6(const RowColumns& rc, ConversionRun& run) : m_run(run)
    {
        const Cols c(rc);
        m_sysId = c.old("SYSID");
        m_dateOld = c.old("DATE");
        m_timeOld = c.old("TIME");
        m_scheduled = c.old("SCHEDULEDID");
        m_typeOld = c.old("TYPE");
        m_reminderOld = c.old("REMINDER");
        m_reminderDate = c.old("REMINDERDATE");
        m_reminderTime = c.old("REMINDERTIME");
        m_id = c.cur("AppointmentId");
        m_date = c.cur("APPOINTMENTDATE");
        m_time = c.cur("APPOINTMENTTIME");
        m_user = c.cur("USERCODE");
        m_type = c.cur("APPOINTMENTTYPE");
        m_minutes = c.cur("REMINDERMINUTESBEFORE");
        m_frequency = c.cur("FREQUENCY");
        m_dayFrequency = c.cur("DAYFREQUENCY");
        m_weekFrequency = c.cur("WEEKFREQUENCY");
        m_mask = c.cur("WEEKDAYMASK");
        m_monthFrequency = c.cur("MONTHFREQUENCY");
        m_monthOptions = c.cur("MONTHOPTIONS");
        m_monthOptionDay = c.cur("MONTHOPTIONDAY");
        m_whichWeek = c.cur("MONTHWHICHWEEK");
        m_whichDay = c.cur("MONTHWHICHDAY");
        m_until = c.cur("RECURRINGUNTIL");
        m_untilDate = c.cur("RECURRINGUNTILDATE");
    }

    // Checks that the old recurrence table exists in the ARV6 layout before any appointment is
    // read; otherwise the conversion stops. The lookup takes one row per SYSID: the first by
    // zRowId if duplicates exist.
    bool begin(RoutineStage&) override
    {
        QString why;
        const TableShape recur = oldShape(*oldLayout(QStringLiteral("ARV6")));
        if (!tableAt(*m_run.file, recur, why)) {
            m_run.say(QStringLiteral("Couldn't reference recurring record properly - aborting conversion ") + why);
            return false;
        }
        m_find = std::make_unique<Statement>(
            m_run.file->db(),
            "SELECT \"FREQUENCY\", \"CUSTOMDAYS\", \"WEEKFREQUENCY\", \"RSUNDAY\", \"RMONDAY\", \"RTUESDAY\", "
            "\"RWEDNESDAY\", \"RTHURSDAY\", \"RFRIDAY\", \"RSATURDAY\", \"MONTHFREQUENCY\", \"MONTHLYOPTIONS\", "
            "\"MONTHLYOPTIONDAY\", \"MONTHFREQ\", \"DAYFREQ\", \"RECURRINGOPTIONS\", \"RECURRINGUNTILDATE\" FROM "
                + quoted(recur.stored) + " WHERE \"SYSID\"=?1 ORDER BY \"SYSID\", \"zRowId\" LIMIT 1");
        if (!*m_find) {
            m_run.say(QStringLiteral("Couldn't reference recurring record properly - aborting conversion ")
                      + m_run.file->errorText());
            return false;
        }
        return true;
    }

    // The recurrence row, if found, is copied field by field. Then the reminder offset and the
    // core appointment fields are set from the old row. A missing recurrence row is not an error.
    Outcome row(const Row& old, Row& r) override
    {
        sqlite3_stmt* f = m_find->get();
        sqlite3_bind_int64(f, 1, num(old, m_sysId));
        const int rc = sqlite3_step(f);
        if (rc == SQLITE_ROW) {
            // Reads the current result row's column i as an integer; the indices follow the SELECT
            // list in begin().
            const auto col = [f](int i) { return sqlite3_column_int64(f, i); };
            const auto text = [f](int i) {
                return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(f, i)));
            };
            setInt(r, m_frequency, col(0));
            setInt(r, m_dayFrequency, col(1));
            setInt(r, m_weekFrequency, col(2));
            // Each of RSUNDAY to RSATURDAY that is non-zero sets one bit, with Sunday as bit 0.
            // Monday and Wednesday set give 2 + 8 = 10.
            int64_t mask = 0;
            for (int day = 0; day < 7; ++day)
                if (col(3 + day) != 0)
                    mask += int64_t(1) << day;
            setInt(r, m_mask, mask);
            setInt(r, m_monthFrequency, col(10));
            setInt(r, m_monthOptions, col(11));
            setInt(r, m_monthOptionDay, col(12));
            // MONTHFREQ, cut to 7 bytes, fills the which-week column, and DAYFREQ, cut to 3 bytes,
            // fills the which-day column.
            setText(r, m_whichWeek, cut(text(13), 7));
            setText(r, m_whichDay, cut(text(14), 3));
            // A RECURRINGOPTIONS of 0 or 1 means no end date (0); any other value sets the until
            // flag to 1.
            setInt(r, m_until, col(15) == 0 || col(15) == 1 ? 0 : 1);
            setInt(r, m_untilDate, col(16));
        }
        // Reset comes before the error check so the statement is reusable whatever the step
        // returned.
        sqlite3_reset(f);
        // Only a real error refuses the row; SQLITE_DONE means no recurrence row, and the
        // recurrence columns keep what the copy left.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_run.say(QStringLiteral("Couldn't reference recurring record properly - aborting conversion ")
                      + m_run.file->errorText());
            return Outcome::Refused;
        }
        // Times count 6000 units per minute, and each day of date difference adds 1440 minutes. A
        // reminder at time 3060000 for an appointment at 3240000 on the same day gives 30. With no
        // reminder, 15 minutes is written.
        if (num(old, m_reminderOld) != 0)
            setInt(r, m_minutes,
                   (num(old, m_timeOld) - num(old, m_reminderTime)) / 6000
                       + (num(old, m_dateOld) - num(old, m_reminderDate)) * 1440);
        else
            setInt(r, m_minutes, 15);
        setInt(r, m_id, num(old, m_sysId));
        setInt(r, m_date, num(old, m_dateOld));
        setInt(r, m_time, num(old, m_timeOld));
        // The old SCHEDULEDID becomes the appointment's user code.
        setInt(r, m_user, num(old, m_scheduled));
        setText(r, m_type, txt(old, m_typeOld));
        // Any frequency of 1 or less, including 0 from a row with no recurrence, becomes 1.
        if (num(r, m_frequency) <= 1)
            setInt(r, m_frequency, 1);
        return Outcome::Add;
    }

    // Releases the lookup statement once every appointment has been read.
    bool end(RoutineStage&) override
    {
        m_find.reset();
        return true;
    }

private:
    ConversionRun& m_run;
    std::unique_ptr<Statement> m_find;
    int m_sysId, m_dateOld, m_timeOld, m_scheduled, m_typeOld, m_reminderOld, m_reminderDate, m_reminderTime;
    int m_id, m_date, m_time, m_user, m_type, m_minutes, m_frequency, m_dayFrequency, m_weekFrequency, m_mask,
        m_monthFrequency, m_monthOptions, m_monthOptionDay, m_whichWeek, m_whichDay, m_until, m_untilDate;
};

// Removed occurrences become exceptions, each appointment and date once.
class AptmntExcV6 final : public RoutineWork {
public:
    // Only the appointment id and date are read from the old row; every exception written is
    // marked as removed.
    explicit AptmntExcV6(const RowColumns& rc)
    {
        const Cols c(rc);
        m_sysId = c.old("SYSID");
        m_dateOld = c.old("DATE");
        m_id = c.cur("APPOINTMENTID");
        m_date = c.cur("ExceptionDate");
        m_removed = c.cur("APPOINTMENTREMOVED");
    }
    Outcome row(const Row& old, Row& r) override
    {
        // The first old row for an appointment and date is kept; later rows with the same pair are
        // skipped. Two rows for appointment 7 on one date give one exception.
        if (!m_seen.insert({num(old, m_sysId), num(old, m_dateOld)}).second)
            return Outcome::Skip;
        setInt(r, m_id, num(old, m_sysId));
        setInt(r, m_date, num(old, m_dateOld));
        setInt(r, m_removed, 1);
        return Outcome::Add;
    }

private:
    // Pairs of (SYSID, DATE) already written; it lives as long as the routine, so it spans every
    // row of the table.
    std::set<std::pair<int64_t, int64_t>> m_seen;
    int m_sysId, m_dateOld, m_id, m_date, m_removed;
};

// Firms keep their codes; persons follow the highest firm code; the matter
// contacts, converted already, are renumbered in place to match. Firms and
// persons before version 6 had no active flag (all were active) and the
// firm's legal number was its practising certificate's.
class FirmV6 final : public RoutineWork {
public:
    // The person layout to read is chosen by version: PERV6 for 6, PERV5 for anything else.
    // m_legal is -1 for version 6, which tells row() not to set the active flag or the certificate
    // number.
    FirmV6(const RowColumns& rc, ConversionRun& run, int version)
        : m_run(run),
          m_version(version),
          m_person(oldShape(*oldLayout(version == 6 ? QStringLiteral("PERV6") : QStringLiteral("PERV5")))),
          m_cols(rc)
    {
        const Cols c(rc);
        m_firmCode = c.old("FIRMCODE");
        m_firmName = c.old("FIRMNAME");
        m_code = c.cur("ContactCode");
        m_type = c.cur("ContactType");
        m_company = c.cur("CompanyContactCode");
        m_parent = c.cur("USEPARENTADDRESS");
        m_name = c.cur("ContactName");
        m_same = c.cur("SAMEASSTREET");
        m_active = c.cur("Active");
        m_certificate = c.cur("PRACTICINGCERTIFICATENO");
        m_legal = version == 6 ? -1 : c.old("LEGALNUMBER");
    }

    // Checks the person table before any firm is converted. The person and matter-contact counts
    // are added to the stage total so that the progress covers the merging done in end(). A person
    // count that cannot be read counts as 0.
    bool begin(RoutineStage& stage) override
    {
        QString why;
        if (!tableAt(*m_run.file, m_person, why)) {
            m_run.say(personMessage() + why);
            return false;
        }
        const std::optional<int64_t> persons =
            single(m_run.file->db(), "SELECT count(*) FROM " + quoted(m_person.stored));
        const std::optional<int64_t> links = single(m_run.file->db(), "SELECT count(*) FROM \"MatterContact\"");
        if (!links) {
            m_run.say(QStringLiteral("Couldn't open Matter Contact aborting conversion ") + m_run.file->errorText());
            return false;
        }
        stage.total += int(persons.value_or(0) + *links);
        return true;
    }

    // Each firm becomes a contact of type 1 with its own code and no parent company. Meanwhile
    // run.contactCounter is raised to the highest firm code, which persons() and matterContacts()
    // then add to person codes.
    Outcome row(const Row& old, Row& r) override
    {
        const int64_t code = num(old, m_firmCode);
        setInt(r, m_code, code);
        setInt(r, m_type, 1);
        setInt(r, m_company, 0);
        setInt(r, m_parent, 0);
        setText(r, m_name, txt(old, m_firmName));
        setInt(r, m_same, 0);
        if (m_legal >= 0) {
            setInt(r, m_active, 1);
            setText(r, m_certificate, txt(old, m_legal));
        }
        // The counter is only ever raised here, so after the last firm it holds the highest firm
        // code, or its earlier value if that was higher.
        if (code > m_run.contactCounter)
            m_run.contactCounter = int32_t(code);
        return Outcome::Add;
    }

    // Persons are merged first and matter contacts renumbered second. Both add the same final
    // counter, so a matter contact ends up pointing at the person's new code. If persons() fails,
    // matter contacts are left untouched.
    bool end(RoutineStage& stage) override { return persons(stage) && matterContacts(stage); }

private:
    QString personMessage() const
    {
        return QStringLiteral("Couldn't open PersonV%1 aborting conversion ").arg(m_version == 6 ? 6 : 5);
    }

    // Reads every old person column by name, in zRowId order, and copies it by name into a blank
    // contact row. The contact fields are then overwritten: code is counter plus PERSONCODE
    // (highest firm 120 and person 5 give 125), type 0, company is the person's firm, and the
    // parent address is used.
    bool persons(RoutineStage& stage)
    {
        stage.retitle(QStringLiteral("Merging Contacts"));
        sqlite3* db = m_run.file->db();
        const TableShape& current = *m_cols.current;
        QByteArray select = "SELECT ";
        for (std::size_t i = 0; i < m_person.columns.size(); ++i)
            select += (i ? "," : "") + quoted(m_person.columns[i].name);
        Statement read(db, select + " FROM " + quoted(m_person.stored) + " ORDER BY \"zRowId\"");
        if (!read) {
            m_run.say(personMessage() + m_run.file->errorText());
            return false;
        }
        const RowColumns pc{&m_person, &current};
        const int personCode = pc.oldColumn("PERSONCODE"), firmCode = pc.oldColumn("FIRMCODE"),
                  formalName = pc.oldColumn("FORMALNAME");
        const Row blank = clearedRow(current);
        Row from(m_person.columns.size());
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            // Each cell is cleared before filling, so a value from the previous person can never
            // stay in a column.
            for (std::size_t i = 0; i < from.size(); ++i) {
                Cell& c = from[i];
                c = Cell();
                // Text columns are kept as text. Every other storage class is read as a 64-bit
                // integer, which sqlite3 returns as 0 for NULL.
                if (sqlite3_column_type(read.get(), int(i)) == SQLITE_TEXT) {
                    c.type = Cell::Type::Text;
                    c.s = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), int(i))));
                } else {
                    c.i = sqlite3_column_int64(read.get(), int(i));
                }
            }
            // Each person starts from a copy of the cleared row, so columns the old table lacks
            // keep their cleared values.
            Row to = blank;
            QString error;
            bool ok = copyByName(m_person, from, current, to, error);
            if (ok) {
                setInt(to, m_code, m_run.contactCounter + num(from, personCode));
                setInt(to, m_type, 0);
                setInt(to, m_company, num(from, firmCode));
                setInt(to, m_parent, 1);
                setText(to, m_name, txt(from, formalName));
                setInt(to, m_same, 0);
                // Persons before version 6 had no active flag, so every one is marked active.
                if (m_version < 6)
                    setInt(to, m_active, 1);
                // A failed copy or add stops the whole merge with the error text.
                ok = stage.add(to, error);
            }
            if (!ok) {
                m_run.say(QStringLiteral("Couldn't add new person - aborting conversion ") + error);
                return false;
            }
            stage.step();
        }
        // The loop ends on anything but a row, so only SQLITE_DONE means every person was read.
        if (rc != SQLITE_DONE) {
            m_run.say(personMessage() + m_run.file->errorText());
            return false;
        }
        return true;
    }

    // Walked from the highest person code down, a raised code never meets
    // one that is still to be raised.
    bool matterContacts(RoutineStage& stage)
    {
        stage.retitle(QStringLiteral("Updating Matter Contacts"));
        sqlite3* db = m_run.file->db();
        struct Link {
            int64_t row, person, job, type;
        };
        // All links are collected before any update, so the UPDATE on MatterContact never runs
        // while the SELECT over the same table is still stepping.
        std::vector<Link> links;
        {
            Statement s(db, "SELECT \"zRowId\", \"PERSONCODE\", \"JobCode\", \"Type\" FROM \"MatterContact\" "
                            "ORDER BY \"PERSONCODE\" DESC, \"JobCode\" DESC, \"Type\" DESC, \"zRowId\" DESC");
            if (!s) {
                m_run.say(QStringLiteral("Couldn't open Matter Contact aborting conversion ")
                          + m_run.file->errorText());
                return false;
            }
            while (sqlite3_step(s.get()) == SQLITE_ROW)
                links.push_back({sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1),
                                 sqlite3_column_int64(s.get(), 2), sqlite3_column_int64(s.get(), 3)});
        }
        // The counter is read after persons() so that it matches the offset used for the person
        // codes: PERSONCODE 5 with counter 120 becomes 125.
        const int64_t counter = m_run.contactCounter;
        Statement update(db, "UPDATE \"MatterContact\" SET \"PERSONCODE\"=?1 WHERE \"zRowId\"=?2");
        for (const Link& l : links) {
            // A counter of 0 means no offset, so each link counts as done without an update.
            // Otherwise a failed prepare or step stops the routine.
            bool ok = counter == 0;
            if (!ok && update) {
                sqlite3_bind_int64(update.get(), 1, l.person + counter);
                sqlite3_bind_int64(update.get(), 2, l.row);
                ok = sqlite3_step(update.get()) == SQLITE_DONE;
                sqlite3_reset(update.get());
            }
            if (!ok) {
                m_run.say(QStringLiteral("Couldn't update matter contact - aborting conversion %1 : %2 : %3 : %4 : ")
                              .arg(l.person + counter)
                              .arg(l.job)
                              .arg(l.type)
                              .arg(counter)
                          + m_run.file->errorText());
                return false;
            }
            // Each link advances the progress counted in begin(), whether or not it was updated.
            stage.step();
        }
        return true;
    }

    ConversionRun& m_run;
    int m_version;
    TableShape m_person;
    RowColumns m_cols;
    int m_firmCode, m_firmName, m_code, m_type, m_company, m_parent, m_name, m_same, m_active, m_certificate, m_legal;
};

// The plaintiffs and defendants typed into a version-6 matter become contacts
// of their own, linked to it.
class MatterV6 final : public RoutineWork {
public:
    // Positions of JOBCODE and of the six numbered DEFENDANT and PLAINTIFF columns of the old
    // matter.
    MatterV6(const RowColumns& rc, ConversionRun& run) : m_run(run)
    {
        const Cols c(rc);
        m_job = c.old("JOBCODE");
        for (int i = 0; i < 6; ++i) {
            m_defendant[i] = c.old(QStringLiteral("DEFENDANT%1").arg(i + 1).toLatin1().constData());
            m_plaintiff[i] = c.old(QStringLiteral("PLAINTIFF%1").arg(i + 1).toLatin1().constData());
        }
    }

    // Checks that MatterContact can be read. The contact counter is then reset from the highest
    // ContactCode now in Firm; the ladder lists the firm routine before this one. An empty Firm
    // table gives a NULL max, read as 0.
    bool begin(RoutineStage&) override
    {
        sqlite3* db = m_run.file->db();
        if (!single(db, "SELECT count(*) FROM \"MatterContact\"")) {
            m_run.say(QStringLiteral("open Matter : ConvertMatterV6 MatterContact ") + m_run.file->errorText());
            return false;
        }
        Statement highest(db, "SELECT max(\"ContactCode\") FROM \"Firm\"");
        if (!highest || sqlite3_step(highest.get()) != SQLITE_ROW) {
            m_run.say(QStringLiteral("open Matter : ConvertMatterV6 MatterContact ") + m_run.file->errorText()
                      + QStringLiteral(" %1").arg(sqlite3_extended_errcode(db)));
            return false;
        }
        m_run.contactCounter = int32_t(sqlite3_column_int64(highest.get(), 0));
        // Each contact added here is of type 2, active, and carries a fixed note.
        m_contact = std::make_unique<Statement>(
            db, "INSERT INTO \"Firm\"(\"ContactCode\", \"ContactName\", \"ContactType\", \"Notes\", \"Active\") "
                "VALUES(?1, ?2, 2, 'Created by Zarn during conversion', 1)");
        m_link = std::make_unique<Statement>(
            db, "INSERT INTO \"MatterContact\"(\"JobCode\", \"PERSONCODE\", \"Order\", \"Type\", \"SOLICITORCODE\") "
                "VALUES(?1, ?2, ?3, ?4, 0)");
        if (!*m_contact || !*m_link) {
            m_run.say(QStringLiteral("couldn't add contact : ConvertMatterV6 Firm ") + m_run.file->errorText());
            return false;
        }
        return true;
    }

    // Defendants (side 2) come before plaintiffs (side 1), each in order 1 to 6, and empty names
    // are skipped. With counter 130, DEFENDANT2 "B" becomes contact 131 and PLAINTIFF1 "A" becomes
    // 132. The matter row itself is added unchanged by this hook.
    Outcome row(const Row& old, Row&) override
    {
        for (int side : {2, 1})
            for (int i = 0; i < 6; ++i) {
                // Names are cut to 100 bytes before the emptiness check and the insert.
                const QByteArray name = cut(txt(old, side == 2 ? m_defendant[i] : m_plaintiff[i]), 100);
                if (!name.isEmpty() && !AddConversionContact(old, name, side, i + 1))
                    return Outcome::Refused;
            }
        return Outcome::Add;
    }

    bool end(RoutineStage&) override
    {
        m_contact.reset();
        m_link.reset();
        return true;
    }

private:
    // Inserts the contact with the next code, then links it to the matter with the given side as
    // Type and the position as Order. The counter is raised only after both inserts succeed.
    bool AddConversionContact(const Row& old, const QByteArray& name, int side, int order)
    {
        const int64_t code = int64_t(m_run.contactCounter) + 1;
        sqlite3_stmt* c = m_contact->get();
        sqlite3_bind_int64(c, 1, code);
        sqlite3_bind_text(c, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const bool added = sqlite3_step(c) == SQLITE_DONE;
        sqlite3_reset(c);
        if (!added) {
            m_run.say(QStringLiteral("couldn't add contact : ConvertMatterV6 Firm ") + m_run.file->errorText());
            return false;
        }
        sqlite3_stmt* l = m_link->get();
        sqlite3_bind_int64(l, 1, num(old, m_job));
        sqlite3_bind_int64(l, 2, code);
        sqlite3_bind_int64(l, 3, order);
        sqlite3_bind_int64(l, 4, side);
        const bool linked = sqlite3_step(l) == SQLITE_DONE;
        sqlite3_reset(l);
        if (!linked) {
            m_run.say(QStringLiteral("couldn't add matter contact : ConvertMatterV6 MatterContact ")
                      + m_run.file->errorText());
            return false;
        }
        // Raising the counter last means a failed insert does not use up a code; the failure still
        // refuses the row.
        ++m_run.contactCounter;
        return true;
    }

    ConversionRun& m_run;
    std::unique_ptr<Statement> m_contact, m_link;
    int m_job;
    int m_defendant[6], m_plaintiff[6];
};

// Other income is renumbered above the receipts, walked from the highest
// code down so that a journal moved on never meets one still to move; then
// each receipt becomes income of its own code.
class IncomeV6 final : public RoutineWork {
public:
    // The receipt table is read in the RECV6 layout, and its rows are written through the income
    // table's current layout kept in m_cols.
    IncomeV6(const RowColumns& rc, ConversionRun& run)
        : m_run(run), m_receipt(oldShape(*oldLayout(QStringLiteral("RECV6")))), m_cols(rc)
    {
        const Cols c(rc);
        m_dateOld = c.old("DATE");
        m_code = c.cur("IncomeCode");
        m_date = c.cur("IncomeDate");
        m_firm = c.cur("FirmCode");
        m_class = c.cur("IncomeClass");
        m_type = c.cur("IncomeType");
        m_payee = c.cur("Payee");
        m_amount = c.cur("Amount");
        m_gst = c.cur("GST");
        m_note = c.cur("Note");
        m_bank = c.cur("BankAccountCode");
        m_account = c.cur("IncomeAccountCode");
    }

    // Walking codes from the highest down keeps journal moves apart. With offset 10 and codes 5
    // and 15, 15 moves to 25 before 5 moves to 15. An ascending walk would first move 5's journal
    // to 15 and then carry it on to 25.
    QByteArray order() const override { return "\"INCOMECODE\" DESC"; }

    bool begin(RoutineStage&) override
    {
        sqlite3* db = m_run.file->db();
        // A file without receipts has none to merge; receipts that cannot be
        // read as they were kept would be lost, so they stop the routine.
        QString why;
        // Any state but At or Other means the receipt table is absent; that is allowed and leaves
        // m_hasReceipts false.
        LayoutState state = LayoutState::Other;
        if (!layoutState(*m_run.file, m_receipt, state, why) || state == LayoutState::Other) {
            m_run.say(QStringLiteral("Couldn't add income item for receipt ")
                      + (why.isEmpty() ? QStringLiteral("the table Receipt has another layout") : why));
            return false;
        }
        m_hasReceipts = state == LayoutState::At;
        // The offset is the highest receipt code, so each income code is raised above every
        // receipt; with no receipts it stays 0.
        if (m_hasReceipts)
            m_offset =
                single(db, "SELECT coalesce(max(\"RECEIPTCODE\"), 0) FROM " + quoted(m_receipt.stored)).value_or(0);
        // Only journal entries of LinkType 4 follow the income codes.
        m_relink =
            std::make_unique<Statement>(db, "UPDATE \"Journal\" SET \"LINKCODE\"=?1, \"zRowVersion\"=\"zRowVersion\"+1 "
                                            "WHERE \"LinkType\"=4 AND \"LINKCODE\"=?2");
        if (!*m_relink) {
            m_run.say(QStringLiteral("Couldnt update journal ") + m_run.file->errorText());
            return false;
        }
        return true;
    }

    // IncomeDate comes from the old DATE, and FirmCode is cleared. The code is raised by the
    // offset, and the income's journal entries move with it.
    Outcome row(const Row& old, Row& r) override
    {
        setInt(r, m_date, num(old, m_dateOld));
        setInt(r, m_firm, 0);
        const int64_t was = num(r, m_code);
        setInt(r, m_code, was + m_offset);
        // With an offset of 0 the code is unchanged, so the journal is left as it is.
        if (m_offset != 0) {
            sqlite3_stmt* j = m_relink->get();
            sqlite3_bind_int64(j, 1, was + m_offset);
            sqlite3_bind_int64(j, 2, was);
            const bool moved = sqlite3_step(j) == SQLITE_DONE;
            sqlite3_reset(j);
            if (!moved) {
                m_run.say(QStringLiteral("Couldnt update journal ") + m_run.file->errorText());
                return Outcome::Refused;
            }
        }
        return Outcome::Add;
    }

    // Receipts are merged only after every other income has been moved up, so the receipt codes
    // are free to reuse.
    bool end(RoutineStage& stage) override
    {
        m_relink.reset();
        return !m_hasReceipts || receipts(stage);
    }

private:
    // Each receipt becomes an income row with the receipt's own code. The GST is taken from its
    // allocations to invoices, and the amount is what was received less that GST. A "Write Off"
    // receipt goes to the bad debt account; all others go to the receivables account.
    bool receipts(RoutineStage& stage)
    {
        sqlite3* db = m_run.file->db();
        int64_t badDebt = 0, receivables = 0;
        {
            Statement s(db, "SELECT \"BADDEBTACCOUNT\", \"RECEIVABLESACCOUNT\" FROM \"System\" "
                            "ORDER BY \"zRowId\" LIMIT 1");
            // With no System row, or if its read fails, both accounts stay 0.
            if (s && sqlite3_step(s.get()) == SQLITE_ROW) {
                badDebt = sqlite3_column_int64(s.get(), 0);
                receivables = sqlite3_column_int64(s.get(), 1);
            }
        }
        Statement read(db, "SELECT \"RECEIPTCODE\", \"DATERECEIVED\", \"AMOUNTRECEIVED\", \"JOBCODE\", "
                           "\"PAYMENTTYPE\", \"BANKACCOUNTCODE\", \"NOTE\" FROM "
                               + quoted(m_receipt.stored) + " ORDER BY \"RECEIPTCODE\", \"zRowId\"");
        // The LEFT JOIN keeps allocations whose invoice is missing; the last column is 1 only when
        // an invoice was found.
        Statement allocations(db, "SELECT a.\"InvoiceCode\", a.\"Amount\", i.\"InvoiceTotal\", i.\"GST\", "
                                  "i.\"zRowId\" IS NOT NULL FROM \"ReceiptAllocation\" a LEFT JOIN \"Invoice\" i "
                                  "ON i.\"InvoiceCode\" = a.\"InvoiceCode\" WHERE a.\"ReceiptCode\"=?1 "
                                  "ORDER BY a.\"ReceiptCode\", a.\"AllocationCode\"");
        Statement matter(db, "SELECT \"FirmCode\" FROM \"Matter\" WHERE \"JobCode\"=?1");
        if (!read || !allocations || !matter) {
            m_run.say(QStringLiteral("Couldn't add income item for receipt"));
            return false;
        }
        const Row blank = clearedRow(*m_cols.current);
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            const int64_t code = sqlite3_column_int64(read.get(), 0);
            const int64_t job = sqlite3_column_int64(read.get(), 3);
            const QByteArray type =
                cut(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 4))), 20);
            int64_t gst = 0;
            sqlite3_bind_int64(allocations.get(), 1, code);
            while (sqlite3_step(allocations.get()) == SQLITE_ROW) {
                const int64_t invoice = sqlite3_column_int64(allocations.get(), 0);
                // An allocation to invoice 0 adds nothing and is not reported; one to a missing
                // non-zero invoice is listed for the step.
                if (!sqlite3_column_int(allocations.get(), 4)) {
                    // A credit (no invoice) adds nothing; a missing invoice is listed.
                    if (invoice != 0)
                        m_run.stepListed << QStringLiteral("Receipt %1: its allocation to invoice %2, which does not "
                                                           "exist, added no GST.")
                                                .arg(code)
                                                .arg(invoice);
                    continue;
                }
                const int64_t amount = sqlite3_column_int64(allocations.get(), 1);
                const int64_t total = sqlite3_column_int64(allocations.get(), 2);
                const int64_t tax = sqlite3_column_int64(allocations.get(), 3);
                // The GST of an allocation is its share of the invoice's GST, taken over total
                // plus GST. 1100 allocated to an invoice with total 1000 and GST 100 gives 100,
                // and allocations of one receipt are summed.
                gst += roundedDivide(__int128(amount) * tax, __int128(total) + tax);
            }
            sqlite3_reset(allocations.get());

            // A receipt whose matter is missing still becomes income, with firm 0, and is listed.
            int64_t firm = 0;
            sqlite3_bind_int64(matter.get(), 1, job);
            if (sqlite3_step(matter.get()) == SQLITE_ROW)
                firm = sqlite3_column_int64(matter.get(), 0);
            else
                m_run.stepListed << QStringLiteral("Receipt %1: its matter %2 does not exist, so its income names no "
                                                   "firm.")
                                        .arg(code)
                                        .arg(job);
            sqlite3_reset(matter.get());

            Row r = blank;
            // The payment type is compared after being cut to 20 bytes, and only an exact "Write
            // Off" chooses the write-off class and the bad debt account.
            const bool writeOff = type == "Write Off";
            setInt(r, m_code, code);
            setText(r, m_class, writeOff ? "Write Off" : "Receipt");
            setInt(r, m_account, writeOff ? badDebt : receivables);
            setText(r, m_type, type);
            setInt(r, m_firm, firm);
            setInt(r, m_date, sqlite3_column_int64(read.get(), 1));
            setText(r, m_payee, {});
            // Received 1100 with GST 100 gives an amount of 100 less, 1000.
            setInt(r, m_amount, sqlite3_column_int64(read.get(), 2) - gst);
            setInt(r, m_gst, gst);
            setText(r, m_note,
                    cut(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 6))), 10000));
            setInt(r, m_bank, sqlite3_column_int64(read.get(), 5));
            QString error;
            // A failed add stops the merge; the error text from stage.add is not shown.
            if (!stage.add(r, error)) {
                m_run.say(QStringLiteral("Couldn't add income item for receipt"));
                return false;
            }
        }
        // The read loop ends on anything but a row, so only SQLITE_DONE means every receipt was
        // merged.
        if (rc != SQLITE_DONE) {
            m_run.say(QStringLiteral("Couldn't add income item for receipt"));
            return false;
        }
        return true;
    }

    ConversionRun& m_run;
    TableShape m_receipt;
    RowColumns m_cols;
    std::unique_ptr<Statement> m_relink;
    bool m_hasReceipts = false;
    int64_t m_offset = 0;
    int m_dateOld, m_code, m_date, m_firm, m_class, m_type, m_payee, m_amount, m_gst, m_note, m_bank, m_account;
};

// The repair's progress goes to its window about twenty times a second.
void repairJournal(ConversionRun& run)
{
    // The timer throttles progress to one report every 50 ms, but the report where done equals
    // total is always passed on.
    QElapsedTimer shown;
    shown.start();
    // Records whether any progress was shown, so the end call is made only when the window was
    // used.
    bool any = false;
    const JournalRebuild r = RepairJournal(*run.ctx, [&](const JournalProgress& p) {
        if (!run.journalProgress || (shown.elapsed() < 50 && p.done != p.total))
            return;
        shown.restart();
        any = true;
        run.journalProgress(p);
    });
    if (any && run.endJournalProgress)
        run.endJournalProgress();
    // A failed rebuild is reported with its title and an exclamation icon; the step itself goes
    // on.
    if (!r.status)
        run.say(r.status.message, r.status.title, Icon::Exclamation);
}

} // namespace

// The account tree of classes 1 to 5 is loaded into one list. Each account that is not a header
// gets its tree balance written as an opening balance. A positive balance is stored as DR; zero or
// negative is stored as its absolute value with CR, so -2500 becomes 2500 CR. If either statement
// fails to prepare, nothing is written.
void FixAccountOpeningBalances(ConversionRun& run)
{
    sqlite3* db = run.file->db();
    Statement find(db, "SELECT \"zRowId\", \"AccountName\" FROM \"Account\" WHERE \"AccountCode\"=?1");
    Statement update(db, "UPDATE \"Account\" SET \"OpeningBalance\"=?1, \"OpeningBalanceDebitCredit\"=?2, "
                         "\"zRowVersion\"=\"zRowVersion\"+1 WHERE \"zRowId\"=?3");
    if (!find || !update)
        return;
    std::vector<AccountTreeRow> tree;
    const AccountTreeSums shared(*run.ctx);
    for (int cls = 1; cls <= 5; ++cls)
        LoadAccountTree(*run.ctx, cls, tree, 0, 0, false, false, nullptr, cls == 1);
    // An account in the tree that cannot be found by code is reported and skipped, and the loop
    // goes on.
    for (const AccountTreeRow& a : tree) {
        if (a.ACCOUNTTYPE == QLatin1String("Header"))
            continue;
        sqlite3_bind_int(find.get(), 1, a.ACCOUNTCODE);
        const bool found = sqlite3_step(find.get()) == SQLITE_ROW;
        const int64_t row = found ? sqlite3_column_int64(find.get(), 0) : 0;
        const QString name =
            found ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 1))) : QString();
        sqlite3_reset(find.get());
        if (!found) {
            run.say(QStringLiteral("Couldn't locate acccount : %1").arg(a.ACCOUNTCODE));
            continue;
        }
        const int64_t balance = a.BALANCE.units();
        sqlite3_bind_int64(update.get(), 1, balance > 0 ? balance : -balance);
        // The two-byte literal is bound without a copy because it lives for the whole program.
        sqlite3_bind_text(update.get(), 2, balance > 0 ? "DR" : "CR", 2, SQLITE_STATIC);
        sqlite3_bind_int64(update.get(), 3, row);
        const bool written = sqlite3_step(update.get()) == SQLITE_DONE;
        sqlite3_reset(update.get());
        // A failed update is reported by account name, and the remaining accounts are still
        // written.
        if (!written)
            run.say(QStringLiteral("Couldn't update account ") + name);
    }
}

namespace convert {

TableRoutine matterContactV6Routine()
{
    // Each routine gives its name, the old layout key, a row hook and a work factory; this entry
    // matches the one in the step's list.
    return {"ConvertMatterContactV6", "MTCV6", matterContactV6(), work<NoTypeText>()};
}

TableRoutine expenditureV6Routine()
{
    return {"ConvertExpenditureV6", "EXPV6", expenditureV6(), {}};
}

// Exposes the chronology hook, with its D, M and Y mapping, for use outside this step.
RowHookFactory chronologyFormat()
{
    return chronologyV6();
}

// The version is captured, so each WorkItemsV6 built by the factory knows which amounts its rows
// lack.
RoutineWorkFactory workItemsWork(int version)
{
    return [version](const RowColumns& rc, ConversionRun& run) -> std::unique_ptr<RoutineWork> {
        return std::make_unique<WorkItemsV6>(rc, run, version);
    };
}

// The version is captured so each FirmV6 picks the matching person layout and active-flag
// handling.
RoutineWorkFactory firmWork(int version)
{
    return [version](const RowColumns& rc, ConversionRun& run) -> std::unique_ptr<RoutineWork> {
        return std::make_unique<FirmV6>(rc, run, version);
    };
}

} // namespace convert

LadderStep stepSixToSeven()
{
    // The step starts at version 6 and lists its routines in order. The firm routine comes before
    // the matter routine, which reads the highest contact code, and the system record comes before
    // income. After all routines, the journal is rebuilt and the opening balances are rewritten.
    return {6,
            "ConvertToVersion7",
            {{"ConvertMatterContactV6", "MTCV6", matterContactV6(), work<NoTypeText>()},
             {"ConvertReceiptAllocationV6", "RCAV6", {}, {}},
             {"ConvertChronologyV6", "CHRV6", chronologyV6(), {}},
             expenditureV6Routine(),
             {"ConvertWorkItemsV6", "WKIV6", {}, workItemsWork(6)},
             {"ConvertEstimateItemV6", "ESIV6", estimateItemV6(), {}},
             {"ConvertAppointmentV6", "APTV6", {}, work<AppointmentV6>()},
             {"ConvertAptmntExcV6", "AXV6", {}, work<AptmntExcV6>()},
             {"ConvertFirmV6", "FIRV6", {}, firmWork(6)},
             {"ConvertMatterV6", "MATV6", {}, work<MatterV6>()},
             {"ConvertSystemV6", "SYSV6", systemRecord(6), {}},
             {"ConvertIncomeV6", "INCV6", {}, work<IncomeV6>()}},
            [](ConversionRun& run) {
                // The journal rebuild runs first, once every routine has converted its table, and
                // the opening balances are written after it.
                repairJournal(run);
                FixAccountOpeningBalances(run);
            }};
}

} // namespace zarn
