/*
 * Writes the rows read from the other program's export files into this program's tables, as a
 * fixed series of steps run by SaveData. readSettings first takes the tax rate and ledger accounts
 * from the System record, and planInvoiceNumbers settles every fee's invoice number. Most Save
 * steps then open their own write transaction, insert their rows and log a refused row rather than
 * stop. The steps share state through members: m_contactsSaved and m_personsSaved join persons,
 * firms and matters; m_firmOfMatter passes each saved matter's firm to receipts; m_feeNumber ties
 * work items to invoices; and m_lists.highestReceipt numbers generated receipts. The order
 * matters: contacts come before matters, matters before the rows that name them, and invoices
 * before the receipts allocated to them.
 */
#include <algorithm>
#include <numeric>
#include <unordered_set>

#include <sqlite3.h>

#include "costing/pricing/MatterTotals.h"
#include "dictionary/Connection.h"
#include "dictionary/Filter.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "exchange/import/BrevinDeskImport.h"
#include "exchange/import/ExceptionsLog.h"
#include "exchange/import/ExportFiles.h"
#include "ledger/posting/JournalRebuild.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// How often a refused insert is tried again under a new name or number.
constexpr int kRetries = 10000;

// Removes trailing whitespace only and keeps leading spaces, so "  ab  " gives "  ab". An empty or
// all-space text gives an empty one.
QString clip(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// A text cut to its column's width (the data file refuses longer ones).
QString fit(const TableDef& t, const char* column, const QString& value)
{
    // An unknown column gives -1 and the value is returned clipped but uncut. A size of 0 or less
    // is taken as no limit.
    const int c = t.columnIndex(QString::fromLatin1(column));
    const QString v = clip(value);
    if (c < 0)
        return v;
    const int size = t.columns()[static_cast<size_t>(c)].size;
    // The value is clipped again after the cut, because a cut can leave a space at the end: "ab
    // cd" cut to 3 gives "ab ", then "ab".
    return size > 0 ? clip(v.left(size)) : v;
}

// The date from which tax applies. Work items, invoices and receipts dated before it carry no GST
// in the steps below.
int32_t gstStart()
{
    return DateTime::fromYmd(2000, 7, 1);
}

// A zero date, meaning none was read, becomes a fixed default date, so the record always has one.
int32_t orDefaultDate(int32_t date)
{
    return date ? date : DateTime::fromYmd(1980, 1, 1);
}

// An amount that does not parse reads as zero with two decimal places, so a bad field never stops
// its row.
Decimal amountOf(const QString& text)
{
    return exportAmount(text).value_or(Decimal(0, 2));
}

QString money(const Decimal& d)
{
    // The picture is built once, on the first call, and shared by every later call.
    static const Picture p(u"@N$-17.2");
    return p.format(d);
}

QString date5(int32_t date)
{
    static const Picture p(u"@D5");
    // The formatted date is trimmed so that it fits into tab-separated log lines.
    return p.format(int64_t{date}).trimmed();
}

// A refused insert whose clash is on the key named ("ShortnameKey").
bool isDuplicateOf(const Status& s, const char* key)
{
    // The first '|'-separated section of the message must end with ':' followed by the key, with
    // case ignored. A section ending ":shortnamekey" matches "ShortnameKey", while any other
    // refusal code never matches.
    return s.code == Status::Code::Duplicate
           && s.message.section(u'|', 0, 0).endsWith(QLatin1Char(':') + QLatin1String(key), Qt::CaseInsensitive);
}

// A refusal's reason for a line of the log, without the lines a message box adds.
QString errorText(const Status& s)
{
    // Only the text before the first '|' is kept. A message with no '|' is returned whole.
    return s.message.section(u'|', 0, 0);
}

} // namespace

// Reads the first System record by BarristerKey. When there is no record, the members keep the
// values they had.
Status BrevinDeskImport::readSettings()
{
    std::optional<System> sys;
    if (Status s = m_ctx.file<System>().readFirst(sys, System::BarristerKey); !s)
        return s;
    if (sys) {
        // Only a positive stored rate replaces m_rate, so a zero or negative rate keeps the rate
        // already set.
        if (sys->TAXRATE.sign() > 0)
            m_rate = sys->TAXRATE;
        // These three ledger accounts are the ones that receipts, write-offs and cheques are
        // booked against in the later steps.
        m_receivables = sys->RECEIVABLESACCOUNT;
        m_custReceipts = sys->CUSTRECEIPTSACCOUNT;
        m_badDebt = sys->BADDEBTACCOUNT;
    }
    return Status::ok();
}

const MatterRow* BrevinDeskImport::matterByCode(int32_t code) const
{
    // The map holds an index into m_lists.matters. The pointer returned points into that vector,
    // so it holds only while the vector is unchanged.
    auto it = m_matterByCode.find(code);
    return it == m_matterByCode.end() ? nullptr : &m_lists.matters[it->second];
}

bool BrevinDeskImport::writesMatter(int32_t matterCode)
{
    // With the option off, every matter's rows are written.
    if (!m_options.DONTIMPORTOUTOFBALANCEMATTERS)
        return true;
    const MatterRow* m = matterByCode(matterCode);
    // A code that has no matter is logged and its rows are still written.
    if (!m) {
        m_log.entry(QStringLiteral("Couldn't locate matter %1").arg(matterCode));
        return true;
    }
    if (m->BALANCE.isZero())
        return true;
    // An out-of-balance matter is logged by name on every call. A matter with several rows is
    // therefore named once for each row that is skipped.
    m_log.entry(clip(m->f[ix::MANAME]));
    return false;
}

namespace {

// The transaction rows in the order of their fee numbers as text, as the
// save steps walk them.
std::vector<size_t> byFeeNumber(const std::vector<TransactionRow>& rows)
{
    // Sorts the indices by comparing the fee-number text, so "10" comes before "9". The sort is
    // stable, so equal numbers keep their file order.
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&rows](size_t a, size_t b) { return rows[a].f[ix::TRFEENUMB] < rows[b].f[ix::TRFEENUMB]; });
    return order;
}

} // namespace

