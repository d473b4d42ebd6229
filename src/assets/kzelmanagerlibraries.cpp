/*
 * Builds a manager's library tree from the root down and tears it down from the leaves up.
 */
#include "assets/kzelmanagerlibraries.h"

#include "assets/kzellibrary.h"

namespace zelsdk_2012_0 {

bool CreateManagerLibraries(KZelSdkManager& manager, KZelManagerLibraries& libraries)
{
    libraries.mRoot = KZelLibrary::Create(&manager, "Zel Libraries");
    libraries.mSystem = KZelLibrary::Create(libraries.mRoot, "Zel System Libraries");
    libraries.mUser = KZelLibrary::Create(libraries.mRoot, "Zel User   Libraries");
    // On failure the libraries already made stay in the struct, so DestroyManagerLibraries can
    // still remove them.
    return libraries.mRoot && libraries.mSystem && libraries.mUser;
}

void DestroyManagerLibraries(KZelManagerLibraries& libraries)
{
    for (KZelLibrary* library : {libraries.mUser, libraries.mSystem, libraries.mRoot}) {
        if (library)
            library->Destroy(false, false);
    }
    libraries = KZelManagerLibraries();
}

} // namespace zelsdk_2012_0
