// A scene: its records and typed lists, its normal and clearing life cycle, and its forced
// destruction, where everything it holds, and everything only they hold, goes in one sweep
// with the connection bookkeeping switched off.

#include "scene/kzelscene.h"

#include "animation/kzelanimevalclassic.h"
#include "animation/kzelanimevaluator.h"
#include "core/kpointermap.h"
#include "core/kzelmemoryallocator.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelpropertypage.h"
#include "object/kzeltypedproperty.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "scene/kzelcachedeffect.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzellodgroup.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelpose.h"
#include "scene/kzelskeleton.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The connection items of an object's properties that hold a connection, in the order of
/// its properties, its root first: the others have none to visit or cut.
KArrayTemplate<KZelPropertyConnect*> ItemsOf(const KZelObject* object)
{
    KZelPropertyPage* page = object->GetRootProperty().GetPropertyHandle().GetPage();
    return page ? page->GetConnectedItems() : KArrayTemplate<KZelPropertyConnect*>();
}

/// A far end of a connection as the object and property criteria tell them apart: an
/// object's root, or a single property with the object that owns it (null when none does).
struct KZelFarEnd
{
    enum Kind
    {
        eNone,
        eObject,
        eProperty
    };
    Kind mKind = eNone;
    KZelObject* mOwner = nullptr;
};

KZelFarEnd FarEndOf(KZelConnectionPoint* point)
{
    const KZelPropertyConnect* item = KZelPropertyConnect::FromPoint(point);
    KZelPropertyPage* page = item ? item->GetPage() : nullptr;
    if (!page)
        return {};
    auto* owner = static_cast<KZelObject*>(page->GetDataPtr());
    if (item->GetPropertyId() != 0)
        return {KZelFarEnd::eProperty, owner};
    if (owner && owner->IsRuntime(KZelObject::ClassId))
        return {KZelFarEnd::eObject, owner};
    return {};
}

KZelProperty PropertyOf(const KZelPropertyConnect* item)
{
    return KZelProperty(KZelPropertyHandle(item->GetPage(), item->GetPropertyId()));
}

/// The owners of the item's sources, read straight from its lists (the filtered views would
/// be made only to be wiped): the objects, then, unless objectsOnly, the owners of single
/// properties. One walk of the list serves both kinds.
void AddSourceOwners(KZelPropertyConnect* item, std::vector<KZelObject*>& owners,
                     std::vector<KZelObject*>& propertyOwners, bool objectsOnly = false)
{
    propertyOwners.clear();
    VisitSourcesAhead(item->GetConnectionPoint(), [&](KZelConnectionPoint* source) {
        const KZelFarEnd end = FarEndOf(source);
        if (!end.mOwner)
            return;
        if (end.mKind == KZelFarEnd::eObject)
            owners.push_back(end.mOwner);
        else if (end.mKind == KZelFarEnd::eProperty && !objectsOnly)
            propertyOwners.push_back(end.mOwner);
    });
    owners.insert(owners.end(), propertyOwners.begin(), propertyOwners.end());
}

/// The connections out of the items to objects and properties.
int DestinationCount(KZelPropertyConnect* const* items, size_t itemCount)
{
    int count = 0;
    for (size_t i = 0; i < itemCount; ++i) {
        KZelConnectionPoint& point = items[i]->GetConnectionPoint();
        for (int d = 0; d < point.GetDstCount(); ++d)
            count += FarEndOf(point.GetDst(d)).mKind != KZelFarEnd::eNone;
    }
    return count;
}

/// Whether a destination of the item has an owner that passes cut.
template <typename Cut>
bool AnyDestinationPasses(KZelPropertyConnect* item, const Cut& cut)
{
    KZelConnectionPoint& point = item->GetConnectionPoint();
    for (int d = 0; d < point.GetDstCount(); ++d) {
        const KZelFarEnd end = FarEndOf(point.GetDst(d));
        if (end.mKind != KZelFarEnd::eNone && end.mOwner && cut(end.mOwner))
            return true;
    }
    return false;
}

