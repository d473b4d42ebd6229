/*
 * Stores a texture's file, relative and media names and keeps the first two in step with the first
 * connected video. A setter stores the name, then hands it to the video only if the video holds a
 * different one; that comparison stops the two objects from calling each other forever. Copy
 * writes the names directly and does not go through this exchange.
 */
#include "geometry/kzelfiletexture.h"

#include "geometry/kzelvideo.h"
#include "object/kzeldatatype.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

bool IsEmpty(const char* name) { return !name || !*name; }

KZelVideo* FirstVideo(const KZelObject* texture)
{
    // Gives null when no video is connected, so both callers test the result before using it.
    return KZelCheckedCast<KZelVideo>(texture->GetSrcObject(KZelVideo::ClassId));
}

} // namespace

void KZelFileTexture::Construct(const KZelFileTexture* from)
{
    KZelTexture::Construct(static_cast<const KZelTexture*>(from));
    Init();
}

bool KZelFileTexture::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelFileTexture, KZelTexture>::ConstructProperties(forceSet);
    // Starts as false, which GetMaterialUse reports as eNoMaterial until the property is set.
    UseMaterial.InitWithDefault(this, "UseMaterial", DTBool, false, forceSet);
    UseMipMap.InitWithDefault(this, "UseMipMap", DTBool, false, forceSet);
    return true;
}

void KZelFileTexture::Reset()
{
    KZelTexture::Reset();
    Init();
}

// ---------------------------------------------------------------------------------------
// File names

bool KZelFileTexture::SetFileName(const char* name)
{
    // Rejecting null here also protects the strcmp in the sync step, which needs a real string.
    if (IsEmpty(name))
        return false;
    mFileName = name;
    SyncVideoFileName(name);
    return true;
}

bool KZelFileTexture::SetRelativeFileName(const char* name)
{
    if (IsEmpty(name))
        return false;
    mRelativeFileName = name;
    SyncVideoRelativeFileName(name);
    return true;
}

void KZelFileTexture::SyncVideoFileName(const char* name)
{
    KZelVideo* video = FirstVideo(this);
    // The video passes the name back here; finding it equal ends the exchange.
    if (video && std::strcmp(video->GetFileName().Buffer(), name) != 0)
        video->SetFileName(name);
}

void KZelFileTexture::SyncVideoRelativeFileName(const char* name)
{
    KZelVideo* video = FirstVideo(this);
    if (video && std::strcmp(video->GetRelativeFileName(), name) != 0)
        video->SetRelativeFileName(name);
}

// ---------------------------------------------------------------------------------------
// Comparison and copy

bool KZelFileTexture::operator==(const KZelFileTexture& other) const
{
    // The relative name takes no part, so textures that differ only in it compare equal.
    return KZelTexture::operator==(other) && UseMaterial.Get() == other.UseMaterial.Get() &&
           mFileName == other.mFileName && mMediaName == other.mMediaName;
}

KZelObject& KZelFileTexture::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    // The texture's copy takes the UV members too.
    KZelTexture::Copy(other);
    const KZelFileTexture& source = static_cast<const KZelFileTexture&>(other);
    // Assigned without the setters, so an empty source name also replaces the old one and a video
    // connected to this texture is not told.
    mFileName = source.mFileName;
    mRelativeFileName = source.mRelativeFileName;
    mMediaName = source.mMediaName;
    return *this;
}

} // namespace zelsdk_2012_0
