/*
 * Wraps one text document loaded into the office and gives the host's editing members: saving and
 * printing, search and replace, cut and paste of text and table rows, token merges and cursor
 * moves. Document::load makes the model, and each public member that needs the model first checks
 * through requireOpen that it is still open. Much state lives between calls: cached interfaces,
 * m_rowSelected for a row chosen by SelectRow, m_clip for what Cut took, and m_pendingCursor and
 * m_pendingRows for cursor moves and row texts put off until a member needs them. Where stepsJob
 * gives a job, several steps run in one call inside the office; otherwise the same work goes call
 * by call. Saves run on a thread of their own, bounded in time, after which the office is ended.
 */
#include "office-control/word/Document.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTableCursor.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/text/XWordCursor.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>
#include <rtl/character.hxx>
#include <rtl/ustrbuf.hxx>
using ::rtl::OUStringBuffer;

namespace zarn::office {

using namespace uno;
namespace beans = css::beans;
namespace container = css::container;
namespace frame = css::frame;
namespace util = css::util;

namespace {

// Word's units of the cursor members.
constexpr int kCharacter = 1, kWord = 2, kParagraph = 4, kLine = 5, kRow = 10, kCell = 12;

// The filter a file is saved with, from its extension.
OUString filterFor(const std::string& path)
{
    std::string ext;
    // The dot counts only when no '/' follows it: for "/tmp/v1.2/report" the dot lies in a folder
    // name, ext stays empty and the file is saved as writer8.
    if (const size_t dot = path.rfind('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos)
        ext = path.substr(dot + 1);
    // Lowered first, so "Report.DOCX" matches "docx".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    struct {
        const char* ext;
        const char* filter;
    } const filters[] = {
        {"docx", "MS Word 2007 XML"}, {"dotx", "MS Word 2007 XML Template"},
        {"doc", "MS Word 97"},        {"dot", "MS Word 97 Vorlage"},
        {"ott", "writer8_template"},  {"rtf", "Rich Text Format"},
        {"txt", "Text (encoded)"},    {"fodt", "OpenDocument Text Flat XML"},
        {"odt", "writer8"},           {"html", "HTML (StarWriter)"},
        {"htm", "HTML (StarWriter)"},
    };
    // Compared whole and exactly, so "docm" or "docx.bak" match no entry.
    for (const auto& f : filters)
        if (ext == f.ext)
            return OUString::createFromAscii(f.filter);
    // A missing or unknown extension, such as "notes.md", gets the office's own text format.
    return OUString("writer8");
}

// A file as it is now: its path, its node and when and how it was last
// written; empty when it cannot be read.
std::string fileIdentity(const std::string& path)
{
    // Zeroed, and an empty path or a failed stat gives an empty string, which callers take as "no
    // known state".
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    // Device, node, size and the modification and status-change times to the nanosecond: a file
    // replaced by another gets a new node, and a write changes its times, so an equal string means
    // the same file left as it was.
    return path + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size)
           + ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':'
           + std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
}

// A write of path the office refused, in plain words from what the file
// system says of the file now. The office's own account names its source
// files and error codes: it goes to the log only.
Failure saveFailure(const std::string& path, const css::uno::Exception& e)
{
    // The absolute path goes to the log and is the base of the file system checks below.
    const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    qWarning().noquote() << QStringLiteral("LibreOffice Writer could not write %1: %2")
                                .arg(file, QString::fromStdString(toUtf8(e.Message)));
    // encodeName gives the bytes the file system calls take for the file and its folder.
    const QByteArray name = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    // Less room than this left on the disk is taken for a full disk.
    constexpr unsigned long long kRoom = 1024 * 1024;
    struct stat st {};
    struct statvfs volume {};
    // The checks go in order and the first that holds gives the reason; when none does, the
    // general reason stays.
    std::string reason = "LibreOffice Writer could not write the file:";
    // A folder that is missing, or is a file, comes first: every later check assumes it is there.
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        reason = "The folder is not there:";
    else if (::statvfs(folder.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        reason = "The disk is read-only:";
    else if (::statvfs(folder.constData(), &volume) == 0
             && (unsigned long long)volume.f_bavail * volume.f_frsize < kRoom)
        reason = "The disk is full:";
    else if (::stat(name.constData(), &st) == 0 && ::access(name.constData(), W_OK) != 0)
        reason = "There is no right to write the file:";
    else if (::access(folder.constData(), W_OK) != 0)
        reason = "There is no right to write in the folder:";
    // The reason ends in a colon, for the file's name to follow it where the caller adds it.
    return Failure{kErrorOfficeCall, reason};
}

// Whether an office has the file open for editing: LibreOffice keeps
// ".~lock.NAME#" beside a file it edits, and another office's edits would
// overwrite it, or be overwritten.
bool lockedByAnotherOffice(const std::string& path)
{
    // The folder keeps its trailing slash, so the lock's name is a plain concatenation; a bare
    // name gives an empty folder and the lock is looked for relative to the working directory.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    // Only the lock's being there is tested, not what it says: any file of that name counts, and
    // an empty name never does.
    return !name.empty() && ::stat((folder + ".~lock." + name + "#").c_str(), &st) == 0;
}

// Removes the lock of path when the office whose profile is in `profile`
// wrote it (its lock names that profile).
void removeOwnLock(const std::string& path, const std::string& profile)
{
    const std::string::size_type slash = path.rfind('/');
    // A path without a slash, or no profile, removes nothing.
    if (path.empty() || profile.empty() || slash == std::string::npos)
        return;
    const std::string lock = path.substr(0, slash + 1) + ".~lock." + path.substr(slash + 1) + "#";
    QFile file(QString::fromStdString(lock));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the lock's first 4096 bytes are looked at for the profile.
    const QByteArray text = file.read(4096);
    file.close();
    const QByteArray named = QUrl::fromLocalFile(QString::fromStdString(profile)).toEncoded();
    if (text.contains(named) || text.contains(QByteArray::fromStdString(profile)))
        ::unlink(lock.c_str());
}

// The sections of documents as loaded from files, by the file's identity:
// every load of the same file has the same ones.
std::mutex g_sectionsLock;
// Keyed by a document's m_source (the file's identity with its "\nt" or "\nd" mode tag); the
// values are section page-style names. Shared by all documents and read or written only under
// g_sectionsLock.
std::map<std::string, std::vector<OUString>> g_sectionsOfFiles;

// The call-by-call path the merge had before its one-call steps, kept for
// measuring what those save (ZARN_OFFICE_CALL_BY_CALL).
bool callByCall()
{
    // Only whether the variable is set counts, not its value, and it is asked afresh on every
    // call.
    return qEnvironmentVariableIsSet("ZARN_OFFICE_CALL_BY_CALL");
}

} // namespace

// A null job sends every caller down its call-by-call path.
Reference<css::task::XJob> Document::stepsJob() const
{
    return callByCall() ? Reference<css::task::XJob>() : m_office->modelSteps();
}

std::unique_ptr<Document> Document::load(std::shared_ptr<Office> office, const std::string& path, bool asTemplate)
{
    // Asked before the desktop is taken, so the loader below belongs to the office as it is after
    // that call.
    office->recycleIfDue();
    // The file's identity before the load, tagged by mode; it is compared with the identity after
    // the load to tell whether the file changed meanwhile.
    const std::string before = fileIdentity(path) + (asTemplate ? "\nt" : "\nd");
    const Reference<frame::XComponentLoader> loader(office->desktop(), UNO_QUERY_THROW);
    // A file another office edits is only read in an editor's office: it is
    // never saved over.
    const bool heldElsewhere = office->isPrivate() && !asTemplate && !path.empty() && lockedByAnotherOffice(path);
    // Loaded hidden, with macros never run and links not updated.
    Sequence<beans::PropertyValue> args = seq({
        prop("Hidden", Any(true)),
        prop("AsTemplate", Any(asTemplate)),
        prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
    });
    // Named only when wanted: "ReadOnly" false makes the office refuse a file
    // another office holds, where it would otherwise read it.
    if (heldElsewhere) {
        // Appended after the four fixed arguments.
        args.realloc(args.getLength() + 1);
        args.getArray()[args.getLength() - 1] = prop("ReadOnly", Any(true));
    }
    // An empty path opens a new, empty text document instead of a file.
    const OUString url = path.empty() ? OUString("private:factory/swriter") : fileUrl(path);
    // "_blank" asks for a frame of its own.
    Reference<css::lang::XComponent> model = loader->loadComponentFromURL(url, OUString("_blank"), 0, args);
    if (!model.is())
        throw Failure{kErrorOfficeCall, "LibreOffice Writer could not open " + path + "."};
    // A file that loads as something other than text, such as a spreadsheet, is closed again
    // first, so it does not stay open in the office when the failure is thrown.
    if (!query<text::XTextDocument>(model).is()) {
        if (auto c = query<util::XCloseable>(model); c.is())
            c->close(true);
        throw Failure{kErrorOfficeCall, path + " is not a text document."};
    }
    // Counted as opened before the Document is made; close and a timed-out save balance it with
    // noteClosed.
    office->noteOpened();
    std::unique_ptr<Document> doc(new Document(std::move(office), model));
    // Only a file opened for editing gets a read-only state: a template or a new document keeps
    // the default.
    if (const auto storable = query<frame::XStorable>(model); !asTemplate && !path.empty())
        doc->m_readOnly = heldElsewhere || (storable.is() && storable->isReadonly());
    // A file written while the office read it is no known state.
    if (before.size() > 2 && before == fileIdentity(path) + (asTemplate ? "\nt" : "\nd")) {
        doc->m_source = before;
        if (!asTemplate)
            doc->m_written = before.substr(0, before.size() - 2);
    }
    return doc;
}

Document::Document(std::shared_ptr<Office> office, Reference<css::lang::XComponent> model)
    : m_office(std::move(office)), m_start(m_office->starts()), m_model(std::move(model))
{
    // load has checked the model is a text document, which these casts rely on.
    m_frameModel = as<frame::XModel>(m_model);
    m_body = as<text::XTextDocument>(m_model)->getText();
    // The search helper holds the model and the body for every later find.
    m_finder = std::make_unique<ModelSearch>(m_model, m_body);
}

Document::~Document() = default;

void Document::requireOpen() const
{
    // A closed document, or one whose office was ended by a bounded save, fails here with
    // kErrorNoObject.
    if (!m_open || !m_model.is())
        throw Failure{kErrorNoObject, "The document has been closed."};
}

void Document::close(bool save)
{
    // The save comes first, so a failing save throws and leaves the document open.
    requireOpen();
    if (save)
        this->save();
    // Closed by force where the model can close, else disposed.
    if (auto c = query<util::XCloseable>(m_model); c.is())
        c->close(true);
    else
        m_model->dispose();
    // Marked closed and the office told, balancing noteOpened in load.
    m_open = false;
    m_office->noteClosed();
}

void Document::save()
{
    requireOpen();
    const Reference<frame::XStorable> storable = as<frame::XStorable>(m_model);
    // A new document that was never saved has no location to store to.
    if (!storable->hasLocation())
        throw Failure{kErrorOfficeCall, "The document has no file name yet."};
    // Remembered for bounded: if the office must be ended, this file is spared from the cleanup of
    // half-written files and its lock removed.
    m_lastLocation = systemPath(storable->getLocation());
    // Nothing written when the file is the one last loaded or written and the model has not
    // changed since.
    if (unchangedOnDisk(m_lastLocation))
        return;
    // The store runs on its own thread, bounded in time.
    bounded(m_lastLocation, [&] { storable->store(); });
}

void Document::saveAs(const std::string& path)
{
    requireOpen();
    const Reference<frame::XStorable> storable = as<frame::XStorable>(m_model);
    // m_lastLocation is the document's current file, not the target, so a timed-out save-as spares
    // and unlocks both.
    if (storable->hasLocation())
        m_lastLocation = systemPath(storable->getLocation());
    // m_written includes the path, so a save-as to another file never skips its write.
    if (unchangedOnDisk(path))
        return;
    const OUString url = fileUrl(path);
    // The filter comes from the target's extension, and an existing file is overwritten.
    const auto args = seq({prop("FilterName", Any(filterFor(path))), prop("Overwrite", Any(true))});
    bounded(path, [&] { storable->storeAsURL(url, args); });
}

bool Document::unchangedOnDisk(const std::string& path)
{
    // No known written state, or a file changed since, always means a write.
    if (m_written.empty() || fileIdentity(path) != m_written)
        return false;
    // Cached on first use; sections shares the same cached interface.
    if (!m_modifiable.is())
        m_modifiable = as<util::XModifiable>(m_model);
    // The file is as last loaded or written; only the model's modified flag decides.
    return !m_modifiable->isModified();
}

int Document::saveSeconds()
{
    bool ok = false;
    // "30" gives thirty seconds; unset, not a number, zero or negative gives kSaveSeconds.
    const int seconds = qEnvironmentVariableIntValue("ZARN_OFFICE_SAVE_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : kSaveSeconds;
}

void Document::bounded(const std::string& path, const std::function<void()>& write)
{
    // The office's export can spin for ever (a full volume): the save runs on
    // a thread of its own, and past its bound the office is ended, which
    // fails the call the thread waits on. The host is told of the wait and
    // given turns meanwhile, to keep its windows painted.
    std::mutex lock;
    // done and failure are shared with the saver; done is changed only under lock, and failure is
    // read only after the join.
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    const int seconds = saveSeconds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The host wait is made before the thread starts and reset on each way out, before the return
    // or throw.
    std::optional<HostWait> host(std::in_place, path, seconds);
    // Captures by reference: every path below joins this thread before the locals it uses go.
    std::thread saver([&] {
        try {
            write();
        } catch (...) {
            // Any exception is kept, to be rethrown on this thread after the join.
            failure = std::current_exception();
        }
        // Setting done under the lock means the waiter cannot test it, miss the notify and sleep
        // to the deadline.
        std::lock_guard guard(lock);
        done = true;
        finished.notify_all();
    });
    bool inTime = false;
    {
        std::unique_lock wait(lock);
        // A host that was not told of the wait gets no turns: a single wait up to the deadline.
        if (!host->told()) {
            inTime = finished.wait_until(wait, deadline, [&] { return done; });
        } else {
            constexpr auto kTurn = std::chrono::milliseconds(50);
            // Waits in slices of at most 50 ms, never past the deadline; the lock is let go around
            // each turn so the saver can finish meanwhile. inTime keeps the last answer of the
            // predicate, so it is true only when done was seen; a bound of 120 seconds allows some
            // 2400 turns.
            while (!(inTime = finished.wait_until(wait, std::min(deadline, std::chrono::steady_clock::now() + kTurn),
                                                  [&] { return done; }))
                   && std::chrono::steady_clock::now() < deadline) {
                wait.unlock();
                host->turn();
                wait.lock();
            }
        }
    }
    // Finished in time: the thread is joined before anything it wrote is read.
    if (inTime) {
        saver.join();
        host.reset();
        if (failure) {
            try {
                // Only an IOException becomes a Failure in plain words; any other exception goes
                // on as it is.
                std::rethrow_exception(failure);
            } catch (const css::io::IOException& e) {
                throw saveFailure(path, e);
            }
        }
        // The new identity lets a later save with no change to the model skip its write.
        m_written = fileIdentity(path);
        return;
    }
    // What the office has open in the folder now is its unfinished write:
    // known as ours before the office goes, removed once it has. The office
    // names its files by their canonical paths.
    const QFileInfo target(QString::fromStdString(path));
    // The folder's canonical path with a trailing slash, since the office's open files are named
    // that way.
    const std::string folder = target.dir().canonicalPath().toStdString() + '/';
    // Taken before the office is ended: afterwards it has nothing open to ask about.
    std::vector<std::string> partial = m_office->filesOpenIn(folder);
    // The target and the last known file are taken off the list, in both their canonical and their
    // given spellings, so neither is deleted below.
    for (const std::string& kept : {path, m_lastLocation}) {
        const std::string canonical = QFileInfo(QString::fromStdString(kept)).canonicalFilePath().toStdString();
        std::erase(partial, canonical);
        std::erase(partial, kept);
    }
    // The profile folder is read while the office still runs, for the locks that name it.
    const std::string profile = m_office->folder();
    // Ending the office fails the store call the saver waits in, so the join below returns.
    m_office->killNow();
    saver.join();
    // Removed only once the office is gone and can no longer be writing them.
    for (const std::string& file : partial)
        ::unlink(file.c_str());
    // The office's locks of the file, which name its profile, go with it.
    for (const std::string& locked : {path, m_lastLocation})
        removeOwnLock(locked, profile);
    host.reset();
    // The model went with the office: the document counts as closed from here on.
    m_open = false;
    m_office->noteClosed();
    // The message ends in a colon, for the file's name to follow it.
    throw Failure{kErrorOfficeCall, "LibreOffice Writer was stopped after " + std::to_string(seconds)
                                        + " seconds without finishing the save, as a full disk can keep it "
                                          "writing; nothing was written:"};
}

std::string Document::location() const
{
    requireOpen();
    const Reference<frame::XStorable> storable = as<frame::XStorable>(m_model);
    // Empty for a document that was never saved.
    return storable->hasLocation() ? systemPath(storable->getLocation()) : std::string();
}

std::string Document::title() const
{
    requireOpen();
    const auto props = as<css::document::XDocumentPropertiesSupplier>(m_model)->getDocumentProperties();
    // The title as UTF-8; empty when the document has none.
    return toUtf8(props->getTitle());
}

void Document::exportPdf(const std::string& path)
{
    requireOpen();
    try {
        // storeToURL writes a copy: the document keeps its own location. This export is not
        // bounded in time.
        as<frame::XStorable>(m_model)->storeToURL(fileUrl(path),
                                                  seq({prop("FilterName", Any(OUString("writer_pdf_Export"))),
                                                       prop("Overwrite", Any(true))}));
    } catch (const css::io::IOException& e) {
        // Told with its label alone: the reason names the file.
        Failure f = saveFailure(path, e);
        // The reason from saveFailure ends in a colon and names no file: the path is added here.
        f.description += " " + path;
        throw f;
    }
}

void Document::print(int copies, const std::string& file)
{
    requireOpen();
    // "Wait" makes print return only when the job has been handed on.
    Sequence<beans::PropertyValue> options = seq({prop("CopyCount", Any(sal_Int16(copies))), prop("Wait", Any(true))});
    if (!file.empty()) {
        // Grown to three entries: a file name makes the office print into that file.
        options.realloc(3);
        options.getArray()[2] = prop("FileName", Any(fileUrl(file)));
    }
    const auto printable = as<css::view::XPrintable>(m_model);
    if (file.empty()) {
        // Without a print system the office falls back on a generic printer
        // that hands its output to lpr, and prints nothing when there is none.
        OUString printer;
        // The printer's descriptor is a list of named values; only "Name" is taken.
        for (const beans::PropertyValue& p : printable->getPrinter())
            if (p.Name == "Name")
                p.Value >>= printer;
        // Only for printing to a printer: without lpr a print on the generic printer would do
        // nothing, so it fails as NoPrinter instead.
        if (printer == "Generic Printer" && QStandardPaths::findExecutable(QStringLiteral("lpr")).isEmpty())
            throw NoPrinter{};
    }
    printable->print(options);
}

void Document::finalise()
{
    requireOpen();
    // The document no longer follows the template it was made from.
    const auto props = as<css::document::XDocumentPropertiesSupplier>(m_model)->getDocumentProperties();
    // Name and URL both cleared, so nothing of the document still names the template.
    props->setTemplateName(OUString());
    props->setTemplateURL(OUString());
}

void Document::showWindow(bool visible)
{
    requireOpen();
    // The window is that of the frame of the model's current controller.
    const Reference<frame::XFrame> f = as<frame::XModel>(m_model)->getCurrentController()->getFrame();
    f->getContainerWindow()->setVisible(visible);
}

void Document::toFront()
{
    requireOpen();
    const Reference<frame::XFrame> f = as<frame::XModel>(m_model)->getCurrentController()->getFrame();
    // Brought forward only when the window is a top window; otherwise nothing happens.
    if (auto top = query<css::awt::XTopWindow>(f->getContainerWindow()); top.is())
        top->toFront();
}

void Document::lockScreen(bool lock)
{
    requireOpen();
    const Reference<frame::XModel>& model = m_frameModel;
    // m_locks only goes between 0 and 1: repeated locks do not stack, and one unlock undoes them.
    if (lock && m_locks == 0) {
        model->lockControllers();
        ++m_locks;
    } else if (!lock && m_locks > 0) {
        model->unlockControllers();
        --m_locks;
    }
}

bool Document::hasTables() const
{
    // The tables are fetched once and kept; bodyText's one-read path uses the same container.
    if (!m_tables.is())
        m_tables = as<text::XTextTablesSupplier>(m_model)->getTextTables();
    return m_tables->hasElements();
}

OUString Document::bodyText()
{
    requireOpen();
    // Without tables the office gives the body's text, paragraphs apart by
    // line ends, in one answer; with tables that answer gives their cells a
    // line each, which is mended where it can be, and read a paragraph at a
    // time else.
    if (!callByCall() && !hasTables())
        return m_body->getString();
    // Here hasTables has run, so m_tables is set for the read below.
    if (!callByCall()) {
        // An empty answer means the cells' lines could not be mended: the text is then read
        // paragraph by paragraph.
        if (std::optional<OUString> text =
                bodyTextInOneRead(m_body, Reference<container::XIndexAccess>(m_tables, UNO_QUERY)))
            return *text;
    }
    // Call-by-call always reads paragraph by paragraph.
    return bodyTextByParagraphs(m_body);
}

std::vector<OUString> Document::sections()
{
    requireOpen();
    // A document as its file made it has the sections every load of the file
    // has: they are read once, a paragraph at a time.
    bool asLoaded = false;
    // Only a document loaded from a file in a known state, outside call-by-call, can use the
    // cache.
    if (!m_source.empty() && !callByCall()) {
        if (!m_modifiable.is())
            m_modifiable = as<util::XModifiable>(m_model);
        // A modified document may have changed its sections: it neither reads the cache nor fills
        // it.
        asLoaded = !m_modifiable->isModified();
        if (asLoaded) {
            const std::lock_guard<std::mutex> guard(g_sectionsLock);
            // A copy of the cached names is returned; the map keeps its own.
            if (const auto it = g_sectionsOfFiles.find(m_source); it != g_sectionsOfFiles.end())
                return it->second;
        }
    }
    std::vector<OUString> runs = readSections();
    if (asLoaded) {
        const std::lock_guard<std::mutex> guard(g_sectionsLock);
        // The cache is bounded: at 64 files it is emptied whole before the new entry goes in.
        if (g_sectionsOfFiles.size() >= 64)
            g_sectionsOfFiles.clear();
        // Keyed by m_source, so a template load and an editing load of one file are kept apart.
        g_sectionsOfFiles[m_source] = runs;
    }
    return runs;
}

std::vector<OUString> Document::readSections()
{
    // One name per section: the first element's page style, then every later element that names a
    // page description. A body whose paragraphs give "Default" first and "Landscape" at the third
    // makes {"Default", "Landscape"}.
    std::vector<OUString> runs;
    const Reference<container::XEnumeration> e = as<container::XEnumerationAccess>(m_body)->createEnumeration();
    for (;;) {
        // Read to its end rather than asked before each element: a question less a paragraph.
        Reference<beans::XPropertySet> item;
        try {
            // nextElement past the end throws NoSuchElementException, which ends the loop.
            e->nextElement() >>= item;
        } catch (const container::NoSuchElementException&) {
            break;
        }
        // An element that is no property set is passed over.
        if (!item.is())
            continue;
        // Asked for directly: paragraphs and tables have both properties,
        // and every question is a trip to the office.
        OUString style;
        try {
            item->getPropertyValue(OUString("PageDescName")) >>= style;
            // Only for the first element: the page style it is laid out in names the first
            // section.
            if (runs.empty() && style.isEmpty())
                item->getPropertyValue(OUString("PageStyleName")) >>= style;
        } catch (const beans::UnknownPropertyException&) {
        }
        // The first element always opens the first section, as "Standard" when nothing names its
        // style.
        if (runs.empty())
            runs.push_back(style.isEmpty() ? OUString("Standard") : style);
        else if (!style.isEmpty())
            runs.push_back(style);
    }
    // An empty body still has one section.
    if (runs.empty())
        runs.push_back(OUString("Standard"));
    return runs;
}

Reference<beans::XPropertySet> Document::pageStyle(int section)
{
    const std::vector<OUString> runs = sections();
    // Sections count from 1; 0 or one past the last fails with a message naming it.
    if (section < 1 || section > int(runs.size()))
        throw Failure{kErrorOfficeCall, "There is no section " + std::to_string(section) + " in the document."};
    Reference<beans::XPropertySet> style;
    pageStyles()->getByName(runs[size_t(section - 1)]) >>= style;
    return style;
}

Reference<container::XNameAccess> Document::pageStyles() const
{
    if (!m_pageStyles.is()) {
        const Reference<container::XNameAccess> families =
            as<css::style::XStyleFamiliesSupplier>(m_model)->getStyleFamilies();
        // The page styles are fetched once and kept.
        families->getByName(OUString("PageStyles")) >>= m_pageStyles;
    }
    return m_pageStyles;
}

OUString Document::allText()
{
    // In one call inside the office where it can, the sections told.
    if (const Reference<css::task::XJob> job = stepsJob(); job.is()) {
        // Checked here, on the job's path only; the other path relies on bodyText's own check.
        requireOpen();
        // The section names go along so that the job reads the headers and footers of each
        // section's page style.
        const std::vector<OUString> runs = sections();
        OUString text;
        // An answer that is not a string fails as malformed.
        if (!(job->execute(seq({
                  beans::NamedValue(OUString("Job"), Any(OUString("AllText"))),
                  beans::NamedValue(OUString("Model"), Any(m_model)),
                  beans::NamedValue(OUString("Sections"), Any(Sequence<OUString>(runs.data(), sal_Int32(runs.size())))),
              })) >>= text))
            throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the text's read."};
        return text;
    }
    OUStringBuffer out(bodyText());
    // The body first, then the headers and footers of each section's page style appended after it.
    appendHeadersAndFooters(out, pageStyles(), sections());
    return out.makeStringAndClear();
}

Reference<text::XText> Document::headerFooter(int section, bool header, int kind)
{
    requireOpen();
    // Only kinds 1 to 3 are taken; the section is checked by pageStyle.
    if (kind < 1 || kind > 3)
        throw Failure{kErrorOfficeCall, "There is no header or footer of type " + std::to_string(kind) + "."};
    return headerFooterOf(pageStyle(section), header, kind);
}

Reference<text::XText> Document::headerFooterOf(const Reference<beans::XPropertySet>& style, bool header, int kind,
                                                bool knownOn)
{
    return headerFooterOfStyle(style, header, kind, knownOn);
}

Reference<frame::XController> Document::controller() const
{
    // A hidden document keeps the view it was loaded with.
    if (!m_controller.is())
        m_controller = m_frameModel->getCurrentController();
    return m_controller;
}

Reference<css::view::XSelectionSupplier> Document::selection() const
{
    if (!m_selection.is())
        m_selection = as<css::view::XSelectionSupplier>(controller());
    return m_selection;
}

Reference<text::XTextViewCursor> Document::viewCursor() const
{
    requireOpen();
    // The view cursor too is fetched once and kept.
    if (!m_viewCursor.is())
        m_viewCursor = as<text::XTextViewCursorSupplier>(controller())->getViewCursor();
    return m_viewCursor;
}

void Document::typeText(const OUString& s)
{
    const Reference<text::XTextViewCursor> vc = viewCursor();
    // Typing ends any row chosen by SelectRow.
    m_rowSelected.reset();
    vc->setString(s);
    // Collapsed to the end, so the next text follows this one.
    vc->collapseToEnd();
}

Reference<text::XTextRange> Document::findWrapped(const FindOptions& opts, bool* wrapped)
{
    const Reference<text::XTextViewCursor> vc = viewCursor();
    Reference<text::XTextRange> from;
    // From the top the search starts at the body's start (its end backward); else at the view's
    // selection start (end backward).
    if (opts.beginAtTop)
        from = opts.forward ? m_body->getStart() : m_body->getEnd();
    else
        from = opts.forward ? vc->getStart() : vc->getEnd();
    // false unless the second search below is made.
    if (wrapped)
        *wrapped = false;
    Reference<text::XTextRange> r = m_finder->findNext(from, opts, {});
    // Wrap 1 searches once more from the body's edge; a search from the top has already covered
    // the whole body and does not.
    if (!r.is() && opts.wrap == 1 && !opts.beginAtTop) {
        if (wrapped)
            *wrapped = true;
        r = m_finder->findNext(opts.forward ? m_body->getStart() : m_body->getEnd(), opts, {});
    }
    return r;
}

void Document::select(const Reference<text::XTextRange>& r)
{
    requireOpen();
    m_rowSelected.reset();
    // The selection is now a range, not the chosen row.
    selection()->select(Any(r));
}

bool Document::find(const FindOptions& opts)
{
    requireOpen();
    // Found and selected in one call inside the office where it can.
    if (const Reference<css::task::XJob> job = stepsJob(); job.is()) {
        bool found = false;
        // An answer that is not a boolean fails as malformed.
        if (!(job->execute(withFindArguments("Find", opts)) >>= found))
            throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the search."};
        // Only a found match changes the selection, so only then is the chosen row forgotten.
        if (found)
            m_rowSelected.reset();
        return found;
    }
    const Reference<text::XTextRange> r = findWrapped(opts, nullptr);
    if (!r.is())
        return false;
    select(r);
    return true;
}

bool Document::replace(const FindOptions& opts, const OUString& with, int option)
{
    // option 0 only selects the match, 1 replaces it, 2 replaces it and every match after it.
    bool wrapped = false;
    Reference<text::XTextRange> r = findWrapped(opts, &wrapped);
    if (!r.is())
        return false;
    // Selected, not replaced; the cursor is not moved to its end.
    if (option == 0) {
        select(r);
        return true;
    }
    replaceWithCodes(r, with);
    Reference<text::XTextRange> last = r;
    if (option == 2) {
        // Every other match in the body, from here on round to where the search began.
        FindOptions rest = opts;
        rest.beginAtTop = false;
        // Capped at 100000 replacements whatever the matches.
        for (int guard = 0; guard < 100000; ++guard) {
            Reference<text::XTextRange> next = m_finder->findNext(last->getEnd(), rest, {});
            // The wrap is taken at most once, and not when the first match was itself found after
            // wrapping.
            if (!next.is() && opts.wrap == 1 && !wrapped && !opts.beginAtTop) {
                wrapped = true;
                next = m_finder->findNext(m_body->getStart(), rest, {});
            }
            if (!next.is())
                break;
            replaceWithCodes(next, with);
            last = next;
        }
    }
    const Reference<text::XTextViewCursor> vc = viewCursor();
    m_rowSelected.reset();
    // The cursor ends, unselected, at the end of the last text replaced.
    vc->gotoRange(last->getEnd(), false);
    return true;
}

bool Document::replaceIn(const Reference<text::XText>& scope, const FindOptions& opts, const OUString& with)
{
    // Found in the text's own string, then reached by a cursor of that text,
    // last match first so that earlier positions stay put.
    requireOpen();
    // An empty search text replaces nothing and reports no match.
    if (opts.text.isEmpty())
        return false;
    const OUString all = scope->getString();
    // A word character is an ASCII letter or digit, '_', or any character above 0x7f.
    auto isWordChar = [](sal_Unicode c) { return rtl::isAsciiAlphanumeric(c) || c == '_' || c > 0x7f; };
    std::vector<sal_Int32> found;
    // Matches do not overlap: each search resumes after the last match, so "aa" in "aaaaa" is
    // found at 0 and 2.
    for (sal_Int32 at = all.indexOf(opts.text); at >= 0; at = all.indexOf(opts.text, at + opts.text.getLength())) {
        const sal_Int32 end = at + opts.text.getLength();
        // For a whole word, a word character on either side rejects the match: "cat" in "concat x"
        // at 3 follows 'n' and is skipped.
        if (opts.wholeWord && ((at > 0 && isWordChar(all[at - 1])) || (end < all.getLength() && isWordChar(all[end]))))
            continue;
        found.push_back(at);
    }
    // Last match first, so replacing one does not move the offsets of those before it.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const Reference<text::XTextCursor> c = scope->createTextCursor();
        c->gotoStart(false);
        c->goRight(sal_Int16(*it), false);
        c->goRight(sal_Int16(opts.text.getLength()), true);
        // Where the cursor's count of characters does not reach the same text, the match is passed
        // over.
        if (c->getString() != opts.text)
            continue;
        replaceWithCodes(Reference<text::XTextRange>(c.get()), with);
    }
    // true when the string held a match.
    return !found.empty();
}

std::optional<Document::Cell> Document::currentCell() const
{
    return viewCell(viewCursor());
}

bool Document::inTable()
{
    requireOpen();
    // A row chosen by SelectRow counts as in a table wherever the view's cursor is.
    return m_rowSelected.has_value() || currentCell().has_value();
}

std::vector<OUString> Document::rowCells(const Reference<text::XTextTable>& table, int row) const
{
    // The row's cell names are picked from all the table's names.
    return cellsOfRow(table->getCellNames(), row);
}

int Document::rowCount(const Reference<text::XTextTable>& table) const
{
    return table->getRows()->getCount();
}

void Document::selectRows(const Reference<text::XTextTable>& table, int first, int last)
{
    // Names read here; the other overload takes names the caller read once, as pasteRows's
    // doubling does for each round.
    selectRows(table, table->getCellNames(), first, last);
}

void Document::selectRows(const Reference<text::XTextTable>& table, const Sequence<OUString>& names, int first,
                          int last)
{
    const std::vector<OUString> from = cellsOfRow(names, first), to = cellsOfRow(names, last);
    // A row with no cells, or no such row, is not in the table.
    if (from.empty() || to.empty())
        throw notInTable();
    const Reference<text::XTextTableCursor> tc = table->createCursorByCellName(from.front());
    // A table cursor from the first row's first cell to the last row's last cell covers the rows
    // whole.
    tc->gotoCellByName(to.back(), true);
    selection()->select(Any(tc));
}

void Document::selectRow()
{
    requireOpen();
    // A row already chosen wins over the cursor, so SelectRow again keeps the same row.
    std::optional<Cell> cell = m_rowSelected ? m_rowSelected : currentCell();
    if (!cell)
        throw notInTable();
    selectRows(cell->table, cell->row, cell->row);
    // Remembered after the select, which leaves it alone.
    m_rowSelected = cell;
}

int Document::cellCount()
{
    requireOpen();
    const std::optional<Cell> cell = m_rowSelected ? m_rowSelected : currentCell();
    if (!cell)
        throw notInTable();
    return int(rowCells(cell->table, cell->row).size());
}

OUString Document::cellText(int index)
{
    requireOpen();
    const std::optional<Cell> cell = m_rowSelected ? m_rowSelected : currentCell();
    if (!cell)
        throw notInTable();
    const std::vector<OUString> names = rowCells(cell->table, cell->row);
    // Cells count from 1 in the row.
    if (index < 1 || index > int(names.size()))
        throw Failure{kErrorOfficeCall, "There is no cell " + std::to_string(index) + " in the row."};
    return as<text::XText>(cell->table->getCellByName(names[size_t(index - 1)]))->getString();
}

OUString Document::rowTexts()
{
    requireOpen();
    const std::optional<Cell> cell = m_rowSelected ? m_rowSelected : currentCell();
    if (!cell)
        throw notInTable();
    OUStringBuffer out;
    // Cells are set apart by U+001F, which takeRow splits on.
    bool later = false;
    for (const OUString& name : rowCells(cell->table, cell->row)) {
        if (later)
            appendChar(out, u'\x1F');
        later = true;
        out.append(as<text::XText>(cell->table->getCellByName(name))->getString());
    }
    return out.makeStringAndClear();
}

Sequence<beans::NamedValue> Document::withFindArguments(const char* job, const FindOptions& opts,
                                                        std::initializer_list<beans::NamedValue> more) const
{
    const auto named = [](const char* name, const Any& value) {
        return beans::NamedValue(OUString::createFromAscii(name), value);
    };
    // The job's name and the model first, then the search options, then the extra arguments in
    // their order.
    std::vector<beans::NamedValue> all{
        named("Job", Any(OUString::createFromAscii(job))),
        named("Model", Any(m_model)),
        named("Text", Any(opts.text)),
        named("Wrap", Any(sal_Int32(opts.wrap))),
        named("Forward", Any(opts.forward)),
        named("BeginAtTop", Any(opts.beginAtTop)),
        named("MatchCase", Any(opts.matchCase)),
        named("WholeWord", Any(opts.wholeWord)),
        named("Wildcards", Any(opts.wildcards)),
    };
    // Extra arguments go after the fixed ones.
    all.insert(all.end(), more.begin(), more.end());
    return Sequence<beans::NamedValue>(all.data(), sal_Int32(all.size()));
}

std::optional<std::vector<OUString>> Document::takeRow(const FindOptions& token)
{
    requireOpen();
    const Reference<css::task::XJob> job = stepsJob();
    // A row chosen by SelectRow, or a kept pattern the cut settles first,
    // is left to the members themselves.
    if (!job.is() || m_rowSelected || m_clip.patternKept) {
        if (!inTable())
            return std::nullopt;
        // The row is chosen, the token's next match removed, and the texts read after that
        // removal.
        selectRow();
        replace(token, OUString(), 1);
        const OUString joined = rowTexts();
        std::vector<OUString> texts;
        // Split at each U+001F: "a\x1Fb\x1F" gives {"a", "b", ""}.
        for (sal_Int32 at = 0;;) {
            const sal_Int32 end = joined.indexOf(u'\x1F', at);
            texts.push_back(joined.copy(at, (end < 0 ? joined.getLength() : end) - at));
            if (end < 0)
                break;
            at = end + 1;
        }
        // Chosen again: replace moved the cursor to its end and forgot the chosen row.
        selectRow();
        cut();
        return texts;
    }
    const Sequence<beans::NamedValue> arguments = withFindArguments("TakeRow", token);
    Sequence<Any> answer;
    bool inTable = false;
    // The first answer must be a boolean; false means the cursor was in no table and nothing else
    // is read.
    if (!(job->execute(arguments) >>= answer) || answer.getLength() < 1 || !(answer[0] >>= inTable))
        throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the row's cut."};
    if (!inTable)
        return std::nullopt;
    Sequence<OUString> texts;
    // A row clip of one row; its data, table name and pattern flag come from the answer.
    Clip clip{{}, true, {}, 1};
    Reference<text::XTextTable> table;
    sal_Int32 row = 0;
    // Exactly seven answers: in table, texts, clip data, table, table name, row and pattern flag;
    // a null table too is malformed.
    if (answer.getLength() != 7 || !(answer[1] >>= texts) || !(answer[2] >>= clip.data) || !(answer[3] >>= table)
        || !(answer[4] >>= clip.table) || !(answer[5] >>= row) || !(answer[6] >>= clip.patternKept) || !table.is())
        throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the row's cut."};
    m_rowSelected.reset();
    m_clip = clip;
    // As Cut leaves it: where the row was, or in the kept pattern.
    if (!clip.patternKept)
        m_pendingCursor = PendingCursor{table, row - 1};
    return std::vector<OUString>(texts.begin(), texts.end());
}

void Document::cursorToRow(const Reference<text::XTextTable>& table, int row, int column)
{
    m_rowSelected.reset();
    // The chosen row is forgotten before the view moves.
    office::cursorToCell(viewCursor(), table, row, column);
}

void Document::cursorAfterTable(const Reference<text::XTextTable>& table)
{
    m_rowSelected.reset();
    office::cursorAfterTable(viewCursor(), m_body, table);
}

void Document::cut()
{
    requireOpen();
    // A pattern row left by an earlier cut goes first: with no copies pasted, its table goes with
    // it.
    settleKeptPattern();
    const Reference<css::datatransfer::XTransferableSupplier> supplier =
        as<css::datatransfer::XTransferableSupplier>(controller());
    if (m_rowSelected) {
        const Cell row = *m_rowSelected;
        // Selected again, since the view may have moved since SelectRow.
        selectRows(row.table, row.row, row.row);
        // The row is taken as the clip before it is removed, with its table's name for Paste to
        // find it.
        m_clip = Clip{supplier->getTransferable(), true, as<css::container::XNamed>(row.table)->getName(), 1};
        const int rows = rowCount(row.table);
        // A table of one row keeps it as the pattern.
        if (rows <= 1) {
            // A table cannot be left without rows: the only row stays until
            // its copies are pasted above it (or none are, and the table goes).
            m_clip.patternKept = true;
            m_rowSelected.reset();
            cursorToRow(row.table, row.row, 0);
            return;
        }
        // The index counts from 0, so row 3 is index 2.
        row.table->getRows()->removeByIndex(row.row - 1, 1);
        m_rowSelected.reset();
        // The cursor goes where the row was (below the row above it), once
        // a member needs the view.
        m_pendingCursor = PendingCursor{row.table, row.row - 1};
        return;
    }
    const Reference<text::XTextViewCursor> vc = viewCursor();
    // A text clip, not rows.
    m_clip = Clip{supplier->getTransferable(), false, {}, 0};
    const auto compare = as<text::XTextRangeCompare>(m_body);
    // Whole only when the view still covers exactly the paragraph selectParagraph took without its
    // mark, in the body.
    const bool wholeParagraph = m_markless.is() && vc->getText() == m_body
                                && compare->compareRegionStarts(vc->getStart(), m_markless) == 0
                                && compare->compareRegionEnds(vc->getEnd(), m_markless) == 0;
    // The note is used up whatever the outcome.
    m_markless.clear();
    // The selection's text is emptied; for a whole paragraph its now empty paragraph goes next.
    selectedRange()->setString(OUString());
    if (wholeParagraph) {
        // A paragraph selected without its mark (a table follows it) goes as
        // a whole, as one selected with its mark does.
        const Reference<text::XTextCursor> here = m_body->createTextCursorByRange(vc->getStart());
        // The first paragraph of the emptied range is the one just cleared; disposing it removes
        // it.
        const Reference<container::XEnumeration> e = as<container::XEnumerationAccess>(here)->createEnumeration();
        Reference<css::lang::XComponent> paragraph;
        if (e->hasMoreElements() && (e->nextElement() >>= paragraph) && paragraph.is())
            paragraph->dispose();
    }
}

Reference<text::XTextTable> Document::pasteTarget(int* at)
{
    // Rows go in above the row of the selection, or at the end of the table
    // they came from when the selection is below it.
    Reference<text::XTextTable> table;
    const std::optional<Cell> cell = m_rowSelected ? m_rowSelected : currentCell();
    // Rows go back into their own table (by name) above the selection's row.
    if (cell && as<css::container::XNamed>(cell->table)->getName() == m_clip.table) {
        *at = cell->row - 1;
        return cell->table;
    }
    const Reference<container::XNameAccess> tables = as<text::XTextTablesSupplier>(m_model)->getTextTables();
    // A table renamed or removed since the cut cannot take its rows back.
    if (m_clip.table.isEmpty() || !tables->hasByName(m_clip.table))
        throw Failure{kErrorOfficeCall, "The table the rows came from is gone."};
    tables->getByName(m_clip.table) >>= table;
    *at = rowCount(table);
    return table;
}

void Document::paste()
{
    requireOpen();
    // Nothing to paste before a cut, or after merge steps removed text and cleared the clip.
    if (!m_clip.data.is())
        throw Failure{kErrorOfficeCall, "There is nothing to paste."};
    const Reference<css::datatransfer::XTransferableSupplier> supplier =
        as<css::datatransfer::XTransferableSupplier>(controller());
    // Text goes in at the view's selection.
    if (!m_clip.rows) {
        m_rowSelected.reset();
        supplier->insertTransferable(m_clip.data);
        return;
    }
    int at = 0;
    const Reference<text::XTextTable> table = pasteTarget(&at);
    // Empty rows are made and selected, and the clip pasted over them.
    table->getRows()->insertByIndex(at, m_clip.rowCount);
    selectRows(table, at + 1, at + m_clip.rowCount);
    supplier->insertTransferable(m_clip.data);
    m_rowSelected.reset();
    // The pattern row now stands just under the pasted rows.
    removeKeptPattern(table, at + m_clip.rowCount);
    // The cursor goes below the new rows.
    cursorBelowRows(table, at + m_clip.rowCount);
}

void Document::removeKeptPattern(const Reference<text::XTextTable>& table, int index)
{
    if (!m_clip.patternKept)
        return;
    // Cleared first, so the pattern is settled only once.
    m_clip.patternKept = false;
    // The index counts from 0: three rows pasted at 0 into a one-row table put the pattern at 3 of
    // 4 rows, and it is removed.
    if (index < rowCount(table)) {
        table->getRows()->removeByIndex(index, 1);
        return;
    }
    // No row at that index: the table holds only the pattern, and goes whole, the cursor first
    // moved past it while it still exists.
    cursorAfterTable(table);
    table->dispose();
    // The table name cleared, so later row pastes fail as "gone".
    m_clip.table.clear();
}

void Document::settleKeptPattern()
{
    if (!m_clip.patternKept)
        return;
    const Reference<container::XNameAccess> tables = as<text::XTextTablesSupplier>(m_model)->getTextTables();
    Reference<text::XTextTable> table;
    // The clip's table looked up by its name.
    if (!m_clip.table.isEmpty() && tables->hasByName(m_clip.table))
        tables->getByName(m_clip.table) >>= table;
    if (!table.is()) {
        // The table is gone already: nothing is left to settle.
        m_clip.patternKept = false;
        return;
    }
    // No copies came: the table goes with its only row.
    removeKeptPattern(table, rowCount(table));
}

void Document::cursorBelowRows(const Reference<text::XTextTable>& table, int last)
{
    // In one call inside the office where it can: the view's moves are many.
    if (const Reference<css::task::XJob> job = stepsJob(); job.is()) {
        m_rowSelected.reset();
        // The answer of PlaceCursor is not read.
        job->execute(seq({
            beans::NamedValue(OUString("Job"), Any(OUString("PlaceCursor"))),
            beans::NamedValue(OUString("Model"), Any(m_model)),
            beans::NamedValue(OUString("Table"), Any(table)),
            beans::NamedValue(OUString("Last"), Any(sal_Int32(last))),
        }));
        return;
    }
    // Call by call: the view cursor is walked below the rows.
    m_rowSelected.reset();
    office::cursorBelowRows(viewCursor(), m_body, table, last);
}

bool Document::copyRowAbove(const Reference<text::XTextTable>& table, int at, int copies)
{
    std::optional<CopiedRows> copied;
    const Reference<css::task::XJob> job = stepsJob();
    if (!job.is()) {
        // Made in this process; an empty result means no rows were copied.
        copied = copyRowsAbove(m_model, table, at, copies);
    } else {
        const Sequence<beans::NamedValue> arguments = seq({
            beans::NamedValue(OUString("Job"), Any(OUString("CopyRows"))),
            beans::NamedValue(OUString("Model"), Any(m_model)),
            beans::NamedValue(OUString("Table"), Any(table)),
            beans::NamedValue(OUString("At"), Any(sal_Int32(at))),
            beans::NamedValue(OUString("Copies"), Any(sal_Int32(copies))),
        });
        Sequence<Any> answer;
        bool made = false;
        CopiedRows rows;
        Sequence<OUString> texts;
        // Three answers: whether rows were made, the table's name and the pasted row's texts.
        if (!(job->execute(arguments) >>= answer) || answer.getLength() != 3 || !(answer[0] >>= made)
            || !(answer[1] >>= rows.table) || !(answer[2] >>= texts))
            throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the row copy."};
        rows.texts.assign(texts.begin(), texts.end());
        if (made)
            copied = std::move(rows);
    }
    if (!copied)
        return false;
    // Rows count from 1: the copies at+1 to at+copies wait for their texts, and the pasted row,
    // now below them at at+copies+1, holds them.
    if (copies > 0)
        m_pendingRows = PendingRows{copied->table, at + 1, at + copies, std::move(copied->texts), at + copies + 1};
    return true;
}

bool Document::writeCellsInOffice(const Reference<text::XTextTable>& table, const std::vector<OUString>& names,
                                  const std::vector<OUString>& texts)
{
    const Reference<css::task::XJob> job = stepsJob();
    // false tells the caller to write the cells itself.
    if (!job.is())
        return false;
    // No cells: nothing to send, and that counts as written.
    if (names.empty())
        return true;
    bool done = false;
    // An answer other than true fails as malformed.
    if (!(job->execute(seq({
              beans::NamedValue(OUString("Job"), Any(OUString("WriteCells"))),
              beans::NamedValue(OUString("Model"), Any(m_model)),
              beans::NamedValue(OUString("Table"), Any(table)),
              beans::NamedValue(OUString("Names"), Any(Sequence<OUString>(names.data(), sal_Int32(names.size())))),
              beans::NamedValue(OUString("Texts"), Any(Sequence<OUString>(texts.data(), sal_Int32(texts.size())))),
          })) >>= done)
        || !done)
        throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the cell writes."};
    return true;
}

void Document::settlePendingRows(const std::vector<bool>& writtenColumns, int writtenFirst, int writtenLast)
{
    if (!m_pendingRows)
        return;
    // Taken and cleared before any write, so a failing write is not retried later.
    const PendingRows pending = std::move(*m_pendingRows);
    m_pendingRows.reset();
    const Reference<container::XNameAccess> tables = as<text::XTextTablesSupplier>(m_model)->getTextTables();
    // The table is gone: its waiting texts are dropped.
    if (!tables->hasByName(pending.table))
        return;
    Reference<text::XTextTable> table;
    tables->getByName(pending.table) >>= table;
    const Reference<css::table::XCellRange> range(table, UNO_QUERY_THROW);
    const Sequence<OUString> cellNames = table->getCellNames();
    // Held while the cells are written, so the office lays the table out once.
    ModelLock lock(m_frameModel, m_model);
    lock.hold();
    // Written in one trip where the office's steps can take them; else runs
    // of rows, each written a run of neighbouring columns at a time.
    const bool oneTrip = stepsJob().is();
    std::vector<OUString> names, texts;
    // Each row's cells, the names read once.
    std::map<int, std::vector<OUString>> rows;
    // The rows' cell names, merged under their row numbers.
    for (auto& [row, cells] : rowsOfCells(cellNames)) {
        std::vector<OUString>& into = rows[row];
        into.insert(into.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    }
    // A row that is not there gets no cells, which fails the size checks below.
    static const std::vector<OUString> noCells;
    const auto cellsOf = [&rows](int row) -> const std::vector<OUString>& {
        const auto found = rows.find(row);
        return found == rows.end() ? noCells : found->second;
    };
    const auto write = [&](int firstRow, int lastRow, bool skipWritten) {
        if (firstRow > lastRow)
            return;
        const std::vector<OUString>& top = cellsOf(firstRow);
        const std::vector<OUString>& bottom = cellsOf(lastRow);
        // The first and last rows must have a cell for each pattern text.
        if (top.size() != pending.texts.size() || bottom.size() != pending.texts.size())
            throw Failure{kErrorOfficeCall, "The copied rows do not match their pattern."};
        for (size_t c = 0; c < pending.texts.size();) {
            const auto wanted = [&](size_t k) {
                // Empty pattern texts are not written; in the rows the fill wrote, neither are its
                // columns.
                return !pending.texts[k].isEmpty() && !(skipWritten && k < writtenColumns.size() && writtenColumns[k]);
            };
            if (!wanted(c)) {
                ++c;
                continue;
            }
            size_t end = c;
            // A run of neighbouring wanted columns: texts {"a", "", "b", "c"} give the runs 0 and
            // 2 to 3.
            while (end + 1 < pending.texts.size() && wanted(end + 1))
                ++end;
            if (oneTrip) {
                for (int row = firstRow; row <= lastRow; ++row) {
                    const std::vector<OUString>& cells = cellsOf(row);
                    if (cells.size() != pending.texts.size())
                        throw Failure{kErrorOfficeCall, "The copied rows do not match their pattern."};
                    for (size_t k = c; k <= end; ++k) {
                        names.push_back(cells[k]);
                        texts.push_back(pending.texts[k]);
                    }
                }
                c = end + 1;
                continue;
            }
            // The same values for each row, written as one rectangle of cells.
            Sequence<Any> cells(sal_Int32(end - c + 1));
            for (size_t k = c; k <= end; ++k)
                cells.getArray()[k - c] <<= pending.texts[k];
            Sequence<Sequence<Any>> data(lastRow - firstRow + 1);
            for (sal_Int32 r = 0; r < data.getLength(); ++r)
                data.getArray()[r] = cells;
            // The range runs from the first row's first cell of the run to the last row's last
            // cell.
            as<css::sheet::XCellRangeData>(range->getCellRangeByName(top[c] + ":" + bottom[end]))->setDataArray(data);
            c = end + 1;
        }
    };
    // Where the fill's rows meet the waiting rows: waiting 2 to 6 and written 3 to 4 writes 2
    // whole, 3 to 4 without the written columns, and 5 to 6 whole.
    const int from = std::max(writtenFirst, pending.first), to = std::min(writtenLast, pending.last);
    if (from > to) {
        write(pending.first, pending.last, false);
    } else {
        write(pending.first, from - 1, false);
        write(from, to, true);
        write(to + 1, pending.last, false);
    }
    // With the job, every collected cell goes in one call.
    if (!names.empty())
        writeCellsInOffice(table, names, texts);
}

void Document::pasteRows(int count)
{
    requireOpen();
    // Just after a row was cut (or rows pasted), the rows go in where the
    // cursor's note says, as pasteTarget would find them from the cursor.
    std::optional<PendingCursor> cutAt;
    // Two or more rows of a row clip, just after a cut or paste on the clip's table with no Move
    // since: the note tells where they go, and the view need not be placed.
    if (count > 1 && m_clip.data.is() && m_clip.rows && m_pendingCursor && !m_pendingCursor->moved
        && as<css::container::XNamed>(m_pendingCursor->table)->getName() == m_clip.table)
        cutAt = m_pendingCursor;
    if (cutAt)
        m_pendingCursor.reset();
    else
        placeCursor();
    // No copies: only a kept pattern is settled, taking its table with it.
    if (count <= 0) {
        settleKeptPattern();
        return;
    }
    // One copy, or a text clip, is pasted as Paste does it.
    if (count == 1 || !m_clip.data.is() || !m_clip.rows) {
        for (int i = 0; i < count; ++i)
            paste();
        return;
    }
    int at = 0;
    const Reference<text::XTextTable> table = cutAt ? cutAt->table : pasteTarget(&at);
    // The note's count of rows above is the index the rows go in at.
    if (cutAt)
        at = cutAt->below;
    const int per = m_clip.rowCount;
    const Reference<css::datatransfer::XTransferableSupplier> supplier =
        as<css::datatransfer::XTransferableSupplier>(controller());
    // One row: the rest are copies of it, their texts written later by the fill or
    // settlePendingRows.
    if (per == 1 && !callByCall()) {
        // One copy pasted; the others made from it by the table itself.
        table->getRows()->insertByIndex(at, 1);
        selectRows(table, at + 1, at + 1);
        supplier->insertTransferable(m_clip.data);
        if (copyRowAbove(table, at, count - 1)) {
            m_rowSelected.reset();
            removeKeptPattern(table, at + count);
            // The cursor stays a note, below the new rows.
            m_pendingCursor = PendingCursor{table, at + count};
            return;
        }
        // No copies could be made: empty rows after the pasted one, filled by the doubling below.
        table->getRows()->insertByIndex(at + 1, count - 1);
    } else {
        // All the rows are made empty, and the first copy pasted into the first per rows.
        table->getRows()->insertByIndex(at, per * count);
        selectRows(table, at + 1, at + per);
        supplier->insertTransferable(m_clip.data);
    }
    // Doubling: the rows filled so far are copied into the next empty ones.
    // The cell names are asked for once a round: taking the copy changes none.
    for (int done = 1; done < count;) {
        // Five copies take three rounds: 1 row copied to make 2, 2 to make 4, then 1 to make 5.
        const int take = std::min(done, count - done);
        const Sequence<OUString> names = table->getCellNames();
        selectRows(table, names, at + 1, at + take * per);
        const Reference<css::datatransfer::XTransferable> copy = supplier->getTransferable();
        selectRows(table, names, at + done * per + 1, at + (done + take) * per);
        supplier->insertTransferable(copy);
        done += take;
    }
    m_rowSelected.reset();
    removeKeptPattern(table, at + per * count);
    cursorBelowRows(table, at + per * count);
}

bool Document::fillWholeCells(const Reference<text::XTextTable>& table,
                              const std::vector<std::pair<int, std::vector<OUString>>>& rowCellNames,
                              const std::vector<std::vector<OUString>>& allTexts, size_t firstRow,
                              const std::vector<std::vector<TokenStep>>& records, std::vector<bool>* written)
{
    // false leaves the fill to its step-by-step path.
    if (allTexts.empty() || callByCall())
        return false;
    // The records must fit within the table's rows from firstRow on.
    if (records.empty() || firstRow + records.size() > rowCellNames.size())
        return false;
    const std::vector<OUString>& pattern = allTexts[firstRow];
    const size_t cellCount = pattern.size();
    // Every row a copy of the first, cell for cell.
    for (size_t r = 0; r < records.size(); ++r)
        if (allTexts[firstRow + r] != pattern || rowCellNames[firstRow + r].second.size() != cellCount)
            return false;
    // Each row's new cell texts, as the steps would leave them; only a
    // token that is its cell's whole text, replaced by a value without
    // codes or removed, can be written this way.
    std::vector<std::vector<std::optional<OUString>>> filled(records.size(),
                                                             std::vector<std::optional<OUString>>(cellCount));
    // Each step takes the first cell, from the last one used on, that holds its token.
    for (size_t r = 0; r < records.size(); ++r) {
        size_t cell = 0;
        bool pastCell = false;
        for (const TokenStep& step : records[r]) {
            size_t found = cellCount;
            for (size_t c = cell; c < cellCount; ++c) {
                // Cells already filled are passed over, and so is the cell just used.
                if (filled[r][c] || (c == cell && pastCell))
                    continue;
                if (pattern[c].indexOf(step.token) >= 0) {
                    found = c;
                    break;
                }
            }
            // A token in no cell left does nothing, as in the step-by-step fill.
            if (found == cellCount)
                continue;
            // Only a token that is its cell's whole text, with a value without '^', qualifies:
            // pattern {"<<Name>>", "Qty: <<Q>>"} fails on the second cell.
            if (pattern[found] != step.token || step.value.indexOf(u'^') >= 0)
                return false;
            // An insert writes its value; any other kind leaves the cell empty.
            filled[r][found] = step.kind == u'I' ? step.value : OUString();
            cell = found;
            pastCell = true;
        }
    }
    // The same cells in every row, written a run of neighbouring cells at a time.
    for (size_t r = 1; r < records.size(); ++r)
        for (size_t c = 0; c < cellCount; ++c)
            if (filled[r][c].has_value() != filled[0][c].has_value())
                return false;
    std::vector<OUString> names, texts;
    for (size_t r = 0; r < records.size(); ++r)
        for (size_t c = 0; c < cellCount; ++c)
            if (filled[r][c]) {
                names.push_back(rowCellNames[firstRow + r].second[c]);
                texts.push_back(*filled[r][c]);
            }
    // In one call inside the office where it can; else each run of neighbouring cells is written
    // across all the rows as one rectangle.
    if (!writeCellsInOffice(table, names, texts)) {
        const Reference<css::table::XCellRange> range(table, UNO_QUERY);
        if (!range.is())
            return false;
        for (size_t c = 0; c < cellCount;) {
            if (!filled[0][c]) {
                ++c;
                continue;
            }
            size_t end = c;
            while (end + 1 < cellCount && filled[0][end + 1])
                ++end;
            // One row of values for each record, as wide as the run.
            Sequence<Sequence<Any>> data(sal_Int32(records.size()));
            for (size_t r = 0; r < records.size(); ++r) {
                Sequence<Any> cells(sal_Int32(end - c + 1));
                for (size_t k = c; k <= end; ++k)
                    cells.getArray()[k - c] <<= *filled[r][k];
                data.getArray()[r] = cells;
            }
            const OUString name =
                rowCellNames[firstRow].second[c] + ":" + rowCellNames[firstRow + records.size() - 1].second[end];
            as<css::sheet::XCellRangeData>(range->getCellRangeByName(name))->setDataArray(data);
            c = end + 1;
        }
    }
    // Tells settlePendingRows which columns the fill wrote.
    written->assign(cellCount, false);
    for (size_t c = 0; c < cellCount; ++c)
        (*written)[c] = filled[0][c].has_value();
    return true;
}

void Document::fillRows(const OUString& rows)
{
    requireOpen();
    // After PasteRows and a Move of rows the fill's first row is known
    // without the view, which the fill's end places anew.
    const std::optional<PendingCursor> pendingCursor = m_pendingCursor;
    // Only a deferred cursor moved by rows gives the first row without the view.
    std::optional<Cell> first = pendingCursorRow();
    if (first) {
        m_pendingCursor.reset();
        try {
            fillRowsFrom(*first, rows);
        } catch (...) {
            // A fill that fails leaves the cursor where the members before put it.
            m_pendingCursor = pendingCursor;
            placeCursor();
            throw;
        }
        return;
    }
    placeCursor();
    // Otherwise the first row is the chosen row or the view cursor's.
    first = m_rowSelected ? m_rowSelected : currentCell();
    if (!first)
        throw notInTable();
    fillRowsFrom(*first, rows);
}

void Document::fillRowsFrom(const Cell& firstCell, const OUString& rows)
{
    // Wrapped so the code below reads it through ->.
    const std::optional<Cell> first = firstCell;
    const Reference<text::XTextTable> table = first->table;
    // The cells of every row and their texts, read once.
    const auto rowCellNames = rowsOfCells(table->getCellNames());
    const std::vector<std::vector<TokenStep>> records = parseTokenSteps(rows);
    // Rows wait on this table only when its name matches the pending rows'.
    const bool pending = m_pendingRows && m_pendingRows->table == as<css::container::XNamed>(table)->getName();
    std::vector<std::vector<OUString>> allTexts;
    // Every row to fill lies between the first waiting copy and the row they were copied from;
    // rows outside are left empty.
    if (pending && first->row >= m_pendingRows->first
        && first->row + int(records.size()) - 1 <= m_pendingRows->source) {
        // Every row to fill still waits for its texts or is the row they
        // come from: they are known, and no other row is read.
        allTexts.resize(rowCellNames.size());
        for (size_t r = 0; r < allTexts.size(); ++r) {
            const int row = rowCellNames[r].first;
            if (row >= first->row && row < first->row + int(records.size()))
                allTexts[r] = m_pendingRows->texts;
        }
    } else {
        // Otherwise all the table's texts are read, and the waiting rows are overlaid below.
        allTexts = cellTexts(table, rowCellNames);
        // Rows still waiting for their texts are read as they will be.
        for (size_t r = 0; pending && r < allTexts.size(); ++r) {
            const int row = rowCellNames[r].first;
            if (row >= m_pendingRows->first && row <= m_pendingRows->last)
                allTexts[r] = m_pendingRows->texts;
        }
    }
    size_t rowIndex = 0;
    // A first row not found leaves the index past the end: the fast path declines and the loop
    // below fails on it.
    while (rowIndex < rowCellNames.size() && rowCellNames[rowIndex].first != first->row)
        ++rowIndex;
    // The model alone is changed: the office lays the table out once at the
    // end, not after every value.
    ModelLock lock(m_frameModel, m_model);
    lock.hold();
    std::vector<bool> written;
    // The fast path wrote the cells; waiting rows are settled without the columns it wrote in the
    // rows it filled.
    if (fillWholeCells(table, rowCellNames, allTexts, rowIndex, records, &written)) {
        settlePendingRows(written, first->row, first->row + int(records.size()) - 1);
        m_rowSelected.reset();
        cursorBelowRows(table, first->row + int(records.size()) - 1);
        return;
    }
    // The step path writes all waiting rows first, so the cells it finds hold their texts.
    settlePendingRows();
    int row = first->row;
    for (const std::vector<TokenStep>& steps : records) {
        // More records than rows fails, naming the first missing row.
        if (rowIndex >= rowCellNames.size())
            throw Failure{kErrorOfficeCall, "There is no row " + std::to_string(row) + " to fill."};
        const std::vector<OUString>& names = rowCellNames[rowIndex].second;
        std::vector<Reference<text::XText>> cells(names.size());
        std::vector<OUString> texts;
        for (size_t c = 0; c < names.size(); ++c) {
            // Without texts read beforehand, each cell is fetched and read here.
            if (allTexts.empty()) {
                cells[c] = as<text::XText>(table->getCellByName(names[c]));
                texts.push_back(cells[c]->getString());
            } else {
                texts.push_back(allTexts[rowIndex][c]);
            }
        }
        size_t cell = 0;
        sal_Int32 offset = 0;
        for (const TokenStep& step : steps) {
            const sal_Unicode kind = step.kind;
            const OUString& token = step.token;
            const OUString& value = step.value;
            // The token's next place in the row from where the last step ended.
            sal_Int32 hit = -1;
            // The search goes on in the current cell from the offset, and in later cells from
            // their start; cells already left are not revisited.
            for (size_t c = cell; c < cells.size(); ++c) {
                hit = texts[c].indexOf(token, c == cell ? offset : 0);
                if (hit >= 0) {
                    if (c != cell)
                        cell = c, offset = 0;
                    break;
                }
            }
            if (hit < 0)
                continue;
            if (!cells[cell].is())
                cells[cell] = as<text::XText>(table->getCellByName(names[cell]));
            const Reference<text::XText>& t = cells[cell];
            // A new cursor starts at the start of the cell.
            const Reference<text::XTextCursor> c = t->createTextCursor();
            // The cursor is moved to the match and extended over the token.
            if (hit > 0)
                c->goRight(sal_Int16(hit), false);
            c->goRight(sal_Int16(token.getLength()), true);
            // 'I' replaces the token, 'P' removes its paragraph, any other kind removes the token
            // alone.
            if (kind == u'I') {
                replaceWithCodes(Reference<text::XTextRange>(c.get()), value);
            } else if (kind == u'P') {
                const Reference<text::XParagraphCursor> pc = as<text::XParagraphCursor>(c);
                pc->gotoStartOfParagraph(false);
                pc->gotoEndOfParagraph(true);
                const sal_Int32 length = c->getString().getLength();
                // With its mark, unless it is the cell's last paragraph.
                const Reference<text::XTextCursor> withMark =
                    t->createTextCursorByRange(Reference<text::XTextRange>(c.get()));
                // The mark goes too only when the next paragraph starts within two characters of
                // this one's end; otherwise the paragraph's text alone is emptied.
                if (as<text::XParagraphCursor>(withMark)->gotoNextParagraph(true)
                    && withMark->getString().getLength() <= length + 2)
                    withMark->setString(OUString());
                else
                    c->setString(OUString());
            } else {
                c->setString(OUString());
            }
            // Where this step ended, in the cell's text as it now is (worked
            // out here when the office put in the value as given).
            const OUString before = texts[cell];
            // A paragraph removal, or a value with '^', is read back from the cell, since its
            // result is not worked out here.
            if (kind == u'P' || value.indexOf(u'^') >= 0)
                texts[cell] = t->getString();
            else
                texts[cell] = before.replaceAt(hit, token.getLength(), kind == u'I' ? value : OUString());
            // After an insert the next search starts past the value: 2 + 5 + (7 - 9) = 5, just
            // after "yes".
            offset = kind == u'P' ? std::min(hit, texts[cell].getLength())
                                  : hit + token.getLength() + (texts[cell].getLength() - before.getLength());
            offset = std::clamp(offset, sal_Int32(0), texts[cell].getLength());
            if (kind == u'P') {
                // Back to the start of what is now the paragraph there.
                const sal_Int32 lineStart = texts[cell].lastIndexOf(u'\n', offset) + 1;
                offset = std::max(sal_Int32(0), std::min(offset, lineStart));
            }
        }
        ++row;
        ++rowIndex;
    }
    m_rowSelected.reset();
    // The cursor goes below the last row filled.
    cursorBelowRows(table, row - 1);
}

std::string Document::applyTokens(const OUString& encoded, const FindOptions& find,
                                  const std::function<Reference<text::XText>()>& scope, const StepFailure& failed)
{
    requireOpen();
    std::vector<TokenStep> steps;
    // All records' steps in one list; the result holds '1' or '0' for each, in that order.
    for (std::vector<TokenStep>& record : parseTokenSteps(encoded))
        steps.insert(steps.end(), record.begin(), record.end());
    std::string found(steps.size(), '0');
    // Only inserts are made, each in every place its token stands; the scope is fetched once, at
    // the first insert.
    if (scope) {
        // A header or footer takes inserts only, each in every place it stands.
        Reference<text::XText> text;
        bool known = false;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].kind != u'I')
                continue;
            try {
                if (!known) {
                    text = scope();
                    known = true;
                }
                FindOptions opts;
                opts.text = steps[i].token;
                opts.beginAtTop = true;
                if (text.is() && replaceIn(text, opts, steps[i].value))
                    found[i] = '1';
            } catch (...) {
                // A failing step is reported and stays '0'; the steps after it still run.
                failed("Replace Header/Footer ", std::current_exception());
            }
        }
        return found;
    }
    ModelLock lock(m_frameModel, m_model);
    // Held while the model alone changes; let go around each removal through the view.
    lock.hold();
    // Where the last step left the selection (at its end); null while the
    // view's own cursor is there.
    Reference<text::XTextRange> stepEnd;
    bool removed = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The steps the model alone takes go together, in the office's own
        // process where it can; what is left is a removal for the view, or
        // one whose failure its member reports.
        const StepRun run = runInModel(encoded, steps, i, stepEnd, find);
        // The run's flags cover steps i to run.next - 1.
        std::copy(run.found.begin(), run.found.end(), found.begin() + std::ptrdiff_t(i));
        if (run.found.find('1') != std::string::npos)
            m_rowSelected.reset();
        if (run.end.is())
            stepEnd = run.end;
        removed = removed || run.removed;
        // i jumps to the first step left for the view; the loop's ++i then follows it.
        i = run.next;
        if (i >= steps.size())
            break;
        const TokenStep& step = steps[i];
        // A removal: the token found as Search finds it, from the selection on.
        Reference<text::XTextRange> r;
        Reference<text::XParagraphCursor> cursor; // the match itself, which the office gives as a cursor
        bool plainBody = false;
        FindOptions opts = find;
        opts.text = step.token;
        Reference<text::XTextRange> from;
        const auto findToken = [&] { r = m_finder->findWrapping(from, opts, &plainBody, &cursor); };
        try {
            // From the top, or where the last step ended, or else from the view's cursor.
            if (opts.beginAtTop)
                from = opts.forward ? m_body->getStart() : m_body->getEnd();
            else if (stepEnd.is())
                from = stepEnd->getEnd();
            else
                from = opts.forward ? viewCursor()->getStart() : viewCursor()->getEnd();
            findToken();
        } catch (...) {
            // Reported, and the step stays '0'.
            failed("Search ", std::current_exception());
            continue;
        }
        if (!r.is())
            continue;
        found[i] = '1';
        m_rowSelected.reset();
        // What a selection left over from before would change goes through the view.
        const bool modelAlone = plainBody && !m_markless.is() && !m_clip.patternKept;
        // A token alone is cleared in the model.
        if (modelAlone && step.kind != u'P' && step.kind != u'B') {
            try {
                r->setString(OUString());
            } catch (...) {
                // Cut fails silently.
            }
            stepEnd = r;
            removed = true;
            continue;
        }
        if (modelAlone) {
            Reference<text::XTextRange> left;
            try {
                // The range left after the paragraph goes; null when the match was moved over its
                // paragraph.
                left = m_finder->removeParagraph(r, cursor);
            } catch (...) {
                failed("Select Paragraph ", std::current_exception());
                // Cut then takes what Search selected: the token.
                try {
                    r->setString(OUString());
                } catch (...) {
                }
                left = r;
            }
            if (left.is()) {
                stepEnd = left;
                removed = true;
                continue;
            }
            // The match was moved over its paragraph: found again, as it was, for the view.
            if (cursor.is()) {
                try {
                    // The moved match is found again from the same place for the view.
                    findToken();
                } catch (...) {
                    failed("Search ", std::current_exception());
                    found[i] = '0';
                    continue;
                }
                if (!r.is()) {
                    found[i] = '0';
                    continue;
                }
            }
        }
        // The view's selection and clip are used: it must show what the model holds.
        lock.release();
        if (!removeThroughView(r, step.kind, failed))
            found[i] = '0';
        else
            removed = true;
        // The next search starts from the view's cursor, where Cut left it.
        stepEnd.clear();
        lock.hold();
    }
    if (stepEnd.is()) {
        try {
            // The view cursor goes where the last model step ended.
            viewCursor()->gotoRange(stepEnd->getEnd(), false);
        } catch (...) {
            // The step's own member would have failed silently.
        }
    }
    if (removed) {
        // Removed text is not kept: Paste afterwards has nothing, and no paragraph is held without
        // its mark.
        m_clip = Clip{};
        m_markless.clear();
    }
    return found;
}

