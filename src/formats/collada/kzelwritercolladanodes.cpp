// The Collada writer's node tree: node elements, their ids, geometric pivots, attribute
// instances and extras.

#include "formats/collada/kzelwritercollada.h"

#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladaid.h"
#include "formats/collada/zelcolladautils.h"
#include "math/kzelquaternion.h"
#include "math/kzelvector4.h"
#include "object/kzelproperty.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <vector>

#include <libxml/valid.h>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

KString Vector3Text(const KZelVector4& vector)
{
    return KString(vector[0]) + " " + KString(vector[1]) + " " + KString(vector[2]);
}

// "Node <name> will lose ..." warnings of attributes the format has no element for.
KString LostGeometry(const char* what, KZelNode* node)
{
    return KString(what) + "Node " + node->GetName() + " will lose its geometric information." +
           " The node transforms will be saved.";
}

// The id a node asks for: its "COLLADA_ID" when it has one (coded unless it already is an XML
// name without ':'), else its written name.
KString WantedNodeId(KZelNode* node, const KString& name)
{
    // The property wins over the name. xmlValidateNCName returns 0 for a valid name, and its
    // second argument 0 allows no blanks around it. So "leg_01" is returned as it stands, while "1
    // leg", with its leading digit and its space, goes through EncodeName.
    const KZelProperty property = node->FindProperty(COLLADA_ID.Buffer(), true);
    if (!property.IsValid())
        return name;
    KString id;
    property.Get(&id, eZelTypeString);
    if (!id.IsEmpty() && xmlValidateNCName(Xml(id.Buffer()), 0) == 0)
        return id;
    return EncodeName(id);
}

} // namespace

// Fills mObjectIds for the nodes below root, not for root itself, parents before their children
// and siblings in scene order. With the ids claimed before the nodes are written, ExportNodeExtra
// can refer to a target whose element comes later in the document.
void KZelWriterCollada::ClaimNodeIds(KZelNode* root)
{
    std::vector<KZelNode*> pending;
    // Pushed last to first, so that the stack hands the first child out first and ids are claimed
    // in scene order.
    for (int i = root->GetChildCount() - 1; i >= 0; --i)
        pending.push_back(root->GetChild(i));
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        mObjectIds[node] = ClaimId(WantedNodeId(node, WrittenName(node)));
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

// Each frame holds a node whose element is open. The loop enters that node's next child or, when
// none is left, writes the extra and drops the frame. A node whose element can't be created is
// reported and gets no frame, so its whole subtree is left out while its siblings go on.
void KZelWriterCollada::ExportNodeRecursive(xmlNode* parent, KZelNode* node)
{
    // Depth first with a stack of its own: a scene may be deeper than the call stack allows.
    // A node's extra is written once its child nodes are, as the schema orders them.
    struct Frame
    {
        KZelNode* mNode;
        xmlNode* mElement;
        // Set by ExportNode when both the transform and the attribute were written. Without it the
        // node still gets its children, but no extra.
        bool mComplete;
        int mNextChild;
    };
    std::vector<Frame> frames;
    auto enter = [&](xmlNode* under, KZelNode* current) {
        bool complete = false;
        xmlNode* element = ExportNode(under, current, complete);
        if (!element) {
            AddNotificationError(KString("Could not export node ") + current->GetName());
            return;
        }
        frames.push_back(Frame{current, element, complete, 0});
    };
    enter(parent, node);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.mNextChild < frame.mNode->GetChildCount()) {
            // The index has to advance before enter() runs: the push there may reallocate the
            // vector and leave the frame reference dangling. The loop therefore goes on at once
            // and fetches the top frame anew.
            KZelNode* child = frame.mNode->GetChild(frame.mNextChild++);
            enter(frame.mElement, child);
            continue;
        }
        if (frame.mComplete)
            ExportNodeExtra(frame.mElement, frame.mNode);
        frames.pop_back();
    }
}

