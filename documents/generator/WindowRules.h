#pragma once

#include <QString>

namespace zarn {

// Whether a pack made for packContext is offered in a Documents window opened
// for windowContext: an invoice or receipt window also offers matter and
// contact packs, a matter window contact packs; a firm pack counts as a
// contact pack. An unknown window context offers every pack.
bool PackSuitsContext(const QString& windowContext, const QString& packContext);

// The number of documents that reach the screen at once, when it is large
// enough to ask first ("Zarn is about to generate n documents to screen"); 0
// when no question is due. Printing (autoPrint) and an example shown first
// (preview) never ask.
int DocumentsToScreenQuestion(int taggedRecords, int itemsEach, bool autoPrint, bool preview);

// The tab a caller's page number opens: 1 templates (also for 0 and any
// unknown value), 2 packs, 3 e-mails.
int OpeningBranch(int tab);

} // namespace zarn
