#pragma once
// The GoogleTest fixture over BoardWorld, with the generated assets in a temporary folder.
#include "engine/core/Log.h"
#include "tests/game/board/BoardTestKit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace pm::boardtest {

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        WriteBoardAssets(dir.Path());
        w = std::make_unique<BoardWorld>(dir.Path());
    }
    void TearDown() override {
        w.reset();
        Log::SetQuiet(false);
    }

    // Values 1 to 4 in 2 x 2 blocks: no two neighbours are equal and no step-up can start, so no move.
    static std::vector<int> NoMoveValues(int rows = 7, int base = 1) {
        std::vector<int> values;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 5; ++x) values.push_back(base + x % 2 + 2 * (y % 2));
        return values;
    }
    static int Index(int x, int y) { return x + y * 5; }
    static void ExpectNear(Vec3 actual, Vec3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4);
        EXPECT_NEAR(actual.y, expected.y, 1e-4);
        EXPECT_NEAR(actual.z, expected.z, 1e-4);
    }

    test::TempDir dir;
    std::unique_ptr<BoardWorld> w;
};

}  // namespace pm::boardtest
