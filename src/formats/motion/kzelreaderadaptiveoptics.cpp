/*
 * Turns two marker file kinds, AOA and MCD, into one importer that differs just in description and
 * node prefix. Static initialization stores a factory for each kind, and the bool the factory
 * passes picks the variant. The inherited motion reader drives the import and calls back here for
 * the file object and for the option values the import starts with.
 */
#include "formats/motion/kzelreaderadaptiveoptics.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfileadaptiveoptics.h"
#include "formats/motion/kzelopticaloptions.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderAdaptiveOptics(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderAdaptiveOptics>(manager, id, false);
}

KZelReader* CreateReaderSuperfluo(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderAdaptiveOptics>(manager, id, true);
}

[[maybe_unused]] const bool kSlotsFilled = (KZelBuiltInFormats::sReaderAdaptiveOptics = &CreateReaderAdaptiveOptics,
                                            KZelBuiltInFormats::sReaderSuperfluo = &CreateReaderSuperfluo, true);

} // namespace

KZelReaderAdaptiveOptics::KZelReaderAdaptiveOptics(KZelSdkManager& manager, int id, bool mcd)
    : KZelReaderMotionBase(manager, id)
{
    mDescription = mcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
    mNodePrefix = mcd ? "MCD" : "AOA";
}

KZelReaderAdaptiveOptics::~KZelReaderAdaptiveOptics() = default;

IZelFileMotionBase* KZelReaderAdaptiveOptics::CreateFileObject(char* path)
{
    // The caller owns the opened file. An object whose Open failed is freed here, so a null result
    // leaves nothing for the caller to release.
    KZelFileAdaptiveOptics* file = ZelSdkAllocObject<KZelFileAdaptiveOptics>();
    if (file && file->Open(path, "r"))
        return file;
    ZelSdkFreeObject(file);
    return nullptr;
}

void KZelReaderAdaptiveOptics::SetReadOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->SetBoolProp(motionoption::kImportAsOpticalSegments, true);
    settings->SetBoolProp(motionoption::kImportExactZeroAsOccluded, true);
    settings->SetBoolProp(motionoption::kImportSetOccludedToLastValidPos, true);
}

} // namespace zelsdk_2012_0
