/*
 * Builds a fixed test scene with hard-coded values, so each call describes the same content.
 * MakeRichScene drives the small helpers in dependency order: skeleton nodes first, then materials
 * and textures, then the body mesh with its deformers, then the box, camera and light. Animate
 * comes last because it reaches the bones, light and blend shape through the nodes already stored
 * in RichScene. That struct holds raw pointers and frees nothing. The index lists passed to the
 * helpers depend on the face order in Cube and on the order in which materials are added.
 */
#ifndef ZEL_TESTS_SUPPORT_RICHSCENE_H
#define ZEL_TESTS_SUPPORT_RICHSCENE_H

// One scene with a bit of everything a writer prepares, built through the public interface:
// a hierarchy whose names carry underscores and a namespace (renaming), a quad mesh skinned
// to two bones and deformed by a blend shape (baking, triangulation), per-polygon materials
// and textures with normals and UVs (material and texture elements), a second mesh whose
// material and texture elements use Index mode (the older form), a camera and a spot light
// with a gobo turned and moved (the axis turns of the camera and light nodes), two animation
// stacks with layers and curves, and videos: one connected to its texture, one texture and
// the gobo without (the files' video objects).

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <initializer_list>
#include <vector>

namespace zeltest {

/// The rich scene's objects that tests reach for.
struct RichScene
{
    // The scene in which the objects below are created; Animate takes it from here, so it is set
    // before anything else.
    zelsdk_2012_0::KZelScene* mScene = nullptr;
    zelsdk_2012_0::KZelNode* mBody = nullptr;   ///< the skinned, blend-shaped quad mesh
    zelsdk_2012_0::KZelNode* mBox = nullptr;    ///< "box_root": the Index-mode mesh
    zelsdk_2012_0::KZelNode* mHips = nullptr;   ///< the first bone
    zelsdk_2012_0::KZelNode* mCamera = nullptr; ///< its camera looks down the node's axis
    // The node's attribute is a KZelLight, which Animate relies on when it casts it.
    zelsdk_2012_0::KZelNode* mSpot = nullptr;
    zelsdk_2012_0::KZelAnimStack* mWalk = nullptr; ///< two layers
    // One layer, which keys Hips X as mWalk does but with other values.
    zelsdk_2012_0::KZelAnimStack* mRun = nullptr;
};

namespace richscene {

using namespace zelsdk_2012_0;
typedef KZelLayerElement E;

// A null parent puts the node directly under the scene's root, and a null attribute leaves it
// bare. The transform is local to the parent: Spine at y 1 below Hips at y 1 stands at y 2.
inline KZelNode* Child(KZelScene* scene, KZelNode* parent, const char* name, KZelNodeAttribute* attribute,
                       zelVectorTemplate3<double> translation, zelVectorTemplate3<double> rotation = {})
{
    KZelNode* node = KZelNode::Create(scene, name);
    (parent ? parent : scene->GetRootNode())->AddChild(node);
    if (attribute)
        node->SetNodeAttribute(attribute);
    node->LclTranslation.Set(translation);
    node->LclRotation.Set(rotation);
    return node;
}

/// A unit cube of six quads, lifted by its index along y so that the meshes differ.
inline KZelMesh* Cube(KZelScene* scene, const char* name, double lift)
{
    KZelMesh* mesh = KZelMesh::Create(scene, name);
    mesh->InitControlPoints(8);
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Point 6
    // (binary 110) with lift 2.0 lands at (0, 3, 1).
    for (int i = 0; i < 8; ++i)
        mesh->SetControlPointAt(KZelVector4(i & 1, ((i >> 1) & 1) + lift, (i >> 2) & 1, 1.0), i);
    // Faces in the order z=0, z=1, y=0, y=1, x=0, x=1, each wound so that its normal points
    // outward. NormalsAndUVs lists its axes in this same order, so change both together.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& quad : quads) {
        mesh->BeginPolygon();
        for (int corner : quad)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    return mesh;
}

/// Normals and UVs per polygon vertex, the UVs through an index.
inline void NormalsAndUVs(KZelMesh* mesh)
{
    // Shading takes layer 0 without checking for it, so this function has to run on a mesh before
    // Shading does.
    if (mesh->GetLayerCount() == 0)
        mesh->CreateLayer();
    KZelLayer* layer = mesh->GetLayer(0);
    auto* normals = static_cast<KZelLayerElementNormal*>(layer->CreateLayerElementOfType(E::eNormal));
    normals->SetMappingMode(E::eByPolygonVertex);
    normals->SetReferenceMode(E::eDirect);
    // One outward axis per face, in the face order of Cube: the first quad, 0-2-3-1, lies at z=0
    // and gets (0, 0, -1).
    const double axes[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (const auto& axis : axes) {
        // Mapping by polygon vertex with direct reference needs an entry for each corner, so each
        // axis is added four times, giving 24 normals.
        for (int corner = 0; corner < 4; ++corner)
            normals->GetDirectArray().Add(KZelVector4(axis[0], axis[1], axis[2], 0.0));
    }
    // The true flag asks for the UV element of the diffuse channel. Shading passes the same type
    // without it and gets the texture element instead.
    auto* uvs = static_cast<KZelLayerElementUV*>(layer->CreateLayerElementOfType(E::eDiffuseTextures, true));
    uvs->SetName("map1");
    uvs->SetMappingMode(E::eByPolygonVertex);
    uvs->SetReferenceMode(E::eIndexToDirect);
    for (const KZelVector2& uv : {KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(1, 1), KZelVector2(0, 1)})
        uvs->GetDirectArray().Add(uv);
    // Corner k of each quad uses UV k, so 24 indices share four stored coordinates.
    for (int polygon = 0; polygon < 6; ++polygon) {
        for (int corner = 0; corner < 4; ++corner)
            uvs->GetIndexArray().Add(corner);
    }
}

/// A material element and a diffuse texture element mapped by polygon in the mode given.
inline void Shading(KZelMesh* mesh, E::EReferenceMode mode, std::initializer_list<int> materialIndices,
                    std::initializer_list<KZelTexture*> textures, std::initializer_list<int> textureIndices)
{
    // The index lists hold one entry per polygon, six for a cube, because both elements are mapped
    // by polygon.
    KZelLayer* layer = mesh->GetLayer(0);
    auto* materials = static_cast<KZelLayerElementMaterial*>(layer->CreateLayerElementOfType(E::eMaterial));
    materials->SetMappingMode(E::eByPolygon);
    materials->SetReferenceMode(mode);
    for (int index : materialIndices)
        materials->GetIndexArray().Add(index);
    auto* texturing = static_cast<KZelLayerElementTexture*>(layer->CreateLayerElementOfType(E::eDiffuseTextures));
    texturing->SetMappingMode(E::eByPolygon);
    texturing->SetReferenceMode(mode);
    texturing->SetBlendMode(KZelLayerElementTexture::eModulate);
    texturing->SetAlpha(0.75);
    for (KZelTexture* texture : textures)
        texturing->GetDirectArray().Add(texture);
    for (int index : textureIndices)
        texturing->GetIndexArray().Add(index);
}

inline KZelFileTexture* Texture(KZelScene* scene, const char* name, const char* file, KZelSurfaceLambert* material)
{
    KZelFileTexture* texture = KZelFileTexture::Create(scene, name);
    texture->SetFileName(file);
    texture->SetRelativeFileName(file);
    // The texture is connected to the diffuse colour property, not to the material object itself.
    material->GetDiffuseColor().ConnectSrcObject(texture);
    return texture;
}

// Makes one cluster per bone and gives every listed point the same weight. The bone needs its
// translation set beforehand, since the link matrix is read from it.
inline KZelCluster* Bind(KZelScene* scene, KZelSkin* skin, KZelNode* bone, std::initializer_list<int> points,
                         double weight)
{
    KZelCluster* cluster = KZelCluster::Create(scene, "cluster");
    cluster->SetLink(bone);
    cluster->SetLinkMode(KZelCluster::eNormalize);
    KZelXMatrix link;
    link.SetT(KZelVector4(bone->LclTranslation.Get()[0], bone->LclTranslation.Get()[1], 0.0, 0.0));
    cluster->SetTransformMatrix(KZelXMatrix());
    cluster->SetTransformLinkMatrix(link);
    for (int point : points)
        cluster->AddControlPointIndex(point, weight);
    skin->AddCluster(cluster);
    return cluster;
}

/// A curve on the property's channel in the layer: a key per value, one frame apart.
inline KZelAnimCurve* Keys(KZelProperty& property, KZelAnimLayer* layer, const char* channel,
                           std::initializer_list<float> values)
{
    // Curve nodes are kept per layer, and the true flag creates the one for this layer when the
    // property has none yet.
    KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
    KZelAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
    double seconds = 0.0;
    for (float value : values) {
        KTime time;
        time.SetSecondDouble(seconds);
        const int index = curve->KeyAdd(time);
        // The user slope mode takes the explicit slopes 0.5 and -0.5, so the keys carry tangent
        // values of their own for a writer to keep.
        curve->KeySet(index, time, value, KZelAnimCurveDef::eKeyCubic, KZelAnimCurveDef::eSlopeUser, 0.5f, -0.5f,
                      KZelAnimCurveDef::eWeightOff, 0.333f, 0.333f, 0.0f, 0.0f);
        // Three values therefore fall at 0.0, 0.5 and 1.0 seconds. Times only rise, so each key is
        // appended after the last.
        seconds += 0.5;
    }
    return curve;
}

// Needs the finished scene: the bones, the camera, the light and a blend shape with at least one
// channel are all used here without null checks.
inline void Animate(RichScene& rich)
{
    KZelScene* scene = rich.mScene;
    rich.mWalk = KZelAnimStack::Create(scene, "Walk");
    // Layers are created in their stack rather than in the scene, and no later call attaches them.
    KZelAnimLayer* base = KZelAnimLayer::Create(rich.mWalk, "BaseLayer");
    KZelAnimLayer* overlay = KZelAnimLayer::Create(rich.mWalk, "Overlay");
    // A weight of 50 is neither off nor full, so a lost weight would show.
    KZelTypedProperty<double>(overlay->FindProperty("Weight")).Set(50.0);
    Keys(rich.mHips->LclTranslation, base, "X", {0.0f, 1.5f, 3.0f});
    Keys(rich.mHips->LclRotation, overlay, "Z", {0.0f, 15.0f});
    Keys(rich.mCamera->LclRotation, base, "Y", {-30.0f, 30.0f});
    auto* spot = static_cast<KZelLight*>(rich.mSpot->GetNodeAttribute());
    Keys(spot->Intensity, base, "", {100.0f, 40.0f});

    rich.mRun = KZelAnimStack::Create(scene, "Run");
    KZelAnimLayer* running = KZelAnimLayer::Create(rich.mRun, "BaseLayer");
    Keys(rich.mHips->LclTranslation, running, "X", {0.0f, 4.0f});
    // The index counts only deformers of the given type, so the blend shape is number 0 although
    // the skin was added before it.
    auto* blend = static_cast<KZelBlendShape*>(rich.mBody->GetMesh()->GetDeformer(0, KZelDeformer::eBlendShape));
    Keys(blend->GetBlendShapeChannel(0)->DeformPercent, running, "", {0.0f, 100.0f});
    // The active stack is chosen by name, so this text must match the name given to the first
    // stack.
    scene->ActiveAnimStackName.Set(KString("Walk"));
}

} // namespace richscene

/// The rich scene, made in the manager.
inline RichScene MakeRichScene(zelsdk_2012_0::KZelSdkManager* manager, const char* name = "rich")
{
    using namespace richscene;
    RichScene rich;
    KZelScene* scene = rich.mScene = KZelScene::Create(manager, name);

    KZelNode* rig = Child(scene, nullptr, "char_rig", KZelNull::Create(scene, "char_rig"), {0, 0, 0});
    rich.mHips = Child(scene, rig, "Hips", KZelSkeleton::Create(scene, "Hips"), {0, 1, 0});
    KZelNode* spine = Child(scene, rich.mHips, "Spine", KZelSkeleton::Create(scene, "Spine"), {0, 1, 0}, {0, 0, 10});
    static_cast<KZelSkeleton*>(rich.mHips->GetNodeAttribute())->SetSkeletonType(KZelSkeleton::eSkeletonRoot);
    static_cast<KZelSkeleton*>(spine->GetNodeAttribute())->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);

