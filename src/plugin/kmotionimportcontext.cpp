#include "plugin/kmotionimportcontext.h"

#include "math/kzellimits.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kmodel.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// The part of a file node's name that a name mode compares.
const char* SearchedName(const char* name, int nameMode)
{
    switch (nameMode) {
    case 2:
        return name;
    case 1: {
        const char* separator = std::strstr(name, "::");
        return separator ? separator + 2 : name;
    }
    case 0: {
        const char* separator = std::strrchr(name, ':');
        return separator ? separator + 1 : name;
    }
    default:
        return nullptr;
    }
}

bool NameEquals(const KTransformNode* model, int nameMode, const char* searched, bool caseSensitive)
{
    if (nameMode == 0) {
        // The object name needs no text of its own.
        const KString name(model->GetObjectName());
        return (caseSensitive ? name.Compare(searched) : name.CompareNoCase(searched)) == 0;
    }
    const KString compared = nameMode == 2 ? model->GetObjectFullName() : model->GetObjectLabelName();
    return (caseSensitive ? compared.Compare(searched) : compared.CompareNoCase(searched)) == 0;
}

void Copy3(const sdk::KZelVector4& from, double to[3])
{
    for (int i = 0; i < 3; ++i)
        to[i] = from[i];
}

void ImportLimits(KTransformLimits& host, const sdk::KZelLimits& limits, bool active)
{
    host.mActive = active;
    limits.GetLimitMinActive(host.mMinActive[0], host.mMinActive[1], host.mMinActive[2]);
    limits.GetLimitMaxActive(host.mMaxActive[0], host.mMaxActive[1], host.mMaxActive[2]);
    Copy3(limits.GetLimitMin(), host.mMin);
    Copy3(limits.GetLimitMax(), host.mMax);
}

} // namespace

bool ZelAM_MatchModelsCaseSensitive()
{
    const KConfigFile config("@Application.txt", false);
    return config.Get("MotionImportGlobal", "MatchModelsCaseSensitive", "Yes").CompareNoCase("No") != 0;
}

// ---------------------------------------------------------------------------------------------
// Matching

namespace {

/// What the kind test asks of a file node's default attribute, read once per node.
struct NodeKind
{
    int8_t mType = sdk::KZelNodeAttribute::eAttributeUnidentified;
    /// A marker's type; -1 for anything else.
    int8_t mMarkerType = -1;
    /// A skeleton's type; -1 for anything else.
    int8_t mSkeletonType = -1;
    bool mHasAttribute = false;
    /// An optical reference that is one.
    bool mOpticalReference = false;
};

/// A type in a byte, so that a hierarchy's items stay small. A type out of its range matches
/// no kind, as -1 does.
int8_t SmallKind(int kind)
{
    return kind >= 0 && kind <= INT8_MAX ? static_cast<int8_t>(kind) : int8_t(-1);
}

NodeKind KindOf(sdk::KZelNodeAttribute* attribute)
{
    NodeKind kind;
    if (!attribute)
        return kind;
    kind.mHasAttribute = true;
    kind.mType = SmallKind(attribute->GetAttributeType());
    switch (kind.mType) {
    case sdk::KZelNodeAttribute::eAttributeOpticalReference:
        kind.mOpticalReference = sdk::KZelCheckedCast<sdk::KZelOpticalReference>(attribute) != nullptr;
        break;
    case sdk::KZelNodeAttribute::eAttributeMarker:
        if (auto* marker = sdk::KZelCheckedCast<sdk::KZelMarker>(attribute))
            kind.mMarkerType = SmallKind(marker->GetType());
        break;
    case sdk::KZelNodeAttribute::eAttributeSkeleton:
        kind.mSkeletonType = SmallKind(static_cast<const sdk::KZelSkeleton*>(attribute)->GetSkeletonType());
        break;
    default:
        break;
    }
    return kind;
}

/// The roles of a host model that the kind test asks for.
struct ModelKind
{
    bool mNullLike = false;
    bool mOptical = false;
    bool mSkeletonRoot = false;
    bool mLimbNode = false;
    bool mLimb = false;
    /// A host marker's kind; -1 for another model.
    int8_t mMarkerKind = -1;
};

ModelKind KindOf(KTransformNode* model)
{
    ModelKind kind;
    kind.mOptical = model->IQuery(kInterfaceOpticalModel, 0) != nullptr;
    kind.mSkeletonRoot = model->IQuery(kInterfaceSkeletonRoot, 0) != nullptr;
    kind.mLimbNode = model->IQuery(kInterfaceLimbNode, 0) != nullptr;
    kind.mLimb = model->IQuery(kInterfaceLimb, 0) != nullptr;
    if (auto* marker = dynamic_cast<KModelMarker*>(model))
        kind.mMarkerKind = SmallKind(marker->GetMarkerKind());
    auto* hostModel = dynamic_cast<KModel*>(model);
    kind.mNullLike = hostModel && (hostModel->ModelGetType() & 1) != 0;
    return kind;
}

bool Accepts(const ModelKind& model, const NodeKind& node, bool opticalModels)
{
    if (!node.mHasAttribute)
        return model.mNullLike;
    switch (node.mType) {
    case sdk::KZelNodeAttribute::eAttributeOpticalReference:
        return node.mOpticalReference && (model.mOptical || (!opticalModels && model.mSkeletonRoot));
    case sdk::KZelNodeAttribute::eAttributeMarker:
        return node.mMarkerType >= 0 && node.mMarkerType <= 3 && node.mMarkerType == model.mMarkerKind;
    case sdk::KZelNodeAttribute::eAttributeSkeleton:
        switch (node.mSkeletonType) {
        case sdk::KZelSkeleton::eSkeletonRoot:
        case sdk::KZelSkeleton::eSkeletonLimbNode:
            return model.mSkeletonRoot || model.mLimbNode;
        case sdk::KZelSkeleton::eSkeletonLimb:
            return model.mLimb;
        default:
            return false;
        }
    case sdk::KZelNodeAttribute::eAttributeNull:
        return model.mNullLike;
    default:
        return false;
    }
}

char Fold(char c, bool caseSensitive)
{
    return !caseSensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

uint64_t NameHash(std::string_view name, bool caseSensitive)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(Fold(c, caseSensitive))) * 1099511628211ull;
    return hash;
}

bool SameName(std::string_view left, std::string_view right, bool caseSensitive)
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (Fold(left[i], caseSensitive) != Fold(right[i], caseSensitive))
            return false;
    }
    return true;
}

