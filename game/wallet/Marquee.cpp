#include "game/wallet/Marquee.h"

#include "engine/tween/Tweener.h"
#include "game/shell/CsEx.h"

namespace pm {

const std::array<const char*, 9> Marquee::_emailSufix = {
    "@gmail.com", "@yahoo.com", "@outlook.com", "@hotmail.com", "@aol.com",
    "@icloud.com", "@mail.com", "@gmx.com", "@yandex.com",
};

Marquee::Marquee(Node& line, Node& text, Tweener& tweener, Random& random)
    : _line(line), go_TxtMarquee(text), _tweener(tweener), _random(random) {}

void Marquee::Init(std::vector<float> amounts, std::vector<std::string> currencys) {
    _sequence.Kill();
    _amounts = std::move(amounts);
    _currencys = std::move(currencys);
    Pass(true);
}

char Marquee::RandomChar() {
    int v = _random.Range(0, 36);
    return static_cast<char>(v < 10 ? '0' + v : 'a' + (v - 10));
}

std::string Marquee::MaskedEmail() {
    std::string email;
    email += RandomChar();
    email += RandomChar();
    email += "****";
    email += RandomChar();
    email += ".";
    email += _emailSufix[static_cast<size_t>(_random.Range(0, static_cast<int>(_emailSufix.size())))];
    return email;
}

std::string Marquee::NextText() {
    if (_amounts.empty() || _currencys.empty()) return {};
    float amount = _amounts[static_cast<size_t>(_random.Range(0, static_cast<int>(_amounts.size())))];
    const std::string& currency = _currencys[static_cast<size_t>(_random.Range(0, static_cast<int>(_currencys.size())))];
    std::string email = MaskedEmail();
    std::string text = _marquee;
    auto put = [&text](const char* slot, const std::string& value) { text.replace(text.find(slot), 3, value); };
    put("{0}", email);
    put("{1}", CsEx::DefaultNumber(amount));
    put("{2}", currency);
    return text;
}

float Marquee::TextWidth() const {
    // The line's visible characters, without the colour tags, at a little over half the font size each.
    const Text* text = go_TxtMarquee.GetText();
    if (!text) return 0;
    size_t shown = text->String().size() - std::string("<color=#FFFF00></color>").size();
    return static_cast<float>(shown) * text->FontSize() * 0.55f;
}

void Marquee::Pass(bool first) {
    if (Text* text = go_TxtMarquee.GetText()) text->SetString(NextText());
    float width = TextWidth();
    go_TxtMarquee.SetSize({width, go_TxtMarquee.Size().y});
    _sequence = _tweener.CreateSequence();
    if (first) {
        go_TxtMarquee.SetPosition({0, go_TxtMarquee.Position().y, go_TxtMarquee.Position().z});
    } else {
        go_TxtMarquee.SetPosition({_line.Size().x, go_TxtMarquee.Position().y, go_TxtMarquee.Position().z});
        _sequence.Append(_tweener.MoveX(go_TxtMarquee, 0, kMoveIn));
    }
    _sequence.AppendInterval(kStay)
        .Append(_tweener.MoveX(go_TxtMarquee, -50 - width, kMoveOut))
        .AppendCallback([this] { Pass(false); });
}

}  // namespace pm
