// Times, takes, texture mappings, format ids and progress between host and SDK.

#include "plugin/zelamtimes.h"

#include "geometry/kzeltexture.h"
#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <new>

namespace sdk = zelsdk_2012_0;

::KTime ZelAM_ToHostTime(const sdk::KTime& time) { return ::KTime(time.Get()); }

// The raw count is passed on without scaling, here and in the opposite conversion, so a time
// survives the round trip.
sdk::KTime ZelAM_ToZelTime(const ::KTime& time) { return sdk::KTime(time.Get()); }

::KTimeSpan ZelAM_ToHostTimeSpan(const sdk::KTimeSpan& span)
{
    return ::KTimeSpan(ZelAM_ToHostTime(span.GetStart()), ZelAM_ToHostTime(span.GetStop()));
}

sdk::KTimeSpan ZelAM_ToZelTimeSpan(const ::KTimeSpan& span)
{
    return sdk::KTimeSpan(ZelAM_ToZelTime(span.GetStart()), ZelAM_ToZelTime(span.GetStop()));
}

// Modes 1 to 14 have the same number on both sides and everything else becomes 0: 14 stays 14,
// while 15 and -1 give 0.
int ZelAM_ToHostTimeMode(int sdkMode) { return sdkMode >= 1 && sdkMode <= 14 ? sdkMode : 0; }

int ZelAM_ToZelTimeMode(int hostMode) { return hostMode >= 1 && hostMode <= 14 ? hostMode : 0; }

void ZelAM_FillTakeInfo(sdk::KZelScene*, KTake* hostTake, sdk::KZelTakeInfo* takeInfo)
{
    if (!hostTake || !takeInfo)
        return;
    takeInfo->mName = hostTake->GetTakeName().Buffer();
    takeInfo->mImportName = hostTake->GetStoreRetrieveName().Buffer();
    takeInfo->mDescription = hostTake->GetComments().Buffer();
    takeInfo->mSelect = true;
    takeInfo->mLocalTimeSpan = ZelAM_ToZelTimeSpan(hostTake->GetLocalTimeSpan());
    takeInfo->mReferenceTimeSpan = ZelAM_ToZelTimeSpan(hostTake->GetReferenceTimeSpan());
}

// The infos are allocated here and not freed here, so whoever receives the list has to release
// them. Missing takes and failed allocations are skipped, which can leave fewer entries than there
// are takes.
void ZelAM_CollectTakeInfos(sdk::KArrayTemplate<sdk::KZelTakeInfo*>& list, bool selected, bool currentOnly)
{
    KScene& scene = KCore::TheOne().GetScene();
    auto collect = [&](KTake* take) {
        if (!take)
            return;
        auto* info = new (std::nothrow) sdk::KZelTakeInfo;
        if (!info)
            return;
        ZelAM_FillTakeInfo(nullptr, take, info);
        // Must follow ZelAM_FillTakeInfo, which sets mSelect to true.
        info->mSelect = selected;
        list.Add(info);
    };
    if (currentOnly) {
        collect(scene.GetCurrentTake(true));
        return;
    }
    for (int i = 0; i < scene.TakeGetCount(); ++i)
        collect(scene[i]);
}

KImage* ZelAM_ToHostImage(const sdk::KZelThumbnail* thumbnail)
{
    if (!thumbnail)
        return nullptr;
    const int size = static_cast<int>(thumbnail->GetSize());
    // Only the two square sizes are accepted; any other yields no image.
    if (size != 64 && size != 128)
        return nullptr;
    KImage* image = KImageCreate();
    if (!image)
        return nullptr;
    // Host format 2 is paired with RGBA and 3 with RGB, as in the opposite conversion.
    const int format = thumbnail->GetDataFormat() == sdk::KZelThumbnail::eRGBA_32 ? 2 : 3;
    if (!image->Init(size, size, format)) {
        image->Destroy();
        return nullptr;
    }
    // A thumbnail without pixels still yields an image of the right size and format, into which
    // nothing is copied.
    if (const unsigned char* pixels = thumbnail->GetThumbnailImage())
        image->CopyPixels(pixels, thumbnail->GetSizeInBytes());
    return image;
}

