/*
 * Runs the label and form windows that the thread manager starts by name, each reading its
 * arguments through FormCall. Labels go through chooseLabelTemplate, then SelectLabel editing the
 * shared lastGroup, then PrintLabels. PrintLabels drives a LabelRun batch by batch under a
 * LabelProgress dialog and, only when the run completes, opens a LabelPreview registered as a
 * managed thread. Forms show a wait window, merge through a prepared DocumentGeneratorClass and
 * open the written file through g_formOpener or the desktop. g_lastPreview follows the most recent
 * preview.
 */
#include "documents/labels/windows/LabelWindows.h"

#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/LabelTemplate.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "documents/labels/FormData.h"
#include "documents/labels/LabelMerge.h"
#include "documents/labels/LabelRun.h"
#include "documents/labels/windows/SelectLabel.h"
#include "documents/labels/windows/UpdateLabel.h"
#include "documents/labels/windows/UpdateLabelTemplate.h"
#include "framework/preview/ReportPrinter.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// QPointer turns null once the preview is destroyed, so lastLabelPreview returns null rather than
// a dangling pointer.
QPointer<ThreadPrintPreviewClass> g_lastPreview;
// Empty until setFormOpener is called; runGenerateForm then falls back to openWithDesktop.
FormOpener g_formOpener;

// The settings of the last "Select Label Type", kept for the next run.
LabelGroup& lastGroup()
{
    // One group for the process, made on first use; SelectLabel edits it in place, so the next run
    // starts from the last choices.
    static LabelGroup group;
    return group;
}

// The label preview, whose printer dialog starts on the printer chosen for the labels.
class LabelPreview final : public ThreadPrintPreviewClass {
public:
    explicit LabelPreview(QString printer) : m_printer(std::move(printer)) {}

protected:
    Level printOnPrinter() override
    {
        QPrinter printer(QPrinter::HighResolution);
        // The chosen printer is used only when it is named and still known to the system;
        // otherwise the dialog starts on Qt's default printer.
        if (!m_printer.isEmpty() && !QPrinterInfo::printerInfo(m_printer).isNull())
            printer.setPrinterName(m_printer);
        ReportPrinter::prepare(printer, *report());
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, report()->pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        // A cancelled print dialog prints nothing and reports Failed.
        if (dialog.exec() != QDialog::Accepted)
            return Level::Failed;
        if (const Status s = ReportPrinter::print(printer, *report()); !s) {
            showMessage(s.title, s.message, Icon::Exclamation);
            return Level::Failed;
        }
        return Level::Done;
    }

private:
    QString m_printer;
};

// "Generating Labels": a bar and Cancel; its timer prints a batch at a tick.
class LabelProgress final : public QDialog {
public:
    LabelProgress(LabelRun& run, QWidget* parent) : QDialog(parent), m_run(run)
    {
        setObjectName(QStringLiteral("LabelProgress"));
        setWindowTitle(QStringLiteral("Generating Labels"));
        auto* layout = new QVBoxLayout(this);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        m_bar->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        layout->addWidget(m_bar);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        row->addWidget(cancel);
        layout->addLayout(row);
        // Cancel stops the run and accepts, so closedFromOutside stays false; PrintLabels then
        // returns 1 but shows no preview, because a cancelled run is never complete.
        connect(cancel, &QPushButton::clicked, this, [this] {
            m_run.cancel();
            accept();
        });
        // Each tick merges one batch of up to kBatch labels and moves the bar; the dialog accepts
        // once step reports nothing more to do.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const bool more = m_run.step();
            m_bar->setValue(m_run.percent());
            if (!more) {
                m_timer.stop();
                accept();
            }
        });
        // With an interval of 0 the timer fires whenever the event loop is idle, so batches run
        // between repaints and Cancel clicks.
        m_timer.start(0);
    }

    // Closed from outside: the run ends without its labels.
    void reject() override
    {
        m_run.cancel();
        // Marks the close so that PrintLabels returns 0 rather than 1.
        m_closed = true;
        QDialog::reject();
    }
    bool closedFromOutside() const { return m_closed; }

private:
    LabelRun& m_run;
    QProgressBar* m_bar;
    QTimer m_timer;
    bool m_closed = false;
};

// Kept in a shared_ptr so that the context outlives the destroyed handler that removes its thread.
struct PreviewEntry {
    ThreadContext ctx;
};

void showLabelPreview(std::shared_ptr<const PageModel> pages, const QString& printer)
{
    ThreadManagerClass& tm = AppThreadManager();
    // Counts the previews so each one is registered under its own sub name: "Labels" "1", then
    // "2", and so on.
    static int runs = 0;
    const QString name = QStringLiteral("Labels");
    const QString sub = QString::number(++runs);
    auto entry = std::make_shared<PreviewEntry>();
    // If the thread cannot be added, no preview opens and the pages are dropped.
    if (tm.AddThread(entry->ctx, 0, name, sub) != Level::Done)
        return;
    auto* preview = new LabelPreview(printer);
    preview->InitThreaded(std::move(pages), tm, entry->ctx, name, sub);
    // When the window goes away, the thread added above is removed under the same name and sub.
    QObject::connect(preview, &QObject::destroyed, [&tm, entry, name, sub] { tm.RemoveThread(entry->ctx, name, sub); });
    g_lastPreview = preview;
    preview->Display(tm.mdiArea());
}

