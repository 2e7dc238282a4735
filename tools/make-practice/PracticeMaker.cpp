/*
 * Builds a made-up practice in a new data file and reports how much of each kind of record it
 * wrote. PracticeMaker::build creates the file, then a Filler seeded with one Random engine
 * writes, in a fixed order, settings and the practitioner's user, contacts, matters with their
 * work, appointments, tasks and documents, a research library, the practice's own ledger entries,
 * invoices, receipts, overdue handling, other income, bank charges and reconciliations. Later
 * stages read back what earlier stages wrote, so the order in run() matters. Most stages commit in
 * batches or one year per WriteTransaction, and each stage adds to the caller's PracticeCounts. A
 * failed build removes the file and its side files.
 */
#include "tools/make-practice/PracticeMaker.h"
#include "tools/make-practice/BusyLedger.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <span>
#include <vector>

#include <QFile>
#include <QHash>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/InvoicePreparation.h"
#include "billing/receipts/Receipts.h"
#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/MatterTotals.h"
#include "datafile/CreateDataFile.h"
#include "dictionary/Schema.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/TextNote.h"
#include "dictionary/tables/Topic.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/security/AccessRightsClass.h"
#include "ledger/bank/BankEntries.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/posting/YearEndClose.h"
#include "ledger/receive/ReceiveMoney.h"
#include "ledger/spend/SpendMoney.h"
#include "platform/DateTime.h"

namespace zarn {

namespace {

// Matters written per transaction; each matter brings its work items, appointments, tasks and
// documents into the same batch.
constexpr int kMattersPerBatch = 100;
// Contacts written per transaction in contacts().
constexpr int kContactsPerBatch = 2000;

// Given names drawn by person(), for contacts and for the practitioner.
const char* const kFirstNames[] = {
    "James",  "Olivia",    "William",  "Charlotte", "Jack",    "Amelia",  "Thomas",   "Isla",   "Henry",
    "Mia",    "Oliver",    "Grace",    "Lucas",     "Chloe",   "Noah",    "Sophie",   "Samuel", "Emily",
    "Daniel", "Ruby",      "Benjamin", "Zoe",       "Matthew", "Hannah",  "Joshua",   "Lily",   "Ethan",
    "Ella",   "Alexander", "Harper",   "Liam",      "Evie",    "Patrick", "Margaret", "Hugh",   "Catherine",
    "Anh",    "Priya",     "Wei",      "Mei",       "Rajesh",  "Fatima",  "Giuseppe", "Sofia",  "Dimitri",
    "Eleni",  "Connor",    "Siobhan",  "Mohammed",  "Aisha",   "Nikolai", "Ingrid",   "Tane",   "Aroha",
};

// Surnames drawn by person(), and also for the second partner in firm names.
const char* const kSurnames[] = {
    "Smith",    "Jones",     "Williams", "Brown",    "Wilson",       "Taylor",  "Johnson",  "White",    "Martin",
    "Anderson", "Thompson",  "Nguyen",   "Thomas",   "Walker",       "Harris",  "Lee",      "Ryan",     "Robinson",
    "Kelly",    "King",      "Davis",    "Wright",   "Evans",        "Roberts", "Green",    "Hall",     "Wood",
    "Jackson",  "Clarke",    "Patel",    "Khan",     "Lewis",        "James",   "Phillips", "Mitchell", "Turner",
    "Campbell", "O'Brien",   "Murphy",   "Walsh",    "Papadopoulos", "Russo",   "Chen",     "Wang",     "Singh",
    "Kaur",     "Ahmed",     "Hughes",   "Edwards",  "Morris",       "Cooper",  "Baker",    "Stewart",  "McDonald",
    "Fraser",   "Gallagher", "Kennedy",  "Sullivan", "Doyle",        "Byrne",
};

// One locality, written whole into a contact's address so that suburb, state and postcode agree.
struct Place {
    const char* suburb;
    const char* state;
    const char* postcode;
};

// Localities drawn by address(); the settings record does not use them.
const Place kPlaces[] = {
    {"Sydney", "NSW", "2000"},     {"Parramatta", "NSW", "2150"}, {"Newcastle", "NSW", "2300"},
    {"Wollongong", "NSW", "2500"}, {"Chatswood", "NSW", "2067"},  {"Penrith", "NSW", "2750"},
    {"Liverpool", "NSW", "2170"},  {"Bondi", "NSW", "2026"},      {"Manly", "NSW", "2095"},
    {"Gosford", "NSW", "2250"},    {"Melbourne", "VIC", "3000"},  {"Geelong", "VIC", "3220"},
    {"Brisbane", "QLD", "4000"},   {"Southport", "QLD", "4215"},  {"Canberra", "ACT", "2600"},
    {"Adelaide", "SA", "5000"},    {"Perth", "WA", "6000"},       {"Hobart", "TAS", "7000"},
};

const char* const kStreets[] = {
    "George Street", "Elizabeth Street", "Macquarie Street", "Phillip Street",  "King Street",   "Pitt Street",
    "Church Street", "High Street",      "Victoria Road",    "Pacific Highway", "Market Street", "Hunter Street",
};

// Last word of a firm's name, added after "Surname & Surname".
const char* const kFirmWords[] = {"Lawyers", "Solicitors", "Legal", "& Associates", "Partners"};

// Matter types; matter() builds the title from the chosen type and records no opposing party for
// "Advice".
const char* const kMatterTypes[] = {"Civil", "Criminal", "Advice", "Other"};
const char* const kCourts[] = {
    "Administrative Appeals Tribunal",
    "Court of Appeal",
    "District Court",
    "Family Court",
    "Federal Court",
    "Federal Magistrates Court",
    "High Court",
    "Local Court",
    "NSW Land and Environment Court",
    "Supreme Court",
};
// The client's standing, stored in the matter's CLIENTSTATUS.
const char* const kStatuses[] = {"Plaintiff", "Defendant", "Respondent", "Appellant", "Applicant"};
// Task statuses; task() gives a completed task 100 percent, and an inactive matter's tasks are
// always "Completed".
const char* const kTaskStatuses[] = {"Not Started", "In Progress", "Completed", "Waiting on someone else", "Deferred"};
// Task descriptions, drawn once per task.
const char* const kTaskTexts[] = {
    "File submissions",   "Serve subpoena",
    "Settle affidavit",   "Send memorandum of fees",
    "Prepare chronology", "Confer with instructing solicitor",
    "Read transcript",    "Prepare list of authorities",
};
// Appointment kinds; a "Conference" is held in chambers, any other kind at the matter's court.
const char* const kAppointmentKinds[] = {"Hearing", "Mention", "Conference", "Directions", "Mediation"};
// Template names given only to documents of class 3.
const char* const kDocuments[] = {"Fee Agreement.dot", "Bill Cover Letter.dot", "Advice.dot", "Opinion.dot",
                                  "Memorandum.dot"};
// Disbursement texts for work items of type 2; "Filing fee" is the one priced with no GST.
const char* const kDisbursements[] = {"Filing fee", "Photocopying",        "Courier", "Travel", "Transcript",
                                      "Search fee", "Conference room hire"};

// Every random choice in a build comes from this one engine, so the same seed, size and day replay
// the same draws on the same standard library.
class Random {
public:
    // The seed alone fixes the engine's sequence; the constructor draws nothing.
    explicit Random(uint32_t seed) : m_engine(seed) {}

    // Inclusive at both ends: between(1, 4) can return 1, 2, 3 or 4. low must not exceed high, so
    // callers with a list that may be empty check for that first.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    // True for about `percent` draws in 100: it draws 1 to 100 and tests against the percent, so
    // chance(30) succeeds on 1 to 30.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Chooses one element of a fixed array, with the array's size taken from its type.
    template <class T, std::size_t N>
    const T& pick(const T (&list)[N])
    {
        return list[between(0, int(N) - 1)];
    }
    // Chooses one C string from the list and converts it from UTF-8.
    QString pickText(std::span<const char* const> list)
    {
        return QString::fromUtf8(list[between(0, int(list.size()) - 1)]);
    }
    // Exposed so std::discrete_distribution in workShares() draws from the same sequence as every
    // other choice.
    std::mt19937& engine() { return m_engine; }

private:
    std::mt19937 m_engine;
};

struct Person {
    QString first;
    QString last;
};

// Who a practice deals with, by role.
struct Cast {
    // Codes of contacts of type 1, in insertion order.
    std::vector<int32_t> firms;
    // Type 0 contacts that were linked to a firm.
    std::vector<int32_t> solicitors; // people of a firm
    // Only firms with at least one linked person have an entry, and matter() relies on that to
    // tell staffed firms from the rest.
    std::map<int32_t, std::vector<int32_t>> solicitorsOf; // each firm's people, by the firm's code
    // Possible clients and opposing parties: contacts of type 2, and type 0 contacts without a
    // firm. The name is kept because matter titles are built from its last word.
    std::vector<std::pair<int32_t, QString>> parties;
};

// Writes the whole practice through one ThreadContext; run() is the only entry point, and the
// private stages share the cast, the pricing settings and the user read back from earlier stages.
class Filler {
public:
    // m_first and m_last bound every date the practice gets; within() and dateBetween() keep
    // entries inside them.
    Filler(ThreadContext& ctx, const PracticeSize& size, uint32_t seed, int32_t today, PracticeCounts& counts)
        : m_ctx(ctx), m_size(size), m_random(seed), m_counts(counts)
    {
        // Ten years to today: 31 December 2024 gives 1 January 2015 on.
        const DateTime::Ymd d = DateTime::toYmd(today);
        // The last day is `today` itself; nothing is dated after it except task reminders, which
        // are meant to fall due later.
        m_last = today;
        m_first =
            DateTime::fromYmd(d.year - 10, d.month, std::min(d.day, DateTime::daysInMonth(d.year - 10, d.month))) + 1;
    }

