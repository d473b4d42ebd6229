/*
 * Builds a scene node on top of object connections: children, attributes and materials are all
 * source objects of the node, told apart by class id, and the parent is its first destination
 * node. One attribute, chosen by an index property, is the default that the typed getters and the
 * multi-take modes read. State without a property (pivots, limits, child names, character links,
 * holding poses) sits in a private block that the constructor allocates and Destruct frees, so
 * most accessors test for it first. SummariseSources and SummariseChildren cache what the
 * connections lead to, and a cached answer counts only while the connection point carries its mark
 * and matches the stored tag.
 */
#include "scene/kzelnode.h"

#include "geometry/kzelgeometry.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelpropertypage.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcachedeffect.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzellight.h"
#include "scene/kzellodgroup.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelnodeprivate.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelpose.h"
#include "scene/kzelskeleton.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

const char* kNodeErrors[] = {"Index out of range", "Attribute not connected"};

using KZelNode_internal::KZelLinkToCharacter;

} // namespace

KZelNode::KPrivateData::KPrivateData(KZelNode* node) : mNode(node), mLimits(node)
{
    // The transform model evaluates against the node's own rotation limit.
    mTransform.SetRLimit(mLimits.GetRLimit());
    // In step with the "ScalingMax" default, or writing a fresh node would turn it to (0, 0, 0).
    mLimits.mScalingLimits.SetLimitMax(KZelVector4(1.0, 1.0, 1.0));
}

// The list holds pointers to KString copies made by AddChildName. The node owns them, so each is
// freed here before the list itself goes.
KZelNode::KPrivateData::~KPrivateData()
{
    for (int i = mChildNames.GetCount() - 1; i >= 0; --i)
        ZelSdkFreeObject(mChildNames.GetAt(i));
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

KZelNode::KZelNode(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelNode, KZelObject>(manager, name), mError(kNodeErrors, eErrorCount)
{
    // A constructor cannot return a failure. Leaving early keeps the private data unset, and
    // SdkManagerCreate tests for that once the object is constructed.
    void* block = ZelSdkMalloc(sizeof(KPrivateData));
    if (!block)
        return;
    try {
        mPrivate = new (block) KPrivateData(this);
    } catch (const std::bad_alloc&) {
        // Placement new destroys the members already built when it throws, but it does not give
        // back the raw block.
        ZelSdkFree(block);
        return;
    }
    // The model starts as a mirror of the (default) source set, so that loading that set
    // again reproduces it exactly.
    PivotSetToAMTransform(eSourcePivot);
}

KZelNode::~KZelNode()
{
    // Destruct normally freed it already.
    ZelSdkFreeObject(mPrivate);
}

// Gives a fully constructed node or null. The memory comes from the SDK allocator and the object
// is built in place, so a node without its private data has to be taken down through Destroy
// rather than by freeing the block.
KZelPlug* KZelNode::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                     const char*, const char*)
{
    void* block = ZelSdkMalloc(sizeof(KZelNode));
    if (!block)
        return nullptr;
    KZelNode* node = new (block) KZelNode(manager, name);
    // Constructed first even without its private data: the object's own destruction
    // expects its construction to have run.
    if (!FinishCreate(node, from))
        return nullptr;
    if (!node->mPrivate) {
        node->Destroy(false, false);
        return nullptr;
    }
    return node;
}

// Only a node built without a source gets the pivot reset and the visibility of 1.0. With a source
// those are left as the base Construct made them.
void KZelNode::Construct(const KZelObject* from)
{
    KZelObjectClass<KZelNode, KZelObject>::Construct(from);
    if (!from) {
        Reset();
        if (Visibility.IsValid())
            Visibility.Set(1.0);
    }
    // Runs in both cases, so a node built from another one also leaves here with eLightShading.
    SetShadingMode(eLightShading);
}

// Touches the pivots only: properties, connections and the other private state stay as they are.
void KZelNode::Reset()
{
    if (mPrivate)
        mPrivate->mPivots.Reset();
}

// The order matters. Characters and poses are left first, because both lists live in the private
// data and the other side is told about this very node; the base class then tears the object down,
// and the private data goes last.
void KZelNode::Destruct(bool recursive, bool dependents)
{
    // A scene destroyed whole takes its poses and characters along, and its lists may
    // already name freed objects: nothing to leave then.
    KZelSdkManager* manager = GetZelSdkManager();
    if (manager && !GetWipeMode()) {
        ClearCharacterSlots();
        LeavePoses();
    }
    KZelObjectClass<KZelNode, KZelObject>::Destruct(recursive, dependents);
    ZelSdkFreeObject(mPrivate);
    // The destructor frees the same pointer again, so it must be null by then.
    mPrivate = nullptr;
}

// False for null too, which lets callers use it as their null check before they touch the object.
bool KZelNode::SameManager(const KZelObject* object) const
{
    return object && object->GetZelSdkManager() == GetZelSdkManager();
}

// ---------------------------------------------------------------------------------------
// Hierarchy

KZelNode* KZelNode::GetParent()
{
    // A child is a source of its parent, so the parent is looked up among the destinations. Only
    // the first destination node counts, even if raw connections gave the node several.
    return KZelCheckedCast<KZelNode>(GetDstObject(KZelNode::ClassId, 0));
}

const KZelNode* KZelNode::GetParent() const { return const_cast<KZelNode*>(this)->GetParent(); }

// Moves the node under this one and takes it from its former parent first, since GetParent reads
// only one destination. Null, a node of another manager, this node itself and any of its ancestors
// are refused before anything changes.
bool KZelNode::AddChild(KZelNode* node)
{
    if (!SameManager(node))
        return false;
    // A node under itself would make every walk down the hierarchy endless.
    for (const KZelNode* ancestor = this; ancestor; ancestor = ancestor->GetParent()) {
        // The walk starts at this node, so adding a node to itself fails in the first round. With
        // A over B over C, C.AddChild(A) visits C, B and A, and is refused at A.
        if (ancestor == node)
            return false;
    }
    if (KZelNode* parent = node->GetParent())
        parent->DisconnectSrcObject(node);
    return ConnectSrcObject(node);
}

// Only disconnects; the node is not destroyed. The argument comes back whether or not it was a
// child, so the result does not tell if anything was removed.
KZelNode* KZelNode::RemoveChild(KZelNode* node)
{
    if (node)
        DisconnectSrcObject(node);
    return node;
}

int KZelNode::GetChildCount(bool recursive) const
{
    const int direct = GetSrcObjectCount(KZelNode::ClassId);
    if (!recursive)
        return direct;
    // Connections made by other means may join branches or close a circle: each descendant
    // counts once, and the walk keeps its own stack for deep hierarchies.
    std::unordered_set<const KZelNode*> seen{this};
    std::vector<const KZelNode*> pending{this};
    while (!pending.empty()) {
        const KZelNode* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->GetSrcObjectCount(KZelNode::ClassId); ++i) {
            const KZelNode* child = node->GetChild(i);
            // The insert reports whether the child is new, so a node reached by two ways is queued
            // once. If A holds B and C and both hold D, D is queued from the first of them and the
            // count is 3.
            if (child && seen.insert(child).second)
                pending.push_back(child);
        }
    }
    // The set was started with this node, which is not its own descendant.
    return static_cast<int>(seen.size()) - 1;
}

