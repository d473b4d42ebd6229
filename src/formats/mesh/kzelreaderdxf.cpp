/*
 * Reads a DXF drawing into scene nodes and meshes. Read makes a KReadPass, whose Run walks the
 * sections: layers come from TABLES, the place of BLOCKS is noted, and ENTITIES becomes nodes per
 * layer, per entity or as one block. The entity readers take code and value pairs from GetLine and
 * push back the pair that starts the next entity. Polygons mostly gather in Arrays, as vertices
 * and a stream of counts, colours and indices, before a mesh is built. Insertions jump to their
 * block and back, within budgets set by the file's size.
 */
#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzeldxfreadpass.h"

#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"
#include "formats/mesh/kzeldxfcolors.h"
#include "formats/mesh/kzelmeshtext.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacelambert.h"
#include "io/kzeliosettings.h"
#include "io/kzelrenamingstrategy.h"
#include "platform/files.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

using namespace dxfread;

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

/// The longest line read at once; a longer one goes on as the next line.
constexpr size_t kLineLength = 1239;
// ReadInsert and ReadBlock call each other once per nesting level, so this also bounds the call
// stack.
constexpr int kMaxBlockDepth = 64;

/// The file point (x, y, z) as a scene point.
KZelVector4 ScenePoint(const double xyz[3]) { return KZelVector4(xyz[0], xyz[2], -xyz[1], 1.0); }

bool SamePoint(const KZelVector4& a, const KZelVector4& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

/// Moves a face's distinct corners to its front, in their order, and answers their count: 4
/// for a quadrilateral, 3 for a triangle whichever corner repeats (tools write triangles with
/// the third corner twice, or the first, as at a sphere's poles), 0 for a face with no area.
int KeepDistinctCorners(KZelVector4 corners[4])
{
    // count does not pass i, so the copy to the front overwrites no corner still to be looked at.
    // A, B, C, C keeps A, B, C and gives 3; A, A, B, C gives the same; A, B, A, B leaves two and
    // gives 0.
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        bool repeated = false;
        for (int j = 0; j < count && !repeated; ++j)
            repeated = SamePoint(corners[i], corners[j]);
        if (!repeated)
            corners[count++] = corners[i];
    }
    return count >= 3 ? count : 0;
}

/// A 1-based polyface vertex number (negative: invisible edge) as an index after base.
int PolyfaceIndex(int number, size_t base)
{
    // The number is widened before it is negated, since INT_MIN has no positive int. With base 10,
    // vertex -3 becomes 3 + 10 - 1 = 12. A result too large for an int turns into -1, which the
    // mesh builders drop as an invalid corner.
    const int64_t index = (number < 0 ? -static_cast<int64_t>(number) : number) + static_cast<int64_t>(base) - 1;
    return index > INT_MAX ? -1 : static_cast<int>(index);
}

int ClampColor(int64_t color) { return color > INT_MAX ? INT_MAX : static_cast<int>(color); }

