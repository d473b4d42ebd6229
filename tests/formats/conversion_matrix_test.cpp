// Every format the importer reads, through every writer of the registry and back: a small
// fixture of each (a skeleton with its motion, markers, or a mesh with normals, UVs and two
// materials, as the format holds them) is imported, exported and imported again, all with
// default settings, and what both formats hold must come back. A writer that holds nothing of
// a fixture refuses the write or writes a file that reads back empty.

#include "3ds_reader_support.h"
#include "motion_support.h"

#include "../support/mesharea.h"
#include "../support/registrywriters.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "core/kzelmemoryallocator.h"
#include "formats/native/kzelwriterzel.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacelambert.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zeltest {
namespace {

using namespace zelsdk_2012_0;
typedef KZelLayerElement E;

// ---------------------------------------------------------------------------------------
// What each format holds

enum Holds : unsigned
{
    kJoints = 1,    ///< a named hierarchy of joints
    kMarkers = 2,   ///< points in space, each a node of its own
    kMotion = 4,    ///< keys on the joints or markers
    kMesh = 8,      ///< polygons on named nodes
    kNormals = 16,  ///< a normal per polygon corner
    kUVs = 32,      ///< a UV per polygon corner
    kMaterials = 64 ///< materials assigned per polygon
};

/// How a format names the joints or markers it reads back.
enum class Naming
{
    kKept,      ///< as written
    kAcclaim,   ///< as written, the skeleton's root always "root"; a joint placed away from the
                ///< root is held by a bone "<joint>Dummy" before its own
    kNumbered   ///< the file holds no names: only the count is kept
};

struct Format
{
    const char* mExtension;
    unsigned mHolds;
    Naming mNaming;
    bool mEndsPlaced = true;  ///< a chain's end joint comes back where it stood
    double mPrecision = 0.0;  ///< how far apart, in centimetres, two places it keeps may be
    unsigned mReadOnly = 0;   ///< what its reader gives but its writer keeps only in cases the fixtures lack
};

const unsigned kScene = kJoints | kMotion | kMarkers | kMesh | kNormals | kUVs | kMaterials;
const unsigned kSkeletonMotion = kJoints | kMotion;
const unsigned kMarkerMotion = kMarkers | kMotion;

const Format kFormats[] = {
    {"zel", kScene, Naming::kKept},
    {"dae", kJoints | kMotion | kMesh | kNormals | kUVs | kMaterials, Naming::kKept},
    {"obj", kMesh | kNormals | kUVs | kMaterials, Naming::kKept},
    {"dxf", kMesh | kMaterials, Naming::kKept},
    // UVs are written for a textured mesh only.
    {"3ds", kMesh | kUVs | kMaterials, Naming::kKept, true, 0.0, kUVs},
    {"bvh", kSkeletonMotion, Naming::kKept},
    // A segment's length is written as 1, whatever the end joint's distance was.
    {"htr", kSkeletonMotion, Naming::kKept, false},
    {"asf", kJoints, Naming::kAcclaim},
    {"amc", kSkeletonMotion, Naming::kAcclaim},
    {"trc", kMarkerMotion, Naming::kKept},
    // Positions are written as 16-bit integers of 0.1449 mm.
    {"c3d", kMarkerMotion, Naming::kKept, true, 0.0145},
    {"aoa", kMarkerMotion, Naming::kNumbered},
    {"mcd", kMarkerMotion, Naming::kNumbered},
};

const Format& FormatOf(const std::string& extension)
{
    for (const Format& format : kFormats) {
        if (extension == format.mExtension)
            return format;
    }
    ADD_FAILURE() << "no entry for ." << extension;
    return kFormats[0];
}

// ---------------------------------------------------------------------------------------
// The fixtures' content: a skeleton Hips > Spine > Head moving over four frames, every
// channel at every frame, and ending in a still joint Head_End; a mesh "Box" (a cube of six
// quads, 2 units across, away from the origin) with flat normals and UVs per polygon corner
// and two materials, three sides each; and a mesh "Roof" of one quad whose normals and UVs
// are per point.

const char* const kJointNames[] = {"Hips", "Spine", "Head", "Head_End"};
const int kFrames = 4;

std::string FixturePath(const std::string& name)
{
    return (std::filesystem::path(ZEL_SOURCE_DIR) / ".." / "tests" / "formats" / "matrix" / name).string();
}

void Keys(KZelScene* scene, KZelProperty& property, int channel, const std::vector<float>& values)
{
    scene->CreateAnimStack("Take");
    KZelAnimCurveNode* curveNode = property.GetCurveNode(true, "Take");
    KZelAnimCurve* curve = curveNode->GetCurve(static_cast<unsigned int>(channel));
    if (!curve)
        curve = curveNode->CreateCurve(curveNode->GetName(), static_cast<unsigned int>(channel));
    for (size_t i = 0; i < values.size(); ++i)
        curve->GetKFCurve()->KeyAppendFast(Frame(static_cast<int>(i)), values[i]);
}

/// Values of a channel over the frames, each frame's different from the last.
std::vector<float> Moving(float start, float step)
{
    std::vector<float> values;
    for (int i = 0; i < kFrames; ++i)
        values.push_back(start + step * static_cast<float>(i * (i + 1)) / 2.0f);
    return values;
}

void BuildSkeleton(KZelScene* scene)
{
    KZelNode* parent = scene->GetRootNode();
    const double offsets[4][3] = {{0, 40, 0}, {0, 10, 0}, {0, 15, 2}, {0, 5, 0}};
    for (int j = 0; j < 4; ++j) {
        KZelNode* joint = KZelNode::Create(scene, kJointNames[j]);
        KZelSkeleton* skeleton = KZelSkeleton::Create(scene, kJointNames[j]);
        skeleton->SetSkeletonType(j == 0 ? KZelSkeleton::eSkeletonRoot : KZelSkeleton::eSkeletonLimbNode);
        joint->SetNodeAttribute(skeleton);
        joint->LclTranslation.Set(zelVectorTemplate3<double>(offsets[j][0], offsets[j][1], offsets[j][2]));
        parent->AddChild(joint);
        parent = joint;
        // The end joint only marks where the chain ends.
        for (int c = 0; c < 3 && j < 3; ++c)
            Keys(scene, joint->LclRotation, c, Moving(5.0f * static_cast<float>(j + c), 3.0f + static_cast<float>(c)));
        if (j == 0) {
            Keys(scene, joint->LclTranslation, 0, Moving(0.0f, 2.0f));
            Keys(scene, joint->LclTranslation, 1, Moving(40.0f, 0.5f));
            Keys(scene, joint->LclTranslation, 2, Moving(-3.0f, 1.0f));
        }
    }
    scene->ActiveAnimStackName.Set(KString("Take"));
}

/// The cube's corners, sides (as corner indices) and each side's normal.
const double kCorners[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
const int kSides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
const double kSideNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
const double kSideUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const double kBoxAt[3] = {30, 0, 0};

/// A mesh's normal, UV and material elements, made on its first layer.
struct Elements
{
    KZelLayerElementNormal* mNormals;
    KZelLayerElementUV* mUVs;
    KZelLayerElementMaterial* mMaterials;
};

Elements MakeElements(KZelMesh* mesh, E::EMappingMode corners, E::EMappingMode materials)
{
    mesh->CreateLayer();
    KZelLayer* layer = mesh->GetLayer(0);
    Elements elements{static_cast<KZelLayerElementNormal*>(layer->CreateLayerElementOfType(E::eNormal)),
                      static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(E::eDiffuseTextures, true)),
                      static_cast<KZelLayerElementMaterial*>(layer->CreateLayerElementOfType(E::eMaterial))};
    elements.mNormals->SetMappingMode(corners);
    elements.mNormals->SetReferenceMode(E::eDirect);
    elements.mUVs->SetName("map1");
    elements.mUVs->SetMappingMode(corners);
    elements.mUVs->SetReferenceMode(E::eDirect);
    elements.mMaterials->SetMappingMode(materials);
    elements.mMaterials->SetReferenceMode(E::eIndexToDirect);
    return elements;
}

/// The roof: one quad above the box, its normals and UVs per point, in the box's first
/// material.
const double kRoofCorners[4][3] = {{0, 3, 0}, {2, 3, 0}, {2, 3, 2}, {0, 3, 2}};
const int kRoofQuad[4] = {0, 3, 2, 1};

void BuildRoof(KZelScene* scene, KZelSurfaceMaterial* material)
{
    KZelMesh* mesh = KZelMesh::Create(scene, "Roof");
    mesh->InitControlPoints(4);
    const Elements elements = MakeElements(mesh, E::eByVertice, E::eAllSame);
    elements.mMaterials->GetIndexArray().Add(0);
    for (int i = 0; i < 4; ++i) {
        mesh->SetControlPointAt(KZelVector4(kRoofCorners[i][0], kRoofCorners[i][1], kRoofCorners[i][2]), i);
        elements.mNormals->GetDirectArray().Add(KZelVector4(0, 1, 0, 0));
        elements.mUVs->GetDirectArray().Add(KZelVector2(kSideUVs[i][0], kSideUVs[i][1]));
    }
    mesh->BeginPolygon();
    for (int corner : kRoofQuad)
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    KZelNode* node = KZelNode::Create(scene, "Roof");
    node->SetNodeAttribute(mesh);
    node->LclTranslation.Set(zelVectorTemplate3<double>(kBoxAt[0], kBoxAt[1], kBoxAt[2]));
    node->AddMaterial(material);
    scene->GetRootNode()->AddChild(node);
}

void BuildBox(KZelScene* scene)
{
    KZelMesh* mesh = KZelMesh::Create(scene, "Box");
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh->SetControlPointAt(KZelVector4(kCorners[i][0], kCorners[i][1], kCorners[i][2]), i);
    const Elements elements = MakeElements(mesh, E::eByPolygonVertex, E::eByPolygon);
    for (int side = 0; side < 6; ++side) {
        // The polygon's material goes into the material element as the polygon begins.
        mesh->BeginPolygon(side < 3 ? 0 : 1);
        for (int corner = 0; corner < 4; ++corner) {
            mesh->AddPolygon(kSides[side][corner]);
            elements.mNormals->GetDirectArray().Add(
                KZelVector4(kSideNormals[side][0], kSideNormals[side][1], kSideNormals[side][2], 0));
            elements.mUVs->GetDirectArray().Add(KZelVector2(kSideUVs[corner][0], kSideUVs[corner][1]));
        }
        mesh->EndPolygon();
    }
    KZelNode* node = KZelNode::Create(scene, "Box");
    node->SetNodeAttribute(mesh);
    node->LclTranslation.Set(zelVectorTemplate3<double>(kBoxAt[0], kBoxAt[1], kBoxAt[2]));
    for (const auto& color : {std::make_pair("Red", 0.8), std::make_pair("Blue", 0.2)}) {
        KZelSurfaceLambert* material = KZelSurfaceLambert::Create(scene, color.first);
        material->GetDiffuseColor().Set(zelVectorTemplate3<double>(color.second, 0.3, 1.0 - color.second));
        node->AddMaterial(material);
    }
    scene->GetRootNode()->AddChild(node);
    BuildRoof(scene, node->GetMaterial(0));
}

/// Optical markers named as the joints, moving over the frames.
void BuildMarkers(KZelScene* scene)
{
    for (int m = 0; m < 3; ++m) {
        KZelNode* node = KZelNode::Create(scene, kJointNames[m]);
        KZelMarker* marker = KZelMarker::Create(scene, kJointNames[m]);
        marker->SetType(KZelMarker::eMarkerOptical);
        node->SetNodeAttribute(marker);
        scene->GetRootNode()->AddChild(node);
        for (int c = 0; c < 3; ++c)
            Keys(scene, node->LclTranslation, c,
                 Moving(10.0f * static_cast<float>(m + c), 1.0f + static_cast<float>(c)));
    }
    scene->ActiveAnimStackName.Set(KString("Take"));
}

/// The scene a fixture is made from: the markers, else the skeleton and the meshes.
void BuildFixtureScene(KZelScene* scene, bool markers)
{
    if (markers) {
        BuildMarkers(scene);
        return;
    }
    BuildSkeleton(scene);
    BuildBox(scene);
}

// ---------------------------------------------------------------------------------------
// What a scene holds, measured the same way whatever wrote it

/// A joint or marker: its name, the most keys of its translation and rotation curves, and
/// where it stands in the scene at each time the comparison looks at.
struct Point
{
    std::string mName;
    int mKeys = 0;
    bool mLeaf = false; ///< no joint or marker below it
    std::vector<KZelVector4> mPath;
};

/// A mesh node: its name, triangles (a polygon of n corners counts n - 2, the same before and
/// after a cut), area, the corners' normals and UVs as sets of (position, value) that no
/// cut or reordering changes, and the area under each material, in order.
struct MeshNode
{
    std::string mName;
    int mTriangles = 0;
    double mArea = 0.0;
    std::set<std::vector<long>> mNormals;
    std::set<std::vector<long>> mUVs;
    int mMaterials = 0;
    std::vector<double> mMaterialAreas;
};

struct Content
{
    std::vector<KTime> mTimes; ///< the times of the first animated channel's keys
    std::vector<Point> mJoints;
    std::vector<Point> mMarkers;
    std::vector<MeshNode> mMeshes;
    std::vector<Point> mNodes; ///< every node below the root
};

/// The node's translation and rotation curves.
std::vector<KZelAnimCurve*> Curves(KZelNode* node)
{
    std::vector<KZelAnimCurve*> curves;
    for (KZelProperty* property :
         {static_cast<KZelProperty*>(&node->LclTranslation), static_cast<KZelProperty*>(&node->LclRotation)}) {
        KZelAnimCurveNode* curveNode = property->GetCurveNode(false);
        for (unsigned int c = 0; curveNode && c < 3; ++c) {
            if (KZelAnimCurve* curve = curveNode->GetCurve(c))
                curves.push_back(curve);
        }
    }
    return curves;
}

int MostKeys(KZelNode* node)
{
    int most = 0;
    for (KZelAnimCurve* curve : Curves(node))
        most = std::max(most, curve->KeyGetCount());
    return most;
}

/// The times of the keys of the first curve that has keys, nodes taken parents first.
std::vector<KTime> KeyTimes(const std::vector<KZelNode*>& nodes)
{
    std::vector<KTime> times;
    for (KZelNode* node : nodes) {
        for (KZelAnimCurve* curve : Curves(node)) {
            for (int k = 0; k < curve->KeyGetCount(); ++k)
                times.push_back(curve->KeyGetTime(k));
            if (!times.empty())
                return times;
        }
    }
    return times;
}

/// A value on a grid of 1e-4, so that sets compare values as near as files print them.
long Grid(double value) { return std::lround(value * 1e4); }

/// The material index of a polygon, or -1 without one.
int PolygonMaterial(const KZelMesh& mesh, int polygon)
{
    const KZelLayer* layer = mesh.GetLayer(0);
    const KZelLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
    if (!element || element->GetIndexArray().GetCount() == 0)
        return -1;
    const int at = element->GetMappingMode() == E::eAllSame ? 0 : polygon;
    return at < element->GetIndexArray().GetCount() ? element->GetIndexArray().GetAt(at) : -1;
}

MeshNode Measure(KZelNode* node)
{
    KZelMesh& mesh = *node->GetMesh();
    MeshNode measured;
    measured.mName = node->GetName();
    const KZelXMatrix global = node->EvaluateGlobalTransform();
    KZelXMatrix turn;
    turn.SetQ(global.GetQ());
    const KZelLayer* layer = mesh.GetLayer(0);
    const KZelLayerElementUV* uvElement = layer ? layer->GetUVs() : nullptr;
    const std::string uvSet = uvElement ? uvElement->GetName() : "";
    std::map<int, double> byMaterial;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p) {
        measured.mTriangles += mesh.GetPolygonSize(p) - 2;
        const double area = PolygonArea(mesh, global, p);
        measured.mArea += area;
        byMaterial[PolygonMaterial(mesh, p)] += area;
        for (int k = 0; k < mesh.GetPolygonSize(p); ++k) {
            const KZelVector4 at = global.MultT(mesh.GetControlPointAt(mesh.GetPolygonVertex(p, k)));
            const std::vector<long> where = {Grid(at[0]), Grid(at[1]), Grid(at[2])};
            KZelVector4 normal;
            if (mesh.GetPolygonVertexNormal(p, k, normal)) {
                KZelVector4 turned = turn.MultT(normal);
                turned.Normalize();
                std::vector<long> entry = where;
                entry.insert(entry.end(), {Grid(turned[0]), Grid(turned[1]), Grid(turned[2])});
                measured.mNormals.insert(entry);
            }
            KZelVector2 uv;
            if (uvElement && mesh.GetPolygonVertexUV(p, k, uvSet.c_str(), uv)) {
                std::vector<long> entry = where;
                entry.insert(entry.end(), {Grid(uv[0]), Grid(uv[1])});
                measured.mUVs.insert(entry);
            }
        }
    }
    measured.mMaterials = node->GetMaterialCount();
    for (const auto& entry : byMaterial)
        measured.mMaterialAreas.push_back(entry.second);
    std::sort(measured.mMaterialAreas.begin(), measured.mMaterialAreas.end());
    return measured;
}

