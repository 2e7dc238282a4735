#include "framework/macros/ExpandMacros.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"

namespace zarn {

namespace {

QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString keyOf(const QString& code)
{
    return withoutTrailingBlanks(code).toCaseFolded();
}

} // namespace

MacroExpander::MacroExpander(ThreadContext& ctx) : m_ctx(ctx) {}

void MacroExpander::forget()
{
    m_matters.clear();
    m_global.reset();
}

const MacroExpander::Macros& MacroExpander::matterMacros(int32_t jobCode)
{
    auto [at, added] = m_matters.try_emplace(jobCode);
    if (added && jobCode != 0) {
        FileManager<Macro>& fm = m_ctx.file<Macro>();
        for (const Macro& m : fm.range(Macro::CodeKey, {jobCode}))
            at->second.texts.insert(keyOf(m.MACROCODE), withoutTrailingBlanks(m.TEXT));
        // A walk that failed stops early: what it read cannot be trusted.
        if (!fm.lastError()) {
            at->second.texts.clear();
            at->second.error = kReadFailed;
        }
    }
    return at->second;
}

const MacroExpander::Macros& MacroExpander::globalMacros()
{
    if (!m_global) {
        m_global.emplace();
        FileManager<GlobalMacro>& fm = m_ctx.file<GlobalMacro>();
        for (const GlobalMacro& m : fm.range(GlobalMacro::CodeKey))
            m_global->texts.insert(keyOf(m.MACROCODE), withoutTrailingBlanks(m.TEXT));
        if (!fm.lastError()) {
            m_global->texts.clear();
            m_global->error = kReadFailed;
        }
    }
    return *m_global;
}

QString MacroExpander::expand(int32_t jobCode, const QString& text, bool* notFound, QStringList* notFoundCodes)
{
    if (notFound)
        *notFound = false;
    const QString source = withoutTrailingBlanks(text);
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
        for (; j < n && source.at(j) != QLatin1Char('}'); ++j)
            if (source.at(j) != QLatin1Char(' ') && code.size() < kCodeSize)
                code += source.at(j);
        i = j;   // on the closing brace, or past the end of an unclosed one
        if (code.isEmpty())
            continue;

        const QString key = code.toCaseFolded();
        const Macros& matter = matterMacros(jobCode);
        if (auto found = matter.texts.constFind(key); found != matter.texts.cend()) {
            out += *found;
            continue;
        }
        const Macros& global = globalMacros();
        if (auto found = global.texts.constFind(key); found != global.texts.cend()) {
            out += *found;
            continue;
        }
        const int error = matter.error ? matter.error : global.error ? global.error : kNotFound;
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
    MacroExpander expander(ctx);
    return expander.expand(jobCode, text, notFound, notFoundCodes);
}

} // namespace zarn
