#pragma once

#include <memory>
#include <vector>

#include "exchange/import/ExceptionsLog.h"
#include "exchange/import/ImportJob.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QThread;

namespace zarn {

class PreviewTab;

// "Import Brevin Desk": the ten export files, the options, the buttons that
// load, save, rebuild the journal and set the active matters, and a tab per
// list to look the loaded rows over. It works on the new data file it is
// given; the work runs on a thread of its own and the window refuses to close
// while it runs. Closing writes the ten paths to "Importer.ini".
class ImportFromBDWindow final : public AppWindowManager {
    Q_OBJECT

public:
    // Works on `dataFile`; with a `finalName`, the first save that finishes
    // every step gives the file that name.
    explicit ImportFromBDWindow(const QString& dataFile, const QString& finalName = {}, QWidget* parent = nullptr);
    ~ImportFromBDWindow() override;

    Level Init() override;
    void Kill() override;

    bool isRunning() const { return m_running; }
    const QString& logPath() const { return m_log.path(); }
    // The controls, for those who drive the window.
    QLineEdit* pathEntry(int row) const { return m_paths[static_cast<size_t>(row)]; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* journalButton() const { return m_journal; }
    QPushButton* activeButton() const { return m_active; }
    QPushButton* closeButton() const { return m_close; }
    QCheckBox* dontImportOutOfBalance() const { return m_dontImport; }
    QCheckBox* contactsOnly() const { return m_contactsOnly; }
    QCheckBox* includesGST() const { return m_incGST; }
    QCheckBox* createForBalanceDifferences() const { return m_createDiffs; }
    QSpinBox* offsetDays() const { return m_offset; }
    QTabWidget* tabs() const { return m_tabs; }
    int previewRows(int tab) const;

Q_SIGNALS:
    void workDone();
    void loadRequested(const zarn::ImportPaths& paths);
    void saveRequested(const zarn::ImportOptions& options);
    void journalRequested();
    void activeRequested(int offset);
    void dataFileMoved(const QString& dataFile);

protected:
    bool TakeCloseEvent() override;

private:
    ImportPaths paths() const;
    ImportOptions options() const;
    void start(ImportJob::Work work);
    void finished(ImportJob::Work work, bool ok, const QString& title, const QString& message, int logged);
    void enableButtons();
    void choose(int row);

    QString m_dataFile;
    QString m_finalName;
    ExceptionsLog m_log;
    std::vector<QLineEdit*> m_paths;
    QPushButton *m_close, *m_load, *m_save, *m_journal, *m_active;
    QCheckBox *m_dontImport, *m_contactsOnly, *m_incGST, *m_createDiffs;
    QSpinBox* m_offset;
    QLabel *m_desc, *m_ptext;
    QProgressBar* m_records;
    QTabWidget* m_tabs;
    std::vector<PreviewTab*> m_previews;
    std::shared_ptr<const ImportLists> m_lists;
    QThread* m_thread = nullptr;
    ImportJob* m_job = nullptr;
    GuiThreadPrompt* m_prompt = nullptr;
    bool m_running = false;
    bool m_saved = false;
};

// The importer's run: the name of a new data file, asked as "Create Data
// File" asks it (cancelled: the run ends with no window), then the window
// until it closes. The data file is made and filled under a hidden name
// beside that one and takes its name only when a save has finished every
// step: a run that stops, fails or is killed before leaves no data file
// (the hidden one of a killed run goes at the next run in that folder).
// False when no window opened.
bool ImportFromBD();

} // namespace zarn
