/*
 * Writes a synthetic export of ten tab-separated, CRLF-terminated text files (matters, solicitors,
 * instructors, transactions, work in progress, invoice lines, accounts, cheques, cheque items,
 * chronology) into a folder. Values come from a std::mt19937 seeded by the caller, so the same
 * seed and sizes give the same files. Each file has a Writer that buffers rows and flushes past 1
 * MiB. The matter loop writes transactions as it goes and records each fee's sequence and date,
 * and invoice lines are later tied to those fee rows. The file paths are handed back only if every
 * writer finishes without error.
 */
#include "tools/make-practice/BrevinDeskExport.h"

#include <algorithm>
#include <random>
#include <vector>

#include <QDir>
#include <QFile>

#include "platform/DateTime.h"

namespace zarn {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWords[] = {"Contract", "Estate", "Lease",  "Appeal", "Custody", "Probate",
                              "Tender",   "Claim",  "Review", "Advice", "Dispute", "Licence"};
const char* const kSurnames[] = {"Brown",  "Nguyen", "Smith",  "Patel", "Jones",  "Chen",
                                 "Walker", "Kelly",  "Murphy", "Singh", "Taylor", "Wilson"};

// "5 Mar 07", as the other program writes its dates.
QByteArray dateText(int32_t date)
{
    // The two-digit year is padded, so 2000 prints "00" and 2007 prints "07".
    const DateTime::Ymd d = DateTime::toYmd(date);
    return QByteArray::number(d.day) + ' ' + kMonths[d.month - 1] + ' '
           + QByteArray::number(d.year % 100).rightJustified(2, '0');
}

QByteArray money(int64_t cents)
{
    // The sign is split off first so that cents % 100 is never negative: -1234 gives "-12.34", and
    // 5 gives "0.05".
    const QByteArray sign = cents < 0 ? "-" : "";
    cents = cents < 0 ? -cents : cents;
    return sign + QByteArray::number(cents / 100) + '.' + QByteArray::number(cents % 100).rightJustified(2, '0');
}

// A failed open leaves m_ok false. Rows are still buffered, but flush drops them and finish
// reports the failure.
class Writer {
public:
    explicit Writer(const QString& path) : m_file(path)
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void row(std::initializer_list<QByteArray> fields)
    {
        bool first = true;
        for (const QByteArray& f : fields) {
            if (!first)
                m_buffer += '\t';
            m_buffer += f;
            first = false;
        }
        m_buffer += "\r\n";
        // Flushes once the buffer passes 1 << 20 bytes, so large exports are not held whole in
        // memory.
        if (m_buffer.size() > (1 << 20))
            flush();
    }
    // Same as the list form, for rows whose length is only known at run time, such as the 45-field
    // matter row.
    void row(const std::vector<QByteArray>& fields)
    {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i)
                m_buffer += '\t';
            m_buffer += fields[i];
        }
        m_buffer += "\r\n";
        if (m_buffer.size() > (1 << 20))
            flush();
    }
    bool finish()
    {
        flush();
        m_file.close();
        return m_ok;
    }
    QString error() const { return m_file.errorString(); }

private:
    void flush()
    {
        // A short write marks the writer failed. Later flushes then only discard, so one error is
        // kept to the end.
        if (m_ok && m_file.write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_buffer.clear();
    }
    QFile m_file;
    QByteArray m_buffer;
    bool m_ok = false;
};

} // namespace

