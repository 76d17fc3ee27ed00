/*
 * Builds OBJ, MTL, COLLADA and PNG contents in memory and returns them as strings. The
 * single-triangle COLLADA scenes go through triangleDae, which supplies the document frame while
 * its callers hand it the nodes and libraries that make each case special. placedBoxDae instead
 * edits the text of movingBoxDae, so those two must change together. The OBJ builders write
 * vertices first and then faces that refer to them by position, counting from 1. No state is kept
 * between calls.
 */
#include "main/graphics/model/ModelFixtures.h"

#include "support/PngFiles.h"

#include <cmath>
#include <sstream>

namespace test {

namespace {

// A COLLADA file of one triangle ("tri"): `libraries` (cameras, lights) before its geometry,
// `libraryNodes` inside <library_nodes> (none when empty), `sceneNodes` inside the visual scene;
// `countAttribute` is the float array's count.
std::string triangleDae(const std::string& libraries, const std::string& libraryNodes, const std::string& sceneNodes,
                        const std::string& countAttribute = " count=\"9\"") {
    std::string nodes = libraryNodes.empty() ? "" : "  <library_nodes>" + libraryNodes + "</library_nodes>\n";
    // The arguments are spliced in as they are, without escaping, so they must be well-formed XML.
    // `countAttribute` follows the id's closing quote directly, which is why its default starts
    // with a space. The nine floats are read three at a time (stride 3) as the three corners that
    // `<p>0 1 2</p>` joins.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Y_UP</up_axis></asset>
)" + libraries + R"(  <library_geometries>
    <geometry id="tri" name="tri"><mesh>
      <source id="tri-positions">
        <float_array id="tri-positions-array")" +
           countAttribute + R"(>0 0 0 1 0 0 0 1 0</float_array>
        <technique_common><accessor source="#tri-positions-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common>
      </source>
      <vertices id="tri-vertices"><input semantic="POSITION" source="#tri-positions"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vertices" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
)" + nodes + R"(  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">)" +
           sceneNodes + R"(</visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

}  // namespace

// Corners are not shared between faces: 6 faces x 4 corners give 24 "v" lines, so that a face's
// indices follow from its number alone. The material name "Crate" must stay the same as in
// cubeMtl, or the faces find no material.
std::string cubeObj(double size, const std::string& materialLibrary) {
    struct Face {
        int normal[3];
        int corners[4][3];
    };
    // Corners run counter-clockwise seen from outside, so the winding agrees with the normal. On
    // the four side faces the first corner is the bottom-left one, which keeps the texture upright
    // there.
    const Face faces[] = {
        {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, 0, -1}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},
        {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
        {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
        {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    };
    std::ostringstream obj;
    obj << "# a cube, one quad per face\nmtllib " << materialLibrary << "\no Cube\n";
    for (const Face& face : faces) {
        for (const auto& corner : face.corners) {
            // The table holds -1 or 1, so size 1 gives coordinates of -0.5 and 0.5. The product
            // with `size` is a double before the division, so nothing is cut to an integer.
            obj << "v " << corner[0] * size / 2 << " " << corner[1] * size / 2 << " " << corner[2] * size / 2 << "\n";
        }
    }
    // One set of four texture corners serves all faces: corner i of a face takes entry i, from (0,
    // 0) counter-clockwise to (0, 1).
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (const Face& face : faces) {
        obj << "vn " << face.normal[0] << " " << face.normal[1] << " " << face.normal[2] << "\n";
    }
    obj << "usemtl Crate\n";
    for (int f = 0; f < 6; f++) {
        obj << "f";
        for (int i = 0; i < 4; i++) {
            // Position/texture/normal, each counted from 1. The last corner of the last face (f =
            // 5, i = 3) gives 5 * 4 + 3 + 1 = 24, so "24/4/6": the last position, texture corner
            // and normal.
            obj << " " << f * 4 + i + 1 << "/" << i + 1 << "/" << f + 1;
        }
        obj << "\n";
    }
    return obj.str();
}

std::string cubeMtl(const std::string& diffuseMap) {
    return "newmtl Crate\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nmap_Kd " + diffuseMap + "\n";
}

std::string quadrantsPng() {
    PngPicture picture;
    picture.width = 2;
    picture.height = 2;
    // Each row is 8 bytes: two pixels of red, green, blue and alpha, with alpha 255 throughout.
    picture.rows = {{255, 0, 0, 255, 0, 255, 0, 255}, {0, 0, 255, 255, 255, 255, 0, 255}};
    return makePng(picture);
}

// The channel reaches the node through its target "Box/transform", which joins the node's id and
// its matrix's sid; renaming either breaks the animation. The output array holds two 4 x 4
// matrices row by row, so x is the fourth number of each: -1, then 1. With linear interpolation
// the square is at x = 0 after 1 s. The symbol "surface" ties the triangles to the red material.
std::string movingBoxDae() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_effects>
    <effect id="red-fx"><profile_COMMON><technique sid="common"><lambert>
      <diffuse><color>1 0 0 1</color></diffuse>
    </lambert></technique></profile_COMMON></effect>
  </library_effects>
  <library_materials>
    <material id="red" name="red"><instance_effect url="#red-fx"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="square" name="square"><mesh>
      <source id="square-positions">
        <float_array id="square-positions-array" count="12">-0.5 -0.5 0 0.5 -0.5 0 0.5 0.5 0 -0.5 0.5 0</float_array>
        <technique_common><accessor source="#square-positions-array" count="4" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common>
      </source>
      <vertices id="square-vertices"><input semantic="POSITION" source="#square-positions"/></vertices>
      <triangles material="surface" count="2">
        <input semantic="VERTEX" source="#square-vertices" offset="0"/>
        <p>0 1 2 0 2 3</p>
      </triangles>
    </mesh></geometry>
  </library_geometries>
  <library_animations>
    <animation id="move">
      <source id="move-input">
        <float_array id="move-input-array" count="2">0 2</float_array>
        <technique_common><accessor source="#move-input-array" count="2" stride="1">
          <param name="TIME" type="float"/>
        </accessor></technique_common>
      </source>
      <source id="move-output">
        <float_array id="move-output-array" count="32">1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</float_array>
        <technique_common><accessor source="#move-output-array" count="2" stride="16">
          <param name="TRANSFORM" type="float4x4"/>
        </accessor></technique_common>
      </source>
      <source id="move-interpolation">
        <Name_array id="move-interpolation-array" count="2">LINEAR LINEAR</Name_array>
        <technique_common><accessor source="#move-interpolation-array" count="2" stride="1">
          <param name="INTERPOLATION" type="name"/>
        </accessor></technique_common>
      </source>
      <sampler id="move-sampler">
        <input semantic="INPUT" source="#move-input"/>
        <input semantic="OUTPUT" source="#move-output"/>
        <input semantic="INTERPOLATION" source="#move-interpolation"/>
      </sampler>
      <channel source="#move-sampler" target="Box/transform"/>
    </animation>
  </library_animations>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="Box" name="Box" type="NODE">
        <matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
        <instance_geometry url="#square">
          <bind_material><technique_common>
            <instance_material symbol="surface" target="#red"/>
          </technique_common></bind_material>
        </instance_geometry>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

std::string placedBoxDae(const std::string& matrix) {
    std::string box = movingBoxDae();
    // The searches depend on the exact text of movingBoxDae, including the two-space indent and
    // the line break after the closing tag. If the opening tag is not found, erase throws
    // std::out_of_range.
    size_t from = box.find("  <library_animations>");
    size_t to = box.find("</library_animations>") + std::string("</library_animations>\n").size();
    box.erase(from, to - from);
    // Must match the node's matrix in movingBoxDae character for character; the first match is the
    // one replaced. The animation, with its own matrices, is already gone by then.
    const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    return box.replace(box.find(identity), identity.size(), matrix);
}

std::string nestedNodesDae(int depth) {
    return nestedMatricesDae(depth, "");
}

// Nodes are opened and closed in two loops rather than by recursion, so a great depth costs memory
// but no stack here. The matrices multiply down the chain: a translation of 1 along x at depth 3
// puts the triangle at x = 3. An empty matrix writes plain nodes, which is what nestedNodesDae
// uses.
std::string nestedMatricesDae(int depth, const std::string& matrix) {
    std::string open = matrix.empty() ? "<node>" : "<node><matrix>" + matrix + "</matrix>";
    std::string nodes;
    // Reserves the whole text at once: 7 is the length of "</node>", and 64 leaves room for the 31
    // characters of the geometry element. Depth 1000 without a matrix gives 1000 * (6 + 7) + 64 =
    // 13064.
    nodes.reserve(static_cast<size_t>(depth) * (open.size() + 7) + 64);
    for (int i = 0; i < depth; i++) {
        nodes += open;
    }
    nodes += "<instance_geometry url=\"#tri\"/>";
    for (int i = 0; i < depth; i++) {
        nodes += "</node>";
    }
    return triangleDae("", "", nodes);
}

std::string manyNodesDae(int emptyNodes) {
    std::string nodes = R"(<node><instance_geometry url="#tri"/></node>)";
    for (int i = 0; i < emptyNodes; i++) {
        nodes += "<node/>";
    }
    return triangleDae("", "", nodes);
}

// The scene's root instantiates "a", whose child "b" instantiates "a" again, so expanding the
// instances never reaches an end.
std::string nodeCycleDae() {
    return triangleDae("", R"(<node id="a"><instance_geometry url="#tri"/><node id="b"><instance_node url="#a"/></node></node>)",
                       R"(<node id="root"><instance_node url="#a"/></node>)");
}

std::string floatArrayWithoutCountDae() {
    // The empty last argument drops the whole count attribute from the float array; the accessor's
    // own count of 3 stays.
    return triangleDae("", "", R"(<node id="Triangle"><instance_geometry url="#tri"/></node>)", "");
}

// Writes (columns + 1) * (rows + 1) vertices row by row, then 2 * columns * rows triangles. The
// faces rely on that vertex order.
std::string gridObj(int columns, int rows) {
    std::ostringstream obj;
    for (int y = 0; y <= rows; y++) {
        for (int x = 0; x <= columns; x++) {
            obj << "v " << x << " " << y << " 0\n";
        }
    }
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < columns; x++) {
            // a is the cell's lower-left corner, b the one to its right, c and d those above b and
            // a. With 2 columns a row has 3 vertices, so the cell x = 1, y = 1 gives a = 5, b = 6,
            // c = 9, d = 8. Both triangles run counter-clockwise seen from +z.
            int a = y * (columns + 1) + x + 1;
            int b = a + 1;
            int c = a + columns + 2;
            int d = a + columns + 1;
            obj << "f " << a << " " << b << " " << c << "\nf " << a << " " << c << " " << d << "\n";
        }
    }
    return obj.str();
}

std::string circleFaceObj(int corners) {
    std::ostringstream obj;
    for (int i = 0; i < corners; i++) {
        // i stops before `corners`, so the starting point is not written twice; four corners lie
        // at 0, 90, 180 and 270 degrees. The radius is 1.
        double angle = 2.0 * M_PI * i / corners;
        obj << "v " << std::cos(angle) << " " << std::sin(angle) << " 0\n";
    }
    obj << "f";
    for (int i = 1; i <= corners; i++) {
        obj << " " << i;
    }
    obj << "\n";
    return obj.str();
}

// The camera and each light are placed by a node of the same name. The camera's node only
// translates, so it keeps COLLADA's view along -z and faces the triangle in the z = 0 plane. The
// vertical field of view follows from xfov 60 and aspect ratio 2: 2 * atan(tan(30) / 2), about
// 32.2 degrees.
std::string cameraAndLightsDae() {
    return triangleDae(R"(  <library_cameras>
    <camera id="eye" name="Eye"><optics><technique_common><perspective>
      <xfov>60</xfov><aspect_ratio>2</aspect_ratio><znear>0.5</znear><zfar>50</zfar>
    </perspective></technique_common></optics></camera>
  </library_cameras>
  <library_lights>
    <light id="lamp" name="Lamp"><technique_common><spot>
      <color>1 0.5 0.25</color><falloff_angle>45</falloff_angle>
    </spot></technique_common></light>
    <light id="glow" name="Glow"><technique_common><ambient><color>0.2 0.2 0.2</color></ambient></technique_common></light>
  </library_lights>
)",
                       "", R"(
      <node id="Triangle" name="Triangle"><instance_geometry url="#tri"/></node>
      <node id="Eye" name="Eye"><translate>0 0 5</translate><instance_camera url="#eye"/></node>
      <node id="Lamp" name="Lamp"><translate>0 4 0</translate><instance_light url="#lamp"/></node>
      <node id="Glow" name="Glow"><instance_light url="#glow"/></node>
    )");
}

}  // namespace test
