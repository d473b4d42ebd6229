/*
 * Adds C3D output to the shared motion export: a static initializer puts the factory in the
 * built-in format table, and the class supplies the file object, the option presets and a
 * frame-range check. The base class's Write fills mRange before it calls PreprocessScene, so the
 * check can rely on it and refuses a range before any pivot is reset.
 */
#include "formats/motion/kzelwritervicon.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilevicon.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelopticaloptions.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterVicon(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterVicon>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sWriterVicon = &CreateWriterVicon, true);

const char* const kFrameRangeText = "Vicon C3D only support frame range [0, 65536]";
const double kLastFrameNumber = 65535.0;

} // namespace

KZelWriterVicon::KZelWriterVicon(KZelSdkManager& manager, int id) : KZelWriterMotionBase(manager, id)
{
    mDescription = "Vicon C3D File Exporter";
}

KZelWriterVicon::~KZelWriterVicon() = default;

IZelFileMotionBase* KZelWriterVicon::CreateFileObject(char* path)
{
    KZelFileVicon* file = ZelSdkAllocObject<KZelFileVicon>();
    if (file) {
        // The settings are handed over before Open, so the file object already has them while it
        // opens.
        file->SetIOSettings(GetIOSettings());
        if (file->Open(path, "wb"))
            return file;
    }
    ZelSdkFreeObject(file);
    return nullptr;
}

void KZelWriterVicon::SetWriteOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->SetBoolProp(motionoption::kExportGapsAsValidData, false);
    settings->SetBoolProp(motionoption::kExportC3DRealFormat, true);
    settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
}

bool KZelWriterVicon::PreprocessScene(KZelScene&)
{
    const int frames = mRange.mFrames;
    const double start = mRange.mStart.GetSecondDouble();
    const double rate = mRange.mRate;
    // Adding 0.5 before the floor rounds to the nearest frame number. At 30 frames per second a
    // start of 2 s gives 60, and 100 frames then end at 159; a start of -1 s gives -30 and is
    // refused. Working in doubles keeps large values from overflowing an int.
    const double first = std::floor(start * rate + 0.5);
    const double last = first + frames - 1.0;
    if (frames >= 1 && first >= 0.0 && first <= kLastFrameNumber && last >= 0.0 && last <= kLastFrameNumber)
        return true;
    mError.SetLastError(eDocumentNotSupported, kFrameRangeText);
    return false;
}

} // namespace zelsdk_2012_0
