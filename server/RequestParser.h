#pragma once
// Reads the decrypted request objects into records, checking that every member is there with its type.
#include "server/Requests.h"

#include <nlohmann/json.hpp>

namespace pm::rewardd {

class RequestParser {
public:
    // Both throw RequestError naming the first missing or mistyped member.
    static ConfigRequest ParseConfig(const nlohmann::json& message);
    static SubmitRequest ParseSubmit(const nlohmann::json& message);
};

}  // namespace pm::rewardd