    // Each stage stops the build at its first failing Status. Settings come first because later
    // stages need the user code and pricing settings. Contacts come before matters, which need the
    // cast. Invoices follow the work they bill, receipts follow invoices, overdue handling acts on
    // what receipts left unpaid, and reconciliation runs last so that every bank entry already
    // exists.
    Status run()
    {
        if (Status s = settingsAndUser(); !s)
            return s;
        // The new file's text notes become the pool of work item descriptions; if it has none,
        // workItem() falls back to a fixed text.
        std::vector<TextNote> notes;
        if (Status s = m_ctx.file<TextNote>().read(notes, TextNote::NoteIdKey); !s)
            return s;
        for (const TextNote& n : notes)
            m_texts << n.NOTETEXT;
        if (Status s = contacts(); !s)
            return s;
        if (Status s = matters(); !s)
            return s;
        if (Status s = authorities(); !s)
            return s;
        if (Status s = generalJournal(); !s)
            return s;
        if (Status s = payments(); !s)
            return s;
        if (Status s = invoices(); !s)
            return s;
        if (Status s = receipts(); !s)
            return s;
        if (Status s = overdue(); !s)
            return s;
        if (Status s = otherIncome(); !s)
            return s;
        if (Status s = bankCharges(); !s)
            return s;
        return reconciliations();
    }

private:
    // A small library of topics and authorities, a few of them cited on the
    // first matters, so the research windows have something to show.
    Status authorities()
    {
        // One row per authority, or per bare topic when `name` is blank.
        struct Cited {
            const char* topic;
            const char* parent; // blank: a head topic
            const char* name;   // blank: a topic without authorities
            const char* citation;
            const char* web;
        };
        // Six authorities under five topics; "Contract" is the only row with no authority.
        static const Cited kLibrary[] = {
            {"Contract", "", "", "", ""},
            {"Formation", "Contract", "Carlill v Carbolic Smoke Ball Co", "[1893] 1 QB 256", ""},
            {"Formation", "Contract", "Ermogenous v Greek Orthodox Community of SA Inc", "(2002) 209 CLR 95", ""},
            {"Remedies", "Contract", "Hadley v Baxendale", "(1854) 9 Exch 341", ""},
            {"Evidence", "", "Evidence Act 1995 (Cth)", "s 59", "https://www.legislation.gov.au/"},
            {"Hearsay", "Evidence", "Subramaniam v Public Prosecutor", "[1956] 1 WLR 965", ""},
            {"Criminal Law", "", "He Kaw Teh v The Queen", "(1985) 157 CLR 523", ""},
        };
        // The library and its links to matters go into one transaction, so either all of it is
        // written or none of it is.
        WriteTransaction tx(m_ctx);
        if (!tx)
            return tx.status();
        auto& topics = m_ctx.file<Topic>();
        auto& authorities = m_ctx.file<Authority>();
        QHash<QString, int32_t> topicCodes;
        std::vector<int32_t> cited;
        for (const Cited& c : kLibrary) {
            const QString topic = QString::fromUtf8(c.topic);
            if (!topicCodes.contains(topic)) {
                Topic t = topics.prime();
                t.TopicName = topic;
                // A parent not yet in topicCodes, including the blank one, yields 0.
                t.PARENTCODE = topicCodes.value(QString::fromUtf8(c.parent));
                if (Status s = topics.insert(t); !s)
                    return s;
                // The code is taken from the record after insert, so later rows naming this topic
                // as parent or home find it.
                topicCodes.insert(topic, t.TopicCode);
            }
            // Rows with a blank name only create their topic.
            if (!*c.name)
                continue;
            Authority a = authorities.prime();
            a.Authority = QString::fromUtf8(c.name);
            a.Citation = QString::fromUtf8(c.citation);
            a.WebAddress = QString::fromUtf8(c.web);
            a.TopicCode = topicCodes.value(topic);
            if (Status s = authorities.insert(a); !s)
                return s;
            // Kept in library order, so the links below can step through them by position.
            cited.push_back(a.AuthorityCode);
        }
        auto& links = m_ctx.file<MatterAuthority>();
        // Counts the matters linked so far; only the first five matters in code order get
        // authorities.
        int n = 0;
        std::vector<Matter> matters;
        if (Status s = m_ctx.file<Matter>().read(matters, Matter::CodeKey); !s)
            return s;
        for (const Matter& m : matters) {
            if (n == 5)
                break;
            // Matter n is linked to cited[n], cited[n + 3] and so on: with six authorities,
            // matters 0 to 2 get two each and matters 3 and 4 get one each, so each authority is
            // cited on at least one matter when five matters exist.
            for (std::size_t i = std::size_t(n); i < cited.size(); i += 3) {
                MatterAuthority link;
                link.JobCode = m.JobCode;
                link.AuthorityCode = cited[i];
                if (Status s = links.insert(link); !s)
                    return s;
            }
            ++n;
        }
        return tx.commit();
    }

    // Draws a given name and a surname independently, so the same full name can come up more than
    // once.
    Person person() { return {m_random.pickText(kFirstNames), m_random.pickText(kSurnames)}; }

    // Whether a day falls within the practice's ten years (the years' own
    // entries are laid out by calendar year and month).
    bool within(int32_t date) const { return date >= m_first && date <= m_last; }
    // Returns `from` when `to` is earlier, so a matter whose range has closed still yields a valid
    // day instead of an empty range.
    int32_t dateBetween(int32_t from, int32_t to) { return m_random.between(from, std::max(from, to)); }
    // Hours 8 to 17 on a quarter hour: minutes 0, 15, 30 or 45.
    int32_t workingTime() { return DateTime::fromHms(m_random.between(8, 17), m_random.between(0, 3) * 15); }

    // Fills the street address and landline of a contact and marks the postal address as the same
    // as the street one.
    void address(Contact& c)
    {
        const Place& p = m_random.pick(kPlaces);
        c.Address1 = QStringLiteral("%1 %2").arg(m_random.between(1, 400)).arg(m_random.pickText(kStreets));
        c.Suburb = QString::fromUtf8(p.suburb);
        c.State = QString::fromUtf8(p.state);
        c.Postcode = QString::fromUtf8(p.postcode);
        c.SAMEASSTREET = 1;
        // A two-digit area code of 02 to 08, then two groups of four digits.
        c.Phone = QStringLiteral("0%1 %2 %3")
                      .arg(m_random.between(2, 8))
                      .arg(m_random.between(8000, 9999))
                      .arg(m_random.between(1000, 9999));
    }

    // Exactly one settings record must already exist in the freshly created file; this fills it in
    // as the practitioner's chambers and adds the single user that owns all the practice's
    // records.
    Status settingsAndUser()
    {
        WriteTransaction tx(m_ctx);
        if (!tx)
            return tx.status();
        auto& systems = m_ctx.file<System>();
        std::vector<System> all;
        if (Status s = systems.read(all, System::BarristerKey); !s)
            return s;
        // Zero or several settings records both end the build, because later pricing reads
        // settings from this one record.
        if (all.size() != 1)
            return Status::fail(Status::Code::NotFound, QStringLiteral("Make Practice"),
                                QStringLiteral("The new data file has no settings record."));
        const Person me = person();
        // Also used as the documents' author and as the user's name.
        m_practitioner = me.first + QLatin1Char(' ') + me.last;
        System& sys = all.front();
        sys.BARRISTERSNAME = m_practitioner;
        sys.CHAMBERS = QStringLiteral("Wentworth Chambers");
        sys.ADDRESS1 = QStringLiteral("Level 9, 180 Phillip Street");
        sys.SUBURB = QStringLiteral("Sydney");
        sys.STATE = QStringLiteral("NSW");
        sys.POSTCODE = QStringLiteral("2000");
        sys.DXNUMBER = QStringLiteral("397");
        sys.DXSUBURB = QStringLiteral("Sydney");
        sys.PHONE1 = QStringLiteral("02 9232 0000");
        sys.EMAIL = QStringLiteral("clerk@chambers.example.com.au");
        // Decimals count hundredths: 45000 at 2 places is 450.00 an hour, and 360000 is 3600.00 a
        // day.
        sys.HOURLYBASERATE = Decimal(45000, 2);
        sys.DAILYBASERATE = Decimal(360000, 2);
        sys.ABN = QStringLiteral("12 345 678 901");
        // The example saves its letters under the naming rule, so they reach the register.
        sys.SAVEDOCUMENTS = 2;
        if (Status s = systems.update(sys); !s)
            return s;
        // Read from the record as saved, so work item pricing uses the rates just set.
        m_settings = PricingSettings::of(sys);

        Users u = m_ctx.file<Users>().prime();
        // The first letters of the given name and surname, upper-cased; the fee earner on every
        // work item and the user of every document.
        m_userId = (me.first.left(1) + me.last.left(1)).toUpper();
        u.USERID = m_userId;
        u.UserName = m_practitioner;
        u.FullName = m_practitioner;
        u.Position = QStringLiteral("Barrister");
        const auto rights = allRights();
        // Copies every access right into the user's rights array from its start.
        std::copy(rights.begin(), rights.end(), u.ACCESSRIGHTS.begin());
        u.RATEPERHOUR = sys.HOURLYBASERATE;
        u.RATEPERDAY = sys.DAILYBASERATE;
        if (Status s = m_ctx.file<Users>().insert(u); !s)
            return s;
        // Read after insert; stored on contacts, appointments and tasks.
        m_userCode = u.USERCODE;
        return tx.commit();
    }

