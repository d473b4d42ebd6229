// The version-6 reader's scene graph: model records with their attributes (shared, named or
// made), the older attribute records, display fields, poses, characters and their links,
// selection nodes and sets, the "References" section and the "Connections" section.

#include "formats/native/kzelreaderzel6scenegraph.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelreaderzel6content.h"

#include "fileio/kzel.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzeltexture.h"
#include "io/kzeleventreferenceddocument.h"
#include "object/kzelobject.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzeldocument.h"
#include "scene/kzellight.h"
#include "scene/kzellodgroup.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelskeleton.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Rebuilds nodes, attributes, poses, characters, selections and connections from their records.
// ReadModel is the centre: it reads the display fields, finds or creates the node's attribute,
// reads the properties onto both and then copies matching values from node to attribute. The
// functions share the reader's open file position, its object map and the last camera it read, so
// each field or block that is opened must be closed again. References have to be listed before the
// objects that use them, and connections read after the objects, because both ends are looked up
// by name.
typedef KZelReaderZel6Impl Reader;
typedef KZel6SceneGraph G;

/// A field of three doubles into a vector (fourth component untouched); false when absent.
bool Read3(KZel& zel, const char* name, KZelVector4& vector)
{
    if (!zel.FieldReadBegin(name))
        return false;
    // Starting from the present values means that a component the field does not supply can keep
    // what it had.
    double values[3] = {vector[0], vector[1], vector[2]};
    zel.FieldRead3D(values);
    zel.FieldReadEnd();
    vector.Set(values[0], values[1], values[2], vector[3]);
    return true;
}

bool Read3(KZel& zel, const char* name, zelVectorTemplate3<double>& vector)
{
    // The fourth component is only a filler for the other overload and is dropped again
    // afterwards.
    KZelVector4 value(vector[0], vector[1], vector[2], 0.0);
    if (!Read3(zel, name, value))
        return false;
    vector = zelVectorTemplate3<double>(value[0], value[1], value[2]);
    return true;
}

void Set3(KZelTypedProperty<zelVectorTemplate3<double>>& property, const zelVectorTemplate3<double>& value)
{
    property.Set(value);
}

// ---------------------------------------------------------------------------------------
// Older attribute records

