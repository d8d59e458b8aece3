// The phone-prize screens' rules that need no screen: the lucky draw's outcome split and light run, a level
// task's progress, and the address form's checks.
#include "game/prize/FxIphoneUserInfoUI.h"
#include "game/prize/IphoneGroups.h"
#include "game/prize/IphoneWidgets.h"

#include <gtest/gtest.h>

#include <map>

namespace pm::test {
namespace {

// The fixed seed makes every run draw the same sequence, so the share checks below cannot fail now
// and then by chance. A draw has three possible results: a phone piece, cash, or an empty outcome
// that stands for winning nothing.
TEST(IphoneLucky, OverManyDrawsPiecesSixtyPayPalAndNothingOneInAHundred) {
    Random random(20261225);
    constexpr int kDraws = 200000;
    std::map<int, int> cells;
    int pieces = 0, cash = 0, nothing = 0;
    for (int i = 0; i < kDraws; ++i) {
        const auto outcome = IphoneGroup_Lucky::DrawOutcome(random);
        if (!outcome) {
            ++nothing;
            continue;
        }
        ++cells[outcome->cell];
        const bool piece = outcome->currency == "iPhone12";
        (piece ? pieces : cash)++;
        // The event pays the cell's own number in its kind.
        const auto& kind = piece ? IphoneGroup_Lucky::fragIndexs : IphoneGroup_Lucky::ppIndexs;
        // The event name carries the cell's one-based place in its own kind's list, not the cell
        // number. The first piece cell must give PuzzleiP1 and the third cash cell Puzzle3.
        const auto at = std::find(kind.begin(), kind.end(), outcome->cell);
        // This has to stop the test, because an end iterator would still yield a plausible number
        // in the name check that follows.
        ASSERT_NE(at, kind.end()) << outcome->eventName;
        EXPECT_EQ(outcome->eventName, (piece ? "PuzzleiP" : "Puzzle") + std::to_string(at - kind.begin() + 1));
    }
    // Three standard deviations of a 200,000-draw share are under 0.35 %; a split off by a point fails.
    EXPECT_NEAR(pieces / double(kDraws), 0.39, 0.004);
    EXPECT_NEAR(cash / double(kDraws), 0.60, 0.004);
    EXPECT_NEAR(nothing / double(kDraws), 0.01, 0.0008);
    // The four cells of a kind share its wins evenly. With about 78,000 pieces, one standard
    // deviation of a cell's share is near 0.0016, so 0.008 leaves wide room for noise. A cell that
    // was not drawn reads as zero from the map and fails.
    for (int cell : IphoneGroup_Lucky::fragIndexs) EXPECT_NEAR(cells[cell] / double(pieces), 0.25, 0.008) << cell;
    for (int cell : IphoneGroup_Lucky::ppIndexs) EXPECT_NEAR(cells[cell] / double(cash), 0.25, 0.008) << cell;
    // count is used because indexing the map would insert the cell it asks about.
    EXPECT_EQ(cells.count(4), 0u);
}

TEST(IphoneLucky, TheLightRunsTwoRoundsAndStopsOnTheTargetAtTwoAndAHalfSeconds) {
    struct Case {
        int cell;
        size_t jumps;
    };
    // The jump count is two full rounds of eight plus the target's one-based place in
    // moveSortIndexs, so it lies between 17 and 24. Cell 5 takes 20 jumps: the last has index 19,
    // and 19 % 8 = 3 is its place in the running order.
    for (Case c : {Case{0, 17}, Case{5, 20}, Case{3, 24}}) {
        const auto steps = IphoneGroup_Lucky::LightSteps(c.cell);
        ASSERT_EQ(steps.size(), c.jumps) << c.cell;
        EXPECT_EQ(IphoneGroup_Lucky::moveSortIndexs[(steps.size() - 1) % 8], c.cell);
        EXPECT_DOUBLE_EQ(steps.back(), 2.5);
        // Racing at first, slowing down onto the target.
        for (size_t j = 1; j < steps.size(); ++j) EXPECT_GT(steps[j], steps[j - 1]);
        // The last gap being longer than the first is what shows the slowing down; the increasing
        // times alone would also hold for a steady pace.
        EXPECT_GT(steps.back() - steps[steps.size() - 2], steps[1] - steps[0]);
    }
}

TEST(IphoneTask, ProgressStopsAtTheTarget) {
    Node node("Task");
    for (const char* part : {"Count", "Progress", "Name", "Get"}) node.AddChild(part);
    node.AddChild("Bar").AddChild("Fill");
    ItemIphoneTask item(node);
    struct Case {
        int progress, target;
        const char* shown;
        float fill;
    };
    // Both ends are clamped, in the text and in the bar: 19 of 7 shows 7/7 with a full bar, and -1
    // of 3 shows 0/3 with an empty one. One item serves every case, so each SetData must also
    // overwrite what the case before it left.
    for (Case c : {Case{0, 3, "0/3", 0.f}, Case{2, 3, "2/3", 2.f / 3}, Case{3, 3, "3/3", 1.f}, Case{4, 3, "3/3", 1.f},
                   Case{19, 7, "7/7", 1.f}, Case{-1, 3, "0/3", 0.f}}) {
        item.SetData("TaskiP1", 2, c.progress, c.target);
        EXPECT_EQ(item.Progress().String(), c.shown) << c.progress << "/" << c.target;
        EXPECT_FLOAT_EQ(node.Find("Bar/Fill")->GetFilledImage()->FillAmount(), c.fill) << c.progress;
    }
}

// A form that passes every check, with its nine values in the order CheckForm expects. Index 2 is
// the city, 4 the country code and 8 the email address; a test spoils one entry and leaves the
// rest valid.
std::vector<std::string> Filled() {
    return {"1 Harbour Street", "Flat 2", "Portsmouth", "Hampshire", "GB", "PO1 2AB", "Sam", "+44 7700", "sam@example.com"};
}

TEST(IphoneForm, TheFirstBlankFieldOrABadAddressIsNamed) {
    struct Case {
        size_t field;
        std::string value;
        std::optional<std::string> tip;
    };
    // Spaces and tabs count as blank. An address without an at sign, or without a dot after it,
    // gets the format message; no tip at all means the form is accepted.
    const Case cases[] = {
        {2, "", "Please enter city"},
        {2, "  \t ", "Please enter city"},
        {0, "", "Please enter address line1"},
        {4, "", "Please enter country code"},
        {8, "", "Please enter email address"},
        {8, "sam@example", "Incorrect email address format. It should be user@example.com"},
        {8, "sam.example.com", "Incorrect email address format. It should be user@example.com"},
        {8, std::string(254, 'a'), "Incorrect email address format. It should be user@example.com"},
        {8, "sam@example.com", std::nullopt},
    };
    for (const Case& c : cases) {
        auto values = Filled();
        values[c.field] = c.value;
        const auto tip = FxIphoneUserInfoUI::CheckForm(values);
        // Both sides must agree on having a tip before the texts are compared, since the
        // comparison dereferences the expected one.
        ASSERT_EQ(tip.has_value(), c.tip.has_value()) << c.value;
        if (tip) {
            EXPECT_EQ(tip->TipInfo, *c.tip) << c.value;
        }
    }
    // A blank field comes before the address check, in form order.
    auto values = Filled();
    values[1] = "";
    values[8] = "bad";
    EXPECT_EQ(FxIphoneUserInfoUI::CheckForm(values)->TipInfo, "Please enter address line2");
}

}  // namespace
}  // namespace pm::test