    // Inserts contacts in a planned order of roles, firms first, so people drawn afterwards can be
    // linked to firms that already have codes.
    Status contacts()
    {
        const int total = m_size.contacts;
        // Matters need a firm and a client, so a practice of two or more
        // contacts has at least one of each; fewer is what was asked.
        const int firms = total >= 2 ? std::max(1, total * 15 / 100) : 0;
        // Integer division: under 20 contacts gives no payees.
        const int payees = total * 5 / 100;
        const int parties = total >= 2 ? std::max(1, total * 25 / 100) : total;
        // Clamped at 0 because the max(1, …) floors can push the other roles past a small total.
        const int people = std::max(0, total - firms - payees - parties);
        // The plan holds one contact type per contact to be written: 1 firm, 0 person, 2 party, 3
        // payee.
        std::vector<uint8_t> plan;
        plan.insert(plan.end(), firms, 1);
        plan.insert(plan.end(), people, 0);
        plan.insert(plan.end(), parties, 2);
        plan.insert(plan.end(), payees, 3);

        auto& fm = m_ctx.file<Contact>();
        // Each slice of up to kContactsPerBatch entries is one transaction, committed before the
        // next slice starts.
        for (std::size_t start = 0; start < plan.size(); start += kContactsPerBatch) {
            WriteTransaction tx(m_ctx);
            if (!tx)
                return tx.status();
            const std::size_t end = std::min(plan.size(), start + kContactsPerBatch);
            for (std::size_t i = start; i < end; ++i) {
                Contact c = fm.prime();
                c.ContactType = plan[i];
                c.UserCode = m_userCode;
                const Person p = person();
                switch (c.ContactType) {
                case 1:
                    // A firm is named "Surname & Surname" plus a firm word, with a DX in its own
                    // suburb and a reception mail address built from the first surname with
                    // apostrophes removed.
                    c.ContactName =
                        QStringLiteral("%1 %2 %3").arg(p.last, QStringLiteral("&"), m_random.pickText(kSurnames))
                        + QLatin1Char(' ') + m_random.pickText(kFirmWords);
                    address(c);
                    c.DX = QString::number(m_random.between(100, 1999));
                    c.DXSUBURB = c.Suburb;
                    c.Email =
                        QStringLiteral("reception@%1.example.com.au").arg(p.last.toLower().remove(QLatin1Char('\'')));
                    break;
                case 3:
                    c.ContactName = p.last + QStringLiteral(" Transcription Services");
                    address(c);
                    break;
                // Types 0 and 2 both become individuals with a title, salutation, mobile and
                // email.
                default:
                    c.ContactName = p.first + QLatin1Char(' ') + p.last;
                    c.Title = m_random.chance(50) ? QStringLiteral("Ms") : QStringLiteral("Mr");
                    c.Salutation = c.Title + QLatin1Char(' ') + p.last;
                    c.Mobile = QStringLiteral("04%1 %2 %3")
                                   .arg(m_random.between(10, 99))
                                   .arg(m_random.between(100, 999))
                                   .arg(m_random.between(100, 999));
                    c.Email = QStringLiteral("%1.%2@example.com.au")
                                  .arg(p.first.toLower(), p.last.toLower().remove(QLatin1Char('\'')));
                    // About 70 percent of people become solicitors of an already written firm and
                    // use its address; the rest, and all parties, get an address of their own.
                    if (c.ContactType == 0 && !m_cast.firms.empty() && m_random.chance(70)) {
                        c.CompanyContactCode = m_cast.firms[m_random.between(0, int(m_cast.firms.size()) - 1)];
                        c.USEPARENTADDRESS = 1;
                        c.PRACTICINGCERTIFICATENO = QStringLiteral("P%1").arg(m_random.between(10000, 99999));
                    } else {
                        address(c);
                    }
                    break;
                }
                if (Status s = fm.insert(c); !s)
                    return s;
                ++m_counts.contacts;
                // Sorting into the cast relies on ContactCode being read back after insert; payees
                // (type 3) are kept out of the cast.
                if (c.ContactType == 1)
                    m_cast.firms.push_back(c.ContactCode);
                else if (c.ContactType == 0 && c.CompanyContactCode) {
                    m_cast.solicitors.push_back(c.ContactCode);
                    m_cast.solicitorsOf[c.CompanyContactCode].push_back(c.ContactCode);
                } else if (c.ContactType == 2 || c.ContactType == 0)
                    m_cast.parties.emplace_back(c.ContactCode, c.ContactName);
            }
            if (Status s = tx.commit(); !s)
                return s;
        }
        return Status::ok();
    }

    // How many work items each matter gets: all of them, shared unevenly, as
    // some briefs run for years and others are a single advice.
    std::vector<int> workShares()
    {
        std::vector<int> shares(std::size_t(m_size.matters), 0);
        // With no matters there is nothing to share among, and discrete_distribution must not be
        // built from an empty weight list.
        if (m_size.matters == 0)
            return shares;
        std::vector<double> weights;
        for (int i = 0; i < m_size.matters; ++i)
            weights.push_back(double(m_random.between(1, 12)));
        std::discrete_distribution<int> which(weights.begin(), weights.end());
        // One weighted draw per work item.
        for (int i = 0; i < m_size.workItems; ++i)
            ++shares[std::size_t(which(m_random.engine()))];
        return shares;
    }

    // Writes the matters in batches of kMattersPerBatch, each matter with its dependants, and
    // brings each matter's stored work totals up to date before its batch commits.
    Status matters()
    {
        // Matters draw client and other party from the cast, so an empty party list with matters
        // requested is refused before any matter is written.
        if (m_size.matters > 0 && m_cast.parties.empty())
            return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                QStringLiteral("Matters need clients: make at least two contacts."));
        // Drawn before any matter, so each matter's share is fixed by the seed.
        const std::vector<int> shares = workShares();
        for (int start = 0; start < m_size.matters; start += kMattersPerBatch) {
            WriteTransaction tx(m_ctx);
            if (!tx)
                return tx.status();
            std::vector<int32_t> made;
            // The bound is recomputed per iteration, so the last batch may be short.
            for (int i = start; i < std::min(m_size.matters, start + kMattersPerBatch); ++i) {
                int32_t code = 0;
                if (Status s = matter(i, shares[std::size_t(i)], code); !s)
                    return s;
                made.push_back(code);
            }
            // Without the transaction's own recomputation (tools, tests), each
            // matter of the batch is recomputed here, once.
            if (!services().RecalcMatterWorkTotals)
                for (int32_t code : made)
                    if (Status s = RecalcMatterWorkTotals(m_ctx, code); !s)
                        return s;
            if (Status s = tx.commit(); !s)
                return s;
        }
        return Status::ok();
    }

