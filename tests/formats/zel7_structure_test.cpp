// The scene structure of version-7 files: model records and their display fields, the
// content of nulls, cameras, lights and camera switchers, poses, selection sets, characters
// and constraints; written by the writer and read back, and read from records the test makes.

#include "zel7_reader_fixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "math/kzelmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;

/// The text of the record whose header holds the words, up to its closing brace; empty when
/// no record has them.
std::string Block(const std::string& text, const std::string& header)
{
    // The first occurrence of the words wins, so callers pass the quoted "Class::Name" of a
    // record, which sets the record itself apart from other lines that use only the bare name.
    const size_t at = text.find(header);
    if (at == std::string::npos)
        return std::string();
    // The search starts at the header, so the first brace found is the one that opens the record's
    // own block. With no brace after the header, open is npos, the loop does not run and the rest
    // of the text comes back.
    const size_t open = text.find('{', at);
    int depth = 0;
    // Nested blocks are passed over by counting depth: for "A: { B: { } }" it goes 1, 2, 1, 0, and
    // the text ends at the brace that brings it to 0. Braces inside quoted strings count too, so
    // names and values in the tested records must not hold unbalanced ones.
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return text.substr(at, i + 1 - at);
    }
    // Reached when the braces never balance; the tail is returned so that a failed expectation can
    // still print what was there.
    return text.substr(at);
}

/// The text without the lines that start (after their indent) with the field's name.
std::string WithoutField(const std::string& text, const std::string& field)
{
    // Works on the whole text, so the field goes from every record that has it, not from one. Only
    // the matching line is dropped: a field whose values or block run over several lines would
    // leave the rest behind.
    std::string out;
    for (const std::string& line : Lines(text)) {
        const size_t start = line.find_first_not_of(" \t");
        // The colon is part of the comparison, so "Shading" does not remove a line that starts
        // with "ShadingModel:". A line that only mentions the name further along is kept.
        if (start != std::string::npos && line.compare(start, field.size() + 1, field + ":") == 0)
            continue;
        out += line + "\n";
    }
    return out;
}

// Gives the first object of T's class whose bare name matches exactly, without a prefix such as
// "Model::". Because the class is part of the lookup, a node and its attribute may share a name
// and still be told apart by T.
template <typename T>
T* Find(KZelScene* scene, const char* name)
{
    // The scene is tested in the loop condition, so a null scene gives nullptr and the caller's
    // own assertion reports the failure.
    for (int i = 0; scene && i < scene->GetSrcObjectCount(T::ClassId); ++i) {
        KZelObject* object = scene->GetSrcObject(T::ClassId, i);
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    }
    return nullptr;
}

// Offers two ways to get a file to read. Made builds one record by record, for content the writer
// would not produce, while ImportText takes text that came from Write, often with a field cut or
// replaced first.
class Zel7StructureTest : public Zel7ReaderTest
{
protected:
    /// A hand-made scene file: its types, then the objects and the connections the test writes.
    std::string Made(const char* name, std::initializer_list<const char*> types,
                     const std::function<void(KZel&)>& objects, const std::function<void(KZel&)>& links = nullptr,
                     bool binary = false)
    {
        return MakeFile(
            Path(name),
            [&](KZel& zel) {
                // The sections go out in a fixed order: document, definitions, objects,
                // connections. The types given here must name the record classes that the objects
                // callback writes.
                WriteSceneDocument(zel);
                WriteDefinitions(zel, types);
                zel.FieldWriteBegin("Objects");
                zel.FieldWriteBlockBegin();
                objects(zel);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBegin("Connections");
                zel.FieldWriteBlockBegin();
                // Without a links callback the "Connections" block is still written, only empty,
                // so each made file has the same outline.
                if (links)
                    links(zel);
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            },
            binary);
    }

    // Source comes first and destination second, so OO(zel, 10, 0) puts object 10 under id 0, the
    // id that stands for the root node.
    static void OO(KZel& zel, int64_t source, int64_t destination)
    {
        WriteLink(zel, "OO", [&] {
            zel.FieldWriteLL(source);
            zel.FieldWriteLL(destination);
        });
    }

    /// The text written to a file and read back from it.
    KZelScene* ImportText(const std::string& text, const char* name)
    {
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before Import opens the path. Binary mode keeps the line ends as they are, and
        // truncation lets a loop reuse one file name.
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
        return Import(Path(name));
    }
};

// ---------------------------------------------------------------------------------------
// Models

