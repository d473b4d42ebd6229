/*
 * Keeps a texture's opaque bytes in one property and tests that property before each access, so a
 * texture whose property is not valid reads as an empty blob and ignores writes. Construction and
 * reset both run the base texture's step first and end in Init, which empties the blob.
 */
#include "geometry/kzelproceduraltexture.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

void KZelProceduralTexture::Construct(const KZelProceduralTexture* from)
{
    KZelTexture::Construct(static_cast<const KZelTexture*>(from));
    Init();
}

bool KZelProceduralTexture::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelProceduralTexture, KZelTexture>::ConstructProperties(forceSet);
    BlobProp.InitWithDefault(this, "BlobProp", DTBlob, zelBlob(), forceSet);
    return true;
}

void KZelProceduralTexture::Init()
{
    KZelTexture::Init();
    if (BlobProp.IsValid())
        BlobProp.Set(zelBlob());
}

void KZelProceduralTexture::Reset()
{
    KZelTexture::Reset();
    Init();
}

void KZelProceduralTexture::SetBlob(zelBlob& blob)
{
    if (BlobProp.IsValid())
        BlobProp.Set(blob);
}

zelBlob KZelProceduralTexture::GetBlob() const { return BlobProp.IsValid() ? BlobProp.Get() : zelBlob(); }

bool KZelProceduralTexture::operator==(const KZelProceduralTexture& other) const
{
    // Two textures without a valid property count as having equal blobs, since GetBlob gives an
    // empty one for both.
    return KZelTexture::operator==(other) && GetBlob() == other.GetBlob();
}

} // namespace zelsdk_2012_0
