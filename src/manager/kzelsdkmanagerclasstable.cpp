// The built-in classes: what the first manager registers, in this order, and what the last
// manager releases.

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
#include "manager/kzelsdkmanager.h"
#include "math/kzelconstraintutils.h"
#include "object/kzelcollection.h"
#include "object/kzellogmsg.h"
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

#include <cstddef>
#include <mutex>
#include <type_traits>

namespace zelsdk_2012_0 {

namespace {

/// One row of the table. A row with a class keeps the id in the class's static ClassId; the
/// interface widget rows have no class of their own.
struct KClassRow
{
    // Holds the address of the static ClassId, not its value, so that RegisterRows can write the
    // new id through it and ForgetRows can reset it. It is null in widget rows, and both functions
    // test for that.
    kZelClassId* mClassId;
    // The key in the registry's by-name map, and what FindClass looks up.
    // Internal_RegisterZelClass refuses a null or empty name and returns an invalid id, which
    // makes RegisterRows report failure.
    const char* mName;
    // Points at the parent's static id, which holds a usable value only once the parent's own row
    // has run. Copying the id into the table instead would freeze it before anything is
    // registered. It is null for the root class KZelObject.
    const kZelClassId* mParent;
    // The creator when it is an ordinary static function, known when the table is built. A row
    // fills either this or mCreatorVariable, and leaves the other null.
    kZelPlugConstructor mCreator;
    /// Abstract classes: a variable that a program may set before the first manager, read
    /// when the row runs.
    const kZelPlugConstructor* mCreatorVariable;
    // Null keeps the class out of the by-file map: Internal_RegisterZelClass hands Enter a key
    // only when this is set. Such a class, KZelIO for instance, can still be found by name.
    const char* mFileType;
    // The second half of the file pair. KZelMesh is found under ("Geometry", "Mesh"); a null here
    // is matched by a lookup with "" or null, since FindZelFileClass turns null into "". Without a
    // file type it takes no part in lookups.
    const char* mFileSubType;
    // Null means that RegisterRows makes no SetObjectTypePrefix call for the row, so the record
    // keeps whatever prefix it got when it was made.
    const char* mPrefix;
};

/// The parent of the root class.
struct NoParent
{
};

// Builds a row at compile time from the class and its parent: the class supplies its static
// ClassId and SdkManagerCreate, and the caller the texts. Nothing is registered here, as only
// addresses are taken. Both types must therefore be complete, which is why the header of each
// listed class is included above.
template <typename T, typename Parent>
constexpr KClassRow Row(const char* name, const char* fileType, const char* fileSubType, const char* prefix)
{
    // Ties the registered hierarchy to the C++ one: a row that names a parent its class does not
    // inherit from fails to compile, rather than giving wrong answers to class tests at run time.
    static_assert(std::is_same_v<Parent, NoParent> || std::is_base_of_v<Parent, T>, "a class derives from its parent");
    const kZelClassId* parent = nullptr;
    // NoParent has no ClassId member, so this must be "if constexpr": the discarded branch is not
    // instantiated for the root row. With a plain "if" the root row would not compile.
    if constexpr (!std::is_same_v<Parent, NoParent>)
        parent = &Parent::ClassId;
    // Tells the two kinds of SdkManagerCreate apart by type. The address of a static function is
    // itself a kZelPlugConstructor, while the address of a static variable holding one is a
    // kZelPlugConstructor*. For a variable the row keeps its address, so that a value assigned
    // later, before the row runs, is still seen.
    if constexpr (std::is_same_v<decltype(&T::SdkManagerCreate), kZelPlugConstructor*>)
        return {&T::ClassId, name, parent, nullptr, &T::SdkManagerCreate, fileType, fileSubType, prefix};
    else
        return {&T::ClassId, name, parent, &T::SdkManagerCreate, nullptr, fileType, fileSubType, prefix};
}

/// An interface widget class: objects of it are widget definitions whose runtime class is the
/// widget's; it has no file type, so readers never find it, and its sub-type is its name.
constexpr KClassRow WidgetRow(const char* name)
{
    // With no static id to fill in, a widget class is reached afterwards through FindClass and its
    // name. All widget rows share one parent and one creator, so they have to stand after the
    // KZelUIWidgetDefinition row, which fills in the parent id. For "KZelUIWidgetAngle" that text
    // serves as both class name and file sub-type.
    return {nullptr, name, &KZelUIWidgetDefinition::ClassId, &KZelUIWidgetDefinition::SdkManagerCreate, nullptr,
            nullptr, name, nullptr};
}

// Parents precede their children, and where two rows share a file pair the earlier one holds
// it: readers find ("AnimationCurve", "") as KZelAnimCurve, ("Geometry", "") as
// KZelGeometryBase and ("Material", "") as KZelSurfaceMaterial.
const KClassRow kObjectRows[] = {
    Row<KZelObject, NoParent>("KZelObject", "Object", nullptr, nullptr),
    Row<KZelThumbnail, KZelObject>("KZelThumbnail", "Thumbnail", nullptr, "Thumbnail::"),
    Row<KZelDocumentInfo, KZelObject>("KZelDocumentInfo", "SceneInfo", nullptr, nullptr),
    Row<KZelGeometryWeightedMap, KZelObject>("KZelGeometryWeightedMap",
                                             "GeometryWeightedMap", nullptr, "GeometryWeightedMap::"),
    Row<KZelPose, KZelObject>("KZelPose", "Pose", nullptr, "Pose::"),
    Row<KZelControlSetPlug, KZelObject>("KZelControlSetPlug", "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"),
    Row<KZelCharacterPose, KZelObject>("KZelCharacterPose", "Pose", "CharacterPose", "Pose::"),
    Row<KZelExposureControl, KZelObject>("KZelExposureControl", "ExposureControl", nullptr, "ExposureControl::"),
    Row<KZelIOSettings, KZelObject>("KZelIOSettings", nullptr, nullptr, nullptr),
    Row<KZelCache, KZelObject>("KZelCache", "Cache", nullptr, "Cache::"),
    Row<KZelGlobalSettings, KZelObject>("KZelGlobalSettings", "GlobalSettings", nullptr, nullptr),
    Row<KZelIO, KZelObject>("KZelIO", nullptr, nullptr, nullptr),
    Row<KZelEnvironment, KZelObject>("KZelEnvironment", "KZelEnvironment", nullptr, "KZelEnvironment::"),
    Row<KZelSwatchScene, KZelObject>("KZelSwatchScene", "KZelSwatchScene", nullptr, nullptr),
    Row<KZelObjectMetaData, KZelObject>("KZelObjectMetaData", "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"),
    Row<KZelKFCurveFilter, KZelObject>("KZelKFCurveFilter", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterKeyReducer, KZelKFCurveFilter>("KZelKFCurveFilterKeyReducer", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterConstantKeyReducer, KZelKFCurveFilter>("KZelKFCurveFilterConstantKeyReducer",
                                                                nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterMatrixConverter, KZelKFCurveFilter>("KZelKFCurveFilterMatrixConverter",
                                                             nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterResample, KZelKFCurveFilter>("KZelKFCurveFilterResample", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterUnroll, KZelKFCurveFilter>("KZelKFCurveFilterUnroll", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterGimbleKiller, KZelKFCurveFilter>("KZelKFCurveFilterGimbleKiller", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterTSS, KZelKFCurveFilter>("KZelKFCurveFilterTSS", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterKeySync, KZelKFCurveFilter>("KZelKFCurveFilterKeySync", nullptr, nullptr, nullptr),
    Row<KZelKFCurveFilterScale, KZelKFCurveFilter>("KZelKFCurveFilterScale", nullptr, nullptr, nullptr),
    Row<KZelCollection, KZelObject>("KZelCollection", "Collection", nullptr, "Collection::"),
    Row<KZelCollectionExclusive, KZelCollection>("KZelCollectionExclusive",
                                                 "CollectionExclusive", nullptr, "CollectionExclusive::"),
    Row<KZelDocument, KZelCollection>("KZelDocument", "Document", nullptr, "Document::"),
    Row<KZelScene, KZelDocument>("KZelScene", "Scene", nullptr, "Scene::"),
    Row<KZelLibrary, KZelDocument>("KZelLibrary", nullptr, nullptr, nullptr),
    Row<KZelContainer, KZelObject>("KZelContainer", "Container", "Container", "Container::"),
    Row<KZelContainerTemplate, KZelObject>("KZelContainerTemplate", "Container", "ContainerTemplate", nullptr),
    Row<KZelReference, KZelObject>("KZelReference", "SceneReference", "SceneReference", "SceneReference::"),
    Row<KZelSelectionSet, KZelCollection>("KZelSelectionSet", "Collection", "SelectionSet", "SelectionSet::"),
    Row<KZelSelectionNode, KZelObject>("KZelSelectionNode", "SelectionNode", nullptr, "SelectionNode::"),
    Row<KZelDisplayLayer, KZelCollectionExclusive>("KZelDisplayLayer",
                                                   "CollectionExclusive", "DisplayLayer", "DisplayLayer::"),
    Row<KZelAnimStack, KZelCollection>("KZelAnimStack", "AnimationStack", nullptr, "AnimStack::"),
    Row<KZelAnimLayer, KZelCollection>("KZelAnimLayer", "AnimationLayer", nullptr, "AnimLayer::"),
    Row<KZelAnimCurveNode, KZelObject>("KZelAnimCurveNode", "AnimationCurveNode", nullptr, "AnimCurveNode::"),
    Row<KZelAnimCurveBase, KZelObject>("KZelAnimCurveBase", nullptr, nullptr, nullptr),
    Row<KZelAnimCurve, KZelAnimCurveBase>("KZelAnimCurve", "AnimationCurve", nullptr, "AnimCurve::"),
    Row<KZelAnimCurveKFCurve, KZelAnimCurve>("KZelAnimCurveKFCurve", "AnimationCurve", nullptr, nullptr),
};

// Relies on KZelObject from kObjectRows. Of the two classes only KZelAnimEvalClassic has a file
// type, so a file's "AnimationEvaluator" leads to it and not to its parent.
const KClassRow kEvaluatorRows[] = {
    Row<KZelAnimEvaluator, KZelObject>("KZelAnimEvaluator", nullptr, nullptr, "AnimEvaluator::"),
    Row<KZelAnimEvalClassic, KZelAnimEvaluator>("KZelAnimEvalClassic", "AnimationEvaluator", nullptr, nullptr),
};

// Takes KZelObject and KZelIO from kObjectRows, so it must run after that table. A row whose file
// pair is already held still registers with a valid id: KZelProceduralGeometry comes after
// KZelGeometryBase with the same ("Geometry", "") and is found by name, while the pair goes on
// leading to KZelGeometryBase. Moving rows can thus change which class a reader creates, even when
// parents still precede children.
const KClassRow kSceneRows[] = {
    Row<KZelImporter, KZelIO>("KZelImporter", nullptr, nullptr, nullptr),
    Row<KZelExporter, KZelIO>("KZelExporter", nullptr, nullptr, nullptr),
    Row<KZelNode, KZelObject>("KZelNode", "Model", nullptr, "Model::"),
    Row<KZelGenericNode, KZelObject>("KZelGenericNode", "GenericNode", "GenericNode", nullptr),
    Row<KZelDeformer, KZelObject>("KZelDeformer", "Deformer", nullptr, "Deformer::"),
    Row<KZelSubDeformer, KZelObject>("KZelSubDeformer", "SubDeformer", nullptr, "SubDeformer::"),
    Row<KZelConstraint, KZelObject>("KZelConstraint", "Constraint", "Constraint", "Constraint::"),
    Row<KZelVideo, KZelObject>("KZelVideo", "Video", "Clip", "Video::"),
    Row<KZelSurfaceMaterial, KZelObject>("KZelSurfaceMaterial", "Material", nullptr, "Material::"),
    Row<KZelNodeAttribute, KZelObject>("KZelNodeAttribute", "NodeAttribute", "NodeAttribute", "NodeAttribute::"),
    Row<KZelSkin, KZelDeformer>("KZelSkin", "Deformer", "Skin", nullptr),
    Row<KZelBlendShape, KZelDeformer>("KZelBlendShape", "Deformer", "BlendShape", nullptr),
    Row<KZelVertexCacheDeformer, KZelDeformer>("KZelVertexCacheDeformer", "Deformer", "VertexCacheDeformer", nullptr),
    Row<KZelCluster, KZelSubDeformer>("KZelCluster", "Deformer", "Cluster", nullptr),
    Row<KZelBlendShapeChannel, KZelSubDeformer>("KZelBlendShapeChannel", "Deformer", "BlendShapeChannel", nullptr),
    Row<KZelConstraintAim, KZelConstraint>("KZelConstraintAim", "Constraint", "Aim", nullptr),
    Row<KZelConstraintParent, KZelConstraint>("KZelConstraintParent", "Constraint", "Parent-Child", nullptr),
    Row<KZelConstraintPosition, KZelConstraint>("KZelConstraintPosition",
                                                "Constraint", "Position From Positions", nullptr),
    Row<KZelConstraintRotation, KZelConstraint>("KZelConstraintRotation",
                                                "Constraint", "Rotation From Rotations", nullptr),
    Row<KZelConstraintScale, KZelConstraint>("KZelConstraintScale", "Constraint", "Scale From Scales", nullptr),
    Row<KZelCharacter, KZelConstraint>("KZelCharacter", "Constraint", "Character", nullptr),
    Row<KZelConstraintSingleChainIK, KZelConstraint>("KZelConstraintSingleChainIK",
                                                     "Constraint", "Single Chain IK", nullptr),
    Row<KZelConstraintCustom, KZelConstraint>("KzelConstraintCustom", "Constraint", "Custom", nullptr),
    Row<KZelCachedEffect, KZelNodeAttribute>("KZelCachedEffect", nullptr, nullptr, nullptr),
    Row<KZelLodGroup, KZelNodeAttribute>("KZelLodGroup", "NodeAttribute", "LodGroup", nullptr),
    Row<KZelNull, KZelNodeAttribute>("KZelNull", "NodeAttribute", "Null", nullptr),
    Row<KZelMarker, KZelNodeAttribute>("KZelMarker", nullptr, nullptr, nullptr),
    Row<KZelCamera, KZelNodeAttribute>("KZelCamera", "NodeAttribute", "Camera", nullptr),
    Row<KZelCameraStereo, KZelCamera>("KZelCameraStereo", "NodeAttribute", "CameraStereo", nullptr),
    Row<KZelCameraSwitcher, KZelNodeAttribute>("KZelCameraSwitcher", "NodeAttribute", "CameraSwitcher", nullptr),
    Row<KZelLight, KZelNodeAttribute>("KZelLight", "NodeAttribute", "Light", nullptr),
    Row<KZelSkeleton, KZelNodeAttribute>("KZelSkeleton", nullptr, nullptr, nullptr),
    Row<KZelOpticalReference, KZelNodeAttribute>("KZelOpticalReference", "NodeAttribute", "Optical", nullptr),
    Row<KZelLayerContainer, KZelNodeAttribute>("KZelLayerContainer", nullptr, nullptr, nullptr),
    Row<KZelGeometryBase, KZelLayerContainer>("KZelGeometryBase", "Geometry", nullptr, "Geometry::"),
    Row<KZelShape, KZelGeometryBase>("KZelShape", "Geometry", "Shape", nullptr),
    Row<KZelGeometry, KZelGeometryBase>("KZelGeometry", nullptr, nullptr, nullptr),
    Row<KZelMesh, KZelGeometry>("KZelMesh", "Geometry", "Mesh", nullptr),
    Row<KZelPatch, KZelGeometry>("KZelPatch", "Geometry", "Patch", nullptr),
    Row<KZelNurb, KZelGeometry>("KZelNurb", "Geometry", "Nurb", nullptr),
    Row<KZelNurbsSurface, KZelGeometry>("KZelNurbsSurface", "Geometry", "NurbsSurface", nullptr),
    Row<KZelNurbsCurve, KZelGeometry>("KZelNurbsCurve", "Geometry", "NurbsCurve", nullptr),
    Row<KZelLine, KZelGeometry>("KZelLine", "Geometry", "Line", nullptr),
    Row<KZelTrimNurbsSurface, KZelGeometry>("KZelTrimNurbsSurface", "Geometry", "TrimNurbsSurface", nullptr),
    Row<KZelBoundary, KZelGeometry>("KZelBoundary", "Geometry", "Boundary", nullptr),
    Row<KZelProceduralGeometry, KZelGeometry>("KZelProceduralGeometry", "Geometry", nullptr, nullptr),
    Row<KZelSubdiv, KZelGeometry>("KZelSubdiv", "Geometry", "Subdiv", nullptr),
    Row<KZelPreviewGenerator, KZelObject>("KZelPreviewGenerator",
                                          "KZelPreviewGenerator", nullptr, "KZelPreviewGenerator::"),
    Row<KZelThumbnailGenerator, KZelPreviewGenerator>("KZelThumbnailGenerator", nullptr, nullptr, nullptr),
    Row<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>("KZelObjectThumbnailGenerator",
                                                              nullptr, nullptr, nullptr),
    Row<KZelUIObject, KZelObject>("KZelUIObject", "KZelUIObject", nullptr, "KZelUIObject::"),
    Row<KZelUIDefinition, KZelUIObject>("KZelUIDefinition", "KZelUIDefinition", nullptr, "KZelUIDefinition::"),
    Row<KZelUIWidgetDefinition, KZelUIObject>("KZelUIWidgetDefinition",
                                              "KZelUIWidgetDefinition", nullptr, "KZelUIWidgetDefinition::"),
    Row<KZelUIImporter, KZelImporter>("KZelUIImporter", nullptr, nullptr, nullptr),
    Row<KZelImageWidgetPreviewGenerator, KZelThumbnailGenerator>("KZelImageWidgetPreviewGenerator",
                                                                 nullptr, nullptr, "KZelImageWidgetPreviewGenerator::"),
    WidgetRow("KZelUIWidgetAngle"),
    WidgetRow("KZelUIWidgetBoolean"),
    WidgetRow("KZelUIWidgetChooseList"),
    WidgetRow("KZelUIWidgetColor"),
    WidgetRow("KZelUIWidgetMappableColor"),
    WidgetRow("KZelUIWidgetDate"),
    WidgetRow("KZelUIWidgetFileReference"),
    WidgetRow("KZelUIWidgetFloat"),
    WidgetRow("KZelUIWidgetFloatMenu"),
    WidgetRow("KZelUIWidgetFloatMenuChoice"),
    WidgetRow("KZelUIWidgetMappableFloat"),
    WidgetRow("KZelUIWidgetStackPanel"),
    WidgetRow("KZelUIWidgetImageFileReference"),
    WidgetRow("KZelUIWidgetInteger"),
    WidgetRow("KZelUIWidgetIllustratedInteger"),
    WidgetRow("KZelUIWidgetName"),
    WidgetRow("KZelUIWidgetPercent"),
    WidgetRow("KZelUIWidgetSampleSize"),
    WidgetRow("KZelUIWidgetSize"),
    WidgetRow("KZelUIWidgetString"),
    WidgetRow("KZelUIWidgetTime"),
    WidgetRow("KZelUIWidgetChoice"),
    WidgetRow("KZelUIWidgetChoiceDetail"),
    WidgetRow("KZelUIWidgetDependency"),
    WidgetRow("KZelUIWidgetVector2"),
    WidgetRow("KZelUIWidgetVector3"),
    WidgetRow("KZelUIWidgetVector4"),
    WidgetRow("KZelUIWidgetReference"),
    WidgetRow("KZelUIWidgetButton"),
    WidgetRow("KZelUIWidgetLabel"),
    WidgetRow("KZelUIWidgetPresets"),
    WidgetRow("KZelUIWidgetStatistics"),
    WidgetRow("KZelUIWidgetUnits"),
    WidgetRow("KZelUIWidgetWarning"),
    WidgetRow("KZelUIWidgetFrameRate"),
    WidgetRow("KZelUIWidgetWeb"),
    WidgetRow("KZelUIWidgetTextLine"),
    WidgetRow("KZelUIWidgetAlias"),
    Row<KZelImplementation, KZelObject>("KZelImplementation", "Implementation", nullptr, "Implementation::"),
    Row<KZelBindingTableBase, KZelObject>("KZelBindingTableBase", nullptr, nullptr, nullptr),
    Row<KZelBindingTable, KZelBindingTableBase>("KZelBindingTable", "BindingTable", nullptr, "BindingTable::"),
    Row<KZelBindingOperator, KZelBindingTableBase>("KZelBindingOperator",
                                                   "BindingOperator", nullptr, "BindingOperator::"),
};

// Runs after kSceneRows because KZelSurfaceLambert derives from KZelSurfaceMaterial, which is
// registered there. That order also decides the shared ("Material", "") pair: if these rows ran
// first, readers would get KZelSurfaceLambert for it.
const KClassRow kShadingRows[] = {
    Row<KZelTexture, KZelObject>("KZelTexture", nullptr, nullptr, nullptr),
    Row<KZelFileTexture, KZelTexture>("KZelFileTexture", "Texture", nullptr, "Texture::"),
    Row<KZelLayeredTexture, KZelTexture>("KZelLayeredTexture", "LayeredTexture", nullptr, "LayeredTexture::"),
    Row<KZelProceduralTexture, KZelTexture>("KZelProceduralTexture",
                                            "ProceduralTexture", nullptr, "ProceduralTexture::"),
    Row<KZelSurfaceLambert, KZelSurfaceMaterial>("KZelSurfaceLambert", "Material", nullptr, nullptr),
    Row<KZelSurfacePhong, KZelSurfaceLambert>("KZelSurfacePhong", "Material", nullptr, nullptr),
    Row<KZelCameraManipulator, KZelObject>("KZelCameraManipulator", nullptr, nullptr, nullptr),
};

// A log message class text together with the prefix registered for it. One table serves both
// directions, so an entry added to it is registered by RegisterLogPrefixes and removed again by
// ClassRelease.
struct KLogPrefix
{
    // The key of the entry: ClassRelease passes this text alone to remove the prefix, so it has to
    // be the same text that was registered.
    const char* mClassText;
    const char* mPrefix;
};

const KLogPrefix kLogPrefixes[] = {
    {KZelLogMsg::sClassName, "LOG"},
    {KZelLogMsg::sDebugClassName, "DEBUG"},
    {KZelLogMsg::sInfoClassName, "INFO"},
    {KZelLogMsg::sWarningClassName, "WARNING"},
    {KZelLogMsg::sFatalClassName, "FATAL"},
    {KZelLogMsg::sErrorClassName, "ERROR"},
    {KZelLogMsg::sProgressClassName, "PROGRESS"},
    {KZelLogMsg::sBeginOperationClassName, "BEGIN-OP"},
    {KZelLogMsg::sEndOperationClassName, "END-OP"},
    {KZelLogMsg::sJournalInformationClassName, "JOURNAL"},
};

/// Every row runs, whatever the earlier ones did; false when one could not be registered.
template <size_t N>
bool RegisterRows(KZelSdkManager& manager, const KClassRow (&rows)[N])
{
    // Starts true and is only ever and-ed, so one failed row settles the result while the loop
    // carries on with the rest.
    bool registered = true;
    for (const KClassRow& row : rows) {
        // The variable is read here rather than when the table is built, so the value it has at
        // this moment counts. Assigning it after this row has run has no effect on the registered
        // class.
        const kZelPlugConstructor creator = row.mCreatorVariable ? *row.mCreatorVariable : row.mCreator;
        // Follows the pointer now, when an earlier row or table has already stored the parent's
        // id. If a child ran before its parent, it would be registered with an invalid parent id.
        // The root row passes a default id.
        const kZelClassId parent = row.mParent ? *row.mParent : kZelClassId();
        // A name that is already taken does not fail: Enter leaves the first class in the map, and
        // the id returned here names a second record, which the registry owns and frees. An
        // invalid id comes back for an empty name, for a record that could not be made, or when
        // memory runs out.
        const kZelClassId id =
            manager.Internal_RegisterZelClass(row.mName, parent, creator, row.mFileType, row.mFileSubType);
        // Has to happen before the next row, which may read this static id as its parent. It is
        // stored even when invalid, so after a failure the static id says so instead of keeping an
        // older value.
        if (row.mClassId)
            *row.mClassId = id;
        if (row.mPrefix)
            id.SetObjectTypePrefix(row.mPrefix);
        // Looks at the id rather than at a separate error code, as an invalid id is the one sign
        // of failure that Internal_RegisterZelClass gives.
        registered &= id.IsValid();
    }
    return registered;
}

// The counterpart of RegisterRows. It destroys no records, as the registry does that; it only puts
// each static id back to the default, invalid state, so that IsValid answers false until another
// first manager registers the class again.
template <size_t N>
void ForgetRows(const KClassRow (&rows)[N])
{
    for (const KClassRow& row : rows) {
        // Widget rows have no static id, so there is nothing to reset for them; their records went
        // with the registry.
        if (row.mClassId)
            *row.mClassId = kZelClassId();
    }
}

/// KZelAnimCurve's id makes KZelAnimCurveKFCurve objects, which report KZelAnimCurve's class;
/// the implementation's own record stays registered under its name only.
bool BindCurveImplementation(KZelSdkManager& manager)
{
    // Both rows must have succeeded, since the next steps change the record of the one and replace
    // the id of the other. On failure nothing is changed and ClassInit goes on with a false
    // result.
    if (!KZelAnimCurve::ClassId.IsValid() || !KZelAnimCurveKFCurve::ClassId.IsValid())
        return false;
    // The call hands back the same id it was given, so the result can be dropped.
    manager.Internal_OverrideZelClass(KZelAnimCurve::ClassId, &KZelAnimCurveKFCurve::SdkManagerCreate);
    // From here both static ids name the same record. The implementation's own record can then be
    // reached only with FindClass("KZelAnimCurveKFCurve"), and the registry still owns and frees
    // it. This must come after kObjectRows has run, because RegisterRows would write the separate
    // id back.
    KZelAnimCurveKFCurve::ClassId = KZelAnimCurve::ClassId;
    // Repeats the prefix from the KZelAnimCurve row. This call runs later, so a changed prefix has
    // to be changed here as well as in the table.
    KZelAnimCurve::ClassId.SetObjectTypePrefix("AnimCurve::");
    return true;
}

/// Every key handle made from then on holds a record of the bound implementation. Once for
/// the process, by the first manager: the functions are process-wide and stay.
void InstallCurveKeyRecords()
{
    // The flag outlives every manager. If the last manager goes and a new first one is made,
    // ClassInit comes through here again and the functions are left as they are; ClassRelease
    // accordingly does not undo them.
    static std::once_flag once;
    std::call_once(once, [] {
        // The three functions belong together: a key record must be copied and freed by the
        // implementation that allocated it. Replace them as a set.
        KZelAnimCurveKey::SetAllocatorFct(&KZelAnimCurveKFCurveKey::AllocatorFct);
        KZelAnimCurveKey::SetCopyAllocatorFct(&KZelAnimCurveKFCurveKey::CopyAllocatorFct);
        KZelAnimCurveKey::SetDeallocatorFct(&KZelAnimCurveKFCurveKey::DeallocatorFct);
    });
}

// Enters the whole prefix table and reports false if any entry was refused; entries after a
// refused one are still tried, because "&=" evaluates its right side each time.
bool RegisterLogPrefixes()
{
    bool registered = true;
    for (const KLogPrefix& prefix : kLogPrefixes)
        registered &= KZelLogMsg::RegisterMessagePrefix(prefix.mClassText, prefix.mPrefix);
    return registered;
}

} // namespace

// Brings up the built-in classes and the process-wide hooks that go with them. The order follows
// from the parents: each table needs ids stored by the ones before it. A failing step neither
// stops the later ones nor undoes the earlier ones, so after a false result part of the classes
// may be registered, and ClassRelease is what clears them away.
bool KZelSdkManager::ClassInit()
{
    bool complete = RegisterRows(*this, kObjectRows);
    // Needs the ids of both curve classes, so it comes straight after kObjectRows. Doing it before
    // kSceneRows means that no later step sees the two curve ids apart.
    complete &= BindCurveImplementation(*this);
    InstallCurveKeyRecords();
    complete &= RegisterRows(*this, kEvaluatorRows);
    complete &= RegisterLogPrefixes();
    complete &= RegisterRows(*this, kSceneRows);
    // Comes after kSceneRows, which registers KZelBindingOperator itself. It gives no result to
    // and into "complete", and ClassRelease pairs it with UnregisterFunctions.
    KZelBindingOperator::RegisterFunctions();
    // The layers below the constraints ask through this seam.
    KZelConstraintUtils::SetSingleChainIKEffectorTest(&KZelConstraintSingleChainIK::IsConstraintEffector);
    complete &= RegisterRows(*this, kShadingRows);
    // The modules come last, when every table above has run and the built-in ids can serve them as
    // parents.
    complete &= Module_ProcessorsInit(this);
    complete &= Module_ImageInit(this);
    return complete;
}

// Takes down what ClassInit set up, roughly in reverse, and frees the class records only after the
// modules and hooks are gone. Neither this method nor ReleaseClassRegistry takes ProcessLock, so
// the caller has to see to it that no other thread is using the registry.
void KZelSdkManager::ClassRelease()
{
    // The image module was started last and goes first. Both modules are released while the class
    // records still exist.
    Module_ImageRelease(this);
    Module_ProcessorsRelease(this);
    KZelBindingOperator::UnregisterFunctions();
    for (const KLogPrefix& prefix : kLogPrefixes)
        KZelLogMsg::UnregisterMessagePrefix(prefix.mClassText);
    // Takes back the function pointer that ClassInit installed, so the lower layer no longer calls
    // into the constraint class after its record is freed.
    KZelConstraintUtils::SetSingleChainIKEffectorTest(nullptr);
    // Frees every owned record, including duplicates that never got into a map. Unlike
    // Internal_UnregisterZelClass it does not destroy the objects of those classes first, so they
    // must be gone by now: an object cannot be destroyed once its class record is freed.
    ReleaseClassRegistry();
    // The registry destroyed the records: no static id may keep naming one.
    ForgetRows(kObjectRows);
    // Order no longer matters among these calls, as each one just overwrites static ids. A table
    // added to ClassInit needs its own call here, or its ids would go on pointing at freed
    // records.
    ForgetRows(kEvaluatorRows);
    ForgetRows(kSceneRows);
    ForgetRows(kShadingRows);
    // The processor classes have no rows in the tables above, so ForgetRows cannot reach them and
    // they need a call of their own.
    ForgetProcessorClasses();
}

} // namespace zelsdk_2012_0
