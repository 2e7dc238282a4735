#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QVariantList>

#include "dictionary/tables/Matter.h"
#include "platform/Decimal.h"

class QObject;

namespace zarn {

class EditListClass;
class ThreadContext;
class TagQueueClass;

// What list windows share: the codes of the tagged records as decimal texts,
// and the start of the document generator on them.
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
// Runs "SelectMatter" over the calling window: the code of the matter
// chosen, or 0 when none was.
int32_t chooseMatter(QObject* caller);
// The same, read on `ctx`: the matter chosen, or nothing (a failed read is
// shown).
std::optional<Matter> chooseMatterRecord(ThreadContext& ctx, QObject* caller);
// Runs "GSTCalculator" over the calling window on `amount`; true, with the
// amount and the GST set, when the user pressed OK.
bool callGSTCalculator(QObject* caller, Decimal& amount, Decimal& gst);

} // namespace zarn
