/*
 * Reads the ten export files into the import's lists and writes nothing to the data file. Each
 * Load routine opens its file through ExportFileReader and numbers new rows above the highest code
 * the data file already holds. It leaves out any line that repeats an earlier one in every field
 * the import reads, logs the lines the reader refused, and sorts its list. The loaders feed one
 * another through lookups: firms by sequence feed persons and matters, matters by sequence feed
 * fees, work and chronology, and fee transactions feed the invoice lines, so LoadData's order must
 * be kept. ImportPaths keeps the file paths as settings of Importer.ini.
 */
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

// The settings file that ImportPaths::read and ImportPaths::write both use.
const QString kIni = QStringLiteral("Importer.ini");

// A text without its trailing blanks, as a view of it and as a text.
QStringView clipped(const QString& s)
{
    // Counts back over trailing whitespace: "AB  " stops at n 2 and gives the view "AB"; an empty
    // or all-blank text gives an empty view.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return QStringView(s).left(n);
}

QString clip(const QString& s)
{
    // Copies the part of `s` that is as long as its clipped view, so only trailing blanks are
    // dropped and leading ones stay.
    return s.left(clipped(s).size());
}

// The lines of one file read so far, to find a line equal to an earlier one
// in every field the import reads (trailing blanks aside): saved again, it
// would be a second record of the same thing, so it is a repeat, to be named
// and left out, whatever it holds in the fields nothing reads. A line that
// only shares a sequence with another is no repeat. The lines are held by
// their fields, which share the text read, and found by a hash of the fields
// read: a large file makes no second copy of its text.
class RepeatedLines {
public:
    // Splits the layout's field indices into those the import reads and those it does not. The
    // layout is held by reference, so it must outlive this object.
    explicit RepeatedLines(const ExportLayout& layout) : m_layout(layout)
    {
        for (size_t i = 0; i < layout.fields.size(); ++i)
            (layout.fields[i].read ? m_read : m_unread).push_back(static_cast<qsizetype>(i));
    }

    // The earlier line that `line` repeats, or nullptr (and `line` is kept
    // for the lines after it).
    const ExportLine* earlier(const ExportLine& line)
    {
        // Each read field, clipped, is hashed with the running hash as its seed, so trailing
        // blanks change neither the hash nor the comparison.
        size_t hash = 0;
        for (qsizetype c : m_read)
            hash = qHash(clipped(line.fields[c]), hash);
        // Keeps the table at most half full once this line is added. The first call (no slots yet)
        // grows it to 1024. At 512 lines held, (512 + 1) * 2 = 1026 > 1024, so it doubles to 2048.
        if ((m_lines.size() + 1) * 2 > m_slots.size())
            grow();
        // The slot count is always a power of two (1024, then doubled), so masking with size - 1
        // acts as the modulo.
        size_t at = hash & (m_slots.size() - 1);
        // Linear probing up to an empty slot. The stored hash is checked before the fields, so a
        // hash collision alone never makes a repeat.
        for (; m_slots[at] != 0; at = (at + 1) & (m_slots.size() - 1))
            if (const size_t i = m_slots[at] - 1; m_hashes[i] == hash && sameWhereRead(m_lines[i], line))
                return &m_lines[i];
        // Stores index + 1 so that 0 can stay the mark of an empty slot.
        m_slots[at] = static_cast<uint32_t>(m_lines.size() + 1);
        m_hashes.push_back(hash);
        // Kept as a line of its own; its field texts share storage with the line read, as QString
        // copies do.
        m_lines.push_back(line);
        return nullptr;
    }

