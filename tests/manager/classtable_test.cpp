// The built-in class table as the first manager registers it and the last one releases it.

#include "../support/managerfixture.h"

#include "animation/filters/kzelkfcurvefilter.h"
#include "animation/filters/kzelkfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kzelkfcurvefiltergimblekiller.h"
#include "animation/filters/kzelkfcurvefilterkeyreducer.h"
#include "animation/filters/kzelkfcurvefilterkeysync.h"
#include "animation/filters/kzelkfcurvefiltermatrixconverter.h"
#include "animation/filters/kzelkfcurvefilterresample.h"
#include "animation/filters/kzelkfcurvefilterscale.h"
#include "animation/filters/kzelkfcurvefiltertss.h"
#include "animation/filters/kzelkfcurvefilterunroll.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimevalclassic.h"
#include "animation/kzelanimevaluator.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "assets/kzelimage.h"
#include "assets/kzelimageprocess.h"
#include "assets/kzelrawimage.h"
#include "assets/kzeltiledimage.h"
#include "assets/kzelimagewidgetpreviewgenerator.h"
#include "assets/kzellibrary.h"
#include "assets/kzelobjectthumbnailgenerator.h"
#include "assets/kzelpreviewgenerator.h"
#include "assets/kzelthumbnailgenerator.h"
#include "assets/kzeluidefinition.h"
#include "assets/kzeluiimporter.h"
#include "assets/kzeluiobject.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "cache/kzelcache.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometrybase.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelproceduralgeometry.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsubdeformer.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzelio.h"
#include "io/kzeliosettings.h"
#include "object/kzelcollection.h"
#include "object/kzelobject.h"
#include "scene/kzelcachedeffect.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameramanipulator.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelconstraintcustom.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzelconstraintrotation.h"
#include "scene/kzelconstraintscale.h"
#include "scene/kzelconstraintsinglechainik.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelenvironment.h"
#include "scene/kzelexposurecontrol.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzellodgroup.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelnull.h"
#include "scene/kzelobjectmetadata.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelpose.h"
#include "scene/kzelreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelskeleton.h"
#include "scene/kzelswatchscene.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelbindingtablebase.h"
#include "shading/kzelimplementation.h"
#include "shading/kzelprocessor.h"
#include "shading/kzelprocessorshaderdependency.h"
#include "shading/kzelprocessorxrefcopy.h"
#include "shading/kzelprocessorxrefcopyuserlibrary.h"
#include <cstddef>
#include <type_traits>
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "object/kzellogmsg.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

using namespace zelsdk_2012_0;

