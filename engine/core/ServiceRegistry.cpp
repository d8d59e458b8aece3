/*
 * Creates singletons on demand and takes providers through registration, init, start and shutdown.
 * Resolve runs a binding's factory, which may call Resolve again for constructor dependencies, and
 * records the order that Close later unwinds. The coroutines bind to one lifetime that Close ends
 * first, so a suspended one is cancelled rather than resumed into cleared lists.
 */
#include "engine/core/ServiceRegistry.h"

#include "engine/core/Log.h"

#include <utility>

namespace pm {

ServiceRegistry::~ServiceRegistry() { Close(); }

void* ServiceRegistry::Resolve(std::type_index type) {
    auto it = _bindings.find(type);
    if (it == _bindings.end()) throw NotBound(type.name());
    Binding& b = it->second;
    if (b.created) return b.instance.iface;
    // The binding is still being built further up the call stack: if A needs B and B needs A, the
    // second request for A ends here.
    if (b.creating) throw std::logic_error("circular service dependency at " + b.name);
    b.creating = true;
    Instance made;
    try {
        made = b.factory();
    } catch (...) {
        // Lets a later request run the factory again instead of being reported as a cycle.
        _bindings.at(type).creating = false;
        throw;
    }
    // Creating dependencies may have added bindings and moved entries: look the binding up again.
    Binding& bound = _bindings.at(type);
    bound.creating = false;
    bound.created = true;
    bound.instance = made;
    // Recorded once the factory has returned, so dependencies created on the way stand before the
    // service that needed them.
    _creationOrder.push_back(made.owner);
    return made.iface;
}

void ServiceRegistry::RegisterProvider(std::unique_ptr<IServiceProvider> provider) {
    provider->Register(*this);
    _providers.push_back(std::move(provider));
}

Task<void> ServiceRegistry::StartOne(IServiceProvider& p) {
    co_await BindLifetime(_lifetime);
    try {
        co_await p.Start(*this);
    } catch (const TaskCancelled&) {
        // Cancellation passes through and is not reported as a failed start.
        throw;
    } catch (const std::exception& e) {
        if (_onStartFailure) _onStartFailure(p.ServiceName(), e);
        else Log::Error("{} --> {}", p.ServiceName(), e.what());
    }
}

Task<void> ServiceRegistry::Run() {
    co_await BindLifetime(_lifetime);
    // Inits run one at a time, and an exception from one ends Run before any provider starts.
    for (auto& p : _providers) co_await p->Init(*this);
    std::vector<Task<void>> starts;
    for (auto& p : _providers) starts.push_back(StartOne(*p));
    co_await WhenAll(std::move(starts));
}

Task<void> ServiceRegistry::Restart() {
    co_await BindLifetime(_lifetime);
    for (auto& p : _providers) {
        try {
            // Unlike Run, this waits for each provider before the next; a failure is reported and
            // the loop goes on.
            co_await p->Restart(*this);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            if (_onStartFailure) _onStartFailure(p->ServiceName(), e);
            else Log::Error("{} --> {}", p->ServiceName(), e.what());
        }
    }
}

void ServiceRegistry::Close() {
    _lifetime.End();
    for (auto it = _providers.rbegin(); it != _providers.rend(); ++it) (*it)->Quit();
    _providers.clear();
    // Taken out first, so a destructor that asks for a service finds it unbound rather than freed.
    auto bindings = std::exchange(_bindings, {});
    auto created = std::exchange(_creationOrder, {});
    // The creation list still shares ownership of what Resolve made, so this frees none of it; the
    // pops below do, newest first.
    for (auto& [type, b] : bindings) b.instance.owner.reset();
    while (!created.empty()) created.pop_back();
}

}  // namespace pm
