#pragma once
// One layer of a scene drawn at a scene time: the framework player's loop over a layer's
// definitions (Player.drawSceneAnimation), walked in C++. The interpreter spent more of a frame
// on that loop and on the steps around each plain picture than on the pictures' lists.
//
// Script signature: drawAnimationLayer(player, scene, layer, animations, time, plainNatively).
// Every definition of `animations` whose start <= time < end is drawn in array order:
//  - a plain image definition (type "image"; no sync, shader or runFunction; one texture
//    without video; no additive, canvasWidth, uv or pivot; a `ref`), when `plainNatively` is
//    true, by the same steps as Player.drawDefinition takes for it: glColor4f(1, 1, 1, 1) and
//    drawTextureAnimation(ref.ptr, time, definition) under a catch that hands an error to
//    player.definitionFailed(scene, layer, definition, mark, error), then
//    graphicsHandleErrors(), with player.finishDefinition(definition, failed, graphicsFailed)
//    called when there is an error state to set or clear;
//  - every other definition by player.drawDefinition(scene, layer, definition, time).
// The natives are the script globals of those names, looked up once per call, so a frame
// makes the same calls with the same values as the script loop did.
//
// Errors thrown outside a definition's protected steps (reading a property of null, a
// failing drawDefinition) propagate to the caller as they did from the script loop: this code
// keeps no C++ objects on the stack across calls that can throw. Main thread only.

#include <duktape.h>

namespace animationLayer {

// The native drawAnimationLayer.
duk_ret_t draw(duk_context* ctx);

}  // namespace animationLayer
