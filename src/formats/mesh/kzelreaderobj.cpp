/*
 * Turns a text of v, vt, vn, f, g, usemtl and surf statements into scene nodes with meshes and
 * rational B-spline surfaces. A read pass takes one statement at a time: vertices, UVs and normals
 * go into lists for the whole file, while faces collect by group name along with the material,
 * texture and smoothing group current at that point. Surfaces are built as soon as they are read,
 * but meshes only after the last statement, when the lists are complete. Face indices are
 * therefore resolved against the lists as they stand at that line, and the mesh code later uses
 * them without checks. The reader object owns the file and its name, and a file must be open
 * before a pass is made.
 */
#include "formats/mesh/kzelreaderobj.h"

#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "formats/mesh/kzelmesharrays.h"
#include "formats/mesh/kzelmeshtext.h"
#include "formats/mesh/kzelobjlibraries.h"
#include "formats/mesh/kzelobjmesh.h"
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
#include <string>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

using mesharrays::Sized;

namespace {

typedef KZelLayerElement E;

// A longer first word is cut here, and its remainder becomes the start of the statement's rest: a
// word of 25 characters gives a keyword of 20 and a rest that begins with the other 5.
constexpr size_t kKeywordLength = 20;
constexpr const char* kDefaultGroup = "default";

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
    // 0-based indices into the pass's vertex list. References outside that list are left out, so
    // this can be shorter than the list in the statement.
    std::vector<int> mPoints;
    // Values of the "parm u" lines, in file order. Their number, with the degree, decides how many
    // control points the surface has in that direction.
    std::vector<double> mU;
    std::vector<double> mV;
};

// The values from 1 up are the positions of the words in FreeFormType's table plus one, so the two
// orders must change together.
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
    // Widened to 64 bits because the smallest int has no positive counterpart and negating it
    // would overflow. With 8 elements, 1 gives 0, 8 gives 7, -1 gives 7 and -8 gives 0, while 0, 9
    // and -9 give -1.
    const int64_t i = index;
    const int64_t n = static_cast<int64_t>(count);
    if (i < 0 && n >= -i)
        return static_cast<int>(n + i);
    if (i <= 0 || i > n)
        return -1;
    return static_cast<int>(i - 1);
}

/// "v", "v/vt", "v/vt/vn" or "v//vn"; absent numbers are 0. The token is cut at its slashes,
/// empty pieces left out. False without a vertex number.
bool ParseVertexGroup(std::string_view token, int& v, int& vt, int& vn)
{
    v = vt = vn = 0;
    const bool normalOnly = token.find("//") != std::string_view::npos;
    // Where each non-empty piece goes. In "7//3" the empty middle piece is skipped, so the second
    // piece found is the 3 and must land in vn; in "7/2/3" the second is vt and the third vn.
    int* const targets[3] = {&v, normalOnly ? &vn : &vt, normalOnly ? nullptr : &vn};
    size_t piece = 0;
    size_t start = 0;
    // After the last piece start becomes token.size() + 1, which ends the loop. A trailing slash
    // leaves start equal to the size for one more round, which finds an empty piece and stops.
    while (start <= token.size() && piece < 3) {
        size_t slash = token.find('/', start);
        if (slash == std::string_view::npos)
            slash = token.size();
        if (slash > start) {
            if (int* target = targets[piece])
                meshtext::ScanInt(token.substr(start, slash - start), *target);
            ++piece;
        }
        start = slash + 1;
    }
    // An explicit 0 counts as no vertex number, since valid indices start at 1 or are negative.
    return v != 0;
}

// A word that is not in the table keeps the type already in force, so an unknown "cstype" does not
// clear an earlier one.
int FreeFormType(std::string_view word, int current)
{
    static const char* const kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal", "taylor"};
    for (int i = 0; i < 5; ++i)
        if (word == kTypes[i])
            return i + 1;
    return current;
}

// Lets ReadStatement test the last character for a backslash after joining a line, even when
// blanks or a line end follow it.
void TrimRight(std::string& text)
{
    while (!text.empty() && meshtext::IsSpace(static_cast<unsigned char>(text.back())))
        text.pop_back();
}

