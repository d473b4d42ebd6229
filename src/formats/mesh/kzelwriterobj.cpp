#include "formats/mesh/kzelwriterobj.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "formats/mesh/kzelmeshdeformation.h"
#include "formats/mesh/kzelmeshnames.h"
#include "formats/mesh/kzelmeshtext.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelmeshinternal.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzeliosettings.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelwriteundo.h"
#include "platform/files.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelmaterialconverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

constexpr size_t kCopyBlock = 64 * 1024;
/// Room for an int's text on a face line: more than it takes, so that a copy of it moves a
/// whole block.
constexpr size_t kNumberRoom = 16;
static_assert(kNumberRoom >= meshtext::kIntText, "an int's text fits its room");

/// The direction transformed by the 3x3 part of the matrix (row vectors).
KZelVector4 TransformDirection(const KZelXMatrix& matrix, const KZelVector4& v)
{
    KZelVector4 result(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < 3; ++j)
        result[j] = v[0] * matrix.Get(0, j) + v[1] * matrix.Get(1, j) + v[2] * matrix.Get(2, j);
    return result;
}

/// A statement of numbers: the keyword, then each value after a blank.
void PutStatement(meshtext::KTextOutput& out, std::string_view keyword, std::initializer_list<double> values)
{
    out.PutFilled(keyword.size() + values.size() * (1 + meshtext::kFixedText) + 1, [&](char* at) {
        at = std::copy(keyword.begin(), keyword.end(), at);
        for (double value : values) {
            *at++ = ' ';
            at = meshtext::PutFixedAt(at, value);
        }
        *at++ = '\n';
        return at;
    });
}

KZelVector4 Normalized(KZelVector4 v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    return v;
}

/// Where an element keeps its values, its index array read once: the place in its direct array
/// of the value of a control point, a corner or a polygon, -1 where it holds none.
template <typename Element>
class KElementPlaces
{
public:
    explicit KElementPlaces(Element& element)
        : mMapping(element.GetMappingMode()), mDirectCount(element.GetDirectArray().GetCount())
    {
        if (element.GetReferenceMode() != E::eDirect)
            mIndices.emplace(&element.GetIndexArray(), KZelLayerElementArray::eReadLock);
    }

    /// The place of the value at an index of the element's mapping, as its reference mode
    /// reaches it.
    int Direct(int index) const
    {
        int direct = index;
        if (mIndices)
            direct = mIndices->Has(index) ? (*mIndices)[index] : -1;
        return direct >= 0 && direct < mDirectCount ? direct : -1;
    }

    /// The place of the value of polygon p's corner at polygon-vertex position pv on control
    /// point c.
    int Of(int p, int pv, int c) const
    {
        switch (mMapping) {
        case E::eByVertice:
            return Direct(c);
        case E::eByPolygonVertex:
            return Direct(pv);
        case E::eByPolygon:
            return Direct(p);
        case E::eAllSame:
            return Direct(0);
        default:
            return -1;
        }
    }

private:
    E::EMappingMode mMapping;
    int mDirectCount;
    std::optional<KZelLockedValues<int>> mIndices;
};

/// The normals a mesh writes: one per control point when they map by control point, else one
/// per polygon corner, each at the direct-array place its mapping gives. They are read from
/// the element as they are written; a deformation takes them out, with their points and
/// places, to put them back moved.
class MeshNormals
{
public:
    /// A normal that cannot be found, or a corner on no control point, leaves the mesh
    /// without normals.
    MeshNormals(KZelMesh& mesh, KZelLayerElementNormal* element) : mMesh(mesh)
    {
        if (!element)
            return;
        mPerPoint = element->GetMappingMode() == E::eByVertice;
        mElement = element;
        const int points = mesh.GetControlPointsCount();
        bool found = true;
        ForEach([&](int direct, int point) { found = found && direct >= 0 && point >= 0 && point < points; });
        if (!found)
            mElement = nullptr;
    }

    bool Empty() const { return !mElement; }
    bool PerPoint() const { return mPerPoint; }
    KZelLayerElementNormal* Element() const { return mElement; }

