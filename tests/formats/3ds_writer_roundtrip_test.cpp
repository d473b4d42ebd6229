// Scenes written by the 3DS writer and read back by the 3DS reader, and the exact bytes of the
// smallest scene.

#include "3ds_writer_support.h"

#include "animation/kfcurve.h"
#include "geometry/kzelfiletexture.h"
#include "io/kzelexporter.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzeltakeinfo.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Writer3dsRoundTripTest = Writer3dsTest;

/// The chunk tree of a file as lines of "id length" indented by depth; for messages.
std::string ChunkTree(const std::string& bytes, size_t begin = 0, size_t end = std::string::npos, int depth = 0)
{
    // The default npos becomes the file's size, and a caller's end can't reach past the bytes.
    end = std::min(end, bytes.size());
    std::string text;
    size_t at = begin;
    // A chunk starts with a two-byte id and a four-byte length, low byte first; fewer than six
    // bytes left can't hold a header.
    while (at + 6 <= end) {
        // The cast to unsigned char comes first, since a plain char may be signed: byte 0xFF would
        // widen to 0xFFFFFFFF and swamp the other bytes in the OR.
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
        const uint32_t id = byte(at) | byte(at + 1) << 8;
        const uint32_t length = byte(at + 2) | byte(at + 3) << 8 | byte(at + 4) << 16 | byte(at + 5) << 24;
        // "%*s" pads an empty string to 2 * depth characters, which makes the indent.
        char line[64];
        std::snprintf(line, sizeof(line), "%*s%04X %u\n", 2 * depth, "", id, length);
        text += line;
        // The line is added before this check, so a broken chunk still shows up in the message. A
        // length below 6 would not carry the loop past the header (0 would repeat forever), and
        // one beyond the end would read outside the parent.
        if (length < 6 || at + length > end)
            break;
        // Containers whose children start right after the header.
        const bool container = id == M3DMAGIC || id == MDATA || id == KFDATA || id == N_TRI_OBJECT ||
                               id == OBJECT_NODE_TAG || id == AMBIENT_LIGHT;
        // Other chunks get a single line. A NAMED_OBJECT, for example, starts with its name, so
        // its children don't begin at offset 6 and can't be walked this way.
        if (container)
            text += ChunkTree(bytes, at + 6, at + length, depth + 1);
        // The length counts the header and the children, so this lands on the next sibling.
        at += length;
    }
    return text;
}

// Value of one channel at a frame counted at 30 a second. Without a curve, or with a null layer,
// it falls back to the property's own value, so a channel left unkeyed in one scene can be
// compared with a keyed one in the other.
float Channel(KZelTypedProperty<zelVectorTemplate3<double>>& property, KZelAnimLayer* layer, const char* channel,
              int frame)
{
    KTime time;
    time.SetTime(0, 0, 0, frame, 0, KTime::eTimeMode30);
    // The last argument asks for an existing curve only; a comparison must not add curves to the
    // scene it looks at.
    KZelAnimCurve* curve = layer ? property.GetCurve<KZelAnimCurve>(layer, channel, false) : nullptr;
    // Turns "X", "Y", "Z" into 0, 1, 2; other channel names would index outside the vector.
    const int index = channel[0] - 'X';
    return curve ? curve->Evaluate(time) : static_cast<float>(property.Get()[index]);
}

} // namespace

