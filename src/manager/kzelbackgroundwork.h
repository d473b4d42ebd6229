#ifndef ZEL_MANAGER_KZELBACKGROUNDWORK_H
#define ZEL_MANAGER_KZELBACKGROUNDWORK_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZelSdkManager;

/// The imports and exports running in the background, counted per manager, so that what
/// destroys a manager's objects can first wait for the work that uses them.
namespace KZelBackgroundWork {

/// Called on the thread that starts the work, before the work may run.
void Starts(const KZelSdkManager& manager);
/// Called on the worker once it no longer touches the manager's objects.
void Ended(const KZelSdkManager& manager);
/// Returns once no work of the manager runs. Call it without the process lock: the workers
/// take it to make objects.
void WaitFor(const KZelSdkManager& manager);

} // namespace KZelBackgroundWork

} // namespace zelsdk_2012_0

#endif