namespace {

/// One class of the table: the static id that receives it (null for the interface widget
/// classes, which have none, and for the curve implementation, whose static names the
/// curve class), its registered name and parent, its own file type and sub-type, the
/// prefix it answers (its own or its nearest ancestor's), whether it holds its file pair
/// (the first class registered with a pair holds it) and whether its id makes objects.
struct Row
{
    // A pointer and not a copy: the table exists before any manager does, and the tests have to
    // see what registration and release do to the id.
    const kZelClassId* mStatic;
    // Compared letter by letter with the registered name. The row of KZelConstraintCustom is
    // registered as "KzelConstraintCustom", and a later test checks that the other spelling is not
    // found.
    const char* mName;
    // The registered name of the parent. It is empty for KZelObject, whose parent id is not valid
    // and answers an empty name.
    const char* mParent;
    // What the class itself was registered with; inheritance is not applied. The widget classes
    // have an empty one here although their parent has a file type.
    const char* mFileType;
    // Can be set while the file type is empty, as in the widget rows. Such a pair cannot be looked
    // up.
    const char* mSubType;
    // Unlike the file type, this one is inherited: KZelLibrary has no prefix of its own and
    // answers "Document::" from KZelDocument.
    const char* mPrefix;
    // False for a class without a file type, and for a later class with the same pair:
    // KZelSurfaceLambert and KZelSurfacePhong share "Material" with KZelSurfaceMaterial, which
    // stands first and holds it.
    bool mHoldsFilePair;
    // False where creating an object through the id gives null, as for KZelAnimCurveBase. It is
    // independent of the file pair: KZelImageProcess holds one and still makes no objects.
    bool mCreatable;
};

// Each parent stands above its children, and of the rows that share a file pair the first one
// holds it. A class added to the library needs a row here and a new kClassCount, and, if it holds
// its pair, a new kFileClassCount.
const Row kTable[] = {
    {&KZelObject::ClassId, "KZelObject", "", "Object", "", "", true, true},
    {&KZelThumbnail::ClassId, "KZelThumbnail", "KZelObject", "Thumbnail", "", "Thumbnail::", true, true},
    {&KZelDocumentInfo::ClassId, "KZelDocumentInfo", "KZelObject", "SceneInfo", "", "", true, true},
    {&KZelGeometryWeightedMap::ClassId, "KZelGeometryWeightedMap", "KZelObject",
     "GeometryWeightedMap", "", "GeometryWeightedMap::", true, true},
    {&KZelPose::ClassId, "KZelPose", "KZelObject", "Pose", "", "Pose::", true, true},
    {&KZelControlSetPlug::ClassId, "KZelControlSetPlug", "KZelObject",
     "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::", true, true},
    {&KZelCharacterPose::ClassId, "KZelCharacterPose", "KZelObject", "Pose", "CharacterPose", "Pose::", true, true},
    {&KZelExposureControl::ClassId, "KZelExposureControl", "KZelObject",
     "ExposureControl", "", "ExposureControl::", true, true},
    {&KZelIOSettings::ClassId, "KZelIOSettings", "KZelObject", "", "", "", false, true},
    {&KZelCache::ClassId, "KZelCache", "KZelObject", "Cache", "", "Cache::", true, true},
    {&KZelGlobalSettings::ClassId, "KZelGlobalSettings", "KZelObject", "GlobalSettings", "", "", true, true},
    {&KZelIO::ClassId, "KZelIO", "KZelObject", "", "", "", false, true},
    {&KZelEnvironment::ClassId, "KZelEnvironment", "KZelObject",
     "KZelEnvironment", "", "KZelEnvironment::", true, true},
    {&KZelSwatchScene::ClassId, "KZelSwatchScene", "KZelObject", "KZelSwatchScene", "", "", true, true},
    {&KZelObjectMetaData::ClassId, "KZelObjectMetaData", "KZelObject",
     "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::", true, true},
    {&KZelKFCurveFilter::ClassId, "KZelKFCurveFilter", "KZelObject", "", "", "", false, true},
    {&KZelKFCurveFilterKeyReducer::ClassId, "KZelKFCurveFilterKeyReducer", "KZelKFCurveFilter",
     "", "", "", false, true},
    {&KZelKFCurveFilterConstantKeyReducer::ClassId, "KZelKFCurveFilterConstantKeyReducer", "KZelKFCurveFilter",
     "", "", "", false, true},
    {&KZelKFCurveFilterMatrixConverter::ClassId, "KZelKFCurveFilterMatrixConverter", "KZelKFCurveFilter",
     "", "", "", false, true},
    {&KZelKFCurveFilterResample::ClassId, "KZelKFCurveFilterResample", "KZelKFCurveFilter", "", "", "", false, true},
    {&KZelKFCurveFilterUnroll::ClassId, "KZelKFCurveFilterUnroll", "KZelKFCurveFilter", "", "", "", false, true},
    {&KZelKFCurveFilterGimbleKiller::ClassId, "KZelKFCurveFilterGimbleKiller", "KZelKFCurveFilter",
     "", "", "", false, true},
    {&KZelKFCurveFilterTSS::ClassId, "KZelKFCurveFilterTSS", "KZelKFCurveFilter", "", "", "", false, true},
    {&KZelKFCurveFilterKeySync::ClassId, "KZelKFCurveFilterKeySync", "KZelKFCurveFilter", "", "", "", false, true},
    {&KZelKFCurveFilterScale::ClassId, "KZelKFCurveFilterScale", "KZelKFCurveFilter", "", "", "", false, true},
    {&KZelCollection::ClassId, "KZelCollection", "KZelObject", "Collection", "", "Collection::", true, true},
    {&KZelCollectionExclusive::ClassId, "KZelCollectionExclusive", "KZelCollection",
     "CollectionExclusive", "", "CollectionExclusive::", true, true},
    {&KZelDocument::ClassId, "KZelDocument", "KZelCollection", "Document", "", "Document::", true, true},
    {&KZelScene::ClassId, "KZelScene", "KZelDocument", "Scene", "", "Scene::", true, true},
    {&KZelLibrary::ClassId, "KZelLibrary", "KZelDocument", "", "", "Document::", false, true},
    {&KZelContainer::ClassId, "KZelContainer", "KZelObject", "Container", "Container", "Container::", true, true},
    {&KZelContainerTemplate::ClassId, "KZelContainerTemplate", "KZelObject",
     "Container", "ContainerTemplate", "", true, true},
    {&KZelReference::ClassId, "KZelReference", "KZelObject",
     "SceneReference", "SceneReference", "SceneReference::", true, true},
    {&KZelSelectionSet::ClassId, "KZelSelectionSet", "KZelCollection",
     "Collection", "SelectionSet", "SelectionSet::", true, true},
    {&KZelSelectionNode::ClassId, "KZelSelectionNode", "KZelObject",
     "SelectionNode", "", "SelectionNode::", true, true},
    {&KZelDisplayLayer::ClassId, "KZelDisplayLayer", "KZelCollectionExclusive",
     "CollectionExclusive", "DisplayLayer", "DisplayLayer::", true, true},
    {&KZelAnimStack::ClassId, "KZelAnimStack", "KZelCollection", "AnimationStack", "", "AnimStack::", true, true},
    {&KZelAnimLayer::ClassId, "KZelAnimLayer", "KZelCollection", "AnimationLayer", "", "AnimLayer::", true, true},
    {&KZelAnimCurveNode::ClassId, "KZelAnimCurveNode", "KZelObject",
     "AnimationCurveNode", "", "AnimCurveNode::", true, true},
    {&KZelAnimCurveBase::ClassId, "KZelAnimCurveBase", "KZelObject", "", "", "", false, false},
    {&KZelAnimCurve::ClassId, "KZelAnimCurve", "KZelAnimCurveBase", "AnimationCurve", "", "AnimCurve::", true, true},
    {nullptr, "KZelAnimCurveKFCurve", "KZelAnimCurve", "AnimationCurve", "", "AnimCurve::", false, true},
    {&KZelAnimEvaluator::ClassId, "KZelAnimEvaluator", "KZelObject", "", "", "AnimEvaluator::", false, false},
    {&KZelAnimEvalClassic::ClassId, "KZelAnimEvalClassic", "KZelAnimEvaluator",
     "AnimationEvaluator", "", "AnimEvaluator::", true, true},
    {&KZelImporter::ClassId, "KZelImporter", "KZelIO", "", "", "", false, true},
    {&KZelExporter::ClassId, "KZelExporter", "KZelIO", "", "", "", false, true},
    {&KZelNode::ClassId, "KZelNode", "KZelObject", "Model", "", "Model::", true, true},
    {&KZelGenericNode::ClassId, "KZelGenericNode", "KZelObject", "GenericNode", "GenericNode", "", true, true},
    {&KZelDeformer::ClassId, "KZelDeformer", "KZelObject", "Deformer", "", "Deformer::", true, true},
    {&KZelSubDeformer::ClassId, "KZelSubDeformer", "KZelObject", "SubDeformer", "", "SubDeformer::", true, true},
    {&KZelConstraint::ClassId, "KZelConstraint", "KZelObject", "Constraint", "Constraint", "Constraint::", true, true},
    {&KZelVideo::ClassId, "KZelVideo", "KZelObject", "Video", "Clip", "Video::", true, true},
    {&KZelSurfaceMaterial::ClassId, "KZelSurfaceMaterial", "KZelObject", "Material", "", "Material::", true, true},
    {&KZelNodeAttribute::ClassId, "KZelNodeAttribute", "KZelObject",
     "NodeAttribute", "NodeAttribute", "NodeAttribute::", true, true},
    {&KZelSkin::ClassId, "KZelSkin", "KZelDeformer", "Deformer", "Skin", "Deformer::", true, true},
    {&KZelBlendShape::ClassId, "KZelBlendShape", "KZelDeformer", "Deformer", "BlendShape", "Deformer::", true, true},
    {&KZelVertexCacheDeformer::ClassId, "KZelVertexCacheDeformer", "KZelDeformer",
     "Deformer", "VertexCacheDeformer", "Deformer::", true, true},
    {&KZelCluster::ClassId, "KZelCluster", "KZelSubDeformer", "Deformer", "Cluster", "SubDeformer::", true, true},
    {&KZelBlendShapeChannel::ClassId, "KZelBlendShapeChannel", "KZelSubDeformer",
     "Deformer", "BlendShapeChannel", "SubDeformer::", true, true},
    {&KZelConstraintAim::ClassId, "KZelConstraintAim", "KZelConstraint",
     "Constraint", "Aim", "Constraint::", true, true},
    {&KZelConstraintParent::ClassId, "KZelConstraintParent", "KZelConstraint",
     "Constraint", "Parent-Child", "Constraint::", true, true},
    {&KZelConstraintPosition::ClassId, "KZelConstraintPosition", "KZelConstraint",
     "Constraint", "Position From Positions", "Constraint::", true, true},
    {&KZelConstraintRotation::ClassId, "KZelConstraintRotation", "KZelConstraint",
     "Constraint", "Rotation From Rotations", "Constraint::", true, true},
    {&KZelConstraintScale::ClassId, "KZelConstraintScale", "KZelConstraint",
     "Constraint", "Scale From Scales", "Constraint::", true, true},
    {&KZelCharacter::ClassId, "KZelCharacter", "KZelConstraint", "Constraint", "Character", "Constraint::", true, true},
    {&KZelConstraintSingleChainIK::ClassId, "KZelConstraintSingleChainIK", "KZelConstraint",
     "Constraint", "Single Chain IK", "Constraint::", true, true},
    {&KZelConstraintCustom::ClassId, "KzelConstraintCustom", "KZelConstraint",
     "Constraint", "Custom", "Constraint::", true, true},
    {&KZelCachedEffect::ClassId, "KZelCachedEffect", "KZelNodeAttribute", "", "", "NodeAttribute::", false, true},
    {&KZelLodGroup::ClassId, "KZelLodGroup", "KZelNodeAttribute",
     "NodeAttribute", "LodGroup", "NodeAttribute::", true, true},
    {&KZelNull::ClassId, "KZelNull", "KZelNodeAttribute", "NodeAttribute", "Null", "NodeAttribute::", true, true},
    {&KZelMarker::ClassId, "KZelMarker", "KZelNodeAttribute", "", "", "NodeAttribute::", false, true},
    {&KZelCamera::ClassId, "KZelCamera", "KZelNodeAttribute", "NodeAttribute", "Camera", "NodeAttribute::", true, true},
    {&KZelCameraStereo::ClassId, "KZelCameraStereo", "KZelCamera",
     "NodeAttribute", "CameraStereo", "NodeAttribute::", true, true},
    {&KZelCameraSwitcher::ClassId, "KZelCameraSwitcher", "KZelNodeAttribute",
     "NodeAttribute", "CameraSwitcher", "NodeAttribute::", true, true},
    {&KZelLight::ClassId, "KZelLight", "KZelNodeAttribute", "NodeAttribute", "Light", "NodeAttribute::", true, true},
    {&KZelSkeleton::ClassId, "KZelSkeleton", "KZelNodeAttribute", "", "", "NodeAttribute::", false, true},
    {&KZelOpticalReference::ClassId, "KZelOpticalReference", "KZelNodeAttribute",
     "NodeAttribute", "Optical", "NodeAttribute::", true, true},
    {&KZelLayerContainer::ClassId, "KZelLayerContainer", "KZelNodeAttribute", "", "", "NodeAttribute::", false, true},
    {&KZelGeometryBase::ClassId, "KZelGeometryBase", "KZelLayerContainer", "Geometry", "", "Geometry::", true, true},
    {&KZelShape::ClassId, "KZelShape", "KZelGeometryBase", "Geometry", "Shape", "Geometry::", true, true},
    {&KZelGeometry::ClassId, "KZelGeometry", "KZelGeometryBase", "", "", "Geometry::", false, true},
    {&KZelMesh::ClassId, "KZelMesh", "KZelGeometry", "Geometry", "Mesh", "Geometry::", true, true},
    {&KZelPatch::ClassId, "KZelPatch", "KZelGeometry", "Geometry", "Patch", "Geometry::", true, true},
    {&KZelNurb::ClassId, "KZelNurb", "KZelGeometry", "Geometry", "Nurb", "Geometry::", true, true},
    {&KZelNurbsSurface::ClassId, "KZelNurbsSurface", "KZelGeometry",
     "Geometry", "NurbsSurface", "Geometry::", true, true},
    {&KZelNurbsCurve::ClassId, "KZelNurbsCurve", "KZelGeometry", "Geometry", "NurbsCurve", "Geometry::", true, true},
    {&KZelLine::ClassId, "KZelLine", "KZelGeometry", "Geometry", "Line", "Geometry::", true, true},
    {&KZelTrimNurbsSurface::ClassId, "KZelTrimNurbsSurface", "KZelGeometry",
     "Geometry", "TrimNurbsSurface", "Geometry::", true, true},
    {&KZelBoundary::ClassId, "KZelBoundary", "KZelGeometry", "Geometry", "Boundary", "Geometry::", true, true},
    {&KZelProceduralGeometry::ClassId, "KZelProceduralGeometry", "KZelGeometry",
     "Geometry", "", "Geometry::", false, true},
    {&KZelSubdiv::ClassId, "KZelSubdiv", "KZelGeometry", "Geometry", "Subdiv", "Geometry::", true, true},
    {&KZelPreviewGenerator::ClassId, "KZelPreviewGenerator", "KZelObject",
     "KZelPreviewGenerator", "", "KZelPreviewGenerator::", true, false},
    {&KZelThumbnailGenerator::ClassId, "KZelThumbnailGenerator", "KZelPreviewGenerator",
     "", "", "KZelPreviewGenerator::", false, false},
    {&KZelObjectThumbnailGenerator::ClassId, "KZelObjectThumbnailGenerator", "KZelThumbnailGenerator",
     "", "", "KZelPreviewGenerator::", false, true},
    {&KZelUIObject::ClassId, "KZelUIObject", "KZelObject", "KZelUIObject", "", "KZelUIObject::", true, true},
    {&KZelUIDefinition::ClassId, "KZelUIDefinition", "KZelUIObject",
     "KZelUIDefinition", "", "KZelUIDefinition::", true, true},
    {&KZelUIWidgetDefinition::ClassId, "KZelUIWidgetDefinition", "KZelUIObject",
     "KZelUIWidgetDefinition", "", "KZelUIWidgetDefinition::", true, true},
    {&KZelUIImporter::ClassId, "KZelUIImporter", "KZelImporter", "", "", "", false, true},
    {&KZelImageWidgetPreviewGenerator::ClassId, "KZelImageWidgetPreviewGenerator", "KZelThumbnailGenerator",
     "", "", "KZelImageWidgetPreviewGenerator::", false, false},
    {nullptr, "KZelUIWidgetAngle", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetAngle", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetBoolean", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetBoolean", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetChooseList", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetChooseList", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetColor", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetColor", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetMappableColor", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetMappableColor", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetDate", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetDate", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetFileReference", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetFileReference", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetFloat", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetFloat", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetFloatMenu", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetFloatMenu", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetFloatMenuChoice", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetFloatMenuChoice", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetMappableFloat", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetMappableFloat", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetStackPanel", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetStackPanel", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetImageFileReference", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetImageFileReference", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetInteger", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetInteger", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetIllustratedInteger", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetIllustratedInteger", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetName", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetName", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetPercent", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetPercent", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetSampleSize", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetSampleSize", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetSize", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetSize", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetString", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetString", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetTime", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetTime", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetChoice", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetChoice", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetChoiceDetail", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetChoiceDetail", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetDependency", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetDependency", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetVector2", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetVector2", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetVector3", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetVector3", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetVector4", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetVector4", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetReference", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetReference", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetButton", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetButton", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetLabel", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetLabel", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetPresets", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetPresets", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetStatistics", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetStatistics", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetUnits", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetUnits", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetWarning", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetWarning", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetFrameRate", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetFrameRate", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetWeb", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetWeb", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetTextLine", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetTextLine", "KZelUIWidgetDefinition::", false, true},
    {nullptr, "KZelUIWidgetAlias", "KZelUIWidgetDefinition",
     "", "KZelUIWidgetAlias", "KZelUIWidgetDefinition::", false, true},
    {&KZelImplementation::ClassId, "KZelImplementation", "KZelObject",
     "Implementation", "", "Implementation::", true, true},
    {&KZelBindingTableBase::ClassId, "KZelBindingTableBase", "KZelObject", "", "", "", false, true},
    {&KZelBindingTable::ClassId, "KZelBindingTable", "KZelBindingTableBase",
     "BindingTable", "", "BindingTable::", true, true},
    {&KZelBindingOperator::ClassId, "KZelBindingOperator", "KZelBindingTableBase",
     "BindingOperator", "", "BindingOperator::", true, true},
    {&KZelTexture::ClassId, "KZelTexture", "KZelObject", "", "", "", false, true},
    {&KZelFileTexture::ClassId, "KZelFileTexture", "KZelTexture", "Texture", "", "Texture::", true, true},
    {&KZelLayeredTexture::ClassId, "KZelLayeredTexture", "KZelTexture",
     "LayeredTexture", "", "LayeredTexture::", true, true},
    {&KZelProceduralTexture::ClassId, "KZelProceduralTexture", "KZelTexture",
     "ProceduralTexture", "", "ProceduralTexture::", true, true},
    {&KZelSurfaceLambert::ClassId, "KZelSurfaceLambert", "KZelSurfaceMaterial",
     "Material", "", "Material::", false, true},
    {&KZelSurfacePhong::ClassId, "KZelSurfacePhong", "KZelSurfaceLambert", "Material", "", "Material::", false, true},
    {&KZelCameraManipulator::ClassId, "KZelCameraManipulator", "KZelObject", "", "", "", false, true},
    {&KZelProcessor::ClassId, "KZelProcessor", "KZelObject", "", "", "", false, true},
    {&KZelProcessorXRefCopy::ClassId, "KZelProcessorXRefCopy", "KZelProcessor", "", "", "", false, true},
    {&KZelProcessorXRefCopyUserLibrary::ClassId, "KZelProcessorXRefCopyUserLibrary", "KZelProcessorXRefCopy",
     "", "", "", false, true},
    {&KZelProcessorShaderDependency::ClassId, "KZelProcessorShaderDependency", "KZelProcessor",
     "", "", "", false, true},
    {&KZelImage::ClassId, "KZelImage", "KZelObject", "KZelImage", "", "", true, true},
    {&KZelRawImage::ClassId, "KZelRawImage", "KZelImage", "KZelRaweImage", "", "", true, true},
    {&KZelTiledImage::ClassId, "KZelTiledImage", "KZelImage", "KZelTiledImage", "", "", true, true},
    {&KZelImageProcess::ClassId, "KZelImageProcess", "KZelObject", "KZelImageProcess", "", "", true, false},
};

// Compared both with the number of rows in kTable and with the library's own count, so that a
// class missing from either side is noticed.
constexpr int kClassCount = 156;
// The number of rows with mHoldsFilePair set. The other 75 have no file type of their own or share
// the pair of an earlier row.
constexpr int kFileClassCount = 81;

// Parallel to kLogPrefixes: entry i here is expected to give prefix i there, so the two lists have
// to keep the same order and length. The first entry is the general class, whose prefix the others
// fall back to once they are unregistered.
const char* const kLogClasses[] = {
    KZelLogMsg::sClassName,         KZelLogMsg::sDebugClassName,          KZelLogMsg::sInfoClassName,
    KZelLogMsg::sWarningClassName,  KZelLogMsg::sFatalClassName,          KZelLogMsg::sErrorClassName,
    KZelLogMsg::sProgressClassName, KZelLogMsg::sBeginOperationClassName, KZelLogMsg::sEndOperationClassName,
    KZelLogMsg::sJournalInformationClassName,
};
const char* const kLogPrefixes[] = {"LOG",   "DEBUG",    "INFO",     "WARNING", "FATAL",
                                    "ERROR", "PROGRESS", "BEGIN-OP", "END-OP",  "JOURNAL"};

// Finds the prefix by making a message of the class and asking it, so it tests the registration of
// the log class and not just a constant. It works with and without a living manager.
std::string PrefixOf(const char* classText)
{
    KZelLogMsg* message = KZelLogMsg::Create(classText);
    // Turned into a text that matches no expected prefix, so that a failed creation shows up as a
    // failed comparison and not as a crash.
    if (!message)
        return "(no message)";
    // Copied before the message is destroyed, so the returned text does not depend on memory the
    // message may own.
    const std::string prefix = message->GetMessagePrefix();
    message->Destroy();
    return prefix;
}

/// The classes whose pair FindZelFileClass answers with the class itself.
int CountFileClasses(const KZelSdkManager& manager)
{
    int count = 0;
    // The walk starts from an id that is not valid and ends when the next one is not valid.
    for (kZelClassId id = manager.GetNextZelClass(kZelClassId()); id.IsValid(); id = manager.GetNextZelClass(id)) {
        // The first character tells whether there is a file type at all. Then the pair has to lead
        // back to the same class: for KZelSurfacePhong it leads to KZelSurfaceMaterial, so the
        // phong class is not counted.
        if (*id.GetZelFileTypeName() &&
            manager.FindZelFileClass(id.GetZelFileTypeName(), id.GetZelFileSubTypeName()) == id)
            ++count;
    }
    return count;
}

// Used after a release: an id that still claims to be valid would refer to a class record that is
// gone.
bool AnyStaticIdValid()
{
    for (const Row& row : kTable) {
        if (row.mStatic && row.mStatic->IsValid())
            return true;
    }
    // The row of the curve implementation has no static id, because its static names the curve
    // class; it is therefore checked here by itself.
    return KZelAnimCurveKFCurve::ClassId.IsValid();
}

/// The built-in binding functions, in the order they are registered.
const char* const kBindingFunctions[] = {
    "AssignOp",       "ConditionalOperator",        "SwitchOperator",       "TRSToMatrix", "AddOp",
    "SubstractOp",    "MultiplyOp",                 "MultiplyDistOp",       "OneOverXOp",  "PowerOp",
    "DegreeToRadian", "VectorDegreeToVectorRadian", "SphericalToCartesian", "IsSceneYUp",  "SymbolIDOp",
    "SpotDistributionChooser", "NodePosition",      "NodeDirection"};

/// How many of the built-in binding functions the registry finds.
int RegisteredBindingFunctions()
{
    // Each comparison adds 0 or 1, so the result is 18 when all the names in the list are found.
    int found = 0;
    for (const char* name : kBindingFunctions)
        found += KZelBindingOperator::FunctionRegistry::FindCreator(name) != nullptr;
    return found;
}

// A fixture whose own manager is the first one alive, and so the one that registers the class
// table. Tests that read the table right after registration derive from it.
class FirstManager : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // The class table is shared by all managers in the process. One left over from another
        // test would have registered it already, and this fixture would then test nothing. The
        // check has to come before the base SetUp, which makes a manager.
        ASSERT_EQ(KZelSdkManager::GetZelClassCount(), 0) << "no other manager may live";
        zeltest::ManagerTest::SetUp();
    }
};

} // namespace