// Returns null if the element itself could not be made. Later failures return the element with
// complete left false, so the caller can still hang the child nodes under it.
xmlNode* KZelWriterCollada::ExportNode(xmlNode* parent, KZelNode* node, bool& complete)
{
    complete = false;
    xmlNode* element = AppendChildElement(parent, "node");
    if (!element)
        return nullptr;
    const KString name = WrittenName(node);
    // Normally the id ClaimNodeIds stored. A node it didn't visit, such as the root it was given,
    // claims one here.
    KString id = GetObjectId(node);
    if (id.IsEmpty())
        id = ClaimId(WantedNodeId(node, name));
    AppendAttribute(element, "name", name);
    AppendAttribute(element, "id", id);
    if (KZelObject* layer = node->GetDstObject(KZelDisplayLayer::ClassId, 0))
        AppendAttribute(element, "layer", WrittenName(layer));
    AppendAttribute(element, "sid", name);
    mStatus = ExportTransform(element, node);
    if (!mStatus)
        return element;

    // The geometric offset moves the node's attribute but not its children. It therefore goes into
    // an extra child node that holds the attribute instance, while the scene children are appended
    // to the outer element.
    const KZelVector4 translation = node->GetGeometricTranslation(KZelNode::eSourcePivot);
    const KZelVector4 rotation = node->GetGeometricRotation(KZelNode::eSourcePivot);
    const KZelVector4 scaling = node->GetGeometricScaling(KZelNode::eSourcePivot);
    const bool rotated =
        std::fabs(rotation[0]) >= 1e-6 || std::fabs(rotation[1]) >= 1e-6 || std::fabs(rotation[2]) >= 1e-6;
    const bool scaled = DiffersFromUniform(scaling, 1.0);
    xmlNode* instanceElement = element;
    if (IsNonZeroVector(translation) || rotated || scaled) {
        instanceElement = AppendChildElement(element, "node");
        if (!instanceElement)
            return element;
        const KString pivotName = name + "-Pivot";
        AppendAttribute(instanceElement, "id", ClaimId(pivotName));
        AppendAttribute(instanceElement, "name", pivotName);
        AppendChildElement(instanceElement, "translate", Vector3Text(translation));
        KZelQuaternion quaternion;
        quaternion.ComposeSphericalXYZ(rotation);
        // Rounding can leave w slightly outside -1 to 1, where acos returns NaN; the clamp
        // prevents that.
        const double w = std::fmax(-1.0, std::fmin(1.0, quaternion[3]));
        // w is the cosine of half the angle, and the last factor turns radians into degrees. For w
        // = 0.7071, acos gives 0.7854, and doubled and converted that is 90.
        const double angle = std::acos(w) * 2.0 * 57.29577951308232;
        const double length =
            std::sqrt(quaternion[0] * quaternion[0] + quaternion[1] * quaternion[1] + quaternion[2] * quaternion[2]);
        KZelVector4 axis(0.0, 0.0, 0.0, angle);
        // The vector part has the length of the sine of half the angle, so dividing by it yields a
        // unit axis. With no rotation it is near zero: the division is skipped and the axis stays
        // 0 0 0, beside an angle of about 0.
        if (std::fabs(length) > 9.999999974752427e-07)
            for (int i = 0; i < 3; ++i)
                axis[i] = static_cast<float>(quaternion[i] / length);
        // COLLADA applies the transforms of a node from the last element to the first, so the
        // attribute is scaled, then rotated, then moved. Translate and rotate are written even
        // when they change nothing, scale just when it differs from 1.
        AppendChildElement(instanceElement, "rotate", Vector3Text(axis) + " " + KString(angle));
        if (scaled)
            AppendChildElement(instanceElement, "scale", Vector3Text(scaling));
    }
    mStatus = ExportNodeAttribute(instanceElement, node);
    complete = mStatus;
    return element;
}

