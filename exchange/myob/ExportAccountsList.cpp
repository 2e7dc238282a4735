/*
 * Supports the window that lists journal entries for posting to MYOB. It offers the product list
 * with its versions, reads and formats the version setting, and turns the window's ticks into a
 * Journal filter. readExportAccountsRows runs that filter through one joined query to build the
 * rows, then drops the entries that another station's post in progress holds. Other helpers find
 * the export folder and make it when it is missing, and shorten long lists of problems for a
 * message.
 */
#include "exchange/myob/ExportAccountsList.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Journal.h"
#include "exchange/myob/MYOBExportFile.h"
#include "exchange/myob/PostToMYOB.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// Only trailing spaces are removed; leading spaces stay.
QString clipped(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// A NULL column gives a null QString. The length comes from sqlite3_column_bytes, so the text is
// not cut at an embedded NUL.
QString columnText(sqlite3_stmt* s, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

// Money is stored as whole hundredths, so 1234 reads as 12.34. A NULL column reads as 0.
Decimal columnMoney(sqlite3_stmt* s, int i)
{
    return Decimal(sqlite3_column_int64(s, i), 2);
}

bool isNull(sqlite3_stmt* s, int i)
{
    return sqlite3_column_type(s, i) == SQLITE_NULL;
}

} // namespace

// Built once. Its order matters, because myobFormatRow answers an index into this list.
const std::vector<MYOBFormat>& myobFormats()
{
    static const std::vector<MYOBFormat> formats{
        {QStringLiteral("MYOB Premier 10"), Decimal(1000, 2)},
        {QStringLiteral("MYOB Premier 9"), Decimal(900, 2)},
        {QStringLiteral("MYOB Premier 8"), Decimal(800, 2)},
        {QStringLiteral("MYOB Premier 7.5"), Decimal(750, 2)},
        {QStringLiteral("MYOB Premier 7"), Decimal(700, 2)},
        {QStringLiteral("MYOB Premier 6"), Decimal(600, 2)},
        {QStringLiteral("MYOB Accounting Plus 16"), Decimal(1600, 2)},
        {QStringLiteral("MYOB Accounting Plus 15"), Decimal(1500, 2)},
        {QStringLiteral("MYOB Accounting Plus 14"), Decimal(1400, 2)},
        {QStringLiteral("MYOB Accounting Plus 13.5"), Decimal(1350, 2)},
        {QStringLiteral("MYOB Accounting Plus 13"), Decimal(1300, 2)},
        {QStringLiteral("MYOB Accounting Plus 12"), Decimal(1200, 2)},
    };
    return formats;
}

// Linear search by exact equality: 7.5 gives row 3, and 11 gives nullopt.
std::optional<int> myobFormatRow(const Decimal& version)
{
    const std::vector<MYOBFormat>& formats = myobFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].MQ_VERSION == version)
            return int(i);
    return std::nullopt;
}

// An absent setting defaults to "10". Text that does not parse, or parses to an invalid value,
// also gives 10. Otherwise the value is rounded to two places, so "13.456" becomes 13.46, which
// matches no format.
Decimal myobVersionSetting(const UtilityClass& utility)
{
    const QString text = utility.GetSetting(QStringLiteral("MYOB"), QStringLiteral("Version"), QStringLiteral("10"));
    const std::optional<Decimal> v = Decimal::fromText(text.trimmed());
    if (!v || !v->isValid())
        return Decimal(1000, 2);
    return v->rounded(2);
}

