#include "game/wallet/ItemBox.h"

#include "engine/tween/Sequence.h"
#include "engine/tween/Tweener.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/CsEx.h"

#include <stdexcept>

namespace pm {

namespace {

Node& Face(Node& box, const char* name) {
    Node* n = box.Find(name);
    if (!n) throw std::runtime_error("lottery box " + box.Name() + " has no " + name);
    return *n;
}

}  // namespace

ItemBox::ItemBox(Node& node, Tweener& tweener)
    : _node(node), _tweener(tweener), Sel(Face(node, "Sel")), UnSel(Face(node, "UnSel")),
      _button(std::make_unique<SimpleButton>(node)) {}

void ItemBox::Init(const SpriteFrame& icon, std::string currency, std::string eventName) {
    _currency = std::move(currency);
    _eventName = std::move(eventName);
    if (Node* n = Sel.Find("Icon"); n && n->GetSprite()) n->GetSprite()->SetFrame(icon);
}

void ItemBox::OnClick(std::function<void(ItemBox&)> onClick) {
    _button->RemoveHandler();
    _button->AddHandler([this, onClick = std::move(onClick)] { onClick(*this); });
}

Tween ItemBox::Apply(EBoxState state) {
    _state = state;
    switch (state) {
        case EBoxState::EResetToInit: {
            _canShowResult = RdmNS::RdmApi::ShowCollectWithEvent(_currency, _eventName);
            if (Node* amount = Sel.Find("Amount"); amount && amount->GetText())
                amount->GetText()->SetString(CsEx::FormatCash(_canShowResult.value, true));
            Sel.SetActive(false);
            UnSel.SetActive(true);
            _node.SetRotation({0, 0, 0});
            _node.SetScale({1, 1, 1});
            _node.SetActive(true);
            return {};
        }
        case EBoxState::EPreview:
        case EBoxState::EHasClick:
            Sel.SetActive(true);
            UnSel.SetActive(false);
            return {};
        case EBoxState::EToDefault: {
            Sequence flip = _tweener.CreateSequence();
            flip.Append(_tweener.Rotate(_node, Vec3{0, 90, 0}, kFlipHalf))
                .Join(_tweener.Scale(_node, 0.5f, kFlipHalf))
                .AppendCallback([this] {
                    Sel.SetActive(false);
                    UnSel.SetActive(true);
                })
                .Append(_tweener.Rotate(_node, Vec3{0, 0, 0}, kFlipHalf))
                .Join(_tweener.Scale(_node, 1.f, kFlipHalf));
            return flip;
        }
    }
    return {};
}

}  // namespace pm