/// The next white-space-delimited word at or after p; empty at the end.
std::string_view NextWord(const char*& p, const char* end)
{
    // Moves the caller's p past the word, so repeated calls walk the text without allocating. The
    // view points into the caller's buffer and lasts only as long as that does.
    while (p < end && meshtext::IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    const char* start = p;
    while (p < end && !meshtext::IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    return std::string_view(start, static_cast<size_t>(p - start));
}

/// A vertex's colour, for the vertex-colour element of the meshes that use the vertex.
struct VertexColor
{
    // 0-based index into the pass's vertex list. Entries are added as vertices are read, so the
    // list ascends by this number, and FillVertexColors depends on that for its binary searches.
    int mVertex;
    KZelColor mColor;
};

} // namespace

// ---------------------------------------------------------------------------------------
// One read pass

class KZelReaderObj::KReadPass
{
public:
    // Dereferences the reader's file and takes the folder of its name for the material libraries,
    // so it needs a reader that holds an open file.
    KReadPass(KZelReaderObj& reader, KZelScene& scene)
        : mReader(reader), mScene(scene), mLines(*reader.mFile),
          mLibraries(ExtractDirectoryFromFilePath(reader.mFileName).Buffer())
    {
    }

    bool Run();

private:
    /// The views last until the next statement is read.
    bool ReadStatement(std::string_view& keyword, std::string_view& rest);
    /// False when the statement makes the file unreadable (the error is set).
    bool Statement(std::string_view keyword, std::string_view rest);
    void ReadVertex(std::string_view rest);
    void UseMaterial(std::string_view rest);
    bool ReadFace(std::string_view rest);
    bool ReadSurface(std::string_view rest);
    void SkipToEnd();
    bool Fail(const char* reason);
    void Notice(const std::string& text) { mReader.mMessage += text.c_str(); }

    bool LoadScene();
    KZelMesh* CreateZelMeshFromObjMesh(const KObjMesh& objMesh, KZelNode* node, bool compact);
    void FillElements(KZelMesh& mesh, KZelNode* node, const KObjMesh& objMesh, const std::vector<uint32_t>& order);
    void FillVertexColors(KZelMesh& mesh, const std::vector<int>& vertexOf);
    KZelGeometry* CreateZelGeometryFromObjSurf(const ObjSurf& surf, KZelNode* node);
    KZelNode* NewNode(const char* name);

    KZelReaderObj& mReader;
    KZelScene& mScene;
    meshtext::KLineSource mLines;
    std::string mJoinedKeyword; ///< a statement continued over several lines
    std::string mJoinedRest;
    KZelObjMaterialLibraries mLibraries;
    KNumberRenamingStrategy mRenaming;
    bool mReferenceNode = true;
    // Outcome of the latest "mtllib". The meshes are filled after the whole file is read, so its
    // final value applies to all of them: when false, they get no materials by polygon and their
    // texture indices are 0.
    bool mLibraryInUse = false;
    // Set by any textured material in the file, then applied to the node of each group, textured
    // or not.
    bool mTexturesSeen = false;

    // Faces of a group that is left and named again later gather in the same mesh. The nodes are
    // created in the order of this map's keys, not in the order of the file.
    std::map<std::string, std::unique_ptr<KObjMesh>, meshtext::NoCaseLess> mGroups;
    KObjMesh* mMesh = nullptr; ///< the current group's, once it has a face
    std::map<std::string, std::pair<KZelSurfaceMaterial*, KZelFileTexture*>, meshtext::NoCaseLess> mMaterialCache;
    // Shared by all groups and never reset between them, as file indices count from the start of
    // the file.
    std::vector<KZelVector4> mVertices;
    std::vector<VertexColor> mColors; ///< in vertex order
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
    // u, then v. The values stay in force for later surfaces until another "deg" replaces them.
    int mDegree[2] = {0, 0};

    // Notices summed up at the end of the pass.
    int mShortVertices = 0;
    int64_t mDroppedCorners = 0;
};

// Skips blank lines, so a keyword it returns has at least one character and Statement may look at
// keyword[0]. False means the end of the file.
bool KZelReaderObj::KReadPass::ReadStatement(std::string_view& keyword, std::string_view& rest)
{
    std::string_view line;
    size_t start = 0;
    do {
        if (!mLines.Next(line))
            return false;
        start = 0;
        while (start < line.size() && meshtext::IsSpace(static_cast<unsigned char>(line[start])))
            ++start;
    } while (start == line.size());
    size_t end = start;
    while (end < line.size() && end - start < kKeywordLength && !meshtext::IsSpace(static_cast<unsigned char>(line[end])))
        ++end;
    keyword = line.substr(start, end - start);
    rest = meshtext::Trim(line.substr(end));
    // Without a continuation the views point straight into the current line and nothing is copied.
    if (rest.empty() || rest.back() != '\\')
        return true;
    // A trailing backslash continues the statement on the next line.
    mJoinedKeyword.assign(keyword);
    mJoinedRest.assign(rest);
    // Each round turns the backslash into a blank, so that words on both sides stay apart: "1 2 \"
    // followed by "3 4" reads as 1, 2, 3, 4. When the file ends on a backslash nothing is
    // appended, the trim removes the blank and the loop ends.
    while (!mJoinedRest.empty() && mJoinedRest.back() == '\\') {
        mJoinedRest.back() = ' ';
        if (mLines.Next(line))
            mJoinedRest.append(line);
        TrimRight(mJoinedRest);
    }
    // The joined text lives in members because the views must outlive this call; the next
    // continued statement overwrites it.
    keyword = mJoinedKeyword;
    rest = mJoinedRest;
    return true;
}

// Returns false so that callers can set the error and leave in one statement. Nodes already added
// to the scene are not removed.
bool KZelReaderObj::KReadPass::Fail(const char* reason)
{
    mReader.mError.SetLastError(eFileCorrupted, reason);
    return false;
}

bool KZelReaderObj::KReadPass::Run()
{
    if (KZelIOSettings* settings = mReader.GetIOSettings())
        mReferenceNode = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", true);
    // Starts from the top each time, so a second Read of the same open file sees the whole of it.
    mReader.mFile->Seek(KZelFile::eBegin, 0);
    std::string_view keyword, rest;
    bool readable = true;
    while (readable && ReadStatement(keyword, rest))
        readable = Statement(keyword, rest);
    // Done before the test of readable, so that the library is closed on the failing path too.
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
    // Comes last because it works on the whole scene, which holds its meshes only once LoadScene
    // has succeeded.
    KZelMaterialConverter converter(*mReader.mManager, nullptr);
    converter.ConnectTexturesToMaterials(mScene);
    return true;
}

// Dispatches one statement. An odd face, an unknown keyword or an absent library is skipped or
// noted and returns true; false is kept for input after which reading must stop.
bool KZelReaderObj::KReadPass::Statement(std::string_view keyword, std::string_view rest)
{
    if (keyword == "v") {
        ReadVertex(rest);
    } else if (keyword == "vt") {
        double values[3] = {0.0, 0.0, 0.0};
        if (meshtext::ScanDoubles(rest, values, 3) == 0)
            return Fail("A \"vt\" statement holds no number");
        mUVs.push_back(KZelVector2(values[0], values[1]));
    } else if (keyword == "vn") {
        double values[3];
        if (meshtext::ScanDoubles(rest, values, 3) < 3)
            return Fail("A \"vn\" statement holds fewer than three numbers");
        mNormals.push_back(KZelVector4(values[0], values[1], values[2], 1.0));
    } else if (keyword == "f") {
        return ReadFace(rest);
    } else if (keyword[0] == '#' || keyword == "mg" || keyword == "o" || keyword == "bmat" || keyword == "step") {
        // Accepted and ignored without a notice, unlike the unknown keywords at the end of the
        // chain.
        return true;
    } else if (keyword == "mtllib") {
        mLibraryInUse = true;
        if (!mLibraries.OpenLibrary(rest)) {
            Notice("Unable to load material library\n");
            mLibraryInUse = false;
        }
    } else if (keyword == "usemtl") {
        UseMaterial(rest);
    } else if (keyword == "g") {
        mGroup = rest.empty() ? std::string(kDefaultGroup) : std::string(rest);
        // Only the first blank is replaced: "arm left up" becomes "arm_left up".
        const size_t blank = mGroup.find(' ');
        if (blank != std::string::npos)
            mGroup[blank] = '_';
        // Makes the next face look its group up. The entry is not created here, so a group name
        // with no "f" statement after it yields no mesh.
        mMesh = nullptr;
    } else if (keyword == "s") {
        if (!meshtext::ScanInt(rest, mSmoothing) && meshtext::FirstWord(rest) == "off")
            mSmoothing = 0;
    } else if (keyword == "vp") {
        double values[3] = {0.0, 0.0, 1.0};
        if (meshtext::ScanDoubles(rest, values, 3) == 0)
            return Fail("A \"vp\" statement holds no number");
        mParameters.push_back(KZelVector4(values[0], values[1], values[2], 1.0));
    } else if (keyword == "cstype") {
        const std::vector<std::string_view> words = meshtext::Words(rest);
        // "rat" moves the type to the second word: "cstype rat bspline" sets the flag and takes
        // word 1, giving eBSpline. A "cstype" without "rat" clears the flag.
        mRational = !words.empty() && words[0] == "rat";
        const size_t typeWord = mRational ? 1 : 0;
        if (words.size() > typeWord)
            mFreeForm = FreeFormType(words[typeWord], mFreeForm);
    } else if (keyword == "deg") {
        std::vector<std::string_view> words = meshtext::Words(rest);
        if (!words.empty() && meshtext::ScanInt(words[0], mDegree[0]) && words.size() > 1)
            meshtext::ScanInt(words[1], mDegree[1]);
    } else if (keyword == "curv" || keyword == "curv2") {
        // The lines of a curve's body are consumed here; otherwise Statement would meet them one
        // by one and note them as unsupported.
        SkipToEnd();
    } else if (keyword == "surf") {
        return ReadSurface(rest);
    } else {
        Notice("Object not supported : " + std::string(keyword) + "\n");
    }
    return true;
}

void KZelReaderObj::KReadPass::ReadVertex(std::string_view rest)
{
    // x y z, x y z w, or x y z and a colour r g b.
    double values[6] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    const int count = meshtext::ScanDoubles(rest, values, 6);
    if (count < 3)
        ++mShortVertices;
    const bool colored = count == 6;
    // Taken before the push below, the list's size is the index this vertex is about to get.
    if (colored)
        mColors.push_back(VertexColor{static_cast<int>(std::min<size_t>(mVertices.size(), INT_MAX)),
                                      KZelColor(values[3], values[4], values[5], 1.0)});
    // With four numbers the fourth is w, so "1 2 3 0.5" has w 0.5; with six, the fourth is red and
    // w is 1. A vertex with too few numbers is still stored, because leaving it out would shift
    // the index of each later vertex.
    mVertices.push_back(KZelVector4(values[0], values[1], values[2], colored ? 1.0 : values[3]));
}

void KZelReaderObj::KReadPass::UseMaterial(std::string_view rest)
{
    // The whole rest: a name may hold blanks.
    const std::string name(rest);
    // A "usemtl" without a name leaves the current material and texture in force.
    if (name.empty())
        return;
    const auto cached = mMaterialCache.find(name);
    if (cached != mMaterialCache.end()) {
        mMaterial = cached->second.first;
        mTexture = cached->second.second;
        return;
    }
    // A name no library holds leaves the faces after it without a material; the other
    // statements still bind theirs.
    if (!mLibraries.ReadMaterial(name, mScene, mMaterial, mTexture))
        Notice("Unable to read material \"" + name + "\" in .mtl file\n");
    if (mTexture)
        mTexturesSeen = true;
    // Failed look-ups are kept as well, so using the same absent name again neither searches the
    // library nor repeats the notice.
    mMaterialCache.emplace(name, std::make_pair(mMaterial, mTexture));
}

bool KZelReaderObj::KReadPass::ReadFace(std::string_view rest)
{
    if (!mMesh) {
        std::unique_ptr<KObjMesh>& slot = mGroups[mGroup];
        if (!slot)
            slot = std::make_unique<KObjMesh>();
        mMesh = slot.get();
    }
    KObjMesh& mesh = *mMesh;
    const size_t first = mesh.mCorners.size();
    // Each corner takes at least one character, so the length of the text bounds the corners it
    // can add and one test covers the whole face. The bound keeps the later casts of corner counts
    // and positions to 32 bits exact.
    if (first > static_cast<size_t>(INT_MAX) - rest.size())
        return Fail("A group holds more face corners than a mesh can");
    KObjFace face{static_cast<uint32_t>(first), 0, mMaterial, mTexture, mSmoothing};
    // The mesh's flags and vertex range are worked out in locals and stored only once the face is
    // accepted, so a rejected face does not widen the range or clear a flag.
    bool allNormals = true, allUVs = true;
    int tokens = 0;
    int64_t dropped = 0;
    int lowest = mesh.mLowestVertex, highest = mesh.mHighestVertex;
    const char* p = rest.data();
    const char* const end = p + rest.size();
    for (std::string_view token = NextWord(p, end); !token.empty(); token = NextWord(p, end)) {
        ++tokens;
        int v, vt, vn;
        if (!ParseVertexGroup(token, v, vt, vn)) {
            // One word without a vertex number drops the whole face. Cutting back to first removes
            // the corners already added, and the faces' corner runs stay contiguous.
            mesh.mCorners.resize(first);
            return true;
        }
        const KObjCorner corner{ConvertIndex(v, mVertices.size()), ConvertIndex(vt, mUVs.size()),
                                ConvertIndex(vn, mNormals.size())};
        // The face goes on without this corner. With 8 vertices, "f 1 2 3 99" becomes a triangle
        // and adds one to the dropped count.
        if (corner.mVertex < 0) {
            ++dropped;
            continue;
        }
        allUVs = allUVs && corner.mUV >= 0;
        allNormals = allNormals && corner.mNormal >= 0;
        lowest = std::min(lowest, corner.mVertex);
        highest = std::max(highest, corner.mVertex);
        mesh.mCorners.push_back(corner);
        ++face.mCount;
    }
    // A face left without a corner has nothing to show.
    if (tokens < 3 || face.mCount == 0) {
        mesh.mCorners.resize(first);
        // The minimum of three applies to the words written, not to the corners kept. Corners lost
        // from a face that was too short anyway are not reported.
        mDroppedCorners += tokens < 3 ? 0 : dropped;
        return true;
    }
    mDroppedCorners += dropped;
    mesh.mLowestVertex = lowest;
    mesh.mHighestVertex = highest;
    // A single accepted corner without a normal turns this off for the whole mesh, and
    // FillElements then writes no normals for it. The UV flag is kept the same way.
    mesh.mAllNormals = mesh.mAllNormals && allNormals;
    mesh.mAllUVs = mesh.mAllUVs && allUVs;
    mesh.mAnyTextured = mesh.mAnyTextured || face.mTexture;
    mesh.mAllTextured = mesh.mAllTextured && face.mTexture;
    mesh.mAnySmoothing = mesh.mAnySmoothing || face.mSmoothing != 0;
    mesh.mFaces.push_back(face);
    return true;
}

// Also stops at the end of the file, so a body without its "end" cannot loop forever.
void KZelReaderObj::KReadPass::SkipToEnd()
{
    std::string_view keyword, rest;
    while (ReadStatement(keyword, rest) && keyword != "end") {
    }
}

bool KZelReaderObj::KReadPass::ReadSurface(std::string_view rest)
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
    // These words are views into the current statement and become invalid when the loop below
    // reads the next one, so the control points must be taken out first.
    const std::vector<std::string_view> tokens = meshtext::Words(rest);
    if (tokens.size() >= 4) {
        for (int i = 0; i < 4; ++i)
            meshtext::ScanDoubles(tokens[static_cast<size_t>(i)], &surf.mRange[i], 1);
        for (size_t i = 4; i < tokens.size(); ++i) {
            int v, vt, vn;
            // The first word that names no vertex ends the control point list; the points before
            // it are kept.
            if (!ParseVertexGroup(tokens[i], v, vt, vn))
                break;
            const int point = ConvertIndex(v, mVertices.size());
            if (point >= 0)
                surf.mPoints.push_back(point);
        }
    }
    std::string_view keyword, body;
    // The body is consumed up to "end" even for a surface that is not built later, so its lines
    // never reach Statement.
    while (ReadStatement(keyword, body) && keyword != "end") {
        const std::vector<std::string_view> words = meshtext::Words(body);
        if (keyword != "parm" || words.size() < 2)
            continue;
        // At least two words were found, so body is not empty here. Several "parm" lines for one
        // direction add to the same list.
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
        // A surface that cannot be built is not an error: its node, not yet under any parent, is
        // destroyed and reading goes on.
        node->Destroy();
        return true;
    }
    node->SetNodeAttribute(geometry);
    // Surfaces hang directly under the root, even when the groups get a reference node, because
    // that node is only made in LoadScene.
    mScene.GetRootNode()->AddChild(node);
    return true;
}