// Looks each row up by name, compares what the id answers, then makes a probe object, checks it
// and destroys it. The object count taken beforehand has to be reached again at the end.
TEST_F(FirstManager, RegistersEveryRowOfTheTable)
{
    // Comes first, so that a row forgotten in this table is told apart from a class missing in the
    // library.
    ASSERT_EQ(sizeof kTable / sizeof kTable[0], static_cast<size_t>(kClassCount));
    EXPECT_EQ(KZelSdkManager::GetZelClassCount(), kClassCount);
    EXPECT_EQ(CountFileClasses(*mManager), kFileClassCount);
    // The libraries, with their information objects.
    const int own = mManager->GetObjectCount();

    for (const Row& row : kTable) {
        SCOPED_TRACE(row.mName);
        const kZelClassId id = mManager->FindClass(row.mName);
        // Fatal, since the checks that follow would all read from an id without a class.
        ASSERT_TRUE(id.IsValid());
        if (row.mStatic) {
            // Shows that registration wrote this very record into the static id, and not just that
            // some class has the name.
            EXPECT_EQ(*row.mStatic, id);
        }
        EXPECT_STREQ(id.GetParent().GetName(), row.mParent);
        // Called without an argument, this answers the class's own file type; the widget test
        // passes true to get the inherited one.
        EXPECT_STREQ(id.GetZelFileTypeName(), row.mFileType);
        EXPECT_STREQ(id.GetZelFileSubTypeName(), row.mSubType);
        // This one does follow the parents: for KZelMesh it gives "Geometry::" from
        // KZelGeometryBase, two steps up.
        EXPECT_STREQ(id.GetObjectTypePrefix(), row.mPrefix);
        // Checks both directions: a holder has to be found by its pair, and another class must not
        // be. For KZelSurfaceLambert the lookup gives KZelSurfaceMaterial, so the comparison is
        // false, as the row says.
        EXPECT_EQ(mManager->FindZelFileClass(row.mFileType, row.mSubType) == id, row.mHoldsFilePair);

        KZelObject* object = mManager->CreateNewObjectFromClassId(id, "probe");
        // A null is the right answer for the rows that make no objects; the loop then goes on, as
        // there is nothing to inspect or destroy.
        EXPECT_EQ(object != nullptr, row.mCreatable);
        if (!object)
            continue;
        // The runtime id is the class the object was asked for, even where the C++ type belongs to
        // another class, as with the curve implementation and the widgets.
        EXPECT_EQ(object->GetRuntimeClassId(), id);
        // GetClassId answers from the C++ type. In rows without a static id that is a different
        // class from the row's own, so these are compared in the tests that follow.
        if (row.mStatic) {
            EXPECT_EQ(object->GetClassId(), *row.mStatic);
        }
        // A container's template is made with it, as an object of its own.
        if (KZelContainer* container = KZelCheckedCast<KZelContainer>(object)) {
            // The template is destroyed by hand, and before its container, as it can be reached
            // just through the container. Left alive, it would raise the final object count.
            ASSERT_NE(container->GetContainerTemplate(), nullptr);
            container->GetContainerTemplate()->Destroy();
        }
        // Destroying the probe in each round keeps the final count comparable with the first one
        // and shows that every creatable class can also be released.
        object->Destroy();
    }
    EXPECT_EQ(mManager->GetObjectCount(), own) << "only the manager's own libraries are left";
}

