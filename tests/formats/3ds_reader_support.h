/*
 * Builds 3DS files from the inside out and reads them back. Each helper returns its bytes as a
 * string, callers join such strings with +, and File3ds wraps them into a whole file.
 * Reader3dsTest writes those bytes to its scratch folder, opens them with a new reader that gets
 * the shared settings, and returns the result as a ReadOutcome. Options therefore have to be set
 * before the read they should affect. Node, BaseLayer and Keys look into mScene only, so a test
 * that reads into another scene has to search that one itself.
 */
#ifndef ZEL_TESTS_FORMATS_3DS_READER_SUPPORT_H
#define ZEL_TESTS_FORMATS_3DS_READER_SUPPORT_H

// 3DS files built chunk by chunk, and a manager with a scene into which the 3DS reader reads
// them the way the importer drives it.

#include "3ds_toolkit_support.h"

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/mesh/3ds/kzelreader3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace ftk3dstest {

using namespace zelsdk_2012_0;

// Chunks of a mesh file.

inline std::string Color24(uint8_t red, uint8_t green, uint8_t blue)
{
    return Chunk(COLOR_24, U8(red) + U8(green) + U8(blue));
}

inline std::string Percent(uint16_t tag, int16_t hundredths)
{
    // The cast keeps the bits, so a negative value is written in two's complement: -1 becomes
    // 0xFFFF.
    return Chunk(tag, Chunk(INT_PERCENTAGE, U16(static_cast<uint16_t>(hundredths))));
}

// Three indices into the points of the mesh. Nothing here checks them, which lets a test write a
// face that points past the vertices.
struct Face
{
    uint16_t a, b, c;
};

// The faces of one material, listed by number in the order of MeshChunks::faces. The numbers are
// written unchecked, and the list may be empty.
struct Group
{
    std::string material;
    std::vector<uint16_t> faces;
};

/// A mesh as its chunks hold it; empty parts are left out of the file.
struct MeshChunks
{
    std::vector<std::array<float, 3>> points;
    std::vector<Face> faces;
    // One mask for each face, in face order; bit n puts the face into group n. Unlike the other
    // arrays these are written without a count.
    std::vector<uint32_t> smoothing;
    // One pair for each vertex, not for each corner. The count is written on its own, so it may
    // differ from the number of points.
    std::vector<std::array<float, 2>> uvs;
    std::vector<Group> groups;
    std::vector<float> matrix; ///< 12 floats, or none
};

inline std::string Mesh(const std::string& name, const MeshChunks& mesh)
{
    std::string tri;
    // Counts have 16 bits in the file: 65535 is the most that fits, and 65536 points would be
    // written as 0.
    std::string points = U16(static_cast<uint16_t>(mesh.points.size()));
    for (const auto& p : mesh.points)
        points += Point(p[0], p[1], p[2]);
    // The point array is written even when it is empty; the other parts appear only if they have
    // content.
    tri += Chunk(POINT_ARRAY, points);
    if (!mesh.uvs.empty()) {
        std::string uvs = U16(static_cast<uint16_t>(mesh.uvs.size()));
        for (const auto& uv : mesh.uvs)
            uvs += F32(uv[0]) + F32(uv[1]);
        tri += Chunk(TEX_VERTS, uvs);
    }
    if (!mesh.matrix.empty()) {
        std::string matrix;
        for (float value : mesh.matrix)
            matrix += F32(value);
        tri += Chunk(MESH_MATRIX, matrix);
    }
    // Groups and smoothing masks are nested in the face array, so a mesh without faces drops them
    // too, even if they are filled in.
    if (!mesh.faces.empty()) {
        std::string faces = U16(static_cast<uint16_t>(mesh.faces.size()));
        // Four 16-bit words for each face, the last one fixed at 7, which makes 8 bytes. The
        // nested chunks begin right after them, so the count in front must match the faces written
        // or a reader would look for the chunks in the wrong place.
        for (const Face& f : mesh.faces)
            faces += U16(f.a) + U16(f.b) + U16(f.c) + U16(7);
        for (const Group& group : mesh.groups) {
            std::string body = Str(group.material) + U16(static_cast<uint16_t>(group.faces.size()));
            for (uint16_t face : group.faces)
                body += U16(face);
            faces += Chunk(MSH_MAT_GROUP, body);
        }
        // Goes after the material groups, still inside the same chunk body.
        if (!mesh.smoothing.empty()) {
            std::string masks;
            for (uint32_t mask : mesh.smoothing)
                masks += U32(mask);
            faces += Chunk(SMOOTH_GROUP, masks);
        }
        tri += Chunk(FACE_ARRAY, faces);
    }
    return Chunk(NAMED_OBJECT, Str(name) + Chunk(N_TRI_OBJECT, tri));
}

/// A texture map chunk (MAT_TEXMAP, MAT_TEX2MAP) with its file and placement.
inline std::string TextureMap(uint16_t tag, const std::string& file, float uscale = 1, float vscale = 1,
                              float uoffset = 0, float voffset = 0, float angle = 0, int16_t percent = 100)
{
    // With the defaults the map is placed unscaled, unmoved and unturned at full strength, so a
    // test names only what it changes. All placement chunks are written even at their default
    // values.
    return Chunk(tag, Chunk(INT_PERCENTAGE, U16(static_cast<uint16_t>(percent))) + Chunk(MAT_MAPNAME, Str(file)) +
                          Chunk(MAT_MAP_USCALE, F32(uscale)) + Chunk(MAT_MAP_VSCALE, F32(vscale)) +
                          Chunk(MAT_MAP_UOFFSET, F32(uoffset)) + Chunk(MAT_MAP_VOFFSET, F32(voffset)) +
                          Chunk(MAT_MAP_ANG, F32(angle)));
}

/// A material: colours as bytes, shininess and its strength in hundredths, and its maps.
inline std::string Material(const std::string& name, std::array<uint8_t, 3> diffuse = {200, 100, 50},
                            int16_t shininess = 50, int16_t strength = 75, const std::string& maps = "")
{
    // Transparency is fixed at 0. The maps are appended as they are, so the string may hold
    // several TextureMap results or none.
    return Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str(name)) + Chunk(MAT_AMBIENT, Color24(10, 20, 30)) +
                                Chunk(MAT_DIFFUSE, Color24(diffuse[0], diffuse[1], diffuse[2])) +
                                Chunk(MAT_SPECULAR, Color24(255, 255, 255)) + Percent(MAT_SHININESS, shininess) +
                                Percent(MAT_SHIN2PCT, strength) + Percent(MAT_TRANSPARENCY, 0) + maps);
}

