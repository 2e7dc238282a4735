#pragma once

#include <cstdint>
#include <memory>

#include <QString>
#include <QtGlobal>

class QWidget;

namespace zarn {

class PageModel;
class TagQueueClass;
class ThreadContext;
struct Kit;

// Prints an invoice (`code` the invoice) or, with the mode "DRAFT", a draft of
// what a matter's unbilled work would give (`code` the matter; with tags,
// only the tagged items). With a word-processor template set up, the user
// holding the "Letters" right and not a draft, it goes through the document
// generator after "Select Invoice Pack"; otherwise the internal layout is
// shown in the preview (preview) or sent to the printer.
void PrintInvoice(ThreadContext& ctx, qint32 code, bool preview, TagQueueClass* tags, const QString& mode,
                  QWidget* parent = nullptr);
// The same on a context of its own.
void PrintInvoice(qint32 code, bool preview, TagQueueClass* tags, const QString& mode);

// "Select Invoice Pack": 1 "Generate Invoice Only", 2 "Generate Document
// Pack" (the pack in `chosen`), 0 cancelled; `autoPrint` follows "Auto Print".
uint8_t SelectInvoicePack(ThreadContext& ctx, bool& autoPrint, Kit* chosen, QWidget* parent = nullptr);

// A printout in the framework's preview under `title` (its own window, with
// a context of its own); the preview, or null when it could not start.
QWidget* showReportPreview(const std::shared_ptr<const PageModel>& pages, const QString& title);
// A printout straight to the printer; a failure is told.
void printReportDirect(const std::shared_ptr<const PageModel>& pages);

// The preview PrintInvoice opened last (for tests and the program's checks).
QWidget* lastInvoicePreview();

} // namespace zarn
