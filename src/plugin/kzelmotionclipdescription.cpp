/*
 * Saves a clip's animation nodes to a host stream and rebuilds them from it. Writing gives a node
 * one AnimationNode block, described from its bound host object or, failing that, from the scene
 * node alone, followed by its curve channels. Reading looks the object up in the stream, or can
 * build a temporary one from the recorded type, and then loads the channels into the clip's curve
 * nodes. Temporaries live until the blocks are read, because later nodes look for their parents
 * among them. Field names and the nesting of begin and end calls have to agree between the two
 * sides.
 */
#include "plugin/kzelmotionclip.h"

#include "plugin/host/kcharacter.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kfcurvenodestore.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kzelfields.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelamdatatypes.h"

#include "animation/kzelanimcurvenode.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace sdk = zelsdk_2012_0;

namespace {

// The reference by which the host's stream names a host object: its full name, which
// ObjectFetch looks up among the objects registered with the stream.
KString ObjectReference(KObject* object) { return object->GetObjectFullName(); }

KObject* ObjectFetch(IZelObject* stream, const char* reference) { return stream->ObjectFind(reference); }

// The four transform channels get fixed names that ReadProperty tests for; other properties go by
// their own name. In that case the result points into "own", so the caller must keep that string
// alive for as long as it uses the name.
const char* ChannelName(sdk::KZelProperty& property, KString& own)
{
    const sdk::KZelDataType type = property.GetPropertyDataType();
    if (type == sdk::DTLocalTranslation)
        return "Transform.Local.Translation";
    if (type == sdk::DTLocalRotation)
        return "Transform.Local.Rotation";
    if (type == sdk::DTLocalScaling)
        return "Transform.Local.Scaling";
    if (type == sdk::DTVisibility)
        return "Transform.Visibility";
    own = property.GetName().Buffer();
    return own.Buffer();
}

// CopyIkPivot and WriteDescription find this property again by the same name, so the spelling must
// stay equal in all three places.
KProperty* IkPivotProperty(KObject* marker)
{
    return marker->PropertyCreate("IKPivot", KDataTypeVector::DataType, 0);
}

// The export leaves an effector's pivot behind; the clip keeps it on its node's marker.
void CopyIkPivot(KObject* object, sdk::KZelNode* node)
{
    KProperty* property = object->FindPropertyByName("IKPivot");
    sdk::KZelMarker* marker = node ? node->GetMarker() : nullptr;
    // A node without a marker, or an object that never got a pivot property, keeps whatever pivot
    // it has; nothing is reset to zero.
    if (!property || !marker)
        return;
    double pivot[3] = {0, 0, 0};
    property->GetRawData(pivot, sizeof pivot);
    marker->IKPivot.Set(zelsdk_2012_0::zelVectorTemplate3<double>(pivot[0], pivot[1], pivot[2]));
}

} // namespace

// Loads one "Property" field into the curve node of the given clip node. The caller has already
// opened the field and closes it afterwards, so this method may return early but must balance the
// block it opens itself.
void KZelMotionClip::ReadProperty(KZelFields& fields, KObject* object, int index)
{
    const KString channel = fields.FieldReadC("");
    KProperty* property = object ? object->FindPropertyByName(channel.Buffer()) : nullptr;
    // The fixed transform names need not exist as property names on the object, so they are mapped
    // to the transform's own properties. For example, "Transform.Local.Rotation" that is not found
    // by name ends up at GetLclRotationProperty.
    if (!property && object && object->Is(KTransformNode::ClassId)) {
        auto* transform = static_cast<KTransformNode*>(object);
        if (channel == "Transform.Local.Translation")
            property = transform->GetLclTranslationProperty();
        else if (channel == "Transform.Local.Rotation")
            property = transform->GetLclRotationProperty();
        else if (channel == "Transform.Local.Scaling")
            property = transform->GetLclScalingProperty();
        else if (channel == "Transform.Visibility")
            property = transform->FindPropertyByName("Visibility");
    }
    if (!fields.FieldReadBlockBegin())
        return;
    const KString type = fields.FieldReadC("Type", "VOID");
    // A channel the object does not have yet is created from the recorded type, as an animatable
    // user property. With a null object or an empty channel name there is nothing to create it on
    // or by.
    if (!property && object && !channel.IsEmpty()) {
        // The host makes properties of the plain numeric types only; "VOID" and the others make none.
        const KDataType* hostType = type == "Number"   ? &KDataTypeNumber::DataType
                                    : type == "Color"  ? &KDataTypeColor::DataType
                                    : type == "Vector" ? &KDataTypeVector::DataType
                                                       : nullptr;
        if (hostType)
            property = object->PropertyCreate(channel.Buffer(), *hostType, kPropertyAnimatable | kPropertyUser, true);
    }
    // The property is switched to animated before its animation node is requested, and the keys
    // are then retrieved into that node. Properties that cannot be animated are passed over.
    if (property && property->IsAnimatable()) {
        auto* evaluation = dynamic_cast<KEvaluationProperty*>(property);
        if (evaluation && !evaluation->IsAnimated())
            evaluation->SetAnimated(true, KFCurveLayerInfo::Base);
        if (auto* node = static_cast<KFCurveNode*>(CreateAnimationNode(index, property, true, false, nullptr)))
            KFCurveNode_ZelRetrieve(node, fields, "Channel");
    }
    // Reached even when no property was found, so that an unusable channel is skipped and the
    // caller can go on to the next one.
    fields.FieldReadBlockEnd();
}

