#ifndef ZEL_ASSETS_KZELMANAGERLIBRARIES_H
#define ZEL_ASSETS_KZELMANAGERLIBRARIES_H

// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZelLibrary;
class KZelSdkManager;

/// The three asset libraries every manager keeps: the root "Zel Libraries", and inside it
/// "Zel System Libraries" and "Zel User   Libraries" (three blanks).
struct KZelManagerLibraries
{
    KZelLibrary* mRoot = nullptr;
    KZelLibrary* mSystem = nullptr;
    KZelLibrary* mUser = nullptr;
};

/// Creates the manager's libraries; false when one of them cannot be made.
bool CreateManagerLibraries(KZelSdkManager& manager, KZelManagerLibraries& libraries);
/// Destroys the user, the system and the root library, in that order, and forgets them.
void DestroyManagerLibraries(KZelManagerLibraries& libraries);

} // namespace zelsdk_2012_0

#endif
