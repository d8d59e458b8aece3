/*
 * Fills the placeholders of an SVG text in a single pass from left to right. Expand finds each
 * {{...}} pair, copies the text before it unchanged and appends what Resolve returns for the part
 * between the braces. Resolve looks up the variable and, if a shade follows the name, passes the
 * value through SvgColor. Inserted values are not scanned again, so braces inside a value stay as
 * they are.
 */
#include "tools/artgen/SvgTemplate.h"

#include "tools/artgen/SvgColor.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace pm {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits the placeholder into a name and an optional shade, with spaces allowed around each part:
// " wall - 20 " gives the name "wall", the sign '-' and the digits "20", and so returns the colour
// after Shade(-20).
std::string Resolve(std::string_view placeholder, const std::map<std::string, std::string>& vars) {
    const std::string_view body = Trim(placeholder);
    size_t nameEnd = 0;
    while (nameEnd < body.size() && IsNameChar(body[nameEnd])) ++nameEnd;
    const std::string name(body.substr(0, nameEnd));
    if (name.empty()) throw std::runtime_error("placeholder without a name: {{" + std::string(placeholder) + "}}");
    const auto found = vars.find(name);
    if (found == vars.end()) throw std::runtime_error("no value for placeholder '" + name + "'");
    const std::string_view rest = Trim(body.substr(nameEnd));
    if (rest.empty()) return found->second;

    const char sign = rest.front();
    const std::string_view digits = Trim(rest.substr(1));
    int percent = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    // Comparing end with the end of the digits rejects trailing text such as "20x". A missing
    // number, as in {{name+}}, is caught by ec. Values above 100 are refused here, since Shade
    // would quietly clamp them.
    if ((sign != '+' && sign != '-') || ec != std::errc() || end != digits.data() + digits.size() || percent > 100)
        throw std::runtime_error("bad shade in placeholder {{" + std::string(placeholder) + "}}");
    const auto color = SvgColor::Parse(found->second);
    if (!color) throw std::runtime_error("placeholder '" + name + "' is shaded but its value is no #rrggbb colour");
    return color->Shade(sign == '+' ? percent : -percent).ToHex();
}

}  // namespace

std::string SvgTemplate::Expand(const std::map<std::string, std::string>& vars) const {
    std::string out;
    out.reserve(_text.size());
    size_t pos = 0;
    while (true) {
        const size_t open = _text.find("{{", pos);
        if (open == std::string::npos) break;
        const size_t close = _text.find("}}", open + 2);
        if (close == std::string::npos) throw std::runtime_error("unclosed placeholder");
        out.append(_text, pos, open - pos);
        out += Resolve(std::string_view(_text).substr(open + 2, close - open - 2), vars);
        // In "a{{x}}b", open is 1 and close is 4, so the name is the one character at 3 and the
        // search resumes at 6, on the "b".
        pos = close + 2;
    }
    out.append(_text, pos, std::string::npos);
    return out;
}

}  // namespace pm
