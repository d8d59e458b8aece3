#pragma once
// The reward-layer panels as the start-up reaches them: collect, account form, wallet, rule, daily sign-in,
// lottery and coupon tip, loaded hidden.
#include "game/ui/IUI.h"

namespace pm {

class IPPUI : public IUI {};

}  // namespace pm
