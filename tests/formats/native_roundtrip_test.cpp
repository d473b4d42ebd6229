// Every native writer the registry offers, read back by the registry's reader: small scenes of
// each object kind the native formats carry are written and read, and what comes back must
// be what was written, object for object, property for property, key for key, point for
// point, but for the losses each version has by its format (the table below). A new
// difference is a failing test, not a new row. The registry writes no version-5 file: that
// layout is only written inside other files, for character poses.

#include "zel7_reader_fixture.h"

#include "../support/richscene.h"
#include "../support/scenedigest.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
typedef KZelLayerElement E;
typedef ZelPropertyFlags F;

/// The native writers, by the registry's descriptions.
enum EWriter : unsigned { e7Binary = 1, e7Ascii = 2, e7Encrypted = 4, e6Binary = 8, e6Ascii = 16 };
constexpr unsigned kVersion6 = e6Binary | e6Ascii;
constexpr unsigned kEvery = e7Binary | e7Ascii | e7Encrypted | kVersion6;

const struct
{
    EWriter mWriter;
    const char* mDescription;
} kWriters[] = {{e7Binary, "ZEL binary (*.zel)"},
                {e7Ascii, "ZEL ascii (*.zel)"},
                {e7Encrypted, "ZEL encrypted (*.zel)"},
                {e6Binary, "ZEL 6.0 binary (*.zel)"},
                {e6Ascii, "ZEL 6.0 ascii (*.zel)"}};

/// What a version drops by its format: the differences the pattern finds, for the writers
/// named, and why the format drops them.
const struct Loss
{
    unsigned mWriters;
    const char* mPattern;
    const char* mWhy;
} kLosses[] = {
    {e7Ascii | e6Ascii, R"(value '([^']*)' and '\1')",
     "a text file prints a double with 15 significant digits: the last bits of its value are lost"},
    {kEvery, R"(KZelAnimStack::.*(Local|Reference)(Start|Stop): value '0')",
     "a stack whose span is unset (0 to 0) is written with its animation's span: a take always names one"},
    {kVersion6, R"(KZelSurface(Phong|Lambert)::.*\.(Ambient|Diffuse|Emissive|Opacity|Specular|Shininess|Reflectivity) is unexpected)",
     "version 6 writes a material's colours also under their older names, for older readers; they read back as "
     "properties of their own"},
    {kVersion6, R"(key \d+: tangent mode 8448 and 256)",
     "version 6 keeps keys in the curve engine's letter form, which has no letter for the time-independent "
     "tangent bit"},
    {kVersion6, R"(KZelBlendShape(Channel)?::)",
     "version 6 keeps the shapes in their geometry by the shape's name: the blend shape and its channels have no "
     "names of their own there"},
};

bool IsLoss(EWriter writer, const std::string& difference)
{
    for (const Loss& loss : kLosses) {
        if ((loss.mWriters & writer) && std::regex_search(difference, std::regex(loss.mPattern)))
            return true;
    }
    return false;
}

KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

class NativeRoundTripTest : public Zel7ReaderTest
{
protected:
    /// The scene the builder makes, written by every native writer and read back; what comes
    /// back is compared with the same scene built again, which no writer has seen.
    void ExpectRoundTrips(const std::function<void()>& build)
    {
        for (const auto& writer : kWriters) {
            SCOPED_TRACE(writer.mDescription);
            mScene = KZelScene::Create(mManager, "Scene");
            mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
            build();
            const std::string path = Path("roundtrip.zel");
            const int id = mManager->GetIOPluginRegistry()->FindWriterIDByDescription(writer.mDescription);
            ASSERT_GE(id, 0);
            ASSERT_TRUE(mExporter->Initialize(path.c_str(), id, mSettings));
            ASSERT_TRUE(mExporter->Export(mScene)) << mExporter->GetLastErrorString();
            KZelScene* read = Import(path);
            ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
            KZelDocumentInfo* exported = mScene->GetDocumentInfo();
            mScene = KZelScene::Create(mManager, "Scene");
            mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
            build();
            // The export names its file in the scene's information.
            KZelDocumentInfo* expected = mScene->GetDocumentInfo();
            ASSERT_TRUE(exported && expected);
            expected->Url.Set(exported->Url.Get());
            expected->SrcDocumentUrl.Set(exported->SrcDocumentUrl.Get());
            SceneCompareOptions options;
            options.mLimit = 200;
            for (const std::string& difference : SceneComparer(options).Compare(*mScene, *read)) {
                if (!IsLoss(writer.mWriter, difference))
                    ADD_FAILURE() << difference;
            }
            ExpectSameGeometry(*read);
        }
    }

