#include "graphics/UniformTable.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(UniformCacheTest, OnlyValuesThatDifferFromTheLastWrittenCountAsChanged) {
    UniformCache cache;
    std::array<float, 4> white{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> red{1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(cache.changed(3, white.data(), sizeof(white)));
    EXPECT_FALSE(cache.changed(3, white.data(), sizeof(white)));
    EXPECT_TRUE(cache.changed(3, red.data(), sizeof(red)));
    EXPECT_TRUE(cache.changed(3, white.data(), sizeof(white)));
    // Each location keeps its own value; a shorter value at the same bytes is another value.
    EXPECT_TRUE(cache.changed(700, white.data(), sizeof(white)));
    EXPECT_FALSE(cache.changed(3, white.data(), sizeof(white)));
    EXPECT_TRUE(cache.changed(3, white.data(), sizeof(float)));

    // After a write behind the cache's back, or a new link, everything is written again once.
    UniformCache::forgetAll();
    EXPECT_TRUE(cache.changed(700, white.data(), sizeof(white)));
    EXPECT_FALSE(cache.changed(700, white.data(), sizeof(white)));
    cache.clear();
    EXPECT_TRUE(cache.changed(700, white.data(), sizeof(white)));

    // What cannot be kept is always written: no location, huge locations, values over 64 bytes.
    std::array<float, 20> large{};
    for (int round = 0; round < 2; round++) {
        EXPECT_TRUE(cache.changed(-1, white.data(), sizeof(white)));
        EXPECT_TRUE(cache.changed(1 << 20, white.data(), sizeof(white)));
        EXPECT_TRUE(cache.changed(4, large.data(), sizeof(large)));
    }
}

TEST(UniformCacheTest, RowWritesGoThroughTheCurrentCacheOnly) {
    // Without a current cache every write counts; the current one is the program's.
    EXPECT_EQ(UniformCache::current(), nullptr);
    float value = 0.5f;
    EXPECT_FALSE(uniformWrite::unchanged(2, &value, sizeof(value)));
    EXPECT_FALSE(uniformWrite::unchanged(2, &value, sizeof(value)));
    UniformCache cache;
    UniformCache::setCurrent(&cache);
    EXPECT_FALSE(uniformWrite::unchanged(2, &value, sizeof(value)));
    EXPECT_TRUE(uniformWrite::unchanged(2, &value, sizeof(value)));
    UniformCache::setCurrent(nullptr);
}

}  // namespace
