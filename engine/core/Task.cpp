/*
 * Logs failures that no awaiter took and joins lists of void tasks.
 */
#include "engine/core/Task.h"

#include "engine/core/Log.h"

namespace pm {
namespace detail {

void LogUnobserved(std::exception_ptr error) {
    // Rethrowing is the way to learn the type inside an exception_ptr; cancellations are dropped
    // silently.
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
    } catch (const std::exception& e) {
        Log::Error("Unobserved task exception: {}", e.what());
    } catch (...) {
        Log::Error("Unobserved task exception of unknown type");
    }
}

}  // namespace detail

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    // The tasks are already under way, so awaiting them in turn does not serialize them.
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace pm
