#pragma once

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

// Most files one message may carry through the mail program.
constexpr int kMaxMailAttachments = 25;

// Hands one message to the user's own mail program (through xdg-email, started
// without a shell): its composer opens with the recipient, the subject, the
// text (the subject when the text is blank) and the attachments, and the user
// sends it from there. Attachments are separated by ";"; an empty piece ends
// the list. Desktop mail programs always show the composer, so sendDirectly
// cannot skip it. Answers Done when the composer was started, Failed (after
// saying why) when an attachment is missing, there are more than
// kMaxMailAttachments, or no mail program could be started.
Level SendMapiEmail(const QString& recipient, const QString& subject, const QString& text, const QString& attachments,
                    bool sendDirectly);
// The same with the attachments as a list of paths, each taken whole.
Level SendMapiEmailFiles(const QString& recipient, const QString& subject, const QString& text,
                         const QStringList& attachments);

// Shows the message of a mail result code and answers Done for 0 (success),
// Failed for any other code.
Level MapiErrorText(long code);

} // namespace zarn