    KZelSurfaceLambert* clay = KZelSurfaceLambert::Create(scene, "Map__1");
    clay->GetDiffuseColor().Set(zelVectorTemplate3<double>(0.8, 0.5, 0.2));
    KZelSurfacePhong* metal = KZelSurfacePhong::Create(scene, "Metal");
    metal->GetDiffuseColor().Set(zelVectorTemplate3<double>(0.3, 0.3, 0.35));
    metal->GetShininess().Set(40.0);
    KZelFileTexture* wood = Texture(scene, "Wood", "textures/wood.png", clay);
    KZelFileTexture* steel = Texture(scene, "Steel", "textures/steel.png", metal);
    KZelVideo* clip = KZelVideo::Create(scene, "WoodClip");
    clip->SetFileName("textures/wood.png");
    clip->SetRelativeFileName("textures/wood.png");
    wood->ConnectSrcObject(clip);

    KZelMesh* body = Cube(scene, "BodyShape", 0.0);
    rich.mBody = Child(scene, rig, "Body", body, {0, 0, 0});
    // The order of these calls gives the material indices used below: 0 is clay, 1 is metal.
    rich.mBody->AddMaterial(clay);
    rich.mBody->AddMaterial(metal);
    NormalsAndUVs(body);
    // The two index lists are opposites, so polygon 0 pairs clay with steel and polygon 1 metal
    // with wood. Swapping one list for the other would change every face.
    Shading(body, E::eIndexToDirect, {0, 1, 0, 1, 1, 0}, {wood, steel}, {1, 0, 1, 0, 0, 1});

