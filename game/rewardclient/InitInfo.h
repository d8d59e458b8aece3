#pragma once
// The device and app identity the reward client starts with.
#include <string>

namespace pm::RdmNS {

struct InitInfo {
    std::string gameId;
    std::string system;
    std::string idfa;
    std::string gameVersion;
    std::string deviceId;
    std::string channel;
    std::string packageName;
};

}  // namespace pm::RdmNS