// Works on the caller's image in place: converting and resampling change it, and it is not
// restored afterwards.
sdk::KZelThumbnail* ZelAM_ToZelThumbnail(KImage* image, sdk::KZelThumbnail* thumbnail)
{
    if (!image || !thumbnail || image->GetBufferSize() == 0)
        return nullptr;
    // Formats 4 and 5 are brought to 2 and 3 first, so that the RGBA test below sees the converted
    // format.
    if (image->GetFormat() == 4)
        image->ConvertFormat(2);
    else if (image->GetFormat() == 5)
        image->ConvertFormat(3);
    const bool rgba = image->GetFormat() == 2;
    // A width of 128 keeps 128 and any other width gives 64: 128 by 100 is resampled to 128 by
    // 128, and 256 by 256 to 64 by 64.
    const int size = image->GetWidth() == 128 ? 128 : 64;
    if ((image->GetWidth() != size || image->GetHeight() != size) && !image->Resample(size, size))
        return nullptr;
    // Format and size are set before the buffer check because the byte count compared there is the
    // thumbnail's own.
    thumbnail->SetDataFormat(rgba ? sdk::KZelThumbnail::eRGBA_32 : sdk::KZelThumbnail::eRGB_24);
    thumbnail->SetSize(static_cast<sdk::KZelThumbnail::EImageSize>(size));
    // An RGB image of another host format still fills the thumbnail exactly.
    if (image->GetBufferSize() < thumbnail->GetSizeInBytes())
        return nullptr;
    thumbnail->SetThumbnailImage(image->GetBuffer());
    return thumbnail;
}

// Mapping type 1 is split by its planar normal: normals 0, 1 and 2 give 3, 4 and 2. A null texture
// and types without a case give 0.
int ZelAM_ToHostTextureMapping(const sdk::KZelTexture* texture)
{
    if (!texture)
        return 0;
    switch (static_cast<int>(texture->GetMappingType())) {
    case 1:
        switch (static_cast<int>(texture->GetPlanarMappingNormal())) {
        case 0:
            return 3;
        case 1:
            return 4;
        case 2:
            return 2;
        default:
            return 0;
        }
    case 2:
        return 5;
    case 3:
        return 6;
    case 6:
        return 1;
    case 7:
        return 7;
    default:
        return 0;
    }
}

// A null file name is looked up as an empty one; -1 is returned when there is no manager or
// registry.
int ZelAM_FindFormatByExtension(const char* fileName, bool import)
{
    const KString extension = ExtractFileExtension(fileName ? fileName : "");
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    if (!registry)
        return -1;
    return import ? registry->FindReaderIDByExtension(extension.Buffer())
                  : registry->FindWriterIDByExtension(extension.Buffer());
}

namespace {

// A percentage the host can show: NaN is 0, and no value leaves the int range.
int WholePercent(float percentage)
{
    // Written as a negation because every comparison with NaN is false, so NaN takes this branch
    // together with zero and negative values.
    if (!(percentage > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2 to the power 31. Converting a larger one to int
    // would be undefined, so the limit is applied first; below it the fraction is dropped and 99.9
    // gives 99.
    return percentage >= 2147483520.0f ? 2147483520 : static_cast<int>(percentage);
}

} // namespace

bool ZelAM_DetailedProgress(float percentage, sdk::KString status)
{
    KProgress* progress = KGetGlobalProgress(true);
    progress->SetText(status.Buffer());
    progress->SetPercent(WholePercent(percentage));
    return true;
}

bool ZelAM_PercentageProgress(float percentage, sdk::KString)
{
    KGetGlobalProgress(true)->SetPercent(WholePercent(percentage));
    return true;
}

ZelAM_ProgressCallback ZelAM_GetProgressCallback()
{
    // The setting is read at this moment; the callback handed out does not look at it again.
    return ZelAM_DisplayLoadingSavingDetails() ? &ZelAM_DetailedProgress : &ZelAM_PercentageProgress;
}

bool ZelAM_DisplayLoadingSavingDetails()
{
    const KConfigFile config("@Application.txt", false);
    // "Yes" is also the default passed for a missing entry, so details are shown unless the
    // configuration says otherwise.
    return config.Get("UserInterface", "DisplayLoadingSavingDetails", "Yes") == "Yes";
}