StepRun Document::runInModel(const OUString& encoded, const std::vector<TokenStep>& steps, size_t first,
                             const Reference<text::XTextRange>& end, const FindOptions& find)
{
    // Worked out as applyTokens does it, for the job or the local runner.
    const bool modelAlone = !m_markless.is() && !m_clip.patternKept;
    const Reference<css::task::XJob> job = stepsJob();
    if (!job.is()) {
        // The local runner asks the view for a start only when it needs one.
        return runModelSteps(*m_finder, steps, first, end, find, modelAlone, [this](bool forward) {
            return forward ? viewCursor()->getStart() : viewCursor()->getEnd();
        });
    }
    const Sequence<beans::NamedValue> arguments =
        withFindArguments("Steps", find,
                          {beans::NamedValue(OUString("Steps"), Any(encoded)),
                           beans::NamedValue(OUString("First"), Any(sal_Int32(first))),
                           beans::NamedValue(OUString("End"), end.is() ? Any(end) : Any()),
                           beans::NamedValue(OUString("ModelAlone"), Any(modelAlone))});
    Sequence<Any> answer;
    OUString found;
    sal_Int32 next = 0;
    StepRun run;
    // Four answers: a flag for each step from first to next, next itself between first and the
    // step count, the end range and whether anything was removed.
    if (!(job->execute(arguments) >>= answer) || answer.getLength() != 4 || !(answer[0] >>= found)
        || !(answer[1] >>= next) || next < sal_Int32(first) || size_t(next) > steps.size()
        || found.getLength() != next - sal_Int32(first) || !(answer[3] >>= run.removed))
        throw Failure{kErrorOfficeCall, "LibreOffice Writer gave a malformed answer to the merge steps."};
    // An empty end leaves run.end null, and the caller keeps its own.
    answer[2] >>= run.end;
    run.next = size_t(next);
    run.found = toUtf8(found);
    return run;
}

