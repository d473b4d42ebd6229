#ifndef ZEL_ASSETS_KZELOBJECTTHUMBNAILGENERATOR_H
#define ZEL_ASSETS_KZELOBJECTTHUMBNAILGENERATOR_H

#include "assets/kzelthumbnailgenerator.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// Makes the thumbnail of an object: a transparent black raw image of 100 x 100 8-bit RGBA
/// pixels named "ThumbnailPreview". All object thumbnail generators have the same settings,
/// so they share the thumbnail of one unchanged target.
class KZelObjectThumbnailGenerator : public KZelObjectClass<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>
{
public:
    /// Another object thumbnail generator, of this class or one derived from it.
    bool Compare(KZelObject* other, eZelCompare compare) override;

protected:
    friend class KZelObjectClass<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>;
    KZelObjectThumbnailGenerator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelObjectThumbnailGenerator, KZelThumbnailGenerator>(manager, name)
    {
    }

    /// Null without a target.
    KZelObject* GeneratePreview(AbortCallback* abort) override;

private:
    static const int kThumbnailSide = 100;
};

} // namespace zelsdk_2012_0

#endif