    // "line 15 repeats line 1 and was left out", naming the fields nothing
    // reads in which the two differ.
    QString told(const ExportLine& first, const ExportLine& line) const
    {
        // Only the unread fields are compared here, because the read ones are equal by the time a
        // repeat is found.
        QStringList differing;
        for (qsizetype c : m_unread)
            if (clipped(first.fields[c]) != clipped(line.fields[c]))
                differing << QString::fromLatin1(m_layout.fields[static_cast<size_t>(c)].name);
        const QString repeats = QStringLiteral("line %1 repeats line %2").arg(line.number).arg(first.number);
        if (differing.isEmpty())
            return repeats + QStringLiteral(" and was left out");
        return repeats
               + QStringLiteral(" in every field the import reads (it differs only in %1) and was left out")
                     .arg(differing.join(QStringLiteral(", ")));
    }

private:
    // Open addressing, at most half full: a slot holds a line's index plus 1.
    void grow()
    {
        // Rebuilds from the stored hashes, so growing never reads a line's fields again. Each
        // index is placed by the same probe rule that earlier() uses.
        m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = 0; i < m_hashes.size(); ++i) {
            size_t at = m_hashes[i] & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = static_cast<uint32_t>(i + 1);
        }
    }

    // Equal when every read field matches after clipping; the unread fields do not count.
    bool sameWhereRead(const ExportLine& a, const ExportLine& b) const
    {
        for (qsizetype c : m_read)
            if (clipped(a.fields[c]) != clipped(b.fields[c]))
                return false;
        return true;
    }

    const ExportLayout& m_layout;
    std::vector<qsizetype> m_read, m_unread;
    std::vector<uint32_t> m_slots;
    std::vector<size_t> m_hashes;
    std::vector<ExportLine> m_lines;
};

// Each row whose sequence (as the lookups compare it) an earlier row of the
// list already has, with that earlier row: {earlier, later}, in list order. A
// blank sequence names nothing.
template <class Row, class Seq>
std::vector<std::pair<size_t, size_t>> sharedSequences(const std::vector<Row>& rows, Seq seq)
{
    // Compares sequences as exact text, while the blank test trims. " 7" and "7" are therefore two
    // sequences here.
    std::vector<std::pair<size_t, size_t>> out;
    std::unordered_map<QString, size_t> first;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& s = seq(rows[i]);
        if (s.trimmed().isEmpty())
            continue;
        // Only the first row of a sequence is remembered, so each later row pairs with it. For
        // sequences "7", "8", "7", "7" this gives {0, 2} and {0, 3}.
        if (const auto [it, added] = first.emplace(s, i); !added)
            out.emplace_back(it->second, i);
    }
    return out;
}

// The highest code of a table's key, 0 for none; a failed read counts as 0
// and the inserts then name the clash.
int32_t highestOf(FileManagerBase& fm, const KeyRef& key)
{
    // One below the key's next number, floored at 0. A next number of 101 gives 100, so the first
    // new row is 101. A next number of 0 gives -1, clamped to 0.
    return static_cast<int32_t>(std::max<int64_t>(fm.nextNumber(key) - 1, 0));
}

} // namespace

const std::vector<ImportPaths::Setting>& ImportPaths::settings()
{
    // Section, key and member pointer of each path, in the order the window shows them; read() and
    // write() walk this one list.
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
    // Assigns through the member pointer; a key the file lacks gives the empty default.
    for (const Setting& s : settings())
        p.*s.path = utility.GetSetting(QString::fromLatin1(s.section), QString::fromLatin1(s.key), {}, kIni);
    return p;
}

void ImportPaths::write(const UtilityClass& utility) const
{
    for (const Setting& s : settings())
        utility.PutSetting(QString::fromLatin1(s.section), QString::fromLatin1(s.key), this->*s.path, kIni);
}

// Any callback may be empty; step, record, tick and LoadItems test each one before calling it.
BrevinDeskImport::BrevinDeskImport(ThreadContext& ctx, ExceptionsLog& log, Callbacks callbacks)
    : m_ctx(ctx), m_log(log), m_cb(std::move(callbacks))
{}

void BrevinDeskImport::step(const QString& name)
{
    // Restarts the record counter and reports 0 for each new step.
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
    // Wraps after 1000: the 1001st record reports 1 again, so progress runs 1 to 1000 over and
    // over.
    m_records = m_records >= 1000 ? 1 : m_records + 1;
    if (m_cb.progress)
        m_cb.progress(m_records);
}

