/*
 * Downloads one address to a file, or fetches it into memory, through libcurl on a worker thread.
 * A Receiver holds the transfer's shared state. curl's callbacks write the data through it, count
 * bytes and record the size the server announced. They stop the transfer on cancel, size limit,
 * refused redirect, overall time or low average speed, while the calling thread's tick reads the
 * atomic counters to feed a progress window or a sink. Download::run sets the Receiver up, waits
 * for the transfer, then maps curl's result and the Receiver's flags to one message and a Level;
 * FetchUrl shares the callbacks but relies on curl's own time limits.
 */
#include "framework/net/Download.h"

#include <algorithm>
#include <deque>
#include <memory>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include "framework/net/CurlTransfer.h"
#include "framework/net/TransferMonitor.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

const char* const kUserAgent = "Zarn Agent";
constexpr int kLongestName = 200;

// The last part of the address's path, made safe as a file name.
QString nameFromAddress(const QString& address)
{
    QString a = address.trimmed();
    const qsizetype cut = a.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        a.truncate(cut);
    // Either slash ends a folder; with neither, lastIndexOf gives -1 and the whole address is the
    // name.
    const qsizetype slash = std::max(a.lastIndexOf(QLatin1Char('/')), a.lastIndexOf(QLatin1Char('\\')));
    QString name = QUrl::fromPercentEncoding(a.mid(slash + 1).toUtf8());
    QString clean;
    // Control characters, DEL and both slashes are dropped so that the name stays inside the
    // target folder.
    for (QChar c : name)
        if (c.unicode() >= 0x20 && c != QLatin1Char('/') && c != QLatin1Char('\\') && c != QChar(0x7f))
            clean += c;
    // No hidden files and no "." or "..".
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // The name keeps at most kLongestName characters, and a name that cleans to nothing, such as
    // "...", becomes "download".
    clean = clean.trimmed().left(kLongestName);
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

// name in folder, or "name (2).ext" and so on when that is taken.
QString freeName(const QString& folder, const QString& name)
{
    // folder must end with a separator, as downloadFolder's does, since the parts are joined as
    // they are.
    if (!QFileInfo::exists(folder + name))
        return folder + name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Tries "report (2).pdf", "report (3).pdf" and so on until one is free. completeBaseName keeps
    // all but the last suffix, so "a.tar.gz" gives "a.tar (2).gz".
    for (int n = 2;; ++n) {
        const QString candidate = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString secondsText(int seconds)
{
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// Failures to reach or trust the server: run answers NotAvailable for these and Failed for the
// rest.
bool isConnectionFailure(CURLcode rc)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return true;
    default: return false;
    }
}

// Shared by curl's callbacks on the worker thread and the tick on the calling thread. The counters
// the tick reads are atomic, and the other flags are read only after the transfer has ended.
struct Receiver {
    QSaveFile* file = nullptr;
    QByteArray* buffer = nullptr; // FetchUrl reads into memory
    qint64 limit = 0;
    std::atomic<qint64> received{0};
    std::atomic<qint64> announced{0};  // the size the server gave; 0: none
    std::atomic<bool> answered{false}; // the server's reply has begun
    bool writeFailed = false;
    bool tooLong = false;
    const std::atomic<bool>* cancel = nullptr;
    CURL* handle = nullptr;
    const std::function<bool(const QString&)>* allowed = nullptr;
    QString refused; // the first address the check turned down

    // The download's own clock: what arrived over the last stall time, and
    // the whole time it may take (0: no bound).
    QElapsedTimer clock;
    qint64 stallMs = 0;
    qint64 slowestBytes = 0; // a second
    qint64 limitMs = 0;
    std::deque<std::pair<qint64, qint64>> samples; // (ms, bytes received)
    bool stalled = false;
    bool overTime = false;

    // Whether the download is to stop: by its average speed over the last
    // stall time, so bursts between long silences do not keep it alive.
    bool tooSlow()
    {
        // limitMs bounds the whole download from the clock's start. It is checked before the speed
        // test and sets overTime, so run can tell the two causes apart.
        const qint64 now = clock.elapsed();
        if (limitMs > 0 && now >= limitMs) {
            overTime = true;
            return true;
        }
        if (stallMs <= 0)
            return false;
        const qint64 got = received;
        // A tenth of a second apart at most: curl calls in far more often.
        if (samples.empty() || now - samples.back().first >= 100)
            samples.emplace_back(now, got);
        // Drops samples while the next one is already at or before the window's start, so the
        // front is the newest sample that is at least stallMs old.
        while (samples.size() > 1 && samples[1].first <= now - stallMs)
            samples.pop_front();
        // Until stallMs has passed since the first sample there is nothing to judge. The seeded
        // (0, 0) sample makes the first judgement come after exactly one stall time.
        if (samples.front().first > now - stallMs)
            return false; // not a whole stall time yet
        // Compares bytes per millisecond with slowestBytes per second, multiplied out to stay in
        // integers. Example with stallMs 10000 and slowestBytes 1024: at 12000 ms the front is
        // (2000, 5000) and 12000 bytes have come. Then 7000 × 1000 = 7,000,000 is below 1024 ×
        // 10000 = 10,240,000, so the download has stalled.
        if ((got - samples.front().second) * 1000 >= slowestBytes * (now - samples.front().first))
            return false;
        stalled = true;
        return true;
    }
};

// Before each request, the first and every redirect: the address it goes to
// must pass the caller's check.
int onRequest(void* user, char*, char*, int, int)
{
    auto* r = static_cast<Receiver*>(user);
    // With no check, or an empty function, every address is let through.
    if (!r->allowed || !*r->allowed)
        return CURL_PREREQFUNC_OK;
    const char* url = nullptr;
    curl_easy_getinfo(r->handle, CURLINFO_EFFECTIVE_URL, &url);
    const QString address = QString::fromUtf8(url ? url : "");
    if ((*r->allowed)(address))
        return CURL_PREREQFUNC_OK;
    // Aborting here ends the transfer with CURLE_ABORTED_BY_CALLBACK; the refused address is kept
    // for run's message.
    r->refused = address;
    return CURL_PREREQFUNC_ABORT;
}

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Receiver*>(user);
    // Returning fewer bytes than given makes curl stop with CURLE_WRITE_ERROR; tooLong and
    // writeFailed tell run which cause it was.
    const qint64 n = qint64(size * count);
    if (r->buffer) {
        // In memory the limit always applies, so a limit of 0 takes no bytes. For a file, a limit
        // of 0 means no bound.
        if (r->buffer->size() + n > r->limit) {
            r->tooLong = true;
            return 0;
        }
        r->buffer->append(data, n);
    } else if (r->limit > 0 && r->received + n > r->limit) {
        r->tooLong = true;
        return 0;
    } else if (r->file->write(data, n) != n) {
        r->writeFailed = true;
        return 0;
    }
    // received is counted only after the bytes were kept, so it never includes a refused chunk.
    r->received += n;
    return size_t(n);
}

size_t onHeader(char*, size_t size, size_t count, void* user)
{
    // Any header line means the server has answered; the tick then switches the window from
    // connecting to downloading.
    static_cast<Receiver*>(user)->answered = true;
    return size * count;
}

int onProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
{
    auto* r = static_cast<Receiver*>(user);
    // A negative total is stored as 0, which means no size was given.
    r->announced = qint64(std::max<curl_off_t>(total, 0));
    // A nonzero return aborts with CURLE_ABORTED_BY_CALLBACK. Cancel is checked first, so a
    // cancelled download is never reported as slow.
    if (r->cancel && *r->cancel)
        return 1;
    // FetchUrl never starts the clock, so its speed and time limits come from curl's own options
    // instead.
    return r->clock.isValid() && r->tooSlow() ? 1 : 0;
}

void setCommonOptions(CURL* h, const QByteArray& url, Receiver* r, char* errorBuffer)
{
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Only HTTP and HTTPS are allowed, for redirects too, and an address without a scheme is taken
    // as HTTP.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    // An error page is never taken for the resource.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // NOSIGNAL because the transfer runs off the caller's thread, on a worker.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The buffer is the caller's and must outlive the transfer; run and FetchUrl keep it on their
    // stack across performInBackground.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, r);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, r);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, r);
    // The handle is stored before the request hook is set, since onRequest reads the effective URL
    // through it.
    r->handle = h;
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, onRequest);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, r);
}