// Writes the channels in the layout ReadProperty expects: the name as the field's value, then a
// block with the type and the curve data. "orphan" is true when the clip node has no host object
// bound to it.
void KZelMotionClip::WriteProperties(KZelFields& fields, sdk::KZelNode* node, bool orphan)
{
    ForEachCurveProperty(node, [&](sdk::KZelProperty& property) {
        if (!property.GetFlag(sdk::ZelPropertyFlags::eZelAnimatable))
            return;
        sdk::KZelAnimCurveNode* curveNode = StoryCurveNode(property);
        // The curve node's user data is cast to a host curve node without a check, so nothing else
        // may be stored there. A property without a curve node, or whose curve node carries no
        // host node, is left out.
        auto* hostNode = curveNode ? static_cast<KFCurveNode*>(curveNode->GetUserDataPtr()) : nullptr;
        if (!hostNode)
            return;
        // Declared here so that the name returned by ChannelName stays valid through the write
        // below.
        KString own;
        fields.FieldWriteBegin("Property");
        fields.FieldWriteC(ChannelName(property, own));
        fields.FieldWriteBlockBegin();
        const KDataType* type = ZelAM_ToHostDataType(property.GetPropertyDataType());
        fields.FieldWriteC("Type", type ? type->GetName() : "");
        // With no host object behind the node, the curve node's property link is cleared before it
        // is stored. This changes the live curve node, not just the output.
        if (orphan)
            hostNode->SetProperty(nullptr);
        KFCurveNode_ZelStore(hostNode, fields, "Channel");
        fields.FieldWriteBlockEnd();
        fields.FieldWriteEnd();
    });
}

