#pragma once
// Eager coroutine tasks resumed on the main thread, in the manner of C# tasks.
//
// A call runs up to its first suspension. Dropping the Task handle detaches it: the coroutine still
// runs to its end and frees itself. An exception rethrows in the awaiter; one that nobody awaits is
// logged. A task bound to a Lifetime is cancelled instead of resumed once that lifetime has ended.
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pm {

// Thrown into awaiters of a task that was cancelled (its owner died, or the loop shut down).
class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled() : std::runtime_error("task cancelled") {}
};

// Held by an object whose tasks must not resume into it once it is gone.
class Lifetime {
public:
    Lifetime() : _alive(std::make_shared<char>()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<const void> Token() const { return _alive; }
    void End() { _alive.reset(); }
    bool Alive() const { return _alive != nullptr; }

private:
    std::shared_ptr<char> _alive;
};

namespace detail {

struct PromiseBase;
void LogUnobserved(std::exception_ptr error);

// A suspended coroutine together with what decides whether it may still resume.
struct Resumer {
    std::coroutine_handle<> handle;
    PromiseBase* promise = nullptr;

    explicit operator bool() const { return static_cast<bool>(handle); }
    // Resumes the coroutine, or cancels it when its owner is gone.
    void Resume() const;
    // Ends the coroutine without running more of its body; its awaiters receive TaskCancelled.
    void Cancel() const;
    // What symmetric transfer should jump to: the coroutine itself, or nothing after cancelling it.
    std::coroutine_handle<> TransferTarget() const;
};

struct PromiseBase {
    std::exception_ptr error;
    Resumer continuation;
    bool done = false;
    bool detached = false;
    bool observed = false;
    bool hasLifetime = false;
    std::weak_ptr<const void> lifetime;
    std::coroutine_handle<> self;

    bool Alive() const { return !hasLifetime || !lifetime.expired(); }

    // Completion shared by the normal end and by cancellation. Returns what to transfer to.
    std::coroutine_handle<> Finish() {
        done = true;
        if (detached && error && !observed) LogUnobserved(error);
        return continuation ? continuation.TransferTarget() : std::noop_coroutine();
    }

    void unhandled_exception() { error = std::current_exception(); }
    std::suspend_never initial_suspend() noexcept { return {}; }
};

struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        PromiseBase& p = h.promise();
        bool detached = p.detached;
        auto next = p.Finish();
        if (detached) {
            // Nobody holds the handle: free the frame, then go on to whoever waited (nobody can).
            h.destroy();
        }
        return next;
    }
    void await_resume() noexcept {}
};

inline void Resumer::Resume() const {
    if (promise && !promise->Alive()) {
        Cancel();
        return;
    }
    handle.resume();
}

inline std::coroutine_handle<> Resumer::TransferTarget() const {
    if (promise && !promise->Alive()) {
        Cancel();
        return std::noop_coroutine();
    }
    return handle;
}

inline void Resumer::Cancel() const {
    if (!promise) {
        handle.destroy();
        return;
    }
    PromiseBase& p = *promise;
    p.error = std::make_exception_ptr(TaskCancelled());
    p.observed = true;  // cancellation is an orderly end, never an error to report
    bool detached = p.detached;
    auto next = p.Finish();
    if (detached) p.self.destroy();
    next.resume();
}

// Base for our awaiters: remembers the suspended coroutine and its promise.
template <class P>
Resumer MakeResumer(std::coroutine_handle<P> h) {
    if constexpr (std::is_base_of_v<PromiseBase, P>) {
        return Resumer{h, &h.promise()};
    } else {
        return Resumer{h, nullptr};
    }
}

}  // namespace detail

template <class T = void>
class Task;

namespace detail {

template <class T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    FinalAwaiter final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object();
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : _h(h) {}
    Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Release();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    bool Valid() const { return static_cast<bool>(_h); }
    bool IsDone() const { return _h && _h.promise().done; }
    bool IsFaulted() const { return IsDone() && _h.promise().error; }

    // Lets the task run on alone; it frees itself when it ends.
    void Detach() { Release(); }