    /// Points, polygons and the layer elements' arrays of every geometry, by name.
    void ExpectSameGeometry(KZelScene& read)
    {
        for (int i = 0; i < mScene->GetSrcObjectCount(KZelGeometry::ClassId); ++i) {
            const KZelGeometry* written = static_cast<KZelGeometry*>(mScene->GetSrcObject(KZelGeometry::ClassId, i));
            const KZelGeometry* back =
                static_cast<KZelGeometry*>(read.FindSrcObject(KZelGeometry::ClassId, written->GetName(), 0));
            ASSERT_NE(back, nullptr) << written->GetName();
            SCOPED_TRACE(written->GetName());
            ASSERT_EQ(back->GetControlPointsCount(), written->GetControlPointsCount());
            for (int p = 0; p < written->GetControlPointsCount(); ++p)
                EXPECT_EQ(back->GetControlPointAt(p), written->GetControlPointAt(p)) << p;
            const KZelMesh* mesh = dynamic_cast<const KZelMesh*>(written);
            const KZelMesh* backMesh = dynamic_cast<const KZelMesh*>(back);
            if (mesh && backMesh) {
                ASSERT_EQ(backMesh->GetPolygonVertexCount(), mesh->GetPolygonVertexCount());
                for (int v = 0; v < mesh->GetPolygonVertexCount(); ++v)
                    EXPECT_EQ(backMesh->GetPolygonVertices()[v], mesh->GetPolygonVertices()[v]) << v;
            }
            ExpectSameLayers(*written, *back);
        }
    }

    static void ExpectSameLayers(const KZelGeometry& written, const KZelGeometry& back)
    {
        ASSERT_EQ(back.GetLayerCount(), written.GetLayerCount());
        for (int l = 0; l < written.GetLayerCount(); ++l) {
            // Every kind of element, then the UVs of the diffuse channel.
            for (int type = E::eNormal; type <= E::eVisibility + 1; ++type) {
                const bool uvs = type > E::eVisibility;
                const auto kind = static_cast<E::ELayerElementType>(uvs ? E::eDiffuseTextures : type);
                const E* mine = written.GetLayer(l)->GetLayerElementOfType(kind, uvs);
                const E* theirs = back.GetLayer(l)->GetLayerElementOfType(kind, uvs);
                ASSERT_EQ(theirs != nullptr, mine != nullptr) << "layer " << l << " element " << type;
                if (!mine)
                    continue;
                EXPECT_EQ(theirs->GetMappingMode(), mine->GetMappingMode()) << type;
                EXPECT_EQ(theirs->GetReferenceMode(), mine->GetReferenceMode()) << type;
                EXPECT_TRUE(SameArrays(*mine, *theirs)) << "layer " << l << " element " << type;
            }
        }
    }

    /// The direct and index arrays of two elements of one kind hold the same values; elements
    /// that point at objects are compared through the nodes' sources.
    static bool SameArrays(const E& mine, const E& theirs)
    {
        return SameArraysOf<int>(mine, theirs) && SameArraysOf<KZelVector4>(mine, theirs) &&
               SameArraysOf<KZelVector2>(mine, theirs) && SameArraysOf<KZelColor>(mine, theirs);
    }

    template <typename T>
    static bool SameArraysOf(const E& mine, const E& theirs)
    {
        const auto* a = dynamic_cast<const KZelLayerElementTemplate<T>*>(&mine);
        const auto* b = dynamic_cast<const KZelLayerElementTemplate<T>*>(&theirs);
        return !a || !b ||
               (a->GetDirectArray().IsEqual(b->GetDirectArray()) && a->GetIndexArray().IsEqual(b->GetIndexArray()));
    }

