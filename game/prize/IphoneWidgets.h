#pragma once
// The phone-prize screens' parts: a sign-in day, a level task row, a lucky-draw cell and an address field.
#include "engine/platform/TextInput.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"
#include "game/ui/SimpleButton.h"
#include "game/ui/TextField.h"

#include <memory>
#include <string>

namespace pm {

class Tweener;

// One sign-in day: the day's title sprite, "x" and its piece count, and the signed mark.
class ItemIphoneSignin {
public:
    explicit ItemIphoneSignin(Node& node);
    void SetData(const SpriteFrame& title, int count, bool isSigned);

    Node& Root() const { return _node; }
    const Text& Count() const { return _count; }
    bool Signed() const { return _signed.ActiveSelf(); }

private:
    Node& _node;
    Sprite& _title;
    Text& _count;
    Node& _signed;
};

// One level task: its pieces, progress against the target level, and the get button.
class ItemIphoneTask {
public:
    explicit ItemIphoneTask(Node& node);
    ~ItemIphoneTask() { _get->RemoveHandler(); }
    ItemIphoneTask(const ItemIphoneTask&) = delete;
    ItemIphoneTask& operator=(const ItemIphoneTask&) = delete;

    void SetData(const std::string& taskName, int count, int progress, int targetLevel);
    // Enabled, the button calls `onGet`; disabled, it is grey and calls nothing.
    void SetGet(bool enabled, std::function<void()> onGet);

    const std::string& TaskName() const { return _taskName; }
    Node& GetButton() const { return _get->Root(); }
    Node& Root() const { return _node; }
    const Text& Progress() const { return _progress; }

private:
    Node& _node;
    Text& _count;
    Text& _progress;
    Text& _name;
    FilledImage& _fill;
    std::unique_ptr<SimpleButton> _get;
    std::string _taskName;
};

// One lucky-draw cell: selected, its light turns a full circle every 2 s and its background is white; not
// selected, the light is off and the background black.
class ItemLuck {
public:
    ItemLuck(Node& node, Tweener& tweener);
    ~ItemLuck() { _turn.Kill(); }
    ItemLuck(const ItemLuck&) = delete;
    ItemLuck& operator=(const ItemLuck&) = delete;

    void SetSelect(bool selected);
    void SetPrize(const std::string& amount);

    bool Selected() const { return _selected; }
    Node& Root() const { return _node; }

private:
    Node& _node;
    Sprite& _bg;
    Node& _light;
    Text& _amount;
    Tweener& _tweener;
    Tween _turn;
    bool _selected = false;
};

// One address field: its title and a text entry with a placeholder.
class ItemFxAccount {
public:
    ItemFxAccount(Node& node, TextInput& input, const std::string& key);

    const std::string& Key() const { return _key; }
    TextField& Field() { return _field; }
    const std::string& GetText() const { return _field.GetText(); }

private:
    std::string _key;
    TextField _field;
};

}  // namespace pm
