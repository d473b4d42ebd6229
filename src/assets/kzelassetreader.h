#ifndef ZEL_ASSETS_KZELASSETREADER_H
#define ZEL_ASSETS_KZELASSETREADER_H

#include "core/kerror.h"

namespace zelsdk_2012_0 {

class KZelIOSettings;
class KZelLibrary;
class KZelSdkManager;

/// Loads an asset library from a library scene file, or from a library package: a zip
/// archive holding the library file and its media folder, unpacked beside a library path the
/// caller chooses. Package operations keep their last error in the reader's error holder.
class KZelAssetReader
{
public:
    explicit KZelAssetReader(KZelSdkManager& manager);
    ~KZelAssetReader();
    KZelAssetReader(const KZelAssetReader&) = delete;
    KZelAssetReader& operator=(const KZelAssetReader&) = delete;

    /// Reads a library scene file into a new library, which replaces the one read before
    /// once the file could be opened.
    bool ReadLibrary(const char* path);
    /// Whether the file is a library package: one entry, or a second entry inside the first
    /// entry's media folder.
    bool IsPackagedLibrary(const char* packagePath) const;
    /// Unpacks the package to the library path (the library file) and the media folder beside
    /// it (the path with ".zlm"), replacing what was there, then reads the library.
    bool ReadPackagedLibrary(const char* packagePath, const char* libraryPath);

    /// The library read last, owned by the reader; null before the first read.
    KZelLibrary* GetLibrary();
    KError& GetError();
    int GetLastErrorID() const;
    const char* GetLastErrorString() const;

    KZelIOSettings* GetIOSettings();
    void SetIOSettings(KZelIOSettings* settings);

    /// The error ids of package operations.
    enum EError
    {
        eOpenPackage = 0,
        eNotAPackage = 1,
        eUnpacking = 2,
        eCreateFile = 3,
        eReadPackage = 4,
        eWriteFile = 5,
        eCreateFolder = 6
    };

private:
    struct Impl;
    bool Unpack(const char* packagePath, const char* stagingFolder, const char* libraryName);

    Impl* mImpl;
    KZelIOSettings* mIOSettings;
};

} // namespace zelsdk_2012_0

#endif
