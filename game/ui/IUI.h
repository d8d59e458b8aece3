#pragma once
// The panel services as the start-up reaches them: each loads its panel, shown or hidden.
#include "engine/core/Task.h"

namespace pm {

class IUI {
public:
    virtual ~IUI() = default;
    virtual Task<void> PreLoad(bool visible) = 0;
};

class ISettingUI : public IUI {};
class IResetUI : public IUI {};
class ITipUI : public IUI {};
class ILoadUI : public IUI {
public:
    // Completes once the loading cover has faded out, or was never there.
    virtual Task<void> WhenGone() = 0;
};
class INoviceUI : public IUI {};

}  // namespace pm
