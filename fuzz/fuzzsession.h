#ifndef ZEL_FUZZ_FUZZSESSION_H
#define ZEL_FUZZ_FUZZSESSION_H

// What a target keeps for a whole run: one SDK manager (making one costs more than most reads),
// a scratch folder, and the check that reads each input with them. All of it is given back at
// the run's end, before the process-wide tables go.

#include "manager/kzelsdkmanager.h"
#include "object/kzelcriteria.h"
#include "support/leftbehind.h"
#include "support/scratchfolder.h"

#include <memory>

namespace zelfuzz {

/// Makes one object of every class the manager knows, then destroys what it made. What a class
/// keeps for the whole process once its first object is made (its class default, the names of
/// its properties interned) is then made before the first input, and so is the class's query
/// in the process-wide criteria cache: an input keeps no memory for a class no earlier input
/// used, which libFuzzer would take for a possible leak and rerun.
inline void MakeEveryClassOnce(zelsdk_2012_0::KZelSdkManager& manager)
{
    using zelsdk_2012_0::kZelClassId;
    const zeltest::ObjectsAtStart before(manager);
    for (kZelClassId id = manager.GetNextZelClass(kZelClassId()); id.IsValid(); id = manager.GetNextZelClass(id)) {
        manager.CreateNewObjectFromClassId(id, "");
        zelsdk_2012_0::KZelCriteria::ObjectType(id);
    }
    before.DestroyOthers();
}

/// One manager and one scratch folder for the whole run.
struct Session
{
    Session() : mManager(zelsdk_2012_0::KZelSdkManager::Create()) { MakeEveryClassOnce(*mManager); }
    ~Session() { mManager->Destroy(); }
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
    std::unique_ptr<Check> mCheck;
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
