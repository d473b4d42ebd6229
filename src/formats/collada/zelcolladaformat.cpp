// The Collada reader and writer enter the built-in formats when the library loads.

#include "core/kzelmemoryallocator.h"
#include "formats/collada/kzelreadercollada.h"
#include "formats/collada/kzelwritercollada.h"
#include "io/kzelbuiltinformats.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateColladaReader(KZelSdkManager& manager, int readerId)
{
    return ZelSdkAllocObject<KZelReaderCollada>(manager, readerId);
}

KZelWriter* CreateColladaWriter(KZelSdkManager& manager, int writerId)
{
    return ZelSdkAllocObject<KZelWriterCollada>(manager, writerId);
}

// The slots are constant-initialised to null before any code runs, so this fills them
// whatever the order in which the library's units start.
const bool kColladaRegistered = [] {
    KZelBuiltInFormats::sReaderCollada = &CreateColladaReader;
    KZelBuiltInFormats::sWriterCollada = &CreateColladaWriter;
    return true;
}();

} // namespace

} // namespace zelsdk_2012_0