// Builds the expected file from the innermost chunks outwards, because a chunk's length covers all
// its children, and then compares every byte.
TEST_F(Writer3dsRoundTripTest, OneTriangleWritesTheChunksOfItsScene)
{
    AddTriangle("Tri");
    ASSERT_TRUE(Write().mOk);
    const std::string written = zeltest::ReadBytes(Path("out.3ds"));

    // Twelve floats: three axes of a unit matrix, then an origin at zero.
    std::string identity;
    for (float value : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        identity += F32(value);
    const float grey = 0.0f;
    // Points are in file axes, which are x, -z, y of the scene, so Point(0, 0, 1) is one unit
    // along the scene's Y. OBJ_FAST is a sibling of N_TRI_OBJECT, not its child, and the order of
    // the chunks counts as much as their content.
    const std::string mesh =
        Chunk(NAMED_OBJECT,
              Str("Tri") +
                  Chunk(N_TRI_OBJECT,
                        Chunk(POINT_ARRAY, U16(3) + Point(0, 0, 0) + Point(1, 0, 0) + Point(0, 0, 1)) +
                            Chunk(TEX_VERTS, U16(3) + F32(0) + F32(0) + F32(0) + F32(0) + F32(0) + F32(0)) +
                            Chunk(POINT_FLAG_ARRAY, U16(3) + U16(0) + U16(0) + U16(0)) + Chunk(MESH_MATRIX, identity) +
                            Chunk(MESH_COLOR, U8(0)) +
                            Chunk(FACE_ARRAY, U16(1) + U16(0) + U16(1) + U16(2) + U16(7) + Chunk(SMOOTH_GROUP, U32(1)))) +
                  Chunk(OBJ_FAST, ""));
    // The mesh comes after the settings chunks; moving one of them in the writer changes the bytes
    // and fails the test, even where a reader would accept either order.
    const std::string mdata =
        Chunk(MDATA, Chunk(MESH_VERSION, U32(3)) + Chunk(MASTER_SCALE, F32(1)) + Chunk(LO_SHADOW_BIAS, F32(1)) +
                         Chunk(SHADOW_MAP_SIZE, U16(500)) + Chunk(SHADOW_FILTER, F32(3)) + Chunk(RAY_BIAS, F32(3)) +
                         Chunk(O_CONSTS, Point(0, 0, 0)) +
                         Chunk(AMBIENT_LIGHT, Chunk(COLOR_F, Point(grey, grey, grey)) +
                                                  Chunk(LIN_COLOR_F, Point(grey, grey, grey))) +
                         mesh);
    // One key per track at frame 0, spline flags 7 and their three zeros.
    const std::string key = U32(0) + U16(7) + F32(0) + F32(0) + F32(0);
    // Parent 0xFFFF means the node has none. The rotation key holds an angle of 0 and then the
    // axis (-1, 0, 0); with no angle the axis turns nothing, but its bytes still have to match.
    const std::string node = Chunk(
        OBJECT_NODE_TAG, Chunk(NODE_ID, U16(0)) +
                             Chunk(NODE_HDR, Str("Tri") + U16(0) + U16(0) + U16(0xFFFF)) + Chunk(PIVOT, Point(0, 0, 0)) +
                             Track(POS_TRACK_TAG, 1, key + Point(0, 0, 0)) +
                             Track(ROT_TRACK_TAG, 1, key + F32(0) + F32(-1) + F32(0) + F32(0)) +
                             Track(SCL_TRACK_TAG, 1, key + Point(1, 1, 1)));
    // AddTake is not called here, yet the header still carries a length; the expected number is
    // frame 100 passed through KTime.
    KTime hundred;
    hundred.SetTime(0, 0, 0, 100, 0, KTime::eTimeModeDefault);
    const std::string kfdata =
        Chunk(KFDATA, Chunk(KFHDR, U16(5) + Str("") + U32(static_cast<uint32_t>(hundred.GetFrame(true)))) +
                          Chunk(KFCURTIME, U32(0)) + node);
    const std::string expected = Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3)) + mdata + kfdata);
    // Both strings contain zero bytes, so they are compared as std::string by size and content.
    // The two trees in the message show which chunk has the wrong length or place.
    EXPECT_EQ(written, expected) << "written:\n" << ChunkTree(written) << "expected:\n" << ChunkTree(expected);
}

