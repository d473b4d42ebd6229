#include "formats/mesh/kzelreaderobj.h"

#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "formats/mesh/kzelmeshtext.h"
#include "formats/mesh/kzelobjlibraries.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzeliosettings.h"
#include "io/kzelrenamingstrategy.h"
#include "platform/files.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "shading/kzelmaterialconverter.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

constexpr size_t kKeywordLength = 20;
constexpr const char* kDefaultGroup = "default";

/// One face corner: 0-based indices into the vertex, texture-coordinate and normal lists, -1
/// for none.
struct Corner
{
    int mVertex;
    int mUV;
    int mNormal;
};

struct Face
{
    size_t mFirst; ///< into the mesh's corners
    int mCount;
    KZelSurfaceMaterial* mMaterial;
    KZelFileTexture* mTexture;
    int mSmoothing;
};

/// The faces of one group, with what every face, or any, has.
struct ObjMesh
{
    std::vector<Corner> mCorners;
    std::vector<Face> mFaces;
    bool mAllNormals = true;
    bool mAllUVs = true;
    bool mAllTextured = true;
    bool mAnyTextured = false;
};

/// A free-form surface statement with its parameter values.
struct ObjSurf
{
    int mType = 0;
    bool mRational = false;
    int mDegreeU = 0;
    int mDegreeV = 0;
    KZelSurfaceMaterial* mMaterial = nullptr;
    KZelFileTexture* mTexture = nullptr;
    double mRange[4] = {0.0, 0.0, 0.0, 0.0}; ///< s0, s1, t0, t1: read, not used
    std::vector<int> mPoints;
    std::vector<double> mU;
    std::vector<double> mV;
};

enum EFreeFormType
{
    eNoFreeForm = 0,
    eBasisMatrix = 1,
    eBezier = 2,
    eBSpline = 3,
    eCardinal = 4,
    eTaylor = 5
};

/// A 1-based (or, when negative, relative) index from the file as a 0-based index into a list
/// of count elements; -1 for 0 and for an index outside the list.
int ConvertIndex(int index, size_t count)
{
    const int64_t i = index;
    const int64_t n = static_cast<int64_t>(count);
    if (i < 0 && n >= -i)
        return static_cast<int>(n + i);
    if (i <= 0 || i > n)
        return -1;
    return static_cast<int>(i - 1);
}

/// "v", "v/vt", "v/vt/vn" or "v//vn"; absent numbers are 0. False without a vertex number.
bool ParseVertexGroup(std::string_view token, int& v, int& vt, int& vn)
{
    v = vt = vn = 0;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= token.size()) {
        size_t slash = token.find('/', start);
        if (slash == std::string_view::npos)
            slash = token.size();
        if (slash > start)
            pieces.push_back(token.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.empty())
        return false;
    const bool normalOnly = token.find("//") != std::string_view::npos;
    meshtext::ScanInt(pieces[0], v);
    if (pieces.size() > 1)
        meshtext::ScanInt(pieces[1], normalOnly ? vn : vt);
    if (!normalOnly && pieces.size() > 2)
        meshtext::ScanInt(pieces[2], vn);
    return v != 0;
}