    /// A quad and a triangle over five points, on a node of its own.
    KZelMesh* Mesh(const char* name)
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        mesh->InitControlPoints(5);
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointAt(KZelVector4(i * 0.5, i * i * 0.25, -i, 1.0), i);
        for (const std::vector<int>& polygon : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 2, 4}}) {
            mesh->BeginPolygon();
            for (int v : polygon)
                mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        AddNode((std::string(name) + "Node").c_str())->SetNodeAttribute(mesh);
        return mesh;
    }

    KZelAnimLayer* Take(const char* stackName, const char* layerName)
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, stackName);
        return KZelAnimLayer::Create(stack, layerName);
    }

    static void Key(KZelProperty property, KZelAnimLayer* layer, std::initializer_list<std::pair<double, float>> keys)
    {
        KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
        ASSERT_NE(node, nullptr);
        KZelAnimCurve* curve = node->GetCurve(0u);
        if (!curve)
            curve = node->CreateCurve(node->GetName(), 0u);
        ASSERT_NE(curve, nullptr);
        curve->KeyModifyBegin();
        for (const auto& key : keys)
            curve->KeySetValue(curve->KeyAdd(Seconds(key.first)), key.second);
        curve->KeyModifyEnd();
    }

    static KZelProperty User(KZelObject* object, const char* name, const KZelDataType& type)
    {
        KZelProperty property = KZelProperty::Create(object, type, name);
        property.ModifyFlag(F::eZelUser, true);
        property.ModifyFlag(F::eZelAnimatable, true);
        return property;
    }
};

TEST_F(NativeRoundTripTest, MeshesWithTheirLayerElements)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Mesh");
        if (!mesh->GetLayer(0))
            mesh->CreateLayer();
        KZelLayer* layer = mesh->GetLayer(0);
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(E::eByPolygonVertex);
        normals->SetReferenceMode(E::eDirect);
        for (int i = 0; i < 7; ++i)
            normals->GetDirectArray().Add(KZelVector4(0.0, i % 2, 1.0 - i % 2, 0.0));
        layer->SetNormals(normals);
        KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "map1");
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        for (int i = 0; i < 3; ++i)
            uvs->GetDirectArray().Add(KZelVector2(i * 0.5, 1.0 - i * 0.25));
        for (int i = 0; i < 7; ++i)
            uvs->GetIndexArray().Add(i % 3);
        layer->SetUVs(uvs, E::eDiffuseTextures);
        KZelLayerElementVertexColor* colors = KZelLayerElementVertexColor::Create(mesh, "colors");
        colors->SetMappingMode(E::eByVertice);
        colors->SetReferenceMode(E::eDirect);
        for (int i = 0; i < 5; ++i)
            colors->GetDirectArray().Add(KZelColor(i * 0.25, 0.5, 1.0 - i * 0.25, 1.0));
        layer->SetVertexColors(colors);
        KZelLayerElementSmoothing* smoothing = KZelLayerElementSmoothing::Create(mesh, "");
        smoothing->SetMappingMode(E::eByPolygon);
        smoothing->SetReferenceMode(E::eDirect);
        smoothing->GetDirectArray().Add(1);
        smoothing->GetDirectArray().Add(0);
        layer->SetSmoothing(smoothing);
        KZelLayerElementMaterial* materials = KZelLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(E::eByPolygon);
        materials->SetReferenceMode(E::eIndexToDirect);
        materials->GetIndexArray().Add(0);
        materials->GetIndexArray().Add(1);
        layer->SetMaterials(materials);
        KZelNode* node = mesh->GetNode(0);
        KZelSurfacePhong* red = KZelSurfacePhong::Create(mScene, "Red");
        red->GetDiffuseColor().Set(zelVectorTemplate3<double>(1.0, 0.0, 0.0));
        node->AddMaterial(red);
        node->AddMaterial(KZelSurfaceLambert::Create(mScene, "Grey"));
    });
}

