#pragma once
// The open-or-create step of every record owner: open the collection, then load its record or insert the default.
#include "engine/core/Log.h"
#include "game/persist/IWriteable.h"

#include <string>

namespace pm {

// Returns the stored record with the key of `defaults` (its Id), or inserts `defaults` and returns it.
// `collection` is left open for the owner's later updates.
template <class T>
T OpenOrCreate(IWriteable& writeable, const std::string& name, Collection<T>& collection, const T& defaults) {
    bool existed = writeable.GetCollection(name, collection);
    if (existed) {
        if (auto stored = collection.FindById(defaults.Id)) return *stored;
        // Expected for the second key of a collection with two records, otherwise a sign of a damaged store.
        Log::Info("Collection {} has no record {}; inserted the default", name, defaults.Id);
    }
    collection.Insert(defaults);
    return defaults;
}

}  // namespace pm
