// The dispatch of the version-6 reader: which record type and sub-type make which object,
// read by which record reader, entered how; and the sections of the main read that the
// readers of each family fill in. A null content reader reads the property block and object
// flags alone; a null section is passed over.

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6.h"
#include "formats/native/kzelreaderzel6content.h"
#include "formats/native/kzelreaderzel6geometry.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "formats/native/kzelreaderzel6scenegraph.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocument.h"
#include "scene/kzelexposurecontrol.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectmetadata.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

typedef KZelReaderZel6Impl Reader;
typedef KZel6Record Record;
typedef KZel6Scope S;
typedef KZel6Registration R;

// Null when the record's document is not a scene, which is why the makers below test it before
// they use it.
KZelScene* SceneOf(const Record& record) { return KZelCheckedCast<KZelScene>(record.mDocument); }

// ---------------------------------------------------------------------------------------
// Makers

KZelObject* Skip(Reader&, const Record&) { return nullptr; }

// Hands the record to the plug-ins by its name and sub-type. They do the reading, so null goes
// back and the table has no object to enter.
KZelObject* ReadPluginParameters(Reader& reader, const Record& record)
{
    reader.PluginsRead(record.mName.Buffer(), record.mSubType.Buffer());
    return nullptr;
}

/// The record's block holds the information; its sub-type is its type.
KZelObject* ReadSceneInfo(Reader& reader, const Record& record)
{
    // When no information could be read, the document keeps what it has.
    if (KZelDocumentInfo* info = KZel6Content::ReadDocumentInfoRecord(reader, record.mSubType))
        record.mDocument->SetDocumentInfo(info);
    return nullptr;
}

// Stands in the "Material" row, whose maker has already read the record. A null reader there would
// not mean "nothing to do": the property block and object flags would be read after the maker.
bool NothingMore(Reader&, KZelObject&, const Record&) { return true; }

// Makes the node, or clones it from a reference, and notes it in the reader's node set under the
// record's full name. The set keeps the address as a plain number, so an entry means something
// only while its node lives. A null result is not noted.
KZelObject* MakeModel(Reader& reader, const Record& record)
{
    KZelNode* node = KZelCheckedCast<KZelNode>(reader.CreateOrCloneFromReference(KZelNode::ClassId, nullptr, record));
    // The pointer goes through uintptr_t first, so that a 32-bit address is widened to 64 bits
    // without sign extension.
    if (node)
        reader.mNodeSet.Add(record.mName.Buffer(), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)));
    return node;
}

// Serves both the "BindPose" and the "RestPose" row; the sub-type, compared exactly, decides the
// flag. The pose is not given to the scene here: its row asks for eAddPose after the content is
// read.
KZelObject* MakePose(Reader& reader, const Record& record)
{
    KZelPose* pose = KZelPose::Create(&reader.mManager, record.mName.Buffer());
    if (pose)
        pose->SetIsBindPose(record.mSubType == "BindPose");
    return pose;
}

/// A character pose is kept by the scene, not entered: its embedded scene is read here, and a
/// pose whose scene did not import goes again.
KZelObject* MakeCharacterPose(Reader& reader, const Record& record)
{
    KZelScene* scene = SceneOf(record);
    // Without a scene the index is -1, the same as a refused creation, so one test below covers
    // both.
    const int index = scene ? scene->CreateCharacterPose(record.mName.Buffer()) : -1;
    KZelCharacterPose* pose = index < 0 ? nullptr : scene->GetCharacterPose(index);
    // The embedded scene is read straight after the pose is made, so the index still names this
    // pose if it has to be destroyed.
    if (pose && !KZel6Content::ReadPoseSceneRecord(reader, *pose))
        scene->DestroyCharacterPose(index);
    return nullptr;
}

// The scene makes the character and answers with its index, which is turned into the pointer the
// row goes on with. Null without a scene or when the scene refused.
KZelObject* MakeCharacter(Reader&, const Record& record)
{
    KZelScene* scene = SceneOf(record);
    const int index = scene ? scene->CreateCharacter(record.mName.Buffer()) : -1;
    return index < 0 ? nullptr : scene->GetCharacter(index);
}

// Works like MakeCharacter: the scene makes the plug, and null stands for no scene or a refusal.
KZelObject* MakeControlSetPlug(Reader&, const Record& record)
{
    KZelScene* scene = SceneOf(record);
    const int index = scene ? scene->CreateControlSetPlug(record.mName.Buffer()) : -1;
    return index < 0 ? nullptr : scene->GetControlSetPlug(index);
}

