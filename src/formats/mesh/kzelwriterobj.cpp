#include "formats/mesh/kzelwriterobj.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "formats/mesh/kzelmeshdeformation.h"
#include "formats/mesh/kzelmeshnames.h"
#include "formats/mesh/kzelmeshtext.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzeliosettings.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelwriteundo.h"
#include "platform/files.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelmaterialconverter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

constexpr size_t kCopyBlock = 64 * 1024;

/// The direction transformed by the 3x3 part of the matrix (row vectors).
KZelVector4 TransformDirection(const KZelXMatrix& matrix, const KZelVector4& v)
{
    KZelVector4 result(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < 3; ++j)
        result[j] = v[0] * matrix.Get(0, j) + v[1] * matrix.Get(1, j) + v[2] * matrix.Get(2, j);
    return result;
}

KZelVector4 Normalized(KZelVector4 v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    return v;
}

/// The value at an index of an element's direct array as its reference mode reaches it; -1
/// when the element does not hold one there.
template <typename Element>
int DirectIndex(const Element& element, int index)
{
    int direct = index;
    if (element.GetReferenceMode() != E::eDirect) {
        const KZelLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
        direct = index >= 0 && index < indices.GetCount() ? indices.GetAt(index) : -1;
    }
    return direct >= 0 && direct < element.GetDirectArray().GetCount() ? direct : -1;
}

/// Where an element keeps the value of polygon p's corner at polygon-vertex position pv on
/// control point c.
template <typename Element>
int ElementIndex(const Element& element, int p, int pv, int c)
{
    switch (element.GetMappingMode()) {
    case E::eByVertice:
        return DirectIndex(element, c);
    case E::eByPolygonVertex:
        return DirectIndex(element, pv);
    case E::eByPolygon:
        return DirectIndex(element, p);
    case E::eAllSame:
        return DirectIndex(element, 0);
    default:
        return -1;
    }
}

/// The normals a mesh writes: one per control point when they map by control point, else one
/// per polygon corner; each remembers its control point and the direct-array place it came
/// from, so that deformed normals go back where they were.
struct MeshNormals
{
    bool mPerPoint = false;
    std::vector<KZelVector4> mValues;
    std::vector<int> mPointOf;
    std::vector<int> mDirect;

    bool Empty() const { return mValues.empty(); }

    void Gather(KZelMesh& mesh, const KZelLayerElementNormal& element)
    {
        const int points = mesh.GetControlPointsCount();
        mPerPoint = element.GetMappingMode() == E::eByVertice;
        if (mPerPoint) {
            for (int c = 0; c < points; ++c)
                Add(element, DirectIndex(element, c), c);
        } else {
            int pv = 0;
            for (int p = 0; p < mesh.GetPolygonCount(); ++p)
                for (int k = 0; k < mesh.GetPolygonSize(p); ++k, ++pv) {
                    const int point = mesh.GetPolygonVertex(p, k);
                    Add(element, ElementIndex(element, p, pv, point), point);
                }
        }
        // A normal that cannot be found, or a corner on no control point, leaves the mesh
        // without normals.
        for (size_t k = 0; k < mDirect.size(); ++k)
            if (mDirect[k] < 0 || mPointOf[k] < 0 || mPointOf[k] >= points) {
                *this = MeshNormals();
                return;
            }
    }

    void Add(const KZelLayerElementNormal& element, int direct, int point)
    {
        mDirect.push_back(direct);
        mPointOf.push_back(point);
        mValues.push_back(direct >= 0 ? element.GetDirectArray().GetAt(direct) : KZelVector4());
    }
};

} // namespace