KZelNode* KZelNode::GetChild(int index)
{
    return index < 0 ? nullptr : KZelCheckedCast<KZelNode>(GetSrcObject(KZelNode::ClassId, index));
}

const KZelNode* KZelNode::GetChild(int index) const { return const_cast<KZelNode*>(this)->GetChild(index); }

// Returns the first match in depth-first order, or null for a null name or no match. The
// comparison is exact, against the initial name or the current one as asked. This node never
// matches itself, because it is in the visited set from the start.
KZelNode* KZelNode::FindChild(const char* name, bool recursive, bool initial)
{
    if (!name)
        return nullptr;
    // Depth first, children in order: the stack holds the siblings still to visit, last
    // child at the bottom. Nodes joined by raw connections are visited once.
    std::unordered_set<const KZelNode*> seen{this};
    std::vector<KZelNode*> pending;
    // Pushed from last to first so that child 0 is popped first. With children B and C, and D
    // under B, the visits run B, D, C.
    for (int i = GetChildCount() - 1; i >= 0; --i)
        pending.push_back(GetChild(i));
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        const char* candidate = initial ? node->GetInitialName() : node->GetName();
        if (std::strcmp(candidate, name) == 0)
            return node;
        // Without recursion the stack holds just the direct children, and nothing is added to it.
        if (!recursive)
            continue;
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Attributes

int KZelNode::GetNodeAttributeCount() const { return GetSrcObjectCount(KZelNodeAttribute::ClassId); }

// An index outside 0 to count - 1 gives null. GetNodeAttribute relies on this when the default
// index names no attribute.
KZelNodeAttribute* KZelNode::GetNodeAttributeByIndex(int index)
{
    if (index < 0 || index >= GetNodeAttributeCount())
        return nullptr;
    return KZelCheckedCast<KZelNodeAttribute>(GetSrcObject(KZelNodeAttribute::ClassId, index));
}

const KZelNodeAttribute* KZelNode::GetNodeAttributeByIndex(int index) const
{
    return const_cast<KZelNode*>(this)->GetNodeAttributeByIndex(index);
}

// The position among the attribute sources, which is the index the other attribute methods take. A
// miss, null included, gives -1 and records eAttributeNotConnected; the cast is there because the
// method is const.
int KZelNode::GetNodeAttributeIndex(KZelNodeAttribute* attribute) const
{
    if (attribute) {
        for (int i = GetNodeAttributeCount() - 1; i >= 0; --i) {
            if (GetSrcObject(KZelNodeAttribute::ClassId, i) == attribute)
                return i;
        }
    }
    const_cast<KError&>(mError).SetLastErrorID(eAttributeNotConnected);
    return -1;
}

int KZelNode::GetDefaultNodeAttributeIndex() const { return DefaultAttributeIndex.Get(); }

// Accepts only the index of an attached attribute, so an attribute must be connected before it can
// become the default. A refused index leaves the present default alone and records
// eIndexOutOfRange.
bool KZelNode::SetDefaultNodeAttributeIndex(int index)
{
    if (index < 0 || index >= GetNodeAttributeCount()) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return false;
    }
    DefaultAttributeIndex.Set(index);
    return true;
}

