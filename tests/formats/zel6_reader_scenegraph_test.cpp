// The version-6 reader's scene graph: models and their attributes, the older attribute
// records, display fields, poses, connections, references, characters and selections; on
// scenes of the version-6 writer read back and on files written record by record (each in
// ASCII and binary).

#include "zel6_reader_fixture.h"

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "formats/native/kzelreaderzel6scenegraph.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelfiletexture.h"
#include "io/kzeleventreferenceddocument.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "formats/native/kzelzel6lastcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelskeleton.h"
#include "assets/kzellibrary.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zel6readertest;

// Checks how version-6 files turn into scene graphs, from two kinds of input. Some tests build a
// scene in the fixture, write it and import it back for comparison. Others write records by hand,
// load them through ReadFile, or hand one block to a single reading step through ReadBlock, then
// look at the objects made. Most repeat their work for ASCII and binary, destroying each scene
// before the next pass. mReader stays alive after a read, so a test can still ask it for errors
// and for objects by record name.
class Zel6SceneGraphTest : public Zel6ReaderTest
{
protected:
    void TearDown() override
    {
        // A reader goes before its manager.
        mReader.reset();
        // The base part comes last because the reader still belongs to the manager that the
        // fixture set up.
        Zel6ReaderTest::TearDown();
    }

    /// The hand-written file read by a reader of the test's own into a new scene.
    KZelScene* ReadFile(const std::function<void(KZel&)>& records, bool binary, const std::string& name)
    {
        // Assigning here drops the reader of an earlier pass. The new one stays in the member
        // after the return, because tests query its error string and its table of objects.
        mReader = MakeReader();
        // The two encodings get different file names, so one pass does not overwrite the file of
        // the other. For binary the name is used as given plus ".zel", which a test can use to
        // work out the media folder: "stereo" gives "stereo.zel" and "stereo.zlm".
        const std::string path = MakeFile6(Path((name + (binary ? ".zel" : "-text.zel")).c_str()), records, binary);
        // Callers assert mRead before they touch the result, and they destroy the scene
        // themselves.
        return KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
    }

    /// One object block of the caller's records, read by the given reading step of the test
    /// through the reader's own engine slot.
    void ReadBlock(const std::function<void(KZel&)>& records, bool binary,
                   const std::function<void(KZelReaderZel6Impl&)>& step)
    {
        // The caller's fields are wrapped in one "Thing" object inside "Objects", so they sit at
        // the depth where object fields are found in a whole file.
        const std::string path = MakeFile6(Path(binary ? "block.zel" : "block-text.zel"), [&](KZel& zel) {
            WriteObjects6(zel, [&] { WriteObject6(zel, "Thing", "Thing::X", "", [&] { records(zel); }); });
        }, binary);
        mReader = MakeReader();
        KZel zel;
        // A failed assertion here returns from this helper and not from the test. The step is then
        // skipped, and the calling test carries on after the call.
        ASSERT_TRUE(zel.ProjectOpen(path.c_str(), nullptr, false, true));
        // Each field has to be entered before its block. After these two lines the position is
        // inside the "Thing" block, and the step can look up the caller's fields directly.
        ASSERT_TRUE(zel.FieldReadBegin("Objects") && zel.FieldReadBlockBegin());
        ASSERT_TRUE(zel.FieldReadBegin("Thing") && zel.FieldReadBlockBegin());
        // This reader has opened no file of its own. The step works because the reader's slot is
        // pointed at the local engine for the length of the call.
        KZelReaderZel6Impl& impl = *mReader->GetImpl();
        impl.mZel = &zel;
        step(impl);
        // The slot is cleared before the local engine goes out of scope, since mReader outlives
        // this function and would otherwise keep a dangling pointer. An assertion that fails
        // inside the step returns from the step alone, so this line still runs.
        impl.mZel = nullptr;
        zel.ProjectClose();
    }

    // Looks up a node by its plain name, without the record's prefix: the record "Model::Arm" is
    // found as "Arm". A null document gives null instead of a crash.
    static KZelNode* Node(KZelDocument* document, const char* name)
    {
        return document ? KZelCheckedCast<KZelNode>(Member(*document, KZelNode::ClassId, name)) : nullptr;
    }

    // Owned by the test and replaced by each ReadFile or ReadBlock. Pointers taken from its
    // implementation are good only until the next replacement or reset.
    std::unique_ptr<KZelReaderZel6> mReader;
};

// Writes one field holding three doubles, the form used by colours, positions and rotation limits
// in these records.
void Write3(KZel& zel, const char* name, double x, double y, double z)
{
    const double values[3] = {x, y, z};
    zel.FieldWrite3D(name, values);
}

// The values go out in the order given, the kind first and the names after it. Their number is not
// checked, which lets a test write a record that is too short.
void WriteConnect(KZel& zel, std::initializer_list<const char*> values)
{
    zel.FieldWriteBegin("Connect");
    for (const char* value : values)
        zel.FieldWriteS(value);
    zel.FieldWriteEnd();
}

