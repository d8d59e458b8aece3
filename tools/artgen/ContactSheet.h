#pragma once
// A labelled grid of PNG sprites on a checkerboard, to look the generated art over at a glance.
#include <string>
#include <vector>

namespace pm {

struct SheetEntry {
    std::string label;
    std::string pngPath;
};

class ContactSheet {
public:
    // Each sprite is shrunk to fit a `cell` px square (never enlarged) and labelled underneath.
    static void Build(const std::vector<SheetEntry>& entries, int columns, int cell, const std::string& pngOut);
};

}  // namespace pm
