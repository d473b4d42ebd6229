// What a version-7 write does to the caller's scene: nothing that stays. The layer elements
// that KZelScene::ConnectMaterials and ConnectTextures rewrite, the 7100 form's blend-shape
// conversion and the limits of the property records all come back as they were.

#include "zel7_writer_fixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/native/kzellayerelementkeeper.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zeltest;
using namespace zel7writertest;
typedef KZelLayerElement E;
// The tests reach a material element's direct array through this template base, which is why
// Materials casts to it before adding.
typedef KZelLayerElementTemplate<KZelSurfaceMaterial*> MaterialElement;

// Builds meshes with material and texture elements on layer 0 and takes snapshots of lists. The
// snapshots are vectors of pointers copied out before a write, so comparing them afterwards checks
// both identity and order: an equal copy in place of the original object fails.
class Zel7SceneTest : public Zel7WriterTest
{
protected:
    // The mesh must get layer 0 here, because Materials and Textures create their elements on it
    // without checking. A null nodeName leaves the mesh in the scene with no node, which is the
    // loose case the tests need.
    KZelMesh* Mesh(const char* name, const char* nodeName)
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        EXPECT_EQ(mesh->CreateLayer(), 0);
        if (nodeName)
            AddNode(nodeName)->SetNodeAttribute(mesh);
        return mesh;
    }
    KZelSurfacePhong* Material(const char* name) { return KZelSurfacePhong::Create(mScene, name); }
    // Fills only the direct array, in the order given. The index array stays empty, so a later
    // count other than 0 shows that a conversion touched the original element.
    static MaterialElement* Materials(KZelMesh* mesh, E::EReferenceMode mode,
                                      std::initializer_list<KZelSurfaceMaterial*> listed)
    {
        auto* element = static_cast<KZelLayerElementMaterial*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eMaterial));
        element->SetMappingMode(E::eAllSame);
        element->SetReferenceMode(mode);
        for (KZelSurfaceMaterial* material : listed)
            static_cast<MaterialElement*>(element)->GetDirectArray().Add(material);
        return element;
    }
    KZelLayerElementTexture* Textures(KZelMesh* mesh, std::initializer_list<KZelTexture*> listed)
    {
        auto* element =
            static_cast<KZelLayerElementTexture*>(mesh->GetLayer(0)->CreateLayerElementOfType(E::eDiffuseTextures));
        element->SetMappingMode(E::eAllSame);
        element->SetReferenceMode(E::eDirect);
        // The blend mode belongs to texture elements alone; setting it lets a test see whether it
        // survives the element being taken off the layer and put back.
        element->SetBlendMode(KZelLayerElementTexture::eModulate);
        for (KZelTexture* texture : listed)
            element->GetDirectArray().Add(texture);
        return element;
    }
    // Connection order counts as part of the snapshot, so an object that is disconnected and
    // reconnected at the end of the list makes the comparison fail.
    static std::vector<KZelObject*> Sources(const KZelObject* object)
    {
        std::vector<KZelObject*> sources;
        for (int i = 0; i < object->GetSrcObjectCount(); ++i)
            sources.push_back(object->GetSrcObject(i));
        return sources;
    }
    template <typename T>
    static std::vector<T> Values(const KZelLayerElementArrayTemplate<T>& array)
    {
        std::vector<T> values;
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array.GetAt(i));
        return values;
    }
};

