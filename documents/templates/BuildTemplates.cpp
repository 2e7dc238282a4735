#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/automation/Automation.h"

// build-templates OUTFOLDER SOURCE.fodt...: each flat text source saved as a
// Word template of the same name in OUTFOLDER, through the Word control (one
// office for all of them).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: build-templates OUTFOLDER SOURCE.fodt...\n");
        return 2;
    }
    // No window of the office may open on the build machine's display.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QStringList messages;
    zarn::automation::setMessageHandler([&messages](const QString& text) { messages << text; });
    const QString out = QDir(args[1]).absolutePath() + u'/';
    QDir().mkpath(out);
    int failures = 0;
    {
        QString why;
        auto word = zarn::automation::Object::create(QStringLiteral("ZarnOffice50.ZarnWord"), &why);
        if (!word || word->call(QStringLiteral("Start")).text() != u"1") {
            std::fprintf(stderr, "the Word control did not start: %s %s\n", qPrintable(why),
                         qPrintable(messages.join(u'|')));
            return 1;
        }
        for (qsizetype i = 2; i < args.size(); ++i) {
            const QFileInfo source(args[i]);
            const QString target = out + source.completeBaseName() + QStringLiteral(".dot");
            const QString partial =
                out + QStringLiteral("partial-") + source.completeBaseName() + QStringLiteral(".dot");
            QFile::remove(partial);
            const bool opened = word->call(QStringLiteral("CreateDoc"), {source.absoluteFilePath()}).text() == u"1";
            if (opened) {
                word->call(QStringLiteral("SaveDoc"), {partial});
                word->call(QStringLiteral("CloseDoc"));
            }
            if (!opened || !QFileInfo(partial).size() || (QFile::exists(target) && !QFile::remove(target))
                || !QFile::rename(partial, target)) {
                std::fprintf(stderr, "%s: not built %s\n", qPrintable(args[i]), qPrintable(messages.join(u'|')));
                QFile::remove(partial);
                ++failures;
            }
        }
        word->call(QStringLiteral("StopWord"));
    }
    zarn::automation::unloadUnused();
    return failures ? 1 : 0;
}