/// Every bit of the value moved into every bit of the result: the table takes the low bits, and
/// round coordinates have none set there.
uint64_t Mix(uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

uint32_t PositionHash(const KZelVector4& point)
{
    uint64_t hash = 0;
    for (int i = 0; i < 4; ++i) {
        // Positions that SamePosition finds equal must hash alike, or Slot would miss them.
        // ScenePoint negates y and so turns 0.0 into -0.0, which has other bits.
        const double positive = point[i] == 0.0 ? 0.0 : point[i]; // -0 equals 0
        uint64_t bits;
        std::memcpy(&bits, &positive, sizeof bits);
        hash = Mix(hash ^ bits);
    }
    return static_cast<uint32_t>(hash);
}

bool SamePosition(const KZelVector4& a, const KZelVector4& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// NaN differs from itself, so a point with a NaN coordinate fails this comparison.
bool IsPosition(const KZelVector4& point) { return SamePosition(point, point); }

} // namespace

// ---------------------------------------------------------------------------------------
// Polygon arrays

size_t Arrays::Slot(const KZelVector4& point, uint32_t hash) const
{
    // Finds the slot that holds the point, or the empty slot where it belongs, by stepping on from
    // the place the hash gives. The mask works because the table's size is a power of two, and the
    // loop ends because GrowFor leaves at least half of the slots empty. GrowFor must therefore
    // run first: with no slots at all the mask would wrap around.
    const size_t mask = mSlots.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    for (;; slot = (slot + 1) & mask) {
        const WeldSlot& held = mSlots[slot];
        if (held.mVertex < 0 ||
            (held.mHash == hash && SamePosition(mVertices[static_cast<size_t>(held.mVertex)], point)))
            return slot;
    }
}

bool Arrays::GrowFor(size_t count)
{
    // Keeps the table at most half full: 64 slots hold 32 entries, and a count of 33 needs 66, so
    // the table doubles to 128. One doubling is enough because callers ask for one entry more than
    // there is. True means that entries moved, so slots found earlier no longer count.
    if (2 * count <= mSlots.size())
        return false;
    std::vector<WeldSlot> old(std::max<size_t>(64, mSlots.size() * 2), WeldSlot{0, -1});
    old.swap(mSlots);
    const size_t mask = mSlots.size() - 1;
    for (const WeldSlot& held : old) {
        if (held.mVertex < 0)
            continue;
        // The stored hash gives the new place without hashing the position again. The held
        // positions differ from one another, so the first empty slot will do.
        size_t slot = static_cast<size_t>(held.mHash) & mask;
        while (mSlots[slot].mVertex >= 0)
            slot = (slot + 1) & mask;
        mSlots[slot] = held;
    }
    return true;
}

// Adds a vertex even where the position exists already. The first vertex at a position takes the
// slot, so a later welded corner finds that one, and further copies stay out of the table. mFilled
// thus counts slots in use, not vertices.
int Arrays::Append(const KZelVector4& point)
{
    // A position with NaN never equals anything: it is never looked up.
    if (!IsPosition(point)) {
        mVertices.push_back(point);
        return static_cast<int>(mVertices.size()) - 1;
    }
    GrowFor(mFilled + 1);
    const uint32_t hash = PositionHash(point);
    const size_t slot = Slot(point, hash);
    if (mSlots[slot].mVertex >= 0) {
        mVertices.push_back(point);
        return static_cast<int>(mVertices.size()) - 1;
    }
    return Append(point, slot, hash);
}

int Arrays::Append(const KZelVector4& point, size_t slot, uint32_t hash)
{
    const int index = static_cast<int>(mVertices.size());
    mVertices.push_back(point);
    // The slot passed in was found before this point. If the table grows here, its entries have
    // moved and the slot must be looked up again.
    if (GrowFor(mFilled + 1))
        slot = Slot(point, hash);
    mSlots[slot] = WeldSlot{hash, index};
    ++mFilled;
    return index;
}

// Welding joins corners whose coordinates are exactly equal; there is no tolerance. Two triangles
// that share an edge bring six corners and leave four vertices. Without welding, or with NaN in
// the point, the corner gets a vertex of its own.
int Arrays::Corner(const KZelVector4& point, bool weld)
{
    if (!weld || !IsPosition(point))
        return Append(point);
    GrowFor(mFilled + 1);
    const uint32_t hash = PositionHash(point);
    const size_t slot = Slot(point, hash);
    const int found = mSlots[slot].mVertex;
    return found >= 0 ? found : Append(point, slot, hash);
}

// ---------------------------------------------------------------------------------------
// One read pass

KZelReaderDxf::KReadPass::KReadPass(KZelReaderDxf& reader, KZelScene& scene)
    : mReader(reader), mScene(scene), mSource(*reader.mFile)
{
    platform::FileStatus status;
    const uint64_t size = platform::GetFileStatus(mReader.mFileName, status) ? status.size : 0;
    // A block is read again at each insertion, so nested insertions can ask for far more than the
    // file holds. The limits grow with the file: 1 MiB allows 16 MiB + 16 MiB = 32 MiB of reading
    // and 65536 + 4096 = 69632 insertions. A size that cannot be found counts as 0, which leaves
    // the fixed parts.
    mByteBudget = 16 * size + (16u << 20);
    mInstanceBudget = static_cast<int64_t>(size / 16) + 4096;
    if (KZelIOSettings* settings = mReader.GetIOSettings()) {
        mMode = settings->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", 0);
        mWeld = settings->GetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", true);
        mReferenceNode = settings->GetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", true);
    }
}

// Delivers one pair: a line with the group code, then a line with its value. A pair that was
// pushed back is delivered again without reading. The value is a view of state that the next call
// overwrites, so callers copy what they keep. False means that the input ended or the pass was
// aborted; after an abort it stays false, which ends the callers' loops.
bool KZelReaderDxf::KReadPass::GetLine(int& code, std::string_view& value)
{
    if (mAborted)
        return false;
    if (mPushed) {
        mPushed = false;
        code = mCode;
        value = mValue;
        return true;
    }
    if (mSource.Delivered() > mByteBudget)
        return Abort("Block insertions repeat more of the drawing than its file holds");
    mLastPosition = mSource.Tell();
    if (!mSource.ReadLine(mLine, kLineLength))
        return false;
    // The code has to be scanned now, as the second ReadLine reuses mLine. A line that is no
    // number becomes INT_MIN, which matches none of the codes the readers test for, so the pair is
    // passed over.
    if (!meshtext::ScanInt(mLine, mCode))
        mCode = INT_MIN;
    if (!mSource.ReadLine(mLine, kLineLength))
        return false;
    mValue = meshtext::FirstWord(mLine);
    code = mCode;
    value = mValue;
    return true;
}

bool KZelReaderDxf::KReadPass::Seek(int64_t position)
{
    // A pair that was pushed back belongs to the old position and must not turn up after the jump.
    mPushed = false;
    return !mAborted && mSource.Seek(position);
}

bool KZelReaderDxf::KReadPass::Abort(const std::string& reason)
{
    // The first reason is kept, since later failures can be mere consequences of it. The fixed
    // result of false lets callers end with "return Abort(...)".
    if (!mAborted)
        mReader.mError.SetLastError(eFileCorrupted, reason.c_str());
    mAborted = true;
    return false;
}

bool KZelReaderDxf::KReadPass::Run()
{
    mSource.Seek(0);

    KZelNode* parent = mScene.GetRootNode();
    if (mReferenceNode) {
        KZelNode* reference = KZelNode::Create(&mScene, "Zel_Root");
        if (!reference)
            return Abort("A node cannot be made");
        // ScenePoint turns (x, y, z) into (x, z, -y), and a turn of 90 degrees about x takes that
        // back to (x, y, z). What hangs under this node thus appears in the file's own axes.
        reference->LclRotation.Set(Double3(90.0, 0.0, 0.0));
        parent->AddChild(reference);
        parent = reference;
    }

    // Turns true at "EOF" or when the ENTITIES section was read to its end; what follows that
    // section is not looked at. A drawing that reaches its EOF without entities therefore
    // succeeds.
    bool read = false;
    int code;
    std::string_view value;
    for (;;) {
        if (!GetLine(code, value))
            break;
        if (value == "EOF") {
            read = true;
            break;
        }
        // The condition itself reads the pair after SECTION, which names the section. If that pair
        // has another code it is dropped.
        if (code != 0 || value != "SECTION" || !GetLine(code, value) || code != 2)
            continue;
        if (value == "TABLES") {
            ReadTables();
        } else if (value == "BLOCKS") {
            // Blocks are not read here. IndexBlocks returns to this place when the first insertion
            // needs a block.
            mBlocksPosition = Tell();
        } else if (value == "ENTITIES") {
            // The modes differ in what becomes a node: a layer, an entity, or the section as a
            // whole. In the last case insertions go beside the section's node and not beneath it,
            // hence the true.
            if (mMode == eByLayer)
                read = ReadEntitiesByLayer(parent);
            else if (mMode == eByEntity)
                read = ReadEntities(parent);
            else if (mMode == eByBlock)
                read = ReadBlock(parent, "ENTITIES", Placement(), true);
            else
                return Abort("The object derivation option names no derivation");
            break;
        }
    }
    if (mDroppedFaces > 0)
        mReader.mMessage += meshtext::Format(
                                "%lld faces name vertices their polyline does not have and were left out\n",
                                static_cast<long long>(mDroppedFaces))
                                .c_str();
    // Reports failures that gave no reason of their own, such as a missing ENDSEC.
    if (!read && !mAborted)
        Abort("The drawing ends inside a section, an entity or a block");
    return read;
}

// ---------------------------------------------------------------------------------------
// Tables, layers and colours

bool KZelReaderDxf::KReadPass::ReadTables()
{
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code != 0)
            continue;
        if (value == "ENDSEC")
            return true;
        if (value != "TABLE")
            continue;
        if (!GetLine(code, value))
            return false;
        // The pair after TABLE names the table. Tables other than LAYER are passed over up to
        // their ENDTAB.
        if (!(code == 2 && value == "LAYER" ? ReadLayerTable() : SkipTable()))
            return false;
    }
    return false;
}

