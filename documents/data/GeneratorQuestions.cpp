/*
 * Keeps the one installed question set in a function-local static made on first use; installing
 * swaps in the new set and hands back the old.
 */
#include "documents/data/GeneratorQuestions.h"

#include <utility>

namespace zarn {

namespace {

GeneratorQuestions& installed()
{
    static GeneratorQuestions questions;
    return questions;
}

} // namespace

GeneratorQuestions installGeneratorQuestions(GeneratorQuestions questions)
{
    return std::exchange(installed(), std::move(questions));
}

const GeneratorQuestions& generatorQuestions()
{
    return installed();
}

} // namespace zarn
