#pragma once

namespace zarn {

// Installs the program's windows for the questions a document generation
// asks: "Select Matter Contact" for the person of a matter, "Select Contact"
// narrowed to a firm's people or open on every contact, both by their
// registered names, and "Enter value" for a template's PromptForEntry. Each
// runs on the generating context over the active window. Done once by
// ProgramMain with the windows.
void installDocumentQuestions();

} // namespace zarn