// A point light at the given place. Its colour is fixed at three different values, so mixed-up
// channels could be told apart.
inline std::string Omni(const std::string& name, std::array<float, 3> at, float multiplier = 1)
{
    return Chunk(NAMED_OBJECT, Str(name) + Chunk(N_DIRECT_LIGHT, Point(at[0], at[1], at[2]) +
                                                                    Chunk(COLOR_F, Point(1, 0.5f, 0.25f)) +
                                                                    Chunk(DL_MULTIPLIER, F32(multiplier))));
}

inline std::string Spot(const std::string& name, std::array<float, 3> at, const std::string& projector = "")
{
    // The target comes first, fixed at the origin, then the two floats. A projector follows as a
    // nested chunk only if one is named.
    std::string spot = Point(0, 0, 0) + F32(30) + F32(40);
    if (!projector.empty())
        spot += Chunk(DL_SPOT_PROJECTOR, Str(projector));
    return Chunk(NAMED_OBJECT, Str(name) + Chunk(N_DIRECT_LIGHT, Point(at[0], at[1], at[2]) +
                                                                    Chunk(COLOR_F, Point(1, 1, 1)) +
                                                                    Chunk(DL_SPOTLIGHT, spot)));
}

inline std::string Camera(const std::string& name, float lens, float nearRange, float farRange)
{
    // The camera stands at (0, -10, 0) and looks at the origin without roll. Only the lens and the
    // two ranges vary.
    return Chunk(NAMED_OBJECT, Str(name) + Chunk(N_CAMERA, Point(0, -10, 0) + Point(0, 0, 0) + F32(0) + F32(lens) +
                                                               Chunk(CAM_RANGES, F32(nearRange) + F32(farRange))));
}