bool Document::removeThroughView(const Reference<text::XTextRange>& found, sal_Unicode kind, const StepFailure& failed)
{
    try {
        // Only a failing select reports the step as not done; failures after it still count as
        // done.
        select(found);
    } catch (...) {
        failed("Search ", std::current_exception());
        return false;
    }
    bool row = false;
    // 'B' takes the row when the match is in a table, else its paragraph.
    if (kind == u'B') {
        try {
            row = inTable();
        } catch (...) {
            failed("InTable ", std::current_exception());
        }
    }
    if (row) {
        try {
            selectRow();
        } catch (...) {
            failed("Select Row ", std::current_exception());
        }
    } else if (kind == u'P' || kind == u'B') {
        try {
            selectParagraph();
        } catch (...) {
            failed("Select Paragraph ", std::current_exception());
        }
    }
    try {
        cut();
    } catch (...) {
        // Cut fails silently.
    }
    return true;
}

void Document::selectParagraph()
{
    const Reference<text::XTextViewCursor> vc = viewCursor();
    m_rowSelected.reset();
    const Reference<text::XText> t = vc->getText();
    const Reference<text::XTextCursor> c = t->createTextCursorByRange(vc->getStart());
    const Reference<text::XParagraphCursor> pc = as<text::XParagraphCursor>(c);
    // The whole paragraph the selection starts in, without its mark.
    pc->gotoStartOfParagraph(false);
    pc->gotoEndOfParagraph(true);
    const sal_Int32 length = c->getString().getLength();
    // The paragraph mark belongs to the paragraph, unless a table follows.
    const Reference<text::XTextCursor> withMark = t->createTextCursorByRange(Reference<text::XTextRange>(c.get()));
    m_markless.clear();
    // The mark goes with it when the next paragraph starts within two characters.
    if (as<text::XParagraphCursor>(withMark)->gotoNextParagraph(true)
        && withMark->getString().getLength() <= length + 2) {
        vc->gotoRange(withMark->getStart(), false);
        vc->gotoRange(withMark->getEnd(), true);
        return;
    }
    vc->gotoRange(c->getStart(), false);
    vc->gotoRange(c->getEnd(), true);
    // Remembered only in the body, for Cut to remove the paragraph whole.
    if (t == m_body)
        m_markless.set(t->createTextCursorByRange(Reference<text::XTextRange>(c.get())), UNO_QUERY);
}