Status writeBrevinDeskExport(const QString& folder, const BrevinDeskExportSize& size, BrevinDeskExportFiles* out,
                             uint32_t seed)
{
    const auto fail = [](const QString& what) {
        return Status::fail(Status::Code::IoError, QStringLiteral("Brevin Desk export"), what);
    };
    // mkpath makes any missing parent folders. A failure returns an IoError before any file is
    // opened.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("The folder %1 cannot be made").arg(folder));
    const QDir dir(folder);
    BrevinDeskExportFiles files{dir.filePath(QStringLiteral("Matters.txt")),
                                dir.filePath(QStringLiteral("Solicitors.txt")),
                                dir.filePath(QStringLiteral("Transactions.txt")),
                                dir.filePath(QStringLiteral("WIP.txt")),
                                dir.filePath(QStringLiteral("InvLines.txt")),
                                dir.filePath(QStringLiteral("Instructors.txt")),
                                dir.filePath(QStringLiteral("Accounts.txt")),
                                dir.filePath(QStringLiteral("Cheques.txt")),
                                dir.filePath(QStringLiteral("ChequeItems.txt")),
                                dir.filePath(QStringLiteral("Chronology.txt"))};
    std::mt19937 rng(seed);
    // Both bounds are inclusive, and every draw advances the one shared engine, so the order of
    // calls fixes the output for a seed.
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    // At least one matter, firm, person and cheque is made even for size 0. For 35 matters that
    // gives 3 firms, 7 persons and 17 cheques, with 40 accounts always.
    const int matters = std::max(size.matters, 1);
    const int firms = std::max(matters / 10, 1);
    const int persons = std::max(matters / 5, 1);
    const int accounts = 40;
    const int cheques = std::max(matters / 2, 1);

    Writer solicitors(files.solicitors), instructors(files.instructors), matterFile(files.matters),
        transactions(files.transactions), wip(files.wip), lines(files.invoiceLines), accountFile(files.accounts),
        chequeFile(files.cheques), items(files.chequeItems), chrono(files.chronology);

    // Solicitor firms are numbered from 100, and matters and instructors refer to them by 100 +
    // index % firms.
    for (int f = 0; f < firms; ++f)
        solicitors.row({QByteArray::number(100 + f), "",
                        "Chambers " + QByteArray::number(f + 1) + ' ' + kSurnames[f % 12],
                        QByteArray::number(f + 1) + " George St", "Sydney", "02 9000 " + QByteArray::number(1000 + f),
                        "", "02 9001 " + QByteArray::number(1000 + f), "", "", "", "", "", "", "", "", ""});
    for (int p = 0; p < persons; ++p)
        instructors.row({QByteArray::number(p + 1), "P" + QByteArray::number(p + 1), "Alex",
                         QByteArray(kSurnames[p % 12]) + QByteArray::number(p), "02 9222 0000",
                         QByteArray::number(100 + p % firms), "Dear Alex", "", "0400 000 000", "", "alex@example.com"});

    // Transactions and lines are spread evenly over the matters, the rest on the first ones.
    const int perMatter = size.transactions / matters;
    const int extraTransactions = size.transactions % matters;
    // An odd line count puts the extra line on invoices: 7 lines give 3 WIP and 4 invoice lines.
    const int wipLines = size.lines / 2;
    const int invoiceLines = size.lines - wipLines;
    int64_t trSeq = 0;
    int32_t feeNumber = 10000, receiptNumber = 500000;
    int fees = 0;
    std::vector<std::pair<int64_t, int32_t>> feeRows; // transaction sequence and date of each fee
    for (int m = 0; m < matters; ++m) {
        const QByteArray seq = QByteArray::number(10000 + m);
        // Days stop at 28 so that every month gives a valid date.
        const int32_t opened = DateTime::fromYmd(pick(2000, 2022), pick(1, 12), pick(1, 28));
        const int count = perMatter + (m < extraTransactions ? 1 : 0);
        int64_t owing = 0;
        int32_t date = opened;
        for (int t = 0; t < count; ++t) {
            date += pick(5, 40);
            // Even steps are fees and odd steps take half of what is owed. A 1000.00 fee then a
            // 500.00 receipt leaves 500.00.
            const bool fee = t % 2 == 0;
            if (fee) {
                const int64_t amount = pick(100, 5000) * 100LL + pick(0, 99);
                owing += amount;
                feeRows.emplace_back(++trSeq, date);
                ++fees;
                transactions.row({"T" + QByteArray::number(trSeq), dateText(date), money(amount), "N", seq,
                                  QByteArray::number(++feeNumber), "", "", "", ""});
            } else {
                // At least one cent is taken. A fee always comes first, so something is owed.
                const int64_t amount = std::max<int64_t>(owing / 2, 1);
                owing -= amount;
                // Every twenty-fifth matter writes off rather than receives.
                const bool writeOff = m % 25 == 24;
                transactions.row({"T" + QByteArray::number(++trSeq), dateText(date), money(writeOff ? -amount : amount),
                                  writeOff ? "N" : "Y", seq, QByteArray::number(++receiptNumber), "", "", "", ""});
            }
        }
        // Every tenth matter's balance is not what its transactions explain.
        const int64_t balance = owing + (m % 10 == 9 ? 12345 : 0);
        // Fields not set stay empty, so each row still has all 45 columns.
        std::vector<QByteArray> fields(45);
        fields[0] = seq;
        fields[1] = dateText(opened);
        fields[2] = "REF-" + seq;
        fields[3] = QByteArray(kSurnames[m % 12]) + " " + kWords[(m / 12) % 12] + " " + QByteArray::number(m + 1);
        fields[5] = money(balance);
        fields[6] = QByteArray::number(100 + m % firms);
        fields[12] = "P" + QByteArray::number(m % persons + 1);
        fields[14] = "Imported matter";
        // The date of the matter's last transaction, left empty when it had none.
        fields[15] = count ? dateText(date) : QByteArray();
        fields[23] = "330.00";
        matterFile.row(fields);
        // Every third matter, starting with the first, has its conference marked "Yes".
        chrono.row({"1", dateText(opened + 3), "First conference on " + fields[3], m % 3 ? "No" : "Yes", "", "12", "R1",
                    "", "Conference", seq});
    }
    // Unbilled work after each matter's last fee, invoiced lines on the fees.
    for (int w = 0; w < wipLines; ++w) {
        // WIP lines go round the matters in turn, dated in 2024 whatever the matter's dates.
        const int m = w % matters;
        wip.row({"W" + QByteArray::number(w + 1), dateText(DateTime::fromYmd(2024, pick(1, 12), pick(1, 28))),
                 "Work on matter " + QByteArray::number(m + 1), money(pick(50, 900) * 100LL), "", "", "", "",
                 QByteArray::number(pick(1, 8)), w % 3 ? "H" : "F", QByteArray::number(10000 + m)});
    }
    // The fees > 0 check keeps l % fees from dividing by zero. Lines cycle over the fees, each
    // dated 1 to 20 days before its fee.
    for (int l = 0; l < invoiceLines && fees > 0; ++l) {
        const auto& [seq, date] = feeRows[static_cast<size_t>(l % fees)];
        lines.row({"L" + QByteArray::number(l + 1), "Invoiced work " + QByteArray::number(l + 1),
                   money(pick(50, 900) * 100LL), dateText(date - pick(1, 20)), "", "T" + QByteArray::number(seq)});
    }
    for (int a = 0; a < accounts; ++a)
        accountFile.row({QByteArray::number(a + 1), "6-" + QByteArray::number(1000 + a),
                         "Expense account " + QByteArray::number(a + 1), "P", a % 2 ? "1" : "0"});
    for (int c = 0; c < cheques; ++c) {
        // A multiple of 10 takes "A" ahead of "D": cheque 0 is "A", 7 is "D", 70 is "A", and the
        // rest are "C".
        const char* flag = c % 10 == 0 ? "A" : (c % 7 == 0 ? "D" : "C");
        chequeFile.row({QByteArray::number(c + 1), QByteArray::number(2000 + c),
                        dateText(DateTime::fromYmd(pick(2000, 2023), pick(1, 12), pick(1, 28))),
                        "Payee " + QByteArray::number(c % 97), "", flag, "Cheque " + QByteArray::number(c + 1), ""});
        // Each cheque has two items numbered c * 2 + 1 and c * 2 + 2, each charged to a random
        // account from 1 to 40.
        for (int i = 0; i < 2; ++i)
            items.row({QByteArray::number(c * 2 + i + 1), money(pick(10, 2000) * 100LL),
                       QByteArray::number(pick(1, accounts)), QByteArray::number(c + 1)});
    }

    // Writers are finished in this order. The first failure returns that writer's QFile error.
    for (Writer* w : {&solicitors, &instructors, &matterFile, &transactions, &wip, &lines, &accountFile, &chequeFile,
                      &items, &chrono})
        if (!w->finish())
            return fail(w->error());
    // out is filled only on success and may be null.
    if (out)
        *out = files;
    return Status::ok();
}

} // namespace zarn
