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
        // An office starting on a machine busy with the rest of the build may
        // not answer within its limit: that is tried again, a control that
        // cannot be made is not.
        bool started = false;
        for (int attempt = 0; word && !started && attempt < 3; ++attempt) {
            const zarn::automation::CallResult r = word->call(QStringLiteral("Start"));
            started = r.text() == u"1";
            if (!started) {
                why = r.errorText;
                std::fprintf(stderr, "the Word control did not start: %s %s\n", qPrintable(why),
                             qPrintable(messages.join(u'|')));
            }
        }
        if (!started) {
            if (!word)
                std::fprintf(stderr, "the Word control could not be made: %s\n", qPrintable(why));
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