// Groups and surfaces share one renaming object, so their names are handled together across the
// pass. The node has no parent yet: the caller adds it to the tree or destroys it.
KZelNode* KZelReaderObj::KReadPass::NewNode(const char* name)
{
    KName renamed(name);
    mRenaming.Rename(renamed);
    return KZelNode::Create(&mScene, renamed.GetCurrentName());
}

KZelGeometry* KZelReaderObj::KReadPass::CreateZelGeometryFromObjSurf(const ObjSurf& surf, KZelNode* node)
{
    // Other types, and B-splines without "rat", are passed over without a notice.
    if (surf.mType != eBSpline || !surf.mRational)
        return nullptr;
    // A knot vector holds points + degree + 1 values, so 8 values with degree 3 give 4 points. The
    // test below wants more points than the degree: 7 values would give 3 and be refused. A 4 by 4
    // grid also needs 16 control points.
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
    // The file's v is the surface's u, and the reverse, so the degrees, counts and knot vectors
    // are all passed crosswise; swapping back only one of them would mismatch the sizes. An order
    // is the degree plus one: degrees 3 in u and 2 in v become orders 3 and 4.
    nurb->SetOrder(static_cast<unsigned>(surf.mDegreeV + 1), static_cast<unsigned>(surf.mDegreeU + 1));
    nurb->InitControlPoints(nV, KZelNurb::eOpen, nU, KZelNurb::eOpen);
    nurb->SetStep(3, 3);
    KZelVector4* points = nurb->GetControlPoints();
    double* uKnots = nurb->GetUKnotVector();
    double* vKnots = nurb->GetVKnotVector();
    // Checked before anything is written, as the copies below trust the arrays to match the counts
    // just set.
    if (!points || !uKnots || !vKnots || nurb->GetControlPointsCount() != nU * nV) {
        nurb->Destroy();
        return nullptr;
    }
    std::copy(surf.mV.begin(), surf.mV.end(), uKnots);
    std::copy(surf.mU.begin(), surf.mU.end(), vKnots);
    // The file lists the points u fastest; the surface stores them v fastest.
    for (int k = 0; k < nU * nV; ++k)
        points[SwapArrayIndex(k, nV, nU)] = mVertices[static_cast<size_t>(surf.mPoints[static_cast<size_t>(k)])];
    if (surf.mMaterial)
        nurb->AM(surf.mMaterial, 0, node, false);
    if (surf.mTexture) {
        // Follows from the exchange of u and v above.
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
    // Each mesh holds every vertex from the lowest to the highest its faces use, so that point
    // caches written against it find their vertices. Groups that span a shared pool would
    // repeat it: beyond what the file's own vertices and corners justify, every mesh keeps only
    // the vertices it uses.
    uint64_t spanned = 0, corners = 0;
    // 64-bit sums, because many groups that each span the full vertex list can exceed 32 bits.
    for (const auto& group : mGroups) {
        spanned += group.second->VertexSpan();
        corners += group.second->mCorners.size();
    }
    // With 1000 vertices and 2000 corners the limit is 16 * 3000 + 1048576 = 1096576. 200 groups
    // that each span all 1000 vertices total 200000 and keep their full ranges; 2000 such groups
    // total 2000000 and are compacted.
    const bool compact = spanned > 16 * (mVertices.size() + corners) + (uint64_t(1) << 20);
    if (compact)
        Notice("The groups span more vertices than the file holds: each mesh keeps only the vertices its faces use\n");
    for (auto& group : mGroups) {
        KZelNode* node = NewNode(group.first.c_str());
        KZelMesh* mesh = node ? CreateZelMeshFromObjMesh(*group.second, node, compact) : nullptr;
        if (!mesh) {
            // The failing node is not in the tree yet and must be destroyed here. Nodes of earlier
            // groups stay in the scene.
            if (node)
                node->Destroy();
            return Fail("A node or a mesh cannot be made");
        }
        node->SetNodeAttribute(mesh);
        if (mTexturesSeen)
            node->SetShadingMode(KZelNode::eFullShading);
        parent->AddChild(node);
        // Frees the group's faces and corners once its mesh exists, so that memory does not hold
        // both forms of all groups at once.
        group.second.reset();
    }
    mGroups.clear();
    return true;
}

KZelMesh* KZelReaderObj::KReadPass::CreateZelMeshFromObjMesh(const KObjMesh& objMesh, KZelNode* node, bool compact)
{
    KZelMesh* mesh = KZelMesh::Create(&mScene, "");
    if (!mesh)
        return nullptr;
    // Control point i is vertex vertexOf[i].
    std::vector<int> vertexOf;
    if (compact) {
        vertexOf.reserve(objMesh.mCorners.size());
        for (const KObjCorner& corner : objMesh.mCorners)
            vertexOf.push_back(corner.mVertex);
        // Sorted and without duplicates: corners on vertices 9, 2, 9 and 5 give 2, 5, 9. The
        // binary search in pointOf and the forward scan in FillVertexColors both need ascending
        // order.
        std::sort(vertexOf.begin(), vertexOf.end());
        vertexOf.erase(std::unique(vertexOf.begin(), vertexOf.end()), vertexOf.end());
    } else {
        vertexOf.resize(static_cast<size_t>(objMesh.VertexSpan()));
        for (size_t i = 0; i < vertexOf.size(); ++i)
            vertexOf[i] = objMesh.mLowestVertex + static_cast<int>(i);
    }
    const int points = static_cast<int>(vertexOf.size());
    mesh->InitControlPoints(points);
    KZelVector4* controlPoints = mesh->GetControlPoints();
    if (points > 0 && !controlPoints) {
        mesh->Destroy();
        return nullptr;
    }
    for (int i = 0; i < points; ++i)
        controlPoints[i] = mVertices[static_cast<size_t>(vertexOf[static_cast<size_t>(i)])];
    // The control point of a file vertex. For a mesh using vertices 2, 5 and 9, vertex 5 is point
    // 1 when compacted and point 3 otherwise, where the points run from 2 to 9. The vertex must be
    // one that a corner of this mesh uses.
    auto pointOf = [&](int vertex) {
        return compact ? static_cast<int>(std::lower_bound(vertexOf.begin(), vertexOf.end(), vertex) - vertexOf.begin())
                       : vertex - objMesh.mLowestVertex;
    };

    // Smoothing group by smoothing group, each in file order.
    std::vector<uint32_t> order(objMesh.mFaces.size());
    for (size_t f = 0; f < order.size(); ++f)
        order[f] = static_cast<uint32_t>(f);
    // The stable sort keeps file order within a group: faces with smoothing 2, 1, 2, 1 come out as
    // 1, 3, 0, 2. Without any smoothing all keys are 0 and the sort is skipped.
    if (objMesh.mAnySmoothing)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return objMesh.mFaces[a].mSmoothing < objMesh.mFaces[b].mSmoothing;
        });
    mesh->ReservePolygonCount(static_cast<int>(order.size()));
    mesh->ReservePolygonVertexCount(static_cast<int>(objMesh.mCorners.size()));
    // From here on polygon p of the mesh is face order[p], not face p. Whatever is stored per
    // polygon or per polygon corner must walk the faces through order too.
    for (uint32_t f : order) {
        const KObjFace& face = objMesh.mFaces[f];
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int k = 0; k < face.mCount; ++k)
            mesh->AddPolygon(pointOf(objMesh.mCorners[face.mFirst + static_cast<size_t>(k)].mVertex));
    }
    if (mesh->GetLayerCount() == 0)
        mesh->CreateLayer();
    // FillElements and FillVertexColors use layer 0 without testing it.
    if (!mesh->GetLayer(0)) {
        mesh->Destroy();
        return nullptr;
    }
    FillElements(*mesh, node, objMesh, order);
    FillVertexColors(*mesh, vertexOf);
    return mesh;
}

