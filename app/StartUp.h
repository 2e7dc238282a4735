#pragma once

#include <QString>

namespace zarn {

class CommandLine;

// What this run of the program does, from the command line's mode=.
enum class RunMode { Frame, TemplateEditor, Importer };
RunMode runModeOf(const CommandLine& line);

// Where the side files of this run are, as their tables were told.
struct SideFileLocations {
    QString fields;  // "Fields.dat", the template field catalogue
    QString history; // "History.dat", the data files opened on this machine
    QString tips;    // "Tips.dat"
    bool databaseFolderMissing = false;
};

// Names the side files' tables: the field catalogue in the program's
// read-only database folder (reported once when that folder is missing, and
// then looked for in the current folder), the history in the folder the
// machine-wide "HistoryPath" names or else in the user's data folder, and the
// user's tips, copied from the seed beside the program when the user has none.
SideFileLocations LocateSideFiles(const QString& databaseFolder);

// Finds the side files and runs the mode of the command line: the template
// editor or the importer alone, or the main window. Returns when the mode's
// window has ended.
void StartUp();

} // namespace zarn
