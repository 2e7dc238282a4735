/*
 * Keeps the file locations shared by the whole process in one function-local static guarded by a
 * mutex: the bound data file, a path for each side-file table, and the busy timeout. Each accessor
 * holds the mutex only for its own read or write. SetTableNames changes the binding and then calls
 * Connection::forgetStationFile outside the lock. TableLocation sends a side-file table to its own
 * path and every other table to the bound data file.
 */
#include "dictionary/TableNames.h"

#include <mutex>

#include <QHash>

#include "dictionary/Connection.h"
#include "dictionary/TableDecl.h"

namespace zarn {

namespace {

struct Locations {
    std::mutex lock;
    QString dataFile;
    // Keyed by the table's main().stored(), so tables that share a main stored name share one
    // path.
    QHash<QString, QString> sideFiles; // stored name -> path
    int busyMs = kDefaultBusyTimeout;
};

Locations& locations()
{
    // Built on the first call, so it exists before any caller uses it whatever the order of static
    // initialisation.
    static Locations l;
    return l;
}

} // namespace

void SetTableNames(bool set, const QString& dataFileName)
{
    {
        Locations& l = locations();
        std::lock_guard g(l.lock);
        // When `set` is false the name is emptied, and boundDataFile then reports that no file is
        // bound.
        l.dataFile = set ? sql::trimmedRight(dataFileName) : QString();
    }
    // Called after the lock's scope ends, so the mutex is not held while Connection runs.
    Connection::forgetStationFile();
}

QString boundDataFile()
{
    Locations& l = locations();
    std::lock_guard g(l.lock);
    return l.dataFile;
}

const QStringList& dataFileTableNames()
{
    // Built once on first call and returned by reference, so the list stays valid for the rest of
    // the program.
    static const QStringList names = {
        QStringLiteral("Account"),
        QStringLiteral("Authority"),
        QStringLiteral("ApptCount"),
        QStringLiteral("Appointment"),
        QStringLiteral("Chronology"),
        QStringLiteral("Firm"),
        QStringLiteral("DeletedOutlookItems"),
        QStringLiteral("Documents"),
        QStringLiteral("Email"),
        QStringLiteral("Estimate"),
        QStringLiteral("EstimateItem"),
        QStringLiteral("Expenditure"),
        QStringLiteral("GlobalMacro"),
        QStringLiteral("Income"),
        QStringLiteral("Invoice"),
        QStringLiteral("Journal"),
        QStringLiteral("JournalItem"),
        QStringLiteral("Pack"),
        QStringLiteral("PackItem"),
        QStringLiteral("Lookups"),
        QStringLiteral("LabelTemplate"),
        QStringLiteral("LabelDefinition"),
        QStringLiteral("Macro"),
        QStringLiteral("Matter"),
        QStringLiteral("MatterContact"),
        QStringLiteral("MatterAuthority"),
        QStringLiteral("Rates"),
        QStringLiteral("Receipt"),
        QStringLiteral("ReceiptAllocation"),
        QStringLiteral("System"),
        QStringLiteral("LastChanged"),
        QStringLiteral("Tasks"),
        QStringLiteral("TaskPack"),
        QStringLiteral("TaskPackItem"),
        QStringLiteral("TextNote"),
        QStringLiteral("Topic"),
        QStringLiteral("Version"),
        QStringLiteral("WorkItem"),
        QStringLiteral("WorkType"),
        QStringLiteral("Users"),
    };
    return names;
}

void SetTableLocation(const TableDef& sideTable, const QString& path)
{
    Locations& l = locations();
    std::lock_guard g(l.lock);
    // A second call for the same stored name replaces the earlier path.
    l.sideFiles.insert(sideTable.main().stored(), path);
}

QString TableLocation(const TableDef& table)
{
    // Returns before taking the lock because boundDataFile locks it too, and std::mutex cannot be
    // locked twice by one thread.
    if (!table.isSideFile())
        return boundDataFile();
    Locations& l = locations();
    std::lock_guard g(l.lock);
    // Gives an empty QString when no path has been set for the table.
    return l.sideFiles.value(table.main().stored());
}

void setBusyTimeout(int milliseconds)
{
    Locations& l = locations();
    std::lock_guard g(l.lock);
    l.busyMs = milliseconds;
}

int busyTimeout()
{
    Locations& l = locations();
    std::lock_guard g(l.lock);
    return l.busyMs;
}

} // namespace zarn