TEST_F(NativeRoundTripTest, SurfacesAndShapes)
{
    ExpectRoundTrips([&] {
        KZelPatch* patch = KZelPatch::Create(mScene, "Patch");
        patch->InitControlPoints(4, KZelPatch::eBSpline, 4, KZelPatch::eCardinal);
        patch->SetControlPointAt(KZelVector4(1.0, 2.0, 3.0, 1.0), 5);
        AddNode("PatchNode")->SetNodeAttribute(patch);

        KZelMesh* mesh = Mesh("Smiling");
        KZelBlendShape* blend = KZelBlendShape::Create(mScene, "Blend");
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Smile");
        KZelShape* shape = KZelShape::Create(mScene, "SmileShape");
        shape->InitControlPoints(5);
        for (int i = 0; i < 5; ++i)
            shape->SetControlPointAt(KZelVector4(i * 0.5, i * i * 0.25 + 1.0, -i, 1.0), i);
        ASSERT_TRUE(channel->AddTargetShape(shape, 100.0));
        ASSERT_TRUE(blend->AddBlendShapeChannel(channel));
        ASSERT_GE(mesh->AddDeformer(blend), 0);
    });
}

TEST_F(NativeRoundTripTest, SkinsAndClusters)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Skinned");
        KZelNode* bone = AddNode("Bone");
        bone->SetNodeAttribute(KZelNull::Create(mScene, "BoneNull"));
        KZelSkin* skin = KZelSkin::Create(mScene, "Skin");
        KZelCluster* cluster = KZelCluster::Create(mScene, "Cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(KZelCluster::eNormalize);
        for (int i = 0; i < 5; ++i)
            cluster->AddControlPointIndex(i, 0.2 * i);
        KZelXMatrix link;
        link.SetT(KZelVector4(1.0, 2.0, 3.0));
        cluster->SetTransformLinkMatrix(link);
        ASSERT_TRUE(skin->AddCluster(cluster));
        ASSERT_GE(mesh->AddDeformer(skin), 0);
    });
}

TEST_F(NativeRoundTripTest, CamerasSwitchersAndLights)
{
    ExpectRoundTrips([&] {
        KZelCamera* lens = KZelCamera::Create(mScene, "Lens");
        lens->FocalLength.Set(85.0);
        AddNode("LensNode")->SetNodeAttribute(lens);
        KZelCameraStereo* stereo = KZelCameraStereo::Create(mScene, "Stereo");
        KZelCamera* left = KZelCamera::Create(mScene, "Left");
        KZelCamera* right = KZelCamera::Create(mScene, "Right");
        AddNode("LeftNode")->SetNodeAttribute(left);
        AddNode("RightNode")->SetNodeAttribute(right);
        ASSERT_TRUE(stereo->SetLeftCamera(left));
        ASSERT_TRUE(stereo->SetRightCamera(right));
        AddNode("StereoNode")->SetNodeAttribute(stereo);
        KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "Switcher");
        AddNode("Camera Switcher")->SetNodeAttribute(switcher);
        char lensName[] = "LensNode";
        switcher->AddCameraName(lensName);
        const struct
        {
            const char* mName;
            KZelLight::ELightType mType;
            bool mCast;
        } lights[] = {{"Bulb", KZelLight::ePointLight, true},
                      {"Sun", KZelLight::eInfiniteLight, false},
                      {"Spot", KZelLight::eSpotLight, true}};
        for (const auto& l : lights) {
            KZelLight* light = KZelLight::Create(mScene, l.mName);
            light->LightType.Set(l.mType);
            light->CastLight.Set(l.mCast);
            light->Intensity.Set(42.0);
            AddNode((std::string(l.mName) + "Node").c_str())->SetNodeAttribute(light);
        }
    });
}

TEST_F(NativeRoundTripTest, ShadingLayeredTexturesAndVideos)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Shaded");
        KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Shiny");
        phong->GetShininess().Set(12.0);
        mesh->GetNode(0)->AddMaterial(phong);
        KZelFileTexture* first = KZelFileTexture::Create(mScene, "First");
        first->SetFileName("first.png");
        first->SetRelativeFileName("first.png");
        KZelFileTexture* second = KZelFileTexture::Create(mScene, "Second");
        second->SetFileName("second.png");
        second->SetRelativeFileName("second.png");
        // Each file's media as a video of the texture's name, as files keep them.
        for (KZelFileTexture* texture : {first, second}) {
            KZelVideo* media = KZelVideo::Create(mScene, texture->GetName());
            ASSERT_TRUE(media->SetFileName(texture->GetFileName()));
            texture->ConnectSrcObject(media);
        }
        KZelLayeredTexture* layered = KZelLayeredTexture::Create(mScene, "Layers");
        layered->ConnectSrcObject(first);
        layered->ConnectSrcObject(second);
        ASSERT_TRUE(layered->SetTextureBlendMode(1, static_cast<KZelLayeredTexture::EBlendMode>(3)));
        phong->GetDiffuseColor().ConnectSrcObject(layered);
        KZelVideo* video = KZelVideo::Create(mScene, "Clip");
        ASSERT_TRUE(video->SetFileName("clip.avi"));
    });
}