// Strips trailing zeros and then the point, but only while a point remains. So "13.50" becomes
// "13.5", "10.00" becomes "10", and "100" keeps its zeros.
QString myobVersionText(const Decimal& version)
{
    QString text = version.rounded(2).toText();
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

// The first condition is either the date range or "never exported" (ExportedDate 0). With every
// kind ticked, no link type condition is added, so types 0 and 5 pass only then. With none ticked,
// LinkType -1 is required, which none of the known kinds uses.
Filter ExportAccountsFilter::journalFilter(const ExportAccountsFilter& f)
{
    Filter shown = f.UseDateRange ? Filter::between(QStringLiteral("Date"), f.FromDate, f.ToDate)
                                  : Filter::eq(QStringLiteral("ExportedDate"), 0);
    const auto linkType = [](int type) { return Filter::eq(QStringLiteral("LinkType"), type); };
    const bool all = f.Invoices && f.Receipts && f.Expenses && f.Income && f.GeneralJournal;
    if (all)
        return shown;
    const bool none = !f.Invoices && !f.Receipts && !f.Expenses && !f.Income && !f.GeneralJournal;
    if (none)
        return shown && linkType(-1);
    Filter kinds;
    // Joins the alternatives with OR, starting from the empty filter.
    const auto add = [&kinds](Filter alternative) {
        kinds = kinds.isEmpty() ? std::move(alternative) : std::move(kinds) || std::move(alternative);
    };
    if (f.Invoices)
        add(linkType(1));
    if (f.Receipts)
        add(linkType(2));
    if (f.Expenses)
        add(linkType(3));
    if (f.Income)
        add(linkType(4));
    if (f.GeneralJournal)
        add(linkType(6) || linkType(7));
    return shown && kinds;
}

// February of a leap year gives its 1st and its 29th, using daysInMonth for the last day.
std::pair<int32_t, int32_t> currentMonth(int32_t today)
{
    const DateTime::Ymd d = DateTime::toYmd(today);
    return {DateTime::fromYmd(d.year, d.month, 1),
            DateTime::fromYmd(d.year, d.month, DateTime::daysInMonth(d.year, d.month))};
}

Status readExportAccountsRows(ThreadContext& ctx, const Filter& filter, std::vector<ExportAccountsRow>& rows,
                              QStringList* missing, std::set<int32_t>* held, bool* ended)
{
    // Cleared first. When reading fails partway, rows keeps the entries read up to that point.
    rows.clear();
    const TableDef& journal = Journal::table();
    Filter::Sql where;
    // The filter renders to SQL text plus parameters; where.columns names the Journal column of
    // each parameter so it binds with that column's type.
    if (Status s = filter.render(journal, where); !s)
        return s;
    Status error;
    Connection* c = ctx.connection(nullptr, &error);
    if (!c)
        return error;
    // The entries the filter passes, joined to what their rows show; the
    // kind of record joined goes by the link type.
    const QByteArray sql =
        QByteArray(R"(SELECT j."JournalId", j."Date", j."Description", j."LINKCODE", j."LinkType", j."ExportedDate",
        j."Closed",
        v."InvoiceCode", v."InvoiceTotal" + v."GST", m."ShortName", vc."ContactName",
        i."IncomeCode", i."IncomeClass", i."Amount", i."GST", i."Note", ia."AccountName", ic."ContactName",
        e."EXPENDITURECODE", e."Amount" + e."GST", e."Note", ea."AccountName"
        FROM (SELECT * FROM "Journal")")
        + (where.where.isEmpty() ? QByteArray() : " WHERE " + where.where.toUtf8()) + R"() j
        LEFT JOIN "Invoice" v ON j."LinkType" = 1 AND v."InvoiceCode" = j."LINKCODE"
        LEFT JOIN "Matter" m ON m."JobCode" = v."JobCode"
        LEFT JOIN "Firm" vc ON vc."ContactCode" = m."FirmCode"
        LEFT JOIN "Income" i ON j."LinkType" IN (2, 4) AND i."IncomeCode" = j."LINKCODE"
        LEFT JOIN "Account" ia ON j."LinkType" = 4 AND ia."AccountCode" = i."IncomeAccountCode"
        LEFT JOIN "Firm" ic ON j."LinkType" = 2 AND ic."ContactCode" = i."FirmCode"
        LEFT JOIN "Expenditure" e ON j."LinkType" IN (3, 5) AND e."EXPENDITURECODE" = j."LINKCODE"
        LEFT JOIN "Account" ea ON ea."AccountCode" = e."ExpenseAccountCode"
        ORDER BY j."JournalId")";
    Stmt st = c->prepare(sql, &error);
    if (!st)
        return error;
    sqlite3_stmt* s = st.get();
    // Parameters are bound by position, starting at 1, in the order the filter rendered them.
    for (std::size_t p = 0; p < where.params.size(); ++p)
        if (Status b = sql::bindValue(s, int(p) + 1, journal.columns()[std::size_t(where.columns[p])], where.params[p]);
            !b)
            return b;

    // Problems are recorded only when the caller passed a list.
    const auto gone = [missing](const char* what, int32_t id) {
        if (missing)
            *missing << QStringLiteral("Could not find %1 for journal id %2").arg(QLatin1String(what)).arg(id);
    };
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ExportAccountsRow r;
        r.JournalId = sqlite3_column_int(s, 0);
        r.Date = sqlite3_column_int(s, 1);
        const QString description = columnText(s, 2);
        r.LinkCode = sqlite3_column_int(s, 3);
        r.LinkType = uint8_t(sqlite3_column_int(s, 4));
        r.ExportedDate = sqlite3_column_int(s, 5);
        r.Closed = sqlite3_column_int(s, 6);
        switch (r.LinkType) {
        // Type 0 is listed with a blank type and description and an amount of zero.
        case 0: break;
        case 1:
            // A NULL InvoiceCode means the left join found no invoice. The continue skips the
            // push, so the entry is not listed.
            if (isNull(s, 7)) {
                gone("Invoice", r.JournalId);
                continue;
            }
            r.Type = QStringLiteral("Invoice");
            // This gives text such as "Inv #:00000012; Matter: <short name>; Contact:<name>", with
            // no space after "Contact:".
            r.Description = QStringLiteral("Inv #:") + eightDigits(sqlite3_column_int(s, 7))
                            + QStringLiteral("; Matter: ") + clipped(columnText(s, 9)) + QStringLiteral("; Contact:")
                            + clipped(columnText(s, 10));
            r.Amount = columnMoney(s, 8);
            break;
        case 2:
            // Receipts and income share the Income join, so column 11 marks both.
            if (isNull(s, 11)) {
                gone("Receipt", r.JournalId);
                continue;
            }
            // The class marks a write-off, whatever its payment type.
            r.Type = columnText(s, 12) == QLatin1String("Write Off") ? QStringLiteral("Write Off")
                                                                     : QStringLiteral("Receipt");
            r.Description = QStringLiteral("Rec #:") + eightDigits(sqlite3_column_int(s, 11))
                            + QStringLiteral("; Contact:") + clipped(columnText(s, 17));
            // The receipt amount is the Amount column alone, while income below adds its GST.
            r.Amount = columnMoney(s, 13);
            break;
        case 3:
        case 5:
            if (isNull(s, 18)) {
                gone("Expenditure", r.JournalId);
                continue;
            }
            r.Type = QStringLiteral("Expense");
            // The expense account name, clipped, comes first, followed by the note.
            r.Description = clipped(columnText(s, 21)) + QStringLiteral("; ") + columnText(s, 20);
            r.Amount = columnMoney(s, 19);
            break;
        case 4:
            if (isNull(s, 11)) {
                gone("Income", r.JournalId);
                continue;
            }
            r.Type = QStringLiteral("Income");
            r.Description = columnText(s, 16) + QStringLiteral("; ") + columnText(s, 15);
            r.Amount = columnMoney(s, 13) + columnMoney(s, 14);
            break;
        // General journal and close-period rows use the journal's own description, and their
        // amount stays zero.
        case 6:
            r.Type = QStringLiteral("General Journal");
            r.Description = description;
            break;
        case 7:
            r.Type = QStringLiteral("Close Period");
            r.Description = description;
            break;
        // An unknown type is reported but still listed, with a blank type and description.
        default:
            if (missing)
                *missing << QStringLiteral("Unknown Link Type %1 : %2").arg(r.LinkType).arg(r.JournalId);
            break;
        }
        // The description is cut to 255 characters.
        r.Description.truncate(255);
        rows.push_back(std::move(r));
    }
    // Any step result other than SQLITE_DONE is reported as an I/O error on the Journal table.
    if (rc != SQLITE_DONE)
        return FileErrors::ioError(journal.stored(), c->lastErrorText());
    std::set<int32_t> heldNow;
    // Held entries are found after the read. They are removed from rows, but *held receives the
    // full set, including entries the filter did not pass.
    if (Status s = EntriesBeingPosted(ctx, thisStation(), heldNow, ended); !s)
        return s;
    if (!heldNow.empty())
        std::erase_if(rows, [&](const ExportAccountsRow& r) { return heldNow.contains(r.JournalId); });
    if (held)
        *held = std::move(heldNow);
    return Status::ok();
}

