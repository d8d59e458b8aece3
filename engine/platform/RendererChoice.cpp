/*
 * Decides in two steps whether to use SDL's accelerated renderer. ChooseBeforeProbe weighs the
 * requested mode against the facts Detect gathers, and ChooseAfterProbe judges the renderer that
 * was made by its reported names. Nothing is kept between the steps, so the caller passes the mode
 * to both.
 */
#include "engine/platform/RendererChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace pm {

std::optional<RendererMode> ParseRendererMode(std::string_view text) {
    if (text == "auto") return RendererMode::Auto;
    if (text == "gpu") return RendererMode::Gpu;
    if (text == "software") return RendererMode::Software;
    return std::nullopt;
}

std::string_view RendererModeName(RendererMode mode) {
    switch (mode) {
        case RendererMode::Auto:
            return "auto";
        case RendererMode::Gpu:
            return "gpu";
        case RendererMode::Software:
            return "software";
    }
    return "auto";
}

GpuFacts GpuFacts::Detect() {
    GpuFacts facts;
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty and "0" count as not forced; any other text, even "false", counts as forced.
    facts.softwareForced = forced && *forced && std::string_view(forced) != "0";
    // With an error code, a missing /dev/dri gives an empty range instead of an exception, and
    // renderNode stays false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) {
            facts.renderNode = true;
            break;
        }
    }
    return facts;
}

RendererChoice ChooseBeforeProbe(RendererMode mode, const GpuFacts& facts) {
    switch (mode) {
        case RendererMode::Software:
            return {false, "the software renderer was asked for"};
        case RendererMode::Gpu:
            return {true, "the GPU renderer was asked for"};
        case RendererMode::Auto:
            break;
    }
    // Checked before the device, since the variable forces software OpenGL even where a GPU is
    // present.
    if (facts.softwareForced) return {false, "LIBGL_ALWAYS_SOFTWARE is set, so OpenGL would be a software driver"};
    if (!facts.renderNode) return {false, "there is no GPU render device (/dev/dri/renderD*)"};
    return {true, "a GPU render device is present"};
}

bool IsSoftwareGl(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Matched anywhere in the lowercased text, so "llvmpipe (LLVM)" is caught by its first word.
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr ", "lavapipe"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

RendererChoice ChooseAfterProbe(RendererMode mode, std::string_view rendererName, std::string_view glRenderer) {
    std::string what(rendererName);
    if (!glRenderer.empty()) what += " on " + std::string(glRenderer);
    if (mode == RendererMode::Gpu) return {true, "the GPU renderer was asked for (" + what + ")"};
    // An empty glRenderer matches no name, so in Auto a renderer that is not OpenGL is kept.
    if (IsSoftwareGl(glRenderer))
        return {false, "OpenGL is " + std::string(glRenderer) + ", a software driver"};
    return {true, "accelerated: " + what};
}

}  // namespace pm