// Opens the section that follows "Objects" at the top level of the file. The records are written
// between the block's begin and end, so they must be made by the callback and not before the call.
void WriteConnections(KZel& zel, const std::function<void()>& records)
{
    zel.FieldWriteBegin("Connections");
    zel.FieldWriteBlockBegin();
    records();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// ---------------------------------------------------------------------------------------
// Round trips

TEST_F(Zel6SceneGraphTest, ScenesOfTheWriterReadBackEqual)
{
    // The scene holds one node for each of five attribute kinds: null, skeleton, camera, light and
    // marker. The values set on them are what the comparison and the checks further down look for.
    KZelNode* hip = AddNode("Hip");
    KZelNull* null = KZelNull::Create(mScene, "HipNull");
    hip->SetNodeAttribute(null);
    null->Size.Set(42.0);
    // Bone hangs under Hip, so the hierarchy is tested too. It is also the node that the
    // character, the selection node and the pose all refer to, so each of those references must be
    // restored to the same object.
    KZelNode* bone = AddNode("Bone", hip);
    KZelSkeleton* skeleton = KZelSkeleton::Create(mScene, "BoneSkel");
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
    skeleton->Size.Set(3.5);
    bone->SetNodeAttribute(skeleton);
    bone->SetShadingMode(KZelNode::eLightShading);
    bone->SetCullingMode(KZelNode::eCullingOnCW);
    KZelNode* eye = AddNode("Eye");
    KZelCamera* camera = KZelCamera::Create(mScene, "EyeCam");
    camera->Position.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    eye->SetNodeAttribute(camera);
    KZelNode* lamp = AddNode("Lamp");
    KZelLight* light = KZelLight::Create(mScene, "LampLight");
    light->Intensity.Set(75.0);
    lamp->SetNodeAttribute(light);
    KZelNode* goal = AddNode("Goal");
    KZelMarker* marker = KZelMarker::Create(mScene, "GoalMarker");
    marker->SetType(KZelMarker::eMarkerIKEffector);
    goal->SetNodeAttribute(marker);

    // The link carries a node, a translation offset and rotation settings, because these are
    // separate fields of the record. The slot is the hips, although the node is called Bone: slot
    // and node name are unrelated.
    KZelCharacter* hero = KZelCharacter::Create(mScene, "Hero");
    KZelCharacterLink link;
    link.mNode = bone;
    link.mOffsetT.Set(1.0, 2.0, 3.0, 0.0);
    link.mHasRotSpace = true;
    link.mRotOrder = 2;
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterHips, link));
    hero->LockPick.Set(true);

    // Picked points at a node and lists vertex 4. The set then takes both a selection node and a
    // plain node, so both sorts of member go through the file.
    KZelSelectionNode* picked = KZelSelectionNode::Create(mScene, "Picked");
    ASSERT_TRUE(picked->SetSelectionObject(bone));
    picked->mVertexIndices.Add(4);
    KZelSelectionSet* set = KZelSelectionSet::Create(mScene, "Set");
    ASSERT_TRUE(set->AddMember(picked));
    ASSERT_TRUE(set->AddMember(eye));

    // The matrix is left as constructed, since this part is about the pose keeping its node. Add
    // gives back an index, so a negative result means that nothing was added and the later count
    // of 1 could not hold.
    KZelPose* bind = KZelPose::Create(mScene, "Bind");
    bind->SetIsBindPose(true);
    KZelMatrix matrix;
    ASSERT_GE(bind->Add(bone, matrix, false, true), 0);

    // SrcDocumentUrl is left out of the comparison because just one of the two scenes was loaded
    // from a file.
    SceneCompareOptions options;
    options.mIgnoredProperties = {"SrcDocumentUrl"};
    // The same built scene is written twice, under a name for each encoding, and each file is read
    // and compared on its own.
    for (const int mode : {kAscii, kBinary}) {
        const char* name = mode == kAscii ? "graph-text.zel" : "graph.zel";
        Write(mScene, mode, "ZEL201000", name);
        ASSERT_TRUE(mWritten) << mErrorId;
        KZelScene* read = Import(Path(name));
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        // A fresh copy for each pass keeps the extra exclusions of the text pass out of the binary
        // one, where those three camera values must match as well.
        SceneCompareOptions compared = options;
        // Derived from other values: their last bits do not survive 15 digits of text.
        if (mode == kAscii)
            compared.mIgnoredProperties.insert({"FilmAspectRatio", "FieldOfView", "FocalLength"});
        // The comparer returns a list of differences, joined into one string. Comparing it with
        // the empty string makes a failure print what differs and not just that something does.
        EXPECT_EQ(SceneComparer::Join(SceneComparer(compared).Compare(*mScene, *read)), "") << mode;

        // The checks from here on do not lean on the comparer. They name the values that matter,
        // so a property the comparer does not look at would still be noticed.
        KZelNode* readBone = read->FindNodeByName("Bone");
        ASSERT_NE(readBone, nullptr);
        ASSERT_NE(readBone->GetParent(), nullptr);
        EXPECT_STREQ(readBone->GetParent()->GetName(), "Hip");
        EXPECT_EQ(readBone->GetShadingMode(), KZelNode::eLightShading);
        EXPECT_EQ(readBone->GetCullingMode(), KZelNode::eCullingOnCW);
        ASSERT_NE(readBone->GetSkeleton(), nullptr);
        EXPECT_EQ(readBone->GetSkeleton()->Size.Get(), 3.5);
        ASSERT_NE(read->FindNodeByName("Goal"), nullptr);
        KZelMarker* readMarker = KZelCheckedCast<KZelMarker>(read->FindNodeByName("Goal")->GetNodeAttribute());
        ASSERT_NE(readMarker, nullptr);
        EXPECT_EQ(readMarker->GetType(), KZelMarker::eMarkerIKEffector);

        ASSERT_EQ(read->GetCharacterCount(), 1);
        KZelCharacterLink readLink;
        ASSERT_TRUE(read->GetCharacter(0)->GetCharacterLink(eCharacterHips, &readLink));
        // The link must point to the bone of the scene just read. A pointer to the bone of the
        // built scene would have the same name and still be wrong, which is why the object is
        // compared and not its name.
        EXPECT_EQ(readLink.mNode, readBone);
        EXPECT_EQ(readLink.mOffsetT[1], 2.0);
        EXPECT_TRUE(readLink.mHasRotSpace);
        EXPECT_EQ(readLink.mRotOrder, 2);
        EXPECT_TRUE(read->GetCharacter(0)->LockPick.Get());

        KZelSelectionNode* readPicked =
            KZelCheckedCast<KZelSelectionNode>(Member(*read, KZelSelectionNode::ClassId, "Picked"));
        ASSERT_NE(readPicked, nullptr);
        ASSERT_EQ(readPicked->mVertexIndices.GetCount(), 1);
        EXPECT_EQ(readPicked->mVertexIndices[0], 4);
        ASSERT_EQ(read->GetPoseCount(), 1);
        EXPECT_EQ(read->GetPose(0)->GetCount(), 1);
        // As with the character link, the pose has to hold the node of the new scene.
        EXPECT_EQ(read->GetPose(0)->GetNode(0), readBone);
        // Removes the read scene before the next pass, so the second file is checked without
        // objects left from the first.
        read->Destroy();
    }
}

// Sends a mesh of one four-cornered polygon through both encodings. Points, polygon corners and
// edges are separate arrays in the mesh, so each is checked by count and by a value that would
// change if entries were shifted.
TEST_F(Zel6SceneGraphTest, MeshesOfModelsReadBackWithTheirPointsPolygonsAndEdges)
{
    KZelNode* node = AddNode("Box");
    KZelMesh* mesh = KZelMesh::Create(mScene, "BoxMesh");
    mesh->InitControlPoints(4);
    // Point i is (i, 2i, 0.5, 1), so no two points are equal. Point 3 becomes (3, 6, 0.5, 1),
    // which is where the 6.0 checked below comes from.
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(KZelVector4(i, i * 2.0, 0.5, 1.0), i);
    // Corners can be added only between the begin and end calls. The polygon uses the four points
    // in order, so corner 2 must later report point 2.
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2, 3})
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    // The count is set first because the entries are then filled by index. Two edges are given for
    // a polygon with four sides, so a reader that rebuilt edges from the polygon would return four
    // instead of these two.
    mesh->SetMeshEdgeCount(2);
    mesh->SetMeshEdge(0, 0);
    mesh->SetMeshEdge(1, 2);
    node->SetNodeAttribute(mesh);

    for (const int mode : {kAscii, kBinary}) {
        const char* name = mode == kAscii ? "mesh-text.zel" : "mesh.zel";
        Write(mScene, mode, "ZEL201000", name);
        ASSERT_TRUE(mWritten) << mErrorId;
        KZelScene* read = Import(Path(name));
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        SceneCompareOptions options;
        options.mIgnoredProperties = {"SrcDocumentUrl"};
        EXPECT_EQ(SceneComparer::Join(SceneComparer(options).Compare(*mScene, *read)), "") << mode;
        ASSERT_NE(read->FindNodeByName("Box"), nullptr);
        KZelMesh* readMesh = read->FindNodeByName("Box")->GetMesh();
        ASSERT_NE(readMesh, nullptr);
        ASSERT_EQ(readMesh->GetControlPointsCount(), 4);
        EXPECT_EQ(readMesh->GetControlPointAt(3)[1], 6.0);
        ASSERT_EQ(readMesh->GetPolygonCount(), 1);
        EXPECT_EQ(readMesh->GetPolygonSize(0), 4);
        EXPECT_EQ(readMesh->GetPolygonVertex(0, 2), 2);
        ASSERT_EQ(readMesh->GetMeshEdgeCount(), 2);
        // The second entry was set to 2 and not to 1, so an array filled with its own indices
        // would fail here.
        EXPECT_EQ(readMesh->GetMeshEdge(1), 2);
        read->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Models

TEST_F(Zel6SceneGraphTest, ModelsFindShareOrMakeTheirAttributes)
{
    // One file holds a model for each way an attribute can come about: found by name, made by
    // name, made without a name, chosen by the model's name or type, or refused.
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"NodeAttribute", "Model"});
            WriteObjects6(zel, [&] {
                // The shared attribute stands before the models, so it is already known when
                // Model::User names it.
                WriteObject6(zel, "NodeAttribute", "NodeAttribute::Shared", "Null", [&] {
                    WriteBlock(zel, "Properties60",
                               [&] { WriteProperty(zel, "Size", "double", nullptr, "", [&] { zel.FieldWriteD(7.0); }); });
                });
                // No attribute name is given here, so the type "Mesh" alone decides what is made,
                // and the result has no name.
                WriteObject6(zel, "Model", "Model::Plain", "Mesh");
                // The name refers to an existing attribute. That object is used as it is, and the
                // model's own Size of 1.0 must not replace the stored 7.0.
                WriteObject6(zel, "Model", "Model::User", "Null", [&] {
                    zel.FieldWriteS("NodeAttributeName", "NodeAttribute::Shared");
                    // An attribute-flagged property of the model: the shared attribute keeps its own.
                    WriteBlock(zel, "Properties60",
                               [&] { WriteProperty(zel, "Size", "double", nullptr, "N", [&] { zel.FieldWriteD(1.0); }); });
                });
                // Nothing in the file is called Fresh. The reader makes an attribute of the
                // model's type and enters it under the full name, so later records can find it.
                WriteObject6(zel, "Model", "Model::Named", "Null",
                             [&] { zel.FieldWriteS("NodeAttributeName", "NodeAttribute::Fresh"); });
                // The type is empty, so it is the name that marks this model as the switcher. The
                // next model is also without a type but has an ordinary name, and it gets a mesh.
                WriteObject6(zel, "Model", "Model::Camera Switcher", "");
                WriteObject6(zel, "Model", "Model::Blank", "");
                // The older Size field of a limb node is scaled by 100 when read: 0.5 in the
                // record becomes 50.0 on the skeleton.
                WriteObject6(zel, "Model", "Model::Small", "LimbNode", [&] { zel.FieldWriteD("Size", 0.5); });
                // These two versions lie on either side of the limit. 231 sets the legacy flag on
                // the node and 232 does not.
                WriteObject6(zel, "Model", "Model::Old", "Null", [&] { zel.FieldWriteI("Version", 231); });
                WriteObject6(zel, "Model", "Model::New", "Null", [&] { zel.FieldWriteI("Version", 232); });
                // For these two types the node is kept, but it gets no attribute.
                WriteObject6(zel, "Model", "Model::Surface", "NurbsSurface");
                WriteObject6(zel, "Model", "Model::Subdivided", "Subdiv");
                // The name is known but belongs to a model. The reader must check the class of
                // what it finds, and here it leaves the node without an attribute instead of
                // making a new one.
                WriteObject6(zel, "Model", "Model::Wrong", "Null",
                             [&] { zel.FieldWriteS("NodeAttributeName", "Model::Plain"); });
            });
        }, binary, "models");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        // The nodes are dereferenced without a check of their own, so the assertion on mRead above
        // has to come first.
        KZelMesh* mesh = KZelCheckedCast<KZelMesh>(Node(read, "Plain")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), "");
        // Entering unnamed attributes would put them all under the same empty key, and a lookup of
        // an empty name would then return one of them.
        EXPECT_EQ(mReader->GetImpl()->FindObject(KString("")), nullptr) << "an unnamed attribute is not entered";

        KZelNull* shared = KZelCheckedCast<KZelNull>(Node(read, "User")->GetNodeAttribute());
        ASSERT_NE(shared, nullptr);
        EXPECT_STREQ(shared->GetName(), "Shared");
        EXPECT_EQ(shared->Size.Get(), 7.0);

        KZelNodeAttribute* fresh = Node(read, "Named")->GetNodeAttribute();
        ASSERT_NE(KZelCheckedCast<KZelNull>(fresh), nullptr);
        EXPECT_STREQ(fresh->GetName(), "Fresh");
        // The lookup uses the full record name with its prefix, while the object itself is called
        // just "Fresh".
        EXPECT_EQ(mReader->GetImpl()->FindObject(KString("NodeAttribute::Fresh")), fresh);

        // The switcher node becomes the scene's switcher and is kept under its name.
        EXPECT_NE(read->GlobalCameraSettings().GetCameraSwitcher(), nullptr);
        EXPECT_NE(KZelCheckedCast<KZelMesh>(Node(read, "Blank")->GetNodeAttribute()), nullptr);

        KZelSkeleton* small = KZelCheckedCast<KZelSkeleton>(Node(read, "Small")->GetNodeAttribute());
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->GetSkeletonType(), KZelSkeleton::eSkeletonLimbNode);
        // Shows the factor of 100 described at the record: 0.5 * 100 = 50.
        EXPECT_EQ(small->Size.Get(), 50.0);

        EXPECT_TRUE(Node(read, "Old")->mLegacyModelVersion);
        EXPECT_FALSE(Node(read, "New")->mLegacyModelVersion);
        EXPECT_EQ(Node(read, "Surface")->GetNodeAttribute(), nullptr);
        EXPECT_EQ(Node(read, "Subdivided")->GetNodeAttribute(), nullptr);
        EXPECT_EQ(Node(read, "Wrong")->GetNodeAttribute(), nullptr) << "a model is no attribute";
        read->Destroy();
    }
}