TEST_F(Zel7StructureTest, ModelDisplayFieldsAreWrittenByTheirTablesAndReadBack)
{
    KZelNode* wire = AddNode("Wire");
    wire->SetShadingMode(static_cast<KZelNode::EShadingMode>(1));
    // The value 7 is expected to come out as "CullingOff", while a named mode such as CullingOnCW
    // on the other node keeps its own word.
    wire->SetCullingMode(7);
    KZelNode* plain = AddNode("Plain");
    // Mode 0 is written by leaving "Shading" out altogether, which pairs with the reading side
    // below, where a record without the field gives 0.
    plain->SetShadingMode(static_cast<KZelNode::EShadingMode>(0));
    plain->SetCullingMode(KZelNode::eCullingOnCW);
    const std::string text = Write(mScene);
    const std::string wireBlock = Block(text, "\"Model::Wire\"");
    EXPECT_NE(wireBlock.find("Shading: W"), std::string::npos) << wireBlock;
    EXPECT_NE(wireBlock.find("Culling: \"CullingOff\""), std::string::npos) << wireBlock;
    EXPECT_NE(wireBlock.find("Version: 232"), std::string::npos);
    const std::string plainBlock = Block(text, "\"Model::Plain\"");
    EXPECT_EQ(plainBlock.find("Shading:"), std::string::npos) << plainBlock;
    EXPECT_NE(plainBlock.find("Culling: \"CullingOnCW\""), std::string::npos);

    // A record without "Shading" gives 0, "CullingOnCCW" 1, no "MultiLayer" a multi-layer node.
    std::string edited = WithoutField(text, "MultiLayer");
    // The closing quote is part of the search, so only the exact word matches. Wire is the one
    // node set to this value, which makes the hit its record; the 12 characters replaced are the
    // ten letters and both quotes.
    const size_t culling = edited.find("\"CullingOff\"");
    ASSERT_NE(culling, std::string::npos);
    edited.replace(culling, 12, "\"CullingOnCCW\"");
    const size_t shading = edited.find("Shading: W");
    ASSERT_NE(shading, std::string::npos);
    // Ten characters, "Shading: W", give way to another field, so the record loses its shading
    // while its other lines stay where they were.
    edited.replace(shading, 10, "Hidden: \"True\"");
    KZelScene* read = ImportText(edited, "display.zel");
    ASSERT_TRUE(mImported);
    KZelNode* node = Find<KZelNode>(read, "Wire");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetShadingMode(), 0);
    EXPECT_EQ(node->mCullingMode, KZelNode::eCullingOnCCW);
    EXPECT_TRUE(node->GetMultiLayer());
    // Plain's culling line was not edited, so its value shows that the change to Wire's record did
    // not spill over to the next one.
    KZelNode* other = Find<KZelNode>(read, "Plain");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->mCullingMode, KZelNode::eCullingOnCW);
}

TEST_F(Zel7StructureTest, OlderModelsOfSkeletonsUnderOtherNodesInheritTheFirstWay)
{
    KZelNode* parent = AddNode("Parent");
    KZelNode* bone = AddNode("Bone", parent);
    // Both conditions of the rule are set up here: the node has a skeleton attribute and its
    // parent is an ordinary node rather than the root.
    KZelSkeleton* skeleton = KZelSkeleton::Create(mScene, "BoneAttribute");
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
    bone->SetNodeAttribute(skeleton);
    bone->SetTransformationInheritType(eInheritRrs);
    const std::string text = Write(mScene);
    // The stored inherit type is the same in both files and only the version differs. At 231 the
    // reader puts eInheritRSrs in its place; at 232 the stored eInheritRrs stands.
    struct Case
    {
        const char* mVersion;
        ETransformInheritType mExpected;
    } cases[] = {{"Version: 231", eInheritRSrs}, {"Version: 232", eInheritRrs}};
    for (const Case& c : cases) {
        std::string edited = text;
        const size_t block = edited.find("\"Model::Bone\"");
        // Searching from Bone's header leaves Parent's version alone. If the header was not found,
        // block is npos and this search gives npos as well, so the one assertion below covers
        // both.
        const size_t version = edited.find("Version: 232", block);
        ASSERT_NE(version, std::string::npos);
        edited.replace(version, 12, c.mVersion);
        KZelScene* read = ImportText(edited, "inherit.zel");
        ASSERT_TRUE(mImported);
        KZelNode* readBone = Find<KZelNode>(read, "Bone");
        ASSERT_NE(readBone, nullptr);
        // Starts as the one type neither case expects, so a getter that left it untouched would
        // fail the comparison instead of passing by luck.
        ETransformInheritType inherit = eInheritRrSs;
        readBone->GetTransformationInheritType(inherit);
        EXPECT_EQ(inherit, c.mExpected) << c.mVersion;
    }
}

// ---------------------------------------------------------------------------------------
// Attributes

