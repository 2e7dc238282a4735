// libzarnofficesteps.so: the merge steps of the Word and Writer controls as
// a component the office loads into its own process (Office::modelSteps), so
// that a run of steps is one call over the bridge. It links only the UNO
// runtime the office already has.
//
// Its one job takes named values. With Job "CopyRows" it runs copyRowsAbove
// on Model, Table, At and Copies, and answers whether the rows were made, the
// table's name and the pattern's texts. With Job "Find" it runs findAndSelect
// on Model and the find settings Text, Wrap, Forward, BeginAtTop, MatchCase,
// WholeWord and Wildcards, and answers whether it found the text. With Job
// "TakeRow" it runs takeRow on Model and the token's find settings, and
// answers whether the cursor was in a table, the row's texts, the cut row,
// the table, its name, the row and whether it was kept. With Job
// "PlaceCursor" it runs cursorBelowRows on Model, Table and Last. With Job
// "WriteCells" it puts each of Texts in the cell of Table that Names names at
// the same place, and answers true. With Job
// "AllText" it answers allTextOf Model and its Sections. With Job "Steps"
// (or none) it runs runModelSteps on Model (the document), Steps (as
// Document::applyTokens takes them), First, End (a text range or nothing),
// Wrap, Forward, BeginAtTop, MatchCase, WholeWord, Wildcards and ModelAlone,
// and answers the found flags as text, the next step, the end range (or
// nothing) and whether anything was removed.
//
// A job runs on the office's main thread, which holds the office's own lock
// throughout: run on the bridge's thread, every document call inside a job
// took that lock and gave it back, and the main thread took it in between,
// each time a hand-over between two threads.

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/conditn.hxx>

#include "office-control/word/ModelSteps.h"