// Unlike characters and plugs, a generic node comes from the manager and has to be added to the
// scene by hand. Outside a scene it is still made and returned.
KZelObject* MakeGenericNode(Reader& reader, const Record& record)
{
    KZelGenericNode* node = KZelGenericNode::Create(&reader.mManager, record.mName.Buffer());
    if (node && SceneOf(record))
        SceneOf(record)->AddGenericNode(node);
    return node;
}

// Chooses the constraint class from the sub-type as the manager knows it for the file type
// "Constraint". The class is checked before an object is made and the object again afterwards, so
// what is returned early really is a constraint. "Character" does not get here, as its own row
// comes first in the table.
KZelObject* MakeConstraint(Reader& reader, const Record& record)
{
    const kZelClassId classId = reader.mManager.FindZelFileClass("Constraint", record.mSubType.Buffer());
    if (classId.IsValid() && classId.Is(KZelConstraint::ClassId)) {
        KZelObject* made = reader.mManager.CreateNewObjectFromClassId(classId, record.mName.Buffer());
        if (KZelCheckedCast<KZelConstraint>(made))
            return made;
        // An object of the wrong class is not handed on, so it has to be destroyed before the
        // generic one takes its place.
        if (made)
            made->Destroy();
    }
    // A sub-type without a usable class still gives an object, so the record's properties are
    // kept. ReadConstraintRecord has a separate path for such an object.
    return reader.MakeGeneric(record, KZel7ClassFamily::eObject);
}

// Reads into the settings object the scene already has, so nothing new is made and null goes back.
// The flag tells the rest of the read that the scene's settings came from a record; it stays
// untouched when the document is not a scene.
KZelObject* MakeGlobalSettings(Reader& reader, const Record& record)
{
    if (KZelScene* scene = SceneOf(record)) {
        reader.ReadGlobalSettingsRecord(scene->GetGlobalSettings());
        reader.mSceneSettingsRead = true;
    }
    return nullptr;
}

// The stack is created in the document itself, not through the manager. Its row has no content
// reader, so only the property block and object flags are read here; the channels belong to the
// "Takes" section.
KZelObject* MakeAnimationStack(Reader&, const Record& record)
{
    return KZelAnimStack::Create(record.mDocument, record.mName.Buffer());
}

// Made in the document in the same way as a stack, and also without a content reader of its own.
KZelObject* MakeAnimationLayer(Reader&, const Record& record)
{
    return KZelAnimLayer::Create(record.mDocument, record.mName.Buffer());
}

// ---------------------------------------------------------------------------------------
// Record readers built with the frame

/// "Version", then the property block.
bool ReadPlain(Reader& reader, KZelObject& object, const Record&)
{
    // The field is read past and its value dropped; the layout does not depend on it here.
    reader.mZel->FieldReadI("Version", 100);
    return reader.ReadObjectProperties(&object);
}

// Answers true even when the property block could not be read, where ReadPlain would pass the
// failure on.
bool ReadGenericNode(Reader& reader, KZelObject& object, const Record& record)
{
    ReadPlain(reader, object, record);
    return true;
}

// ---------------------------------------------------------------------------------------
// Geometry and deformer records

/// The property block, then the geometry's own fields; the records whose layout puts the
/// block among their fields read it there.
bool ReadGeometryRecord(Reader& reader, KZelObject& object, const Record&)
{
    KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(&object);
    // An object that is no node attribute counts as unidentified, so it still gets its property
    // block below but no geometry content.
    const int type = attribute ? attribute->GetAttributeType() : KZelNodeAttribute::eAttributeUnidentified;
    // For these three types the content reader comes to the property block itself, in its place
    // among the fields. Reading it here as well would take it twice and out of order. A mesh, for
    // example, passes all three tests and has its block read first.
    if (type != KZelNodeAttribute::eAttributeNurbsSurface && type != KZelNodeAttribute::eAttributeNurbsCurve &&
        type != KZelNodeAttribute::eAttributeBoundary)
        reader.ReadObjectProperties(&object);
    if (attribute)
        KZel6Geometry::ReadGeometryContent(reader, *attribute);
    return true;
}