TEST_F(Zel7StructureTest, CameraFieldsAreWrittenAndTheirDefaultsRead)
{
    KZelCamera* camera = KZelCamera::Create(mScene, "Lens");
    AddNode("Eye")->SetNodeAttribute(camera);
    // Each value set here differs from the default checked at the end of the test (0,1,0 for the
    // colour and 1 for the zoom), so a field that was lost cannot look as if it had been read.
    camera->AudioColor.Set(zelVectorTemplate3<double>(1.0, 0.0, 0.0));
    camera->OrthoZoom.Set(3.0);
    camera->Position.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    // Never given to a node, unlike Lens; its record is the one that must stop after the common
    // content.
    KZelCamera* loose = KZelCamera::Create(mScene, "Loose");
    const std::string text = Write(mScene);
    const std::string block = Block(text, "\"NodeAttribute::Lens\"");
    for (const char* field : {"TypeFlags:", "GeometryVersion: 124", "Position: 1,2,3", "LookAt:", "AudioColor: 1,0,0",
                              "CameraOrthoZoom: 3"}) {
        EXPECT_NE(block.find(field), std::string::npos) << field << "\n" << block;
    }
    // A camera no node holds writes nothing after its common content.
    EXPECT_EQ(Block(text, "\"NodeAttribute::Loose\"").find("GeometryVersion"), std::string::npos);
    ASSERT_NE(loose, nullptr);

    KZelScene* read = ImportText(text, "camera.zel");
    ASSERT_TRUE(mImported);
    KZelCamera* same = Find<KZelCamera>(read, "Lens");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->AudioColor.Get(), zelVectorTemplate3<double>(1.0, 0.0, 0.0));
    EXPECT_EQ(same->OrthoZoom.Get(), 3.0);
    EXPECT_EQ(same->Position.Get(), zelVectorTemplate3<double>(1.0, 2.0, 3.0));

    // The fields win over the properties: without them the defaults stand.
    read = ImportText(WithoutField(WithoutField(text, "AudioColor"), "CameraOrthoZoom"), "camera2.zel");
    ASSERT_TRUE(mImported);
    KZelCamera* bare = Find<KZelCamera>(read, "Lens");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->AudioColor.Get(), zelVectorTemplate3<double>(0.0, 1.0, 0.0));
    EXPECT_EQ(bare->OrthoZoom.Get(), 1.0);
}

TEST_F(Zel7StructureTest, LightTypeVersionDecidesWhetherTheIntensityIsRead)
{
    // Version 201 ignores an intensity even when it is present, so the default stays. From 202 the
    // field counts: 25 is read as 25, and a record without it gives 0, not the default.
    struct Case
    {
        int mVersion;
        bool mWithIntensity;
        double mExpected; // below 0: the property's default
    } cases[] = {{201, true, -1.0}, {202, true, 25.0}, {202, false, 0.0}};
    // Taken from a fresh light instead of a literal, so the test follows the property's default if
    // that changes.
    const double defaultIntensity = KZelLight::Create(mScene, "Default")->Intensity.Get();
    for (const Case& c : cases) {
        const std::string path = Made("light.zel", {"NodeAttribute"}, [&](KZel& zel) {
            WriteObject(zel, "NodeAttribute", 5, "NodeAttribute::Lamp", "Light", [&] {
                zel.FieldWriteI("LightTypeVersion", c.mVersion);
                if (c.mWithIntensity)
                    zel.FieldWriteD("Intensity", 25.0);
            });
        });
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported);
        KZelLight* light = Find<KZelLight>(read, "Lamp");
        ASSERT_NE(light, nullptr);
        // The negative marker works because no case expects a negative intensity; a new case that
        // did would need another way to ask for the default.
        EXPECT_EQ(light->Intensity.Get(), c.mExpected < 0 ? defaultIntensity : c.mExpected) << c.mVersion;
        // None of the records has a "CastLight" field, so this also checks that its absence leaves
        // casting on, whatever the version.
        EXPECT_TRUE(light->CastLight.Get());
    }
}

TEST_F(Zel7StructureTest, LightsKeepTheirTypeAndCastingAcrossARoundTrip)
{
    // The two lights differ in both type and casting, so a reader that gave every light the same
    // values would fail on one of them.
    const struct
    {
        const char* mName;
        KZelLight::ELightType mType;
        bool mCast;
    } lights[] = {{"Spot", KZelLight::eSpotLight, false}, {"Sun", KZelLight::eInfiniteLight, true}};
    for (const auto& l : lights) {
        KZelLight* light = KZelLight::Create(mScene, l.mName);
        light->LightType.Set(l.mType);
        light->CastLight.Set(l.mCast);
        // Node and light carry the same name on purpose; Find<KZelLight> below still picks the
        // light, since it looks within one class.
        AddNode(l.mName)->SetNodeAttribute(light);
    }
    KZelScene* read = ImportText(Write(mScene), "lights.zel");
    ASSERT_TRUE(mImported);
    for (const auto& l : lights) {
        KZelLight* light = Find<KZelLight>(read, l.mName);
        ASSERT_NE(light, nullptr) << l.mName;
        EXPECT_EQ(light->LightType.Get(), l.mType) << l.mName;
        EXPECT_EQ(light->CastLight.Get(), l.mCast) << l.mName;
    }
}