KZelNodeAttribute* KZelNode::GetNodeAttribute() { return GetNodeAttributeByIndex(GetDefaultNodeAttributeIndex()); }

const KZelNodeAttribute* KZelNode::GetNodeAttribute() const
{
    return GetNodeAttributeByIndex(GetDefaultNodeAttributeIndex());
}

// Adds next to the attributes already there, unlike SetNodeAttribute, which replaces them. Null,
// an attribute of another manager and one already attached are refused.
bool KZelNode::AddNodeAttribute(KZelNodeAttribute* attribute)
{
    if (!SameManager(attribute) || GetNodeAttributeIndex(attribute) >= 0)
        return false;
    if (!ConnectSrcObject(attribute))
        return false;
    // A negative default means none was chosen yet, so the first attribute takes the place. An
    // existing choice is not disturbed.
    if (GetDefaultNodeAttributeIndex() < 0)
        SetDefaultNodeAttributeIndex(0);
    // Must follow the connection, as the summary is read from the connections as they stand.
    SummariseSources();
    return true;
}

// Makes the attribute the node's only one and returns the former default, detached but alive, for
// the caller to keep or destroy. Other former attributes are destroyed if the manager allows it.
// Null also comes back when there was no former default, when the attribute belongs to another
// manager, and when it was already attached.
KZelNodeAttribute* KZelNode::SetNodeAttribute(KZelNodeAttribute* attribute)
{
    if (attribute && !SameManager(attribute))
        return nullptr;
    const int attached = attribute ? GetNodeAttributeIndex(attribute) : -1;
    // An attached attribute just becomes the default; the others stay connected and nothing is
    // destroyed.
    if (attached >= 0) {
        SetDefaultNodeAttributeIndex(attached);
        return nullptr;
    }
    KZelSdkManager* manager = GetZelSdkManager();
    const int defaultIndex = GetDefaultNodeAttributeIndex();
    KZelNodeAttribute* former = nullptr;
    // Runs backwards because each disconnect moves the later attributes down by one. The indices
    // still to visit stay right, and so does the comparison with the default index read before the
    // loop.
    for (int i = GetNodeAttributeCount() - 1; i >= 0; --i) {
        KZelNodeAttribute* detached = GetNodeAttributeByIndex(i);
        if (!detached)
            continue;
        // Asked while still attached: an attribute another node instances stays alive there.
        const bool destroyable = manager && manager->CanDestroyZelSrcObject(this, detached, false, false);
        DisconnectSrcObject(detached);
        if (i == defaultIndex)
            former = detached;
        else if (destroyable)
            detached->Destroy(false, false);
    }
    if (attribute && ConnectSrcObject(attribute))
        SetDefaultNodeAttributeIndex(0);
    else
        SetDefaultNodeAttributeIndex(-1);
    SummariseSources();
    UpdateMultiModes();
    return former;
}

// Derives two private modes from the default attribute. An FK or IK effector marker turns the
// multi-layer flag on, and anything else turns it off. A light, a camera or an optical marker
// selects eOldMultiTake; every other case, no attribute included, selects eMultiTake.
void KZelNode::UpdateMultiModes()
{
    // The marker, light and camera are all read from the one default attribute, found once:
    // every attribute a node is given asks again.
    KZelNodeAttribute* attribute = GetNodeAttribute();
    const int attributeType = attribute ? attribute->GetAttributeType() : -1;
    const KZelMarker* marker =
        attributeType == KZelNodeAttribute::eAttributeMarker ? KZelCheckedCast<KZelMarker>(attribute) : nullptr;
    // The marker types run from 0 to 3, so -1 matches none of them when the default is not a
    // marker.
    const int markerType = marker ? marker->GetType() : -1;
    SetMultiLayer(markerType == KZelMarker::eMarkerFKEffector || markerType == KZelMarker::eMarkerIKEffector);
    const bool light = attributeType == KZelNodeAttribute::eAttributeLight && attribute->Is(KZelLight::ClassId);
    const bool camera =
        attributeType == KZelNodeAttribute::eAttributeCamera && KZelCheckedCast<KZelCamera>(attribute) != nullptr;
    const bool optical = markerType == KZelMarker::eMarkerOptical;
    SetMultiTakeMode(light || camera || optical ? eOldMultiTake : eMultiTake);
}