/// A key without spline values at a frame.
inline std::string Key(uint32_t frame) { return U32(frame) + U16(0); }

// Keys are written in the order given, neither sorted nor checked for repeated frames, so a test
// decides how regular its track is. The count always matches the list.
inline std::string PointKeys(uint16_t tag, const std::vector<std::pair<uint32_t, std::array<float, 3>>>& keys)
{
    std::string body;
    for (const auto& key : keys)
        body += Key(key.first) + Point(key.second[0], key.second[1], key.second[2]);
    return Track(tag, static_cast<uint32_t>(keys.size()), body);
}

/// Rotation keys: frame, angle in radians, axis.
inline std::string RotationKeys(const std::vector<std::pair<uint32_t, std::array<float, 4>>>& keys)
{
    std::string body;
    // Each key is the frame, two zero bytes and four floats, the angle before the axis.
    for (const auto& key : keys)
        body += Key(key.first) + F32(key.second[0]) + F32(key.second[1]) + F32(key.second[2]) + F32(key.second[3]);
    return Track(ROT_TRACK_TAG, static_cast<uint32_t>(keys.size()), body);
}

// For tracks with a single number for each key; the caller's tag says which track it is.
inline std::string FloatKeys(uint16_t tag, const std::vector<std::pair<uint32_t, float>>& keys)
{
    std::string body;
    for (const auto& key : keys)
        body += Key(key.first) + F32(key.second);
    return Track(tag, static_cast<uint32_t>(keys.size()), body);
}

inline std::string NodeHeader(const std::string& name, int16_t parent)
{
    // A parent of -1 is written as 0xFFFF, which stands for no parent. The two words before it
    // stay 0.
    return Chunk(NODE_HDR, Str(name) + U16(0) + U16(0) + U16(static_cast<uint16_t>(parent)));
}

/// A keyframer node of the tag: its id, header, and the chunks given (pivot, tracks ...).
inline std::string KfNode(uint16_t tag, int16_t id, const std::string& name, int16_t parent, const std::string& rest = "")
{
    // The id comes first, because other nodes name their parent by it and not by its position in
    // the file.
    return Chunk(tag, Chunk(NODE_ID, U16(static_cast<uint16_t>(id))) + NodeHeader(name, parent) + rest);
}

// Meant for the last argument of KfNode, joined with + to any other chunks of the node.
inline std::string Pivot(float x, float y, float z) { return Chunk(PIVOT, Point(x, y, z)); }

/// A mesh file: MDATA with a master scale and the objects, and KFDATA with the nodes when
/// there are any.
inline std::string File3ds(const std::string& objects, const std::string& nodes = "", float masterScale = 1)
{
    // The objects string may also hold materials or an ambient light, as everything in it simply
    // goes into MDATA after the master scale.
    std::string file = Chunk(M3D_VERSION, U32(3)) +
                       Chunk(MDATA, Chunk(MESH_VERSION, U32(3)) + Chunk(MASTER_SCALE, F32(masterScale)) + objects);
    // Without nodes the keyframer section is missing altogether, not just empty. The reader then
    // makes one node for each object.
    if (!nodes.empty())
        file += Chunk(KFDATA, Chunk(KFHDR, U16(5) + Str("") + U32(100)) + nodes);
    return Chunk(M3DMAGIC, file);
}

