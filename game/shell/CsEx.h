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
};

}  // namespace pm
