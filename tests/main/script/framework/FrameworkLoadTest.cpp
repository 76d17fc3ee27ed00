/*
 * Constructing the heap is already half the test, since a script that fails to load adds a failure
 * there; the rest looks up the expected globals.
 */
#include "FrameworkHeap.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameworkLoadTest, EveryFileLoadsAndDefinesItsGlobals) {
    test::FrameworkHeap heap;
    for (const char* name : {"debugPrint", "Constants", "Utils", "Graphics", "GL", "gl", "Timer",
                             "TransformationMatrix", "BindStack", "Image", "Video", "Text", "Fbo", "Model",
                             "Mesh", "CatmullRomSpline", "Light", "lights", "Camera", "Effect", "Shader",
                             "Sync", "Scene", "Loader", "Player", "Input", "Socket", "SocketType", "Menu"}) {
        // typeof gives 'undefined' for an undeclared name instead of throwing, so a missing global
        // is reported by its own name.
        EXPECT_TRUE(heap.truth(std::string("typeof ") + name + " !== 'undefined'")) << name;
    }
    EXPECT_TRUE(heap.calls().empty());
}

}  // namespace
