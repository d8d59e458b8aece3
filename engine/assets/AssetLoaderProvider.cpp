/*
 * Checks only for the templates directory under the loader's root, without awaiting anything or
 * parsing any template.
 */
#include "engine/assets/AssetLoaderProvider.h"

#include <filesystem>

namespace pm {

Task<void> AssetLoaderProvider::Start(ServiceRegistry&) {
    if (!std::filesystem::is_directory(_loader.Root() / "templates"))
        throw AssetError("asset folder not found: " + (_loader.Root() / "templates").string());
    co_return;
}

}  // namespace pm
