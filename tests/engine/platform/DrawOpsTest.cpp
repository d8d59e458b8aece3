// Damage rectangles joined for presenting: every changed pixel stays covered, and what is left could not be
// joined further. The part of a region outside some holes: every pixel once, none inside a hole.
#include "engine/core/Random.h"
#include "engine/platform/DrawOps.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace pm;
using namespace pm::render;

namespace {

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

TEST(MergeRects, CoversEveryInputAndLeavesNoPairThatShouldJoin) {
    Random random(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<SDL_Rect> input;
        int count = random.Range(1, 40);
        for (int i = 0; i < count; ++i)
            input.push_back({random.Range(0, 500), random.Range(0, 900), random.Range(1, 60), random.Range(1, 60)});
        std::vector<SDL_Rect> out = MergeRects(input);
        ASSERT_FALSE(out.empty());
        ASSERT_LE(out.size(), 8u);
        for (const SDL_Rect& r : input) {
            bool covered = false;
            for (const SDL_Rect& o : out) covered = covered || Inside(r, o);
            ASSERT_TRUE(covered) << "round " << round;
        }
        for (size_t i = 0; i < out.size(); ++i) {
            for (size_t j = i + 1; j < out.size(); ++j) {
                SDL_Rect u;
                SDL_UnionRect(&out[i], &out[j], &u);
                EXPECT_FALSE(SDL_HasIntersection(&out[i], &out[j])) << "round " << round;
                EXPECT_GT(Area(u), (Area(out[i]) + Area(out[j])) * 5 / 4) << "round " << round;
            }
        }
    }
}

TEST(MergeRects, FarApartRectanglesStaySeparate) {
    std::vector<SDL_Rect> out = MergeRects({{0, 0, 10, 10}, {400, 800, 10, 10}, {0, 2, 10, 10}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(Inside({0, 0, 10, 12}, out[0]) || Inside({0, 0, 10, 12}, out[1]));
}

// Two clusters of small changes in opposite corners, each too spread to join by itself: joined pair by pair
// down to the most that are presented, they stay two clusters, never one box over the screen between them.
TEST(MergeRects, ManyScatteredChangesAreJoinedWhereTheyLieNotIntoOneBox) {
    std::vector<SDL_Rect> input;
    for (int i = 0; i < 10; ++i) {
        input.push_back({(i % 5) * 30, (i / 5) * 30, 6, 6});
        input.push_back({400 + (i % 5) * 30, 800 + (i / 5) * 30, 6, 6});
    }
    std::vector<SDL_Rect> out = MergeRects(input);
    ASSERT_LE(out.size(), 8u);
    int64_t area = 0;
    for (const SDL_Rect& o : out) {
        area += Area(o);
        EXPECT_TRUE(o.y + o.h <= 100 || o.y >= 800) << "a box reaches across the middle";
    }
    for (const SDL_Rect& r : input) {
        bool covered = false;
        for (const SDL_Rect& o : out) covered = covered || Inside(r, o);
        EXPECT_TRUE(covered);
    }
    EXPECT_LT(area, 2 * 130 * 40);
}

// Random holes over a small area, checked pixel by pixel: each pixel outside every hole lies in exactly one
// rectangle, and no rectangle reaches into a hole or out of the area.
TEST(Uncovered, GivesEachPixelOutsideTheHolesOnceAndNoneInside) {
    Random random(5);
    const SDL_Rect area{10, 20, 40, 30};
    for (int round = 0; round < 300; ++round) {
        std::vector<SDL_Rect> holes;
        int count = random.Range(0, 8);
        for (int i = 0; i < count; ++i)
            holes.push_back({random.Range(0, 60), random.Range(10, 60), random.Range(1, 25), random.Range(1, 25)});
        std::vector<SDL_Rect> parts = Uncovered(area, holes);
        for (int y = 0; y < 70; ++y) {
            for (int x = 0; x < 70; ++x) {
                SDL_Point p{x, y};
                bool inHole = false;
                for (const SDL_Rect& h : holes) inHole = inHole || SDL_PointInRect(&p, &h);
                int times = 0;
                for (const SDL_Rect& r : parts) times += SDL_PointInRect(&p, &r) ? 1 : 0;
                int expected = SDL_PointInRect(&p, &area) && !inHole ? 1 : 0;
                ASSERT_EQ(times, expected) << "round " << round << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(Uncovered, NoHoleInsideLeavesTheAreaWhole) {
    const SDL_Rect area{0, 0, 50, 40};
    for (const std::vector<SDL_Rect>& holes : {std::vector<SDL_Rect>{}, {{60, 0, 10, 10}}, {{-5, 40, 70, 3}}}) {
        std::vector<SDL_Rect> parts = Uncovered(area, holes);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_TRUE(SDL_RectEquals(&parts[0], &area));
    }
    EXPECT_TRUE(Uncovered(area, {{-1, -1, 60, 60}}).empty());
}

}  // namespace
