#pragma once
// One model import inside the model import helper (ModelImportProtocol.h). Assimp reads the
// file through ModelFileSystem (inside the request's folder, regular files only) without
// post-processing; what it read is held against the user's limits (triangles, corners of a
// face) and the engine's own (node tree depth and size) before any post-processing works on
// it; then the post-processing runs and the scene is written out as Assimp's binary dump.
// Every log entry is written to `output` as it is made, so what was said before a crash still
// reaches the engine.
//
// It sets the helper's working folder and settings to the request's; the logger and the
// out-of-memory handler are its own only while it runs.

#include "graphics/model/ModelImportProtocol.h"

namespace ModelImportJob {

// The engine draws a node tree recursively, and every node is about a kilobyte: deeper or
// larger trees than these are refused. Files from modelling programs stay far below both.
constexpr unsigned MAX_NODE_DEPTH = 256;
constexpr unsigned MAX_NODES = 100000;

void run(const ModelImportRequest& request, int output);

}  // namespace ModelImportJob