bool BrevinDeskImport::openFile(ExportFileReader& reader, const QString& prefix)
{
    // When the file will not open, the user sees the prefix and the reader's reason, and the
    // caller skips that file.
    if (reader.open())
        return true;
    // The path as the user gave it, and why it did not open.
    showMessage(QStringLiteral("Import Brevin Desk"), prefix + QStringLiteral(" : ") + reader.errorText(),
                Icon::Exclamation);
    return false;
}

void BrevinDeskImport::refusedLines(const ExportFileReader& reader)
{
    // Lines the reader could not use go to the exceptions log as the reader worded them.
    for (const QString& line : reader.refused())
        m_log.entry(line);
}

QString BrevinDeskImport::firmKey(const QString& code)
{
    // A numeric code is rewritten as its plain number, so "0100" and "100" give the key "100". Any
    // other code is only trimmed.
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
    // Solicitors, persons, then matters must load first: persons and matters find firms through
    // m_firmBySeq, and the later files find matters through m_matterBySeq.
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
    // Firm codes start just above the highest contact code of the data file.
    int32_t code = highestOf(m_ctx.file<Contact>(), Contact::CodeKey);
    RepeatedLines seen(solicitorLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        // A repeated line is logged and takes no code.
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Solicitor code %1: ").arg(clip(line->fields[ix::SOSEQ]))
                        + seen.told(*first, *line));
            continue;
        }
        // Codes are given in file order, before the sort, so they need not follow the SOSEQ order.
        m_lists.firms.push_back({.FIRMCODE = ++code, .f = std::move(line->fields)});
    }
    refusedLines(reader);
    // Sorts by the raw sequence text, so "10" comes before "9". Stability keeps file order among
    // equal sequences.
    std::stable_sort(m_lists.firms.begin(), m_lists.firms.end(),
                     [](const FirmRow& a, const FirmRow& b) { return a.f[ix::SOSEQ] < b.f[ix::SOSEQ]; });
    // Keyed by firmKey, so " 100" and "0100" clash. The first row in sorted order keeps the key
    // and later ones are logged, which decides the firm matters and persons link to.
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
    RepeatedLines seen(personLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Instructor code %1: ").arg(clip(line->fields[ix::INCODE]))
                        + seen.told(*first, *line));
            continue;
        }
        PersonRow p{.PERSONCODE = ++code, .f = std::move(line->fields)};
        // A person whose firm sequence names no loaded firm keeps its default FIRMCODE.
        if (auto it = m_firmBySeq.find(firmKey(p.f[ix::INSOSEQ])); it != m_firmBySeq.end())
            p.FIRMCODE = m_lists.firms[it->second].FIRMCODE;
        m_lists.persons.push_back(std::move(p));
    }
    refusedLines(reader);
    // Sorted by instructor code. LoadMatters builds its person look-up from this order, so the
    // first person of a code there is the first in file order.
    std::stable_sort(m_lists.persons.begin(), m_lists.persons.end(),
                     [](const PersonRow& a, const PersonRow& b) { return a.f[ix::INCODE] < b.f[ix::INCODE]; });
}