namespace zarn::office {
namespace {

using namespace uno;
namespace beans = css::beans;

constexpr char kImplementation[] = "zarn.office.ModelSteps";

// The job's argument named `name`, where it has one of that type.
template <typename T>
void argument(const Sequence<beans::NamedValue>& arguments, const char* name, T& value)
{
    for (const beans::NamedValue& a : arguments) {
        if (a.Name.equalsAscii(name)) {
            a.Value >>= value;
            return;
        }
    }
}

// The job's answer to a "CopyRows" job: whether the rows were made, the
// table's name and the pattern's cell texts.
Any copyRows(const Sequence<beans::NamedValue>& arguments)
{
    Reference<css::lang::XComponent> model;
    Reference<text::XTextTable> table;
    sal_Int32 at = 0, copies = 0;
    argument(arguments, "Model", model);
    argument(arguments, "Table", table);
    argument(arguments, "At", at);
    argument(arguments, "Copies", copies);
    if (!model.is() || !table.is())
        throw css::lang::IllegalArgumentException(OUString("No document or no table"), {}, 0);
    const std::optional<CopiedRows> copied = copyRowsAbove(model, table, at, copies);
    Sequence<OUString> texts;
    if (copied)
        texts = Sequence<OUString>(copied->texts.data(), sal_Int32(copied->texts.size()));
    return Any(seq({Any(copied.has_value()), Any(copied ? copied->table : OUString()), Any(texts)}));
}

// The text document a job's "Model" names.
Reference<text::XTextDocument> documentOf(const Sequence<beans::NamedValue>& arguments)
{
    Reference<css::uno::XInterface> model;
    argument(arguments, "Model", model);
    const Reference<text::XTextDocument> document(model, UNO_QUERY);
    if (!document.is())
        throw css::lang::IllegalArgumentException(OUString("No text document"), {}, 0);
    return document;
}

// The find settings of a job's token.
FindOptions findArguments(const Sequence<beans::NamedValue>& arguments)
{
    FindOptions find;
    argument(arguments, "Text", find.text);
    argument(arguments, "Wrap", find.wrap);
    argument(arguments, "Forward", find.forward);
    argument(arguments, "BeginAtTop", find.beginAtTop);
    argument(arguments, "MatchCase", find.matchCase);
    argument(arguments, "WholeWord", find.wholeWord);
    argument(arguments, "Wildcards", find.wildcards);
    return find;
}

Any findJob(const Sequence<beans::NamedValue>& arguments)
{
    const Reference<text::XTextDocument> document = documentOf(arguments);
    return Any(findAndSelect(as<css::frame::XModel>(document), document->getText(), findArguments(arguments)));
}

Any placeCursorJob(const Sequence<beans::NamedValue>& arguments)
{
    const Reference<text::XTextDocument> document = documentOf(arguments);
    Reference<text::XTextTable> table;
    sal_Int32 last = 0;
    argument(arguments, "Table", table);
    argument(arguments, "Last", last);
    if (!table.is())
        throw css::lang::IllegalArgumentException(OUString("No table"), {}, 0);
    cursorBelowRows(as<css::frame::XModel>(document), document->getText(), table, last);
    return Any(true);
}

Any allTextJob(const Sequence<beans::NamedValue>& arguments)
{
    const Reference<text::XTextDocument> document = documentOf(arguments);
    Sequence<OUString> sections;
    argument(arguments, "Sections", sections);
    return Any(allTextOf(document, document->getText(), std::vector<OUString>(sections.begin(), sections.end())));
}

Any takeRowJob(const Sequence<beans::NamedValue>& arguments)
{
    const Reference<text::XTextDocument> document = documentOf(arguments);
    const std::optional<TakenRow> taken =
        takeRow(as<css::frame::XModel>(document), document->getText(), findArguments(arguments));
    if (!taken)
        return Any(seq({Any(false)}));
    const Sequence<OUString> texts(taken->texts.data(), sal_Int32(taken->texts.size()));
    return Any(seq({Any(true), Any(texts), Any(taken->clip), Any(taken->table), Any(taken->tableName),
                    Any(sal_Int32(taken->row)), Any(taken->patternKept)}));
}

Any writeCellsJob(const Sequence<beans::NamedValue>& arguments)
{
    const Reference<text::XTextDocument> document = documentOf(arguments);
    Reference<text::XTextTable> table;
    Sequence<OUString> names, texts;
    argument(arguments, "Table", table);
    argument(arguments, "Names", names);
    argument(arguments, "Texts", texts);
    if (!table.is() || names.getLength() != texts.getLength())
        throw css::lang::IllegalArgumentException(OUString("No table, or not a text for every cell"), {}, 0);
    ModelLock lock(as<css::frame::XModel>(document), as<css::lang::XComponent>(document));
    lock.hold();
    // A cell at a time: a range of cells keeps a cursor on each of them,
    // which the office moves along at every text written meanwhile.
    for (sal_Int32 i = 0; i < names.getLength(); ++i)
        as<text::XText>(table->getCellByName(names[i]))->setString(texts[i]);
    return Any(true);
}

// A job's work, run by the main thread at its next turn; whoever waits for
// it is told when it is done or that it will not run.
class MainThreadRun : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit MainThreadRun(std::function<Any()> work) : m_work(std::move(work)) {}

    void SAL_CALL notify(const Any&) override
    {
        {
            std::lock_guard<std::mutex> guard(m_state);
            if (m_givenUp)
                return;
            m_started = true;
        }
        try {
            m_result = m_work();
        } catch (...) {
            m_error = std::current_exception();
        }
        m_done.set();
    }

    // The work's answer, once the main thread ran it; nothing (and the work
    // never to run) when it did not start within `limit`.
    std::optional<Any> wait(const TimeValue& limit)
    {
        if (m_done.wait(&limit) != osl::Condition::result_ok) {
            std::lock_guard<std::mutex> guard(m_state);
            if (!m_started) {
                m_givenUp = true;
                return std::nullopt;
            }
        }
        m_done.wait();
        if (m_error)
            std::rethrow_exception(m_error);
        return m_result;
    }

private:
    std::function<Any()> m_work;
    std::mutex m_state;
    bool m_started = false;
    bool m_givenUp = false;
    osl::Condition m_done;
    Any m_result;
    std::exception_ptr m_error;
};

class StepsJob : public cppu::WeakImplHelper1<css::task::XJob> {
public:
    explicit StepsJob(const Reference<css::uno::XComponentContext>& context) : m_context(context) {}

