#include "object/kzelpropertybindings.h"

#include "object/kzelobject.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zelsdk_2012_0 {

namespace {

/// Bindings a construction made over a class default page, all held by that page.
struct ClassDefaultBindings
{
    const KZelPropertyPage* mPage;
    unsigned int mRevision;
    std::shared_ptr<std::vector<int>> mIds;
};

// Constructions of every manager share the records, and objects may be released while the
// process exits: neither the records nor their lock are ever destroyed.
std::mutex& ClassDefaultsLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

/// Guarded by ClassDefaultsLock.
std::vector<ClassDefaultBindings>& ClassDefaults()
{
    static std::vector<ClassDefaultBindings>* records = new std::vector<ClassDefaultBindings>;
    return *records;
}

ClassDefaultBindings* FindClassDefault(const KZelPropertyPage* page)
{
    if (!page)
        return nullptr;
    std::vector<ClassDefaultBindings>& records = ClassDefaults();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [page](const ClassDefaultBindings& record) { return record.mPage == page; });
    return found == records.end() ? nullptr : &*found;
}

KZelPropertyPage* PageOf(const KZelProperty& property) { return property.GetPropertyHandle().GetPage(); }

/// The class default page of the owner when the owner's page is a direct instance of it.
const KZelPropertyPage* ClassDefaultOf(const KZelObject& owner, const KZelPropertyPage* page)
{
    const KZelPropertyPage* classDefault = PageOf(owner.GetClassRootProperty());
    return classDefault && page->GetInstanceOf() == classDefault ? classDefault : nullptr;
}

} // namespace

bool KZelPropertyBindings::IsCurrent(const KZelObject& owner) const
{
    const KZelPropertyPage* page = PageOf(owner.GetRootProperty());
    return mIds && page && page == mPage && page->GetFamilyRevision() == mRevision;
}

void KZelPropertyBindings::Begin(const KZelObject& owner, bool constructing)
{
    mOpen = true;
    mNext = 0;
    mTaken = false;
    mKeep = IsCurrent(owner);
    KZelPropertyPage* page = PageOf(owner.GetRootProperty());
    if (mKeep || !constructing || !page || mIds)
        return;
    // A fresh instance of the class default sees only the class default's properties: while
    // the family is unchanged, a search finds what it found for the construction recorded.
    std::lock_guard<std::mutex> guard(ClassDefaultsLock());
    const ClassDefaultBindings* record = FindClassDefault(ClassDefaultOf(owner, page));
    if (!record || record->mRevision != page->GetFamilyRevision())
        return;
    mIds = record->mIds;
    mPage = page;
    mRevision = record->mRevision;
    mKeep = true;
    mTaken = true;
}

KZelProperty KZelPropertyBindings::Bind(KZelObject* owner, const KZelProperty& member, const KZelDataType& type,
                                        const char* name, bool* wasFound)
{
    if (!mOpen)
        return KZelProperty::Create(owner, type, name, "", true, wasFound);
    const size_t place = mNext++;
    if (mKeep && place < mIds->size()) {
        const KZelPropertyHandle bound(mPage, (*mIds)[place]);
        if (mTaken || member.GetPropertyHandle() == bound) {
            if (wasFound)
                *wasFound = true;
            return KZelProperty(bound);
        }
    }
    KZelProperty property = KZelProperty::Create(owner, type, name, "", true, wasFound);
    Record(place, property.IsValid() ? property.GetPropertyHandle().GetId() : -1);
    return property;
}

void KZelPropertyBindings::Record(size_t place, int id)
{
    if (mIds && place < mIds->size() && (*mIds)[place] == id)
        return;
    if (!mIds || mIds.use_count() > 1)
        mIds = std::make_shared<std::vector<int>>(mIds ? *mIds : std::vector<int>());
    if (place >= mIds->size())
        mIds->resize(place + 1, -1);
    (*mIds)[place] = id;
}

void KZelPropertyBindings::End(const KZelObject& owner, bool constructing)
{
    if (!mOpen)
        return;
    mOpen = false;
    mForced = !constructing;
    if (mIds && mIds->size() > mNext) {
        if (mIds.use_count() > 1)
            mIds = std::make_shared<std::vector<int>>(*mIds);
        mIds->resize(mNext);
    }
    mPage = PageOf(owner.GetRootProperty());
    mRevision = mPage ? mPage->GetFamilyRevision() : 0;
    if (constructing && !mTaken && mPage && mIds)
        RecordForClassDefault(ClassDefaultOf(owner, mPage));
}

void KZelPropertyBindings::KeepAfterClassDefaultBuilt(const KZelObject& owner)
{
    KZelPropertyPage* page = PageOf(owner.GetRootProperty());
    const KZelPropertyPage* classDefault = page ? ClassDefaultOf(owner, page) : nullptr;
    if (mOpen || !mForced || !mIds || !classDefault || page != mPage)
        return;
    // Each bound property now held by the class default alone: none lost, none left here.
    for (const int id : *mIds) {
        KZelPropertyPage* holder = nullptr;
        if (id < 0 || !page->GetPropertyEntry(id, &holder) || holder != classDefault)
            return;
    }
    mRevision = page->GetFamilyRevision();
    RecordForClassDefault(classDefault);
}

void KZelPropertyBindings::RecordForClassDefault(const KZelPropertyPage* classDefault) const
{
    // Only bindings that all name properties the class default holds serve its next fresh
    // instance; a property found or made on this object's page alone does not.
    if (!classDefault)
        return;
    for (const int id : *mIds) {
        if (id < 0 || !classDefault->GetPropertyEntry(id) ||
            std::strcmp(classDefault->GetName(id), mPage->GetName(id)) != 0)
            return;
    }
    std::lock_guard<std::mutex> guard(ClassDefaultsLock());
    if (ClassDefaultBindings* record = FindClassDefault(classDefault)) {
        record->mRevision = mRevision;
        record->mIds = mIds;
        return;
    }
    ClassDefaults().push_back(ClassDefaultBindings{classDefault, mRevision, mIds});
}

void KZelPropertyBindings::ForgetClassDefault(const KZelPropertyPage* page)
{
    std::lock_guard<std::mutex> guard(ClassDefaultsLock());
    std::vector<ClassDefaultBindings>& records = ClassDefaults();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [page](const ClassDefaultBindings& record) { return record.mPage == page; }),
                  records.end());
}

} // namespace zelsdk_2012_0
