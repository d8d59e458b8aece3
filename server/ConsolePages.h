#pragma once
// The review console's pages as HTML text: one layout, a small stylesheet, no scripts.
#include "server/ReviewStore.h"

#include <string>
#include <vector>

namespace pm::rewardd {

// What every signed-in page shows in its header and puts into its forms.
struct PageFrame {
    std::string operatorName;
    std::string csrfToken;
};

struct QueueView {
    ReviewQuery query;
    ReviewPage page;
    std::vector<std::string> currencies;
};

class ConsolePages {
public:
    static const char* Stylesheet();
    static std::string Escape(const std::string& text);
    // "2026-12-25 10:31:07 UTC"
    static std::string Time(int64_t seconds);

    static std::string Login(const std::string& message);
    static std::string Queue(const PageFrame& frame, const QueueView& view);
    static std::string Review(const PageFrame& frame, const rewardd::Review& review,
                              const std::vector<ReviewEvent>& history, const std::string& message, bool failed);
    static std::string Totals(const PageFrame& frame, const std::vector<DayTotal>& totals);
    static std::string Message(const PageFrame& frame, const std::string& title, const std::string& text);
};

}  // namespace pm::rewardd
