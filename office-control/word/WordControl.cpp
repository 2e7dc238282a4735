/*
 * Serves the word-processor control's members by sending each call, chosen by its dispatch id, to
 * the office or the document it drives through UNO. The control holds a shared pointer to an
 * office, at most one document of its own, and a flag for a document lost with its office.
 * office() starts a stopped office again, while document() drops a document whose office start has
 * gone and fails instead. Before most members run, any pending cursor placement and pending row
 * texts are settled on the open document. UNO exceptions become control failures, and the Writer
 * flavour differs in start, visibility, reading, searching, closing and quitting.
 */
#include "office-control/word/WordControl.h"

#include <sys/stat.h>

#include <ctime>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XTextCopy.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/thePathSettings.hpp>

#include "office-control/word/Document.h"
#include "office-control/word/Office.h"
#include "office-control/word/Uno.h"

namespace zarn::office {

using namespace uno;

namespace {

// A drafts folder for documents that were never saved: $XDG_DATA_HOME/Zarn/Drafts/.
std::string draftsFolder()
{
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, as the XDG base directory
    // convention has it.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = data + QStringLiteral("/Zarn/Drafts");
    // mkpath creates every missing parent folder and leaves a folder that exists already as it is.
    QDir().mkpath(folder);
    return folder.toStdString() + "/";
}

bool pathTaken(const std::string& path)
{
    struct stat st {};
    // lstat rather than stat: a dangling symbolic link still counts as taken, so no copy is
    // written through it.
    return lstat(path.c_str(), &st) == 0;
}

// stem + extension, or the first of "stem (2)", "stem (3)" ... that no file
// takes: a copy written here never replaces another file.
std::string freeName(const std::string& stem, const std::string& extension)
{
    std::string name = stem + extension;
    // The loop ends at the first free name: with "Letter.pdf" and "Letter (2).pdf" both present
    // the result is "Letter (3).pdf".
    for (int n = 2; pathTaken(name); ++n)
        name = stem + " (" + std::to_string(n) + ")" + extension;
    return name;
}

std::string draftName(const std::string& title, const char* extension)
{
    std::string base;
    // Dropping slashes and NUL bytes keeps the name inside the drafts folder and whole as a C
    // path; a title "a/b" gives "ab".
    for (char c : title)
        if (c != '/' && c != '\0')
            base += c;
    // An empty title, or one that is only "." or "..", would name the folder itself or its parent,
    // so "Document" is used instead.
    if (base.empty() || base == "." || base == "..")
        base = "Document";
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp is a space, then year, month and day, a dash, and hours, minutes and seconds of
    // local time.
    std::strftime(stamp, sizeof stamp, " %Y%m%d-%H%M%S", &local);
    // Drafts of one second each keep a file of their own.
    return freeName(draftsFolder() + base + stamp, extension);
}

bool fileWritten(const std::string& path)
{
    struct stat st {};
    // Only a regular file of more than zero bytes counts, so a zero-length file left by a failed
    // export fails the check.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The find settings of a member whose text to find is a[text] and whose
// WrapAction ... MatchAllWordForms start at a[options].
FindOptions findOptions(const Args& a, size_t text, size_t first)
{
    FindOptions opts;
    opts.text = fromUtf8(a[text].text);
    // Argument first + 3, the case setting, is never read. With first = 2 the wrap comes from
    // a[2], direction from a[3], start at the top from a[4], whole words from a[6] and wildcards
    // from a[7].
    opts.wrap = a[first].number;
    opts.forward = a[first + 1].flag();
    opts.beginAtTop = a[first + 2].flag();
    // Tokens are matched exactly: the office's case-insensitive search also
    // folds what a template means literally.
    opts.matchCase = true;
    opts.wholeWord = a[first + 4].flag();
    opts.wildcards = a[first + 5].flag();
    return opts;
}

} // namespace

WordControl::WordControl(const ClassEntry& entry, Flavour flavour) : Control(entry), m_flavour(flavour) {}

// Defaulted here, where Office and Document are complete types, so the smart pointers can destroy
// them.
WordControl::~WordControl() = default;

Office& WordControl::office()
{
    // Without a prior start no office exists, and every member that needs one fails with the
    // no-object error.
    if (!m_office)
        throw Failure{kErrorNoObject, "LibreOffice Writer has not been started."};
    // An office that went away (it crashed or was ended) is started again.
    if (!m_office->running())
        m_office->start();
    return *m_office;
}

Document& WordControl::document()
{
    if (!m_document || !m_office) {
        // Called first so that, with no office at all, its failure comes before the no-document
        // one; a stopped office is started again before the failure.
        office();
        throw Failure{kErrorNoObject, "There is no document open in LibreOffice Writer."};
    }
    // A document dies with its office start: the office is not started again
    // for it (the next document starts one), and one started since, by this
    // control or another, does not have it. A document closed already (the
    // Writer keeps it) says so itself.
    if (m_document->open() ? !m_document->officeRuns() : !m_office->running()) {
        // m_lost makes the question member answer false even when another control has started the
        // office again since.
        m_document.reset();
        m_lost = true;
        throw Failure{kErrorOfficeCall, "The connection to LibreOffice Writer was lost."};
    }
    return *m_document;
}

Office& WordControl::officeOfDocument()
{
    // With a document, its office is reached through document(), which fails on a lost document
    // rather than starting an office for it.
    if (m_document)
        return document().office();
    return office();
}

Failure WordControl::failureOf(std::exception_ptr e) const
{
    try {
        // Rethrowing sorts the exception by type. DisposedException derives from the UNO
        // Exception, so its handler must come first or the general one would take it.
        std::rethrow_exception(e);
    } catch (const css::lang::DisposedException&) {
        // The office checks its own state before the loss is reported.
        if (m_office)
            m_office->checkAfterDisposed();
        return Failure{kErrorOfficeCall, "The connection to LibreOffice Writer was lost."};
    } catch (const css::uno::Exception& x) {
        return uno::failureOf(x);
    } catch (...) {
        // Anything that is not a UNO exception goes to the base control's mapping.
        return Control::failureOf(std::current_exception());
    }
}

std::string WordControl::messageFor(const Member& member, const Args& args, const Failure& f) const
{
    // With no file name, a description such as "could not be written:" loses its trailing colon;
    // with a file a.odt the result is the label, the description, a space and a.odt.
    if (std::string_view(member.name) == "SaveDoc") {
        // A plain reason ends with a colon before the file it names.
        if (args[0].text.empty() && !f.description.empty() && f.description.back() == ':')
            return std::string(member.label) + f.description.substr(0, f.description.size() - 1);
        return std::string(member.label) + f.description + " " + args[0].text;
    }
    return Control::messageFor(member, args, f);
}

Answer WordControl::run(const Member& member, const Args& a)
{
    const bool writer = m_flavour == Flavour::Writer;
    // Rows copied by PasteRows get their texts from FillRows, and the view's
    // cursor its place, or before any other member but a cursor move (or the
    // question after a failure) sees the document. A document whose office
    // start has gone has nothing left to settle.
    if (m_document && member.dispId != 0x6003002A && member.dispId != 0x6003001F && member.dispId != 0x6003002B
        && m_document->officeRuns()) {
        // PasteRows places a noted cursor itself where it needs it.
        if (member.dispId != 0x60030029)
            m_document->placeCursor();
        // PasteRows passes this check as well, so rows left pending by an earlier call are settled
        // before it copies new ones.
        m_document->settlePendingRows();
    }
    // Ids with no case here fall out of the switch to the failure below it.
    switch (member.dispId) {
    // A private office only for the Word flavour with a true first argument; the Writer flavour
    // always takes the shared office.
    case 0x68030013: return start(!writer && a[0].flag());
    // The Writer flavour answers 1 without touching any window.
    case 0x68030012: return writer ? Answer::byte(1) : setVisible(a[0].flag());
    case 0x68030011:
        if (!writer) {
            // Called for its checks: it fails on a lost document and starts a stopped office.
            officeOfDocument();
            if (m_document && m_office->showsWindows())
                m_document->toFront();
        }
        return Answer::byte(1);
    case 0x68030010:
        office();
        // Replaces any Document held before, and clears m_lost so the question member answers by
        // the new document.
        m_document = Document::load(m_office, a[0].text, false);
        m_lost = false;
        return Answer::byte(1);
    case 0x6803000F:
        office();
        // The same as the case above except for the third argument, true only for the Word flavour
        // with a file name given.
        m_document = Document::load(m_office, a[0].text, !writer && !a[0].text.empty());
        m_lost = false;
        return Answer::byte(1);
    case 0x6803000E: document().typeText(fromUtf8(a[0].text)); return Answer::byte(1);
    // The Writer flavour passes 0 and 0, which reads the whole body text.
    case 0x6803000D: return readText(writer ? 0 : a[0].number, writer ? 0 : a[1].number);
    case 0x6803000C:
        if (!writer) {
            officeOfDocument();
            if (m_document)
                m_document->lockScreen(!a[0].flag());
        }
        return Answer::byte(1);
    case 0x6803000B: return search(a);
    case 0x6803000A: return Answer::byte(document().inTable() ? 1 : 0);
    case 0x60030015: document().selectRow(); return Answer::empty();
    case 0x68030009: return replace(a);
    case 0x68030008: return Answer::longValue(int32_t(document().sections().size()));
    case 0x68030007: {
        const Reference<text::XText> t = document().headerFooter(a[0].number, a[1].flag(), a[2].number);
        // A header or footer that does not exist answers an empty string rather than failing.
        return Answer::string(t.is() ? toUtf8(t->getString()) : std::string());
    }
    case 0x68030006: return setHeaderFooter(a);
    case 0x68030005: return replaceHeaderFooter(a);
    case 0x68030004: return Answer::longValue(document().cellCount());
    case 0x68030003: return Answer::string(toUtf8(document().cellText(a[0].number)));
    case 0x60030016: document().cut(); return Answer::empty();
    case 0x60030017: document().selectParagraph(); return Answer::empty();
    case 0x68030002: return Answer::string(toUtf8(document().selectionText()));
    case 0x60030018: document().paste(); return Answer::empty();
    case 0x60030029: document().pasteRows(a[0].number); return Answer::empty();
    case 0x6003002A: document().fillRows(fromUtf8(a[0].text)); return Answer::empty();
    // Asked after a failure: a question, so it never starts an office.
    // A lost document's office is not running for its control, though
    // another may have started the office again.
    case 0x6003002B:
        return Answer::boolean(m_office && !m_lost
                               && (m_document && m_document->open() ? m_document->officeRuns() : m_office->running()));
    case 0x6003002C: return Answer::string(toUtf8(document().allText()));
    case 0x6003002D: return applyTokens(a);
    case 0x6003002E: return Answer::string(toUtf8(document().rowTexts()));
    case 0x6003002F: return takeRow(a);
    case 0x60030030: return Answer::boolean(document().readOnly());
    // Any third argument other than 0 is passed as true; the next case does the same.
    case 0x60030019: document().moveLeft(a[0].number, a[1].number, a[2].number != 0); return Answer::empty();
    case 0x6003001A: document().moveRight(a[0].number, a[1].number, a[2].number != 0); return Answer::empty();
    case 0x6003001B: document().startOfParagraph(); return Answer::empty();
    case 0x6003001C: document().startOfCell(); return Answer::empty();
    case 0x6003001D: document().endOfCell(); return Answer::empty();
    case 0x6003001E: document().endOfParagraph(); return Answer::empty();
    case 0x6003001F: document().move(a[0].number, a[1].number); return Answer::empty();
    case 0x60030020: document().finalise(); return Answer::empty();
    case 0x60030021:
        // An empty name saves to the document's own file; any other name saves under that name.
        if (a[0].text.empty())
            document().save();
        else
            document().saveAs(a[0].text);
        return Answer::empty();
    case 0x60030022: return saveAsPdf();
    case 0x60030023: return closeDocument(a[0].number);
    case 0x60030024: return stop(a[0].flag());
    case 0x60030025: return print(a[0].number);
    // Only the office checks of officeOfDocument run; the answer is always 0.
    case 0x60030026: officeOfDocument(); return Answer::integer(0);
    case 0x60030027: return defaultPath(a[0].number);
    case 0x60030028: document().gotoLine(a[0].number); return Answer::boolean(true);
    // This member and the next answer fixed values without reaching an office.
    case 0x68030001: return Answer::longValue(0);
    case 0x68030000: return Answer::string({});
    }
    // Reached only for a dispatch id that no case above handles.
    throw Failure{kErrorOfficeCall, std::string("The member ") + member.name + " is not available."};
}

Answer WordControl::start(bool privateOffice)
{
    try {
        // The shared office is the one stop() compares against to decide whether to end it.
        m_office = privateOffice ? Office::makePrivate() : Office::shared();
        m_office->start();
        // A new start clears the loss, so the question member answers by this office again.
        m_lost = false;
        return Answer::byte(1);
    } catch (...) {
        // The Writer flavour reports the failure itself in two messages and throws Reported; the
        // Word flavour rethrows the failure as it is.
        if (m_flavour == Flavour::Writer) {
            const Failure f = failureOf(std::current_exception());
            sendMessage("Start " + f.description);
            sendMessage(f.description);
            throw Reported{};
        }
        throw;
    }
}

Answer WordControl::setVisible(bool visible)
{
    // Fails on a lost document; without a document it only makes sure the office runs.
    officeOfDocument();
    if (!m_document)
        return Answer::byte(1);
    // An office that shows windows shows or hides the document's own window.
    if (m_office->showsWindows()) {
        m_document->showWindow(visible);
        if (visible)
            m_document->toFront();
        return Answer::byte(1);
    }
    // Hiding needs nothing when the office shows no windows.
    if (!visible)
        return Answer::byte(1);
    // A headless office shows nothing: the desktop's word processor gets the
    // saved file, or a copy of an unsaved document in the drafts folder.
    std::string file = m_document->location();
    // storeToURL writes a copy without changing the document's own location, so the document stays
    // unsaved and open here.
    if (file.empty()) {
        file = draftName(m_document->title(), ".odt");
        as<css::frame::XStorable>(m_document->component())
            ->storeToURL(fileUrl(file), seq({prop("FilterName", Any(OUString("writer8")))}));
    } else {
        // The desktop takes the saved file over; while this office held it
        // open (and locked) the desktop could only open it read-only.
        m_document->close(false);
        // The control is left without a document, so a later close by the Word flavour does
        // nothing.
        m_document.reset();
    }
    if (!handToDesktop(file))
        throw Failure{kErrorOfficeCall, "The document " + file + " could not be handed to the desktop."};
    return Answer::byte(1);
}

Answer WordControl::readText(int32_t from, int32_t to)
{
    // Positions count UTF-16 units of the body text and are clamped to 0..length.
    const OUString all = document().bodyText();
    const sal_Int32 n = all.getLength();
    auto clamp = [n](sal_Int32 v) { return std::max<sal_Int32>(0, std::min(v, n)); };
    sal_Int32 begin = 0, end = n;
    // With 10 units, from 3 and to 7 copy units 3 to 6; from 3 alone copies 3 to 10; from 8 with
    // to 4 gives end = begin and an empty text.
    if (from >= 1 && to >= 1) {
        begin = clamp(from);
        end = clamp(to);
    } else if (from >= 1) {
        begin = clamp(from);
    } else if (to >= 1) {
        begin = clamp(1);
        end = clamp(to);
    }
    if (end < begin)
        end = begin;
    return Answer::string(toUtf8(all.copy(begin, end - begin)));
}

Answer WordControl::search(const Args& a)
{
    FindOptions opts = findOptions(a, 0, 1);
    // The Writer flavour discards the parsed settings: only the text, a start at the top, no wrap,
    // and wildcards taken from a[6].
    if (m_flavour == Flavour::Writer) {
        // The Writer control finds the first match of the whole document.
        opts = FindOptions{};
        opts.text = fromUtf8(a[0].text);
        opts.beginAtTop = true;
        opts.wrap = 0;
        opts.wildcards = a[6].flag();
    }
    return Answer::byte(document().find(opts) ? 1 : 0);
}

Answer WordControl::replace(const Args& a)
{
    // The text to find is a[0], the replacement a[1], and the find settings start at a[2].
    const FindOptions opts = findOptions(a, 0, 2);
    const int option = a[10].number;
    // Values above 2 fail with a bad-value error before the document is touched.
    if (option > 2)
        throw Failure{kErrorBadValue, "The replace option " + std::to_string(option) + " is not 0, 1 or 2."};
    return Answer::byte(document().replace(opts, fromUtf8(a[1].text), option) ? 1 : 0);
}

Answer WordControl::takeRow(const Args& a)
{
    // The token found as Replace finds it, from the cursor on.
    FindOptions token;
    // Only the text is set; every other find setting keeps its default.
    token.text = fromUtf8(a[0].text);
    const std::optional<std::vector<OUString>> texts = document().takeRow(token);
    // No row answers "0"; texts "A" and "B" answer "1", unit separator, "A", unit separator, "B".
    if (!texts)
        return Answer::string("0");
    std::string out = "1";
    for (const OUString& text : *texts) {
        out.push_back('\x1F');
        out.append(toUtf8(text));
    }
    return Answer::string(out);
}

Answer WordControl::applyTokens(const Args& a)
{
    Document& doc = document();
    // Removals find their tokens as Search does.
    FindOptions find;
    // The Word flavour wraps with 1 from the cursor; the Writer flavour searches from the top
    // without wrapping, as search() does.
    find.wrap = 1;
    if (m_flavour == Flavour::Writer) {
        find.beginAtTop = true;
        find.wrap = 0;
    }
    const int section = a[0].number;
    const bool header = a[1].flag();
    const int kind = a[2].number;
    std::function<Reference<text::XText>()> scope;
    // A section of 0 or less leaves scope empty. Otherwise the lambda keeps a reference to doc and
    // resolves the header or footer only when called.
    if (section > 0)
        scope = [&doc, section, header, kind] { return doc.headerFooter(section, header, kind); };
    // Each failure handed back becomes one message of its label and the control's description of
    // it.
    const auto failed = [this](const char* label, std::exception_ptr e) {
        sendMessage(std::string(label) + failureOf(e).description);
    };
    return Answer::string(doc.applyTokens(fromUtf8(a[3].text), find, scope, failed));
}

Answer WordControl::replaceHeaderFooter(const Args& a)
{
    Document& doc = document();
    const Reference<text::XText> t = doc.headerFooter(a[0].number, a[1].flag(), a[2].number);
    // No such header or footer answers 0 without searching.
    if (!t.is())
        return Answer::byte(0);
    // Text a[3], replacement a[4], find settings from a[5].
    const FindOptions opts = findOptions(a, 3, 5);
    return Answer::byte(doc.replaceIn(t, opts, fromUtf8(a[4].text)) ? 1 : 0);
}

Answer WordControl::setHeaderFooter(const Args& a)
{
    const bool headers = a[2].flag(), footers = a[3].flag(), font = a[4].flag();
    // With nothing chosen, the message is sent and the answer is still success, and no file is
    // opened.
    if (!headers && !footers && !font) {
        sendMessage("Nothing has been set to be changed!");
        return Answer::byte(1);
    }
    office();
    std::unique_ptr<Document> source, dest;
    try {
        // Both files open as documents apart from m_document, so the control's open document is
        // not changed.
        source = Document::load(m_office, a[0].text, false);
        dest = Document::load(m_office, a[1].text, false);
        // Only sections both documents have are copied: with 3 in the source and 2 in the
        // destination, sections 1 and 2.
        const int sections = int(std::min(source->sections().size(), dest->sections().size()));
        for (int i = 1; i <= sections; ++i) {
            const Reference<css::beans::XPropertySet> from = source->pageStyle(i), to = dest->pageStyle(i);
            // The sharing flags are copied first, so each of kinds 1 to 3 resolves in the
            // destination as it does in the source.
            for (const char* flag : {"HeaderIsShared", "FooterIsShared", "FirstIsShared"})
                setProperty(to, flag, from->getPropertyValue(OUString::createFromAscii(flag)));
            for (const bool header : {true, false}) {
                if (header ? !headers : !footers)
                    continue;
                const char* on = header ? "HeaderIsOn" : "FooterIsOn";
                const bool sourceOn = property<bool>(from, on);
                setProperty(to, on, Any(sourceOn));
                // A source without this header or footer switches it off in the destination and
                // copies no text.
                if (!sourceOn)
                    continue;
                for (int kind = 1; kind <= 3; ++kind) {
                    const Reference<text::XText> s = source->headerFooter(i, header, kind);
                    const Reference<text::XText> d = dest->headerFooter(i, header, kind);
                    if (s.is() && d.is()) {
                        d->setString(OUString());
                        as<text::XTextCopy>(d)->copyText(as<text::XTextCopy>(s));
                    }
                }
            }
        }
        if (font) {
            // Word's "Normal" is the office's default paragraph style.
            auto standard = [](Document& doc) {
                const auto families = as<css::style::XStyleFamiliesSupplier>(doc.component())->getStyleFamilies();
                Reference<css::container::XNameAccess> paragraphs;
                families->getByName(OUString("ParagraphStyles")) >>= paragraphs;
                Reference<css::beans::XPropertySet> style;
                paragraphs->getByName(OUString("Standard")) >>= style;
                return style;
            };
            // Each listed character property of the source's Standard paragraph style is set on
            // the destination's.
            const Reference<css::beans::XPropertySet> from = standard(*source), to = standard(*dest);
            for (const char* p :
                 {"CharFontName", "CharFontStyleName", "CharFontFamily", "CharFontPitch", "CharFontCharSet",
                  "CharHeight", "CharWeight", "CharPosture", "CharUnderline", "CharColor"})
                setProperty(to, p, from->getPropertyValue(OUString::createFromAscii(p)));
        }
        // Only the destination is saved; the source closes without saving.
        dest->save();
        dest->close(false);
        source->close(false);
        return Answer::byte(1);
    } catch (...) {
        // On any failure both close without saving, the destination first. A failing close is
        // swallowed so that the first failure is rethrown.
        for (Document* d : {dest.get(), source.get()}) {
            if (d && d->open()) {
                try {
                    d->close(false);
                } catch (...) {
                }
            }
        }
        throw;
    }
}

Answer WordControl::saveAsPdf()
{
    Document& doc = document();
    const std::string saved = doc.location();
    std::string pdf;
    if (!saved.empty()) {
        // The extension is cut only when the last dot lies after the last slash: "/tmp/a.b/letter"
        // keeps its name and gets "/tmp/a.b/letter.pdf".
        const size_t slash = saved.rfind('/');
        const size_t dot = saved.rfind('.');
        // A PDF of that name (a signed copy, another letter's) is kept.
        pdf = freeName(dot != std::string::npos && (slash == std::string::npos || dot > slash) ? saved.substr(0, dot)
                                                                                               : saved,
                       ".pdf");
    } else {
        // An unsaved document's PDF goes to the drafts folder under its title and a time stamp.
        pdf = draftName(doc.title(), ".pdf");
    }
    doc.exportPdf(pdf);
    if (!fileWritten(pdf))
        throw Failure{kErrorOfficeCall, "The PDF file " + pdf + " was not written."};
    return Answer::boolean(true);
}

Answer WordControl::closeDocument(int option)
{
    // A document handed over to the desktop is closed already.
    if (m_flavour == Flavour::Word && m_office && !m_document)
        return Answer::empty();
    Document& doc = document();
    // Option -1 saves and -2 decides below; any other value closes without saving.
    bool save = option == -1;
    if (option == -2) {
        // Nobody can be asked: keep the changes of a document that has a file.
        const auto modifiable = query<css::util::XModifiable>(doc.component());
        // A modified document with no file closes unsaved, as does one whose component does not
        // report modification.
        save = !doc.location().empty() && modifiable.is() && modifiable->isModified();
    }
    doc.close(save);
    // The Writer flavour keeps its reference, so document() then answers by whether the office
    // still runs.
    if (m_flavour == Flavour::Word)
        m_document.reset();
    return Answer::empty();
}

Answer WordControl::stop(bool force)
{
    if (!m_office)
        throw Failure{kErrorNoObject, "LibreOffice Writer has not been started."};
    // Without force, open documents make the quit a quiet no-op.
    if (!force && m_office->openDocuments() > 0)
        return Answer::empty();
    // The program's shared office keeps running for the next control unless
    // the quit is forced; an office of this control's own ends.
    if (force || m_office != Office::shared())
        m_office->stop();
    // The Writer flavour keeps its office reference, and office() starts that office again when
    // the next member needs it.
    if (m_flavour == Flavour::Word)
        m_office.reset();
    return Answer::empty();
}

Answer WordControl::print(int copies)
{
    Document& doc = document();
    // A machine without a printer can send the prints to a file.
    const std::string file = qEnvironmentVariable("ZARN_PRINT_TO_FILE").toStdString();
    constexpr int kAttempts = 3;
    // Up to three tries, each failure sent as a message: two failures then a success give two
    // messages and an empty answer; a third failure throws Reported.
    for (int attempt = 1;; ++attempt) {
        try {
            doc.print(copies, file);
            return Answer::empty();
        } catch (const NoPrinter&) {
            // Trying again cannot help.
            sendMessage("Print Doc " + std::to_string(kErrorOfficeCall)
                        + " :  There is no printer set up on this computer.");
            throw Reported{};
        } catch (...) {
            const Failure f = failureOf(std::current_exception());
            sendMessage("Print Doc " + std::to_string(f.number) + " :  " + f.description);
            if (attempt == kAttempts)
                throw Reported{};
        }
    }
}

Answer WordControl::defaultPath(int id)
{
    Office& o = office();
    const char* name = nullptr;
    // Ids 6 to 12, and any other not listed, fail with a bad-value error.
    switch (id) {
    case 0: name = "Work"; break;
    case 1: name = "Gallery"; break;
    case 2: name = "Template_writable"; break;
    case 3: name = "Template_internal"; break;
    case 4: name = "UserConfig"; break;
    case 5: name = "Backup"; break;
    case 13: name = "Temp"; break;
    default: throw Failure{kErrorBadValue, "There is no default path of kind " + std::to_string(id) + "."};
    }
    // The path settings singleton of the office's component context.
    const Reference<css::beans::XPropertySet> settings(css::util::thePathSettings::get(o.context()), UNO_QUERY_THROW);
    const Any value = settings->getPropertyValue(OUString::createFromAscii(name));
    OUString url;
    Sequence<OUString> urls;
    // A setting may hold one URL or a list of them; from a list the first is taken.
    if (!(value >>= url) && (value >>= urls) && urls.getLength() > 0)
        url = urls[0];
    // A value holding several paths separated by ';' keeps only the first.
    const sal_Int32 separator = url.indexOf(';');
    if (separator >= 0)
        url = url.copy(0, separator);
    // An empty URL answers an empty string instead of going through systemPath.
    return Answer::string(url.isEmpty() ? std::string() : systemPath(url));
}

} // namespace zarn::office