namespace {

/// Index of each distinct object in a mesh's layer 0, looked up or added once.
template <typename T>
class KIndexCache
{
public:
    // Asks lookUp only at an object's first appearance and keeps the answer, whatever it is. Runs
    // of faces with the same object are answered from the last result without a search.
    template <typename LookUp>
    int IndexOf(T* object, LookUp lookUp)
    {
        if (object == mLast)
            return mLastIndex;
        auto found = std::find_if(mKnown.begin(), mKnown.end(), [object](const auto& known) { return known.first == object; });
        if (found == mKnown.end()) {
            mKnown.emplace_back(object, lookUp(object));
            found = mKnown.end() - 1;
        }
        mLast = object;
        mLastIndex = found->second;
        return mLastIndex;
    }

private:
    // Searched linearly, so the cost of a change of object grows with the number of distinct
    // objects, not with the number of faces.
    std::vector<std::pair<T*, int>> mKnown;
    T* mLast = nullptr;
    int mLastIndex = -1;
};

} // namespace

void KZelReaderObj::KReadPass::FillElements(KZelMesh& mesh, KZelNode* node, const KObjMesh& objMesh,
                                            const std::vector<uint32_t>& order)
{
    KZelLayer* layer = mesh.GetLayer(0);
    const int polygons = static_cast<int>(order.size());
    const int corners = static_cast<int>(objMesh.mCorners.size());

    // Materials by polygon: each face keeps its own, -1 for none.
    mesh.InitMaterialIndices(mLibraryInUse ? E::eByPolygon : E::eAllSame);
    KZelLayerElementMaterial* materials = layer->GetMaterials();
    // With no library in use the element keeps the all-same mapping set above and no indices are
    // written.
    if (mLibraryInUse && materials) {
        KIndexCache<KZelSurfaceMaterial> cache;
        auto lookUp = [&](KZelSurfaceMaterial* material) {
            const int index = mesh.GMI(material->GetName(), 0, node);
            return index >= 0 ? index : mesh.AM(material, 0, node, false);
        };
        KZelLayerElementArrayTemplate<int>& array = materials->GetIndexArray();
        if (int* indices = Sized(array, polygons)) {
            for (int p = 0; p < polygons; ++p) {
                KZelSurfaceMaterial* material = objMesh.mFaces[order[static_cast<size_t>(p)]].mMaterial;
                indices[p] = material ? cache.IndexOf(material, lookUp) : -1;
            }
            array.Release(&indices);
        }
    }

    // Tests the file's UVs, not the mesh's: once the file has any, each mesh gets the element, and
    // a corner without a UV gets (0, 0).
    if (!mUVs.empty()) {
        mesh.InitTextureUVIndices(E::eByPolygonVertex, E::eDiffuseTextures);
        if (KZelLayerElementUV* element = layer->GetUVs(E::eDiffuseTextures)) {
            KZelVector2* uvs = Sized(element->GetDirectArray(), corners);
            int* indices = Sized(element->GetIndexArray(), corners);
            int pv = 0;
            // UVs are written out per corner rather than shared, so index pv is simply pv. If
            // either array is unavailable nothing is filled, but the one obtained is still
            // released below.
            for (size_t p = 0; uvs && indices && p < order.size(); ++p) {
                const KObjFace& face = objMesh.mFaces[order[p]];
                for (int k = 0; k < face.mCount; ++k, ++pv) {
                    const int uv = objMesh.mCorners[face.mFirst + static_cast<size_t>(k)].mUV;
                    uvs[pv] = uv >= 0 ? mUVs[static_cast<size_t>(uv)] : KZelVector2(0.0, 0.0);
                    indices[pv] = pv;
                }
            }
            if (uvs)
                element->GetDirectArray().Release(&uvs);
            if (indices)
                element->GetIndexArray().Release(&indices);
        }
    }

    if (objMesh.mAnyTextured) {
        mesh.InitTextureIndices(E::eByPolygon, E::eDiffuseTextures);
        // Must come before the look-ups below that bring in the real textures, so that index 0
        // belongs to this one.
        if (!objMesh.mAllTextured) {
            // Untextured faces use texture 0.
            KZelTexture* empty = KZelTexture::Create(&mScene, "_empty_");
            if (empty) {
                empty->SetDefaultAlpha(0.0);
                mesh.AT(empty, 0, E::eDiffuseTextures);
            }
        }
        KIndexCache<KZelFileTexture> cache;
        auto lookUp = [&](KZelFileTexture* texture) {
            const int index = mesh.GTI(texture->GetName(), 0, E::eDiffuseTextures);
            return index >= 0 ? index : mesh.AT(texture, 0, E::eDiffuseTextures);
        };
        KZelLayerElementTexture* element = layer->GetTextures(E::eDiffuseTextures);
        KZelLayerElementArrayTemplate<int>* array = element ? &element->GetIndexArray() : nullptr;
        if (int* indices = array ? Sized(*array, polygons) : nullptr) {
            for (int p = 0; p < polygons; ++p) {
                KZelFileTexture* texture = objMesh.mFaces[order[static_cast<size_t>(p)]].mTexture;
                // Without a library in use all faces get 0, even those that carry a texture.
                indices[p] = mLibraryInUse && texture ? cache.IndexOf(texture, lookUp) : 0;
            }
            array->Release(&indices);
        }
    }

    if (objMesh.mAnySmoothing) {
        KZelLayerElementSmoothing* smoothing = layer->GetSmoothing();
        if (!smoothing) {
            smoothing = static_cast<KZelLayerElementSmoothing*>(layer->CreateLayerElementOfType(E::eSmoothing));
            if (smoothing) {
                smoothing->SetMappingMode(E::eByPolygon);
                smoothing->SetReferenceMode(E::eDirect);
            }
        }
        // One smoothing value per polygon, taken through order so that each value meets its own
        // face.
        if (int* groups = smoothing ? Sized(smoothing->GetDirectArray(), polygons) : nullptr) {
            for (int p = 0; p < polygons; ++p)
                groups[p] = objMesh.mFaces[order[static_cast<size_t>(p)]].mSmoothing;
            smoothing->GetDirectArray().Release(&groups);
        }
    }

    // Normals are all or nothing for a mesh. The corner test covers a mesh without faces, where
    // the flag says nothing.
    if (objMesh.mAllNormals && corners > 0) {
        mesh.InitNormals(corners);
        KZelLayerElementNormal* element = layer->GetNormals();
        if (!element)
            return;
        element->SetMappingMode(E::eByPolygonVertex);
        element->SetReferenceMode(E::eDirect);
        if (KZelVector4* normals = Sized(element->GetDirectArray(), corners)) {
            int pv = 0;
            for (uint32_t f : order) {
                const KObjFace& face = objMesh.mFaces[f];
                // No check for -1 is needed: the flag tested above holds only if each corner's
                // normal index was valid when its face was read.
                for (int k = 0; k < face.mCount; ++k)
                    normals[pv++] = mNormals[static_cast<size_t>(objMesh.mCorners[face.mFirst + static_cast<size_t>(k)].mNormal)];
            }
            element->GetDirectArray().Release(&normals);
        }
    }
}