// The record of a key; false when there is none or it could not be read (told).
template <class T>
bool readRecord(ThreadContext& ctx, T& out, const KeyRef& key, int32_t code)
{
    std::vector<T> rows;
    // Reads the rows matching {code} on the given key; a read error is shown, and of several
    // matches only the first is kept.
    if (const Status s = ctx.file<T>().read(rows, key, {code}); !s) {
        showFileError(s);
        return false;
    }
    if (rows.empty())
        return false;
    out = std::move(rows.front());
    return true;
}

// The label template to print: the one named, or the user's choice when there are several.
bool chooseLabelTemplate(ThreadContext& ctx, int32_t code, QWidget* parent, LabelTemplate& chosen)
{
    // A positive code reads that template directly; if none is found, this returns false without a
    // message.
    if (code > 0)
        return readRecord(ctx, chosen, LabelTemplate::LabelKey, code);
    std::vector<LabelTemplate> all;
    if (const Status s = ctx.file<LabelTemplate>().read(all, LabelTemplate::LabelDescKey); !s) {
        showFileError(s);
        return false;
    }
    if (all.empty()) {
        showMessage(QStringLiteral("Generate Labels"), QStringLiteral("There are no label templates to print."),
                    Icon::Information);
        return false;
    }
    // With only one template there is nothing to choose, so it is taken without asking.
    if (all.size() == 1) {
        chosen = all.front();
        return true;
    }
    QStringList names;
    for (const LabelTemplate& t : all)
        names << t.TEMPLATEDESCRIPTION.trimmed();
    bool ok = false;
    const QString name = QInputDialog::getItem(parent, QStringLiteral("Generate Labels"),
                                               QStringLiteral("Label template:"), names, 0, false, &ok);
    // Refused when the user cancels. If two templates share a description, indexOf finds the
    // first, so that one is always chosen.
    if (!ok || names.indexOf(name) < 0)
        return false;
    chosen = all[std::size_t(names.indexOf(name))];
    return true;
}

StartResult runGenerateLabels(const QVariantList& args)
{
    const FormCall call(args, FormCall::First::CallerIfObject);
    const QString context = call.text(0).trimmed();
    if (context.isEmpty())
        return StartResult::Refused;
    // The tagged records, or the window's one record when none is tagged.
    std::vector<int32_t> ids;
    // Argument 2 holds the tagged ids, and ids of 0 or below are dropped: [5, 0, 7] gives 5 and 7.
    // Argument 1 is the window's record id.
    for (const QVariant& v : call.args().value(2).toList())
        if (v.toInt() > 0)
            ids.push_back(v.toInt());
    if (ids.empty() && call.number(1) > 0)
        ids.push_back(call.number(1));
    if (ids.empty())
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    LabelTemplate label;
    if (!chooseLabelTemplate(ctx, call.number(3), call.parent(), label))
        return StartResult::Refused;
    LabelGroup& group = lastGroup();
    SelectLabel select(ctx, QStringLiteral("Select Label Type"), group, 0, call.parent());
    // Only a Run result of 1 goes on to print; the shared group has already been edited in place.
    if (select.Run() != 1)
        return StartResult::Refused;
    // The template text is cut to 1000 characters here, below the 1024 that LabelRun keeps. The
    // procedure reports Opened whatever PrintLabels returns.
    PrintLabels(ctx, label.Template.left(1000), context, group, ids, call.parent());
    return StartResult::Opened;
}

StartResult runSelectLabel(const QVariantList& args)
{
    const FormCall call(args, FormCall::First::CallerIfObject);
    SelectLabel select(call.context(), call.text(0), lastGroup(), call.number(1), call.parent());
    // The answer tells the caller whether the selection was confirmed.
    return call.answer(select.Run() == 1);
}

StartResult runUpdateLabelTemplate(const QVariantList& args)
{
    const FormCall call(args, FormCall::First::CallerIfObject);
    const Request request = requestOf(call.number(0));
    if (request == Request::None)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    // An insert with a template's code after the request's: a copy of it.
    LabelTemplate record;
    // An insert takes its code from argument 2, the template to copy; other requests take it from
    // argument 1. An insert with no code, or with a code that is not found, starts from an empty
    // record.
    const int32_t code = request == Request::Insert ? call.number(2) : call.number(1);
    const bool found = code > 0 && readRecord(ctx, record, LabelTemplate::LabelKey, code);
    if (request != Request::Insert && !found)
        return StartResult::Refused;
    ctx.GlobalRequest = request;
    UpdateLabelTemplate form(ctx, record, call.parent());
    const bool completed = form.Run() == Response::Completed;
    // The answer carries the form's completion and the template id of the record as it stands
    // after the form.
    return call.answer(completed, {{"LabelTemplateId", form.record().LABELTEMPLATEID}});
}