// Three poses refer to one real node. They differ in type, in the number of entries they announce
// and in the number they hold, which shows that the entries found decide the result and the
// announced count does not.
TEST_F(Zel6SceneGraphTest, PosesKeepTheirNodesAndOnlyRestPosesReadLocal)
{
    for (const bool binary : {false, true}) {
        // The announced count and the number of entries written are separate parameters so that
        // they can disagree.
        const auto pose = [](KZel& zel, const char* name, const char* type, int count, int entries) {
            WriteObject6(zel, "Pose", name, type, [&] {
                zel.FieldWriteI("NbPoseNodes", count);
                for (int i = 0; i < entries; ++i) {
                    zel.FieldWriteBegin("PoseNode");
                    zel.FieldWriteBlockBegin();
                    // The first entry names the existing node and later ones name a node that is
                    // not in the file, so a pose with two entries should end up with one.
                    zel.FieldWriteS("Node", i == 0 ? "Model::Arm" : "Model::Nobody");
                    zel.FieldWriteBegin("Matrix");
                    // Writes an identity matrix with one change. The diagonal sits at indices 0,
                    // 5, 10 and 15, which are the multiples of 5. Index 12 is row 3, column 0
                    // because 3 * 4 + 0 = 12, and it gets 5.0.
                    for (int j = 0; j < 16; ++j)
                        zel.FieldWriteD(j == 12 ? 5.0 : (j % 5 == 0 ? 1.0 : 0.0));
                    zel.FieldWriteEnd();
                    // Each entry says it is local, the one in the bind pose included, so any
                    // difference between the poses must come from the pose type.
                    zel.FieldWriteI("Local", 1);
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                }
            });
        };
        KZelScene* read = ReadFile([&](KZel& zel) {
            WriteDefinitions6(zel, {"Model", "Pose"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Model", "Model::Arm", "Null");
                pose(zel, "Pose::Bind", "BindPose", 1, 1);
                pose(zel, "Pose::Rest", "RestPose", 2, 2);
                // Announces INT_MAX entries but holds one. A reader that reserved memory or looped
                // by the announced number would fail or hang here.
                pose(zel, "Pose::Huge", "RestPose", INT_MAX, 1);
            });
        }, binary, "poses");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        ASSERT_EQ(read->GetPoseCount(), 3);
        KZelNode* arm = Node(read, "Arm");
        for (int i = 0; i < 3; ++i) {
            KZelPose* pose = read->GetPose(i);
            ASSERT_EQ(pose->GetCount(), 1) << pose->GetName() << ": names matching nothing add nothing";
            EXPECT_EQ(pose->GetNode(0), arm);
            EXPECT_EQ(pose->GetMatrix(0).Get(3, 0), 5.0);
            // Bind poses ignore the Local field and keep a global matrix, while rest poses follow
            // it. The expected value is therefore the opposite of IsBindPose.
            EXPECT_EQ(pose->IsLocalMatrix(0), !pose->IsBindPose()) << pose->GetName();
        }
        read->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Older attribute records

TEST_F(Zel6SceneGraphTest, OlderAttributeRecordsFillTheAttributes)
{
    // These models keep attribute values directly in the model record, in plain fields, a
    // "Properties" block or nested channels. The file shows which source wins and which version
    // numbers switch a field on.
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"Model"});
            WriteObjects6(zel, [&] {
                // A channel is a field with a name and a block. The block may hold a value or
                // further channels, so the helper takes a callback and can be nested.
                const auto channel = [&](const char* name, const std::function<void()>& inner) {
                    zel.FieldWriteBegin("Channel");
                    zel.FieldWriteS(name);
                    zel.FieldWriteBlockBegin();
                    inner();
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                };
                // The colour sits one level down, in channels X, Y and Z under "Color". The
                // "Transform" channel before it also has a Default, so a reader that took the
                // first Default it met would get 9.0 as a colour part.
                const auto colourChannels = [&](double r) {
                    channel("Transform", [&] { zel.FieldWriteD("Default", 9.0); });
                    channel("Color", [&] {
                        channel("X", [&] { zel.FieldWriteD("Default", r); });
                        channel("Y", [&] { zel.FieldWriteD("Default", 0.5); });
                        channel("Z", [&] { zel.FieldWriteD("Default", 0.25); });
                    });
                };
                // Both sources are present and disagree: the block says (0, 0, 1) and the channels
                // say (1, 0.5, 0.25). The block has to win.
                WriteObject6(zel, "Model", "Model::WithProperties", "Marker", [&] {
                    zel.FieldWriteBegin("Properties");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteD("Size", 3.0);
                    Write3(zel, "Color", 0.0, 0.0, 1.0);
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                    colourChannels(1.0);
                });
                // Without a "Properties" block the channels are used, so the colour becomes (0.75,
                // 0.5, 0.25).
                WriteObject6(zel, "Model", "Model::WithChannels", "Marker", [&] { colourChannels(0.75); });
                // These two records have no fields at all. What is checked on them is the state
                // that the reader gives a fresh effector or camera.
                WriteObject6(zel, "Model", "Model::Reach", "IKEffector");
                WriteObject6(zel, "Model", "Model::Lens", "Camera");
                // The two lamps have the same intensity and differ in LightTypeVersion. At 201 the
                // intensity is ignored, and from the second lamp's 202 the fields are taken.
                WriteObject6(zel, "Model", "Model::Old Lamp", "Light", [&] {
                    zel.FieldWriteI("LightTypeVersion", 201);
                    zel.FieldWriteD("Intensity", 12.0);
                });
                WriteObject6(zel, "Model", "Model::New Lamp", "Light", [&] {
                    zel.FieldWriteI("LightTypeVersion", 202);
                    Write3(zel, "Color", 0.5, 0.25, 0.0);
                    zel.FieldWriteD("Intensity", 12.0);
                    zel.FieldWriteI("LightType", 2);
                });
            });
        }, binary, "legacy");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        KZelMarker* withProperties = KZelCheckedCast<KZelMarker>(Node(read, "WithProperties")->GetNodeAttribute());
        ASSERT_NE(withProperties, nullptr);
        EXPECT_EQ(withProperties->Size.Get(), 3.0);
        EXPECT_EQ(withProperties->Color.Get(), zelVectorTemplate3<double>(0.0, 0.0, 1.0));
        KZelMarker* withChannels = KZelCheckedCast<KZelMarker>(Node(read, "WithChannels")->GetNodeAttribute());
        ASSERT_NE(withChannels, nullptr);
        EXPECT_EQ(withChannels->Color.Get(), zelVectorTemplate3<double>(0.75, 0.5, 0.25));

        KZelMarker* reach = KZelCheckedCast<KZelMarker>(Node(read, "Reach")->GetNodeAttribute());
        ASSERT_NE(reach, nullptr);
        EXPECT_EQ(reach->GetType(), KZelMarker::eMarkerIKEffector);
        // The reach properties must exist even though the record has no reach fields, and both
        // start at 0.
        EXPECT_NE(reach->GetIKReachTranslation(), nullptr);
        EXPECT_NE(reach->GetIKReachRotation(), nullptr);
        EXPECT_EQ(reach->GetDefaultIKReachTranslation(), 0.0);
        EXPECT_EQ(reach->GetDefaultIKReachRotation(), 0.0);

        KZelCamera* lens = Node(read, "Lens")->GetCamera();
        ASSERT_NE(lens, nullptr);
        EXPECT_EQ(lens->AudioColor.Get(), zelVectorTemplate3<double>(0.0, 1.0, 0.0));
        EXPECT_EQ(lens->OrthoZoom.Get(), 1.0);

        KZelLight* old = Node(read, "Old Lamp")->GetLight();
        ASSERT_NE(old, nullptr);
        // The expected value is taken from a newly made light, so the test needs no copy of the
        // default and still holds if that default changes.
        EXPECT_EQ(old->Intensity.Get(), KZelLight::Create(mManager, "Fresh")->Intensity.Get());
        KZelLight* fresh = Node(read, "New Lamp")->GetLight();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->Intensity.Get(), 12.0);
        EXPECT_EQ(fresh->Color.Get(), zelVectorTemplate3<double>(0.5, 0.25, 0.0));
        EXPECT_EQ(fresh->LightType.Get(), static_cast<KZelLight::ELightType>(2));
        read->Destroy();
    }
}

