/*
 * Mesh.js - a mesh built by script: add vertices (with normals, texture coordinates, colours
 * and indices), generate() once, then draw() every frame. The mesh belongs to the script until
 * delete().
 */

// Throws an Error when the engine cannot create the mesh; the script can catch it. (It must
// not end the whole process.)
var Mesh = function () {
    var mesh = meshNew();
    this.ptr = mesh.ptr;
    if (!this.ptr) {
        this.ptr = undefined;
        throw new Error("Could not initialize Mesh");
    }
};

Mesh.prototype.setMaterialTexture = function (texture, unit) {
    meshMaterialSetTexture(this.ptr, texture ? texture.ptr : undefined, unit === undefined ? 0 : unit);
};

// One of the GL primitive constants (POINTS, LINES, LINE_LOOP, LINE_STRIP, TRIANGLES,
// TRIANGLE_STRIP).
Mesh.prototype.setFaceDrawType = function (type) {
    meshSetFaceDrawType(this.ptr, type);
};

Mesh.prototype.addVertex = function (x, y, z) {
    meshAddVertex(this.ptr, x, y, z);
};

Mesh.prototype.addNormal = function (x, y, z) {
    meshAddNormal(this.ptr, x, y, z);
};

Mesh.prototype.addTexCoord = function (u, v) {
    meshAddTexCoord(this.ptr, u, v);
};

// Colour of the vertex added last, 0...1.
Mesh.prototype.addColor = function (r, g, b, a) {
    meshAddColor(this.ptr, r, g, b, a);
};

Mesh.prototype.addIndex = function (index) {
    meshAddIndex(this.ptr, index);
};

Mesh.prototype.clear = function () {
    meshClear(this.ptr);
};

Mesh.prototype.generate = function () {
    meshGenerate(this.ptr);
};

// The handle is dropped with the native mesh, so later calls do nothing instead of reaching a
// destroyed object.
Mesh.prototype["delete"] = function () {
    meshDelete(this.ptr);
    this.ptr = undefined;
};

// Draws the part begin...end (fractions 0...1) of the mesh; all of it by default.
Mesh.prototype.draw = function (begin, end) {
    meshDraw(this.ptr, begin === undefined ? 0.0 : begin, end === undefined ? 1.0 : end);
};