/// Cuts, last first, the item's destinations of one kind whose owner passes cut.
template <typename Cut>
void CutDestinationsOf(KZelPropertyConnect* item, KZelFarEnd::Kind kind, const Cut& cut)
{
    KZelConnectionPoint& point = item->GetConnectionPoint();
    KZelProperty property = PropertyOf(item);
    // A cut may take other entries with it: the walk goes on from what is left.
    for (int i = point.GetDstCount() - 1; i >= 0; i = std::min(i - 1, point.GetDstCount() - 1)) {
        KZelConnectionPoint* destination = point.GetDst(i);
        const KZelFarEnd end = FarEndOf(destination);
        if (end.mKind != kind || !end.mOwner || !cut(end.mOwner))
            continue;
        if (kind == KZelFarEnd::eObject)
            property.DisconnectDstObject(end.mOwner);
        else
            property.DisconnectDstProperty(PropertyOf(KZelPropertyConnect::FromPoint(destination)));
    }
}

/// Cuts the destination connections of the items whose far end's owner passes cut.
template <typename Cut>
void CutDestinations(KZelPropertyConnect* const* items, size_t itemCount, const Cut& cut)
{
    for (size_t i = 0; i < itemCount; ++i) {
        // Most items lead only where the cut does not reach: one walk tells them.
        if (!AnyDestinationPasses(items[i], cut))
            continue;
        CutDestinationsOf(items[i], KZelFarEnd::eObject, cut);
        CutDestinationsOf(items[i], KZelFarEnd::eProperty, cut);
    }
}

/// What dies with a scene: its members always, a deeper object when every connection into
/// it comes from an object that dies. The scene comes first.
class KZelKillSet
{
public:
    explicit KZelKillSet(KZelScene* scene) { Collect(scene); }

    /// Collects again from scene, as connections now stand.
    void Collect(KZelScene* scene)
    {
        mMarks.Clear();
        mItems.clear();
        mOrder.clear();
        mRoots.assign(1, scene);
        if (KZelPropertyConnect* root = RootItem(scene)) {
            std::vector<KZelObject*> unused;
            AddSourceOwners(root, mRoots, unused, true);
        }
        mMarks.Reserve(mRoots.size());
        for (KZelObject* root : mRoots)
            Visit(root);
    }

    /// Cuts what goes from what stays. The items kept while collecting still hold unless
    /// connections changed since (a cut only removes connections, never an item).
    void CutLoose(bool changedSince)
    {
        const auto stays = [this](KZelObject* object) { return !IsKilled(object); };
        const auto goes = [this](KZelObject* object) { return IsKilled(object); };
        const auto cutFrom = [this, changedSince](KZelObject* object, const auto& cut) {
            const Mark* mark = changedSince ? nullptr : mMarks.Find(object);
            if (mark) {
                CutDestinations(mItems.data() + mark->mFirstItem, mark->mItemCount, cut);
                return;
            }
            const KArrayTemplate<KZelPropertyConnect*> items = ItemsOf(object);
            CutDestinations(items.GetArray(), static_cast<size_t>(items.GetCount()), cut);
        };
        for (KZelObject* root : mRoots)
            cutFrom(root, stays);
        // Reached but held from outside: they stay, without their ties to what goes.
        std::vector<KZelObject*> survivors;
        mMarks.ForEach([&survivors](const KZelObject* object, const Mark& mark) {
            if (!mark.mKilled)
                survivors.push_back(const_cast<KZelObject*>(object));
        });
        std::sort(survivors.begin(), survivors.end(), [](KZelObject* a, KZelObject* b) {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        });
        for (KZelObject* survivor : survivors)
            cutFrom(survivor, goes);
    }

    const std::vector<KZelObject*>& Objects() const { return mOrder; }

private:
    /// What the sweep knows of an object it met: whether it dies, how many connections out
    /// of it come from objects that do not (yet), and where its connected items are kept.
    struct Mark
    {
        bool mKilled = false;
        bool mCounted = false;
        int mOutstanding = 0;
        uint32_t mFirstItem = 0;
        uint32_t mItemCount = 0;
    };

