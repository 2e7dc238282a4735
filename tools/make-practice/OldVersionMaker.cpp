/*
 * Turns a data file into one laid out as an earlier version, and also makes the old history file
 * and field catalogue. makeOldVersion starts from a fresh file or a snapshot copy and works inside
 * one immediate transaction. First prepareUpToSix stages, while every table still has today's
 * layout, what versions 6 and before kept elsewhere. Then each table that layoutsAtVersion names
 * is rewritten: mapBack copies records by field name, while mapBackBy selects them through a
 * BackMap from upToSixMap. Both build the old table under the stored name plus _old, fit each
 * value to its old field, and swap the new table in for the current one. The Version row and the
 * seed rows come last.
 */
#include "tools/make-practice/OldVersionMaker.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/Ladder.h"
#include "conversion/engine/OldLayouts.h"
#include "datafile/BackupDataFile.h"
#include "dictionary/Schema.h"

namespace zarn {

namespace {

// Every failure is an IoError titled Make Old Version, whose text is the path followed by what
// went wrong.
Status failed(const QString& path, const QString& what)
{
    return Status::fail(Status::Code::IoError, QStringLiteral("Make Old Version"),
                        QStringLiteral("%1: %2").arg(path, what));
}

// Quotes an identifier for SQL, doubling any double quote inside it: a"b becomes "a""b".
QByteArray quoted(const QString& name)
{
    QByteArray s = name.toUtf8();
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

// Returns 10 to the power n: power10(4) is 10000, and n of 0 or less gives 1.
int64_t power10(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A current value brought back to an old field that may be narrower.
Cell fitted(const TableDef::Column& to, Cell v)
{
    // Only integer cells are clamped; text and real values pass unchanged, and so do integers
    // bound for any other kind of field.
    if (v.type != Cell::Type::Int)
        return v;
    int64_t top = 0;
    switch (to.kind) {
    // A Decimal of precision 4 holds at most 9999, so a stored 123456 becomes 9999 and -123456
    // becomes -9999. A Byte clamps to 0..255, with negatives going to 0; a Short clamps to
    // -32767..32767.
    case FieldKind::Decimal: top = power10(to.precision) - 1; break;
    case FieldKind::Byte: top = 255; break;
    case FieldKind::Short: top = 32767; break;
    default: return v;
    }
    if (v.i > top)
        v.i = top;
    if (v.i < -top)
        v.i = to.kind == FieldKind::Byte ? 0 : -top;
    return v;
}

// On failure the error carries the first 120 bytes of the SQL in brackets, showing which statement
// failed.
bool exec(ConversionFile& f, const QByteArray& sql, QString& error)
{
    if (f.exec(sql))
        return true;
    error = f.errorText() + QStringLiteral(" (") + QString::fromUtf8(sql.left(120)) + QLatin1Char(')');
    return false;
}

// Replaces a table at its current layout by the same records at `layout`.
bool mapBack(ConversionFile& f, const TableDef& table, const OldLayout& layout, QString& error)
{
    // The new table is made without indexes; they are created once it has its final name.
    const TableShape current = currentShape(table);
    const TableShape old = oldShape(layout);
    const QString temp = table.stored() + QStringLiteral("_old");
    if (!exec(f, schema::createTable(temp, old.columns), error))
        return false;
    QByteArray select = "SELECT ";
    for (std::size_t i = 0; i < current.columns.size(); ++i)
        select += (i ? "," : "") + quoted(current.columns[i].name);
    // Rows are copied in zRowId order.
    select += " FROM " + quoted(table.stored()) + " ORDER BY \"zRowId\"";
    QByteArray insert = "INSERT INTO " + quoted(temp) + "(";
    QByteArray values = ") VALUES(";
    for (std::size_t j = 0; j < old.columns.size(); ++j) {
        insert += (j ? "," : "") + quoted(old.columns[j].name);
        values += j ? ",?" : "?";
    }
    Statement read(f.db(), select);
    Statement add(f.db(), insert + values + ")");
    if (!read || !add) {
        error = f.errorText();
        return false;
    }
    // Widen the old layout's fields for the copy, then fit each value back.
    TableShape wide = old;
    // The copy runs at full width and the clamping is left to fitted: a Short field given 40000 is
    // written as 32767.
    for (TableDef::Column& c : wide.columns) {
        if (c.kind == FieldKind::Decimal)
            c.precision = 18;
        if (c.kind == FieldKind::Byte || c.kind == FieldKind::Short)
            c.kind = FieldKind::Long;
    }
    // Old fields with no field of the same name today keep the cleared row's values.
    const Row blank = clearedRow(old);
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        Row from(current.columns.size());
        for (std::size_t i = 0; i < current.columns.size(); ++i) {
            Cell& c = from[i];
            // NULL, integer and blob columns all land in the integer branch; sqlite3_column_int64
            // reads NULL as 0.
            switch (sqlite3_column_type(read.get(), int(i))) {
            case SQLITE_TEXT:
                c.type = Cell::Type::Text;
                c.s = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), int(i))));
                break;
            case SQLITE_FLOAT:
                c.type = Cell::Type::Real;
                c.r = sqlite3_column_double(read.get(), int(i));
                break;
            default: c.i = sqlite3_column_int64(read.get(), int(i)); break;
            }
        }
        Row to = blank;
        if (!copyByName(current, from, wide, to, error))
            return false;
        for (std::size_t j = 0; j < to.size(); ++j) {
            const Cell c = fitted(old.columns[j], to[j]);
            // Placeholders are 1-based, hence j + 1. SQLITE_TRANSIENT makes SQLite copy the text,
            // because c is gone by the next pass.
            if (c.type == Cell::Type::Text)
                sqlite3_bind_text(add.get(), int(j) + 1, c.s.constData(), int(c.s.size()), SQLITE_TRANSIENT);
            else if (c.type == Cell::Type::Real)
                sqlite3_bind_double(add.get(), int(j) + 1, c.r);
            else
                sqlite3_bind_int64(add.get(), int(j) + 1, c.i);
        }
        if (sqlite3_step(add.get()) != SQLITE_DONE) {
            error = f.errorText();
            return false;
        }
        // Resetting lets the same insert run for the next row with new bindings.
        sqlite3_reset(add.get());
    }
    // The read loop ends on SQLITE_DONE unless the read failed; any other code is a failure.
    if (rc != SQLITE_DONE) {
        error = f.errorText();
        return false;
    }
    // The current table is dropped only after every row has been copied. The rename then gives the
    // old layout the table's stored name, and the indexes are created under that name.
    if (!exec(f, "DROP TABLE " + quoted(table.stored()), error)
        || !exec(f, "ALTER TABLE " + quoted(temp) + " RENAME TO " + quoted(table.stored()), error))
        return false;
    for (const auto& [name, sql] : schema::createIndexes(old.stored, old.columns, old.keys))
        if (!exec(f, sql, error))
            return false;
    return true;
}

