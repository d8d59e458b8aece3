#pragma once
// The service container: interfaces bound to lazily created singletons, and service providers.
//
// An implementation lists its constructor parameters as `using Dependencies = std::tuple<A, B>;`
// and receives them as references (`A&, B&`) resolved from the registry; without that list it is
// default-constructed. A parameter listed as `Optional<C>` is received as `C*`, null while C is unbound.
#include "engine/core/Task.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace pm {

class ServiceRegistry;

// Marks a constructor parameter that may be unbound (see Dependencies above).
template <class I>
struct Optional {};

class NotBound : public std::logic_error {
public:
    explicit NotBound(const std::string& type) : std::logic_error("service not bound: " + type) {}
};

// A service provider: registers services and brings them up with the registry.
class IServiceProvider {
public:
    virtual ~IServiceProvider() = default;
    virtual std::string ServiceName() const = 0;
    virtual void Register(ServiceRegistry&) {}
    virtual Task<void> Init(ServiceRegistry&) { co_return; }
    virtual Task<void> Start(ServiceRegistry&) = 0;
    virtual void Quit() {}
    virtual Task<void> Restart(ServiceRegistry& r) { co_return co_await Start(r); }
};

class ServiceRegistry {
public:
    using StartFailure = std::function<void(const std::string& serviceName, const std::exception& error)>;

    ServiceRegistry() = default;
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    template <class I, class Impl = I>
    void Bind() {
        static_assert(std::is_base_of_v<I, Impl>);
        Binding b;
        b.name = typeid(I).name();
        b.factory = [this]() -> Instance {
            auto* impl = Construct<Impl>();
            return Instance{std::shared_ptr<void>(impl, [](void* p) { delete static_cast<Impl*>(p); }),
                            static_cast<void*>(static_cast<I*>(impl))};
        };
        _bindings[typeid(I)] = std::move(b);
    }
    // Binds to an object built by the given factory (still created on first request).
    template <class I, class Impl>
    void Bind(std::function<std::unique_ptr<Impl>(ServiceRegistry&)> factory) {
        Binding b;
        b.name = typeid(I).name();
        b.factory = [this, factory]() -> Instance {
            Impl* impl = factory(*this).release();
            return Instance{std::shared_ptr<void>(impl, [](void* p) { delete static_cast<Impl*>(p); }),
                            static_cast<void*>(static_cast<I*>(impl))};
        };
        _bindings[typeid(I)] = std::move(b);
    }
    // Binds to an object that the caller owns and keeps alive for the registry's life.
    template <class I>
    void BindInstance(I& existing) {
        Binding b;
        b.name = typeid(I).name();
        b.instance.iface = static_cast<void*>(&existing);
        b.created = true;
        _bindings[typeid(I)] = std::move(b);
    }

    template <class I>
    bool IsBound() const {
        return _bindings.count(typeid(I)) > 0;
    }
    // The singleton, created on first request; throws NotBound for an unbound interface.
    template <class I>
    I& Get() {
        return *static_cast<I*>(Resolve(typeid(I)));
    }
    // The singleton, or nullptr when the interface is not bound, so optional callers can skip.
    template <class I>
    I* TryGet() {
        return IsBound<I>() ? &Get<I>() : nullptr;
    }

    void RegisterProvider(std::unique_ptr<IServiceProvider> provider);
    void SetStartFailureCallback(StartFailure callback) { _onStartFailure = std::move(callback); }
    // Inits every provider in order, then starts them all together and waits for every start.
    Task<void> Run();
    Task<void> Restart();
    // Quits every provider (last registered first) and frees the singletons (last created first).
    void Close();

private:
    struct Instance {
        std::shared_ptr<void> owner;
        void* iface = nullptr;
    };
    struct Binding {
        std::string name;
        std::function<Instance()> factory;
        Instance instance;
        bool created = false;
        bool creating = false;
    };

    template <class Impl>
    Impl* Construct() {
        if constexpr (requires { typename Impl::Dependencies; }) {
            return ConstructWith<Impl>(static_cast<typename Impl::Dependencies*>(nullptr));
        } else {
            return new Impl();
        }
    }
    template <class Impl, class... Deps>
    Impl* ConstructWith(std::tuple<Deps...>*) {
        return new Impl(Dependency(static_cast<Deps*>(nullptr))...);
    }
    template <class D>
    D& Dependency(D*) {
        return Get<D>();
    }
    template <class I>
    I* Dependency(Optional<I>*) {
        return TryGet<I>();
    }

    void* Resolve(std::type_index type);
    Task<void> StartOne(IServiceProvider& p);

    std::unordered_map<std::type_index, Binding> _bindings;
    std::vector<std::shared_ptr<void>> _creationOrder;
    std::vector<std::unique_ptr<IServiceProvider>> _providers;
    StartFailure _onStartFailure;
    Lifetime _lifetime;
};

}  // namespace pm