OUString Document::selectionText()
{
    requireOpen();
    // A chosen row reads as its cells' texts, set apart by tabs.
    if (m_rowSelected) {
        OUStringBuffer out;
        const std::vector<OUString> names = rowCells(m_rowSelected->table, m_rowSelected->row);
        for (size_t i = 0; i < names.size(); ++i) {
            if (i)
                appendChar(out, '\t');
            out.append(as<text::XText>(m_rowSelected->table->getCellByName(names[i]))->getString());
        }
        return out.makeStringAndClear();
    }
    return selectedRange()->getString();
}

Reference<text::XTextRange> Document::selectedRange() const
{
    // The view's selection: its cursor reads (and writes) nothing inside a table cell.
    const Any selected = selection()->getSelection();
    Reference<css::container::XIndexAccess> ranges;
    // The first range of the selection, else the view cursor itself.
    if ((selected >>= ranges) && ranges.is() && ranges->getCount() > 0) {
        Reference<text::XTextRange> first;
        ranges->getByIndex(0) >>= first;
        if (first.is())
            return first;
    }
    return Reference<text::XTextRange>(viewCursor(), UNO_QUERY);
}

void Document::collapseRowSelection(bool toEnd)
{
    // Only called with a row chosen.
    const Cell row = *m_rowSelected;
    m_rowSelected.reset();
    // Start: the row's first cell. End: the next row's, or past the table after its last row.
    if (!toEnd)
        cursorToRow(row.table, row.row, 0);
    else if (row.row < rowCount(row.table))
        cursorToRow(row.table, row.row + 1, 0);
    else
        cursorAfterTable(row.table);
}