// How a table is mapped back where its old record is not a copy by name of
// today's: an SQL expression for some old fields (the rest by name, else
// blank), over what the FROM clause names as t, with a condition.
struct BackMap {
    // Each pair is an old field name, matched without regard to case, and the SQL expression that
    // yields the field.
    std::vector<std::pair<const char*, QByteArray>> exprs;
    QByteArray from; // empty: the table itself
    // When empty, every row of the FROM is taken.
    QByteArray where;
};

// Writes the records the map selects into a new table `into` at `old`'s
// layout, each value fitted to its old field.
bool writeOld(ConversionFile& f, const TableShape& current, const TableShape& old, const QString& into,
              const BackMap& map, QString& error)
{
    // The new table's columns and the select list both follow the old layout in order, so column i
    // of the read is old field i.
    if (!exec(f, schema::createTable(into, old.columns), error))
        return false;
    QByteArray select = "SELECT ";
    for (std::size_t i = 0; i < old.columns.size(); ++i) {
        const TableDef::Column& c = old.columns[i];
        QByteArray expr;
        // Of the map's expressions, the last whose name matches the field wins. With none, a field
        // of the same name today is read from t; with neither, the field is '' for text and memo
        // and 0 otherwise. For example, an old DATE mapped to t."DateFrom" reads DateFrom.
        for (const auto& [name, e] : map.exprs)
            if (c.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                expr = e;
        if (expr.isEmpty())
            for (const TableDef::Column& cur : current.columns)
                if (cur.name.compare(c.name, Qt::CaseInsensitive) == 0)
                    expr = "t." + quoted(cur.name);
        if (expr.isEmpty())
            expr = c.kind == FieldKind::Text || c.kind == FieldKind::Memo ? "''" : "0";
        select += (i ? "," : "") + expr;
    }
    // A map's own FROM must name its row source t, because the fallback columns and the ORDER BY
    // refer to t.
    select += " FROM " + (map.from.isEmpty() ? quoted(current.stored) + " t" : map.from);
    if (!map.where.isEmpty())
        select += " WHERE " + map.where;
    select += " ORDER BY t.\"zRowId\"";
    QByteArray insert = "INSERT INTO " + quoted(into) + "(";
    QByteArray values = ") VALUES(";
    for (std::size_t j = 0; j < old.columns.size(); ++j) {
        insert += (j ? "," : "") + quoted(old.columns[j].name);
        values += j ? ",?" : "?";
    }
    Statement read(f.db(), select);
    Statement add(f.db(), insert + values + ")");
    if (!read || !add) {
        // A failing prepare reports the first 200 bytes of the select, which holds the map's SQL.
        error = f.errorText() + QStringLiteral(" (") + QString::fromUtf8(select.left(200)) + QLatin1Char(')');
        return false;
    }
    TableShape wide = old;
    for (TableDef::Column& c : wide.columns) {
        if (c.kind == FieldKind::Decimal)
            c.precision = 18;
        if (c.kind == FieldKind::Byte || c.kind == FieldKind::Short)
            c.kind = FieldKind::Long;
        // A password's hash is kept whole, so that its user still signs on.
        if (c.name == QLatin1String("USERPASSWORD"))
            c.size = 0;
    }
    const Row blank = clearedRow(old);
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        Row from(old.columns.size());
        for (std::size_t i = 0; i < old.columns.size(); ++i) {
            Cell& c = from[i];
            // Every column that is not text is read as a 64-bit integer, with NULL as 0;
            // comparison expressions such as t."GSTType" = 2 yield integers.
            if (sqlite3_column_type(read.get(), int(i)) == SQLITE_TEXT) {
                c.type = Cell::Type::Text;
                c.s = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), int(i))));
            } else {
                c.i = sqlite3_column_int64(read.get(), int(i));
            }
        }
        Row to = blank;
        // Source and target are both the widened old layout, because the select already yields the
        // old fields in order.
        if (!copyByName(wide, from, wide, to, error))
            return false;
        for (std::size_t j = 0; j < to.size(); ++j) {
            const Cell c = fitted(old.columns[j], to[j]);
            if (c.type == Cell::Type::Text)
                sqlite3_bind_text(add.get(), int(j) + 1, c.s.constData(), int(c.s.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(add.get(), int(j) + 1, c.i);
        }
        if (sqlite3_step(add.get()) != SQLITE_DONE) {
            error = f.errorText();
            return false;
        }
        sqlite3_reset(add.get());
    }
    if (rc != SQLITE_DONE) {
        error = f.errorText();
        return false;
    }
    // Indexes are made on the table just written, so the tables that prepareUpToSix writes
    // straight under their old stored name get their indexes here.
    for (const auto& [name, sql] : schema::createIndexes(into, old.columns, old.keys))
        if (!exec(f, sql, error))
            return false;
    return true;
}

