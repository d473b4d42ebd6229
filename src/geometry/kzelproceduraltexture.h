#ifndef ZEL_GEOMETRY_KZELPROCEDURALTEXTURE_H
#define ZEL_GEOMETRY_KZELPROCEDURALTEXTURE_H

#include "geometry/kzeltexture.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "object/zeltypes.h"

namespace zelsdk_2012_0 {

/// A texture whose data is an opaque block of bytes, kept in "BlobProp".
class KZelProceduralTexture : public KZelObjectClass<KZelProceduralTexture, KZelTexture>
{
public:
    void SetBlob(zelBlob& blob);
    /// A copy of "BlobProp"; empty when the property is missing.
    zelBlob GetBlob() const;

    /// The texture's reset, then an empty blob.
    void Reset() override;
    /// The texture's comparison, then equal blobs (size and bytes).
    bool operator==(const KZelProceduralTexture& other) const;
    using KZelTexture::operator==;
    bool operator!=(const KZelProceduralTexture& other) const { return !(*this == other); }

    KZelTypedProperty<zelBlob> BlobProp;

protected:
    friend class KZelObjectClass<KZelProceduralTexture, KZelTexture>;
    KZelProceduralTexture(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProceduralTexture, KZelTexture>(manager, name)
    {
    }

    using KZelObjectClass<KZelProceduralTexture, KZelTexture>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelProceduralTexture*>(from)); }
    /// The texture's construction, then Init.
    virtual void Construct(const KZelProceduralTexture* from);
    bool ConstructProperties(bool forceSet) override;
    /// The texture's initialisation, then an empty blob.
    void Init();
};

} // namespace zelsdk_2012_0

#endif