// Detaches without destroying, so the returned attribute is the caller's to deal with. Null means
// the index named no attribute and nothing changed.
KZelNodeAttribute* KZelNode::RemoveNodeAttributeByIndex(int index)
{
    KZelNodeAttribute* attribute = GetNodeAttributeByIndex(index);
    if (!attribute)
        return nullptr;
    DisconnectSrcObject(attribute);
    const int defaultIndex = GetDefaultNodeAttributeIndex();
    // The default keeps naming the same attribute, or the one before a removed default.
    if (index <= defaultIndex)
        SetDefaultNodeAttributeIndex(defaultIndex - 1);
    return attribute;
}

KZelNodeAttribute* KZelNode::RemoveNodeAttribute(KZelNodeAttribute* attribute)
{
    const int index = GetNodeAttributeIndex(attribute);
    return index < 0 ? nullptr : RemoveNodeAttributeByIndex(index);
}

namespace {

// Which point a node's summary is of: a point made again at the same place starts without the
// summary mark, so the address alone tells them apart.
uint32_t SummaryTag(const KZelConnectionPoint& root)
{
    // Shifts out the low four bits and folds the high part of the address in. The lowest bit is
    // set so that a tag is never 0, the value that stands for no summary: address 0x1230 gives
    // 0x123, and 0x1240 gives 0x124 with the bit set, 0x125.
    const uintptr_t at = reinterpret_cast<uintptr_t>(&root);
    return static_cast<uint32_t>((at >> 4) ^ (at >> 36)) | 1u;
}

} // namespace

// False means there is no current summary, so the caller must look at the connections itself. True
// with a null attribute and type -1 is a definite answer: the node does not have an attribute as
// its one and only source.
bool KZelNode::GetSoleSourceAttribute(const KZelConnectionPoint& root, KZelNodeAttribute*& attribute,
                                      int& type) const
{
    if (!root.AreSourcesSummarised() || mSummaryTag != SummaryTag(root))
        return false;
    attribute = mSoleAttribute;
    type = mSoleAttributeType;
    return true;
}

void KZelNode::SummariseSources()
{
    // Everything old is dropped before anything is looked up, so each early return below leaves
    // the node without a summary rather than with an outdated one. This includes the larger
    // summary, which SummariseChildren fills again after calling here.
    if (mSourcesSummary)
        mSourcesSummary->mValid = false;
    mSummaryTag = 0;
    mSoleAttribute = nullptr;
    mSoleAttributeType = -1;
    // Only the page's own record holds the node's connections.
    const KZelPropertyHandle& handle = GetPropertyHandle();
    KZelPropertyPage* holder = nullptr;
    KZelPropertyPage* page = handle.GetPage();
    KZelPropertyConnect* connect =
        page ? page->FindPropertyItem<KZelPropertyConnect>(handle.GetId(), &holder) : nullptr;
    if (!connect || holder != page)
        return;
    KZelConnectionPoint& root = connect->GetConnectionPoint();
    // With no source or with several the sole attribute stays null, but the point is still marked
    // below, since that is a valid result as well.
    if (root.GetSrcCount() == 1) {
        // An object source is the root property of its object, as the connection walks read it.
        const KZelPropertyConnect* source = KZelPropertyConnect::FromPoint(root.GetSrc(0));
        KZelPropertyPage* sourcePage = source && source->GetPropertyId() == 0 ? source->GetPage() : nullptr;
        auto* object = sourcePage ? static_cast<KZelObject*>(sourcePage->GetDataPtr()) : nullptr;
        // A single source of another kind, such as a material or a child node, leaves the sole
        // attribute null.
        if (object && object->IsRuntime(KZelNodeAttribute::ClassId) && !object->IsRuntime(KZelNode::ClassId)) {
            mSoleAttribute = KZelCheckedCast<KZelNodeAttribute>(object);
            if (mSoleAttribute)
                mSoleAttributeType = mSoleAttribute->GetAttributeType();
        }
    }
    // Tag and mark are set together at the very end; GetSoleSourceAttribute wants both.
    mSummaryTag = SummaryTag(root);
    root.MarkSourcesSummarised();
}

// Null means the summary cannot be used, not that the node has no sources. The valid flag covers a
// build that was given up halfway, while the mark and the tag tie the lists to this very point.
const KZelNode::SourcesSummary* KZelNode::GetSourcesSummary(const KZelConnectionPoint& root) const
{
    if (!mSourcesSummary || !mSourcesSummary->mValid || !root.AreSourcesSummarised() ||
        mSummaryTag != SummaryTag(root))
        return nullptr;
    return mSourcesSummary.get();
}