// Replaces a table by its records at an old layout, through a map.
bool mapBackBy(ConversionFile& f, const TableDef& table, const OldLayout& layout, const BackMap& map, QString& error)
{
    const TableShape current = currentShape(table);
    const TableShape old = oldShape(layout);
    const QString temp = table.stored() + QStringLiteral("_old");
    if (!writeOld(f, current, old, temp, map, error))
        return false;
    // The indexes were made under the temporary name: they go with it.
    if (!exec(f, "DROP TABLE " + quoted(table.stored()), error))
        return false;
    // The temporary table's index names are gathered first and dropped only after the read is
    // done, so the schema does not change while the read is still stepping.
    Statement indexes(f.db(), "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1");
    std::vector<QByteArray> names;
    const QByteArray t = temp.toUtf8();
    sqlite3_bind_text(indexes.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    while (indexes && sqlite3_step(indexes.get()) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 0)));
    // Resetting the statement ends the read before the drops.
    sqlite3_reset(indexes.get());
    for (const QByteArray& n : names)
        if (!exec(f, "DROP INDEX " + quoted(QString::fromUtf8(n)), error))
            return false;
    if (!exec(f, "ALTER TABLE " + quoted(temp) + " RENAME TO " + quoted(table.stored()), error))
        return false;
    // The old layout's indexes are created again for the table under its stored name.
    for (const auto& [name, sql] : schema::createIndexes(old.stored, old.columns, old.keys))
        if (!exec(f, sql, error))
            return false;
    return true;
}

// Version 6 kept persons, receipts and recurrences in tables of their own,
// the parties of a matter inside the matter, and disbursements as work items
// with their own journal. What the maps below read of other tables is taken
// first, while every table still has today's layout.
// The reminder's moment, as many minutes before the appointment t.
const QByteArray kReminderMinutes = "(CASE WHEN t.\"REMINDER\" <> 0 THEN t.\"REMINDERMINUTESBEFORE\" ELSE 0 END)";
// In these expressions time counts 6000 to a minute and 8640000 to a day. The reminder time is the
// appointment time less the part of the minutes before that falls within a day.
const QByteArray kReminderTime = "(t.\"APPOINTMENTTIME\" - (" + kReminderMinutes + " % 1440) * 6000)";

// The reminder date is the appointment's date less the whole days of the minutes before, and one
// day more if the time fell below 1. For example, 30 minutes before an appointment at time 100001
// gives time -79999, so the date goes back a day.
QByteArray reminderDate()
{
    return "CASE WHEN t.\"REMINDER\" = 0 THEN 0 ELSE t.\"APPOINTMENTDATE\" - " + kReminderMinutes
           + " / 1440 - (CASE WHEN " + kReminderTime + " < 1 THEN 1 ELSE 0 END) END";
}

// A time that fell below 1 gets a day added, so -79999 becomes 8560001. Without a reminder, both
// date and time are 0.
QByteArray reminderTime()
{
    return "CASE WHEN t.\"REMINDER\" = 0 THEN 0 ELSE " + kReminderTime + " + (CASE WHEN " + kReminderTime
           + " < 1 THEN 8640000 ELSE 0 END) END";
}