void KZelReaderObj::KReadPass::FillVertexColors(KZelMesh& mesh, const std::vector<int>& vertexOf)
{
    if (vertexOf.empty())
        return;
    auto byVertex = [](const VertexColor& color, int vertex) { return color.mVertex < vertex; };
    // vertexOf ascends, so its first and last entries bound the mesh. If the first colour at or
    // after the start lies beyond the end, the mesh gets no colour element.
    auto first = std::lower_bound(mColors.begin(), mColors.end(), vertexOf.front(), byVertex);
    if (first == mColors.end() || first->mVertex > vertexOf.back())
        return;
    KZelLayerElementVertexColor* element =
        static_cast<KZelLayerElementVertexColor*>(mesh.GetLayer(0)->CreateLayerElementOfType(E::eVertexColor));
    if (!element)
        return;
    element->SetMappingMode(E::eByVertice);
    element->SetReferenceMode(E::eDirect);
    const int points = static_cast<int>(vertexOf.size());
    KZelColor* colors = Sized(element->GetDirectArray(), points);
    if (!colors)
        return;
    // A vertex given no colour of its own is white.
    for (int i = 0; i < points; ++i) {
        const int vertex = vertexOf[static_cast<size_t>(i)];
        // Both lists ascend, so each search resumes where the last one stopped. For points on
        // vertices 2, 5 and 9 and colours on 5 and 7, vertex 2 is white, 5 takes its colour and 9,
        // past the last colour, is white.
        first = std::lower_bound(first, mColors.end(), vertex, byVertex);
        colors[i] = first != mColors.end() && first->mVertex == vertex ? first->mColor : KZelColor(1.0, 1.0, 1.0, 1.0);
    }
    element->GetDirectArray().Release(&colors);
}

