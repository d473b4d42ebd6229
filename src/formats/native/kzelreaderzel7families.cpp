// The dispatch table of the version-7 reader: which record type and sub-type make which
// object, read by which content reader, entered how. The readers of each object family are
// placed here; a null content reader reads the property records alone. The scene steps that
// the families add to the main read (legacy settings, fix-ups) are listed at the end.

#include "animation/kzelanimcurvekfcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "cache/kzelcache.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelcolor.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcachedeffect.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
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
#include "scene/kzellight.h"
#include "scene/kzellodgroup.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelobjectmetadata.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelpose.h"
#include "scene/kzelreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelskeleton.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelimplementation.h"

namespace zelsdk_2012_0 {

// The geometry records' readers (kzelreaderzel7geometry.cpp).
bool KZel7ReadMesh(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// The object readers declared here share one signature because their addresses fill the content
// column of kObjects or the hooks of kNodeAttributes. The object comes in already made, by the
// row's maker or from the row's class.
bool KZel7ReadPatch(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadNurb(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadNurbsSurface(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadTrimNurbsSurface(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadLine(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadNurbsCurve(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadBoundary(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// The deformer, cache and shape readers and the blend-shape completion (kzelreaderzel7deformers.cpp).
bool KZel7ReadDeformerSkin(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadCluster(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Reached through a row that also tests ShapeOption. With that option off, the next row for the
// same sub-type matches and skips the record, so no channel is made.
bool KZel7ReadBlendShapeChannel(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadCache(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Its row is tested by ShapeOption too, but there is no skipping row behind it: with the option
// off, a "Shape" geometry falls to the general "Geometry" row, which names no class and reads the
// property records alone.
bool KZel7ReadShape(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadGeometryWeightedMap(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Takes the scene instead of one object and returns nothing, the form of a KZel7SceneStep. It runs
// from kFixUps, where it stands after the trimmed-surface step, the reverse of the order of these
// two declarations.
void KZel7CompleteBlendShapes(KZelReaderZel7Impl& reader, KZelScene& scene);
void KZel7RebuildTrimmedSurfaceRegions(KZelReaderZel7Impl& reader, KZelScene& scene);
// Models, attributes, poses, characters, constraints, selections (kzelreaderzel7models.cpp).
bool KZel7ReadModel(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadLegacyNull(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Serves four rows of kNodeAttributes: Marker, OpticalMarker, IKEffector and FKEffector. They
// differ in the type that SetMarkerType gives the marker beforehand, so a change here touches all
// four.
bool KZel7ReadLegacyMarker(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadCameraFields(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadStereoCameraFile(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadLegacyLight(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadCameraSwitcher(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Shared by the BindPose and RestPose rows; MakePose has already set the flag that tells them
// apart. Both rows ask for the pose to be destroyed when this returns false.
bool KZel7ReadPose(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadCharacterPose(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadConstraint(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadCharacter(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadSelectionNode(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadSelectionSet(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Handed out alone by SwitcherBlock() and not listed in kFixUps, unlike the index correction
// declared next, which is the first of the fix-ups.
void KZel7ReadSwitcherBlock(KZelReaderZel7Impl& reader, KZelScene& scene);
void KZel7FixCameraSwitcherIndex(KZelReaderZel7Impl& reader, KZelScene& scene);
// Shading records (kzelreaderzel7shading.cpp).
bool KZel7ReadTexture(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadLayeredTexture(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadVideo(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
bool KZel7ReadContainer(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
// Used by both the BindingTable and the BindingOperator rows, so the object passed in may be of
// either class and must not be taken for a table without a check.
bool KZel7ReadBindingTable(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
void KZel7FixLayeredTextureAlphas(KZelReaderZel7Impl& reader, KZelScene& scene);
// The counterpart of KZelConvertOlderMaterial: MakeMaterial calls one or the other for a material,
// never both.
void KZel7DropDerivedMaterialColours(KZelObject& material);
// The "Version5" block (kzelreaderzel7legacy.cpp).
void KZel7ReadAmbientRenderSettings(KZelReaderZel7Impl& reader, KZelScene& scene);
void KZel7ReadFogOptions(KZelReaderZel7Impl& reader, KZelScene& scene);
void KZel7ReadShadowPlanes(KZelReaderZel7Impl& reader, KZelScene& scene);
void KZel7ReadTimeSettings(KZelReaderZel7Impl& reader, KZelScene& scene);
void KZel7ReadRendererSetting(KZelReaderZel7Impl& reader, KZelScene& scene);

namespace {

typedef KZelReaderZel7Impl Reader;
typedef KZel7Scope S;
typedef KZel7Registration R;

// ---------------------------------------------------------------------------------------
// Makers

KZelObject* Skip(Reader&, const KZel7Record&) { return nullptr; }

// Makes the node and files it under its name. KZel7ReadModel fills it afterwards, as the content
// reader of the same row.
KZelObject* MakeModel(Reader& reader, const KZel7Record& record)
{
    // The checked cast gives null for a result that is not a node, and null is then returned
    // without an entry in mNodeNames, so the code that looks names up there finds no null from
    // here.
    KZelNode* node = KZelCheckedCast<KZelNode>(reader.CreateOrClone(KZelNode::ClassId, nullptr, record));
    if (node)
        reader.mNodeNames.emplace(record.mName.Buffer(), node);
    return node;
}

// The attribute comes back already read, which is why its row has NothingMore as content reader. A
// null there would not mean "nothing": it would read the property records once more.
KZelObject* MakeNodeAttribute(Reader& reader, const KZel7Record& record) { return reader.ReadNodeAttribute(record); }

// Makes nothing new: it returns the settings object that the scene already holds, so the records
// are read straight into it. Its row therefore enters it with eNone and does not ask for its
// destruction on failure.
KZelObject* MakeGlobalSettings(Reader&, const KZel7Record& record)
{
    // A container that is not a scene has no settings to fill. The cast then gives null and the
    // maker returns null instead of an object.
    KZelScene* scene = KZelCheckedCast<KZelScene>(record.mContainer);
    return scene ? &scene->GetGlobalSettings() : nullptr;
}

// Reached for the sub-types BindPose and RestPose. A rest pose gets false from the comparison
// below, and other pose sub-types except CharacterPose are caught by the skipping "Pose" row.
KZelObject* MakePose(Reader& reader, const KZel7Record& record)
{
    KZelPose* pose = KZelPose::Create(&reader.mManager, record.mName.Buffer());
    if (pose)
        pose->SetIsBindPose(record.mSubType == "BindPose");
    return pose;
}

// Created in the record's container, not in the manager, and its row enters it with eRegister
// without the connecting step. The character and the control-set plug are made and entered the
// same way; keep the parent and the entry in step when changing one of them.
KZelObject* MakeCharacterPose(Reader&, const KZel7Record& record)
{
    return KZelCharacterPose::Create(record.mContainer, record.mName.Buffer());
}

KZelObject* MakeCharacter(Reader&, const KZel7Record& record)
{
    return KZelCharacter::Create(record.mContainer, record.mName.Buffer());
}

// Created in the manager, so its row uses eRegisterAndConnect, unlike the makers that create in
// the record's container.
KZelObject* MakeGenericNode(Reader& reader, const KZel7Record& record)
{
    return KZelGenericNode::Create(&reader.mManager, record.mName.Buffer());
}

KZelObject* MakeControlSetPlug(Reader&, const KZel7Record& record)
{
    return KZelControlSetPlug::Create(record.mContainer, record.mName.Buffer());
}

/// The class a file names for a constraint, when it is one.
kZelClassId ConstraintClass(Reader& reader, const KZel7Record& record)
{
    // The lookup uses the fixed type "Constraint" and takes the sub-type from the record, so the
    // sub-type alone decides the class.
    const kZelClassId classId = reader.mManager.FindZelFileClass("Constraint", record.mSubType.Buffer());
    // An unknown sub-type and a class that is not derived from KZelConstraint both give the same
    // invalid id, so callers need only IsValid().
    return classId.IsValid() && classId.Is(KZelConstraint::ClassId) ? classId : kZelClassId();
}

// The test of the general "Constraint" row. When it fails the row does not match, and the record
// goes on to the last row of the table, which makes a generic object. The "Character" row stands
// earlier and does not use this test.
bool IsConstraintClass(Reader& reader, const KZel7Record& record) { return ConstraintClass(reader, record).IsValid(); }

// Looks the class up again, since a row's test can pass no result on to its maker. The id is valid
// here because IsConstraintClass has accepted the same record.
KZelObject* MakeConstraint(Reader& reader, const KZel7Record& record)
{
    KZelObject* made = reader.mManager.CreateNewObjectFromClassId(ConstraintClass(reader, record), record.mName.Buffer());
    // The id was checked, but what is made from it is checked too: an object of another kind is
    // destroyed at once so that it does not stay behind in the manager.
    if (made && !made->Is(KZelConstraint::ClassId)) {
        made->Destroy();
        made = nullptr;
    }
    // If creation gave nothing usable, the record still becomes a generic object instead of being
    // lost. KZel7ReadConstraint may therefore be handed an object that is not a constraint.
    return made ? made : reader.MakeGeneric(record, KZel7ClassFamily::eObject);
}

// The test of the rows for shapes, blend shapes and blend-shape channels. It looks at the option
// alone and not at the record, so these three are read or left out together.
bool ShapeOption(Reader& reader, const KZel7Record&) { return reader.BoolOption("Shape", true); }

// ---------------------------------------------------------------------------------------
// Content readers

/// "Version", then the property records: collections, documents, implementations, exposure
/// controls, generic nodes, control-set plugs and the global-settings object.
bool ReadPlain(Reader& reader, KZelObject& object, const KZel7Record&)
{
    // The number is read and dropped: nothing in this reader depends on it. Success or failure is
    // that of the property records.
    reader.mZel->FieldReadI("Version", 100);
    return reader.ReadObjectProperties(&object);
}

// Differs from ReadPlain in the fallback version, 1000 instead of 100. As the number is dropped,
// both end in the same property read.
bool ReadGlobalSettings(Reader& reader, KZelObject& object, const KZel7Record&)
{
    reader.mZel->FieldReadI("Version", 1000);
    return reader.ReadObjectProperties(&object);
}

bool ReadThumbnail(Reader& reader, KZelObject& object, const KZel7Record&)
{
    KZelThumbnail* thumbnail = KZelCheckedCast<KZelThumbnail>(&object);
    // An object that is not a thumbnail still gets its property records, so the read does not fail
    // merely because of its class.
    return thumbnail ? reader.ReadThumbnailObject(*thumbnail) : reader.ReadObjectProperties(&object);
}

// Returns true whatever the curve reader met, so a curve is not reported as failed from here.
bool ReadCurve(Reader& reader, KZelObject& object, const KZel7Record&)
{
    reader.ReadAnimationCurve(&object);
    return true;
}

// The row for references has the entry eNone, so the AddReference call below is where the object
// becomes known to the manager as a reference.
bool ReadSceneReference(Reader& reader, KZelObject& object, const KZel7Record&)
{
    // The result is kept until the end because the reference is added even when its properties
    // could not be read; the caller still learns of the failure from the returned value.
    const bool read = reader.ReadObjectProperties(&object);
    if (KZelReference* reference = KZelCheckedCast<KZelReference>(&object))
        reader.mManager.AddReference(reference);
    return read;
}

/// The attribute reader did it all.
bool NothingMore(Reader&, KZelObject&, const KZel7Record&) { return true; }

// Materials: the reader makes the material itself, from the shading model of its header.

KZelObject* MakeMaterial(Reader& reader, const KZel7Record& record)
{
    // A material read once keeps its id: a second record of it makes nothing.
    if (reader.mObjectIds.count(record.mId))
        return nullptr;
    KZel& zel = *reader.mZel;
    KZelSdkManager& manager = reader.mManager;
    // Read before the material exists because it decides the last step below. A record without the
    // field counts as 100, hence as older than 102.
    const int version = zel.FieldReadI("Version", 100);
    // The sub-type in the header wins. The "ShadingModel" field is asked when the sub-type is
    // empty, and "Phong" stands in when that field is missing too.
    const KString model = record.mSubType.IsEmpty() ? KString(zel.FieldReadS("ShadingModel", "Phong")) : record.mSubType;
    KZelObject* material = nullptr;
    // A material that refers to another is cloned from it and keeps that material's class. The
    // model found above is then not used: neither the class nor the shading-model property is set
    // from it.
    if (record.mReferenced && record.mReferenced->Is(KZelSurfaceMaterial::ClassId)) {
        material = record.mReferenced->Clone(KZelObject::eZelCloneReference, nullptr);
        // A clone of the wrong class is destroyed and not replaced, so the record then makes
        // nothing.
        if (material && !material->Is(KZelSurfaceMaterial::ClassId)) {
            material->Destroy();
            material = nullptr;
        }
        if (material) {
            // The clone starts from the referenced material, so both its initial and its current
            // name are set to the record's own.
            material->SetInitialName(record.mName.Buffer());
            material->SetName(record.mName.Buffer());
        }
    } else {
        // A class registered under this name takes precedence over the built-in ones, whatever the
        // model says. Without it, Phong and Blinn give a Phong surface, Lambert gives a Lambert
        // surface, and any other model gives the base material class.
        const kZelClassId defined = manager.FindClass("BRXTSurfaceMaterialDefinition");
        kZelClassId classId = KZelSurfaceMaterial::ClassId;
        if (defined.IsValid())
            classId = defined;
        else if (model.CompareNoCase("Phong") == 0 || model.CompareNoCase("Blinn") == 0)
            classId = KZelSurfacePhong::ClassId;
        else if (model.CompareNoCase("Lambert") == 0)
            classId = KZelSurfaceLambert::ClassId;
        // The class id may come from the registered definition, so what is made is checked below
        // to be a surface material before it is used as one.
        material = manager.CreateNewObjectFromClassId(classId, record.mName.Buffer());
        if (material && !material->Is(KZelSurfaceMaterial::ClassId)) {
            material->Destroy();
            material = nullptr;
        }
        // The writer lowers the case: a class's own model keeps its spelling.
        KString kept = model;
        // For example "phong" makes a Phong surface and is stored as "Phong", and "lambert" is
        // stored as "Lambert". "blinn" also makes a Phong surface but stays "blinn", because the
        // class's own model is a different one. An unknown model is stored as it was read.
        if (classId == KZelSurfacePhong::ClassId && model.CompareNoCase("Phong") == 0)
            kept = "Phong";
        else if (classId == KZelSurfaceLambert::ClassId && model.CompareNoCase("Lambert") == 0)
            kept = "Lambert";
        // Set before the property records are read, so a shading model among those records has the
        // last word.
        if (material)
            KZelTypedProperty<KString>(material->FindProperty(KZelSurfaceMaterial::sShadingModel)).Set(kept);
    }
    if (!material)
        return nullptr;
    // The property is written for a non-zero field only. With 0 or no field, the material keeps
    // the value it was made or cloned with.
    if (zel.FieldReadI("MultiLayer", 0) != 0)
        KZelTypedProperty<bool>(material->FindProperty(KZelSurfaceMaterial::sMultiLayer)).Set(true);
    // The result is not looked at, so a material whose properties fail is still returned. Since
    // everything is read by the end of this maker, the row's content reader is NothingMore.
    reader.ReadObjectProperties(material);
    // Must follow the property read, because the conversion starts from the older properties that
    // those records bring in. A Lambert of version 101 is converted; one of version 102 is not,
    // nor is a material of the base class at any version, and these take the other branch.
    if (version < 102 && material->Is(KZelSurfaceLambert::ClassId))
        KZelConvertOlderMaterial(*material);
    else
        KZel7DropDerivedMaterialColours(*material);
    return material;
}

// Skeletons: the legacy records before the property records.

void LegacySize(Reader& reader, KZelObject& attribute, bool withColour)
{
    // Reads the old "Properties" block shared by roots, limbs and limb nodes. Each begin that
    // succeeds has its matching end below, so the reader is back where it was when this returns.
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("Properties"))
        return;
    if (zel.FieldReadBlockBegin()) {
        // Counted first so that a missing size leaves the property as it is; reading it outright
        // would store the fallback 0.0.
        if (zel.FieldGetInstanceCount("Size") > 0) {
            const double size = zel.FieldReadD("Size", 0.0);
            attribute.FindProperty(KZelSkeleton::sSize).Set(&size, eZelTypeDouble, true);
        }
        KZelSkeleton* skeleton = KZelCheckedCast<KZelSkeleton>(&attribute);
        // The order of these tests matters: FieldReadBegin comes last, so the field is opened only
        // when the body that closes it will run. Placed earlier, it could leave "Color" open when
        // the attribute is not a skeleton.
        if (withColour && skeleton && zel.FieldReadBegin("Color")) {
            double rgb[3] = {};
            zel.FieldRead3D(rgb);
            zel.FieldReadEnd();
            skeleton->SetLimbNodeColor(KZelColor(rgb[0], rgb[1], rgb[2]));
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// A root takes its size from the block but no colour, even when the block has one. This runs
// before the property records, so a size among those records replaces the one set here.
bool ReadRoot(Reader& reader, KZelObject& attribute, const KZel7Record&)
{
    LegacySize(reader, attribute, false);
    return true;
}

bool ReadLimb(Reader& reader, KZelObject& attribute, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    // The length stands beside the "Properties" block and not inside it, so it is read before
    // LegacySize opens that block. A missing length leaves the property alone.
    if (zel.FieldGetInstanceCount("LimbLength") > 0) {
        const double length = zel.FieldReadD("LimbLength", 0.0);
        attribute.FindProperty(KZelSkeleton::sLimbLength).Set(&length, eZelTypeDouble, true);
    }
    LegacySize(reader, attribute, true);
    return true;
}

// Chooses between two older layouts: a "Properties" block, whose size is taken as it stands, or a
// bare "Size" field, which is scaled. The block wins when both are present, and with neither the
// attribute is left as made.
bool ReadLimbNode(Reader& reader, KZelObject& attribute, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    if (zel.FieldGetInstanceCount("Properties") > 0) {
        LegacySize(reader, attribute, true);
    } else if (zel.FieldGetInstanceCount("Size") > 0) {
        // Older limb nodes keep their size in hundredths.
        const double size = zel.FieldReadD("Size", 0.0) * 100.0;
        // A bare size of 0.33 is stored as 33. The sizes that LegacySize reads are not scaled, so
        // the factor must not be moved there.
        attribute.FindProperty(KZelSkeleton::sSize).Set(&size, eZelTypeDouble, true);
    }
    return true;
}

// Runs before the stereo camera's property records. The version is read and dropped, and the
// attribute is not touched.
bool ReadStereoVersion(Reader& reader, KZelObject&, const KZel7Record&)
{
    reader.mZel->FieldReadI("Version", 0);
    return true;
}

// The type is a template argument because the set-up hook receives the attribute alone; each value
// gives the table a function of its own. The numbers are cast to the enumeration unchecked and do
// not follow the row order: IKEffector uses 3 and FKEffector 2. Renumbering KZelMarker::EType
// would change the markers read without a compile error.
template <int Type>
void SetMarkerType(KZelObject& attribute)
{
    if (KZelMarker* marker = KZelCheckedCast<KZelMarker>(&attribute))
        marker->SetType(static_cast<KZelMarker::EType>(Type));
}

// Works as SetMarkerType does and has the same tie to the enumeration's numbers: Root uses 0, Limb
// 1, LimbNode 2 and Effector 3. As a set-up hook it gives the type before the legacy size and
// length are read.
template <int Type>
void SetSkeletonType(KZelObject& attribute)
{
    if (KZelSkeleton* skeleton = KZelCheckedCast<KZelSkeleton>(&attribute))
        skeleton->SetSkeletonType(static_cast<KZelSkeleton::ESkeletonType>(Type));
}

// ---------------------------------------------------------------------------------------
// The table. The first row whose type, sub-type (null: any), scope and test match reads the
// record. A null content reader reads the property records alone.

const KZel7ReadFamily kObjects[] = {
    // type, sub-type, scope, test, class, class-name hint, maker, content, entry, destroy on failure
    {"SceneInfo", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"Model", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, &MakeModel, &KZel7ReadModel, R::eRegisterAndConnect,
     false},
    {"NodeAttribute", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, &MakeNodeAttribute, &NothingMore,
     R::eRegisterAndConnect, false},
    {"Geometry", "Mesh", S::eAnyDocument, nullptr, &KZelMesh::ClassId, nullptr, nullptr, &KZel7ReadMesh,
     R::eRegisterAndConnect, false},
    {"Geometry", "Nurb", S::eAnyDocument, nullptr, &KZelNurb::ClassId, nullptr, nullptr, &KZel7ReadNurb,
     R::eRegisterAndConnect, false},
    {"Geometry", "NurbsSurface", S::eAnyDocument, nullptr, &KZelNurbsSurface::ClassId, nullptr, nullptr,
     &KZel7ReadNurbsSurface,
     R::eRegisterAndConnect, false},
    {"Geometry", "Patch", S::eAnyDocument, nullptr, &KZelPatch::ClassId, nullptr, nullptr, &KZel7ReadPatch,
     R::eRegisterAndConnect, false},
    {"Geometry", "NurbsCurve", S::eAnyDocument, nullptr, &KZelNurbsCurve::ClassId, nullptr, nullptr,
     &KZel7ReadNurbsCurve, R::eRegisterAndConnect, false},
    {"Geometry", "TrimNurbsSurface", S::eAnyDocument, nullptr, &KZelTrimNurbsSurface::ClassId, nullptr, nullptr,
     &KZel7ReadTrimNurbsSurface, R::eRegisterAndConnect, false},
    {"Geometry", "Boundary", S::eAnyDocument, nullptr, &KZelBoundary::ClassId, nullptr, nullptr, &KZel7ReadBoundary,
     R::eRegisterAndConnect, false},
    {"Geometry", "Line", S::eAnyDocument, nullptr, &KZelLine::ClassId, nullptr, nullptr, &KZel7ReadLine,
     R::eRegisterAndConnect, false},
    {"Geometry", "Shape", S::eAnyDocument, &ShapeOption, &KZelShape::ClassId, nullptr, nullptr, &KZel7ReadShape,
     R::eRegisterAndConnect, false},
    {"Geometry", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, nullptr, nullptr, R::eRegisterAndConnect, false},
    {"Material", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, &MakeMaterial, &NothingMore,
     R::eRegisterAndConnect, false},
    {"Texture", nullptr, S::eAnyDocument, nullptr, &KZelFileTexture::ClassId, "BRXTTextureDefinition", nullptr,
     &KZel7ReadTexture, R::eRegisterAndConnect, false},
    {"Thumbnail", nullptr, S::eAnyDocument, nullptr, &KZelThumbnail::ClassId, nullptr, nullptr, &ReadThumbnail,
     R::eRegisterAndConnect, false},
    {"Video", nullptr, S::eAnyDocument, nullptr, &KZelVideo::ClassId, nullptr, nullptr, &KZel7ReadVideo,
     R::eRegisterAndConnect, false},
    {"Container", nullptr, S::eSceneElseGeneric, nullptr, &KZelContainer::ClassId, nullptr, nullptr,
     &KZel7ReadContainer, R::eRegisterAndConnect, false},
    {"Deformer", "Skin", S::eSceneElseSkip, nullptr, &KZelSkin::ClassId, nullptr, nullptr, &KZel7ReadDeformerSkin,
     R::eRegisterAndConnect, false},
    {"Deformer", "Cluster", S::eSceneElseSkip, nullptr, &KZelCluster::ClassId, nullptr, nullptr, &KZel7ReadCluster,
     R::eRegisterAndConnect, false},
    {"Deformer", "VertexCacheDeformer", S::eSceneElseSkip, nullptr, &KZelVertexCacheDeformer::ClassId, nullptr,
     nullptr, &ReadPlain, R::eRegisterAndConnect, false},
    {"Deformer", "BlendShape", S::eSceneElseSkip, &ShapeOption, &KZelBlendShape::ClassId, nullptr, nullptr,
     &ReadPlain, R::eRegisterAndConnect, false},
    {"Deformer", "BlendShape", S::eAnyDocument, nullptr, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"Deformer", "BlendShapeChannel", S::eSceneElseSkip, &ShapeOption, &KZelBlendShapeChannel::ClassId, nullptr,
     nullptr, &KZel7ReadBlendShapeChannel, R::eRegisterAndConnect, false},
    {"Deformer", "BlendShapeChannel", S::eAnyDocument, nullptr, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"Deformer", nullptr, S::eSceneElseSkip, nullptr, nullptr, nullptr, nullptr, nullptr, R::eRegisterAndConnect,
     false},
    {"Pose", "CharacterPose", S::eSceneElseSkip, nullptr, nullptr, nullptr, &MakeCharacterPose,
     &KZel7ReadCharacterPose, R::eRegister, true},
    {"Pose", "BindPose", S::eSceneElseSkip, nullptr, nullptr, nullptr, &MakePose, &KZel7ReadPose,
     R::eRegisterAndConnect, true},
    {"Pose", "RestPose", S::eSceneElseSkip, nullptr, nullptr, nullptr, &MakePose, &KZel7ReadPose,
     R::eRegisterAndConnect, true},
    {"Pose", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"GenericNode", nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, &MakeGenericNode, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"Constraint", "Character", S::eAnyDocument, nullptr, nullptr, nullptr, &MakeCharacter, &KZel7ReadCharacter,
     R::eRegister, false},
    {"Constraint", nullptr, S::eAnyDocument, &IsConstraintClass, nullptr, nullptr, &MakeConstraint,
     &KZel7ReadConstraint, R::eRegisterAndConnect, true},
    {"ControlSetPlug", "ControlSetPlug", S::eSceneElseGeneric, nullptr, nullptr, nullptr, &MakeControlSetPlug,
     &ReadPlain, R::eRegister, false},
    {"ControlSetPlug", nullptr, S::eSceneElseSkip, nullptr, nullptr, nullptr, &Skip, nullptr, R::eNone, false},
    {"Cache", nullptr, S::eSceneElseGeneric, nullptr, &KZelCache::ClassId, nullptr, nullptr, &KZel7ReadCache,
     R::eRegisterAndConnect, false},
    {"GeometryWeightedMap", nullptr, S::eAnyDocument, nullptr, &KZelGeometryWeightedMap::ClassId, nullptr, nullptr,
     &KZel7ReadGeometryWeightedMap, R::eRegisterAndConnect, false},
    {"GlobalSettings", nullptr, S::eSceneElseGeneric, nullptr, nullptr, nullptr, &MakeGlobalSettings,
     &ReadGlobalSettings, R::eNone, false},
    {"ExposureControl", nullptr, S::eAnyDocument, nullptr, &KZelExposureControl::ClassId, nullptr, nullptr,
     &ReadPlain, R::eRegisterAndConnect, false},
    {"Implementation", nullptr, S::eAnyDocument, nullptr, &KZelImplementation::ClassId, nullptr, nullptr,
     &ReadPlain, R::eRegisterAndConnect, false},
    {"BindingTable", nullptr, S::eAnyDocument, nullptr, &KZelBindingTable::ClassId, nullptr, nullptr,
     &KZel7ReadBindingTable, R::eRegisterAndConnect, false},
    {"BindingOperator", nullptr, S::eAnyDocument, nullptr, &KZelBindingOperator::ClassId, nullptr, nullptr,
     &KZel7ReadBindingTable, R::eRegisterAndConnect, false},
    {"SelectionNode", nullptr, S::eAnyDocument, nullptr, &KZelSelectionNode::ClassId, nullptr, nullptr,
     &KZel7ReadSelectionNode, R::eRegisterAndConnect, false},
    {"Collection", "SelectionSet", S::eAnyDocument, nullptr, &KZelSelectionSet::ClassId, nullptr, nullptr,
     &KZel7ReadSelectionSet, R::eRegisterAndConnect, false},
    {"Collection", nullptr, S::eAnyDocument, nullptr, &KZelCollection::ClassId, nullptr, nullptr, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"Document", nullptr, S::eAnyDocument, nullptr, &KZelDocument::ClassId, nullptr, nullptr, &ReadPlain,
     R::eRegisterAndConnect, false},
    {"LayeredTexture", nullptr, S::eAnyDocument, nullptr, &KZelLayeredTexture::ClassId, nullptr, nullptr,
     &KZel7ReadLayeredTexture, R::eRegisterAndConnect, false},
    {"ProceduralTexture", nullptr, S::eAnyDocument, nullptr, &KZelProceduralTexture::ClassId, nullptr, nullptr,
     nullptr, R::eRegisterAndConnect, false},
    {"ObjectMetaData", nullptr, S::eAnyDocument, nullptr, &KZelObjectMetaData::ClassId, nullptr, nullptr, nullptr,
     R::eRegisterAndConnect, false},
    {"AnimationStack", nullptr, S::eAnyDocument, nullptr, &KZelAnimStack::ClassId, nullptr, nullptr, nullptr,
     R::eRegisterAndConnect, false},
    {"AnimationLayer", nullptr, S::eAnyDocument, nullptr, &KZelAnimLayer::ClassId, nullptr, nullptr, nullptr,
     R::eRegisterAndConnect, false},
    {"AnimationCurveNode", nullptr, S::eAnyDocument, nullptr, &KZelAnimCurveNode::ClassId, nullptr, nullptr, nullptr,
     R::eRegisterAndConnect, false},
    {"AnimationCurve", nullptr, S::eAnyDocument, nullptr, &KZelAnimCurveKFCurve::ClassId, nullptr, nullptr,
     &ReadCurve, R::eRegisterAndConnect, false},
    {"SceneReference", nullptr, S::eAnyDocument, nullptr, &KZelReference::ClassId, nullptr, nullptr,
     &ReadSceneReference, R::eNone, false},
    // Any other record: a generic object of the class its type and sub-type find.
    {nullptr, nullptr, S::eAnyDocument, nullptr, nullptr, nullptr, nullptr, nullptr, R::eRegisterAndConnect, false},
};

// Node attributes by sub-type; the legacy content of nulls, lights, cameras, markers and
// camera switchers and the completion of stereo cameras come with the node-attribute family.
const KZel7AttributeReadFamily kNodeAttributes[] = {
    // sub-type, class, class-name hint, set-up, before the properties, after them
    {"CachedEffect", &KZelCachedEffect::ClassId, nullptr, nullptr, nullptr, nullptr},
    {"LodGroup", &KZelLodGroup::ClassId, nullptr, nullptr, nullptr, nullptr},
    {"Null", &KZelNull::ClassId, nullptr, nullptr, nullptr, &KZel7ReadLegacyNull},
    {"Light", &KZelLight::ClassId, "BRXTLightDefinition", nullptr, nullptr, &KZel7ReadLegacyLight},
    {"Camera", &KZelCamera::ClassId, nullptr, nullptr, nullptr, &KZel7ReadCameraFields},
    {"CameraStereo", &KZelCameraStereo::ClassId, nullptr, nullptr, &ReadStereoVersion, &KZel7ReadStereoCameraFile},
    {"CameraSwitcher", &KZelCameraSwitcher::ClassId, nullptr, nullptr, nullptr, &KZel7ReadCameraSwitcher},
    {"Optical", &KZelOpticalReference::ClassId, nullptr, nullptr, nullptr, nullptr},
    {"Marker", &KZelMarker::ClassId, nullptr, &SetMarkerType<0>, nullptr, &KZel7ReadLegacyMarker},
    {"OpticalMarker", &KZelMarker::ClassId, nullptr, &SetMarkerType<1>, nullptr, &KZel7ReadLegacyMarker},
    {"IKEffector", &KZelMarker::ClassId, nullptr, &SetMarkerType<3>, nullptr, &KZel7ReadLegacyMarker},
    {"FKEffector", &KZelMarker::ClassId, nullptr, &SetMarkerType<2>, nullptr, &KZel7ReadLegacyMarker},
    {"Root", &KZelSkeleton::ClassId, nullptr, &SetSkeletonType<0>, &ReadRoot, nullptr},
    {"Effector", &KZelSkeleton::ClassId, nullptr, &SetSkeletonType<3>, nullptr, nullptr},
    {"Limb", &KZelSkeleton::ClassId, nullptr, &SetSkeletonType<1>, &ReadLimb, nullptr},
    {"LimbNode", &KZelSkeleton::ClassId, nullptr, &SetSkeletonType<2>, &ReadLimbNode, nullptr},
    // Any other: a generic attribute of the class ("NodeAttribute", sub-type) finds.
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The legacy settings of the "Version5" block, in their order: ambient, fog, shadow planes,
// time settings, renderer settings.
const KZel7SceneStep kLegacySettings[] = {&KZel7ReadAmbientRenderSettings, &KZel7ReadFogOptions, &KZel7ReadShadowPlanes,
                                          &KZel7ReadTimeSettings, &KZel7ReadRendererSetting};

// The fix-ups after the embedded media that the families add, in their order: the
// camera-switcher correction, the trimmed-surface regions, the blend-shape completion (with
// the shape option), the layered-texture alphas of older files.
const KZel7SceneStep kFixUps[] = {&KZel7FixCameraSwitcherIndex, &KZel7RebuildTrimmedSurfaceRegions,
                                   &KZel7CompleteBlendShapes, &KZel7FixLayeredTextureAlphas};

} // namespace

// Hands out the table with its row count, taken from the array, so a new row needs no other
// change. Its place does matter, because the first match wins: a row with a sub-type must stand
// before the general row of its type, a row with a test before its fallback, and the row without a
// type last.
const KZel7ReadFamily* KZel7ReadFamilies::Objects(int& count)
{
    count = static_cast<int>(sizeof kObjects / sizeof kObjects[0]);
    return kObjects;
}

// The last row, made of nulls, is included in the count: it is the entry for sub-types that no
// other row names, not an end mark, so a search must not stop short of it.
const KZel7AttributeReadFamily* KZel7ReadFamilies::NodeAttributes(int& count)
{
    count = static_cast<int>(sizeof kNodeAttributes / sizeof kNodeAttributes[0]);
    return kNodeAttributes;
}

// Returns the step without running it. The caller decides when the block is read, apart from the
// two lists below.
KZel7SceneStep KZel7ReadFamilies::SwitcherBlock() { return &KZel7ReadSwitcherBlock; }

// The order of the array is the order intended for the steps, and the count follows the array, so
// a step is added or moved in kLegacySettings alone.
const KZel7SceneStep* KZel7ReadFamilies::LegacySettings(int& count)
{
    count = static_cast<int>(sizeof kLegacySettings / sizeof kLegacySettings[0]);
    return kLegacySettings;
}

// These steps work on the whole scene, so they belong after the objects have been read. The
// blend-shape step is in the list whatever the options are; the list itself tests none.
const KZel7SceneStep* KZel7ReadFamilies::FixUps(int& count)
{
    count = static_cast<int>(sizeof kFixUps / sizeof kFixUps[0]);
    return kFixUps;
}

// Takes a snapshot of the objects the manager holds now, for quick lookup by address. The value is
// true for every entry, so being in the map is what counts. Later creations and deletions do not
// show in it: an address found here may belong to an object destroyed since, so look it up but do
// not follow it without another check.
KPointerMap<KZelObject, bool> KZelNativeLiveObjects(const KZelSdkManager& manager)
{
    KPointerMap<KZelObject, bool> live;
    // Room for the full count is set aside first, so the map need not grow during the loop. It may
    // end with fewer entries, since empty slots are passed over.
    live.Reserve(static_cast<size_t>(manager.GetObjectCount()));
    for (int i = 0; i < manager.GetObjectCount(); ++i) {
        if (const KZelObject* object = manager.GetObject(i))
            live.Emplace(object, true);
    }
    return live;
}

// Carries the older one-value properties over to the pairs of colour and factor and to the newer
// scalars. The older properties are read and not removed. MakeMaterial calls it for Lambert
// materials, and those that are Phong as well go on to the second half.
void KZelConvertOlderMaterial(KZelObject& material)
{
    // Copies one colour and sets its factor to 1. A "Diffuse" of (0.8, 0.2, 0.1) gives
    // "DiffuseColor" (0.8, 0.2, 0.1) and "DiffuseFactor" 1.
    const auto colour = [&](const char* older, const char* colourName, const char* factorName) {
        const KZelProperty from = material.FindProperty(older);
        // Without the older property neither target is touched, so newer values already read from
        // the file survive.
        if (!from.IsValid())
            return;
        double values[3] = {};
        from.Get(values, eZelTypeDouble3);
        material.FindProperty(colourName).Set(values, eZelTypeDouble3, true);
        const double one = 1.0;
        // The older colour has no separate factor, so the newer one is set outright; otherwise a
        // factor from the class's defaults or from the records would stay and alter the copied
        // colour.
        material.FindProperty(factorName).Set(&one, eZelTypeDouble, true);
    };
    // Copies one number, or its distance from 1 when complement is true. As with the colours, a
    // missing older property leaves the target as it was.
    const auto scalar = [&](const char* older, const char* name, bool complement) {
        const KZelProperty from = material.FindProperty(older);
        if (!from.IsValid())
            return;
        double value = 0.0;
        from.Get(&value, eZelTypeDouble);
        if (complement)
            value = 1.0 - value;
        material.FindProperty(name).Set(&value, eZelTypeDouble, true);
    };
    colour("Emissive", "EmissiveColor", "EmissiveFactor");
    colour("Ambient", "AmbientColor", "AmbientFactor");
    colour("Diffuse", "DiffuseColor", "DiffuseFactor");
    // Opacity and transparency run in opposite directions, hence the complement: an opacity of
    // 0.75 becomes a transparency factor of 0.25, and a fully opaque 1 becomes 0.
    scalar("Opacity", "TransparencyFactor", true);
    // The remaining properties belong to the Phong model, so a plain Lambert is finished here.
    if (!material.Is(KZelSurfacePhong::ClassId))
        return;
    colour("Specular", "SpecularColor", "SpecularFactor");
    // The two scalars below change their names but not their values: a shininess of 20 becomes an
    // exponent of 20.
    scalar("Shininess", "ShininessExponent", false);
    scalar("Reflectivity", "ReflectionFactor", false);
}

} // namespace zelsdk_2012_0