void Document::moveBy(int unit, int count, bool extend)
{
    const Reference<text::XTextViewCursor> vc = viewCursor();
    // A count of 0 does nothing, whatever the unit.
    if (count == 0)
        return;
    const bool forward = count > 0;
    const int n = forward ? count : -count;
    switch (unit) {
    case kCharacter: forward ? vc->goRight(sal_Int16(n), extend) : vc->goLeft(sal_Int16(n), extend); return;
    case kLine:
        forward ? as<css::view::XViewCursor>(vc)->goDown(n, extend) : as<css::view::XViewCursor>(vc)->goUp(n, extend);
        return;
    case kWord:
    case kParagraph: {
        const Reference<text::XTextCursor> c =
            vc->getText()->createTextCursorByRange(forward ? vc->getEnd() : vc->getStart());
        for (int i = 0; i < n; ++i) {
            bool moved;
            if (unit == kWord)
                moved = forward ? as<text::XWordCursor>(c)->gotoNextWord(false)
                                : as<text::XWordCursor>(c)->gotoPreviousWord(false);
            else
                moved = forward ? as<text::XParagraphCursor>(c)->gotoNextParagraph(false)
                                : as<text::XParagraphCursor>(c)->gotoPreviousParagraph(false);
            // Stops early at the text's edge.
            if (!moved)
                break;
        }
        vc->gotoRange(c->getStart(), extend);
        return;
    }
    case kCell: {
        const std::optional<Cell> cell = currentCell();
        if (!cell)
            throw notInTable();
        const Sequence<OUString> names = cell->table->getCellNames();
        sal_Int32 i = 0;
        while (i < names.getLength() && names[i] != cell->name)
            ++i;
        // The target is clamped to the table's cells: from the third of six cells, 10 forward
        // gives the last.
        const sal_Int32 target = std::clamp<sal_Int32>(i + (forward ? n : -n), 0, names.getLength() - 1);
        vc->gotoRange(as<text::XText>(cell->table->getCellByName(names[target]))->getStart(), extend);
        return;
    }
    case kRow: {
        std::optional<Cell> cell = currentCell();
        int from = cell ? cell->row : 0;
        if (!cell && !forward) {
            // Just below a table, rows are counted from the one under its last.
            const Reference<text::XTextRange> here = vc->getStart();
            // One character back tells whether a table ends just above.
            vc->goLeft(1, false);
            cell = currentCell();
            if (!cell)
                vc->gotoRange(here, false);
            else
                from = cell->row + 1;
        }
        if (!cell)
            throw notInTable();
        // Clamped to the table: from row 2, -5 gives row 1.
        const int row = std::clamp(from + count, 1, rowCount(cell->table));
        cursorToRow(cell->table, row, cell->column);
        return;
    }
    default: throw Failure{kErrorBadValue, "The unit " + std::to_string(unit) + " cannot be used here."};
    }
}

