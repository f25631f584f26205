#include "dsp/tables/shared_lookups.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tl::dsp {
namespace {

struct lookup_table_entry {
    std::unique_ptr<LookupTable> table;
    int32_t key;
    std::string name;
};

struct Registry {
    std::mutex mutex;
    std::vector<lookup_table_entry> entries;
};

// Destroyed with the library that holds it: a plug-in library a host unloads
// must give its tables back. Engines live inside effect objects, which hosts
// close before they unload the library.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <class Table>
Table& FindOrFill(std::string_view name, int32_t key, const std::function<void(Table&)>& fill) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Table* table = nullptr;
    for (auto& e : r.entries) {
        if (e.key == key && e.name == name) {
            table = dynamic_cast<Table*>(e.table.get());
            if (table) break;
        }
    }
    if (!table) {
        auto created = std::make_unique<Table>();
        table = created.get();
        r.entries.push_back({std::move(created), key, std::string(name)});
    }
    if (!table->valid) {
        fill(*table);
        table->valid = true;
    }
    return *table;
}

}  // namespace

ULookup& get_shared_lookup(std::string_view name, int32_t key,
                           const std::function<void(ULookup&)>& fill) {
    return FindOrFill<ULookup>(name, key, fill);
}

ULookup_Integer& get_shared_lookup_integer(std::string_view name, int32_t key,
                                           const std::function<void(ULookup_Integer&)>& fill) {
    return FindOrFill<ULookup_Integer>(name, key, fill);
}

size_t shared_lookup_count() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.entries.size();
}

}  // namespace tl::dsp