long responseCode(CURL* h)
{
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

} // namespace

int DownloadProgress::percent() const
{
    if (!sizeKnown())
        return 0;
    // Taking the larger of expected and received keeps the figure at or below 100 when more
    // arrives than announced. It rounds to the nearest percent: 333 of 1000 bytes gives (33300 +
    // 500) / 1000 = 33.
    const qint64 e = std::max(expected, received);
    return int((received * 100 + e / 2) / e);
}

QString DownloadProgress::bytesText() const
{
    // Adding 512 rounds to the nearest Kb, so 1536 bytes show as 2 Kb.
    if (!sizeKnown())
        return QStringLiteral("%1 Kb").arg((received + 512) / 1024);
    const qint64 e = std::max(expected, received);
    return QStringLiteral("%1/%2 Kb").arg((received + 512) / 1024).arg((e + 512) / 1024);
}

QString DownloadProgress::speedText() const
{
    // elapsed is in hundredths of a second, so this is bytes per hundredth, and a tenth of it is
    // thousands of bytes a second. Example: 250000 bytes in 500 hundredths give 500, shown as (500
    // + 5) / 10 = 50k/s. With no time yet it shows 0k/s.
    const qint64 perHundredth = elapsed > 0 ? received / elapsed : 0;
    return QStringLiteral("%1k/s").arg((perHundredth + 5) / 10);
}

