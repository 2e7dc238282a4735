#pragma once

#include <QString>
#include <QStringList>

namespace zarn::test {

// Each row the query answers, its values joined by "|"; "<error: ...>" as the
// only line when the file or the query fails.
QStringList queryRows(const QString& path, const QString& sql);
// The file's tables and indexes as SQLite keeps them, one "type name sql" a line.
QStringList schemaOf(const QString& path);
// The whole file's bytes.
QByteArray bytesOf(const QString& path);
// Runs statements on the file through a connection of its own.
bool runSql(const QString& path, const QString& sql);

} // namespace zarn::test
