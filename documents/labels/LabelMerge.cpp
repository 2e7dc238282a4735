/*
 * Hands one record's merge straight to the generator's GenerateText, passing the destination
 * through unchanged.
 */
#include "documents/labels/LabelMerge.h"

namespace zarn {

Level mergeForRecord(DocumentGeneratorClass& gen, QString& text, const QString& context, int32_t id,
                     LetterGeneratorClass::Destination destination)
{
    return gen.GenerateText(text, context, id, destination);
}

} // namespace zarn
