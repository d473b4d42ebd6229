/*
 * Implements the base object, which joins a private record, a root property and a counted place
 * among the instances of its class. Creation allocates the object, then Construct makes its root
 * an instance of the class default, or of a source object, and lets ConstructProperties fill it.
 * Destruct destroys the source objects, cuts the connections and hands over to Release, which
 * gives back the root, the class count and the record. Accessors of the record answer with a
 * neutral value once it is gone, while property and connection calls go on to the root property.
 */
#include "object/kzelobject.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelperipheral.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldeferredwork.h"
#include "object/kzelmessage.h"
#include "object/kzelpropertybindings.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelrootobject.h"
#include "scene/kname.h"
#include "shading/kzelimplementation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

kZelClassId KZelObject::ClassId;

namespace {

/// Ids are handed out from 0 to every object of the process, whatever its manager.
std::atomic<uint64_t> sNextUniqueId{0};

/// The classes whose defaults are kept; guarded by the process lock, and never destroyed, as
/// classes may go while the process exits.
std::vector<kZelClassId>& KeptClassDefaults()
{
    static std::vector<kZelClassId>* kept = new std::vector<kZelClassId>;
    return *kept;
}

/// One instance of the class fewer; the class default goes with the last one.
void ReleaseClassInstance(const kZelClassId& classId)
{
    // Callers hold the process lock, so no Construct can pick up the default between the count
    // reaching zero and the default being dropped.
    if (classId.ClassInstanceDecRef() != 0)
        return;
    if (KZelPropertyHandle* slot = classId.GetRootClassDefaultPropertyHandle()) {
        // The slot can name its page only until Destroy, so the page has to be forgotten first.
        KZelPropertyBindings::ForgetClassDefault(slot->GetPage());
        // The slot is reset after this, because Construct tests it for validity to decide whether
        // the next instance must build the default again.
        slot->Destroy();
        *slot = KZelPropertyHandle();
    }
}

// One user data pair. The object owns the table of pairs but not what mData points at, which stays
// with the caller.
struct KZelUserDataEntry
{
    uint64_t mKey;
    void* mData;
};

} // namespace

// What the object holds besides its root property and the state of its base class. A null pointer
// to this record is the sign, tested all over this class, that the object was released or never
// got its memory.
struct KZelObjectData
{
    // A null name becomes an empty one. fetch_add gives two threads that create objects at once
    // different ids, and an id is not handed back when its object goes.
    KZelObjectData(KZelSdkManager* manager, const char* name)
        : mManager(manager), mName(name ? name : ""), mUniqueId(sNextUniqueId.fetch_add(1))
    {
    }

    // A packed array of mUserDataCount entries, null until the first key is set.
    KZelUserDataEntry* mUserData = nullptr;
    KZelSdkManager* mManager;
    // The runtime class and the current name's text pointer share 16 aligned bytes, so one
    // line answers a walk that reads both.
    kZelClassId mRuntimeClassId;
    KName mName;
    // Not owned. ConnecNotify clears it once the implementation is no longer a destination of this
    // object.
    KZelImplementation* mDefaultImplementation = nullptr;
    uint64_t mUniqueId;
    int mUserDataCount = 0;
    // An OR of EObjectFlag bits.
    unsigned int mObjectFlags = 0;
    // Starts at -1, so the first counted change makes it 0.
    int mUpdateId = -1;
    bool mSelected = false;
    // How many users need the content in memory. ContentUnload stores the content only when this
    // has come down to 0.
    int16_t mContentLockCount = 0;
    int mRegistrationCount = 0;
};

// ---------------------------------------------------------------------------------------
// Life cycle

KZelObject::KZelObject(KZelSdkManager& manager, const char* name) : KZelPlug(manager, name), mData(nullptr)
{
    // A constructor has no result to report a failure with, so a failed allocation leaves mData
    // null and FinishCreate turns that into a null object.
    void* memory = ZelSdkMalloc(sizeof(KZelObjectData));
    if (!memory)
        return;
    mData = new (memory) KZelObjectData(&manager, name);
    // A new object has its content in memory and holds one lock on it, so a single ContentUnload
    // is enough to bring the count to 0.
    mData->mObjectFlags |= eZelObjectFlagContentLoaded;
    ++mData->mContentLockCount;
}

KZelObject::~KZelObject()
{
    // Destruct normally ran; an object destroyed without it still returns what it holds.
    Release();
}

// Second step of creation, after the constructor. A null object, left by a failed allocation,
// passes through as null, so the caller needs no test of its own.
KZelPlug* KZelObject::FinishCreate(KZelObject* object, const KZelPlug* from)
{
    if (!object)
        return nullptr;
    // Without its private record an object has no manager, names nor properties.
    if (!object->mData) {
        // Both arguments are false because an object that was never constructed has no connected
        // objects to take along.
        object->Destroy(false, false);
        return nullptr;
    }
    object->Construct(dynamic_cast<const KZelObject*>(from));
    return object;
}

// The memory comes from the SDK allocator and placement new builds the object in it. If the
// allocation fails no constructor runs. The last two names are not used.
KZelPlug* KZelObject::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                       const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelObject));
    return FinishCreate(memory ? new (memory) KZelObject(manager, name) : nullptr, from);
}

KZelObject* KZelObject::Create(KZelSdkManager* manager, const char* name)
{
    return manager ? manager->CreateNewObjectFromClassId(ClassId, name, nullptr, nullptr) : nullptr;
}

