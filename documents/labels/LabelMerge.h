#pragma once

#include <cstdint>

#include <QString>

#include "documents/data/DocumentGeneratorClass.h"

namespace zarn {

// The one way labels and form data reach the generator: the text merged for
// one record of a context ("Matter", "Invoice", "Receipt", "Contact").
Level mergeForRecord(DocumentGeneratorClass& gen, QString& text, const QString& context, int32_t id,
                     LetterGeneratorClass::Destination destination);

} // namespace zarn
