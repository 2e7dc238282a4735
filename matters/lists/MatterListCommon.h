#pragma once

#include <QString>
#include <QVariantList>

class QObject;

namespace zarn {

class EditListClass;
class TagQueueClass;

// What both list windows share: the codes of the tagged records as decimal
// texts, and the start of the document generator on them.
QStringList taggedCodes(TagQueueClass& tags);
// Once a load has settled (rows sorted and grouped), scrolls the list to
// the highlighted record, so the details beside it are about a row in view.
void keepSelectionInView(EditListClass& list);
// "LetterGeneratorWindow" (context, extra attachments, code, tagged codes,
// page: 0 or 1 templates, 2 packs, 3 e-mails).
void startLetterGenerator(const QString& context, int32_t code, const QStringList& tagged, int page);
// Starts a window by name on the caller's behalf; a window not built yet
// opens as such.
void startByName(const QString& procedure, const QVariantList& args);
// Calls a form registered by name over the calling window; true when it
// completed; the form leaves the code it saved as a property of the caller.
bool callForm(QObject* caller, const QString& procedure, const QVariantList& args);

} // namespace zarn