// Calls the edge-reading step by itself, twice on the same mesh. The first field has three values
// and sets the count to 3. The second is present but empty, and it must not shrink the array to
// zero.
TEST_F(Zel6SceneGraphTest, MeshEdgesAreSizedToTheirValuesAndAnEmptyFieldLeavesThem)
{
    for (const bool binary : {false, true}) {
        KZelMesh* mesh = KZelMesh::Create(mManager, "Edgy");
        ReadBlock([](KZel& zel) {
            zel.FieldWriteBegin("Edges");
            // All three values go into the one open field, so the reader has to derive the edge
            // count from the number of values; no separate count is written.
            zel.FieldWriteI(3), zel.FieldWriteI(1), zel.FieldWriteI(4);
            zel.FieldWriteEnd();
        }, binary, [&](KZelReaderZel6Impl& impl) { KZel6SceneGraph::ReadMeshEdges(impl, *mesh); });
        ASSERT_EQ(mesh->GetMeshEdgeCount(), 3);
        EXPECT_EQ(mesh->GetMeshEdge(2), 4);
        // The field is there but holds no values, which is a different case from a record without
        // the field.
        ReadBlock([](KZel& zel) {
            zel.FieldWriteBegin("Edges");
            zel.FieldWriteEnd();
        }, binary, [&](KZelReaderZel6Impl& impl) { KZel6SceneGraph::ReadMeshEdges(impl, *mesh); });
        EXPECT_EQ(mesh->GetMeshEdgeCount(), 3);
        // The mesh was made in the manager and belongs to no read scene, so no scene destroys it.
        mesh->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// Display fields, flags and link offsets

TEST_F(Zel6SceneGraphTest, DisplayFieldsFlagsAndLinkOffsets)
{
    // The check is the step that ReadBlock runs inside the open block, so it does the reading as
    // well as the comparing. The name is used just to label failures.
    struct Case
    {
        const char* mName;
        std::function<void(KZel&)> mRecords;
        std::function<void(KZelReaderZel6Impl&)> mCheck;
    };
    // One node and one character serve all the cases and both encodings. Whatever a case leaves
    // behind is there for the next one, so the helpers below put back what they depend on.
    KZelNode* node = KZelNode::Create(mManager, "Shown");
    KZelCharacter* character = KZelCharacter::Create(mManager, "Linked");
    // The result of the lookup is dropped. If the slot is empty, the caller gets a link as
    // constructed.
    const auto link = [&](ECharacterNodeId id) {
        KZelCharacterLink value;
        character->GetCharacterLink(id, &value);
        return value;
    };
    // Sets a fixed mode before reading, so the outcome does not depend on the case that ran
    // before.
    const auto shading = [&](KZelReaderZel6Impl& impl) {
        node->SetShadingMode(KZelNode::eFullShading);
        KZel6SceneGraph::ReadNodeDisplay(impl, *node);
    };
    // Does not reset the node, unlike the shading helper. The case with the wrong spelling
    // therefore starts from the mode left by the case before it.
    const auto culling = [&](KZelReaderZel6Impl& impl) { KZel6SceneGraph::ReadNodeCulling(impl, *node); };
    // Returns a step for one slot. The slot is captured by value because the outer parameter is
    // gone by the time the step runs. Each run first stores a plain link named "Template", so the
    // offsets are read onto known defaults in both encodings.
    const auto offsets = [&](ECharacterNodeId id) {
        return [&, id](KZelReaderZel6Impl& impl) {
            KZelCharacterLink named;
            named.mName = "Template";
            character->SetCharacterLink(id, named, false);
            KZel6SceneGraph::ReadCharacterLinkOffsets(impl, *character, id);
        };
    };
    // The order of the two culling cases matters, so keep them together when adding entries. The
    // link cases each use their own slot and do not affect one another.
    const std::vector<Case> cases = {
        {"Shading Y", [](KZel& zel) { zel.FieldWriteCH("Shading", 'Y'); },
         [&](KZelReaderZel6Impl& impl) {
             shading(impl);
             EXPECT_EQ(node->GetShadingMode(), 3);
         }},
        {"Shading w", [](KZel& zel) { zel.FieldWriteCH("Shading", 'w'); },
         [&](KZelReaderZel6Impl& impl) {
             shading(impl);
             EXPECT_EQ(node->GetShadingMode(), 0);
         }},
        {"no Shading", [](KZel&) {},
         [&](KZelReaderZel6Impl& impl) {
             shading(impl);
             // With no field at all the mode still changes from the preset one to 0, so a missing
             // field resets the node and does not leave it alone.
             EXPECT_EQ(node->GetShadingMode(), 0);
         }},
        {"CullingOnCW", [](KZel& zel) { zel.FieldWriteC("Culling", "CullingOnCW"); },
         [&](KZelReaderZel6Impl& impl) {
             culling(impl);
             EXPECT_EQ(node->GetCullingMode(), 2);
         }},
        {"cullingoncw", [](KZel& zel) { zel.FieldWriteC("Culling", "cullingoncw"); },
         [&](KZelReaderZel6Impl& impl) {
             culling(impl);
             // The name is matched with its exact case. The node still had mode 2 from the case
             // above, so a result of 0 shows that an unknown name resets the mode.
             EXPECT_EQ(node->GetCullingMode(), 0);
         }},
        {"ObjectFlags", [](KZel& zel) { zel.FieldWriteI("ObjectFlags", 5); },
         [&](KZelReaderZel6Impl& impl) {
             // The upper twelve bits are set beforehand and must survive. The record's 5 is seen
             // in the low part, which gives 0xFFF00005.
             node->SetObjectFlags(0xFFF00001u);
             KZelReadObjectFlags(*impl.mZel, *node);
             EXPECT_EQ(node->GetObjectFlags(), 0xFFF00005u);
         }},
        {"SOFFSETY alone", [](KZel& zel) { zel.FieldWriteD("SOFFSETY", 2.5); },
         [&](KZelReaderZel6Impl& impl) {
             offsets(eCharacterHips)(impl);
             const KZelCharacterLink read = link(eCharacterHips);
             // The axes that are not in the record get a scale of 1, while y takes the 2.5.
             // Without a ROTATIONSPACE field the rotation flag stays off.
             EXPECT_EQ(read.mOffsetS[0], 1.0);
             EXPECT_EQ(read.mOffsetS[1], 2.5);
             EXPECT_EQ(read.mOffsetS[2], 1.0);
             EXPECT_FALSE(read.mHasRotSpace);
         }},
        {"empty NAME", [](KZel& zel) { zel.FieldWriteS("NAME", ""); },
         [&](KZelReaderZel6Impl& impl) {
             offsets(eCharacterSpine)(impl);
             // An empty name in the record does not wipe the name that the link already had.
             EXPECT_STREQ(link(eCharacterSpine).mName.Buffer(), "Template");
         }},
        {"XMINENABLE without MIN",
         [](KZel& zel) {
             zel.FieldWriteBegin("ROTATIONSPACE");
             zel.FieldWriteBlockBegin();
             zel.FieldWriteI("XMINENABLE", 1);
             zel.FieldWriteBlockEnd();
             zel.FieldWriteEnd();
         },
         [&](KZelReaderZel6Impl& impl) {
             offsets(eCharacterLeftUpLeg)(impl);
             const KZelCharacterLink read = link(eCharacterLeftUpLeg);
             EXPECT_TRUE(read.mHasRotSpace);
             // Each variable starts with the opposite of what is expected, so the test fails if
             // the getter does not write to it.
             bool x = false, y = true, z = true;
             read.mRLimits.GetLimitMinActive(x, y, z);
             EXPECT_TRUE(x);
             EXPECT_FALSE(y);
             // Switching the limit on works without a MIN field, and the limit value is then 0.
             EXPECT_EQ(read.mRLimits.GetLimitMin()[0], 0.0);
         }},
        {"MIN without MAX",
         [](KZel& zel) {
             zel.FieldWriteBegin("ROTATIONSPACE");
             zel.FieldWriteBlockBegin();
             Write3(zel, "MIN", 1.0, 2.0, 3.0);
             zel.FieldWriteBlockEnd();
             zel.FieldWriteEnd();
         },
         [&](KZelReaderZel6Impl& impl) {
             offsets(eCharacterRightUpLeg)(impl);
             const KZelCharacterLink read = link(eCharacterRightUpLeg);
             // A missing MAX takes over the minimum: MIN is (1, 2, 3), so the z of the maximum is
             // 3.
             EXPECT_EQ(read.mRLimits.GetLimitMax()[2], 3.0);
             EXPECT_EQ(read.mRLimits.GetLimitMin()[1], 2.0);
         }},
        {"MAX with two values",
         [](KZel& zel) {
             zel.FieldWriteBegin("ROTATIONSPACE");
             zel.FieldWriteBlockBegin();
             Write3(zel, "MIN", 1.0, 2.0, 3.0);
             zel.FieldWriteBegin("MAX");
             zel.FieldWriteD(7.0);
             zel.FieldWriteD(8.0);
             zel.FieldWriteEnd();
             zel.FieldWriteBlockEnd();
             zel.FieldWriteEnd();
         },
         [&](KZelReaderZel6Impl& impl) {
             // A value the field lacks leaves the working vector's: the minimum's z.
             offsets(eCharacterRightLeg)(impl);
             const KZelVector4 max = link(eCharacterRightLeg).mRLimits.GetLimitMax();
             EXPECT_EQ(max[0], 7.0);
             EXPECT_EQ(max[1], 8.0);
             EXPECT_EQ(max[2], 3.0);
         }},
        {"ROTATIONSPACE without block", [](KZel& zel) { zel.FieldWriteI("ROTATIONSPACE", 1); },
         [&](KZelReaderZel6Impl& impl) {
             // The field is a plain number here and opens no block. Its presence alone turns the
             // rotation flag on.
             offsets(eCharacterLeftLeg)(impl);
             EXPECT_TRUE(link(eCharacterLeftLeg).mHasRotSpace);
         }},
    };
    for (const bool binary : {false, true}) {
        for (const Case& test : cases) {
            // Names the case and the encoding in failure messages, since all cases go through the
            // same few lines.
            SCOPED_TRACE(std::string(test.mName) + (binary ? " binary" : " ascii"));
            // The block file has one name for each encoding and is written anew for each case.
            ReadBlock(test.mRecords, binary, test.mCheck);
        }
    }
    // Both objects were made in the manager, outside any scene, so the test removes them once all
    // the cases are done.
    node->Destroy();
    character->Destroy();
}

// ---------------------------------------------------------------------------------------
// Connections

TEST_F(Zel6SceneGraphTest, ConnectionsReachAttributesPropertiesAndTheDocument)
{
    // Connection records name models, but the link may have to end at the model's attribute, at
    // one of its properties or at the scene itself. The list mixes such cases with records that
    // must have no effect.
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"Model", "Deformer", "Texture", "Thing"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Model", "Model::Body", "Mesh");
                WriteObject6(zel, "Model", "Model::Lens", "Camera");
                WriteObject6(zel, "Deformer", "Deformer::Skin", "Skin");
                WriteObject6(zel, "Texture", "Texture::Paint", "");
                WriteObject6(zel, "Texture", "Texture::Back", "");
                // Knob has an object property that can take a connection. It stands in for a plain
                // object at the ends of the records below.
                WriteObject6(zel, "Thing", "Thing::Knob", "", [&] {
                    WriteBlock(zel, "Properties70", [&] {
                        WriteProperty(zel, "Target", "object", "", "");
                        WriteProperty(zel, "Turn", "double", "Number", "", [&] { zel.FieldWriteD(1.0); });
                    });
                });
            });
            WriteConnections(zel, [&] {
                // A deformer aimed at a mesh model is attached to the mesh and not to the node.
                WriteConnect(zel, {"OO", "Deformer::Skin", "Model::Body"});
                // The same texture goes to two models with different results. On the camera model
                // it moves to the camera, while on the mesh model it stays on the node.
                WriteConnect(zel, {"OO", "Texture::Paint", "Model::Lens"});
                WriteConnect(zel, {"OO", "Texture::Paint", "Model::Body"});
                // The property belongs to the camera, although the record names the model. The
                // reader has to look for it on the attribute.
                WriteConnect(zel, {"OP", "Texture::Back", "Model::Lens", "Background Texture"});
                // With this kind the source is the document being read. The second value is not
                // used to find an object, so Target ends up connected to the scene.
                WriteConnect(zel, {"EP", "unused", "Thing::Knob", "Target"});
                // Written twice on purpose. The second record must not add another link.
                WriteConnect(zel, {"OO", "Thing::Knob", "Model::Body"});
                WriteConnect(zel, {"OO", "Thing::Knob", "Model::Body"});
                // From here on no record may connect Knob to Lens. The kind in lower case, the
                // kind with an extra letter, the unknown object and the unknown property are each
                // passed over, and the read goes on.
                WriteConnect(zel, {"oo", "Thing::Knob", "Model::Lens"});
                WriteConnect(zel, {"OOx", "Thing::Knob", "Model::Lens"});
                WriteConnect(zel, {"OO", "Thing::Nothing", "Model::Lens"});
                WriteConnect(zel, {"PO", "Thing::Knob", "Missing", "Model::Lens"});
                WriteConnect(zel, {"OP", "Thing::Knob", "Model::Lens", "Missing"});
            });
        }, binary, "connections");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        KZelNode* body = Node(read, "Body");
        KZelNode* lens = Node(read, "Lens");
        KZelObject* skin = Member(*read, KZelSkin::ClassId, "Skin");
        KZelObject* paint = Member(*read, KZelFileTexture::ClassId, "Paint");
        KZelObject* back = Member(*read, KZelFileTexture::ClassId, "Back");
        // Looked up in the reader's table by its full record name, so the test does not depend on
        // the class given to a "Thing".
        KZelObject* knob = mReader->GetImpl()->FindObject(KString("Thing::Knob"));
        ASSERT_TRUE(body && lens && skin && paint && back && knob);
        // This pair of checks shows that the skin was moved to the attribute and not just copied
        // there: the mesh has it and the node does not.
        EXPECT_TRUE(body->GetNodeAttribute()->GetRootProperty().IsConnectedSrcObject(skin));
        EXPECT_FALSE(body->GetRootProperty().IsConnectedSrcObject(skin));
        EXPECT_TRUE(lens->GetCamera()->GetRootProperty().IsConnectedSrcObject(paint));
        EXPECT_TRUE(body->GetRootProperty().IsConnectedSrcObject(paint));
        EXPECT_TRUE(lens->GetCamera()->FindProperty("Background Texture").IsConnectedSrcObject(back));
        EXPECT_TRUE(knob->FindProperty("Target").IsConnectedSrcObject(read));
        // The links are counted because a test for being connected would pass with two of them
        // just as well as with one.
        int knobs = 0;
        for (int i = 0; i < body->GetSrcObjectCount(); ++i)
            knobs += body->GetSrcObject(i) == knob ? 1 : 0;
        EXPECT_EQ(knobs, 1) << "the same connection twice connects once";
        EXPECT_FALSE(lens->GetRootProperty().IsConnectedSrcObject(knob)) << "unknown kinds are skipped";
        read->Destroy();
    }
}

