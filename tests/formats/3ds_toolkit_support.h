#ifndef ZEL_TESTS_FORMATS_3DS_TOOLKIT_SUPPORT_H
#define ZEL_TESTS_FORMATS_3DS_TOOLKIT_SUPPORT_H

// Chunk bytes written by hand, and a fixture that leaves the toolkit's per-thread state clean.

#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace ftk3dstest {

inline std::string U8(uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

inline std::string U16(uint16_t value)
{
    return U8(value & 0xFF) + U8(value >> 8);
}

inline std::string U32(uint32_t value)
{
    return U16(value & 0xFFFF) + U16(value >> 16);
}

inline std::string F32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return U32(bits);
}

/// The characters and a NUL.
inline std::string Str(const std::string& text)
{
    return text + std::string(1, '\0');
}

/// A chunk with its true length.
inline std::string Chunk(uint16_t id, const std::string& body)
{
    return U16(id) + U32(static_cast<uint32_t>(6 + body.size())) + body;
}

/// A chunk whose length field says something else.
inline std::string ChunkWithLength(uint16_t id, uint32_t length, const std::string& body)
{
    return U16(id) + U32(length) + body;
}

inline std::string Point(float x, float y, float z)
{
    return F32(x) + F32(y) + F32(z);
}

/// A track: flags, two reserved words, the key count, then the keys as given.
inline std::string Track(uint16_t id, uint32_t keys, const std::string& body, uint16_t flags = 0)
{
    return Chunk(id, U16(flags) + U32(0) + U32(0) + U32(keys) + body);
}

/// A mesh file that this toolkit writes back byte for byte (release 3 versions, lengths true):
/// a mesh with a face array whose sub-chunks follow the faces, an unknown chunk of 10 raw
/// bytes, a view whose float comes before its point, extra data (also a group outside any
/// entry, kept as raw bytes), a viewport with a fixed
/// camera-name field, and a keyframer whose KFHDR names a file of the given length and whose
/// nodes hold keys of spline flags 5, a rotation and morph targets.
inline std::string SampleFile(size_t kfFileNameLength = 512)
{
    using namespace zelsdk_2012_0;
    const std::string faces = U16(1) + U16(0) + U16(1) + U16(2) + U16(7);
    const std::string mesh =
        Chunk(N_TRI_OBJECT, Chunk(POINT_ARRAY, U16(3) + Point(0, 0, 0) + Point(1, 0, 0) + Point(0, 1, 0)) +
                                Chunk(TEX_VERTS, U16(3) + F32(0) + F32(0) + F32(1) + F32(0) + F32(0) + F32(1)) +
                                Chunk(FACE_ARRAY, faces + Chunk(MSH_MAT_GROUP, Str("Red") + U16(1) + U16(0)) +
                                                      Chunk(SMOOTH_GROUP, U32(1))) +
                                Chunk(MESH_COLOR, U8(5)));
    const std::string xdata = Chunk(
        XDATA_SECTION, Chunk(XDATA_ENTRY, Chunk(XDATA_APPNAME, Str("app")) + Chunk(XDATA_STRING, Str("note"))));
    const std::string viewport =
        Chunk(VIEWPORT_LAYOUT, U16(1) + U16(2) + U16(3) + U16(4) + U16(5) + U16(6) + U16(7) +
                                   Chunk(VIEWPORT_SIZE, U16(0) + U16(0) + U16(640) + U16(480)) +
                                   Chunk(VIEWPORT_DATA_3, std::string(14, '\1') + F32(1) + Point(0, 0, 0) + F32(0) +
                                                              F32(0) + Str("Camera01") + std::string(55, '\0')));
    const std::string mdata =
        Chunk(MDATA, Chunk(MESH_VERSION, U32(3)) + Chunk(MASTER_SCALE, F32(1)) + viewport +
                         Chunk(0x0001, "0123456789") + Chunk(DEFAULT_VIEW, Chunk(VIEW_TOP, F32(2.5f) + Point(1, 2, 3))) +
                         Chunk(NAMED_OBJECT, Str("Box01") + mesh + Chunk(OBJ_HIDDEN, "")) + xdata +
                         Chunk(XDATA_GROUP, Chunk(XDATA_LONG, U32(7))));
    const std::string spline5 = U32(0) + U16(5) + F32(0.25f) + F32(0.75f);
    const std::string box = Chunk(
        OBJECT_NODE_TAG,
        Chunk(NODE_ID, U16(0)) + Chunk(NODE_HDR, Str("Box01") + U16(0x4000) + U16(0) + U16(0xFFFF)) +
            Chunk(PIVOT, Point(0, 0, 0)) +
            Track(POS_TRACK_TAG, 2, spline5 + Point(1, 2, 3) + U32(10) + U16(0) + Point(4, 5, 6)) +
            Track(MORPH_TRACK_TAG, 1, U32(0) + U16(0) + Str("Box02")));
    const std::string child =
        Chunk(OBJECT_NODE_TAG, Chunk(NODE_ID, U16(1)) + Chunk(NODE_HDR, Str("Box02") + U16(0) + U16(0) + U16(0)) +
                                   Chunk(ROT_TRACK_TAG, U16(0) + U32(0) + U32(0) + U32(1) + U32(0) + U16(0) +
                                                            F32(1.5f) + F32(0) + F32(0) + F32(1)));
    const std::string kfdata = Chunk(
        KFDATA, Chunk(KFHDR, U16(5) + Str(std::string(kfFileNameLength, 'k')) + U32(100)) +
                    Chunk(KFSEG, U32(0) + U32(100)) + Chunk(KFCURTIME, U32(0)) + box + child);
    return Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3)) + mdata + kfdata);
}