/// The part of a name that a name mode compares; an empty view for an unknown mode.
std::string_view SearchedPart(std::string_view name, int nameMode)
{
    size_t separator = std::string_view::npos;
    switch (nameMode) {
    case 2:
        return name;
    case 1:
        separator = name.find("::");
        return separator == std::string_view::npos ? name : name.substr(separator + 2);
    case 0:
        separator = name.rfind(':');
        return separator == std::string_view::npos ? name : name.substr(separator + 1);
    default:
        return {};
    }
}

/// Fetches every cache line of the bytes, without a load.
void PrefetchLines(const void* from, size_t size)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(from);
    for (uintptr_t line = start & ~uintptr_t(63); line < start + size; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

/// The room a name is reserved in its table before it is read.
constexpr size_t kNameRoom = 32;

/// The most room a thread keeps between matchings.
constexpr size_t kKeptBytes = size_t(32) << 20;
thread_local size_t tKeptBytes = 0;

/// A table that takes its room from what the thread's last matching gave back, and gives its
/// own back: tables made afresh for thousands of nodes at each call cost a page fault and a
/// zeroed page per page, more than the lookups in them. A matching makes its tables in the same
/// order each time and they go in the reverse one, so each finds its own room again.
template <typename Container>
class Kept : public Container
{
public:
    Kept()
    {
        std::vector<Container>& spare = Spare();
        if (spare.empty())
            return;
        this->swap(spare.back());
        spare.pop_back();
        tKeptBytes -= Bytes();
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept()
    {
        // Given back empty when too large, so that the tables still pair with their room.
        if (tKeptBytes + Bytes() > kKeptBytes)
            Container().swap(*this);
        this->clear();
        const size_t bytes = Bytes();
        try {
            Spare().push_back(std::move(static_cast<Container&>(*this)));
            tKeptBytes += bytes;
        } catch (const std::bad_alloc&) {
            // Without room for the spare, the table is freed as any other.
        }
    }

private:
    size_t Bytes() const { return this->capacity() * sizeof(typename Container::value_type); }

    static std::vector<Container>& Spare()
    {
        thread_local std::vector<Container> spare;
        return spare;
    }
};

/// Dense ids of pointers in the order they were first met, kept in one open-addressed table
/// so that thousands of entries cost no allocation each.
class PointerIds
{
public:
    /// The pointer's id; -1 when it has none.
    int Find(const void* key) const
    {
        if (mSlots.empty())
            return -1;
        for (size_t i = Start(key);; i = (i + 1) & (mSlots.size() - 1)) {
            if (mSlots[i].mKey == key || !mSlots[i].mKey)
                return mSlots[i].mKey ? mSlots[i].mId : -1;
        }
    }

    /// The pointer's id, a new one when it had none; whether it is new.
    std::pair<int, bool> Insert(const void* key)
    {
        Reserve(1);
        for (size_t i = Start(key);; i = (i + 1) & (mSlots.size() - 1)) {
            Slot& slot = mSlots[i];
            if (slot.mKey == key)
                return {slot.mId, false};
            if (!slot.mKey) {
                slot = {key, static_cast<int>(mCount++)};
                return {slot.mId, true};
            }
        }
    }

    int Count() const { return static_cast<int>(mCount); }

    /// Room for more pointers, made in one step.
    void Reserve(size_t more)
    {
        size_t size = mSlots.empty() ? 16 : mSlots.size();
        while ((mCount + more) * 2 > size)
            size *= 2;
        if (size != mSlots.size())
            Grow(size);
    }

    /// Fetches the slot where a search for the pointer starts.
    void Prefetch(const void* key) const
    {
        if (!mSlots.empty())
            __builtin_prefetch(&mSlots[Start(key)]);
    }

private:
    struct Slot
    {
        const void* mKey = nullptr;
        int mId = -1;
    };

    size_t Start(const void* key) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> mShift);
    }

    /// In the room the table has when it is enough: a kept table is not allocated again.
    void Grow(size_t size)
    {
        std::vector<Slot> live;
        live.reserve(mCount);
        for (const Slot& slot : mSlots) {
            if (slot.mKey)
                live.push_back(slot);
        }
        mSlots.assign(size, Slot());
        mShift = 64 - static_cast<unsigned>(__builtin_ctzll(mSlots.size()));
        for (const Slot& slot : live) {
            size_t i = Start(slot.mKey);
            while (mSlots[i].mKey)
                i = (i + 1) & (mSlots.size() - 1);
            mSlots[i] = slot;
        }
    }

    Kept<std::vector<Slot>> mSlots;
    size_t mCount = 0;
    unsigned mShift = 64;
};

} // namespace

/// The hierarchy below a node, read from the scene once: each listed node with its name (kept
/// in one buffer), its default attribute's kind and its children, together in the scene's
/// order, so that the passes of a matching ask the scene nothing. A node that joined branches
/// reach is listed under each, as a walk meets it, with one id; a connection that closes a
/// circle is not followed.
class KMotionImportContext::Hierarchy
{
public:
    /// What the passes read, kept apart from what only the listing needs.
    struct Item
    {
        sdk::KZelNode* mNode;
        int mNodeId;
        int mFirstChild;
        int mChildCount;
        /// The name's end is where the next item's begins.
        uint32_t mNameAt;
        NodeKind mKind;
    };

    explicit Hierarchy(sdk::KZelNode* top)
    {
        Source source{-1, nullptr, RootConnect(top), top, false, top};
        ReadSources(source);
        Add(source, mIds.Insert(top).first);
        for (size_t begin = 0; begin < mItems.size();) {
            const size_t end = std::min(mItems.size(), begin + kBatch);
            ListBatch(begin, end);
            begin = end;
        }
    }

    const Item& operator[](int item) const { return mItems[item]; }
    /// The item's node name, ended by a zero.
    const char* Name(const Item& item) const { return mNames.data() + item.mNameAt; }
    std::string_view NameView(size_t item) const
    {
        const size_t end = item + 1 < mItems.size() ? mItems[item + 1].mNameAt : mNames.size();
        return {Name(mItems[item]), end - mItems[item].mNameAt - 1};
    }
    int ItemCount() const { return static_cast<int>(mItems.size()); }
    /// The distinct nodes, the top included.
    int NodeCount() const { return mIds.Count(); }
    /// The node's id; -1 for a node not listed.
    int IdOf(const sdk::KZelNode* node) const { return mIds.Find(node); }

private:
    // The scene is read a batch at a time, in stages whose reads do not wait on one another, so
    // that the memory of many nodes is fetched together rather than one pointer after another.
    static constexpr size_t kBatch = 64;

