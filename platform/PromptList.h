#pragma once

#include <QString>
#include <QStringList>

#include "platform/Prompt.h"

namespace zarn {

// A message may end in a list too long for its text (every pair of names a
// post held back): the list follows this mark in PromptMessage::text, one
// item a line, and the message box shows it whole apart from the text, to
// scroll, select and copy.
inline constexpr QChar kPromptListMark = u'\x1E';

// The text before the mark, and the list after it (empty without one).
struct PromptListParts {
    QString text;
    QString list;
};
PromptListParts splitPromptList(const QString& text);

// Shows `text` with `list` whole beside it.
void showMessageWithList(const QString& title, const QString& text, const QStringList& list,
                         Icon icon = Icon::Exclamation);

} // namespace zarn
