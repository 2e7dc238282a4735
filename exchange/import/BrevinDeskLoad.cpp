#include <algorithm>
#include <unordered_map>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "exchange/import/BrevinDeskImport.h"
#include "exchange/import/ExceptionsLog.h"
#include "exchange/import/ExportFiles.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kIni = QStringLiteral("Importer.ini");

QString clip(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// True when the whole line (its fields, trailing blanks aside) was read
// before from the same file: the line is a repeat, to be named and left out.
// A line that only shares a sequence with another is no repeat.
bool givenTwice(std::unordered_map<QString, int>& seen, const QStringList& fields, int line, int* first)
{
    QStringList clipped;
    clipped.reserve(fields.size());
    for (const QString& f : fields)
        clipped << clip(f);
    const auto [it, added] = seen.emplace(clipped.join(u'\t'), line);
    *first = it->second;
    return !added;
}

// Each row whose sequence (as the lookups compare it) an earlier row of the
// list already has, with that earlier row: {earlier, later}, in list order. A
// blank sequence names nothing.
template <class Row, class Seq>
std::vector<std::pair<size_t, size_t>> sharedSequences(const std::vector<Row>& rows, Seq seq)
{
    std::vector<std::pair<size_t, size_t>> out;
    std::unordered_map<QString, size_t> first;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& s = seq(rows[i]);
        if (s.trimmed().isEmpty())
            continue;
        if (const auto [it, added] = first.emplace(s, i); !added)
            out.emplace_back(it->second, i);
    }
    return out;
}

// The highest code of a table's key, 0 for none; a failed read counts as 0
// and the inserts then name the clash.
int32_t highestOf(FileManagerBase& fm, const KeyRef& key)
{
    return static_cast<int32_t>(std::max<int64_t>(fm.nextNumber(key) - 1, 0));
}

} // namespace

const std::vector<ImportPaths::Setting>& ImportPaths::settings()
{
    static const std::vector<Setting> s{
        {"Matter", "Files", &ImportPaths::MATTERFILE},
        {"Firm", "Files", &ImportPaths::FIRMPATH},
        {"Firm", "Fees", &ImportPaths::FEESPATH},
        {"TimeSheet", "Files", &ImportPaths::TIMESHEETPATH},
        {"TimeSheet2", "Files", &ImportPaths::TIMESHEETPATH2},
        {"Person", "Files", &ImportPaths::PERSONPATH},
        {"Matter", "Accounts", &ImportPaths::ACCOUNTPATH},
        {"Matter", "Cheque", &ImportPaths::CHEQUEPATH},
        {"Matter", "Items", &ImportPaths::ITEMSPATH},
        {"Matter", "Chrono", &ImportPaths::CHRONOLOGYPATH},
    };
    return s;
}

ImportPaths ImportPaths::read(const UtilityClass& utility)
{
    ImportPaths p;
    for (const Setting& s : settings())
        p.*s.path = utility.GetSetting(QString::fromLatin1(s.section), QString::fromLatin1(s.key), {}, kIni);
    return p;
}

void ImportPaths::write(const UtilityClass& utility) const
{
    for (const Setting& s : settings())
        utility.PutSetting(QString::fromLatin1(s.section), QString::fromLatin1(s.key), this->*s.path, kIni);
}

BrevinDeskImport::BrevinDeskImport(ThreadContext& ctx, ExceptionsLog& log, Callbacks callbacks)
    : m_ctx(ctx), m_log(log), m_cb(std::move(callbacks))
{}

void BrevinDeskImport::step(const QString& name)
{
    m_records = 0;
    if (m_cb.step)
        m_cb.step(name);
    if (m_cb.progress)
        m_cb.progress(0);
}

void BrevinDeskImport::record(const QString& text)
{
    if (m_cb.record)
        m_cb.record(text);
}

void BrevinDeskImport::tick()
{
    m_records = m_records >= 1000 ? 1 : m_records + 1;
    if (m_cb.progress)
        m_cb.progress(m_records);
}

bool BrevinDeskImport::openFile(ExportFileReader& reader, const QString& prefix)
{
    if (reader.open())
        return true;
    // The path as the user gave it, and why it did not open.
    showMessage(QStringLiteral("Import Brevin Desk"), prefix + QStringLiteral(" : ") + reader.errorText(),
                Icon::Exclamation);
    return false;
}

