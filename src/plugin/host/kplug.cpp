/*
 * Implements the class system and the connected plugs with their weak handles. Class definitions
 * are entered in one table by id, and the parent chain of a definition answers type and interface
 * queries. Plugs enter a second table when constructed and leave it when destroyed; handles are
 * resolved there, following forwards from merged plugs to their targets. Each table has its own
 * mutex, while the connection lists of the plugs are kept outside both.
 */
#include "plugin/host/kplug.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// Ids the host's own classes never reach.
constexpr int kFirstRegisteredClassId = 1000;

struct ClassTable
{
    std::mutex mLock;
    std::vector<const KClassDefinition*> mDefinitions;
    std::unordered_map<int, const KClassDefinition*> mById;
    int mNextId = kFirstRegisteredClassId;
};

ClassTable& Classes()
{
    static ClassTable table;
    return table;
}

// Live plugs by id, for the weak handles. Ids are never reused.
struct PlugTable
{
    std::mutex mLock;
    std::unordered_map<int64_t, KPlug*> mLive;
    /// The handles of a plug merged into another read that other.
    std::unordered_map<int64_t, HdlKPlug> mForward;
    /// The plugs forwarded to each plug, so that forwards that can only read null go with it.
    std::unordered_map<int64_t, std::vector<int64_t>> mForwardedFrom;
    // Starts at 1, because id 0 marks an empty handle and a forward not yet filled in.
    int64_t mNextId = 1;

    // Takes one entry out of the reverse index. Like DropForwardsInto it does not lock: the caller
    // holds mLock, which is not recursive.
    void Unlink(int64_t from, int64_t to)
    {
        const auto sources = mForwardedFrom.find(to);
        if (sources == mForwardedFrom.end())
            return;
        auto& ids = sources->second;
        const auto found = std::find(ids.begin(), ids.end(), from);
        if (found != ids.end())
            ids.erase(found);
        if (ids.empty())
            mForwardedFrom.erase(sources);
    }

    // A plug that went without being merged reads null, and so does every chain of forwards
    // that ends on it: those forwards go, or the table would grow with every merge.
    void DropForwardsInto(int64_t gone)
    {
        // A work list instead of recursion. With dead plugs 1 and 2 forwarded as 1 to 2 and 2 to
        // 3, the end of 3 drops the forward of 2, puts 2 on the list and then drops the forward of
        // 1. Were 2 still alive, the forward of 1 would stay, since it reads 2.
        std::vector<int64_t> ends{gone};
        while (!ends.empty()) {
            const int64_t end = ends.back();
            ends.pop_back();
            const auto sources = mForwardedFrom.find(end);
            if (sources == mForwardedFrom.end())
                continue;
            for (int64_t from : sources->second) {
                mForward.erase(from);
                // A live plug reads itself; a chain into it goes when it does.
                if (!mLive.count(from))
                    ends.push_back(from);
            }
            mForwardedFrom.erase(sources);
        }
    }
};

// Built on first use, so plugs constructed during static initialization find it ready. It is
// complete before such a plug is, and so is destroyed after it.
PlugTable& Plugs()
{
    static PlugTable table;
    return table;
}

} // namespace

int KPlug::ClassId = kClassIdPlug;
// The null parent ends the walks up the chain in Is and Query.
const KClassDefinition KPlug::ClassDefinition(KPlug::ClassId, "KPlug", nullptr, nullptr, sizeof(KPlug));

bool KClassDefinition::Is(int classId) const
{
    // Compares ids, not addresses, and reads them through the definition's reference, so an id
    // assigned after the definition was built counts.
    for (const KClassDefinition* definition = this; definition; definition = definition->mParent) {
        if (definition->GetClassId() == classId)
            return true;
    }
    return false;
}

IObject* KClassDefinition::Query(KPlug* object, int interfaceId) const
{
    // The class's own table comes before its ancestors', so an entry there hides an inherited one
    // of the same id. The first entry found decides, even if its query gives null.
    for (const KClassDefinition* definition = this; definition; definition = definition->mParent) {
        for (int i = 0; i < definition->mInterfaceCount; ++i) {
            if (definition->mInterfaces[i].mInterfaceId == interfaceId)
                return definition->mInterfaces[i].mQuery(object);
        }
    }
    return nullptr;
}

int KPlug_RegisterClassId(const KClassDefinition* definition, int requestedId)
{
    if (!definition)
        return 0;
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> hold(table.mLock);
    // The table is keyed by id, so finding a definition entered before takes a search by address.
    for (const auto& entry : table.mById) {
        if (entry.second == definition)
            return entry.first;
    }
    int id = requestedId;
    // A requested id is granted only if it is free. If 1000 was granted on request, the next call
    // with -1 skips it and gets 1001, leaving the counter at 1002.
    if (id < 0 || table.mById.count(id)) {
        while (table.mById.count(table.mNextId))
            ++table.mNextId;
        id = table.mNextId++;
    }
    table.mById[id] = definition;
    table.mDefinitions.push_back(definition);
    return id;
}

const KClassDefinition* KPlug_GetClassDefinition(int classId)
{
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> hold(table.mLock);
    const auto found = table.mById.find(classId);
    return found == table.mById.end() ? nullptr : found->second;
}

