// A large practice written as version 7, and again as version 6 (firms and
// persons, parties, receipts and income to merge), converted to the current version,
// timed from the conversion call until the last version is written (the
// backup in; the matters' totals, which the open recomputes afterwards, out),
// beside the SQL the same work needs in one run: an online backup, then per
// converted table CREATE, INSERT ... SELECT, DROP, RENAME and its index
// builds, all in one transaction. Run by hand; prints the ratio.
//
// zarn_bench_conversion [CURRENT.ZRN [VERSION...]]
//   (default: the practice ZARN_BENCH_PRACTICE names, else a large practice
//    is made; converted from versions 7 and 6;
//    any version from 1 to 13 may be named)

#include <array>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "conversion/engine/ConvertDataFiles.h"
#include "conversion/engine/OldLayouts.h"
#include "datafile/BackupDataFile.h"
#include "dictionary/Schema.h"
#include "platform/Prompt.h"
#include "tools/make-practice/OldVersionMaker.h"

using namespace zarn;

namespace {

// Answers Yes to the question and keeps quiet otherwise.
class YesPrompt final : public Prompt {
public:
    int message(const PromptMessage& m) override { return m.buttons & Button::Yes ? Button::Yes : m.defaultAnswer(); }
    QString chooseFile(const FileChoice&) override { return {}; }
};

QByteArray quoted(const QString& s)
{
    return '"' + s.toUtf8() + '"';
}

// The plain SQL of the same conversion: every table the ladder converts from
// `version`, copied by name with INSERT ... SELECT; from version 6 down also the
// merges as single statements (persons into contacts, receipts into income,
// the matter contacts renumbered).
bool plainSql(const QString& path, const QString& backup, int version)
{
    CopyError error;
    if (!snapshotDataFile(path, backup, false, &error))
        return false;
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    schema::registerFunctions(db);
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (version <= 6) {
        // What the conversion makes rows of before the tables change shape:
        // each disbursement paid from a bank account or posted, and the
        // parties typed into a matter.
        QByteArray parties;
        for (int side : {2, 1})
            for (int order = 1; order <= 6; ++order)
                parties += QByteArray(parties.isEmpty() ? "" : " UNION ALL ") + "SELECT JOBCODE AS job, "
                           + QByteArray::number(side) + " AS side, " + QByteArray::number(order) + " AS ord, "
                           + (side == 2 ? "DEFENDANT" : "PLAINTIFF") + QByteArray::number(order)
                           + " AS name FROM Matter";
        const QByteArray capture =
            "CREATE TEMP TABLE paid AS SELECT WORKITEMCODE, PRICE, GST, ITEMDATE, ADDITIONALTEXT, BANKACCOUNTCODE, "
            "EXPENSEACCOUNTCODE FROM WorkItem w WHERE ITEMTYPE = 2 AND (BANKACCOUNTCODE <> 0 OR EXISTS (SELECT 1 "
            "FROM Journal j WHERE j.LINKTYPE = 5 AND j.LINKCODE = w.WORKITEMCODE));"
            "CREATE TEMP TABLE parties AS SELECT * FROM ("
            + parties + ") WHERE name <> ''";
        ok = ok && sqlite3_exec(db, capture.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    for (const auto& [table, layout] : layoutsAtVersion(version)) {
        const TableShape old = oldShape(*layout);
        const TableShape current = currentShape(*table);
        const QString temp = current.stored + QLatin1Char('2');
        // Fields a routine moves to another name, keys among them.
        static const std::vector<std::array<const char*, 3>> moved = {
            {"APTV6", "AppointmentId", "SYSID"},  {"APTV6", "APPOINTMENTDATE", "DATE"},
            {"APTV6", "APPOINTMENTTIME", "TIME"}, {"APTV6", "USERCODE", "SCHEDULEDID"},
            {"AXV6", "APPOINTMENTID", "SYSID"},   {"AXV6", "ExceptionDate", "DATE"},
            {"FIRV6", "ContactCode", "FIRMCODE"}, {"FIRV6", "ContactName", "FIRMNAME"},
            {"ESIV6", "EstimateCode", "JOBCODE"}, {"ESIV6", "PriceFrom", "PRICE"},
            {"INCV6", "IncomeDate", "DATE"},      {"CHRV6", "DateFrom", "DATE"},
            {"TSAV5", "AppointmentId", "SYSID"},  {"TSAV5", "APPOINTMENTDATE", "DATE"},
            {"TSAV5", "APPOINTMENTTIME", "TIME"}, {"TSAV5", "USERCODE", "SCHEDULEDID"},
            {"FIRV5", "ContactCode", "FIRMCODE"}, {"FIRV5", "ContactName", "FIRMNAME"},
            {"FIRV3", "ContactCode", "FIRMCODE"}, {"FIRV3", "ContactName", "FIRMNAME"},
            {"CHRV4", "DateFrom", "DATE"},        {"TXNV4", "NOTEID", "NOTEID"},
        };
        QByteArray into, from;
        for (const auto& [name, to, was] : moved)
            if (layout->name == QLatin1String(name)) {
                into += (into.isEmpty() ? "" : ",") + quoted(QString::fromLatin1(to));
                from += (from.isEmpty() ? "" : ",") + quoted(QString::fromLatin1(was));
            }
        for (const TableDef::Column& c : current.columns)
            for (const TableDef::Column& o : old.columns)
                if (o.name.compare(c.name, Qt::CaseInsensitive) == 0 && isText(o.kind) == isText(c.kind)) {
                    into += (into.isEmpty() ? "" : ",") + quoted(c.name);
                    from += (from.isEmpty() ? "" : ",") + quoted(o.name);
                }
        if (into.isEmpty()) { // no field keeps its name: the rows alone
            into = "\"zRowVersion\"";
            from = "0";
        }
        QByteArray sql = schema::createTable(temp, current.columns) + ";INSERT INTO " + quoted(temp) + "(" + into
                         + ") SELECT " + from + " FROM " + quoted(current.stored) + ";DROP TABLE "
                         + quoted(current.stored) + ";ALTER TABLE " + quoted(temp) + " RENAME TO "
                         + quoted(current.stored) + ";";
        for (const auto& [name, index] : schema::createIndexes(current.stored, current.columns, current.keys))
            sql += index + ";";
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            std::printf("plain SQL of %s: %s\n", qPrintable(current.stored), sqlite3_errmsg(db));
            break;
        }
    }
    if (version <= 6)
        ok = ok
             && sqlite3_exec(
                    db,
                    "INSERT INTO Firm(ContactCode, ContactType, ContactName) SELECT PERSONCODE + 1000000, 0, "
                    "FORMALNAME FROM Person; UPDATE MatterContact SET PERSONCODE = PERSONCODE + 1000000; "
                    "INSERT INTO Income(IncomeCode, IncomeClass, Amount, IncomeDate) SELECT RECEIPTCODE + 1000000, "
                    "'Receipt', AMOUNTRECEIVED, DATERECEIVED FROM Receipt; "
                    // The disbursements' expenditures, their journals moved to them.
                    "CREATE TEMP TABLE spent AS SELECT (SELECT COALESCE(MAX(EXPENDITURECODE), 0) FROM Expenditure) "
                    "+ row_number() OVER (ORDER BY WORKITEMCODE) AS code, * FROM temp.paid; "
                    "INSERT INTO Expenditure(EXPENDITURECODE, WORKITEMCODE, ExpenditureClass, ExpenditureType, "
                    "ChequeNo, Payee, Amount, GST, Date, Note, BankAccountCode, ExpenseAccountCode) SELECT code, "
                    "WORKITEMCODE, 'Matter Expense', 'Cash', 0, '', PRICE, GST, ITEMDATE, substr(ADDITIONALTEXT, 1, "
                    "10000), BANKACCOUNTCODE, EXPENSEACCOUNTCODE FROM temp.spent; "
                    "UPDATE Journal SET LinkType = 3, LINKCODE = s.code, zRowVersion = zRowVersion + 1 FROM "
                    "temp.spent s WHERE Journal.LinkType = 5 AND Journal.LINKCODE = s.WORKITEMCODE; "
                    // The parties as contacts, each linked to its matter.
                    "CREATE TEMP TABLE party AS SELECT (SELECT MAX(ContactCode) FROM Firm) + row_number() OVER "
                    "(ORDER BY job, side DESC, ord) AS code, * FROM temp.parties; "
                    "INSERT INTO Firm(ContactCode, ContactName, ContactType, Notes, Active) SELECT code, "
                    "substr(name, 1, 100), 2, 'Created by Zarn during conversion', 1 FROM temp.party; "
                    "INSERT INTO MatterContact(JobCode, PERSONCODE, \"Order\", Type, SOLICITORCODE) SELECT job, code, "
                    "ord, side, 0 FROM temp.party",
                    nullptr, nullptr, nullptr)
                    == SQLITE_OK;
    if (!ok)
        std::printf("plain SQL: %s\n", sqlite3_errmsg(db));
    ok = ok && sqlite3_exec(db, "UPDATE Version SET VERSION=1400; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The rows of every table of the file at `path`.
long long rowsIn(const QString& path)
{
    const bench::ReadOnlyDb db(path);
    std::vector<QByteArray> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    long long rows = 0;
    for (const QByteArray& table : tables) {
        const QByteArray sql = "SELECT 1 FROM " + quoted(QString::fromUtf8(table));
        rows += bench::plainSelect(db, sql.constData(), {}, bench::Read::StepOnly);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installPrompt(std::make_unique<YesPrompt>());
    QTemporaryDir dir;
    // The named file, or else the practice scripts/bench.sh made at the size it
    // was asked for, or else a large practice made here (which takes minutes).
    QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::sharedPractice();
    if (source.isEmpty()) {
        source = dir.filePath(QStringLiteral("Large.ZRN"));
        std::printf("making a large practice...\n");
        if (!bench::makePractice(source, PracticeSize::large()))
            return 1;
    }
    std::vector<int> versions;
    for (int i = 2; i < argc; ++i)
        versions.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (versions.empty())
        versions = {7, 6};
    for (int version : versions) {
        double engine = 1e9, sql = 1e9;
        long long engineRows = 0, sqlRows = 0;
        for (int run = 0; run < 3; ++run) {
            const QString a = dir.filePath(QStringLiteral("A%1-%2.ZRN").arg(version).arg(run));
            const QString b = dir.filePath(QStringLiteral("B%1-%2.ZRN").arg(version).arg(run));
            if (Status s = makeOldVersion(a, version, source); !s) {
                std::printf("make-old-version failed: %s\n", qPrintable(s.message));
                return 1;
            }
            QFile::copy(a, b);
            ConversionOutcome o;
            engine = std::min(engine, bench::timed([&] { o = ConvertDataFile(a); }));
            if (o.result != 5) {
                std::printf("the conversion failed (%d)\n", o.result);
                return 1;
            }
            bool ok = false;
            sql = std::min(sql, bench::timed([&] { ok = plainSql(b, b + QStringLiteral(".copy"), version); }));
            if (!ok) {
                std::printf("the plain SQL failed\n");
                return 1;
            }
            engineRows = rowsIn(a);
            sqlRows = rowsIn(b);
            for (const QString& f : QStringList{a, b, b + QStringLiteral(".copy"), o.backup})
                QFile::remove(f);
        }
        std::printf("conversion %d to 14: %.2f s (%lld rows); plain SQL: %.2f s (%lld rows)\n", version, engine,
                    engineRows, sql, sqlRows);
        bench::printRatio(qPrintable(QStringLiteral("conversion %1 to 14").arg(version)), {engine, engineRows},
                          {sql, sqlRows}, 3);
    }
    return bench::exitCode();
}
