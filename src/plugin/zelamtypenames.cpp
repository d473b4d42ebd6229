// The host's storable names of SDK objects, by which a merge matches existing host objects.

#include "plugin/zelamtypenames.h"

#include "cache/kzelcache.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelclassid.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kstring.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

namespace sdk = zelsdk_2012_0;

namespace {

// The model sub-type of a node by its attribute; null when the host has none for it.
const char* NodeSubType(const sdk::KZelNode& node)
{
    // A node without an attribute goes through the switch as attribute type 0. A null result makes
    // NamesOfKind answer false, so the names then come from the node's run-time class.
    const sdk::KZelNodeAttribute* attribute = node.GetNodeAttribute();
    switch (attribute ? attribute->GetAttributeType() : 0) {
    case sdk::KZelNodeAttribute::eAttributeNull:
        return "Null";
    case sdk::KZelNodeAttribute::eAttributeMarker: {
        // The table is indexed by the marker's own type, so its order must follow those type
        // values: 2 gives "FKEffector", while -1 or 4 gives null.
        static const char* const kMarkers[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
        const int type = static_cast<const sdk::KZelMarker*>(attribute)->GetType();
        return type >= 0 && type <= 3 ? kMarkers[type] : nullptr;
    }
    case sdk::KZelNodeAttribute::eAttributeSkeleton: {
        // Same scheme for skeleton types 0 to 2: type 1 gives "Limb" and 3 gives null. A new entry
        // needs the upper bound below raised with it.
        static const char* const kSkeletons[] = {"Root", "Limb", "LimbNode"};
        const int type = static_cast<const sdk::KZelSkeleton*>(attribute)->GetSkeletonType();
        return type >= 0 && type <= 2 ? kSkeletons[type] : nullptr;
    }
    case sdk::KZelNodeAttribute::eAttributeMesh:
        return "Mesh";
    case sdk::KZelNodeAttribute::eAttributeNurb:
        return "Nurb";
    case sdk::KZelNodeAttribute::eAttributePatch:
        return "Patch";
    case sdk::KZelNodeAttribute::eAttributeCamera:
        return "Camera";
    case sdk::KZelNodeAttribute::eAttributeCameraSwitcher:
        return "CameraSwitcher";
    case sdk::KZelNodeAttribute::eAttributeLight:
        return "Light";
    case sdk::KZelNodeAttribute::eAttributeOpticalReference:
        return "Optical";
    case 12:
        return "OpticalMarker";
    default:
        return nullptr;
    }
}

// Constraint types count from 1 and the table from 0, hence the shift by one: type 4 reads entry
// 3, "Parent-Child", while 0 and 8 give null.
const char* ConstraintSubType(int type)
{
    static const char* const kConstraints[] = {"Position From Positions", "Rotation From Rotations",
                                               "Scale From Scales",       "Parent-Child",
                                               "Single Chain IK",         "Aim",
                                               "Character"};
    return type >= 1 && type <= 7 ? kConstraints[type - 1] : nullptr;
}

// Steps one and two: false when the object's kind has no names of its own.
bool NamesOfKind(const sdk::KZelObject& object, KString& type, KString& subType)
{
    // Fills both names and answers true, so a return can chain it after a condition; when the
    // condition fails, neither string has been touched.
    auto set = [&](const char* t, const char* s) {
        type = t;
        subType = s;
        return true;
    };
    if (object.Is(sdk::KZelNode::ClassId)) {
        const char* model = NodeSubType(static_cast<const sdk::KZelNode&>(object));
        return model && set("Model", model);
    }
    if (object.Is(sdk::KZelSurfaceMaterial::ClassId))
        return set("Material", "");
    if (object.Is(sdk::KZelTexture::ClassId))
        return set("Texture", "TextureVideoClip");
    if (object.Is(sdk::KZelVideo::ClassId)) {
        // The file name is held in a local so that its buffer outlives the call that reads it. The
        // extension is a temporary that lasts to the end of the statement, by which time set has
        // assigned from it.
        const sdk::KString fileName = static_cast<const sdk::KZelVideo&>(object).GetFileName();
        return set("Video/FileReader", ExtractFileExtension(fileName.Buffer()).Buffer());
    }
    // Only a bind pose is named here; another pose answers false and gets its class's file type
    // names.
    if (object.Is(sdk::KZelPose::ClassId))
        return static_cast<const sdk::KZelPose&>(object).IsBindPose() && set("Pose", "BindPose");
    // A character is tested ahead of the general constraint: here its type is "Constraint",
    // whereas constraint type 7 below gives "Constraints" with the same sub-type. An object that
    // passes both tests takes the first.
    if (object.Is(sdk::KZelCharacter::ClassId))
        return set("Constraint", "Character");
    if (object.Is(sdk::KZelCharacterPose::ClassId))
        return set("Pose", "CharacterPose");
    if (object.Is(sdk::KZelControlSetPlug::ClassId))
        return set("ControlSetPlug", "ControlSetPlug");
    if (object.Is(sdk::KZelConstraint::ClassId)) {
        const char* constraint = ConstraintSubType(static_cast<const sdk::KZelConstraint&>(object).GetConstraintType());
        return constraint && set("Constraints", constraint);
    }
    if (object.Is(sdk::KZelSkin::ClassId))
        return set("Deformer", "Skin");
    if (object.Is(sdk::KZelCluster::ClassId))
        return set("Deformer", "Cluster");
    if (object.Is(sdk::KZelVertexCacheDeformer::ClassId))
        return set("Deformer", "VertexCacheDeformer");
    if (object.Is(sdk::KZelCache::ClassId))
        return set("Cache", "Default");
    return false;
}

} // namespace

void ZelAM_GetStorableTypeNames(const sdk::KZelObject* sdkObject, KString& type, KString& subType)
{
    // A null object leaves both strings as the caller passed them.
    if (!sdkObject)
        return;
    if (NamesOfKind(*sdkObject, type, subType) && !type.IsEmpty())
        return;
    const sdk::kZelClassId classId = sdkObject->GetRuntimeClassId();
    const char* fileType = classId.GetZelFileTypeName(false);
    const char* fileSubType = classId.GetZelFileSubTypeName();
    // Null class names become empty strings. Only the sub-type has a default, so the type stays
    // empty for a class without a file type name.
    type = fileType ? fileType : "";
    subType = fileSubType ? fileSubType : "";
    if (subType.IsEmpty())
        subType = "Default";
    if (type == "Timeline")
        type = "TimelineX";
}
