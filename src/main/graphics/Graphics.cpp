#include "graphics/Graphics.h"

#include "graphics/GraphicsOpenGl.h"
#include "math/TransformationMatrix.h"

Graphics& Graphics::getInstance() {
    static Graphics& instance = []() -> Graphics& {
        static GraphicsOpenGl made;
        // The matrix stack's 3D set-up tests depth, its 2D canvas set-up does not.
        TransformationMatrix::addPerspectiveListener([](bool threeDimensional) { made.setDepthTest(threeDimensional); });
        return made;
    }();
    return instance;
}