// The reader for geometry kept inside a model record, given out by KZel6AttributeGeometryReader.
// It leaves the property block alone, where ReadGeometryRecord would read it into the attribute.
// An object that is no attribute passes through unchanged.
bool ReadModelGeometry(Reader& reader, KZelObject& object, const Record&)
{
    if (KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(&object))
        KZel6Geometry::ReadGeometryContent(reader, *attribute);
    return true;
}

// Brings the table's general signature down to the skin reader. An object that is not a skin gets
// its property block alone, and the result of that read is the answer.
bool SkinRecordOf(Reader& reader, KZelObject& object, const Record&)
{
    if (KZelSkin* skin = KZelCheckedCast<KZelSkin>(&object))
        return KZel6Geometry::ReadDeformerSkin(reader, *skin);
    return reader.ReadObjectProperties(&object);
}

// The same bridge for clusters. The legacy clusters of "Link" fields do not come this way;
// ReadLinks reads them inside their geometry.
bool ReadClusterRecord(Reader& reader, KZelObject& object, const Record&)
{
    if (KZelCluster* cluster = KZelCheckedCast<KZelCluster>(&object))
        return KZel6Geometry::ReadCluster(reader, *cluster);
    return reader.ReadObjectProperties(&object);
}

/// A constraint that answers false is destroyed by its row.
bool ReadConstraintRecord(Reader& reader, KZelObject& object, const Record&)
{
    // A real constraint leaves the option test to ReadConstraint. The generic object that
    // MakeConstraint falls back to has no such reader, so the test is repeated below and both
    // kinds answer false when the option is off.
    if (KZelConstraint* constraint = KZelCheckedCast<KZelConstraint>(&object))
        return KZel6Geometry::ReadConstraint(reader, *constraint);
    if (!reader.BoolOption("Constraint", true))
        return false;
    // The result is dropped on purpose of the row: a false answer here would have the object
    // destroyed, so a failed property block still keeps it.
    reader.ReadObjectProperties(&object);
    return true;
}

// ---------------------------------------------------------------------------------------
// The creation table, in the order its rows are tried.