    Any SAL_CALL execute(const Sequence<beans::NamedValue>& arguments) override
    {
        if (const Reference<css::awt::XRequestCallback> mainThread = mainThreadQueue(); mainThread.is()) {
            MainThreadRun* run = new MainThreadRun([arguments] { return runJob(arguments); });
            const Reference<css::awt::XCallback> keep(run);
            mainThread->addCallback(keep, Any());
            // A main thread busy for longer than any merge step is taken to
            // be stuck: the job then runs here.
            if (const std::optional<Any> answer = run->wait(TimeValue{60, 0}))
                return *answer;
        }
        return runJob(arguments);
    }

private:
    // The office's queue of work for its main thread; none in an office
    // without its toolkit, which runs the job on the caller's thread.
    Reference<css::awt::XRequestCallback> mainThreadQueue()
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (!m_queueTried && m_context.is()) {
            m_queueTried = true;
            try {
                m_queue = css::awt::AsyncCallback::create(m_context);
            } catch (const css::uno::Exception&) {
                m_queue.clear();
            }
        }
        return m_queue;
    }

    static Any runJob(const Sequence<beans::NamedValue>& arguments)
    {
        try {
            OUString job;
            argument(arguments, "Job", job);
            if (job == "CopyRows")
                return copyRows(arguments);
            if (job == "TakeRow")
                return takeRowJob(arguments);
            if (job == "Find")
                return findJob(arguments);
            if (job == "PlaceCursor")
                return placeCursorJob(arguments);
            if (job == "AllText")
                return allTextJob(arguments);
            if (job == "WriteCells")
                return writeCellsJob(arguments);
            return runSteps(arguments);
        } catch (const css::uno::RuntimeException&) {
            throw;
        } catch (const css::uno::Exception& e) {
            throw css::uno::RuntimeException(e.Message);
        } catch (const Failure& f) {
            throw css::uno::RuntimeException(OStringToOUString(OString(f.description.c_str()), RTL_TEXTENCODING_UTF8));
        } catch (...) {
            // Nothing but a UNO error may leave the office's own process.
            throw css::uno::RuntimeException(OUString("The merge steps failed"));
        }
    }

    static Any runSteps(const Sequence<beans::NamedValue>& arguments)
    {
        const Reference<text::XTextDocument> document = documentOf(arguments);
        OUString encoded;
        sal_Int32 first = 0;
        Reference<text::XTextRange> end;
        const FindOptions find = findArguments(arguments);
        bool modelAlone = false;
        argument(arguments, "Steps", encoded);
        argument(arguments, "First", first);
        argument(arguments, "End", end);
        argument(arguments, "ModelAlone", modelAlone);
        if (first < 0)
            throw css::lang::IllegalArgumentException(OUString("No first step"), {}, 0);
        {
            std::vector<TokenStep> steps;
            for (std::vector<TokenStep>& record : parseTokenSteps(encoded))
                steps.insert(steps.end(), record.begin(), record.end());
            const ModelSearch search(document, document->getText());
            const auto viewFrom = [&document](bool forward) {
                const Reference<css::frame::XController> controller =
                    as<css::frame::XModel>(document)->getCurrentController();
                const Reference<text::XTextViewCursor> cursor =
                    as<text::XTextViewCursorSupplier>(controller)->getViewCursor();
                return forward ? cursor->getStart() : cursor->getEnd();
            };
            const StepRun run = runModelSteps(search, steps, size_t(first), end, find, modelAlone, viewFrom);
            const Sequence<Any> answer =
                seq({Any(OUString::createFromAscii(run.found.c_str())), Any(sal_Int32(run.next)),
                     run.end.is() ? Any(run.end) : Any(), Any(run.removed)});
            return Any(answer);
        }
    }

    Reference<css::uno::XComponentContext> m_context;
    std::mutex m_queueLock;
    bool m_queueTried = false;
    Reference<css::awt::XRequestCallback> m_queue;
};

Reference<css::uno::XInterface> SAL_CALL createJob(const Reference<css::uno::XComponentContext>& context)
{
    return static_cast<cppu::OWeakObject*>(new StepsJob(context));
}

} // namespace
} // namespace zarn::office

extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* implementation, void*, void*)
{
    using namespace zarn::office;
    if (!implementation || rtl_str_compare(implementation, kImplementation) != 0)
        return nullptr;
    Sequence<OUString> services(1);
    services.getArray()[0] = OUString::createFromAscii(kImplementation);
    const Reference<css::lang::XSingleComponentFactory> factory =
        cppu::createSingleComponentFactory(createJob, OUString::createFromAscii(kImplementation), services);
    factory->acquire();
    return factory.get();
}