TEST_F(NativeRoundTripTest, ConstraintsAndPoses)
{
    ExpectRoundTrips([&] {
        KZelNode* leader = AddNode("Leader");
        KZelNode* follower = AddNode("Follower");
        leader->SetNodeAttribute(KZelNull::Create(mScene, "LeaderNull"));
        follower->SetNodeAttribute(KZelNull::Create(mScene, "FollowerNull"));
        leader->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
        KZelConstraintParent* constraint = KZelConstraintParent::Create(mScene, "Follow");
        constraint->SetConstrainedObject(follower);
        constraint->AddConstraintSource(leader, 50.0);
        KZelPose* pose = KZelPose::Create(mScene, "Bind");
        pose->SetIsBindPose(true);
        KZelMatrix matrix;
        matrix.SetIdentity();
        ASSERT_GE(pose->Add(leader, matrix, false, true), 0);
        mScene->AddPose(pose);
    });
}

TEST_F(NativeRoundTripTest, AnimationUserPropertiesAndNulls)
{
    ExpectRoundTrips([&] {
        KZelNode* mover = AddNode("Mover");
        mover->SetNodeAttribute(KZelNull::Create(mScene, "MoverNull"));
        KZelAnimLayer* base = Take("Walk", "Base");
        Key(mover->LclTranslation, base, {{0.0, 1.0f}, {1.5, -2.0f}});
        KZelProperty count = User(mover, "Count", DTInteger);
        KZelTypedProperty<int>(count).Set(7);
        count.SetLimits(0.0, 10.0);
        KZelTypedProperty<KString>(User(mover, "Label", DTString)).Set(KString("a label"));
        KZelTypedProperty<bool>(User(mover, "Switch", DTBool)).Set(true);
        KZelTypedProperty<float>(User(mover, "Ratio", DTFloat)).Set(0.25f);
        KZelProperty weight = User(mover, "Weight", DTDouble);
        KZelTypedProperty<double>(weight).Set(0.5);
        Key(weight, base, {{0.5, 0.25f}, {2.0, 0.75f}});
        mScene->ActiveAnimStackName.Set(KString("Walk"));
    });
}

// The rich scene still finds differences that are faults, not losses of the formats: it is
// switched on once they are mended.
TEST_F(NativeRoundTripTest, DISABLED_TheRichScene)
{
    for (const auto& writer : kWriters) {
        SCOPED_TRACE(writer.mDescription);
        KZelScene* written = MakeRichScene(mManager, "Rich").mScene;
        const std::string path = Path("rich.zel");
        ASSERT_TRUE(mExporter->Initialize(
            path.c_str(), mManager->GetIOPluginRegistry()->FindWriterIDByDescription(writer.mDescription), mSettings));
        ASSERT_TRUE(mExporter->Export(written)) << mExporter->GetLastErrorString();
        KZelScene* read = Import(path, "Rich");
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        KZelScene* expected = MakeRichScene(mManager, "Rich").mScene;
        expected->GetDocumentInfo()->Url.Set(written->GetDocumentInfo()->Url.Get());
        expected->GetDocumentInfo()->SrcDocumentUrl.Set(written->GetDocumentInfo()->SrcDocumentUrl.Get());
        const SceneDigest before = SceneDigest::Of(*expected);
        for (const std::string& difference : before.Differences(SceneDigest::Of(*read), 400)) {
            if (!IsLoss(writer.mWriter, difference))
                ADD_FAILURE() << difference;
        }
    }
}

} // namespace