// Every invoice number is settled before the first work item is written, so
// the invoiced lines of a fee that moves to a new number move with it.
void BrevinDeskImport::planInvoiceNumbers()
{
    // Both maps are cleared, so a second run starts without the numbers of the first.
    m_feeNumber.clear();
    m_balanceInvoice.clear();
    std::unordered_set<int32_t> taken;
    std::vector<Invoice> existing;
    // If the read fails, no existing invoice number is reserved.
    if (m_ctx.file<Invoice>().readAll(existing))
        for (const Invoice& i : existing)
            taken.insert(i.InvoiceCode);
    // The first fresh number lies above both the highest saved invoice and the highest fee number
    // in the file. With saved invoices up to 40 and fees up to 55, the first fresh number is 56.
    int32_t next = 0;
    for (int32_t c : taken)
        next = std::max(next, c);
    for (const TransactionRow& t : m_lists.transactions)
        if (!t.ISRECEIPT)
            next = std::max(next, exportNumber(t.f[ix::TRFEENUMB]).value_or(0));
    // Steps past every number already taken and reserves the one it returns, so no two fees or
    // balance invoices share a number.
    const auto fresh = [&] {
        while (taken.contains(++next)) {
        }
        taken.insert(next);
        return next;
    };
    const bool keptOut = m_options.DONTIMPORTOUTOFBALANCEMATTERS;
    // Balance invoices take their numbers first, in matter order, and only for a positive balance.
    // SaveFees reads them back by matter index through m_balanceInvoice.
    if (m_options.CREATEINVSFORBALANCEDIFFS && !keptOut)
        for (size_t i = 0; i < m_lists.matters.size(); ++i)
            if (m_lists.matters[i].BALANCE.sign() > 0)
                m_balanceInvoice[i] = fresh();
    // Fees are walked in fee-number order, so the first fee holding a number keeps it. With two
    // fees numbered 12, the first keeps 12 and the second gets the next free number.
    for (size_t idx : byFeeNumber(m_lists.transactions)) {
        const TransactionRow& t = m_lists.transactions[idx];
        if (t.ISRECEIPT)
            continue;
        // Fees of a kept-out matter get no number, which matches writesMatter skipping them later.
        // A fee whose matter is missing still gets one.
        if (keptOut) {
            const MatterRow* m = matterByCode(t.MATTERCODE);
            if (m && !m->BALANCE.isZero())
                continue;
        }
        const int32_t own = exportNumber(t.f[ix::TRFEENUMB]).value_or(0);
        int32_t n = own;
        // A number below 1 (none, or unreadable) or one already taken is replaced. The log line is
        // left out in contacts-only mode, since no invoices are written then.
        if (n < 1 || taken.contains(n)) {
            n = fresh();
            if (!m_options.CONTACTSONLY)
                m_log.entry(QStringLiteral("Fee %1 of transaction %2 was saved as invoice %3: %4")
                                .arg(clip(t.f[ix::TRFEENUMB]), clip(t.f[ix::TRSEQ]))
                                .arg(n)
                                .arg(own < 1 ? QStringLiteral("it had no number")
                                             : QStringLiteral("another invoice has its number")));
        } else {
            taken.insert(n);
        }
        // Keyed by the transaction's index. SaveTimeSheets reaches it through a work row's fee,
        // and SaveFees through its own index.
        m_feeNumber[idx] = n;
    }
}

Status BrevinDeskImport::SaveData(const ImportOptions& options)
{
    m_options = options;
    if (Status s = readSettings(); !s)
        return s;
    // Filled again by SaveMatters and read by SaveReceipts.
    m_firmOfMatter.clear();
    planInvoiceNumbers();
    // The records arrive as the other program kept them, without our stamps.
    struct Stamps {
        ThreadContext& ctx;
        bool was;
        // Restores the flag to its earlier value on every way out, including the early failure
        // returns below.
        ~Stamps() { ctx.SuppressStamps = was; }
    } stamps{m_ctx, m_ctx.SuppressStamps};
    m_ctx.SuppressStamps = true;
    // Records the step's name, then calls the routine through its member pointer.
    const auto run = [this](const QString& name, Status (BrevinDeskImport::*routine)()) {
        record(name);
        return (this->*routine)();
    };
    using R = Status (BrevinDeskImport::*)();
    struct Step {
        const char* name;
        R routine;
        bool always;
    };
    // The steps run in dependency order. Those marked true also run in contacts-only mode, so time
    // sheets are written there too, less their invoiced work.
    const Step steps[] = {
        {"Save Persons", &BrevinDeskImport::SavePersons, true},
        {"Save Solicitors", &BrevinDeskImport::SaveSolicitors, true},
        {"Save Matters", &BrevinDeskImport::SaveMatters, true},
        {"Save Time Sheets", &BrevinDeskImport::SaveTimeSheets, true},
        {"Save Fees", &BrevinDeskImport::SaveFees, false},
        {"Save Receipts", &BrevinDeskImport::SaveReceipts, false},
        {"Remove Write Off WIP", &BrevinDeskImport::RemoveWriteOffWIP, false},
        {"Save Accounts", &BrevinDeskImport::SaveAccounts, false},
        {"Save Cheques", &BrevinDeskImport::SaveExpenditures, false},
        {"Save Chrono", &BrevinDeskImport::SaveChronos, false},
        {"Update Journal", &BrevinDeskImport::UpdateJournal, false},
        {"Save Matter Totals", &BrevinDeskImport::SaveMatterTotals, true},
    };
    // The first failing step ends the import. Each step commits on its own, so the steps before it
    // stay saved.
    for (const Step& s : steps) {
        if (!s.always && m_options.CONTACTSONLY)
            continue;
        if (Status st = run(QString::fromLatin1(s.name), s.routine); !st)
            return st;
    }
    // Runs after the totals in both modes, and reads the saved invoices and work items.
    record(QStringLiteral("Set Active Matters"));
    if (Status s = SetActiveMatters(m_options.OFFSET); !s)
        return s;
    // The tables are many times their size before: the planner's statistics
    // follow. The import is saved without them, so a failure is no failure of it.
    (void)schema::gatherStatistics(m_ctx);
    return Status::ok();
}