// The new object becomes a source of the container's root, so the container's destruction reaches
// it through DestroySourceObjects. A null container gives null, and so does one without a manager.
KZelObject* KZelObject::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelObject* object = Create(container->GetZelSdkManager(), name);
    if (object)
        container->GetRootProperty().ConnectSrcObject(object, eZelConnectionNone);
    return object;
}

// The slot belongs to the class, so the instances of a class get the same answer. The property is
// invalid when the class has no slot or its default is not built at the moment.
KZelProperty KZelObject::GetClassRootProperty() const
{
    const KZelPropertyHandle* slot = GetClassId().GetRootClassDefaultPropertyHandle();
    return slot ? KZelProperty(*slot) : KZelProperty();
}

// Changes the default for the whole class, not just for this object. It takes no lock itself;
// Construct calls it with the process lock held.
void KZelObject::SetClassRootProperty(KZelProperty& property)
{
    if (KZelPropertyHandle* slot = GetClassId().GetRootClassDefaultPropertyHandle())
        *slot = property.GetPropertyHandle();
}

// A plug that is not a KZelObject casts to null, and the object is then built from the class
// default.
void KZelObject::Construct(const KZelPlug* from) { Construct(dynamic_cast<const KZelObject*>(from)); }

void KZelObject::Construct(const KZelObject* from)
{
    // The class defaults are shared by the objects of every manager: a class root is built
    // by the first instance, filled by its construction and dropped with the last one. The
    // process lock guards them, since constructions read the process tables under it too.
    std::lock_guard<std::recursive_mutex> guard(KZelSdkManager::ProcessLock());
    const kZelClassId classId = GetClassId();
    KZelProperty classRoot = GetClassRootProperty();
    // Counted whichever branch follows, because Release takes one off for each object.
    classId.ClassInstanceIncRef();
    bool forceSet = false;

    KZelPropertyHandle root;
    if (from && classId.Is(from->GetClassId())) {
        // The new root is an instance of the source's root instead of the class default, which is
        // the link a reference clone asks for. The source's flags replace the whole mask set by
        // the constructor, the content flag included.
        root = KZelPropertyHandle::Create(from->GetPropertyHandle());
        SetObjectFlags(from->GetObjectFlags());
    } else {
        // The first instance since the class root was last released builds it again.
        if (!classRoot.IsValid() && classId.GetRootClassDefaultPropertyHandle()) {
            classRoot = KZelPropertyHandle::Create(classId.GetName(), eZelTypeNone);
            SetClassRootProperty(classRoot);
            // True only for the instance that has just built the default. The values its
            // ConstructProperties makes are pushed up to the class root below, where later
            // instances find them.
            forceSet = classRoot.IsValid();
        }
        // A class without a default still gets a root of its own, named after the class, but one
        // that is an instance of nothing.
        root = classRoot.IsValid() ? KZelPropertyHandle::Create(classRoot.GetPropertyHandle())
                                   : KZelPropertyHandle::Create(classId.GetName(), eZelTypeNone);
    }
    root.SetPageDataPtr(this);
    mRootProperty = root;
    KZelPlug::Construct(from);
    // Each typed property is found or made by name: through the name cache, making an
    // object's properties takes time in proportion to their number.
    root.BeginCreateOrFindProperty();
    // The process lock is held during this call. It is recursive, so the same thread may construct
    // further objects from in here. The Begin and End calls around it must stay paired.
    const bool constructed = ConstructProperties(forceSet);
    root.EndCreateOrFindProperty();
    if (constructed && forceSet)
        root.PushPropertiesToParentInstance();
    // Comes last, so that the page is shared only after the default values have been pushed into
    // it.
    if (forceSet)
        classRoot.GetPropertyHandle().GetPage()->ShareAsClassDefault();
}

// Answers false when the class has no default at the moment, so an instance has to exist before
// the call. A second call for the same class answers true without counting again, which keeps
// exactly one count for each entry of the list.
bool KZelObject::KeepClassDefault(const kZelClassId& classId)
{
    std::lock_guard<std::recursive_mutex> guard(KZelSdkManager::ProcessLock());
    const KZelPropertyHandle* slot = classId.GetRootClassDefaultPropertyHandle();
    if (!slot || !slot->Valid())
        return false;
    std::vector<kZelClassId>& kept = KeptClassDefaults();
    if (std::find(kept.begin(), kept.end(), classId) != kept.end())
        return true;
    kept.push_back(classId);
    // Counted as an instance, the default outlives the class's objects.
    classId.ClassInstanceIncRef();
    return true;
}

void KZelObject::ReleaseKeptClassDefaults()
{
    std::lock_guard<std::recursive_mutex> guard(KZelSdkManager::ProcessLock());
    std::vector<kZelClassId> kept;
    // The swap empties the shared list before the first default goes, so each kept count is given
    // back once, also when this method is called again.
    kept.swap(KeptClassDefaults());
    for (const kZelClassId& classId : kept)
        ReleaseClassInstance(classId);
}

// Undoes KeepClassDefault for one class. With three objects alive and the class kept, the count is
// 4; it becomes 3 here, and the default stays until the third object goes. A class that is not on
// the list is left alone, since its count then stands for objects only.
void KZelObject::ReleaseKeptClassDefault(const kZelClassId& classId)
{
    std::lock_guard<std::recursive_mutex> guard(KZelSdkManager::ProcessLock());
    std::vector<kZelClassId>& kept = KeptClassDefaults();
    const auto found = std::find(kept.begin(), kept.end(), classId);
    if (found == kept.end())
        return;
    kept.erase(found);
    ReleaseClassInstance(classId);
}

