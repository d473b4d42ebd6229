// The Collada reader's visual scene: the node tree with its attributes, display layers and
// targets, and the scene-wide extension techniques.

#include "formats/collada/kzelreadercollada.h"

#include "formats/collada/zelcolladaelement.h"
#include "math/kzelvector4.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"
#include "scene/kzelsystemunit.h"

#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

KString Tag(xmlNode* element)
{
    KString tag;
    return GetElementName(element, tag);
}

// A unit conversion needs two finite, positive units; a unit read as 0 (a meter that is not
// a number) or below would turn every position into infinities.
bool IsUsableUnit(const KZelSystemUnit& unit)
{
    // NaN would fail the comparison too; isfinite is what also keeps out an infinite factor.
    return std::isfinite(unit.GetScaleFactor()) && unit.GetScaleFactor() > 0.0;
}

// Keeps the nesting count of node elements right on every way out of a node read.
class DepthGuard
{
public:
    // Holds a reference to the counter, so the counter has to outlive the guard. It serves both
    // the depth of nested nodes and the depth of instancing.
    explicit DepthGuard(int& depth) : mDepth(depth) { ++mDepth; }
    ~DepthGuard() { --mDepth; }
    // A copy would count down twice for one count up.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& mDepth;
};

} // namespace

// Finds the one visual scene that the <scene> element instances; other visual scenes in the
// library are not read. Each missing link in that path reports its own error and ends the read
// with false.
bool KZelReaderCollada::ReadScene(xmlNode* root)
{
    xmlNode* scene = FindChildElement(root, "scene");
    if (!scene) {
        AddNotificationError("There is no <scene> element in this COLLADA file.");
        return false;
    }
    xmlNode* instance = FindChildElement(scene, "instance_visual_scene");
    if (!instance) {
        AddNotificationError("There is no <instance_visual_scene> element in the <scene> element.");
        return false;
    }
    const KString id = GetURLId(instance);
    xmlNode* library = FindChildElement(root, "library_visual_scenes");
    if (!library) {
        AddNotificationError("There is no <library_visual_scene> element in this COLLADA file.");
        return false;
    }
    xmlNode* visualScene = FindChildElementByAttribute(library, "id", id.Buffer(), "");
    if (!visualScene) {
        AddNotificationError(KString("There is no <visual_scene> element with ID ") + Quoted(id) + ".");
        return false;
    }
    return ReadVisualScene(visualScene, mScene);
}

