#pragma once
// The server's log: one line per request (and start-up notes) to a stream, safe from the worker threads.
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace pm::rewardd {

class RequestLog {
public:
    explicit RequestLog(std::ostream& out) : _out(out) {}

    void Write(std::string_view line);

    // Keeps the first character of the local part and the whole domain ("j***@example.com"), so a log
    // can be shared without leaking the players' accounts.
    static std::string MaskAccount(std::string_view account);

private:
    std::mutex _mutex;
    std::ostream& _out;
};

}  // namespace pm::rewardd