namespace {

/// Past this many connections a root's source objects are read through its filtered view,
/// which a large list keeps anyway; below it, straight from the connections.
constexpr int kSourcesReadDirectly = 16;

/// The source objects of an object's root as the object criteria list them. Every dying object
/// asks for them: a view made for that would be filled and then freed with the object.
class RootSourceObjects
{
public:
    explicit RootSourceObjects(const KZelObject& object) : mObject(object) {}

    /// How many there are, and the one at the index (null past the end).
    int Read(int index, KZelObject** found) const
    {
        *found = nullptr;
        const KZelPropertyHandle& root = mObject.GetRootProperty().GetPropertyHandle();
        // The null filter counts all connections, whatever is at the other end, so this total can
        // be larger than the number of objects answered.
        const int total = root.GetSrcCount(nullptr);
        // With 16 connections the loop below runs; with 17 the view answers both the count and the
        // index.
        if (total > kSourcesReadDirectly) {
            const int count = mObject.GetSrcObjectCount();
            if (index < count)
                *found = mObject.GetSrcObject(index);
            return count;
        }
        int count = 0;
        for (int i = 0; i < total; ++i) {
            // A connection that leads to no object is passed over and takes up no index. For an
            // object, a plain property and another object, index 1 is the third connection and the
            // count is 2. The loop goes on after the match because the caller needs the full count
            // as well.
            KZelObject* source = RootObjectOf(KZelProperty(root.GetSrc(nullptr, i)), KZelObject::ClassId);
            if (source && count++ == index)
                *found = source;
        }
        return count;
    }
    int Count() const
    {
        KZelObject* unused;
        // Counting starts at 0, so index -1 matches no source and only the count comes back.
        return Read(-1, &unused);
    }

private:
    // Held by reference, so the reader must not outlive the object.
    const KZelObject& mObject;
};

} // namespace

// Walks by index through a list that shrinks under it, moving on only past sources that stay. Take
// A, B and C, where B may not be destroyed: A goes and i stays 0, B is passed and i becomes 1,
// then C, now at index 1, goes and the walk ends.
void KZelObject::DestroySourceObjects(bool recursive, bool dependents)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager)
        return;
    const RootSourceObjects sources(*this);
    int i = 0;
    for (;;) {
        // The list is read again each turn: a destruction takes other sources with it.
        KZelObject* source = nullptr;
        const int before = sources.Read(i, &source);
        if (i >= before)
            break;
        // A source already on its way out is passed over, so objects connected in a circle do not
        // destroy each other again. The manager can also refuse, for example according to the
        // recursive and dependents arguments it is given.
        if (!source || source->IsBeingDestroyed() ||
            !manager->CanDestroyZelSrcObject(this, source, recursive, dependents)) {
            ++i;
            continue;
        }
        // Destroying a source can lead back into this method for the sources of that source, so a
        // long chain would use up the stack without this limit.
        if (KZelChainScope::TooDeep()) {
            // Destroyed once the outermost destruction returns; the connection goes below.
            KZelDeferDestroy(source, recursive, dependents);
            ++i;
            continue;
        }
        source->Destroy(recursive, dependents);
        // A source that stayed listed is not met again.
        if (sources.Count() >= before)
            ++i;
    }
}

KZelImplementation* KZelObject::GetDefaultImplementation() const
{
    return mData ? mData->mDefaultImplementation : nullptr;
}

// Stores the pointer only; it neither connects the implementation nor takes ownership. The
// implementation should already be a destination of this object, or the next disconnection makes
// ConnecNotify clear the slot.
void KZelObject::SetDefaultImplementationSlot(KZelImplementation* implementation)
{
    if (mData)
        mData->mDefaultImplementation = implementation;
}

int KZelObject::GetRegistrationCount() const { return mData ? mData->mRegistrationCount : 0; }

void KZelObject::SetRegistrationCount(int count)
{
    if (mData)
        mData->mRegistrationCount = count;
}

// The sources are destroyed first, while the connections that lead to them still exist. Those that
// were spared or put off are then cut loose. Wipe mode skips both steps and releases only what the
// object itself holds. A second call finds no record and returns.
void KZelObject::Destruct(bool recursive, bool dependents)
{
    if (!mData)
        return;
    if (!GetWipeMode()) {
        DestroySourceObjects(recursive, dependents);
        mRootProperty.DisconnectAllSrc();
        mRootProperty.DisconnectAllDst();
    }
    Release();
}

// Reached from Destruct and again from the destructor. Clearing mData at the end makes the second
// pass return at once.
void KZelObject::Release()
{
    if (!mData)
        return;
    ZelSdkFree(mData->mUserData);
    mData->mUserData = nullptr;
    mData->mUserDataCount = 0;

    {
        std::lock_guard<std::recursive_mutex> guard(KZelSdkManager::ProcessLock());
        // The root goes before the class count is given back, since it can be an instance of the
        // class default that ReleaseClassInstance destroys with the last object. One lock covers
        // both steps, so no construction comes in between.
        KZelPropertyHandle root = mRootProperty.GetPropertyHandle();
        root.Destroy();
        // Destroy worked on a copy of the handle, so the member would go on naming the destroyed
        // root without this reset.
        mRootProperty = KZelProperty();

        ReleaseClassInstance(GetClassId());
    }
    // The record was built with placement new, so its destructor has to be called by hand before
    // the memory is freed.
    mData->~KZelObjectData();
    ZelSdkFree(mData);
    mData = nullptr;
}

