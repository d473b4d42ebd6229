#ifndef ZEL_ASSETS_KZELLIBRARY_H
#define ZEL_ASSETS_KZELLIBRARY_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelcriteria.h"
#include "scene/kzeldocument.h"

namespace zelsdk_2012_0 {

class KZelImplementationFilter;
class KZelLocalizationManager;

/// A document that holds assets: shading objects (lights, surface materials, textures) with
/// what they depend on, and sub-libraries, all as source objects of its root property. An
/// object's parent library is its first destination object of this class. The library
/// localizes its texts through files of its own, and imports and clones assets with their
/// dependents.
class KZelLibrary : public KZelObjectClass<KZelLibrary, KZelDocument>
{
public:
    // Structure.
    /// Connects the library as a source; the connection's answer.
    bool AddSubLibrary(KZelLibrary* library);
    bool RemoveSubLibrary(KZelLibrary* library);
    int GetSubLibraryCount() const;
    /// Null out of range.
    KZelLibrary* GetSubLibrary(int index) const;

    // Shading objects, in connection order among every source object.
    /// False, with nothing changed, for anything but a light, a surface material or a texture.
    bool AddShadingObject(KZelObject* object);
    /// Disconnects the object whatever its class.
    bool RemoveShadingObject(KZelObject* object);
    /// The filter does not narrow the selection: it only accepts implementations, which are
    /// never shading objects.
    int GetShadingObjectCount(const KZelImplementationFilter& filter) const;
    /// Null when no shading object has that index.
    KZelObject* GetShadingObject(int index, const KZelImplementationFilter& filter) const;
    int GetShadingObjectCount() const;
    KZelObject* GetShadingObject(int index) const;

    // Properties of the document information; without one, setters do nothing.
    /// The "SystemLibrary" flag, made when missing.
    void SystemLibrary(bool value);
    /// False without document information or without the flag.
    bool IsSystemLibrary() const;
    /// The "LocalizationPrefix", made when missing.
    void LocalizationBaseNamePrefix(const char* prefix);
    /// "ZELASSET" when the prefix is missing or empty; empty without document information.
    KString LocalizationBaseNamePrefix() const;

    // Localization.
    /// Made, registered with the manager and, once the library has a prefix, pointed at the
    /// library's localization files on first use; the library owns it.
    KZelLocalizationManager& GetLocalizationManager() const;
    /// The current localization's text for id, else the manager's.
    const char* Localize(const char* id, const char* defaultText = nullptr) const override;

    // Assets.
    /// Any object but one of exactly the global settings or the collection class.
    static KZelCriteria GetAssetCriteriaFilter();
    /// Any object but UI definition objects, implementations, binding tables and swatch
    /// scenes (subclasses included).
    static KZelCriteria GetAssetDependentsFilter();
    bool ImportAssets(KZelLibrary* source);
    /// Moves the source library's assets that match the criteria, with their dependents, into
    /// this library; when this library was read from a file, the media they name are copied
    /// into the media folder beside it (the file's name with ".zlm"). True when no matching
    /// asset is left in the source. False, with nothing moved, for a null source, this library
    /// itself and a library without document information.
    bool ImportAssets(KZelLibrary* source, const KZelCriteria& assetFilter);
    /// Clones the asset and its dependents into container (which may be null), the clones
    /// connected among themselves as the originals were; the asset's clone, or null.
    KZelObject* CloneAsset(KZelObject* asset, KZelObject* container) const;

protected:
    friend class KZelObjectClass<KZelLibrary, KZelDocument>;
    KZelLibrary(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLibrary, KZelDocument>(manager, name)
    {
    }
    ~KZelLibrary() override;

    /// The document, then the two descriptive properties on its information object.
    void Construct(const KZelObject* from) override;
    using KZelDocument::Construct;
    /// Unregisters and frees the localization manager first.
    void Destruct(bool recursive, bool dependents) override;

private:
    void ReleaseLocalizationManager();

    mutable KZelLocalizationManager* mLocalizationManager = nullptr;
};

} // namespace zelsdk_2012_0

#endif