TEST_F(FirstManager, SharedFilePairsAndTheCurveAliasResolveToTheFirstRow)
{
    struct Case
    {
        const char* mFileType;
        // May be null: the raw image is registered with an empty sub-type and has to be found with
        // a null one too.
        const char* mSubType;
        const kZelClassId* mExpected;
    };
    // The expected class is the one registered first with the pair. "Geometry" without a sub-type
    // is also the pair of KZelProceduralGeometry, and "Material" that of the lambert and phong
    // classes, yet the base classes answer.
    const Case cases[] = {
        {"AnimationCurve", "", &KZelAnimCurve::ClassId},
        {"Geometry", "", &KZelGeometryBase::ClassId},
        {"Geometry", "Mesh", &KZelMesh::ClassId},
        {"Material", "", &KZelSurfaceMaterial::ClassId},
        {"Pose", "", &KZelPose::ClassId},
        {"Pose", "CharacterPose", &KZelCharacterPose::ClassId},
        {"Collection", "SelectionSet", &KZelSelectionSet::ClassId},
        {"Constraint", "Custom", &KZelConstraintCustom::ClassId},
        {"KZelRaweImage", nullptr, &KZelRawImage::ClassId},
    };
    for (const Case& c : cases) {
        // The message replaces a null sub-type by a text, since streaming a null character pointer
        // is undefined.
        EXPECT_EQ(mManager->FindZelFileClass(c.mFileType, c.mSubType), *c.mExpected)
            << c.mFileType << " / " << (c.mSubType ? c.mSubType : "(null)");
    }

    // Both statics name the curve class; the implementation's own record is found by name.
    EXPECT_EQ(KZelAnimCurveKFCurve::ClassId, KZelAnimCurve::ClassId);
    // The implementation has its own record below the curve class, but neither its static id nor
    // the file pair leads to it; its name does.
    const kZelClassId implementation = mManager->FindClass("KZelAnimCurveKFCurve");
    ASSERT_TRUE(implementation.IsValid());
    EXPECT_NE(implementation, KZelAnimCurve::ClassId);
    EXPECT_EQ(implementation.GetParent(), KZelAnimCurve::ClassId);

    // The way from a file's type name to an object: the pair gives the curve class, and the
    // creator of that class makes an object of the implementation. The cast below proves the C++
    // type, while the class id and the prefix remain those of KZelAnimCurve.
    KZelObject* curve = mManager->CreateNewObjectFromClassId(mManager->FindZelFileClass("AnimationCurve", ""), "c");
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(dynamic_cast<KZelAnimCurveKFCurve*>(curve), nullptr);
    EXPECT_EQ(curve->GetClassId(), KZelAnimCurve::ClassId);
    EXPECT_EQ(curve->GetNameWithNameSpacePrefix(), "AnimCurve::c");
    curve->Destroy();
    // The typed Create has to end at the same implementation as creation through the class id.
    KZelAnimCurve* created = KZelAnimCurve::Create(mManager, "created");
    EXPECT_NE(dynamic_cast<KZelAnimCurveKFCurve*>(created), nullptr);
    if (created)
        created->Destroy();

    EXPECT_EQ(mManager->FindClass("KzelConstraintCustom"), KZelConstraintCustom::ClassId);
    // The spelling of the C++ type is not the registered one, and the lookup by name does not
    // ignore letter case. Code that searches for this class has to use the registered text.
    EXPECT_FALSE(mManager->FindClass("KZelConstraintCustom").IsValid());
    // KZelPlug stays unregistered even while a manager lives, which is why KZelObject, the root of
    // the table, has no valid parent.
    EXPECT_FALSE(KZelPlug::ClassId.IsValid());
    EXPECT_FALSE(KZelObject::ClassId.GetParent().IsValid());
}

