/*
 * Fits C3D files into the shared marker import by registering a factory, opening the format's file
 * object and presetting its options. The base class calls CreateFileObject to open a file and
 * SetReadOptions once the header was read. The second one reaches the file through mFile.
 */
#include "formats/motion/kzelreadervicon.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilevicon.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelopticaloptions.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderVicon(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderVicon>(manager, id);
}

// The comma expression stores the factory as a side effect of initializing this constant, whose
// own value is just true.
[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sReaderVicon = &CreateReaderVicon, true);

} // namespace

KZelReaderVicon::KZelReaderVicon(KZelSdkManager& manager, int id) : KZelReaderMotionBase(manager, id)
{
    mDescription = "Vicon C3D File Importer";
    mNodePrefix = "C3D";
}

KZelReaderVicon::~KZelReaderVicon() = default;

IZelFileMotionBase* KZelReaderVicon::CreateFileObject(char* path)
{
    KZelFileVicon* file = ZelSdkAllocObject<KZelFileVicon>();
    if (file) {
        file->SetIOSettings(GetIOSettings());
        if (file->Open(path, "rb"))
            return file;
    }
    // Reached with a null pointer when the allocation failed, or with an object whose Open failed.
    ZelSdkFreeObject(file);
    return nullptr;
}

void KZelReaderVicon::SetReadOptions()
{
    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return;
    settings->SetBoolProp(motionoption::kImportAsOpticalSegments, true);
    settings->SetBoolProp(motionoption::kImportSetOccludedToLastValidPos, true);
    settings->SetBoolProp(motionoption::kImportActorPrefix, true);
    // The options step has just read the header: the file stands at its parameter section.
    KZelFileVicon* file = dynamic_cast<KZelFileVicon*>(mFile);
    KTime code;
    if (file && file->ReadTimeCode(code)) {
        // The code is added to the start already in the options: a start of 1 s and a code of 10 s
        // give 11 s.
        const KTime start = settings->GetKTimeProp(motionoption::kImportStart, KTime());
        settings->SetKTimeProp(motionoption::kImportStart, start + code);
    }
}

} // namespace zelsdk_2012_0
