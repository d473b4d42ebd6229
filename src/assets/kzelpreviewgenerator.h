#ifndef ZEL_ASSETS_KZELPREVIEWGENERATOR_H
#define ZEL_ASSETS_KZELPREVIEWGENERATOR_H

#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// What kind of preview is wanted and as what class of object. Owns its own copies of the
/// two texts; a text not given stays null.
class KZelPreviewDescriptor
{
public:
    KZelPreviewDescriptor(const char* semantic, const char* outputClassType);
    KZelPreviewDescriptor(const KZelPreviewDescriptor& other);
    KZelPreviewDescriptor& operator=(const KZelPreviewDescriptor& other);
    ~KZelPreviewDescriptor();

    /// False when any of the four texts is null; else both pairs equal, case counting.
    bool operator==(const KZelPreviewDescriptor& other) const;

    const char* GetPreviewSemantic() const { return mPreviewSemantic; }
    const char* GetOutputClassType() const { return mOutputClassType; }

private:
    char* mPreviewSemantic;
    char* mOutputClassType;
};

class KZelPreviewGenerator;

/// Makes the generators of one kind of preview for the objects it accepts. Holds no data.
class KZelPreviewGeneratorFactory
{
public:
    KZelPreviewGeneratorFactory() = default;
    KZelPreviewGeneratorFactory(const KZelPreviewGeneratorFactory&) = default;
    KZelPreviewGeneratorFactory& operator=(const KZelPreviewGeneratorFactory&) = default;
    virtual ~KZelPreviewGeneratorFactory();

    virtual bool CanGeneratePreviewFor(const KZelObject* object, KZelPreviewDescriptor descriptor) = 0;

protected:
    virtual KZelPreviewGenerator* CreateSpecificPreviewGenerator(const KZelObject* object,
                                                                 KZelPreviewDescriptor descriptor) = 0;
};

/// The base of the generators of previews.
class KZelPreviewGenerator : public KZelObject
{
public:
    /// Invalid until the first manager registers the class; invalid again after the last
    /// manager is gone.
    inline static kZelClassId ClassId;
    /// The creator the class is registered with. Nothing in the SDK sets it, so the class
    /// is registered without one and creating it by its class id makes nothing, unless a
    /// program sets it before the first manager is created.
    inline static kZelPlugConstructor SdkManagerCreate = nullptr;

    kZelClassId GetClassId() const override { return ClassId; }

protected:
    KZelPreviewGenerator(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}

    /// A user gave a preview back; the base releases nothing and answers true.
    virtual bool SpecificReleasePreview(const KZelObject* preview);
    /// The last reference to a preview went: the base destroys it, alone, and answers true.
    virtual bool SpecificDestroyPreview(KZelObject* preview);
};

} // namespace zelsdk_2012_0

#endif