// ---------------------------------------------------------------------------------------
// KZelReaderObj

KZelReaderObj::KZelReaderObj(KZelSdkManager& manager, int id)
    : KZelReader(manager, id), mFile(ZelSdkAllocObject<KZelFile>())
{
}

KZelReaderObj::~KZelReaderObj()
{
    // Closes before the file object is freed, as IsFileOpen and Close still use it.
    FileClose();
    ZelSdkFreeObject(mFile);
}

bool KZelReaderObj::FileOpen(char* fileName)
{
    // Whatever was open is closed first, so a failed open leaves the reader with no file and an
    // empty name.
    FileClose();
    // A folder opens for reading but never reads.
    platform::FileStatus status;
    // The null test comes first because the status call and the open both need a name.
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
    // Nothing open counts as success. The name is cleared even when closing fails.
    const bool closed = !IsFileOpen() || mFile->Close();
    mFileName.Empty();
    return closed;
}

bool KZelReaderObj::IsFileOpen() { return mFile && mFile->IsOpened(); }

bool KZelReaderObj::GetReadOptions(bool) { return true; }

bool KZelReaderObj::Read(KZelDocument* document)
{
    // The document is checked before the file, so a null document is reported as such even when no
    // file is open.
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
    // The pass lives for this call only, so groups, material cache and current state never carry
    // over to another Read. The file stays open afterwards.
    KReadPass pass(*this, *scene);
    return pass.Run();
}

} // namespace zelsdk_2012_0
