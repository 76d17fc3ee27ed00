// Calls named after the fixed-function OpenGL API, emulated on the renderer's matrix stack,
// graphics state stack and current colour, and the OpenGL constants scripts use. The legacy
// names GL_POINT_SMOOTH, GL_LINE_STIPPLE and GL_CURRENT_BIT carry the value of GL_TEXTURE_2D
// (3553), so old scripts' calls with them become no-ops or a state push.

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/model/Mesh.h"
#include "script/NativeObjects.h"
#include "math/TransformationMatrix.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <epoxy/gl.h>

#include <cmath>

namespace {

// The value of GL_TEXTURE_2D. Scripts reach it under four names, and the bindings see only the
// number, so they cannot tell those names apart. The GL_TEXTURE_2D row of the constant table
// writes the number out and has to stay equal to this.
constexpr unsigned LEGACY_CONSTANT = 3553;

// Works on the renderer's own stack and, unlike the perspective calls, asks for no graphics
// context. Each push needs its glPopMatrix, or the transformations after it carry over into later
// drawing.
duk_ret_t duk_glPushMatrix(duk_context*) {
    native::matrix().push();
    return 0;
}

duk_ret_t duk_glPopMatrix(duk_context*) {
    native::matrix().pop();
    return 0;
}

duk_ret_t duk_glTranslatef(duk_context* ctx) {
    native::matrix().translate(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    return 0;
}

// Turns about each axis in the order X, Y, Z, with the component as a factor of the angle, and
// skips axes whose component is 0. glRotatef(45, 1, 1, 0) becomes rotateX(-45) and rotateY(-45),
// not one turn about the diagonal. The vector is not normalised either: (0, 0, 2) with 45 degrees
// gives rotateZ(-90).
duk_ret_t duk_glRotatef(duk_context* ctx) {
    double angle = duk_get_number(ctx, 0);
    double x = duk_get_number(ctx, 1);
    double y = duk_get_number(ctx, 2);
    double z = duk_get_number(ctx, 3);
    // The stack rotates about the negative axis, so the angle is negated.
    if (x != 0.0) {
        native::matrix().rotateX(-x * angle);
    }
    if (y != 0.0) {
        native::matrix().rotateY(-y * angle);
    }
    if (z != 0.0) {
        native::matrix().rotateZ(-z * angle);
    }
    return 0;
}

// The projection stays in force after the call returns, until perspective2dEnd or another
// projection call replaces it.
duk_ret_t duk_perspective2dBegin(duk_context* ctx) {
    double width = duk_get_number(ctx, 0);
    double height = duk_get_number(ctx, 1);
    if (native::hasGraphicsContext("perspective2dBegin")) {
        native::matrix().perspective2d(width, height);
    }
    return 0;
}

// Switches to the 3D projection whatever was set before perspective2dBegin, so begin and end pairs
// do not nest: the inner end already leaves 2D.
duk_ret_t duk_perspective2dEnd(duk_context*) {
    if (native::hasGraphicsContext("perspective2dEnd")) {
        native::matrix().perspective3d();
    }
    return 0;
}

// The mask is compared as a whole, not bit by bit: 3553 pushes the state and any other number only
// logs. glPopAttrib has no mask to test, so it belongs only after a push that was accepted.
duk_ret_t duk_glPushAttrib(duk_context* ctx) {
    unsigned mask = duk_get_uint(ctx, 0);
    if (mask != LEGACY_CONSTANT) {
        LOG_WARNING("Invalid attrib push %u", mask);
        return 0;
    }
    if (native::hasGraphicsContext("glPushAttrib")) {
        Graphics::getInstance().pushState();
    }
    return 0;
}

duk_ret_t duk_glPopAttrib(duk_context*) {
    if (native::hasGraphicsContext("glPopAttrib")) {
        Graphics::getInstance().popState();
    }
    return 0;
}

// Sets the colour that addVertex copies into each following vertex of an immediate-mode figure.
duk_ret_t duk_glColor4f(duk_context* ctx) {
    native::setGraphicsColor(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    return 0;
}

// Alpha is set to 1.0 each time, so an alpha from an earlier glColor4f does not carry over.
duk_ret_t duk_glColor3f(duk_context* ctx) {
    native::setGraphicsColor(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2), 1.0);
    return 0;
}

// Converts components from the 0 to 255 range to the 0 to 1 range of the current colour, so 255
// stands for full intensity.
duk_ret_t duk_glColor4ub(duk_context* ctx) {
    native::setGraphicsColor(native::getColor255(ctx, 0), native::getColor255(ctx, 1), native::getColor255(ctx, 2),
             native::getColor255(ctx, 3));
    return 0;
}

duk_ret_t duk_glColor3ub(duk_context* ctx) {
    native::setGraphicsColor(native::getColor255(ctx, 0), native::getColor255(ctx, 1), native::getColor255(ctx, 2), 1.0);
    return 0;
}

// The size goes straight to OpenGL, which keeps it in the context: it applies to later points too,
// until something sets it again.
duk_ret_t duk_glPointSize(duk_context* ctx) {
    float size = native::getFloat(ctx, 0);
    if (native::hasGraphicsContext("glPointSize")) {
        glPointSize(size);
    }
    return 0;
}

duk_ret_t duk_glLineWidth(duk_context* ctx) {
    float width = native::getFloat(ctx, 0);
    if (native::hasGraphicsContext("glLineWidth")) {
        glLineWidth(width);
    }
    return 0;
}

// The number 3553 is dropped because texturing is not switched on this way in core-profile OpenGL,
// where the call would only raise an error. Other numbers go to OpenGL unchecked.
duk_ret_t duk_glEnable(duk_context* ctx) {
    unsigned capability = duk_get_uint(ctx, 0);
    if (capability != LEGACY_CONSTANT && native::hasGraphicsContext("glEnable")) {
        glEnable(capability);
    }
    return 0;
}

duk_ret_t duk_glDisable(duk_context* ctx) {
    unsigned capability = duk_get_uint(ctx, 0);
    if (capability != LEGACY_CONSTANT && native::hasGraphicsContext("glDisable")) {
        glDisable(capability);
    }
    return 0;
}

// GL_TEXTURE_2D is no hint target, so a call with it or one of the legacy names is dropped before
// OpenGL sees it. The mode is passed on as given.
duk_ret_t duk_glHint(duk_context* ctx) {
    unsigned target = duk_get_uint(ctx, 0);
    unsigned mode = duk_get_uint(ctx, 1);
    if (target != LEGACY_CONSTANT && native::hasGraphicsContext("glHint")) {
        glHint(target, mode);
    }
    return 0;
}

// Only the blend factors of the constants below and their colour counterparts: any other value
// would leave an OpenGL error for the next definition to be blamed for.
bool isBlendFactor(unsigned factor) {
    switch (factor) {
    // The list is narrower than OpenGL's own: GL_SRC_ALPHA_SATURATE and the constant-colour
    // factors are refused as well.
    case GL_ZERO: case GL_ONE: case GL_SRC_COLOR: case GL_ONE_MINUS_SRC_COLOR: case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA: case GL_DST_ALPHA: case GL_ONE_MINUS_DST_ALPHA: case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
        return true;
    default:
        return false;
    }
}

// Both factors must pass, otherwise the blending set before stays in force. A missing argument
// reads as 0, which is GL_ZERO and therefore accepted: glBlendFunc(GL_SRC_ALPHA) alone sets 770
// and 0.
duk_ret_t duk_glBlendFunc(duk_context* ctx) {
    unsigned source = duk_get_uint(ctx, 0);
    unsigned destination = duk_get_uint(ctx, 1);
    if (!isBlendFactor(source) || !isBlendFactor(destination)) {
        LOG_ERROR("glBlendFunc: not a blend factor. source:%u, destination:%u", source, destination);
        return 0;
    }
    if (native::hasGraphicsContext("glBlendFunc")) {
        glBlendFunc(source, destination);
    }
    return 0;
}

// Binds on whichever texture unit is active at the time, as the call itself names none.
duk_ret_t duk_glBindTexture(duk_context* ctx) {
    unsigned target = duk_get_uint(ctx, 0);
    unsigned texture = duk_get_uint(ctx, 1);
    if (native::hasGraphicsContext("glBindTexture")) {
        // A restore the engine still owes must not undo the script's binding later.
        TextureOpenGl::applyPendingBindings();
        glBindTexture(target, texture);
    }
    return 0;
}

// The immediate-mode mesh: collected between glBegin and glEnd, drawn and emptied at glEnd.
// Never destroyed, so no OpenGL call runs at process exit, when no context is left.
Mesh& immediate() {
    static Mesh* mesh = new Mesh();
    return *mesh;
}

// All scripts share the one immediate mesh, so figures cannot nest: a glBegin before the previous
// glEnd works on the same mesh. A primitive outside the supported ones, such as OpenGL's GL_QUADS
// (7), is drawn as triangles.
duk_ret_t duk_glBegin(duk_context* ctx) {
    immediate().begin(faceTypeForPrimitive(duk_get_uint(ctx, 0)));
    return 0;
}

// Adds a colour with every vertex, so the two lists stay the same length. The colour is copied at
// this moment: red, a vertex, green, a vertex gives one red and one green end, and later colour
// calls do not touch vertices already added.
void addVertex(float x, float y, float z) {
    immediate().addVertex(x, y, z);
    const Color& color = Graphics::getInstance().getColor();
    immediate().addColor(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                         static_cast<float>(color.a));
}

duk_ret_t duk_glVertex3f(duk_context* ctx) {
    addVertex(native::getFloat(ctx, 0), native::getFloat(ctx, 1), native::getFloat(ctx, 2));
    return 0;
}

duk_ret_t duk_glVertex2f(duk_context* ctx) {
    addVertex(native::getFloat(ctx, 0), native::getFloat(ctx, 1), 0.0f);
    return 0;
}

// Adds one entry per call. Classic OpenGL keeps a current coordinate and applies it to every
// vertex that follows; here a script calls this once for each vertex. glNormal3f works the same
// way.
duk_ret_t duk_glTexCoord2f(duk_context* ctx) {
    immediate().addTexCoord(native::getFloat(ctx, 0), native::getFloat(ctx, 1));
    return 0;
}

duk_ret_t duk_glNormal3f(duk_context* ctx) {
    immediate().addNormal(native::getFloat(ctx, 0), native::getFloat(ctx, 1), native::getFloat(ctx, 2));
    return 0;
}

duk_ret_t duk_glEnd(duk_context*) {
    // Comes before the context test, so the colour returns to white whether or not the figure can
    // be drawn. The figure keeps its own colours, because addVertex has already copied them.
    native::setGraphicsColor(1.0, 1.0, 1.0, 1.0);
    if (!native::hasGraphicsContext("glEnd")) {
        // Without a context nothing can be drawn, but the vertices still have to go, or they would
        // turn up in the next figure.
        immediate().clear();
        return 0;
    }
    immediate().end();
    // Its buffers belong to the current context; the next draw may be in another one.
    immediate().free();
    return 0;
}

// A fixed figure in the middle of the canvas: a ten-cornered loop, red and green by turns.
duk_ret_t duk_drawTest(duk_context*) {
    if (!native::hasGraphicsContext("drawTest")) {
        return 0;
    }
    const GraphicsSettings& graphics = Settings::demo.graphics;
    // The projection is set before the push, so the pop at the end takes back only the
    // translation. The function always leaves the 3D projection behind, whatever was active before
    // it.
    native::matrix().perspective2d();
    native::matrix().push();
    // Moves the origin to the centre, so the figure's points can be given around (0, 0): a 1920 by
    // 1080 canvas gives (960, 540).
    native::matrix().translate(graphics.canvasWidth / 2.0, graphics.canvasHeight / 2.0, 0.0);
    // Waits until OpenGL has carried out the commands given so far; the second glFinish() does the
    // same for the figure.
    glFinish();
    // A local mesh can be destroyed here because the context checked above is still there on
    // return, unlike the immediate mesh, which would live until process exit.
    Mesh figure;
    figure.setFaceDrawType(FaceType::LINE_LOOP);
    for (int i = 0; i < 10; i++) {
        // Runs from 0.1 to 1.0, so the corners lie 36 degrees apart on a circle of radius 92: the
        // first is near (74.4, 54.1) and the last near (92, 0). The line loop joins the last to
        // the first.
        float b = static_cast<float>(i + 1) / 10.0f;
        float angle = 2.0f * 3.14159f * b;
        figure.addVertex(std::cos(angle) * 92.0f, std::sin(angle) * 92.0f, 0.0f);
        // Opacity rises with the corner, from 0.55 at the first to 1.0 at the last.
        float alpha = 0.5f + 0.5f * b;
        if (i % 2 == 0) {
            figure.addColor(1.0f, 0.0f, 0.0f, alpha);
        } else {
            figure.addColor(0.0f, 1.0f, 0.0f, alpha);
        }
    }
    figure.generate();
    figure.print();
    figure.draw();
    glFinish();
    native::matrix().pop();
    native::matrix().perspective3d();
    return 0;
}

// The first column holds the names that scripts call, so renaming one breaks the scripts that use
// it. The texts describe where a binding departs from real OpenGL, as with glRotatef, and have to
// change together with the code.
const NativeFunction OPENGL_FUNCTIONS[] = {
    {"glBegin", duk_glBegin, 1,
     "primitive",
     "nothing",
     "Starts an immediate-mode figure of POINTS, LINES, LINE_LOOP, LINE_STRIP, TRIANGLES or TRIANGLE_STRIP (others draw triangles)."},
    {"glVertex3f", duk_glVertex3f, 3,
     "x, y, z",
     "nothing",
     "Adds a vertex in the current colour to the figure."},
    {"glVertex2f", duk_glVertex2f, 2,
     "x, y",
     "nothing",
     "Adds a vertex at z 0 in the current colour to the figure."},
    {"glTexCoord2f", duk_glTexCoord2f, 2,
     "u, v",
     "nothing",
     "Adds a texture coordinate to the figure."},
    {"glNormal3f", duk_glNormal3f, 3,
     "x, y, z",
     "nothing",
     "Adds a normal to the figure."},
    {"glEnd", duk_glEnd, 0,
     "",
     "nothing",
     "Draws the figure and empties it; the current colour returns to white."},
    {"drawTest", duk_drawTest, 1,
     "",
     "nothing",
     "Draws a fixed test figure (a red and green ten-cornered loop) in the canvas's middle."},
    {"glPushMatrix", duk_glPushMatrix, 0,
     "",
     "nothing",
     "Pushes the renderer's matrix stack."},
    {"glPopMatrix", duk_glPopMatrix, 0,
     "",
     "nothing",
     "Pops the renderer's matrix stack."},
    {"glTranslatef", duk_glTranslatef, 3,
     "x, y, z",
     "nothing",
     "Translates the current matrix."},
    {"glRotatef", duk_glRotatef, 4,
     "degrees, x, y, z",
     "nothing",
     "Rotates the current matrix by degrees * x about X, then degrees * y about Y, then degrees * z about Z (not about the axis (x, y, z))."},
    {"perspective2dBegin", duk_perspective2dBegin, 2,
     "width, height",
     "nothing",
     "Switches to a 2D projection of that size."},
    {"perspective2dEnd", duk_perspective2dEnd, 0,
     "",
     "nothing",
     "Returns to the 3D projection."},
    {"glPushAttrib", duk_glPushAttrib, 1,
     "mask",
     "nothing",
     "Pushes the graphics state; only GL_CURRENT_BIT is taken, other masks are refused with a warning."},
    {"glPopAttrib", duk_glPopAttrib, 0,
     "",
     "nothing",
     "Pops the graphics state."},
    {"glColor4f", duk_glColor4f, 4,
     "r, g, b, a",
     "nothing",
     "Sets the current colour (0 to 1)."},
    {"glColor3f", duk_glColor3f, 3,
     "r, g, b",
     "nothing",
     "Sets the current colour (0 to 1), opaque."},
    {"glColor4ub", duk_glColor4ub, 4,
     "r, g, b, a",
     "nothing",
     "Sets the current colour (0 to 255, not clamped)."},
    {"glColor3ub", duk_glColor3ub, 4,
     "r, g, b",
     "nothing",
     "Sets the current colour (0 to 255), opaque."},
    {"glPointSize", duk_glPointSize, 1,
     "size",
     "nothing",
     "Sets the OpenGL point size."},
    {"glLineWidth", duk_glLineWidth, 1,
     "width",
     "nothing",
     "Sets the OpenGL line width."},
    {"glEnable", duk_glEnable, 1,
     "capability",
     "nothing",
     "Enables an OpenGL capability (GL_BLEND, GL_LINE_SMOOTH, ...); GL_TEXTURE_2D and the legacy names are ignored."},
    {"glDisable", duk_glDisable, 1,
     "capability",
     "nothing",
     "Disables an OpenGL capability; GL_TEXTURE_2D and the legacy names are ignored."},
    {"glHint", duk_glHint, 2,
     "target, mode",
     "nothing",
     "Sets an OpenGL hint (GL_*_HINT with GL_FASTEST, GL_NICEST or GL_DONT_CARE)."},
    {"glBindTexture", duk_glBindTexture, 2,
     "target, id",
     "nothing",
     "Binds an OpenGL texture by its id (an image object's id)."},
    {"glBlendFunc", duk_glBlendFunc, 2,
     "source, destination",
     "nothing",
     "Sets the blend factors; a value that is not a blend factor is refused with an error."},
};

// The documentation lines of the constant groups.
constexpr const char* TEXTURE_GROUP = "the texture target; the legacy names carry its value, so glEnable, glDisable and glHint ignore them and glPushAttrib(GL_CURRENT_BIT) pushes the graphics state";
constexpr const char* CAPABILITY_GROUP = "capabilities for glEnable and glDisable";
constexpr const char* BLEND_GROUP = "blend factors for glBlendFunc";
// These numbers are read by faceTypeForPrimitive, for immediate figures and script-built meshes
// alike.
constexpr const char* PRIMITIVE_GROUP = "primitives for glBegin and meshSetFaceDrawType";
constexpr const char* HINT_TARGET_GROUP = "hint targets for glHint";
constexpr const char* HINT_MODE_GROUP = "hint modes for glHint";
constexpr const char* SHORT_PRIMITIVE_GROUP = "the same primitives without the GL_ prefix";

// Numbers repeat between groups, and a binding receives only the number: 0 is GL_ZERO to
// glBlendFunc but GL_POINTS to glBegin. The values are OpenGL's own, since most bindings pass them
// straight on, and the names without prefix must keep the same numbers as their GL_ counterparts.
const NativeConstant OPENGL_CONSTANTS[] = {
    {"GL_TEXTURE_2D", 3553, TEXTURE_GROUP},
    {"GL_POINT_SMOOTH", LEGACY_CONSTANT, TEXTURE_GROUP},
    {"GL_LINE_STIPPLE", LEGACY_CONSTANT, TEXTURE_GROUP},
    {"GL_CURRENT_BIT", LEGACY_CONSTANT, TEXTURE_GROUP},
    {"GL_BLEND", 3042, CAPABILITY_GROUP},
    {"GL_LINE_SMOOTH", 2848, CAPABILITY_GROUP},
    {"GL_ZERO", 0, BLEND_GROUP},
    {"GL_ONE", 1, BLEND_GROUP},
    {"GL_SRC_ALPHA", 770, BLEND_GROUP},
    {"GL_ONE_MINUS_SRC_ALPHA", 771, BLEND_GROUP},
    {"GL_POINTS", 0, PRIMITIVE_GROUP},
    {"GL_LINES", 1, PRIMITIVE_GROUP},
    {"GL_LINE_LOOP", 2, PRIMITIVE_GROUP},
    {"GL_LINE_STRIP", 3, PRIMITIVE_GROUP},
    {"GL_TRIANGLES", 4, PRIMITIVE_GROUP},
    {"GL_TRIANGLE_STRIP", 5, PRIMITIVE_GROUP},
    {"GL_LINE_SMOOTH_HINT", 3154, HINT_TARGET_GROUP},
    {"GL_POLYGON_SMOOTH_HINT", 3155, HINT_TARGET_GROUP},
    {"GL_TEXTURE_COMPRESSION_HINT", 34031, HINT_TARGET_GROUP},
    {"GL_FRAGMENT_SHADER_DERIVATIVE_HINT", 35723, HINT_TARGET_GROUP},
    {"GL_FASTEST", 4353, HINT_MODE_GROUP},
    {"GL_NICEST", 4354, HINT_MODE_GROUP},
    {"GL_DONT_CARE", 4352, HINT_MODE_GROUP},
    {"POINTS", 0, SHORT_PRIMITIVE_GROUP},
    {"LINES", 1, SHORT_PRIMITIVE_GROUP},
    {"LINE_LOOP", 2, SHORT_PRIMITIVE_GROUP},
    {"LINE_STRIP", 3, SHORT_PRIMITIVE_GROUP},
    {"TRIANGLES", 4, SHORT_PRIMITIVE_GROUP},
    {"TRIANGLE_STRIP", 5, SHORT_PRIMITIVE_GROUP},
};

}  // namespace

// This family has constants as well as functions, and each table needs its own registration:
// without the second, scripts would find the calls but not names such as GL_BLEND.
void bindOpenGlFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(OPENGL_FUNCTIONS);
    engine.registerConstants(OPENGL_CONSTANTS);
}

// Returns the same two tables that are registered above, so functions and constants added to them
// are included here too.
NativeFamilyTables getOpenGlTables() {
    return nativeFamilyTables("OpenGL-style drawing and state", OPENGL_FUNCTIONS, OPENGL_CONSTANTS);
}
