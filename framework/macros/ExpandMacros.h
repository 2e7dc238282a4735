#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

namespace zarn {

class ThreadContext;

// Expands the macros of long texts: every "{CODE}" becomes the text of the
// matter's macro of that code, else of the global macro of that code. Blanks
// inside the braces do not count and only the first six other characters of
// a code do; codes compare without regard to case. An unclosed brace takes
// the rest of the text as its code; empty braces vanish; a "}" outside a
// macro stays. Inserted texts are not scanned again, and the whole expansion
// is kept, however long.
//
// A code found in neither table becomes "{CODE : 35 : *** Macro Not Found ***}"
// (the number says why: kNotFound when it does not exist, kReadFailed when the
// macros could not be read), sets the not-found flag and adds the code in
// upper case to the not-found list once per occurrence; the list is never
// cleared here.
//
// An expander reads each matter's macros and the global ones once, with one
// bound SELECT each (after the first 64 matters, the remaining matters' in
// one walk), and answers from memory after that: a list makes one per load
// and expands every row through it.
//
//     MacroExpander macros(ctx);
//     for (WorkItem& w : rows) w.text = macros.expand(w.JobCode, w.AdditionalText);
class MacroExpander {
public:
    static constexpr int kNotFound = 35;
    static constexpr int kReadFailed = 90;
    // Characters of a code that count.
    static constexpr int kCodeSize = 6;
    // Matters read one by one before the rest are read in one walk.
    static constexpr int kMattersReadOneByOne = 64;

    explicit MacroExpander(ThreadContext& ctx);

    // jobCode 0: global macros only.
    QString expand(int32_t jobCode, const QString& text, bool* notFound = nullptr,
                   QStringList* notFoundCodes = nullptr);
    // The next expansion reads the macros again.
    void forget();

private:
    struct Macros {
        QHash<QString, QString> texts; // by the code case-folded
        int error = 0;                 // not 0: the read failed
    };
    const Macros& matterMacros(int32_t jobCode);
    void readAllMatters();
    const Macros& globalMacros();

    ThreadContext& m_ctx;
    std::map<int32_t, Macros> m_matters;
    bool m_allRead = false;
    Macros m_none; // a matter without macros once all are read; its error when that read failed
    std::optional<Macros> m_global;
};

// One expansion on the caller's context, reading the macros afresh. The
// callers' argument orders (matter, flag, list, text; text, matter) all come
// here in this one: the flag and the list are optional.
QString ExpandMacros(ThreadContext& ctx, int32_t jobCode, const QString& text, bool* notFound = nullptr,
                     QStringList* notFoundCodes = nullptr);

} // namespace zarn
