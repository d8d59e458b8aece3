#pragma once
// Block sprites of the tiles and the switch between the two visual themes.
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/scene/Texture.h"

#include <functional>
#include <memory>
#include <string>

namespace pm {

using ColorCallback = std::shared_ptr<std::function<void(Rgba)>>;

class ITheme {
public:
    virtual ~ITheme() = default;
    virtual Task<void> PreLoad() = 0;
    virtual Rgba GetPositivesColor() = 0;
    virtual Rgba GetNegativesColor() = 0;
    virtual SpriteFrame GetBlockSpr(const std::string& name) = 0;
    virtual void RegisterPositive(ColorCallback cb) = 0;
    virtual void RegisterNegative(ColorCallback cb) = 0;
    virtual void RemovePositive(const ColorCallback& cb) = 0;
    virtual void RemoveNegative(const ColorCallback& cb) = 0;
};

}  // namespace pm