bool Leaf(KZelNode* node)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (node->GetChild(i)->GetSkeleton() || node->GetChild(i)->GetMarker())
            return false;
    }
    return true;
}

/// What the scene holds; its joints and markers followed at the times given, else at the times
/// of its own keys.
Content Measure(KZelScene* scene, const std::vector<KTime>* times = nullptr)
{
    std::vector<KZelNode*> nodes{scene->GetRootNode()};
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int c = 0; c < nodes[i]->GetChildCount(); ++c)
            nodes.push_back(nodes[i]->GetChild(c));
    }
    Content content;
    content.mTimes = times ? *times : KeyTimes(nodes);
    for (KZelNode* node : nodes) {
        Point point{node->GetName(), MostKeys(node), Leaf(node), {}};
        for (const KTime& time : content.mTimes)
            point.mPath.push_back(node->EvaluateGlobalTransform(time).GetT());
        if (node != scene->GetRootNode())
            content.mNodes.push_back(point);
        if (node->GetSkeleton())
            content.mJoints.push_back(point);
        if (node->GetMarker())
            content.mMarkers.push_back(point);
        if (node->GetMesh())
            content.mMeshes.push_back(Measure(node));
    }
    return content;
}

/// What the fixtures were made to hold, measured on the scene they were made from, in a
/// format that holds everything and keeps every name.
const Format kDesigned = {"", kScene, Naming::kKept};