int FreeFormType(std::string_view word, int current)
{
    static const char* const kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal", "taylor"};
    for (int i = 0; i < 5; ++i)
        if (word == kTypes[i])
            return i + 1;
    return current;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && meshtext::IsSpace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// One read pass

class KZelReaderObj::KReadPass
{
public:
    KReadPass(KZelReaderObj& reader, KZelScene& scene)
        : mReader(reader), mScene(scene), mSource(*reader.mFile),
          mLibraries(ExtractDirectoryFromFilePath(reader.mFileName).Buffer())
    {
    }

    bool Run();

private:
    bool ReadStatement(std::string& keyword, std::string& rest);
    /// False when the statement makes the file unreadable (the error is set).
    bool Statement(const std::string& keyword, const std::string& rest);
    void UseMaterial(const std::string& rest);
    bool ReadFace(const std::string& rest);
    bool ReadSurface(const std::string& rest);
    void SkipToEnd();
    bool Fail(const char* reason);
    void Notice(const std::string& text) { mReader.mMessage += text.c_str(); }

    bool LoadScene();
    KZelMesh* CreateZelMeshFromObjMesh(const ObjMesh& objMesh, KZelNode* node);
    KZelGeometry* CreateZelGeometryFromObjSurf(const ObjSurf& surf, KZelNode* node);
    KZelNode* NewNode(const char* name);

    KZelReaderObj& mReader;
    KZelScene& mScene;
    meshtext::KTextSource mSource;
    KZelObjMaterialLibraries mLibraries;
    KNumberRenamingStrategy mRenaming;
    bool mReferenceNode = true;
    bool mLibraryInUse = false;
    bool mTexturesSeen = false;

    std::map<std::string, std::unique_ptr<ObjMesh>, meshtext::NoCaseLess> mGroups;
    std::map<std::string, std::pair<KZelSurfaceMaterial*, KZelFileTexture*>, meshtext::NoCaseLess> mMaterialCache;
    std::vector<KZelVector4> mVertices;
    std::vector<KZelVector2> mUVs;
    std::vector<KZelVector4> mNormals;
    std::vector<KZelVector4> mParameters;

    // Parsing state.
    std::string mGroup = kDefaultGroup;
    KZelSurfaceMaterial* mMaterial = nullptr;
    KZelFileTexture* mTexture = nullptr;
    int mSmoothing = 0;
    int mFreeForm = eNoFreeForm;
    bool mRational = false;
    int mDegree[2] = {0, 0};

    // Notices summed up at the end of the pass.
    int mShortVertices = 0;
    int64_t mDroppedCorners = 0;
};

bool KZelReaderObj::KReadPass::ReadStatement(std::string& keyword, std::string& rest)
{
    if (!mSource.ReadWord(keyword, kKeywordLength))
        return false;
    std::string line;
    mSource.ReadLine(line);
    rest = std::string(meshtext::Trim(line));
    // A trailing backslash continues the statement on the next line.
    while (!rest.empty() && rest.back() == '\\') {
        rest.back() = ' ';
        if (mSource.ReadLine(line))
            rest += line;
        rest = TrimRight(std::move(rest));
    }
    return true;
}

bool KZelReaderObj::KReadPass::Fail(const char* reason)
{
    mReader.mError.SetLastError(eFileCorrupted, reason);
    return false;
}

bool KZelReaderObj::KReadPass::Run()
{
    if (KZelIOSettings* settings = mReader.GetIOSettings())
        mReferenceNode = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", true);
    mSource.Seek(0);
    std::string keyword, rest;
    bool readable = true;
    while (readable && ReadStatement(keyword, rest))
        readable = Statement(keyword, rest);
    mLibraries.CloseMtlLibrary();
    if (!readable)
        return false;
    if (mShortVertices > 0)
        Notice(meshtext::Format("%d vertex statements hold fewer than three numbers: the missing ones are 0\n",
                                mShortVertices));
    if (mDroppedCorners > 0)
        Notice(meshtext::Format("%lld face corners name no vertex and were left out\n",
                                static_cast<long long>(mDroppedCorners)));
    if (!LoadScene())
        return false;
    KZelMaterialConverter converter(*mReader.mManager, nullptr);
    converter.ConnectTexturesToMaterials(mScene);
    return true;
}

bool KZelReaderObj::KReadPass::Statement(const std::string& keyword, const std::string& rest)
{
    if (keyword[0] == '#' || keyword == "mg" || keyword == "o" || keyword == "bmat" || keyword == "step")
        return true;
    if (keyword == "mtllib") {
        mLibraryInUse = true;
        if (!mLibraries.OpenLibrary(rest)) {
            Notice("Unable to load material library\n");
            mLibraryInUse = false;
        }
    } else if (keyword == "usemtl") {
        UseMaterial(rest);
    } else if (keyword == "g") {
        mGroup = rest.empty() ? std::string(kDefaultGroup) : rest;
        const size_t blank = mGroup.find(' ');
        if (blank != std::string::npos)
            mGroup[blank] = '_';
    } else if (keyword == "s") {
        if (!meshtext::ScanInt(rest, mSmoothing) && meshtext::FirstWord(rest) == "off")
            mSmoothing = 0;
    } else if (keyword == "v") {
        double values[4] = {0.0, 0.0, 0.0, 1.0};
        if (meshtext::ScanDoubles(rest, values, 4) < 3)
            ++mShortVertices;
        mVertices.push_back(KZelVector4(values[0], values[1], values[2], values[3]));
    } else if (keyword == "vn") {
        double values[3];
        if (meshtext::ScanDoubles(rest, values, 3) < 3)
            return Fail("A \"vn\" statement holds fewer than three numbers");
        mNormals.push_back(KZelVector4(values[0], values[1], values[2], 1.0));
    } else if (keyword == "vt") {
        double values[3] = {0.0, 0.0, 0.0};
        if (meshtext::ScanDoubles(rest, values, 3) == 0)
            return Fail("A \"vt\" statement holds no number");
        mUVs.push_back(KZelVector2(values[0], values[1]));
    } else if (keyword == "vp") {
        double values[3] = {0.0, 0.0, 1.0};
        if (meshtext::ScanDoubles(rest, values, 3) == 0)
            return Fail("A \"vp\" statement holds no number");
        mParameters.push_back(KZelVector4(values[0], values[1], values[2], 1.0));
    } else if (keyword == "f") {
        return ReadFace(rest);
    } else if (keyword == "cstype") {
        const std::vector<std::string_view> words = meshtext::Words(rest);
        mRational = !words.empty() && words[0] == "rat";
        const size_t typeWord = mRational ? 1 : 0;
        if (words.size() > typeWord)
            mFreeForm = FreeFormType(words[typeWord], mFreeForm);
    } else if (keyword == "deg") {
        std::vector<std::string_view> words = meshtext::Words(rest);
        if (!words.empty() && meshtext::ScanInt(words[0], mDegree[0]) && words.size() > 1)
            meshtext::ScanInt(words[1], mDegree[1]);
    } else if (keyword == "curv" || keyword == "curv2") {
        SkipToEnd();
    } else if (keyword == "surf") {
        return ReadSurface(rest);
    } else {
        Notice("Object not supported : " + keyword + "\n");
    }
    return true;
}

void KZelReaderObj::KReadPass::UseMaterial(const std::string& rest)
{
    const std::string name(meshtext::FirstWord(rest));
    if (name.empty())
        return;
    const auto cached = mMaterialCache.find(name);
    if (cached != mMaterialCache.end()) {
        mMaterial = cached->second.first;
        mTexture = cached->second.second;
        return;
    }
    if (!mLibraries.ReadMaterial(name, mScene, mMaterial, mTexture)) {
        Notice("Unable to read material \"" + name + "\" in .mtl file\n");
        mLibraryInUse = false;
    }
    if (mTexture)
        mTexturesSeen = true;
    mMaterialCache.emplace(name, std::make_pair(mMaterial, mTexture));
}

bool KZelReaderObj::KReadPass::ReadFace(const std::string& rest)
{
    std::unique_ptr<ObjMesh>& slot = mGroups[mGroup];
    if (!slot)
        slot = std::make_unique<ObjMesh>();
    ObjMesh& mesh = *slot;

    const std::vector<std::string_view> tokens = meshtext::Words(rest);
    if (tokens.size() < 3)
        return true;
    Face face{mesh.mCorners.size(), 0, mMaterial, mTexture, mSmoothing};
    bool allNormals = true, allUVs = true;
    for (std::string_view token : tokens) {
        int v, vt, vn;
        if (!ParseVertexGroup(token, v, vt, vn)) {
            mesh.mCorners.resize(face.mFirst);
            return true;
        }
        const Corner corner{ConvertIndex(v, mVertices.size()), ConvertIndex(vt, mUVs.size()),
                            ConvertIndex(vn, mNormals.size())};
        if (corner.mVertex < 0) {
            ++mDroppedCorners;
            continue;
        }
        allUVs = allUVs && corner.mUV >= 0;
        allNormals = allNormals && corner.mNormal >= 0;
        mesh.mCorners.push_back(corner);
        ++face.mCount;
    }
    // A face left without a corner has nothing to show.
    if (face.mCount == 0)
        return true;
    mesh.mAllNormals = mesh.mAllNormals && allNormals;
    mesh.mAllUVs = mesh.mAllUVs && allUVs;
    mesh.mAnyTextured = mesh.mAnyTextured || face.mTexture;
    mesh.mAllTextured = mesh.mAllTextured && face.mTexture;
    mesh.mFaces.push_back(face);
    return true;
}

void KZelReaderObj::KReadPass::SkipToEnd()
{
    std::string keyword, rest;
    while (ReadStatement(keyword, rest) && keyword != "end") {
    }
}

bool KZelReaderObj::KReadPass::ReadSurface(const std::string& rest)
{
    if (mFreeForm == eNoFreeForm)
        return Fail("A \"surf\" statement comes before any usable \"cstype\"");
    ObjSurf surf;
    surf.mType = mFreeForm;
    surf.mRational = mRational;
    surf.mDegreeU = mDegree[0];
    surf.mDegreeV = mDegree[1];
    surf.mMaterial = mMaterial;
    surf.mTexture = mTexture;
    const std::vector<std::string_view> tokens = meshtext::Words(rest);
    if (tokens.size() >= 4) {
        for (int i = 0; i < 4; ++i)
            meshtext::ScanDoubles(tokens[static_cast<size_t>(i)], &surf.mRange[i], 1);
        for (size_t i = 4; i < tokens.size(); ++i) {
            int v, vt, vn;
            if (!ParseVertexGroup(tokens[i], v, vt, vn))
                break;
            const int point = ConvertIndex(v, mVertices.size());
            if (point >= 0)
                surf.mPoints.push_back(point);
        }
    }
    std::string keyword, body;
    while (ReadStatement(keyword, body) && keyword != "end") {
        const std::vector<std::string_view> words = meshtext::Words(body);
        if (keyword != "parm" || words.size() < 2)
            continue;
        std::vector<double>* target = body[0] == 'u' ? &surf.mU : body[0] == 'v' ? &surf.mV : nullptr;
        for (size_t i = 1; target && i < words.size(); ++i) {
            double value;
            if (meshtext::ScanDoubles(words[i], &value, 1) == 1)
                target->push_back(value);
        }
    }
    KZelNode* node = NewNode(mGroup.c_str());
    if (!node)
        return Fail("A node cannot be made");
    KZelGeometry* geometry = CreateZelGeometryFromObjSurf(surf, node);
    if (!geometry) {
        node->Destroy();
        return true;
    }
    node->SetNodeAttribute(geometry);
    mScene.GetRootNode()->AddChild(node);
    return true;
}

KZelNode* KZelReaderObj::KReadPass::NewNode(const char* name)
{
    KName renamed(name);
    mRenaming.Rename(renamed);
    return KZelNode::Create(&mScene, renamed.GetCurrentName());
}

KZelGeometry* KZelReaderObj::KReadPass::CreateZelGeometryFromObjSurf(const ObjSurf& surf, KZelNode* node)
{
    if (surf.mType != eBSpline || !surf.mRational)
        return nullptr;
    const int64_t countU = static_cast<int64_t>(surf.mU.size()) - surf.mDegreeU - 1;
    const int64_t countV = static_cast<int64_t>(surf.mV.size()) - surf.mDegreeV - 1;
    // The grid must hold at least one span each way and every one of its points must be
    // named: the statement's control points bound what the surface may allocate.
    if (surf.mDegreeU < 0 || surf.mDegreeV < 0 || countU <= surf.mDegreeU || countV <= surf.mDegreeV ||
        countU * countV > static_cast<int64_t>(surf.mPoints.size())) {
        Notice("Surface \"" + mGroup + "\" not built: too few \"parm\" values or control points for its degrees\n");
        return nullptr;
    }
    const int nU = static_cast<int>(countU);
    const int nV = static_cast<int>(countV);
    KZelNurb* nurb = KZelNurb::Create(&mScene, "");
    if (!nurb)
        return nullptr;
    nurb->SetOrder(static_cast<unsigned>(surf.mDegreeV + 1), static_cast<unsigned>(surf.mDegreeU + 1));
    nurb->InitControlPoints(nV, KZelNurb::eOpen, nU, KZelNurb::eOpen);
    nurb->SetStep(3, 3);
    KZelVector4* points = nurb->GetControlPoints();
    double* uKnots = nurb->GetUKnotVector();
    double* vKnots = nurb->GetVKnotVector();
    if (!points || !uKnots || !vKnots || nurb->GetControlPointsCount() != nU * nV) {
        nurb->Destroy();
        return nullptr;
    }
    std::copy(surf.mV.begin(), surf.mV.end(), uKnots);
    std::copy(surf.mU.begin(), surf.mU.end(), vKnots);
    for (int k = 0; k < nU * nV; ++k)
        points[k / nU + nV * (k % nU)] = mVertices[static_cast<size_t>(surf.mPoints[static_cast<size_t>(k)])];
    if (surf.mMaterial)
        nurb->AM(surf.mMaterial, 0, node, false);
    if (surf.mTexture) {
        surf.mTexture->SetSwapUV(true);
        nurb->AT(surf.mTexture, 0, E::eDiffuseTextures);
    }
    return nurb;
}

bool KZelReaderObj::KReadPass::LoadScene()
{
    KZelNode* parent = mScene.GetRootNode();
    if (mReferenceNode) {
        const KString name = ExtractFileName(mReader.mFileName, false) + "_root";
        KZelNode* reference = KZelNode::Create(&mScene, name);
        if (!reference)
            return Fail("A node cannot be made");
        parent->AddChild(reference);
        parent = reference;
    }
    for (auto& group : mGroups) {
        KZelNode* node = NewNode(group.first.c_str());
        KZelMesh* mesh = node ? CreateZelMeshFromObjMesh(*group.second, node) : nullptr;
        if (!mesh) {
            if (node)
                node->Destroy();
            return Fail("A node or a mesh cannot be made");
        }
        node->SetNodeAttribute(mesh);
        if (mTexturesSeen)
            node->SetShadingMode(KZelNode::eFullShading);
        parent->AddChild(node);
        group.second.reset();
    }
    mGroups.clear();
    return true;
}

KZelMesh* KZelReaderObj::KReadPass::CreateZelMeshFromObjMesh(const ObjMesh& objMesh, KZelNode* node)
{
    KZelMesh* mesh = KZelMesh::Create(&mScene, "");
    if (!mesh)
        return nullptr;
    // The control points are the vertices the faces use, in file order. (All vertices between
    // the first and the last used would repeat a shared vertex pool in every group.)
    std::vector<int> used;
    used.reserve(objMesh.mCorners.size());
    for (const Corner& corner : objMesh.mCorners)
        used.push_back(corner.mVertex);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    auto pointOf = [&used](int vertex) {
        return static_cast<int>(std::lower_bound(used.begin(), used.end(), vertex) - used.begin());
    };
    mesh->InitControlPoints(static_cast<int>(used.size()));
    if (KZelVector4* points = mesh->GetControlPoints())
        for (size_t i = 0; i < used.size(); ++i)
            points[i] = mVertices[static_cast<size_t>(used[i])];

    // Materials by polygon: each face keeps its own.
    mesh->InitMaterialIndices(mLibraryInUse ? E::eByPolygon : E::eAllSame);
    if (mesh->GetLayerCount() == 0)
        mesh->CreateLayer();
    KZelLayer* layer = mesh->GetLayer(0);
    if (!layer)
        return nullptr;
    const bool uvs = !mUVs.empty();
    if (uvs) {
        mesh->InitTextureUVIndices(E::eByPolygonVertex, E::eDiffuseTextures);
        if (KZelLayerElementUV* element = layer->GetUVs(E::eDiffuseTextures))
            element->GetDirectArray().Clear();
    }
    if (objMesh.mAnyTextured) {
        mesh->InitTextureIndices(E::eByPolygon, E::eDiffuseTextures);
        if (!objMesh.mAllTextured) {
            // Untextured faces use texture 0.
            KZelTexture* empty = KZelTexture::Create(&mScene, "_empty_");
            if (empty) {
                empty->SetDefaultAlpha(0.0);
                mesh->AT(empty, 0, E::eDiffuseTextures);
            }
        }
    }
    const bool anySmoothing = std::any_of(objMesh.mFaces.begin(), objMesh.mFaces.end(),
                                          [](const Face& face) { return face.mSmoothing != 0; });
    KZelLayerElementSmoothing* smoothing = layer->GetSmoothing();
    if (anySmoothing && !smoothing) {
        smoothing = static_cast<KZelLayerElementSmoothing*>(layer->CreateLayerElementOfType(E::eSmoothing));
        if (smoothing) {
            smoothing->SetMappingMode(E::eByPolygon);
            smoothing->SetReferenceMode(E::eDirect);
        }
    }
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    if (objMesh.mAllNormals && !objMesh.mCorners.empty()) {
        mesh->InitNormals(static_cast<int>(objMesh.mCorners.size()));
        if (KZelLayerElementNormal* element = layer->GetNormals()) {
            element->SetMappingMode(E::eByPolygonVertex);
            element->SetReferenceMode(E::eDirect);
            normals = &element->GetDirectArray();
            normals->Clear();
        }
    }

    // Smoothing group by smoothing group, each in file order.
    std::vector<size_t> order(objMesh.mFaces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return objMesh.mFaces[a].mSmoothing < objMesh.mFaces[b].mSmoothing;
    });
    int polygonVertex = 0;
    for (size_t f : order) {
        const Face& face = objMesh.mFaces[f];
        int material = 0;
        int texture = objMesh.mAnyTextured ? 0 : -1;
        if (mLibraryInUse) {
            material = -1;
            if (face.mMaterial) {
                material = mesh->GMI(face.mMaterial->GetName(), 0, node);
                if (material < 0)
                    material = mesh->AM(face.mMaterial, 0, node, false);
            }
            if (face.mTexture) {
                texture = mesh->GTI(face.mTexture->GetName(), 0, E::eDiffuseTextures);
                if (texture < 0)
                    texture = mesh->AT(face.mTexture, 0, E::eDiffuseTextures);
            }
        }
        mesh->BeginPolygon(material, texture, -1, true);
        for (int k = 0; k < face.mCount; ++k) {
            const Corner& corner = objMesh.mCorners[face.mFirst + static_cast<size_t>(k)];
            if (normals)
                normals->Add(mNormals[static_cast<size_t>(corner.mNormal)]);
            if (uvs)
                mesh->AddTextureUV(corner.mUV >= 0 ? mUVs[static_cast<size_t>(corner.mUV)] : KZelVector2(0.0, 0.0));
            mesh->AddPolygon(pointOf(corner.mVertex), uvs ? polygonVertex : -1);
            ++polygonVertex;
        }
        mesh->EndPolygon();
        if (smoothing)
            smoothing->GetDirectArray().Add(face.mSmoothing);
    }
    return mesh;
}

// ---------------------------------------------------------------------------------------
// KZelReaderObj

KZelReaderObj::KZelReaderObj(KZelSdkManager& manager, int id)
    : KZelReader(manager, id), mFile(ZelSdkAllocObject<KZelFile>())
{
}

KZelReaderObj::~KZelReaderObj()
{
    FileClose();
    ZelSdkFreeObject(mFile);
}

bool KZelReaderObj::FileOpen(char* fileName)
{
    FileClose();
    // A folder opens for reading but never reads.
    platform::FileStatus status;
    const bool folder = fileName && platform::GetFileStatus(fileName, status) && status.isFolder;
    if (mFile && fileName && !folder && mFile->Open(fileName, "rt")) {
        mFileName = fileName;
        return true;
    }
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

bool KZelReaderObj::FileClose()
{
    const bool closed = !IsFileOpen() || mFile->Close();
    mFileName.Empty();
    return closed;
}

bool KZelReaderObj::IsFileOpen() { return mFile && mFile->IsOpened(); }

bool KZelReaderObj::GetReadOptions(bool) { return true; }

bool KZelReaderObj::Read(KZelDocument* document)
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
    KReadPass pass(*this, *scene);
    return pass.Run();
}

} // namespace zelsdk_2012_0
