#pragma once
// Name-and-group event dispatch, synchronous inside Publish.
//
// Handlers added during a dispatch wait for the next publish; handlers removed during a dispatch
// are not called again, even by the dispatch in progress. A publish from inside a handler runs to
// its end before the outer handler goes on.
#include <any>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace pm {

class EventBus;

// Removes its handler when it goes away (with its owner).
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept;
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset();

private:
    friend class EventBus;
    Subscription(std::weak_ptr<EventBus*> bus, uint64_t id) : _bus(std::move(bus)), _id(id) {}
    std::weak_ptr<EventBus*> _bus;
    uint64_t _id = 0;
};

// The event name of a record is its short class name: records say it through `kEventName`.
template <class T>
concept EventRecord = requires { T::kEventName; };

class EventBus {
public:
    using Handler = std::function<void(const std::any& payload)>;
    static constexpr const char* kDefaultGroup = "default";

    EventBus();
    ~EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // A handler that removal finds again by (owner, member function), as C# compares delegates.
    template <class C, class T>
    void Register(const std::string& name, const std::string& group, C* owner, void (C::*method)(const T&)) {
        AddEntry(name, group, KeyOf(owner, method), [owner, method](const std::any& p) {
            if (auto* v = std::any_cast<T>(&p)) (owner->*method)(*v);
        });
    }
    // Untyped form: the handler takes the payload as a plain object (empty when there is none).
    template <class C>
    void Register(const std::string& name, const std::string& group, C* owner, void (C::*method)(const std::any&)) {
        AddEntry(name, group, KeyOf(owner, method), [owner, method](const std::any& p) { (owner->*method)(p); });
    }
    template <class C, class M>
    void Remove(const std::string& name, const std::string& group, C* owner, M method) {
        RemoveEntry(name, group, KeyOf(owner, method));
    }

    // A handler owned by the returned token.
    [[nodiscard]] Subscription Subscribe(const std::string& name, const std::string& group, Handler handler);
    template <class T>
    [[nodiscard]] Subscription Subscribe(const std::string& name, std::function<void(const T&)> handler,
                                         const std::string& group = kDefaultGroup) {
        return Subscribe(name, group, [handler = std::move(handler)](const std::any& p) {
            if (auto* v = std::any_cast<T>(&p)) handler(*v);
        });
    }
    template <EventRecord T>
    [[nodiscard]] Subscription Subscribe(std::function<void(const T&)> handler) {
        return Subscribe<T>(T::kEventName, std::move(handler));
    }

    void Publish(const std::string& name, const std::string& group, const std::any& payload = {});
    void Publish(const std::string& name) { Publish(name, kDefaultGroup); }
    template <EventRecord T>
    void Publish(const T& record) {
        Publish(T::kEventName, kDefaultGroup, std::any(record));
    }

    size_t HandlerCount(const std::string& name, const std::string& group) const;

private:
    friend class Subscription;
    struct Key {
        const void* owner = nullptr;
        std::type_index methodType = typeid(void);
        std::string methodBytes;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        uint64_t id;
        Key key;
        Handler fn;
        bool removed = false;
    };
    using Channel = std::pair<std::string, std::string>;

    template <class C, class M>
    static Key KeyOf(C* owner, M method) {
        std::string bytes(sizeof(M), '\0');
        std::memcpy(bytes.data(), &method, sizeof(M));
        return Key{owner, typeid(M), bytes};
    }
    uint64_t AddEntry(const std::string& name, const std::string& group, Key key, Handler fn);
    void RemoveEntry(const std::string& name, const std::string& group, const Key& key);
    void RemoveById(uint64_t id);

    std::map<Channel, std::vector<std::shared_ptr<Entry>>> _channels;
    uint64_t _nextId = 1;
    std::shared_ptr<EventBus*> _self;
};

}  // namespace pm