// ---------------------------------------------------------------------------------------
// The writers

/// A writer of the registry, each native one in every version it writes. The Acclaim motion
/// writer is given the skeleton file it belongs to: the skeleton writer runs first, with the
/// same settings.
using Writer = RegisteredWriter;

// ---------------------------------------------------------------------------------------
// The sources

/// A fixture: the files the importer reads in turn (an Acclaim motion after its skeleton),
/// and the format whose holds they have.
struct Source
{
    std::string mName;
    std::string mFormat;
    std::vector<std::string> mFiles;
};

class ConversionMatrixTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
    }
    void TearDown() override
    {
        mSettings->Destroy();
        ManagerTest::TearDown();
    }

    std::string Path(const std::string& name) const { return mFolder / name; }

    std::vector<Writer> Writers() const { return RegisteredWriters(*mManager->GetIOPluginRegistry()); }

    int WriterId(const std::string& description) const
    {
        const int id = RegisteredWriterId(*mManager->GetIOPluginRegistry(), description);
        if (id < 0)
            ADD_FAILURE() << "no writer " << description;
        return id;
    }


    /// The scene exported by a writer with default settings; true when the export succeeds.
    bool Export(KZelScene* scene, const std::string& path, int id, const std::string& version,
                KZelIOSettings* settings)
    {
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        bool done = exporter->Initialize(path.c_str(), id, settings);
        if (done && !version.empty())
            done = exporter->SetFileExportVersion(version.c_str(), KZelSceneRenamer::eRenamingMode0);
        done = done && exporter->Export(scene);
        mError = done ? "" : exporter->GetLastErrorString();
        exporter->Destroy();
        return done;
    }

    /// The files read in turn into a new scene through the importer with default settings;
    /// null, with the error kept, when a read fails.
    KZelScene* Import(const std::vector<std::string>& files, KZelIOSettings* settings)
    {
        KZelScene* scene = KZelScene::Create(mManager, "imported");
        for (const std::string& file : files) {
            KZelImporter* importer = KZelImporter::Create(mManager, "importer");
            const bool done = importer->Initialize(file.c_str(), -1, settings) && importer->Import(scene);
            mError = done ? "" : importer->GetLastErrorString();
            importer->Destroy();
            if (!done) {
                scene->Destroy();
                return nullptr;
            }
        }
        return scene;
    }

    /// A scene built by the test (markers, else the skeleton and the meshes) and written by a
    /// writer of the registry: the native and the binary marker files are not written by hand.
    std::string WrittenFixture(const std::string& name, const char* description, const char* version, bool markers)
    {
        KZelScene* scene = KZelScene::Create(mManager, "fixture");
        BuildFixtureScene(scene, markers);
        KZelIOSettings* settings = KZelIOSettings::Create(mManager, "fixture");
        const std::string path = Path(name);
        EXPECT_TRUE(Export(scene, path, WriterId(description), version, settings)) << name << ": " << mError;
        settings->Destroy();
        scene->Destroy();
        return path;
    }

    /// The same scene written by the version-5 writer, which the registry does not offer.
    std::string Native5Fixture(const std::string& name, int mode)
    {
        KZelScene* scene = KZelScene::Create(mManager, "fixture");
        BuildFixtureScene(scene, false);
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        KZelWriterZel writer(*mManager, *exporter, 0);
        writer.SetIOSettings(mSettings);
        writer.SetWriteMode(mode);
        std::string path = Path(name);
        EXPECT_TRUE(writer.FileCreate(&path[0]));
        EXPECT_TRUE(writer.Write(scene)) << name;
        EXPECT_TRUE(writer.FileClose());
        exporter->Destroy();
        scene->Destroy();
        return Path(name);
    }

    /// A 3DS file's lengths are inches, which the reader turns into centimetres.
    static float Inches(double centimetres) { return static_cast<float>(centimetres / 2.54); }

    /// The box and the roof as 3DS chunks: a side as two triangles, the UVs per point, so each
    /// side's corners are points of their own. The file's z axis points up, where the scene's
    /// y does.
    std::string Box3ds()
    {
        using namespace ftk3dstest;
        MeshChunks box;
        std::vector<uint16_t> red, blue;
        for (int side = 0; side < 6; ++side) {
            const uint16_t first = static_cast<uint16_t>(box.points.size());
            for (int corner = 0; corner < 4; ++corner) {
                const double* at = kCorners[kSides[side][corner]];
                box.points.push_back(
                    {Inches(at[0] + kBoxAt[0]), -Inches(at[2] + kBoxAt[2]), Inches(at[1] + kBoxAt[1])});
                box.uvs.push_back({static_cast<float>(kSideUVs[corner][0]), static_cast<float>(kSideUVs[corner][1])});
            }
            const uint16_t face = static_cast<uint16_t>(box.faces.size());
            box.faces.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
            box.faces.push_back({first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
            box.smoothing.push_back(1u << side);
            box.smoothing.push_back(1u << side);
            (side < 3 ? red : blue).push_back(face);
            (side < 3 ? red : blue).push_back(static_cast<uint16_t>(face + 1));
        }
        box.groups = {{"Red", red}, {"Blue", blue}};
        MeshChunks roof;
        for (int i = 0; i < 4; ++i) {
            const double* at = kRoofCorners[i];
            roof.points.push_back({Inches(at[0] + kBoxAt[0]), -Inches(at[2] + kBoxAt[2]), Inches(at[1] + kBoxAt[1])});
            roof.uvs.push_back({static_cast<float>(kSideUVs[i][0]), static_cast<float>(kSideUVs[i][1])});
        }
        roof.faces = {{0, 3, 2}, {0, 2, 1}};
        roof.smoothing = {1, 1};
        roof.groups = {{"Red", {0, 1}}};
        const std::string path = Path("box.3ds");
        WriteBytes(path, File3ds(Material("Red", {200, 40, 40}) + Material("Blue", {40, 40, 200}) + Mesh("Box", box) +
                                 Mesh("Roof", roof)));
        return path;
    }

    /// What a fixture of the format was made to hold, measured on a scene built alike.
    Content Designed(const Format& format)
    {
        KZelScene* scene = KZelScene::Create(mManager, "designed");
        BuildFixtureScene(scene, !(format.mHolds & (kJoints | kMesh)));
        const Content content = Measure(scene);
        scene->Destroy();
        return content;
    }

    std::vector<Source> Sources()
    {
        return {
            {"zel7 binary", "zel", {WrittenFixture("seven-binary.zel", "ZEL binary (*.zel)", "ZEL201200", false)}},
            {"zel7 ascii", "zel", {WrittenFixture("seven-ascii.zel", "ZEL ascii (*.zel)", "ZEL201200", false)}},
            {"zel6 binary", "zel", {WrittenFixture("six-binary.zel", "ZEL 6.0 binary (*.zel)", "ZEL201000", false)}},
            {"zel6 ascii", "zel", {WrittenFixture("six-ascii.zel", "ZEL 6.0 ascii (*.zel)", "ZEL201000", false)}},
            {"zel5 binary", "zel", {Native5Fixture("five-binary.zel", 1)}},
            {"zel5 ascii", "zel", {Native5Fixture("five-ascii.zel", 0)}},
            {"dxf", "dxf", {FixturePath("box.dxf")}},
            {"obj", "obj", {FixturePath("box.obj")}},
            {"3ds", "3ds", {Box3ds()}},
            {"dae", "dae", {FixturePath("rig.dae")}},
            {"bvh", "bvh", {FixturePath("rig.bvh")}},
            {"htr", "htr", {FixturePath("rig.htr")}},
            {"htr with base rotations", "htr", {FixturePath("rig-based.htr")}},
            {"trc", "trc", {FixturePath("markers.trc")}},
            {"asf", "asf", {FixturePath("rig.asf")}},
            {"amc", "amc", {FixturePath("rig.asf"), FixturePath("rig.amc")}},
            // Joints placed by translation dofs that hold one value all along.
            {"amc with still dofs", "amc", {FixturePath("rig-dofs.asf"), FixturePath("rig-dofs.amc")}},
            {"c3d", "c3d", {WrittenFixture("markers.c3d", "Vicon C3D (*.c3d)", "", true)}},
            {"aoa", "aoa", {FixturePath("markers.aoa")}},
            {"mcd", "mcd", {WrittenFixture("markers.mcd", "Superfluo MCD (*.mcd)", "", true)}},
        };
    }

    ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    std::string mError;
};

// ---------------------------------------------------------------------------------------
// The comparison of one cell

/// What a cell found lost or changed; none when it keeps what both formats hold.
typedef std::vector<std::string> Faults;

/// The distance, in centimetres, by which a point read back may miss its place.
const double kPathTolerance = 1e-3;

std::string Text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}