    /// An object source is a source that is an object's root property: read as such, the walk
    /// makes no filtered view of each node's sources. A listed child's record is its root's,
    /// so that its own sources are read from it without a search of its page.
    struct Source
    {
        int mItem;
        sdk::KZelConnectionPoint* mPoint;
        sdk::KZelPropertyConnect* mRecord;
        sdk::KZelObject* mObject;
        bool mAttribute;
        sdk::KZelNode* mChild;
        /// A child's sources, read while its record is at hand: its own listing then does not
        /// come back to the record.
        int mSourceCount = 0;
        size_t mFirstPoint = 0;
        /// A child whose one source is an attribute, as the child kept it: its sources need no
        /// listing.
        sdk::KZelNodeAttribute* mSoleAttribute = nullptr;
        int8_t mSoleType = -1;
        /// A child of one source that kept nothing current of its sources.
        bool mSummarise = false;
        /// What a child kept of its sources and its children, current: its sources are
        /// listed from it.
        const sdk::KZelNode::SourcesSummary* mSummary = nullptr;
        /// A child whose sources are listed from their records, to keep them once listed.
        bool mSummariseChildren = false;
    };

    /// The connections of the node's root property, which its page holds itself.
    static sdk::KZelPropertyConnect* RootConnect(const sdk::KZelNode* node)
    {
        const sdk::KZelPropertyHandle& root = node->GetPropertyHandle();
        sdk::KZelPropertyPage* holder = nullptr;
        sdk::KZelPropertyPage* page = root.GetPage();
        sdk::KZelPropertyConnect* connect =
            page ? page->FindPropertyItem<sdk::KZelPropertyConnect>(root.GetId(), &holder) : nullptr;
        return holder == page ? connect : nullptr;
    }

    /// The sources of the batch's nodes, in item order and each node's order, listed a run
    /// at a time.
    void ListBatch(size_t begin, size_t end)
    {
        size_t total = 0;
        for (size_t item = begin; item < end; ++item) {
            total += static_cast<size_t>(mListing[item].mSourceCount);
            if (mListing[item].mSummary)
                total += mListing[item].mSummary->mSources.size();
        }
        // Every source may be a child: room for all of them at once, rather than a copy of the
        // items at each doubling while a node of many children is listed.
        if (mItems.size() + total > mItems.capacity()) {
            mItems.reserve(std::max(mItems.capacity() * 2, mItems.size() + total));
            mListing.reserve(mItems.capacity());
        }
        // Room the names will most likely take: memory reserved and never written costs little,
        // a copy at each doubling costs a write and a read of every name before it.
        if (mNames.size() + total * kNameRoom > mNames.capacity())
            mNames.reserve(std::max(mNames.capacity() * 2, mNames.size() + total * kNameRoom));
        mIds.Reserve(total);
        mSources.clear();
        mAttributes.clear();
        // The batch's points lie in one run of the points read, in item order (with those of a
        // child met again but not listed between them), and the later batches' follow. A
        // source's record is fetched a run of sources ahead, so that the fetches overlap a
        // run's work rather than wait before it; across batches too, as most batches of a
        // wide scene hold fewer sources than a run.
        for (size_t item = begin; item < end; ++item) {
            if (mListing[item].mSummary) {
                // The sources before it are listed first, so that the items keep their order.
                ListChildren();
                mSources.clear();
                ListSummary(item);
                continue;
            }
            for (int i = 0; i < mListing[item].mSourceCount; ++i) {
                const size_t at = mListing[item].mFirstPoint + static_cast<size_t>(i);
                if (at + kBatch < mPoints.size())
                    PrefetchRecord(mPoints[at + kBatch]);
                mSources.push_back({static_cast<int>(item), mPoints[at], nullptr, nullptr, false, nullptr});
                if (mSources.size() == kBatch) {
                    ListChildren();
                    mSources.clear();
                }
            }
        }
        ListChildren();
        Close();
        DecideKinds(begin, end);
        // While their memory is at hand, so that later matchings need not list them.
        for (size_t item = begin; item < end; ++item) {
            if (mListing[item].mSummariseChildren && mItems[item].mChildCount > 0)
                mItems[item].mNode->SummariseChildren();
            else if (mListing[item].mSummarise)
                mItems[item].mNode->SummariseSources();
        }
    }

    /// The item's sources as its node kept them: the children's names and sources need no
    /// read of their records, pages, objects or names.
    void ListSummary(size_t item)
    {
        const sdk::KZelNode::SourcesSummary& summary = *mListing[item].mSummary;
        const char* name = summary.mNames.data();
        for (const sdk::KZelNode::SourceSummary& entry : summary.mSources) {
            const size_t length = std::strlen(name);
            const char* entryName = name;
            name += length + 1;
            if (static_cast<int>(item) != mOpen)
                Open(static_cast<int>(item));
            if (!entry.mChild) {
                if (entry.mAttribute) {
                    mAttributes.push_back(entry.mAttribute);
                    ++mListing[item].mAttributeCount;
                }
                continue;
            }
            const std::pair<int, bool> id = mIds.Insert(entry.mChild);
            if (!id.second && Encloses(static_cast<int>(item), entry.mChild))
                continue;
            Source source{static_cast<int>(item), nullptr, nullptr, entry.mChild, false, entry.mChild};
            source.mFirstPoint = mPoints.size();
            if (entry.mChildSources < 0) {
                source.mRecord = RootConnect(entry.mChild);
                ReadSources(source);
            } else if (entry.mAttribute) {
                source.mSoleAttribute = entry.mAttribute;
                source.mSoleType = SmallKind(entry.mAttributeType);
            }
            Add(source, id.first, entryName, length);
        }
    }

    /// The lines of the record that the point is part of, from the point on: its source list,
    /// its page and property id. Fetched without a load, as the point may be another kind.
    static void PrefetchRecord(const sdk::KZelConnectionPoint* point)
    {
        PrefetchLines(point, sizeof(sdk::KZelPropertyConnect));
    }

