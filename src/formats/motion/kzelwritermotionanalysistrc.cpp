/*
 * Plugs the TRC format into the shared motion export. A static initializer stores the factory in
 * the built-in format table, and the writer it makes supplies the file object and two option
 * presets. The export itself runs in the base class's Write, which prints through the object made
 * here.
 */
#include "formats/motion/kzelwritermotionanalysistrc.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilemotionanalysistrc.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelopticaloptions.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"

namespace zelsdk_2012_0 {

namespace {

KZelWriter* CreateWriterMotionAnalysisTrc(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelWriterMotionAnalysisTrc>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled =
    (KZelBuiltInFormats::sWriterMotionAnalysisTrc = &CreateWriterMotionAnalysisTrc, true);

} // namespace

KZelWriterMotionAnalysisTrc::KZelWriterMotionAnalysisTrc(KZelSdkManager& manager, int id)
    : KZelWriterMotionBase(manager, id)
{
    mDescription = "Motion Analysis TRC File Exporter";
}

KZelWriterMotionAnalysisTrc::~KZelWriterMotionAnalysisTrc() = default;

IZelFileMotionBase* KZelWriterMotionAnalysisTrc::CreateFileObject(char* path)
{
    KZelFileMotionAnalysisTrc* file = ZelSdkAllocObject<KZelFileMotionAnalysisTrc>();
    // A failed open ends in the free below and a null result, which FileCreate turns into its
    // error. On success the base class takes the object over and frees it in FileClose.
    if (file && file->Open(path, "w"))
        return file;
    ZelSdkFreeObject(file);
    return nullptr;
}

void KZelWriterMotionAnalysisTrc::SetWriteOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->SetBoolProp(motionoption::kExportGapsAsValidData, false);
    settings->SetBoolProp(motionoption::kExportFromGlobalPosition, false);
}

} // namespace zelsdk_2012_0