inline std::vector<std::array<float, 3>> CubePoints()
{
    // The bottom ring at z = 0 comes first, then the top ring in the same order, so vertex i + 4
    // lies straight above vertex i.
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

/// The twelve outward triangles of the unit cube, two per side.
inline std::vector<Face> CubeFaces()
{
    // Corners run counter-clockwise seen from outside. For {0, 2, 1} the edges from vertex 0 are
    // (1, 1, 0) and (1, 0, 0), and their cross product (0, 0, -1) points down, out of the bottom.
    return {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
}

// Reading.

/// What a read answered.
struct ReadOutcome
{
    // Stays false when the file cannot even be opened, as no read is tried then.
    bool mOk = false;
    int mError = -1;
    std::string mErrorText;
    std::string mMessage;
};

// Holds what one test needs: a scratch folder, the settings and a scene, all made anew for each
// test. Options and read results add up within a test and do not reach the next one.
class Reader3dsTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // Stops here if the base failed, because the settings and the scene are created from its
        // manager.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mSettings, nullptr);
        ASSERT_NE(mScene, nullptr);
        // The registry's defaults, apart from the two that change every node and curve.
        SetOption("ReferenceNode", false);
        SetOption("Filter", false);
    }

    // Takes effect at the next read and lasts until the end of the test unless it is set again.
    // The name is only the last part of the property's path.
    void SetOption(const std::string& name, bool value)
    {
        mSettings->SetBoolProp(("Import|AdvOptGrp|FileFormat|Dremor_3ds|" + name).c_str(), value);
    }

    std::string Path(const std::string& name) const { return mFolder / name; }

    /// The bytes written as a file in the scratch folder and read into the scene (or another).
    ReadOutcome Read(const std::string& bytes, KZelScene* scene = nullptr, const std::string& name = "in.3ds")
    {
        // The default name is the same for every read, so a later read in a test replaces the
        // earlier file.
        zeltest::WriteBytes(Path(name), bytes);
        return ReadPath(Path(name), scene ? scene : mScene);
    }

    // The path is taken by value because FileOpen is given a pointer to its characters, which must
    // be writable.
    ReadOutcome ReadPath(std::string path, KZelScene* scene)
    {
        // A new reader for each call, so no error or message from an earlier read can show up in
        // this outcome.
        KZelReader3DS reader(*mManager, 3);
        reader.SetIOSettings(mSettings);
        ReadOutcome outcome;
        // Read is skipped after a failed open. The error taken below is then the one from opening.
        if (reader.FileOpen(&path[0]))
            outcome.mOk = reader.Read(scene);
        outcome.mError = reader.GetLastErrorID();
        outcome.mErrorText = reader.GetLastErrorString();
        KString message;
        reader.GetMessage(message);
        outcome.mMessage = message.Buffer();
        return outcome;
    }

    // Answers null when no node has the name; tests rely on this to show that an object was left
    // out.
    KZelNode* Node(const char* name) const { return mScene->FindNodeByName(name); }

    // The first layer of the first stack, or null without a stack, as after a read with Animation
    // off. The static cast holds because the query asks for that class only.
    KZelAnimLayer* BaseLayer() const
    {
        KZelObject* stack = mScene->GetSrcObject(KZelAnimStack::ClassId, 0);
        KZelObject* layer = stack ? stack->GetSrcObject(KZelAnimLayer::ClassId, 0) : nullptr;
        return static_cast<KZelAnimLayer*>(layer);
    }

    /// The keys of a channel's curve on the base layer: time in frames of 30 per second, value.
    std::vector<std::pair<double, double>> Keys(KZelTypedProperty<zelVectorTemplate3<double>>& property,
                                                const char* channel) const
    {
        std::vector<std::pair<double, double>> keys;
        KZelAnimLayer* layer = BaseLayer();
        KZelAnimCurve* curve = layer ? property.GetCurve<KZelAnimCurve>(layer, channel, false) : nullptr;
        // Without a layer or a curve the loop does not run and the list stays empty. Times turn
        // from seconds into frames, so a key at 0.5 seconds is reported at 15.
        for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
            keys.emplace_back(curve->KeyGetTime(k).GetSecondDouble() * 30.0, curve->KeyGetValue(k));
        return keys;
    }

    zeltest::ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    KZelScene* mScene = nullptr;
};

} // namespace ftk3dstest

#endif