// Each person becomes a type-0 contact inside one transaction. A refused insert is logged and the
// loop goes on.
Status BrevinDeskImport::SavePersons()
{
    step(QStringLiteral("Save Persons"));
    m_contactsSaved.clear();
    m_personsSaved.clear();
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    const TableDef& t = Contact::table();
    auto& fm = m_ctx.file<Contact>();
    for (const PersonRow& p : m_lists.persons) {
        tick();
        Contact c;
        c.ContactCode = p.PERSONCODE;
        c.ContactType = 0;
        // Given its firm once the firms are saved: a contact names only a
        // contact that is there.
        c.CompanyContactCode = 0;
        c.USEPARENTADDRESS = 1;
        // A blank first and last name give " ", which fit clips to an empty name.
        const QString name = clip(p.f[ix::INFNAME]) + u' ' + clip(p.f[ix::INLNAME]);
        c.ContactName = fit(t, "ContactName", name);
        c.Salutation = fit(t, "Salutation", p.f[ix::INSALUT]);
        c.Phone = fit(t, "Phone", p.f[ix::INDIRECTL]);
        c.Mobile = fit(t, "Mobile", p.f[ix::INMOBILE]);
        c.Fax = fit(t, "Fax", p.f[ix::INHFAX]);
        c.Email = fit(t, "Email", p.f[ix::INEMAIL]);
        c.Active = 1;
        record(QStringLiteral("Person ") + c.ContactName);
        if (Status s = fm.insert(c); !s)
            m_log.entry(QStringLiteral("Couldn't add person %1 : %2").arg(c.ContactName, errorText(s)));
        else {
            m_contactsSaved.insert(c.ContactCode);
            // The saved record is kept whole, so SaveSolicitors can pass it to update as the row
            // as it now stands.
            m_personsSaved.emplace(c.ContactCode, std::move(c));
        }
    }
    return tx.commit();
}

