/*
 * Plugs two marker export formats, AOA and MCD, into the shared motion writer base through one
 * class. Two factories differ in the flag they pass, which picks the description; the class
 * supplies the base with an opened output file and the position option.
 */
#include "formats/motion/kzelwriteradaptiveoptics.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfileadaptiveoptics.h"
#include "formats/motion/kzelmotionoptions.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterAdaptiveOptics(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterAdaptiveOptics>(manager, id, false);
}

KZelWriter* CreateWriterSuperfluo(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterAdaptiveOptics>(manager, id, true);
}

// One comma expression fills both format slots during static initialisation, so the two formats
// are registered together.
[[maybe_unused]] const bool kSlotsFilled = (KZelBuiltInFormats::sWriterAdaptiveOptics = &CreateWriterAdaptiveOptics,
                                            KZelBuiltInFormats::sWriterSuperfluo = &CreateWriterSuperfluo, true);

} // namespace

KZelWriterAdaptiveOptics::KZelWriterAdaptiveOptics(KZelSdkManager& manager, int id, bool mcd)
    : KZelWriterMotionBase(manager, id)
{
    mDescription = mcd ? "Superfluo MCD File Exporter" : "Adaptive Optics AOA File Exporter";
}

KZelWriterAdaptiveOptics::~KZelWriterAdaptiveOptics() = default;

IZelFileMotionBase* KZelWriterAdaptiveOptics::CreateFileObject(char* path)
{
    KZelFileAdaptiveOptics* file = ZelSdkAllocObject<KZelFileAdaptiveOptics>();
    // A file that was allocated but could not be opened is freed at once, so the caller gets
    // either an open file or null.
    if (file && file->Open(path, "w"))
        return file;
    ZelSdkFreeObject(file);
    return nullptr;
}

void KZelWriterAdaptiveOptics::SetWriteOptions()
{
    // With no settings there is nowhere to store the option, and the call does nothing.
    if (KZelIOSettings* settings = GetIOSettings())
        settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
}

} // namespace zelsdk_2012_0
