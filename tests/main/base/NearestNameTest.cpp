#include "base/NearestName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NearestNameTest, FindsTheKeyASlipMeantAndNothingForAStrangerName) {
    const std::vector<std::string> keys = {"position", "duration", "length", "beatsPerMinute", "color", "scale", "x"};
    struct Case {
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"postion", "position"},              // a letter left out
        {"lenght", "length"},                 // two letters swapped count as one slip
        {"beatsPerMinut", "beatsPerMinute"},
        {"Duration", "duration"},             // case is no mistake worth a second edit
        {"colour", "color"},
        {"sclae", "scale"},
        {"y", "x"},                           // one edit on a one-letter name
        {"myOwnPhase", ""},                   // a demo's own key: no guess
        {"pos", ""},                          // too far from "position" to be a slip
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NearestName::find(c.name, keys), c.expected);
    }
    EXPECT_EQ(NearestName::suggestion("lenght", keys), " Did you mean 'length'?");
    EXPECT_EQ(NearestName::suggestion("zzz", keys), "");
    EXPECT_EQ(NearestName::distance("abc", "bac"), 1u);
    EXPECT_EQ(NearestName::distance("kitten", "sitting"), 3u);
}
