#ifndef ZEL_GEOMETRY_KZELFILETEXTURE_H
#define ZEL_GEOMETRY_KZELFILETEXTURE_H

#include "core/kstring.h"
#include "geometry/kzeltexture.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// A texture read from a file. Its file names stay in step with the first video connected
/// to it: setting a name on either side sets it on the other.
class KZelFileTexture : public KZelObjectClass<KZelFileTexture, KZelTexture>
{
public:
    enum EMaterialUse : int
    {
        eUseMaterial = 0,
        eNoMaterial = 1
    };

    /// False, changing nothing, for a null or empty name; else stored as given and passed on
    /// to the first video when its name differs.
    bool SetFileName(const char* name);
    const char* GetFileName() const { return mFileName.Buffer(); }
    /// As SetFileName, for the relative name; neither name is derived from the other.
    bool SetRelativeFileName(const char* name);
    const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }
    /// Stored only; a video sets it when it is connected.
    void SetMediaName(const char* name) { mMediaName = name; }
    KString& GetMediaName() { return mMediaName; }
    const KString& GetMediaName() const { return mMediaName; }
    void SetMaterialUse(EMaterialUse use) { UseMaterial.Set(use == eUseMaterial); }
    EMaterialUse GetMaterialUse() const { return UseMaterial.Get() ? eUseMaterial : eNoMaterial; }

    /// The texture's reset; the names stay.
    void Reset() override;
    /// The texture's comparison, then "UseMaterial", the file names and the media names.
    bool operator==(const KZelFileTexture& other) const;
    using KZelTexture::operator==;
    bool operator!=(const KZelFileTexture& other) const { return !(*this == other); }
    /// The texture's copy, then the three names.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<bool> UseMaterial;
    KZelTypedProperty<bool> UseMipMap;

protected:
    friend class KZelObjectClass<KZelFileTexture, KZelTexture>;
    KZelFileTexture(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelFileTexture, KZelTexture>(manager, name)
    {
    }

    using KZelObjectClass<KZelFileTexture, KZelTexture>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelFileTexture*>(from)); }
    /// The texture's construction, then Init; the names are not touched.
    virtual void Construct(const KZelFileTexture* from);
    bool ConstructProperties(bool forceSet) override;

    /// Passes the name on to the first video connected, unless it holds that name already.
    void SyncVideoFileName(const char* name);
    void SyncVideoRelativeFileName(const char* name);
    void Init() { KZelTexture::Init(); }

private:
    /// A write gives the names back as they were, empty ones included.
    friend class KZelWriteUndo;
    KString mFileName;
    KString mRelativeFileName;
    KString mMediaName;
};

} // namespace zelsdk_2012_0

#endif
