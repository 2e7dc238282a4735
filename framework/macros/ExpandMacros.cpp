/*
 * Expands brace codes by scanning the text once and looking up each code first in the matter's
 * macros, then in the global ones. Both sets are loaded lazily and cached in the expander. The
 * first matters asked for are read by one keyed read each. Once the cache holds
 * kMattersReadOneByOne of them, every matter's macros are read in one walk, and a matter not found
 * there has none. The global macros are read once, on the first code a matter does not supply, and
 * forget() drops all the caches.
 */
#include "framework/macros/ExpandMacros.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"

namespace zarn {

namespace {

QString withoutTrailingBlanks(const QString& s)
{
    // Only spaces count as trailing blanks; tabs and other white space stay.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString keyOf(const QString& code)
{
    // Codes from the tables and from the text match when they differ only in case or in trailing
    // blanks: "Ab " and "aB" give the same key.
    return withoutTrailingBlanks(code).toCaseFolded();
}

} // namespace

MacroExpander::MacroExpander(ThreadContext& ctx) : m_ctx(ctx) {}

void MacroExpander::forget()
{
    m_matters.clear();
    m_allRead = false;
    m_none = {};
    m_global.reset();
}

const MacroExpander::Macros& MacroExpander::matterMacros(int32_t jobCode)
{
    static const Macros noMatter;
    // Job code 0 skips the matter tables and gets an empty set with no error, so only global
    // macros can answer.
    if (jobCode == 0)
        return noMatter;
    // Once every matter has been read, a matter missing from the cache has no macros and gets
    // m_none, which carries the error of that one read.
    if (auto at = m_matters.find(jobCode); at != m_matters.end() || m_allRead)
        return at != m_matters.end() ? at->second : m_none;
    // A load that reaches many matters reads the rest in one walk rather
    // than one SELECT a matter.
    if (int(m_matters.size()) >= kMattersReadOneByOne) {
        // The recursion now finds the job in the full cache or answers m_none, so it goes one
        // level deep at most.
        readAllMatters();
        return matterMacros(jobCode);
    }
    // The entry is made before the read, so a matter with no macros, or whose read failed, is not
    // read again; a failure stays in its error.
    Macros& macros = m_matters[jobCode];
    std::vector<Macro> rows;
    if (!m_ctx.file<Macro>().read(rows, Macro::CodeKey, {jobCode}))
        macros.error = kReadFailed;
    for (const Macro& m : rows)
        macros.texts.insert(keyOf(m.MACROCODE), withoutTrailingBlanks(m.TEXT));
    return macros;
}

void MacroExpander::readAllMatters()
{
    // Clearing first means every matter takes its texts from this one read. A failed read marks
    // only m_none, so matters that did come back carry no error.
    m_matters.clear();
    m_allRead = true;
    std::vector<Macro> rows;
    if (!m_ctx.file<Macro>().read(rows, Macro::CodeKey))
        m_none.error = kReadFailed;
    for (const Macro& m : rows)
        m_matters[m.JobCode].texts.insert(keyOf(m.MACROCODE), withoutTrailingBlanks(m.TEXT));
}

const MacroExpander::Macros& MacroExpander::globalMacros()
{
    if (!m_global) {
        m_global.emplace();
        std::vector<GlobalMacro> rows;
        if (!m_ctx.file<GlobalMacro>().read(rows, GlobalMacro::CodeKey))
            m_global->error = kReadFailed;
        for (const GlobalMacro& m : rows)
            m_global->texts.insert(keyOf(m.MACROCODE), withoutTrailingBlanks(m.TEXT));
    }
    return *m_global;
}

QString MacroExpander::expand(int32_t jobCode, const QString& text, bool* notFound, QStringList* notFoundCodes)
{
    // The flag is reset on each call, but the list is only appended to.
    if (notFound)
        *notFound = false;
    const QString source = withoutTrailingBlanks(text);
    // Most texts hold no macro at all.
    if (!source.contains(QLatin1Char('{')))
        return source;
    QString out;
    out.reserve(source.size());
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source.at(i);
        if (c != QLatin1Char('{')) {
            out += c;
            continue;
        }
        QString code;
        qsizetype j = i + 1;
        // Blanks are skipped and characters past kCodeSize are dropped, but the scan runs on to
        // the closing brace: "{ab cdefgh}" looks up "abcdef".
        for (; j < n && source.at(j) != QLatin1Char('}'); ++j)
            if (source.at(j) != QLatin1Char(' ') && code.size() < kCodeSize)
                code += source.at(j);
        i = j; // on the closing brace, or past the end of an unclosed one
        // Braces holding nothing but blanks add nothing to the output.
        if (code.isEmpty())
            continue;

        const QString key = code.toCaseFolded();
        const Macros& matter = matterMacros(jobCode);
        // A matter's macro wins over a global one of the same code; the global macros are read
        // only when the matter has no match.
        if (auto found = matter.texts.constFind(key); found != matter.texts.cend()) {
            out += *found;
            continue;
        }
        const Macros& global = globalMacros();
        if (auto found = global.texts.constFind(key); found != global.texts.cend()) {
            out += *found;
            continue;
        }
        // A failed matter read is reported ahead of a failed global read; kNotFound appears only
        // when both reads worked.
        const int error = matter.error ? matter.error : global.error ? global.error : kNotFound;
        // The placeholder shows the code as collected, before case folding, while the list gets it
        // in upper case.
        out += QLatin1Char('{') + code + QStringLiteral(" : ") + QString::number(error)
               + QStringLiteral(" : *** Macro Not Found ***}");
        if (notFound)
            *notFound = true;
        if (notFoundCodes)
            notFoundCodes->append(code.toUpper());
    }
    return out;
}

QString ExpandMacros(ThreadContext& ctx, int32_t jobCode, const QString& text, bool* notFound,
                     QStringList* notFoundCodes)
{
    // A fresh expander is made for each call, so nothing read here is kept for the next call.
    MacroExpander expander(ctx);
    return expander.expand(jobCode, text, notFound, notFoundCodes);
}

} // namespace zarn
