#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace zarn {

// A template of a migration list: its path under the list's folder (the file
// name, "/sub/name.dot" for one in a sub-folder) and what migrating does with
// it.
struct MigrationRow {
    enum Migrate : int { Nothing = 0, Copy = 1, Replace = 2 };
    QString name;
    int migrate = Nothing;

    QString upperName() const { return name.toUpper(); }
};

// The Word templates (".dot") of a folder and of its sub-folders, sorted by
// name without regard to case.
std::vector<MigrationRow> listTemplates(const QString& folder);

// Marks the source row for the destination: a new template is added (sorted)
// to be copied; one the destination has is marked to be replaced.
void addTemplate(const MigrationRow& source, std::vector<MigrationRow>& destination);
// Every source template the destination lacks, added to be copied.
void addNewTemplates(const std::vector<MigrationRow>& source, std::vector<MigrationRow>& destination);
// Undoes the mark of a destination row: a row to be copied goes, a row to be
// replaced is kept unmarked.
void removeTemplate(std::vector<MigrationRow>& destination, std::size_t row);

// The backup name of a file about to be replaced: "name.Orig", else
// "name.Orig.1", "name.Orig.2" ... so an earlier backup is never overwritten.
QString backupName(const QString& file);

// Carries out the marks of the destination rows, in order: a template to be
// copied is copied (never over a file that has appeared since), one to be
// replaced is first backed up beside itself and replaced only once the backup
// is there. Answers "name: reason" for each template that failed; the others
// are done whatever failed before them.
QStringList migrateTemplates(const QString& sourceFolder, const QString& destinationFolder,
                             const std::vector<MigrationRow>& destination);

} // namespace zarn
