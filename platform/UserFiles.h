#pragma once

#include <optional>

#include <QByteArray>
#include <QIODevice>
#include <QMimeType>
#include <QString>

class QFileDevice;

// Files a user or a setting names (an attachment, a template, a picture, a
// file to export to) are opened only here. A process's POSIX locks on a file
// go when it closes any descriptor of that file, and SQLite's locks on an
// open data file are what tell other programs that Zarn has it open; so a
// data file this process has open, or its "-wal", "-shm" or "-journal", is
// refused with a message that says why, before any descriptor of it is made.
//
//     QFile source(chosen);
//     QString why;
//     if (!openUserFile(source, QIODevice::ReadOnly, &why))
//         return fail(why);              // "The file ... is the data file Zarn has open ..."
//
//     std::optional<QByteArray> bytes = readUserFile(chosen, &why);
//     if (!copyUserFile(base, target, &why)) ...
//
// The data file itself is read through SQLite (sqlite3_backup), never here.
// Which files are open is known to the dictionary, which installs its test
// the first time it opens a connection; until then no data file is open.

namespace zarn {

using OpenDataFileTest = bool (*)(const QString& path);
void setOpenDataFileTest(OpenDataFileTest test);

// Whether `path` names a data file this process has open, or one of its side files.
bool isOpenDataFile(const QString& path);
// The plain message that refuses `path`, or nothing when it may be opened.
std::optional<QString> refusalOf(const QString& path);

// Opens `file` (a QFile or QSaveFile with its name set) unless its name is an
// open data file; false with the reason in `error` when refused (the whole
// message) or when the open fails (the file's error text, for the caller's
// own message).
bool openUserFile(QFileDevice& file, QIODevice::OpenMode mode, QString* error);
// The whole file, or nothing with the reason in `error`.
std::optional<QByteArray> readUserFile(const QString& path, QString* error);
// Copies `from` to a new file `to` (an existing `to` is left alone and the
// copy fails, as QFile::copy does). Neither may be an open data file.
bool copyUserFile(const QString& from, const QString& to, QString* error);
// The file's type by its content and name; by its name alone when it is an
// open data file, whose content is not read.
QMimeType userFileType(const QString& path);

} // namespace zarn