// Builds one scene with a mesh, a material, a light, a camera and curves, sends it through a file
// once and then compares part by part. The source objects stay alive because most expected values
// are read from them.
TEST_F(Writer3dsRoundTripTest, AWrittenSceneReadsBackAsItWas)
{
    const std::string textureFile = Path("maps.bmp");
    // Only the file's name is compared later, so two bytes of content are enough.
    zeltest::WriteBytes(textureFile, "BM");
    // The layer has to exist before the Animate calls, which put their keys on it.
    KZelAnimLayer* layer = AddTake();

    // A textured mesh with a material, moving and turning.
    KZelNode* box = AddMesh("Box",
                            {KZelVector4(0, 0, 0), KZelVector4(2, 0, 0), KZelVector4(2, 1, 0), KZelVector4(0, 1, 0.5),
                             KZelVector4(1, 3, -1)},
                            {{0, 1, 2, 3}, {1, 4, 2}});
    KZelMesh* mesh = box->GetMesh();
    // Starts with an empty UV list, so the five additions below become entries 0 to 4, one for
    // each control point.
    mesh->InitTextureUV(0);
    mesh->InitTextureUVIndices(KZelLayerElement::eByVertice);
    // Steps of 1/4 and 1/8 are exact in a float, which allows the exact comparison below. Point 4
    // gets (1.0, 0.5).
    for (int i = 0; i < 5; ++i)
        mesh->AddTextureUV(KZelVector2(0.25 * i, 1.0 - 0.125 * i));
    KZelFileTexture* texture = KZelFileTexture::Create(mScene, "maps");
    texture->SetFileName(textureFile.c_str());
    // One texture for the whole mesh, set at index 0 of its diffuse channel.
    mesh->InitTextureIndices(KZelLayerElement::eAllSame, KZelLayerElement::eDiffuseTextures);
    mesh->AT(texture, 0, KZelLayerElement::eDiffuseTextures);
    KZelSurfacePhong* red = KZelSurfacePhong::Create(mScene, "Red");
    // Whole 255ths, so the colours come back unchanged even if they are stored as one byte per
    // channel.
    red->GetDiffuseColor().Set(zelVectorTemplate3<double>(204.0 / 255.0, 51.0 / 255.0, 0.0));
    red->GetAmbientColor().Set(zelVectorTemplate3<double>(0.0, 0.0, 102.0 / 255.0));
    red->GetShininess().Set(1024.0);
    box->AddMaterial(red);
    mesh->InitMaterialIndices(KZelLayerElement::eAllSame);
    ASSERT_NO_FATAL_FAILURE(Animate(box->LclTranslation, layer, "X", {{0, 1.0f}, {20, 5.0f}}));
    ASSERT_NO_FATAL_FAILURE(Animate(box->LclTranslation, layer, "Y", {{0, 2.0f}, {20, -2.0f}}));
    ASSERT_NO_FATAL_FAILURE(Animate(box->LclRotation, layer, "Y", {{0, 10.0f}, {20, 70.0f}}));
    // Scaling gets no keys, so Channel falls back to the property's value on the source side.
    box->LclScaling.Set(zelVectorTemplate3<double>(1.0, 2.0, 1.5));

    // A spot light aiming at a mesh, and a camera without target.
    KZelLight* light = KZelLight::Create(mScene, "");
    light->LightType.Set(KZelLight::eSpotLight);
    light->ConeAngle.Set(35.0);
    light->Color.Set(zelVectorTemplate3<double>(1.0, 0.5, 0.25));
    KZelNode* spot = AddNode("Spot", light);
    spot->LclTranslation.Set(zelVectorTemplate3<double>(0, 10, 0));
    // The target is itself a mesh, so its place is expected twice after reading: as the mesh "Aim"
    // and as the light's own "Spot.Target".
    KZelNode* aim = AddTriangle("Aim");
    aim->LclTranslation.Set(zelVectorTemplate3<double>(3, 0, 4));
    spot->SetTarget(aim);
    KZelCamera* camera = KZelCamera::Create(mScene, "");
    // Makes the field of view set next the horizontal angle.
    camera->SetApertureMode(KZelCamera::eHORIZONTAL);
    camera->FieldOfView.Set(50.0);
    KZelNode* cam = AddNode("Cam", camera);
    // 30 units in 10 frames, or 3 per frame, which the check on the camera's curve relies on.
    ASSERT_NO_FATAL_FAILURE(Animate(cam->LclTranslation, layer, "Z", {{0, 0.0f}, {10, 30.0f}}));

    // Rescaling is switched on for the write here and for the read below; both directions need the
    // same setting for sizes to come back as they were.
    SetExportOption("Rescaling", true);
    const WriteOutcome written = Write();
    ASSERT_TRUE(written.mOk) << written.mErrorText;
    SetOption("Rescaling", true);
    KZelScene* back = KZelScene::Create(mManager, "back");
    const ReadOutcome read = ReadPath(Path("out.3ds"), back);
    ASSERT_TRUE(read.mOk) << read.mErrorText;

    // Names, points and faces.
    KZelNode* box2 = back->FindNodeByName("Box");
    ASSERT_NE(box2, nullptr);
    KZelMesh* mesh2 = box2->GetMesh();
    ASSERT_NE(mesh2, nullptr);
    ASSERT_EQ(mesh2->GetControlPointsCount(), 5);
    // Matches points by index, so the writer and the reader must also keep their order.
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mesh2->GetControlPointAt(i)[c], mesh->GetControlPointAt(i)[c], 1e-5) << i << " " << c;
    ASSERT_EQ(mesh2->GetPolygonCount(), 3) << "the quad as two triangles";
    // The quad takes faces 0 and 1, so the triangle is face 2. Its corners 1, 4, 2 must keep their
    // order too, as reversing it would flip the face.
    EXPECT_EQ(mesh2->GetPolygonVertex(2, 0), 1);
    EXPECT_EQ(mesh2->GetPolygonVertex(2, 1), 4);
    EXPECT_EQ(mesh2->GetPolygonVertex(2, 2), 2);
    // "Cam.Target" is expected although the camera was given no target, since a 3DS camera is
    // stored with a point it looks at.
    for (const char* name : {"Spot", "Spot.Target", "Cam", "Cam.Target", "Aim"})
        EXPECT_NE(back->FindNodeByName(name), nullptr) << name;

    // The material, under the name of its texture combination, and its texture.
    ASSERT_EQ(box2->GetMaterialCount(), 1);
    // Yields null when the material is not a Phong one, and the next line then stops the test
    // before shininess is used.
    KZelSurfacePhong* red2 = dynamic_cast<KZelSurfacePhong*>(box2->GetMaterial(0));
    ASSERT_NE(red2, nullptr);
    EXPECT_STREQ(red2->GetName(), "1.Mat0Tex0");
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(red2->GetDiffuseColor().Get()[c], red->GetDiffuseColor().Get()[c], 1e-6);
        EXPECT_NEAR(red2->GetAmbientColor().Get()[c], red->GetAmbientColor().Get()[c], 1e-6);
    }
    EXPECT_DOUBLE_EQ(red2->GetShininess().Get(), 1024.0);
    // The source scene ties the texture to the mesh's layer; after reading it hangs on the
    // material's diffuse property, so it is looked up there.
    const KZelProperty diffuse = red2->FindProperty(KZelSurfaceMaterial::sDiffuse);
    ASSERT_EQ(diffuse.GetSrcObjectCount(KZelFileTexture::ClassId), 1);
    auto* texture2 = static_cast<KZelFileTexture*>(diffuse.GetSrcObject(KZelFileTexture::ClassId, 0));
    EXPECT_STREQ(texture2->GetFileName(), textureFile.c_str());
    KZelLayerElementUV* uvs = mesh2->GetLayer(0)->GetUVs(KZelLayerElement::eDiffuseTextures);
    ASSERT_NE(uvs, nullptr);
    // Corner 1 of face 2 is point 4, whose UV was set to (1.0, 0.5).
    EXPECT_EQ(uvs->GetDirectArray().GetAt(mesh2->GetTextureUVIndex(2, 1)), KZelVector2(1.0, 0.5));

    // Keys at every sampled frame.
    KZelObject* stack = back->GetSrcObject(KZelAnimStack::ClassId, 0);
    // The curves read back belong to the first layer of the first stack, and Channel needs that
    // layer to find them.
    ASSERT_NE(stack, nullptr);
    auto* layer2 = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    // The source has keys only at frames 0 and 20. Checking the frames between them shows that the
    // written keys follow the curve and not just its ends.
    for (int frame = 0; frame <= 20; ++frame) {
        SCOPED_TRACE(frame);
        for (const char* channel : {"X", "Y", "Z"}) {
            EXPECT_NEAR(Channel(box2->LclTranslation, layer2, channel, frame), Channel(box->LclTranslation, layer, channel, frame),
                        1e-4);
            // Rotation gets the widest limit, as it passes through angle and axis keys in the file
            // while the other two are stored directly.
            EXPECT_NEAR(Channel(box2->LclRotation, layer2, channel, frame), Channel(box->LclRotation, layer, channel, frame),
                        1e-3);
            EXPECT_NEAR(Channel(box2->LclScaling, layer2, channel, frame), Channel(box->LclScaling, layer, channel, frame),
                        1e-5);
        }
    }
    KZelAnimCurve* x = box2->LclTranslation.GetCurve<KZelAnimCurve>(layer2, "X", false);
    ASSERT_NE(x, nullptr);
    // Frames 0 to 20 inclusive make 21 keys, where the source curve had two.
    EXPECT_EQ(x->KeyGetCount(), 21);
    KZelNode* cam2 = back->FindNodeByName("Cam");
    // At frame 5, for example, the camera stands at 15.
    for (int frame = 0; frame <= 10; ++frame)
        EXPECT_NEAR(Channel(cam2->LclTranslation, layer2, "Z", frame), 3.0f * frame, 1e-4) << frame;

    // The lights and the camera.
    KZelNode* spot2 = back->FindNodeByName("Spot");
    ASSERT_NE(spot2->GetLight(), nullptr);
    EXPECT_EQ(spot2->GetLight()->LightType.Get(), KZelLight::eSpotLight);
    EXPECT_NEAR(spot2->GetLight()->ConeAngle.Get(), 35.0, 1e-5);
    // 1, 0.5 and 0.25 are exact in a float, so no tolerance is needed; a byte per channel could
    // not hold 0.5 exactly.
    EXPECT_EQ(spot2->GetLight()->Color.Get(), zelVectorTemplate3<double>(1.0, 0.5, 0.25));
    // Aim was added without a parent, so its local translation is also its place in the scene.
    const zelVectorTemplate3<double> target = back->FindNodeByName("Spot.Target")->LclTranslation.Get();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(target[c], aim->LclTranslation.Get()[c], 1e-4);
    ASSERT_NE(cam2->GetCamera(), nullptr);
    EXPECT_NEAR(cam2->GetCamera()->FieldOfView.Get(), 50.0, 1e-4);
}