// Records one entry for each source of the node, in connection order, together with the names of
// the child nodes. It is all or nothing: a source that cannot be described ends the work with the
// summary still invalid.
void KZelNode::SummariseChildren()
{
    SummariseSources();
    // A tag of 0 means the page has no connection record of its own. Past this test the record
    // exists, which is why the lookup below uses its result unchecked.
    if (!mSummaryTag)
        return;
    const KZelPropertyHandle& handle = GetPropertyHandle();
    KZelPropertyPage* holder = nullptr;
    const KZelConnectionPoint& root =
        handle.GetPage()->FindPropertyItem<KZelPropertyConnect>(handle.GetId(), &holder)->GetConnectionPoint();
    if (!mSourcesSummary)
        mSourcesSummary = std::make_unique<SourcesSummary>();
    SourcesSummary& summary = *mSourcesSummary;
    // The lists are reused from an earlier run. SummariseSources has already cleared the valid
    // flag, so half-filled lists are not handed out.
    summary.mSources.clear();
    summary.mNames.clear();
    summary.mSources.reserve(static_cast<size_t>(root.GetSrcCount()));
    for (int i = 0; i < root.GetSrcCount(); ++i) {
        KZelPropertyConnect* source = KZelPropertyConnect::FromPoint(root.GetSrc(i));
        KZelPropertyPage* sourcePage = source && source->GetPropertyId() == 0 ? source->GetPage() : nullptr;
        auto* object = sourcePage ? static_cast<KZelObject*>(sourcePage->GetDataPtr()) : nullptr;
        SourceSummary entry{nullptr, nullptr, -1, -1};
        const bool attribute = object && object->IsRuntime(KZelNodeAttribute::ClassId);
        const bool node = object && object->IsRuntime(KZelNode::ClassId);
        // An entry describes either an attribute or a child, so an object that counts as both
        // cannot be recorded.
        if (attribute && node)
            return;
        if (attribute && !(entry.mAttribute = KZelCheckedCast<KZelNodeAttribute>(object)))
            return;
        if (node) {
            KZelNode* child = KZelCheckedCast<KZelNode>(object);
            if (!child)
                return;
            entry.mChild = child;
            // A child's mark drops this node's: the child keeps one while it is summarised here
            // (and a current one keeps the child's own summary).
            const KZelConnectionPoint& point = source->GetConnectionPoint();
            KZelNodeAttribute* sole = nullptr;
            int type = -1;
            if (!child->GetSoleSourceAttribute(point, sole, type)) {
                child->SummariseSources();
                // Asked again because SummariseSources can end without a summary. Without one for
                // the child, the entry could not be relied on.
                if (!child->GetSoleSourceAttribute(point, sole, type))
                    return;
            }
            // Only two cases are recorded: no sources gives count 0 with type -1, and a single
            // attribute gives count 1 with that attribute and its type. A child with, say, three
            // sources keeps the count of -1, which says that its sources are not described here.
            // The count therefore fits the small type.
            if (point.GetSrcCount() == 0 || sole) {
                entry.mChildSources = static_cast<int8_t>(point.GetSrcCount());
                entry.mAttribute = sole;
                entry.mAttributeType = type;
            }
            summary.mNames += child->GetName();
        }
        // Each source ends its name with a zero byte, even one that is not a node, so the names
        // stay in step with the entries. An attribute followed by the children Hip and Leg gives
        // an empty name, then Hip, then Leg.
        summary.mNames += '\0';
        summary.mSources.push_back(entry);
    }
    // Set only when every source has its entry.
    summary.mValid = true;
}

// Looks at the default attribute alone and gives null if its type differs, even when another
// attached attribute would fit. The cast lets the const and the plain getters share one body.
template <typename T>
T* KZelNode::DefaultAttributeOf(int type) const
{
    KZelNodeAttribute* attribute = const_cast<KZelNodeAttribute*>(GetNodeAttribute());
    return attribute && attribute->GetAttributeType() == type ? KZelCheckedCast<T>(attribute) : nullptr;
}

// Unlike DefaultAttributeOf, this goes on to the other attributes. The default wins if it has the
// type, otherwise the first match in order does. With a nurb at 0 and meshes at 1 and 2, asking
// for a mesh gives index 2 if that is the default, and index 1 if the default is 0.
template <typename T>
T* KZelNode::GeometryOf(int type)
{
    if (KZelGeometry* geometry = GetGeometry()) {
        if (geometry->GetAttributeType() == type)
            return KZelCheckedCast<T>(geometry);
    }
    for (int i = 0; i < GetNodeAttributeCount(); ++i) {
        KZelNodeAttribute* attribute = GetNodeAttributeByIndex(i);
        if (attribute && attribute->GetAttributeType() == type)
            return KZelCheckedCast<T>(attribute);
    }
    return nullptr;
}