    // Writes one matter and its dependants and returns its code through `code`. `index` numbers
    // the matter from 0 and drives the short name and the task and document spread.
    Status matter(int index, int workItems, int32_t& code)
    {
        auto& fm = m_ctx.file<Matter>();
        Matter m = fm.prime();
        // Client and other party are drawn independently and may be the same contact;
        // matterContacts() then records that contact once.
        const auto& [clientCode, clientName] =
            m_cast.parties[std::size_t(m_random.between(0, int(m_cast.parties.size()) - 1))];
        const auto& other = m_cast.parties[std::size_t(m_random.between(0, int(m_cast.parties.size()) - 1))];
        // The last space-separated word of the name, used in titles and references.
        const QString clientLast = clientName.section(QLatin1Char(' '), -1);
        const QString otherLast = other.second.section(QLatin1Char(' '), -1);
        m.MatterType = m_random.pickText(kMatterTypes);
        if (m.MatterType == QLatin1String("Criminal"))
            m.Matter = QStringLiteral("R v ") + clientLast;
        else if (m.MatterType == QLatin1String("Advice"))
            m.Matter = QStringLiteral("Advice to ") + clientName;
        else
            m.Matter = clientLast + QStringLiteral(" v ") + otherLast;
        m.ClientName = clientName;
        // A firm with people of its own where there is one, so that the
        // matter's instructing solicitor is of the matter's firm.
        if (!m_cast.firms.empty()) {
            const std::size_t drawn = std::size_t(m_random.between(0, int(m_cast.firms.size()) - 1));
            std::vector<int32_t> staffed;
            for (int32_t firm : m_cast.firms)
                if (m_cast.solicitorsOf.contains(firm))
                    staffed.push_back(firm);
            // With 10 firms of which 3 are staffed, a draw of 7 picks staffed[7 % 3], the second
            // staffed firm.
            m.FirmCode = staffed.empty() ? m_cast.firms[drawn] : staffed[drawn % staffed.size()];
        }
        // The matter's index makes each short name distinct; document() builds its folder path
        // from it.
        m.ShortName =
            QStringLiteral("%1%2").arg(clientLast.toUpper().remove(QLatin1Char('\'')).left(20)).arg(index + 1);
        m.Reference = QStringLiteral("%1/%2").arg(clientLast.left(3).toUpper()).arg(m_random.between(1000, 99999));
        m.Date = dateBetween(m_first, m_last);
        const int method = m_random.between(1, 100);
        // Roughly 85 percent T, 10 percent F, 3 percent S and 2 percent P.
        m.BillingMethod = method <= 85   ? QStringLiteral("T")
                          : method <= 95 ? QStringLiteral("F")
                          : method <= 98 ? QStringLiteral("S")
                                         : QStringLiteral("P");
        // 300 to 650 in steps of 25. A draw of 4 gives 400, stored as 400.00 an hour and 3200.00 a
        // day, that is eight hours.
        const int hourly = 300 + 25 * m_random.between(0, 14);
        m.RatePerHour = Decimal(int64_t(hourly) * 100, 2);
        m.RatePerDay = Decimal(int64_t(hourly) * 800, 2);
        if (m.BillingMethod == QLatin1String("F"))
            m.FIXEDRATE = Decimal(int64_t(m_random.between(10, 200)) * 10000, 2);
        // Most practices charge GST on top; some quote inclusive of it; a few
        // matters are GST free.
        const int gst = m_random.between(1, 100);
        // Roughly 70 percent exclusive, 20 percent inclusive and 10 percent free.
        m.GSTType = gst <= 70 ? GST::Exclusive : gst <= 90 ? GST::Inclusive : GST::Free;
        m.ONCHARGEDISBURSEMENTGST = m_random.chance(30) ? 1 : 0;
        // Matters opened in the last 730 days stay active, and about 5 percent of older ones do
        // too; the rest are completed.
        m.Active = m.Date > m_last - 730 || m_random.chance(5) ? 1 : 0;
        if (!m.Active)
            m.CompletedDate = std::min(m_last, m.Date + m_random.between(30, 900));
        m.MATTERNO = QStringLiteral("%1/%2").arg(DateTime::toYmd(m.Date).year).arg(m_random.between(1000, 999999));
        m.Court = m_random.pickText(kCourts);
        m.CLIENTSTATUS = m_random.pickText(kStatuses);
        if (m_random.chance(20))
            m.Notes = QStringLiteral("Instructions confirmed in writing. Conflict check clear.");
        if (Status s = fm.insert(m); !s)
            return s;
        code = m.JobCode;
        ++m_counts.matters;

        if (Status s = matterContacts(m, clientCode, other.first); !s)
            return s;
        // The last day work can fall on: the completion date, or two years after opening for an
        // active matter, capped at the practice's last day.
        const int32_t until = std::min(m_last, m.CompletedDate ? m.CompletedDate : m.Date + 730);
        for (int i = 0; i < workItems; ++i)
            if (Status s = workItem(m, until); !s)
                return s;
        for (int i = 0; i < 3; ++i)
            if (Status s = appointment(m, until); !s)
                return s;
        // A negative task count means two per matter. Otherwise the total is spread evenly, with
        // the remainder going to the first matters: 10 tasks over 4 matters gives 3, 3, 2 and 2.
        const int tasks = m_size.tasks < 0 || m_size.matters <= 0
                              ? 2
                              : m_size.tasks / m_size.matters + (index < m_size.tasks % m_size.matters);
        for (int i = 0; i < tasks; ++i)
            if (Status s = task(m, until); !s)
                return s;
        // Documents are spread the same way, three per matter by default.
        const int documents = m_size.documents < 0 || m_size.matters <= 0
                                  ? 3
                                  : m_size.documents / m_size.matters + (index < m_size.documents % m_size.matters);
        for (int i = 0; i < documents; ++i)
            if (Status s = document(m, until, i); !s)
                return s;
        return Status::ok();
    }

    // Links the instructing solicitor (type 0), the client (type 1) and, for matters with two
    // sides, the other party (type 2).
    Status matterContacts(const Matter& m, int32_t client, int32_t other)
    {
        auto& fm = m_ctx.file<MatterContact>();
        auto add = [&](int32_t person, uint8_t type) -> Status {
            MatterContact c = fm.prime();
            c.JobCode = m.JobCode;
            c.PERSONCODE = person;
            c.Type = type;
            if (Status s = fm.insert(c); !s)
                return s;
            ++m_counts.matterContacts;
            return Status::ok();
        };
        // The instructing solicitor is one of the matter's firm's people.
        if (!m_cast.solicitors.empty()) {
            // The draw is over all solicitors and is folded onto the firm's own list by remainder,
            // so it always lands on one of that firm's people.
            const std::size_t drawn = std::size_t(m_random.between(0, int(m_cast.solicitors.size()) - 1));
            // A firm without people has no entry here and the matter gets no solicitor.
            if (const auto it = m_cast.solicitorsOf.find(m.FirmCode); it != m_cast.solicitorsOf.end())
                if (Status s = add(it->second[drawn % it->second.size()], 0); !s)
                    return s;
        }
        // Advice matters link only the client.
        if (m.MatterType == QLatin1String("Advice"))
            return add(client, 1);
        if (Status s = add(client, 1); !s)
            return s;
        // When both draws picked the same contact, it is linked once, as client.
        return other == client ? Status::ok() : add(other, 2);
    }

    // Writes one priced work item dated within the matter's working range.
    Status workItem(const Matter& m, int32_t until)
    {
        auto& fm = m_ctx.file<WorkItems>();
        WorkItems w = fm.prime();
        w.JobCode = m.JobCode;
        w.ItemDate = dateBetween(m.Date, until);
        w.ItemTime = workingTime();
        w.FEEEARNER = m_userId;
        // Draws 1 to 60 give timed entries, 61 to 80 hourly, 81 to 85 daily and 86 to 100
        // disbursements.
        const int kind = m_random.between(1, 100);
        if (kind <= 85) {
            w.ItemType = 1;
            if (kind <= 60) {
                w.QuantityType = QStringLiteral("X");
                // Six-minute units up to six hours; 90 minutes is split into 1 hour and 30 minutes
                // for fromHms, and the time value is stored at 2 places.
                const int minutes = 6 * m_random.between(1, 60);
                w.Quantity = Decimal(int64_t(DateTime::fromHms(minutes / 60, minutes % 60)) * 100, 2);
            } else if (kind <= 80) {
                w.QuantityType = QStringLiteral("H");
                // 0.25 to 10.00 hours in quarter hours.
                w.Quantity = Decimal(int64_t(m_random.between(1, 40)) * 25, 2);
            } else {
                w.QuantityType = QStringLiteral("D");
                // Half a day to two days in halves.
                w.Quantity = Decimal(int64_t(m_random.between(1, 4)) * 50, 2);
            }
            w.AdditionalText = m_texts.isEmpty() ? QStringLiteral("Attend to matter")
                                                 : m_texts[m_random.between(0, int(m_texts.size()) - 1)];
        } else {
            w.ItemType = 2;
            w.QuantityType = QStringLiteral("F");
            // 0.20 to 1500.00.
            w.Quantity = Decimal(int64_t(m_random.between(20, 150000)), 2);
            w.AdditionalText = m_random.pickText(kDisbursements);
        }
        // Priced through the same calculation as a time entry window, using the settings saved
        // earlier and the matter's GST type.
        TimeEntryPrice price =
            CalculateTimeEntry(m_ctx, m_settings, TimeEntryInput::of(w)).forSave(m.GSTType, m_settings.taxRate);
        // Court filing fees carry no GST.
        if (w.ItemType == 2 && w.AdditionalText == QLatin1String("Filing fee"))
            price = TimeEntryPrice::withGST(price.price, Decimal(0, 2));
        w.Price = price.price;
        w.GST = price.gst;
        w.PriceIncGST = price.priceIncGST;
        if (Status s = fm.insert(w); !s)
            return s;
        ++m_counts.workItems;
        return Status::ok();
    }

