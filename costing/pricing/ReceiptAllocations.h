#pragma once

#include <cstdint>
#include <vector>

#include <QHash>
#include <QString>

#include "platform/Picture.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// How a receipt was allocated, as one line of text for documents and lists:
// " Matter : SMITH Inv# 000123:$110.00 CREDIT :  Matter : JONES : $40.00".
// Invoice payments are grouped under their matter's short name (credits,
// which pay no invoice, come first); credits name the matter or solicitor
// holding them. `receiptCode` is the receipt's number as text (the template
// function "ReceiptAllocations" passes what the template wrote): anything but
// a whole number gives an empty text. At most 1000 characters.
QString ReceiptAllocations(ThreadContext& ctx, const QString& receiptCode, const PictureContext& pictures = {});

// The same texts for many receipts at once, in one read, by receipt number
// (a receipt without allocations has none). A list shows these in place of
// reading each row's allocations, invoices and matters one by one.
Status ReceiptAllocationTexts(ThreadContext& ctx, const std::vector<int32_t>& receipts, const PictureContext& pictures,
                              QHash<int32_t, QString>& texts);

} // namespace zarn
