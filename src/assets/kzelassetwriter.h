#ifndef ZEL_ASSETS_KZELASSETWRITER_H
#define ZEL_ASSETS_KZELASSETWRITER_H

#include "core/kerror.h"

namespace zelsdk_2012_0 {

class KZelIOSettings;
class KZelLibrary;
class KZelSdkManager;

/// Stores an asset library as a scene file (a reference library) or as a library package: a
/// zip archive (".zpz") holding the library file and the files it refers to, gathered in its
/// media folder (the library file's path with ".zlm"). Every write replaces the writer's
/// error with the exporter's or the package's.
class KZelAssetWriter
{
public:
    explicit KZelAssetWriter(KZelSdkManager& manager);
    ~KZelAssetWriter();
    KZelAssetWriter(const KZelAssetWriter&) = delete;
    KZelAssetWriter& operator=(const KZelAssetWriter&) = delete;

    /// With UseZel6Format, chooses the writer of a path without extension (default false).
    void UseASCIIFormat(bool value);
    bool UseASCIIFormat() const;
    /// Whether a packaged write reports referenced files it cannot find (default true).
    void ReportMissingAssets(bool value);
    bool ReportMissingAssets() const;
    /// With UseASCIIFormat, chooses the writer of a path without extension (default false).
    void UseZel6Format(bool value);
    bool UseZel6Format() const;

    /// Writes a library that refers to no other document as a reference write does; false,
    /// with an error text and nothing written, for one that does.
    bool WriteStandaloneLibrary(KZelLibrary& library, const char* path);
    /// Writes the library as a scene file at the path, unchanged: no extension is added.
    bool WriteReferenceLibrary(KZelLibrary& library, const char* path);
    /// Packs an existing library file and its media folder; ".zpz" is appended to a package
    /// path without extension. A failed package leaves no file (an earlier one stays).
    bool PackageReferenceLibrary(const char* libraryPath, const char* packagePath);
    /// Writes the library with copies of every file it refers to into a package; the
    /// library's properties are as they were afterwards.
    bool WritePackagedReferenceLibrary(KZelLibrary& library, const char* packagePath);

    KError& GetError();
    int GetLastErrorID() const;
    const char* GetLastErrorString() const;

    KZelIOSettings* GetIOSettings();
    void SetIOSettings(KZelIOSettings* settings);

    /// The error ids of package writes.
    enum EPackageError
    {
        eCreatePackage = 0,
        eFileList = 1,
        eCreateStream = 2,
        eAddContent = 3
    };

    struct Impl;

private:
    Impl* mImpl;
    KZelIOSettings* mIOSettings;
};

} // namespace zelsdk_2012_0

#endif