KPlug* HdlKPlug::HKPlug() const
{
    if (mId == 0)
        return nullptr;
    PlugTable& table = Plugs();
    std::lock_guard<std::mutex> hold(table.mLock);
    // Ids are never reused, so a chain of merges ends.
    for (HdlKPlug handle = *this;;) {
        // The live table is asked before the forwards, so a plug already forwarded still reads
        // itself until it is destroyed. After that, with 1 forwarded to 2 and 2 to 3, a handle of
        // 1 reads 3 once 2 is gone too.
        const auto found = table.mLive.find(handle.mId);
        if (found != table.mLive.end())
            return found->second == handle.mPlug ? handle.mPlug : nullptr;
        const auto forward = table.mForward.find(handle.mId);
        if (forward == table.mForward.end())
            return nullptr;
        handle = forward->second;
    }
}

void KPlug_ForwardHandles(KPlug* from, KPlug* to)
{
    if (!from || !to || from == to)
        return;
    PlugTable& table = Plugs();
    std::lock_guard<std::mutex> hold(table.mLock);
    HdlKPlug& forward = table.mForward[from->mId];
    // A plug has one forward at a time. The old target must lose its reverse entry, or its
    // destruction would also erase the new forward. Unlink touches only the reverse index, so the
    // reference into mForward stays valid.
    if (forward.mId != 0)
        table.Unlink(from->mId, forward.mId);
    forward = HdlKPlug{to->mId, to};
    table.mForwardedFrom[to->mId].push_back(from->mId);
}

size_t KPlug_GetForwardedHandleCount()
{
    PlugTable& table = Plugs();
    std::lock_guard<std::mutex> hold(table.mLock);
    return table.mForward.size();
}

KPlug::KPlug()
{
    PlugTable& table = Plugs();
    std::lock_guard<std::mutex> hold(table.mLock);
    mId = table.mNextId++;
    table.mLive[mId] = this;
}

KPlug::~KPlug()
{
    // Must come first: the neighbours hold plain pointers to this plug, and DisconnectAll takes
    // them out while its lists still exist.
    DisconnectAll();
    PlugTable& table = Plugs();
    std::lock_guard<std::mutex> hold(table.mLock);
    table.mLive.erase(mId);
    // The forwards into this plug are dropped only if it has none of its own; otherwise the chain
    // goes on through it to its target. The live entry is erased before this test.
    if (!table.mForwardedFrom.empty() && table.mForwardedFrom.count(mId) && !table.mForward.count(mId))
        table.DropForwardsInto(mId);
}

IObject* KPlug::IQuery(int interfaceId, int)
{
    return interfaceId == 0 ? this : GetClassDefinition().Query(this, interfaceId);
}

void KPlug::Destroy() { delete this; }

bool KPlug::ConnectSrc(KPlug* source, int type)
{
    // The refusal of a source already connected keeps one entry per pair on both sides, which
    // DisconnectSrc relies on.
    if (!source || source == this || IsConnectedSrc(source))
        return false;
    mSources.push_back(Source{source, type});
    source->mDestinations.push_back(this);
    return true;
}

bool KPlug::DisconnectSrc(KPlug* source)
{
    const auto found =
        std::find_if(mSources.begin(), mSources.end(), [source](const Source& s) { return s.mPlug == source; });
    if (found == mSources.end())
        return false;
    mSources.erase(found);
    auto& back = source->mDestinations;
    // The search cannot fail, because ConnectSrc writes both lists together; erasing at the end
    // position would be undefined. Only the first match is removed, and the order of the others
    // stays.
    back.erase(std::find(back.begin(), back.end(), this));
    return true;
}

void KPlug::DisconnectAll()
{
    // DisconnectSrc shortens the list on both sides, so each pass removes one entry here and the
    // loops end. An iterator over these lists would be invalidated by the calls.
    while (!mSources.empty())
        DisconnectSrc(mSources.back().mPlug);
    while (!mDestinations.empty())
        mDestinations.back()->DisconnectSrc(this);
}

KPlug* KPlug::GetSrc(int index) const
{
    return index >= 0 && index < GetSrcCount() ? mSources[static_cast<size_t>(index)].mPlug : nullptr;
}

int KPlug::GetSrcType(int index) const
{
    return index >= 0 && index < GetSrcCount() ? mSources[static_cast<size_t>(index)].mType : -1;
}

int KPlug::GetConnectionType(const KPlug* source) const
{
    const auto found =
        std::find_if(mSources.begin(), mSources.end(), [source](const Source& s) { return s.mPlug == source; });
    return found == mSources.end() ? -1 : found->mType;
}

KPlug* KPlug::GetDst(int index) const
{
    return index >= 0 && index < GetDstCount() ? mDestinations[static_cast<size_t>(index)] : nullptr;
}

bool KPlug::IsConnectedSrc(const KPlug* source) const
{
    return std::any_of(mSources.begin(), mSources.end(), [source](const Source& s) { return s.mPlug == source; });
}

bool KPlug::IsConnectedDst(const KPlug* destination) const
{
    return std::find(mDestinations.begin(), mDestinations.end(), destination) != mDestinations.end();
}
