/*
 * Picks a preview generator for an object by its class, and remembers finished previews so they
 * can be reused. GetPreviewGenerator walks the factory lists from the highest priority down and
 * lets the first factory that accepts the object make the generator. The record methods are open
 * to KZelPreviewGenerator as a friend: FindPreview looks for a match, RegisterPreview adds a
 * record at count 0, and RefPreview and UnrefPreview move that count until the last release drops
 * the record. Copies of a manager point at one counted KZelPreviewManagerData, so a change made
 * through one shows in the others.
 */
#include "assets/kzelpreviewmanager.h"

#include "assets/kzelpreviewgenerator.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelswatchscene.h"

#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// One preview made by a generator. Its objects are watched, not owned: a target destroyed
/// leaves the record matching nothing, so an object later made at the same address never
/// gets the former target's preview; a preview or generator copy destroyed by someone else
/// is never touched again.
struct PreviewRecord
{
    KZelObjectWatch mTarget;
    /// Compared by address; the watch tells whether that swatch scene still exists.
    const KZelSwatchScene* mSwatchScene = nullptr;
    KZelObjectWatch mSwatchWatch;
    KZelObjectWatch mPreview;
    // A clone taken at registration, so the match is made against the settings of that moment and
    // not against the caller's own generator.
    KZelObjectWatch mGeneratorCopy;
    kZelClassId mGeneratorClassId;
    // The target's object update id at registration; while the target reports another one,
    // FindPreview passes this record over.
    int mUpdateId = 0;
    int mRefCount = 0;

    // A record made without a swatch scene matches only a request without one. Otherwise the
    // address must match and the watch must still yield it, since a new swatch scene may stand at
    // the address of a destroyed one.
    bool ShowsIn(const KZelSwatchScene* swatch) const
    {
        return mSwatchScene == swatch && (!swatch || mSwatchWatch.Get() == swatch);
    }
};

} // namespace

/// Shared by the copies of a preview manager; the last one frees it.
struct KZelPreviewManagerData
{
    int mHolders = 1;
    /// The factories of each class, lowest priority first.
    std::unordered_map<const KZelClassIdInfo*, std::vector<KZelPreviewGeneratorFactory*>> mFactories;
    std::vector<std::unique_ptr<PreviewRecord>> mRecords;

    // Null for a class that never had a list. An empty list is possible too, because unregistering
    // the last factory leaves the map entry in place, so callers must allow for both.
    const std::vector<KZelPreviewGeneratorFactory*>* FactoriesOf(const kZelClassId& classId) const
    {
        const auto found = mFactories.find(classId.GetClassIdInfo());
        return found == mFactories.end() ? nullptr : &found->second;
    }
    PreviewRecord* At(int index) const
    {
        // The sign is tested before the cast, as -1 turned into size_t would be a huge number.
        // Each record has its own allocation, so the pointer stays good while the list grows,
        // until that record is removed.
        return index >= 0 && static_cast<size_t>(index) < mRecords.size() ? mRecords[index].get() : nullptr;
    }
};

KZelPreviewManager::KZelPreviewManager(KZelSdkManager& manager)
    : mSdkManager(&manager), mData(new (std::nothrow) KZelPreviewManagerData())
{
}

KZelPreviewManager::~KZelPreviewManager() { Release(); }

KZelPreviewManager::KZelPreviewManager(const KZelPreviewManager& other)
    : mSdkManager(other.mSdkManager), mData(other.mData)
{
    if (mData)
        ++mData->mHolders;
}

KZelPreviewManager& KZelPreviewManager::operator=(const KZelPreviewManager& other)
{
    // With the same data on both sides, self-assignment included, this manager is already counted
    // as a holder, so only the SDK manager pointer has to follow.
    if (mData == other.mData) {
        mSdkManager = other.mSdkManager;
        return *this;
    }
    if (other.mData)
        ++other.mData->mHolders;
    Release();
    mSdkManager = other.mSdkManager;
    mData = other.mData;
    return *this;
}

// Gives up this manager's hold. After one copy the count is 2: the first release leaves 1 and the
// data stays, the second reaches 0 and frees it. Clearing the pointer makes a repeated call do
// nothing.
void KZelPreviewManager::Release()
{
    if (mData && --mData->mHolders == 0)
        delete mData;
    mData = nullptr;
}

KZelSdkManager& KZelPreviewManager::GetSdkManager() const { return *mSdkManager; }

// ---------------------------------------------------------------------------------------
// Factories