std::string NamesOf(const std::vector<Point>& points)
{
    std::string names;
    for (const Point& point : points)
        names += (names.empty() ? "" : " ") + point.mName + "(" + std::to_string(point.mKeys) + ")";
    return "[" + names + "]";
}

/// The joints or markers a format gives back for those written: the skeleton's root named as
/// an Acclaim skeleton names it.
std::vector<Point> Expected(std::vector<Point> written, const Format& to)
{
    if (to.mNaming == Naming::kAcclaim && !written.empty())
        written.front().mName = "root";
    return written;
}

/// The joints without the dummy bones an Acclaim skeleton places its joints with.
std::vector<Point> WithoutDummies(std::vector<Point> points, const Format& format)
{
    for (size_t i = 0; format.mNaming == Naming::kAcclaim && i + 1 < points.size(); ++i) {
        if (points[i].mName == points[i + 1].mName + "Dummy")
            points.erase(points.begin() + static_cast<long>(i));
    }
    return points;
}

/// A joint or marker stands where it stood at every time both were followed, within what a
/// file's printed numbers keep; the farthest it strayed raises the farthest so far.
void ComparePath(Faults& faults, const Point& was, const Point& is, double tolerance, double& farthest)
{
    if (was.mPath.empty() || was.mPath.size() != is.mPath.size())
        return;
    double largest = 0.0;
    for (size_t t = 0; t < was.mPath.size(); ++t) {
        for (int i = 0; i < 3; ++i)
            largest = std::max(largest, std::fabs(was.mPath[t][i] - is.mPath[t][i]));
    }
    farthest = std::max(farthest, largest);
    if (!(largest <= tolerance))
        faults.push_back(was.mName + " moved by up to " + Text(largest));
}