/// The codes of the error list, in slot order ("13 15 14").
inline std::string ErrorCodes()
{
    std::string codes;
    for (const zelsdk_2012_0::ftkerror3ds* error = zelsdk_2012_0::FtkErrorList(); error->code != 0; ++error)
        codes += (codes.empty() ? "" : " ") + std::to_string(error->code);
    return codes;
}

class ToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        zelsdk_2012_0::FtkReleaseDatabase(&mDatabase);
        Reset();
    }
    static void Reset()
    {
        zelsdk_2012_0::FtkCloseAllFiles();
        zelsdk_2012_0::FtkClearErrors();
    }

    std::string Path(const std::string& name) const { return mFolder / name; }
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        zeltest::WriteBytes(Path(name), bytes);
        return Path(name);
    }

    /// Reads the bytes as a database (the file stays open); the test's database.
    zelsdk_2012_0::chunkdb3ds* Read(const std::string& bytes, const std::string& name = "in.3ds")
    {
        zelsdk_2012_0::ftkfile3ds* file = zelsdk_2012_0::FtkOpenFile(WriteFile(name, bytes).c_str(), "rb");
        zelsdk_2012_0::FtkCreateDatabase(&mDatabase);
        if (file)
            zelsdk_2012_0::FtkReadDatabase(file, mDatabase);
        return mDatabase;
    }

    /// Writes the database to a file of the name and answers what the file holds then.
    std::string Write(zelsdk_2012_0::chunkdb3ds* database, const std::string& name = "out.3ds")
    {
        zelsdk_2012_0::ftkfile3ds* file = zelsdk_2012_0::FtkOpenFile(Path(name).c_str(), "wb");
        zelsdk_2012_0::FtkWriteDatabase(file, database);
        zelsdk_2012_0::FtkCloseFile(file);
        return zeltest::ReadBytes(Path(name));
    }

    zeltest::ScratchFolder mFolder;
    zelsdk_2012_0::chunkdb3ds* mDatabase = nullptr;
};

} // namespace ftk3dstest

#endif
