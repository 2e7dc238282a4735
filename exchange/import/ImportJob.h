#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "exchange/import/BrevinDeskImport.h"
#include "platform/Prompt.h"

namespace zarn {

class ExceptionsLog;
class ThreadContext;

// The importer's work on a thread of its own: it keeps the lists between
// "Load the Data" and "Save the Data" and its own context on the data file.
// Move it to a QThread and call its slots through queued connections; it
// reports by signals (the status texts at most every 50 ms). Its context is
// made on that thread and goes with the object, which the thread's finished
// signal deletes.
class ImportJob final : public QObject {
    Q_OBJECT

public:
    enum class Work { Load, Save, Journal, Active };
    Q_ENUM(Work)

    // A save closes the data file when it ends, so that it can be moved.
    ImportJob(QString dataFile, ExceptionsLog& log);
    ~ImportJob() override;

public Q_SLOTS:
    void load(const zarn::ImportPaths& paths);
    void save(const zarn::ImportOptions& options);
    void createJournal();
    void setActiveMatters(int offset);
    // The work after this goes to `dataFile` (the file was moved there).
    void useDataFile(const QString& dataFile);

Q_SIGNALS:
    void stepChanged(const QString& desc);
    void recordChanged(const QString& text);
    void progressed(int records);
    // A copy of the lists after a load, for the preview.
    void loaded(std::shared_ptr<const zarn::ImportLists> lists);
    // `logged`: exceptions-log entries written by this work; a failed
    // `status` ended it early.
    void finished(zarn::ImportJob::Work work, bool ok, const QString& title, const QString& message, int logged);

private:
    BrevinDeskImport& importer();
    void done(Work work, const Status& s, int before);

    QString m_dataFile;
    ExceptionsLog& m_log;
    std::unique_ptr<ThreadContext> m_ctx;
    std::unique_ptr<BrevinDeskImport> m_import;
    QElapsedTimer m_shown;
    QString m_record;
    int m_records = 0;
};

// Gives the data file `from` that an import filled its own name `to`, never
// over another file and only when no connection has it open (its
// write-ahead log back in the file): the file then holds the whole import.
[[nodiscard]] Status moveImportInPlace(const QString& from, const QString& to);

// While installed, messages and file choices asked on any thread are shown
// on the GUI thread (the asking thread waits for the answer), through the
// prompt that was installed before. Put it back with restore().
class GuiThreadPrompt final : public Prompt {
public:
    // Installs itself around the current prompt; answers the installed one.
    static GuiThreadPrompt* install();
    // Puts the prompt it wraps back in place (deleting this one).
    void restore();

    int message(const PromptMessage& m) override;
    QString chooseFile(const FileChoice& c) override;

private:
    std::unique_ptr<Prompt> m_inner;
};

} // namespace zarn

Q_DECLARE_METATYPE(zarn::ImportPaths)
Q_DECLARE_METATYPE(zarn::ImportOptions)
Q_DECLARE_METATYPE(std::shared_ptr<const zarn::ImportLists>)