// ---------------------------------------------------------------------------------------
// References

TEST_F(Zel6SceneGraphTest, ReferencesAreAnnouncedAndListed)
{
    // Opens one "Document" block inside the other, then closes them all from the inside out. The
    // names {"a", "b", "c"} thus describe c, contained in b, contained in a.
    const auto chain = [](KZel& zel, std::initializer_list<const char*> names) {
        int depth = 0;
        for (const char* name : names) {
            zel.FieldWriteBegin("Document");
            zel.FieldWriteS(name);
            zel.FieldWriteBlockBegin();
            ++depth;
        }
        for (; depth > 0; --depth) {
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
    };
    // Without the block the record is just a name and a kind, with no object to refer to.
    const auto reference = [&](KZel& zel, const char* name, const char* kind, const char* object, bool block) {
        zel.FieldWriteBegin("Reference");
        zel.FieldWriteS(name);
        zel.FieldWriteS(kind);
        if (block) {
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("Object", object);
            chain(zel, {"Outer", "Inner"});
            zel.FieldWriteBlockEnd();
        }
        zel.FieldWriteEnd();
    };
    // Joins the parts of each event into one string, so the number of events, their order and
    // their content can be checked with a single comparison.
    struct Listener : kzelevents::KZelListener
    {
        void OnReferenced(const KZelEventReferencedDocument* event)
        {
            heard.push_back(std::string(event->mDocumentName.Buffer()) + "|" + event->mObjectType.Buffer() + "|" +
                            event->mParentFullName.Buffer() + "|" + event->mFilePathUrl.Buffer());
        }
        std::vector<std::string> heard;
    };
    // A reader that opened what is announced would wait here for ever.
    const std::string fifo = Path("lib.zel");
    // Opening a named pipe for reading blocks until something writes to it, so a hang would reveal
    // an attempt to load the library. It is made once, before the loop, because mkfifo fails if
    // the path exists.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool binary : {false, true}) {
        const std::string path = MakeFile6(Path(binary ? "references.zel" : "references-text.zel"), [&](KZel& zel) {
            zel.FieldWriteBegin("References");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("FilePathUrl");
            zel.FieldWriteS(fifo.c_str());
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("ObjectType", "Library");
            chain(zel, {"a", "b", "c"});
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            // The three references differ in one way each: the second spells its kind in lower
            // case and the third has no block.
            reference(zel, "Ref1", "External", "Material::Steel", true);
            reference(zel, "Ref2", "external", "Material::Iron", true);
            reference(zel, "Ref3", "External", "Material::Gone", false);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }, binary);
        Listener listener;
        mReader = MakeReader();
        // The reader opens the file through its own engine now and uses it for the whole read at
        // the end.
        ASSERT_TRUE(Open(*mReader, path));
        KZelScene* read = KZelScene::Create(mManager, "Read");
        // The event is sent to the scene being read, so the listener must be bound to it before
        // the list is read.
        listener.Bind(*read, &Listener::OnReferenced);
        // The list is read alone, as the main read does first.
        Zel6TypeReadReferences references;
        // A second engine on the same file reads the list first, which leaves the position of the
        // reader's own engine untouched.
        KZel zel;
        ASSERT_TRUE(zel.ProjectOpen(path.c_str(), nullptr, false, true));
        KZelReaderZel6Impl& impl = *mReader->GetImpl();
        // The reader's engine is remembered and put back after the step. Without that, the later
        // Read would work on the closed local engine.
        KZel* const own = impl.mZel;
        impl.mZel = &zel;
        EXPECT_TRUE(KZel6SceneGraph::ReadReferences(impl, *read, references));
        impl.mZel = own;
        zel.ProjectClose();
        // For a library the innermost document is the name and the ones around it form the parent
        // path: a, b, c gives "c" and "a::b".
        EXPECT_EQ(listener.heard, std::vector<std::string>{"c|Library|a::b|" + fifo});
        ASSERT_EQ(references.GetCount(), 2) << "a reference without block is not recorded";
        // The kind is compared with its exact case, so "external" is recorded as a reference but
        // not as an external one.
        EXPECT_TRUE(references.GetEntry(0).mExternal);
        EXPECT_FALSE(references.GetEntry(1).mExternal);
        // Here the name is that of the outermost document and the path is the full chain, unlike
        // in the library event, where the name is the innermost.
        EXPECT_STREQ(references.GetEntry(0).mDocumentName.Buffer(), "Outer");
        EXPECT_STREQ(references.GetEntry(0).mDocumentPath.Buffer(), "Outer::Inner");
        EXPECT_STREQ(references.GetEntry(1).mObjectName.Buffer(), "Material::Iron");

        // The whole read: nothing resolves the external reference.
        listener.heard.clear();
        mReader->GetReadOptions(true);
        // An unresolved reference does not fail the read. It returns true and reports the problem
        // through the error id, so a caller that looks at the result alone would miss it.
        EXPECT_TRUE(mReader->Read(read));
        EXPECT_EQ(mReader->GetLastErrorID(), 8);
        EXPECT_EQ(listener.heard.size(), 1u);
        // The scene goes before the listener bound to it, which leaves scope at the end of the
        // pass.
        read->Destroy();
        mReader.reset();
    }
}