    static KZelPropertyConnect* RootItem(const KZelObject* object)
    {
        const KArrayTemplate<KZelPropertyConnect*> items = ItemsOf(object);
        return items.GetCount() > 0 && items[0]->GetPropertyId() == 0 ? items[0] : nullptr;
    }

    bool IsKilled(KZelObject* object) const
    {
        const Mark* mark = mMarks.Find(object);
        return mark && mark->mKilled;
    }

    /// Keeps the object's connected items for the rest of the sweep: nothing connects or
    /// disconnects while it collects. Read straight into the sweep's list, without a copy
    /// made and freed for each object of the scene.
    void KeepItems(KZelObject* object, Mark& mark)
    {
        mark.mFirstItem = static_cast<uint32_t>(mItems.size());
        if (KZelPropertyPage* page = object->GetRootProperty().GetPropertyHandle().GetPage()) {
            page->VisitConnectedItems([](KZelPropertyConnect* item, void* context) {
                static_cast<std::vector<KZelPropertyConnect*>*>(context)->push_back(item);
            }, &mItems);
        }
        mark.mItemCount = static_cast<uint32_t>(mItems.size() - mark.mFirstItem);
    }

    // An explicit stack: ownership chains may be longer than the call stack allows.
    void Visit(KZelObject* first)
    {
        std::vector<KZelObject*>& stack = mStack;
        std::vector<KZelObject*>& sources = mSources;
        std::vector<KZelObject*>& propertyOwners = mPropertyOwners;
        stack.assign(1, first);
        while (!stack.empty()) {
            KZelObject* object = stack.back();
            stack.pop_back();
            Mark& mark = mMarks[object];
            if (mark.mKilled)
                continue;
            mark.mKilled = true;
            mOrder.push_back(object);
            if (!mark.mCounted)
                KeepItems(object, mark);
            // Read now: the releases below may move the marks.
            const size_t first = mark.mFirstItem;
            const size_t last = first + mark.mItemCount;
            sources.clear();
            for (size_t i = first; i < last; ++i)
                AddSourceOwners(mItems[i], sources, propertyOwners);
            const size_t ready = stack.size();
            for (KZelObject* source : sources) {
                if (Release(source))
                    stack.push_back(source);
            }
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(ready), stack.end());
        }
    }

    /// One connection into the source comes from a killed object; true when that was the
    /// last. A source already killed has nothing left to wait for.
    bool Release(KZelObject* source)
    {
        Mark& mark = mMarks[source];
        if (mark.mKilled)
            return false;
        if (!mark.mCounted) {
            mark.mCounted = true;
            KeepItems(source, mark);
            mark.mOutstanding = DestinationCount(mItems.data() + mark.mFirstItem, mark.mItemCount);
        }
        return --mark.mOutstanding <= 0;
    }

    std::vector<KZelObject*> mRoots;
    /// A sweep meets every object of the scene, most of them more than once.
    KPointerMap<KZelObject, Mark> mMarks;
    /// The connected items of every object met, each object's in one run.
    std::vector<KZelPropertyConnect*> mItems;
    std::vector<KZelObject*> mOrder;
    /// Visit's work lists, kept between its calls: it runs once for every member of the scene.
    std::vector<KZelObject*> mStack;
    std::vector<KZelObject*> mSources;
    std::vector<KZelObject*> mPropertyOwners;
};

} // namespace