QString myobExportFolder(const UtilityClass& utility)
{
    QString folder =
        paths::fromStored(utility.GetSetting(QStringLiteral("MYOB"), QStringLiteral("ExportFolder")).trimmed());
    if (folder.isEmpty())
        folder = paths::dataFolder() + QStringLiteral("MYOB");
    // Trailing slashes are removed, but a lone "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// error must not be null, since it is written without a check. The parents are made with default
// permissions and the folder itself with mode 0700, which the process umask may narrow further.
// EEXIST is tolerated in case the folder appears between the checks, and the final isDir catches a
// non-folder made there in the meantime.
bool ensureMyobExportFolder(const QString& folder, QString* error)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists()) {
        *error = QStringLiteral("it is not a folder");
        return false;
    }
    // The parents as the desktop makes them; the folder itself, which holds
    // the practice's accounts, for its owner only.
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent)) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(parent);
        return false;
    }
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return QFileInfo(folder).isDir();
}

// With 30 lines or fewer, all of them are joined. With 31, the first 29 are shown, followed by
// "... and 2 more".
QString messageLines(const QStringList& lines)
{
    constexpr int kMost = 30;
    if (lines.size() <= kMost)
        return lines.join(QLatin1Char('|'));
    return lines.mid(0, kMost - 1).join(QLatin1Char('|')) + QStringLiteral("|... and ")
           + QString::number(lines.size() - (kMost - 1)) + QStringLiteral(" more");
}

QString eightDigits(int32_t code)
{
    return Picture(u"@n08").format(int64_t(code));
}

} // namespace zarn