bool KZelReaderDxf::KReadPass::ReadLayerTable()
{
    std::string name;
    int color = 0;
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code != 0)
            continue;
        if (value == "ENDTAB")
            return true;
        if (value != "LAYER")
            continue;
        // A record without a name or a colour keeps the previous record's.
        bool read;
        while ((read = GetLine(code, value)) && code != 0) {
            if (code == 2)
                name = value;
            else if (code == 62)
                meshtext::ScanInt(value, color);
        }
        if (!read)
            return false;
        // The pair that ended the record may be the next LAYER or the ENDTAB, which the outer loop
        // must see. The colour is stored with its sign, because ReadEntitiesByLayer hides layers
        // with a negative one. A repeated name takes the last colour.
        PushBack();
        if (!name.empty())
            mLayerTable[name] = color;
    }
    return false;
}

bool KZelReaderDxf::KReadPass::SkipTable()
{
    int code;
    std::string_view value;
    while (GetLine(code, value))
        if (code == 0 && value == "ENDTAB")
            return true;
    return false;
}

int KZelReaderDxf::KReadPass::LayerColor(const std::string& layer) const
{
    const auto found = mLayerTable.find(layer);
    if (found == mLayerTable.end())
        return 0;
    // A layer stored with -3 has colour 3. Negating in 64 bits keeps INT_MIN from overflowing, and
    // ClampColor then gives INT_MAX, for which ColorMaterial answers null.
    const int64_t number = found->second;
    return ClampColor(number < 0 ? -number : number);
}

int KZelReaderDxf::KReadPass::ResolveColor(bool ownColor, int color, const std::string& layer) const
{
    // Colour 0 counts as having no colour of its own, so the entity takes its layer's.
    return ownColor && color != 0 ? color : LayerColor(layer);
}

KZelSurfaceLambert* KZelReaderDxf::KReadPass::ColorMaterial(int color)
{
    if (color < 0 || color >= kColors)
        return nullptr;
    // A reference into the cache, so the material made on first use is shared by later meshes of
    // the pass. If creation fails the entry stays null and the next request tries again under the
    // next number.
    KZelSurfaceLambert*& material = mColorMaterials[color];
    if (!material) {
        const std::string name = "Material" + std::to_string(mMaterialCounter++);
        material = KZelSurfaceLambert::Create(&mScene, name.c_str());
        if (material) {
            Double3 diffuse(0.0);
            dxf::TranslateColor(color, diffuse);
            material->GetDiffuseColor().Set(diffuse);
        }
    }
    return material;
}