KZelNull* KZelNode::GetNull() { return DefaultAttributeOf<KZelNull>(KZelNodeAttribute::eAttributeNull); }
KZelMarker* KZelNode::GetMarker() { return DefaultAttributeOf<KZelMarker>(KZelNodeAttribute::eAttributeMarker); }
KZelSkeleton* KZelNode::GetSkeleton()
{
    return DefaultAttributeOf<KZelSkeleton>(KZelNodeAttribute::eAttributeSkeleton);
}
// A camera at index 1 is not found while the default index is 0; the default has to be changed
// first.
KZelCamera* KZelNode::GetCamera() { return DefaultAttributeOf<KZelCamera>(KZelNodeAttribute::eAttributeCamera); }
const KZelCamera* KZelNode::GetCamera() const
{
    return DefaultAttributeOf<KZelCamera>(KZelNodeAttribute::eAttributeCamera);
}
KZelCameraStereo* KZelNode::GetCameraStereo()
{
    return DefaultAttributeOf<KZelCameraStereo>(KZelNodeAttribute::eAttributeCameraStereo);
}
KZelCameraSwitcher* KZelNode::GetCameraSwitcher()
{
    return DefaultAttributeOf<KZelCameraSwitcher>(KZelNodeAttribute::eAttributeCameraSwitcher);
}
KZelLight* KZelNode::GetLight() { return DefaultAttributeOf<KZelLight>(KZelNodeAttribute::eAttributeLight); }
const KZelLight* KZelNode::GetLight() const
{
    return DefaultAttributeOf<KZelLight>(KZelNodeAttribute::eAttributeLight);
}
KZelOpticalReference* KZelNode::GetOpticalReference()
{
    return DefaultAttributeOf<KZelOpticalReference>(KZelNodeAttribute::eAttributeOpticalReference);
}
KZelLodGroup* KZelNode::GetLodGroup()
{
    return DefaultAttributeOf<KZelLodGroup>(KZelNodeAttribute::eAttributeLodGroup);
}
KZelCachedEffect* KZelNode::GetCachedEffect()
{
    return DefaultAttributeOf<KZelCachedEffect>(KZelNodeAttribute::eAttributeCachedEffect);
}

// The default attribute if it is one of the geometry types listed, otherwise null. Geometry
// attached beside a default of another kind is not reported here, though GetMesh and its siblings
// do find it.
KZelGeometry* KZelNode::GetGeometry()
{
    KZelNodeAttribute* attribute = GetNodeAttribute();
    if (!attribute)
        return nullptr;
    switch (attribute->GetAttributeType()) {
    case KZelNodeAttribute::eAttributeMesh:
    case KZelNodeAttribute::eAttributeNurb:
    case KZelNodeAttribute::eAttributePatch:
    case KZelNodeAttribute::eAttributeNurbsCurve:
    case KZelNodeAttribute::eAttributeTrimNurbsSurface:
    case KZelNodeAttribute::eAttributeBoundary:
    case KZelNodeAttribute::eAttributeNurbsSurface:
    case KZelNodeAttribute::eAttributeSubdiv:
    case KZelNodeAttribute::eAttributeLine:
        return KZelCheckedCast<KZelGeometry>(attribute);
    default:
        return nullptr;
    }
}

KZelMesh* KZelNode::GetMesh() { return GeometryOf<KZelMesh>(KZelNodeAttribute::eAttributeMesh); }
KZelNurb* KZelNode::GetNurb() { return GeometryOf<KZelNurb>(KZelNodeAttribute::eAttributeNurb); }
KZelPatch* KZelNode::GetPatch() { return GeometryOf<KZelPatch>(KZelNodeAttribute::eAttributePatch); }
KZelNurbsCurve* KZelNode::GetNurbsCurve()
{
    return GeometryOf<KZelNurbsCurve>(KZelNodeAttribute::eAttributeNurbsCurve);
}
KZelTrimNurbsSurface* KZelNode::GetTrimNurbsSurface()
{
    return GeometryOf<KZelTrimNurbsSurface>(KZelNodeAttribute::eAttributeTrimNurbsSurface);
}
KZelNurbsSurface* KZelNode::GetNurbsSurface()
{
    return GeometryOf<KZelNurbsSurface>(KZelNodeAttribute::eAttributeNurbsSurface);
}
KZelSubdiv* KZelNode::GetSubdiv() { return GeometryOf<KZelSubdiv>(KZelNodeAttribute::eAttributeSubdiv); }
KZelLine* KZelNode::GetLine() { return GeometryOf<KZelLine>(KZelNodeAttribute::eAttributeLine); }

// ---------------------------------------------------------------------------------------
// Materials

