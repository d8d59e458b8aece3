#pragma once
// The game's access to its document store "Data.db": typed collections for the owners of the records.
#include "engine/io/Collection.h"
#include "engine/io/DocumentStore.h"

#include <string>
#include <vector>

namespace pm {

class IWriteable {
public:
    virtual ~IWriteable() = default;

    // The open store; throws StoreError when it is not open.
    virtual DocumentStore& Db() = 0;
    virtual bool CollectionExists(const std::string& name) = 0;

    // Both forms answer whether the collection existed before the call and always set `value`
    // (to an empty collection when the name is new).
    bool GetCollection(const std::string& name, DocumentCollection& value) {
        return GetCollection<nlohmann::json>(name, value);
    }
    template <class T>
    bool GetCollection(const std::string& name, Collection<T>& value) {
        bool existed = CollectionExists(name);
        value = Collection<T>(Db(), name);
        return existed;
    }

    // Every write made while the returned batch lives lands in the store together, at its end.
    DocumentStore::Batch Batch() { return DocumentStore::Batch(Db()); }

    virtual std::vector<std::string> GetCollectionNames() = 0;
    virtual bool DropCollection(const std::string& name) = 0;
    virtual bool RenameCollection(const std::string& oldName, const std::string& newName) = 0;
};

}  // namespace pm
