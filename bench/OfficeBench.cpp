// 1,000 Search/Replace pairs on an open document, timed from the first call
// to the last answer: once through the name layer (a member looked up by
// name and called with automation values, as the program calls the library)
// and once as the same calls on a document directly, both in one office in
// the same run. Prints the name layer's overhead and how long the office took
// from spawn to a working bridge.
//
//     build/bin/zarn_bench_office [pairs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "office-control/ClassTable.h"
#include "office-control/include/zarnoffice.h"
#include "office-control/word/Document.h"
#include "office-control/word/Office.h"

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
    const int pairs = argc > 1 ? std::atoi(argv[1]) : bench::sized(1000);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");

    // Through the name layer: a control of the class table called as the
    // program calls one (a name looked up, UTF-8 values in, a value out).
    const office::ClassEntry* entry = office::findProgId("ZarnOffice50.ZarnWord");
    ZarnDispatch* word = entry->make(*entry);
    auto call = [word](const char* member, const QList<QString>& args) {
        int32_t id = 0;
        word->vtbl->GetIdOfName(word, member, &id);
        std::vector<QByteArray> texts;
        std::vector<ZarnValue> values;
        for (const QString& a : args)
            texts.push_back(a.toUtf8());
        for (const QByteArray& t : texts)
            values.push_back(zarnString(t.constData()));
        ZarnValue result, error;
        word->vtbl->Invoke(word, id, values.data(), int32_t(values.size()), &result, &error);
        const bool yes = result.type == ZARN_BYTE && result.number == 1;
        word->vtbl->Clear(word, &result);
        word->vtbl->Clear(word, &error);
        return yes;
    };
    const QString token = QString::fromUtf8(kToken);
    call("Start", {});
    call("CreateDoc", {});
    call("SendText", {QString::fromUtf8(kText)});

    // The same calls on a document directly, in the same office.
    std::shared_ptr<office::Office> shared = office::Office::shared();
    std::unique_ptr<office::Document> doc;
    office::FindOptions search;
    search.text = office::uno::fromUtf8(kToken);
    office::FindOptions replace = search;
    replace.beginAtTop = true;
    try {
        doc = office::Document::load(shared, std::string(), false);
        doc->typeText(office::uno::fromUtf8(kText));
    } catch (const office::Failure& f) {
        std::fprintf(stderr, "direct calls failed: %s\n", f.description.c_str());
        return 1;
    }

    // The two take turns in blocks, so that a busy machine weighs on both alike.
    constexpr int kBlock = 100;
    double named = 0, direct_ms = 0;
    int found = 0, directFound = 0;
    for (int done = 0; done < pairs; done += kBlock) {
        const int n = std::min(kBlock, pairs - done);
        auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            found += call("Search", {token});
            found += call("Replace", {token, token});
        }
        named += millisecondsSince(start);
        start = Clock::now();
        for (int i = 0; i < n; ++i) {
            directFound += doc->find(search);
            directFound += doc->replace(replace, search.text, 1);
        }
        direct_ms += millisecondsSince(start);
    }
    call("CloseDoc", {});
    word->vtbl->Release(word);
    doc->close(false);

    std::printf("office start (spawn to bridge): %.0f ms\n", shared->lastStartMilliseconds());
    std::printf("%d Search/Replace pairs through the name layer: %.0f ms (%d found)\n", pairs, named, found);
    std::printf("%d Search/Replace pairs called directly:        %.0f ms (%d found)\n", pairs, direct_ms, directFound);
    std::printf("name layer overhead: %.1f%%\n", direct_ms > 0 ? (named - direct_ms) * 100.0 / direct_ms : 0.0);
    bench::printRatio("office name layer", {named, found}, {direct_ms, directFound}, 1.1);
    office::Office::endShared();
    return bench::exitCode();
}