void ReadNullRecord(Reader& reader, KZelNull& null)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("Properties"))
        return;
    if (zel.FieldReadBlockBegin()) {
        // The size is set only when the field exists, so the attribute otherwise keeps the one it
        // was made with.
        if (zel.FieldGetInstanceCount("Size") > 0)
            null.Size.Set(zel.FieldReadD("Size", 0.0));
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

void ReadMarkerRecord(Reader& reader, KZelMarker& marker)
{
    KZel& zel = *reader.mZel;
    zelVectorTemplate3<double> colour = marker.Color.Get();
    if (zel.FieldReadBegin("Properties")) {
        if (zel.FieldReadBlockBegin()) {
            // The marker's present values serve as defaults here, so a field missing from the
            // block changes nothing.
            marker.Look.Set(static_cast<KZelMarker::ELook>(zel.FieldReadI("Look", static_cast<int>(marker.Look.Get()))));
            marker.Size.Set(zel.FieldReadD("Size", marker.Size.Get()));
            Read3(zel, "Color", colour);
            zelVectorTemplate3<double> pivot = marker.IKPivot.Get();
            if (Read3(zel, "IKPivot", pivot))
                marker.IKPivot.Set(pivot);
            marker.ShowLabel.Set(zel.FieldReadI("ShowLabel", marker.ShowLabel.Get() ? 1 : 0) != 0);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    } else {
        // The older form: the colour as the defaults of a "Color" channel's X, Y and Z.
        for (int i = 0; zel.FieldReadBegin("Channel", i); ++i) {
            const KString name = KZelObject::StripPrefix(zel.FieldReadS());
            const bool colourChannel = name == "Color";
            if (colourChannel && zel.FieldReadBlockBegin()) {
                const char* const axes[] = {"X", "Y", "Z"};
                // Each axis searches the inner channels from index 0 again, so their order in the
                // file does not matter. An axis that is not found keeps its present value.
                for (int axis = 0; axis < 3; ++axis) {
                    for (int j = 0; zel.FieldReadBegin("Channel", j); ++j) {
                        const bool match = KZelObject::StripPrefix(zel.FieldReadS()) == axes[axis];
                        if (match && zel.FieldReadBlockBegin()) {
                            colour[axis] = zel.FieldReadD("Default", colour[axis]);
                            zel.FieldReadBlockEnd();
                        }
                        // The channel is closed before the match ends the loop; leaving earlier
                        // would keep the field open.
                        zel.FieldReadEnd();
                        if (match)
                            break;
                    }
                }
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
            // Only the first "Color" channel counts, and the rest of the list is not walked.
            if (colourChannel)
                break;
        }
        // The walk has moved the position through the channels, so it is set back before further
        // fields are read by name.
        zel.FieldReadResetPosition();
    }
    marker.Color.Set(colour);
    // This relies on CreateNodeAttribute having set the marker type before it calls here. Only IK
    // effectors carry the two reach values, which become 0 when missing.
    if (marker.GetType() != KZelMarker::eMarkerIKEffector)
        return;
    marker.SetDefaultIKReachTranslation(zel.FieldReadD("IKReachTranslation", 0.0));
    marker.SetDefaultIKReachRotation(zel.FieldReadD("IKReachRotation", 0.0));
}

void ReadCameraRecord(Reader& reader, KZelCamera& camera)
{
    KZel& zel = *reader.mZel;
    // The version is read but changes nothing in how the camera is read.
    zel.FieldReadI("Version", 0);
    zelVectorTemplate3<double> value;
    // The assignment inside the call seeds the variable with the present position and passes that
    // same variable on to be filled.
    if (Read3(zel, "Position", value = camera.Position.Get()))
        camera.Position.Set(value);
    if (Read3(zel, "Up", value = camera.UpVector.Get()))
        camera.UpVector.Set(value);
    if (Read3(zel, "LookAt", value = camera.InterestPosition.Get()))
        camera.InterestPosition.Set(value);
    // This reader's own copy: other reads, on other threads too, keep theirs.
    const auto keep = [](const zelVectorTemplate3<double>& from, KZelVector4& to) {
        to.Set(from[0], from[1], from[2], 0.0);
    };
    // The values are kept even if the record held none of the three fields. ReadModel compares
    // them with the camera once the properties have been read.
    keep(camera.Position.Get(), reader.mLastCamera.mPosition);
    keep(camera.UpVector.Get(), reader.mLastCamera.mUpVector);
    keep(camera.InterestPosition.Get(), reader.mLastCamera.mInterestPosition);
    camera.ShowInfoOnMoving.Set(zel.FieldReadB("ShowInfoOnMoving", true));
    camera.ShowAudio.Set(zel.FieldReadB("ShowAudio", false));
    // Without the field the audio colour becomes (0, 1, 0), whatever the camera had before.
    value = zelVectorTemplate3<double>(0.0, 1.0, 0.0);
    Read3(zel, "AudioColor", value);
    camera.AudioColor.Set(value);
    camera.OrthoZoom.Set(zel.FieldReadD("CameraOrthoZoom", 1.0));
}

void ReadLightRecord(Reader& reader, KZelLight& light)
{
    KZel& zel = *reader.mZel;
    // From version 202 on, the record holds colour, intensity, cone angle and fog. For 201 and
    // below, or with no version, the light keeps its own values for these.
    if (zel.FieldReadI("LightTypeVersion", 0) > 201) {
        zelVectorTemplate3<double> colour = light.Color.Get();
        if (Read3(zel, "Color", colour))
            light.Color.Set(colour);
        light.Intensity.Set(zel.FieldReadD("Intensity", 0.0));
        light.ConeAngle.Set(zel.FieldReadD("ConeAngle", 0.0));
        light.Fog.Set(zel.FieldReadD("Fog", 0.0));
    }
    // These two are read for every version; without them the light gets type 0 and casts light.
    light.LightType.Set(static_cast<KZelLight::ELightType>(zel.FieldReadI("LightType", 0)));
    light.CastLight.Set(zel.FieldReadB("CastLight", true));
}

/// "Size" and, with colour, "Color" of the "Properties" block.
void SkeletonPropertiesOf(KZel& zel, KZelSkeleton& skeleton, bool withColour)
{
    if (!zel.FieldReadBegin("Properties"))
        return;
    if (zel.FieldReadBlockBegin()) {
        if (zel.FieldGetInstanceCount("Size") > 0)
            skeleton.Size.Set(zel.FieldReadD("Size", 0.0));
        // The variable starts without a meaningful value and is used only after Read3 has reported
        // success.
        zelVectorTemplate3<double> colour;
        if (withColour && Read3(zel, "Color", colour))
            skeleton.SetLimbNodeColor(KZelColor(colour[0], colour[1], colour[2]));
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// The type must be the same string that chose the table row. Effectors have no branch, since their
// row does not lead here.
void SkeletonRecordOf(Reader& reader, KZelSkeleton& skeleton, const KString& type)
{
    KZel& zel = *reader.mZel;
    if (type == "Root") {
        SkeletonPropertiesOf(zel, skeleton, false);
    } else if (type == "Limb") {
        if (zel.FieldGetInstanceCount("LimbLength") > 0)
            skeleton.LimbLength.Set(zel.FieldReadD("LimbLength", 0.0));
        SkeletonPropertiesOf(zel, skeleton, true);
    } else if (type == "LimbNode") {
        // A "Properties" block takes precedence over a bare "Size". The bare form is scaled, so a
        // stored 0.5 becomes 50.
        if (zel.FieldGetInstanceCount("Properties") > 0)
            SkeletonPropertiesOf(zel, skeleton, true);
        else if (zel.FieldGetInstanceCount("Size") > 0)
            // Older limb nodes keep their size in hundredths.
            skeleton.Size.Set(zel.FieldReadD("Size", 0.0) * 100.0);
    }
}

void ReadStereoCameraPrecompFile(Reader& reader, KZelCameraStereo& stereo)
{
    KZel& zel = *reader.mZel;
    KString fileName = stereo.PrecompFileName.Get();
    KString relative = stereo.RelativePrecompFileName.Get();
    // Both names must have been set by the properties, so this can run only after they are read.
    // Without either one, the embedded content is left alone.
    if (fileName.IsEmpty() || relative.IsEmpty() || !zel.FieldReadBegin("PrecompFileContent"))
        return;
    const KString folder = reader.StringOption("Import|IncludeGrp|EmbedTexture|EmbededMediaFolder", KString());
    // An empty folder option is passed as null, which leaves the choice of directory to the
    // engine.
    const KString media = zel.GetMediaDirectory(true, folder.IsEmpty() ? nullptr : folder.Buffer());
    // The engine keeps the file inside the folder under its plain name, or in the private one.
    zel.FieldReadEmbeddedFile(fileName, relative, media.IsEmpty() ? nullptr : media.Buffer());
    zel.FieldReadEnd();
}

// ---------------------------------------------------------------------------------------
// Attribute types

enum class Legacy
{
    // Rows with this value run no older-record reader, but CreateNodeAttribute still sets a
    // skeleton type from them and reads the names of a camera switcher.
    eNone,
    eNull,
    eMarker,
    eSkeleton,
    eGeometry,
    eLight,
    eCamera,
    eStereoVersion
};

// One row ties a stored attribute type to the class that is made for it and to the reader of its
// older record.
struct AttributeType
{
    const char* mType;
    const kZelClassId* mClassId;
    const char* mClassName;
    // The marker or skeleton type to set on the new attribute, or -1 where the class has no such
    // type.
    int mSubType;
    Legacy mLegacy;
};

// Searched from the top by exact, case-sensitive name. A type that is missing here gives the node
// no attribute, so a new attribute type needs a row as well as a reader.
const AttributeType kAttributeTypes[] = {
    {"LodGroup", &KZelLodGroup::ClassId, nullptr, -1, Legacy::eNone},
    {"Null", &KZelNull::ClassId, nullptr, -1, Legacy::eNull},
    {"Marker", &KZelMarker::ClassId, nullptr, KZelMarker::eMarkerStandard, Legacy::eMarker},
    {"OpticalMarker", &KZelMarker::ClassId, nullptr, KZelMarker::eMarkerOptical, Legacy::eMarker},
    {"IKEffector", &KZelMarker::ClassId, nullptr, KZelMarker::eMarkerIKEffector, Legacy::eMarker},
    {"FKEffector", &KZelMarker::ClassId, nullptr, KZelMarker::eMarkerFKEffector, Legacy::eMarker},
    {"Root", &KZelSkeleton::ClassId, nullptr, KZelSkeleton::eSkeletonRoot, Legacy::eSkeleton},
    {"Limb", &KZelSkeleton::ClassId, nullptr, KZelSkeleton::eSkeletonLimb, Legacy::eSkeleton},
    {"LimbNode", &KZelSkeleton::ClassId, nullptr, KZelSkeleton::eSkeletonLimbNode, Legacy::eSkeleton},
    {"Effector", &KZelSkeleton::ClassId, nullptr, KZelSkeleton::eSkeletonEffector, Legacy::eNone},
    {"Nurb", &KZelNurb::ClassId, nullptr, -1, Legacy::eGeometry},
    {"Patch", &KZelPatch::ClassId, nullptr, -1, Legacy::eGeometry},
    {"Mesh", &KZelMesh::ClassId, nullptr, -1, Legacy::eGeometry},
    {"Light", &KZelLight::ClassId, "BRXTLightDefinition", -1, Legacy::eLight},
    {"Camera", &KZelCamera::ClassId, nullptr, -1, Legacy::eCamera},
    {"CameraStereo", &KZelCameraStereo::ClassId, nullptr, -1, Legacy::eStereoVersion},
    {"CameraSwitcher", &KZelCameraSwitcher::ClassId, nullptr, -1, Legacy::eNone},
    {"Optical", &KZelOpticalReference::ClassId, nullptr, -1, Legacy::eNone},
};

// Compared with the stored model name in ReadModel, to pick the cameras whose placement comes from
// the camera record and not from the properties.
const char* const kProducerCameras[] = {"Producer Perspective", "Producer Top",   "Producer Front", "Producer Back",
                                        "Producer Right",       "Producer Left",  "Producer Bottom"};

/// Finds or makes the node's attribute; F says whether the model's attribute-flagged
/// properties go to the attribute.
bool ReadNodeAttributeReference(Reader& reader, KZelNode& node, const KString& type, const KZel6Record& record,
                                bool& toAttribute)
{
    KZel& zel = *reader.mZel;
    toAttribute = true;
    const KString referenceName(zel.FieldReadS("NodeAttributeRefTo", ""));
    const KString fullName(zel.FieldReadS("NodeAttributeName", ""));
    KZelObject* referenced = nullptr;
    // A name without a reference points at an attribute read earlier, which this node then shares.
    // If nothing is registered under it yet, a new attribute is made below and takes that name.
    if (!fullName.IsEmpty() && referenceName.IsEmpty()) {
        if (KZelObject* found = reader.FindObject(fullName)) {
            // The shared attribute already has its values, so this node's flagged properties must
            // not be written over them.
            toAttribute = false;
            // Anything else under that name leaves the node without an attribute.
            KZelNodeAttribute* attribute = KZelCheckedCast<KZelNodeAttribute>(found);
            if (!attribute)
                return false;
            node.SetNodeAttribute(attribute);
            return true;
        }
    } else if (!fullName.IsEmpty() && record.mReferences) {
        KString objectName;
        bool external = false;
        KZelObject* object = nullptr;
        // The object found becomes the source for cloning. If there is none, the attribute is
        // still made, just without a source.
        if (record.mReferences->FindReference(referenceName.Buffer(), objectName, external, object))
            referenced = external ? object : reader.FindObject(objectName);
    }
    // A model without an attribute name gets an unnamed attribute, which is not registered and so
    // cannot be shared by name.
    const KString name = fullName.IsEmpty() ? KString() : KZelObject::StripPrefix(fullName.Buffer());
    KZelNodeAttribute* attribute = G::CreateNodeAttribute(reader, type, name, fullName, referenced);
    if (attribute)
        node.SetNodeAttribute(attribute);
    else
        toAttribute = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Connections

struct End
{
    // One side of a connection. ReadConnections sets the object to null to drop the connection,
    // for example when a named property does not exist.
    KZelObject* mObject = nullptr;
    KZelProperty mProperty;
};

KZelProperty PropertyOf(KZelObject* object, const KString& name)
{
    // A null object gives an invalid property, so callers need only one check for both failures.
    return object ? object->FindPropertyHierarchical(name.Buffer(), true) : KZelProperty();
}

/// A deformer, weighted map, or a texture on a light or camera goes to the node's attribute.
KZelObject* Redirect(KZelObject* source, KZelObject* destination)
{
    // Destinations that are not nodes, and unknown sources, go back unchanged.
    KZelNode* node = KZelCheckedCast<KZelNode>(destination);
    if (!node || !source)
        return destination;
    const bool texture = source->Is(KZelTexture::ClassId) && (node->GetLight() || node->GetCamera());
    if (!source->Is(KZelDeformer::ClassId) && !source->Is(KZelGeometryWeightedMap::ClassId) && !texture)
        return destination;
    // A node without an attribute gives null here, and the connection is then dropped instead of
    // falling back to the node.
    return node->GetSrcObject(KZelNodeAttribute::ClassId, 0);
}

// ---------------------------------------------------------------------------------------
// Characters


void ReadGroupLinks(Reader& reader, KZelCharacter& character, ECharacterGroupId group)
{
    KZel& zel = *reader.mZel;
    // Whether the first link has a name decides how all links of the group are placed: by name if
    // it has, otherwise by their position.
    KString first;
    if (zel.FieldReadBegin("LINK")) {
        first = KZelObject::StripPrefix(zel.FieldReadS());
        zel.FieldReadEnd();
        zel.FieldReadResetPosition();
    }
    const int size = KZelCharacter::GetCharacterGroupCount(group);
    for (int i = 0; zel.FieldReadBegin("LINK", i); ++i) {
        const KString name = KZelObject::StripPrefix(zel.FieldReadS());
        int element = -1;
        if (!first.IsEmpty()) {
            ECharacterGroupId found = group;
            int index = -1;
            // The search also walks the groups before this one: only this one counts.
            if (KZelCharacter::FindCharacterGroupIndexByName(name.Buffer(), true, found, index) && found == group)
                element = index;
        } else if (i < size) {
            // For unnamed links in a group of 5, the third link takes element 2, while a sixth has
            // no element and is passed over.
            element = i;
        }
        // A link that fits no element is skipped, but its field is closed all the same so that the
        // walk can go on.
        if (element >= 0 && zel.FieldReadBlockBegin()) {
            G::ReadCharacterLinkOffsets(reader, character,
                                        KZelCharacter::GetCharacterGroupElementByIndex(group, element));
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
}

/// Appends the ints of an index-array field.
void ReadIndexArray(KZel& zel, const char* name, KArrayTemplate<int>& array)
{
    if (!zel.FieldReadBegin(name))
        return;
    // The loop ends at the announced count or when the field runs out of data, whichever comes
    // first.
    for (int n = zel.FieldReadGetCount(); n > 0 && zel.FieldReadGetRemain() > 0; --n)
        array.Add(zel.FieldReadI());
    zel.FieldReadEnd();
}

/// The "Document" chain of the open block: every name, outermost first; the blocks opened
/// are closed again.
void ReadDocumentChain(KZel& zel, std::vector<KString>& names)
{
    // Counts the blocks that were opened, so that exactly those are closed again in the loop
    // below.
    int depth = 0;
    while (zel.FieldReadBegin("Document")) {
        const KString name(zel.FieldReadS());
        // A field whose block does not open is closed on its own and ends the chain; it is not
        // part of the count.
        if (!zel.FieldReadBlockBegin()) {
            zel.FieldReadEnd();
            break;
        }
        ++depth;
        names.push_back(name);
    }
    for (; depth > 0; --depth) {
        // Closing runs from the inside out: first the block, then the field that holds it.
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
}

// Joins the first count names, so A, B and C with a count of 2 give "A::B". A count of 0 gives an
// empty string, and one beyond the list is cut to its length.
KString Join(const std::vector<KString>& names, size_t count)
{
    KString joined;
    for (size_t i = 0; i < count && i < names.size(); ++i) {
        if (i > 0)
            joined += "::";
        joined += names[i];
    }
    return joined;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Display fields

void KZel6SceneGraph::ReadNodeDisplay(Reader& reader, KZelNode& node)
{
    KZel& zel = *reader.mZel;
    // The value is read and dropped; it does not change the node.
    if (zel.FieldReadBegin("Hidden")) {
        zel.FieldReadS();
        zel.FieldReadEnd();
    }
    // Mode 0 stands for a missing field as well as for a letter outside the list below.
    int mode = 0;
    if (zel.FieldReadBegin("Shading")) {
        switch (zel.FieldReadCH()) {
        case 'W':
            mode = 1;
            break;
        case 'F':
            mode = 2;
            break;
        case 'Y':
            mode = 3;
            break;
        case 'T':
            mode = 4;
            break;
        case 'U':
            mode = 5;
            break;
        default:
            break;
        }
        zel.FieldReadEnd();
    }
    node.SetShadingMode(static_cast<KZelNode::EShadingMode>(mode));
}

void KZel6SceneGraph::ReadNodeCulling(Reader& reader, KZelNode& node)
{
    const KString culling(reader.mZel->FieldReadC("Culling", ""));
    // A missing field or any other word turns culling off.
    node.SetCullingMode(culling == "CullingOnCCW" ? KZelNode::eCullingOnCCW
                                                  : culling == "CullingOnCW" ? KZelNode::eCullingOnCW
                                                                             : KZelNode::eCullingOff);
}

void KZel6SceneGraph::ReadNodeTargetRotations(Reader& reader, KZelNode& node)
{
    // Missing fields give zero vectors, which replace whatever the node held before.
    KZelVector4 rotation(0.0, 0.0, 0.0, 0.0);
    Read3(*reader.mZel, "PostTargetRotation", rotation);
    node.SetPostTargetRotation(rotation);
    KZelVector4 up(0.0, 0.0, 0.0, 0.0);
    Read3(*reader.mZel, "UpTargetRotation", up);
    node.SetTargetUpVector(up);
}

// ---------------------------------------------------------------------------------------
// Attributes and models

KZelNodeAttribute* KZel6SceneGraph::CreateNodeAttribute(Reader& reader, const KString& type, const KString& name,
                                                        const KString& fullName, KZelObject* referenced)
{
    const AttributeType* row = nullptr;
    for (const AttributeType& candidate : kAttributeTypes) {
        if (type == candidate.mType) {
            row = &candidate;
            break;
        }
    }
    // An unknown type is not an error: the caller gets null and the node stays without an
    // attribute.
    if (!row)
        return nullptr;
    // Attributes embedded in a model have no record of their own, so one is put together here for
    // the creation and geometry functions.
    KZel6Record record;
    record.mDocument = reader.mDocument;
    record.mType = "NodeAttribute";
    record.mSubType = type;
    record.mName = name;
    record.mFullName = fullName;
    record.mReferenced = referenced;
    // The cast also covers a creation that failed, so nothing below runs without a real attribute.
    KZelNodeAttribute* attribute =
        KZelCheckedCast<KZelNodeAttribute>(reader.CreateOrCloneFromReference(*row->mClassId, row->mClassName, record));
    if (!attribute)
        return nullptr;
    switch (row->mLegacy) {
    case Legacy::eNull:
        if (KZelNull* null = KZelCheckedCast<KZelNull>(attribute))
            ReadNullRecord(reader, *null);
        break;
    case Legacy::eMarker:
        if (KZelMarker* marker = KZelCheckedCast<KZelMarker>(attribute)) {
            // The type has to be set first, because ReadMarkerRecord asks for it to decide whether
            // the IK reach fields apply.
            marker->SetType(static_cast<KZelMarker::EType>(row->mSubType));
            ReadMarkerRecord(reader, *marker);
        }
        break;
    case Legacy::eSkeleton:
        if (KZelSkeleton* skeleton = KZelCheckedCast<KZelSkeleton>(attribute)) {
            // The stored type name goes along as well, since the fields to read depend on it.
            skeleton->SetSkeletonType(static_cast<KZelSkeleton::ESkeletonType>(row->mSubType));
            SkeletonRecordOf(reader, *skeleton, type);
        }
        break;
    case Legacy::eGeometry:
        // Geometry is read by a function chosen by type name; where there is none, the attribute
        // stays as created.
        if (KZel6RecordReader geometry = KZel6AttributeGeometryReader(type))
            geometry(reader, *attribute, record);
        break;
    case Legacy::eLight:
        if (KZelLight* light = KZelCheckedCast<KZelLight>(attribute))
            ReadLightRecord(reader, *light);
        break;
    case Legacy::eCamera:
        if (KZelCamera* camera = KZelCheckedCast<KZelCamera>(attribute))
            ReadCameraRecord(reader, *camera);
        break;
    case Legacy::eStereoVersion:
        // Only steps over the version; the other values of a stereo camera come with the
        // properties.
        reader.mZel->FieldReadI("Version", 0);
        break;
    case Legacy::eNone:
        // Of the rows that lead here, only the effector has a sub type, and it belongs to a
        // skeleton.
        if (row->mSubType >= 0) {
            if (KZelSkeleton* skeleton = KZelCheckedCast<KZelSkeleton>(attribute))
                skeleton->SetSkeletonType(static_cast<KZelSkeleton::ESkeletonType>(row->mSubType));
        }
        // A switcher's record holds its camera names.
        if (KZelCameraSwitcher* switcher = KZelCheckedCast<KZelCameraSwitcher>(attribute))
            KZel6Content::ReadCameraSwitcherIndices(reader, *switcher);
        break;
    }
    // Registering under the full name lets later models share this attribute, and lets references
    // and connections find it.
    if (!fullName.IsEmpty())
        reader.Register(fullName, attribute);
    return attribute;
}

KZelObject* KZel6SceneGraph::MakeNodeAttribute(Reader& reader, const KZel6Record& record)
{
    // An attribute with a record of its own takes the same path as one inside a model; the
    // record's sub type names the row.
    return CreateNodeAttribute(reader, record.mSubType, record.mName, record.mFullName, record.mReferenced);
}

bool KZel6SceneGraph::ReadModel(Reader& reader, KZelObject& object, const KZel6Record& record)
{
    KZelNode* node = KZelCheckedCast<KZelNode>(&object);
    if (!node)
        return KZel6PropertiesOnly(reader, object, record);
    KZel& zel = *reader.mZel;
    KString type = record.mSubType;
    // Records without a sub type count as meshes, except for the model with this one name.
    if (type.IsEmpty())
        type = record.mName == "Camera Switcher" ? "CameraSwitcher" : "Mesh";
    // A missing version counts as 100 and so marks the node as old, as does 231; 232 does not.
    if (zel.FieldReadI("Version", 100) < 232)
        node->mLegacyModelVersion = true;
    ReadNodeDisplay(reader, *node);
    ReadNodeCulling(reader, *node);
    ReadNodeTargetRotations(reader, *node);
    bool toAttribute = true;
    // The attribute must be in place before the properties are read, because some of them are
    // stored on it. This call also decides whether the flagged ones are taken at all.
    ReadNodeAttributeReference(reader, *node, type, record, toAttribute);
    reader.ReadObjectProperties(node, reader.mZel, toAttribute);
    // Works from property values, so it has to come after they are read.
    node->UpdatePivotsAndLimitsFromProperties();
    node->SetMultiLayer(zel.FieldReadB("MultiLayer", true));
    node->SetMultiTakeMode(static_cast<KZelNode::EMultiTakeMode>(zel.FieldReadI("MultiTake", 0)));
    KZelNodeAttribute* attribute = node->GetNodeAttribute();
    // A node without an attribute is complete at this point, since everything below concerns the
    // attribute.
    if (!attribute)
        return true;
    KZelProperty& root = node->GetRootProperty();
    // No return stands between this call and its matching end, so the pair stays balanced.
    root.BeginCreateOrFindProperty();
    for (KZelProperty property = attribute->GetFirstProperty(); property.IsValid();
         property = attribute->GetNextProperty(property)) {
        // Name and data type must both match: a node property that shares only the name does not
        // overwrite the attribute's value.
        const KZelProperty own = node->FindProperty(property.GetName().Buffer(), property.GetPropertyDataType(), true);
        if (own.IsValid())
            property.CopyValue(own);
    }
    root.EndCreateOrFindProperty();
    // Embedded file content is looked for only in binary files.
    if (zel.IsBinary() && attribute->GetAttributeType() == KZelNodeAttribute::eAttributeCameraStereo) {
        if (KZelCameraStereo* stereo = KZelCheckedCast<KZelCameraStereo>(attribute))
            ReadStereoCameraPrecompFile(reader, *stereo);
    }
    if (KZelCamera* camera = node->GetCamera()) {
        for (const char* producer : kProducerCameras) {
            if (record.mName != producer)
                continue;
            const zelVectorTemplate3<double> position = camera->Position.Get();
            const KZelVector4& last = reader.mLastCamera.mPosition;
            // The comparison is exact and looks at the position only. If the record gave (0, 100,
            // 0) and the properties changed it to (0, 0, 50), then position, up vector and
            // interest all return to the record's values. A differing up vector alone changes
            // nothing.
            if (position[0] != last[0] || position[1] != last[1] || position[2] != last[2]) {
                const auto back = [](const KZelVector4& v) { return zelVectorTemplate3<double>(v[0], v[1], v[2]); };
                Set3(camera->Position, back(reader.mLastCamera.mPosition));
                Set3(camera->UpVector, back(reader.mLastCamera.mUpVector));
                Set3(camera->InterestPosition, back(reader.mLastCamera.mInterestPosition));
            }
            break;
        }
    }
    return true;
}

bool KZel6SceneGraph::ReadMeshEdges(Reader& reader, KZelMesh& mesh)
{
    KZel& zel = *reader.mZel;
    // Edges are optional, so a mesh without the field still counts as read.
    if (!zel.FieldReadBegin("Edges"))
        return true;
    const int count = zel.FieldReadGetCount();
    if (count > 0) {
        // The edge count is set before the values, because edges are then written by index.
        mesh.SetMeshEdgeCount(count);
        // Stops when the field has no more data, even if fewer values than announced were read.
        for (int i = 0; i < count && zel.FieldReadGetRemain() > 0; ++i) {
            const int value = zel.FieldReadI();
            // Guards against a mesh that holds fewer edges than were asked for; values beyond its
            // count are read and dropped.
            if (i < mesh.GetMeshEdgeCount())
                mesh.SetMeshEdge(i, value);
        }
    }
    zel.FieldReadEnd();
    return true;
}

// ---------------------------------------------------------------------------------------
// Poses

bool KZel6SceneGraph::ReadPose(Reader& reader, KZelObject& object, const KZel6Record&)
{
    KZelPose* pose = KZelCheckedCast<KZelPose>(&object);
    if (!pose)
        return false;
    KZel& zel = *reader.mZel;
    // The writer puts the pose's properties before its nodes: they are kept.
    reader.ReadObjectProperties(pose);
    const bool bind = pose->IsBindPose();
    const int count = zel.FieldReadI("NbPoseNodes", 0);
    // The turns end with the "PoseNode" fields: a count no file holds reads nothing more.
    for (int i = 0; i < count && zel.FieldReadBegin("PoseNode", i); ++i) {
        if (zel.FieldReadBlockBegin()) {
            const KString name(zel.FieldReadS("Node", ""));
            // Without a "Matrix" field the node is added with the matrix as it is constructed
            // here.
            KZelMatrix matrix;
            if (zel.FieldReadBegin("Matrix")) {
                // Reads 16 doubles in one go into the 4 by 4 matrix, beginning at its first
                // element.
                zel.FieldReadDn(&matrix.Double44()[0][0], 16);
                zel.FieldReadEnd();
            }
            // For a bind pose the field is not even read, and its matrices are never taken as
            // local.
            const bool local = !bind && zel.FieldReadI("Local", 0) != 0;
            // The node must already be in the object map, so models have to be read before poses.
            // An entry whose name is unknown, or is not a node's, is left out.
            KZelNode* node = KZelCheckedCast<KZelNode>(reader.FindObject(name));
            if (node)
                pose->Add(node, matrix, local, true);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Characters

void KZel6SceneGraph::ReadCharacterLinkOffsets(Reader& reader, KZelCharacter& character, int nodeId)
{
    KZel& zel = *reader.mZel;
    const ECharacterNodeId id = static_cast<ECharacterNodeId>(nodeId);
    KZelCharacterLink link;
    // Starting from the link already in the slot keeps what the file does not mention, such as the
    // name when "NAME" is empty.
    character.GetCharacterLink(id, &link);
    const KString name(zel.FieldReadS("NAME", ""));
    if (!name.IsEmpty())
        link.mName = name;
    KZelReadCharacterLinkOffsets(zel, link);
    KZelReadCharacterRotationSpace(zel, link);
    // Values only: the slot keeps its own property handles, and its node comes with the
    // connections.
    character.SetCharacterLink(id, link, false);
}

bool KZel6SceneGraph::ReadCharacter(Reader& reader, KZelObject& object, const KZel6Record&)
{
    KZelCharacter* character = KZelCheckedCast<KZelCharacter>(&object);
    if (!character)
        return false;
    KZel& zel = *reader.mZel;
    reader.ReadObjectProperties(character, reader.mZel, true);
    // The two lists run in parallel: the field at an index sets the property at the same index, so
    // entries must be added to both.
    const char* const switches[] = {"CHARACTERIZE", "LOCK_XFORM", "LOCK_PICK"};
    const char* const properties[] = {"Characterize", "LockXForm", "LockPick"};
    for (int i = 0; i < 3; ++i) {
        // A missing switch counts as false and is still written, so it replaces a value that the
        // property block may have set.
        const bool value = zel.FieldReadB(switches[i], false);
        KZelProperty property = character->FindProperty(properties[i], true);
        if (property.IsValid())
            property.Set(&value, eZelTypeBool, true);
    }
    // The shared walker finds the sections and calls back with each one's block open, once for a
    // single link and once for a group of links.
    KZelReadCharacterSections(
        zel, [&](ECharacterNodeId id) { ReadCharacterLinkOffsets(reader, *character, id); },
        [&](ECharacterGroupId group) { ReadGroupLinks(reader, *character, group); });
    return true;
}

// ---------------------------------------------------------------------------------------
// Selections

bool KZel6SceneGraph::ReadSelectionNode(Reader& reader, KZelObject& object, const KZel6Record& record)
{
    KZelSelectionNode* node = KZelCheckedCast<KZelSelectionNode>(&object);
    if (!node)
        return KZel6PropertiesOnly(reader, object, record);
    KZel& zel = *reader.mZel;
    // The value is read but not used.
    zel.FieldReadI("SelectionNode", 100);
    reader.ReadObjectProperties(node, reader.mZel, true);
    // The stored node name is read and dropped, so nothing is linked here.
    zel.FieldReadS("Node", "");
    node->mIsTheNodeInSet = zel.FieldReadB("IsTheNodeInSet", false);
    // The three arrays are appended to the object's lists, and a missing field adds nothing.
    ReadIndexArray(zel, "VertexIndexArray", node->mVertexIndices);
    ReadIndexArray(zel, "EdgeIndexArray", node->mEdgeIndices);
    ReadIndexArray(zel, "PolygonIndexArray", node->mPolygonIndices);
    return true;
}

bool KZel6SceneGraph::ReadSelectionSet(Reader& reader, KZelObject& set, const KZel6Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("Collection", 100);
    reader.ReadObjectProperties(&set, reader.mZel, true);
    // The count is read only in passing; no members are added to the set here.
    zel.FieldReadI("NbSelectionNodes", 0);
    return true;
}

// ---------------------------------------------------------------------------------------
// References

bool KZel6SceneGraph::ReadReferences(Reader& reader, KZelDocument& document, Zel6TypeReadReferences& references)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBegin("References"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    // Paths and URLs are the listeners' to use: nothing is opened here.
    while (zel.FieldReadBegin("FilePathUrl")) {
        KZelEventReferencedDocument event;
        event.mFilePathUrl = zel.FieldReadS();
        if (zel.FieldReadBlockBegin()) {
            if (zel.FieldReadBegin("ObjectType")) {
                event.mObjectType = zel.FieldReadS();
                zel.FieldReadEnd();
            }
            std::vector<KString> chain;
            ReadDocumentChain(zel, chain);
            // For the chain A, B, C the document is C and its parent is "A::B". A single name
            // leaves the parent empty.
            if (!chain.empty()) {
                event.mDocumentName = chain.back();
                event.mParentFullName = Join(chain, chain.size() - 1);
            }
            zel.FieldReadBlockEnd();
        }
        // Sent even when the field has no block; the event then carries the path alone.
        document.Emit(event);
        zel.FieldReadEnd();
    }
    // The first walk may have moved past "Reference" fields, so the position goes back to the
    // start for the second.
    zel.FieldReadResetPosition();
    while (zel.FieldReadBegin("Reference")) {
        const KString name(zel.FieldReadS());
        const KString kind(zel.FieldReadS());
        if (zel.FieldReadBlockBegin()) {
            const KString objectName(zel.FieldReadS("Object", ""));
            std::vector<KString> chain;
            ReadDocumentChain(zel, chain);
            // The whole chain, joined, becomes the document path that Resolve compares with a
            // document's path to its root. The outermost name alone becomes the document name.
            references.AddReference(kind == "External", name.Buffer(), objectName.Buffer(),
                                    chain.empty() ? "" : chain.front().Buffer(), Join(chain, chain.size()).Buffer());
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

// ---------------------------------------------------------------------------------------
// Connections

bool KZel6SceneGraph::ReadConnections(Reader& reader, KZelDocument& document)
{
    KZel& zel = *reader.mZel;
    // Without this section the objects stay as they are, which counts as success.
    if (!zel.FieldReadBegin("Connections"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    while (zel.FieldReadBegin("Connect")) {
        // The first letter stands for the source and the second for the destination, with O for an
        // object and P for a property.
        const KString kind(zel.FieldReadS());
        End source, destination;
        bool known = true;
        // Each call of these two helpers takes the next string of the field, so the order of the
        // calls below has to follow the order in the file.
        const auto object = [&]() { return reader.FindObject(KString(zel.FieldReadS())); };
        const auto name = [&]() { return KString(zel.FieldReadS()); };
        if (kind == "OO" || kind == "OD") {
            source.mObject = object();
            // The source is looked up in the statement before, because Redirect needs it and its
            // name comes first in the field.
            destination.mObject = Redirect(source.mObject, object());
        } else if (kind == "PO") {
            source.mObject = object();
            source.mProperty = PropertyOf(source.mObject, name());
            // A property that cannot be found drops the whole connection, so that the object is
            // not connected in its place.
            if (!source.mProperty.IsValid())
                source.mObject = nullptr;
            destination.mObject = object();
        } else if (kind == "OP") {
            source.mObject = object();
            destination.mObject = object();
            const KString property = name();
            if (property == "Background Texture" || property == "Foreground Texture") {
                // These two textures belong to the camera or light, so the property is looked up
                // on the node's attribute. If the node has neither, the destination stays as it
                // was.
                destination.mObject = Redirect(source.mObject, destination.mObject);
                // Not found there: the texture goes to the object itself.
                destination.mProperty = PropertyOf(destination.mObject, property);
            } else {
                destination.mProperty = PropertyOf(destination.mObject, property);
                // Unlike the two textures above, any other missing property cancels the
                // connection.
                if (!destination.mProperty.IsValid())
                    destination.mObject = nullptr;
            }
        } else if (kind == "PP") {
            source.mObject = object();
            source.mProperty = PropertyOf(source.mObject, name());
            if (!source.mProperty.IsValid())
                source.mObject = nullptr;
            destination.mObject = object();
            destination.mProperty = PropertyOf(destination.mObject, name());
            if (!destination.mProperty.IsValid())
                destination.mObject = nullptr;
        } else if (kind == "EP") {
            // The first string is stepped over, because the source is the document itself and
            // needs no lookup.
            zel.FieldReadS();
            source.mObject = &document;
            destination.mObject = object();
            destination.mProperty = PropertyOf(destination.mObject, name());
            if (!destination.mProperty.IsValid())
                destination.mObject = nullptr;
        } else {
            // Unknown kinds make no connection, but the field is still closed, so the walk goes on
            // with the next one.
            known = false;
        }
        // The root node under another node would be destroyed with it, from under its scene.
        const bool rootAsChild = reader.mScene && source.mObject == reader.mScene->GetRootNode() &&
                                 !source.mProperty.IsValid() && !destination.mProperty.IsValid() &&
                                 KZelCheckedCast<KZelNode>(destination.mObject);
        // Names missing from the object map leave an end null, and such connections are skipped
        // without an error.
        if (known && !rootAsChild && source.mObject && destination.mObject) {
            // A valid source property makes this a connection between properties; otherwise the
            // source object itself is connected. In both cases a destination without a property
            // stands for its root property.
            if (source.mProperty.IsValid()) {
                KZelProperty target =
                    destination.mProperty.IsValid() ? destination.mProperty : destination.mObject->GetRootProperty();
                // A link that already exists is not made twice, for instance when the file repeats
                // a connection.
                if (!target.IsConnectedSrcProperty(source.mProperty))
                    target.ConnectSrcProperty(source.mProperty);
            } else {
                KZelProperty target =
                    destination.mProperty.IsValid() ? destination.mProperty : destination.mObject->GetRootProperty();
                // An object is never its own source.
                if (source.mObject != destination.mObject && !target.IsConnectedSrcObject(source.mObject))
                    target.ConnectSrcObject(source.mObject);
            }
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

} // namespace zelsdk_2012_0
