#pragma once

#include <QHash>

#include "documents/editor/TemplateDownload.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/ThreadManagerClass.h"

class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zarn {

// "Download Templates": the service's list with the missing templates and
// those marked for replacement tagged; "Download Templates" fetches the
// tagged ones into the templates folder, each row showing its own status.
class DownloadTemplates final : public AppFormManager {
    Q_OBJECT
public:
    DownloadTemplates(ThreadContext& ctx, TemplateDownloader& downloader, QString templatesFolder,
                      QWidget* parent = nullptr);
    ~DownloadTemplates() override;
    Level Init() override;

    // Downloads every tagged row, in the order the rows were tagged.
    void downloadTagged();
    void tagAll(bool on);

    QTreeWidget* list() const { return m_list; }
    QPushButton* downloadButton() const { return m_download; }
    // Enabled while a download runs: stops it and the rows after it.
    QPushButton* cancelButton() const { return m_cancel; }
    // The row of a list id, and its status.
    QTreeWidgetItem* rowOf(int32_t fileId) const;
    QString statusOf(int32_t fileId) const { return m_status.value(fileId); }
    bool isTagged(int32_t fileId) const;

private:
    void showRow(QTreeWidgetItem* item, const FileList& row);
    void tagCurrent(bool on);
    // Keeps the rows of one status together, in list order within each.
    void groupByStatus();

    TemplateDownloader& m_downloader;
    QString m_folder;
    QHash<int32_t, QString> m_status; // each row keeps its own
    QHash<int32_t, qint64> m_tagged;  // when each tagged row was tagged
    qint64 m_tags = 0;
    QTreeWidget* m_list;
    QProgressBar* m_progress;
    QPushButton* m_download;
    QPushButton* m_cancel;
    QPushButton* m_close;
    QList<QPushButton*> m_idle; // the buttons a running download disables
    bool m_cancelled = false;
};

// Asks the configured service for its list and runs the window on it.
StartResult RunDownloadTemplates(ThreadContext& ctx, const QString& templatesFolder, QWidget* parent = nullptr);

} // namespace zarn