    /// Children and default attributes from a run of sources, in the order the class-filtered
    /// lookups give them.
    void ListChildren()
    {
        for (Source& source : mSources) {
            // What the record's own source list would answer for the index.
            source.mRecord = sdk::KZelPropertyConnect::FromPoint(source.mPoint);
            // Only the line of the page's owner: the rest of the page is not read.
            if (source.mRecord && source.mRecord->GetPropertyId() == 0 && source.mRecord->GetPage())
                source.mRecord->GetPage()->PrefetchDataPtr();
        }
        for (Source& source : mSources) {
            sdk::KZelPropertyConnect* record = source.mRecord;
            sdk::KZelPropertyPage* page = record && record->GetPropertyId() == 0 ? record->GetPage() : nullptr;
            source.mObject = page ? static_cast<sdk::KZelObject*>(page->GetDataPtr()) : nullptr;
            // Its class and its record, which the class test reads next, and what a node keeps of
            // its sources, which follows them.
            if (source.mObject)
                PrefetchLines(source.mObject, sizeof(sdk::KZelObject) + 2 * sizeof(void*));
        }
        // The class tests and the names read the objects' private records.
        for (Source& source : mSources) {
            if (source.mObject)
                source.mObject->PrefetchClassAndName();
        }
        for (Source& source : mSources)
            source.mAttribute = source.mObject && source.mObject->IsRuntime(sdk::KZelNodeAttribute::ClassId);
        for (Source& source : mSources) {
            if (source.mObject && source.mObject->IsRuntime(sdk::KZelNode::ClassId))
                source.mChild = sdk::KZelCheckedCast<sdk::KZelNode>(source.mObject);
            if (source.mChild) {
                __builtin_prefetch(source.mChild->GetName());
                mIds.Prefetch(source.mChild);
            }
        }
        for (Source& source : mSources) {
            if (source.mChild)
                ReadSources(source);
        }
        for (const Source& source : mSources) {
            if (source.mItem != mOpen)
                Open(source.mItem);
            if (source.mAttribute) {
                mAttributes.push_back(sdk::KZelCheckedCast<sdk::KZelNodeAttribute>(source.mObject));
                ++mListing[source.mItem].mAttributeCount;
            }
            if (!source.mChild)
                continue;
            // Only a node met before can be one of the item's own ancestors.
            const std::pair<int, bool> id = mIds.Insert(source.mChild);
            if (id.second || !Encloses(source.mItem, source.mChild))
                Add(source, id.first);
        }
    }

    void Open(int item)
    {
        Close();
        mOpen = item;
        mItems[item].mFirstChild = static_cast<int>(mItems.size());
        mListing[item].mFirstAttribute = static_cast<uint32_t>(mAttributes.size());
    }

    void Close()
    {
        if (mOpen >= 0)
            mItems[mOpen].mChildCount = static_cast<int>(mItems.size()) - mItems[mOpen].mFirstChild;
        mOpen = -1;
    }

    /// The kinds of the batch's items. The default attribute's index is read only where it can
    /// change the answer: a node whose attributes all take what a node without one takes is
    /// such a node whichever of them is its default.
    void DecideKinds(size_t begin, size_t end)
    {
        mPending.clear();
        for (size_t item = begin; item < end; ++item) {
            Listing& listing = mListing[item];
            if (listing.mSoleAttribute) {
                listing.mFirstAttribute = static_cast<uint32_t>(mAttributes.size());
                listing.mAttributeCount = 1;
                mAttributes.push_back(listing.mSoleAttribute);
                if (listing.mSoleType != sdk::KZelNodeAttribute::eAttributeNull)
                    mPending.push_back(static_cast<int>(item));
                continue;
            }
            for (int i = 0; i < listing.mAttributeCount; ++i) {
                if (!NullLike(mAttributes[listing.mFirstAttribute + static_cast<size_t>(i)])) {
                    mPending.push_back(static_cast<int>(item));
                    break;
                }
            }
        }
        FetchDefaultAttributes();
        for (int item : mPending) {
            const Listing& listing = mListing[item];
            const int index = mItems[item].mNode->GetDefaultNodeAttributeIndex();
            if (index >= 0 && index < listing.mAttributeCount)
                mItems[item].mKind = KindOf(mAttributes[listing.mFirstAttribute + static_cast<size_t>(index)]);
        }
    }

    static bool NullLike(const sdk::KZelNodeAttribute* attribute)
    {
        return !attribute || attribute->GetAttributeType() == sdk::KZelNodeAttribute::eAttributeNull;
    }

    /// The memory that reading the pending items' default attribute index goes through,
    /// fetched one link at a time for all of them, so that the reads themselves find it at
    /// hand.
    void FetchDefaultAttributes()
    {
        sdk::KZelPropertyEntry* entries[kBatch];
        size_t count = 0;
        for (int item : mPending) {
            const sdk::KZelPropertyHandle& handle = mItems[item].mNode->DefaultAttributeIndex.GetPropertyHandle();
            entries[count] = handle.GetPage() ? handle.GetPage()->GetPropertyEntry(handle.GetId()) : nullptr;
            __builtin_prefetch(entries[count++]);
        }
        const sdk::KZelPropertyValue* values[kBatch];
        for (size_t i = 0; i < count; ++i) {
            values[i] = entries[i] ? entries[i]->Get(static_cast<const sdk::KZelPropertyValue*>(nullptr)) : nullptr;
            __builtin_prefetch(values[i]);
        }
        for (size_t i = 0; i < count; ++i) {
            if (values[i])
                __builtin_prefetch(values[i]->GetData());
        }
    }

    /// The sources the child's own listing walks. A node without a record of its own has
    /// none.
    void ReadSources(Source& source)
    {
        source.mSourceCount = source.mRecord ? source.mRecord->GetSrcCount(nullptr) : 0;
        source.mFirstPoint = mPoints.size();
        if (source.mSourceCount == 0)
            return;
        const sdk::KZelConnectionPoint& point = source.mRecord->GetConnectionPoint();
        if (source.mSourceCount == 1) {
            // The node's own record of its one source spares reading the attribute's record,
            // page and class.
            sdk::KZelNodeAttribute* attribute = nullptr;
            int type = -1;
            if (!source.mChild->GetSoleSourceAttribute(point, attribute, type)) {
                source.mSummarise = true;
            } else if (attribute) {
                source.mSoleAttribute = attribute;
                source.mSoleType = SmallKind(type);
                source.mSourceCount = 0;
                return;
            }
        }
        if (const sdk::KZelNode::SourcesSummary* summary = source.mChild->GetSourcesSummary(point)) {
            source.mSummary = summary;
            source.mSourceCount = 0;
            return;
        }
        source.mSummariseChildren = true;
        for (int i = 0; i < source.mSourceCount; ++i)
            mPoints.push_back(point.GetSrc(i));
    }

    void Add(const Source& source, int id)
    {
        const char* name = source.mChild->GetName();
        Add(source, id, name, std::strlen(name));
    }

