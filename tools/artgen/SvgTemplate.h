#pragma once
// SVG source text with {{name}} placeholders, so one drawing serves every colour of a sprite family.
#include <map>
#include <string>

namespace pm {

// Placeholders: {{name}} inserts the variable; {{name+N}} and {{name-N}} insert a colour variable moved N percent
// towards white or black. An unknown name, a malformed placeholder or a shade of a non-colour value throws
// std::runtime_error, so a typo in a drawing fails the build instead of rendering black.
class SvgTemplate {
public:
    explicit SvgTemplate(std::string text) : _text(std::move(text)) {}

    std::string Expand(const std::map<std::string, std::string>& vars) const;

private:
    std::string _text;
};

}  // namespace pm
