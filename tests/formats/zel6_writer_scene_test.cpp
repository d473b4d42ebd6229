// What a version-6 write leaves in the caller's scene: the names it gives for the file and
// the encoding of names, nothing else. Limits, blend-shape channels, flag words and the
// material and texture layer elements come back as they were.

#include "zel6_writer_fixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel6writertest;
typedef KZelLayerElement E;
// The template base gives access to the direct and index arrays, and its pointer serves to check
// that a write leaves the very same element on the layer.
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;

// Builds the meshes, material elements and animation that the tests compare before and after a
// write. Comparisons are mostly by pointer, so an equal copy put in place of the caller's object
// counts as a failure.
class Zel6SceneTest : public Zel6WriterTest
{
protected:
    // Gives a mesh with exactly one layer, at index 0, which Materials relies on. With a null
    // nodeName no node holds the mesh. The check is an EXPECT because an ASSERT cannot be used in
    // a function that returns a value.
    KZelMesh* Mesh(const char* name, const char* nodeName)
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        EXPECT_EQ(mesh->CreateLayer(), 0);
        if (nodeName)
            AddNode(nodeName)->SetNodeAttribute(mesh);
        return mesh;
    }
    // Puts a direct element on layer 0, with the materials in the order listed; the layer must
    // exist already. A test that wants indexed references changes the mode and fills the index
    // array itself.
    static MaterialElement* Materials(KZelMesh* mesh, std::initializer_list<KZelSurfaceMaterial*> listed)
    {
        auto* element = static_cast<KZelLayerElementMaterial*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eMaterial));
        element->SetMappingMode(E::eAllSame);
        element->SetReferenceMode(E::eDirect);
        for (KZelSurfaceMaterial* material : listed)
            static_cast<MaterialElement*>(element)->GetDirectArray().Add(material);
        return element;
    }
    // The first layer of the first animation stack, or null when the scene has no stack, so it is
    // of use only after CreateAnimStack.
    KZelAnimLayer* FirstLayer()
    {
        KZelObject* stack = mScene->GetSrcObject(KZelAnimStack::ClassId, 0);
        return stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
    }
};