KZelNode* KZelReaderDxf::KReadPass::NewNode(const char* name, bool rename)
{
    KName renamed(name);
    if (rename)
        mRenaming.Rename(renamed);
    return KZelNode::Create(&mScene, renamed.GetCurrentName());
}

// ---------------------------------------------------------------------------------------
// 3D faces

bool KZelReaderDxf::KReadPass::ReadFace(FaceRecord& face, std::string& layer)
{
    // Corners the record does not mention stay at the origin. The colour is settled at the closing
    // pair and not when code 62 is met, because the layer it may come from can be named later in
    // the record.
    double xyz[4][3] = {};
    bool ownColor = false;
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code == 0) {
            PushBack();
            for (int i = 0; i < 4; ++i)
                face.mCorners[i] = ScenePoint(xyz[i]);
            face.mColor = ResolveColor(ownColor, face.mColor, layer);
            face.mCount = KeepDistinctCorners(face.mCorners);
            return true;
        }
        if (code == 8) {
            layer = value;
        } else if (code >= 10 && code <= 33 && code % 10 <= 3) {
            // The last digit of the code picks the corner and the first the axis: code 32 writes
            // xyz[2][2], the z of the third corner.
            meshtext::ScanDoubles(value, &xyz[code % 10][code / 10 - 1], 1);
        } else if (code == 62) {
            ownColor = meshtext::ScanInt(value, face.mColor);
        }
    }
    return false;
}

// Null when the record is cut short or the face has no area; ReadEntities then destroys the node.
// Passing mLayer means that a face naming no layer goes on with the last one read.
KZelMesh* KZelReaderDxf::KReadPass::Read3DFace(KZelNode* node)
{
    FaceRecord face;
    if (!ReadFace(face, mLayer) || face.mCount == 0)
        return nullptr;
    KZelMesh* mesh = KZelMesh::Create(&mScene, "");
    if (!mesh)
        return nullptr;
    mesh->InitControlPoints(face.mCount);
    // The corners go in backwards, which reverses the winding. AppendFace and ReadVertex do the
    // same; changing one of them alone would make its faces point the other way.
    for (int i = 0; i < face.mCount; ++i)
        mesh->SetControlPointAt(face.mCorners[face.mCount - 1 - i], i);
    int material = 0;
    if (face.mColor >= 1 && face.mColor < kColors) {
        mesh->InitMaterialIndices(E::eByPolygon);
        material = std::max(0, mesh->AM(ColorMaterial(face.mColor), 0, node, false));
    }
    mesh->BeginPolygon(material, -1, -1, true);
    for (int i = 0; i < face.mCount; ++i)
        mesh->AddPolygon(i, -1);
    mesh->EndPolygon();
    return mesh;
}

void KZelReaderDxf::KReadPass::AppendFace(Arrays& arrays, const FaceRecord& face)
{
    // The stream opens with two flags, the first telling that some face has a colour, so records
    // start at entry 2. A record is the corner count, the colour and the vertex indices. In empty
    // arrays a triangle of colour 5 adds 3, 5, 0, 1, 2, where vertex 0 is the face's last corner.
    if (face.mColor > 0)
        arrays.mStream[0] = 1;
    arrays.mStream.push_back(face.mCount);
    arrays.mStream.push_back(face.mColor);
    for (int i = face.mCount - 1; i >= 0; --i)
        arrays.mStream.push_back(arrays.Corner(face.mCorners[i], mWeld));
}

bool KZelReaderDxf::KReadPass::Read3DFaceToArrays(Arrays& arrays)
{
    FaceRecord face;
    std::string layer;
    if (!ReadFace(face, layer))
        return false;
    // A face with no area is left out but still counts as read; false is kept for input that ends
    // or is aborted.
    if (face.mCount > 0)
        AppendFace(arrays, face);
    return true;
}

bool KZelReaderDxf::KReadPass::Read3DFaceByLayer(LayerArrays& layers)
{
    FaceRecord face;
    if (!ReadFace(face, mLayer))
        return false;
    // ReadFace may change mLayer, so the layer's arrays can be picked only after it.
    if (face.mCount > 0)
        AppendFace(layers[mLayer], face);
    return true;
}

// ---------------------------------------------------------------------------------------
// Lines

bool KZelReaderDxf::KReadPass::ReadLineToArrays(Arrays& arrays)
{
    double ends[2][3] = {};
    std::string layer;
    bool ownColor = false;
    int color = 0;
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code == 0) {
            PushBack();
            color = ResolveColor(ownColor, color, layer);
            if (color > 0)
                arrays.mStream[0] = 1;
            arrays.mStream[1] = 1;
            const int start = arrays.Corner(ScenePoint(ends[0]), mWeld);
            const int end = arrays.Corner(ScenePoint(ends[1]), mWeld);
            arrays.mStream.insert(arrays.mStream.end(), {3, color, start, end, start});
            return true;
        }
        if (code == 8)
            layer = value;
        else if (code == 62)
            ownColor = meshtext::ScanInt(value, color);
        else if ((code >= 10 && code <= 11) || (code >= 20 && code <= 21) || (code >= 30 && code <= 31))
            meshtext::ScanDoubles(value, &ends[code % 10][code / 10 - 1], 1);
    }
    return false;
}