/// The output files of one export.
struct KZelWriterObj::KFiles
{
    meshtext::KTextOutput mObj;
    meshtext::KTextOutput mLibrary;
    /// The undo of the write under way; null outside a write.
    KZelWriteUndo* mUndo = nullptr;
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
    bool mTriangulate = false;
    bool mDeformation = true;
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
    if (KZelIOSettings* settings = mWriter.GetIOSettings()) {
        mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", true);
        mDeformation = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", true);
    }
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
    const int type = node->GetNodeAttribute()->GetAttributeType();
    if (type == KZelNodeAttribute::eAttributeMesh && !mTriangulate)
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
    KZelLayerElementNormal* element = mesh.GetLayer(0)->GetNormals();
    for (size_t k = 0; k < tips.size(); ++k) {
        KZelVector4 normal = normals.mValues[k];
        for (int axis = 0; axis < 3; ++axis)
            normal[axis] = tips[k][axis] - points[normals.mPointOf[k]][axis];
        normals.mValues[k] = normal;
        element->GetDirectArray().SetAt(normals.mDirect[k], normal);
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
    const KZelLayerElementUV* uvs = layer ? layer->GetUVs(E::eDiffuseTextures) : nullptr;
    const int materialMapping = materials ? materials->GetMappingMode() : 0;
    const int textureMapping = textures ? textures->GetMappingMode() : 0;
    const int vertexBase = mVertexCounter;
    const int uvBase = mUVCounter;
    const int normalBase = mNormalCounter;

    MeshNormals normals;
    if (const KZelLayerElementNormal* element = layer ? layer->GetNormals() : nullptr)
        normals.Gather(mesh, *element);

    const KZelXMatrix global = node->EvaluateGlobalTransform(kTimeInfinite);
    const KZelXMatrix normalMatrix = global.Inverse().Transpose();
    out.Print("g %s\n", meshtext::PlainName(node->GetNameWithoutNameSpacePrefix().Buffer()).c_str());

    if (mDeformation && (mesh.GetDeformerCount(KZelDeformer::eBlendShape) > 0 ||
                         mesh.GetDeformerCount(KZelDeformer::eSkin) > 0))
        Deform(mesh, global, normals);

    const KZelVector4* points = mesh.GetControlPoints();
    for (int i = 0; points && i < N; ++i) {
        const KZelVector4 p = global.MultT(points[i]);
        out.Print("v %lf %lf %lf\n", p[0], p[1], p[2]);
        ++mVertexCounter;
    }

    // Texture coordinates: in order, or one per corner when textures map by polygon.
    bool uvsWritten = false;
    bool sequentialUVs = false;
    if (uvs) {
        const KZelLayerElementArrayTemplate<KZelVector2>& direct = uvs->GetDirectArray();
        auto write = [&](KZelVector2 uv, bool swap) {
            out.Print("vt %lf %lf\n", swap ? uv[1] : uv[0], swap ? uv[0] : uv[1]);
            ++mUVCounter;
        };
        if (T == 0 || textureMapping == E::eAllSame) {
            const KZelTexture* last =
                T > 0 ? static_cast<KZelTexture*>(mesh.GT(T - 1, 0, E::eDiffuseTextures)) : nullptr;
            const bool swap = last && last->GetSwapUV();
            for (int i = 0; i < direct.GetCount(); ++i)
                write(direct.GetAt(i), swap);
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
                    const int index = ElementIndex(*uvs, p, pv, mesh.GetPolygonVertex(p, k));
                    write(index >= 0 ? direct.GetAt(index) : KZelVector2(0.0, 0.0), swap);
                }
            }
            uvsWritten = sequentialUVs = true;
        }
    }

    for (size_t k = 0; k < normals.mValues.size(); ++k) {
        const KZelVector4 n = Normalized(TransformDirection(normalMatrix, normals.mValues[k]));
        out.Print("vn %lf %lf %lf\n", n[0], n[1], n[2]);
        ++mNormalCounter;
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
        out.Put("f");
        for (int k = 0; k < size; ++k, ++pv) {
            const int c = mesh.GetPolygonVertex(p, k);
            out.Print(" %d", c + vertexBase);
            if (normals.Empty() && !uvsWritten)
                continue;
            out.Put("/");
            if (uvsWritten) {
                const int index = sequentialUVs ? pv : ElementIndex(*uvs, p, pv, c);
                out.Print("%d", index >= 0 ? uvBase + index : 0);
            }
            if (!normals.Empty())
                out.Print("/%d", normalBase + (normals.mPerPoint ? c : pv));
        }
        out.Put("\n");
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
    // The pass renames, triangulates and deforms in place: it works on stand-ins of the
    // geometry, and the undo gives the scene back as it was.
    KZelWriteUndo undo(*mManager);
    undo.KeepNames(*scene);
    mFiles->mUndo = &undo;
    KWritePass pass(*this, *scene);
    const bool written = pass.Run();
    mFiles->mUndo = nullptr;
    if (!written)
        FileClose();
    return written;
}

bool KZelWriterObj::PreprocessScene(KZelScene& scene)
{
    meshtext::RenameForText(scene);
    // The stand-ins copy the names the renaming gave.
    if (mFiles->mUndo)
        mFiles->mUndo->KeepGeometries(scene);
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