    // The accounts of the default chart the practice's own entries use.
    enum ChartAccount : int32_t {
        Bank = 4,
        IssuedCapital = 31,
        GSTPayable = 47,
        Consultancy = 14,
        FloorFees = 22,
        Telephone = 30,
        Insurance = 21,
        BarFees = 62,
        Library = 49,
        LibraryDepreciation = 72,
        AccumulatedLibrary = 69,
        Stationery = 58,
        Disbursements = 48,
        Visa = 44,
        TradeCreditors = 37,
        RetainedEarnings = 32,
        Hardware = 64,
        HardwareDepreciation = 84,
        BadDebts = 50,
        Travel = 63,
        OtherIncome = 16,
        DividendIncome = 77,
        Printer = 82,
        InterestIncome = 15,
        BankCharges = 18,
    };

    // Whole dollars from low to high inclusive, held as cents at 2 places.
    Decimal dollars(int low, int high) { return Decimal(int64_t(m_random.between(low, high)) * 100, 2); }

    // One fixed day per year, shared by the purchase in the journal and the sale check in
    // otherIncome().
    static int32_t printerBought(int year) { return DateTime::fromYmd(year, 4, 10); }

    // MakeJournalEntry returns 0 when it refuses an entry, which is reported as a failure naming
    // the entry's text.
    Status postEntry(const QString& text, int32_t date, const PostingQueue& debits, const PostingQueue& credits)
    {
        if (MakeJournalEntry(m_ctx, QStringLiteral("GJ; ") + text, JournalLink::GeneralJournal, 0, date, debits,
                             credits)
            == 0)
            return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                QStringLiteral("The general journal entry \"%1\" was refused.").arg(text));
        ++m_counts.journals;
        return Status::ok();
    }