void BrevinDeskImport::LoadMatters(const QString& path)
{
    step(QStringLiteral("Load Matters"));
    // Set before the file opens, so LoadFees can number the matters it creates even when this file
    // is missing.
    m_lists.lastMatterCode = highestOf(m_ctx.file<Matter>(), Matter::CodeKey);
    ExportFileReader reader(matterLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Matter ") + clip(path)))
        return;
    // Keyed by the exact INCODE text, unlike firms. emplace keeps the first person of a code,
    // matching the first row that sharedSequences reports.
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
    RepeatedLines seen(matterLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Matter sequence %1: ").arg(clip(line->fields[ix::MASEQ]))
                        + seen.told(*first, *line));
            continue;
        }
        // Matter codes continue from lastMatterCode, which LoadFees then carries on from.
        MatterRow m{.MATTERCODE = ++m_lists.lastMatterCode, .f = std::move(line->fields)};
        // The opening balance, 0.00 when the field cannot be read; LoadFees then adds receipts and
        // subtracts fees.
        m.BALANCE = exportAmount(m.f[ix::MABALANCE]).value_or(Decimal(0, 2));
        if (auto it = m_firmBySeq.find(firmKey(m.f[ix::MASOSEQ])); it != m_firmBySeq.end())
            m.FIRMCODE = m_lists.firms[it->second].FIRMCODE;
        // The date work was invoiced up to, 0 when unreadable. LoadTimeSheets drops work dated on
        // or before it.
        m.INVOICEDUPTO = exportDate(m.f[ix::MALASTWIPD]).value_or(0);
        // A blank instructor code links no person, even if a person has a blank code.
        if (!m.f[ix::MAINCODE].trimmed().isEmpty())
            if (auto it = personByCode.find(m.f[ix::MAINCODE]); it != personByCode.end())
                m.PERSONCODE = it->second;
        m_lists.matters.push_back(std::move(m));
    }
    refusedLines(reader);
    // The look-ups are built after this sort by name, so their indices point into the sorted list.
    // Of two matters sharing a sequence, the one first by name gets that sequence's transactions.
    std::stable_sort(m_lists.matters.begin(), m_lists.matters.end(),
                     [](const MatterRow& a, const MatterRow& b) { return a.f[ix::MANAME] < b.f[ix::MANAME]; });
    for (size_t i = 0; i < m_lists.matters.size(); ++i) {
        if (auto [first, added] = m_matterBySeq.emplace(m_lists.matters[i].f[ix::MASEQ], i); !added)
            m_log.entry(QStringLiteral("Matter sequence %1 is given twice (%2 and %3): both were saved, and "
                                       "transactions, work and chronology of that sequence go to %2")
                            .arg(clip(m_lists.matters[i].f[ix::MASEQ]),
                                 clip(m_lists.matters[first->second].f[ix::MANAME]),
                                 clip(m_lists.matters[i].f[ix::MANAME])));
        // Matter codes are unique, so this emplace never clashes.
        m_matterByCode.emplace(m_lists.matters[i].MATTERCODE, i);
    }
}

