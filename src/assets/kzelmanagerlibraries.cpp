#include "assets/kzelmanagerlibraries.h"

namespace zelsdk_2012_0 {

// Libraries are documents; until documents exist a manager has none to make or destroy.
bool CreateManagerLibraries(KZelSdkManager&, KZelManagerLibraries&) { return true; }

void DestroyManagerLibraries(KZelManagerLibraries& libraries) { libraries = KZelManagerLibraries(); }

} // namespace zelsdk_2012_0