StartResult runUpdateLabel(const QVariantList& args)
{
    const FormCall call(args, FormCall::First::CallerIfObject);
    const Request request = requestOf(call.number(0));
    if (request == Request::None)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    LabelDefinition record;
    // Edits and other requests need an existing definition at argument 1; an insert starts from a
    // default LabelDefinition.
    if (request != Request::Insert && !readRecord(ctx, record, LabelDefinition::CodeKey, call.number(1)))
        return StartResult::Refused;
    ctx.GlobalRequest = request;
    UpdateLabel form(ctx, record, call.parent());
    const bool completed = form.Run() == Response::Completed;
    return call.answer(completed, {{"LabelCode", form.record().CODE}});
}

bool openWithDesktop(const QString& file)
{
    return process::openWithDesktop(file);
}

StartResult runGenerateForm(const QVariantList& args)
{
    const FormCall call(args, FormCall::First::CallerIfObject);
    const QString stored = call.text(0).trimmed();
    const QString context = call.text(1).trimmed();
    const int32_t id = call.number(2);
    // The template, the context and a positive id are all required.
    if (stored.isEmpty() || context.isEmpty() || id <= 0)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    const QString path = AppUtility().ExpandPath(stored, QStringLiteral("TEMPLATES"), false);

    QDialog window(call.parent());
    window.setWindowTitle(QStringLiteral("Generating Form"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(
        new QLabel(QStringLiteral("Generating ") + QFileInfo(path).fileName() + QStringLiteral(" : Please Wait"),
                   &window));
    layout->addWidget(new QLabel(QStringLiteral("Context: ") + context, &window));
    window.show();
    // Lets the wait window paint before the blocking merge, while user input is held back so that
    // no click is acted on meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    DocumentGeneratorClass gen(ctx);
    gen.Prepare(AppUtility().TemplatesFolder(), false, true, 1);
    QString file;
    const Level written = GenerateForm(ctx, gen, path, context, id, file);
    // The generator is killed and the window closed whether or not the form was written; any
    // failure has already been shown by GenerateForm.
    gen.Kill();
    window.close();
    if (written != Level::Done)
        return StartResult::Refused;
    const FormOpener& open = g_formOpener ? g_formOpener : FormOpener(openWithDesktop);
    // An opener that fails only tells the user where the file is; the procedure still reports
    // Opened.
    if (!open(file))
        showMessage(QStringLiteral("Generate Form"),
                    QStringLiteral("The form data was saved as ") + file
                        + QStringLiteral(", but no program is set up to open it. Open it from your PDF reader."),
                    Icon::Information);
    return StartResult::Opened;
}

} // namespace

uint8_t PrintLabels(LabelRun& run, const QString& printerName, QWidget* parent)
{
    // Started before the total is checked, so the warning about narrowed labels comes before the
    // progress dialog; with no ids it returns 1 at once.
    run.start();
    if (run.total() == 0)
        return 1;
    LabelProgress progress(run, parent);
    // Blocks in the dialog's own event loop until the run ends, the user cancels or the window is
    // closed.
    progress.exec();
    if (progress.closedFromOutside())
        return 0;
    // The preview opens only when every label merged; after a failed merge the user has already
    // been told.
    if (run.complete() && run.printed() > 0)
        showLabelPreview(run.pages(), printerName);
    return 1;
}

uint8_t PrintLabels(ThreadContext& ctx, const QString& templateText, const QString& context, const LabelGroup& group,
                    const std::vector<int32_t>& ids, QWidget* parent)
{
    DocumentGeneratorClass gen(ctx);
    gen.Prepare(AppUtility().TemplatesFolder(), false, true, 1);
    // The merge captures gen and context by reference, which holds only because run lives and
    // finishes inside this function, before Kill.
    LabelRun run(templateText, group, ids, [&gen, &context](QString& text, int32_t id) {
        return mergeForRecord(gen, text, context, id, LetterGeneratorClass::Destination::Text);
    });
    const uint8_t result = PrintLabels(run, group.CUSTOMTITLE, parent);
    // The generator is killed after the run, whatever the result.
    gen.Kill();
    return result;
}

ThreadPrintPreviewClass* lastLabelPreview()
{
    return g_lastPreview.data();
}

void setFormOpener(FormOpener opener)
{
    g_formOpener = std::move(opener);
}

void registerLabelWindows(ThreadManagerClass& tm)
{
    // The names under which the thread manager starts each of these procedures.
    tm.registerProcedure(QStringLiteral("GenerateLabels"), runGenerateLabels);
    tm.registerProcedure(QStringLiteral("SelectLabel"), runSelectLabel);
    tm.registerProcedure(QStringLiteral("UpdateLabelTemplate"), runUpdateLabelTemplate);
    tm.registerProcedure(QStringLiteral("UpdateLabel"), runUpdateLabel);
    tm.registerProcedure(QStringLiteral("GenerateForm"), runGenerateForm);
}

} // namespace zarn