    KZelSkin* skin = KZelSkin::Create(scene, "BodySkin");
    body->AddDeformer(skin);
    // Each point belongs to one cluster: 0 to 3 (the z=0 side) follow Hips, 4 to 7 (z=1) follow
    // Spine. The 0.75 leaves raw weights that do not add up to 1 for the normalizing link mode.
    Bind(scene, skin, rich.mHips, {0, 1, 2, 3}, 1.0);
    Bind(scene, skin, spine, {4, 5, 6, 7}, 0.75);
    KZelPose* pose = KZelPose::Create(scene, "BindPose");
    pose->SetIsBindPose(true);
    for (KZelNode* node : {rich.mBody, rich.mHips, spine})
        pose->Add(node, KZelMatrix(), false, false);
    scene->AddPose(pose);

    KZelBlendShape* blend = KZelBlendShape::Create(scene, "BodyBlend");
    KZelBlendShapeChannel* smile = KZelBlendShapeChannel::Create(scene, "Smile");
    KZelShape* target = KZelShape::Create(scene, "SmileShape");
    target->InitControlPoints(8);
    // A target holds full positions, not offsets, and needs as many points as the mesh. Points 4
    // to 7 rise by 0.5, so point 4 moves from (0, 0, 1) to (0, 0.5, 1).
    for (int i = 0; i < 8; ++i)
        target->SetControlPointAt(body->GetControlPointAt(i) + KZelVector4(0.0, i >= 4 ? 0.5 : 0.0, 0.0, 0.0), i);
    body->AddDeformer(blend);
    blend->AddBlendShapeChannel(smile);
    smile->AddTargetShape(target, 100.0);
    // With the target reached at 100, a resting value of 25 raises those points by a quarter of
    // 0.5, that is 0.125.
    smile->DeformPercent.Set(25.0);

