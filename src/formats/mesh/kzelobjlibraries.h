#ifndef ZEL_FORMATS_MESH_KZELOBJLIBRARIES_H
#define ZEL_FORMATS_MESH_KZELOBJLIBRARIES_H
// Internal: not part of the interface.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

class KZelFileTexture;
class KZelObject;
class KZelSurfaceMaterial;

namespace meshtext {
class KTextSource;
}

/// The material libraries an OBJ file names, open from their "mtllib" statement to the end
/// of the read. A name from the file only ever reaches a regular file in the OBJ's own folder
/// (or below it): absolute or climbing names are looked for there under their plain file
/// name, each library is opened once, and at most kMaxLibraries are opened in one read.
class KZelObjMaterialLibraries
{
public:
    static constexpr int kMaxLibraries = 256;

    /// Libraries are looked for in this folder ("" stands for the current one).
    explicit KZelObjMaterialLibraries(std::string objFolder);
    ~KZelObjMaterialLibraries();
    KZelObjMaterialLibraries(const KZelObjMaterialLibraries&) = delete;
    KZelObjMaterialLibraries& operator=(const KZelObjMaterialLibraries&) = delete;

    /// The rest of an "mtllib" statement: each name is opened and its material blocks noted.
    /// True when every name was opened (or was open already); false without a name.
    bool OpenLibrary(std::string_view names);
    /// The block of that name (compared exactly) in the first library that has one, made into
    /// a Lambert (illumination model below 2) or a Phong material with the given container,
    /// and the file texture of its last "map_Kd". False, both null, when no library has it.
    bool ReadMaterial(const std::string& name, KZelObject& container, KZelSurfaceMaterial*& material,
                      KZelFileTexture*& texture);
    /// Closes every library.
    void CloseMtlLibrary();

    /// Where a library name from the file is looked for.
    std::string LibraryPath(std::string_view name) const;

private:
    struct Library
    {
        std::string mPath;
        std::FILE* mStream;
        std::unique_ptr<meshtext::KTextSource> mSource;
    };
    struct Block
    {
        size_t mLibrary;
        int64_t mStart; ///< just after the "newmtl" line
    };

    bool Open(const std::string& path);

    std::string mFolder;
    std::vector<Library> mLibraries;
    std::map<std::string, Block> mBlocks;
};

} // namespace zelsdk_2012_0

#endif
