// The dispatch table of the version-7 object records: which family writes which class, under
// which word, with which content writer. The record writers of each family are placed here;
// a null content writer writes the common content alone, a null skip writes every object.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelreference.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

namespace zelsdk_2012_0 {

// The animation records' own writers (kzelwriterzel7records.cpp).
bool KZel7AnimCurveContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7CurveWithoutKeys(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7AnimStackContent(KZelWriterZel7Impl& writer, KZelObject& object);
// The geometry records' writers (kzelwriterzel7geometry.cpp).
bool KZel7MeshContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7PatchContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NurbContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object);
// The deformer, cache, weighted-map and shape writers (kzelwriterzel7deformers.cpp).
bool KZel7PlainDeformerContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7SkinContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ClusterContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7BlendShapeChannelContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7GeometryWeightedMapContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ShapeContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NurbsCurveContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7LineContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7BoundaryContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7TrimNurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7GeometryWithoutModel(KZelWriterZel7Impl& writer, KZelObject& object);

namespace {

template <int N>
constexpr int Count(const KZel7RecordFamily (&)[N])
{
    return N;
}

// Deformers, caches and weighted maps, materials, textures, videos, containers, shading
// implementations and bindings: their content writers are still to come, so their records
// hold the common content alone.
const KZel7RecordFamily kSceneLists[] = {
    {&KZelGenericNode::ClassId, "GenericNode", nullptr, nullptr},
    {&KZelPose::ClassId, "Pose", nullptr, nullptr},
    {&KZelSurfaceMaterial::ClassId, "Material", nullptr, nullptr},
    {&KZelSkin::ClassId, "Deformer", &KZel7SkinContent, nullptr},
    {&KZelCluster::ClassId, "Deformer", &KZel7ClusterContent, nullptr},
    {&KZelVertexCacheDeformer::ClassId, "Deformer", &KZel7PlainDeformerContent, nullptr},
    {&KZelBlendShape::ClassId, "Deformer", &KZel7PlainDeformerContent, nullptr},
    {&KZelBlendShapeChannel::ClassId, "Deformer", &KZel7BlendShapeChannelContent, nullptr},
    {&KZelVideo::ClassId, "Video", nullptr, nullptr},
    {&KZelFileTexture::ClassId, "Texture", nullptr, nullptr},
    {&KZelCache::ClassId, "Cache", &KZel7PlainDeformerContent, nullptr},
    {&KZelImplementation::ClassId, "Implementation", nullptr, nullptr},
    {&KZelBindingTable::ClassId, "BindingTable", nullptr, nullptr},
    {&KZelBindingOperator::ClassId, "BindingOperator", nullptr, nullptr},
    {&KZelLayeredTexture::ClassId, "LayeredTexture", nullptr, nullptr},
    {&KZelProceduralTexture::ClassId, "ProceduralTexture", nullptr, nullptr},
};

const KZel7RecordFamily kSceneListsAfterCharacters[] = {
    {&KZelContainer::ClassId, "Container", nullptr, nullptr},
    {&KZelSelectionNode::ClassId, "SelectionNode", nullptr, nullptr},
    {&KZelSelectionSet::ClassId, "Collection", nullptr, nullptr},
    {&KZelReference::ClassId, "SceneReference", nullptr, nullptr},
};

const KZel7RecordFamily kDocumentLists[] = {
    {&KZelSurfaceMaterial::ClassId, "Material", nullptr, nullptr},
    {&KZelVideo::ClassId, "Video", nullptr, nullptr},
    {&KZelFileTexture::ClassId, "Texture", nullptr, nullptr},
    {&KZelImplementation::ClassId, "Implementation", nullptr, nullptr},
    {&KZelBindingTable::ClassId, "BindingTable", nullptr, nullptr},
    {&KZelBindingOperator::ClassId, "BindingOperator", nullptr, nullptr},
    {&KZelLayeredTexture::ClassId, "LayeredTexture", nullptr, nullptr},
    {&KZelProceduralTexture::ClassId, "ProceduralTexture", nullptr, nullptr},
};

const KZel7RecordFamily kGeometryWeightedMaps = {&KZelGeometryWeightedMap::ClassId, "GeometryWeightedMap",
                                                 &KZel7GeometryWeightedMapContent, nullptr};
const KZel7RecordFamily kModels = {&KZelNode::ClassId, "Model", nullptr, nullptr};
const KZel7RecordFamily kControlSetPlugs = {&KZelControlSetPlug::ClassId, "ControlSetPlug", nullptr, nullptr};
const KZel7RecordFamily kConstraints = {&KZelConstraint::ClassId, "Constraint", nullptr, nullptr};
const KZel7RecordFamily kThumbnails = {&KZelThumbnail::ClassId, "Thumbnail", nullptr, nullptr};

const KZel7RecordFamily kAnimation[] = {
    {&KZelAnimStack::ClassId, "AnimationStack", &KZel7AnimStackContent, nullptr},
    {&KZelAnimLayer::ClassId, "AnimationLayer", nullptr, nullptr},
    {&KZelAnimCurveNode::ClassId, "AnimationCurveNode", nullptr, nullptr},
    {&KZelAnimCurve::ClassId, "AnimationCurve", &KZel7AnimCurveContent, &KZel7CurveWithoutKeys},
};

// The content after the common content of node-attribute records, by attribute type: with
// the model option on, and with it off. Nulls, markers, skeletons, cameras, lights, meshes,
// NURBS, patches, curves, surfaces, boundaries, shapes and lines still lack their writers.
const KZel7AttributeFamily kNodeAttributes[] = {
    {KZelNodeAttribute::eAttributeNull, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeMarker, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeSkeleton, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeMesh, &KZel7MeshContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeNurb, &KZel7NurbContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributePatch, &KZel7PatchContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeCamera, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeCameraStereo, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeCameraSwitcher, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeLight, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeNurbsCurve, &KZel7NurbsCurveContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeTrimNurbsSurface, &KZel7TrimNurbsSurfaceContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeBoundary, &KZel7BoundaryContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeNurbsSurface, &KZel7NurbsSurfaceContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeShape, &KZel7ShapeContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeLine, &KZel7LineContent, &KZel7GeometryWithoutModel},
    {KZelNodeAttribute::eAttributeLodGroup, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeCachedEffect, nullptr, nullptr},
};

} // namespace

const KZel7RecordFamily* KZel7RecordFamilies::SceneLists(int& count)
{
    count = Count(kSceneLists);
    return kSceneLists;
}

const KZel7RecordFamily* KZel7RecordFamilies::SceneListsAfterCharacters(int& count)
{
    count = Count(kSceneListsAfterCharacters);
    return kSceneListsAfterCharacters;
}

const KZel7RecordFamily* KZel7RecordFamilies::DocumentLists(int& count)
{
    count = Count(kDocumentLists);
    return kDocumentLists;
}

const KZel7RecordFamily& KZel7RecordFamilies::GeometryWeightedMaps() { return kGeometryWeightedMaps; }
const KZel7RecordFamily& KZel7RecordFamilies::Models() { return kModels; }
const KZel7RecordFamily& KZel7RecordFamilies::ControlSetPlugs() { return kControlSetPlugs; }
const KZel7RecordFamily& KZel7RecordFamilies::Constraints() { return kConstraints; }
const KZel7RecordFamily& KZel7RecordFamilies::Thumbnails() { return kThumbnails; }

const KZel7RecordFamily* KZel7RecordFamilies::Animation(int& count)
{
    count = Count(kAnimation);
    return kAnimation;
}

const KZel7AttributeFamily* KZel7RecordFamilies::NodeAttributes(int& count)
{
    count = static_cast<int>(sizeof kNodeAttributes / sizeof kNodeAttributes[0]);
    return kNodeAttributes;
}

} // namespace zelsdk_2012_0
