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
// The red square of movingBoxDae without its animation, in a node "Box" of the given matrix
// (16 numbers, row by row).
std::string placedBoxDae(const std::string& matrix);

// COLLADA files that crash Assimp's import (a segmentation fault in its own process): a triangle
// in nodes nested `depth` deep; nodes that instantiate each other in a circle; a float array
// without its count.
std::string nestedNodesDae(int depth);
std::string nodeCycleDae();
std::string floatArrayWithoutCountDae();
// A triangle at the bottom of `depth` nested nodes, each with the matrix `matrix`.
std::string nestedMatricesDae(int depth, const std::string& matrix);
// A triangle in one node, beside `emptyNodes` nodes of nothing.
std::string manyNodesDae(int emptyNodes);

// An OBJ grid of `columns` x `rows` quads in the z = 0 plane, each as two triangles.
std::string gridObj(int columns, int rows);
// An OBJ of one face: a circle of `corners` corners.
std::string circleFaceObj(int corners);

}  // namespace test