TEST_F(Zel7StructureTest, LegacyLightFieldsFillOnlyWhatThePropertiesLeaveOut)
{
    const std::string path = Made("legacylight.zel", {"NodeAttribute"}, [&](KZel& zel) {
        WriteObject(zel, "NodeAttribute", 5, "NodeAttribute::Lamp", "Light", [&] {
            zel.FieldWriteBegin("Properties70");
            zel.FieldWriteBlockBegin();
            // The type is given twice with different values, spot as a property and infinite as a
            // field, so the result shows which of them was used.
            WriteP(zel, "LightType", "enum", "", "", [&] { zel.FieldWriteI(KZelLight::eSpotLight); });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteI("LightType", KZelLight::eInfiniteLight);
            // False is the telling value here: a light read without this field casts, so a field
            // that was skipped would show up as true.
            zel.FieldWriteB("CastLight", false);
        });
    });
    KZelScene* read = Import(path);
    ASSERT_TRUE(mImported);
    KZelLight* light = Find<KZelLight>(read, "Lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->LightType.Get(), KZelLight::eSpotLight) << "the property wins over the field";
    EXPECT_FALSE(light->CastLight.Get()) << "the field gives what no property gave";
}

TEST_F(Zel7StructureTest, NullsWriteTheirFlagsAndLightsTheirConstants)
{
    AddNode("Empty")->SetNodeAttribute(KZelNull::Create(mScene, "EmptyNull"));
    AddNode("Lamp")->SetNodeAttribute(KZelLight::Create(mScene, "LampLight"));
    const std::string text = Write(mScene);
    EXPECT_NE(Block(text, "\"NodeAttribute::EmptyNull\"").find("TypeFlags: \"Null\""), std::string::npos);
    const std::string light = Block(text, "\"NodeAttribute::LampLight\"");
    EXPECT_NE(light.find("TypeFlags: \"Light\""), std::string::npos) << light;
    EXPECT_NE(light.find("GeometryVersion: 124"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Camera switcher

TEST_F(Zel7StructureTest, SwitcherNamesTurnKeysIntoPlacesAmongTheCameras)
{
    // Creation order fixes the cameras' places: A is the first and B the second. The switcher
    // lists its names the other way round, so an index into the names and a place among the
    // cameras never agree for these two.
    for (const char* name : {"A", "B"})
        AddNode(name)->SetNodeAttribute(KZelCamera::Create(mScene, name));
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "Switcher");
    AddNode("Camera Switcher")->SetNodeAttribute(switcher);
    // Arrays are used because a string literal does not convert to a plain char* in C++.
    char b[] = "B";
    char a[] = "A";
    switcher->AddCameraName(b);
    switcher->AddCameraName(a);
    ASSERT_TRUE(mScene->CreateAnimStack("Take"));
    KZelObject* stack = mScene->FindSrcObject(KZelAnimStack::ClassId, "Take");
    KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    // The last argument asks for the curve to be created. The lookup after reading passes false,
    // so a curve that did not survive the file comes back null and fails there.
    KZelAnimCurve* curve = switcher->CameraIndex.GetCurve<KZelAnimCurve>(layer, nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->KeyModifyBegin();
    // Keys at 0, 1 and 2 seconds get the values 1, 2 and 3. The first two are one-based indices
    // into the names B and A; the third points past the end of the list.
    for (int i = 0; i < 3; ++i) {
        KTime time;
        time.SetSecondDouble(i);
        curve->KeySetValue(curve->KeyAdd(time), static_cast<float>(i + 1));
    }
    curve->KeyModifyEnd();

    const std::string text = Write(mScene);
    const std::string block = Block(text, "\"NodeAttribute::Switcher\"");
    EXPECT_NE(block.find("CameraName: 100"), std::string::npos) << block;
    EXPECT_NE(block.find("CameraIndexName: \"B\", \"A\""), std::string::npos) << block;

    KZelScene* read = ImportText(text, "switcher.zel");
    ASSERT_TRUE(mImported);
    // Fetched through the global camera settings rather than with Find, so the test also covers
    // the reader placing the switcher there.
    KZelCameraSwitcher* readSwitcher = read->GlobalCameraSettings().GetCameraSwitcher();
    ASSERT_NE(readSwitcher, nullptr);
    ASSERT_EQ(readSwitcher->GetCameraNameCount(), 2u);
    KZelObject* readStack = read->FindSrcObject(KZelAnimStack::ClassId, "Take");
    ASSERT_NE(readStack, nullptr);
    KZelAnimLayer* readLayer = static_cast<KZelAnimLayer*>(readStack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    KZelAnimCurve* readCurve = readSwitcher->CameraIndex.GetCurve<KZelAnimCurve>(readLayer, nullptr, false);
    ASSERT_NE(readCurve, nullptr);
    ASSERT_EQ(readCurve->KeyGetCount(), 3);
    // Key value 1 names B, the second camera, and becomes 2. Value 2 names A, the first camera,
    // and becomes 1. Value 3 has no name to go by and stays 3.
    const float expected[] = {2.0f, 1.0f, 3.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readCurve->KeyGetValue(i), expected[i]) << i;
    }
}

// ---------------------------------------------------------------------------------------
// Poses

TEST_F(Zel7StructureTest, RestEntriesCarryLocalAndTheRootIsNodeZero)
{
    KZelNode* arm = AddNode("Arm");
    KZelPose* rest = KZelPose::Create(mScene, "Rest");
    rest->SetIsBindPose(false);
    KZelMatrix matrix;
    // The third argument is the local flag: the root's entry is local and the arm's is not, so the
    // two results differ after reading.
    rest->Add(mScene->GetRootNode(), matrix, true, true);
    rest->Add(arm, matrix, false, true);
    KZelPose* bind = KZelPose::Create(mScene, "Bind");
    bind->SetIsBindPose(true);
    bind->Add(arm, matrix, false, true);
    const std::string text = Write(mScene);
    const std::string restBlock = Block(text, "\"Pose::Rest\"");
    EXPECT_NE(restBlock.find("Type: \"RestPose\""), std::string::npos) << restBlock;
    EXPECT_NE(restBlock.find("NbPoseNodes: 2"), std::string::npos);
    EXPECT_NE(restBlock.find("Node: 0"), std::string::npos);
    // Both entries carry the field, also the arm's, whose flag is false. In a bind pose it is left
    // out entirely, as the check on the other block shows.
    EXPECT_EQ(Count(restBlock, "Local:"), 2);
    const std::string bindBlock = Block(text, "\"Pose::Bind\"");
    EXPECT_EQ(bindBlock.find("Local:"), std::string::npos) << bindBlock;

    KZelScene* read = ImportText(text, "poses.zel");
    ASSERT_TRUE(mImported);
    KZelPose* readRest = Find<KZelPose>(read, "Rest");
    ASSERT_NE(readRest, nullptr);
    ASSERT_EQ(readRest->GetCount(), 2);
    // Id 0 has to resolve to the root of the scene just read, which is a different object from the
    // root the pose was built with.
    EXPECT_EQ(readRest->GetNode(0), read->GetRootNode());
    EXPECT_TRUE(readRest->IsLocalMatrix(0));
    EXPECT_FALSE(readRest->IsLocalMatrix(1));
    KZelPose* readBind = Find<KZelPose>(read, "Bind");
    ASSERT_NE(readBind, nullptr);
    EXPECT_TRUE(readBind->IsBindPose());
    EXPECT_EQ(readBind->GetCount(), 1);
}

TEST_F(Zel7StructureTest, PoseEntriesAreBoundedByTheRecordsAndTheirMatricesFilled)
{
    // The first count matches the number of records and the second is the largest 32-bit signed
    // value. Both must end with the same two entries, so the stated count may not decide how many
    // entries are made.
    struct Case
    {
        int mCount;
        const char* mWhat;
    } cases[] = {{3, "three"}, {2147483647, "the largest count"}};
    for (const Case& c : cases) {
        const std::string path = Made(
            "pose.zel", {"Model", "Material", "Pose"},
            [&](KZel& zel) {
                WriteObject(zel, "Model", 10, "Model::One", "Null");
                WriteObject(zel, "Model", 11, "Model::Two", "Null");
                WriteObject(zel, "Material", 12, "Material::NotANode", "");
                WriteObject(zel, "Pose", 20, "Pose::Rest", "RestPose", [&] {
                    zel.FieldWriteI("NbPoseNodes", c.mCount);
                    // Writes one entry whose matrix holds the numbers 1, 2, 3 and so on up to the
                    // given length, so each element tells its own position when it is read back.
                    const auto entry = [&](int64_t node, int values, int local) {
                        zel.FieldWriteBegin("PoseNode");
                        zel.FieldWriteBlockBegin();
                        zel.FieldWriteLL("Node", node);
                        std::vector<double> matrix(static_cast<size_t>(values));
                        for (int i = 0; i < values; ++i)
                            matrix[static_cast<size_t>(i)] = i + 1.0;
                        zel.FieldWriteBegin("Matrix");
                        zel.FieldWriteArrayD(values, matrix.data());
                        zel.FieldWriteEnd();
                        zel.FieldWriteI("Local", local);
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    };
                    // Entry 12 points at the material and yields nothing, so node 11 moves up to
                    // index 1 in the pose. Its matrix has 12 values instead of 16.
                    entry(10, 16, 1);
                    entry(12, 16, 0);
                    entry(11, 12, 0);
                });
            },
            [&](KZel& zel) {
                OO(zel, 10, 0);
                OO(zel, 11, 0);
            });
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported) << c.mWhat;
        KZelPose* pose = Find<KZelPose>(read, "Rest");
        ASSERT_NE(pose, nullptr) << c.mWhat;
        // Three records, the second of them not a node: two entries, whatever the count.
        ASSERT_EQ(pose->GetCount(), 2) << c.mWhat;
        EXPECT_TRUE(pose->IsLocalMatrix(0));
        const double* last = static_cast<const double*>(pose->GetMatrix(1));
        for (int i = 0; i < 16; ++i) {
            // The 12 values given keep their places and the remaining four are 0: last[11] is 12
            // and last[12] is 0. The fill is zero, not the identity, whose last element would be
            // 1.
            EXPECT_EQ(last[i], i < 12 ? i + 1.0 : 0.0) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Selections

TEST_F(Zel7StructureTest, SelectionSetsNameTheirMembersAndNodesKeepTheirIndices)
{
    KZelNode* mesh = AddNode("M");
    KZelSelectionSet* set = KZelSelectionSet::Create(mScene, "Set");
    KZelSelectionNode* selection = KZelSelectionNode::Create(mScene, "S");
    // Added out of numeric order, so the check after reading shows that the indices are kept as
    // entered and not sorted.
    selection->mVertexIndices.Add(4);
    selection->mVertexIndices.Add(2);
    selection->mIsTheNodeInSet = true;
    // The selection node is connected before the mesh, and the members are expected in that same
    // order in the file.
    set->ConnectSrcObject(selection);
    set->ConnectSrcObject(mesh);
    // Has no indices of any kind; its record must leave the three array fields out rather than
    // write them empty.
    KZelSelectionNode* empty = KZelSelectionNode::Create(mScene, "Empty");
    ASSERT_NE(empty, nullptr);
    const std::string text = Write(mScene);
    const std::string block = Block(text, "\"SelectionSet::Set\"");
    EXPECT_NE(block.find("NbMembers: 2"), std::string::npos) << block;
    const size_t first = block.find("Member: \"SelectionNode::S\"");
    const size_t second = block.find("Member: \"Model::M\"");
    ASSERT_NE(first, std::string::npos) << block;
    ASSERT_NE(second, std::string::npos) << block;
    EXPECT_LT(first, second);
    const std::string emptyBlock = Block(text, "\"SelectionNode::Empty\"");
    for (const char* field : {"VertexIndexArray", "EdgeIndexArray", "PolygonIndexArray"}) {
        EXPECT_EQ(emptyBlock.find(field), std::string::npos) << field;
    }

    KZelScene* read = ImportText(text, "selection.zel");
    ASSERT_TRUE(mImported);
    KZelSelectionNode* readNode = Find<KZelSelectionNode>(read, "S");
    ASSERT_NE(readNode, nullptr);
    ASSERT_EQ(readNode->mVertexIndices.GetCount(), 2);
    EXPECT_EQ(readNode->mVertexIndices[0], 4);
    EXPECT_EQ(readNode->mVertexIndices[1], 2);
    EXPECT_TRUE(readNode->mIsTheNodeInSet);
}

// ---------------------------------------------------------------------------------------
// Characters and constraints

class Zel7CharacterTest : public Zel7StructureTest
{
protected:
    // Wraps the given content in a single character constraint named Hero and reads it back. The
    // result is null if the import gave no such character, so callers assert on it first.
    KZelCharacter* ReadCharacter(const std::function<void(KZel&)>& content)
    {
        const std::string path = Made("character.zel", {"Constraint"}, [&](KZel& zel) {
            WriteObject(zel, "Constraint", 30, "Constraint::Hero", "Character", [&] { content(zel); });
        });
        KZelScene* read = Import(path);
        // EXPECT is needed here because the fatal ASSERT macros of GoogleTest return without a
        // value and cannot be used in a function that returns one.
        EXPECT_TRUE(mImported);
        return Find<KZelCharacter>(read, "Hero");
    }

    // The name is a value in front of the block, so an unnamed link is one with an empty string
    // there, not one without the value.
    static void Link(KZel& zel, const char* name, const std::function<void()>& content)
    {
        zel.FieldWriteBegin("LINK");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        content();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }

    // Turns a group and a position in it into the element's slot, then returns a copy of the link,
    // so tests can address slots by order without knowing their ids.
    static KZelCharacterLink LinkOf(KZelCharacter& character, ECharacterGroupId group, int index)
    {
        KZelCharacterLink link;
        character.GetCharacterLinkSlot(KZelCharacter::GetCharacterGroupElementByIndex(group, index), &link);
        return link;
    }
};

TEST_F(Zel7CharacterTest, NamedLinksFillTheirSlotsInAnyOrder)
{
    // Names are asked from the class, not spelled out, so the test holds for whatever the group
    // contains as long as it has at least two elements; with one, first and last would be the same
    // slot.
    const int last = KZelCharacter::GetCharacterGroupCount(eCharacterGroupBase) - 1;
    const std::string lastName = KZelCharacter::GetCharacterGroupNameByIndex(eCharacterGroupBase, last);
    const std::string firstName = KZelCharacter::GetCharacterGroupNameByIndex(eCharacterGroupBase, 0);
    KZelCharacter* character = ReadCharacter([&](KZel& zel) {
        zel.FieldWriteBegin("BASE");
        zel.FieldWriteBlockBegin();
        // The last slot is written first. If links were placed by position, its 7 would land in
        // slot 0, where 3 is expected.
        Link(zel, lastName.c_str(), [&] { zel.FieldWriteD("TOFFSETX", 7.0); });
        // A name the group does not know; its 99 must not reach either of the slots checked, nor
        // disturb the link that follows.
        Link(zel, "NoSuchLink", [&] { zel.FieldWriteD("TOFFSETX", 99.0); });
        Link(zel, firstName.c_str(), [&] {
            zel.FieldWriteD("TOFFSETX", 3.0);
            zel.FieldWriteBegin("ROTATIONSPACE");
            zel.FieldWriteBlockBegin();
            const double minimum[3] = {1.0, 2.0, 3.0};
            // Only "MIN" is written. The expectations below want the upper limit to equal the
            // lower one, 1, 2, 3, so a lone minimum stands for both.
            zel.FieldWrite3D("MIN", minimum);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    ASSERT_NE(character, nullptr);
    const KZelCharacterLink first = LinkOf(*character, eCharacterGroupBase, 0);
    const KZelCharacterLink lastLink = LinkOf(*character, eCharacterGroupBase, last);
    EXPECT_EQ(first.mOffsetT[0], 3.0);
    EXPECT_EQ(lastLink.mOffsetT[0], 7.0);
    // No "SOFFSETX": scaling 1.
    EXPECT_EQ(first.mOffsetS[0], 1.0);
    EXPECT_TRUE(first.mHasRotSpace);
    EXPECT_FALSE(lastLink.mHasRotSpace);
    const KZelVector4 minimum = first.mRLimits.GetLimitMin();
    const KZelVector4 maximum = first.mRLimits.GetLimitMax();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(minimum[i], i + 1.0);
        EXPECT_EQ(maximum[i], i + 1.0);
    }
}

TEST_F(Zel7CharacterTest, UnnamedLinksFillTheGroupInOrderAndStopAtItsSize)
{
    const int size = KZelCharacter::GetCharacterGroupCount(eCharacterGroupNeck);
    KZelCharacter* character = ReadCharacter([&](KZel& zel) {
        zel.FieldWriteBegin("NECK");
        zel.FieldWriteBlockBegin();
        // Two links more than the group holds. Link i goes to slot i with i + 10, so slot 0 gets
        // 10, and the two extra ones are left with no slot.
        for (int i = 0; i < size + 2; ++i)
            Link(zel, "", [&] { zel.FieldWriteD("ROFFSETY", i + 10.0); });
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        // A rotation space without its block sets the flag and reads nothing beside it.
        zel.FieldWriteBegin("REFERENCE");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("ROTATIONSPACE");
        zel.FieldWriteEnd();
        zel.FieldWriteD("AXISLEN", 5.0);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    ASSERT_NE(character, nullptr);
    for (int i = 0; i < size; ++i) {
        EXPECT_EQ(LinkOf(*character, eCharacterGroupNeck, i).mOffsetR[1], i + 10.0) << i;
    }
    KZelCharacterLink reference;
    // The reference is addressed by its own id, as it is written as a link block directly and not
    // as a group of links.
    character->GetCharacterLinkSlot(eCharacterReference, &reference);
    EXPECT_TRUE(reference.mHasRotSpace);
    // Compared only for being different from 5, which shows that the value next to the rotation
    // space was not taken without fixing what the default is.
    EXPECT_NE(reference.mAxisLen, 5.0);
}

TEST_F(Zel7CharacterTest, CharacterConstraintsWriteTheirDescriptionAndOthersOnlyTheirType)
{
    KZelCharacter* character = KZelCharacter::Create(mScene, "Hero");
    KZelNode* hips = AddNode("Hips");
    KZelCharacterLink link;
    // The link is fetched before it is changed, so the members the test does not set keep the
    // values the character gave them.
    character->GetCharacterLink(eCharacterHips, &link);
    link.mNode = hips;
    link.mOffsetT = KZelVector4(1.0, 2.0, 3.0, 0.0);
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHips, link));
    KZelConstraintParent* parent = KZelConstraintParent::Create(mScene, "Follow");
    const std::string text = Write(mScene);
    const std::string block = Block(text, "\"Constraint::Hero\"");
    EXPECT_NE(block.find("CHARACTERIZE: 1"), std::string::npos) << block;
    EXPECT_NE(block.find("LOCK_XFORM: 0"), std::string::npos);
    // The reference slot has neither node nor name: its block is empty.
    const size_t reference = block.find("REFERENCE:  {");
    ASSERT_NE(reference, std::string::npos) << block;
    // The search text is 13 characters long and ends with the opening brace, so the scan starts
    // just inside the block. The next character that is not white space has to be the closing
    // brace.
    EXPECT_EQ(block[block.find_first_not_of(" \t\r\n", reference + 13)], '}') << block;
    EXPECT_EQ(block.find("ROTATIONSPACE"), std::string::npos);
    const std::string parentBlock = Block(text, "\"Constraint::Follow\"");
    EXPECT_NE(parentBlock.find("MultiLayer: 0"), std::string::npos) << parentBlock;
    // A parent constraint shares the record class with the character but not its description, so
    // this word must not appear in its block.
    EXPECT_EQ(parentBlock.find("CHARACTERIZE"), std::string::npos);

    KZelScene* read = ImportText(text, "rig.zel");
    ASSERT_TRUE(mImported);
    KZelCharacter* readCharacter = Find<KZelCharacter>(read, "Hero");
    ASSERT_NE(readCharacter, nullptr);
    KZelCharacterLink readLink;
    readCharacter->GetCharacterLink(eCharacterHips, &readLink);
    EXPECT_EQ(readLink.mOffsetT[1], 2.0);
    ASSERT_NE(parent, nullptr);
}

TEST_F(Zel7CharacterTest, OlderParentConstraintsTakeTheirOffsetIntoTheFirstSource)
{
    // The type string comes from a real constraint, so the made record carries the same type name
    // that the class itself reports.
    const char* type = KZelConstraintParent::Create(mScene, "Probe")->GetTypeName();
    // With nine values the first three become the rotation and the next three the translation.
    // With five, the rotation is complete but only 4 and 5 are left for the translation, which
    // then stays at zero instead of being filled in part.
    struct Case
    {
        int mValues;
        bool mRotation;
        bool mTranslation;
    } cases[] = {{9, true, true}, {5, true, false}};
    for (const Case& c : cases) {
        const std::string path = Made("parent.zel", {"Constraint"}, [&](KZel& zel) {
            WriteObject(zel, "Constraint", 40, "Constraint::Follow", type, [&] {
                zel.FieldWriteI("Version", 101);
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                // All four offsets start at zero and belong to two sources, A before B, so any
                // value found later must have come from the "Offset" field.
                for (const char* name : {"A.Offset R", "A.Offset T", "B.Offset R", "B.Offset T"}) {
                    WriteP(zel, name, "Vector3D", "Vector", "A", [&] {
                        zel.FieldWriteD(0.0);
                        zel.FieldWriteD(0.0);
                        zel.FieldWriteD(0.0);
                    });
                }
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBegin("Offset");
                for (int i = 0; i < c.mValues; ++i)
                    zel.FieldWriteD(i + 1.0);
                zel.FieldWriteEnd();
            });
        });
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported);
        KZelObject* constraint = Find<KZelConstraintParent>(read, "Follow");
        ASSERT_NE(constraint, nullptr);
        const auto value = [&](const char* name) {
            zelVectorTemplate3<double> v;
            constraint->FindProperty(name).Get(&v, eZelTypeDouble3);
            return v;
        };
        EXPECT_EQ(value("A.Offset R"), c.mRotation ? zelVectorTemplate3<double>(1.0, 2.0, 3.0)
                                                   : zelVectorTemplate3<double>(0.0, 0.0, 0.0));
        EXPECT_EQ(value("A.Offset T"), c.mTranslation ? zelVectorTemplate3<double>(4.0, 5.0, 6.0)
                                                      : zelVectorTemplate3<double>(0.0, 0.0, 0.0));
        // B is the second source and keeps its zeros in both cases; the old offset belongs to the
        // first one alone.
        EXPECT_EQ(value("B.Offset R"), zelVectorTemplate3<double>(0.0, 0.0, 0.0));
    }
}

} // namespace