namespace {

/// The point of the object's root property when the object's own page holds it.
const KZelConnectionPoint* OwnRootPoint(const KZelObject& object)
{
    const KZelPropertyHandle& root = object.GetPropertyHandle();
    KZelPropertyPage* holder = nullptr;
    KZelPropertyPage* page = root.GetPage();
    // The holder receives the page on which the item was found. That can be a page this root is an
    // instance of, whose connections belong to another object, hence the comparison with the
    // object's own page.
    KZelPropertyConnect* connect = page ? page->FindPropertyItem<KZelPropertyConnect>(root.GetId(), &holder) : nullptr;
    return connect && holder == page ? &connect->GetConnectionPoint() : nullptr;
}

/// What the objects this one is a source of kept of it (its name, its class) may no longer hold.
void DropWhatHoldersKept(const KZelObject& object)
{
    // Without a point of its own the root has no destinations of its own, and there is nothing to
    // drop.
    if (const KZelConnectionPoint* point = OwnRootPoint(object)) {
        for (int i = 0; i < point->GetDstCount(); ++i) {
            if (KZelConnectionPoint* destination = point->GetDst(i))
                destination->DropSourcesSummary();
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Identity

KZelSdkManager* KZelObject::GetZelSdkManager() const { return mData ? mData->mManager : nullptr; }

// Changes only what GetRuntimeClassId reports, and an invalid id takes the override away again.
// The class default, Copy and Clone go by GetClassId instead.
bool KZelObject::SetRuntimeClassId(const kZelClassId& id)
{
    if (!mData)
        return false;
    mData->mRuntimeClassId = id;
    DropWhatHoldersKept(*this);
    return true;
}

kZelClassId KZelObject::GetRuntimeClassId() const
{
    return mData && mData->mRuntimeClassId.IsValid() ? mData->mRuntimeClassId : GetClassId();
}

// First of two steps for a walk over many objects. This one asks for the line with the name's text
// pointer; PrefetchNameText later reads that pointer to ask for the text. Calling the second right
// after the first would wait for the very load that was just started.
void KZelObject::PrefetchClassAndName() const
{
    if (!mData)
        return;
    // The current name's text pointer is on the class's line.
    __builtin_prefetch(&mData->mRuntimeClassId);
}

void KZelObject::PrefetchNameText() const
{
    // The builtin itself tolerates a bad address, but finding the address really reads the record,
    // hence the test.
    if (mData)
        __builtin_prefetch(mData->mName.GetCurrentName());
}

// Without a record the answer is an empty string, not null. The text belongs to the record, so the
// pointer should not be kept past a rename or the release of the object.
const char* KZelObject::GetName() const { return mData ? mData->mName.GetCurrentName() : ""; }

// A null name is taken as empty. Objects that have this one as a source remember what they read of
// it, so the change has to be followed by dropping that memory, as in the other setters of name
// and class.
void KZelObject::SetName(const char* name)
{
    if (!mData)
        return;
    mData->mName.SetCurrentName(name ? name : "");
    DropWhatHoldersKept(*this);
}

const char* KZelObject::GetInitialName() const { return mData ? mData->mName.GetInitialName() : ""; }

void KZelObject::SetInitialName(const char* name)
{
    if (!mData)
        return;
    mData->mName.SetInitialName(name ? name : "");
    DropWhatHoldersKept(*this);
}

// Follows the runtime class, so SetRuntimeClassId can change the prefix too.
KString KZelObject::GetNameSpacePrefix() const { return KString(GetRuntimeClassId().GetObjectTypePrefix()); }

KString KZelObject::GetNameWithNameSpacePrefix() const
{
    // With the prefix "Model::" and the name "Cube" the answer is "Model::Cube". No separator is
    // added here; it has to be part of the prefix.
    KString name = GetNameSpacePrefix();
    name += GetName();
    return name;
}

void KZelObject::SetNameSpace(KString nameSpace)
{
    if (!mData)
        return;
    mData->mName.SetNameSpace(nameSpace);
    DropWhatHoldersKept(*this);
}

KString KZelObject::GetNameSpaceOnly() const { return KString(mData ? mData->mName.GetNameSpace() : ""); }

KString KZelObject::GetNameOnly() const
{
    KString name(GetName());
    const KString nameSpace = GetNameSpaceOnly();
    // A name that does not hold its namespace has nothing to strip.
    if (nameSpace.IsEmpty() || name.Find(nameSpace) < 0)
        return name;
    // For "rig:arm" in the namespace "rig" the replacement leaves ":arm", and Mid(1) drops the
    // separator to give "arm". An empty remainder is returned as it is, since it has no separator
    // to drop.
    name.FindAndReplace(nameSpace, "");
    return name.IsEmpty() ? name : name.Mid(1);
}

KArrayTemplate<KString*> KZelObject::GetNameSpaceArray(char separator) const
{
    return mData ? mData->mName.GetNameSpaceArray(separator) : KArrayTemplate<KString*>();
}

// The argument is only read; the stripped name comes back as a new string.
KString KZelObject::StripPrefix(KString& name) { return StripPrefix(name.Buffer()); }

KString KZelObject::StripPrefix(const char* name)
{
    if (!name)
        return KString();
    // Cuts after the first double colon, so "A::B::C" gives "B::C". A name without one comes back
    // whole.
    const char* found = std::strstr(name, "::");
    return KString(found ? found + 2 : name);
}

KString KZelObject::RemovePrefix(char* name)
{
    if (!name)
        return KString();
    // Cuts after the last colon, single or double, so "A::B::C" gives "C" and "rig:arm" gives
    // "arm".
    const char* found = std::strrchr(name, ':');
    return KString(found ? found + 1 : name);
}

// Touches only the given bits: with the mask at 5, setting 2 gives 7 and clearing 4 gives 1. The
// overload that takes an unsigned int replaces the whole mask.
void KZelObject::SetObjectFlags(EObjectFlag flags, bool value)
{
    if (!mData)
        return;
    mData->mObjectFlags = value ? (mData->mObjectFlags | flags) : (mData->mObjectFlags & ~static_cast<unsigned>(flags));
}

// When several bits are passed together, one of them being set is enough for true.
bool KZelObject::GetObjectFlags(EObjectFlag flags) const { return mData && (mData->mObjectFlags & flags) != 0; }

void KZelObject::SetObjectFlags(unsigned int flags)
{
    if (mData)
        mData->mObjectFlags = flags;
}

unsigned int KZelObject::GetObjectFlags() const { return mData ? mData->mObjectFlags : 0; }

const uint64_t& KZelObject::GetUniqueID() const
{
    // The method returns a reference, so the answer for a missing record needs static storage. All
    // bits set keeps it apart from real ids, which count up from 0.
    static const uint64_t kNone = ~uint64_t(0);
    return mData ? mData->mUniqueId : kNone;
}

// The type is not looked at; each kind reads the same counter.
int KZelObject::GetUpdateId(eZelUpdateIdType) const { return mData ? mData->mUpdateId : -1; }

// Only the object kind moves the counter on. Another kind gets the current value back unchanged.
int KZelObject::IncUpdateId(eZelUpdateIdType type)
{
    if (mData && type == eZelUpdateIdObject)
        ++mData->mUpdateId;
    return GetUpdateId(type);
}

bool KZelObject::GetSelected() { return mData && mData->mSelected; }

void KZelObject::SetSelected(bool selected)
{
    if (mData)
        mData->mSelected = selected;
}

// ---------------------------------------------------------------------------------------
// User data

bool KZelObject::SetUserDataPtr(const uint64_t& key, void* data)
{
    if (!mData)
        return false;
    // A known key has its pointer replaced, so keys stay unique and the table does not grow. The
    // old pointer is dropped without being freed.
    for (int i = 0; i < mData->mUserDataCount; ++i) {
        if (mData->mUserData[i].mKey == key) {
            mData->mUserData[i].mData = data;
            return true;
        }
    }
    const size_t size = sizeof(KZelUserDataEntry) * (static_cast<size_t>(mData->mUserDataCount) + 1);
    // The result stays in a local until it is tested, because storing a null at once would lose
    // the table that is still in use.
    void* grown = ZelSdkRealloc(mData->mUserData, size);
    if (!grown)
        return false;
    mData->mUserData = static_cast<KZelUserDataEntry*>(grown);
    mData->mUserData[mData->mUserDataCount++] = KZelUserDataEntry{key, data};
    return true;
}

// Null stands both for an unknown key and for a key stored with a null pointer; the caller cannot
// tell the two apart.
void* KZelObject::GetUserDataPtr(const uint64_t& key) const
{
    if (!mData)
        return nullptr;
    for (int i = 0; i < mData->mUserDataCount; ++i) {
        if (mData->mUserData[i].mKey == key)
            return mData->mUserData[i].mData;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Content

bool KZelObject::ContentIsLoaded() const { return GetObjectFlags(eZelObjectFlagContentLoaded); }

void KZelObject::ContentIncrementLockCount()
{
    if (mData)
        ++mData->mContentLockCount;
}

void KZelObject::ContentDecrementLockCount()
{
    // Stops at 0, so one unlock too many cannot make the count negative and swallow a later lock.
    if (mData && mData->mContentLockCount > 0)
        --mData->mContentLockCount;
}

bool KZelObject::ContentIsLocked() const { return mData && mData->mContentLockCount > 0; }

// The base object has nothing to write and answers false, which ContentWriteToHook passes on to
// the peripheral.
bool KZelObject::ContentWriteTo(KZelStream&) const { return false; }

bool KZelObject::ContentReadFrom(const KZelStream&) { return false; }

// Answers 2 when the content was already out, 1 when this call moved it out, and 0 when there is
// no peripheral, another lock remains or the store fails. A new object has one lock. After one
// ContentLoad it has two, so the first unload answers 0 and the second goes on to store the
// content.
int KZelObject::ContentUnload()
{
    KZelPeripheral* peripheral = GetPeripheral();
    if (!peripheral || !mData)
        return 0;
    if (!ContentIsLoaded())
        return 2;
    ContentDecrementLockCount();
    if (ContentIsLocked())
        return 0;
    if (!peripheral->StoreContent(this))
        return 0;
    // Cleared only after the peripheral has reported success, or content that was not stored would
    // be lost.
    ContentClear();
    SetObjectFlags(eZelObjectFlagContentLoaded, false);
    return 1;
}

// Answers 2 when the content was there already, 1 when the peripheral brought it back and 0 on
// failure. Both successes add a lock and so need a ContentUnload of their own; a failure adds
// none.
int KZelObject::ContentLoad()
{
    KZelPeripheral* peripheral = GetPeripheral();
    if (!peripheral || !mData)
        return 0;
    int answer = 2;
    if (!ContentIsLoaded()) {
        if (!peripheral->RestoreContent(this))
            return 0;
        answer = 1;
    }
    SetObjectFlags(eZelObjectFlagContentLoaded, true);
    ContentIncrementLockCount();
    return answer;
}

namespace {

// How the peripherals of the core reach object content.
bool ContentIsLoadedHook(KZelObject* object) { return object && object->ContentIsLoaded(); }
// As in the other hooks, a null object answers false to the peripheral.
bool ContentWriteToHook(KZelObject* object, KZelStream& stream) { return object && object->ContentWriteTo(stream); }
bool ContentReadFromHook(KZelObject* object, KZelStream& stream) { return object && object->ContentReadFrom(stream); }

const KZelContentAccess sContentAccess = {ContentIsLoadedHook, ContentWriteToHook, ContentReadFromHook};

// The static instance runs this constructor during static initialisation, so the hooks are
// installed without a call from elsewhere. Only the address of the table is handed over, which is
// why the table has static lifetime.
struct KZelContentAccessInstaller
{
    KZelContentAccessInstaller() { KZelSetContentAccess(&sContentAccess); }
} sContentAccessInstaller;

} // namespace

// ---------------------------------------------------------------------------------------
// Copy, clone and comparison

bool KZelObject::Copyable(const KZelObject& other) const { return &other != this && other.GetClassId() == GetClassId(); }

// Does nothing, and gives no sign of it, when the other object is this one, is of another class,
// or when either record is missing. The names and property values are taken over; the manager,
// runtime class, flags, user data and unique id stay as they were.
KZelObject& KZelObject::Copy(const KZelObject& other)
{
    if (!Copyable(other) || !mData || !other.mData)
        return *this;
    mData->mName = other.mData->mName;
    DropWhatHoldersKept(*this);
    CopyPropertiesFrom(mRootProperty, other.mRootProperty);
    return *this;
}

// The walk follows the source, so a property that only the destination has is left alone. A parent
// is handled before its children, since they are made under its counterpart. A skipped reference
// takes its children with it.
void KZelObject::CopyPropertiesFrom(const KZelProperty& destinationParent, const KZelProperty& sourceParent)
{
    for (KZelProperty child = sourceParent.GetChild(); child.IsValid(); child = child.GetSibling()) {
        // A reference's value is its connections, which a copy does not take.
        if (child.GetPropertyHandle().GetType() == eZelTypeReference)
            continue;
        KZelProperty destination = KZelProperty::CreateFrom(destinationParent, child, true);
        destination.CopyValue(child);
        if (child.GetChild().IsValid())
            CopyPropertiesFrom(destination, child);
    }
}

KZelObject* KZelObject::Clone(ECloneType type, KZelObject* container) const
{
    // Types other than copy and reference give null.
    if (type != eZelCloneCopy && type != eZelCloneReference)
        return nullptr;
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager)
        return nullptr;
    // Only a reference clone names this object as the source to construct from. Copy runs for both
    // kinds afterwards and brings the whole name record, where creation was given just the current
    // name.
    const KZelObject* from = type == eZelCloneReference ? this : nullptr;
    KZelObject* clone = manager->CreateNewObjectFromClassId(GetClassId(), GetName(), container, from);
    if (clone)
        clone->Copy(*this);
    return clone;
}

// Goes by class, number of properties and values. Object names, flags and connections play no
// part, and reference properties are counted but not compared.
bool KZelObject::operator==(const KZelObject& other) const
{
    if (other.GetClassId() != GetClassId())
        return false;
    int mine = 0;
    int theirs = 0;
    for (KZelProperty p = GetFirstProperty(); p.IsValid(); p = GetNextProperty(p))
        ++mine;
    for (KZelProperty p = other.GetFirstProperty(); p.IsValid(); p = other.GetNextProperty(p))
        ++theirs;
    if (mine != theirs)
        return false;
    // The two walks move in step, so no search is needed while the names agree. For x, y against
    // y, x the names differ at the first position, and x is then looked up by name and type. The
    // counts are equal, so neither walk ends early.
    KZelProperty b = other.GetFirstProperty();
    for (KZelProperty a = GetFirstProperty(); a.IsValid(); a = GetNextProperty(a), b = other.GetNextProperty(b)) {
        if (a.GetPropertyHandle().GetType() == eZelTypeReference)
            continue;
        if (b.IsValid() && b.GetName() == a.GetCStrName()) {
            if (!a.CompareValue(b))
                return false;
            continue;
        }
        const KZelProperty c = other.FindProperty(a.GetCStrName(), a.GetPropertyDataType(), true);
        if (!c.IsValid() || !a.CompareValue(c))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Services

const char* KZelObject::Localize(const char* id, const char* defaultText) const
{
    // Without a manager the default text serves, and the id itself when there is no default text.
    if (KZelSdkManager* manager = GetZelSdkManager())
        return manager->Localize(id, defaultText);
    return defaultText ? defaultText : id;
}

// The message is given away here: it goes to the manager's emitter or is destroyed on the spot, so
// the caller should not use it after the call.
void KZelObject::EmitMessage(KZelMessage* message) const
{
    if (!message)
        return;
    if (KZelSdkManager* manager = GetZelSdkManager())
        manager->GetMessageEmitter().LogMessage(message);
    else
        message->Destroy();
}

const char* KZelObject::GetTypeName() const { return GetRuntimeClassId().GetZelFileSubTypeName(); }

void KZelObject::WipeAllConnections()
{
    if (!mRootProperty.IsValid())
        return;
    KZelPropertyHandle root = mRootProperty.GetPropertyHandle();
    root.WipeAllConnections();
}

// ---------------------------------------------------------------------------------------
// Properties and references

KZelProperty KZelObject::FindProperty(const char* name, bool caseSensitive) const
{
    return mRootProperty.Find(name, caseSensitive);
}

KZelProperty KZelObject::FindProperty(const char* name, const KZelDataType& type, bool caseSensitive) const
{
    return mRootProperty.Find(name, type, caseSensitive);
}

KZelProperty KZelObject::FindPropertyHierarchical(const char* path, bool caseSensitive) const
{
    return mRootProperty.FindHierarchical(path, caseSensitive);
}

KZelProperty KZelObject::FindPropertyHierarchical(const char* path, const KZelDataType& type,
                                                  bool caseSensitive) const
{
    return mRootProperty.FindHierarchical(path, type, caseSensitive);
}

// Starts a walk over the descendants of the root, nested ones included. Pass each answer to
// GetNextProperty until an invalid property comes back, as operator== does.
KZelProperty KZelObject::GetFirstProperty() const { return mRootProperty.GetFirstDescendent(); }

KZelProperty KZelObject::GetNextProperty(const KZelProperty& property) const
{
    return mRootProperty.GetNextDescendent(property);
}

bool KZelObject::IsAReferenceTo() const { return GetPropertyHandle().IsAReferenceTo(); }

KZelObject* KZelObject::GetReferenceTo() const
{
    // The cast is not checked at run time; it relies on the referenced root belonging to a
    // KZelObject.
    return static_cast<KZelObject*>(GetPropertyHandle().GetReferenceTo());
}

bool KZelObject::IsReferencedBy() const { return GetPropertyHandle().IsReferencedBy(); }

int KZelObject::GetReferencedByCount() const { return GetPropertyHandle().GetReferencedByCount(); }

KZelObject* KZelObject::GetReferencedBy(int index) const
{
    return static_cast<KZelObject*>(GetPropertyHandle().GetReferencedBy(index));
}

// ---------------------------------------------------------------------------------------
// Notifications

bool KZelObject::PropertyNotify(eZelPropertyNotify type, KZelProperty* property)
{
    // The id goes up before the event is sent, so a listener that reads it sees the new value. A
    // set without a property still counts as a change but sends no event.
    if (type == eZelPropertyNotifySet) {
        IncUpdateId(eZelUpdateIdObject);
        if (property)
            Emit(KZelObjectPropertyChanged(*property));
    }
    return true;
}

bool KZelObject::ConnecNotify(const KZelConnectEvent& event)
{
    const KZelProperty* src = event.GetSrc();
    // Only a completed connection of this object's own root, as the source, counts. Linking one of
    // its other properties does not change the document, and neither does a destination that leads
    // to no document.
    if (event.GetType() == eZelConnectAfter && event.GetDirection() == eZelDirectionSrc && src &&
        *src == mRootProperty) {
        // Joining a container puts the object into the container's document.
        if (KZelDocument* document = DocumentOfRoot(event.GetDst()))
            SetDocument(document);
    }
    // Only the events before a change are counted, so one connection does not raise the id a
    // second time when its after event comes.
    if (event.GetType() == eZelConnectBefore || event.GetType() == eZelDisconnectBefore)
        IncUpdateId(eZelUpdateIdObject);
    // The default implementation is always one of the implementations: it goes when its
    // connection does, also when the implementation is destroyed.
    KZelImplementation* implementation = GetDefaultImplementation();
    // Tested on the after event, because until then the implementation would still be found
    // connected.
    if (event.GetType() == eZelDisconnectAfter && implementation && !IsConnectedDstObject(implementation))
        SetDefaultImplementationSlot(nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------
// Connections of the root property

bool KZelObject::ConnectSrcObject(KZelObject* object, kZelConnectionType type)
{
    // This and the methods that follow act on the root property alone. Connections made to another
    // property of the object have to be asked of that property.
    return mRootProperty.ConnectSrcObject(object, type);
}
bool KZelObject::IsConnectedSrcObject(const KZelObject* object) const
{
    return mRootProperty.IsConnectedSrcObject(object);
}
bool KZelObject::DisconnectSrcObject(KZelObject* object) { return mRootProperty.DisconnectSrcObject(object); }
bool KZelObject::ConnectDstObject(KZelObject* object, kZelConnectionType type)
{
    return mRootProperty.ConnectDstObject(object, type);
}
bool KZelObject::IsConnectedDstObject(const KZelObject* object) const
{
    return mRootProperty.IsConnectedDstObject(object);
}
bool KZelObject::DisconnectDstObject(KZelObject* object) { return mRootProperty.DisconnectDstObject(object); }

bool KZelObject::ConnectSrcProperty(const KZelProperty& property) { return mRootProperty.ConnectSrcProperty(property); }
bool KZelObject::IsConnectedSrcProperty(const KZelProperty& property) const
{
    return mRootProperty.IsConnectedSrcProperty(property);
}
bool KZelObject::DisconnectSrcProperty(const KZelProperty& property)
{
    return mRootProperty.DisconnectSrcProperty(property);
}
bool KZelObject::ConnectDstProperty(const KZelProperty& property) { return mRootProperty.ConnectDstProperty(property); }
bool KZelObject::IsConnectedDstProperty(const KZelProperty& property) const
{
    return mRootProperty.IsConnectedDstProperty(property);
}
bool KZelObject::DisconnectDstProperty(const KZelProperty& property)
{
    return mRootProperty.DisconnectDstProperty(property);
}
int KZelObject::GetSrcPropertyCount() const { return mRootProperty.GetSrcPropertyCount(); }
KZelProperty KZelObject::GetSrcProperty(int index) const { return mRootProperty.GetSrcProperty(index); }
KZelProperty KZelObject::FindSrcProperty(const char* name, int startIndex) const
{
    return mRootProperty.FindSrcProperty(name, startIndex);
}
int KZelObject::GetDstPropertyCount() const { return mRootProperty.GetDstPropertyCount(); }
KZelProperty KZelObject::GetDstProperty(int index) const { return mRootProperty.GetDstProperty(index); }
KZelProperty KZelObject::FindDstProperty(const char* name, int startIndex) const
{
    return mRootProperty.FindDstProperty(name, startIndex);
}

int KZelObject::GetSrcObjectCount() const { return mRootProperty.GetSrcObjectCount(); }
int KZelObject::GetSrcObjectCount(const KZelCriteria& criteria) const
{
    return mRootProperty.GetSrcObjectCount(criteria);
}
// An index is valid only with the filter it was counted with. With one object of class A followed
// by one of class B, the second is index 1 in the plain list but index 0 when asked for by class
// B.
int KZelObject::GetSrcObjectCount(const kZelClassId& classId) const { return mRootProperty.GetSrcObjectCount(classId); }
int KZelObject::GetSrcObjectCount(const kZelClassId& classId, const KZelCriteria& criteria) const
{
    return mRootProperty.GetSrcObjectCount(classId, criteria);
}
KZelObject* KZelObject::GetSrcObject(int index) const { return mRootProperty.GetSrcObject(index); }
KZelObject* KZelObject::GetSrcObject(const KZelCriteria& criteria, int index) const
{
    return mRootProperty.GetSrcObject(criteria, index);
}
KZelObject* KZelObject::GetSrcObject(const kZelClassId& classId, int index) const
{
    return mRootProperty.GetSrcObject(classId, index);
}
KZelObject* KZelObject::GetSrcObject(const kZelClassId& classId, const KZelCriteria& criteria, int index) const
{
    return mRootProperty.GetSrcObject(classId, criteria, index);
}
KZelObject* KZelObject::FindSrcObject(const char* name, int startIndex) const
{
    return mRootProperty.FindSrcObject(name, startIndex);
}
KZelObject* KZelObject::FindSrcObject(const KZelCriteria& criteria, const char* name, int startIndex) const
{
    return mRootProperty.FindSrcObject(criteria, name, startIndex);
}
KZelObject* KZelObject::FindSrcObject(const kZelClassId& classId, const char* name, int startIndex) const
{
    return mRootProperty.FindSrcObject(classId, name, startIndex);
}
KZelObject* KZelObject::FindSrcObject(const kZelClassId& classId, const KZelCriteria& criteria, const char* name,
                                      int startIndex) const
{
    return mRootProperty.FindSrcObject(classId, criteria, name, startIndex);
}
// Cuts the links and leaves the source objects alive, unlike DestroySourceObjects.
bool KZelObject::DisconnectAllSrcObject() { return mRootProperty.DisconnectAllSrcObject(); }
bool KZelObject::DisconnectAllSrcObject(const KZelCriteria& criteria)
{
    return mRootProperty.DisconnectAllSrcObject(criteria);
}
bool KZelObject::DisconnectAllSrcObject(const kZelClassId& classId)
{
    return mRootProperty.DisconnectAllSrcObject(classId);
}
bool KZelObject::DisconnectAllSrcObject(const kZelClassId& classId, const KZelCriteria& criteria)
{
    return mRootProperty.DisconnectAllSrcObject(classId, criteria);
}

// Destinations are the objects that have this one as a source, such as the container that was
// given to Create.
int KZelObject::GetDstObjectCount() const { return mRootProperty.GetDstObjectCount(); }
int KZelObject::GetDstObjectCount(const KZelCriteria& criteria) const
{
    return mRootProperty.GetDstObjectCount(criteria);
}
int KZelObject::GetDstObjectCount(const kZelClassId& classId) const { return mRootProperty.GetDstObjectCount(classId); }
int KZelObject::GetDstObjectCount(const kZelClassId& classId, const KZelCriteria& criteria) const
{
    return mRootProperty.GetDstObjectCount(classId, criteria);
}
KZelObject* KZelObject::GetDstObject(int index) const { return mRootProperty.GetDstObject(index); }
KZelObject* KZelObject::GetDstObject(const KZelCriteria& criteria, int index) const
{
    return mRootProperty.GetDstObject(criteria, index);
}
KZelObject* KZelObject::GetDstObject(const kZelClassId& classId, int index) const
{
    return mRootProperty.GetDstObject(classId, index);
}
KZelObject* KZelObject::GetDstObject(const kZelClassId& classId, const KZelCriteria& criteria, int index) const
{
    return mRootProperty.GetDstObject(classId, criteria, index);
}
KZelObject* KZelObject::FindDstObject(const char* name, int startIndex) const
{
    return mRootProperty.FindDstObject(name, startIndex);
}
KZelObject* KZelObject::FindDstObject(const KZelCriteria& criteria, const char* name, int startIndex) const
{
    return mRootProperty.FindDstObject(criteria, name, startIndex);
}
KZelObject* KZelObject::FindDstObject(const kZelClassId& classId, const char* name, int startIndex) const
{
    return mRootProperty.FindDstObject(classId, name, startIndex);
}
KZelObject* KZelObject::FindDstObject(const kZelClassId& classId, const KZelCriteria& criteria, const char* name,
                                      int startIndex) const
{
    return mRootProperty.FindDstObject(classId, criteria, name, startIndex);
}
// When the default implementation is among those cut, the disconnect event that reaches
// ConnecNotify also clears its slot.
bool KZelObject::DisconnectAllDstObject() { return mRootProperty.DisconnectAllDstObject(); }
bool KZelObject::DisconnectAllDstObject(const KZelCriteria& criteria)
{
    return mRootProperty.DisconnectAllDstObject(criteria);
}
bool KZelObject::DisconnectAllDstObject(const kZelClassId& classId)
{
    return mRootProperty.DisconnectAllDstObject(classId);
}
bool KZelObject::DisconnectAllDstObject(const kZelClassId& classId, const KZelCriteria& criteria)
{
    return mRootProperty.DisconnectAllDstObject(classId, criteria);
}

} // namespace zelsdk_2012_0
