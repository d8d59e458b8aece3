#pragma once
// The error of an asset that is missing, unreadable or malformed.
#include <stdexcept>

namespace pm {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pm