void BrevinDeskImport::refusedLines(const ExportFileReader& reader)
{
    for (const QString& line : reader.refused())
        m_log.entry(line);
}

QString BrevinDeskImport::firmKey(const QString& code)
{
    if (const std::optional<int32_t> n = exportNumber(code))
        return QString::number(*n);
    return code.trimmed();
}

void BrevinDeskImport::LoadData(const ImportPaths& paths)
{
    // A second load starts again from empty lists.
    m_lists = ImportLists{};
    m_firmBySeq.clear();
    m_matterBySeq.clear();
    m_matterByCode.clear();
    LoadSolicitors(paths.FIRMPATH);
    LoadPersons(paths.PERSONPATH);
    LoadMatters(paths.MATTERFILE);
    LoadFees(paths.FEESPATH);
    LoadTimeSheets(paths.TIMESHEETPATH, paths.TIMESHEETPATH2);
    LoadAccounts(paths.ACCOUNTPATH);
    LoadCheques(paths.CHEQUEPATH);
    LoadItems(paths.ITEMSPATH);
    LoadChronos(paths.CHRONOLOGYPATH);
}

void BrevinDeskImport::LoadSolicitors(const QString& path)
{
    step(QStringLiteral("Load Solicitors"));
    ExportFileReader reader(solicitorLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Firm ") + clip(path)))
        return;
    int32_t code = highestOf(m_ctx.file<Contact>(), Contact::CodeKey);
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (int first = 0; givenTwice(seen, line->fields, line->number, &first)) {
            m_log.entry(QStringLiteral("Solicitor code %1: line %2 repeats line %3 and was left out")
                            .arg(clip(line->fields[ix::SOSEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        m_lists.firms.push_back({.FIRMCODE = ++code, .f = std::move(line->fields)});
    }
    refusedLines(reader);
    std::stable_sort(m_lists.firms.begin(), m_lists.firms.end(),
                     [](const FirmRow& a, const FirmRow& b) { return a.f[ix::SOSEQ] < b.f[ix::SOSEQ]; });
    for (size_t i = 0; i < m_lists.firms.size(); ++i)
        if (auto [first, added] = m_firmBySeq.emplace(firmKey(m_lists.firms[i].f[ix::SOSEQ]), i); !added)
            m_log.entry(QStringLiteral("Solicitor code %1 is given twice (%2 and %3): both were saved, and matters "
                                       "and instructors of that code are linked to %2")
                            .arg(clip(m_lists.firms[i].f[ix::SOSEQ]), clip(m_lists.firms[first->second].f[ix::SONAME]),
                                 clip(m_lists.firms[i].f[ix::SONAME])));
}

void BrevinDeskImport::LoadPersons(const QString& path)
{
    step(QStringLiteral("Load Persons"));
    ExportFileReader reader(personLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open persons ") + clip(path)))
        return;
    // Persons are numbered after the firms, above every contact of the file.
    int32_t code = highestOf(m_ctx.file<Contact>(), Contact::CodeKey);
    for (const FirmRow& f : m_lists.firms)
        code = std::max(code, f.FIRMCODE);
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (int first = 0; givenTwice(seen, line->fields, line->number, &first)) {
            m_log.entry(QStringLiteral("Instructor code %1: line %2 repeats line %3 and was left out")
                            .arg(clip(line->fields[ix::INCODE]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        PersonRow p{.PERSONCODE = ++code, .f = std::move(line->fields)};
        if (auto it = m_firmBySeq.find(firmKey(p.f[ix::INSOSEQ])); it != m_firmBySeq.end())
            p.FIRMCODE = m_lists.firms[it->second].FIRMCODE;
        m_lists.persons.push_back(std::move(p));
    }
    refusedLines(reader);
    std::stable_sort(m_lists.persons.begin(), m_lists.persons.end(),
                     [](const PersonRow& a, const PersonRow& b) { return a.f[ix::INCODE] < b.f[ix::INCODE]; });
}

void BrevinDeskImport::LoadMatters(const QString& path)
{
    step(QStringLiteral("Load Matters"));
    m_lists.lastMatterCode = highestOf(m_ctx.file<Matter>(), Matter::CodeKey);
    ExportFileReader reader(matterLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Matter ") + clip(path)))
        return;
    std::unordered_map<QString, int32_t> personByCode;
    const auto named = [](const PersonRow& p) {
        return QStringLiteral("%1 %2").arg(clip(p.f[ix::INFNAME]), clip(p.f[ix::INLNAME])).trimmed();
    };
    for (const PersonRow& p : m_lists.persons)
        personByCode.emplace(p.f[ix::INCODE], p.PERSONCODE);
    const std::vector<PersonRow>& persons = m_lists.persons;
    for (const auto& [first, later] :
         sharedSequences(persons, [](const PersonRow& p) -> const QString& { return p.f[ix::INCODE]; }))
        m_log.entry(QStringLiteral("Instructor code %1 is given twice (%2 and %3): both were saved, and matters of "
                                   "that code are linked to %2")
                        .arg(clip(persons[first].f[ix::INCODE]), named(persons[first]), named(persons[later])));
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (int first = 0; givenTwice(seen, line->fields, line->number, &first)) {
            m_log.entry(QStringLiteral("Matter sequence %1: line %2 repeats line %3 and was left out")
                            .arg(clip(line->fields[ix::MASEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        MatterRow m{.MATTERCODE = ++m_lists.lastMatterCode, .f = std::move(line->fields)};
        m.BALANCE = exportAmount(m.f[ix::MABALANCE]).value_or(Decimal(0, 2));
        if (auto it = m_firmBySeq.find(firmKey(m.f[ix::MASOSEQ])); it != m_firmBySeq.end())
            m.FIRMCODE = m_lists.firms[it->second].FIRMCODE;
        m.INVOICEDUPTO = exportDate(m.f[ix::MALASTWIPD]).value_or(0);
        if (!m.f[ix::MAINCODE].trimmed().isEmpty())
            if (auto it = personByCode.find(m.f[ix::MAINCODE]); it != personByCode.end())
                m.PERSONCODE = it->second;
        m_lists.matters.push_back(std::move(m));
    }
    refusedLines(reader);
    std::stable_sort(m_lists.matters.begin(), m_lists.matters.end(),
                     [](const MatterRow& a, const MatterRow& b) { return a.f[ix::MANAME] < b.f[ix::MANAME]; });
    for (size_t i = 0; i < m_lists.matters.size(); ++i) {
        if (auto [first, added] = m_matterBySeq.emplace(m_lists.matters[i].f[ix::MASEQ], i); !added)
            m_log.entry(QStringLiteral("Matter sequence %1 is given twice (%2 and %3): both were saved, and "
                                       "transactions, work and chronology of that sequence go to %2")
                            .arg(clip(m_lists.matters[i].f[ix::MASEQ]),
                                 clip(m_lists.matters[first->second].f[ix::MANAME]),
                                 clip(m_lists.matters[i].f[ix::MANAME])));
        m_matterByCode.emplace(m_lists.matters[i].MATTERCODE, i);
    }
}

void BrevinDeskImport::LoadFees(const QString& path)
{
    step(QStringLiteral("Load Fees"));
    ExportFileReader reader(transactionLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Fees ") + clip(path)))
        return;
    static const Picture d7(u"@D7");
    int unknown = 0;
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        // A line given again whole would make a second invoice or receipt of the same money.
        if (int first = 0; givenTwice(seen, line->fields, line->number, &first)) {
            m_log.entry(QStringLiteral("Transaction %1: line %2 repeats line %3 and was left out")
                            .arg(clip(line->fields[ix::TRSEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        TransactionRow t{.f = std::move(line->fields)};
        const QString& seq = t.f[ix::TRMASEQ];
        auto it = m_matterBySeq.find(seq);
        if (it != m_matterBySeq.end()) {
            t.MATTERCODE = m_lists.matters[it->second].MATTERCODE;
            t.MATTERNAME = clip(m_lists.matters[it->second].f[ix::MANAME]);
        } else {
            MatterRow m;
            m.MATTERCODE = ++m_lists.lastMatterCode;
            m.f = QStringList(static_cast<qsizetype>(matterLayout().fields.size()), QString());
            m.f[ix::MASEQ] = seq;
            m.f[ix::MADATE] = d7.format(int64_t{DateTime::today()}).trimmed();
            m.f[ix::MANAME] = QStringLiteral("Unknown Matter %1").arg(++unknown);
            m_log.entry(QStringLiteral("No matter for invoice. Matter created. %1 : %2 : %3 : %4")
                            .arg(m.f[ix::MANAME], clip(seq))
                            .arg(unknown)
                            .arg(m.MATTERCODE));
            t.MATTERCODE = m.MATTERCODE;
            m_lists.matters.push_back(std::move(m));
            it = m_matterBySeq.emplace(seq, m_lists.matters.size() - 1).first;
            m_matterByCode.emplace(t.MATTERCODE, m_lists.matters.size() - 1);
        }
        const Decimal amount = exportAmount(t.f[ix::TRAMOUNT]).value_or(Decimal(0, 2));
        const QString flag = t.f[ix::TRFLAG].trimmed();
        const bool receiptFlag = flag == QLatin1String("Y") || flag == QLatin1String("Z");
        const bool negative = amount.sign() < 0;
        t.ISRECEIPT = receiptFlag ? !negative : negative;
        t.ISWRITEOFF = !receiptFlag && negative;
        t.AMOUNT = amount.abs();
        MatterRow& matter = m_lists.matters[it->second];
        if (t.ISRECEIPT) {
            matter.BALANCE += t.AMOUNT;
            m_lists.highestReceipt = std::max(m_lists.highestReceipt, exportNumber(t.f[ix::TRFEENUMB]).value_or(0));
        } else {
            matter.BALANCE -= t.AMOUNT;
        }
        m_lists.transactions.push_back(std::move(t));
    }
    refusedLines(reader);
    // Another transaction of a sequence holds money of its own and is saved;
    // the invoice lines of the sequence go to its first fee.
    const auto described = [](const TransactionRow& t) {
        const QString kind = t.ISWRITEOFF  ? QStringLiteral("write-off")
                             : t.ISRECEIPT ? QStringLiteral("receipt")
                                           : QStringLiteral("fee");
        return QStringLiteral("%1 %2 of %3 dated %4")
            .arg(kind, clip(t.f[ix::TRFEENUMB]), clip(t.f[ix::TRAMOUNT]), clip(t.f[ix::TRDATE]));
    };
    const std::vector<TransactionRow>& all = m_lists.transactions;
    for (const auto& [first, later] :
         sharedSequences(all, [](const TransactionRow& t) -> const QString& { return t.f[ix::TRSEQ]; })) {
        QString lines = QStringLiteral("no invoice lines go to them");
        for (const TransactionRow& t : all)
            if (!t.ISRECEIPT && t.f[ix::TRSEQ] == all[first].f[ix::TRSEQ]) {
                lines = QStringLiteral("invoice lines of that sequence go to the ") + described(t);
                break;
            }
        m_log.entry(QStringLiteral("Transaction %1 is given twice (%2 and %3): both were saved, and %4")
                        .arg(clip(all[first].f[ix::TRSEQ]), described(all[first]), described(all[later]), lines));
    }
}

void BrevinDeskImport::LoadTimeSheets(const QString& wipPath, const QString& linesPath)
{
    step(QStringLiteral("Load Time Sheets"));
    m_log.header(QStringLiteral("WIP not Added\r\nDate\tAmount\tDetail\tReason\tMatter"));
    int32_t base = highestOf(m_ctx.file<WorkItems>(), WorkItems::CodeKey);
    int32_t lastCode = base;
    ExportFileReader wip(wipLayout(), wipPath);
    if (openFile(wip, QStringLiteral("couldn't open WIP ") + clip(wipPath))) {
        std::unordered_map<QString, int> seen;
        while (std::optional<ExportLine> line = wip.next()) {
            tick();
            WorkRow w{.f = std::move(line->fields)};
            // A line given again whole would be a second item of the same
            // work. The sequence is read by nothing, so sharing it is no repeat.
            if (int first = 0; givenTwice(seen, w.f, line->number, &first)) {
                m_log.entry(QStringLiteral("%1\t%2\t%3\tWork %4: line %5 repeats line %6 and was left out")
                                .arg(clip(w.f[ix::WIDATE]), clip(w.f[ix::WIAMOUNT]), clip(w.f[ix::WIDETAIL]),
                                     clip(w.f[ix::WISEQ]))
                                .arg(line->number)
                                .arg(first));
                continue;
            }
            // Lines not added still count, as the other program numbered them.
            w.WORKITEMCODE = base + line->number;
            lastCode = std::max(lastCode, w.WORKITEMCODE);
            w.WIPDATE = exportDate(w.f[ix::WIDATE]).value_or(0);
            auto it = m_matterBySeq.find(w.f[ix::WIMASEQ]);
            if (it == m_matterBySeq.end()) {
                m_log.entry(QStringLiteral("%1\t%2\t%3\tNo Matter")
                                .arg(clip(w.f[ix::WIDATE]), clip(w.f[ix::WIAMOUNT]), clip(w.f[ix::WIDETAIL])));
                continue;
            }
            const MatterRow& m = m_lists.matters[it->second];
            w.MATTERCODE = m.MATTERCODE;
            if (w.WIPDATE > m.INVOICEDUPTO || m.INVOICEDUPTO == 0)
                m_lists.work.push_back(std::move(w));
        }
        refusedLines(wip);
    }

    step(QStringLiteral("Load Lines"));
    ExportFileReader lines(invoiceLineLayout(), linesPath);
    if (!openFile(lines, QStringLiteral("couldn't open WIP ") + clip(linesPath)))
        return;
    std::unordered_map<QString, int> seenLines;
    while (std::optional<ExportLine> line = lines.next()) {
        tick();
        const QStringList& l = line->fields;
        // Given again whole, it would bill the same work twice on one invoice.
        if (int first = 0; givenTwice(seenLines, l, line->number, &first)) {
            m_log.entry(QStringLiteral("%1\t%2\t%3\tInvoice line %4: line %5 repeats line %6 and was left out")
                            .arg(clip(l[ix::LIDATE]), clip(l[ix::LIAMOUNT]), clip(l[ix::LIDETAIL]), clip(l[ix::LISEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        m_lists.lines.push_back(std::move(line->fields));
    }
    refusedLines(lines);
    std::stable_sort(m_lists.lines.begin(), m_lists.lines.end(),
                     [](const QStringList& a, const QStringList& b) { return a[ix::LITRSEQ] < b[ix::LITRSEQ]; });

    // FindLineFee: the first fee of the transaction's sequence.
    std::unordered_map<QString, size_t> feeBySeq;
    for (size_t i = 0; i < m_lists.transactions.size(); ++i) {
        const TransactionRow& t = m_lists.transactions[i];
        if (!t.ISRECEIPT)
            feeBySeq.emplace(t.f[ix::TRSEQ], i);
    }
    for (const QStringList& l : m_lists.lines) {
        auto it = feeBySeq.find(l[ix::LITRSEQ]);
        const int32_t number =
            it == feeBySeq.end() ? 0 : exportNumber(m_lists.transactions[it->second].f[ix::TRFEENUMB]).value_or(0);
        if (number < 1) {
            m_log.entry(
                QStringLiteral("%1\t%2\t%3\tNo Invoice for transaction %4")
                    .arg(clip(l[ix::LIDATE]), clip(l[ix::LIAMOUNT]), clip(l[ix::LIDETAIL]), clip(l[ix::LITRSEQ])));
            continue;
        }
        WorkRow w;
        w.f = QStringList(static_cast<qsizetype>(wipLayout().fields.size()), QString());
        w.f[ix::WIDETAIL] = l[ix::LIDETAIL];
        w.f[ix::WIAMOUNT] = l[ix::LIAMOUNT];
        w.f[ix::WIDATE] = l[ix::LIDATE];
        w.WORKITEMCODE = ++lastCode;
        w.WIPDATE = exportDate(l[ix::LIDATE]).value_or(0);
        w.INVOICECODE = number;
        w.MATTERCODE = m_lists.transactions[it->second].MATTERCODE;
        w.fee = static_cast<int>(it->second);
        m_lists.work.push_back(std::move(w));
    }
}

void BrevinDeskImport::LoadAccounts(const QString& path)
{
    step(QStringLiteral("Load Accounts"));
    int32_t code = highestOf(m_ctx.file<Account>(), Account::AccountKey);
    m_lists.nextAccountCode = code + 1;
    ExportFileReader reader(accountLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Accounts ") + clip(path)))
        return;
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (int first = 0; givenTwice(seen, line->fields, line->number, &first)) {
            m_log.entry(QStringLiteral("Account %1: line %2 repeats line %3 and was left out")
                            .arg(clip(line->fields[ix::CHSEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        m_lists.accounts.push_back({.ACCOUNTCODE = ++code, .f = std::move(line->fields)});
    }
    refusedLines(reader);
    // Cheque items name an account by its sequence, and reach the first of it.
    const auto named = [](const AccountRow& a) {
        return QStringLiteral("%1 %2").arg(clip(a.f[ix::CHCODE]), clip(a.f[ix::CHNAME])).trimmed();
    };
    const std::vector<AccountRow>& all = m_lists.accounts;
    for (const auto& [first, later] :
         sharedSequences(all, [](const AccountRow& a) -> const QString& { return a.f[ix::CHSEQ]; }))
        m_log.entry(QStringLiteral("Account sequence %1 is given twice (%2 and %3): both were saved, and cheque "
                                   "items of that sequence are charged to %2")
                        .arg(clip(all[first].f[ix::CHSEQ]), named(all[first]), named(all[later])));
    m_lists.nextAccountCode = code + 1;
}

void BrevinDeskImport::LoadCheques(const QString& path)
{
    step(QStringLiteral("Load Cheques"));
    ExportFileReader reader(chequeLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Cheques ") + clip(path)))
        return;
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (int first = 0; givenTwice(seen, line->fields, line->number, &first)) {
            m_log.entry(QStringLiteral("Cheque %1: line %2 repeats line %3 and was left out")
                            .arg(clip(line->fields[ix::CESEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        m_lists.cheques.push_back(std::move(line->fields));
    }
    refusedLines(reader);
    // Cheque items name their cheque by its sequence, and reach the first of it.
    const auto named = [](const QStringList& c) {
        return QStringLiteral("cheque %1 to %2 dated %3")
            .arg(clip(c[ix::CENUMB]), clip(c[ix::CEPAYEE]), clip(c[ix::CEDATE]));
    };
    const std::vector<QStringList>& all = m_lists.cheques;
    for (const auto& [first, later] :
         sharedSequences(all, [](const QStringList& c) -> const QString& { return c[ix::CESEQ]; }))
        m_log.entry(QStringLiteral("Cheque sequence %1 is given twice (%2 and %3): the items of that sequence are "
                                   "taken as of %2")
                        .arg(clip(all[first][ix::CESEQ]), named(all[first]), named(all[later])));
}

void BrevinDeskImport::LoadItems(const QString& path)
{
    step(QStringLiteral("Load Items"));
    std::stable_sort(m_lists.cheques.begin(), m_lists.cheques.end(),
                     [](const QStringList& a, const QStringList& b) { return a[ix::CESEQ] < b[ix::CESEQ]; });
    std::stable_sort(m_lists.accounts.begin(), m_lists.accounts.end(),
                     [](const AccountRow& a, const AccountRow& b) { return a.f[ix::CHSEQ] < b.f[ix::CHSEQ]; });
    std::unordered_map<QString, size_t> chequeBySeq, accountBySeq;
    for (size_t i = 0; i < m_lists.cheques.size(); ++i)
        chequeBySeq.emplace(m_lists.cheques[i][ix::CESEQ], i);
    for (size_t i = 0; i < m_lists.accounts.size(); ++i)
        accountBySeq.emplace(m_lists.accounts[i].f[ix::CHSEQ], i);

    ExportFileReader reader(chequeItemLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Items ") + clip(path)))
        return;
    int32_t code = highestOf(m_ctx.file<Expenditure>(), Expenditure::ExpenditureKey);
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        QStringList& f = line->fields;
        // Given again whole, it would pay the same money out twice. The
        // item's sequence is read by nothing, so sharing it is no repeat.
        if (int first = 0; givenTwice(seen, f, line->number, &first)) {
            m_log.entry(QStringLiteral("Cheque item %1 of %2 on cheque %3: line %4 repeats line %5 and was left out")
                            .arg(clip(f[ix::ITSEQ]), clip(f[ix::ITAMOUNT]), clip(f[ix::ITCESEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        if (exportAmount(f[ix::ITAMOUNT]).value_or(Decimal(0, 2)).isZero()
            || exportNumber(f[ix::ITCESEQ]).value_or(0) == 0)
            continue;
        ChequeItemRow item{.EXPENSECODE = ++code, .item = f};
        if (auto it = chequeBySeq.find(f[ix::ITCESEQ]); it != chequeBySeq.end()) {
            item.cheque = m_lists.cheques[it->second];
        } else {
            m_log.entry(QStringLiteral("coulnt locate cheque ") + f[ix::ITCESEQ]);
            item.EXPENSECODE = 0;
            item.cheque = QStringList(static_cast<qsizetype>(chequeLayout().fields.size()), QString());
        }
        item.DATE = exportDate(item.cheque[ix::CEDATE]).value_or(0);
        auto acc = accountBySeq.find(f[ix::ITCHSEQ]);
        if (acc == accountBySeq.end()) {
            if (m_cb.breakLoading
                && m_cb.breakLoading(QStringLiteral("coulnt locate account :") + clip(f[ix::ITCHSEQ])
                                     + QStringLiteral(" break?")))
                break;
            // Each missing account gets a temporary account of its own; the
            // items of one account share it.
            AccountRow temp{.ACCOUNTCODE = m_lists.nextAccountCode++,
                            .f = {f[ix::ITCHSEQ], QString(), QStringLiteral("Temporary Account"), QStringLiteral("P"),
                                  QStringLiteral("0")},
                            .temporary = true};
            m_lists.accounts.push_back(std::move(temp));
            acc = accountBySeq.emplace(f[ix::ITCHSEQ], m_lists.accounts.size() - 1).first;
        }
        const AccountRow& account = m_lists.accounts[acc->second];
        item.ACCOUNTCODE = account.ACCOUNTCODE;
        item.HASGST = exportNumber(account.f[ix::CHGST]).value_or(0) != 0;
        m_lists.items.push_back(std::move(item));
    }
    refusedLines(reader);
    std::stable_sort(m_lists.accounts.begin(), m_lists.accounts.end(),
                     [](const AccountRow& a, const AccountRow& b) { return a.f[ix::CHSEQ] < b.f[ix::CHSEQ]; });
    std::stable_sort(m_lists.items.begin(), m_lists.items.end(),
                     [](const ChequeItemRow& a, const ChequeItemRow& b) { return a.EXPENSECODE < b.EXPENSECODE; });
}

void BrevinDeskImport::LoadChronos(const QString& path)
{
    step(QStringLiteral("Load Chronos"));
    ExportFileReader reader(chronologyLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Chrono ") + clip(path)))
        return;
    int32_t code = highestOf(m_ctx.file<Chronology>(), Chronology::ChronologyKey);
    std::unordered_map<QString, int> seen;
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        // Its sequence is only its order within its matter: two entries may share it.
        const QStringList& f = line->fields;
        if (int first = 0; givenTwice(seen, f, line->number, &first)) {
            m_log.entry(QStringLiteral("Chronology entry %1 of matter %2: line %3 repeats line %4 and was left out")
                            .arg(clip(f[ix::CRSEQ]), clip(f[ix::CRMASEQ]))
                            .arg(line->number)
                            .arg(first));
            continue;
        }
        ChronoRow c{.CHRONOCODE = ++code, .f = std::move(line->fields)};
        if (auto it = m_matterBySeq.find(c.f[ix::CRMASEQ]); it != m_matterBySeq.end())
            c.JOBCODE = m_lists.matters[it->second].MATTERCODE;
        m_lists.chronos.push_back(std::move(c));
    }
    refusedLines(reader);
    std::stable_sort(m_lists.chronos.begin(), m_lists.chronos.end(), [](const ChronoRow& a, const ChronoRow& b) {
        if (a.JOBCODE != b.JOBCODE)
            return a.JOBCODE < b.JOBCODE;
        return a.f[ix::CRSEQ] < b.f[ix::CRSEQ];
    });
}

} // namespace zarn
