/*
 * Draws PNG images into a grid on one larger PNG, each with its label and original pixel size
 * underneath. Build works out the grid first, because the sheet must be allocated at full size
 * before drawing starts. It covers the sheet with a checkerboard, then loads, scales, centres and
 * captions one entry at a time, and writes the file last.
 */
#include "tools/artgen/ContactSheet.h"

#include "tools/artgen/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>

namespace pm {

namespace {

constexpr int kLabelHeight = 44;
constexpr int kGap = 12;
constexpr int kChecker = 16;

void PaintChecker(cairo_t* cr, int width, int height) {
    cairo_set_source_rgb(cr, 0.80, 0.80, 0.82);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.66, 0.66, 0.70);
    // Odd rows start one square further in, which staggers the pattern. The squares collect in one
    // path that a single cairo_fill paints.
    for (int y = 0; y < height; y += kChecker)
        for (int x = (y / kChecker % 2) * kChecker; x < width; x += 2 * kChecker)
            cairo_rectangle(cr, x, y, kChecker, kChecker);
    cairo_fill(cr);
}

}  // namespace

void ContactSheet::Build(const std::vector<SheetEntry>& entries, int columns, int cell, const std::string& pngOut) {
    if (entries.empty() || columns <= 0 || cell <= 0) throw std::runtime_error("empty contact sheet");
    const int cols = std::min<int>(columns, static_cast<int>(entries.size()));
    // Rounds up so that a partly filled last row counts: 10 entries in 4 columns give (10 + 3) / 4
    // = 3 rows.
    const int rows = (static_cast<int>(entries.size()) + cols - 1) / cols;
    const int pitchX = cell + kGap, pitchY = cell + kLabelHeight + kGap;
    CairoImage sheet(cols * pitchX + kGap, rows * pitchY + kGap);
    cairo_t* cr = cairo_create(sheet.Surface());
    PaintChecker(cr, sheet.Width(), sheet.Height());
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);

    for (size_t i = 0; i < entries.size(); ++i) {
        const CairoImage image = CairoImage::LoadPng(entries[i].pngPath);
        const int left = kGap + static_cast<int>(i) % cols * pitchX;
        const int top = kGap + static_cast<int>(i) / cols * pitchY;
        // The longer side decides: a 400x100 image in a cell of 200 gets 0.5 and is drawn 200x50,
        // 75 px below the cell's top.
        const double scale = std::min(1.0, static_cast<double>(cell) / std::max(image.Width(), image.Height()));
        // Without the save and restore, this sprite's translate and scale would also apply to its
        // caption and to later sprites.
        cairo_save(cr);
        cairo_translate(cr, left + (cell - image.Width() * scale) / 2, top + (cell - image.Height() * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image.Surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);

        const std::string lines[] = {entries[i].label,
                                     std::to_string(image.Width()) + "x" + std::to_string(image.Height())};
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
        for (int line = 0; line < 2; ++line) {
            cairo_text_extents_t extents;
            cairo_text_extents(cr, lines[line].c_str(), &extents);
            cairo_move_to(cr, left + (cell - extents.x_advance) / 2, top + cell + 18 + line * 17);
            cairo_show_text(cr, lines[line].c_str());
        }
    }
    cairo_destroy(cr);
    sheet.WritePng(pngOut);
}

}  // namespace pm
