#pragma once

#include <vector>

#include <QString>

#include "dictionary/tables/Fields.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The field catalogue's reviewed text source: one field a line,
// "name | formula | description | default format | contact", blank lines and
// lines starting "#" left out. A line that is not of that shape, a name or
// text longer than its field holds, or a name given twice is refused with its
// line number in `why`.
std::vector<Fields> parseFieldCatalogue(const QString& text, QString* why);

// Replaces the rows of the Fields table the context reaches with these.
Status writeFieldCatalogue(ThreadContext& ctx, const std::vector<Fields>& fields);

} // namespace zarn