bool KZelMotionClip::WriteDescription(IZelObject* stream, const char* reference)
{
    const int count = GetNodeCount();
    // Having nothing to write counts as success, and no AnimationNodes field is produced at all.
    if (count == 0 || !stream)
        return true;
    KZelFields fields(stream->GetZel());
    fields.FieldWriteBegin("AnimationNodes");
    fields.FieldWriteBlockBegin();
    fields.FieldWriteD("Version", 1.0);
    // Index 0 is not written. With a count of 3, nodes 1 and 2 are stored; with a count of 1 the
    // block holds only the version.
    for (int i = 1; i < count; ++i) {
        sdk::KZelNode* node = GetNode(i);
        if (!node)
            continue;
        KObject* object = GetBoundObject(i);
        if (object) {
            const char* type = "";
            // The first match decides, so an object that is a marker is recorded as one even if it
            // would also answer one of the queries below.
            if (object->Is(KModelMarker::ClassId))
                type = "KModelMarker";
            else if (object->IQuery(54338798, 0) || object->IQuery(348349, 0) || object->IQuery(90234650, 0))
                type = "KLimbNode";
            else if (object->Is(KCamera::ClassId))
                type = "KCamera";
            // Only transform nodes have a parent to record; for other objects the ParentNodeName
            // field is omitted.
            KTransformNode* parent =
                object->Is(KTransformNode::ClassId) ? static_cast<KTransformNode*>(object)->GetParent() : nullptr;
            fields.FieldWriteBegin("AnimationNode");
            fields.FieldWriteC(ObjectReference(object).Buffer());
            fields.FieldWriteC(object->GetObjectLabelName().Buffer());
            fields.FieldWriteBlockBegin();
            fields.FieldWriteC("NodeType", type);
            if (parent)
                fields.FieldWriteC("ParentNodeName", parent->GetObjectName());
            if (object->Is(KModelMarker::ClassId)) {
                const int kind = static_cast<KModelMarker*>(object)->GetMarkerKind();
                // Kind 2 is recorded as Fk and kind 3 as Ik with its pivot; any other kind becomes
                // a plain Marker. ReadDescription picks the object to create from these words.
                if (kind == 2) {
                    fields.FieldWriteC("EffectorType", "Fk");
                } else if (kind == 3) {
                    fields.FieldWriteC("EffectorType", "Ik");
                    double pivot[3] = {0, 0, 0};
                    // Without the property the pivot is still written, as 0, 0, 0.
                    if (KProperty* property = object->FindPropertyByName("IKPivot"))
                        property->GetRawData(pivot, sizeof pivot);
                    fields.FieldWrite3D("Pivot", pivot);
                } else {
                    fields.FieldWriteC("EffectorType", "Marker");
                }
            }
        } else {
            // With no bound object, the type is derived from the node's attribute, using the same
            // type names as above. For example, attribute type 3 gives "KLimbNode", and a node
            // without an attribute counts as 0.
            sdk::KZelNodeAttribute* attribute = node->GetNodeAttribute();
            const int attributeType = attribute ? static_cast<int>(attribute->GetAttributeType()) : 0;
            const char* type = attributeType == 2 ? "KModelMarker" : attributeType == 3 ? "KLimbNode"
                               : attributeType == 7 ? "KCamera"
                                                    : "";
            fields.FieldWriteBegin("AnimationNode");
            // Only one name is available here, whereas a bound object writes a reference and a
            // label. The reader uses the reference as the label when the label comes back empty.
            fields.FieldWriteC(node->GetName());
            fields.FieldWriteBlockBegin();
            fields.FieldWriteC("NodeType", type);
            if (sdk::KZelNode* parent = node->GetParent())
                fields.FieldWriteC("ParentNodeName", parent->GetName());
            if (sdk::KZelMarker* marker = node->GetMarker()) {
                const int kind = static_cast<int>(marker->GetType());
                if (kind == 2) {
                    fields.FieldWriteC("EffectorType", "Fk");
                } else if (kind == 3) {
                    fields.FieldWriteC("EffectorType", "Ik");
                    double pivot[3] = {0, 0, 0};
                    const auto value = marker->IKPivot.Get();
                    for (int k = 0; k < 3; ++k)
                        pivot[k] = value[k];
                    fields.FieldWriteBegin("Pivot");
                    for (double v : pivot)
                        fields.FieldWriteD(v);
                    fields.FieldWriteEnd();
                } else {
                    fields.FieldWriteC("EffectorType", "Marker");
                }
            }
        }
        fields.FieldWriteC("Reference", reference ? reference : "");
        WriteProperties(fields, node, object == nullptr);
        fields.FieldWriteBlockEnd();
        fields.FieldWriteEnd();
    }
    fields.FieldWriteBlockEnd();
    fields.FieldWriteEnd();
    return true;
}