// What versions 6 and before kept apart: persons, receipts, a disbursement's
// journal on its work item, and (version 6) the recurrence of an appointment
// or (versions 1 to 5) its details.
bool prepareUpToSix(ConversionFile& f, int version, QString& error)
{
    // The steps run in order, and each must succeed. Only contacts of type 0 are persons, numbered
    // 1, 2, 3 in contact-code order; a person's firm is its company only when that company is of
    // type 1 or 3. The temporary tables live as long as this connection, so upToSixMap's maps can
    // read them while the tables are mapped back.
    const char* steps[] = {
        // Persons numbered in code order; a firm of a person is one that stays a firm.
        "CREATE TEMP TABLE zPerson AS SELECT \"ContactCode\" AS contact, ROW_NUMBER() OVER (ORDER BY "
        "\"ContactCode\") AS person, CASE WHEN \"CompanyContactCode\" IN (SELECT \"ContactCode\" FROM \"Firm\" WHERE "
        "\"ContactType\" IN (1, 3)) THEN \"CompanyContactCode\" ELSE 0 END AS firm FROM \"Firm\" WHERE "
        "\"ContactType\" = 0",
        "CREATE INDEX temp.zPersonContact ON zPerson(contact)",
        // Up to six plaintiffs and six defendants of a matter, by name.
        "CREATE TEMP TABLE zParties AS SELECT job, side, ord, name FROM (SELECT m.\"JobCode\" AS job, m.\"Type\" AS "
        "side, ROW_NUMBER() OVER (PARTITION BY m.\"JobCode\", m.\"Type\" ORDER BY m.\"Order\", m.\"zRowId\") AS ord, "
        "c.\"ContactName\" AS name FROM \"MatterContact\" m JOIN \"Firm\" c ON c.\"ContactCode\" = m.\"PERSONCODE\" "
        "WHERE m.\"Type\" IN (1, 2)) WHERE ord <= 6",
        "CREATE INDEX temp.zPartiesJob ON zParties(job, side, ord)",
        // A disbursement's accounts are its payment's. One that was never
        // paid (no expenditure) keeps none, and no journal: conversion leaves
        // it a work item without an expenditure, as it is now.
        "CREATE TEMP TABLE zDisb AS SELECT w.\"WORKITEMCODE\" AS work, e.\"EXPENDITURECODE\" AS exp, "
        "coalesce(e.\"BankAccountCode\", 0) AS bank, coalesce(e.\"ExpenseAccountCode\", 0) AS expense FROM "
        "\"WorkItem\" w LEFT JOIN \"Expenditure\" e ON e.\"WORKITEMCODE\" = w.\"WORKITEMCODE\" WHERE w.\"ItemType\" = "
        "2",
        "CREATE INDEX temp.zDisbWork ON zDisb(work)",
        // A disbursement's journal belonged to the work item (link type 5).
        "UPDATE \"Journal\" SET \"LinkType\" = 5, \"LINKCODE\" = (SELECT work FROM zDisb WHERE exp = "
        "\"Journal\".\"LINKCODE\") WHERE \"LinkType\" = 3 AND \"LINKCODE\" IN (SELECT exp FROM zDisb WHERE exp IS "
        "NOT NULL)",
        // Receipts and write-offs were receipts of a matter.
        "DELETE FROM \"Receipt\"",
        "INSERT INTO \"Receipt\"(\"ReceiptCode\", \"DATERECEIVED\", \"AMOUNTRECEIVED\", \"JobCode\", \"PaymentType\", "
        "\"BankAccountCode\", \"Note\") SELECT i.\"IncomeCode\", i.\"IncomeDate\", i.\"Amount\" + i.\"GST\", "
        "coalesce((SELECT v.\"JobCode\" FROM \"ReceiptAllocation\" a JOIN \"Invoice\" v ON v.\"InvoiceCode\" = "
        "a.\"InvoiceCode\" WHERE a.\"ReceiptCode\" = i.\"IncomeCode\" ORDER BY a.\"AllocationCode\" LIMIT 1), "
        "(SELECT a.\"JobCode\" FROM \"ReceiptAllocation\" a WHERE a.\"ReceiptCode\" = i.\"IncomeCode\" AND "
        "a.\"JobCode\" <> 0 LIMIT 1), 0), CASE WHEN i.\"IncomeClass\" = 'Write Off' THEN 'Write Off' ELSE "
        "rtrim(substr(i.\"IncomeType\", 1, 12)) END, i.\"BankAccountCode\", substr(i.\"Note\", 1, 1000) FROM "
        "\"Income\" i WHERE i.\"IncomeClass\" IN ('Receipt', 'Write Off')",
    };
    for (const char* sql : steps)
        if (!exec(f, QByteArray(sql), error))
            return false;
    // Persons go to PERV6 for version 6 and to PERV5 below it, written straight under that
    // layout's stored name.
    const OldLayout* person = oldLayout(version == 6 ? QStringLiteral("PERV6") : QStringLiteral("PERV5"));
    BackMap p;
    // Persons of the same firm whose names are equal after zarn_fold get a suffix: a second N
    // becomes N (2), with the name first cut to 90 characters.
    p.from = "(SELECT c.*, z.person, z.firm, ROW_NUMBER() OVER (PARTITION BY z.firm, zarn_fold(c.\"ContactName\") "
             "ORDER BY c.\"ContactCode\") AS n FROM \"Firm\" c JOIN zPerson z ON z.contact = c.\"ContactCode\") t";
    p.exprs = {{"PERSONCODE", "t.person"},
               {"FIRMCODE", "t.firm"},
               {"FORMALNAME", "CASE WHEN t.n > 1 THEN substr(t.\"ContactName\", 1, 90) || ' (' || t.n || ')' ELSE "
                              "t.\"ContactName\" END"}};
    if (!writeOld(f, currentShape(*tableOfLayout(*person)), oldShape(*person), person->stored, p, error))
        return false;
    // Below version 6 the details table is written and the function returns, so the recurrence
    // table is made only for version 6.
    if (version < 6) {
        // Each appointment's details, beside its schedule record.
        const OldLayout* details = oldLayout(QStringLiteral("TSAD"));
        BackMap d;
        d.exprs = {{"SYSID", "t.\"AppointmentId\""},  {"DATE", "t.\"APPOINTMENTDATE\""},
                   {"TIME", "t.\"APPOINTMENTTIME\""}, {"NOTE", "t.\"Note\""},
                   {"EMPLOYEEID", "t.\"USERCODE\""},  {"TYPE", "t.\"APPOINTMENTTYPE\""},
                   {"REMINDERDATE", reminderDate()},  {"REMINDERTIME", reminderTime()}};
        return writeOld(f, currentShape(*tableOfLayout(*details)), oldShape(*details), details->stored, d, error);
    }
    // The recurrence of each recurring appointment.
    const OldLayout* recur = oldLayout(QStringLiteral("ARV6"));
    BackMap r;
    // Only appointments with FREQUENCY above 1 get a recurrence row. Each WEEKDAYMASK bit becomes
    // its own flag, from 1 for Sunday up to 64 for Saturday. An ending series gets
    // RECURRINGOPTIONS 2 and an open one 0.
    r.where = "t.\"FREQUENCY\" > 1";
    r.exprs = {{"SYSID", "t.\"AppointmentId\""},
               {"SCHEDULEDID", "t.\"USERCODE\""},
               {"DATE", "t.\"APPOINTMENTDATE\""},
               {"ENDDATE", "t.\"APPOINTMENTENDDATE\""},
               {"CUSTOMDAYS", "t.\"DAYFREQUENCY\""},
               {"MONTHLYOPTIONS", "t.\"MONTHOPTIONS\""},
               {"MONTHLYOPTIONDAY", "t.\"MONTHOPTIONDAY\""},
               {"RECURRINGOPTIONS", "CASE WHEN t.\"RECURRINGUNTIL\" = 0 THEN 0 ELSE 2 END"},
               {"RSUNDAY", "(t.\"WEEKDAYMASK\" & 1) <> 0"},
               {"RMONDAY", "(t.\"WEEKDAYMASK\" & 2) <> 0"},
               {"RTUESDAY", "(t.\"WEEKDAYMASK\" & 4) <> 0"},
               {"RWEDNESDAY", "(t.\"WEEKDAYMASK\" & 8) <> 0"},
               {"RTHURSDAY", "(t.\"WEEKDAYMASK\" & 16) <> 0"},
               {"RFRIDAY", "(t.\"WEEKDAYMASK\" & 32) <> 0"},
               {"RSATURDAY", "(t.\"WEEKDAYMASK\" & 64) <> 0"},
               {"MONTHFREQ", "t.\"MONTHWHICHWEEK\""},
               {"DAYFREQ", "t.\"MONTHWHICHDAY\""}};
    return writeOld(f, currentShape(*tableOfLayout(*recur)), oldShape(*recur), recur->stored, r, error);
}