    void Add(const Source& source, int id, const char* name, size_t length)
    {
        mItems.push_back({source.mChild, id, 0, 0, static_cast<uint32_t>(mNames.size()), NodeKind()});
        mListing.push_back({source.mItem, source.mSourceCount, static_cast<uint32_t>(source.mFirstPoint), 0, 0,
                            source.mSoleType, source.mSummarise, source.mSummariseChildren, source.mSoleAttribute,
                            source.mSummary});
        mNames.append(name, length + 1);
    }

    /// Whether the node is the item's or one of its ancestors'.
    bool Encloses(int item, const sdk::KZelNode* node) const
    {
        for (; item >= 0; item = mListing[item].mParent) {
            if (mItems[item].mNode == node)
                return true;
        }
        return false;
    }

    /// Per item, what listing its children needs.
    struct Listing
    {
        int mParent;
        int mSourceCount;
        /// Where the node's sources are in the points read.
        uint32_t mFirstPoint;
        /// Where the node's attributes are among those of its batch.
        uint32_t mFirstAttribute;
        int mAttributeCount;
        /// The sole attribute's type, as its node kept it.
        int8_t mSoleType;
        /// Whether the node is to keep what its listing found of its one source.
        bool mSummarise;
        /// Whether the node is to keep its sources and its children's, once listed.
        bool mSummariseChildren;
        /// The node's one source when the node kept it as an attribute; its sources are not
        /// listed.
        sdk::KZelNodeAttribute* mSoleAttribute;
        /// The node's sources as it kept them; listed from it rather than from the points.
        const sdk::KZelNode::SourcesSummary* mSummary;
    };

    Kept<std::vector<Item>> mItems;
    Kept<std::vector<Listing>> mListing;
    Kept<std::string> mNames;
    PointerIds mIds;
    Kept<std::vector<sdk::KZelConnectionPoint*>> mPoints;
    std::vector<Source> mSources;
    /// The attributes of the batch's items, each item's in its sources' order.
    std::vector<sdk::KZelNodeAttribute*> mAttributes;
    /// The batch's items whose kind needs the default attribute's index.
    std::vector<int> mPending;
    /// The item whose children are being listed.
    int mOpen = -1;
};

/// The candidates of one matching, read from the host once (their names in one buffer, their
/// kinds), found by the name a mode compares through an index made once per mode, and the
/// pairs made so far. A taken candidate stays in the index and is passed over, so every lookup
/// answers what a walk of the remaining candidates in order would.
class KMotionImportContext::Matching
{
public:
    /// The candidates are the set's transform-node sources, in order.
    Matching(const KObject* set, bool caseSensitive, bool opticalModels, int nodeCount)
        : mCaseSensitive(caseSensitive), mOpticalModels(opticalModels)
    {
        mModelOf.assign(static_cast<size_t>(nodeCount), nullptr);
        const int count = set->GetSrcCount();
        mCandidates.reserve(static_cast<size_t>(count));
        mCandidateNames.reserve(static_cast<size_t>(count));
        mCandidateKinds.reserve(static_cast<size_t>(count));
        // Most often every node finds a model or every model a node.
        mNodes.reserve(static_cast<size_t>(std::min(nodeCount, count)));
        mModels.reserve(mNodes.capacity());
        // An object name and a label each, as the scene's names are reserved for.
        mNameText.reserve(static_cast<size_t>(count) * 2 * kNameRoom);
        for (int begin = 0; begin < count; begin += kBatch)
            ReadCandidates(set, begin, std::min(count, begin + static_cast<int>(kBatch)), count);
        mTaken.assign(mCandidates.size(), false);
    }

    /// The first remaining candidate whose name matches the item's in the mode; -1 for none.
    int Find(const Hierarchy& hierarchy, int item, int nameMode)
    {
        // No other mode names anything; a candidate keeps the three names only.
        if (nameMode < 0 || nameMode > 2)
            return -1;
        if (nameMode != mIndexMode) {
            BuildIndex(nameMode);
            FindNames(hierarchy, nameMode);
        }
        const int head = mHeads[item];
        return head < 0 ? -1 : FirstRemaining(head);
    }

    KTransformNode* Candidate(int candidate) const { return candidate < 0 ? nullptr : mCandidates[candidate]; }
    bool CaseSensitive() const { return mCaseSensitive; }

    /// Whether the candidate may take the data of a node of the kind.
    bool Accepts(int candidate, const NodeKind& node) const
    {
        return ::Accepts(mCandidateKinds[candidate], node, mOpticalModels);
    }
    bool Accepts(KTransformNode* model, const NodeKind& node) const
    {
        return ::Accepts(KindOf(model), node, mOpticalModels);
    }

    /// The model a node of the hierarchy was matched to; null when it was not.
    KTransformNode* ModelOf(int nodeId) const { return nodeId < 0 ? nullptr : mModelOf[nodeId]; }

    /// The pair of an earlier matching: the model is taken and the node keeps its first model.
    void Hold(int nodeId, KTransformNode* model) { Hold(nodeId, model, CandidateOf(model)); }

    /// The pair made now; the candidate the model was found as, -1 for another model.
    void Take(int nodeId, sdk::KZelNode* node, KTransformNode* model, int candidate)
    {
        Hold(nodeId, model, candidate >= 0 ? candidate : CandidateOf(model));
        mNodes.push_back(node);
        mModels.push_back(model);
    }

    bool mMatchThroughChildren = false;
    bool mIgnoreModelType = false;
    bool mLooseHierarchy = false;
    /// The pairs in matching order.
    Kept<std::vector<sdk::KZelNode*>> mNodes;
    Kept<std::vector<KTransformNode*>> mModels;

private:
    /// Where a candidate's full name, label and object name are in the buffer.
    struct Names
    {
        uint32_t mAt[3];
        uint32_t mLength[3];
    };

    /// Eight slots to a cache line: a slot keeps only the hash bits its place does not tell,
    /// and the names themselves decide.
    struct Slot
    {
        uint32_t mCheck;
        /// The first candidate of the name; -1 for an empty slot.
        int mHead;
    };

