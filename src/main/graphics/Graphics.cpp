#include "graphics/Graphics.h"

#include "graphics/GraphicsOpenGl.h"

Graphics& Graphics::getInstance() {
    static GraphicsOpenGl instance;
    return instance;
}