// Takes snapshots, lets the keeper work inside a block, checks the altered state there and the
// original state after the block.
TEST_F(Zel7SceneTest, KeeperGivesTheElementsNodesAndMaterialsBack)
{
    KZelMesh* held = Mesh("Held", "Body");
    KZelNode* body = held->GetNode(0);
    KZelSurfacePhong* red = Material("Red");
    KZelSurfacePhong* blue = Material("Blue");
    KZelSurfacePhong* asset = Material("Asset");
    // This property sets the material apart from Red and Blue; it is the one expected to be
    // replaced on the node and flagged internal while the keeper is alive.
    KZelTypedProperty<KString>(KZelProperty::Create(asset, DTString, "BRXTAssetReferenceID")).Set(KString("ref-1"));
    MaterialElement* direct = Materials(held, E::eDirect, {red, asset, blue});
    KZelMesh* loose = Mesh("Loose", nullptr);
    MaterialElement* looseMaterials = Materials(loose, E::eDirect, {blue});
    KZelFileTexture* wood = KZelFileTexture::Create(mScene, "Wood");
    KZelLayerElementTexture* looseTextures = Textures(loose, {wood});
    // The node lists its materials in an order of its own.
    body->RemoveAllMaterials();
    // The node gets blue, asset, red while the element lists red, asset, blue. Restoring the node
    // from the element's list would therefore give the wrong order and be noticed.
    for (KZelSurfaceMaterial* material : {blue, asset, red})
        body->AddMaterial(material);
    const std::vector<KZelObject*> bodySources = Sources(body);
    const std::vector<KZelObject*> sceneSources = Sources(mScene);

    {
        // No call puts the scene back: the keeper's destructor does it at the closing brace. The
        // checks on the altered state must stay inside this block and those on the restored state
        // after it.
        KZelLayerElementKeeper keeper;
        keeper.ConnectMaterialsAndTextures(*mScene);
        // The calls worked on copies: the held mesh's list became IndexToDirect, the asset
        // material was stood for by a plain object, the loose mesh lost its elements.
        KZelLayerElement* during = held->GetLayer(0)->GetMaterials();
        ASSERT_NE(during, nullptr);
        EXPECT_NE(during, direct);
        EXPECT_EQ(during->GetReferenceMode(), E::eIndexToDirect);
        EXPECT_EQ(loose->GetLayer(0)->GetMaterials(), nullptr);
        EXPECT_EQ(loose->GetLayer(0)->GetTextures(E::eDiffuseTextures), nullptr);
        EXPECT_NE(body->FindSrcObject(KZelObject::ClassId, "Asset"), asset);
        EXPECT_TRUE(asset->GetObjectFlags(KZelObject::eZelObjectFlagInternal)) << "out of the file, as if gone";
    }

    // Compares pointers, so the layer must hold the very element it had before, not one with equal
    // content.
    EXPECT_EQ(held->GetLayer(0)->GetMaterials(), direct);
    EXPECT_EQ(direct->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(direct->GetIndexArray().GetCount(), 0);
    EXPECT_EQ(Values(direct->GetDirectArray()), (std::vector<KZelSurfaceMaterial*>{red, asset, blue}));
    EXPECT_EQ(loose->GetLayer(0)->GetMaterials(), looseMaterials);
    EXPECT_EQ(loose->GetLayer(0)->GetTextures(E::eDiffuseTextures), looseTextures);
    EXPECT_EQ(looseTextures->GetBlendMode(), KZelLayerElementTexture::eModulate);
    EXPECT_EQ(Sources(body), bodySources);
    EXPECT_EQ(Sources(mScene), sceneSources);
    EXPECT_FALSE(asset->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
}

TEST_F(Zel7SceneTest, WritesLeaveTheSceneAsItWas)
{
    // A blend-shape channel animated on the first take, a material list, a loose mesh and a
    // user property without limits.
    KZelMesh* mesh = Mesh("Face", "Head");
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "Blend");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Smile");
    KZelShape* shape = KZelShape::Create(mScene, "SmileShape");
    ASSERT_GE(mesh->AddDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(shape, 100.0));
    channel->DeformPercent.Set(40.0);
    ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    auto* layer = static_cast<KZelAnimLayer*>(
        mScene->GetSrcObject(KZelAnimStack::ClassId, 0)->GetSrcObject(KZelAnimLayer::ClassId, 0));
    // The last argument true creates the curve, and with it the curve node fetched below. The
    // check after the write passes false, so that the lookup cannot hide a lost curve by making a
    // new one.
    KZelAnimCurve* curve = channel->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->KeyAdd(KTime(0));
    KZelAnimCurveNode* curveNode = channel->DeformPercent.GetCurveNode(layer);
    ASSERT_NE(curveNode, nullptr);
    MaterialElement* direct = Materials(mesh, E::eDirect, {Material("Skin")});
    KZelMesh* loose = Mesh("Loose", nullptr);
    MaterialElement* looseMaterials = Materials(loose, E::eDirect, {Material("Spare")});
    // User and animatable properties are written with limits in their record. This one has neither
    // limit, so any that the write set for the record's sake and left behind is found at the end.
    KZelProperty open = KZelProperty::Create(mesh->GetNode(0), DTInteger, "Open");
    open.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    open.ModifyFlag(ZelPropertyFlags::eZelUser, true);
    // The 7100 form stores the channel as a property of the mesh. Counting the properties now
    // catches a leftover one under any name, since the count would then be one higher.
    const int properties = [&] {
        int count = 0;
        for (KZelProperty p = mesh->GetFirstProperty(); p.IsValid(); p = mesh->GetNextProperty(p))
            ++count;
        return count;
    }();

    // ZEL201100 selects file version 7100, the form that turns blend-shape channels into
    // properties; 7200 would write the channel as an object and test nothing of the conversion.
    const std::string bytes = Write(mScene, kBinary, "ZEL201100");
    ASSERT_TRUE(mWritten) << mErrorId;

    // In the file the channel lives on as a property of its geometry, with its curve.
    ReadBack file(bytes);
    ASSERT_TRUE(file.Enter({"Objects", "Geometry", "Properties70"}));
    KZel& zel = file.Zel();
    bool found = false;
    // A P record starts with its name, followed by three more strings and then the value. The
    // expected 40 is the channel's DeformPercent, while the name is that of the target shape.
    for (int i = 0; i < zel.FieldGetInstanceCount("P"); ++i) {
        zel.FieldReadBegin("P", i);
        if (std::string(zel.FieldReadS()) == "SmileShape") {
            found = true;
            for (int skip = 0; skip < 3; ++skip)
                zel.FieldReadS();
            EXPECT_EQ(zel.FieldReadD(), 40.0);
        }
        zel.FieldReadEnd();
    }
    EXPECT_TRUE(found);
    // The reader stands inside Properties70 here and has to come back out before a path starting
    // at Objects can be entered.
    file.Leave();
    ASSERT_TRUE(file.Enter({"Objects"}));
    // Exactly one curve node may be in the file: the converted one, named after the shape. A
    // second would mean the channel's own node was written beside it.
    EXPECT_EQ(zel.FieldGetInstanceCount("AnimationCurveNode"), 1);
    ASSERT_TRUE(zel.FieldReadBegin("AnimationCurveNode"));
    zel.FieldReadLL();
    EXPECT_STREQ(zel.FieldReadS(), "AnimCurveNode::SmileShape");
    zel.FieldReadEnd();
    EXPECT_EQ(zel.FieldGetInstanceCount("AnimationCurve"), 1);

    // In the scene, nothing of it is left.
    EXPECT_TRUE(channel->DeformPercent.IsValid());
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
    EXPECT_EQ(channel->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, false), curve);
    EXPECT_EQ(curve->KeyGetCount(), 1);
    // The internal flag is what keeps an object out of a file. Left set on the curve or its node,
    // it would drop the animation from the next write.
    EXPECT_FALSE(curve->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
    EXPECT_FALSE(curveNode->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
    EXPECT_FALSE(mesh->FindProperty("SmileShape").IsValid());
    int after = 0;
    for (KZelProperty p = mesh->GetFirstProperty(); p.IsValid(); p = mesh->GetNextProperty(p))
        ++after;
    EXPECT_EQ(after, properties);
    // A curve node made for the temporary property and left on the layer would raise this count to
    // 2.
    EXPECT_EQ(layer->GetSrcObjectCount(KZelAnimCurveNode::ClassId), 1);
    for (KZelObject* object : {static_cast<KZelObject*>(blendShape), static_cast<KZelObject*>(channel),
                               static_cast<KZelObject*>(shape)})
        EXPECT_FALSE(object->GetObjectFlags(KZelObject::eZelObjectFlagInternal)) << object->GetName();
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials(), direct);
    EXPECT_EQ(direct->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(loose->GetLayer(0)->GetMaterials(), looseMaterials);
    EXPECT_FALSE(open.HasMinLimit());
    EXPECT_FALSE(open.HasMaxLimit());

    // The same scene written again gives the same file but for its time stamp.
    const std::string again = Write(mScene, kBinary, "ZEL201100");
    EXPECT_EQ(again.size(), bytes.size());
}

} // namespace
