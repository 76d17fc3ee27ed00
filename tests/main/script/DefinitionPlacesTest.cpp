#include "script/DefinitionPlaces.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The interpreter names the line an addAnimation call ends on; each definition gets its own.
TEST(DefinitionPlacesTest, EachElementOfACallIsNamedAtTheLineItStartsOn) {
    test::TempDir dir;
    std::string path = dir.write("Demo.js",
                                 "// addAnimation([ in a comment is no call\n"                 // 1
                                 "this.loader.addAnimation([\n"                                // 2
                                 "    {start: 0, image: 'a].png', text: \"}{\"},  /* ] */\n"   // 3
                                 "    {start: 1,\n"                                            // 4
                                 "     position: [{x: 1}, {x: 2}]},\n"                          // 5
                                 "\n"                                                          // 6
                                 "    {start: 2}\n"                                            // 7
                                 "]);\n"                                                       // 8
                                 "this.loader.addAnimation({start: 3,\n"                       // 9
                                 "    image: 'b.png'});\n"                                     // 10
                                 "this.loader.addAnimation(list);\n");                        // 11
    struct Case {
        int callLine;
        unsigned index;
        int expected;
    };
    const std::vector<Case> cases = {
        {8, 0, 3}, {8, 1, 4}, {8, 2, 7},
        {8, 3, 8},    // no such element: the call's own line
        {10, 0, 9},   // one object: where it starts
        {11, 0, 11},  // a variable: the call's line
        {6, 0, 6},    // no call ends there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.callLine) + "/" + std::to_string(c.index));
        EXPECT_EQ(DefinitionPlaces::refine(path + ":" + std::to_string(c.callLine), c.index), path + ":" + std::to_string(c.expected));
    }
    // Nothing to read: the place as given.
    EXPECT_EQ(DefinitionPlaces::refine(dir.file("missing.js") + ":8", 0), dir.file("missing.js") + ":8");
    EXPECT_EQ(DefinitionPlaces::refine("no place", 0), "no place");
    DefinitionPlaces::clear();
}
