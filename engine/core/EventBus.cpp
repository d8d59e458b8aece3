/*
 * Keeps handlers in one list per name and group and calls them in the order they were added.
 * Entries are shared between a list and the snapshots Publish walks, so removal erases the entry
 * from its list and also sets its removed flag, which a dispatch checks before each call.
 * Subscriptions remove by id, registered methods by key. A Subscription holds the bus weakly, so
 * it may outlive it.
 */
#include "engine/core/EventBus.h"

#include <algorithm>
#include <utility>

namespace pm {

Subscription::Subscription(Subscription&& o) noexcept : _bus(std::move(o._bus)), _id(std::exchange(o._id, 0)) {}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        // The handler held so far must go before its id is overwritten, or this token could no
        // longer remove it.
        Reset();
        _bus = std::move(o._bus);
        _id = std::exchange(o._id, 0);
    }
    return *this;
}

void Subscription::Reset() {
    if (_id == 0) return;
    if (auto bus = _bus.lock()) (*bus)->RemoveById(_id);
    _id = 0;
}

EventBus::EventBus() : _self(std::make_shared<EventBus*>(this)) {}
EventBus::~EventBus() = default;

uint64_t EventBus::AddEntry(const std::string& name, const std::string& group, Key key, Handler fn) {
    uint64_t id = _nextId++;
    _channels[{name, group}].push_back(std::make_shared<Entry>(Entry{id, std::move(key), std::move(fn)}));
    return id;
}

void EventBus::RemoveEntry(const std::string& name, const std::string& group, const Key& key) {
    auto it = _channels.find({name, group});
    if (it == _channels.end()) return;
    auto& list = it->second;
    // Like removing a delegate: the most recently added matching handler goes.
    auto found = std::find_if(list.rbegin(), list.rend(), [&](const auto& e) { return e->key == key; });
    if (found == list.rend()) return;
    (*found)->removed = true;
    // A reverse iterator's base() lies one past its element, hence the step before converting.
    list.erase(std::next(found).base());
}

void EventBus::RemoveById(uint64_t id) {
    for (auto& [channel, list] : _channels) {
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->id == id; });
        if (found != list.end()) {
            (*found)->removed = true;
            list.erase(found);
            return;
        }
    }
}

Subscription EventBus::Subscribe(const std::string& name, const std::string& group, Handler handler) {
    return Subscription(_self, AddEntry(name, group, Key{}, std::move(handler)));
}

void EventBus::Publish(const std::string& name, const std::string& group, const std::any& payload) {
    auto it = _channels.find({name, group});
    if (it == _channels.end()) return;
    // Copying the shared pointers keeps the iteration valid and a running handler's closure alive
    // while handlers add or remove entries.
    auto snapshot = it->second;
    for (auto& e : snapshot)
        if (!e->removed) e->fn(payload);
}

size_t EventBus::HandlerCount(const std::string& name, const std::string& group) const {
    auto it = _channels.find({name, group});
    return it == _channels.end() ? 0 : it->second.size();
}

}  // namespace pm