    // The result of a finished task; rethrows its exception.
    decltype(auto) Get() {
        if (!IsDone()) throw std::logic_error("Task::Get on an unfinished task");
        auto& p = _h.promise();
        p.observed = true;
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }

    struct Awaiter {
        Handle h;
        bool await_ready() const noexcept { return !h || h.promise().done; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> awaiting) noexcept {
            h.promise().continuation = detail::MakeResumer(awaiting);
        }
        decltype(auto) await_resume() {
            if (!h) throw std::logic_error("awaiting an empty Task");
            auto& p = h.promise();
            p.observed = true;
            if (p.error) std::rethrow_exception(p.error);
            if constexpr (!std::is_void_v<T>) return std::move(*p.value);
        }
    };
    Awaiter operator co_await() noexcept { return Awaiter{_h}; }

private:
    void Release() {
        if (!_h) return;
        auto& p = _h.promise();
        if (p.done) {
            if (p.error && !p.observed) detail::LogUnobserved(p.error);
            _h.destroy();
        } else {
            p.detached = true;
        }
        _h = {};
    }

    Handle _h;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
    self = h;
    return Task<T>(h);
}
inline Task<void> TaskPromise<void>::get_return_object() {
    auto h = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
    self = h;
    return Task<void>(h);
}
}  // namespace detail

// `co_await BindLifetime(owner)` at the top of a task: it never resumes once the owner's Lifetime ended.
struct BindLifetime {
    std::weak_ptr<const void> token;
    explicit BindLifetime(const Lifetime& l) : token(l.Token()) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) noexcept {
        static_assert(std::is_base_of_v<detail::PromiseBase, P>, "BindLifetime works inside a Task");
        h.promise().hasLifetime = true;
        h.promise().lifetime = token;
        return false;  // carry on at once
    }
    void await_resume() const {
        if (token.expired()) throw TaskCancelled();
    }
};

// Awaits every task; rethrows the first failure once all have ended.
Task<void> WhenAll(std::vector<Task<void>> tasks);

template <class... Tasks>
Task<void> WhenAll(Tasks&&... tasks) {
    std::vector<Task<void>> list;
    list.reserve(sizeof...(tasks));
    (list.push_back(std::forward<Tasks>(tasks)), ...);
    return WhenAll(std::move(list));
}

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::exception_ptr first;
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& t : tasks) {
        try {
            results.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}

// A task completed from outside (a tween's end, a web reply, an advert callback).
template <class T = void>
class TaskCompletionSource {
    struct State {
        std::optional<std::conditional_t<std::is_void_v<T>, char, T>> value;
        std::exception_ptr error;
        bool set = false;
        detail::Resumer waiter;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->set; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) noexcept {
            state->waiter = detail::MakeResumer(h);
        }
        auto await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return std::move(*state->value);
        }
    };

    static Task<T> Wait(std::shared_ptr<State> state) {
        // A named awaiter: g++ 12 destroys a non-trivial temporary awaiter twice inside co_return.
        Awaiter awaiter{std::move(state)};
        co_return co_await awaiter;
    }

public:
    TaskCompletionSource() : _state(std::make_shared<State>()) {}

    // One task per source; it completes when the source is set.
    Task<T> GetTask() const { return Wait(_state); }
    bool IsSet() const { return _state->set; }

    template <class... U>
    void SetResult(U&&... v) {
        if (_state->set) return;
        if constexpr (!std::is_void_v<T>) _state->value.emplace(std::forward<U>(v)...);
        Complete();
    }
    void SetException(std::exception_ptr e) {
        if (_state->set) return;
        _state->error = std::move(e);
        Complete();
    }
    // Ends the waiting task with TaskCancelled, for sources dropped before they fire.
    void Cancel() {
        if (_state->set) return;
        _state->set = true;
        _state->error = std::make_exception_ptr(TaskCancelled());
        if (auto w = std::exchange(_state->waiter, {})) w.Cancel();
    }

private:
    void Complete() {
        _state->set = true;
        if (auto w = std::exchange(_state->waiter, {})) w.Resume();
    }
    std::shared_ptr<State> _state;
};

}  // namespace pm
