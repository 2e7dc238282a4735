#pragma once

// What the source files of DocumentGeneratorClass share: the loading of its
// record buffers and the names of the repeated-row lists by kind. Included by
// those files only.

#include <optional>

#include <QStringList>

#include "dictionary/ThreadContext.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "platform/Prompt.h"

namespace zarn {

inline const QStringList kSolicitorMultis{"FIRMINV", "CLIENTINV", "FIRMMAT", "CLIENTMAT", "FIRMREC", "CLIENTREC"};
inline const QStringList kMatterMultis{"INVOICE", "RECEIPT", "MATCONTACT", "ESTITEM", "AUTH", "CHRONO"};
inline const QStringList kInvoiceMultis{"INVOICE", "FIRMINV", "CLIENTINV", "ALLINV"};
inline const QStringList kReceiptMultis{"RECEIPT", "FIRMREC", "CLIENTREC", "ALLREC"};
inline const QStringList kPartyMultis{"MATPLAIN", "MATDEF", "MATXCLAIM", "MATXDEF", "MATCONTACT"};

// A read that failed, told in the file error's own words.
inline void tellReadFailure(const Status& s)
{
    showMessage(s.title, s.message, Icon::Stop);
}

template <class T>
void DocumentGeneratorClass::clear(T& buffer)
{
    buffer = T{};
}

template <class T>
bool DocumentGeneratorClass::load(T& buffer, const KeyRef& key, const KeyValues& values)
{
    std::optional<T> rec;
    if (Status s = m_ctx.file<T>().fetch(rec, key, values); !s)
        tellReadFailure(s);
    if (rec) {
        buffer = std::move(*rec);
        return true;
    }
    buffer = T{};
    return false;
}

} // namespace zarn
