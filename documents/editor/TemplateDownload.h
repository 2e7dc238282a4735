#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include "dictionary/tables/FileList.h"
#include "framework/net/Download.h"
#include "platform/Status.h"

class QTemporaryDir;

namespace zarn {

class ThreadContext;

// Fetching the current templates from the practice's template service.
//
// The service's address is "zarn.ini" [Templates] ServiceURL. The program
// asks <service>/downloads/templates/downloadtemplates.html?name=<practice>,
// whose first line is the address of the list: UTF-8 JSON, an array of
// objects {id, group, description, origin, destination, size, replace,
// version, sha256}. The list and every template must come from the service's
// own host, over HTTPS unless the service is on this machine; a destination
// must be a plain relative path to a ".dot" or ".xfdt" file inside the
// templates folder. Whatever breaks these rules is never fetched.

// The configured service address; blank when none is set.
QString templateServiceAddress();
// The address that answers with the list's address.
QString templateListRequest(const QString& service, const QString& practiceName);

// Whether an address may be fetched for the service: same host, https (or
// http when the service itself is on loopback).
bool addressAllowed(const QString& address, const QString& service);

// The full path a destination is written to, or nullopt when the destination
// is refused (absolute, a drive, "..", a backslash, another extension, or a
// canonical result outside the folder).
std::optional<QString> templateTarget(const QString& templatesFolder, const QString& destination);

// The list's rows, checked field by field; an entry of the wrong shape, a
// repeated id or a list that is not an array is refused with the reason.
std::vector<FileList> parseTemplateList(const QByteArray& json, QString* why);

// "12 Kb": the size in bytes / 1024, rounded to a whole number.
QString templateSizeText(qint64 bytes);
// "<target>.replaced_on.yyyymmdd.hhmmss"
QString replacedName(const QString& target, const QDateTime& when);
// Tagged on opening: marked Replace, or not yet in the templates folder.
bool taggedOnOpening(const FileList& row, const QString& templatesFolder);

// The statuses a row shows.
namespace DownloadStatus {
inline const QString Downloading = QStringLiteral("Downloading...");
inline const QString Failed = QStringLiteral("Failed");
inline const QString Corrupt = QStringLiteral("Corrupt");
inline const QString InUse = QStringLiteral("File In Use");
inline const QString Completed = QStringLiteral("Completed");
} // namespace DownloadStatus

// One run of the download: the list fetched into a private temporary folder
// (which goes, with every file in it, when the run ends) and the templates
// put in place one by one.
class TemplateDownloader {
public:
    TemplateDownloader(QString service, QString templatesFolder);
    ~TemplateDownloader();
    TemplateDownloader(const TemplateDownloader&) = delete;
    TemplateDownloader& operator=(const TemplateDownloader&) = delete;

    // Asks the service for the list and loads it into the FileList table of
    // the private folder. Failed after the message the user sees.
    Level fetchList(const QString& practiceName);
    // The list's rows, in id order.
    const std::vector<FileList>& rows() const { return m_rows; }
    // The table's file (for tests: the list as stored).
    QString listFile() const;

    // Downloads one row into the templates folder and answers its status.
    // `stop` is set when the user chose to stop the whole download (a cancel
    // too). `progress` gets 0..100 while the file arrives. A file that runs
    // past its listed size is stopped there and answers Corrupt.
    QString download(const FileList& row, bool& stop, const std::function<void(int)>& progress = {});
    // Stops the file being downloaded (from the progress sink or the window
    // while it runs); nothing of it is kept.
    void cancel();

    // The clock of the dated names (tests set it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // How long a download may run slower than the slowest allowed (tests shorten it).
    void setStallSeconds(int seconds) { m_stallSeconds = seconds; }
    // How long the list may take in all (tests shorten it).
    void setListSeconds(int seconds) { m_listSeconds = seconds; }

private:
    QString install(const FileList& row, const QString& downloaded, const QString& target, bool& stop);

    QString m_service;
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::vector<FileList> m_rows;
    std::function<QDateTime()> m_now;
    int m_stallSeconds = kDownloadStallSeconds;
    int m_listSeconds = kDownloadStallSeconds;
    Download* m_current = nullptr; // the file being downloaded
};

} // namespace zarn
