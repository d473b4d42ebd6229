#ifndef ZEL_ASSETS_BUILDER_KZELASSETBUILDER_H
#define ZEL_ASSETS_BUILDER_KZELASSETBUILDER_H

#include "core/xmlhelper.h"

namespace zelsdk_2012_0 {

class KZelLibrary;
class KZelSdkManager;

/// Turns a folder of asset description documents into an asset library ("BRXTLibrary") and
/// writes it. Documents are validated against the DTDs of their own folder; every report goes
/// to the manager's log as an error message "Error: {msg}", parser messages as
/// "ASSETBUILDER: ...". The builder never changes the process's working folder.
class KZelAssetBuilder
{
public:
    explicit KZelAssetBuilder(KZelSdkManager& manager);
    ~KZelAssetBuilder();
    // One builder owns one library and one parser context: neither is shared.
    KZelAssetBuilder(const KZelAssetBuilder&) = delete;
    KZelAssetBuilder& operator=(const KZelAssetBuilder&) = delete;

    // Options, used by writeLibrary.
    void systemLibrary(bool value);
    bool systemLibrary() const;
    void ASCIILibrary(bool value);
    bool ASCIILibrary() const;
    void warnMissingFiles(bool value);
    bool warnMissingFiles() const;
    void zel6Format(bool value);
    bool zel6Format() const;

    /// Written under "Original" and "LastSaved" of the library's document information; read
    /// from "Original" (empty without document information). A text read stays valid until the
    /// next call on the builder.
    void applicationVendor(const char* text);
    const char* applicationVendor() const;
    void applicationName(const char* text);
    const char* applicationName() const;
    void applicationVersion(const char* text);
    const char* applicationVersion() const;

    /// Builds the library from the description document file of the folder path, its includes,
    /// values and UI documents. False on a parser or validity error, a missing reference or a
    /// failed creation.
    bool createMaterials(const char* path, const char* file);
    /// Validates one asset or preset element and makes it pending.
    void accumulateAsset(xmlNode* element);
    void accumulatePreset(xmlNode* element);
    /// Imports the UI definitions a "uidescriptions" element lists.
    void readUIDescription(xmlNode* element);

    /// Loads "zelrenderermr.so" and, when it loaded, the "plugins" folder beside the program,
    /// then asks the plug-ins to populate the library.
    bool loadPlugIns();
    /// Stamps and writes the library standalone, loads the plug-ins and writes the library's
    /// localization file into its media folder.
    bool writeLibrary(const char* path);

    /// The library being built; null when it could not be made.
    KZelLibrary* GetLibrary() const;

    struct Impl;

private:
    Impl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