int KZelNode::AddMaterial(KZelSurfaceMaterial* material)
{
    // Null, a material of another manager and one already connected all give -1, so a material
    // appears on a node once.
    if (!SameManager(material) || IsConnectedSrcObject(material))
        return -1;
    ConnectSrcObject(material);
    // The new connection comes last, so its index among the materials is the count less one.
    return GetMaterialCount() - 1;
}

// Disconnects only; the material is not destroyed. Those after it move down by one, so indices
// kept from earlier no longer hold.
bool KZelNode::RemoveMaterial(KZelSurfaceMaterial* material) { return DisconnectSrcObject(material); }

int KZelNode::GetMaterialCount() const { return GetSrcObjectCount(KZelSurfaceMaterial::ClassId); }

KZelSurfaceMaterial* KZelNode::GetMaterial(int index) const
{
    return index < 0 ? nullptr : KZelCheckedCast<KZelSurfaceMaterial>(GetSrcObject(KZelSurfaceMaterial::ClassId, index));
}

// The first material with exactly this name, so a later one of the same name is not reached. A
// null name or no match gives -1.
int KZelNode::GetMaterialIndex(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < GetMaterialCount(); ++i) {
        const KZelSurfaceMaterial* material = GetMaterial(i);
        if (material && std::strcmp(material->GetName(), name) == 0)
            return i;
    }
    return -1;
}

// The class id limits this to materials: children and attributes, which are sources of the same
// node, stay connected.
void KZelNode::RemoveAllMaterials() { DisconnectAllSrcObject(KZelSurfaceMaterial::ClassId); }

// ---------------------------------------------------------------------------------------
// Targets and display modes

void KZelNode::SetReferencedNode(KZelProperty& property, KZelNode* node)
{
    if (!property.IsValid())
        return;
    // The property refers to one node at most, so the old connection goes before the new one is
    // made. As this comes before the manager check, null or a node of another manager simply
    // clears the reference.
    property.DisconnectAllSrcObject();
    if (SameManager(node) && !property.IsConnectedSrcObject(node))
        property.ConnectSrcObject(node);
}

void KZelNode::SetTarget(KZelNode* node) { SetReferencedNode(LookAtProperty, node); }

KZelNode* KZelNode::GetTarget() const
{
    return LookAtProperty.IsValid() ? KZelCheckedCast<KZelNode>(LookAtProperty.GetSrcObject(KZelNode::ClassId, 0))
                                    : nullptr;
}

void KZelNode::SetTargetUp(KZelNode* node) { SetReferencedNode(UpVectorProperty, node); }

KZelNode* KZelNode::GetTargetUp() const
{
    return UpVectorProperty.IsValid()
               ? KZelCheckedCast<KZelNode>(UpVectorProperty.GetSrcObject(KZelNode::ClassId, 0))
               : nullptr;
}

void KZelNode::SetPostTargetRotation(KZelVector4 vector)
{
    if (mPrivate)
        mPrivate->mPostTargetRotation = vector;
}

KZelVector4 KZelNode::GetPostTargetRotation() const
{
    return mPrivate ? mPrivate->mPostTargetRotation : KZelVector4();
}

void KZelNode::SetTargetUpVector(KZelVector4 vector)
{
    if (mPrivate)
        mPrivate->mTargetUpVector = vector;
}

KZelVector4 KZelNode::GetTargetUpVector() const { return mPrivate ? mPrivate->mTargetUpVector : KZelVector4(); }

void KZelNode::SetShadingMode(EShadingMode mode)
{
    if (mPrivate)
        mPrivate->mShadingMode = mode;
}

KZelNode::EShadingMode KZelNode::GetShadingMode() const
{
    // eHardShading is the answer only without private data; Construct gives a node eLightShading.
    return static_cast<EShadingMode>(mPrivate ? mPrivate->mShadingMode : eHardShading);
}

void KZelNode::SetMultiLayer(bool multiLayer)
{
    if (mPrivate)
        mPrivate->mMultiLayer = multiLayer;
}

bool KZelNode::GetMultiLayer() const { return mPrivate && mPrivate->mMultiLayer; }

void KZelNode::SetMultiTakeMode(EMultiTakeMode mode)
{
    if (mPrivate)
        mPrivate->mMultiTakeMode = mode;
}

KZelNode::EMultiTakeMode KZelNode::GetMultiTakeMode() const
{
    return static_cast<EMultiTakeMode>(mPrivate ? mPrivate->mMultiTakeMode : eMultiTake);
}

// A reference cannot stand for nothing, so this getter needs the private data, which exists from a
// successful SdkManagerCreate until Destruct.
KZelNodeLimits& KZelNode::GetLimits() { return mPrivate->mLimits; }

KAMTransform* KZelNode::GetAMTransform() { return mPrivate ? &mPrivate->mTransform : nullptr; }

// ---------------------------------------------------------------------------------------
// Child names

