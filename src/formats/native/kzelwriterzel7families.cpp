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
// Has the signature of a content writer but serves as the skip of the curve family: true means
// that the object gets no record.
bool KZel7CurveWithoutKeys(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7AnimStackContent(KZelWriterZel7Impl& writer, KZelObject& object);
// The geometry records' writers (kzelwriterzel7geometry.cpp).
bool KZel7MeshContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7PatchContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NurbContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object);
// The deformer, cache, weighted-map and shape writers (kzelwriterzel7deformers.cpp).
bool KZel7SkinContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ClusterContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7BlendShapeChannelContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Used by a family of its own below, not by a row of the scene lists.
bool KZel7GeometryWeightedMapContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Reached through the node-attribute table, by attribute type, and not through a class list as the
// other deformer writers are.
bool KZel7ShapeContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NurbsCurveContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7LineContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7BoundaryContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7TrimNurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Models, attributes, poses, selections, constraints (kzelwriterzel7models.cpp).
bool KZel7ModelContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7NullContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Takes the place of the geometry writers, and of the stereo camera and switcher writers, in the
// column for the model option turned off.
bool KZel7NullWithoutAttribute(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7MarkerContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7SkeletonContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7CameraContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7StereoCameraContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7CameraSwitcherContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7LightContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7PoseContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7SelectionNodeContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7SelectionSetContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ConstraintContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ControlSetPlugContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Shared by several families that need no writer of their own, among them generic nodes, caches,
// implementations and scene references. A change to it reaches all their records.
bool KZel7VersionedContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Shading records (kzelwriterzel7shading.cpp).
bool KZel7MaterialContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7FileTextureContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7LayeredTextureContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ProceduralTextureContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7VideoContent(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ThumbnailContent(KZelWriterZel7Impl& writer, KZelObject& object);
// A skip and not a content writer: its true result keeps a thumbnail out of the file.
bool KZel7ThumbnailSkip(KZelWriterZel7Impl& writer, KZelObject& object);
bool KZel7ContainerContent(KZelWriterZel7Impl& writer, KZelObject& object);
// Serves binding tables and binding operators alike, so it has to cope with objects of both
// classes.
bool KZel7BindingTableContent(KZelWriterZel7Impl& writer, KZelObject& object);

namespace {

// The array is taken by reference so that its length is deduced at compile time. A plain pointer
// does not compile here, which rules out a wrong count after a table has decayed.
template <int N>
constexpr int Count(const KZel7RecordFamily (&)[N])
{
    return N;
}

// The scene's object lists, in the order they are written.
const KZel7RecordFamily kSceneLists[] = {
    {&KZelGenericNode::ClassId, "GenericNode", &KZel7VersionedContent, nullptr},
    {&KZelPose::ClassId, "Pose", &KZel7PoseContent, nullptr},
    {&KZelSurfaceMaterial::ClassId, "Material", &KZel7MaterialContent, nullptr},
    {&KZelSkin::ClassId, "Deformer", &KZel7SkinContent, nullptr},
    {&KZelCluster::ClassId, "Deformer", &KZel7ClusterContent, nullptr},
    {&KZelVertexCacheDeformer::ClassId, "Deformer", &KZel7VersionedContent, nullptr},
    {&KZelBlendShape::ClassId, "Deformer", &KZel7VersionedContent, nullptr},
    {&KZelBlendShapeChannel::ClassId, "Deformer", &KZel7BlendShapeChannelContent, nullptr},
    {&KZelVideo::ClassId, "Video", &KZel7VideoContent, nullptr},
    {&KZelFileTexture::ClassId, "Texture", &KZel7FileTextureContent, nullptr},
    {&KZelCache::ClassId, "Cache", &KZel7VersionedContent, nullptr},
    {&KZelImplementation::ClassId, "Implementation", &KZel7VersionedContent, nullptr},
    {&KZelBindingTable::ClassId, "BindingTable", &KZel7BindingTableContent, nullptr},
    {&KZelBindingOperator::ClassId, "BindingOperator", &KZel7BindingTableContent, nullptr},
    {&KZelLayeredTexture::ClassId, "LayeredTexture", &KZel7LayeredTextureContent, nullptr},
    {&KZelProceduralTexture::ClassId, "ProceduralTexture", &KZel7ProceduralTextureContent, nullptr},
};

// Kept apart from the first scene lists so that a caller can write other records between the two
// groups. Selection nodes stand before the selection sets, whose record word is "Collection".
const KZel7RecordFamily kSceneListsAfterCharacters[] = {
    {&KZelContainer::ClassId, "Container", &KZel7ContainerContent, nullptr},
    {&KZelSelectionNode::ClassId, "SelectionNode", &KZel7SelectionNodeContent, nullptr},
    {&KZelSelectionSet::ClassId, "Collection", &KZel7SelectionSetContent, nullptr},
    {&KZelReference::ClassId, "SceneReference", &KZel7VersionedContent, nullptr},
};

// These rows repeat the material, video, texture, implementation, binding and layered or
// procedural texture rows of the scene lists, with the same words, writers and relative order. A
// change to one of them usually belongs in both tables. Poses, deformers, caches and generic nodes
// appear only in the scene lists.
const KZel7RecordFamily kDocumentLists[] = {
    {&KZelSurfaceMaterial::ClassId, "Material", &KZel7MaterialContent, nullptr},
    {&KZelVideo::ClassId, "Video", &KZel7VideoContent, nullptr},
    {&KZelFileTexture::ClassId, "Texture", &KZel7FileTextureContent, nullptr},
    {&KZelImplementation::ClassId, "Implementation", &KZel7VersionedContent, nullptr},
    {&KZelBindingTable::ClassId, "BindingTable", &KZel7BindingTableContent, nullptr},
    {&KZelBindingOperator::ClassId, "BindingOperator", &KZel7BindingTableContent, nullptr},
    {&KZelLayeredTexture::ClassId, "LayeredTexture", &KZel7LayeredTextureContent, nullptr},
    {&KZelProceduralTexture::ClassId, "ProceduralTexture", &KZel7ProceduralTextureContent, nullptr},
};

// The families from here to the thumbnails are single records and not rows of a list, so each can
// be asked for by itself and placed freely among the lists.
const KZel7RecordFamily kGeometryWeightedMaps = {&KZelGeometryWeightedMap::ClassId, "GeometryWeightedMap",
                                                 &KZel7GeometryWeightedMapContent, nullptr};
const KZel7RecordFamily kModels = {&KZelNode::ClassId, "Model", &KZel7ModelContent, nullptr};
const KZel7RecordFamily kControlSetPlugs = {&KZelControlSetPlug::ClassId, "ControlSetPlug",
                                            &KZel7ControlSetPlugContent, nullptr};
const KZel7RecordFamily kConstraints = {&KZelConstraint::ClassId, "Constraint", &KZel7ConstraintContent, nullptr};
// The only one of the single families with a skip, so some thumbnails may be left out.
const KZel7RecordFamily kThumbnails = {&KZelThumbnail::ClassId, "Thumbnail", &KZel7ThumbnailContent,
                                       &KZel7ThumbnailSkip};

// Runs from the stack through layers and curve nodes down to the curves. Layers and curve nodes
// have a null writer, so their records hold the common content alone. The curve row is the only
// one with a skip, which AnimationSkips below relies on.
const KZel7RecordFamily kAnimation[] = {
    {&KZelAnimStack::ClassId, "AnimationStack", &KZel7AnimStackContent, nullptr},
    {&KZelAnimLayer::ClassId, "AnimationLayer", nullptr, nullptr},
    {&KZelAnimCurveNode::ClassId, "AnimationCurveNode", nullptr, nullptr},
    {&KZelAnimCurve::ClassId, "AnimationCurve", &KZel7AnimCurveContent, &KZel7CurveWithoutKeys},
};

// The content after the common content of node-attribute records, by attribute type: with
// the model option on, and with it off.
const KZel7AttributeFamily kNodeAttributes[] = {
    {KZelNodeAttribute::eAttributeNull, &KZel7NullContent, &KZel7NullContent},
    {KZelNodeAttribute::eAttributeMarker, &KZel7MarkerContent, &KZel7MarkerContent},
    {KZelNodeAttribute::eAttributeSkeleton, &KZel7SkeletonContent, &KZel7SkeletonContent},
    {KZelNodeAttribute::eAttributeMesh, &KZel7MeshContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeNurb, &KZel7NurbContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributePatch, &KZel7PatchContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeCamera, &KZel7CameraContent, &KZel7CameraContent},
    {KZelNodeAttribute::eAttributeCameraStereo, &KZel7StereoCameraContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeCameraSwitcher, &KZel7CameraSwitcherContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeLight, &KZel7LightContent, &KZel7LightContent},
    {KZelNodeAttribute::eAttributeNurbsCurve, &KZel7NurbsCurveContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeTrimNurbsSurface, &KZel7TrimNurbsSurfaceContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeBoundary, &KZel7BoundaryContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeNurbsSurface, &KZel7NurbsSurfaceContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeShape, &KZel7ShapeContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeLine, &KZel7LineContent, &KZel7NullWithoutAttribute},
    {KZelNodeAttribute::eAttributeLodGroup, nullptr, nullptr},
    {KZelNodeAttribute::eAttributeCachedEffect, nullptr, nullptr},
};

} // namespace

// The list accessors set count and return a pointer to a constant table that lives as long as the
// program; the caller must not free it. The row order is the writing order, so callers should walk
// it from 0 to count - 1.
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

// Gives the shorter table, eight rows against the sixteen of SceneLists.
const KZel7RecordFamily* KZel7RecordFamilies::DocumentLists(int& count)
{
    count = Count(kDocumentLists);
    return kDocumentLists;
}

// These five return references to constants with static lifetime, so no null test is needed and no
// count is given.
const KZel7RecordFamily& KZel7RecordFamilies::GeometryWeightedMaps() { return kGeometryWeightedMaps; }
const KZel7RecordFamily& KZel7RecordFamilies::Models() { return kModels; }
const KZel7RecordFamily& KZel7RecordFamilies::ControlSetPlugs() { return kControlSetPlugs; }
const KZel7RecordFamily& KZel7RecordFamilies::Constraints() { return kConstraints; }
const KZel7RecordFamily& KZel7RecordFamilies::Thumbnails() { return kThumbnails; }

// Returns the same table that AnimationSkips searches, so a row added there is seen by both.
const KZel7RecordFamily* KZel7RecordFamilies::Animation(int& count)
{
    count = Count(kAnimation);
    return kAnimation;
}

// Tells whether an animation object is to be left out, using the same skips that the table holds,
// so that a caller can ask before it writes a record or anything that refers to it.
bool KZel7RecordFamilies::AnimationSkips(KZelWriterZel7Impl& writer, KZelObject& object)
{
    for (const KZel7RecordFamily& family : kAnimation) {
        // The null test comes first because most rows have no skip to call. The class identifier
        // is held by address and read here, at the time of the call, not when the table was built.
        // A layer matches no row with a skip and gives false; a curve gives whatever
        // KZel7CurveWithoutKeys answers. A skip that answers false does not end the search.
        if (family.mSkip && object.Is(*family.mClassId) && family.mSkip(writer, object))
            return true;
    }
    return false;
}

const KZel7AttributeFamily* KZel7RecordFamilies::NodeAttributes(int& count)
{
    // Count accepts only arrays of record families, and this table has another row type, so the
    // length is worked out from the sizes. That holds only while the name denotes the array itself
    // and not a pointer to it. The result is 18 rows, of which the last two, level-of-detail
    // groups and cached effects, have null writers in both columns.
    count = static_cast<int>(sizeof kNodeAttributes / sizeof kNodeAttributes[0]);
    return kNodeAttributes;
}

} // namespace zelsdk_2012_0
