// 1,000 Search/Replace pairs on an open document, timed from the first call
// to the last answer: once through the name layer (platform/automation into
// libzarnoffice.so, as the program calls it) and once as the same calls on
// the document directly, in the same run. Prints the name layer's overhead
// and how long the office took from spawn to a working bridge.
//
//     build/bin/zarn_bench_office [pairs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "office-control/word/Document.h"
#include "office-control/word/Office.h"
#include "platform/automation/Automation.h"

using namespace zarn;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kText =
    "Dear <i:Name>, thank you for your instructions in the matter of <i:Matter>. We enclose our account "
    "<i:Invoice> for the work done to date and look forward to hearing from you.";
const char* const kToken = "<i:Matter>";

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    automation::setMessageHandler([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

    // Through the name layer.
    QString why;
    std::unique_ptr<automation::Object> word = automation::Object::create(QStringLiteral("ZarnOffice50.ZarnWord"), &why);
    if (!word) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    word->call(QStringLiteral("Start"));
    word->call(QStringLiteral("CreateDoc"));
    word->call(QStringLiteral("SendText"), {automation::Value(kText)});
    const automation::Value token(kToken);
    int found = 0;
    const auto namedStart = Clock::now();
    for (int i = 0; i < pairs; ++i) {
        found += word->call(QStringLiteral("Search"), {token}).text() == QLatin1String("1");
        found += word->call(QStringLiteral("Replace"), {token, token}).text() == QLatin1String("1");
    }
    const double named = millisecondsSince(namedStart);
    word->call(QStringLiteral("CloseDoc"));
    word.reset();

    // The same calls on the document directly, in an office of this process.
    std::shared_ptr<office::Office> direct = office::Office::makePrivate();
    double direct_ms = 0;
    int directFound = 0;
    try {
        direct->start();
        std::unique_ptr<office::Document> doc = office::Document::load(direct, std::string(), false);
        doc->typeText(office::uno::fromUtf8(kText));
        office::FindSpec search;
        search.text = office::uno::fromUtf8(kToken);
        office::FindSpec replace = search;
        replace.beginAtTop = true;
        const auto directStart = Clock::now();
        for (int i = 0; i < pairs; ++i) {
            directFound += doc->find(search);
            directFound += doc->replace(replace, search.text, 1);
        }
        direct_ms = millisecondsSince(directStart);
        doc->close(false);
    } catch (const office::Failure& f) {
        std::fprintf(stderr, "direct calls failed: %s\n", f.description.c_str());
        return 1;
    }

    std::printf("office start (spawn to bridge): %.0f ms\n", direct->lastStartMilliseconds());
    std::printf("%d Search/Replace pairs through the name layer: %.0f ms (%d found)\n", pairs, named, found);
    std::printf("%d Search/Replace pairs called directly:        %.0f ms (%d found)\n", pairs, direct_ms, directFound);
    std::printf("name layer overhead: %.1f%%\n", direct_ms > 0 ? (named - direct_ms) * 100.0 / direct_ms : 0.0);
    direct->stop();
    automation::unloadUnused();
    return 0;
}
