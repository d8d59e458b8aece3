#include "engine/platform/HeadlessBackend.h"

#include "engine/core/Log.h"

namespace pm {

bool HeadlessBackend::SaveScreenshot(const std::filesystem::path& file) {
    try {
        _target.SavePng(file);
        return true;
    } catch (const std::exception& e) {
        Log::Error("cannot write screenshot {}: {}", file.string(), e.what());
        return false;
    }
}

}  // namespace pm
