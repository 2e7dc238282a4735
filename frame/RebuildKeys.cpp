/*
 * Rebuilds every index of a closed data file with REINDEX over the dictionary's own connection,
 * then runs SQLite's integrity check. Each failure, and any finding, becomes an IoError status
 * titled "Re-build Keys". The steps stop at the first failure, so damage is only reported after a
 * rebuild that succeeded.
 */
#include "frame/RebuildKeys.h"

#include <memory>

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

// The key rebuild must use the dictionary's own connection: the keys compare
// text with the collation it registers, and an index rebuilt with another
// would be out of order.
#include "datafile/OpenCloseDataFile.h"
#include "dictionary/Connection.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Re-build Keys");

Status failed(const QString& text)
{
    return Status::fail(Status::Code::IoError, kTitle, text);
}

} // namespace

Status RebuildKeys(const QString& path)
{
    // Both checks are made before any connection to the file is opened.
    if (!QFileInfo(path).isFile())
        return failed(QStringLiteral("The file %1 does not exist.").arg(path));
    if (!isZarnDataFile(path))
        return failed(QStringLiteral("The file %1 is not a Zarn data file, so its keys were not rebuilt.").arg(path));

    Status error;
    std::unique_ptr<Connection> c = Connection::open(path, Connection::Kind::DataFile, error);
    if (!c)
        return failed(QStringLiteral("The file %1 could not be opened.|%2").arg(path, error.message));

    // REINDEX without an argument rebuilds every index in the file.
    if (c->exec("REINDEX") != SQLITE_OK)
        return failed(QStringLiteral("The keys of %1 could not be rebuilt.|%2").arg(path, c->lastErrorText()));

    Status prepareError;
    QStringList findings;
    {
        // At most 20 findings are reported, and a healthy file gives exactly one row, "ok".
        Stmt check = c->prepare("PRAGMA integrity_check(20)", &prepareError);
        if (!check)
            return failed(QStringLiteral("The file %1 could not be checked.|%2").arg(path, prepareError.message));
        int rc;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
            findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
        // A step that ends in anything other than SQLITE_DONE is reported as a failed check, not
        // as damage.
        if (rc != SQLITE_DONE)
            return failed(QStringLiteral("The file %1 could not be checked.|%2").arg(path, c->lastErrorText()));
    }
    // Anything other than the single row "ok" counts as damage, even no rows at all; the findings
    // are joined with "|" into the message.
    if (findings != QStringList{QStringLiteral("ok")})
        return failed(QStringLiteral("The keys of %1 were rebuilt, but the file is damaged:|%2")
                          .arg(path, findings.join(QLatin1Char('|'))));
    return Status::ok();
}

} // namespace zarn