// The maps of the tables whose record of version 6 or before is not a copy
// by name.
BackMap upToSixMap(const QString& layout)
{
    // An empty map means the table is copied by name; a map with any part set sends the table
    // through mapBackBy.
    BackMap m;
    // Firms under names that are unique with their suburb.
    const QByteArray firms = "(SELECT *, ROW_NUMBER() OVER (PARTITION BY zarn_fold(\"ContactName\"), zarn_fold(rtrim("
                             "substr(\"Suburb\", 1, 30))) ORDER BY \"ContactCode\") AS n FROM \"Firm\") t";
    const QByteArray firmName = "CASE WHEN t.n > 1 THEN substr(t.\"ContactName\", 1, 90) || ' (' || t.n || ')' ELSE "
                                "t.\"ContactName\" END";
    // Only contacts of types 1 and 3 are kept. Where the folded name and the trimmed first 30
    // characters of the suburb both repeat, the second such firm gets " (2)" after its name, which
    // is cut to 90 characters first.
    if (layout == QLatin1String("FIRV3") || layout == QLatin1String("FIRV5")) {
        m.from = firms;
        m.where = "t.\"ContactType\" IN (1, 3)";
        m.exprs = {{"FIRMCODE", "t.\"ContactCode\""},
                   {"FIRMNAME", firmName},
                   {"LEGALNUMBER", "t.\"PRACTICINGCERTIFICATENO\""}};
    } else if (layout == QLatin1String("CHRV4")) {
        m.exprs = {{"DATE", "t.\"DateFrom\""}};
    } else if (layout == QLatin1String("WKIV1") || layout == QLatin1String("WKIV3")) {
        // Disbursement work items take their payment's bank and expense accounts from zDisb; other
        // items get 0.
        m.from = "\"WorkItem\" t LEFT JOIN zDisb d ON d.work = t.\"WORKITEMCODE\"";
        m.exprs = {{"BANKACCOUNTCODE", "coalesce(d.bank, 0)"}, {"EXPENSEACCOUNTCODE", "coalesce(d.expense, 0)"}};
    } else if (layout == QLatin1String("MATV5")) {
        // GSTFREE is 1 where GSTType is 2, and 0 otherwise.
        m.exprs = {{"GSTFREE", "t.\"GSTType\" = 2"}};
    } else if (layout == QLatin1String("AUTV3") || layout == QLatin1String("AUTV4")) {
        // Authorities under names that are unique.
        m.from = "(SELECT *, ROW_NUMBER() OVER (PARTITION BY zarn_fold(\"Authority\") ORDER BY \"AuthorityCode\") AS n "
                 "FROM \"Authority\") t";
        // Duplicate authority names are cut to 245 characters before the " (n)" suffix is added.
        m.exprs = {{"AUTHORITY", "CASE WHEN t.n > 1 THEN substr(t.\"Authority\", 1, 245) || ' (' || t.n || ')' ELSE "
                                 "t.\"Authority\" END"},
                   {"NOTES", "t.\"Reference\""},
                   {"COMMENT", "t.\"WebAddress\""}};
    } else if (layout == QLatin1String("TSAV5")) {
        m.exprs = {{"SYSID", "t.\"AppointmentId\""},
                   {"DATE", "t.\"APPOINTMENTDATE\""},
                   {"TIME", "t.\"APPOINTMENTTIME\""},
                   {"SCHEDULEDID", "t.\"USERCODE\""}};
    } else if (layout == QLatin1String("TSCV5")) {
        // The counts of occurrences meant nothing once converted: none are made.
        m.where = "0";
    } else if (layout == QLatin1String("USRV5")) {
        // Users' base rates come from today's rate per hour and rate per day.
        m.exprs = {{"BASEHOURLYRATE", "t.\"RATEPERHOUR\""}, {"BASEDAILYRATE", "t.\"RATEPERDAY\""}};
    }
    // The layouts of version 5 and before are matched first, and a map found among them is
    // returned without trying the version-6 names.
    if (!m.exprs.empty() || !m.where.isEmpty() || !m.from.isEmpty())
        return m;
    if (layout == QLatin1String("MTCV6")) {
        // Only matter contacts of type 0 stay, under their person number; types 1 and 2 become the
        // matter's plaintiff and defendant fields. A contact that is not a person drops out
        // through the join.
        m.from = "\"MatterContact\" t JOIN zPerson z ON z.contact = t.\"PERSONCODE\"";
        m.where = "t.\"Type\" = 0";
        m.exprs = {{"PERSONCODE", "z.person"}, {"TYPE", "''"}};
    } else if (layout == QLatin1String("CHRV6")) {
        m.exprs = {{"DATE", "t.\"DateFrom\""}};
    } else if (layout == QLatin1String("EXPV6")) {
        // Only expenditures not tied to a work item stay; a disbursement's payment travels on its
        // work item through zDisb instead.
        m.where = "t.\"WORKITEMCODE\" = 0";
        // Eight characters held the class: depreciation was "Deprec'n".
        m.exprs = {{"EXPENDITURECLASS", "CASE WHEN t.\"ExpenditureClass\" = 'Depreciation' THEN 'Deprec''n' ELSE "
                                        "t.\"ExpenditureClass\" END"}};
    } else if (layout == QLatin1String("WKIV6")) {
        m.from = "\"WorkItem\" t LEFT JOIN zDisb d ON d.work = t.\"WORKITEMCODE\"";
        m.exprs = {{"BANKACCOUNTCODE", "coalesce(d.bank, 0)"}, {"EXPENSEACCOUNTCODE", "coalesce(d.expense, 0)"}};
    } else if (layout == QLatin1String("ESIV6")) {
        // Estimate items take their estimate's code as JOBCODE, and the "from" quantity, quantity
        // type and price.
        m.exprs = {{"JOBCODE", "t.\"EstimateCode\""},
                   {"SERVICE", "t.\"Service\""},
                   {"QUANTITY", "t.\"QUANTITYFROM\""},
                   {"QUANTITYTYPE", "t.\"QuantityTypeFrom\""},
                   {"PRICE", "t.\"PriceFrom\""}};
    } else if (layout == QLatin1String("APTV6")) {
        m.exprs = {{"SYSID", "t.\"AppointmentId\""},  {"DATE", "t.\"APPOINTMENTDATE\""},
                   {"TIME", "t.\"APPOINTMENTTIME\""}, {"SCHEDULEDID", "t.\"USERCODE\""},
                   {"TYPE", "t.\"APPOINTMENTTYPE\""}, {"REMINDERDATE", reminderDate()},
                   {"REMINDERTIME", reminderTime()}};
    } else if (layout == QLatin1String("AXV6")) {
        // Only removed occurrences are kept; all other exception rows are left out.
        m.where = "t.\"APPOINTMENTREMOVED\" <> 0";
        m.exprs = {{"SYSID", "t.\"APPOINTMENTID\""}, {"DATE", "t.\"ExceptionDate\""}};
    } else if (layout == QLatin1String("FIRV6")) {
        m.from = "(SELECT *, ROW_NUMBER() OVER (PARTITION BY zarn_fold(\"ContactName\"), zarn_fold(rtrim(substr("
                 "\"Suburb\", 1, 30))) ORDER BY \"ContactCode\") AS n FROM \"Firm\") t";
        m.where = "t.\"ContactType\" IN (1, 3)";
        m.exprs = {{"FIRMCODE", "t.\"ContactCode\""},
                   {"FIRMNAME", "CASE WHEN t.n > 1 THEN substr(t.\"ContactName\", 1, 90) || ' (' || t.n || ')' ELSE "
                                "t.\"ContactName\" END"}};
    } else if (layout == QLatin1String("MATV6")) {
        m.exprs = {{"GSTFREE", "t.\"GSTType\" = 2"}};
        static const char* const fields[] = {"PLAINTIFF1", "PLAINTIFF2", "PLAINTIFF3", "PLAINTIFF4",
                                             "PLAINTIFF5", "PLAINTIFF6", "DEFENDANT1", "DEFENDANT2",
                                             "DEFENDANT3", "DEFENDANT4", "DEFENDANT5", "DEFENDANT6"};
        // Field i reads zParties for side 1 when i < 6 and side 2 otherwise, at position i % 6 +
        // 1. So i = 7, DEFENDANT2, is the second defendant, and a missing party gives ''.
        for (int i = 0; i < 12; ++i)
            m.exprs.emplace_back(fields[i], QByteArray("coalesce((SELECT name FROM zParties z WHERE z.job = "
                                                       "t.\"JobCode\" AND z.side = ")
                                                + (i < 6 ? "1" : "2") + " AND z.ord = " + QByteArray::number(i % 6 + 1)
                                                + "), '')");
    } else if (layout == QLatin1String("INCV6")) {
        // Receipts and write-offs went to the Receipt table in prepareUpToSix, so only other
        // income stays here.
        m.where = "t.\"IncomeClass\" NOT IN ('Receipt', 'Write Off')";
        m.exprs = {{"DATE", "t.\"IncomeDate\""}};
    }
    return m;
}