void KZelNode::AddChildName(const char* name)
{
    if (!mPrivate)
        return;
    // The node keeps its own copy, so the caller's buffer may go away afterwards. Null is stored
    // as an empty name and still takes an index.
    KString* copy = ZelSdkAllocObject<KString>(name ? name : "");
    // A copy that the list could not take has no owner and must be freed here.
    if (copy && mPrivate->mChildNames.Add(copy) < 0)
        ZelSdkFreeObject(copy);
}

char* KZelNode::GetChildName(unsigned int index) const
{
    // The index is unsigned, so a negative argument arrives as a very large number and fails the
    // range test.
    if (!mPrivate || index >= static_cast<unsigned int>(mPrivate->mChildNames.GetCount()))
        return nullptr;
    // Points into the stored copy: the caller must not free it, and it lasts no longer than the
    // node's private data.
    return mPrivate->mChildNames.GetAt(static_cast<int>(index))->Buffer();
}

unsigned int KZelNode::GetChildNameCount() const
{
    return mPrivate ? static_cast<unsigned int>(mPrivate->mChildNames.GetCount()) : 0u;
}

// ---------------------------------------------------------------------------------------
// Character links

int KZelNode::AddCharacterLink(KZelCharacter* character, int linkType, int nodeId, int setId)
{
    if (!mPrivate)
        return -1;
    return mPrivate->mCharacterLinks.Add(KZelLinkToCharacter{character, linkType, nodeId, setId});
}

// Returns the index the link had, or -1 if there was none. Later links move down by one.
int KZelNode::RemoveCharacterLink(KZelCharacter* character, int linkType, int nodeId, int setId)
{
    const int index = FindCharacterLink(character, linkType, nodeId, setId);
    if (index >= 0)
        mPrivate->mCharacterLinks.RemoveAt(index);
    return index;
}

int KZelNode::FindCharacterLink(KZelCharacter* character, int linkType, int nodeId, int setId) const
{
    if (!character || !mPrivate)
        return -1;
    return mPrivate->mCharacterLinks.Find(KZelLinkToCharacter{character, linkType, nodeId, setId});
}

int KZelNode::GetCharacterLinkCount() const { return mPrivate ? mPrivate->mCharacterLinks.GetCount() : 0; }

bool KZelNode::GetCharacterLink(int index, KZelCharacter** character, int* linkType, int* nodeId,
                                int* setId) const
{
    // Every output pointer is required. On false none of them has been written, so the caller's
    // values stay as they were.
    if (index < 0 || index >= GetCharacterLinkCount() || !character || !linkType || !nodeId || !setId)
        return false;
    const KZelLinkToCharacter link = mPrivate->mCharacterLinks.GetAt(index);
    *character = link.mCharacter;
    *linkType = link.mLinkType;
    *nodeId = link.mNodeId;
    *setId = link.mSetId;
    return true;
}

// Called by Destruct so that no linked character keeps a slot naming this node after it is gone.
// The list is emptied in one go once every character has been told.
void KZelNode::ClearCharacterSlots()
{
    if (!mPrivate)
        return;
    // The slots are cleared directly: the characters' setters would edit this list while it
    // is walked.
    KArrayTemplate<KZelLinkToCharacter>& links = mPrivate->mCharacterLinks;
    for (int i = 0; i < links.GetCount(); ++i) {
        const KZelLinkToCharacter link = links.GetAt(i);
        if (link.mCharacter)
            link.mCharacter->ClearNodeSlot(this, link.mLinkType, link.mNodeId, link.mSetId);
    }
    links.Clear();
}

bool KZelNode::AddHoldingPose(KZelPose* pose)
{
    return mPrivate && mPrivate->mHoldingPoses.Add(pose) >= 0;
}

// Takes one record off the list for each call, and does nothing if the pose is not on it.
void KZelNode::RemoveHoldingPose(KZelPose* pose)
{
    if (!mPrivate)
        return;
    const int index = mPrivate->mHoldingPoses.Find(pose);
    if (index >= 0)
        mPrivate->mHoldingPoses.RemoveAt(index);
}

void KZelNode::LeavePoses()
{
    // Each removal takes its record off the list.
    while (mPrivate && mPrivate->mHoldingPoses.GetCount() > 0) {
        KZelPose* pose = mPrivate->mHoldingPoses.GetLast();
        // The entry is looked up anew for each record, because a removal can shift the pose's
        // other entries.
        const int entry = pose->Find(this);
        if (entry >= 0)
            pose->Remove(entry);
        else
            mPrivate->mHoldingPoses.RemoveLast();
    }
}

// ---------------------------------------------------------------------------------------
// Errors

KError& KZelNode::GetError() { return mError; }

KZelNode::EError KZelNode::GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }

const char* KZelNode::GetLastErrorString() const { return mError.GetLastErrorString(); }

} // namespace zelsdk_2012_0