QString DownloadProgress::percentText() const
{
    // Padded to three places, so 5 shows as "  5%".
    return sizeKnown() ? QStringLiteral("%1%").arg(percent(), 3) : QString();
}

QString downloadFolder()
{
    return paths::dataFolder() + QStringLiteral("Downloads/");
}

Download::Download(QString address, QString target) : m_address(std::move(address)), m_target(std::move(target)) {}

Level Download::run()
{
    // Each run starts from a clean result, so a second run never reports the first one's file or
    // flags.
    m_saved.clear();
    m_cancel = false;
    m_tooLarge = false;
    const QString address = m_address.trimmed();
    // An empty address ends with NotAvailable and no message.
    if (address.isEmpty())
        return Level::NotAvailable;

    QString target = m_target.trimmed();
    // Without a target, the file goes to the download folder, named after the address and never
    // over an existing file.
    if (target.isEmpty()) {
        const QString folder = downloadFolder();
        paths::ensureFolder(folder);
        target = freeName(folder, nameFromAddress(address));
    }

    net::CurlPtr curl = net::makeCurl();
    if (!curl) {
        showMessage(QString(), QStringLiteral("session : %1").arg(int(CURLE_FAILED_INIT)));
        return Level::NotAvailable;
    }
    CURL* h = curl.get();

    std::unique_ptr<TransferMonitor> window;
    // With a sink no window is made, and the sink gets only the percentage.
    if (!m_sink) {
        window = makeTransferMonitor(TransferKind::Download, address);
        if (window)
            window->setStatus(QStringLiteral("Connecting to"));
    }

    // Written beside the target and renamed over it only when complete.
    QSaveFile file(target);
    // A target that cannot be opened ends the run before any connection is made.
    if (QString why; !openUserFile(file, QIODevice::WriteOnly, &why)) {
        showMessage(QString(), isOpenDataFile(target) ? why : QStringLiteral("WriteFile failed"));
        return Level::Failed;
    }

    Receiver receiver;
    receiver.file = &file;
    receiver.limit = m_maxSize;
    receiver.cancel = &m_cancel;
    receiver.allowed = &m_allowed;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = address.toUtf8();
    const QByteArray caFile = QFile::encodeName(m_caFile);
    setCommonOptions(h, url, &receiver, errorBuffer);
    // An empty CA file leaves curl's own certificate store in use.
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // A server that stops sending, only trickles or sends in bursts between
    // silences ends the download, window or not.
    receiver.stallMs = qint64(std::max(1, m_stallSeconds)) * 1000;
    receiver.slowestBytes = kDownloadSlowestBytes;
    receiver.limitMs = qint64(std::max(0, m_timeLimitSeconds)) * 1000;
    // The seeded sample starts the first speed window at the clock's start.
    receiver.samples.emplace_back(0, 0);
    receiver.clock.start();

    QElapsedTimer clock;
    clock.start();
    // Set once the server has answered, so the window's status changes only once.
    bool downloading = false;
    const auto show = [&](const DownloadProgress& p) {
        if (m_sink) {
            m_sink(p.percent());
        } else if (window) {
            if (!downloading && receiver.answered) {
                downloading = true;
                window->setStatus(QStringLiteral("Downloading"));
            }
            // An unknown size passes -1 rather than 0.
            window->setProgress(p.sizeKnown() ? p.percent() : -1);
            window->setFigures(p.bytesText(), p.speedText(), p.percentText());
        }
    };
    const CURLcode rc = net::performInBackground(h, [&] {
        // The tick runs on this thread, so the window is asked here; the worker sees the request
        // through the atomic m_cancel at its next progress call.
        if (window && window->cancelRequested())
            m_cancel = true;
        // A size set by the caller wins over the one the server announced, and elapsed goes in as
        // hundredths of a second.
        show({.received = receiver.received,
              .expected = m_expected > 0 ? m_expected : receiver.announced.load(),
              .elapsed = clock.elapsed() / 10});
    });

    const long code = responseCode(h);
    // Success needs both curl's OK and a 2xx status; anything else discards the partial file.
    if (rc == CURLE_OK && code >= 200 && code < 300) {
        // Whole now: what arrived is its size.
        show({.received = receiver.received, .expected = receiver.received, .elapsed = clock.elapsed() / 10});
        // commit renames the written file over the target, and until then the target is untouched.
        if (!file.commit()) {
            showMessage(QString(), QStringLiteral("WriteFile failed"));
            return Level::Failed;
        }
        m_saved = target;
        return Level::Done;
    }
    file.cancelWriting();
    // The checks run from the most specific cause down. A user's cancel ends silently, then come
    // the time limit, a refused redirect, an oversize body, a write failure, a connection failure
    // and last a general reason.
    if (rc == CURLE_ABORTED_BY_CALLBACK && m_cancel)
        return Level::Failed;
    if (rc == CURLE_ABORTED_BY_CALLBACK && receiver.overTime) {
        showMessage(QString(), QStringLiteral("Download failed : it did not arrive whole within %1")
                                   .arg(secondsText(m_timeLimitSeconds)));
        return Level::Failed;
    }
    if (!receiver.refused.isEmpty()) {
        showMessage(QString(), QStringLiteral("Download failed : the server sent the download on to ")
                                   + receiver.refused + QStringLiteral(", which is not an allowed address"));
        return Level::Failed;
    }
    if (rc == CURLE_WRITE_ERROR && receiver.tooLong) {
        m_tooLarge = true;
        showMessage(QString(),
                    QStringLiteral("Download failed : the server sent more than the %1 bytes expected").arg(m_maxSize));
        return Level::Failed;
    }
    if (rc == CURLE_WRITE_ERROR && receiver.writeFailed) {
        showMessage(QString(), QStringLiteral("WriteFile failed"));
        return Level::Failed;
    }
    // Only these answer NotAvailable; every other failure is Failed.
    if (isConnectionFailure(rc)) {
        showMessage(QString(), QStringLiteral("Unable to connect to file : %1").arg(int(rc)));
        return Level::NotAvailable;
    }
    QString reason;
    // The stall message gives the threshold in Kb and the stall time actually used, at least one
    // second.
    if (rc == CURLE_ABORTED_BY_CALLBACK && receiver.stalled)
        reason = QStringLiteral("less than %1 Kb a second arrived from the server for %2")
                     .arg(kDownloadSlowestBytes / 1024)
                     .arg(secondsText(std::max(1, m_stallSeconds)));
    else if (rc == CURLE_OK || rc == CURLE_HTTP_RETURNED_ERROR)
        reason = QStringLiteral("HTTP status %1").arg(code);
    else
        reason = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
    showMessage(QString(), QStringLiteral("Download failed : ") + reason);
    return Level::Failed;
}

