#pragma once
// Small hand-written model files for the model and shadow tests, written at test time.

#include <string>

namespace test {

// A cube of side `size` centred on the origin, one quad per face with its own normal and the
// whole texture on each face; material "Crate" from "cube.mtl" (diffuse map "cube.png").
std::string cubeObj(double size = 1.0, const std::string& materialLibrary = "cube.mtl");
// The material library of cubeObj, with its diffuse map.
std::string cubeMtl(const std::string& diffuseMap = "cube.png");
// A 2 x 2 picture: red, green (top row), blue, yellow (bottom row).
std::string quadrantsPng();

// A COLLADA scene: one node "Box" holding a red unit square in the z = 0 plane, at x = 0 in
// the node's own transform; a node animation moves it from x = -1 (0 s) to x = 1 (2 s).
std::string movingBoxDae();
// A COLLADA scene with one triangle, a camera "Eye" at (0, 0, 5), a spot light "Lamp" and an
// ambient light "Glow".
std::string cameraAndLightsDae();

}  // namespace test