// Builds the object that the reference points to in memory first, so the reference can be
// resolved. Two records then use it, one through a field of a model and one through its own
// header, and both must get a clone.
TEST_F(Zel6SceneGraphTest, ARecordReferringToALoadedObjectClonesIt)
{
    // The nesting has to match the file: the library Outer holds Inner, which holds the source.
    // The reader finds the source by following these names, so all three must be connected before
    // the read.
    KZelLibrary* outer = KZelLibrary::Create(mManager, "Outer");
    KZelDocument* inner = KZelDocument::Create(mManager, "Inner");
    ASSERT_TRUE(outer->ConnectSrcObject(inner));
    KZelNull* source = KZelNull::Create(mManager, "Stand");
    // A clone has to carry this value. No record in the file contains 33, so it can come from
    // nowhere else.
    source->Size.Set(33.0);
    ASSERT_TRUE(inner->ConnectSrcObject(source));
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            zel.FieldWriteBegin("References");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("Reference");
            zel.FieldWriteS("Ref1");
            zel.FieldWriteS("External");
            zel.FieldWriteBlockBegin();
            // The object is given by its full name, with the attribute prefix, while the source in
            // memory is called just "Stand".
            zel.FieldWriteS("Object", "NodeAttribute::Stand");
            zel.FieldWriteBegin("Document");
            zel.FieldWriteS("Outer");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("Document");
            zel.FieldWriteS("Inner");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            WriteDefinitions6(zel, {"NodeAttribute", "Model"});
            WriteObjects6(zel, [&] {
                // The last argument puts the reference name in the header of the object record
                // itself.
                WriteObject6(zel, "NodeAttribute", "NodeAttribute::Headed", "Null", [] {}, "Ref1");
                WriteObject6(zel, "Model", "Model::Copy", "Null", [&] {
                    // The reference says what to clone and the name field says what to call the
                    // result, so the clone is "Copied" and not "Stand".
                    zel.FieldWriteS("NodeAttributeRefTo", "Ref1");
                    zel.FieldWriteS("NodeAttributeName", "NodeAttribute::Copied");
                });
            });
        }, binary, "cloned");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        // The opposite of the unresolved case in the test before: once the object is found, that
        // error id must not appear.
        EXPECT_NE(mReader->GetLastErrorID(), 8);
        KZelNull* copied = KZelCheckedCast<KZelNull>(Node(read, "Copy")->GetNodeAttribute());
        ASSERT_NE(copied, nullptr);
        // The model must get an object of its own. Sharing the source would tie the scene to a
        // document outside it, so the clone just keeps a reference back to the source.
        EXPECT_NE(copied, source);
        EXPECT_EQ(copied->GetReferenceTo(), source);
        EXPECT_EQ(copied->Size.Get(), 33.0);
        EXPECT_STREQ(copied->GetName(), "Copied");
        KZelNull* headed = KZelCheckedCast<KZelNull>(Member(*read, KZelNull::ClassId, "Headed"));
        ASSERT_NE(headed, nullptr) << "a \"ReferenceTo\" header clones too";
        EXPECT_EQ(headed->GetReferenceTo(), source);
        EXPECT_EQ(headed->Size.Get(), 33.0);
        read->Destroy();
        // Both passes clone the same source objects, which stay in the manager; the reader and the
        // scene are made anew.
        mReader.reset();
    }
}