namespace {

/// A time-warp set and the number of scenes that share it.
struct KZelTimeWarpRecord
{
    KSet mSet{20};
    int mOwners = 1;
};

KZelTimeWarpRecord* RecordOf(uint64_t value) { return reinterpret_cast<KZelTimeWarpRecord*>(value); }

uint64_t ValueOf(KZelTimeWarpRecord* record) { return reinterpret_cast<uint64_t>(record); }

template <typename T>
T* TypedSource(const KZelObject& scene, int index)
{
    return index < 0 ? nullptr : KZelCheckedCast<T>(scene.GetSrcObject(T::ClassId, index));
}

template <typename T>
T* NamedSource(const KZelObject& scene, const char* name)
{
    return name ? KZelCheckedCast<T>(scene.FindSrcObject(T::ClassId, name, 0)) : nullptr;
}

template <typename T>
void FillFrom(const KZelObject& scene, KArrayTemplate<T*>& array)
{
    array.Clear();
    const int count = scene.GetSrcObjectCount(T::ClassId);
    for (int i = 0; i < count; ++i)
        array.Add(TypedSource<T>(scene, i));
}

/// The index of a new member of T's list, or -1 when it could not be made.
template <typename T>
int IndexOfNew(const KZelObject& scene, T* object)
{
    return object ? scene.GetSrcObjectCount(T::ClassId) - 1 : -1;
}

template <typename T>
void DestroySource(const KZelObject& scene, int index)
{
    if (T* object = TypedSource<T>(scene, index))
        object->Destroy();
}

} // namespace

