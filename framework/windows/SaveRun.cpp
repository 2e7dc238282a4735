#include "framework/windows/SaveRun.h"

#include "dictionary/WriteCheck.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/Prompt.h"
#include "platform/PromptList.h"

namespace zarn {

namespace {

constexpr qsizetype kNamed = 20;

} // namespace

SaveRun::~SaveRun()
{
    tell();
}

bool SaveRun::goesOn()
{
    // Signed off by another window's write since the last item: the next
    // save would meet the refusal after its questions.
    if (!m_refusal && GlobalSecurity().SignedOff())
        m_refusal = SignedOffRefusal();
    return !m_refusal;
}

bool SaveRun::failed(const Status& s, const QString& item, bool endsRun)
{
    if (s.isOk())
        return goesOn();
    if (m_refusal || (!endsRun && !refusedByWriteCheck(s))) {
        if (!s.message.isEmpty())
            showMessage(s.title, s.message, Icon::Exclamation);
        return goesOn();
    }
    m_refusal = s;
    if (!item.isEmpty())
        m_left << item;
    return false;
}

void SaveRun::notReached(const QString& item)
{
    if (!item.isEmpty())
        m_left << item;
}

bool SaveRun::tell()
{
    if (!m_refusal)
        return true;
    if (!m_told) {
        m_told = true;
        QString text = m_refusal->message;
        if (!m_left.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("||"))
                    + QStringLiteral("These were not saved and are as they were:");
        // A box of hundreds of lines would hide its buttons: a long list
        // is shown whole beside the text, to scroll.
        if (m_left.size() > kNamed)
            showMessageWithList(m_refusal->title, text, m_left);
        else
            showMessage(m_refusal->title,
                        m_left.isEmpty() ? text : text + QLatin1Char('|') + m_left.join(QLatin1Char('|')),
                        Icon::Exclamation);
    }
    return false;
}

} // namespace zarn
