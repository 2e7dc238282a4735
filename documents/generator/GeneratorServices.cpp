/*
 * Fills the generation hooks of Services with DocumentDriver runs. Each call builds its own driver
 * over the templates folder, runs it, kills it, and turns the driver's 0 into ok and anything else
 * into an Invalid failure with empty texts. Loading and generating a pack are separate calls:
 * LoadPack only records the kit for the calling thread context, and GeneratePack takes and removes
 * that record. A pack must therefore be loaded on the same context before each generation.
 */
#include "documents/generator/GeneratorServices.h"

#include <map>
#include <mutex>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "documents/data/DefaultTemplates.h"
#include "documents/generator/DocumentDriver.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"

namespace zarn {

namespace {

// The pack a thread loaded, until it generates it.
struct LoadedPack {
    int32_t kit = 0;
    bool autoPrint = false;
};
std::mutex g_packsMutex;
// The map is keyed by the context's address and guarded by g_packsMutex; a second LoadPack on a
// context replaces the first.
std::map<const ThreadContext*, LoadedPack> g_packs;

Status notDone()
{
    // The texts are empty because the driver has already told the user when it reports not done.
    return Status::fail(Status::Code::Invalid, QString(), QString());
}

} // namespace

void installGeneratorServices(Services& s)
{
    s.GenerateDocument = [](ThreadContext& ctx, const QString& templatePath, const QString& context, int32_t code,
                            const GenerateDocumentOptions& options) {
        DocumentDriver gen(ctx);
        gen.Prepare(AppUtility().TemplatesFolder(), false, true, 1);
        const int result = gen.GenerateDocument(templatePath, context, code,
                                                {.promptBeforePrint = options.promptBeforePrint,
                                                 .copies = options.copies,
                                                 .closeOption = options.closeOption,
                                                 .saveFlags = options.saveFlags,
                                                 .documentFile = options.documentFile});
        gen.Kill();
        return result == 0 ? Status::ok() : notDone();
    };
    s.InstallDefaultTemplates = [] { return installDefaultTemplates(AppUtility().TemplatesFolder()); };
    s.LoadPack = [](ThreadContext& ctx, int32_t kit, bool autoPrint) {
        std::lock_guard lock(g_packsMutex);
        g_packs[&ctx] = {kit, autoPrint};
        return Status::ok();
    };
    s.GeneratePack = [](ThreadContext& ctx, const QString& context, int32_t code) {
        LoadedPack pack;
        {
            std::lock_guard lock(g_packsMutex);
            const auto it = g_packs.find(&ctx);
            // With no pack loaded the call is not done, and nothing is shown.
            if (it == g_packs.end())
                return notDone();
            pack = it->second;
            // The entry is removed before the run, so a failed generation still uses up the load.
            g_packs.erase(it);
        }
        DocumentDriver gen(ctx);
        gen.Prepare(AppUtility().TemplatesFolder(), false, true, 1);
        gen.LoadPack(pack.kit, pack.autoPrint);
        const int result = gen.GeneratePack(context, code, SaveFlags::ByRule);
        gen.Kill();
        return result == 0 ? Status::ok() : notDone();
    };
}

} // namespace zarn