// Returns false only when there is no stream or it holds no AnimationNodes field. Individual nodes
// that cannot be rebuilt are skipped without changing the result.
bool KZelMotionClip::ReadDescription(IZelObject* stream)
{
    if (!stream)
        return false;
    KZelFields fields(stream->GetZel());
    if (!fields.FieldReadBegin("AnimationNodes"))
        return false;
    fields.FieldReadBlockBegin();
    const double version = fields.FieldReadD("Version", 0.0);
    std::vector<KObject*> temporary;
    // An absent version reads as 0.0 and is accepted, like the 1.0 written above. From 2.0 on the
    // nodes are not read, yet the block is still closed and the result is true.
    if (version < 2.0) {
        while (fields.FieldReadBegin("AnimationNode")) {
            KString reference = fields.FieldReadC("");
            KString label = fields.FieldReadC("");
            if (label.IsEmpty())
                label = reference;
            KObject* existing = ObjectFetch(stream, reference.Buffer());
            const bool hasBlock = fields.FieldReadBlockBegin();
            // Stays -1 when no clip node is made for this entry, and the properties are then not
            // read.
            int index = -1;
            KObject* object = existing;
            const bool hasType = hasBlock && fields.FieldReadBegin("NodeType");
            // An object already in the stream is bound as it is and its recorded type is ignored,
            // though the opened type field still has to be closed. A character found this way is
            // not added, so its index remains -1.
            if (existing || !hasType) {
                if (hasType)
                    fields.FieldReadEnd();
                // A node that names no host object and has no type gets a plain node, so that
                // its keys still come in.
                if (!(existing && existing->Is(KCharacter::ClassId)))
                    index = AddObject(existing, -1);
                if (!existing)
                    SetNodeName(index, label.Buffer());
            } else {
                const KString type = fields.FieldReadC("");
                const char* t = type.Buffer();
                KObject* created = nullptr;
                // Each kind is accepted under more than one name. Characters are deliberately
                // matched first and create nothing; otherwise they would fall through to the last
                // branch and become a null model.
                if (!std::strcmp(t, "KXCharacter") || !std::strcmp(t, "KCharacter")) {
                    created = nullptr;
                } else if (!std::strcmp(t, "KXSkeleton") || !std::strcmp(t, "KLimbNode")) {
                    created = KLimbNodeCreate(label.Buffer());
                } else if (!std::strcmp(t, "KXSkeletonRoot") || !std::strcmp(t, "KModelRoot")) {
                    created = KModelRootCreate(label.Buffer(), true);
                } else if (!std::strcmp(t, "KXEffector") || !std::strcmp(t, "KModelMarker")) {
                    // An effector word other than these three creates no object, so the whole
                    // entry is passed over.
                    const KString effector = fields.FieldReadC("EffectorType", "");
                    if (effector == "Marker") {
                        created = KMarkerCreate(label.Buffer(), true);
                    } else if (effector == "Fk") {
                        created = KFKEffectorCreate(label.Buffer());
                    } else if (effector == "Ik") {
                        created = KIKEffectorCreate(label.Buffer());
                        double pivot[4] = {0, 0, 0, 1};
                        fields.FieldReadDn("Pivot", pivot, 3);
                        // The pivot has to be on the object before CopyIkPivot runs further down,
                        // since that is where it is picked up.
                        IkPivotProperty(created)->SetRawData(pivot);
                    }
                } else if (!std::strcmp(t, "KXCamera") || !std::strcmp(t, "KCamera")) {
                    created = KCameraCreate(label.Buffer(), true, 7, false, false);
                    fields.FieldReadC("CameraInterestNodeName", "");
                } else {
                    created = KModelNull::Create(label.Buffer());
                }
                fields.FieldReadEnd();
                if (created) {
                    int parentIndex = -1;
                    if (fields.FieldReadBegin("ParentNodeName")) {
                        const KString parentName = fields.FieldReadC("");
                        fields.FieldReadEnd();
                        // Only temporaries built earlier can match, so a parent has to precede its
                        // children in the stream. The first one with the label wins, and the host
                        // objects are linked only if both are transforms.
                        for (KObject* candidate : temporary) {
                            if (candidate->GetObjectLabelName() == parentName) {
                                if (candidate->Is(KTransformNode::ClassId) && created->Is(KTransformNode::ClassId))
                                    static_cast<KTransformNode*>(candidate)
                                        ->AddChild(static_cast<KTransformNode*>(created));
                                break;
                            }
                        }
                        // The scene parent is looked up by name separately, whether or not a
                        // temporary matched above.
                        parentIndex = KZelSceneNodeIndexByName(GetScene(), parentName.Buffer());
                    }
                    // Written objects: the export gives the node the attribute of the object's kind.
                    created->SetObjectFlags(kObjectSaveable | kObjectStoreable, true);
                    index = AddObject(created, parentIndex);
                    ReleaseNodeData(index);
                    // The temporary object is destroyed at the end, so its pivot is copied to the
                    // node's marker now, once AddObject has supplied the index.
                    CopyIkPivot(created, GetNode(index));
                    // Added only after the parent search, so an object can never be found as its
                    // own parent.
                    temporary.push_back(created);
                    object = created;
                }
            }
            if (index != -1 && hasBlock) {
                if (fields.FieldReadBegin("ReferenceInherit"))
                    fields.FieldReadEnd();
                while (fields.FieldReadBegin("Property")) {
                    ReadProperty(fields, object, index);
                    fields.FieldReadEnd();
                }
            }
            if (hasBlock)
                fields.FieldReadBlockEnd();
            fields.FieldReadEnd();
        }
    }
    // Parents come before their children in the list, so going backwards destroys children first:
    // Hip, Knee, Foot is taken down as Foot, Knee, Hip.
    for (auto it = temporary.rbegin(); it != temporary.rend(); ++it)
        (*it)->Destroy();
    fields.FieldReadBlockEnd();
    fields.FieldReadEnd();
    return true;
}