    static uint32_t Check(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

    void Hold(int nodeId, KTransformNode* model, int candidate)
    {
        if (candidate >= 0)
            mTaken[candidate] = true;
        if (nodeId >= 0 && !mModelOf[nodeId])
            mModelOf[nodeId] = model;
    }

    /// The model's candidate; -1 for a model that is not one. A plug holds a source once, so
    /// a candidate is its model's only one and the candidates' ids are their indices.
    int CandidateOf(const KTransformNode* model)
    {
        if (mCandidateOf.Count() == 0 && !mCandidates.empty()) {
            mCandidateOf.Reserve(mCandidates.size());
            for (KTransformNode* candidate : mCandidates)
                mCandidateOf.Insert(candidate);
        }
        return mCandidateOf.Find(model);
    }

    // The host's models are read a batch at a time, as the scene's nodes are.
    static constexpr size_t kBatch = 64;

    void ReadCandidates(const KObject* set, int begin, int end, int count)
    {
        // The next batch's models are fetched while this one is read: their class and the
        // namespace and name that follow the plug, and not the rest of the object, whose lines
        // would only crowd out those read.
        for (int i = end; i < std::min(count, end + static_cast<int>(kBatch)); ++i)
            PrefetchLines(set->GetSrc(i), sizeof(KPlug) + 2 * sizeof(KString));
        KPlug* sources[kBatch];
        for (int i = begin; i < end; ++i)
            __builtin_prefetch(sources[i - begin] = set->GetSrc(i));
        const size_t first = mCandidates.size();
        for (int i = begin; i < end; ++i) {
            if (auto* model = dynamic_cast<KTransformNode*>(sources[i - begin])) {
                mCandidates.push_back(model);
                __builtin_prefetch(model->GetObjectName());
            }
        }
        for (size_t candidate = first; candidate < mCandidates.size(); ++candidate) {
            KTransformNode* model = mCandidates[candidate];
            mCandidateKinds.push_back(KindOf(model));
            ReadNames(model);
        }
    }

    /// The first candidate of each item's name in the mode (-1 for none), looked up a batch
    /// of items at a time so that the index's slots are fetched together.
    void FindNames(const Hierarchy& hierarchy, int nameMode)
    {
        const size_t count = static_cast<size_t>(hierarchy.ItemCount());
        mHeads.assign(count, -1);
        uint64_t hashes[kBatch];
        for (size_t begin = 0; begin < count; begin += kBatch) {
            const size_t end = std::min(count, begin + kBatch);
            for (size_t item = begin; item < end; ++item) {
                const std::string_view searched = SearchedPart(hierarchy.NameView(item), nameMode);
                hashes[item - begin] = NameHash(searched, mCaseSensitive);
                __builtin_prefetch(&mSlots[hashes[item - begin] & (mSlots.size() - 1)]);
            }
            for (size_t item = begin; item < end; ++item) {
                const std::string_view searched = SearchedPart(hierarchy.NameView(item), nameMode);
                if (!searched.empty())
                    mHeads[item] = FindHead(searched, hashes[item - begin], nameMode);
            }
        }
    }

    int FindHead(std::string_view searched, uint64_t hash, int nameMode) const
    {
        for (size_t i = hash & (mSlots.size() - 1);; i = (i + 1) & (mSlots.size() - 1)) {
            const Slot& slot = mSlots[i];
            if (slot.mHead < 0)
                return -1;
            if (slot.mCheck == Check(hash) && SameName(Key(slot.mHead, nameMode), searched, mCaseSensitive))
                return slot.mHead;
        }
    }

    void ReadNames(KTransformNode* model)
    {
        Names names{};
        const KString full(model->GetObjectFullName());
        const KString label(model->GetObjectLabelName());
        const char* texts[3] = {model->GetObjectName(), label.Buffer(), full.Buffer()};
        for (int mode = 0; mode < 3; ++mode) {
            const size_t length = std::strlen(texts[mode]);
            // The label is most often the full name: kept once.
            if (mode == 2 && std::string_view(texts[2], length) == Key(names, 1)) {
                names.mAt[2] = names.mAt[1];
                names.mLength[2] = names.mLength[1];
                continue;
            }
            names.mAt[mode] = static_cast<uint32_t>(mNameText.size());
            names.mLength[mode] = static_cast<uint32_t>(length);
            mNameText.append(texts[mode], length);
        }
        mCandidateNames.push_back(names);
    }

    std::string_view Key(const Names& names, int nameMode) const
    {
        return {mNameText.data() + names.mAt[nameMode], names.mLength[nameMode]};
    }
    std::string_view Key(int candidate, int nameMode) const { return Key(mCandidateNames[candidate], nameMode); }

    void BuildIndex(int nameMode)
    {
        mIndexMode = nameMode;
        size_t capacity = 16;
        while (capacity < mCandidates.size() * 2)
            capacity *= 2;
        mSlots.assign(capacity, Slot{0, -1});
        mNext.assign(mCandidates.size(), -1);
        mLast.assign(mCandidates.size(), -1);
        mFirst.assign(mCandidates.size(), -1);
        for (int candidate = 0; candidate < static_cast<int>(mCandidates.size()); ++candidate) {
            const std::string_view key = Key(candidate, nameMode);
            const uint64_t hash = NameHash(key, mCaseSensitive);
            size_t i = hash & (capacity - 1);
            while (mSlots[i].mHead >= 0 &&
                   !(mSlots[i].mCheck == Check(hash) && SameName(Key(mSlots[i].mHead, nameMode), key, mCaseSensitive)))
                i = (i + 1) & (capacity - 1);
            const int head = mSlots[i].mHead;
            if (head < 0) {
                mSlots[i] = {Check(hash), candidate};
                mFirst[candidate] = mLast[candidate] = candidate;
            } else {
                mNext[mLast[head]] = candidate;
                mLast[head] = candidate;
            }
        }
    }

    int FirstRemaining(int head)
    {
        int& first = mFirst[head];
        while (first >= 0 && mTaken[first])
            first = mNext[first];
        return first;
    }

    Kept<std::vector<KTransformNode*>> mCandidates;
    bool mCaseSensitive;
    bool mOpticalModels;
    Kept<std::vector<Names>> mCandidateNames;
    Kept<std::string> mNameText;
    Kept<std::vector<ModelKind>> mCandidateKinds;
    /// Per candidate, whether its model is taken.
    Kept<std::vector<bool>> mTaken;
    /// The candidates by model, made when a model not found by name is first met.
    PointerIds mCandidateOf;
    Kept<std::vector<KTransformNode*>> mModelOf;

    int mIndexMode = -1;
    Kept<std::vector<Slot>> mSlots;
    /// Per item of the hierarchy, the first candidate of its name in the index's mode.
    Kept<std::vector<int>> mHeads;
    /// Per candidate, the next of the same name; per first candidate of a name, the last and
    /// the first not taken.
    Kept<std::vector<int>> mNext;
    Kept<std::vector<int>> mLast;
    Kept<std::vector<int>> mFirst;
};

int KMotionImportContext::MatchModels(KObject* targets, sdk::KZelScene* scene, int nameModeLimit,
                                      bool matchThroughChildren, bool ignoreModelType, bool looseHierarchy,
                                      KPlug* matchedReceiver, NodeArray* matchedNodesOut)
{
    if (!targets || !scene || !scene->GetRootNode())
        return 0;
    const Hierarchy hierarchy(scene->GetRootNode());
    Matching matching(targets, ZelAM_MatchModelsCaseSensitive(), mOpticalModels, hierarchy.NodeCount());
    matching.mMatchThroughChildren = matchThroughChildren;
    matching.mIgnoreModelType = ignoreModelType;
    matching.mLooseHierarchy = looseHierarchy;

    const Hierarchy::Item& root = hierarchy[0];
    int sum = 0;
    const int passes = nameModeLimit == 2 ? 1 : nameModeLimit == 1 ? 2 : 3;
    for (int pass = 0; pass < passes; ++pass) {
        const int nameMode = 2 - pass;
        for (int i = 0; i < root.mChildCount; ++i)
            sum += MatchNode(matching, hierarchy, nullptr, root.mFirstChild + i, nameMode);
    }
    if (matchedReceiver) {
        for (KTransformNode* model : matching.mModels)
            matchedReceiver->ConnectSrc(model);
    }
    if (matchedNodesOut) {
        for (sdk::KZelNode* node : matching.mNodes)
            matchedNodesOut->Add(node);
    }
    if (sum == 0)
        return 0;
    // The distinct nodes below the root.
    return sum < hierarchy.NodeCount() - 1 ? 1 : 2;
}

int KMotionImportContext::MatchNode(KObjectSet* candidates, KTransformNode* parentMatch, sdk::KZelNode* node,
                                    int nameMode, bool matchThroughChildren, bool ignoreModelType, bool looseHierarchy,
                                    bool caseSensitive, KObjectSet* matched, NodeArray& matchedNodes)
{
    if (!candidates || !node || !matched)
        return 0;
    const Hierarchy hierarchy(node);
    Matching matching(candidates, caseSensitive, mOpticalModels, hierarchy.NodeCount());
    matching.mMatchThroughChildren = matchThroughChildren;
    matching.mIgnoreModelType = ignoreModelType;
    matching.mLooseHierarchy = looseHierarchy;
    // A node of the array is paired with the matched set's transform node of its index.
    for (int i = 0; i < matchedNodes.GetCount(); ++i) {
        if (auto* model = static_cast<KTransformNode*>(matched->ObjectGet(KTransformNode::ClassId, i)))
            matching.Hold(hierarchy.IdOf(matchedNodes[i]), model);
    }
    const int count = MatchNode(matching, hierarchy, parentMatch, 0, nameMode);
    for (size_t i = 0; i < matching.mNodes.size(); ++i) {
        candidates->DisconnectSrc(matching.mModels[i]);
        matched->ConnectSrc(matching.mModels[i]);
        matchedNodes.Add(matching.mNodes[i]);
    }
    return count;
}

int KMotionImportContext::MatchNode(Matching& matching, const Hierarchy& hierarchy, KTransformNode* parentMatch,
                                    int item, int nameMode)
{
    const Hierarchy::Item& entry = hierarchy[item];
    const bool typeFree = matching.mIgnoreModelType;
    KTransformNode* model = matching.ModelOf(entry.mNodeId);
    bool isMatched = model != nullptr;
    if (!isMatched) {
        const int candidate = matching.Find(hierarchy, item, nameMode);
        model = matching.Candidate(candidate);
        if (model && (typeFree || matching.Accepts(candidate, entry.mKind))) {
            isMatched = matching.mLooseHierarchy || !parentMatch ||
                        FindByName(parentMatch, hierarchy.Name(entry), nameMode, matching.CaseSensitive()) == model;
        }
        if (!isMatched && matching.mMatchThroughChildren && !model && !parentMatch && entry.mChildCount > 0) {
            // A top-level node without a name of its own in the host: the common parent of the
            // models its children match.
            KTransformNode* common = nullptr;
            bool allPass = true;
            for (int i = 0; allPass && i < entry.mChildCount; ++i) {
                const Hierarchy::Item& child = hierarchy[entry.mFirstChild + i];
                const int childCandidate = matching.Find(hierarchy, entry.mFirstChild + i, nameMode);
                KTransformNode* childModel = matching.Candidate(childCandidate);
                allPass = childModel && (typeFree || matching.Accepts(childCandidate, child.mKind));
                if (allPass && i == 0)
                    common = childModel->GetParent();
                allPass = allPass && common && childModel->GetParent() == common;
            }
            if (allPass && common && (typeFree || matching.Accepts(common, entry.mKind))) {
                // The candidate found nothing: the common parent is taken as the model it is.
                model = common;
                isMatched = true;
            }
        }
        if (isMatched)
            matching.Take(entry.mNodeId, entry.mNode, model, candidate);
    }
    if (!isMatched && !matching.mLooseHierarchy && parentMatch)
        return 0;
    int count = isMatched ? 1 : 0;
    for (int i = 0; i < entry.mChildCount; ++i)
        count += MatchNode(matching, hierarchy, isMatched ? model : nullptr, entry.mFirstChild + i, nameMode);
    return count;
}

KTransformNode* KMotionImportContext::FindByName(const KObject* set, const char* name, int nameMode,
                                                 bool caseSensitive)
{
    const char* searched = set && name ? SearchedName(name, nameMode) : nullptr;
    // A name ending in a separator names nothing: it must not pick an unnamed model.
    if (!searched || !*searched)
        return nullptr;
    // A model's transform-node children are its children in the hierarchy; a set's are its
    // sources, walked directly (a lookup by class and index would walk them again per index).
    const auto* parent = dynamic_cast<const KTransformNode*>(set);
    const int count = parent ? parent->GetChildCount() : set->GetSrcCount();
    for (int i = 0; i < count; ++i) {
        KTransformNode* model = parent ? parent->GetChild(i) : dynamic_cast<KTransformNode*>(set->GetSrc(i));
        if (model && NameEquals(model, nameMode, searched, caseSensitive))
            return model;
    }
    return nullptr;
}

bool KMotionImportContext::IsCompatible(KTransformNode* model, sdk::KZelNode* node) const
{
    return model && node && Accepts(KindOf(model), KindOf(node->GetNodeAttribute()), mOpticalModels);
}

// ---------------------------------------------------------------------------------------------
// Node set-up

KModel* KMotionImportContext::CreateHostModel(sdk::KZelNode* node) const
{
    if (!node)
        return nullptr;
    const char* name = node->GetName();
    KModel* model = nullptr;
    bool skeleton = false;
    if (node->GetOpticalReference()) {
        model = mOpticalModels ? static_cast<KModel*>(KModelOpticalCreate(name)) : KModelRootCreate(name, true);
        skeleton = !mOpticalModels;
    } else if (sdk::KZelMarker* marker = node->GetMarker()) {
        switch (marker->GetType()) {
        case 0:
            model = KMarkerCreate(name, true);
            break;
        case 1:
            model = KOpticalMarkerCreate(name);
            break;
        case 2:
            model = KFKEffectorCreate(name);
            break;
        case 3:
            model = KIKEffectorCreate(name);
            break;
        default:
            return nullptr;
        }
    } else if (sdk::KZelSkeleton* bone = node->GetSkeleton()) {
        skeleton = true;
        switch (bone->GetSkeletonType()) {
        case sdk::KZelSkeleton::eSkeletonRoot:
            model = KModelRootCreate(name, true);
            break;
        case sdk::KZelSkeleton::eSkeletonLimbNode:
            model = KLimbNodeCreate(name);
            break;
        case sdk::KZelSkeleton::eSkeletonLimb:
            model = KLimbCreate(name, bone->LimbLength.Get());
            break;
        default:
            return nullptr;
        }
    } else {
        model = KModelNull::Create(name);
    }
    if (!model)
        return nullptr;
    if (skeleton)
        model->ModelSetDisplayMode(6, -1);
    return model;
}

void KMotionImportContext::ImportPivotsAndLimits(KTransformNode* model, sdk::KZelNode* node)
{
    if (!model || !node)
        return;
    const auto source = sdk::KZelNode::eSourcePivot;
    double v[3];
    const struct
    {
        KTransformNode::EVector mHost;
        const sdk::KZelVector4& mValue;
    } vectors[] = {
        {KTransformNode::eRotationPivot, node->GetRotationPivot(source)},
        {KTransformNode::eRotationOffset, node->GetRotationOffset(source)},
        {KTransformNode::eScalingPivot, node->GetScalingPivot(source)},
        {KTransformNode::eScalingOffset, node->GetScalingOffset(source)},
        {KTransformNode::ePreRotation, node->GetPreRotation(source)},
        {KTransformNode::ePostRotation, node->GetPostRotation(source)},
    };
    for (const auto& vector : vectors) {
        Copy3(vector.mValue, v);
        model->SetVector(vector.mHost, v);
    }
    KTransformNode::KSetup& setup = model->GetSetup();
    setup.mRotationSpaceForLimitOnly = node->GetUseRotationSpaceForLimitOnly(source);
    Copy3(node->GetGeometricTranslation(source), setup.mGeometricTranslation);
    Copy3(node->GetGeometricRotation(source), setup.mGeometricRotation);
    Copy3(node->GetGeometricScaling(source), setup.mGeometricScaling);
    sdk::ERotationOrder order = sdk::eEulerXYZ;
    node->GetRotationOrder(source, order);
    // A file may hold an order the host has none of: the host then keeps its first.
    if (order < sdk::eEulerXYZ || order > sdk::eSphericXYZ)
        order = sdk::eEulerXYZ;
    model->SetRotationOrder(static_cast<ERotationOrder>(order));
    setup.mQuaternionInterpolate = node->GetQuaternionInterpolation(source) != 0;
    Copy3(node->GetRotationStiffness(), setup.mRotationStiffness);
    sdk::ETransformInheritType inherit = sdk::eInheritRrSs;
    node->GetTransformationInheritType(inherit);
    setup.mInheritType = inherit;
    sdk::KZelNodeLimits& limits = node->GetLimits();
    ImportLimits(model->GetTranslationLimits(), limits.mTranslationLimits, limits.GetTranslationLimitActive());
    ImportLimits(model->GetRotationLimits(), limits.mRotationLimits, limits.GetRotationLimitActive());
    ImportLimits(model->GetScalingLimits(), limits.mScalingLimits, limits.GetScalingLimitActive());
    model->OldLimitSupportCheck();
}

void KMotionImportContext::ImportAttributeValues(KModel* model, sdk::KZelNode* node, bool skipMarkers)
{
    if (!model || !node || node->GetOpticalReference())
        return;
    if (sdk::KZelMarker* marker = node->GetMarker()) {
        auto* hostMarker = dynamic_cast<KModelMarker*>(model);
        if (skipMarkers || !hostMarker)
            return;
        const sdk::zelVectorTemplate3<double> color = marker->Color.Get();
        const double rgb[3] = {color[0], color[1], color[2]};
        hostMarker->SetColor(rgb);
        const int type = marker->GetType();
        if (type >= 0 && type <= 3)
            hostMarker->SetMarkerKind(type);
        hostMarker->SetSize(marker->Size.Get());
        const int look = marker->Look.Get();
        if (look >= 0 && look <= 3)
            hostMarker->SetLook(look);
        hostMarker->SetShowLabel(marker->ShowLabel.Get());
    } else if (sdk::KZelSkeleton* bone = node->GetSkeleton()) {
        switch (bone->GetSkeletonType()) {
        case sdk::KZelSkeleton::eSkeletonRoot:
            if (auto* root = dynamic_cast<KModelRoot*>(model))
                root->SetSize(bone->Size.Get());
            break;
        case sdk::KZelSkeleton::eSkeletonLimbNode:
            if (auto* limbNode = dynamic_cast<KLimbNode*>(model)) {
                // 100 is what a file without a size of its own holds: the host keeps its size.
                if (bone->Size.Get() != 100.0)
                    limbNode->SetSize(bone->Size.Get());
                if (bone->GetLimbNodeColorIsSet()) {
                    const sdk::KZelColor color = bone->GetLimbNodeColor();
                    const double rgb[3] = {color[0], color[1], color[2]};
                    limbNode->SetColor(rgb);
                }
            }
            break;
        case sdk::KZelSkeleton::eSkeletonLimb:
            if (auto* limb = dynamic_cast<KLimb*>(model)) {
                limb->SetLimbLength(bone->LimbLength.Get());
                limb->SetSize(bone->Size.Get());
                if (bone->GetLimbNodeColorIsSet()) {
                    const sdk::zelVectorTemplate3<double> color = bone->Color.Get();
                    const double rgb[3] = {color[0], color[1], color[2]};
                    limb->SetColor(rgb);
                }
            }
            break;
        default:
            break;
        }
    } else if (sdk::KZelNull* null = node->GetNull()) {
        if (auto* hostNull = dynamic_cast<KModelNull*>(model))
            hostNull->SetSize(null->Size.Get());
    }
}