// Seed rows are inserted as given, after the mapping, so their field names are the old layout's. A
// row's table name is matched, ignoring case, against the old layouts' tables and stored under
// that table's name, with the last match winning; an unmatched name is used as it stands.
bool addSeed(ConversionFile& f, const std::vector<OldSeedRow>& seed, QString& error)
{
    for (const OldSeedRow& row : seed) {
        QString stored = row.table;
        for (const OldLayout& l : oldLayouts())
            if (l.table.compare(row.table, Qt::CaseInsensitive) == 0)
                if (const TableDef* t = tableOfLayout(l))
                    stored = t->stored();
        QByteArray insert = "INSERT INTO " + quoted(stored) + "(";
        QByteArray values = ") VALUES(";
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            insert += (i ? "," : "") + quoted(row.values[i].first);
            values += i ? ",?" : "?";
        }
        // A row with no values inserts a record of defaults.
        if (row.values.empty()) {
            insert = "INSERT INTO " + quoted(stored);
            values = " DEFAULT VALUES";
        } else {
            values += ")";
        }
        Statement s(f.db(), insert + values);
        if (!s) {
            error = f.errorText();
            return false;
        }
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const QVariant& v = row.values[i].second;
            // Only QString values are bound as text; any other QVariant goes in through
            // toLongLong, so a bool gives 0 or 1.
            if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(s.get(), int(i) + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(s.get(), int(i) + 1, v.toLongLong());
            }
        }
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            error = f.errorText();
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::pair<const TableDef*, const OldLayout*>> layoutsAtVersion(int version)
{
    std::vector<std::pair<const TableDef*, const OldLayout*>> out;
    // Tables are gathered from every ladder step whose from is `version` or later. A table named
    // by several steps keeps the layout of the first such step in ladder order. Side-file tables,
    // and layouts with no table, are skipped.
    for (const LadderStep& step : conversionLadder()) {
        if (step.from < version)
            continue;
        for (const TableRoutine& r : step.routines) {
            const OldLayout* l = oldLayout(QString::fromLatin1(r.layout));
            const TableDef* t = l ? tableOfLayout(*l) : nullptr;
            if (!t || t->isSideFile())
                continue;
            bool seen = false;
            for (const auto& [table, layout] : out)
                seen = seen || table == t;
            if (!seen)
                out.emplace_back(t, l);
        }
    }
    return out;
}