    /// Calls visit(place, point) for each normal, in the order they are written.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        const KElementPlaces<KZelLayerElementNormal> places(*mElement);
        if (mPerPoint) {
            for (int c = 0; c < mMesh.GetControlPointsCount(); ++c)
                visit(places.Direct(c), c);
            return;
        }
        int pv = 0;
        for (int p = 0; p < mMesh.GetPolygonCount(); ++p)
            for (int k = 0; k < mMesh.GetPolygonSize(p); ++k, ++pv) {
                const int point = mMesh.GetPolygonVertex(p, k);
                visit(places.Of(p, pv, point), point);
            }
    }

    /// The normals' places, points and values as the element holds them now, for a
    /// deformation to move; once taken out, the values are written from mValues.
    void TakeOut()
    {
        const KZelLockedValues<KZelVector4> values(&mElement->GetDirectArray(), KZelLayerElementArray::eReadLock);
        ForEach([&](int direct, int point) {
            mDirect.push_back(direct);
            mPointOf.push_back(point);
            mValues.push_back(values.Has(direct) ? values[direct] : KZelVector4());
        });
    }

    std::vector<int> mDirect;
    std::vector<int> mPointOf;
    std::vector<KZelVector4> mValues;

private:
    KZelMesh& mMesh;
    KZelLayerElementNormal* mElement = nullptr;
    bool mPerPoint = false;
};

} // namespace

/// The output files of one export, and what the write under way does to the scene.
struct KZelWriterObj::KFiles
{
    meshtext::KTextOutput mObj;
    meshtext::KTextOutput mLibrary;
    /// The undo of the write under way; null outside a write.
    KZelWriteUndo* mUndo = nullptr;
    bool mTriangulate = false;
    bool mDeformation = true;
    /// The nodes that show a copy of their geometry, the only geometry the write changes.
    std::unordered_set<const KZelNode*> mStandIns;

    /// Whether the write changes the node's geometry where it stands: it tessellates NURBS and
    /// patches, cuts a mesh that does not hold its triangles already, and bends the points of
    /// a mesh with deformers.
    bool ChangedInPlace(KZelNode& node) const
    {
        const KZelMesh* mesh = node.GetMesh();
        if (!mesh || node.GetGeometry() != mesh)
            return true;
        if (mTriangulate && !zelconversion::HoldsItsTriangles(*mesh))
            return true;
        return mDeformation && Deformed(*mesh);
    }
    static bool Deformed(const KZelMesh& mesh)
    {
        return mesh.GetDeformerCount(KZelDeformer::eBlendShape) > 0 || mesh.GetDeformerCount(KZelDeformer::eSkin) > 0;
    }
};

// ---------------------------------------------------------------------------------------
// One write pass

class KZelWriterObj::KWritePass
{
public:
    KWritePass(KZelWriterObj& writer, KZelScene& scene) : mWriter(writer), mScene(scene), mFiles(*writer.mFiles) {}
    ~KWritePass()
    {
        if (mDefaultMaterial)
            mDefaultMaterial->Destroy();
    }

    bool Run();

private:
    struct Record
    {
        KZelSurfaceMaterial* mMaterial;
        KZelTexture* mTexture;
        std::string mName;
    };

    bool InitNodes(KZelNode* node);
    bool TriangulateGeometry(KZelNode* node);
    bool InitMtlLib();
    void WriteNode(KZelNode* node, bool recursive);
    void WriteMesh(KZelNode* node, KZelMesh& mesh);
    void Deform(KZelMesh& mesh, const KZelXMatrix& global, MeshNormals& normals);
    void UsePair(KZelSurfaceMaterial* material, KZelTexture* texture);
    void WriteMaterial(const std::string& name, KZelSurfaceMaterial* material, KZelTexture* texture);
    bool CopyTextureFile(const char* path);
    int FindObjMaterial(KZelSurfaceMaterial* material, KZelTexture* texture) const;
    void Message(const std::string& text) { mWriter.mMessage += text.c_str(); }

    KZelWriterObj& mWriter;
    KZelScene& mScene;
    KFiles& mFiles;
    std::string mLibraryName;
    int mVertexCounter = 1;
    int mUVCounter = 1;
    int mNormalCounter = 1;
    KZelSurfaceMaterial* mDefaultMaterial = nullptr;
    std::vector<Record> mRecords;
    KNumberRenamingStrategy mRenaming;
};