bool KZelReaderCollada::ReadVisualScene(xmlNode* visualScene, KZelScene* scene)
{
    const KString id = GetAttributeText(visualScene, "id");
    NameAfterElement(scene, GetAttributeText(visualScene, "name"), id);
    // Without a root asset the document unit is the one the scene already has.
    const KZelSystemUnit documentUnit =
        mGlobalSettings ? mGlobalSettings->GetSystemUnit() : scene->GetGlobalSettings().GetSystemUnit();
    // Starts equal to the document unit, so that without a <unit> in the visual scene's own
    // <asset> the comparison at the end finds no difference and nothing is converted.
    KZelSystemUnit visualSceneUnit = documentUnit;

    // The readers of the techniques of the visual scene's extras, by profile.
    struct Row
    {
        const char* mProfile;
        SceneTechniqueReader mRead;
    };
    // Every reader in the table has the same signature, even if it has no use for the scene. A new
    // profile needs a row here and a method of that form.
    static const Row kTechniques[] = {
        {"DREMOR", &KZelReaderCollada::ReadDremorSceneTechnique},
        {"FCOLLADA", &KZelReaderCollada::ReadFColladaSceneTechnique},
        {"TAMO", &KZelReaderCollada::ReadDisplayLayers},
    };

    for (xmlNode* child = visualScene->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "node")) {
            // A null result means the node was refused or dropped; its siblings are still read.
            if (KZelNode* node = ReadNode(child))
                scene->GetRootNode()->AddChild(node);
        } else if (IsElement(child, "extra")) {
            // Run as soon as the <extra> is met, so ReadDisplayLayers can find by id just the
            // nodes that were read before this element.
            for (xmlNode* technique = FindChildElement(child, "technique"); technique;
                 technique = FindChildElement(child, "technique", technique)) {
                const KString profile = GetAttributeText(technique, "profile");
                const Row* row = nullptr;
                for (const Row& candidate : kTechniques)
                    if (profile == candidate.mProfile)
                        row = &candidate;
                if (row)
                    (this->*row->mRead)(technique, scene);
                else
                    AddNotificationWarning(KString("The unsupported technique element with profile ") +
                                           Quoted(profile) + " in visual_scene element " + Quoted(id));
            }
        } else if (IsElement(child, "asset")) {
            // Only recorded here: the nodes may not all be read yet, so the conversion waits until
            // the end.
            if (xmlNode* unit = FindChildElement(child, "unit"))
                ReadUnit(visualSceneUnit, unit);
        } else {
            AddNotificationError(KString("Structure ") + Tag(child) + " unknown");
        }
    }

    // Skins waited for the whole visual scene: their joints may be any node of it.
    for (const auto& pending : mPendingSkins)
        BindSkin(pending.first, pending.second);

    // Targets are resolved after the whole tree, since a node may aim at one that comes later in
    // the document. An id that matches no node leaves the node without a target.
    for (const auto& entry : mNodeTargets) {
        const auto target = mNodesById.find(entry.second);
        if (entry.first && target != mNodesById.end() && target->second)
            entry.first->SetTarget(target->second);
    }

    // Comes last because it works on what hangs under the root node: nodes attached afterwards
    // would keep the visual scene's unit.
    if (visualSceneUnit != documentUnit) {
        if (IsUsableUnit(visualSceneUnit) && IsUsableUnit(documentUnit))
            documentUnit.ConvertChildren(scene->GetRootNode(), visualSceneUnit,
                                         KZelSystemUnit::DefaultConversionOptions);
        else
            AddNotificationWarning("The unit of the visual_scene element is not usable: its nodes keep their values.");
    }
    return true;
}

bool KZelReaderCollada::ReadDisplayLayers(xmlNode* technique, KZelScene*)
{
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (!IsElement(child, "layer")) {
            AddNotificationWarning(KString("The unsupported element in visual_scene TAMO extension: ") +
                                   Quoted(Tag(child)));
            continue;
        }
        const KString name = GetAttributeText(child, "name");
        // A layer without a name makes no display layer: its nodes stay where they are.
        KZelDisplayLayer* layer = name.IsEmpty() ? nullptr : GetDisplayLayer(DecodeName(name));
        if (!layer)
            continue;
        // The text of a layer is a list of node ids, read one at a time. Ids that belong to no
        // node read so far are passed over without a warning.
        ElementContentAccessor content(child);
        KString nodeId;
        while (content.GetNext(&nodeId)) {
            const auto node = mNodesById.find(nodeId);
            if (node != mNodesById.end() && node->second)
                layer->AddMember(node->second);
        }
    }
    return true;
}

// Returns false for an id that is to be left out. The match is exact, so "top" is caught but "Top"
// or "top1" is not. ReadNode applies it to the id of the node, and so a match leaves out the node
// with everything below it.
bool KZelReaderCollada::FilterDefaultViewCamera(const KString& id)
{
    static const char* const kDefaultViews[] = {"persp", "top", "bottom", "left", "right", "side", "front", "back"};
    for (const char* view : kDefaultViews) {
        if (id == view) {
            AddNotificationWarning(KString("Camera ") + id + " will not be imported.");
            return false;
        }
    }
    return true;
}

// Looks for an existing layer first, so that the layer attributes of nodes and the layers of the
// TAMO technique share one layer per name. Callers pass the decoded name, and both must do so for
// the names to meet.
KZelDisplayLayer* KZelReaderCollada::GetDisplayLayer(const KString& name)
{
    KZelObject* found = mScene->FindSrcObject(KZelDisplayLayer::ClassId, name.Buffer());
    return found ? static_cast<KZelDisplayLayer*>(found) : KZelDisplayLayer::Create(mScene, name.Buffer());
}

