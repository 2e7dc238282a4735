#pragma once

#include <atomic>
#include <functional>

#include <QString>

#include "platform/Status.h"

namespace zarn {

// Figures of a running download as the "Retrieving File" window shows them.
// The expected size grows with what has arrived, so the bar never passes 100,
// and nothing is divided by zero. With no size known nothing says how much is
// left: the bytes that arrived, and no share of a whole.
struct DownloadProgress {
    qint64 received = 0;
    qint64 expected = 0; // as given by the caller or announced by the server; 0 when not known
    qint64 elapsed = 0;  // hundredths of a second since the start

    bool sizeKnown() const { return expected > 0; }
    int percent() const;         // 0..100; 0 with no size known
    QString bytesText() const;   // "12/40 Kb"; "12 Kb" with no size known
    QString speedText() const;   // "35k/s"
    QString percentText() const; // " 30%"; blank with no size known
};

// Where a download goes when the caller names no target: the data folder's
// "Downloads/".
QString downloadFolder();

// A download that receives less than kDownloadSlowestBytes a second on
// average over kDownloadStallSeconds gives up: nothing at all arriving, a
// trickle and bursts between silences alike.
constexpr int kDownloadStallSeconds = 60;
constexpr long kDownloadSlowestBytes = 1024;

// One HTTP or HTTPS download with the user agent "Zarn Agent". The resource is
// written to a temporary file beside the target and put in place only when it
// arrived whole with a success status; after a failure or a cancel no partial
// file is left and an existing target is untouched. A blank target takes the
// last part of the address, cleaned, in downloadFolder(), and never replaces a
// file already there (" (2)" and so on is added to the name).
class Download {
public:
    Download(QString address, QString target);

    // The expected size drives the bar until the resource outgrows it;
    // without one, the size the server announces does.
    void setExpectedSize(qint64 bytes) { m_expected = bytes; }
    // A bar of the caller's window to drive (0..100) in place of the
    // "Retrieving File" window.
    void setProgressSink(std::function<void(int percent)> sink) { m_sink = std::move(sink); }
    // Certificates to trust in place of the system's (a private CA).
    void setCaFile(const QString& path) { m_caFile = path; }
    // A download slower than kDownloadSlowestBytes a second over this long
    // ends as failed.
    void setStallSeconds(int seconds) { m_stallSeconds = seconds; }
    // A download not whole this many seconds after it began ends as failed
    // (0: no bound).
    void setTimeLimitSeconds(int seconds) { m_timeLimitSeconds = seconds; }
    // A resource that runs past this many bytes ends as failed the moment it
    // does (0: no limit), so a server cannot fill the disk.
    void setMaxSize(qint64 bytes) { m_maxSize = bytes; }
    // Every address the download is sent to (redirects included) must pass
    // this check before it is asked for; the first that does not fails it.
    void setAddressCheck(std::function<bool(const QString& address)> allowed) { m_allowed = std::move(allowed); }

    // Done: saved; Failed: writing failed, the server answered an error, the
    // transfer broke off, stalled, ran past the size or time limit, or was
    // cancelled;
    // NotAvailable: blank address or no connection. Failures other than a
    // cancel are reported in a message.
    Level run();
    // Stops a running download; safe from any thread and from the sink.
    void cancel() { m_cancel = true; }
    // After a Failed run: it was cancelled, or ran past the size limit.
    bool cancelled() const { return m_cancel; }
    bool tooLarge() const { return m_tooLarge; }

    // The file written (after Done).
    const QString& savedPath() const { return m_saved; }

private:
    QString m_address;
    QString m_target;
    qint64 m_expected = 0;
    std::function<void(int)> m_sink;
    QString m_caFile;
    int m_stallSeconds = kDownloadStallSeconds;
    int m_timeLimitSeconds = 0;
    qint64 m_maxSize = 0;
    bool m_tooLarge = false;
    std::function<bool(const QString&)> m_allowed;
    QString m_saved;
    std::atomic<bool> m_cancel{false};
};

// A download with the "Retrieving File" window, or driving the caller's bar
// when progressSink is given.
Level DownloadFile(const QString& address, const QString& target, qint64 expectedSize = 0,
                   std::function<void(int percent)> progressSink = {});

// Most bytes FetchUrl takes.
constexpr qint64 kFetchLimit = 10000;

// Reads a short resource into text. A blank address answers Done and leaves
// text unchanged. The whole resource is read; an error status, a broken
// transfer, a resource longer than maxBytes or one not whole within
// kDownloadStallSeconds answers Failed and leaves text unchanged, so a cut
// list is never taken for the whole one.
// allowed, when given, checks every address asked for, as setAddressCheck does.
Level FetchUrl(const QString& address, QString& text, qint64 maxBytes = kFetchLimit,
               const std::function<bool(const QString& address)>& allowed = {});

} // namespace zarn
