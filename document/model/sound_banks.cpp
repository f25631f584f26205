/*
 * Loads sound banks through one process-wide loader function, which SetBankLoader installs and
 * LoadBankOrTell calls with the current module registry.
 */
#include "document/model/sound_banks.h"

#include <atomic>

#include "platform/messages.h"
#include "registry/module_registry.h"

namespace tl::doc {

namespace {
std::atomic<BankLoader> g_loader{nullptr};
}  // namespace

void SetBankLoader(BankLoader loader) { g_loader.store(loader); }

LoadedBank LoadBankOrTell(const std::string& name) {
    // Loaded once into a local, so the null check and the call use the same pointer even if the
    // loader is replaced meanwhile.
    const BankLoader loader = g_loader.load();
    const ModuleRegistry* registry = CurrentRegistry();
    if (name.empty() || !loader || !registry) return nullptr;
    BankLoadResult result = loader(*registry, name);
    if (!result.bank && !result.message.empty())
        platform::Messages().Show(result.message, platform::MessageIcon::Information);
    return std::move(result.bank);
}

}  // namespace tl::doc
