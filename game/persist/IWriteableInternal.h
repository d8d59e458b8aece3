#pragma once
// The start and quit of the writeable store, used only by its service provider.
#include "engine/core/Task.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace pm {

// Why the store could not be opened.
struct WriteableError {
    std::string message;
    int code = 0;
};

// A WriteableError on its way to the registry's start-failure callback.
class WriteableStartFailed : public std::runtime_error {
public:
    explicit WriteableStartFailed(const WriteableError& error) : std::runtime_error(error.message), _code(error.code) {}
    int Code() const { return _code; }

private:
    int _code;
};

class IWriteableInternal {
public:
    virtual ~IWriteableInternal() = default;
    // No value when the store is open.
    virtual Task<std::optional<WriteableError>> Start() = 0;
    virtual void Quit() = 0;
};

}  // namespace pm