KZelMesh* KZelReaderDxf::KReadPass::ReadLine(KZelNode*) { return nullptr; }

void KZelReaderDxf::KReadPass::ReadLineByLayer(LayerArrays&) {}

// ---------------------------------------------------------------------------------------
// Polyface meshes

bool KZelReaderDxf::KReadPass::ReadPolylineHeader(std::string& layer, int& color, bool& vertices)
{
    bool ownColor = false;
    color = 0;
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code == 0) {
            // A VERTEX pair stays consumed, as ReadVertex starts just behind it. Another pair goes
            // back for the entity loop.
            vertices = value == "VERTEX";
            if (!vertices)
                PushBack();
            color = ResolveColor(ownColor, color, layer);
            return true;
        }
        if (code == 8)
            layer = value;
        else if (code == 62)
            ownColor = meshtext::ScanInt(value, color);
    }
    return false;
}

// Reads one VERTEX record and answers whether another follows. Flags of 192 make it a position,
// flags of 128 a face whose corner numbers are in codes 71 to 74; with other flags the record
// leaves nothing. base is the number of vertices the arrays held before this polyline, since its
// numbers start again at 1.
bool KZelReaderDxf::KReadPass::ReadVertex(Arrays& arrays, size_t base, int color)
{
    double xyz[3] = {0.0, 0.0, 0.0};
    int ownColor = 0, flags = 0;
    int corners[4] = {0, 0, 0, 0};
    int code;
    std::string_view value;
    bool read;
    while ((read = GetLine(code, value)) && code != 0) {
        if (code == 10 || code == 20 || code == 30)
            meshtext::ScanDoubles(value, &xyz[code / 10 - 1], 1);
        else if (code == 62)
            meshtext::ScanInt(value, ownColor);
        else if (code == 70)
            meshtext::ScanInt(value, flags);
        else if (code >= 71 && code <= 74)
            meshtext::ScanInt(value, corners[code - 71]);
    }
    if (!read)
        return false;
    if (flags == 192) {
        // Appended without welding: faces count the positions in file order, and a merged one
        // would shift the numbers after it.
        arrays.Append(ScenePoint(xyz));
    } else if (flags == 128 && corners[0] && corners[1] && corners[2]) {
        const int faceColor = ownColor != 0 ? ownColor : color;
        int index[4];
        for (int i = 0; i < 4; ++i)
            index[i] = PolyfaceIndex(corners[i], base);
        // A fourth corner of 0 means a triangle. The numbers 1, 2, 3, 0 with base 10 become the
        // indices 10, 11, 12 and the record 3, colour, 12, 11, 10. Whether the vertices exist is
        // left to the mesh builders, which run when the polyline is complete.
        const bool triangle = corners[3] == 0;
        const bool degenerate = triangle && (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]);
        if (!degenerate) {
            if (faceColor > 0)
                arrays.mStream[0] = 1;
            const int count = triangle ? 3 : 4;
            arrays.mStream.push_back(count);
            arrays.mStream.push_back(faceColor);
            for (int i = count - 1; i >= 0; --i)
                arrays.mStream.push_back(index[i]);
        }
    }
    // value now holds the pair that ended the record. A VERTEX stays consumed; something else,
    // such as SEQEND, goes back to the entity loop, which passes over what it does not know.
    if (value == "VERTEX")
        return true;
    PushBack();
    return false;
}

KZelMesh* KZelReaderDxf::KReadPass::ReadPolyline(KZelNode* node)
{
    int color;
    bool vertices = false;
    if (!ReadPolylineHeader(mLayer, color, vertices) || !vertices)
        return nullptr;
    // Fresh arrays for this one polyline, so its vertex numbers count from base 0.
    Arrays arrays;
    while (ReadVertex(arrays, 0, color)) {
    }
    KZelMesh* mesh = KZelMesh::Create(&mScene, "");
    if (!mesh)
        return nullptr;
    const int points = static_cast<int>(arrays.mVertices.size());
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i)
        mesh->SetControlPointAt(arrays.mVertices[static_cast<size_t>(i)], i);
    if (arrays.mStream[0])
        mesh->InitMaterialIndices(E::eByPolygon);
    // The index obtained for a colour on this node, -1 while there is none, so that later polygons
    // need no new lookup. After a failed lookup the polygon takes 0 and the next one asks again.
    int remembered[kColors];
    std::fill(remembered, remembered + kColors, -1);
    const std::vector<int>& stream = arrays.mStream;
    // ReadVertex wrote these records with exactly as many indices as their count says, so the end
    // of a record is not tested here.
    for (size_t i = 2; i + 2 <= stream.size();) {
        const int count = stream[i];
        const int color = stream[i + 1];
        const size_t first = i + 2;
        i = first + static_cast<size_t>(count);
        if (count <= 2)
            continue;
        bool valid = true;
        for (size_t k = first; k < i; ++k)
            valid = valid && stream[k] >= 0 && stream[k] < points;
        if (!valid) {
            // Counted over the whole pass; Run puts the total into the reader's message.
            ++mDroppedFaces;
            continue;
        }
        int material = 0;
        if (color >= 1 && color < kColors) {
            if (remembered[color] < 0)
                remembered[color] = mesh->AM(ColorMaterial(color), 0, node, false);
            material = std::max(0, remembered[color]);
        }
        mesh->BeginPolygon(material, -1, -1, true);
        for (size_t k = first; k < i; ++k)
            mesh->AddPolygon(stream[k], -1);
        mesh->EndPolygon();
    }
    return mesh;
}