// The widget classes have a record each but no C++ type of their own. The test checks that they
// are found by name, that no file pair leads to them, and that their objects are
// KZelUIWidgetDefinition objects that remember the record they came from.
TEST_F(FirstManager, WidgetClassesAreFoundByNameOnlyAndMakeWidgetDefinitions)
{
    int widgets = 0;
    for (const Row& row : kTable) {
        // A missing static id is not enough to pick the widgets, since the curve implementation
        // has none either; the parent's name tells them apart.
        if (row.mStatic || std::string(row.mParent) != "KZelUIWidgetDefinition")
            continue;
        SCOPED_TRACE(row.mName);
        ++widgets;
        const kZelClassId id = mManager->FindClass(row.mName);
        EXPECT_STREQ(id.GetZelFileTypeName(true), "KZelUIWidgetDefinition") << "the parent's, asked with inheritance";
        // The sub-type is registered together with an empty file type. Neither the parent's file
        // type nor an empty one may therefore find the class.
        EXPECT_FALSE(mManager->FindZelFileClass("KZelUIWidgetDefinition", row.mName).IsValid());
        EXPECT_FALSE(mManager->FindZelFileClass("", row.mName).IsValid());

        KZelObject* object = mManager->CreateNewObjectFromClassId(id, "widget");
        // Fatal, because the object is used right below; a null would fail the cast as well.
        ASSERT_NE(dynamic_cast<KZelUIWidgetDefinition*>(object), nullptr);
        // The two ids differ on purpose: the class id comes from the C++ type that all widgets
        // share, the runtime id from the record used to make this object. IsRuntimePlug has to
        // report such an object as one whose class exists at run time alone.
        EXPECT_EQ(object->GetClassId(), KZelUIWidgetDefinition::ClassId);
        EXPECT_EQ(object->GetRuntimeClassId(), id);
        EXPECT_TRUE(object->IsRuntimePlug());
        object->Destroy();
    }
    // Without this count, a filter that matched no row would let the whole loop pass unseen.
    EXPECT_EQ(widgets, 38);
}