/// The joints and markers written and read back compare by name (by count, where a format
/// numbers them) and, where both formats hold motion, by their key counts.
void ComparePoints(Faults& faults, const std::vector<Point>& before, const std::vector<Point>& after,
                   const Format& from, const Format& to, double& farthest)
{
    const std::vector<Point> expected = WithoutDummies(Expected(before, to), to);
    const std::vector<Point> read = WithoutDummies(after, to);
    const bool names = from.mNaming != Naming::kNumbered && to.mNaming != Naming::kNumbered;
    const bool keys = (from.mHolds & kMotion) && (to.mHolds & kMotion);
    bool same = read.size() == expected.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
        same = (!names || read[i].mName == expected[i].mName) && (!keys || read[i].mKeys == expected[i].mKeys);
    }
    if (!same) {
        faults.push_back("points " + NamesOf(expected) + " came back as " + NamesOf(after));
        return;
    }
    const double tolerance = kPathTolerance + from.mPrecision + to.mPrecision;
    for (size_t i = 0; keys && i < expected.size(); ++i) {
        const bool end = expected[i].mLeaf && expected[i].mKeys == 0;
        if (to.mEndsPlaced || !end)
            ComparePath(faults, expected[i], read[i], tolerance, farthest);
    }
}

void CompareMesh(Faults& faults, const MeshNode& was, const MeshNode& is, unsigned both)
{
    const std::string name = "mesh " + was.mName + ": ";
    if (is.mName != was.mName)
        faults.push_back(name + "named " + is.mName);
    if (is.mTriangles != was.mTriangles)
        faults.push_back(name + std::to_string(was.mTriangles) + " triangles came back as " +
                         std::to_string(is.mTriangles));
    if (std::fabs(is.mArea - was.mArea) > 1e-6 * was.mArea)
        faults.push_back(name + "area " + Text(was.mArea) + " came back as " + Text(is.mArea));
    if ((both & kNormals) && (is.mNormals.empty() || is.mNormals != was.mNormals))
        faults.push_back(name + std::to_string(was.mNormals.size()) + " corner normals came back as " +
                         std::to_string(is.mNormals.size()) + (is.mNormals.empty() ? "" : " others"));
    if ((both & kUVs) && (is.mUVs.empty() || is.mUVs != was.mUVs))
        faults.push_back(name + std::to_string(was.mUVs.size()) + " corner UVs came back as " +
                         std::to_string(is.mUVs.size()) + (is.mUVs.empty() ? "" : " others"));
    if (!(both & kMaterials))
        return;
    bool areas = is.mMaterialAreas.size() == was.mMaterialAreas.size();
    for (size_t m = 0; areas && m < was.mMaterialAreas.size(); ++m)
        areas = std::fabs(is.mMaterialAreas[m] - was.mMaterialAreas[m]) <= 1e-6 * was.mArea;
    if (is.mMaterials != was.mMaterials || !areas)
        faults.push_back(name + std::to_string(was.mMaterials) + " materials over " +
                         std::to_string(was.mMaterialAreas.size()) + " areas came back as " +
                         std::to_string(is.mMaterials) + " over " + std::to_string(is.mMaterialAreas.size()));
}