bool KZelReaderDxf::KReadPass::ReadPolylineToArrays(Arrays& arrays)
{
    std::string layer;
    int color;
    bool vertices = false;
    if (!ReadPolylineHeader(layer, color, vertices))
        return false;
    const size_t base = arrays.mVertices.size();
    while (vertices && ReadVertex(arrays, base, color)) {
    }
    // ReadVertex also stops when the input ends, so its false tells nothing by itself. Only an
    // abort is a failure here; a file that was cut shows at the caller's next GetLine.
    return !mAborted;
}

bool KZelReaderDxf::KReadPass::ReadPolylineByLayer(LayerArrays& layers)
{
    int color;
    bool vertices = false;
    if (!ReadPolylineHeader(mLayer, color, vertices))
        return false;
    // The header must be read first, as it can change mLayer. The reference stays good because no
    // layer is added while the vertices are read.
    Arrays& arrays = layers[mLayer];
    const size_t base = arrays.mVertices.size();
    while (vertices && ReadVertex(arrays, base, color)) {
    }
    return !mAborted;
}

KZelMesh* KZelReaderDxf::KReadPass::CreateMeshFromArrays(const Arrays& arrays, KZelNode* node)
{
    KZelMesh* mesh = KZelMesh::Create(&mScene, "");
    if (!mesh)
        return nullptr;
    const int points = static_cast<int>(arrays.mVertices.size());
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i)
        mesh->SetControlPointAt(arrays.mVertices[static_cast<size_t>(i)], i);
    if (arrays.mStream[0])
        mesh->InitMaterialIndices(E::eByPolygon);
    int remembered[kColors];
    std::fill(remembered, remembered + kColors, -1);
    const std::vector<int>& stream = arrays.mStream;
    for (size_t i = 2; i + 2 <= stream.size();) {
        const int count = stream[i];
        const int color = stream[i + 1];
        const size_t first = i + 2;
        // A count that reaches past the stream would send the loops below beyond its end, so the
        // whole mesh is given up.
        if (count < 2 || first + static_cast<size_t>(count) > stream.size()) {
            mesh->Destroy();
            return nullptr;
        }
        i = first + static_cast<size_t>(count);
        bool valid = true;
        for (size_t k = first; k < i; ++k)
            valid = valid && stream[k] >= 0 && stream[k] < points;
        if (!valid) {
            ++mDroppedFaces;
            continue;
        }
        int material = -1;
        if (color >= 0 && color < kColors) {
            if (remembered[color] < 0)
                remembered[color] = mesh->AM(ColorMaterial(color), 0, node, false);
            material = std::max(0, remembered[color]);
        }
        mesh->BeginPolygon(material, -1, -1, true);
        // A closing corner that repeats the first is left out; a polygon of two corners
        // gets its last one again, so that it has three.
        const size_t last = stream[first] == stream[i - 1] ? i - 1 : i;
        // The record 4, 1, 7, 8, 9, 7 yields the corners 7, 8, 9. The record 3, 1, 0, 1, 0 yields
        // 0, 1 and then gets its closing 0 back, which makes 0, 1, 0.
        for (size_t k = first; k < last; ++k)
            mesh->AddPolygon(stream[k], -1);
        if (last - first == 2)
            mesh->AddPolygon(stream[i - 1], -1);
        mesh->EndPolygon();
    }
    return mesh;
}

// ---------------------------------------------------------------------------------------
// Entity sections

bool KZelReaderDxf::KReadPass::ReadEntities(KZelNode* parent)
{
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code != 0)
            continue;
        if (value == "ENDSEC" || value == "ENDBLK")
            return true;
        const bool polyline = value == "POLYLINE";
        if (polyline || value == "3DFACE") {
            // The node comes first because the mesh readers pass it on when they look up
            // materials. It joins the parent only once it has a mesh. An abort or a cut file needs
            // no test here: the next GetLine fails and the loop ends in false.
            KZelNode* node = NewNode(polyline ? "POLYLINE" : "3DFACE", true);
            if (!node)
                return Abort("A node cannot be made");
            KZelMesh* mesh = polyline ? ReadPolyline(node) : Read3DFace(node);
            if (mesh) {
                node->SetNodeAttribute(mesh);
                parent->AddChild(node);
            } else {
                node->Destroy();
            }
        } else if (value == "INSERT" && !ReadInsert(parent)) {
            return false;
        }
    }
    return false;
}