    // A general journal entry for each of the practice's own money movements,
    // a year to a transaction.
    Status generalJournal()
    {
        struct Entry {
            QString text;
            int32_t date;
            PostingQueue debits, credits;
        };
        // One line each side: `amount` from `from` to `to`.
        auto entry = [](const QString& text, int32_t date, int32_t to, int32_t from, const Decimal& amount) {
            return Entry{text, date, {{to, amount}}, {{from, amount}}};
        };
        const int firstYear = DateTime::toYmd(m_first).year;
        const int lastYear = DateTime::toYmd(m_last).year;
        for (int year = firstYear; year <= lastYear; ++year) {
            std::vector<Entry> entries;
            if (year == firstYear) {
                // Capital and the library come in the first days of the first year, before any
                // monthly outgoing.
                entries.push_back(entry(QStringLiteral("Capital introduced"), m_first + 1, Bank, IssuedCapital,
                                        dollars(15000, 25000)));
                entries.push_back(
                    entry(QStringLiteral("Library purchased"), m_first + 4, Library, Bank, dollars(3000, 6000)));
            }
            for (int month = 1; month <= 12; ++month) {
                const QString when = QStringLiteral(" %1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
                const Decimal fees = dollars(9000, 28000);
                // GST at 10 percent rounded to cents: fees of 10000.00 give 1000.00 GST and a bank
                // debit of 11000.00, against 10000.00 income and 1000.00 GST payable.
                const Decimal gst = (fees * Decimal(10) / Decimal(100)).rounded(2);
                entries.push_back({QStringLiteral("Fees banked") + when,
                                   DateTime::fromYmd(year, month, 28),
                                   {{Bank, fees + gst}},
                                   {{Consultancy, fees}, {GSTPayable, gst}}});
                entries.push_back(entry(QStringLiteral("Floor fees") + when, DateTime::fromYmd(year, month, 1),
                                        FloorFees, Bank, dollars(1800, 2400)));
                entries.push_back(entry(QStringLiteral("Telephone") + when, DateTime::fromYmd(year, month, 15),
                                        Telephone, Bank, dollars(80, 220)));
            }
            entries.push_back(entry(QStringLiteral("Professional indemnity insurance"), DateTime::fromYmd(year, 7, 1),
                                    Insurance, Bank, dollars(2000, 3500)));
            entries.push_back(entry(QStringLiteral("Bar association fees"), DateTime::fromYmd(year, 7, 10), BarFees,
                                    Bank, dollars(900, 1400)));
            entries.push_back(entry(QStringLiteral("Depreciation of the library"), DateTime::fromYmd(year, 6, 30),
                                    LibraryDepreciation, AccumulatedLibrary, dollars(300, 600)));
            // A new printer each year, for more than the old one fetches.
            entries.push_back(
                entry(QStringLiteral("Printer bought"), printerBought(year), Printer, Bank, Decimal(90000, 2)));

            WriteTransaction tx(m_ctx);
            if (!tx)
                return tx.status();
            for (const Entry& e : entries)
                if (Status s = within(e.date) ? postEntry(e.text, e.date, e.debits, e.credits) : Status::ok(); !s)
                    return s;
            if (Status s = tx.commit(); !s)
                return s;
        }
        return Status::ok();
    }

    // The practice's payments of every class, and disbursements paid for its
    // matters, a year to a transaction, saved as the spend-money window saves them.
    // Each active matter's older work is billed month by month, through the
    // invoice save the forms use; its latest month stays work in progress.
    Status invoices()
    {
        std::vector<Matter> active;
        if (Status s = m_ctx.file<Matter>().read(active, Matter::CodeKey); !s)
            return s;
        // Only active matters are billed; completed ones keep all their work unbilled.
        std::erase_if(active, [](const Matter& m) { return !m.Active; });
        for (const Matter& m : active) {
            std::map<int, std::vector<int32_t>> byMonth;
            std::vector<WorkItems> work;
            if (Status s = m_ctx.file<WorkItems>().read(work, WorkItems::MatterDateKey, {m.JobCode}); !s)
                return s;
            for (const WorkItems& w : work) {
                const DateTime::Ymd d = DateTime::toYmd(w.ItemDate);
                // Groups unbilled work by a month key of year × 12 + month − 1, leaving out items
                // of type 3. std::map keeps the keys in time order.
                if (w.InvoiceCode == 0 && w.ItemType != 3)
                    byMonth[d.year * 12 + d.month - 1].push_back(w.WORKITEMCODE);
            }
            // A matter with work in fewer than two months gets no invoice, since its one month is
            // its latest.
            if (byMonth.size() < 2)
                continue;
            // Drops the latest month, which stays as work in progress.
            byMonth.erase(std::prev(byMonth.end()));
            for (const auto& [month, items] : byMonth) {
                InvoiceDraft draft;
                std::optional<Matter> stored;
                // Fetched again for each invoice rather than taken from `active`, so each draft
                // starts from the matter as stored after this matter's earlier invoices were
                // saved.
                if (Status s = m_ctx.file<Matter>().fetch(stored, Matter::CodeKey, {m.JobCode}); !s)
                    return s;
                if (!stored)
                    return Status::fail(Status::Code::NotFound, QStringLiteral("Make Practice"),
                                        QStringLiteral("Matter %1 is gone.").arg(m.JobCode));
                draft.matter = *stored;
                // Dated the first day of the next month.
                const int next = month + 1;
                draft.invoice = primeInvoice(m_ctx, draft.matter, 30);
                // Turns the key back into a date: December of year Y has key Y × 12 + 11, so
                // `next` is Y × 12 + 12, which gives year Y + 1 and month 1, and the invoice is
                // dated the 1st of that January.
                draft.invoice.InvoiceDate = DateTime::fromYmd(next / 12, next % 12 + 1, 1);
                draft.invoice.DueDate = draft.invoice.InvoiceDate + 30;
                // The number the save should assign is the one the primed invoice already holds.
                draft.expectedNumber = draft.invoice.InvoiceCode;
                if (!LoadInvoiceItems(m_ctx, items, draft))
                    return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                        QStringLiteral("The work of %1 could not be read.").arg(m.ShortName));
                // A month whose items total zero or less is left unbilled rather than saved.
                if (draft.invoice.InvoiceTotal.sign() <= 0)
                    continue;
                if (saveInvoice(m_ctx, draft).outcome != InvoiceSaveResult::Outcome::Saved)
                    return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                        QStringLiteral("An invoice of %1 could not be saved.").arg(m.ShortName));
                ++m_counts.invoices;
            }
            // Without the services hook, invoice and work totals are recomputed once per matter
            // after all its invoices, in a transaction of their own.
            if (!services().RecalcMatterWorkTotals) {
                WriteTransaction tx(m_ctx);
                if (Status s = RecalcMatterInvoiceTotals(m_ctx, m.JobCode); !s)
                    return s;
                if (Status s = RecalcMatterWorkTotals(m_ctx, m.JobCode); !s)
                    return s;
                if (Status s = tx.commit(); !s)
                    return s;
            }
        }
        return Status::ok();
    }

    // Most invoices are paid some weeks after they are issued, through the
    // receipt save the form uses: most in full, some in part, some with a
    // little over kept as a matter or firm credit, some paying every invoice
    // of the firm at once; the newest and a few others stay unpaid.
    Status receipts()
    {
        std::vector<Invoice> all;
        if (Status s = m_ctx.file<Invoice>().read(all, Invoice::InvoiceKey); !s)
            return s;
        for (const Invoice& listed : all) {
            // Invoice 23 dated day D is paid on D + 14 + 23, that is D + 37, and is of kind 3, a
            // part payment.
            const int32_t paidOn = listed.InvoiceDate + 14 + int32_t(listed.InvoiceCode % 30);
            const int kind = int(listed.InvoiceCode % 10);
            // Payments that would land after the last day are skipped, which leaves the newest
            // invoices unpaid; kinds 0 and 7 are never paid here, so overdue() has invoices to act
            // on.
            if (paidOn > m_last || kind == 0 || kind == 7)
                continue;
            std::optional<Invoice> inv;
            // Fetched again because an earlier firm-wide receipt may already have paid this
            // invoice, which the outstanding check then skips.
            if (Status s = m_ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {listed.InvoiceCode}); !s)
                return s;
            if (!inv || inv->AmountOutstanding.sign() <= 0)
                continue;
            ReceiptDraft d;
            if (!openReceiptDraft(m_ctx, inv->JobCode, d))
                return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                    QStringLiteral("A receipt of invoice %1 could not be prepared.")
                                        .arg(inv->InvoiceCode));
            d.income.IncomeDate = paidOn;
            // Odd kinds come by direct deposit, even kinds by cheque.
            d.income.IncomeType = kind % 2 ? QStringLiteral("Direct Deposit") : QStringLiteral("Cheque");
            d.income.Payee = d.firm.ContactName;
            CreditHolder holder = CreditHolder::None;
            const Decimal owed = inv->AmountOutstanding;
            // Only codes ending in 9 that are also 9 mod 20 (9, 29, 49 …) pay the whole firm's
            // account; 19, 39 and so on fall through and are paid in full.
            if (kind == 9 && listed.InvoiceCode % 20 == 9) {
                // The firm settles everything it owes, with a round sum over.
                d.showWhat = 1;
                LoadAllocationList(m_ctx, d);
                // Only what was issued by then, and not what is left unpaid on purpose.
                std::erase_if(d.entries, [&](const ReceiptAllocationEntry& e) {
                    // Leaves out invoices issued after this payment and those of kinds 0 and 7, so
                    // the firm does not pay what is kept unpaid on purpose.
                    return e.InvoiceDate > paidOn || e.InvoiceCode % 10 == 0 || e.InvoiceCode % 10 == 7;
                });
                Decimal sum{0, 2};
                for (const ReceiptAllocationEntry& e : d.entries)
                    sum += e.AmountRemaining;
                // The 100.00 over what is due is left as a credit held for the firm.
                d.amountReceived = sum + Decimal(10000, 2);
                // Called after the received amount is set, since allocation spreads that amount
                // over the remaining entries.
                AutoAllocate(d);
                holder = CreditHolder::Firm;
            } else {
                // Clears whatever the draft applied when it was opened, so only the invoice being
                // paid receives money.
                for (ReceiptAllocationEntry& e : d.entries)
                    e.AmountApplied = Decimal{0, 2};
                const auto it = std::find_if(d.entries.begin(), d.entries.end(), [&](const ReceiptAllocationEntry& e) {
                    return e.InvoiceCode == inv->InvoiceCode;
                });
                // An invoice not in the matter's allocation list is skipped.
                if (it == d.entries.end())
                    continue;
                if (kind == 3) { // in part
                    // Half of what is owed, rounded to cents: 333.33 owed gives 166.67 applied.
                    it->AmountApplied = (owed * Decimal(1) / Decimal(2)).rounded(2);
                    d.amountReceived = it->AmountApplied;
                } else if (kind == 5) { // a little over, kept for the matter
                    it->AmountApplied = owed;
                    // 50.00 over is kept as a credit for the matter.
                    d.amountReceived = owed + Decimal(5000, 2);
                    holder = CreditHolder::Matter;
                } else {
                    it->AmountApplied = owed;
                    d.amountReceived = owed;
                }
            }
            if (writeReceipt(m_ctx, d, holder).outcome != ReceiptSaveResult::Outcome::Saved)
                return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                    QStringLiteral("A receipt of invoice %1 could not be saved.").arg(inv->InvoiceCode));
            ++m_counts.receipts;
        }
        return Status::ok();
    }

    // Of the invoices left unpaid on purpose, some are written off to bad debt
    // three months after they fell due and some are charged a period's interest
    // two months after, through the routines the invoice view and list use.
    Status overdue()
    {
        std::vector<Invoice> invoices;
        if (Status s = m_ctx.file<Invoice>().read(invoices, Invoice::InvoiceKey); !s)
            return s;
        std::vector<Invoice> unpaid;
        // Interest invoices carry a parent code and are never themselves handled here.
        for (const Invoice& inv : invoices)
            if (inv.ParentInvoiceCode == 0 && inv.AmountOutstanding.sign() > 0)
                unpaid.push_back(inv);
        for (const Invoice& inv : unpaid) {
            if (inv.InvoiceCode % 20 == 17 && inv.DueDate + 90 <= m_last) {
                if (!writeOffInvoice(m_ctx, inv.InvoiceCode, inv.AmountOutstanding, inv.DueDate + 90))
                    return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                        QStringLiteral("Invoice %1 could not be written off.").arg(inv.InvoiceCode));
                ++m_counts.writeOffs;
            } else if (inv.InvoiceCode % 20 == 10 && inv.DueDate + 60 <= m_last) {
                const int32_t upTo = inv.DueDate + 60;
                InterestDraft d;
                // An invoice that cannot be opened for interest is passed over without failing the
                // build.
                if (!openInterestDraft(m_ctx, inv.InvoiceCode, d, nullptr, upTo))
                    continue;
                // Without a positive interest rate from the draft, a rate of 10.00 is used, and
                // interest is worked out again over the days since the last interest date.
                if (d.rate.sign() <= 0) {
                    d.rate = Decimal(1000, 2);
                    d.interest = CalculateInterest(d.outstanding, d.rate, upTo - d.lastInterestDate);
                }
                if (saveInterestInvoice(m_ctx, d, upTo) == 0)
                    return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                        QStringLiteral("Interest on invoice %1 could not be charged.")
                                            .arg(inv.InvoiceCode));
                ++m_counts.interestInvoices;
            }
        }
        return Status::ok();
    }

    // Money received that is not a receipt, of every class, a year to a
    // transaction, saved as the receive-money window saves it.
    Status otherIncome()
    {
        const int firstYear = DateTime::toYmd(m_first).year;
        const int lastYear = DateTime::toYmd(m_last).year;
        for (int year = firstYear; year <= lastYear; ++year) {
            WriteTransaction tx(m_ctx);
            if (!tx)
                return tx.status();
            const auto receive = [&](const char* cls, int32_t date, int32_t to, const Decimal& amount, bool gst,
                                     const QString& note, const char* payor) -> Status {
                if (!within(date))
                    return Status::ok();
                IncomeEntry r;
                Income& i = r.income;
                i.IncomeClass = QString::fromLatin1(cls);
                i.IncomeType = QStringLiteral("Direct Deposit");
                i.Payee = QString::fromLatin1(payor);
                i.IncomeDate = date;
                i.Amount = amount;
                // GST at 10 percent of the amount when it applies: 500.00 gives 50.00.
                i.GST = gst ? (amount * Decimal(10) / Decimal(100)).rounded(2) : Decimal(0, 2);
                i.BankAccountCode = Bank;
                i.IncomeAccountCode = to;
                i.Note = note;
                // The true argument is passed to saveIncomeEntry as its third parameter; a refusal
                // is reported with the entry's note and the routine's own message.
                if (Status s = saveIncomeEntry(m_ctx, r, true); !s)
                    return Status::fail(s.code, QStringLiteral("Make Practice"),
                                        QStringLiteral("The income \"%1\" was refused: %2").arg(note, s.message));
                ++m_counts.otherIncome;
                return Status::ok();
            };
            const QString when = QStringLiteral(" %1").arg(year);
            // Every call in the braced list runs before the loop tests any result, so all seven
            // saves of the year are attempted; the first failure in list order is returned and the
            // year is left uncommitted.
            for (Status s : {receive("Income", DateTime::fromYmd(year, 3, 12), OtherIncome, dollars(200, 900), true,
                                     QStringLiteral("Lecture fee") + when, "College of Law"),
                             receive("Income", DateTime::fromYmd(year, 9, 8), DividendIncome, dollars(100, 600), false,
                                     QStringLiteral("Dividend") + when, "Share registry"),
                             // The old printer goes only once the new one is in the books.
                             receive("Capital", within(printerBought(year)) ? DateTime::fromYmd(year, 5, 20) : 0,
                                     Printer, dollars(50, 300), true,
                                     QStringLiteral("Old printer sold") + when, "Cash Converters"),
                             receive("GST Refund", DateTime::fromYmd(year, 8, 2), GSTPayable, dollars(100, 800), false,
                                     QStringLiteral("GST refund") + when, "ATO"),
                             receive("Tax Refund", DateTime::fromYmd(year, 11, 15), TradeCreditors, dollars(300, 2500),
                                     false, QStringLiteral("Tax refund") + when, "ATO"),
                             receive("Personal", DateTime::fromYmd(year, 2, 3), IssuedCapital, dollars(1000, 5000),
                                     false, QStringLiteral("Money brought in") + when, ""),
                             receive("Other", DateTime::fromYmd(year, 6, 25), OtherIncome, dollars(20, 200), false,
                                     QStringLiteral("Refund of overpayment") + when, "Law Book Co")})
                if (!s)
                    return s;
            if (Status s = tx.commit(); !s)
                return s;
        }
        return Status::ok();
    }

    // The bank's monthly fee and interest on the cheque account.
    Status bankCharges()
    {
        for (int32_t month = 0;; ++month) {
            const DateTime::Ymd first = DateTime::toYmd(m_first);
            // `month` counts months from that January: month 14 is March of the following year.
            const int year = first.year + month / 12;
            const int32_t end = DateTime::fromYmd(year, month % 12 + 1, 28);
            if (end > m_last)
                break;
            if (end < m_first)
                continue;
            for (const BankEntry::Kind kind : {BankEntry::Fee, BankEntry::Interest}) {
                const bool fee = kind == BankEntry::Fee;
                BankEntry e;
                e.kind = kind;
                e.bankCode = Bank;
                e.date = end;
                // Fees of 5.00 to 30.00 and interest of 1.00 to 40.00.
                e.amount = Decimal(int64_t(m_random.between(fee ? 500 : 100, fee ? 3000 : 4000)), 2);
                e.note = fee ? QStringLiteral("Account keeping fee") : QStringLiteral("Interest");
                e.accountCode = fee ? BankCharges : InterestIncome;
                if (Status s = saveBankEntry(m_ctx, e); !s)
                    return s;
            }
        }
        return Status::ok();
    }

    // The cheque account reconciled against each month's statement up to
    // three months before the practice's last day.
    Status reconciliations()
    {
        const DateTime::Ymd last = DateTime::toYmd(m_last);
        // The first day of the month three months before the last day's month: a last day in
        // February gives November of the year before, and one in May gives February.
        const int32_t upTo = DateTime::fromYmd(last.month > 3 ? last.year : last.year - 1,
                                               last.month > 3 ? last.month - 3 : last.month + 9, 1);
        Decimal balance{0, 2};
        std::vector<ReconcileRow> rows;
        for (int32_t month = 1;; ++month) {
            const DateTime::Ymd first = DateTime::toYmd(m_first);
            // The first of the following month less one day: month 1 gives the last day of January
            // of the first year.
            const int32_t statement = DateTime::fromYmd(first.year + month / 12, month % 12 + 1, 1) - 1;
            if (statement >= upTo)
                break;
            if (statement < m_first)
                continue;
            if (Status s = loadReconciliation(m_ctx, Bank, statement, false, rows); !s)
                return s;
            // Every loaded row is ticked, so each statement clears everything listed for it up to
            // its date.
            balance = calculatedBalance(balance, rows, std::vector<bool>(rows.size(), true));
            std::vector<int32_t> ids;
            for (const ReconcileRow& r : rows)
                ids.push_back(r.journalId);
            if (Status s = reconcileAccount(m_ctx, Bank, statement, balance, ids); !s)
                return s;
            ++m_counts.reconciliations;
        }
        return Status::ok();
    }

    // The practice's payments of every class, and disbursements paid for its matters, one
    // transaction per year, saved through the same routine the spend-money window uses.
    Status payments()
    {
        // Codes of every matter, active or not, for disbursements drawn at random.
        std::vector<int32_t> jobs;
        std::vector<Matter> matters;
        if (Status s = m_ctx.file<Matter>().readAll(matters); !s)
            return s;
        for (const Matter& m : matters)
            jobs.push_back(m.JobCode);
        // Payees are drawn at random for each payment, whatever its class.
        const char* const payees[] =
            {"Officeworks", "Telstra", "Court Registry", "Qantas", "Australia Post", "Law Book Co", "ATO", "Dell"};
        const char* const disbursements[] = {"Filing fee",     "Courier",      "Transcript",       "Search fee",
                                             "Process server", "Photocopying", "Travel to hearing"};
        const int firstYear = DateTime::toYmd(m_first).year;
        const int lastYear = DateTime::toYmd(m_last).year;
        for (int year = firstYear; year <= lastYear; ++year) {
            WriteTransaction tx(m_ctx);
            if (!tx)
                return tx.status();
            std::vector<int32_t> touched;
            // Saves one payment and skips it when its day is outside the practice's days. Jobs
            // charged with a disbursement are noted so their totals can be recomputed before the
            // year commits.
            const auto pay = [&](const char* cls, int32_t date, int32_t from, int32_t to, const Decimal& amount,
                                 bool gst, const QString& note, int32_t job = 0) -> Status {
                if (!within(date))
                    return Status::ok();
                SpendPayment p;
                Expenditure& e = p.expense;
                e.ExpenditureClass = QString::fromLatin1(cls);
                e.ExpenditureType = from == Visa ? QStringLiteral("Credit Card") : QStringLiteral("Cheque");
                // Card payments carry no cheque number; bank payments get a random six-digit one.
                e.ChequeNo = from == Visa ? 0 : m_random.between(100000, 999999);
                e.Payee = QString::fromLatin1(m_random.pick(payees));
                e.Date = date;
                e.Amount = amount;
                e.GST = gst ? (amount * Decimal(10) / Decimal(100)).rounded(2) : Decimal(0, 2);
                e.BankAccountCode = from;
                e.ExpenseAccountCode = to;
                e.Note = note;
                p.matterCode = job;
                // The true argument is passed to saveSpendPayment as its third parameter; a
                // refusal is reported with the payment's note and the routine's own message.
                if (Status s = saveSpendPayment(m_ctx, p, true); !s)
                    return Status::fail(s.code, QStringLiteral("Make Practice"),
                                        QStringLiteral("The payment \"%1\" was refused: %2").arg(note, s.message));
                if (job != 0)
                    touched.push_back(job);
                ++m_counts.payments;
                return Status::ok();
            };
            for (int month = 1; month <= 12; ++month) {
                const QString when = QStringLiteral(" %1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
                // Each month's payments are chained on `s`, so a failure stops the rest of that
                // month, and the loop then returns it.
                Status s = pay("Expense", DateTime::fromYmd(year, month, 5), m_random.chance(30) ? Visa : Bank,
                               Stationery, dollars(40, 400), true, QStringLiteral("Stationery") + when);
                if (s)
                    s = pay("Personal", DateTime::fromYmd(year, month, 20), Bank, RetainedEarnings, dollars(2000, 6000),
                            false, QStringLiteral("Drawings") + when);
                // GST is paid in months 3, 6, 9 and 12.
                if (s && month % 3 == 0)
                    s = pay("Pay GST", DateTime::fromYmd(year, month, 21), Bank, GSTPayable, dollars(1500, 4000), false,
                            QStringLiteral("BAS quarter to") + when);
                // Three disbursements a month on randomly drawn matters, about 70 percent of them
                // with GST; none when there are no matters.
                for (int i = 0; s && !jobs.empty() && i < 3; ++i) {
                    const int32_t job = jobs[std::size_t(m_random.between(0, int(jobs.size()) - 1))];
                    s = pay("Matter Expense", DateTime::fromYmd(year, month, m_random.between(1, 28)), Bank,
                            Disbursements, dollars(20, 900), m_random.chance(70),
                            QString::fromLatin1(m_random.pick(disbursements)), job);
                }
                if (!s)
                    return s;
            }
            // The year's income tax is owed from 30 June (the practice's
            // own, so drawn from its earnings) and paid in October.
            const int32_t taxPaid = DateTime::fromYmd(year, 10, 31);
            const Decimal tax = dollars(5000, 15000);
            // The liability is posted only in years whose October payment falls within the
            // practice's days, so the payment always has a liability to settle. Its date is 30
            // June, or the first day when that is later.
            if (within(taxPaid))
                if (Status s = postEntry(QStringLiteral("Income tax %1 owed").arg(year - 1),
                                         std::max(m_first, DateTime::fromYmd(year, 6, 30)),
                                         {{RetainedEarnings, tax}}, {{TradeCreditors, tax}});
                    !s)
                    return s;
            // As in otherIncome(), every payment in this list runs before any result is tested.
            for (Status s : {pay("Pay Tax", taxPaid, Bank, TradeCreditors, tax, false,
                                 QStringLiteral("Income tax %1").arg(year - 1)),
                             pay("Capital", DateTime::fromYmd(year, 3, 14), Bank, Hardware, dollars(1200, 3000), true,
                                 QStringLiteral("Computer")),
                             pay("Depreciation", DateTime::fromYmd(year, 6, 30), Hardware, HardwareDepreciation,
                                 dollars(300, 900), false, QStringLiteral("Depreciation of the computers")),
                             pay("Other", DateTime::fromYmd(year, 9, 12), Visa, Travel, dollars(300, 1500), false,
                                 QStringLiteral("Conference travel"))})
                if (!s)
                    return s;
            if (!services().RecalcMatterWorkTotals) {
                // Recomputed once per matter however many disbursements it received that year.
                std::sort(touched.begin(), touched.end());
                touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
                for (int32_t job : touched)
                    if (Status s = RecalcMatterWorkTotals(m_ctx, job); !s)
                        return s;
            }
            if (Status s = tx.commit(); !s)
                return s;
        }
        return Status::ok();
    }

    Status appointment(const Matter& m, int32_t until)
    {
        auto& fm = m_ctx.file<Appointment>();
        Appointment a = fm.prime();
        // Never after the matter's range ends and so never after the last day; a one-day
        // appointment.
        a.APPOINTMENTDATE = dateBetween(m.Date, until);
        a.APPOINTMENTENDDATE = a.APPOINTMENTDATE;
        // Starting 9:00 to 15:30 on the hour or half hour, lasting 30 minutes to four hours.
        a.APPOINTMENTTIME = DateTime::fromHms(m_random.between(9, 15), m_random.chance(50) ? 0 : 30);
        a.USERCODE = m_userCode;
        a.DURATION = 30 * m_random.between(1, 8);
        a.JOBCODE = m.JobCode;
        const QString kind = m_random.pickText(kAppointmentKinds);
        a.APPOINTMENTTYPE = kind;
        a.SUBJECT = kind + QStringLiteral(": ") + m.Matter;
        a.LOCATION = kind == QLatin1String("Conference") ? QStringLiteral("Chambers") : m.Court;
        a.REMINDER = m_random.chance(50) ? 1 : 0;
        a.REMINDERMINUTESBEFORE = a.REMINDER ? 60 : 0;
        // Stored as 1 for every appointment.
        a.FREQUENCY = 1;
        if (Status s = fm.insert(a); !s)
            return s;
        ++m_counts.appointments;
        // A practice in daily use answered each reminder as it came up: every
        // appointment is on or before the last day, so each reminder is
        // dismissed, as the reminder window's Dismiss writes it.
        if (a.REMINDER) {
            // The exception is keyed by the appointment's code read back after insert and by its
            // own day.
            AptmntExc x;
            x.APPOINTMENTID = a.AppointmentId;
            x.ExceptionDate = a.APPOINTMENTDATE;
            x.REMINDERCANCELLED = 1;
            if (Status s = m_ctx.file<AptmntExc>().insert(x); !s)
                return s;
        }
        return Status::ok();
    }

    Status task(const Matter& m, int32_t until)
    {
        auto& fm = m_ctx.file<Tasks>();
        Tasks t = fm.prime();
        t.JobCode = m.JobCode;
        t.USERCODE = m_userCode;
        t.StartDate = dateBetween(m.Date, until);
        t.DueDate = t.StartDate + m_random.between(1, 30);
        t.Status = m.Active ? m_random.pickText(kTaskStatuses) : QStringLiteral("Completed");
        t.Priority = uint8_t(m_random.between(0, 2));
        t.PercentComplete = t.Status == QLatin1String("Completed") ? 100 : uint8_t(m_random.between(0, 9) * 10);
        t.Description = m_random.pickText(kTaskTexts);
        // Every fourth task, when open, carries a reminder within the next two
        // months: those of earlier days were answered as they came up. Taken
        // from the count, so the rest of the practice stays as it was.
        const int64_t n = m_counts.tasks;
        if (t.Status != QLatin1String("Completed") && n % 4 == 0) {
            t.REMINDER = 1;
            // Reminders fall 1 to 60 days after the last day: task 4 gives the last day + 29 at
            // 12:15.
            t.REMINDERDATE = m_last + 1 + int32_t((n * 7) % 60);
            t.REMINDERTIME = DateTime::fromHms(8 + int(n % 10), int(n / 4 % 4) * 15);
        }
        if (Status s = fm.insert(t); !s)
            return s;
        ++m_counts.tasks;
        return Status::ok();
    }

    Status document(const Matter& m, int32_t until, int number)
    {
        auto& fm = m_ctx.file<Documents>();
        Documents d = fm.prime();
        d.CONTEXT = QStringLiteral("MATTER");
        d.CONTEXTID = m.JobCode;
        d.JobCode = m.JobCode;
        // The first document of each matter is always of class 3, which alone gets a template
        // name.
        d.DocumentClass = number == 0 ? 3 : uint8_t(m_random.between(1, 5));
        d.TEMPLATENAME = d.DocumentClass == 3 ? m_random.pickText(kDocuments) : QString();
        d.DocumentType = 0;
        // Entries numbered 2, 5, 8 and so on store DraftStatus 0; the others store 1.
        d.DraftStatus = number % 3 == 2 ? 0 : 1; // every third entry of a matter is still a draft
        // A path under a "<Documents>" prefix, grouped by the first letter of the short name and
        // then the short name itself.
        d.DocumentName = QStringLiteral("<Documents>/Matters/%1/%2/Document %3.odt")
                             .arg(m.ShortName.left(1), m.ShortName)
                             .arg(number + 1);
        // Cut to 50 characters.
        d.DocumentAuthor = m_practitioner.left(50);
        d.USERID = m_userId;
        d.GenerateDate = dateBetween(m.Date, until);
        d.GenerateTime = workingTime();
        d.Description = QStringLiteral("Document %1 of %2").arg(number + 1).arg(m.Matter);
        if (Status s = fm.insert(d); !s)
            return s;
        ++m_counts.documents;
        return Status::ok();
    }

    ThreadContext& m_ctx;
    // Copied from the caller; m_counts refers to the caller's tally, which must outlive the
    // Filler.
    PracticeSize m_size;
    Random m_random;
    PracticeCounts& m_counts;
    // Filled by contacts(); read by matter() and matterContacts().
    Cast m_cast;
    // Descriptions for timed, hourly and daily work, taken from the data file's text notes at the
    // start of run().
    QStringList m_texts;
    // Set by settingsAndUser() and used by every work item's price.
    PricingSettings m_settings;
    QString m_practitioner;
    QString m_userId;
    int32_t m_userCode = 0;
    // The practice's first and last days, fixed by the constructor.
    int32_t m_first = 0;
    int32_t m_last = 0;
};