    KZelNode* group = Child(scene, nullptr, "props:group", KZelNull::Create(scene, "props:group"), {3, 0, 0});
    KZelMesh* boxMesh = Cube(scene, "box_root", 2.0);
    rich.mBox = Child(scene, group, "box_root", boxMesh, {0, 0, 1}, {0, 45, 0});
    // Added in the opposite order to the body, so here index 0 is metal and 1 is clay.
    rich.mBox->AddMaterial(metal);
    rich.mBox->AddMaterial(clay);
    NormalsAndUVs(boxMesh);
    // The texture element gets indices but no textures of its own; steel and wood are connected to
    // the node below instead.
    Shading(boxMesh, E::eIndex, {0, 0, 1, 1, 0, 1}, {}, {0, 0, 1, 1, 0, 1});
    rich.mBox->ConnectSrcObject(steel);
    rich.mBox->ConnectSrcObject(wood);

    KZelCamera* camera = KZelCamera::Create(scene, "Shot_cam");
    camera->FieldOfView.Set(45.0);
    rich.mCamera = Child(scene, nullptr, "Shot_cam", camera, {0, 2, 10}, {-10, 20, 0});
    KZelLight* light = KZelLight::Create(scene, "Key_spot");
    light->LightType.Set(KZelLight::eSpotLight);
    light->Intensity.Set(80.0);
    light->ConeAngle.Set(35.0);
    // The hot spot stays smaller than the cone angle, since it is the inner cone of the light.
    light->HotSpot.Set(20.0);
    light->FileName.Set(KString("gobos/window.png"));
    rich.mSpot = Child(scene, rig, "Key_spot", light, {5, 5, 5}, {-45, 45, 0});

    // Has to follow everything above, because it animates objects it finds through the stored
    // nodes.
    Animate(rich);
    return rich;
}

} // namespace zeltest

#endif
