#ifndef ZEL_FUZZ_FUZZSESSION_H
#define ZEL_FUZZ_FUZZSESSION_H

// What a target keeps for a whole run: one SDK manager (making one costs more than most reads),
// a scratch folder, and the check that reads each input with them. All of it is given back at
// the run's end, before the process-wide tables go.

#include "manager/kzelsdkmanager.h"
#include "object/kzelcriteria.h"
#include "object/kzelobject.h"
#include "object/kzelpropertypage.h"
#include "support/leftbehind.h"
#include "support/scratchfolder.h"

#include <memory>

namespace zelfuzz {

/// Makes one object of every class the manager knows, then destroys what it made. What a class
/// keeps for the whole process once its first object is made (its class default, the names of
/// its properties interned) is then made before the first input, and so is the class's query
/// in the process-wide criteria cache: an input keeps no memory for a class no earlier input
/// used, which libFuzzer would take for a possible leak and rerun. With keepDefaults, the
/// defaults of the classes made (those of the objects each made along too) outlive them.
inline void MakeEveryClassOnce(zelsdk_2012_0::KZelSdkManager& manager, bool keepDefaults = false)
{
    using zelsdk_2012_0::kZelClassId;
    const zeltest::ObjectsAtStart before(manager);
    for (kZelClassId id = manager.GetNextZelClass(kZelClassId()); id.IsValid(); id = manager.GetNextZelClass(id)) {
        manager.CreateNewObjectFromClassId(id, "");
        zelsdk_2012_0::KZelCriteria::ObjectType(id);
    }
    if (keepDefaults) {
        for (int i = 0; i < manager.GetObjectCount(); ++i) {
            if (const zelsdk_2012_0::KZelObject* object = manager.GetObject(i))
                zelsdk_2012_0::KZelObject::KeepClassDefault(object->GetClassId());
        }
    }
    before.DestroyOthers();
}

/// The class default of a class, when one is built.
inline zelsdk_2012_0::KZelPropertyPage* ClassDefaultOf(const zelsdk_2012_0::kZelClassId& classId)
{
    const zelsdk_2012_0::KZelPropertyHandle* slot = classId.GetRootClassDefaultPropertyHandle();
    return slot && slot->Valid() ? slot->GetPage() : nullptr;
}

/// Called before each input: the class defaults are then as a fresh process builds them.
/// Building one is much of making an object, so they are kept from input to input, with no
/// object in the manager; an input may change what a class default shares, though (a file's
/// property adds enum strings or limits to a class property's info), and a kept default would
/// carry that to the next input. After such an input (only then: most change nothing
/// shared) each changed default is given back, so that it goes, and made anew. False when a
/// changed default stays, held by an object the manager keeps between inputs: whoever made
/// that object makes it anew, and asks again with again.
inline bool PristineClassDefaults(zelsdk_2012_0::KZelSdkManager& manager, bool again = false)
{
    using zelsdk_2012_0::KZelObject;
    using zelsdk_2012_0::KZelPropertyPage;
    using zelsdk_2012_0::kZelClassId;
    static bool kept = false;
    static unsigned int revision = 0;
    if (kept && !again && revision == KZelPropertyPage::GetClassDefaultRevision())
        return true;
    bool pristine = true;
    if (!kept) {
        MakeEveryClassOnce(manager, true);
        kept = true;
    } else {
        const zeltest::ObjectsAtStart before(manager);
        for (kZelClassId id = manager.GetNextZelClass(kZelClassId()); id.IsValid(); id = manager.GetNextZelClass(id)) {
            const KZelPropertyPage* page = ClassDefaultOf(id);
            if (!page || !page->HasClassDefaultChanged())
                continue;
            KZelObject::ReleaseKeptClassDefault(id);
            pristine = pristine && !ClassDefaultOf(id);
        }
        // Every class without a default once more (most have no creator), and the defaults
        // of what they make along kept.
        for (kZelClassId id = manager.GetNextZelClass(kZelClassId()); id.IsValid(); id = manager.GetNextZelClass(id)) {
            if (!ClassDefaultOf(id))
                manager.CreateNewObjectFromClassId(id, "");
        }
        for (int i = 0; i < manager.GetObjectCount(); ++i) {
            if (const KZelObject* object = manager.GetObject(i))
                KZelObject::KeepClassDefault(object->GetClassId());
        }
        before.DestroyOthers();
    }
    revision = KZelPropertyPage::GetClassDefaultRevision();
    return pristine;
}

/// One manager and one scratch folder for the whole run.
struct Session
{
    Session() : mManager(zelsdk_2012_0::KZelSdkManager::Create()) { MakeEveryClassOnce(*mManager); }
    ~Session()
    {
        zelsdk_2012_0::KZelObject::ReleaseKeptClassDefaults();
        mManager->Destroy();
    }
    /// PristineClassDefaults on the session's manager: a target that calls it before each
    /// input (and once at the start) keeps the class defaults between inputs.
    void StartInput() { PristineClassDefaults(*mManager); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    zeltest::ScratchFolder mFolder;
    zelsdk_2012_0::KZelSdkManager* mManager;
};

/// A session and a check made on its manager; the check goes first.
template <typename Check>
struct CheckSession : Session
{
    CheckSession() : mCheck(new Check(*mManager)) {}
    /// As Session's; the check's own objects (its scene) keep their class defaults alive,
    /// so when one of those changed the check is made anew.
    void StartInput()
    {
        using zelsdk_2012_0::KZelPropertyPage;
        if (mCheckRevision == KZelPropertyPage::GetClassDefaultRevision())
            return;
        if (!PristineClassDefaults(*mManager) || !mCheck) {
            mCheck.reset();
            PristineClassDefaults(*mManager, true);
            mCheck.reset(new Check(*mManager));
        }
        mCheckRevision = KZelPropertyPage::GetClassDefaultRevision();
    }
    std::unique_ptr<Check> mCheck;

private:
    unsigned int mCheckRevision = ~0u;
};

/// The run's one T, made by the first call. Targets make it in LLVMFuzzerInitialize: what it
/// allocates and covers then belongs to no input, so the first input is measured, checked for
/// leaks and scheduled like any other.
template <typename T>
T& Once()
{
    static T value;
    return value;
}

} // namespace zelfuzz

#endif