KZelScene::KZelScene(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelScene, KZelDocument>(manager, name), mCameraSettings(manager, *this),
      mTakeTimeWarpSets(20)
{
}

void KZelScene::Construct(const KZelObject* from)
{
    KZelDocument::Construct(from);
    mRootNode = KZelNode::Create(this, "RootNode");
    KZelGlobalSettings* settings = CreateGlobalSettings();
    const KZelScene* source = dynamic_cast<const KZelScene*>(from);
    if (!source)
        return;
    mLightSettings = source->mLightSettings;
    mCameraSettings = source->mCameraSettings;
    mTimeSettings = source->mTimeSettings;
    if (KZelGlobalSettings* sourceSettings = source->FindGlobalSettings(); settings && sourceSettings)
        settings->Copy(*sourceSettings);
}

KZelGlobalSettings* KZelScene::FindGlobalSettings() const
{
    return TypedSource<KZelGlobalSettings>(*this, 0);
}

KZelGlobalSettings* KZelScene::CreateGlobalSettings()
{
    return KZelGlobalSettings::Create(this, "GlobalSettings");
}

KZelGlobalSettings& KZelScene::GetGlobalSettings()
{
    // Destroyed or taken out by hand: a scene always answers settings.
    KZelGlobalSettings* settings = FindGlobalSettings();
    if (!settings)
        settings = CreateGlobalSettings();
    return *settings;
}

const KZelGlobalSettings& KZelScene::GetGlobalSettings() const
{
    return const_cast<KZelScene*>(this)->GetGlobalSettings();
}

KZelAnimEvaluator* KZelScene::GetEvaluator()
{
    if (KZelAnimEvaluator* cached = mEvaluator.Get())
        return cached;
    KZelAnimEvaluator* evaluator = TypedSource<KZelAnimEvaluator>(*this, 0);
    if (!evaluator)
        evaluator = KZelAnimEvalClassic::Create(this, "ZelSdkDefaultEvaluator");
    mEvaluator.Set(evaluator);
    return evaluator;
}

void KZelScene::SetEvaluator(KZelAnimEvaluator* evaluator)
{
    if (evaluator)
        mEvaluator.Set(evaluator);
}

bool KZelScene::ConnecNotify(const KZelConnectEvent& event)
{
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    KZelAnimEvaluator* cached = mEvaluator.Get();
    if (cached && event.GetType() == eZelDisconnectAfter && dst && *dst == GetRootProperty() && src &&
        *src == cached->GetRootProperty())
        mEvaluator.Set(nullptr);
    return KZelDocument::ConnecNotify(event);
}

bool KZelScene::AddMaterial(KZelSurfaceMaterial* material) { return material && ConnectSrcObject(material); }
bool KZelScene::RemoveMaterial(KZelSurfaceMaterial* material) { return material && DisconnectSrcObject(material); }
int KZelScene::GetMaterialCount() const { return GetSrcObjectCount(KZelSurfaceMaterial::ClassId); }
KZelSurfaceMaterial* KZelScene::GetMaterial(int index) const { return TypedSource<KZelSurfaceMaterial>(*this, index); }
KZelSurfaceMaterial* KZelScene::GetMaterial(const char* name) const
{
    return NamedSource<KZelSurfaceMaterial>(*this, name);
}

bool KZelScene::AddTexture(KZelTexture* texture) { return texture && ConnectSrcObject(texture); }
bool KZelScene::RemoveTexture(KZelTexture* texture) { return texture && DisconnectSrcObject(texture); }
int KZelScene::GetTextureCount() const { return GetSrcObjectCount(KZelTexture::ClassId); }
KZelTexture* KZelScene::GetTexture(int index) const { return TypedSource<KZelTexture>(*this, index); }
KZelTexture* KZelScene::GetTexture(const char* name) const { return NamedSource<KZelTexture>(*this, name); }

bool KZelScene::AddNode(KZelNode* node) { return node && ConnectSrcObject(node); }
bool KZelScene::RemoveNode(KZelNode* node) { return node && DisconnectSrcObject(node); }
int KZelScene::GetNodeCount() const { return GetSrcObjectCount(KZelNode::ClassId); }
KZelNode* KZelScene::GetNode(int index) const { return TypedSource<KZelNode>(*this, index); }

KZelNode* KZelScene::FindNodeByName(const KString& name) const
{
    const int count = GetNodeCount();
    for (int i = 0; i < count; ++i) {
        KZelNode* node = GetNode(i);
        if (node && name == node->GetName())
            return node;
    }
    return nullptr;
}

bool KZelScene::AddGeometry(KZelGeometry* geometry) { return geometry && ConnectSrcObject(geometry); }
bool KZelScene::RemoveGeometry(KZelGeometry* geometry) { return geometry && DisconnectSrcObject(geometry); }
int KZelScene::GetGeometryCount() const { return GetSrcObjectCount(KZelGeometry::ClassId); }
KZelGeometry* KZelScene::GetGeometry(int index) const { return TypedSource<KZelGeometry>(*this, index); }

bool KZelScene::AddVideo(KZelVideo* video) { return video && ConnectSrcObject(video); }
bool KZelScene::RemoveVideo(KZelVideo* video) { return video && DisconnectSrcObject(video); }
int KZelScene::GetVideoCount() const { return GetSrcObjectCount(KZelVideo::ClassId); }
KZelVideo* KZelScene::GetVideo(int index) const { return TypedSource<KZelVideo>(*this, index); }

bool KZelScene::AddGenericNode(KZelGenericNode* node) { return node && ConnectSrcObject(node); }
bool KZelScene::RemoveGenericNode(KZelGenericNode* node) { return node && DisconnectSrcObject(node); }
int KZelScene::GetGenericNodeCount() const { return GetSrcObjectCount(KZelGenericNode::ClassId); }
KZelGenericNode* KZelScene::GetGenericNode(int index) const { return TypedSource<KZelGenericNode>(*this, index); }
KZelGenericNode* KZelScene::GetGenericNode(const char* name) const
{
    return NamedSource<KZelGenericNode>(*this, name);
}

bool KZelScene::AddPose(KZelPose* pose) { return pose && ConnectSrcObject(pose); }
bool KZelScene::RemovePose(KZelPose* pose) { return pose && DisconnectSrcObject(pose); }
bool KZelScene::RemovePose(int index) { return RemovePose(GetPose(index)); }
int KZelScene::GetPoseCount() const { return GetSrcObjectCount(KZelPose::ClassId); }
KZelPose* KZelScene::GetPose(int index) const { return TypedSource<KZelPose>(*this, index); }

int KZelScene::CreateCharacter(const char* name)
{
    KZelCharacter* character = KZelCharacter::Create(GetZelSdkManager(), name);
    if (character && !ConnectSrcObject(character)) {
        character->Destroy();
        character = nullptr;
    }
    return IndexOfNew(*this, character);
}
void KZelScene::DestroyCharacter(int index) { DestroySource<KZelCharacter>(*this, index); }
int KZelScene::GetCharacterCount() const { return GetSrcObjectCount(KZelCharacter::ClassId); }
KZelCharacter* KZelScene::GetCharacter(int index) const { return TypedSource<KZelCharacter>(*this, index); }

int KZelScene::CreateControlSetPlug(const char* name)
{
    KZelControlSetPlug* plug = KZelControlSetPlug::Create(GetZelSdkManager(), name);
    if (plug && !ConnectSrcObject(plug)) {
        plug->Destroy();
        plug = nullptr;
    }
    return IndexOfNew(*this, plug);
}
void KZelScene::DestroyControlSetPlug(int index) { DestroySource<KZelControlSetPlug>(*this, index); }
int KZelScene::GetControlSetPlugCount() const { return GetSrcObjectCount(KZelControlSetPlug::ClassId); }
KZelControlSetPlug* KZelScene::GetControlSetPlug(int index) const
{
    return TypedSource<KZelControlSetPlug>(*this, index);
}

int KZelScene::CreateCharacterPose(const char* name)
{
    return IndexOfNew(*this, KZelCharacterPose::Create(this, name));
}
void KZelScene::DestroyCharacterPose(int index) { DestroySource<KZelCharacterPose>(*this, index); }
int KZelScene::GetCharacterPoseCount() const { return GetSrcObjectCount(KZelCharacterPose::ClassId); }
KZelCharacterPose* KZelScene::GetCharacterPose(int index) const
{
    return TypedSource<KZelCharacterPose>(*this, index);
}

void KZelScene::FillNodeArray(KArrayTemplate<KZelNode*>& nodes) const { FillFrom(*this, nodes); }
void KZelScene::FillPoseArray(KArrayTemplate<KZelPose*>& poses) const { FillFrom(*this, poses); }
void KZelScene::FillMaterialArray(KArrayTemplate<KZelSurfaceMaterial*>& materials) const
{
    FillFrom(*this, materials);
}
void KZelScene::FillTextureArray(KArrayTemplate<KZelTexture*>& textures) const { FillFrom(*this, textures); }

kZelClassId KZelScene::ConvertAttributeTypeToClassID(KZelNodeAttribute::EAttributeType type)
{
    // By type value; 12 has no class of its own and stands for a marker.
    const kZelClassId* classes[] = {
        &KZelNodeAttribute::ClassId,    &KZelNull::ClassId,          &KZelMarker::ClassId,
        &KZelSkeleton::ClassId,         &KZelMesh::ClassId,          &KZelNurb::ClassId,
        &KZelPatch::ClassId,            &KZelCamera::ClassId,        &KZelCameraStereo::ClassId,
        &KZelCameraSwitcher::ClassId,   &KZelLight::ClassId,         &KZelOpticalReference::ClassId,
        &KZelMarker::ClassId,           &KZelNurbsCurve::ClassId,    &KZelTrimNurbsSurface::ClassId,
        &KZelBoundary::ClassId,         &KZelNurbsSurface::ClassId,  &KZelShape::ClassId,
        &KZelLodGroup::ClassId,         &KZelSubdiv::ClassId,        &KZelCachedEffect::ClassId,
        &KZelLine::ClassId,
    };
    const int value = type;
    if (value < 0 || value >= static_cast<int>(sizeof classes / sizeof classes[0]))
        return KZelNodeAttribute::ClassId;
    return *classes[value];
}

void KZelScene::FixInheritType(KZelNode* node)
{
    if (!node)
        return;
    // Depth first with a stack of its own; a hierarchy joined into a circle by other means
    // is walked once.
    std::unordered_set<KZelNode*> seen{node};
    std::vector<KZelNode*> pending{node};
    while (!pending.empty()) {
        KZelNode* parent = pending.back();
        pending.pop_back();
        const int count = parent->GetChildCount();
        for (int i = count - 1; i >= 0; --i) {
            KZelNode* child = parent->GetChild(i);
            if (child && seen.insert(child).second)
                pending.push_back(child);
        }
        for (int i = 0; i < count; ++i) {
            KZelNode* child = parent->GetChild(i);
            ETransformInheritType inherit = eInheritRrSs;
            if (child)
                child->GetTransformationInheritType(inherit);
            if (child && child->mLegacyModelVersion && child->GetSkeleton() && inherit == eInheritRrs &&
                !parent->GetSkeleton())
                child->SetTransformationInheritType(eInheritRSrs);
        }
    }
}

void KZelScene::SyncShowPropertyForInstance()
{
    const int count = GetSrcObjectCount(KZelNodeAttribute::ClassId);
    for (int i = 0; i < count; ++i) {
        const KZelObject* attribute = GetSrcObject(KZelNodeAttribute::ClassId, i);
        const int users = attribute ? attribute->GetDstObjectCount(KZelNode::ClassId) : 0;
        if (users < 2)
            continue;
        bool shown = true;
        for (int n = 0; n < users; ++n) {
            const KZelNode* node = KZelCheckedCast<KZelNode>(attribute->GetDstObject(KZelNode::ClassId, n));
            shown = shown && (!node || node->Show.Get());
        }
        for (int n = 0; n < users; ++n) {
            if (KZelNode* node = KZelCheckedCast<KZelNode>(attribute->GetDstObject(KZelNode::ClassId, n)))
                node->Show.Set(shown);
        }
    }
}

KSet* KZelScene::AddTakeTimeWarpSet(const char* takeName)
{
    if (!takeName)
        return nullptr;
    KZelTimeWarpRecord* record = ZelSdkAllocObject<KZelTimeWarpRecord>();
    if (!record || !mTakeTimeWarpSets.Add(takeName, ValueOf(record))) {
        ZelSdkFreeObject(record);
        return nullptr;
    }
    return &record->mSet;
}

KSet* KZelScene::GetTakeTimeWarpSet(const char* takeName)
{
    KZelTimeWarpRecord* record = takeName ? RecordOf(mTakeTimeWarpSets.Get(takeName)) : nullptr;
    return record ? &record->mSet : nullptr;
}

// Each shared record loses this scene as an owner and goes with its last; the scene keeps no
// entry, so a later release cannot count it out twice.
void KZelScene::ReleaseTimeWarpSets()
{
    while (mTakeTimeWarpSets.GetCount() > 0)
        ReleaseTimeWarpEntry(0);
}

void KZelScene::ReleaseTimeWarpEntry(int index)
{
    KZelTimeWarpRecord* record = RecordOf(mTakeTimeWarpSets.GetFromIndex(index));
    if (record && --record->mOwners <= 0)
        ZelSdkFreeObject(record);
    mTakeTimeWarpSets.RemoveFromIndex(index);
}

bool KZelScene::FoundByItsName(int index)
{
    const char* name = nullptr;
    const uint64_t value = mTakeTimeWarpSets.GetFromIndex(index, &name);
    return mTakeTimeWarpSets.Get(name) == value;
}

// Every read adds a set under each take's name, and among sets of one name the table finds
// one of them, not always the newest. Emptied, the scene keeps the set each name finds, so that
// the next read's set is the one found, and the table does not grow read after read with sets
// whose curves are gone.
void KZelScene::DropUnfoundTimeWarpSets()
{
    int i = 0;
    while (i < mTakeTimeWarpSets.GetCount()) {
        if (FoundByItsName(i))
            ++i;
        else
            ReleaseTimeWarpEntry(i);
    }
}

void KZelScene::ReleaseRecords()
{
    mEvaluator.Set(nullptr);
    mCameraSettings.DestroyProducerCameras();
    mLightSettings.RestoreDefaultSettings();
    mTimeSettings.RemoveAllTimeMarkers();
    ReleaseTimeWarpSets();
    DeleteTakeInfos();
}

void KZelScene::DestroyMembers()
{
    // A member already on its way out (one that destroys the scene, say) is passed over,
    // as is one that stays a member after its destruction.
    int i = 0;
    while (i < GetSrcObjectCount()) {
        KZelObject* member = GetSrcObject(i);
        const int before = GetSrcObjectCount();
        if (member && !member->IsBeingDestroyed())
            member->Destroy(true, true);
        if (!member || GetSrcObjectCount() >= before)
            ++i;
    }
}

void KZelScene::Clear()
{
    mEvaluator.Set(nullptr);
    if (mRootNode)
        DisconnectSrcObject(mRootNode);
    mCameraSettings.RestoreDefaultSettings();
    DestroyMembers();
    mLightSettings.RestoreDefaultSettings();
    mTimeSettings.RestoreDefaultSettings();
    ActiveAnimStackName.Set(KString());
    DeleteTakeInfos();
    KZelDocument::Clear();
    if (mRootNode)
        ConnectSrcObject(mRootNode);
    CreateGlobalSettings();
    DropUnfoundTimeWarpSets();
}

void KZelScene::Destruct(bool recursive, bool dependents)
{
    ReleaseRecords();
    // Members go one by one without their own sources (what the scene holds goes as its
    // member), as the object's step destroys them.
    KZelDocument::Destruct(false, recursive ? false : dependents);
}

KZelObject& KZelScene::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelScene& source = const_cast<KZelScene&>(static_cast<const KZelScene&>(other));
    mLightSettings = source.mLightSettings;
    mCameraSettings = source.mCameraSettings;
    mTimeSettings = source.mTimeSettings;
    KZelGlobalSettings* settings = FindGlobalSettings();
    KZelGlobalSettings* sourceSettings = source.FindGlobalSettings();
    if (settings && sourceSettings)
        settings->Copy(*sourceSettings);
    ReleaseTimeWarpSets();
    // The copy shares the set each name finds in the source; the others no name reaches.
    for (int i = 0; i < source.mTakeTimeWarpSets.GetCount(); ++i) {
        const char* name = nullptr;
        KZelTimeWarpRecord* record = RecordOf(source.mTakeTimeWarpSets.GetFromIndex(i, &name));
        if (record && source.FoundByItsName(i) && mTakeTimeWarpSets.Add(name, ValueOf(record)))
            ++record->mOwners;
    }
    return *this;
}

