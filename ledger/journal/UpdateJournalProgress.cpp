/*
 * Runs a journal repair or full update under a modal progress dialog that has no cancel button.
 * The rebuild reports each step through the callback, which updates the dialog at most once per 50
 * ms and processes pending events so it can paint during the blocking run.
 */
#include "ledger/journal/UpdateJournalProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include "platform/Prompt.h"

namespace zarn {

JournalRebuild runJournalRebuild(ThreadContext& ctx, JournalRun run, QWidget* parent)
{
    QProgressDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Update Journal"));
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setMinimumWidth(320);
    dialog.setLabelText(run == JournalRun::Repair ? QStringLiteral("Updating Journal #") : QStringLiteral("Updating"));
    dialog.show();
    QElapsedTimer shown;
    shown.start();
    // Painting every record would cost more than posting it: the window
    // follows about twenty times a second.
    const auto progress = [&](const JournalProgress& p) {
        // The final step always paints, so a run of 1000 records finishing in 20 ms still shows
        // 1000 of 1000.
        if (shown.elapsed() < 50 && p.done != p.total)
            return;
        shown.restart();
        dialog.setMaximum(p.total);
        dialog.setValue(p.done);
        dialog.setLabelText(p.prompt + QLatin1Char(' ') + p.text);
        // User input is excluded, so clicks and keys cannot reach the rest of the application in
        // the middle of a run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const JournalRebuild r = run == JournalRun::Repair ? RepairJournal(ctx, progress) : UpdateJournal(ctx, progress);
    dialog.close();
    if (!r.status)
        showMessage(r.status.title, r.status.message, Icon::Exclamation);
    return r;
}

} // namespace zarn
