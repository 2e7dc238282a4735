// Another process that runs one hidden synchronisation of the diary's
// appointments (user 1), so that a test can kill it part-way, as a crash or
// a power cut would stop Zarn:
//
//   zarn_sync_runner <data file> <server address> <mirror file>
//
// It prints "started" once its data file and its store are open, then runs;
// every message goes to its standard error, every question is answered No.

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QString>

#include "diary/sync/AppointmentSync.h"
#include "dictionary/ThreadContext.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"
#include "tests/diary/sync/SyncServer.h"

namespace {

class AnswersNo final : public zarn::Prompt {
public:
    int message(const zarn::PromptMessage& m) override
    {
        std::fprintf(stderr, "%s|%s\n", qPrintable(m.title), qPrintable(m.text));
        return m.buttons & zarn::Button::No ? zarn::Button::No : m.defaultAnswer();
    }
    QString chooseFile(const zarn::FileChoice&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: zarn_sync_runner <data file> <server address> <mirror file>\n", stderr);
        return 2;
    }
    zarn::installPrompt(std::make_unique<AnswersNo>());
    const QString path = QString::fromLocal8Bit(argv[1]);
    QString why;
    std::unique_ptr<zarn::automation::Object> control =
        zarn::automation::Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    if (!control) {
        std::fprintf(stderr, "no store control: %s\n", qPrintable(why));
        return 1;
    }
    control->call("SetDavAccount",
                  {zarn::automation::Value(QString::fromLocal8Bit(argv[2])),
                   zarn::automation::Value(zarn::test::kSyncUser), zarn::automation::Value(zarn::test::kSyncPassword),
                   zarn::automation::Value(QString::fromLocal8Bit(argv[3]))});
    zarn::ThreadContext ctx(path);
    zarn::AppointmentSyncClass sync(ctx, *control, 1);
    if (!sync.Init())
        return 1;
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    return sync.Synchronise(true);
}
