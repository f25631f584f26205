/*
 * Assembles a complete module registry by joining the module families, the document factories and
 * the SoundFont loader to it. The order matters: factories go in first, then the plug descriptions
 * are listed through them, and the caller receives the registry only when both are done.
 */
#include "shell/module_library.h"

#include "document/model/embedded_file_store.h"
#include "document/model/sound_banks.h"
#include "dsp/samples/sample_files.h"
#include "engine/module_factory.h"
#include "plugins/module_library/module_library_types.h"
#include "plugins/vst_host/vst_host_modules.h"
#include "registry/module_families.h"

namespace tl {

namespace {

// The document objects of the SoundFont modules hold their banks through this.
doc::BankLoadResult LoadSoundFontBank(const ModuleRegistry& registry, const std::string& name) {
    // Either the file or the message is filled: a failed load gives a null file and the reason, a
    // good one moves the file out and leaves the text empty.
    dsp::SoundFontLoad load = dsp::LoadSoundFont(registry, name);
    if (!load.file) return {nullptr, dsp::CantLoadMessage(load)};
    return {std::move(load.file), {}};
}

}  // namespace

// A family that registers an engine class no built-in row names ends in std::logic_error;
// CreateModuleRegistry then returns nothing and its unique_ptr frees the partly filled registry.
void RegisterModuleFamilies(ModuleRegistry& registry) {
    RegisterSpineModules(registry);
    RegisterOscillatorModules(registry);
    RegisterFilterModules(registry);
    RegisterMixingModules(registry);
    RegisterEnvelopeModules(registry);
    RegisterDelayModules(registry);
    RegisterShapingModules(registry);
    RegisterLogicModules(registry);
    RegisterUtilityModules(registry);
    RegisterMeterModules(registry);
    RegisterSampleModules(registry);
    RegisterPolyphonyModules(registry);
    RegisterControlModules(registry);
    RegisterSequencerModules(registry);
    RegisterSystemCommandModules(registry);
    RegisterAnalysisModules(registry);
    RegisterMidiModules(registry);
    RegisterConstructionModules(registry);
    RegisterHostIoModules(registry);
    RegisterModuleLibraryTypes(registry);
    RegisterVstHostModules(registry);
    doc::RegisterDocumentFactories(registry);
}

std::unique_ptr<ModuleRegistry> CreateModuleRegistry(std::string folder, std::string library_name) {
    auto registry = std::make_unique<ModuleRegistry>(std::move(folder), std::move(library_name));
    RegisterModuleFamilies(*registry);
    doc::SetBankLoader(&LoadSoundFontBank);
    // Run before the registration above, this would find no factories and leave the built-in types
    // without plug descriptions.
    registry->FillDescriptions(&DescribeEngineClass);
    registry->OwnEmbeddedFiles(std::make_unique<doc::EmbeddedFileStore>());
    return registry;
}

}  // namespace tl
