#ifndef ZEL_ASSETS_KZELLIBRARY_H
#define ZEL_ASSETS_KZELLIBRARY_H

#include "manager/kzelobjectclass.h"
#include "scene/kzeldocument.h"

namespace zelsdk_2012_0 {

/// A document that holds assets. An object's parent library is its first destination object
/// of this class.
class KZelLibrary : public KZelObjectClass<KZelLibrary, KZelDocument>
{
public:
    /// The "SystemLibrary" flag of the library's document information, made when missing;
    /// nothing without document information.
    void SystemLibrary(bool value);
    /// False without document information or without the flag.
    bool IsSystemLibrary() const;

protected:
    friend class KZelObjectClass<KZelLibrary, KZelDocument>;
    KZelLibrary(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLibrary, KZelDocument>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