Status makeOldVersion(const QString& path, int version, const QString& source, const std::vector<OldSeedRow>& seed)
{
    // The file must not exist yet. Without a source a fresh current data file is made; otherwise a
    // snapshot of the source is taken.
    if (QFileInfo::exists(path))
        return failed(path, QStringLiteral("the file exists already"));
    if (source.isEmpty()) {
        if (Status s = schema::createDataFile(path); !s)
            return s;
    } else {
        CopyError copy;
        if (!snapshotDataFile(source, path, false, &copy))
            return failed(path, copy.text);
    }
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> f = ConversionFile::open(path, true, refusal, error);
    // Each step runs only if every step before it succeeded, all in one immediate transaction, so
    // the error holds the first failure's text.
    bool ok = f && exec(*f, "BEGIN IMMEDIATE", error);
    // Earlier versions gathered no planner statistics.
    ok = ok && exec(*f, "DROP TABLE IF EXISTS sqlite_stat1", error);
    // For version 6 and below the staging runs before the loop below; from version 7 up there is
    // nothing to stage.
    ok = ok && (version > 6 || prepareUpToSix(*f, version, error));
    for (const auto& [table, layout] : layoutsAtVersion(version)) {
        // Above version 6 every table is copied by name.
        const BackMap map = version <= 6 ? upToSixMap(layout->name) : BackMap{};
        if (map.exprs.empty() && map.where.isEmpty() && map.from.isEmpty())
            ok = ok && mapBack(*f, *table, *layout, error);
        else
            ok = ok && mapBackBy(*f, *table, *layout, map, error);
    }
    ok = ok && exec(*f, "DELETE FROM \"Version\"", error);
    // Above version 1 the emptied Version table gets the version times 100 (version 5 stores 500);
    // a version-1 file has no Version row.
    if (ok && version > 1)
        ok = exec(*f, "INSERT INTO \"Version\"(\"VERSION\") VALUES(" + QByteArray::number(version * 100) + ")", error);
    // Seed rows go in after the mapping, into the old layouts, and the commit comes last.
    ok = ok && addSeed(*f, seed, error) && exec(*f, "COMMIT", error);
    // The file is closed before any removal; on failure the file and its -wal and -shm are
    // removed, leaving nothing at path.
    f.reset();
    if (!ok) {
        for (const char* end : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(end));
        return failed(path, error);
    }
    return Status::ok();
}