// Deletes the data file and any side files kept next to it under these suffixes; files that do not
// exist are passed over.
void removeWithSideFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

PracticeMaker::PracticeMaker(PracticeSize size, uint32_t seed) : m_size(size), m_seed(seed) {}

// Returns the same day on every call, unlike DateTime::today().
int32_t PracticeMaker::fixedToday()
{
    return DateTime::fromYmd(2024, 12, 31);
}

namespace {

// Closes each financial year ending on 30 June that falls strictly between the first and last
// journal dates, earliest first. A file without journals closes nothing.
Status closeYears(ThreadContext& ctx, PracticeCounts& counts)
{
    std::vector<Journal> journals;
    if (Status s = ctx.file<Journal>().read(journals, Journal::JournalDateKey); !s)
        return s;
    // The journals are read in date order, so the first and last records give the range.
    const int32_t first = journals.empty() ? 0 : journals.front().Date;
    const int32_t last = journals.empty() ? 0 : journals.back().Date;
    for (int year = DateTime::toYmd(first).year; first != 0 && year <= DateTime::toYmd(last).year; ++year) {
        const int32_t end = DateTime::fromYmd(year, 6, 30);
        // A year end on or before the first entry, or on or after the last one, is not closed.
        if (end <= first || end >= last)
            continue;
        // Each close uses the year-end data loaded for that same day, and any outcome other than
        // Closed ends the build.
        if (closeYearAccounts(ctx, end, loadYearEnd(ctx, end, false)) != YearEndResult::Closed)
            return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"),
                                QStringLiteral("The financial year to 30 June %1 could not be closed.").arg(year));
        ++counts.closes;
    }
    return Status::ok();
}

} // namespace

