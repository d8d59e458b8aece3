#pragma once
// A list of reviews as CSV for a spreadsheet.
#include "server/ReviewStore.h"

#include <string>
#include <vector>

namespace pm::rewardd {

class ReviewCsv {
public:
    static std::string Write(const std::vector<Review>& reviews);
    // Quoted when needed; a text a spreadsheet would run as a formula gets a leading "'".
    static std::string Cell(const std::string& text);
};

}  // namespace pm::rewardd
