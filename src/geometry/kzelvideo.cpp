/*
 * Gives a clip its default properties and hands its file names on to the objects that use it.
 * Names travel in two ways: the setters push a changed name to a connected file texture, and
 * ConnecNotify pushes the current names when a texture or light is newly connected. The file name
 * is held in a property, while the relative name and the flags are plain members that Init and
 * Copy must handle themselves.
 */
#include "geometry/kzelvideo.h"

#include "geometry/kzelfiletexture.h"
#include "object/kzeldatatype.h"
#include "scene/kzellight.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const char* kVideoErrors[] = {"Error"};

// The position is the enum value: "HalfEven" at index 2 stands for eHalfEven = 2. Keep the order
// in step with EInterlaceMode.
const char* const kInterlaceLabels[] = {"None", "Fields", "HalfEven", "HalfOdd", "FullEven", "FullOdd", "FullEvenOdd"};
const char* const kAccessLabels[] = {"Disk", "Memory", "DiskAsync"};

bool IsEmpty(const char* name) { return !name || !*name; }

} // namespace

// The 1 is the length of kVideoErrors and must grow with it.
KError KZelVideo::smError(kVideoErrors, 1);

void KZelVideo::Construct(const KZelVideo* from)
{
    // The source may be null: the header's override passes a dynamic_cast result, which is null
    // when the object given is not a video.
    KZelObjectClass<KZelVideo, KZelObject>::Construct(static_cast<const KZelObject*>(from));
    Init();
}

bool KZelVideo::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelVideo, KZelObject>::ConstructProperties(forceSet);
    ImageSequence.InitWithDefault(this, "ImageSequence", DTBool, false, forceSet);
    ImageSequenceOffset.InitWithDefault(this, "ImageSequenceOffset", DTInteger, 0, forceSet);
    FrameRate.InitWithDefault(this, "FrameRate", DTDouble, 0.0, forceSet);
    LastFrame.InitWithDefault(this, "LastFrame", DTInteger, 0, forceSet);
    Width.InitWithDefault(this, "Width", DTInteger, 0, forceSet);
    Height.InitWithDefault(this, "Height", DTInteger, 0, forceSet);
    Path.InitWithDefault(this, "Path", DTXRefUrl, KString(), forceSet);
    StartFrame.InitWithDefault(this, "StartFrame", DTInteger, 0, forceSet);
    StopFrame.InitWithDefault(this, "StopFrame", DTInteger, 0, forceSet);
    PlaySpeed.InitWithDefault(this, "PlaySpeed", DTDouble, 0.0, forceSet);
    Offset.InitWithDefault(this, "Offset", DTTime, KTime(), forceSet);
    InterlaceMode.InitWithDefault(this, "InterlaceMode", DTEnum, eNoInterlace, forceSet);
    for (const char* label : kInterlaceLabels)
        InterlaceMode.AddEnumValue(label);
    FreeRunning.InitWithDefault(this, "FreeRunning", DTBool, false, forceSet);
    Loop.InitWithDefault(this, "Loop", DTBool, false, forceSet);
    AccessMode.InitWithDefault(this, "AccessMode", DTEnum, eDisk, forceSet);
    for (const char* label : kAccessLabels)
        AccessMode.AddEnumValue(label);
    return true;
}

// Also serves Reset. The relative file name and all properties keep their values.
void KZelVideo::Init()
{
    mMipMap = false;
    mOriginalFormat = true;
    mOriginalFilename = "";
}

KStringList KZelVideo::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("Clip");
    return flags;
}

// ---------------------------------------------------------------------------------------
// File names

bool KZelVideo::SetFileName(const char* name)
{
    if (IsEmpty(name))
        return false;
    // An unchanged name succeeds without being passed on. Since Path is written before the texture
    // is told, a texture that hands the same name back ends here instead of looping.
    if (std::strcmp(Path.Get().Buffer(), name) == 0)
        return true;
    Path.Set(KString(name));
    if (KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(GetDstObject(KZelFileTexture::ClassId)))
        texture->SetFileName(name);
    return true;
}

bool KZelVideo::SetRelativeFileName(const char* name)
{
    if (IsEmpty(name))
        return false;
    if (std::strcmp(mRelativeFileName.Buffer(), name) == 0)
        return true;
    // Stored before the texture hears of it, so the comparison above stops an echo here too.
    mRelativeFileName = name;
    if (KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(GetDstObject(KZelFileTexture::ClassId)))
        texture->SetRelativeFileName(mRelativeFileName.Buffer());
    return true;
}

bool KZelVideo::ConnecNotify(const KZelConnectEvent& event)
{
    const KZelProperty* src = event.GetSrc();
    const KZelProperty* dst = event.GetDst();
    // Acts once the connection is made, and just for a link between the two objects' root
    // properties. A link to some other property of a texture or light passes no names.
    if (event.GetType() == eZelConnectAfter && event.GetDirection() == eZelDirectionSrc && src &&
        *src == GetRootProperty() && dst && dst->IsValid()) {
        KZelObject* owner = dst->GetZelObject();
        if (owner && *dst == owner->GetRootProperty()) {
            if (KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(owner)) {
                // Empty names are refused by the texture; the media name is given all the same.
                texture->SetFileName(GetFileName().Buffer());
                texture->SetRelativeFileName(mRelativeFileName.Buffer());
                texture->SetMediaName(GetName());
            } else if (KZelLight* light = KZelCheckedCast<KZelLight>(owner)) {
                // A light gets the file name alone, even when it is empty.
                light->FileName.Set(GetFileName());
            }
        }
    }
    // The base class sees every event, handled above or not, and its answer is the result.
    return KZelObjectClass<KZelVideo, KZelObject>::ConnecNotify(event);
}

// ---------------------------------------------------------------------------------------
// Copy

KZelObject& KZelVideo::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObjectClass<KZelVideo, KZelObject>::Copy(other);
    const KZelVideo& source = static_cast<const KZelVideo&>(other);
    mMipMap = source.mMipMap;
    mOriginalFormat = source.mOriginalFormat;
    mOriginalFilename = source.mOriginalFilename;
    // Assigned directly, not through SetRelativeFileName, so this line sends nothing to a
    // connected texture.
    mRelativeFileName = source.mRelativeFileName;
    return *this;
}

} // namespace zelsdk_2012_0