// Makes every node the reader creates for a node element, within two limits: one on all nodes and
// one on those made while a library node is instanced. Null means a limit was reached or creation
// failed, and callers must expect it.
KZelNode* KZelReaderCollada::NewNode(KZelDisplayLayer* layer)
{
    const bool instanced = mInstanceDepth > 0;
    // The test is "at least", as the count does not yet include the node asked for: with a limit
    // of 3, the third node is made and the fourth is refused.
    const bool full = mNodesMade >= kMaxNodesPerDocument;
    if (full || (instanced && mInstancedNodesMade >= mMaxInstancedNodes)) {
        if (!mNodeLimitReported)
            AddNotificationError(full ? KString("The document makes more than ") + KString(kMaxNodesPerDocument) +
                                            " nodes: the other nodes are not imported."
                                      : KString("The document instances more than ") + KString(mMaxInstancedNodes) +
                                            " nodes: the other instances are not imported.");
        // One flag serves both limits, so a document gets a single error however many nodes are
        // turned away.
        mNodeLimitReported = true;
        return nullptr;
    }
    KZelNode* node = KZelNode::Create(mScene, "");
    if (!node)
        return nullptr;
    // Counted after creation succeeded. An instanced node counts towards both limits.
    ++mNodesMade;
    if (instanced)
        ++mInstancedNodesMade;
    if (layer)
        layer->AddMember(node);
    return node;
}

void KZelReaderCollada::NameAfterElement(KZelObject* object, const KString& name, const KString& id)
{
    SetObjectNameAndId(object, name, id);
    // Decodes the name the object now has, whichever one SetObjectNameAndId settled on, instead of
    // the raw attribute.
    object->SetName(DecodeName(object->GetName()).Buffer());
}