bool KZelPreviewManager::RegisterPreviewGeneratorFactory(KZelPreviewGeneratorFactory* factory, kZelClassId classId,
                                                         int index)
{
    if (!mData || !factory || !classId.IsValid())
        return false;
    try {
        std::vector<KZelPreviewGeneratorFactory*>& factories = mData->mFactories[classId.GetClassIdInfo()];
        const int count = static_cast<int>(factories.size());
        // The named indexes are negative, so they are replaced before the range test. With 2
        // factories listed, smHighestPreviewIndex becomes 2 and appends, 0 or 1 inserts and moves
        // the later factories up a priority, and 3 is refused.
        if (index == smLowestPreviewIndex)
            index = 0;
        else if (index == smHighestPreviewIndex)
            index = count;
        if (index < 0 || index > count)
            return false;
        factories.insert(factories.begin() + index, factory);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KZelPreviewManager::UnregisterPreviewGeneratorFactory(KZelPreviewGeneratorFactory* factory, kZelClassId classId)
{
    if (!mData || !factory)
        return false;
    const auto found = mData->mFactories.find(classId.GetClassIdInfo());
    if (found == mData->mFactories.end())
        return false;
    std::vector<KZelPreviewGeneratorFactory*>& factories = found->second;
    for (auto it = factories.begin(); it != factories.end(); ++it) {
        if (*it == factory) {
            factories.erase(it);
            return true;
        }
    }
    return false;
}

// Climbs one parent at a time until a class has no valid parent: 2 own factories under a parent
// whose total is 3 give 5. GetPreviewGeneratorFactory relies on this total to find where the
// class's own factories begin.
int KZelPreviewManager::GetPreviewGeneratorFactoryCount(kZelClassId classId, bool inherit) const
{
    if (!mData || !classId.IsValid())
        return 0;
    const std::vector<KZelPreviewGeneratorFactory*>* own = mData->FactoriesOf(classId);
    int count = own ? static_cast<int>(own->size()) : 0;
    const kZelClassId parent = classId.GetParent();
    if (inherit && parent.IsValid())
        count += GetPreviewGeneratorFactoryCount(parent, true);
    return count;
}

KZelPreviewGeneratorFactory* KZelPreviewManager::GetPreviewGeneratorFactory(kZelClassId classId, int index,
                                                                            bool inherit) const
{
    if (!mData || !classId.IsValid())
        return nullptr;
    const kZelClassId parent = classId.GetParent();
    const bool fromParent = inherit && parent.IsValid();
    const int inherited = fromParent ? GetPreviewGeneratorFactoryCount(parent, true) : 0;
    const std::vector<KZelPreviewGeneratorFactory*>* own = mData->FactoriesOf(classId);
    int position = index;
    const bool named = index == smHighestPreviewIndex || index == smLowestPreviewIndex;
    // With 3 inherited and 2 own factories, index 4 becomes own position 1, while index 1 skips
    // this block and goes to the parent unchanged. A named index skips the inherited range and is
    // answered here if the class has factories; if not, position keeps its negative value, which
    // is below the inherited count, and the parent gets the same name to resolve.
    if (own && !own->empty() && !(fromParent && index < inherited && !named)) {
        const int count = static_cast<int>(own->size());
        position = index == smHighestPreviewIndex ? count - 1 : index == smLowestPreviewIndex ? 0 : index - inherited;
        if (position >= 0 && position < count)
            return (*own)[position];
    }
    return fromParent && position < inherited ? GetPreviewGeneratorFactory(parent, index, true) : nullptr;
}

KZelPreviewGenerator* KZelPreviewManager::GetPreviewGenerator(KZelObject* object, KZelPreviewDescriptor descriptor,
                                                              bool inherit) const
{
    if (!object)
        return nullptr;
    const kZelClassId classId = object->GetClassId();
    // Counting down tries the class's own factories before those of its ancestors: with 2 own and
    // 3 inherited, 4 and 3 are own, then 2 to 0 are inherited. The first that accepts settles the
    // answer, and no lower one is asked even if it creates nothing.
    for (int i = GetPreviewGeneratorFactoryCount(classId, inherit) - 1; i >= 0; --i) {
        KZelPreviewGeneratorFactory* factory = GetPreviewGeneratorFactory(classId, i, inherit);
        if (factory && factory->CanGeneratePreviewFor(object, descriptor))
            return factory->CreatePreviewGenerator(object, descriptor);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Preview records

int KZelPreviewManager::FindPreview(const KZelObject* generator, const KZelObject* target,
                                    const KZelSwatchScene* swatch) const
{
    if (!mData || !generator || !target)
        return smInvalidPreviewIndex;
    const kZelClassId generatorClassId = generator->GetClassId();
    for (size_t i = 0; i < mData->mRecords.size(); ++i) {
        const PreviewRecord& record = *mData->mRecords[i];
        // The target is read only once it is known to be a live watched object: a caller
        // may still hold the address of one that is gone.
        if (record.mTarget.Get() != target || !record.ShowsIn(swatch) ||
            record.mUpdateId != target->GetUpdateId(KZelObject::eZelUpdateIdObject) ||
            record.mGeneratorClassId != generatorClassId || !record.mPreview.Get())
            continue;
        KZelObject* copy = record.mGeneratorCopy.Get();
        // The recorded copy does the comparing, so its class decides what counts as equal; a
        // KZelObjectThumbnailGenerator, for one, accepts any generator of its class.
        if (copy && copy->Compare(const_cast<KZelObject*>(generator), static_cast<KZelObject::eZelCompare>(0)))
            return static_cast<int>(i);
    }
    return smInvalidPreviewIndex;
}

int KZelPreviewManager::RegisterPreview(const KZelObject* target, const KZelObject* generator,
                                        const KZelSwatchScene* swatch, KZelObject* preview)
{
    if (!mData || !target || !generator || !preview)
        return smInvalidPreviewIndex;
    // Cloned first: the clone runs the generator class's code, which may come back here.
    KZelObject* copy = generator->Clone(KZelObject::eZelCloneCopy, nullptr);
    PreviewRecord* record = nullptr;
    try {
        // Both the record's allocation and the growth of the list can throw. No record refers to
        // the clone at that point, so the handler has to destroy it.
        mData->mRecords.push_back(std::make_unique<PreviewRecord>());
        record = mData->mRecords.back().get();
    } catch (const std::bad_alloc&) {
        if (copy)
            copy->Destroy(false, false);
        return smInvalidPreviewIndex;
    }
    record->mTarget.Set(const_cast<KZelObject*>(target));
    record->mSwatchScene = swatch;
    record->mSwatchWatch.Set(const_cast<KZelSwatchScene*>(swatch));
    record->mPreview.Set(preview);
    // A null clone does not stop the registration: the preview can still be reached by its index,
    // but FindPreview needs a copy to compare and will not match it.
    record->mGeneratorCopy.Set(copy);
    record->mGeneratorClassId = generator->GetClassId();
    record->mUpdateId = target->GetUpdateId(KZelObject::eZelUpdateIdObject);
    return static_cast<int>(mData->mRecords.size()) - 1;
}

void KZelPreviewManager::RefPreview(int index)
{
    if (PreviewRecord* record = mData ? mData->At(index) : nullptr)
        ++record->mRefCount;
}

int KZelPreviewManager::UnrefPreview(int index, KZelPreviewGenerator* generator)
{
    PreviewRecord* record = mData ? mData->At(index) : nullptr;
    if (!record || !generator)
        return smInvalidPreviewIndex;
    // Only a count that lands on 0 goes on to the removal; from 2 the call answers 1 and leaves
    // the record alone.
    if (--record->mRefCount != 0)
        return record->mRefCount;
    // Out of the list before anything is destroyed: the generator's hook may come back here.
    std::unique_ptr<PreviewRecord> gone = std::move(mData->mRecords[index]);
    mData->mRecords.erase(mData->mRecords.begin() + index);
    // Both pointers are read out first, because the record and its watches are freed before the
    // objects they watch are destroyed. A null means the object is already gone and needs no
    // disposal.
    KZelObject* preview = gone->mPreview.Get();
    KZelObject* copy = gone->mGeneratorCopy.Get();
    gone.reset();
    if (preview)
        generator->DestroyPreview(preview);
    if (copy)
        copy->Destroy(false, false);
    return 0;
}

int KZelPreviewManager::GetRefCount(int index) const
{
    const PreviewRecord* record = mData ? mData->At(index) : nullptr;
    // A freshly registered record also has 0, so this answer does not tell whether the index
    // exists.
    return record ? record->mRefCount : 0;
}

const KZelObject* KZelPreviewManager::GetPreview(int index) const
{
    const PreviewRecord* record = mData ? mData->At(index) : nullptr;
    return record ? record->mPreview.Get() : nullptr;
}

int KZelPreviewManager::GetPreviewId(const KZelObject* preview) const
{
    if (!mData || !preview)
        return smInvalidPreviewIndex;
    for (size_t i = 0; i < mData->mRecords.size(); ++i) {
        // A destroyed preview reads as null here, and null was refused above, so its record cannot
        // match.
        if (mData->mRecords[i]->mPreview.Get() == preview)
            return static_cast<int>(i);
    }
    return smInvalidPreviewIndex;
}

} // namespace zelsdk_2012_0
