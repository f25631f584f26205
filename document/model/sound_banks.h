// Sound banks held by the document objects of the modules that play them
// ("Soundfont Oscillator", "Soundfont Player"): the object loads its bank
// when the document has been read (or its file name changes) and holds it,
// so the file is read once and every engine built from the document finds
// it loaded. Which format a bank has is the module library's business: the
// document holds it opaquely, through the loader the library installs.
//
// UI thread.
#pragma once

#include <memory>
#include <string>

namespace tl {
class ModuleRegistry;
}

namespace tl::doc {

using LoadedBank = std::shared_ptr<const void>;

struct BankLoadResult {
    LoadedBank bank;      // null when the file could not be loaded
    std::string message;  // then what to tell the user
};

using BankLoader = BankLoadResult (*)(const ModuleRegistry& registry, const std::string& name);

// Installed by the module library when the registry is built.
void SetBankLoader(BankLoader loader);

// Loads a bank through the process-wide registry; shows the loader's message
// (information icon) when it fails. Null for an empty name, or when no
// loader or registry is there.
LoadedBank LoadBankOrTell(const std::string& name);

}  // namespace tl::doc
