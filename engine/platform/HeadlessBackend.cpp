#include "engine/platform/HeadlessBackend.h"

namespace pm {

void HeadlessBackend::SaveScreenshot(const std::filesystem::path& file) { _target.SavePng(file); }

}  // namespace pm