// Picks the writer by attribute type. A node without an attribute is a plain group and succeeds
// with nothing written, which lets ExportNode mark it complete.
bool KZelWriterCollada::ExportNodeAttribute(xmlNode* element, KZelNode* node)
{
    KZelNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute)
        return true;
    // The writers of the attributes, by type.
    struct Row
    {
        KZelNodeAttribute::EAttributeType mType;
        AttributeWriter mWrite;
    };
    // Patches share the NURBS writer. A type without a row ends in ExportUnknownAttribute, so a
    // new type needs its row here to be written at all.
    static const Row kWriters[] = {
        {KZelNodeAttribute::eAttributeNull, &KZelWriterCollada::ExportNullAttribute},
        {KZelNodeAttribute::eAttributeMarker, &KZelWriterCollada::ExportMarkerAttribute},
        {KZelNodeAttribute::eAttributeSkeleton, &KZelWriterCollada::ExportSkeletonAttribute},
        {KZelNodeAttribute::eAttributeCameraSwitcher, &KZelWriterCollada::ExportCameraSwitcherAttribute},
        {KZelNodeAttribute::eAttributeCamera, &KZelWriterCollada::ExportCameraAttribute},
        {KZelNodeAttribute::eAttributeLight, &KZelWriterCollada::ExportLightAttribute},
        {KZelNodeAttribute::eAttributeMesh, &KZelWriterCollada::ExportMeshAttribute},
        {KZelNodeAttribute::eAttributeNurb, &KZelWriterCollada::ExportNurbsAttribute},
        {KZelNodeAttribute::eAttributePatch, &KZelWriterCollada::ExportNurbsAttribute},
    };
    const KZelNodeAttribute::EAttributeType type = attribute->GetAttributeType();
    for (const Row& row : kWriters)
        if (row.mType == type)
            return (this->*row.mWrite)(element, node);
    return ExportUnknownAttribute(element, node);
}

bool KZelWriterCollada::ExportNullAttribute(xmlNode*, KZelNode* node)
{
    // Success despite the warning: a false result would make ExportNode leave the node incomplete
    // and cost it its extra. The marker, camera switcher and unknown writers do the same.
    AddNotificationWarning(LostGeometry("Null not supported by COLLADA. ", node));
    return true;
}

bool KZelWriterCollada::ExportMarkerAttribute(xmlNode*, KZelNode* node)
{
    AddNotificationWarning(LostGeometry("Marker not supported by COLLADA. ", node));
    return true;
}

bool KZelWriterCollada::ExportSkeletonAttribute(xmlNode* element, KZelNode*)
{
    AppendAttribute(element, "type", "JOINT");
    return true;
}

bool KZelWriterCollada::ExportCameraSwitcherAttribute(xmlNode*, KZelNode* node)
{
    AddNotificationWarning(LostGeometry("Camera switcher not supported by COLLADA. ", node));
    return true;
}

bool KZelWriterCollada::ExportUnknownAttribute(xmlNode*, KZelNode* node)
{
    AddNotificationWarning(LostGeometry("Warning: Unknown geometry. ", node));
    return true;
}

// Both techniques share one extra element: visibility for each node that gets here, the target
// just for nodes that have one.
void KZelWriterCollada::ExportNodeExtra(xmlNode* element, KZelNode* node)
{
    xmlNode* extra = AppendChildElement(element, "extra");
    AppendChildElement(AddTechnique(extra, "FCOLLADA"), "visibility", node->Visibility.Get());
    if (KZelNode* target = node->GetTarget()) {
        // The target's element id, which the reader looks nodes up by.
        KString id = GetObjectId(target);
        // A target without a stored id is referred to by its written name instead.
        if (id.IsEmpty())
            id = WrittenName(target);
        AppendChildElement(AddTechnique(extra, "ZEL"), "target", MakeURI(id));
    }
}

} // namespace zelsdk_2012_0
