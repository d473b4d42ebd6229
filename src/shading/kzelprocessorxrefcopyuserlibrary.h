#ifndef ZEL_SHADING_KZELPROCESSORXREFCOPYUSERLIBRARY_H
#define ZEL_SHADING_KZELPROCESSORXREFCOPYUSERLIBRARY_H

#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "shading/kzelprocessorxrefcopy.h"

namespace zelsdk_2012_0 {

/// Copies into a user's asset library the media of its assets: the copying of the base, with
/// a narrower choice of which references count as assets.
class KZelProcessorXRefCopyUserLibrary : public KZelObjectClass<KZelProcessorXRefCopyUserLibrary, KZelProcessorXRefCopy>
{
public:
    /// Every reference the base accepts, with no further test (default false).
    KZelTypedProperty<bool> CopyAllAssets;
    /// For relative URLs: true copies anything that no system library holds; false only what
    /// is found beside the object's own document (default true).
    KZelTypedProperty<bool> CopyExternalAssets;
    /// Absolute URLs are copied (default false).
    KZelTypedProperty<bool> CopyAbsoluteUrlAssets;

protected:
    friend class KZelObjectClass<KZelProcessorXRefCopyUserLibrary, KZelProcessorXRefCopy>;
    KZelProcessorXRefCopyUserLibrary(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessorXRefCopyUserLibrary, KZelProcessorXRefCopy>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
    /// The base rule, then the three switches; along the object's chain of references, an
    /// object of a system library that holds the file keeps it from being copied.
    bool ValidPropertyForXRefCopy(KZelObject* object, KZelProperty& property) const override;
};

} // namespace zelsdk_2012_0

#endif