// Runs through two lives of the class table. In each one the first manager registers it, a second
// manager joins, and the first is destroyed before the second. The second round shows that a
// release leaves nothing that would hinder a new registration.
TEST(ClassTableGenerations, LastManagerReleasesEverythingAndTheNextRegistersItAgain)
{
    ASSERT_EQ(KZelSdkManager::GetZelClassCount(), 0);
    for (int generation = 0; generation < 2; ++generation) {
        SCOPED_TRACE(generation);
        // Holds in both rounds: before any manager exists, and after the last one of the previous
        // round has gone.
        EXPECT_EQ(RegisteredBindingFunctions(), 0);
        KZelSdkManager* first = KZelSdkManager::Create();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(RegisteredBindingFunctions(), 18);
        // Remembers the address of the registered creator. Registering again must leave this very
        // object in place; a new one would show as a different address. The pointer is for use
        // while a manager lives, since the registry is emptied with the last one.
        const KZelBindingOperator::FunctionCreatorBase* assign =
            KZelBindingOperator::FunctionRegistry::FindCreator("AssignOp");
        KZelBindingOperator::RegisterFunctions();
        EXPECT_EQ(KZelBindingOperator::FunctionRegistry::FindCreator("AssignOp"), assign) << "registered once";
        KZelSdkManager* second = KZelSdkManager::Create();
        ASSERT_NE(second, nullptr);
        // The count would be doubled, 312, if each manager registered the table for itself.
        EXPECT_EQ(KZelSdkManager::GetZelClassCount(), kClassCount) << "a second manager registers nothing";
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(PrefixOf(kLogClasses[i]), kLogPrefixes[i]);
        // Rows without a static id pass by definition; the others have to be valid while managers
        // live.
        for (const Row& row : kTable) {
            EXPECT_TRUE(!row.mStatic || row.mStatic->IsValid()) << row.mName;
        }

        // The manager that did the registering goes first. The classes have to stay, so the
        // release must depend on how many managers are left and not on which of them did the work.
        first->Destroy();
        EXPECT_EQ(KZelSdkManager::GetZelClassCount(), kClassCount) << "the survivor keeps the classes";
        EXPECT_EQ(RegisteredBindingFunctions(), 18) << "and the binding functions";
        // One log class stands for the rest here: a lost registration would give "LOG".
        EXPECT_EQ(PrefixOf(KZelLogMsg::sWarningClassName), "WARNING");
        second->Destroy();

        EXPECT_EQ(KZelSdkManager::GetZelClassCount(), 0);
        EXPECT_EQ(RegisteredBindingFunctions(), 0);
        // Covers the ids in the table and that of the curve implementation, which has no entry of
        // its own in mStatic.
        EXPECT_FALSE(AnyStaticIdValid()) << "no static id may name a destroyed record";
        // Once unregistered, the specific log classes fall back to the general prefix. The loop
        // starts at 1 because entry 0 answers "LOG" in either state and would prove nothing.
        for (int i = 1; i < 10; ++i)
            EXPECT_EQ(PrefixOf(kLogClasses[i]), "LOG") << kLogClasses[i];
    }
}

