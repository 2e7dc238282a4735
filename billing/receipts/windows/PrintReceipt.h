#pragma once

#include <QtGlobal>

class QWidget;

namespace zarn {

class ThreadContext;

// Prints the acknowledgement of a receipt. With a word-processor receipt
// template set up, its file there and the user holding the "Letters" right,
// it goes through the document generator; otherwise the internal layout is
// shown in the preview (preview) or sent to the printer.
void PrintReceipt(ThreadContext& ctx, qint32 receiptCode, bool preview, QWidget* parent = nullptr);

// The preview PrintReceipt opened last (for tests and the program's checks).
QWidget* lastReceiptPreview();

} // namespace zarn
