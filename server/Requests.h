#pragma once
// The two encrypted requests the game sends, as read from their JSON.
#include <stdexcept>
#include <string>

namespace pm::rewardd {

// A request that lacks a member or has one of the wrong type; the message names the member.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConfigRequest {
    std::string gameId;
    std::string system;
    std::string packageName;
    std::string deviceId;
    std::string idfa;
    std::string channel;
};

struct CashInfo {
    double amount = 0;
    std::string paypalAccount;
    std::string email;
    std::string itemName;
    double itemValue = 0;
    std::string itemCurrency;
};

struct SubmitRequest {
    std::string gameId;
    std::string packageName;
    std::string system;
    std::string deviceId;
    std::string idfa;
    CashInfo cashInfo;
    // The client's counters ("RDM_active_day", ...) as the JSON text it sent, kept with the review.
    std::string achievement;
};

}  // namespace pm::rewardd
