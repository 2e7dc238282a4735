/*
 * Command-line tool that parses a text source of tips into Tips records and writes them as a new
 * table file. parseTips splits the source at header lines and folds each tip's lines into
 * paragraphs. main writes every record in one transaction to a ".part" file beside the target, and
 * renames it over the target only after every insert and the commit succeed. Exit code 2 means
 * wrong arguments; 1 means any other failure.
 */
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Tips.h"

namespace {

// "== Name | Topic" starts a tip; the lines up to the next one are its text.
std::vector<zarn::Tips> parseTips(const QString& source)
{
    std::vector<zarn::Tips> tips;
    QStringList text;
    // Closes the newest tip: trims blank lines at both ends, then joins the rest. Lines "a", "b",
    // "", "c" become "a b", a paragraph break, then "c".
    const auto finish = [&] {
        if (tips.empty())
            return;
        while (!text.isEmpty() && text.back().trimmed().isEmpty())
            text.removeLast();
        while (!text.isEmpty() && text.front().trimmed().isEmpty())
            text.removeFirst();
        // Lines of one paragraph run together; a blank line stays a break.
        QString body;
        for (const QString& line : std::as_const(text)) {
            if (line.trimmed().isEmpty())
                body += QStringLiteral("\n\n");
            else
                body += (body.isEmpty() || body.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral(" "))
                        + line.trimmed();
        }
        tips.back().Description = body;
        text.clear();
    };
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("=="))) {
            // Closes the previous tip before starting the next. Text before the first header is
            // dropped, since no tip exists yet to take it.
            finish();
            const QStringList parts = line.mid(2).split(QLatin1Char('|'));
            zarn::Tips t;
            // Codes run from one in source order; a header with no "|" gets an empty topic.
            t.TIPCODE = int32_t(tips.size()) + 1;
            t.NAME = parts.value(0).trimmed();
            t.TOPIC = parts.value(1).trimmed();
            tips.push_back(t);
        } else if (!tips.empty()) {
            text << line;
        }
    }
    finish();
    return tips;
}

} // namespace

// write-tips SOURCE TIPS.DAT: the tips' text source written into the side file
// new installations start from, made beside the target and moved into place
// when whole.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: write-tips SOURCE TIPS.DAT\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const std::vector<zarn::Tips> tips = parseTips(QString::fromUtf8(source.readAll()));
    if (tips.empty()) {
        std::fprintf(stderr, "%s: no tips\n", qPrintable(args[1]));
        return 1;
    }
    const QString target = args[2];
    const QString partial = target + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Removes any existing part file so the records go into an empty one.
    QFile::remove(partial);
    zarn::Status written;
    {
        // The braces end the context and the transaction before the part file is removed or moved.
        zarn::SetTableLocation(zarn::Tips::table(), partial);
        zarn::ThreadContext ctx;
        zarn::WriteTransaction tx(ctx, zarn::Tips::table());
        written = tx.status();
        for (const zarn::Tips& t : tips) {
            // The first failed insert stops the loop, and the commit is tried only when every
            // insert succeeded.
            if (!written.isOk())
                break;
            zarn::Tips row = ctx.file<zarn::Tips>().prime();
            row.TIPCODE = t.TIPCODE;
            row.NAME = t.NAME;
            row.TOPIC = t.TOPIC;
            row.Description = t.Description;
            written = ctx.file<zarn::Tips>().insert(row);
        }
        if (written.isOk())
            written = tx.commit();
    }
    if (!written.isOk()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(partial), qPrintable(written.message));
        QFile::remove(partial);
        return 1;
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        std::fprintf(stderr, "cannot move %s into place\n", qPrintable(partial));
        QFile::remove(partial);
        return 1;
    }
    return 0;
}