void Document::moveAcross(int count, int unit, bool extend, bool right)
{
    requireOpen();
    // A selected row first collapses to its start or end, which takes one step.
    if (m_rowSelected && !extend) {
        collapseRowSelection(right);
        // The collapse takes one step: moveRight of 3 with a row chosen goes to the next row's
        // start, then 2 more.
        --count;
    }
    m_rowSelected.reset();
    moveBy(unit, right ? count : -count, extend);
}

void Document::moveLeft(int count, int unit, bool extend)
{
    moveAcross(count, unit, extend, false);
}

void Document::moveRight(int count, int unit, bool extend)
{
    moveAcross(count, unit, extend, true);
}

void Document::placeCursor()
{
    if (!m_pendingCursor)
        return;
    const PendingCursor pending = *m_pendingCursor;
    m_pendingCursor.reset();
    // The note is cleared first, so the move below is made, not deferred again.
    cursorBelowRows(pending.table, pending.below);
    if (pending.moved)
        move(kRow, pending.rows);
}

std::optional<Document::Cell> Document::pendingCursorRow()
{
    if (!m_pendingCursor || !m_pendingCursor->moved)
        return std::nullopt;
    const PendingCursor& pending = *m_pendingCursor;
    const int rows = rowCount(pending.table);
    int from = 0;
    // Inside the table the note's row is below + 1; below the table only moves up reach it,
    // counted from rows + 1.
    if (pending.below < rows)
        from = pending.below + 1;
    else if (pending.rows < 0)
        from = rows + 1; // just below the table, rows are counted from the one under its last
    else
        return std::nullopt;
    Cell cell;
    cell.table = pending.table;
    // Below 3 of 5 rows and a move of -1: from 4, row 3.
    cell.row = std::clamp(from + pending.rows, 1, rows);
    return cell;
}