void KZelScene::ForceKill()
{
    if (!BeginDestroy())
        return;
    KZelSdkManager* manager = GetZelSdkManager();
    if (manager) {
        manager->IncreaseDestroyingSceneFlag();
        manager->UnregisterObject(this);
    }
    ReleaseRecords();
    KZelKillSet kill(this);
    // A scene inside this one owns producer cameras that no connection reaches: they go first,
    // the normal way, so that the sweep neither misses them nor meets them twice.
    // Found first: a camera switcher's node released with its scene may be in the list.
    std::vector<KZelScene*> nested;
    for (size_t i = 1; i < kill.Objects().size(); ++i) {
        if (KZelScene* scene = KZelCheckedCast<KZelScene>(kill.Objects()[i]))
            nested.push_back(scene);
    }
    for (KZelScene* scene : nested)
        scene->ReleaseRecords();
    if (!nested.empty())
        kill.Collect(this);
    // Characters and poses keep records of nodes beside their connections, and nodes of them,
    // also across the scene's edge; the sweep frees without asking, so they let go while all
    // still live. Poses let go first, which spares each node a search of them for its entry.
    bool charactersReset = false;
    for (KZelObject* object : kill.Objects()) {
        if (KZelCharacter* character = KZelCheckedCast<KZelCharacter>(object)) {
            character->Reset();
            charactersReset = true;
        } else if (KZelPose* pose = KZelCheckedCast<KZelPose>(object)) {
            pose->FreeEntries();
        }
    }
    for (KZelObject* object : kill.Objects()) {
        if (KZelNode* node = KZelCheckedCast<KZelNode>(object)) {
            node->ClearCharacterSlots();
            node->LeavePoses();
        }
    }
    SetWipeMode(true);
    kill.CutLoose(charactersReset);
    const std::vector<KZelObject*>& objects = kill.Objects();
    for (KZelObject* object : objects)
        object->WipeAllConnections();
    for (size_t i = 1; i < objects.size(); ++i)
        objects[i]->Destroy(false, false);
    KZelDocument::Destruct(true, true);
    SetWipeMode(false);
    if (manager)
        manager->DecreaseDestroyingSceneFlag();
    void* block = dynamic_cast<void*>(this);
    this->~KZelScene();
    ZelSdkFree(block);
}

} // namespace zelsdk_2012_0
