/*
 * Creates libcurl easy handles, runs one transfer on a worker thread while the calling thread
 * keeps ticking, and checks and brackets host names for URLs. performInBackground runs a local Qt
 * event loop when a Qt application exists and polls with sleeps otherwise.
 */
#include "framework/net/CurlTransfer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace zarn::net {

CurlPtr makeCurl()
{
    static std::once_flag once;
    // call_once runs the global set-up exactly once, even when several threads ask for handles at
    // the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlPtr(curl_easy_init());
}

CURLcode performInBackground(CURL* handle, const std::function<void()>& tick)
{
    CURLcode result = CURLE_OK;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(100);
        // The timer fires on this thread inside loop.exec(), so tick never runs on the worker.
        QObject::connect(&timer, &QTimer::timeout, &loop, [&tick] { tick(); });
        std::thread worker([&] {
            result = curl_easy_perform(handle);
            // The quit is queued to the loop's thread rather than called from the worker.
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        timer.start();
        // The quit posted by the worker waits in the queue if it comes before exec().
        loop.exec();
        // Joining after the loop ends keeps result and the captured locals alive until the worker
        // has finished with them.
        worker.join();
    } else {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = curl_easy_perform(handle);
            done = true;
        });
        // Without an event loop the caller sleeps 50 ms between ticks; done is atomic because the
        // worker sets it.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            tick();
        }
        worker.join();
    }
    // The last tick sees the finished state, so a progress display can show the end.
    tick();
    return result;
}

bool isPlainHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    QString h = host;
    // Brackets around an IPv6 literal are dropped before the check, so "[::1]" passes while "a@b"
    // and "a/b" fail.
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    for (QChar c : h) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                        || c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    // "[]" strips to nothing and is refused.
    return !h.isEmpty();
}

QString urlHost(const QString& host)
{
    // A host with a colon that is not yet in brackets is taken for an IPv6 literal: "::1" becomes
    // "[::1]". A bracketed host is left as it is.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

} // namespace zarn::net
