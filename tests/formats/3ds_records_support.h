#ifndef ZEL_TESTS_FORMATS_3DS_RECORDS_SUPPORT_H
#define ZEL_TESTS_FORMATS_3DS_RECORDS_SUPPORT_H

// What the tests of the 3DS records share: new databases, the tags below a chunk, and files of
// one mesh-file root built by hand.

#include "3ds_toolkit_support.h"

#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ftk3dstest {

inline std::vector<int32_t> TagsBelow(const zelsdk_2012_0::chunknode3ds* node)
{
    std::vector<int32_t> tags;
    for (const zelsdk_2012_0::chunknode3ds* child = node ? node->children : nullptr; child; child = child->next)
        tags.push_back(child->tag);
    return tags;
}

/// A name of n characters, "abcdefghij..." repeated.
inline std::string LongName(size_t n)
{
    std::string name;
    for (size_t i = 0; i < n; ++i)
        name.push_back(static_cast<char>('a' + i % 26));
    return name;
}

/// The chunks of a mesh file as this toolkit writes them: release 3 versions, MDATA with the
/// given content after MESH_VERSION, KFDATA with a KFHDR of length 30 and the given nodes.
inline std::string MeshFileOf(const std::string& mdata, const std::string& kfdata = "")
{
    using namespace zelsdk_2012_0;
    return Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3)) + Chunk(MDATA, Chunk(MESH_VERSION, U32(3)) + mdata) +
                               Chunk(KFDATA, Chunk(KFHDR, U16(5) + Str("") + U32(30)) + kfdata));
}

inline std::string NamedObject(const std::string& name, const std::string& content)
{
    return Chunk(zelsdk_2012_0::NAMED_OBJECT, Str(name) + content);
}

class RecordsTest : public ToolkitTest
{
protected:
    /// A new database of the kind, the test's.
    zelsdk_2012_0::chunkdb3ds* NewDatabase(int32_t kind = zelsdk_2012_0::kDbMeshFile)
    {
        zelsdk_2012_0::FtkReleaseDatabase(&mDatabase);
        zelsdk_2012_0::FtkCreateDatabase(&mDatabase);
        zelsdk_2012_0::FtkInitDatabaseKind(mDatabase, kind);
        return mDatabase;
    }

    /// The first chunk of the tag in the test's database.
    zelsdk_2012_0::chunknode3ds* Find(int32_t tag) const { return zelsdk_2012_0::FtkFindChunk(mDatabase->root, tag); }
};

} // namespace ftk3dstest

#endif