// Follows the typed Create functions through their cases: made inside a scene, made from the
// manager alone, made from a source object, made with a null container, and made while the creator
// is wrong or memory is refused. After the failures the object counts have to be what they were.
TEST(ClassMembers, CreateFormsConnectAndAnswerTheMostDerivedClass)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    KZelScene* scene = KZelScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    // A scene may bring connected objects of its own, so their number is taken before anything is
    // added.
    const int sceneOwn = scene->GetSrcObjectCount();

    KZelMesh* mesh = KZelMesh::Create(scene, "mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(scene->IsConnectedSrcObject(mesh));
    // Asked through a pointer to the base type, so that the answers have to come from the object
    // and not from the type of the variable.
    const KZelObject* asObject = mesh;
    EXPECT_EQ(asObject->GetClassId(), KZelMesh::ClassId);
    // KZelGeometryBase is an ancestor, through KZelGeometry. KZelShape below is another child of
    // KZelGeometryBase and so no ancestor of a mesh.
    EXPECT_TRUE(asObject->Is(KZelGeometryBase::ClassId));
    EXPECT_FALSE(asObject->Is(KZelShape::ClassId));
    EXPECT_EQ(mesh->GetNameWithNameSpacePrefix(), "Geometry::mesh");

    KZelNode* loose = KZelNode::Create(manager, "loose");
    ASSERT_NE(loose, nullptr);
    // Made from the manager and not from a scene, the node is not connected to a container.
    EXPECT_EQ(loose->GetDstObjectCount(), 0);

    // Made from a source of its class, an object's properties are instances of the source's.
    ASSERT_TRUE(KZelProperty::Create(loose, DTDouble, "Custom").IsValid());
    // The last argument is the source. The copy finds "Custom" although the property was made on
    // the source alone.
    KZelObject* copy = manager->CreateNewObjectFromClassId(KZelNode::ClassId, "copy", nullptr, loose);
    ASSERT_NE(dynamic_cast<KZelNode*>(copy), nullptr);
    EXPECT_TRUE(copy->FindProperty("Custom").IsValid());
    // A new node without a source lacks the property, so it belongs to the source and not to the
    // class. This node stays alive with the manager, which is why the object count used below is
    // taken after it.
    EXPECT_FALSE(KZelNode::Create(manager, "fresh")->FindProperty("Custom").IsValid());
    // The casts choose between the two overloads, as a bare nullptr would fit both. With either, a
    // null container gives a null object.
    EXPECT_EQ(KZelNode::Create(static_cast<KZelSdkManager*>(nullptr), "none"), nullptr);
    EXPECT_EQ(KZelNode::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);

    // A creator put in a class's place that makes another class: Create hands out nothing
    // under the wrong type and leaves nothing behind.
    const int objects = manager->GetObjectCount();
    // From here on the node class makes cameras. KZelCamera descends from KZelNodeAttribute and
    // not from KZelNode, so Create must not return the result as a node.
    manager->Internal_OverrideZelClass(KZelNode::ClassId, &KZelCamera::SdkManagerCreate);
    EXPECT_EQ(KZelNode::Create(scene, "impostor"), nullptr);
    // The object of the wrong class has to be destroyed again, not merely withheld; otherwise this
    // count would be one higher.
    EXPECT_EQ(manager->GetObjectCount(), objects);
    // The one object beyond the scene's own is the mesh made above, so the rejected camera has not
    // stayed connected.
    EXPECT_EQ(scene->GetSrcObjectCount(), sceneOwn + 1);
    // Puts the creator back, since any node made later through this class record would be refused.
    manager->Internal_OverrideZelClass(KZelNode::ClassId, &KZelNode::SdkManagerCreate);

    {
        // With 0 as the limit every allocation is refused, the first included. The braces end the
        // refusal before the manager is used again.
        zeltest::ScopedAllocationHooks noMemory(0);
        // Calls the creator itself, so the null has to come from there and not from a check in
        // Create.
        EXPECT_EQ(KZelMesh::SdkManagerCreate(*manager, "none", nullptr, nullptr, nullptr), nullptr);
    }
    EXPECT_EQ(manager->GetObjectCount(), objects);
    manager->Destroy();
}

// The manager keeps separate lists of nodes, textures, clusters and materials. Each case makes one
// object, checks that it stands in its own list and in no other, and checks that destroying it
// takes it out again.
TEST(ClassMembers, NodesTexturesClustersAndMaterialsJoinTheirLists)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    struct Case
    {
        const char* mWhat;
        // A plain function pointer: the lambdas capture nothing and so convert to it. Their return
        // type is written out because each Create gives a different derived pointer.
        KZelObject* (*mMake)(KZelSdkManager*);
        // The expected length of each list while the object lives. At most one of the four is 1;
        // the mesh belongs to no list and has four zeros.
        int mNodes, mTextures, mClusters, mMaterials;
    };
    const Case cases[] = {
        {"node", [](KZelSdkManager* m) -> KZelObject* { return KZelNode::Create(m, "n"); }, 1, 0, 0, 0},
        {"file texture", [](KZelSdkManager* m) -> KZelObject* { return KZelFileTexture::Create(m, "t"); }, 0, 1, 0, 0},
        {"layered texture", [](KZelSdkManager* m) -> KZelObject* { return KZelLayeredTexture::Create(m, "t"); }, 0, 1,
         0, 0},
        {"cluster", [](KZelSdkManager* m) -> KZelObject* { return KZelCluster::Create(m, "c"); }, 0, 0, 1, 0},
        {"phong", [](KZelSdkManager* m) -> KZelObject* { return KZelSurfacePhong::Create(m, "p"); }, 0, 0, 0, 1},
        {"mesh", [](KZelSdkManager* m) -> KZelObject* { return KZelMesh::Create(m, "m"); }, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        KZelObject* object = c.mMake(manager);
        ASSERT_NE(object, nullptr);
        // The null pointers carry no data; their type selects which list is asked.
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelNode*>(nullptr)), c.mNodes);
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelTexture*>(nullptr)), c.mTextures);
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelCluster*>(nullptr)), c.mClusters);
        // The phong material is expected here too: the list takes every class derived from
        // KZelSurfaceMaterial.
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelSurfaceMaterial*>(nullptr)), c.mMaterials);
        // Takes the first entry of the list that should hold the object. For the mesh there is
        // none, so the object stands in for itself and the comparison below holds trivially.
        const KZelObject* listed = c.mNodes     ? manager->GetSrcObject(static_cast<const KZelNode*>(nullptr), 0)
                                   : c.mTextures ? manager->GetSrcObject(static_cast<const KZelTexture*>(nullptr), 0)
                                   : c.mClusters ? manager->GetSrcObject(static_cast<const KZelCluster*>(nullptr), 0)
                                   : c.mMaterials
                                       ? manager->GetSrcObject(static_cast<const KZelSurfaceMaterial*>(nullptr), 0)
                                       : object;
        EXPECT_EQ(listed, object);
        object->Destroy();
        // An entry left behind would point to a destroyed object, so all four lists have to be
        // empty before the next case starts.
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelNode*>(nullptr)), 0);
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelTexture*>(nullptr)), 0);
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelCluster*>(nullptr)), 0);
        EXPECT_EQ(manager->GetSrcObjectCount(static_cast<const KZelSurfaceMaterial*>(nullptr)), 0);
    }
    // Index 0 of an empty list gives null and does not read past its end.
    EXPECT_EQ(manager->GetSrcObject(static_cast<const KZelNode*>(nullptr), 0), nullptr);
    manager->Destroy();
}

