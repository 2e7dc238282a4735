#pragma once

#include <cstdint>
#include <functional>

#include <QString>

namespace zarn {

class ThreadContext;

// The questions a generation asks the user, each answered on the context of
// the generator that asks: which person of a matter or of a firm a document
// is for, which contact a contact document is for, and a value a template's
// formula asks for. The program installs its windows for them at start-up;
// every new DocumentGeneratorClass takes the installed set. A question left
// unset counts as cancelled.
struct GeneratorQuestions {
    // The person's contact code, 0 when cancelled.
    std::function<int32_t(ThreadContext& ctx, int32_t jobCode)> matterContact;
    std::function<int32_t(ThreadContext& ctx, int32_t firmCode)> firmPerson;
    // Any contact's code, 0 when cancelled.
    std::function<int32_t(ThreadContext& ctx)> contact;
    // kind 1 entry field, 2 spin box, 3 combo box, 4 text box; the value
    // entered, empty when cancelled.
    std::function<QString(ThreadContext& ctx, int kind, const QString& picture, const QString& description)> entry;
};

// Installs the set new generators take and answers the one it replaces.
GeneratorQuestions installGeneratorQuestions(GeneratorQuestions questions);
const GeneratorQuestions& generatorQuestions();

} // namespace zarn