void CompareMeshes(Faults& faults, const std::vector<MeshNode>& before, const std::vector<MeshNode>& after,
                   unsigned both)
{
    if (after.size() != before.size()) {
        faults.push_back(std::to_string(before.size()) + " meshes came back as " + std::to_string(after.size()));
        return;
    }
    for (size_t i = 0; i < before.size(); ++i)
        CompareMesh(faults, before[i], after[i], both);
}

/// A writer of markers alone writes where the skeleton's joints are, else its markers, else
/// every node.
bool MarkersOnly(const Format& to) { return (to.mHolds & kMarkers) && !(to.mHolds & kJoints); }

/// The markers a writer of markers alone makes of the scene: joints become markers keyed at
/// every frame, however many keys of their own they had.
std::vector<Point> AsMarkers(const Content& content)
{
    if (content.mJoints.empty())
        return content.mMarkers.empty() ? content.mNodes : content.mMarkers;
    std::vector<Point> markers = content.mJoints;
    int frames = 0;
    for (const Point& joint : markers)
        frames = std::max(frames, joint.mKeys);
    for (Point& marker : markers)
        marker.mKeys = frames;
    return markers;
}

/// What a file written from the scene must give back (or, not written, what a read gives):
/// what both formats hold, the points a marker writer makes, and nothing where the two share
/// nothing. The farthest, in centimetres, that a joint or marker followed strayed from its
/// place (-1 where none was followed) goes to *farthest.
Faults Compare(const Content& before, const Content& after, const Format& from, const Format& to,
               bool written = true, double* farthest = nullptr)
{
    Faults faults;
    double strayed = -1.0;
    const unsigned both = from.mHolds & to.mHolds & ~(written ? to.mReadOnly : 0u);
    if (both & kJoints)
        ComparePoints(faults, before.mJoints, after.mJoints, from, to, strayed);
    if (MarkersOnly(to))
        ComparePoints(faults, AsMarkers(before), after.mMarkers, from, to, strayed);
    if (farthest)
        *farthest = strayed;
    if (both & kMesh)
        CompareMeshes(faults, before.mMeshes, after.mMeshes, both);
    const bool empty = after.mJoints.empty() && after.mMarkers.empty() && after.mMeshes.empty();
    if (!(both & ~kMotion) && !MarkersOnly(to) && !empty)
        faults.push_back("a file holding nothing of the scene reads back with content");
    return faults;
}

