#pragma once
// Loads the reward configuration: up to three requests 10 s apart, falling back to the cached reply.
#include "engine/core/Task.h"
#include "game/rewardclient/InitInfo.h"
#include "game/rewardclient/RdmCallbackManager.h"
#include "game/rewardclient/RdmConfig.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pm::RdmNS {

class RdmConfigManager {
public:
    static constexpr int kTryTimes = 3;
    static constexpr int kWaitSeconds = 10;
    static constexpr const char* kFileName = "rdm_config.dat";

    // Called once with the configuration, or with none when every attempt failed.
    using LoadConfigFinish = std::function<void(std::optional<RdmConfig> config)>;

    RdmConfigManager(RdmCallbackManager& callbacks, std::string ruleUrl, std::filesystem::path dataFolder);
    RdmConfigManager(const RdmConfigManager&) = delete;
    RdmConfigManager& operator=(const RdmConfigManager&) = delete;

    // Starts loading; waits between attempts on the frame clock.
    void Load(InitInfo info, LoadConfigFinish finish);

    // A configuration from a reply text; none when it is not a JSON object with every required member.
    static std::optional<RdmConfig> Parse(const std::string& text);

    const std::filesystem::path& CacheFile() const { return _cacheFile; }

private:
    Task<void> Run(InitInfo info, LoadConfigFinish finish);
    std::optional<RdmConfig> LoadFromFile() const;
    void SaveToFile(const std::string& text) const;

    RdmCallbackManager& _callbacks;
    std::string _ruleUrl;
    std::filesystem::path _cacheFile;
    Lifetime _lifetime;
};

}  // namespace pm::RdmNS
