#include "engine/platform/HeadlessBackend.h"

namespace pm {

bool HeadlessBackend::SaveScreenshot(const std::filesystem::path& file) { return _target.TrySavePng(file); }

}  // namespace pm