void BrevinDeskImport::LoadFees(const QString& path)
{
    step(QStringLiteral("Load Fees"));
    ExportFileReader reader(transactionLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Fees ") + clip(path)))
        return;
    // Formats today's date for the MADATE of a matter created for an unknown sequence.
    static const Picture d7(u"@D7");
    int unknown = 0;
    RepeatedLines seen(transactionLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        // A line given again would make a second invoice or receipt of the same money.
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Transaction %1: ").arg(clip(line->fields[ix::TRSEQ]))
                        + seen.told(*first, *line));
            continue;
        }
        TransactionRow t{.f = std::move(line->fields)};
        const QString& seq = t.f[ix::TRMASEQ];
        // An unmatched sequence gets a new matter, added to both look-ups so that later
        // transactions of the same sequence reuse it instead of making another.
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
            // Names run "Unknown Matter 1", "Unknown Matter 2" ... within one load of this file.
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
        // Flag Y or Z with 50 makes a receipt; Y with -50 makes a fee of 50. No flag with 20 makes
        // a fee; no flag with -20 sets both ISRECEIPT and ISWRITEOFF. AMOUNT is always stored
        // positive.
        const bool receiptFlag = flag == QLatin1String("Y") || flag == QLatin1String("Z");
        const bool negative = amount.sign() < 0;
        t.ISRECEIPT = receiptFlag ? !negative : negative;
        t.ISWRITEOFF = !receiptFlag && negative;
        t.AMOUNT = amount.abs();
        MatterRow& matter = m_lists.matters[it->second];
        if (t.ISRECEIPT) {
            // Receipts, write-offs among them, raise the matter's balance; fees lower it.
            matter.BALANCE += t.AMOUNT;
            // Tracks the highest number given on any receipt row, 0 when none is readable.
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
        // Write-off is tested first because a write-off row also has ISRECEIPT set.
        const QString kind = t.ISWRITEOFF  ? QStringLiteral("write-off")
                             : t.ISRECEIPT ? QStringLiteral("receipt")
                                           : QStringLiteral("fee");
        return QStringLiteral("%1 %2 of %3 dated %4")
            .arg(kind, clip(t.f[ix::TRFEENUMB]), clip(t.f[ix::TRAMOUNT]), clip(t.f[ix::TRDATE]));
    };
    const std::vector<TransactionRow>& all = m_lists.transactions;
    // The first non-receipt of a sequence is named here because LoadTimeSheets gives a sequence's
    // invoice lines to that same transaction.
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
    // Starts the log section in which the rows of work and invoice lines left out are listed by
    // date, amount, detail and reason.
    m_log.header(QStringLiteral("WIP not Added\r\nDate\tAmount\tDetail\tReason\tMatter"));
    // Work item codes start above the data file's highest.
    int32_t base = highestOf(m_ctx.file<WorkItems>(), WorkItems::CodeKey);
    int32_t lastCode = base;
    ExportFileReader wip(wipLayout(), wipPath);
    if (openFile(wip, QStringLiteral("couldn't open WIP ") + clip(wipPath))) {
        RepeatedLines seen(wipLayout());
        while (std::optional<ExportLine> line = wip.next()) {
            tick();
            // A line given again would be a second item of the same work. The
            // sequence is read by nothing, so sharing it is no repeat.
            if (const ExportLine* first = seen.earlier(*line)) {
                const QStringList& f = line->fields;
                m_log.entry(
                    QStringLiteral("%1\t%2\t%3\tWork %4: ")
                        .arg(clip(f[ix::WIDATE]), clip(f[ix::WIAMOUNT]), clip(f[ix::WIDETAIL]), clip(f[ix::WISEQ]))
                    + seen.told(*first, *line));
                continue;
            }
            WorkRow w{.f = std::move(line->fields)};
            // Lines not added still count, as the other program numbered them.
            w.WORKITEMCODE = base + line->number;
            lastCode = std::max(lastCode, w.WORKITEMCODE);
            w.WIPDATE = exportDate(w.f[ix::WIDATE]).value_or(0);
            auto it = m_matterBySeq.find(w.f[ix::WIMASEQ]);
            // Work of an unknown matter is logged and dropped. Unlike fees, no matter is created
            // for it.
            if (it == m_matterBySeq.end()) {
                m_log.entry(QStringLiteral("%1\t%2\t%3\tNo Matter")
                                .arg(clip(w.f[ix::WIDATE]), clip(w.f[ix::WIAMOUNT]), clip(w.f[ix::WIDETAIL])));
                continue;
            }
            const MatterRow& m = m_lists.matters[it->second];
            w.MATTERCODE = m.MATTERCODE;
            // Kept only when dated after INVOICEDUPTO or when the matter has none. Work dated on
            // that day, or with an unreadable date on an invoiced matter, is dropped without a log
            // line.
            if (w.WIPDATE > m.INVOICEDUPTO || m.INVOICEDUPTO == 0)
                m_lists.work.push_back(std::move(w));
        }
        refusedLines(wip);
    }

    // The lines file is read even when the WIP file would not open.
    step(QStringLiteral("Load Lines"));
    ExportFileReader lines(invoiceLineLayout(), linesPath);
    if (!openFile(lines, QStringLiteral("couldn't open WIP ") + clip(linesPath)))
        return;
    RepeatedLines seenLines(invoiceLineLayout());
    while (std::optional<ExportLine> line = lines.next()) {
        tick();
        const QStringList& l = line->fields;
        // Given again, it would bill the same work twice on one invoice.
        if (const ExportLine* first = seenLines.earlier(*line)) {
            m_log.entry(QStringLiteral("%1\t%2\t%3\tInvoice line %4: ")
                            .arg(clip(l[ix::LIDATE]), clip(l[ix::LIAMOUNT]), clip(l[ix::LIDETAIL]), clip(l[ix::LISEQ]))
                        + seenLines.told(*first, *line));
            continue;
        }
        m_lists.lines.push_back(std::move(line->fields));
    }
    refusedLines(lines);
    // Sorted by transaction sequence; the work items below follow this order.
    std::stable_sort(m_lists.lines.begin(), m_lists.lines.end(),
                     [](const QStringList& a, const QStringList& b) { return a[ix::LITRSEQ] < b[ix::LITRSEQ]; });

    // FindLineFee: the first fee of the transaction's sequence.
    std::unordered_map<QString, size_t> feeBySeq;
    // Only the first non-receipt of each sequence is kept. Write-offs have ISRECEIPT set and so
    // never receive lines.
    for (size_t i = 0; i < m_lists.transactions.size(); ++i) {
        const TransactionRow& t = m_lists.transactions[i];
        if (!t.ISRECEIPT)
            feeBySeq.emplace(t.f[ix::TRSEQ], i);
    }
    for (const QStringList& l : m_lists.lines) {
        auto it = feeBySeq.find(l[ix::LITRSEQ]);
        const int32_t number =
            it == feeBySeq.end() ? 0 : exportNumber(m_lists.transactions[it->second].f[ix::TRFEENUMB]).value_or(0);
        // Below 1 when the sequence has no fee or its fee number is unreadable or 0; such a line
        // is logged and becomes no work.
        if (number < 1) {
            m_log.entry(
                QStringLiteral("%1\t%2\t%3\tNo Invoice for transaction %4")
                    .arg(clip(l[ix::LIDATE]), clip(l[ix::LIAMOUNT]), clip(l[ix::LIDETAIL]), clip(l[ix::LITRSEQ])));
            continue;
        }
        // Each invoice line becomes a work item with blank WIP fields except detail, amount and
        // date.
        WorkRow w;
        w.f = QStringList(static_cast<qsizetype>(wipLayout().fields.size()), QString());
        w.f[ix::WIDETAIL] = l[ix::LIDETAIL];
        w.f[ix::WIAMOUNT] = l[ix::LIAMOUNT];
        w.f[ix::WIDATE] = l[ix::LIDATE];
        // Numbered after lastCode, which is already above every WIP code, so line items never
        // clash with them.
        w.WORKITEMCODE = ++lastCode;
        w.WIPDATE = exportDate(l[ix::LIDATE]).value_or(0);
        w.INVOICECODE = number;
        w.MATTERCODE = m_lists.transactions[it->second].MATTERCODE;
        // The fee's index in the transactions list, tying this item to its invoice.
        w.fee = static_cast<int>(it->second);
        m_lists.work.push_back(std::move(w));
    }
}

