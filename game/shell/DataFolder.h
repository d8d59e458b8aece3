#pragma once
// The application's persistent data folder, as a registry service.
#include <filesystem>

namespace pm {

struct DataFolder {
    std::filesystem::path path;
};

}  // namespace pm
