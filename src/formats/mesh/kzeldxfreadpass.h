#ifndef ZEL_FORMATS_MESH_KZELDXFREADPASS_H
#define ZEL_FORMATS_MESH_KZELDXFREADPASS_H
// Internal: not part of the interface.

// One read of a DXF drawing: the group-code pairs, the layer table, the polygon arrays that
// entities are merged into, and the readers of each entity kind.

#include "formats/mesh/kzelmeshtext.h"
#include "formats/mesh/kzelreaderdxf.h"
#include "io/kzelrenamingstrategy.h"
#include "math/kzelvector4.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

class KZelMesh;
class KZelNode;
class KZelScene;
class KZelSurfaceLambert;

namespace dxfread {

constexpr int kColors = 256;

enum EDerivation
{
    eByLayer = 0,
    eByEntity = 1,
    eByBlock = 2
};

/// Vertices and the polygon stream of entities merged into one mesh: stream[0] is 1 when a
/// polygon has a colour above 0, stream[1] the line flag, then per polygon its corner count,
/// its colour and its vertex indices.
struct Arrays
{
    std::vector<KZelVector4> mVertices;
    std::vector<int> mStream{0, 0};

    /// Appends the point as a new vertex and answers its index.
    int Append(const KZelVector4& point);
    /// The same, for a point whose slot is known: it holds no equal vertex.
    int Append(const KZelVector4& point, size_t slot, uint32_t hash);
    /// With weld, the first vertex exactly equal to the point (-0 equals 0, NaN nothing), else
    /// a new one.
    int Corner(const KZelVector4& point, bool weld);

private:
    /// The slot of the first vertex equal to the point, or the empty slot where it would go.
    size_t Slot(const KZelVector4& point, uint32_t hash) const;
    /// A table of twice the size, or the first one; answers whether the slots moved.
    bool GrowFor(size_t count);

    /// Each position's first vertex, by open addressing (-1 in an empty slot), beside a part of
    /// its hash so that a probe seldom reads a vertex it does not want: merged drawings hold
    /// millions of corners.
    struct WeldSlot
    {
        uint32_t mHash; ///< the low half, which also places the slot
        int mVertex;
    };
    std::vector<WeldSlot> mSlots;
    size_t mFilled = 0;
};

/// Each layer's arrays, by its name compared without regard to case.
typedef std::map<std::string, Arrays, meshtext::NoCaseLess> LayerArrays;

/// Translation, scale and rotation of a block's node.
struct Placement
{
    double mT[3] = {0.0, 0.0, 0.0};
    double mS[3] = {1.0, 1.0, 1.0};
    double mRotation = 0.0;
};

/// The pairs of one 3D face.
struct FaceRecord
{
    KZelVector4 mCorners[4];
    int mCorner = 0;
    int mColor = 0;
    int mCount = 0; ///< 3 or 4; 0 when the face is degenerate
};

} // namespace dxfread

/// The pairs a reader reads are those of its open file, from where it stands.
class KZelReaderDxf::KReadPass
{
public:
    /// Takes the reader's options.
    KReadPass(KZelReaderDxf& reader, KZelScene& scene);

    bool Run();

    // LINE entities, which the reading modes pass over.
    /// A LINE's pairs, up to the next code 0, as the record (3, colour, start, end, start) of
    /// the arrays, its points welded as faces' corners are; false at the end of the file.
    bool ReadLineToArrays(dxfread::Arrays& arrays);
    /// A LINE makes no mesh of its own: null, nothing read.
    KZelMesh* ReadLine(KZelNode* node);
    /// A LINE adds nothing to its layer's mesh: nothing read.
    void ReadLineByLayer(dxfread::LayerArrays& layers);

private:
    // Pairs.
    /// The value lasts until the next pair is read.
    bool GetLine(int& code, std::string_view& value);
    /// The last pair is read again by the next GetLine.
    void PushBack() { mPushed = true; }
    int64_t Tell() const { return mPushed ? mLastPosition : mSource.Tell(); }
    bool Seek(int64_t position);
    bool Abort(const std::string& reason);

    bool ReadTables();
    bool ReadLayerTable();
    bool SkipTable();
    int LayerColor(const std::string& layer) const;
    int ResolveColor(bool ownColor, int color, const std::string& layer) const;
    KZelSurfaceLambert* ColorMaterial(int color);
    KZelNode* NewNode(const char* name, bool rename);

    bool ReadFace(dxfread::FaceRecord& face, std::string& layer);
    KZelMesh* Read3DFace(KZelNode* node);
    bool Read3DFaceToArrays(dxfread::Arrays& arrays);
    bool Read3DFaceByLayer(dxfread::LayerArrays& layers);
    void AppendFace(dxfread::Arrays& arrays, const dxfread::FaceRecord& face);

    /// Reads the header; false at the end of the file. vertices tells whether VERTEX
    /// records follow.
    bool ReadPolylineHeader(std::string& layer, int& color, bool& vertices);
    bool ReadVertex(dxfread::Arrays& arrays, size_t base, int color);
    KZelMesh* ReadPolyline(KZelNode* node);
    bool ReadPolylineToArrays(dxfread::Arrays& arrays);
    bool ReadPolylineByLayer(dxfread::LayerArrays& layers);

    KZelMesh* CreateMeshFromArrays(const dxfread::Arrays& arrays, KZelNode* node);
    bool ReadEntities(KZelNode* parent);
    bool ReadEntitiesByLayer(KZelNode* parent);
    bool FindBlock(const std::string& name);
    void IndexBlocks();
    bool ReadBlockHeader(double base[3], int& flags);
    bool ReadInsert(KZelNode* parent);
    bool ReadBlock(KZelNode* parent, const std::string& name, const dxfread::Placement& placement, bool nestedToParent);

    KZelReaderDxf& mReader;
    KZelScene& mScene;
    meshtext::KTextSource mSource;

    // The pair last read, and whether it is to be read again.
    int mCode = 0;
    std::string_view mValue; ///< in mLine
    int64_t mLastPosition = 0;
    bool mPushed = false;
    std::string mLine;

    int mMode = dxfread::eByLayer;
    bool mWeld = true;
    bool mReferenceNode = true;
    KNumberRenamingStrategy mRenaming;
    std::map<std::string, int, meshtext::NoCaseLess> mLayerTable;
    KZelSurfaceLambert* mColorMaterials[dxfread::kColors] = {};
    int mMaterialCounter = 0;
    std::string mLayer; ///< kept from entity to entity by the by-entity and by-layer readers

    int64_t mBlocksPosition = -1;
    bool mBlocksIndexed = false;
    std::map<std::string, int64_t> mBlocks; ///< each block's first definition, just after its name
    std::set<std::string> mInProgress;      ///< blocks being read, to stop a block inside itself

    // What a drawing may make its reader do: block insertions repeat the reading of their
    // blocks, so the work and the nodes they make are bounded by the file's size.
    uint64_t mByteBudget = 0;
    int64_t mInstanceBudget = 0;
    bool mAborted = false;
    int64_t mDroppedFaces = 0;
};

} // namespace zelsdk_2012_0

#endif