bool KZelReaderDxf::KReadPass::ReadEntitiesByLayer(KZelNode* parent)
{
    // Faces of one layer can be scattered over the section, so they gather here and the layer
    // nodes are made after its end. Insertions do not gather: they become nodes of their own as
    // they are met.
    LayerArrays layers;
    int code;
    std::string_view value;
    bool ended = false;
    while (!ended && GetLine(code, value)) {
        if (code != 0)
            continue;
        bool read = true;
        if (value == "ENDSEC" || value == "ENDBLK")
            ended = true;
        else if (value == "POLYLINE")
            read = ReadPolylineByLayer(layers);
        else if (value == "3DFACE")
            read = Read3DFaceByLayer(layers);
        else if (value == "INSERT")
            read = ReadInsert(parent);
        // The value went with the entity's pairs: it is not looked at again.
        if (!read)
            return false;
    }
    if (!ended)
        return false;
    for (const auto& layer : layers) {
        KZelNode* node = NewNode(layer.first.c_str(), true);
        if (!node)
            return Abort("A node cannot be made");
        KZelMesh* mesh = CreateMeshFromArrays(layer.second, node);
        if (!mesh) {
            node->Destroy();
            continue;
        }
        node->SetNodeAttribute(mesh);
        const auto entry = mLayerTable.find(layer.first);
        if (entry != mLayerTable.end() && entry->second < 0) {
            // A layer that is off.
            node->SetVisibility(false);
            node->Show.Set(false);
        }
        parent->AddChild(node);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Blocks

void KZelReaderDxf::KReadPass::IndexBlocks()
{
    // Set before the scan, so that a scan that finds nothing is not repeated at the next
    // insertion.
    mBlocksIndexed = true;
    int code;
    std::string_view value;
    if (mBlocksPosition >= 0) {
        if (!Seek(mBlocksPosition))
            return;
    } else {
        // No BLOCKS section came before the entities, so one is searched for from the present
        // position on. ReadInsert finds its own way back afterwards.
        bool found = false;
        while (!found && GetLine(code, value))
            if (code == 0 && value == "SECTION")
                found = GetLine(code, value) && code == 2 && value == "BLOCKS";
        if (!found)
            return;
        mBlocksPosition = Tell();
    }
    // Every insertion would otherwise scan the blocks again: each name is noted once, where
    // the scan first meets it.
    while (GetLine(code, value)) {
        if (code == 0 && value == "EOF")
            return;
        if (code != 0 || value != "BLOCK")
            continue;
        bool read;
        while ((read = GetLine(code, value)) && code != 0 && code != 2) {
        }
        if (!read)
            return;
        // The position noted lies just behind the name, where ReadBlockHeader goes on with the
        // rest of the header. When a name is repeated, emplace keeps the first block.
        if (code == 2)
            mBlocks.emplace(value, Tell());
        else if (value == "ENDSEC")
            return;
    }
}

// Answering true also moves the reader into the block, so the caller must have noted where to
// return to.
bool KZelReaderDxf::KReadPass::FindBlock(const std::string& name)
{
    if (!mBlocksIndexed)
        IndexBlocks();
    const auto found = mBlocks.find(name);
    return found != mBlocks.end() && Seek(found->second);
}

bool KZelReaderDxf::KReadPass::ReadBlockHeader(double base[3], int& flags)
{
    base[0] = base[1] = base[2] = 0.0;
    flags = 0;
    int code;
    std::string_view value;
    while (GetLine(code, value)) {
        if (code == 0) {
            // This pair is the block's first entity or its end, and the loop in ReadBlock has to
            // see it.
            PushBack();
            return true;
        }
        if (code == 10 || code == 20 || code == 30)
            meshtext::ScanDoubles(value, &base[code / 10 - 1], 1);
        else if (code == 70)
            meshtext::ScanInt(value, flags);
    }
    return false;
}

bool KZelReaderDxf::KReadPass::ReadInsert(KZelNode* parent)
{
    std::string name;
    Placement placement;
    int code;
    std::string_view value;
    int64_t end = -1;
    for (;;) {
        // Taken before the pair is read, so end becomes the start of the pair behind the
        // insertion. PushBack would not do, since the jump to the block discards a pushed pair.
        const int64_t position = Tell();
        if (!GetLine(code, value))
            return false;
        if (code == 0) {
            end = position;
            break;
        }
        if (code == 2)
            name = value;
        else if (code == 10 || code == 20 || code == 30)
            meshtext::ScanDoubles(value, &placement.mT[code / 10 - 1], 1);
        else if (code >= 41 && code <= 43)
            meshtext::ScanDoubles(value, &placement.mS[code - 41], 1);
        else if (code == 50)
            meshtext::ScanDoubles(value, &placement.mRotation, 1);
    }
    double base[3];
    int flags;
    if (!name.empty() && FindBlock(name) && ReadBlockHeader(base, flags)) {
        // The limits are tested before a node is made. mInProgress holds the blocks now being
        // read, so a name found there means a cycle, as when A inserts B and B inserts A, and its
        // size is the nesting depth. The budget stops what the other two let through: ten levels
        // of blocks, each inserting the next ten times, ask for 10 to the power of 10 nodes.
        if (mInProgress.count(name))
            return Abort("The block \"" + name + "\" inserts itself, directly or through other blocks");
        if (static_cast<int>(mInProgress.size()) >= kMaxBlockDepth)
            return Abort("Blocks are nested more than " + std::to_string(kMaxBlockDepth) + " deep");
        if (--mInstanceBudget < 0)
            return Abort("Block insertions make more nodes than the drawing's file can describe");
        for (int axis = 0; axis < 3; ++axis)
            placement.mT[axis] += base[axis];
        KName renamed(name.c_str());
        mRenaming.Rename(renamed);
        mInProgress.insert(name);
        // The result is not used: an abort is found in mAborted below, and a block whose end is
        // missing adds nothing to the parent while reading goes on behind the insertion.
        ReadBlock(parent, renamed.GetCurrentName(), placement, false);
        mInProgress.erase(name);
    }
    if (mAborted)
        return false;
    Seek(end);
    return true;
}

bool KZelReaderDxf::KReadPass::ReadBlock(KZelNode* parent, const std::string& name, const Placement& placement,
                                         bool nestedToParent)
{
    // ReadInsert has already renamed the name, so it is taken as it stands.
    KZelNode* node = NewNode(name.c_str(), false);
    if (!node)
        return Abort("A node cannot be made");
    Arrays arrays;
    bool insertedIntoNode = false;
    bool ended = false;
    int code;
    std::string_view value;
    while (!ended && GetLine(code, value)) {
        if (code != 0)
            continue;
        bool read = true;
        if (value == "ENDBLK" || value == "ENDSEC") {
            ended = true;
        } else if (value == "POLYLINE") {
            read = ReadPolylineToArrays(arrays);
        } else if (value == "3DFACE") {
            read = Read3DFaceToArrays(arrays);
        } else if (value == "INSERT") {
            read = ReadInsert(nestedToParent ? parent : node);
            // A node that insertions went under is kept as their parent, even without polygons of
            // its own.
            insertedIntoNode = insertedIntoNode || !nestedToParent;
        }
        if (!read)
            return false;
    }
    if (!ended)
        return false;
    // The two flags are there from the start, so a size above 2 means at least one record.
    const bool polygons = arrays.mStream.size() > 2;
    if (polygons)
        if (KZelMesh* mesh = CreateMeshFromArrays(arrays, node))
            node->SetNodeAttribute(mesh);
    // A block that brings no polygons and no insertions leaves no node, which is not a failure.
    if (!polygons && !insertedIntoNode) {
        node->Destroy();
        return true;
    }
    const double* t = placement.mT;
    const double* s = placement.mS;
    if (s[0] != 1.0 || s[1] != 1.0 || s[2] != 1.0)
        node->LclScaling.Set(Double3(s[0], s[2], -s[1]));
    // The file's z axis is the scene's y, as in ScenePoint, so the insertion's rotation turns
    // about y. In the same way a shift of (1, 2, 3) becomes (1, 3, -2) below.
    if (placement.mRotation != 0.0)
        node->LclRotation.Set(Double3(0.0, placement.mRotation, 0.0));
    if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0)
        node->LclTranslation.Set(Double3(t[0], t[2], -t[1]));
    parent->AddChild(node);
    return true;
}

// ---------------------------------------------------------------------------------------
// KZelReaderDxf

KZelReaderDxf::KZelReaderDxf(KZelSdkManager& manager, int id)
    : KZelReader(manager, id), mFile(ZelSdkAllocObject<KZelFile>())
{
}

KZelReaderDxf::~KZelReaderDxf()
{
    // Closing uses mFile, so it must come before the object is freed.
    FileClose();
    ZelSdkFreeObject(mFile);
}

bool KZelReaderDxf::FileOpen(char* fileName)
{
    // A file that was open is closed first, and stays closed if the new one cannot be opened.
    FileClose();
    // A folder opens for reading but never reads.
    platform::FileStatus status;
    const bool folder = fileName && platform::GetFileStatus(fileName, status) && status.isFolder;
    if (mFile && fileName && !folder && mFile->Open(fileName, "rb")) {
        // Kept because KReadPass asks for the file's size by this name.
        mFileName = fileName;
        return true;
    }
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

bool KZelReaderDxf::FileClose()
{
    // Having nothing open counts as closed. The name is emptied even when Close fails.
    const bool closed = !IsFileOpen() || mFile->Close();
    mFileName.Empty();
    return closed;
}

bool KZelReaderDxf::IsFileOpen() { return mFile && mFile->IsOpened(); }

bool KZelReaderDxf::GetReadOptions(bool) { return true; }

bool KZelReaderDxf::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eDocumentNotSupported);
        return false;
    }
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The pass binds a reference to *mFile, which the test above has shown to exist and be open.
    // Its tables and caches last for this one read, and Run starts again at position 0, so a file
    // left open can be read more than once.
    KReadPass pass(*this, *scene);
    return pass.Run();
}

} // namespace zelsdk_2012_0