// Reads the same file under two frame rates, writes it again and checks the result first with
// lib3ds, then with our reader. Time in the file must not depend on the scene's rate.
TEST_F(Writer3dsRoundTripTest, AFileReadAndWrittenAt24And60FramesASecondKeepsKeysShininessAndMaps)
{
    zeltest::WriteBytes(Path("base.bmp"), "BM");
    zeltest::WriteBytes(Path("detail.bmp"), "BM");
    MeshChunks cube;
    cube.points = CubePoints();
    cube.faces = CubeFaces();
    for (const auto& point : cube.points)
        cube.uvs.push_back({point[0], point[1]});
    // Indices 0 to 11 assign all twelve triangles, two for each side of the cube.
    cube.groups = {{"Shiny", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    // The closing 40 is the second map's strength in percent and comes back from lib3ds as 0.4;
    // the first map keeps its full strength.
    const std::string maps = TextureMap(MAT_TEXMAP, "base.bmp") + TextureMap(MAT_TEX2MAP, "detail.bmp", 1, 1, 0, 0, 0, 40);
    // Keys at frames 0, 30 and 60: seconds 0, 1 and 2, as 3DS counts 30 frames a second.
    const std::string file = File3ds(Material("Shiny", {200, 100, 50}, 25, 75, maps) + Mesh("Cube", cube),
                                     KfNode(OBJECT_NODE_TAG, 0, "Cube", -1,
                                            Pivot(0, 0, 0) + PointKeys(POS_TRACK_TAG, {{0, {0, 0, 0}},
                                                                                       {30, {3, 0, 0}},
                                                                                       {60, {6, 0, 3}}})));
    // Keeps positions in the file's own numbers, so the keys 0, 3 and 6 can be compared directly.
    SetOption("Rescaling", false);
    // The global mode is shared by the whole process, so it is kept here and put back after the
    // loop for the tests that follow.
    const KTime::ETimeMode callerMode = KTime::GetGlobalTimeMode();
    for (KTime::ETimeMode mode : {KTime::eTimeMode24, KTime::eTimeMode60}) {
        SCOPED_TRACE(KTime::GetFrameRate(mode));
        // Both the global mode and the scene's own mode are set before the read, so the file is
        // read and written under the same rate.
        KTime::SetGlobalTimeMode(mode);
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        scene->GetGlobalSettings().SetTimeMode(mode);
        ASSERT_TRUE(Read(file, scene).mOk);
        const WriteOutcome written = Write(scene);
        ASSERT_TRUE(written.mOk) << written.mErrorText;

        // As another reader sees the file.
        Lib3dsFile* peer = lib3ds_file_load(Path("out.3ds").c_str());
        ASSERT_NE(peer, nullptr);
        // The animation lasts two seconds. Counted in the scene's own frames it would be 48 at 24
        // a second and 120 at 60; the file needs 60 in both cases.
        EXPECT_EQ(peer->frames, 60) << "the header counts frames as the keys do";
        Lib3dsNode* node = lib3ds_file_node_by_name(peer, "Cube", LIB3DS_OBJECT_NODE);
        ASSERT_NE(node, nullptr);
        // Stays -1 if the track has no keys, so an empty track fails the check below. Otherwise
        // the walk ends on the last key in the list.
        int lastFrame = -1;
        for (Lib3dsLin3Key* key = node->data.object.pos_track.keyL; key; key = key->next)
            lastFrame = key->tcb.frame;
        EXPECT_EQ(lastFrame, 60);
        ASSERT_NE(peer->materials, nullptr);
        // The limit is a little over half a percent, which leaves room for rounding to a whole
        // percent.
        EXPECT_NEAR(peer->materials->shininess, 0.25, 0.006);
        EXPECT_STREQ(peer->materials->texture1_map.name, "base.bmp");
        EXPECT_STREQ(peer->materials->texture2_map.name, "detail.bmp");
        EXPECT_NEAR(peer->materials->texture1_map.percent, 1.0, 0.006);
        EXPECT_NEAR(peer->materials->texture2_map.percent, 0.4, 0.006);
        // Nodes, keys and materials all belong to this file, so it is freed only after the last
        // check that reads them.
        lib3ds_file_free(peer);

        // As we read it again.
        KZelScene* back = KZelScene::Create(mManager, "back");
        ASSERT_TRUE(ReadPath(Path("out.3ds"), back).mOk);
        KZelNode* cube2 = back->FindNodeByName("Cube");
        ASSERT_NE(cube2, nullptr);
        auto* shiny = dynamic_cast<KZelSurfacePhong*>(cube2->GetMaterial(0));
        ASSERT_NE(shiny, nullptr);
        // A strength of 0.25 in the file corresponds to 32 in the scene; the wide limit leaves
        // room for the rounded percentage.
        EXPECT_NEAR(shiny->GetShininess().Get(), 32.0, 1.0);
        KZelObject* stack = back->GetSrcObject(KZelAnimStack::ClassId, 0);
        ASSERT_NE(stack, nullptr);
        auto* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
        KZelAnimCurve* x = cube2->LclTranslation.GetCurve<KZelAnimCurve>(layer, "X", false);
        ASSERT_NE(x, nullptr);
        // Frame 60 taken at the scene's rate would give 2.5 seconds at 24 frames and 1 second at
        // 60, so this catches a reader that uses the wrong rate.
        EXPECT_DOUBLE_EQ(x->KeyGetTime(x->KeyGetCount() - 1).GetSecondDouble(), 2.0);
        // The keys hold 0, 3 and 6 at seconds 0, 1 and 2, so X is three times the second.
        for (int second = 0; second <= 2; ++second) {
            KTime time;
            time.SetSecondDouble(second);
            EXPECT_NEAR(x->Evaluate(time), 3.0 * second, 1e-4) << second;
        }
    }
    KTime::SetGlobalTimeMode(callerMode);
}

// The exporter picks the writer by the file's extension: ".3ds" gives a 3DS file under that
// name. The grid is large enough that its records span many blocks of the file.
TEST_F(Writer3dsRoundTripTest, TheExporterWritesA3dsFileThatOtherReadersRead)
{
    // 100 quads a side need 101 points a side: 10201 points and 20000 triangles. Both counts must
    // stay below 65536, since 3DS files store them and the point indices in 16 bits.
    constexpr int kSide = 100;
    constexpr int kWidth = kSide + 1;
    std::vector<KZelVector4> points;
    // Point (r, c) lands at index r * kWidth + c. The heights repeat from 0 to 1.5 in quarters,
    // which are exact in a float, as are the half steps of the other axes.
    for (int r = 0; r < kWidth; ++r)
        for (int c = 0; c < kWidth; ++c)
            points.emplace_back(c * 0.5, (r * c % 7) * 0.25, r * 0.5);
    // The corners go around each quad: the first is 0, 1, 102, 101.
    std::vector<std::vector<int>> quads;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            quads.push_back({r * kWidth + c, r * kWidth + c + 1, (r + 1) * kWidth + c + 1, (r + 1) * kWidth + c});
    AddMesh("Grid", points, quads);

    const std::string path = Path("grid.3ds");
    KZelExporter* exporter = KZelExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), -1, mSettings));
    // The result is kept so that the exporter is destroyed before a failed ASSERT can leave the
    // test.
    const bool exported = exporter->Export(mScene);
    exporter->Destroy();
    ASSERT_TRUE(exported);
    // Guards against a second file, or the only one, written with another extension appended to
    // the given name.
    EXPECT_FALSE(std::filesystem::exists(path + ".zel"));

    // As another reader sees the file: the points in 3DS axes, each quad as two faces.
    Lib3dsFile* peer = lib3ds_file_load(path.c_str());
    ASSERT_NE(peer, nullptr);
    Lib3dsMesh* grid = lib3ds_file_mesh_by_name(peer, "Grid");
    ASSERT_NE(grid, nullptr);
    // Checked before the loop, which uses the scene's count to index lib3ds's array.
    ASSERT_EQ(grid->points, points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // The scene's Y is up and the file's Z is up. Row 1, column 2 is (1.0, 0.5, 0.5) in the
        // scene and (1.0, -0.5, 0.5) in the file. Exact equality holds because these numbers fit a
        // float, and -0 equals 0.
        const float expected[3] = {float(points[i][0]), float(-points[i][2]), float(points[i][1])};
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(grid->pointL[i].pos[axis], expected[axis]) << i << " " << axis;
    }
    ASSERT_EQ(grid->faces, 2 * quads.size());
    // Faces 2q and 2q + 1 come from quad q, hence f / 2. Either diagonal is accepted: a face only
    // has to use three different corners of its own quad, which the set counts.
    for (size_t f = 0; f < grid->faces; ++f) {
        const std::vector<int>& quad = quads[f / 2];
        std::set<int> corners;
        for (Lib3dsWord point : grid->faceL[f].points) {
            EXPECT_NE(std::find(quad.begin(), quad.end(), point), quad.end()) << f;
            corners.insert(point);
        }
        EXPECT_EQ(corners.size(), 3u) << f;
    }
    lib3ds_file_free(peer);

    // As we read it again, in the units it was written in.
    SetOption("Rescaling", false);
    KZelScene* back = KZelScene::Create(mManager, "back");
    ASSERT_TRUE(ReadPath(path, back).mOk);
    KZelNode* node = back->FindNodeByName("Grid");
    ASSERT_NE(node, nullptr);
    KZelMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), int(points.size()));
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_NEAR(mesh->GetControlPointAt(i)[axis], points[size_t(i)][axis], 1e-6) << i << " " << axis;
    // The triangles are not joined again, so 10000 quads come back as 20000 faces.
    EXPECT_EQ(mesh->GetPolygonCount(), int(2 * quads.size()));
}