void Document::move(int unit, int count)
{
    requireOpen();
    // The first Move of rows after a cut or paste is only noted; later ones place the cursor.
    if (m_pendingCursor && unit == kRow && !m_pendingCursor->moved) {
        m_pendingCursor->moved = true;
        m_pendingCursor->rows = count;
        return;
    }
    placeCursor();
    if (m_rowSelected) {
        const Cell row = *m_rowSelected;
        m_rowSelected.reset();
        // A chosen row collapses to its first cell.
        cursorToRow(row.table, row.row, 0);
    } else {
        const Reference<text::XTextViewCursor> vc = viewCursor();
        // Collapsed toward the move's direction.
        count < 0 ? vc->collapseToStart() : vc->collapseToEnd();
    }
    moveBy(unit, count, false);
}

void Document::startOfParagraph()
{
    const Reference<text::XTextViewCursor> vc = viewCursor();
    m_rowSelected.reset();
    const Reference<text::XTextCursor> c = vc->getText()->createTextCursorByRange(vc->getStart());
    as<text::XParagraphCursor>(c)->gotoStartOfParagraph(false);
    vc->gotoRange(c->getStart(), false);
}

void Document::endOfParagraph()
{
    // A paragraph ends after its mark: the next paragraph's start, unless it
    // is the last of its text (or a table follows).
    const Reference<text::XTextViewCursor> vc = viewCursor();
    m_rowSelected.reset();
    const Reference<text::XText> t = vc->getText();
    const Reference<text::XTextCursor> c = t->createTextCursorByRange(vc->getEnd());
    as<text::XParagraphCursor>(c)->gotoEndOfParagraph(false);
    const Reference<text::XTextCursor> next = t->createTextCursorByRange(Reference<text::XTextRange>(c.get()));
    const bool followed = as<text::XParagraphCursor>(next)->gotoNextParagraph(false);
    // Past the mark onto the next paragraph, else at this paragraph's end.
    vc->gotoRange(followed ? next->getStart() : c->getStart(), false);
}

void Document::cellEdge(bool end)
{
    requireOpen();
    std::optional<Cell> cell = m_rowSelected ? m_rowSelected : currentCell();
    if (!cell)
        throw notInTable();
    // With a row selected, the selection's own first or last cell.
    if (m_rowSelected) {
        const std::vector<OUString> names = rowCells(cell->table, cell->row);
        // With a row chosen, the row's first or last cell.
        cell->name = end ? names.back() : names.front();
    }
    m_rowSelected.reset();
    const Reference<text::XText> t = as<text::XText>(cell->table->getCellByName(cell->name));
    viewCursor()->gotoRange(end ? t->getEnd() : t->getStart(), false);
}

void Document::startOfCell()
{
    cellEdge(false);
}

void Document::endOfCell()
{
    cellEdge(true);
}

void Document::gotoLine(int line)
{
    const Reference<text::XTextViewCursor> vc = viewCursor();
    m_rowSelected.reset();
    vc->gotoRange(m_body->getStart(), false);
    // Lines are the view's, counted from the body's start; 1 or below stays there.
    if (line > 1)
        as<css::view::XViewCursor>(vc)->goDown(sal_Int16(line - 1), false);
}

} // namespace zarn::office