/// Whether a writer may refuse the scene: it holds none of its joints, markers or meshes.
bool MayRefuse(const Format& from, const Format& to)
{
    return !((from.mHolds & to.mHolds) & (kJoints | kMarkers | kMesh)) && !MarkersOnly(to);
}

/// Every fault of a cell fails the test.
void Report(const Faults& faults)
{
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// ---------------------------------------------------------------------------------------

TEST_F(ConversionMatrixTest, EveryFormatThroughEveryWriterKeepsWhatBothHold)
{
    const std::vector<Writer> writers = Writers();
    const int asfWriter = WriterId("Acclaim ASF (*.asf)");
    std::ostringstream table;
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.mName);
        const Format& from = FormatOf(source.mFormat);
        KZelIOSettings* readSettings = KZelIOSettings::Create(mManager, "read");
        KZelScene* original = Import(source.mFiles, readSettings);
        readSettings->Destroy();
        ASSERT_NE(original, nullptr) << mError;
        const Content before = Measure(original);
        {
            SCOPED_TRACE("the fixture read as made");
            // Each at its own keys' times: the BVH fixture runs at another rate.
            Report(Compare(Designed(from), before, kDesigned, from, false));
        }
        table << source.mName << ":";

        for (const Writer& writer : writers) {
            SCOPED_TRACE(writer.Name());
            const Format& to = FormatOf(writer.mExtension);
            Faults faults;
            double farthest = -1.0;
            KZelIOSettings* settings = KZelIOSettings::Create(mManager, "cell");
            std::vector<std::string> files;
            bool written = true;
            if (writer.mExtension == "amc") {
                files.push_back(Path("cell.asf"));
                written = Export(original, files.back(), asfWriter, "", settings);
            }
            files.push_back(Path("cell." + writer.mExtension));
            written = written && Export(original, files.back(), writer.mId, writer.mVersion, settings);
            KZelScene* back = written ? Import(files, settings) : nullptr;
            settings->Destroy();
            if (!written && (!MayRefuse(from, to) || mError.empty()))
                faults.push_back("the write was refused: \"" + mError + "\"");
            else if (written && !back)
                faults.push_back("the written file does not read back: \"" + mError + "\"");
            else if (back)
                faults = Compare(before, Measure(back, &before.mTimes), from, to, true, &farthest);
            if (back)
                back->Destroy();

            table << " " << writer.mExtension << (written ? "" : "=refused");
            // The farthest, in centimetres, that a joint or marker read back stood from its place.
            if (farthest >= 0.0)
                table << "(" << farthest << ")";
            table << (faults.empty() ? "" : "=FAULT");
            Report(faults);
        }
        table << "\n";
        original->Destroy();
    }
    std::cout << table.str();
}

// The Collada writer's other form, a stack of elements that keeps the pivots and targets its
// animations at them: every skeleton keeps its joints in their places through it as well.
TEST_F(ConversionMatrixTest, ColladaTransformStacksKeepTheJointsOfEverySkeletonSource)
{
    const Format& to = FormatOf("dae");
    for (const Source& source : Sources()) {
        const Format& from = FormatOf(source.mFormat);
        if ((from.mHolds & kSkeletonMotion) != kSkeletonMotion)
            continue;
        SCOPED_TRACE(source.mName);
        KZelIOSettings* settings = KZelIOSettings::Create(mManager, "stack");
        KZelScene* original = Import(source.mFiles, settings);
        ASSERT_NE(original, nullptr) << mError;
        const Content before = Measure(original);
        settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false);
        const std::string path = Path("stack.dae");
        KZelScene* back = Export(original, path, WriterId("Collada DAE (*.dae)"), "", settings)
                              ? Import({path}, settings)
                              : nullptr;
        settings->Destroy();
        original->Destroy();
        ASSERT_NE(back, nullptr) << mError;
        Report(Compare(before, Measure(back, &before.mTimes), from, to));
        back->Destroy();
    }
}

} // namespace
} // namespace zeltest