// Inserts each firm as a type-1 contact, then joins the saved persons to the saved firms, all in
// one transaction.
Status BrevinDeskImport::SaveSolicitors()
{
    step(QStringLiteral("Save Solicitors"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    const TableDef& t = Contact::table();
    auto& fm = m_ctx.file<Contact>();
    // Holds only the firms saved here. A person's firm code that matches a saved person in
    // m_contactsSaved does not count as a firm.
    std::unordered_set<int32_t> firmsSaved;
    for (const FirmRow& f : m_lists.firms) {
        tick();
        Contact c;
        c.ContactType = 1;
        c.ContactCode = f.FIRMCODE;
        c.ContactName = fit(t, "ContactName", f.f[ix::SONAME]);
        c.Address1 = fit(t, "Address1", f.f[ix::SOSTREET]);
        c.Suburb = fit(t, "Suburb", f.f[ix::SOSUBURB]);
        c.Phone = fit(t, "Phone", f.f[ix::SOTEL]);
        c.Fax = fit(t, "Fax", f.f[ix::SOFAX]);
        c.ACN = fit(t, "ACN", f.f[ix::SOACN]);
        c.Active = 1;
        record(QStringLiteral("Firm ") + c.ContactName);
        if (Status s = fm.insert(c); !s)
            m_log.entry(QStringLiteral("Couldn't add firm %1 : %2 %3").arg(c.ContactName, c.Suburb, errorText(s)));
        else {
            m_contactsSaved.insert(c.ContactCode);
            firmsSaved.insert(c.ContactCode);
        }
    }
    // The people saved before them join the firms that were saved, each
    // written from the record this run saved (it holds the row's identity);
    // one whose firm did not arrive is named, as a matter is.
    for (const PersonRow& p : m_lists.persons) {
        // Persons that were refused earlier are not in the map and are skipped here.
        const auto saved = m_personsSaved.find(p.PERSONCODE);
        if (saved == m_personsSaved.end())
            continue; // not added, and logged so
        const Contact& person = saved->second;
        // A firm code of 0, or a firm that was not saved, leaves the person without a firm.
        if (p.FIRMCODE == 0 || !firmsSaved.contains(p.FIRMCODE)) {
            const QString firm = firmKey(p.f[ix::INSOSEQ]);
            // A blank firm key is not logged. A key of "0" is logged only when some firm line uses
            // that key.
            if (!firm.isEmpty() && (firm != QLatin1String("0") || m_firmBySeq.contains(firm)))
                m_log.entry(QStringLiteral("Person %1 was saved without its firm: no firm %2 was imported from the "
                                           "Solicitor file")
                                .arg(person.ContactName, clip(p.f[ix::INSOSEQ])));
            continue;
        }
        // update takes the old record and the changed copy.
        Contact joined = person;
        joined.CompanyContactCode = p.FIRMCODE;
        if (Status s = fm.update(person, joined); !s)
            m_log.entry(
                QStringLiteral("Couldn't add person %1 to its firm : %2").arg(person.ContactName, errorText(s)));
    }
    // The records are needed only by the loop above.
    m_personsSaved.clear();
    return tx.commit();
}

// Inserts each matter with its instructor link. Kept-out matters are logged under a header and
// skipped.
Status BrevinDeskImport::SaveMatters()
{
    step(QStringLiteral("Save Matters"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    if (m_options.DONTIMPORTOUTOFBALANCEMATTERS)
        m_log.header(QStringLiteral("Matters not imported due to imbalance "));
    const TableDef& t = Matter::table();
    auto& fm = m_ctx.file<Matter>();
    for (const MatterRow& r : m_lists.matters) {
        tick();
        const QString name = clip(r.f[ix::MANAME]);
        if (m_options.DONTIMPORTOUTOFBALANCEMATTERS && !r.BALANCE.isZero()) {
            m_log.entry(name);
            continue;
        }
        Matter m;
        m.JobCode = r.MATTERCODE;
        m.Matter = fit(t, "Matter", name);
        // The short name is cut to 30 characters before fit, the same width the retries below
        // build to.
        m.ShortName = fit(t, "ShortName", name.left(30));
        // A code counts only when that contact was saved in this run. Otherwise the matter gets
        // firm 0, not a number that no contact has.
        const bool firmSaved = r.FIRMCODE != 0 && m_contactsSaved.contains(r.FIRMCODE);
        const bool personSaved = r.PERSONCODE != 0 && m_contactsSaved.contains(r.PERSONCODE);
        m.FirmCode = firmSaved ? r.FIRMCODE : 0;
        m.Reference = fit(t, "Reference", r.f[ix::MACLREF]);
        m.Notes = fit(t, "Notes", r.f[ix::MACOMMENT]);
        m.Date = orDefaultDate(exportDate(r.f[ix::MADATE]).value_or(0));
        m.BillingMethod = QStringLiteral("T");
        m.GSTType = m_options.INCGST ? 1 : 0;
        m.RatePerHour = amountOf(r.f[ix::MAQUOTE]);
        m.FEEAGREEMENTDATE = exportDate(r.f[ix::MAFEEAGDATE]).value_or(0);
        m.Active = 1;
        record(QStringLiteral("Matter ") + m.ShortName);
        // Each matter is written under its own nested transaction. Leaving the loop body without
        // committing it takes back the matter and its link together.
        WriteTransaction row(m_ctx);
        Status s = fm.insert(m);
        // A short name already taken: the name's start and a counter, the
        // start shortened as the counter grows so the whole fits.
        for (int counter = 1; isDuplicateOf(s, "ShortnameKey") && counter <= kRetries; ++counter) {
            const QString number = QString::number(counter);
            const qsizetype room = 30 - number.size();
            m.ShortName =
                name.left(std::min<qsizetype>(28, room)).leftJustified(std::min<qsizetype>(28, room)) + number;
            s = fm.insert(m);
        }
        // Any other refusal, or a name still taken after the retries, is logged and the matter is
        // skipped.
        if (!s) {
            m_log.entry(QStringLiteral("Couldn't add matter %1 : %2").arg(name, errorText(s)));
            continue;
        }
        // Saved without the firm or instructing solicitor its line names,
        // whatever kept that one out (its line refused or missing, the file
        // empty or cut, the contact not added): named, to be set by hand.
        // A firm code of 0, where no line of the file has that code, names no
        // firm, as a blank one does not.
        const QString firm = firmKey(r.f[ix::MASOSEQ]);
        // Matches the rule used for persons in SaveSolicitors: a blank key is silent, and "0" is
        // logged only when a firm line uses it.
        if (!firmSaved && !firm.isEmpty() && (firm != QLatin1String("0") || m_firmBySeq.contains(firm)))
            m_log.entry(QStringLiteral("Matter %1 was saved without its firm: no firm %2 was imported from the "
                                       "Solicitor file")
                            .arg(name, clip(r.f[ix::MASOSEQ])));
        if (!personSaved && !clip(r.f[ix::MAINCODE]).isEmpty())
            m_log.entry(QStringLiteral("Matter %1 was saved without its instructing solicitor: no instructor %2 was "
                                       "imported from the Instructor file")
                            .arg(name, clip(r.f[ix::MAINCODE])));
        // A link is made only to a saved instructor, as the first in order. Its insert result is
        // not checked.
        if (personSaved) {
            MatterContact mc;
            mc.JobCode = m.JobCode;
            mc.PERSONCODE = r.PERSONCODE;
            mc.Order = 1;
            (void)m_ctx.file<MatterContact>().insert(mc); // an instructor that did not arrive leaves no link
        }
        // A failing commit returns at once and ends the whole import.
        if (Status c = row.commit(); !c)
            return c;
        // Only matters that were saved get an entry, so SaveReceipts can tell whether a receipt's
        // matter exists.
        m_firmOfMatter[m.JobCode] = m.FirmCode;
    }
    return tx.commit();
}

// Writes each work row as a work item with its GST split, charged figures and invoice number.
Status BrevinDeskImport::SaveTimeSheets()
{
    step(QStringLiteral("Save Time Sheets"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    const TableDef& t = WorkItems::table();
    auto& fm = m_ctx.file<WorkItems1>();
    for (const WorkRow& w : m_lists.work) {
        tick();
        if (!writesMatter(w.MATTERCODE))
            continue;
        // In contacts-only mode no invoices are written, so invoiced work is left out.
        if (m_options.CONTACTSONLY && w.INVOICECODE > 0)
            continue;
        WorkItems1 wi;
        wi.JobCode = w.MATTERCODE;
        wi.WORKITEMCODE = w.WORKITEMCODE;
        wi.ItemType = 1;
        wi.ItemDate = w.WIPDATE;
        const QString unit = w.f[ix::WIUNIT2].trimmed();
        // Hours and days keep the quantity read. Any other unit becomes a fixed item with quantity
        // 0.
        if (unit == QLatin1String("H") || unit == QLatin1String("D")) {
            wi.QuantityType = unit;
            wi.Quantity = amountOf(w.f[ix::WITIME2]);
        } else {
            wi.QuantityType = QStringLiteral("F");
            wi.Quantity = Decimal(0, 2);
        }
        const Decimal amount = amountOf(w.f[ix::WIAMOUNT]);
        Decimal gst(0, 2), inc = amount;
        // At a rate of 10, an inclusive amount of 110 gives GST 10, price 100 and inclusive 110.
        // An exclusive amount of 100 gives the same three figures. Before the tax start date, GST
        // is 0 and the price is the amount.
        if (wi.ItemDate >= gstStart()) {
            if (m_options.INCGST) {
                gst = (amount * m_rate / (Decimal::Exact(100) + m_rate)).rounded(2);
            } else {
                gst = (amount * m_rate / Decimal::Exact(100)).rounded(2);
                inc = amount + gst;
            }
        }
        wi.PriceIncGST = inc;
        wi.GST = gst;
        wi.Price = inc - gst;
        // The charged figures start equal to the item's own figures.
        wi.GSTCHARGED = wi.GST;
        wi.PRICECHARGED = wi.Price;
        wi.PRICEINCGSTCHARGED = wi.PriceIncGST;
        wi.AdditionalText = fit(t, "AdditionalText", w.f[ix::WIDETAIL]);
        // The file's invoice code is replaced by the planned number when the row names a fee
        // (index 0 or above) that has one.
        wi.InvoiceCode = w.INVOICECODE;
        if (w.fee >= 0)
            if (auto it = m_feeNumber.find(static_cast<size_t>(w.fee)); it != m_feeNumber.end())
                wi.InvoiceCode = it->second;
        record(QStringLiteral("WIP %1").arg(wi.WORKITEMCODE));
        if (Status s = fm.insert(wi); !s)
            m_log.entry(QStringLiteral("Couldn't add work item ") + errorText(s));
    }
    return tx.commit();
}

// Writes one invoice for each positive out-of-balance matter and one for each fee, and queues a
// receipt for each negative balance, all in one transaction.
Status BrevinDeskImport::SaveFees()
{
    step(QStringLiteral("Save Fees"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    auto& fm = m_ctx.file<Invoice1>();
    // With tax inclusive, 110 at a rate of 10 gives GST 10 and a total of 100. With tax exclusive,
    // 100 gives GST 10 on top. In both cases the outstanding amount is 110 and nothing is paid.
    const auto totals = [this](Invoice1& inv, const Decimal& amount) {
        if (inv.InvoiceDate < gstStart()) {
            inv.GST = Decimal(0, 2);
            inv.InvoiceTotal = amount;
        } else if (m_options.INCGST) {
            inv.GST = (amount * m_rate / (Decimal::Exact(100) + m_rate)).rounded(2);
            inv.InvoiceTotal = amount - inv.GST;
        } else {
            inv.GST = (amount * m_rate / Decimal::Exact(100)).rounded(2);
            inv.InvoiceTotal = amount;
        }
        inv.AmountPaid = Decimal(0, 2);
        inv.AmountOutstanding = inv.InvoiceTotal + inv.GST;
    };

    // The three figures of a matter whose balance the transactions do not explain.
    const auto figures = [](const MatterRow& m) -> QString {
        // Gives the balance field, the difference and the matter's BALANCE. A field of 500 with a
        // BALANCE of 200 gives 500, 300 and 200.
        const Decimal bd = amountOf(m.f[ix::MABALANCE]);
        return money(bd).trimmed() + u'\t' + money(bd - m.BALANCE).trimmed() + u'\t' + money(m.BALANCE);
    };
    if (m_options.CREATEINVSFORBALANCEDIFFS) {
        m_log.header(QStringLiteral(
            "Matters out of balance\tMatter\tCreated what\tBD Value\tZARN Value\tInvoice Created Value "));
        for (size_t i = 0; i < m_lists.matters.size(); ++i) {
            MatterRow& m = m_lists.matters[i];
            const QString name = clip(m.f[ix::MANAME]);
            if (m.BALANCE.isZero())
                continue;
            // Matches planInvoiceNumbers, which gave kept-out matters no balance invoice.
            if (m_options.DONTIMPORTOUTOFBALANCEMATTERS) {
                // The matter itself was kept out: nothing is made for it.
                m_log.entry(u'\t' + name + QStringLiteral("\tNothing created: matter not imported\t") + figures(m));
                continue;
            }
            // A positive balance becomes an invoice under the number planned for this matter's
            // index.
            if (m.BALANCE.sign() > 0) {
                Invoice1 inv;
                inv.InvoiceCode = m_balanceInvoice[i];
                inv.JobCode = m.MATTERCODE;
                inv.InvoiceDate = orDefaultDate(exportDate(m.f[ix::MADATE]).value_or(0));
                inv.DueDate = inv.InvoiceDate + 30;
                totals(inv, m.BALANCE);
                inv.Comment =
                    QStringLiteral("Imported from Brevin Desk - Generated Invoice due to initial balance for matter");
                record(QStringLiteral("Invoice %1").arg(inv.InvoiceCode));
                if (Status s = fm.insert(inv); !s)
                    m_log.entry(
                        QStringLiteral("Couldn't add Invoice %1 : %2\t%3").arg(inv.InvoiceCode).arg(errorText(s), name));
                m_log.entry(u'\t' + name
                            + QStringLiteral("\tInvoice Created : %1\t").arg(inv.InvoiceCode, 8, 10, QChar(u'0'))
                            + figures(m));
            } else {
                // A negative balance becomes a generated receipt transaction appended to the list,
                // which SaveReceipts then writes. A balance of -50 gives a receipt of 50, numbered
                // above highestReceipt.
                TransactionRow r;
                r.MATTERCODE = m.MATTERCODE;
                r.MATTERNAME = name;
                // The list is sized to the transaction layout, so every field index used below is
                // in range.
                r.f = QStringList(static_cast<qsizetype>(transactionLayout().fields.size()), QString());
                r.f[ix::TRDATE] = m.f[ix::MADATE];
                r.f[ix::TRAMOUNT] = m.BALANCE.toText();
                r.f[ix::TRFLAG] = QStringLiteral("Y");
                r.f[ix::TRFEENUMB] = QString::number(++m_lists.highestReceipt);
                r.ISRECEIPT = true;
                r.AMOUNT = m.BALANCE.abs();
                r.generated = true;
                m_lists.transactions.push_back(std::move(r));
                m_log.entry(u'\t' + name + QStringLiteral("\tReceipt Created\t") + figures(m));
            }
        }
    } else {
        // With the option off, out-of-balance matters are only listed, not corrected.
        m_log.header(QStringLiteral("Matters out of balance\tMatter\tBD Value\tZARN Value\tDifference"));
        for (const MatterRow& m : m_lists.matters)
            if (!m.BALANCE.isZero())
                m_log.entry(u'\t' + clip(m.f[ix::MANAME]) + u'\t' + figures(m));
    }

    step(QStringLiteral("Save Fees"));
    for (size_t idx : byFeeNumber(m_lists.transactions)) {
        const TransactionRow& r = m_lists.transactions[idx];
        if (r.ISRECEIPT)
            continue;
        tick();
        if (!writesMatter(r.MATTERCODE))
            continue;
        Invoice1 inv;
        // Takes the planned number, or the file's number when no number was planned.
        inv.InvoiceCode = m_feeNumber.contains(idx) ? m_feeNumber[idx] : exportNumber(r.f[ix::TRFEENUMB]).value_or(0);
        inv.JobCode = r.MATTERCODE;
        inv.InvoiceDate = exportDate(r.f[ix::TRDATE]).value_or(0);
        // A fee with no date gets no due date. Its date of 0 falls before the tax start date, so
        // totals gives it no GST.
        inv.DueDate = inv.InvoiceDate ? inv.InvoiceDate + 30 : 0;
        totals(inv, r.AMOUNT);
        inv.Comment = QStringLiteral("Imported from Brevin Desk");
        record(QStringLiteral("Invoice %1").arg(inv.InvoiceCode));
        if (Status s = fm.insert(inv); !s)
            m_log.entry(
                QStringLiteral("Couldn't add Invoice %1 : %2\t%3").arg(inv.InvoiceCode).arg(errorText(s), r.MATTERNAME));
    }
    return tx.commit();
}

// Writes each receipt as income, allocates it over its matter's open invoices, and turns any
// remainder into a credit.
Status BrevinDeskImport::SaveReceipts()
{
    step(QStringLiteral("Save Receipts"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    m_log.header(QStringLiteral("Unallocated Receipts\r\nReceipt ID\tReason\tAmount\tMatter"));
    auto& incomes = m_ctx.file<Income>();
    auto& invoices = m_ctx.file<Invoice1>();
    auto& allocations = m_ctx.file<ReceiptAllocation>();
    const Decimal::Exact hundred(100);
    for (size_t idx : byFeeNumber(m_lists.transactions)) {
        const TransactionRow& r = m_lists.transactions[idx];
        if (!r.ISRECEIPT)
            continue;
        tick();
        if (!writesMatter(r.MATTERCODE))
            continue;
        Income inc;
        // A missing or unreadable number is replaced by one above highestReceipt.
        inc.IncomeCode = exportNumber(r.f[ix::TRFEENUMB]).value_or(0);
        if (inc.IncomeCode == 0)
            inc.IncomeCode = ++m_lists.highestReceipt;
        inc.IncomeDate = orDefaultDate(exportDate(r.f[ix::TRDATE]).value_or(0));
        inc.IncomeClass = r.ISWRITEOFF ? QStringLiteral("Write Off") : QStringLiteral("Receipt");
        inc.IncomeType = QStringLiteral("Cheque");
        // A write-off is booked to the bad-debt account against receivables. A receipt is booked
        // to receivables and banked in the customer-receipts account.
        inc.IncomeAccountCode = r.ISWRITEOFF ? m_badDebt : m_receivables;
        inc.BankAccountCode = r.ISWRITEOFF ? m_receivables : m_custReceipts;
        // The matter's firm, or none: never a number no contact has.
        if (auto firm = m_firmOfMatter.find(r.MATTERCODE); firm != m_firmOfMatter.end())
            inc.FirmCode = firm->second;
        const bool taxed = inc.IncomeDate >= gstStart();
        Decimal amount = r.AMOUNT;
        // Exclusive amounts are grossed up: 100 at a rate of 10 becomes 110.
        if (!m_options.INCGST && taxed)
            amount = (amount * (hundred + m_rate) / hundred).rounded(2);
        inc.Amount = amount;
        const QString matterName = r.MATTERNAME;
        // A receipt of zero or less is logged and skipped.
        if (amount.sign() <= 0) {
            m_log.entry(QStringLiteral("%1\tAmount less than or equal to 0\t\t%2\t%3\t%4")
                            .arg(inc.IncomeCode)
                            .arg(amount.toText(), date5(inc.IncomeDate), matterName));
            continue;
        }
        record(QStringLiteral("Receipt %1").arg(inc.IncomeCode));
        // Each receipt is written under its own nested transaction, so the income, its allocations
        // and its invoice updates are kept or dropped together.
        WriteTransaction row(m_ctx);

        // What goes to each open invoice of the matter, in their order, and
        // the rest as a credit: the receipt is then written once, as it ends.
        std::vector<Invoice1> open;
        // The matter's invoices are read in the key's order. A failed read ends the step.
        if (Status rd = invoices.read(open, Invoice::InvoiceMatterKey, {r.MATTERCODE}); !rd)
            return rd;
        std::vector<std::pair<Invoice1*, Decimal>> parts;
        Decimal remaining = amount;
        Decimal gstPart(0, 2);
        // Each invoice takes the lesser of its outstanding amount and what remains. A receipt of
        // 165 against two invoices owing 110 each, at a rate of 10, gives parts of 110 and 55,
        // with GST shares of 10 and 5.
        for (Invoice1& i : open) {
            if (remaining.sign() <= 0)
                break;
            const Decimal outstanding = i.InvoiceTotal + i.GST - i.AmountPaid;
            if (outstanding.sign() <= 0)
                continue;
            const Decimal part = outstanding > remaining ? remaining : outstanding;
            remaining -= part;
            if (taxed)
                gstPart += (part * m_rate / (hundred + m_rate)).rounded(2);
            parts.emplace_back(&i, part);
        }
        // The remainder, which becomes a credit, carries its own GST share.
        if (remaining.sign() > 0 && taxed)
            gstPart += (remaining * m_rate / (hundred + m_rate)).rounded(2);
        // The income is stored net of the GST shares: 165 becomes 150 plus GST 15.
        inc.Amount = amount - gstPart;
        inc.GST = gstPart;

        Status s = incomes.insert(inc);
        // A number already used moves up past highestReceipt, up to kRetries times.
        for (int n = 0; isDuplicateOf(s, "IncomeKey") && n < kRetries; ++n) {
            inc.IncomeCode = ++m_lists.highestReceipt;
            s = incomes.insert(inc);
        }
        if (!s) {
            m_log.entry(QStringLiteral("Add receipt %1 : %2").arg(inc.IncomeCode).arg(errorText(s)));
            continue;
        }
        if (!m_firmOfMatter.contains(r.MATTERCODE))
            m_log.entry(QStringLiteral("Couldnt find matter for receipt %1").arg(inc.IncomeCode));
        int counter = 0;
        // Allocations are numbered 1, 2 and so on within each receipt. An invoice allocation has
        // matter 0, and a credit has invoice 0 and the matter's code.
        const auto allocate = [&](int32_t invoiceCode, int32_t jobCode, const Decimal& part) {
            ++counter;
            ReceiptAllocation a;
            a.ReceiptCode = inc.IncomeCode;
            a.AllocationCode = counter;
            a.InvoiceCode = invoiceCode;
            a.JobCode = jobCode;
            a.Amount = part;
            if (Status as = allocations.insert(a); !as) {
                m_log.entry(QStringLiteral("Add Allocation %1%2 : %3 : %4 : %5")
                                .arg(errorText(as))
                                .arg(inc.IncomeCode)
                                .arg(counter)
                                .arg(invoiceCode)
                                .arg(part.toText()));
                return false;
            }
            return true;
        };
        bool failed = false;
        for (auto& [i, part] : parts) {
            // The invoice is updated in memory first, so the update writes the new paid and
            // outstanding figures.
            i->AmountPaid += part;
            i->AmountOutstanding = i->InvoiceTotal + i->GST - i->AmountPaid;
            if (!allocate(i->InvoiceCode, 0, part)) {
                failed = true;
                break;
            }
            if (Status us = invoices.update(*i); !us) {
                m_log.entry(QStringLiteral("Update Invoice ") + errorText(us));
                failed = true;
                break;
            }
        }
        // Skipping the commit leaves the receipt unsaved, as its savepoint is taken back.
        if (failed)
            continue; // the row's savepoint takes the receipt back
        if (remaining.sign() > 0) {
            m_log.entry(QStringLiteral("%1\tcreate credit receipt\t%2\t%3\t%4")
                            .arg(inc.IncomeCode)
                            .arg(remaining.toText(), date5(inc.IncomeDate), matterName));
            if (!allocate(0, r.MATTERCODE, remaining))
                continue;
        }
        // A failing commit ends the step.
        if (Status c = row.commit(); !c)
            return c;
    }
    return tx.commit();
}

namespace {

// Pairs of numbers a query gives (a matter and its latest date), the
// higher second kept per first.
Status latestDates(ThreadContext& ctx, const QByteArray& sql, std::unordered_map<int32_t, int32_t>& out)
{
    // Gets the connection, prepares the query, and keeps the higher second value for each first
    // one.
    Status error;
    Connection* c = ctx.connection(nullptr, &error);
    if (!c)
        return error;
    Stmt st = c->prepare(sql, &error);
    if (!st)
        return error;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const auto job = static_cast<int32_t>(sqlite3_column_int64(st.get(), 0));
        const auto date = static_cast<int32_t>(sqlite3_column_int64(st.get(), 1));
        // A new key starts from 0, so a key whose dates are all 0 or below stores 0.
        out[job] = std::max(out[job], date);
    }
    // Any end other than SQLITE_DONE fails the step with the database's own message.
    if (rc != SQLITE_DONE)
        return Status::fail(Status::Code::IoError, QStringLiteral("Set Active Matters"),
                            QString::fromUtf8(sqlite3_errmsg(c->db())));
    return Status::ok();
}

} // namespace

// Finds income numbers that match no invoice, then logs, unlinks and removes every work item
// charged to one of them.
Status BrevinDeskImport::RemoveWriteOffWIP()
{
    step(QStringLiteral("Remove Write Off WIP"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    // Numbers of income (receipts, write-offs) that no invoice has: only work
    // charged to one of them is looked at.
    std::unordered_map<int32_t, int32_t> orphans;
    // The query's second column is a constant 0. Only the keys are used.
    if (Status s = latestDates(m_ctx,
                               "SELECT \"IncomeCode\", 0 FROM \"Income\" WHERE \"IncomeCode\" NOT IN "
                               "(SELECT \"InvoiceCode\" FROM \"Invoice\")",
                               orphans);
        !s)
        return s;
    std::vector<FieldValue> codes;
    for (const auto& [code, unused] : orphans)
        codes.emplace_back(code);
    std::vector<WorkItems1> items;
    // With no such numbers, nothing is read and the loop does nothing.
    if (!codes.empty())
        if (Status s = m_ctx.file<WorkItems1>().read(items, WorkItems::InvoiceDateKey, {},
                                                     Filter::in(QStringLiteral("InvoiceCode"), std::move(codes)));
            !s)
            return s;
    auto& fm = m_ctx.file<WorkItems1>();
    static const Picture amount(u"@N-14.2");
    for (WorkItems1& w : items) {
        tick();
        // Work charged to a write-off: the work is gone with the write-off.
        const int32_t was = w.InvoiceCode;
        m_log.entry(
            QStringLiteral(
                "Work item %1 removed: invoice %2 was not imported and %2 is a receipt or write-off\t%3\t%4\t%5")
                .arg(w.WORKITEMCODE)
                .arg(was)
                .arg(date5(w.ItemDate), amount.format(w.PriceIncGST).trimmed(), w.AdditionalText.left(255)));
        // The item is written with code 0 before it is removed. Each failure is logged and the
        // loop goes on.
        w.InvoiceCode = 0;
        if (Status s = fm.update(w); !s)
            m_log.entry(QStringLiteral("Cant update WKI %1 : %2").arg(w.WORKITEMCODE).arg(errorText(s)));
        if (Status s = fm.remove(w); !s)
            m_log.entry(QStringLiteral("Couldn't remove work item %1 : %2").arg(w.WORKITEMCODE).arg(errorText(s)));
    }
    return tx.commit();
}

// Each account row becomes an active expense-type account. Its number is formatted from its code
// and its name is cut to 40 characters.
Status BrevinDeskImport::SaveAccounts()
{
    step(QStringLiteral("Save Accounts"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    const TableDef& t = Account::table();
    auto& fm = m_ctx.file<Account>();
    static const Picture number(u"@N04");
    for (const AccountRow& r : m_lists.accounts) {
        tick();
        Account a;
        a.AccountCode = r.ACCOUNTCODE;
        a.PARENTCODE = 0;
        a.AccountClass = QStringLiteral("5");
        a.AccountNumber = fit(t, "AccountNumber", number.format(int64_t{r.ACCOUNTCODE}).trimmed());
        a.AccountType = 2;
        a.AccountName = fit(t, "AccountName", clip(r.f[ix::CHNAME]).left(40));
        a.Active = 1;
        // An expense account's side; its opening balance is 0.
        a.OpeningBalanceDebitCredit = QStringLiteral("DR");
        a.LASTRECONCILEDDEBITCREDIT = QStringLiteral("DR");
        record(QStringLiteral("Account ") + a.AccountName);
        if (Status s = fm.insert(a); !s)
            m_log.entry(QStringLiteral("Couldn't add Account %1 : %2").arg(a.AccountName, errorText(s)));
    }
    return tx.commit();
}

// Writes each cheque item as an expenditure or an other-income record, according to its flag and
// the sign of its amount.
Status BrevinDeskImport::SaveExpenditures()
{
    step(QStringLiteral("Save Expenditures"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    auto& expenses = m_ctx.file<Expenditure>();
    auto& incomes = m_ctx.file<Income>();
    // Income from cheques is numbered above every receipt already saved.
    int32_t nextIncome = static_cast<int32_t>(std::max<int64_t>(incomes.nextNumber(Income::IncomeKey) - 1, 0));
    const TableDef& et = Expenditure::table();
    const TableDef& it = Income::table();
    const Decimal::Exact hundred(100);
    for (const ChequeItemRow& r : m_lists.items) {
        tick();
        const QString flag = r.cheque[ix::CEFLAG].trimmed();
        const Decimal amount = amountOf(r.item[ix::ITAMOUNT]);
        const QString payee = clip(r.cheque[ix::CEPAYEE]);
        enum class Kind { Expense, Income, Skip, Refused } kind = Kind::Refused;
        // A row needs an expense code and a nonzero amount. Flags C and D make a positive amount
        // an expense and a negative one income. Flag A makes a positive amount income (or skips it
        // for the named debtors payee) and a negative one an expense. Anything else is refused and
        // logged.
        if (r.EXPENSECODE != 0 && !amount.isZero()) {
            if (flag == QLatin1String("C") || flag == QLatin1String("D"))
                kind = amount.sign() > 0 ? Kind::Expense : Kind::Income;
            else if (flag == QLatin1String("A"))
                kind = amount.sign() > 0
                           ? (payee == QLatin1String("Sundry Practice Debtors") ? Kind::Skip : Kind::Income)
                           : Kind::Expense;
        }
        if (kind == Kind::Skip)
            continue;
        if (kind == Kind::Refused) {
            m_log.entry(QStringLiteral("Bad Cheque %1 : %2").arg(flag, clip(r.item[ix::ITAMOUNT])));
            continue;
        }
        Decimal gst(0, 2);
        // The GST share is taken from inside the amount. A -110 at a rate of 10 gives GST -10, and
        // both figures are then stored positive: net 100 and GST 10.
        if (r.HASGST)
            gst = (amount * m_rate / (hundred + m_rate)).rounded(2);
        const Decimal net = (amount - gst).abs();
        gst = gst.abs();
        const QString note = r.cheque[ix::CECOMMENT];
        if (kind == Kind::Expense) {
            Expenditure e;
            e.EXPENDITURECODE = r.EXPENSECODE;
            e.ExpenditureClass = QStringLiteral("Expense");
            e.ExpenditureType = QStringLiteral("Other");
            e.ChequeNo = exportNumber(r.cheque[ix::CENUMB]).value_or(0);
            e.Payee = fit(et, "Payee", payee);
            e.Amount = net;
            e.GST = gst;
            e.Date = r.DATE;
            e.Note = fit(et, "Note", note);
            e.BankAccountCode = m_custReceipts;
            e.ExpenseAccountCode = r.ACCOUNTCODE;
            record(QStringLiteral("Expenditure %1 : %2").arg(payee, clip(note)));
            if (Status s = expenses.insert(e); !s)
                m_log.entry(QStringLiteral("Couldn't add Expenditure %1 : %2").arg(clip(note), errorText(s)));
        } else {
            Income i;
            // Numbered in sequence. A refused insert still uses up its number.
            i.IncomeCode = ++nextIncome;
            i.IncomeClass = QStringLiteral("Income");
            i.IncomeType = QStringLiteral("Other");
            i.Payee = fit(it, "Payee", payee);
            i.Amount = net;
            i.GST = gst;
            i.IncomeDate = r.DATE;
            i.Note = fit(it, "Note", note);
            i.BankAccountCode = m_custReceipts;
            i.IncomeAccountCode = r.ACCOUNTCODE;
            record(QStringLiteral("Income %1 : %2").arg(payee, clip(note)));
            if (Status s = incomes.insert(i); !s)
                m_log.entry(QStringLiteral("Couldn't add Income %1 : %2").arg(clip(note), errorText(s)));
        }
    }
    return tx.commit();
}

// Writes each chronology row of a written matter. The topic is cut to 20 characters and the page
// to 5, and the row is privileged only when its field reads "yes" in any case.
Status BrevinDeskImport::SaveChronos()
{
    step(QStringLiteral("Save Chronos"));
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    const TableDef& t = Chronology::table();
    auto& fm = m_ctx.file<Chronology>();
    for (const ChronoRow& r : m_lists.chronos) {
        tick();
        if (!writesMatter(r.JOBCODE))
            continue;
        Chronology c;
        c.JobCode = r.JOBCODE;
        c.CHRONOLOGYCODE = r.CHRONOCODE;
        c.DateFrom = exportDate(r.f[ix::CRDATE]).value_or(0);
        c.Format = QStringLiteral("D");
        c.Topic = fit(t, "Topic", r.f[ix::CRTOPIC].left(20));
        c.Privileged = r.f[ix::CRPRIVIL].trimmed().toUpper() == QLatin1String("YES") ? 1 : 0;
        c.BriefPageNo = fit(t, "BriefPageNo", r.f[ix::CRPNUMB].left(5));
        c.Reference = fit(t, "Reference", r.f[ix::CRXREF]);
        c.Comment = fit(t, "Comment", r.f[ix::CRCOMMENT]);
        c.AdditionalText = fit(t, "AdditionalText", r.f[ix::CRDETAIL]);
        record(QStringLiteral("Chrono %1").arg(c.CHRONOLOGYCODE));
        if (Status s = fm.insert(c); !s)
            m_log.entry(QStringLiteral("Couldn't add chrono : %1 : %2").arg(c.CHRONOLOGYCODE).arg(errorText(s)));
    }
    return tx.commit();
}

Status BrevinDeskImport::UpdateJournal()
{
    step(QStringLiteral("Update Journal"));
    // Rebuilds the journal, passing each progress report to the import's display.
    const JournalRebuild r = zarn::UpdateJournal(m_ctx, [this](const JournalProgress& p) {
        tick();
        record(p.prompt + p.text);
    });
    return r.status;
}

Status BrevinDeskImport::SaveMatterTotals()
{
    step(QStringLiteral("Save Matter Totals"));
    record(QStringLiteral("Save Matter Totals"));
    // Every matter's work and invoice totals, their sums read a few hundred
    // matters at a time rather than a matter at a time.
    return recalcAllMatterTotals(m_ctx, [this](const Matter& m) {
        tick();
        record(QStringLiteral("Recalc matter : ") + m.ShortName);
    });
}

// Marks a matter active when its latest invoice or work item date falls after today less the
// offset. With an offset of 365, a matter last billed 400 days ago becomes inactive, and so does
// one with no invoices or work.
Status BrevinDeskImport::SetActiveMatters(int32_t offset)
{
    step(QStringLiteral("Set Active Matters"));
    std::unordered_map<int32_t, int32_t> latest;
    if (Status s = latestDates(m_ctx, "SELECT \"JobCode\", MAX(\"InvoiceDate\") FROM \"Invoice\" GROUP BY \"JobCode\"",
                               latest);
        !s)
        return s;
    if (Status s =
            latestDates(m_ctx, "SELECT \"JobCode\", MAX(\"ItemDate\") FROM \"WorkItem\" GROUP BY \"JobCode\"", latest);
        !s)
        return s;
    std::vector<Matter> matters;
    if (Status s = m_ctx.file<Matter>().readAll(matters); !s)
        return s;
    // Opened after the reads, around the updates only.
    WriteTransaction tx(m_ctx);
    if (!tx)
        return tx.status();
    const int32_t since = DateTime::today() - offset;
    for (Matter& m : matters) {
        tick();
        record(QStringLiteral("Set Active matter : ") + m.ShortName);
        auto it = latest.find(m.JobCode);
        const uint8_t active = it != latest.end() && it->second > since ? 1 : 0;
        // Only matters whose flag changes are written. A failed update returns before the commit,
        // leaving the flags unchanged.
        if (m.Active == active)
            continue;
        m.Active = active;
        if (Status s = m_ctx.file<Matter>().update(m); !s)
            return s;
    }
    return tx.commit();
}

} // namespace zarn