// ---------------------------------------------------------------------------------------
// Characters and selections

TEST_F(Zel6SceneGraphTest, CharactersLinkByNameOrPosition)
{
    // The link's own name selects the slot, while NAME and the offset are the contents. Giving
    // each link a different offset shows which record ended up in which slot.
    const auto link = [](KZel& zel, const char* name, const char* templateName, double x) {
        zel.FieldWriteBegin("LINK");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("NAME", templateName);
        zel.FieldWriteD("TOFFSETX", x);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    };
    // A group is a field whose block contains its links, and it may be empty.
    const auto group = [](KZel& zel, const char* name, const std::function<void()>& links) {
        zel.FieldWriteBegin(name);
        zel.FieldWriteBlockBegin();
        links();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    };
    // The slot names are asked from the class and not typed in, so the records match whatever
    // names it uses.
    const char* spine1 = KZelCharacter::GetCharacterGroupNameByIndex(eCharacterGroupSpine, 1);
    const char* spine0 = KZelCharacter::GetCharacterGroupNameByIndex(eCharacterGroupSpine, 0);
    const char* hips = KZelCharacter::GetCharacterGroupNameByIndex(eCharacterGroupBase, 0);
    const int rollSize = KZelCharacter::GetCharacterGroupCount(eCharacterGroupRoll);
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([&](KZel& zel) {
            WriteDefinitions6(zel, {"Constraint"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Constraint", "Character::Hero", "Character", [&] {
                    zel.FieldWriteB("LOCK_XFORM", true);
                    group(zel, "SPINE", [&] {
                        // The links come in reverse order and just one has the "Character::"
                        // prefix. Both must reach the slot that their name gives, so neither
                        // position nor prefix may decide.
                        link(zel, (std::string("Character::") + spine1).c_str(), "Second", 2.0);
                        link(zel, spine0, "First", 1.0);
                        // A name of another group is skipped.
                        link(zel, hips, "Wrong", 9.0);
                    });
                    group(zel, "ROLL", [&] {
                        // These links have no name, so the position counts: link i goes to slot i
                        // with offset 10 + i. The loop runs one past the group's size, and that
                        // last link has no slot and must be dropped.
                        for (int i = 0; i <= rollSize; ++i)
                            link(zel, "", ("Roll" + std::to_string(i)).c_str(), 10.0 + i);
                    });
                    // A group without links must do no harm to those already read.
                    group(zel, "PROPS", [] {});
                });
            });
        }, binary, "characters");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        ASSERT_EQ(read->GetCharacterCount(), 1);
        KZelCharacter* hero = read->GetCharacter(0);
        EXPECT_TRUE(hero->LockXForm.Get());
        EXPECT_FALSE(hero->LockPick.Get()) << "no LOCK_PICK reads false";
        KZelCharacterLink value;
        ASSERT_TRUE(hero->GetCharacterLink(KZelCharacter::GetCharacterGroupElementByIndex(eCharacterGroupSpine, 1),
                                           &value));
        EXPECT_STREQ(value.mName.Buffer(), "Second");
        EXPECT_EQ(value.mOffsetT[0], 2.0);
        ASSERT_TRUE(hero->GetCharacterLink(KZelCharacter::GetCharacterGroupElementByIndex(eCharacterGroupSpine, 0),
                                           &value));
        EXPECT_STREQ(value.mName.Buffer(), "First");
        // The hips name appeared inside the spine group, so it must not have filled the hips slot
        // from there.
        EXPECT_FALSE(hero->GetCharacterLink(eCharacterHips, &value));
        for (int i = 0; i < rollSize; ++i) {
            ASSERT_TRUE(hero->GetCharacterLink(KZelCharacter::GetCharacterGroupElementByIndex(eCharacterGroupRoll, i),
                                               &value));
            // Had the surplus link overwritten a slot or shifted the others, one of these offsets
            // would no longer be 10 plus its index.
            EXPECT_EQ(value.mOffsetT[0], 10.0 + i);
        }
        read->Destroy();
    }
}

// The arrays of a selection node are found by field name, and each may be missing. One node has a
// single array and a flag, and another has nothing.
TEST_F(Zel6SceneGraphTest, SelectionNodesReadTheirArraysByName)
{
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"SelectionNode", "Collection"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "SelectionNode", "SelectionNode::Three", "", [&] {
                    zel.FieldWriteBegin("VertexIndexArray");
                    zel.FieldWriteI(1), zel.FieldWriteI(5), zel.FieldWriteI(9);
                    zel.FieldWriteEnd();
                    // Before the version and the block: order does not matter.
                    zel.FieldWriteB("IsTheNodeInSet", true);
                    zel.FieldWriteI("SelectionNode", 100);
                });
                // With no fields the node is still made, its flag is false and its vertex array is
                // empty.
                WriteObject6(zel, "SelectionNode", "SelectionNode::Bare", "");
                // Two selection nodes are announced but none is connected. The set must still be
                // created.
                WriteObject6(zel, "Collection", "SelectionSet::Set", "SelectionSet",
                             [&] { zel.FieldWriteI("NbSelectionNodes", 2); });
            });
        }, binary, "selections");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        KZelSelectionNode* three =
            KZelCheckedCast<KZelSelectionNode>(Member(*read, KZelSelectionNode::ClassId, "Three"));
        ASSERT_NE(three, nullptr);
        ASSERT_EQ(three->mVertexIndices.GetCount(), 3);
        EXPECT_EQ(three->mVertexIndices[2], 9);
        // Just the vertex array was written, so its values must not turn up in the other two.
        EXPECT_EQ(three->mEdgeIndices.GetCount(), 0);
        EXPECT_EQ(three->mPolygonIndices.GetCount(), 0);
        EXPECT_TRUE(three->mIsTheNodeInSet);
        KZelSelectionNode* bare = KZelCheckedCast<KZelSelectionNode>(Member(*read, KZelSelectionNode::ClassId, "Bare"));
        ASSERT_NE(bare, nullptr);
        EXPECT_FALSE(bare->mIsTheNodeInSet);
        EXPECT_EQ(bare->mVertexIndices.GetCount(), 0);
        EXPECT_NE(Member(*read, KZelSelectionSet::ClassId, "Set"), nullptr);
        read->Destroy();
    }
}