Status PracticeMaker::build(QString& path)
{
    // Counts start from zero on each build, so they describe only this file.
    m_counts = {};
    if (!CreateDataFile(path, uint8_t(CreateMode::NewFile)))
        return Status::fail(Status::Code::IoError, QStringLiteral("Make Practice"),
                            QStringLiteral("The data file %1 could not be created.").arg(path));
    // The context is scoped so it has ended before a failed build's files are removed.
    Status s;
    {
        ThreadContext ctx(path);
        // A positive m_today fixes the practice's last day; otherwise the clock's day is used.
        s = Filler(ctx, m_size, m_seed, m_today > 0 ? m_today : DateTime::today(), m_counts).run();
        // The busy ledger and year closes are optional and run only after the practice is filled,
        // each only if every step before it succeeded.
        if (s && m_size.busyLedger)
            s = addBusyLedger(ctx, m_today > 0 ? m_today : DateTime::today(), m_counts);
        if (s && m_closeYears)
            s = closeYears(ctx, m_counts);
        // Made as a busy practice's file is kept: with the planner's statistics.
        if (s)
            s = schema::gatherStatistics(ctx);
    }
    // On any failure the partly made file is removed with its side files, and the failing Status
    // is returned.
    if (!s)
        removeWithSideFiles(path);
    return s;
}

} // namespace zarn
