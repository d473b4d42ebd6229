// The OBJ, DXF and 3DS readers and writers take their places among the built-in formats
// when the library loads.

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/kzelreader3ds.h"
#include "formats/mesh/3ds/kzelwriter3ds.h"
#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
#include "formats/mesh/kzelwriterdxf.h"
#include "formats/mesh/kzelwriterobj.h"
#include "io/kzelbuiltinformats.h"

namespace zelsdk_2012_0 {

namespace {

template <class Reader>
KZelReader* MakeReader(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<Reader>(manager, id);
}

template <class Writer>
KZelWriter* MakeWriter(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<Writer>(manager, id);
}

[[maybe_unused]] const bool kFilled = [] {
    KZelBuiltInFormats::sReaderObj = &MakeReader<KZelReaderObj>;
    KZelBuiltInFormats::sWriterObj = &MakeWriter<KZelWriterObj>;
    KZelBuiltInFormats::sReaderDxf = &MakeReader<KZelReaderDxf>;
    KZelBuiltInFormats::sWriterDxf = &MakeWriter<KZelWriterDxf>;
    KZelBuiltInFormats::sReader3DS = &MakeReader<KZelReader3DS>;
    KZelBuiltInFormats::sWriter3DS = &MakeWriter<KZelWriter3DS>;
    return true;
}();

} // namespace

} // namespace zelsdk_2012_0