/// A camera model: the legacy position in the record, another one in the property block.
void WriteCameraModel(KZel& zel, const char* name, double legacy, double block)
{
    // The two positions are given different values by the callers, so the result shows which one
    // the reader kept.
    WriteObject6(zel, "Model", name, "Camera", [&] {
        Write3(zel, "Position", legacy, legacy, legacy);
        WriteBlock(zel, "Properties70", [&] {
            WriteProperty(zel, "Position", "Vector", "", "A",
                          [&] { zel.FieldWriteD(block), zel.FieldWriteD(block), zel.FieldWriteD(block); });
        });
    });
}

// A producer camera ends with the plain Position field of its record, while an ordinary camera
// ends with its property block. The vectors needed for this are held by the reader and must not
// leak into the process-wide ones.
TEST_F(Zel6SceneGraphTest, ProducerCamerasKeepTheVectorsOfTheirOwnRecordAndTheProcessKeepsNone)
{
    // Copied before any read, so the last check can tell whether the shared vectors were changed.
    const KZelVector4 before = gZel6LastCamera.mPosition;
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"Model"});
            WriteObjects6(zel, [&] {
                // The producer camera comes first and the ordinary one second. Its 5.0 must
                // therefore go back before the second record replaces the remembered vectors.
                WriteCameraModel(zel, "Model::Producer Top", 5.0, 9.0);
                WriteCameraModel(zel, "Model::Shot", 2.0, 3.0);
            });
        }, binary, "producers");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        // The record holds 5 in the plain field and 9 in the block. The plain value wins for this
        // camera, while Shot, with 2 and 3, keeps the 3 from its block.
        EXPECT_EQ(read->GlobalCameraSettings().GetCameraProducerTop()->Position.Get(),
                  zelVectorTemplate3<double>(5.0, 5.0, 5.0));
        EXPECT_EQ(Node(read, "Shot")->GetCamera()->Position.Get(), zelVectorTemplate3<double>(3.0, 3.0, 3.0))
            << "only producer cameras go back";
        // The reader now remembers the plain position of the last camera record, which is Shot's
        // 2.0 and no longer the producer's 5.0.
        EXPECT_EQ(mReader->GetImpl()->mLastCamera.mPosition[0], 2.0);
        read->Destroy();
    }
    EXPECT_EQ(gZel6LastCamera.mPosition[0], before[0]) << "no reader writes the load-time vectors";
}

// The file name stored with embedded content may contain a path. Extraction must use the last part
// alone and put it in the media folder, while the camera's properties keep the text as written.
TEST_F(Zel6SceneGraphTest, APrecompositionFileIsExtractedUnderItsPlainNameOnly)
{
    const std::string content = Path("content.bin");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its content is embedded.
    std::ofstream(content, std::ios::binary) << "precomposed";
    // The media folder of the scene file read.
    const std::string media = Path("stereo.zlm");
    const std::string absolute = Path("absolute.bin");
    // One name climbs out of the folder and the other is absolute. Seen from the media folder,
    // "../escape.bin" would land beside the scene file, which is the first place checked below.
    for (const std::string& name : {std::string("../escape.bin"), absolute}) {
        SCOPED_TRACE(name);
        KZelScene* read = ReadFile([&](KZel& zel) {
            WriteDefinitions6(zel, {"Model"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Model", "Model::Rig", "CameraStereo", [&] {
                    WriteBlock(zel, "Properties70", [&] {
                        // The same name is used for both properties and for the embedded content,
                        // so each place the reader could take it from leads to the same test.
                        WriteProperty(zel, "PrecompFileName", "KString", "", "",
                                      [&] { zel.FieldWriteS(name.c_str()); });
                        WriteProperty(zel, "RelativePrecompFileName", "KString", "", "",
                                      [&] { zel.FieldWriteS(name.c_str()); });
                    });
                    zel.FieldWriteBegin("PrecompFileContent");
                    zel.FieldWriteEmbeddedFile(KString(content.c_str()), KString(name.c_str()));
                    zel.FieldWriteEnd();
                });
            });
        }, true, "stereo");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        EXPECT_FALSE(std::filesystem::exists(mFolder / "escape.bin"));
        EXPECT_FALSE(std::filesystem::exists(absolute));
        const std::string plain = name == absolute ? "absolute.bin" : "escape.bin";
        bool found = false;
        // The iterator throws if the folder does not exist. Checking first turns that case into an
        // ordinary failed expectation.
        if (std::filesystem::exists(media)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(media))
                found = found || entry.path().filename() == plain;
        }
        EXPECT_TRUE(found) << "extracted inside the media folder";
        // The camera keeps the names of its property block.
        KZelCameraStereo* stereo = KZelCheckedCast<KZelCameraStereo>(Node(read, "Rig")->GetNodeAttribute());
        ASSERT_NE(stereo, nullptr);
        // Only the file on disk gets the shortened name. The property is compared with the full
        // original text.
        EXPECT_STREQ(stereo->PrecompFileName.Get().Buffer(), name.c_str());
        read->Destroy();
        mReader.reset();
    }
}

// ---------------------------------------------------------------------------------------
// Bad input

TEST_F(Zel6SceneGraphTest, HostileRecordsReadSafely)
{
    // Each record here is readable but asks for something impossible. The read must still succeed,
    // leave such requests out and keep the valid objects.
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile([](KZel& zel) {
            WriteDefinitions6(zel, {"Collection", "Model", "Constraint", "Pose"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Collection", "Collection::Bag", "");
                // The name leads to a collection, which exists but is not an attribute, so the
                // node stays without one.
                WriteObject6(zel, "Model", "Model::Odd", "Null",
                             [&] { zel.FieldWriteS("NodeAttributeName", "Collection::Bag"); });
                WriteObject6(zel, "Constraint", "Character::Many", "Character", [&] {
                    zel.FieldWriteBegin("SPINE");
                    zel.FieldWriteBlockBegin();
                    // Unnamed links are placed by position. With this many of them, the position
                    // has to be checked against the size of the group before a slot is looked up.
                    for (int i = 0; i < 10000; ++i) {
                        zel.FieldWriteBegin("LINK");
                        zel.FieldWriteS("");
                        zel.FieldWriteBlockBegin();
                        zel.FieldWriteD("TOFFSETX", 1.0);
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    }
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                });
            });
            WriteConnections(zel, [&] {
                // Neither end exists in this record. In the next one both objects exist but
                // neither property does.
                WriteConnect(zel, {"OO", "Model::Nobody", "Model::Nowhere"});
                WriteConnect(zel, {"PP", "Model::Odd", "Nothing", "Model::Odd", "Nothing"});
                // Holds the kind and no names, so the reader must cope with values that are not
                // there.
                WriteConnect(zel, {"OO"});
                // Tries to put the scene's root under one of its own nodes, which would make the
                // hierarchy circular.
                WriteConnect(zel, {"OO", "Model::Scene", "Model::Odd"});
            });
        }, binary, "hostile");
        ASSERT_TRUE(mRead) << mReader->GetLastErrorString();
        KZelNode* odd = Node(read, "Odd");
        ASSERT_NE(odd, nullptr);
        EXPECT_EQ(odd->GetNodeAttribute(), nullptr);
        EXPECT_EQ(read->GetRootNode()->GetParent(), nullptr) << "the root never becomes a child";
        // The surplus links do not cost the character itself, which is still read.
        EXPECT_EQ(read->GetCharacterCount(), 1);
        read->Destroy();
    }
}

} // namespace