KZelNode* KZelReaderCollada::ReadNode(xmlNode* element)
{
    // Bounds the recursion, which also runs through instanced nodes. The test stands before the
    // guard, so the counter holds the number of node elements already open above this one.
    if (mNodeDepth >= kMaxNodeDepth) {
        AddNotificationError(KString("The node element with ID ") + Quoted(GetAttributeText(element, "id")) +
                             " is nested deeper than " + KString(kMaxNodeDepth) + " levels: it is not imported.");
        return nullptr;
    }
    DepthGuard depth(mNodeDepth);
    // Marks the element as being read for the length of this call; ReadLibraryNode looks at this
    // set to detect a node that instances itself.
    const ElementInProgress ancestor(mNodesInProgress, element);
    const KString name = GetAttributeText(element, "name");
    const KString id = GetAttributeText(element, "id");
    const KString sid = GetAttributeText(element, "sid");
    const KString layerName = GetAttributeText(element, "layer");
    if (!FilterDefaultViewCamera(id))
        return nullptr;

    NodeReadState state;
    state.mElement = element;
    state.mLayer = layerName.IsEmpty() ? nullptr : GetDisplayLayer(DecodeName(layerName));
    state.mNode = NewNode(state.mLayer);
    if (!state.mNode)
        return nullptr;
    // Comes before the children because ReadInstanceLight turns the post-rotation set here; read
    // later, the transforms could overwrite that turn.
    ReadTransform(element, state.mNode);
    // From here on mNode is the node of the element and mCurrent the one the next instance goes
    // to. They are the same until the first instance has given mNode an attribute.
    state.mCurrent = state.mNode;

    // The readers of a node's children, by tag. Transforms are read with the stack above.
    struct Row
    {
        const char* mTag;
        NodeChildReader mRead;
    };
    static const Row kChildren[] = {
        {"node", &KZelReaderCollada::ReadChildNode},
        {"instance_node", &KZelReaderCollada::ReadInstanceNode},
        {"extra", &KZelReaderCollada::ReadNodeExtra},
        {"instance_geometry", &KZelReaderCollada::ReadInstanceGeometry},
        {"instance_controller", &KZelReaderCollada::ReadInstanceController},
        {"instance_light", &KZelReaderCollada::ReadInstanceLight},
        {"instance_camera", &KZelReaderCollada::ReadInstanceCamera},
    };
    // Known tags that ReadTransform deals with; listed so that they are not reported as unknown.
    static const char* const kPassedOver[] = {"lookat", "matrix", "rotate", "scale", "skew", "translate"};

    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        bool passedOver = false;
        for (const char* tag : kPassedOver)
            passedOver = passedOver || IsElement(child, tag);
        if (passedOver)
            continue;
        const Row* row = nullptr;
        for (const Row& candidate : kChildren)
            if (IsElement(child, candidate.mTag))
                row = &candidate;
        // The result of the reader is not used: a child that fails is left out and the rest of the
        // node is still read.
        if (row)
            (this->*row->mRead)(child, state);
        else
            AddNotificationError(KString("Structure ") + Tag(child) + " unknown");
        // The first instance goes to the node itself, every further one to a child of its own.
        if (state.mCurrent && state.mCurrent->GetNodeAttribute()) {
            // Traced for three instances: the first stays on mNode and a spare node A is made, the
            // second fills A, which becomes a child, and a spare B is made, the third fills B,
            // which also becomes a child, and a last spare is left over. The test keeps mNode from
            // becoming its own child.
            if (state.mCurrent != state.mNode)
                state.mNode->AddChild(state.mCurrent);
            // May be null once a limit is reached, which is why readers of instances have to test
            // mCurrent.
            state.mCurrent = NewNode(state.mLayer);
        }
    }
    // Takes back what NewNode counted, so a discarded node does not use up the limits. The
    // instance depth is the same here as when the node was made, because ReadLibraryNode holds it
    // for the whole of ReadNode.
    auto forget = [this](KZelNode* node) {
        node->Destroy();
        --mNodesMade;
        if (mInstanceDepth > 0)
            --mInstancedNodesMade;
    };
    // The last spare node never received an instance and was never added to a parent.
    if (state.mCurrent && state.mCurrent != state.mNode)
        forget(state.mCurrent);

    KZelNode* node = state.mNode;
    // A node without name or id that only carries ambient lights has nothing left once they
    // are the scene's ambient colour (the writer puts the scene's ambient light in one).
    if (state.mAmbient && !node->GetNodeAttribute() && node->GetChildCount() == 0 && name.IsEmpty() &&
        id.IsEmpty()) {
        // Returning null keeps the caller from attaching the destroyed node, and the node never
        // enters the maps below.
        forget(node);
        return nullptr;
    }
    NameAfterElement(node, name, id);
    // An instance read above has priority: a JOINT that also carries a geometry keeps the geometry
    // as its attribute. A plain node gets a null attribute if it has no children; one with
    // children stays without an attribute.
    if (!node->GetNodeAttribute()) {
        if (GetAttributeText(element, "type") == "JOINT") {
            if (KZelSkeleton* skeleton = KZelSkeleton::Create(mScene, "")) {
                skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
                NameAfterElement(skeleton, name, id);
                node->SetNodeAttribute(skeleton);
            }
        } else if (node->GetChildCount() == 0) {
            if (KZelNull* null = KZelNull::Create(mScene, ""))
                node->SetNodeAttribute(null);
        }
    }
    // Filled after the children, so a parent is entered later than its descendants. If an id turns
    // up twice, as when a library node is instanced more than once, the later node replaces the
    // earlier one.
    if (!id.IsEmpty())
        mNodesById[id] = node;
    if (!sid.IsEmpty())
        mNodesBySid[sid] = node;
    return node;
}

bool KZelReaderCollada::ReadChildNode(xmlNode* child, NodeReadState& state)
{
    // The child hangs under mNode and not mCurrent, so it belongs to the element's own node no
    // matter how many instances came before it.
    KZelNode* node = ReadNode(child);
    return node && state.mNode->AddChild(node);
}

bool KZelReaderCollada::ReadInstanceNode(xmlNode* child, NodeReadState& state)
{
    // The lookup may come back empty, for instance when ReadLibraryNode refuses a node that
    // contains itself. The copy then is simply missing from this node.
    KZelObject* object = GetLibraryObject(*FindLibrary("library_nodes"), GetURLId(child));
    KZelNode* node = object && object->Is(KZelNode::ClassId) ? static_cast<KZelNode*>(object) : nullptr;
    return node && state.mNode->AddChild(node);
}

