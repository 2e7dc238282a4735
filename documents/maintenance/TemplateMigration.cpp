/*
 * Builds and carries out template migration lists. listTemplates reads a folder's ".dot" files
 * into rows sorted by upper-cased name. addTemplate, addNewTemplates and removeTemplate change the
 * marks on the destination list and keep it sorted. migrateTemplates then copies, or backs up and
 * replaces, each marked file. Rows are matched by upper-cased name, so names that differ only in
 * case count as one template.
 */
#include "documents/maintenance/TemplateMigration.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace zarn {

namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path)
{
    return fs::path(path.toStdString());
}

// Drops the folder's trailing slashes, keeping a lone "/", and the name's leading slashes. For
// example, "T/" and "/sub/a.dot" give "T/sub/a.dot".
QString joined(const QString& folder, const QString& name)
{
    QString f = QDir::fromNativeSeparators(folder);
    while (f.endsWith(QLatin1Char('/')) && f.size() > 1)
        f.chop(1);
    QString n = name;
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return f + QLatin1Char('/') + n;
}

bool byUpperName(const MigrationRow& a, const MigrationRow& b)
{
    return a.upperName() < b.upperName();
}

// This is a linear search that returns the first row whose upper-cased name matches.
std::vector<MigrationRow>::iterator findRow(std::vector<MigrationRow>& rows, const QString& upper)
{
    return std::find_if(rows.begin(), rows.end(), [&](const MigrationRow& r) { return r.upperName() == upper; });
}

QString reasonOf(const std::error_code& ec)
{
    return QString::fromStdString(ec.message());
}

} // namespace

std::vector<MigrationRow> listTemplates(const QString& folder)
{
    std::vector<MigrationRow> rows;
    // A blank folder gives an empty list without touching the disk.
    if (folder.trimmed().isEmpty())
        return rows;
    const QDir root(QDir::fromNativeSeparators(folder));
    QDirIterator it(root.path(), {QStringLiteral("*.dot")}, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        // A file at the top is its name; one further down "/sub/name.dot".
        rows.push_back({relative.contains(QLatin1Char('/')) ? QLatin1Char('/') + relative : relative});
    }
    // The sort is required: addTemplate's upper_bound relies on the list being in this order.
    std::sort(rows.begin(), rows.end(), byUpperName);
    return rows;
}

void addTemplate(const MigrationRow& source, std::vector<MigrationRow>& destination)
{
    auto found = findRow(destination, source.upperName());
    // A row already marked Copy or Replace is left as it is, so adding the same template twice
    // changes nothing.
    if (found != destination.end()) {
        if (found->migrate == MigrationRow::Nothing)
            found->migrate = MigrationRow::Replace;
        return;
    }
    MigrationRow row{source.name, MigrationRow::Copy};
    // upper_bound places the row after any equal names and keeps the list sorted. This holds only
    // while destination is already in byUpperName order.
    destination.insert(std::upper_bound(destination.begin(), destination.end(), row, byUpperName), row);
}

void addNewTemplates(const std::vector<MigrationRow>& source, std::vector<MigrationRow>& destination)
{
    // Checking first keeps existing destination rows unmarked, which a bare addTemplate would
    // switch to Replace. A second source row with the same upper-cased name finds the row the
    // first one added.
    for (const MigrationRow& s : source)
        if (findRow(destination, s.upperName()) == destination.end())
            addTemplate(s, destination);
}

void removeTemplate(std::vector<MigrationRow>& destination, std::size_t row)
{
    if (row >= destination.size())
        return;
    // A Copy row is removed because its file is not in the destination. A Replace row goes back to
    // Nothing, a Nothing row is unchanged, and an out-of-range row is ignored.
    if (destination[row].migrate == MigrationRow::Copy)
        destination.erase(destination.begin() + std::ptrdiff_t(row));
    else if (destination[row].migrate == MigrationRow::Replace)
        destination[row].migrate = MigrationRow::Nothing;
}

QString backupName(const QString& file)
{
    const QString first = file + QStringLiteral(".Orig");
    QString candidate = first;
    // isSymLink also catches a dangling link, which exists does not report. For example, with
    // "a.dot.Orig" and "a.dot.Orig.1" present, the answer is "a.dot.Orig.2".
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = first + QLatin1Char('.') + QString::number(n);
    return candidate;
}

QStringList migrateTemplates(const QString& sourceFolder, const QString& destinationFolder,
                             const std::vector<MigrationRow>& destination)
{
    QStringList failures;
    for (const MigrationRow& row : destination) {
        if (row.migrate == MigrationRow::Nothing)
            continue;
        const fs::path from = fsPath(joined(sourceFolder, row.name));
        const fs::path to = fsPath(joined(destinationFolder, row.name));
        std::error_code ec;
        if (row.migrate == MigrationRow::Copy) {
            // Rows such as "/sub/x.dot" need their sub-folder created first.
            fs::create_directories(to.parent_path(), ec);
            // skip_existing would report success without copying: a file that
            // appeared since the list was read is a failure, not a replacement.
            if (!ec && fs::exists(to, ec))
                ec = std::make_error_code(std::errc::file_exists);
            if (!ec)
                fs::copy_file(from, to, ec);
            if (ec)
                failures << row.name + QStringLiteral(": ") + reasonOf(ec);
            continue;
        }
        const fs::path backup = fsPath(backupName(joined(destinationFolder, row.name)));
        // Without options, copy_file refuses an existing target, and backupName has chosen a free
        // name. Any failure leaves the destination file untouched.
        if (!fs::copy_file(to, backup, ec) || ec) {
            failures << row.name + QStringLiteral(": the backup copy could not be made (") + reasonOf(ec)
                            + QStringLiteral(")");
            continue;
        }
        // Overwriting happens only after the backup exists.
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec) {
            // Whatever the failed copy left behind, the backup puts it back.
            std::error_code restore;
            // A failed restore is not reported separately; the message carries the copy's error.
            fs::copy_file(backup, to, fs::copy_options::overwrite_existing, restore);
            failures << row.name + QStringLiteral(": ") + reasonOf(ec);
        }
    }
    return failures;
}

} // namespace zarn