const KZel6ReadFamily kObjects[] = {
    {"PluginParameters", nullptr, S::eAnyDocument, nullptr, nullptr, &ReadPluginParameters, nullptr, R::eNone, false},
    {"SceneInfo", nullptr, S::eAnyDocument, nullptr, nullptr, &ReadSceneInfo, nullptr, R::eNone, false},
    {"Model", nullptr, S::eAnyDocument, nullptr, nullptr, &MakeModel, &KZel6SceneGraph::ReadModel,
     R::eRegisterAndConnect, false},
    {"NodeAttribute", nullptr, S::eAnyDocument, nullptr, nullptr, &KZel6SceneGraph::MakeNodeAttribute, nullptr,
     R::eRegisterAndConnect, false},
    {"Geometry", "Mesh", S::eAnyDocument, &KZelMesh::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "Subdiv", S::eAnyDocument, &KZelSubdiv::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "Nurb", S::eAnyDocument, &KZelNurb::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "NurbsSurface", S::eAnyDocument, &KZelNurbsSurface::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "Patch", S::eAnyDocument, &KZelPatch::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "NurbsCurve", S::eAnyDocument, &KZelNurbsCurve::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "TrimNurbsSurface", S::eAnyDocument, &KZelTrimNurbsSurface::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", "Boundary", S::eAnyDocument, &KZelBoundary::ClassId, nullptr, nullptr, &ReadGeometryRecord,
     R::eRegisterAsGeometry, false},
    {"Geometry", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, nullptr, R::eRegisterAndConnect, false},
    {"Material", nullptr, S::eAnyDocument, nullptr, nullptr, &KZel6Content::MakeMaterial, &NothingMore,
     R::eRegisterAndConnect, false},
    {"Texture", nullptr, S::eAnyDocument, &KZelFileTexture::ClassId, "BRXTTextureDefinition", nullptr,
     &KZel6Content::ReadFileTexture, R::eRegisterAndConnect, false},
    {"Thumbnail", nullptr, S::eAnyDocument, &KZelThumbnail::ClassId, nullptr, nullptr, &KZel6Content::ReadThumbnail,
     R::eRegisterAndConnect, false},
    {"Video", nullptr, S::eAnyDocument, &KZelVideo::ClassId, nullptr, nullptr, &KZel6Content::ReadVideo,
     R::eRegisterAndConnect, false},
    {"Deformer", "Skin", S::eSceneElseSkip, &KZelSkin::ClassId, nullptr, nullptr, &SkinRecordOf,
     R::eRegisterAndConnect, false},
    {"Deformer", "Cluster", S::eSceneElseSkip, &KZelCluster::ClassId, nullptr, nullptr, &ReadClusterRecord,
     R::eRegisterAndConnect, false},
    {"Deformer", "VertexCacheDeformer", S::eSceneElseSkip, &KZelVertexCacheDeformer::ClassId, nullptr, nullptr,
     &ReadPlain, R::eRegisterAndConnect, false},
    {"Deformer", nullptr, S::eSceneElseSkip, nullptr, nullptr, nullptr, nullptr, R::eRegisterAndConnect, false},
    {"Pose", "CharacterPose", S::eSceneElseSkip, nullptr, nullptr, &MakeCharacterPose, nullptr, R::eNone, false},
    {"Pose", "BindPose", S::eSceneElseSkip, nullptr, nullptr, &MakePose, &KZel6SceneGraph::ReadPose, R::eAddPose,
     true},
    {"Pose", "RestPose", S::eSceneElseSkip, nullptr, nullptr, &MakePose, &KZel6SceneGraph::ReadPose, R::eAddPose,
     true},
    {"Pose", nullptr, S::eSceneElseSkip, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"Container", nullptr, S::eSceneElseLater, &KZelContainer::ClassId, nullptr, nullptr, &KZel6Content::ReadContainer,
     R::eRegisterAndConnect, false},
    {"GenericNode", nullptr, S::eSceneElseLater, nullptr, nullptr, &MakeGenericNode, &ReadGenericNode, R::eRegister,
     false},
    {"Constraint", "Character", S::eSceneElseLater, nullptr, nullptr, &MakeCharacter,
     &KZel6SceneGraph::ReadCharacter, R::eRegisterAndConnect, false},
    {"Constraint", nullptr, S::eSceneElseLater, nullptr, nullptr, &MakeConstraint, &ReadConstraintRecord,
     R::eRegisterAndConnect, true},
    {"ControlSetPlug", "ControlSetPlug", S::eSceneElseLater, nullptr, nullptr, &MakeControlSetPlug, &ReadPlain,
     R::eRegister, false},
    {"ControlSetPlug", nullptr, S::eSceneElseLater, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"Cache", nullptr, S::eSceneElseLater, &KZelCache::ClassId, nullptr, nullptr, &KZel6Content::ReadCache,
     R::eRegisterAndConnect, false},
    {"GlobalSettings", nullptr, S::eSceneElseLater, nullptr, nullptr, &MakeGlobalSettings, nullptr, R::eNone, false},
    {"ExposureControl", nullptr, S::eAnyDocument, &KZelExposureControl::ClassId, nullptr, nullptr, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"Implementation", nullptr, S::eAnyDocument, &KZelImplementation::ClassId, nullptr, nullptr, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"BindingTable", nullptr, S::eAnyDocument, &KZelBindingTable::ClassId, nullptr, nullptr,
     &KZel6Content::ReadBindingTable,
     R::eRegisterAndConnect, false},
    {"BindingOperator", nullptr, S::eAnyDocument, &KZelBindingOperator::ClassId, nullptr, nullptr,
     &KZel6Content::ReadBindingOperator,
     R::eRegisterAndConnect, false},
    {"SelectionNode", nullptr, S::eAnyDocument, &KZelSelectionNode::ClassId, nullptr, nullptr,
     &KZel6SceneGraph::ReadSelectionNode, R::eRegisterAndConnect, false},
    {"Collection", "SelectionSet", S::eAnyDocument, &KZelSelectionSet::ClassId, nullptr, nullptr,
     &KZel6SceneGraph::ReadSelectionSet, R::eRegisterAndConnect, false},
    {"Collection", nullptr, S::eAnyDocument, &KZelCollection::ClassId, nullptr, nullptr, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"Document", nullptr, S::eAnyDocument, &KZelDocument::ClassId, nullptr, nullptr, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"LayeredTexture", nullptr, S::eAnyDocument, &KZelLayeredTexture::ClassId, nullptr, nullptr,
     &KZel6Content::ReadLayeredTexture,
     R::eRegisterAndConnect, false},
    {"ObjectMetaData", nullptr, S::eAnyDocument, &KZelObjectMetaData::ClassId, nullptr, nullptr, nullptr,
     R::eRegisterAndConnect, false},
    {"AnimationStack", nullptr, S::eAnyDocument, nullptr, nullptr, &MakeAnimationStack, nullptr, R::eRegister, false},
    {"AnimationLayer", nullptr, S::eAnyDocument, nullptr, nullptr, &MakeAnimationLayer, nullptr, R::eRegister, false},
    // Any other type: a generic object of the class its type and sub-type choose.
    {nullptr, nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, nullptr, R::eRegisterAndConnect, false},
};

} // namespace

