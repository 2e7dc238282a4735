#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "conversion/engine/OldLayouts.h"
#include "platform/Prompt.h"

namespace zarn {

class ConversionFile;
class ThreadContext;
struct ConversionProgress;
struct JournalProgress;

// Whether a stored table is at a layout: its columns (order, declared type
// and size) and its indexes (columns, order, unique, partial, descending)
// agree, names compared without regard to case.
enum class LayoutState { Absent, At, Other };
// False, with `error`, when the schema cannot be read: that is never taken
// for "not at this layout".
bool layoutState(ConversionFile& file, const TableShape& shape, LayoutState& state, QString& error);

// One value of a row as SQLite holds it.
struct Cell {
    enum class Type : uint8_t { Int, Text, Real, Blob };
    Type type = Type::Int;
    int64_t i = 0;
    double r = 0;
    QByteArray s; // Text: UTF-8; Blob: bytes
};
using Row = std::vector<Cell>;

// The columns of a routine's old layout and of the current layout, by name.
struct RowColumns {
    const TableShape* old = nullptr;
    const TableShape* current = nullptr;
    int oldColumn(const char* name) const;     // -1 when the old layout lacks it
    int currentColumn(const char* name) const; // -1 when the current layout lacks it
};

// A routine's own moves on a record, after the copy by name: the old record
// and the new one, with the column positions it resolved once.
using RowHook = std::function<bool(const Row& old, Row& current, QString& error)>;
struct ConversionRun;
using RowHookFactory = std::function<RowHook(const RowColumns&, ConversionRun&)>;

// Where a routine that does more than copy records stands while it runs:
// adding a record of its own to the temporary table, and the progress total.
struct RoutineStage {
    ConversionRun& run;
    const RowColumns& columns;
    std::function<bool(const Row&, QString&)> add; // into the temporary table
    int total = 0;                                 // records the window counts to
    int processed = 0;
    // Counts one more record in the window.
    std::function<void()> step;
    // Changes the window's text line ("Merging Contacts").
    std::function<void(const QString&)> retitle;
};

// What a routine does beyond copying records: it may read its old records in
// another order, leave old fields out of the copy by name, do work of its own
// before the first record (other tables, a savepoint), on each record, and
// after the last one (records of a second old table). A step it refuses has
// already said why (ConversionRun::say); the routine then fails.
class RoutineWork {
public:
    virtual ~RoutineWork() = default;
    virtual QByteArray order() const { return "\"zRowId\""; }
    virtual std::vector<QString> notCopied() const { return {}; }
    virtual bool begin(RoutineStage&) { return true; }
    enum class Outcome { Add, Skip, Refused };
    // After the copy by name; Skip leaves the record out, uncounted.
    virtual Outcome row(const Row&, Row&) { return Outcome::Add; }
    virtual bool end(RoutineStage&) { return true; }
};
using RoutineWorkFactory = std::function<std::unique_ptr<RoutineWork>(const RowColumns&, ConversionRun&)>;

// One table conversion: its name as messages give it, its old layout and its
// own moves.
struct TableRoutine {
    const char* name = nullptr;   // "ConvertAuthorityV13"
    const char* layout = nullptr; // "AUTV13"
    RowHookFactory hook;
    RoutineWorkFactory work;
    // A routine that converts a table outside the data file (a side file):
    // run in place of the conversion of the data file's table.
    std::function<bool(ConversionRun&)> elsewhere;
};

// The state one conversion run shares between its routines.
struct ConversionRun {
    ConversionFile* file = nullptr;
    bool converted = false;                                  // some table was found at an old layout
    std::vector<PromptMessage> messages;                     // shown by the caller, in order, on its own thread
    std::function<void(const ConversionProgress&)> progress; // may be empty
    std::function<void()> endProgress;
    // The journal repair's window ("Update Journal"); may be empty.
    std::function<void(const JournalProgress&)> journalProgress;
    std::function<void()> endJournalProgress;
    // The step's context on the run's connection, inside the step's
    // transaction: what the ledger's routines write through.
    ThreadContext* ctx = nullptr;
    // The highest firm or contact code the merging routines have met.
    int32_t contactCounter = 0;
    // The disbursement account of a version-1 file's system record, which
    // its disbursements' expenditures are charged to.
    int32_t oldDisbursementAccount = 0;
    // Records brought over although something they refer to is missing:
    // those of the steps that completed, told once after the conversion.
    QStringList listed;
    QStringList stepListed;
    // A fault to provoke in tests: the add numbered failAtAdd (from 1) of the
    // routine named fails, or with `reached` set, calls it and goes on.
    QString failRoutine;
    int failAtAdd = 0;
    std::function<void()> reached;

    void say(const QString& text, const QString& title = {}, Icon icon = Icon::None);
};

// Converts the table of `routine` from its old layout to the current layout
// inside the transaction the caller holds open: a table not at the old
// layout (current, at another layout, absent) is left alone. The old table
// is replaced only once every record has been added. Answers the routine's
// success flag.
bool convertTable(ConversionRun& run, const TableRoutine& routine, const QString& tableName = {});

// The copy by name of one old record into a cleared current one: strings cut
// to the new length (trailing blanks are not stored), numbers converted to
// the new type and scale; a number the new field cannot hold fails.
// Old columns in `skip` are left out.
bool copyByName(const TableShape& old, const Row& from, const TableShape& current, Row& to, QString& error,
                const std::vector<int>& skip = {});
// A cleared record of a shape: texts blank, numbers 0.
Row clearedRow(const TableShape& shape);

} // namespace zarn
