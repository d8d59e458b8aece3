#pragma once
// The wallet's scrolling line of made-up winners: a masked address, an amount of one of the items, a currency.
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "engine/tween/Sequence.h"

#include <array>
#include <string>
#include <vector>

namespace pm {

class Tweener;

class Marquee {
public:
    static constexpr double kMoveIn = 3.0;
    static constexpr double kStay = 5.0;
    static constexpr double kMoveOut = 3.0;

    // `line` is the clipping strip; its child `go_TxtMarquee` is the moving text.
    Marquee(Node& line, Node& go_TxtMarquee, Tweener& tweener, Random& random);
    ~Marquee() { _sequence.Kill(); }
    Marquee(const Marquee&) = delete;
    Marquee& operator=(const Marquee&) = delete;

    // Sets the pools and restarts the line from its first pass.
    void Init(std::vector<float> amounts, std::vector<std::string> currencys);
    void Stop() { _sequence.Kill(); }

    // One message: the amount is drawn first, then the currency, then the address.
    std::string NextText();
    std::string MaskedEmail();

    static const std::array<const char*, 9> _emailSufix;
    static constexpr const char* _marquee = "{0}\tSuccessfully redeemed <color=#FFFF00>${1}</color> {2} Gift Card";

private:
    void Pass(bool first);
    char RandomChar();
    float TextWidth() const;

    Node& _line;
    Node& go_TxtMarquee;
    Tweener& _tweener;
    Random& _random;
    std::vector<float> _amounts;
    std::vector<std::string> _currencys;
    Sequence _sequence;
};

}  // namespace pm
