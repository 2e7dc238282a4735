#pragma once

#include <memory>

#include <QDialog>

#include "diary/sync/SyncWorker.h"
#include "frame/settings/NavigationRules.h"

class QLabel;

namespace zarn {

class AppointmentSyncClass;

// The progress of a visible run: "Synchronising with Outlook" with its two
// status lines. It has no buttons; a run cannot be cancelled from it.
class SyncProgressWindow final : public QDialog {
    Q_OBJECT
public:
    explicit SyncProgressWindow(QWidget* parent = nullptr);
    void setStatus(int line, const QString& text);
    QString status(int line) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_status;
    QLabel* m_status2;
};

// The synchronisation of the open data file: its one worker and the
// progress window fed by it.
class Synchroniser final : public QObject {
    Q_OBJECT
public:
    explicit Synchroniser(PracticeSession session, QObject* parent = nullptr);
    ~Synchroniser() override;

    // Queues a run of the appointments; `forced` visits everything.
    void synchroniseAppointments(bool forced, bool hidden);
    // Queues a run of the matters' notes.
    void synchroniseMatters(bool forced, bool hidden);
    // Queues a run of one kind.
    void synchronise(SyncKind kind, bool forced, bool hidden);
    // The toolbox timer's run: one hidden run of each kind the options turn
    // on, unless a window holds the busy flag or a run is queued or running.
    // False when nothing was queued.
    bool synchroniseAutomatically(const OutlookSyncOptions& options);
    // Queues a run of the contacts or the tasks.
    void synchroniseContacts(bool forced, bool hidden);
    void synchroniseTasks(bool forced, bool hidden);
    SyncWorker& worker() { return m_worker; }
    SyncProgressWindow& window() { return *m_window; }
    const QString& dataFile() const { return m_dataFile; }

private:
    QString m_dataFile;
    int32_t m_userCode;
    std::unique_ptr<SyncProgressWindow> m_window;
    SyncWorker m_worker;
};

// The synchroniser of the open data file, made on first use (and again for
// another file).
Synchroniser& synchroniser();
// Fills the toolbox's Synchronise, Resynchronise and OutlookAutoSync (its
// timer's hidden run) with the synchronisation of each kind.
void installSynchronisationServices();

} // namespace zarn
