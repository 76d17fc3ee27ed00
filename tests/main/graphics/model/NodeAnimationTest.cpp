// Key-frame sampling of one node channel: the states before and after the keys, interpolation,
// and the degenerate files that must never give NaN.

#include "graphics/model/NodeAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A channel with position keys only (x = the given values), owned by the test.
struct Channel {
    Channel(std::vector<std::pair<double, float>> keys, aiAnimBehaviour pre, aiAnimBehaviour post) : positions(keys.size()) {
        for (size_t i = 0; i < keys.size(); i++) {
            positions[i] = aiVectorKey(keys[i].first, aiVector3D(keys[i].second, 0.0f, 0.0f));
        }
        anim.mNumPositionKeys = static_cast<unsigned>(positions.size());
        anim.mPositionKeys = positions.empty() ? nullptr : positions.data();
        anim.mPreState = pre;
        anim.mPostState = post;
    }
    ~Channel() {
        // The keys belong to the vector, not to Assimp's destructor.
        anim.mPositionKeys = nullptr;
        anim.mNumPositionKeys = 0;
    }
    std::vector<aiVectorKey> positions;
    aiNodeAnim anim;
};

// What x the node takes at `ticks`, or NAN when the channel leaves the node alone (the node's
// own x is 100 here).
float sampledX(const aiNodeAnim& channel, double ticks) {
    NodePose pose;
    pose.position = aiVector3D(100.0f, 0.0f, 0.0f);
    if (!NodeAnimation::sample(channel, ticks, pose)) {
        return NAN;
    }
    EXPECT_TRUE(std::isfinite(pose.position.x) && std::isfinite(pose.rotation.w) && std::isfinite(pose.scaling.x)) << ticks;
    return pose.position.x;
}

TEST(NodeAnimationTest, StatesBeforeAndAfterTheKeysDecideThePose) {
    struct Case {
        aiAnimBehaviour state;
        double ticks;
        float expected;  // NAN: the node keeps its own transform
    };
    // Keys: x 0 at tick 10, x 10 at tick 20. Before the keys the pre-state decides, after them
    // the post-state (both set to the case's state).
    const Case cases[] = {
        {aiAnimBehaviour_DEFAULT, 5.0, NAN},      {aiAnimBehaviour_DEFAULT, 25.0, NAN},
        {aiAnimBehaviour_DEFAULT, 15.0, 5.0f},    {aiAnimBehaviour_CONSTANT, 5.0, 0.0f},
        {aiAnimBehaviour_CONSTANT, 25.0, 10.0f},  {aiAnimBehaviour_LINEAR, 25.0, 10.0f},
        {aiAnimBehaviour_REPEAT, 35.0, 5.0f},     {aiAnimBehaviour_REPEAT, 5.0, 0.0f},
        {aiAnimBehaviour_REPEAT, -5.0, 5.0f},     {static_cast<aiAnimBehaviour>(9), 25.0, NAN},
        {aiAnimBehaviour_DEFAULT, 10.0, 0.0f},    {aiAnimBehaviour_DEFAULT, 20.0, 10.0f},
    };
    for (const Case& c : cases) {
        Channel channel({{10.0, 0.0f}, {20.0, 10.0f}}, c.state, c.state);
        float x = sampledX(channel.anim, c.ticks);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(x)) << "state " << c.state << " at " << c.ticks << " gave " << x;
        } else {
            EXPECT_FLOAT_EQ(x, c.expected) << "state " << c.state << " at " << c.ticks;
        }
    }
}

TEST(NodeAnimationTest, DegenerateFilesNeverGiveNaN) {
    // Zero-length channels, keys sharing a time, no keys at all, a time that is not a number.
    Channel zeroLength({{0.0, 3.0f}}, aiAnimBehaviour_REPEAT, aiAnimBehaviour_REPEAT);
    EXPECT_FLOAT_EQ(sampledX(zeroLength.anim, 7.0), 3.0f);
    EXPECT_FLOAT_EQ(sampledX(zeroLength.anim, -7.0), 3.0f);
    Channel twoAtZero({{0.0, 1.0f}, {0.0, 2.0f}}, aiAnimBehaviour_REPEAT, aiAnimBehaviour_REPEAT);
    EXPECT_TRUE(std::isfinite(sampledX(twoAtZero.anim, 4.0)));
    Channel sharedTime({{0.0, 0.0f}, {5.0, 1.0f}, {5.0, 2.0f}, {10.0, 3.0f}}, aiAnimBehaviour_CONSTANT, aiAnimBehaviour_CONSTANT);
    EXPECT_FLOAT_EQ(sampledX(sharedTime.anim, 5.0), 1.0f);
    EXPECT_FLOAT_EQ(sampledX(sharedTime.anim, 7.5), 2.5f);
    Channel none({}, aiAnimBehaviour_CONSTANT, aiAnimBehaviour_CONSTANT);
    EXPECT_TRUE(std::isnan(sampledX(none.anim, 1.0)));
    Channel normal({{0.0, 0.0f}, {10.0, 10.0f}}, aiAnimBehaviour_CONSTANT, aiAnimBehaviour_CONSTANT);
    EXPECT_TRUE(std::isnan(sampledX(normal.anim, NAN)));

    // Ticks per second 0 (unset in the file), negative or not a number run at the default rate.
    EXPECT_DOUBLE_EQ(NodeAnimation::ticks(2.0, 0.0), 2.0 * NodeAnimation::DEFAULT_TICKS_PER_SECOND);
    EXPECT_DOUBLE_EQ(NodeAnimation::ticks(2.0, -4.0), 2.0 * NodeAnimation::DEFAULT_TICKS_PER_SECOND);
    EXPECT_DOUBLE_EQ(NodeAnimation::ticks(2.0, NAN), 2.0 * NodeAnimation::DEFAULT_TICKS_PER_SECOND);
    EXPECT_DOUBLE_EQ(NodeAnimation::ticks(2.0, 1000.0), 2000.0);
    EXPECT_DOUBLE_EQ(NodeAnimation::ticks(NAN, 1000.0), 0.0);
}

TEST(NodeAnimationTest, RotationsInterpolateSphericallyAndScalingsLinearly) {
    aiQuatKey rotations[2] = {aiQuatKey(0.0, aiQuaternion(1.0f, 0.0f, 0.0f, 0.0f)),
                              aiQuatKey(10.0, aiQuaternion(aiVector3D(0.0f, 1.0f, 0.0f), static_cast<float>(M_PI / 2)))};
    aiVectorKey scalings[2] = {aiVectorKey(0.0, aiVector3D(1.0f)), aiVectorKey(10.0, aiVector3D(3.0f))};
    aiNodeAnim channel;
    channel.mNumRotationKeys = 2;
    channel.mRotationKeys = rotations;
    channel.mNumScalingKeys = 2;
    channel.mScalingKeys = scalings;
    NodePose pose;
    EXPECT_TRUE(NodeAnimation::sample(channel, 5.0, pose));
    // Half-way is 45 degrees about y.
    aiQuaternion expected(aiVector3D(0.0f, 1.0f, 0.0f), static_cast<float>(M_PI / 4));
    EXPECT_NEAR(std::fabs(pose.rotation.w), std::fabs(expected.w), 1e-5);
    EXPECT_NEAR(std::fabs(pose.rotation.y), std::fabs(expected.y), 1e-5);
    EXPECT_FLOAT_EQ(pose.scaling.x, 2.0f);
    channel.mRotationKeys = nullptr;
    channel.mNumRotationKeys = 0;
    channel.mScalingKeys = nullptr;
    channel.mNumScalingKeys = 0;
}

}  // namespace