void BrevinDeskImport::LoadAccounts(const QString& path)
{
    step(QStringLiteral("Load Accounts"));
    // nextAccountCode is set before the file opens, so temporary accounts made in LoadItems are
    // numbered above the data file's accounts even without this file.
    int32_t code = highestOf(m_ctx.file<Account>(), Account::AccountKey);
    m_lists.nextAccountCode = code + 1;
    ExportFileReader reader(accountLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Accounts ") + clip(path)))
        return;
    RepeatedLines seen(accountLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Account %1: ").arg(clip(line->fields[ix::CHSEQ])) + seen.told(*first, *line));
            continue;
        }
        // Account codes follow file order, before any sort.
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
    // Moves past the codes just given, so temporary accounts come after every loaded one.
    m_lists.nextAccountCode = code + 1;
}

void BrevinDeskImport::LoadCheques(const QString& path)
{
    step(QStringLiteral("Load Cheques"));
    ExportFileReader reader(chequeLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Cheques ") + clip(path)))
        return;
    RepeatedLines seen(chequeLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Cheque %1: ").arg(clip(line->fields[ix::CESEQ])) + seen.told(*first, *line));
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
    // Both lists are sorted by sequence before the look-ups are built, so the first row of a
    // shared sequence in file order is the one found.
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
    // Expenditure codes start above the data file's highest.
    int32_t code = highestOf(m_ctx.file<Expenditure>(), Expenditure::ExpenditureKey);
    RepeatedLines seen(chequeItemLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        QStringList& f = line->fields;
        // Given again, it would pay the same money out twice. The item's
        // sequence is read by nothing, so sharing it is no repeat.
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(QStringLiteral("Cheque item %1 of %2 on cheque %3: ")
                            .arg(clip(f[ix::ITSEQ]), clip(f[ix::ITAMOUNT]), clip(f[ix::ITCESEQ]))
                        + seen.told(*first, *line));
            continue;
        }
        // Items of zero amount or with cheque sequence 0 or unreadable are dropped without a log
        // line.
        if (exportAmount(f[ix::ITAMOUNT]).value_or(Decimal(0, 2)).isZero()
            || exportNumber(f[ix::ITCESEQ]).value_or(0) == 0)
            continue;
        // The item keeps its own fields and a copy of its cheque's fields.
        ChequeItemRow item{.EXPENSECODE = ++code, .item = f};
        if (auto it = chequeBySeq.find(f[ix::ITCESEQ]); it != chequeBySeq.end()) {
            item.cheque = m_lists.cheques[it->second];
        } else {
            m_log.entry(QStringLiteral("coulnt locate cheque ") + f[ix::ITCESEQ]);
            // An item whose cheque is missing gets EXPENSECODE 0 and blank cheque fields, so its
            // DATE comes from a blank date.
            item.EXPENSECODE = 0;
            item.cheque = QStringList(static_cast<qsizetype>(chequeLayout().fields.size()), QString());
        }
        item.DATE = exportDate(item.cheque[ix::CEDATE]).value_or(0);
        auto acc = accountBySeq.find(f[ix::ITCHSEQ]);
        if (acc == accountBySeq.end()) {
            // True from the caller stops reading items. Those already read stay, and the refused
            // lines are still logged after the loop.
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
        // An item carries GST when its account's CHGST field reads as a nonzero number.
        item.HASGST = exportNumber(account.f[ix::CHGST]).value_or(0) != 0;
        m_lists.items.push_back(std::move(item));
    }
    refusedLines(reader);
    // Sorted again because temporary accounts were appended at the end.
    std::stable_sort(m_lists.accounts.begin(), m_lists.accounts.end(),
                     [](const AccountRow& a, const AccountRow& b) { return a.f[ix::CHSEQ] < b.f[ix::CHSEQ]; });
    // Sorted by expenditure code, so items whose cheque was missing (code 0) come first.
    std::stable_sort(m_lists.items.begin(), m_lists.items.end(),
                     [](const ChequeItemRow& a, const ChequeItemRow& b) { return a.EXPENSECODE < b.EXPENSECODE; });
}

void BrevinDeskImport::LoadChronos(const QString& path)
{
    step(QStringLiteral("Load Chronos"));
    ExportFileReader reader(chronologyLayout(), path);
    if (!openFile(reader, QStringLiteral("couldn't open Chrono ") + clip(path)))
        return;
    // Chronology codes start above the data file's highest.
    int32_t code = highestOf(m_ctx.file<Chronology>(), Chronology::ChronologyKey);
    RepeatedLines seen(chronologyLayout());
    while (std::optional<ExportLine> line = reader.next()) {
        tick();
        // Its sequence is only its order within its matter: two entries may share it.
        const QStringList& f = line->fields;
        if (const ExportLine* first = seen.earlier(*line)) {
            m_log.entry(
                QStringLiteral("Chronology entry %1 of matter %2: ").arg(clip(f[ix::CRSEQ]), clip(f[ix::CRMASEQ]))
                + seen.told(*first, *line));
            continue;
        }
        ChronoRow c{.CHRONOCODE = ++code, .f = std::move(line->fields)};
        // An entry of an unknown matter is kept with its default JOBCODE.
        if (auto it = m_matterBySeq.find(c.f[ix::CRMASEQ]); it != m_matterBySeq.end())
            c.JOBCODE = m_lists.matters[it->second].MATTERCODE;
        m_lists.chronos.push_back(std::move(c));
    }
    refusedLines(reader);
    // Groups entries by matter and orders each matter's entries by the text of their sequence.
    std::stable_sort(m_lists.chronos.begin(), m_lists.chronos.end(), [](const ChronoRow& a, const ChronoRow& b) {
        if (a.JOBCODE != b.JOBCODE)
            return a.JOBCODE < b.JOBCODE;
        return a.f[ix::CRSEQ] < b.f[ix::CRSEQ];
    });
}

} // namespace zarn