bool KZelReaderCollada::ReadInstanceLight(xmlNode* child, NodeReadState& state)
{
    const KString id = GetURLId(child);
    // Checked on the element, before the light is looked up, so that the mark is set even if the
    // lookup yields no light. ReadNode uses it to drop a node that held nothing else.
    const auto element = mElementIndex.find({KString("light"), id});
    if (element != mElementIndex.end() && IsAmbientLight(element->second.mElement))
        state.mAmbient = true;
    KZelObject* object = GetLibraryObject(*FindLibrary("library_lights"), id);
    if (!object || !object->Is(KZelLight::ClassId) || !state.mCurrent)
        return false;
    KZelLight* light = static_cast<KZelLight*>(object);
    // Lasts for the extra nodes made for further instances. The element's own node is named again
    // at the end of ReadNode.
    state.mCurrent->SetName(light->GetName());
    // Just spot and infinite lights are turned. The turn is subtracted from what is there: a
    // post-rotation of 0 about x becomes -90, and one of 30 becomes -60.
    const KZelLight::ELightType type = light->LightType.Get();
    if (type == KZelLight::eSpotLight || type == KZelLight::eInfiniteLight) {
        // The scene's lights and Collada's shine along different axes of their nodes; the turn
        // between them goes over the post-rotation the node's transforms gave it.
        KZelVector4 post = state.mCurrent->GetPostRotation(KZelNode::eSourcePivot);
        post[0] -= 90.0;
        state.mCurrent->SetPostRotation(KZelNode::eSourcePivot, post);
        state.mCurrent->SetRotationActive(true);
    }
    // Giving mCurrent an attribute is the signal for the loop in ReadNode to move on to a new
    // node.
    state.mCurrent->SetNodeAttribute(light);
    return true;
}

bool KZelReaderCollada::ReadNodeExtra(xmlNode* child, NodeReadState& state)
{
    // The readers of the techniques of a node's extras, by profile.
    struct Row
    {
        const char* mProfile;
        NodeTechniqueReader mRead;
    };
    static const Row kTechniques[] = {
        {"FCOLLADA", &KZelReaderCollada::ReadFColladaNodeTechnique},
        {"JOV", &KZelReaderCollada::ReadJovNodeTechnique},
        {"ZEL", &KZelReaderCollada::ReadNodeTarget},
    };
    for (xmlNode* technique = FindChildElement(child, "technique"); technique;
         technique = FindChildElement(child, "technique", technique)) {
        const KString profile = GetAttributeText(technique, "profile");
        const Row* row = nullptr;
        for (const Row& candidate : kTechniques)
            if (profile == candidate.mProfile)
                row = &candidate;
        // Techniques act on the element's own node, even when mCurrent has already moved on to a
        // spare one.
        if (row)
            (this->*row->mRead)(technique, state.mNode);
        else
            AddNotificationWarning(KString("The unsupported technique element with profile ") + Quoted(profile) +
                                   " in node element " + Quoted(GetAttributeText(state.mElement, "id")));
    }
    return true;
}

// Reads a library node anew for an instance. The check covers indirect cycles as well: if A
// instances B and B instances A, the element of A is still in progress when it is asked for again,
// and null ends the chain.
KZelObject* KZelReaderCollada::ReadLibraryNode(xmlNode* element)
{
    // A copy of a node inside itself would hold another copy, and so on without end.
    if (mNodesInProgress.count(element)) {
        AddNotificationWarning(KString("The node element with ID ") + Quoted(GetAttributeText(element, "id")) +
                               " is instanced inside itself: the instance is not imported.");
        return nullptr;
    }
    // While this is above 0, NewNode counts every node made, those nested deep inside the
    // instanced one included, against the limit on instanced nodes.
    DepthGuard instancing(mInstanceDepth);
    return ReadNode(element);
}

bool KZelReaderCollada::ReadNodeTarget(xmlNode* technique, KZelNode* node)
{
    for (xmlNode* child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (!IsElement(child, "target")) {
            AddNotificationWarning(KString("The unsupported element in node JOV extension: ") + Quoted(Tag(child)));
            continue;
        }
        KString token;
        GetContent(child, &token);
        // Drops the first character of the reference, so "#lamp" is kept as "lamp", the form of
        // the keys in mNodesById. ReadVisualScene resolves it later. A second <target> on the same
        // node replaces the first.
        if (!token.IsEmpty())
            mNodeTargets[node] = token.Mid(1);
    }
    return true;
}

} // namespace zelsdk_2012_0
