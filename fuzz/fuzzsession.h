#ifndef ZEL_FUZZ_FUZZSESSION_H
#define ZEL_FUZZ_FUZZSESSION_H

// What a target keeps for a whole run: one SDK manager (making one costs more than most reads),
// a scratch folder, and the check that reads each input with them. All of it is given back at
// the run's end, before the process-wide tables go.

#include "manager/kzelsdkmanager.h"
#include "support/scratchfolder.h"

#include <memory>

namespace zelfuzz {

/// One manager and one scratch folder for the whole run.
struct Session
{
    Session() : mManager(zelsdk_2012_0::KZelSdkManager::Create()) {}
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
