#pragma once

namespace zarn {

struct Services;

// Fills the generator members of Services (GenerateDocument, LoadPack,
// GeneratePack) with the document drivers, so invoice and receipt printing
// produce their documents from their templates.
void installGeneratorServices(Services& services);

} // namespace zarn
