/*
 * Writes the offscreen frame out as a PNG.
 */
#include "engine/platform/HeadlessBackend.h"

namespace pm {

// Draws nothing itself, so draw the scene first.
void HeadlessBackend::SaveScreenshot(const std::filesystem::path& file) { _frame.SavePng(file); }

}  // namespace pm
