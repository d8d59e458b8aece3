#pragma once
// The SDK's install attribution: reports the install's network once per run, a set time after start, to the
// game's listeners and as the "attr_on" log item.
#include "engine/core/FrameScheduler.h"
#include "game/sdk/OstrelReporter.h"
#include "game/shell/Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pm {

struct AttributionInfo {
    // The attribution network of the install ("organic" for none).
    std::string network;
};

class Attribution {
public:
    using Dependencies = std::tuple<FrameScheduler, Settings, OstrelReporter>;
    using Listener = std::function<void(const AttributionInfo& info)>;

    // Keeps a listener registered while it lives.
    class ListenerToken {
    public:
        ListenerToken() = default;
        ListenerToken(ListenerToken&&) noexcept = default;
        ListenerToken& operator=(ListenerToken&& o) noexcept;
        ListenerToken(const ListenerToken&) = delete;
        ListenerToken& operator=(const ListenerToken&) = delete;
        ~ListenerToken() { Reset(); }
        void Reset();

    private:
        friend class Attribution;
        struct Shared;
        ListenerToken(std::weak_ptr<Shared> shared, uint64_t id) : _shared(std::move(shared)), _id(id) {}
        std::weak_ptr<Shared> _shared;
        uint64_t _id = 0;
    };

    // The report comes settings.attribution.delaySeconds of frame time after construction.
    Attribution(FrameScheduler& scheduler, const Settings& settings, OstrelReporter& reporter);
    ~Attribution();
    Attribution(const Attribution&) = delete;
    Attribution& operator=(const Attribution&) = delete;

    // Every listener hears the run's report once; one registered after the report hears it at once.
    [[nodiscard]] ListenerToken SetAttributionInfoListener(Listener listener);

    const std::optional<AttributionInfo>& Reported() const;

private:
    void Report();

    OstrelReporter& _reporter;
    std::shared_ptr<ListenerToken::Shared> _shared;
    TimerHandle _timer;
};

}  // namespace pm
