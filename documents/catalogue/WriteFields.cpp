/*
 * Parses a field catalogue's text source and writes the fields into a table file, through a
 * ThreadContext whose Fields table points at a part file beside the target, then moves that file
 * into place. Exit code 2 means a usage error, 1 means any read, parse, write or move failure, and
 * 0 means success.
 */
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "documents/data/FieldCatalogue.h"

// write-fields SOURCE FIELDS.DAT: the field catalogue's text source written
// into a side file, made beside the target and moved into place when whole.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: write-fields SOURCE FIELDS.DAT\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QString why;
    const auto fields = zarn::parseFieldCatalogue(QString::fromUtf8(source.readAll()), &why);
    // An empty parse result is refused as a failure and reported with the parser's reason from
    // why.
    if (fields.empty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(why));
        return 1;
    }
    const QString target = args[2];
    const QString partial = target + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(partial);
    zarn::Status written;
    {
        // The location is set before the context is made, and the braces end the context before
        // the status check and the move.
        zarn::SetTableLocation(zarn::Fields::table(), partial);
        zarn::ThreadContext ctx;
        written = zarn::writeFieldCatalogue(ctx, fields);
    }
    if (!written.isOk()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(partial), qPrintable(written.message));
        QFile::remove(partial);
        return 1;
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        std::fprintf(stderr, "cannot move %s into place\n", qPrintable(partial));
        QFile::remove(partial);
        return 1;
    }
    return 0;
}