namespace {

// Hooks that refuse exactly one allocation, the k-th (counted from 0), and keep every block
// they hand out. The shared support hooks refuse every call from the k-th on; refusing one
// shows that the steps after a failure run and clean up too.
struct OneFailure
{
    // Counts the calls that ask for memory, through any of the three hooks, including the refused
    // one. Free is not counted.
    static inline long sCalls = 0;
    // The index of the call to refuse. As the count starts at 0 and grows, -1 matches no call and
    // switches the refusal off.
    static inline long sFailAt = -1;
    // Counts frees of blocks that are not in Live: freed twice, or obtained from some other
    // allocator.
    static inline int sStrayFrees = 0;
    // The blocks handed out and not yet freed. The set takes its own memory from operator new and
    // not from the hooks, so recording a block does not ask for another one here. It has no lock,
    // so the hooks are meant for one thread.
    static std::set<void*>& Live()
    {
        static std::set<void*> live;
        return live;
    }
    // Compares the index of this call and then moves on. With sFailAt at 2 the third request is
    // refused, and as the count has then passed 2, the later ones succeed.
    static bool Refuse() { return sCalls++ == sFailAt; }
    // A null is passed through without being recorded, so Live holds real blocks alone.
    static void* Keep(void* block)
    {
        if (block)
            Live().insert(block);
        return block;
    }
    static void* Malloc(size_t size) { return Refuse() ? nullptr : Keep(std::malloc(size)); }
    static void* Calloc(size_t count, size_t size) { return Refuse() ? nullptr : Keep(std::calloc(count, size)); }
    static void* Realloc(void* block, size_t size)
    {
        // As with a failing std::realloc, the old block stays valid and stays in Live; the caller
        // still has to free it.
        if (Refuse())
            return nullptr;
        void* moved = std::realloc(block, size);
        // The old address is taken out before Keep adds the new one. If the block was enlarged in
        // place both are the same, and this order leaves it recorded. When std::realloc fails, the
        // old block is still alive and remains listed.
        if (moved && block)
            Live().erase(block);
        return Keep(moved);
    }
    static void Free(void* block)
    {
        // Freeing null is allowed and not counted. For other blocks erase gives the number of
        // entries removed, and 0 means that the address was not on record.
        if (block && Live().erase(block) == 0)
            ++sStrayFrees;
        std::free(block);
    }
    // Live records addresses and not sizes, so there is no size to give.
    static size_t Msize(void*) { return 0; }
};

} // namespace

// Creates the first manager again and again, refusing the first allocation, then the second, and
// so on until a run needs no refused one. After each run, whether or not a manager came out of it,
// no block, class, valid static id or default manager may remain.
TEST(ClassTableOutOfMemory, FailingAnyOneAllocationOfTheFirstManagerLeavesNothing)
{
    // Classes already registered would make Create skip the very allocations this test wants to
    // refuse.
    ASSERT_EQ(KZelSdkManager::GetZelClassCount(), 0);
    KZelMemoryAllocator oneFailure(&OneFailure::Malloc, &OneFailure::Calloc, &OneFailure::Realloc, &OneFailure::Free,
                                   &OneFailure::Msize);
    // Installed while no manager lives. A block obtained from the former allocator and freed
    // through these hooks would be counted as stray.
    ASSERT_TRUE(KZelSdkManager::SetMemoryAllocator(&oneFailure));
    // The hooks keep their state in statics that outlive a test, so they are cleared before the
    // first run.
    OneFailure::Live().clear();
    OneFailure::sStrayFrees = 0;

    long failAt = 0;
    // If a run makes N requests, the rounds 0 to N - 1 each refuse one of them and round N refuses
    // none, which ends the loop. As failAt is raised once more after that round, it finishes at N
    // + 1.
    for (bool refused = true; refused; ++failAt) {
        OneFailure::sCalls = 0;
        OneFailure::sFailAt = failAt;
        KZelSdkManager* manager = KZelSdkManager::Create();
        // The call with index failAt was reached exactly when more than failAt calls were made:
        // with 5 calls, index 4 was refused and index 5 was not reached. It has to be read here,
        // because the checks and the release below may allocate and raise the count.
        refused = OneFailure::sCalls > failAt;
        // Switches the refusal off before the checks. In the last round the count has just reached
        // failAt, so the next request, perhaps that of the log message in PrefixOf, would
        // otherwise be refused.
        OneFailure::sFailAt = -1;
        // A null manager is an accepted result of a refusal; what counts then is that nothing is
        // left behind.
        if (manager) {
            // A manager that is made has the whole table, whatever was refused on the way.
            EXPECT_EQ(KZelSdkManager::GetZelClassCount(), kClassCount) << "refused allocation " << failAt;
            // The log classes are registered separately from the class table, so one of them is
            // tried as well.
            EXPECT_EQ(PrefixOf(KZelLogMsg::sErrorClassName), "ERROR") << "refused allocation " << failAt;
            manager->Destroy();
        }
        // Fatal, because Live is not cleared between rounds: a block left now would be reported
        // again under every later index. The message names the first index that leaves something.
        ASSERT_TRUE(OneFailure::Live().empty()) << OneFailure::Live().size() << " blocks left by refusing allocation "
                                                << failAt;
        ASSERT_EQ(KZelSdkManager::GetZelClassCount(), 0);
        // A creation that was broken off halfway must also reset the static ids it had already
        // filled in.
        ASSERT_FALSE(AnyStaticIdValid()) << "refused allocation " << failAt;
        // The default manager has to be cleared too, both after a failed creation and after the
        // normal release.
        ASSERT_EQ(KZelSdkManager::GetDefaultKZelManager(), nullptr);
    }
    // Guards the test itself: hooks that were not in use would end the loop after its first round,
    // and everything above would pass without a single refusal.
    EXPECT_GT(failAt, kClassCount) << "every class record needs memory";
    // Adds up over all rounds, so a block freed twice on any of the failure paths shows here.
    EXPECT_EQ(OneFailure::sStrayFrees, 0);
    // Puts the default functions back, so that later allocations in this process are neither
    // counted nor recorded by OneFailure.
    KZelDefaultMemoryAllocator defaults;
    KZelSdkManager::SetMemoryAllocator(&defaults);
}
