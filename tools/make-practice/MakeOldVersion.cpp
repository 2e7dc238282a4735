/*
 * Command-line front for the old-layout makers. It reads the options, picks one of three modes
 * according to which options are set, and passes the absolute path of the single file named to
 * makeOldHistoryFile, makeOldFieldsFile or makeOldVersion. Exit code 2 means a bad command line, 1
 * a failure of the maker, and 0 success.
 */
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "datafile/DefaultRecords.h"
#include "tools/make-practice/OldVersionMaker.h"

// make-old-version --version N [--from CURRENT.ZRN] FILE
// make-old-version --history 1|2 [--entry DATAFILE]... FILE
// make-old-version --fields [--from Fields.dat] FILE
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("make-old-version"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a data file laid out as an earlier version, or an earlier history file, for trying "
                       "the conversion."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("version"), QStringLiteral("Data-file version to lay the file out as (1 to 13)."),
         QStringLiteral("n")},
        {QStringLiteral("from"),
         QStringLiteral("A current data file (or, with --fields, field catalogue) whose records are mapped back."),
         QStringLiteral("file")},
        {QStringLiteral("history"), QStringLiteral("Write a history file of layout 1 or 2 instead."),
         QStringLiteral("n")},
        {QStringLiteral("entry"), QStringLiteral("A data file listed in the history file (repeatable)."),
         QStringLiteral("file")},
        {QStringLiteral("fields"), QStringLiteral("Write a template field catalogue as versions 1 to 3 kept it.")},
    });
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The file to write (must not exist)."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "make-old-version: name one file to write\n");
        return 2;
    }
    const QString path = QFileInfo(parser.positionalArguments().front()).absoluteFilePath();
    zarn::Status s;
    // --history wins over --fields, and --fields wins over --version.
    if (parser.isSet(QStringLiteral("history"))) {
        // The layout name is FHV followed by the text given, so --history 2 asks for FHV2;
        // makeOldHistoryFile refuses any name it does not know.
        const QString layout = QStringLiteral("FHV") + parser.value(QStringLiteral("history"));
        std::vector<zarn::OldSeedRow> rows;
        int id = 0;
        for (const QString& entry : parser.values(QStringLiteral("entry"))) {
            const QFileInfo info(entry);
            // Each --entry becomes one FileHistory row, numbered from 1 in the order given and
            // described by its base name, with no last-opened date or time.
            ++id;
            rows.push_back({QStringLiteral("FileHistory"),
                            {{QStringLiteral("FILEID"), id},
                             {QStringLiteral("DESCRIPTION"), info.completeBaseName()},
                             {QStringLiteral("FILENAME"), info.absoluteFilePath()},
                             {QStringLiteral("LASTOPENEDDATE"), 0},
                             {QStringLiteral("LASTOPENEDTIME"), 0}}});
        }
        s = zarn::makeOldHistoryFile(path, layout, rows);
    } else if (parser.isSet(QStringLiteral("fields"))) {
        // Without --from the value is empty, and a template catalogue is made from nothing.
        s = zarn::makeOldFieldsFile(path, parser.value(QStringLiteral("from")));
    } else {
        bool ok = false;
        // A missing --version reads as empty text, fails toInt and exits with 2; versions from
        // DataVersion up are refused too.
        const int version = parser.value(QStringLiteral("version")).toInt(&ok);
        if (!ok || version < 1 || version >= zarn::DataVersion) {
            std::fprintf(stderr, "make-old-version: --version needs a number from 1 to 13\n");
            return 2;
        }
        s = zarn::makeOldVersion(path, version, parser.value(QStringLiteral("from")));
    }
    if (!s) {
        std::fprintf(stderr, "make-old-version: %s\n", qPrintable(s.message));
        return 1;
    }
    return 0;
}