bool KZelWriterObj::KWritePass::Run()
{
    mWriter.PreprocessScene(mScene);
    if (!InitNodes(mScene.GetRootNode()))
        return false;
    mFiles.mObj.Put("# \n# Brineholt OBJ file\n# Created with Quorvel ZEL\n# \n");
    if (mWriter.mHasMaterials) {
        if (!InitMtlLib()) {
            mWriter.mError.SetLastErrorID(eFileNotCreated);
            return false;
        }
        mFiles.mObj.Print("mtllib %s\n\n", meshtext::PlainName(mLibraryName).c_str());
        KName name("default");
        mRenaming.Rename(name);
        mDefaultMaterial = KZelSurfaceMaterial::Create(mWriter.mManager, name.GetCurrentName());
    }
    WriteNode(mScene.GetRootNode(), true);
    // Both files are complete before either replaces an old one, and the library goes first:
    // an OBJ file in place always finds the library it names.
    const bool library = !mFiles.mLibrary.IsOpen() || mFiles.mLibrary.Flush();
    if (!library || !mFiles.mObj.Flush() || !(!mFiles.mLibrary.IsOpen() || mFiles.mLibrary.Commit()) ||
        !mFiles.mObj.Commit()) {
        mFiles.mObj.Discard();
        mFiles.mLibrary.Discard();
        mWriter.mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    mWriter.PostprocessScene(mScene);
    return true;
}

bool KZelWriterObj::KWritePass::InitNodes(KZelNode* node)
{
    if (!node)
        return false;
    if (IsGeometryNode(node)) {
        TriangulateGeometry(node);
        mWriter.CheckMaterials(node);
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        InitNodes(node->GetChild(i));
    return true;
}

bool KZelWriterObj::KWritePass::TriangulateGeometry(KZelNode* node)
{
    // The caller's own geometry is never cut, nor a mesh that would come back as it is.
    if (!mFiles.mStandIns.count(node))
        return false;
    const KZelMesh* mesh = node->GetMesh();
    const int type = node->GetNodeAttribute()->GetAttributeType();
    if (type == KZelNodeAttribute::eAttributeMesh && (!mFiles.mTriangulate || zelconversion::HoldsItsTriangles(*mesh)))
        return false;
    KZelGeometryConverter converter(mWriter.mManager);
    return converter.TriangulateInPlace(node);
}

bool KZelWriterObj::KWritePass::InitMtlLib()
{
    // Beside the OBJ file, under its name with the extension "mtl", its letter case kept.
    std::string path = ChangeFileExtension(mWriter.mFileName, ".mtl").Buffer();
    if (path == mWriter.mFileName.Buffer())
        path += ".mtl";
    if (!mFiles.mLibrary.Open(path.c_str()))
        return false;
    mLibraryName = ExtractFileName(path.c_str()).Buffer();
    mFiles.mLibrary.Put("# \n# Brineholt material file\n# Created with Quorvel ZEL\n# \n");
    return true;
}

void KZelWriterObj::KWritePass::WriteNode(KZelNode* node, bool recursive)
{
    if (KZelMesh* mesh = node->GetMesh())
        WriteMesh(node, *mesh);
    for (int i = 0; recursive && i < node->GetChildCount(); ++i)
        WriteNode(node->GetChild(i), true);
}

void KZelWriterObj::KWritePass::Deform(KZelMesh& mesh, const KZelXMatrix& global, MeshNormals& normals)
{
    KZelVector4* points = mesh.GetControlPoints();
    const int count = mesh.GetControlPointsCount();
    if (!points || count <= 0)
        return;
    // Normal tips move with their points: a blend shape carries a tip as far as its point,
    // a skin turns it with its point's transform.
    if (!normals.Empty())
        normals.TakeOut();
    std::vector<KZelVector4> tips = normals.mValues;
    for (size_t k = 0; k < tips.size(); ++k)
        for (int axis = 0; axis < 3; ++axis)
            tips[k][axis] += points[normals.mPointOf[k]][axis];
    if (mesh.GetDeformerCount(KZelDeformer::eBlendShape) > 0) {
        const std::vector<KZelVector4> before(points, points + count);
        KZelMeshDeformation::ComputeShapeDeformation(&mesh, points);
        for (size_t k = 0; k < tips.size(); ++k)
            for (int axis = 0; axis < 3; ++axis)
                tips[k][axis] += points[normals.mPointOf[k]][axis] - before[normals.mPointOf[k]][axis];
    }
    if (mesh.GetDeformerCount(KZelDeformer::eSkin) > 0) {
        KZelMeshDeformation::ComputeLinkDeformation(global, &mesh, points, KZelMeshDeformation::eEvaluated);
        KZelMeshDeformation::ComputeLinkDeformation(global, &mesh, tips.data(), static_cast<int>(tips.size()),
                                                    normals.mPointOf.data(), KZelMeshDeformation::eEvaluated);
    }
    // The deformed normals stay in the mesh, as the deformed points do.
    if (tips.empty())
        return;
    for (size_t k = 0; k < tips.size(); ++k) {
        KZelVector4 normal = normals.mValues[k];
        for (int axis = 0; axis < 3; ++axis)
            normal[axis] = tips[k][axis] - points[normals.mPointOf[k]][axis];
        normals.mValues[k] = normal;
        normals.Element()->GetDirectArray().SetAt(normals.mDirect[k], normal);
    }
}

void KZelWriterObj::KWritePass::WriteMesh(KZelNode* node, KZelMesh& mesh)
{
    meshtext::KTextOutput& out = mFiles.mObj;
    KZelLayer* layer = mesh.GetLayerCount() > 0 ? mesh.GetLayer(0) : nullptr;
    const int N = mesh.GetControlPointsCount();
    const int P = mesh.GetPolygonCount();
    const int M = mesh.GMC(0, node);
    const int T = mesh.GTC(0, E::eDiffuseTextures);
    const KZelLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    const KZelLayerElementTexture* textures = layer ? layer->GetTextures(E::eDiffuseTextures) : nullptr;
    KZelLayerElementUV* uvs = layer ? layer->GetUVs(E::eDiffuseTextures) : nullptr;
    const int materialMapping = materials ? materials->GetMappingMode() : 0;
    const int textureMapping = textures ? textures->GetMappingMode() : 0;
    const int vertexBase = mVertexCounter;
    const int uvBase = mUVCounter;
    const int normalBase = mNormalCounter;

    MeshNormals normals(mesh, layer ? layer->GetNormals() : nullptr);

    const KZelXMatrix global = node->EvaluateGlobalTransform(kTimeInfinite);
    const KZelXMatrix normalMatrix = global.Inverse().Transpose();
    out.Print("g %s\n", meshtext::PlainName(node->GetNameWithoutNameSpacePrefix().Buffer()).c_str());

    if (mFiles.mDeformation && mFiles.mStandIns.count(node) && KFiles::Deformed(mesh))
        Deform(mesh, global, normals);

    const KZelVector4* points = mesh.GetControlPoints();
    for (int i = 0; points && i < N; ++i) {
        const KZelVector4 p = global.MultT(points[i]);
        PutStatement(out, "v", {p[0], p[1], p[2]});
        ++mVertexCounter;
    }

    // Texture coordinates: in order, or one per corner when textures map by polygon.
    bool uvsWritten = false;
    bool sequentialUVs = false;
    std::optional<KElementPlaces<KZelLayerElementUV>> uvPlaces;
    if (uvs) {
        uvPlaces.emplace(*uvs);
        const KZelLockedValues<KZelVector2> direct(&uvs->GetDirectArray(), KZelLayerElementArray::eReadLock);
        auto write = [&](KZelVector2 uv, bool swap) {
            PutStatement(out, "vt", {swap ? uv[1] : uv[0], swap ? uv[0] : uv[1]});
            ++mUVCounter;
        };
        if (T == 0 || textureMapping == E::eAllSame) {
            const KZelTexture* last =
                T > 0 ? static_cast<KZelTexture*>(mesh.GT(T - 1, 0, E::eDiffuseTextures)) : nullptr;
            const bool swap = last && last->GetSwapUV();
            for (int i = 0; i < direct.Count(); ++i)
                write(direct[i], swap);
            uvsWritten = true;
        } else if (textureMapping == E::eByPolygon) {
            KZelLayerElementArrayTemplate<int>* indices = nullptr;
            mesh.GetTextureIndices(&indices, E::eDiffuseTextures);
            int pv = 0;
            for (int p = 0; p < P; ++p) {
                const int entry = indices && p < indices->GetCount() ? indices->GetAt(p) : -1;
                const KZelTexture* texture = static_cast<KZelTexture*>(mesh.GT(entry, 0, E::eDiffuseTextures));
                const bool swap = texture && texture->GetSwapUV();
                for (int k = 0; k < mesh.GetPolygonSize(p); ++k, ++pv) {
                    const int index = uvPlaces->Of(p, pv, mesh.GetPolygonVertex(p, k));
                    write(direct.Has(index) ? direct[index] : KZelVector2(0.0, 0.0), swap);
                }
            }
            uvsWritten = sequentialUVs = true;
        }
    }

    auto writeNormal = [&](const KZelVector4& value) {
        const KZelVector4 n = Normalized(TransformDirection(normalMatrix, value));
        PutStatement(out, "vn", {n[0], n[1], n[2]});
        ++mNormalCounter;
    };
    if (!normals.mValues.empty()) {
        for (const KZelVector4& value : normals.mValues)
            writeNormal(value);
    } else if (!normals.Empty()) {
        const KZelLockedValues<KZelVector4> values(&normals.Element()->GetDirectArray(), KZelLayerElementArray::eReadLock);
        normals.ForEach([&](int direct, int) { writeNormal(values.Has(direct) ? values[direct] : KZelVector4()); });
    }

    // Materials and textures: one pair for the whole mesh, or a switch where polygons change.
    const bool single =
        (M == 0 || materialMapping == E::eAllSame) && (T == 0 || textureMapping == E::eAllSame);
    if ((M > 0 || T > 0) && single) {
        UsePair(M > 0 ? static_cast<KZelSurfaceMaterial*>(mesh.GM(M - 1, 0, node)) : mDefaultMaterial,
                T > 0 ? static_cast<KZelTexture*>(mesh.GT(T - 1, 0, E::eDiffuseTextures)) : nullptr);
    } else if (mWriter.mHasMaterials && M == 0 && T == 0) {
        UsePair(mDefaultMaterial, nullptr);
    }
    KZelLayerElementArrayTemplate<int>* materialIndices = nullptr;
    KZelLayerElementArrayTemplate<int>* textureIndices = nullptr;
    mesh.GetMaterialIndices(&materialIndices);
    if (T > 0)
        mesh.GetTextureIndices(&textureIndices, E::eDiffuseTextures);
    auto entry = [](const KZelLayerElementArrayTemplate<int>* array, int i) {
        return array && i >= 0 && i < array->GetCount() ? array->GetAt(i) : -1;
    };

    KZelSurfaceMaterial* lastMaterial = nullptr;
    KZelTexture* lastTexture = nullptr;
    const int* corners = mesh.GetPolygonVertices();
    const int64_t cornerCount = corners ? mesh.GetPolygonVertexCount() : 0;
    int pv = 0;
    for (int p = 0; p < P; ++p) {
        const int size = mesh.GetPolygonSize(p);
        if (!single) {
            KZelSurfaceMaterial* material = nullptr;
            if (M == 0)
                material = mDefaultMaterial;
            else if (materialMapping == E::eAllSame)
                material = static_cast<KZelSurfaceMaterial*>(mesh.GM(M - 1, 0, node));
            else if (materialMapping == E::eByPolygon)
                material = static_cast<KZelSurfaceMaterial*>(mesh.GM(entry(materialIndices, p), 0, node));
            else if (materialMapping == E::eByVertice && size > 0)
                material = static_cast<KZelSurfaceMaterial*>(
                    mesh.GM(entry(materialIndices, mesh.GetPolygonVertex(p, 0)), 0, node));
            else if (materialMapping == E::eByPolygonVertex)
                // Its first corner's: the file holds one material a face.
                material = static_cast<KZelSurfaceMaterial*>(mesh.GM(entry(materialIndices, pv), 0, node));
            KZelTexture* texture = nullptr;
            if (T > 0 && textureMapping == E::eAllSame)
                texture = static_cast<KZelTexture*>(mesh.GT(T - 1, 0, E::eDiffuseTextures));
            else if (T > 0 && textureMapping == E::eByPolygon)
                texture = static_cast<KZelTexture*>(mesh.GT(entry(textureIndices, p), 0, E::eDiffuseTextures));
            if ((material != lastMaterial || texture != lastTexture) && material)
                UsePair(material, texture);
            lastMaterial = material;
            lastTexture = texture;
        }
        // "f", then each corner's point, UV and normal numbers, read straight from the
        // corners; a corner that leads nowhere is on no point.
        const int first = mesh.GetPolygonVertexIndex(p);
        out.PutFilled(2 + static_cast<size_t>(size) * (3 + 3 * kNumberRoom), [&](char* at) {
            *at++ = 'f';
            for (int k = 0; k < size; ++k, ++pv) {
                const int64_t position = static_cast<int64_t>(first) + k;
                const int c = position >= 0 && position < cornerCount ? corners[position] : -1;
                *at++ = ' ';
                // UVs and normals kept by point often carry the point's own number: its digits
                // are made once, and copied whole (the room allows) wherever they are due.
                const int point = c + vertexBase;
                char pointText[kNumberRoom] = {};
                const size_t pointLength = static_cast<size_t>(meshtext::PutIntAt(pointText, point) - pointText);
                auto put = [&](int number) {
                    if (number != point)
                        return meshtext::PutIntAt(at, number);
                    std::memcpy(at, pointText, kNumberRoom);
                    return at + pointLength;
                };
                at = put(point);
                if (normals.Empty() && !uvsWritten)
                    continue;
                *at++ = '/';
                if (uvsWritten) {
                    const int index = sequentialUVs ? pv : uvPlaces->Of(p, pv, c);
                    at = put(index >= 0 ? uvBase + index : 0);
                }
                if (!normals.Empty()) {
                    *at++ = '/';
                    at = put(normalBase + (normals.PerPoint() ? c : pv));
                }
            }
            *at++ = '\n';
            return at;
        });
    }
}

void KZelWriterObj::KWritePass::UsePair(KZelSurfaceMaterial* material, KZelTexture* texture)
{
    if (!material)
        return;
    int record = FindObjMaterial(material, texture);
    if (record < 0) {
        std::string name = material->GetNameWithoutNameSpacePrefix().Buffer();
        const size_t blank = name.find(' ');
        if (blank != std::string::npos)
            name[blank] = '_';
        KName renamed(name.c_str());
        mRenaming.Rename(renamed);
        mRecords.push_back(Record{material, texture, meshtext::PlainName(renamed.GetCurrentName())});
        record = static_cast<int>(mRecords.size()) - 1;
        WriteMaterial(mRecords.back().mName, material, texture);
    }
    mFiles.mObj.Print("usemtl %s\n", mRecords[static_cast<size_t>(record)].mName.c_str());
}

int KZelWriterObj::KWritePass::FindObjMaterial(KZelSurfaceMaterial* material, KZelTexture* texture) const
{
    for (size_t i = 0; i < mRecords.size(); ++i)
        if (mRecords[i].mMaterial == material && mRecords[i].mTexture == texture)
            return static_cast<int>(i);
    return -1;
}

void KZelWriterObj::KWritePass::WriteMaterial(const std::string& name, KZelSurfaceMaterial* material,
                                             KZelTexture* texture)
{
    meshtext::KTextOutput& out = mFiles.mLibrary;
    if (!out.IsOpen())
        return;
    out.Print("\nnewmtl %s\n", name.c_str());
    const KZelFileTexture* file = dynamic_cast<const KZelFileTexture*>(texture);
    if (file && file->GetTextureUse() == KZelTexture::eStandard && *file->GetFileName()) {
        CopyTextureFile(file->GetFileName());
        out.Print("map_Kd %s\n", meshtext::PlainName(ExtractFileName(file->GetFileName()).Buffer()).c_str());
    }
    auto color = [&](const char* keyword, Double3 value, double factor) {
        out.Print("%s %lf %lf %lf\n", keyword, value[0] * factor, value[1] * factor, value[2] * factor);
    };
    // The opacity goes out as "d", which every reader takes as opacity; "Tr" is read as
    // opacity by some and as transparency by others.
    auto opacity = [&](Double3 value, double factor) {
        out.Print("d %lf\n", 1.0 - (value[0] + value[1] + value[2]) / 3.0 * factor);
    };

    if (const KZelSurfaceLambert* lambert = dynamic_cast<const KZelSurfaceLambert*>(material)) {
        const KZelSurfacePhong* phong = dynamic_cast<const KZelSurfacePhong*>(material);
        color("Ka", lambert->GetAmbientColor().Get(), lambert->GetAmbientFactor().Get());
        color("Kd", lambert->GetDiffuseColor().Get(), lambert->GetDiffuseFactor().Get());
        if (phong)
            color("Ks", phong->GetSpecularColor().Get(), phong->GetSpecularFactor().Get());
        out.Put(phong ? "illum 2\n" : "illum 1\n");
        if (phong)
            out.Print("Ns %lf\n", phong->GetShininess().Get());
        opacity(lambert->GetTransparentColor().Get(), lambert->GetTransparencyFactor().Get());
        return;
    }
    // Any other material: whatever of the standard properties it has.
    auto lookUp = [&](const char* name, void* value, EZelType type) {
        const KZelProperty property = material->FindProperty(name);
        return property.IsValid() && property.Get(value, type);
    };
    const char* const kColors[3][3] = {{"Ka", KZelSurfaceMaterial::sAmbient, KZelSurfaceMaterial::sAmbientFactor},
                                       {"Kd", KZelSurfaceMaterial::sDiffuse, KZelSurfaceMaterial::sDiffuseFactor},
                                       {"Ks", KZelSurfaceMaterial::sSpecular, KZelSurfaceMaterial::sSpecularFactor}};
    for (const auto& row : kColors) {
        Double3 value;
        double factor = 1.0;
        if (!lookUp(row[1], &value, eZelTypeDouble3))
            continue;
        lookUp(row[2], &factor, eZelTypeDouble);
        color(row[0], value, factor);
    }
    out.Put("illum 2\n");
    double shininess = 0.0;
    if (lookUp(KZelSurfaceMaterial::sShininess, &shininess, eZelTypeDouble))
        out.Print("Ns %lf\n", shininess * 100.0);
    Double3 transparent(0.0);
    double factor = 1.0;
    const bool hasColor = lookUp(KZelSurfaceMaterial::sTransparentColor, &transparent, eZelTypeDouble3);
    const bool hasFactor = lookUp(KZelSurfaceMaterial::sTransparencyFactor, &factor, eZelTypeDouble);
    if (hasColor || hasFactor)
        opacity(hasColor ? transparent : Double3(1.0), factor);
}

bool KZelWriterObj::KWritePass::CopyTextureFile(const char* path)
{
    const KString folder = ExtractDirectoryFromFilePath(mWriter.mFileName);
    const KString name = ExtractFileName(path);
    if (name.IsEmpty() || name == "." || name == "..") {
        Message(std::string("Unable to locate texture file \"") + path + "\".\n");
        return false;
    }
    // The copy takes the texture's plain name in the OBJ file's folder and never replaces
    // anything already there.
    const std::string destination = std::string(folder.IsEmpty() ? "." : folder.Buffer()) + "/" + name.Buffer();
    platform::FileStatus status;
    if (platform::GetFileStatus(destination.c_str(), status, false)) {
        // The texture already beside the output is not copied again; another file of its name
        // is left as it is, and said so.
        if (KFullPath(destination.c_str()) == KFullPath(path))
            return true;
        Message("Texture file \"" + destination + "\" already exists and is not replaced.\n");
        return false;
    }
    std::FILE* source = platform::OpenRegularFile(path);
    if (!source) {
        Message(std::string("Unable to locate texture file \"") + path + "\".\n");
        return false;
    }
    std::FILE* target = platform::CreateNewFile(destination.c_str());
    if (!target) {
        std::fclose(source);
        Message("Error writing texture file \"" + destination + "\".\n");
        return false;
    }
    std::vector<char> block(kCopyBlock);
    bool copied = true;
    for (;;) {
        const size_t read = std::fread(block.data(), 1, block.size(), source);
        if (read > 0 && std::fwrite(block.data(), 1, read, target) != read) {
            copied = false;
            break;
        }
        if (read < block.size()) {
            copied = !std::ferror(source);
            break;
        }
    }
    std::fclose(source);
    copied = std::fclose(target) == 0 && copied;
    if (!copied) {
        platform::RemoveFile(destination.c_str());
        Message("Error writing texture file \"" + destination + "\".\n");
    }
    return copied;
}

// ---------------------------------------------------------------------------------------
// KZelWriterObj

KZelWriterObj::KZelWriterObj(KZelSdkManager& manager, int id)
    : KZelWriter(manager, id), mFiles(std::make_unique<KFiles>())
{
}

KZelWriterObj::~KZelWriterObj() { FileClose(); }

bool KZelWriterObj::FileCreate(char* fileName)
{
    FileClose();
    if (fileName && *fileName) {
        KEnsureDirectoryExistance(fileName);
        if (mFiles->mObj.Open(fileName)) {
            mFileName = fileName;
            return true;
        }
    }
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

bool KZelWriterObj::FileClose()
{
    mFiles->mObj.Discard();
    mFiles->mLibrary.Discard();
    mFileName.Empty();
    return true;
}

bool KZelWriterObj::IsFileOpen() { return mFiles->mObj.IsOpen(); }

void KZelWriterObj::GetWriteOptions() {}

bool KZelWriterObj::Write(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eEmbeddedOutOfSpace);
        return false;
    }
    KZelScene* scene = dynamic_cast<KZelScene*>(document);
    if (!scene) {
        mError.SetLastErrorID(eInvalidDocumentHandle);
        return false;
    }
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mHasMaterials = false;
    if (KZelIOSettings* settings = GetIOSettings()) {
        mFiles->mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", true);
        mFiles->mDeformation = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", true);
    }
    // The pass renames, triangulates and deforms in place: it works on stand-ins of the
    // geometry it changes, and the undo gives the scene back as it was.
    KZelWriteUndo undo(*mManager);
    undo.KeepNames(*scene);
    mFiles->mUndo = &undo;
    KWritePass pass(*this, *scene);
    const bool written = pass.Run();
    mFiles->mUndo = nullptr;
    mFiles->mStandIns.clear();
    if (!written)
        FileClose();
    return written;
}

bool KZelWriterObj::PreprocessScene(KZelScene& scene)
{
    meshtext::RenameForText(scene);
    // The stand-ins copy the names the renaming gave. A mesh the write only reads is written
    // from where it stands: a copy of a large one costs more than writing it.
    if (mFiles->mUndo)
        mFiles->mUndo->KeepGeometries(scene, [this](KZelNode& node) {
            const bool changed = mFiles->ChangedInPlace(node);
            if (changed)
                mFiles->mStandIns.insert(&node);
            return changed;
        });
    KZelMaterialConverter converter(*mManager, nullptr);
    converter.AssignTexturesToLayerElements(scene);
    return true;
}

bool KZelWriterObj::PostprocessScene(KZelScene&) { return false; }

bool KZelWriterObj::IsGeometryNode(KZelNode* node)
{
    const KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    const int type = attribute ? attribute->GetAttributeType() : KZelNodeAttribute::eAttributeUnidentified;
    return type == KZelNodeAttribute::eAttributeMesh || type == KZelNodeAttribute::eAttributeNurb ||
           type == KZelNodeAttribute::eAttributePatch;
}

bool KZelWriterObj::CheckMaterials(KZelNode* node)
{
    KZelLayerContainer* geometry = node ? dynamic_cast<KZelLayerContainer*>(node->GetNodeAttribute()) : nullptr;
    if (geometry && (geometry->GMC(0, node) > 0 || geometry->GTC(0, E::eDiffuseTextures) > 0))
        mHasMaterials = true;
    return true;
}

} // namespace zelsdk_2012_0
