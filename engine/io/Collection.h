#pragma once
// A typed view of one collection of the document store: records of T mapped to JSON by nlohmann.
//
// T maps itself with to_json/from_json (NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT), listing its
// key `Id` among its fields; the document's field names are then exactly T's property names.
// Collection<nlohmann::json> is the untyped form, whose documents may leave their key to the store.
#include "engine/io/DocumentStore.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pm {

template <class T>
class Collection {
    static constexpr bool kUntyped = std::is_same_v<T, nlohmann::json>;

public:
    // Bound to no store; every operation throws StoreError until a bound collection is assigned.
    Collection() = default;
    Collection(DocumentStore& store, std::string name)
        : _store(&store), _storeAlive(store.AliveToken()), _name(std::move(name)) {}

    const std::string& Name() const { return _name; }
    // False before binding and once the store has been closed.
    bool IsBound() const { return _store != nullptr && !_storeAlive.expired(); }

    std::optional<T> FindById(DocumentId id) const {
        auto document = Store().Find(_name, id);
        if (!document) return std::nullopt;
        return FromDocument(*document, id);
    }

    std::vector<T> FindAll() const {
        std::vector<T> records;
        for (auto& document : Store().FindAll(_name)) {
            records.push_back(FromDocument(document, DocumentStore::KeyOf(document)));
        }
        return records;
    }

    // Stores a new record under its Id. Throws StoreError when the key is already taken.
    void Insert(const T& record) const
        requires(!kUntyped)
    {
        nlohmann::json document = record;
        DocumentStore::KeyOf(document);  // a record type that does not map its Id must not get a made-up key
        Store().Insert(_name, std::move(document));
    }

    // An untyped document without "Id" receives the next free key, written back into it.
    DocumentId Insert(nlohmann::json& document) const
        requires(kUntyped)
    {
        DocumentId id = Store().Insert(_name, document);
        document[DocumentStore::kIdField] = id;
        return id;
    }

    // Replaces the stored record that has this record's Id; false when there is none.
    bool Update(const T& record) const { return Store().Update(_name, nlohmann::json(record)); }

    bool Delete(DocumentId id) const { return Store().Delete(_name, id); }

private:
    DocumentStore& Store() const {
        if (!_store) throw StoreError("collection \"" + _name + "\" is not bound to a store");
        if (_storeAlive.expired()) throw StoreError("the store of collection \"" + _name + "\" is closed");
        return *_store;
    }

    T FromDocument(const nlohmann::json& document, DocumentId id) const {
        if constexpr (kUntyped) {
            return document;
        } else {
            try {
                return document.get<T>();
            } catch (const nlohmann::json::exception& e) {
                throw StoreError("document " + std::to_string(id) + " of collection \"" + _name +
                                 "\" does not fit its record type: " + e.what());
            }
        }
    }

    DocumentStore* _store = nullptr;
    std::weak_ptr<const void> _storeAlive;
    std::string _name;
};

using DocumentCollection = Collection<nlohmann::json>;

}  // namespace pm