Status makeOldHistoryFile(const QString& path, const QString& layoutName, const std::vector<OldSeedRow>& seed)
{
    const OldLayout* layout = oldLayout(layoutName);
    if (!layout)
        return failed(path, QStringLiteral("no layout ") + layoutName);
    if (QFileInfo::exists(path))
        return failed(path, QStringLiteral("the file exists already"));
    // Opening with SQLITE_OPEN_CREATE and closing at once leaves an empty database at path for
    // ConversionFile to open.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close_v2(db);
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> f = ConversionFile::open(path, false, refusal, error);
    const TableShape shape = oldShape(*layout);
    // The history file holds only the one table at the layout asked for, with its indexes and the
    // seed rows.
    bool ok =
        f && exec(*f, "BEGIN IMMEDIATE", error) && exec(*f, schema::createTable(shape.stored, shape.columns), error);
    for (const auto& [name, sql] : schema::createIndexes(shape.stored, shape.columns, shape.keys))
        ok = ok && exec(*f, sql, error);
    ok = ok && addSeed(*f, seed, error) && exec(*f, "COMMIT", error);
    f.reset();
    if (!ok) {
        // On failure only the main file is removed.
        QFile::remove(path);
        return failed(path, error);
    }
    return Status::ok();
}

Status makeOldFieldsFile(const QString& path, const QString& source, const std::vector<OldSeedRow>& seed)
{
    // The catalogue is laid out as FIEV3 whether or not a source is given.
    const OldLayout* layout = oldLayout(QStringLiteral("FIEV3"));
    if (QFileInfo::exists(path))
        return failed(path, QStringLiteral("the file exists already"));
    // With a source, the catalogue is copied and its table mapped back in place; without one, an
    // empty database is made and the old table is created in it.
    if (!source.isEmpty() && !QFile::copy(source, path))
        return failed(path, QStringLiteral("the field catalogue ") + source + QStringLiteral(" could not be copied"));
    if (source.isEmpty()) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_close_v2(db);
    }
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> f = ConversionFile::open(path, false, refusal, error);
    bool ok = f && exec(*f, "BEGIN IMMEDIATE", error);
    if (ok && source.isEmpty()) {
        const TableShape shape = oldShape(*layout);
        ok = exec(*f, schema::createTable(shape.stored, shape.columns), error);
        for (const auto& [name, sql] : schema::createIndexes(shape.stored, shape.columns, shape.keys))
            ok = ok && exec(*f, sql, error);
    } else if (ok) {
        ok = mapBack(*f, *tableOfLayout(*layout), *layout, error);
    }
    ok = ok && addSeed(*f, seed, error) && exec(*f, "COMMIT", error);
    f.reset();
    if (!ok) {
        QFile::remove(path);
        return failed(path, error);
    }
    return Status::ok();
}

} // namespace zarn
