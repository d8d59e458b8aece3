#pragma once
// Which renderer a window draws with, and why: SDL's accelerated renderer on a real GPU, our software
// renderer where OpenGL is only a software driver (whose threads cost far more than our own drawing).
#include <optional>
#include <string>
#include <string_view>

namespace pm {

enum class RendererMode { Auto, Gpu, Software };

// "auto", "gpu" or "software"; nothing for any other text.
std::optional<RendererMode> ParseRendererMode(std::string_view text);
std::string_view RendererModeName(RendererMode mode);

struct RendererChoice {
    bool gpu = false;
    std::string reason;
};

// What the machine tells before any OpenGL is loaded.
struct GpuFacts {
    bool softwareForced = false;  // LIBGL_ALWAYS_SOFTWARE is set
    bool renderNode = false;      // a GPU render device (/dev/dri/renderD*) exists
    static GpuFacts Detect();
};

// Whether to try SDL's accelerated renderer at all.
RendererChoice ChooseBeforeProbe(RendererMode mode, const GpuFacts& facts);
// Whether to keep the accelerated renderer that was made: `rendererName` is SDL's name for it and `glRenderer`
// OpenGL's GL_RENDERER text (empty when it is not OpenGL).
RendererChoice ChooseAfterProbe(RendererMode mode, std::string_view rendererName, std::string_view glRenderer);
// Mesa's and others' software rasterisers, by their GL_RENDERER text.
bool IsSoftwareGl(std::string_view glRenderer);

}  // namespace pm