// Gives out the creation table; it is static, so the caller must not free it. The order of rows is
// part of the contract: a row with a sub-type has to stand before the row of the same type with a
// null one, as "Deformer" with "Skin" does before plain "Deformer". A new type has to go above the
// last row, which takes everything. The closing true of the two pose rows and the general
// constraint row marks objects to destroy when their reader answers false.
const KZel6ReadFamily* KZel6ReadFamilies::Objects(int& count)
{
    count = static_cast<int>(sizeof(kObjects) / sizeof(kObjects[0]));
    return kObjects;
}

// None of the sections handed out from here on is null, so the main read passes over none of them.
KZel6ReferencesReader KZel6ReadFamilies::References() { return &KZel6SceneGraph::ReadReferences; }
KZel6SceneStep KZel6ReadFamilies::SwitcherBlock() { return &KZel6Content::ReadSwitcherRecord; }

// The steps for settings kept in separate records, in the order they are given: lights, scene
// settings, renderer. Each gets the reader and the scene and answers nothing, so a step cannot
// stop the ones after it through a result.
const KZel6SceneStep* KZel6ReadFamilies::LegacySettings(int& count)
{
    // Static, because the caller gets a pointer into the array and uses it after this call has
    // returned.
    static const KZel6SceneStep kSteps[] = {&KZel6Content::ReadLightSettingsRecords, &KZel6Content::ReadSettingsRecord,
                                            &KZel6Content::ReadRendererSettingRecord};
    count = static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));
    return kSteps;
}

// Connections, takes and media names get the whole document and not a scene, so they have another
// step type than the settings and fix-ups.
KZel6DocumentStep KZel6ReadFamilies::Connections() { return &KZel6SceneGraph::ReadConnections; }
// This step answers false when a take failed, so its result carries a failure that the scene steps
// have no way to report.
KZel6DocumentStep KZel6ReadFamilies::Takes() { return &KZel6Content::ReadTakes; }
KZel6DocumentStep KZel6ReadFamilies::MediaNames() { return &KZel6Content::FixMediaFileNames; }

// The steps that need a scene whose objects are already there. ResolveLegacyLinks shows why: it
// finds nodes by name, so run any earlier it would miss models that had not been read yet. A new
// step belongs here when it has to see more than its own record.
const KZel6SceneStep* KZel6ReadFamilies::FixUps(int& count)
{
    static const KZel6SceneStep kSteps[] = {&KZel6Content::FixCameraSwitcherIndices,
                                            &KZel6Geometry::RebuildTrimSurfaceRegions,
                                            &KZel6Geometry::ConnectSubdivMeshes, &KZel6Geometry::ResolveLegacyLinks,
                                            &KZel6Content::FixBlendShapeChannels};
    // The count comes from the array itself, so a step added to the list needs no second change.
    count = static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));
    return kSteps;
}

// Kept apart from the list above, so the main read can give it a place of its own.
KZel6SceneStep KZel6ReadFamilies::LayeredTextureFixUp() { return &KZel6Content::FixLayeredTextureAlphas; }
// Not the same as the "SceneInfo" row of the table: that one puts the information into the
// record's document, while this reader is given no document and returns the information to its
// caller.
KZel6SceneInfoReader KZel6ReadFamilies::SceneInfo() { return &KZel6Content::ReadSceneInfoRecord; }
// Returns a thumbnail it reads itself, where the table's "Thumbnail" row fills an object the row
// has already made.
KZel6ThumbnailReader KZel6ReadFamilies::TakeThumbnail() { return &KZel6Content::ReadThumbnailRecord; }
// Fills a settings object the caller supplies, so settings can be read without a scene to hold
// them.
KZel6GlobalSettingsReader KZel6ReadFamilies::GlobalSettings() { return &KZel6Content::ReadGlobalSettingsObject; }

// Inside a model record the property block is the node's: the attribute reads its fields only.
KZel6RecordReader KZel6AttributeGeometryReader(const KString&) { return &ReadModelGeometry; }

} // namespace zelsdk_2012_0