TEST_F(Zel6SceneTest, WritesLeaveTheSceneAsItWas)
{
    // A blend-shape channel animated on the first take.
    KZelMesh* mesh = Mesh("Face", "Head");
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "Blend");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Smile");
    KZelShape* shape = KZelShape::Create(mScene, "SmileShape");
    ASSERT_GE(mesh->AddDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(shape, 100.0));
    channel->DeformPercent.Set(40.0);
    ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    KZelAnimLayer* layer = FirstLayer();
    ASSERT_NE(layer, nullptr);
    // True asks for the curve to be made if there is none. The check after the write passes false,
    // so that it can only find this curve and never make a new one.
    KZelAnimCurve* curve = channel->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->KeyAdd(KTime(0));
    KZelAnimCurveNode* curveNode = channel->DeformPercent.GetCurveNode(layer);
    ASSERT_NE(curveNode, nullptr);
    // Flag words of the animation with bits of the caller's own.
    curveNode->SetObjectFlags(0x40u);
    // Together 0x81, the exact value expected after the write. The curve keeps no bits of its own
    // and must come back as 0, so bits added for the file and left behind would show on either.
    layer->SetObjectFlags(0x1u | 0x80u);
    // A direct material element, a mesh no node holds, an asset-referencing material.
    KZelSurfacePhong* skin = KZelSurfacePhong::Create(mScene, "Skin");
    KZelSurfacePhong* asset = KZelSurfacePhong::Create(mScene, "Asset");
    KZelTypedProperty<KString>(KZelProperty::Create(asset, DTString, "BRXTAssetReferenceID")).Set(KString("ref-1"));
    MaterialElement* direct = Materials(mesh, {skin, asset});
    // The node that Mesh made for "Head". Its materials are connected in the same order as in the
    // element.
    KZelNode* head = mesh->GetNode(0);
    head->AddMaterial(skin);
    head->AddMaterial(asset);
    KZelMesh* loose = Mesh("Loose", nullptr);
    MaterialElement* looseMaterials = Materials(loose, {KZelSurfacePhong::Create(mScene, "Spare")});
    // A property of the user's without limits.
    KZelProperty open = KZelProperty::Create(head, DTInteger, "Open");
    open.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    open.ModifyFlag(ZelPropertyFlags::eZelUser, true);
    // Walks the property chain until it hands out an invalid property.
    auto count = [](const KZelObject* object) {
        int properties = 0;
        for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
            ++properties;
        return properties;
    };
    // The snapshots have to follow all the setup and precede the write. The sources are kept as an
    // ordered list, so a material that was disconnected and connected again at another place would
    // be noticed.
    const int meshProperties = count(mesh);
    std::vector<KZelObject*> headSources;
    for (int i = 0; i < head->GetSrcObjectCount(); ++i)
        headSources.push_back(head->GetSrcObject(i));

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;

    // In the file the channel lives on as a property of its geometry, inside the model.
    const std::vector<std::string> model = Block(text, "Model: \"Model::Head\"");
    int smile = 0;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test, and
    // its bool adds 0 or 1. The property bears the shape's name, not the channel's, and holds the
    // channel's value of 40.
    for (const std::string& line : model)
        smile += line.rfind("    Property: \"SmileShape\", \"Number\", \"A+N\",40", 0) == 0;
    EXPECT_EQ(smile, 1) << text;
    // The closing quote matters: the channel's name must be absent, while "SmileShape" is expected
    // and does not match.
    EXPECT_EQ(Count(text, "Smile\""), 0);
    EXPECT_EQ(Count(text, "Deformer::Blend"), 0);

    // In the scene, nothing of it is left.
    EXPECT_TRUE(channel->DeformPercent.IsValid());
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
    EXPECT_EQ(channel->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, false), curve);
    EXPECT_EQ(curve->KeyGetCount(), 1);
    EXPECT_EQ(curve->GetObjectFlags() & KZelObject::eZelObjectFlagPersistent, 0u);
    EXPECT_EQ(curveNode->GetObjectFlags() & KZelObject::eZelObjectFlagPersistent, 0x40u);
    EXPECT_EQ(layer->GetObjectFlags() & KZelObject::eZelObjectFlagPersistent, 0x81u);
    EXPECT_FALSE(mesh->FindProperty("SmileShape").IsValid());
    EXPECT_EQ(count(mesh), meshProperties);
    // Still one curve node on the layer: the property that stood in for the channel left no second
    // one.
    EXPECT_EQ(layer->GetSrcObjectCount(KZelAnimCurveNode::ClassId), 1);
    for (KZelObject* object : {static_cast<KZelObject*>(blendShape), static_cast<KZelObject*>(channel),
                               static_cast<KZelObject*>(shape)})
        EXPECT_FALSE(object->GetObjectFlags(KZelObject::eZelObjectFlagInternal)) << object->GetName();
    // The same element object, still direct, with both materials in their places, including the
    // asset-referencing one.
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials(), direct);
    EXPECT_EQ(direct->GetReferenceMode(), E::eDirect);
    ASSERT_EQ(direct->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(direct->GetDirectArray().GetAt(0), skin);
    EXPECT_EQ(direct->GetDirectArray().GetAt(1), asset);
    EXPECT_EQ(loose->GetLayer(0)->GetMaterials(), looseMaterials);
    std::vector<KZelObject*> after;
    for (int i = 0; i < head->GetSrcObjectCount(); ++i)
        after.push_back(head->GetSrcObject(i));
    EXPECT_EQ(after, headSources);
    EXPECT_TRUE(head->IsConnectedSrcObject(asset));
    EXPECT_FALSE(asset->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
    EXPECT_FALSE(open.HasMinLimit());
    EXPECT_FALSE(open.HasMaxLimit());

    // The same scene written again gives the same objects.
    const std::string again = Write(mScene);
    // The comparison starts at the Objects section and leaves out what precedes it. The newline in
    // the search ties the match to the start of a line.
    const size_t objects = text.find("\nObjects:");
    ASSERT_NE(objects, std::string::npos);
    EXPECT_EQ(again.substr(again.find("\nObjects:")), text.substr(objects));
}

TEST_F(Zel6SceneTest, OlderVersionsKeepEachUVSetOnItsLayer)
{
    // Which layers of a three-layer mesh hold a diffuse UV set; its material has no texture,
    // so the preparation has nothing to move.
    const struct
    {
        const char* name;
        std::vector<int> layers;
    } cases[] = {
        {"one set on the last layer", {2}},
        {"one set on the middle layer", {1}},
        {"sets around a bare layer", {0, 2}},
        {"sets on the last two layers", {1, 2}},
        {"a set on every layer", {0, 1, 2}},
    };
    // The whole write, and its steps called one by one as a host may call them.
    const auto inSteps = [this](const char* version) {
        KZelWriterZel6 writer(*mManager, *mExporter, 0);
        writer.SetWriteMode(kAscii);
        writer.SetFileExportVersion(version);
        // A std::string and not a literal, because FileCreate is handed a pointer to characters it
        // could change.
        std::string path = Path("steps.zel");
        EXPECT_TRUE(writer.FileCreate(&path[0]));
        // The steps need this order: the scene is prepared, written and restored, and only then is
        // the file closed and read. mWritten is set here so that the caller can check both ways of
        // writing alike.
        writer.PreprocessScene(*mScene);
        mWritten = writer.Write(mScene, nullptr);
        writer.PostprocessScene(*mScene);
        EXPECT_TRUE(writer.FileClose());
        return ReadBytes(path);
    };
    // Two versions, two ways of writing and five cases make 20 rounds, all in the same scene.
    for (const char* version : {"ZEL201000", "ZEL200611"}) {
        for (const bool steps : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(version) + (steps ? ", in steps: " : ": ") + c.name);
                KZelNode* node = AddNode("Plate");
                KZelMesh* mesh = Mesh("PlateMesh", nullptr);
                node->SetNodeAttribute(mesh);
                mesh->InitControlPoints(3);
                mesh->BeginPolygon();
                for (int corner = 0; corner < 3; ++corner)
                    mesh->AddPolygon(corner);
                mesh->EndPolygon();
                KZelSurfacePhong* material = KZelSurfacePhong::Create(mScene, "Plain");
                node->AddMaterial(material);
                MaterialElement* materials = Materials(mesh, {material});
                // Materials leaves the element direct. In the indexed mode an entry is needed that
                // points at the only material, index 0.
                materials->SetReferenceMode(E::eIndexToDirect);
                materials->GetIndexArray().Add(0);
                // Mesh has already made the first layer, so this adds two.
                while (mesh->GetLayerCount() < 3)
                    mesh->CreateLayer();
                // Bare layers stay null here, so the check after the write also demands that no
                // set has appeared on them. For layers 0 and 2 the list is map0, null, map2.
                std::vector<KZelLayerElementUV*> before(3, nullptr);
                for (int layer : c.layers) {
                    before[layer] = KZelLayerElementUV::Create(mesh, ("map" + std::to_string(layer)).c_str());
                    mesh->GetLayer(layer)->SetUVs(before[layer]);
                }

                const auto write = [&] { return steps ? inSteps(version) : Write(mScene, kAscii, version); };
                const std::string text = write();
                ASSERT_TRUE(mWritten);
                ASSERT_EQ(mesh->GetLayerCount(), 3);
                for (int layer = 0; layer < 3; ++layer) {
                    EXPECT_EQ(mesh->GetLayer(layer)->GetUVs(), before[layer]) << "layer " << layer;
                    // Asks for the set in the second way a layer offers, by element type, which
                    // must agree with GetUVs.
                    EXPECT_EQ(mesh->GetLayer(layer)->GetLayerElementOfType(E::eUVSet), before[layer])
                        << "layer " << layer;
                }
                const std::string again = write();
                ASSERT_NE(text.find("\nObjects:"), std::string::npos);
                EXPECT_EQ(again.substr(again.find("\nObjects:")), text.substr(text.find("\nObjects:")))
                    << "a second write gives the same objects";
                // The scene is shared by the rounds, so each one removes what it made; otherwise
                // the next would write these objects too.
                material->Destroy();
                mesh->Destroy();
                node->Destroy();
            }
        }
    }
}

} // namespace
