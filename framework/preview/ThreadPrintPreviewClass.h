#pragma once

#include <functional>

#include <QString>

#include "framework/preview/PrintPreviewTargetClass.h"

namespace zarn {

class ThreadContext;
class ThreadManagerClass;

// What a report's preview asks of the thread manager. The manager fills it in
// for the report's own entry (its window name and sub id); a member left empty
// does nothing, so a preview works before any manager exists.
struct PreviewThreadLink {
    // The preview's window belongs to the entry, which can then bring it forward.
    std::function<void(QWidget* window, const QString& name, const QString& subId)> SetThreadWindow;
    // The entry is the active window.
    std::function<void(const QString& name, const QString& subId)> SetActiveThread;
    // Off releases the busy flag, and only when the report's entry holds it.
    std::function<void(bool on)> SetModal;
};

// The preview every report uses: a PrintPreviewTargetClass that takes part in
// the thread manager's list of open windows under its report's entry.
class ThreadPrintPreviewClass : public PrintPreviewTargetClass {
    Q_OBJECT

public:
    explicit ThreadPrintPreviewClass(QWidget* parent = nullptr);
    ~ThreadPrintPreviewClass() override;

    // name is the window name the report registered under ("Report",
    // "Window Report"), subId its sub id (the report's title, or blank).
    void InitThreaded(std::shared_ptr<const PageModel> report, PreviewThreadLink tm, const QString& name,
                      const QString& subId);
    // The same with the link to the report's entry in tm, the one the report
    // added under its context ctx. Both must outlive the preview.
    void InitThreaded(std::shared_ptr<const PageModel> report, ThreadManagerClass& tm, ThreadContext& ctx,
                      const QString& name, const QString& subId);
    void Kill() override;

    const QString& threadId() const { return THREADID; }
    const QString& subThreadId() const { return SUBTHREADID; }

protected:
    bool event(QEvent* event) override;

private:
    void windowOpened();
    void focusGained();

    QString THREADID;
    QString SUBTHREADID;
    PreviewThreadLink TM;
    bool m_opened = false;
};

} // namespace zarn
