#pragma once
// Number formatting for money and scores: fixed decimals with "," between groups of three digits.
#include <string>

namespace pm {

class CsEx final {
public:
    CsEx() = delete;

    // Two decimals with group separators (1234.5 -> "1,234.50"), "$" in front when needSign.
    static std::string FormatCash(float cash, bool needSign);
    // `decimals` decimals with group separators; the exact value is rounded, halves away from zero.
    static std::string FormatNumber(double value, int decimals);
    // The shortest text that reads back as the same float (10 -> "10", 0.3 -> "0.3"), as a plain ToString.
    static std::string DefaultNumber(float value);
};

}  // namespace pm