Level DownloadFile(const QString& address, const QString& target, qint64 expectedSize,
                   std::function<void(int percent)> progressSink)
{
    // Only the expected size and the sink are set; everything else keeps Download's defaults.
    Download d(address, target);
    d.setExpectedSize(expectedSize);
    d.setProgressSink(std::move(progressSink));
    return d.run();
}

Level FetchUrl(const QString& address, QString& text, qint64 maxBytes,
               const std::function<bool(const QString&)>& allowed)
{
    const QString a = address.trimmed();
    // An empty address answers Done and leaves text as it was.
    if (a.isEmpty())
        return Level::Done;
    net::CurlPtr curl = net::makeCurl();
    if (!curl)
        return Level::Failed;
    CURL* h = curl.get();

    QByteArray bytes;
    Receiver receiver;
    receiver.buffer = &bytes;
    receiver.limit = maxBytes;
    // Only the address of allowed is stored, so the function must outlive the transfer; the
    // caller's argument does.
    receiver.allowed = &allowed;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = a.toUtf8();
    setCommonOptions(h, url, &receiver, errorBuffer);
    // Connecting may take one second at most.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 1000L);
    // Nobody can cancel a fetch, so a server that stops sending ends it, and
    // so does one that trickles it out.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    // kDownloadStallSeconds bounds the whole fetch, not just one silence.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(kDownloadStallSeconds));

    // There is no progress to show, so the tick does nothing; the call still keeps this thread's
    // events flowing.
    const CURLcode rc = net::performInBackground(h, [] {});
    const long code = responseCode(h);
    // Failures are silent here: the caller sees only Failed.
    if (rc != CURLE_OK || code < 200 || code >= 300)
        return Level::Failed;
    // text is written only on success, with the body decoded as UTF-8.
    text = QString::fromUtf8(bytes);
    return Level::Done;
}

} // namespace zarn
