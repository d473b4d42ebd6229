// The 3DS writer's meshes and materials: triangles with smoothing groups and material groups,
// material records with their two texture maps, and the texture files copied beside the file.

#include "formats/mesh/3ds/kzelwriter3ds.h"

#include "core/kpath.h"
#include "formats/mesh/3ds/kzelwriter3dspass.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"
#include "geometry/conversion/kpolygoncutter.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"
#include "platform/files.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Turns a scene mesh into a 3DS mesh record, along with the materials its faces use and copies of
// their texture files. ConvertMesh cuts the polygons into triangles, moves the points into 3DS
// axes and collects the faces by their combination of material and textures. For each combination
// it calls ConvertMaterial, which copies the texture files through CopyTextureFile and builds the
// record the face group refers to by name. VertexToPoint may first replace the mesh by one with a
// point per corner. mMeshCounter must be raised before materials are named, and problems are
// gathered in mMessage.
typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

constexpr size_t kCopyBlock = 64 * 1024;
// Point and face counts are stored as 16-bit unsigned numbers, so this is the largest count that
// does not wrap.
constexpr int kMaxCount = 65535;
// Eight characters, a dot and a three-character extension.
constexpr size_t kMapNameLength = 12;
constexpr size_t kMaterialNameLength = 15;

/// Where an element keeps the value at an index as its reference mode reaches it; -1 when it
/// holds none there.
template <typename Element>
int DirectIndex(const Element& element, int index)
{
    // In direct mode the index is already the place in the direct array; in other modes it goes
    // through the index array first. Both arrays are bounds-checked, so a stray index gives -1
    // rather than a read past the end. With an index array of 5, 0, 3, index 2 gives 3, or -1 if
    // the direct array holds three entries.
    int direct = index;
    if (element.GetReferenceMode() != E::eDirect) {
        const KZelLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
        direct = index >= 0 && index < indices.GetCount() ? indices.GetAt(index) : -1;
    }
    return direct >= 0 && direct < element.GetDirectArray().GetCount() ? direct : -1;
}

/// The index an element gives a polygon: its entry for an all-same or by-polygon mapping, the
/// entry of the polygon's first polygon vertex for a by-polygon-vertex mapping; the fallback
/// for any other mapping.
template <typename Element>
int PolygonEntry(const Element* element, const std::vector<int>& indices, int polygon, int firstVertex, int fallback)
{
    if (!element)
        return fallback;
    int position = -1;
    switch (element->GetMappingMode()) {
    case E::eAllSame:
        position = 0;
        break;
    case E::eByPolygon:
        position = polygon;
        break;
    // Callers that pass -1 as the first vertex get -1 back for this mapping, in direct mode as
    // well as through the index list. ConvertMesh relies on that to read such textures as none.
    case E::eByPolygonVertex:
        position = firstVertex;
        break;
    default:
        return fallback;
    }
    // The position is not compared with the direct array here, so the caller must check the result
    // against its own count.
    if (element->GetReferenceMode() == E::eDirect)
        return position;
    // A position outside the index list gives -1, not the fallback. The fallback is for a missing
    // element or another mapping.
    return position >= 0 && position < static_cast<int>(indices.size()) ? indices[static_cast<size_t>(position)] : -1;
}

// Takes the whole index array once, so that the loops over polygons read a plain vector. A null
// element gives an empty list, which PolygonEntry never reaches because it returns its fallback
// first.
template <typename Element>
std::vector<int> IndexCopy(const Element* element)
{
    std::vector<int> copy;
    if (!element)
        return copy;
    const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    copy.reserve(static_cast<size_t>(indices.GetCount()));
    for (int i = 0; i < indices.GetCount(); ++i)
        copy.push_back(indices.GetAt(i));
    return copy;
}

KZelVector4 Cross(const KZelVector4& a, const KZelVector4& b)
{
    return KZelVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0);
}

KZelVector4 Difference(const KZelVector4& a, const KZelVector4& b)
{
    return KZelVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
}

// A vector of length zero comes back unchanged, so a triangle without area gives a zero normal
// instead of a division by zero.
KZelVector4 Normalized(KZelVector4 v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    return v;
}

fcolor3ds ColorOf(const Double3& color, double factor)
{
    return {static_cast<float>(color[0] * factor), static_cast<float>(color[1] * factor),
            static_cast<float>(color[2] * factor)};
}

// Self-illumination and transparency are single numbers in a 3DS material, so a colour is brought
// down to the average of its three channels.
double Mean(const Double3& color) { return (color[0] + color[1] + color[2]) / 3.0; }

/// log2(exponent) / 20, within 0 .. 1: the inverse of the reader's 2 ^ (20 x shininess), which
/// reaches its largest exponent, 1024, at 0.5.
float ShininessOf(double exponent)
{
    // An exponent of 32 gives 5 / 20 = 0.25. Exponents of 1 or less give 0: the logarithm is then
    // zero, negative, minus infinity or not a number, and none of these passes the test for
    // greater than 0.
    const double value = std::log(exponent) / std::log(2.0) / 20.0;
    return static_cast<float>(value > 0.0 ? std::min(value, 1.0) : 0.0);
}

// A null texture does not qualify, so callers may pass the result of a failed lookup.
bool Qualifies(const KZelTexture* texture)
{
    return texture && texture->GetMappingType() == KZelTexture::eUV && texture->GetTextureUse() == KZelTexture::eStandard;
}

/// The texture's file name; empty for a texture without one.
std::string FileNameOf(const KZelTexture* texture)
{
    // The cast of a null pointer is null, so a null texture also gives an empty name.
    const KZelFileTexture* file = dynamic_cast<const KZelFileTexture*>(texture);
    return file && file->GetFileName() ? file->GetFileName() : "";
}

// ShortenFileName83 keeps everything from the first dot on, so its result can still be too long
// and is cut again: "longtexturename.jpeg" becomes "longtext.jpeg" and then "longtext.jpe". The
// map names in ConvertMaterial and the copies in CopyTextureFile both shorten long names here,
// which keeps the two equal.
std::string ShortName(const std::string& baseName)
{
    KString name(baseName.c_str());
    KZelWriter3DS::ShortenFileName83(name);
    return std::string(name.Buffer()).substr(0, kMapNameLength);
}

// PlaceMap divides by this value. A scale of zero, infinity or not a number counts as 1 there,
// while the map's own scale fields take the texture's values as they are.
double PlacementScale(double scale) { return std::isfinite(scale) && scale != 0.0 ? scale : 1.0; }

/// The map's scales, tiling and offsets from the texture's placement.
void PlaceMap(texmap3ds& map, const KZelTexture& texture)
{
    map.uscale = static_cast<float>(texture.GetScaleU());
    map.vscale = static_cast<float>(texture.GetScaleV());
    // The wrap mode along U decides for both directions, since the map has one tiling setting.
    map.tiling = texture.GetWrapModeU() == KZelTexture::eRepeat ? kTilingTile : kTilingDecal;
    const double tu = texture.GetTranslationU();
    const double tv = texture.GetTranslationV();
    const double su = PlacementScale(texture.GetScaleU());
    const double sv = PlacementScale(texture.GetScaleV());
    const double rotation = texture.GetRotationW();
    if (rotation == 0.0) {
        // The scaling is about the middle of the texture, hence the halves. With a scale of 2 and
        // no translation, uoffset is -(1 - 0.5) / 2 = -0.25 and voffset is 0.25. V has the
        // opposite sign to U. The branch below gives the same offsets when its angle goes to zero.
        map.uoffset = static_cast<float>(-tu / su - (1.0 - 1.0 / su) / 2.0);
        map.voffset = static_cast<float>(tv / sv + (1.0 - 1.0 / sv) / 2.0);
        return;
    }
    double m[16];
    KgeEulerXYZToRMatrix(m, 0.0, 0.0, -rotation);
    // The translation is taken relative to the centre at 0.5, scaled, turned as a row vector by
    // the matrix, and then moved back by 0.5. The angle goes into the matrix and into the map with
    // its sign reversed.
    const double p[2] = {-(tu - 0.5) / su, -(tv - 0.5) / sv};
    const double x = p[0] * m[0] + p[1] * m[4];
    const double y = p[0] * m[1] + p[1] * m[5];
    map.uoffset = static_cast<float>(x - 0.5);
    map.voffset = static_cast<float>(-(y - 0.5));
    map.rotation = static_cast<float>(-rotation);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Meshes

mesh3ds* KZelWriter3DS::ConvMeshCXto3DS(KZelMesh* mesh, KZelVector4 t, KZelVector4 r, KZelVector4 s, const char* name)
{
    // The materials are looked up through the mesh's first node. A null mesh is passed on, and
    // ConvertMesh answers it with null.
    return ConvertMesh(mesh, mesh ? mesh->GetNode(0) : nullptr, t, r, s, name);
}

// Returns a new record that passes to the caller, or null for a mesh that is missing, empty, too
// large or stopped midway; a record already begun is freed here first. The call can change the
// scene: it may add a split copy of the mesh, or a grey material on the node.
mesh3ds* KZelWriter3DS::ConvertMesh(KZelMesh* mesh, KZelNode* node, KZelVector4 t, KZelVector4 r, KZelVector4 s,
                                    const char* name)
{
    if (!mesh)
        return nullptr;
    const E::ELayerElementType diffuse = E::eDiffuseTextures;
    KZelLayer* layer0 = mesh->GetLayerCount() > 0 ? mesh->GetLayer(0) : nullptr;
    const bool texture = mExportTexture && mesh->GTC(0, diffuse) > 0;
    KZelLayerElementUV* uvs = layer0 ? layer0->GetUVs(diffuse) : nullptr;
    // A 3DS mesh holds one texture vertex per point, while this mapping can give a point a
    // different UV in each polygon. Splitting gives each corner its own point: a cube of 8 points
    // and 6 quads becomes 24 points. If the split fails, the conversion goes on with the mesh as
    // it was. The layer and UV pointers must be fetched again because they belong to the old mesh.
    if (texture && mTexUVByPoly && uvs && uvs->GetMappingMode() == E::eByPolygonVertex) {
        if (KZelMesh* split = VertexToPoint(mesh)) {
            mesh = split;
            layer0 = mesh->GetLayerCount() > 0 ? mesh->GetLayer(0) : nullptr;
            uvs = layer0 ? layer0->GetUVs(diffuse) : nullptr;
        }
    }
    // Counted after the split, so the limit on points below applies to the mesh that is really
    // written.
    const int points = mesh->GetControlPointsCount();
    const int polygons = mesh->GetPolygonCount();
    const KZelVector4* controlPoints = mesh->GetControlPoints();
    // An empty mesh gives no record and no message, and leaves the mesh counter as it was.
    if (polygons == 0 || points == 0 || !controlPoints)
        return nullptr;
    // ConvertMaterial puts this number into the names of textured materials, which keeps those of
    // different meshes apart.
    ++mMeshCounter;

    // Polygons of fewer than three corners, or with a corner on no control point, give no face.
    auto usable = [&](int p) {
        const int size = mesh->GetPolygonSize(p);
        for (int k = 0; k < size; ++k) {
            const int v = mesh->GetPolygonVertex(p, k);
            if (v < 0 || v >= points)
                return false;
        }
        return size >= 3;
    };
    // Each usable polygon's faces, cut as every export cuts polygons: three control points a
    // face, and where each polygon's faces begin.
    std::vector<int> faces;
    // The extra entry closes the last range: the faces of polygon p run from entry p up to entry p
    // + 1. A skipped polygon has equal ends. A quad cut in two, a two-cornered polygon and a
    // triangle give 0, 2, 2, 3.
    std::vector<int> firstFace(static_cast<size_t>(polygons) + 1, 0);
    std::vector<int> corners;
    KPolygonCutter cutter;
    for (int p = 0; p < polygons; ++p) {
        firstFace[static_cast<size_t>(p)] = static_cast<int>(faces.size() / 3);
        if (!usable(p))
            continue;
        const int size = mesh->GetPolygonSize(p);
        corners.resize(static_cast<size_t>(size));
        for (int k = 0; k < size; ++k)
            corners[static_cast<size_t>(k)] = mesh->GetPolygonVertex(p, k);
        const int* triangles = nullptr;
        const int count = cutter.Cut(controlPoints, points, corners.data(), size, triangles);
        // The cutter answers with positions within the polygon's corner list, so they are turned
        // back into control points here.
        for (int k = 0; k < 3 * count; ++k)
            faces.push_back(corners[static_cast<size_t>(triangles[k])]);
    }
    const int64_t faceCount = static_cast<int64_t>(faces.size() / 3);
    firstFace[static_cast<size_t>(polygons)] = static_cast<int>(faceCount);
    // This must come before the casts to 16 bits below, where 65536 would turn into 0. The face
    // numbers in the material groups rely on the same limit.
    if (points > kMaxCount || faceCount > kMaxCount) {
        Refuse(("The mesh \"" + std::string(name ? name : "") + "\" has " + std::to_string(points) + " points and " +
                std::to_string(faceCount) + " triangles: a 3DS mesh holds at most 65535 of each")
                   .c_str());
        return nullptr;
    }

    mesh3ds* record = nullptr;
    // The arrays for material groups are left out here because their number is known only after
    // the faces have been sorted.
    FtkInitMesh(&record, static_cast<uint16_t>(points), static_cast<uint16_t>(faceCount),
                kMeshTexVerts | kMeshVertexFlags | kMeshSmoothing);
    if (!ToolkitOk()) {
        FtkFreeMesh(&record);
        return nullptr;
    }
    FtkCopyName(record->name, sizeof(record->name), name);

    // The local transform in 3DS axes, and the points moved by it.
    double e[16];
    KgeEulerXYZToRMatrix(e, r[0], r[1], r[2]);
    double q[4];
    KgeRMatrixToQuaternion(q, e);
    // The turn's axis changes in the same way as a point, from (x, y, z) to (x, -z, y), and the
    // fourth component stays. A turn about the scene's Y axis so becomes one about the file's Z
    // axis.
    const double turned[4] = {q[0], -q[2], q[1], q[3]};
    double rotation[16];
    KgeQuaternionToRMatrix(rotation, turned);
    double euler[3];
    KgeRMatrixToEulerXYZ(euler, rotation);
    double m[16];
    KgeEulerXYZToRMatrix(m, euler);
    // An axis scaled to nothing keeps its unit row: a reader inverts this matrix to take the
    // points back into the node's space, and a flat matrix has no inverse (ours then keeps the
    // points as they are, and the node's scaling moves them again). The points hold nothing
    // along that axis, and the node's scaling of 0 there keeps it so.
    auto unitIfFlat = [](double scale) { return scale == 0.0 ? 1.0 : scale; };
    // The scales along Y and Z change places with their axes. They take no minus sign, because a
    // scale is the same in both directions of an axis.
    const double rowScale[3] = {unitIfFlat(s[0]), unitIfFlat(s[2]), unitIfFlat(s[1])};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            record->matrix[3 * row + column] = FileFloat(m[4 * row + column] * rowScale[row]);
    record->matrix[9] = FileFloat(t[0]);
    record->matrix[10] = FileFloat(-t[2]);
    record->matrix[11] = FileFloat(t[1]);
    double n[16];
    KgeEulerXYZToRMatrix(n, r[0], r[1], r[2]);
    for (int c = 0; c < points; ++c) {
        double moved[3];
        // Each point is scaled, turned and translated in the scene's axes, and only then changed
        // to those of the file: a moved point (1, 2, 3) is written as (1, -3, 2). A scale of 0 is
        // used as it is here, unlike in the matrix above.
        for (int j = 0; j < 3; ++j)
            moved[j] = controlPoints[c][0] * s[0] * n[j] + controlPoints[c][1] * s[1] * n[4 + j] +
                       controlPoints[c][2] * s[2] * n[8 + j] + t[j];
        record->vertices[c] = {FileFloat(moved[0]), FileFloat(-moved[2]), FileFloat(moved[1])};
    }

    // Texture vertices by control point or by a planar projection; by polygon vertex below.
    const int uvMapping = texture && uvs ? uvs->GetMappingMode() : E::eNoMappingInformation;
    if (uvMapping == E::eByVertice) {
        for (int c = 0; c < points; ++c) {
            // A point without a UV keeps the texture vertex that the new record came with.
            const int index = DirectIndex(*uvs, c);
            if (index >= 0) {
                const KZelVector2 uv = uvs->GetDirectArray().GetAt(index);
                record->texverts[c] = {static_cast<float>(uv[0]), static_cast<float>(uv[1])};
            }
        }
    } else if (uvMapping == E::eAllSame) {
        // One UV for the whole mesh gives no layout, so the points are projected along Z onto
        // their bounding rectangle in X and Y. If X runs from -2 to 6, a point at 0 gets 2 / 8 =
        // 0.25. The untransformed control points are used, so the node's placement does not change
        // the result.
        double low[2] = {controlPoints[0][0], controlPoints[0][1]};
        double high[2] = {low[0], low[1]};
        for (int c = 0; c < points; ++c)
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = std::min(low[axis], controlPoints[c][axis]);
                high[axis] = std::max(high[axis], controlPoints[c][axis]);
            }
        // A flat extent has no place along it: 0.
        auto along = [&](double value, int axis) {
            const double extent = high[axis] - low[axis];
            return static_cast<float>(extent > 0.0 ? (value - low[axis]) / extent : 0.0);
        };
        for (int c = 0; c < points; ++c)
            record->texverts[c] = {along(controlPoints[c][0], 0), along(controlPoints[c][1], 1)};
    }

    // A textured mesh without material gets a grey one of its own.
    KZelScene* scene = mesh->GetScene();
    // This has to come before the counts and index copies below, so that the new material is found
    // by them. It does not depend on the export options, and the material stays on the node
    // afterwards. The layer and UV pointers are read again after the mesh has changed.
    if (mesh->GMC(0, node) == 0 && mesh->GTC(0, diffuse) > 0 && scene) {
        if (KZelSurfaceLambert* grey = KZelSurfaceLambert::Create(scene, "Default")) {
            grey->GetAmbientColor().Set(Double3(0.588, 0.588, 0.588));
            grey->GetDiffuseColor().Set(Double3(0.588, 0.588, 0.588));
            mesh->AM(grey, 0, node, false);
            mesh->InitMaterialIndices(E::eAllSame);
            layer0 = mesh->GetLayer(0);
            uvs = layer0 ? layer0->GetUVs(diffuse) : nullptr;
        }
    }
    const int materialCount = mesh->GMC(0, node);
    const int textureCount = mesh->GTC(0, diffuse);
    const bool materials = mExportMaterial && materialCount > 0;
    KZelLayer* layer1 = mesh->GetLayerCount() >= 2 ? mesh->GetLayer(1) : nullptr;
    // The indices of the second layer are looked up among the textures of layer 0, so a second
    // texture makes sense only when layer 0 has at least two.
    const bool twoTextures = layer0 && layer0->GetTextures(diffuse) && layer1 && layer1->GetTextures(diffuse) &&
                             textureCount >= 2;
    const KZelLayerElementMaterial* materialElement = layer0 ? layer0->GetMaterials() : nullptr;
    const KZelLayerElementTexture* textures0 = layer0 ? layer0->GetTextures(diffuse) : nullptr;
    const KZelLayerElementTexture* textures1 = twoTextures ? layer1->GetTextures(diffuse) : nullptr;
    const std::vector<int> materialIndices = IndexCopy(materialElement);
    const std::vector<int> textureIndices0 = IndexCopy(textures0);
    const std::vector<int> textureIndices1 = IndexCopy(textures1);

    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    const bool hasNormals = mesh->GetNormals(&normals) && normals && normals->GetCount() > 0;
    // Reads the normals by control point and dereferences the array, so it may be called only when
    // hasNormals is true.
    auto normalAt = [&](int point) { return point < normals->GetCount() ? normals->GetAt(point) : KZelVector4(); };

    // The key is material, first texture, second texture. The map keeps its keys sorted, so the
    // order of the groups does not depend on the order of the polygons.
    std::map<std::array<int, 3>, std::vector<uint16_t>> groups;
    // These three carry over from one polygon to the next, because they are also the fallbacks
    // passed to PolygonEntry.
    int material = 0;
    int texture1 = -1;
    int texture2 = -1;
    int flatFaces = 0;
    for (int p = 0; p < polygons; ++p) {
        if (!usable(p))
            continue;
        const int size = mesh->GetPolygonSize(p);
        const int first = mesh->GetPolygonVertexIndex(p);
        corners.resize(static_cast<size_t>(size));
        for (int k = 0; k < size; ++k)
            corners[static_cast<size_t>(k)] = mesh->GetPolygonVertex(p, k);
        if (materials) {
            material = PolygonEntry(materialElement, materialIndices, p, first, material);
            // An index that names no material of the node falls back to the first one, so the face
            // still gets a group.
            if (material < 0 || material >= materialCount)
                material = 0;
        }
        if (texture) {
            // The -1 in place of a first vertex makes textures mapped by polygon vertex come out
            // as none.
            texture1 = PolygonEntry(textures0, textureIndices0, p, -1, texture1);
            if (twoTextures)
                texture2 = PolygonEntry(textures1, textureIndices1, p, -1, texture2);
        }
        if (uvMapping == E::eByPolygonVertex) {
            // Reached when the mesh was not split. Polygons that share a point write to the same
            // texture vertex, and the last one stays.
            for (int k = 0; k < size; ++k) {
                const int index = DirectIndex(*uvs, first + k);
                if (index >= 0) {
                    const KZelVector2 uv = uvs->GetDirectArray().GetAt(index);
                    record->texverts[corners[static_cast<size_t>(k)]] = {static_cast<float>(uv[0]),
                                                                          static_cast<float>(uv[1])};
                }
            }
        }
        // The texture pair of the polygon: a valid index names a texture of layer 0.
        std::array<int, 3> combination{material, textureCount, textureCount};
        if (materials) {
            const bool valid1 = texture1 >= 0 && mesh->GT(texture1, 0, diffuse);
            const bool valid2 = texture2 >= 0 && mesh->GT(texture2, 0, diffuse);
            if (valid1)
                combination[1] = texture1;
            else if (valid2)
                combination[1] = texture2;
            if (valid1 && valid2)
                combination[2] = texture2;
        }
        for (int face = firstFace[static_cast<size_t>(p)]; face < firstFace[static_cast<size_t>(p) + 1]; ++face) {
            const int a = faces[3 * static_cast<size_t>(face)];
            const int b = faces[3 * static_cast<size_t>(face) + 1];
            const int c = faces[3 * static_cast<size_t>(face) + 2];
            record->faces[face] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c), 7};
            // A flat face (its normal that of its three corners) takes a group of its own:
            // 4, 16, 64 ... up to bit 30; the faces after those have none.
            const KZelVector4 normal =
                Normalized(Cross(Difference(controlPoints[c], controlPoints[b]), Difference(controlPoints[a], controlPoints[b])));
            const bool flat = hasNormals && normal == normalAt(a) && normal == normalAt(b) && normal == normalAt(c);
            if (flat) {
                // The groups of flat faces use bits 2, 4, 6 and so on, and never bit 0, which the
                // other faces share. The fifteenth flat face shifts by 28 and reaches bit 30; a
                // sixteenth would push the bit out of the 32-bit value, so it gets 0.
                record->smoothing[face] = flatFaces < 15 ? 4u << (2 * flatFaces) : 0u;
                ++flatFaces;
            } else {
                record->smoothing[face] = 1;
            }
            if (materials)
                groups[combination].push_back(static_cast<uint16_t>(face));
        }
    }

    // One material group per combination, in the order of material and textures.
    if (!groups.empty() && !(mPass && mPass->mStopped)) {
        // The count is stored first because the allocation call takes none. It fits 16 bits, as
        // there cannot be more groups than faces.
        record->matgroupcount = static_cast<uint16_t>(groups.size());
        FtkAllocMeshArrays(record, kMeshMatGroups);
        uint16_t g = 0;
        for (const auto& group : groups) {
            // Also catches a failure left by the previous round's material, before more is
            // allocated.
            if (!ToolkitOk())
                break;
            FtkAllocFaceGroupFaces(record, g, static_cast<uint16_t>(group.second.size()));
            if (!ToolkitOk())
                break;
            std::copy(group.second.begin(), group.second.end(), record->matgroups[g].faces);
            material3ds* entry = ConvertMaterial(mesh, node, group.first[0], group.first[1], group.first[2]);
            if (entry) {
                // A face group finds its material by name, so the group takes the name from the
                // finished record rather than building it again. The entry is freed at the end of
                // the round whether or not it went into the database.
                const std::string entryName(entry->name, FtkNameLength(entry->name, sizeof(entry->name)));
                FtkCopyName(record->matgroups[g].name, sizeof(record->matgroups[g].name),
                            entryName.substr(0, kMaterialNameLength).c_str());
                if (mPass && mPass->mDatabase)
                    FtkPutMaterial(mPass->mDatabase, entry);
            }
            FtkFreeMaterial(&entry);
            ++g;
        }
    }
    // A record left half filled by a failed allocation or a stopped pass is not handed out.
    if (!ToolkitOk() || (mPass && mPass->mStopped)) {
        FtkFreeMesh(&record);
        return nullptr;
    }
    record->fast = 1;
    return record;
}

// ---------------------------------------------------------------------------------------
// Materials

material3ds* KZelWriter3DS::ConvMaterialCXto3DS(KZelMesh* mesh, int material, int texture1, int texture2)
{
    return mesh ? ConvertMaterial(mesh, mesh->GetNode(0), material, texture1, texture2) : nullptr;
}

// The mesh must not be null. Both texture numbers refer to layer 0, and an index without a texture
// there means no map. The caller frees the record it gets.
material3ds* KZelWriter3DS::ConvertMaterial(KZelMesh* mesh, KZelNode* node, int materialIndex, int texture1,
                                            int texture2)
{
    const E::ELayerElementType diffuse = E::eDiffuseTextures;
    KZelSurfaceMaterial* material = static_cast<KZelSurfaceMaterial*>(mesh->GM(materialIndex, 0, node));
    KZelTexture* tex1 = static_cast<KZelTexture*>(mesh->GT(texture1, 0, diffuse));
    KZelTexture* tex2 = static_cast<KZelTexture*>(mesh->GT(texture2, 0, diffuse));
    // The second texture is tested first, because it takes the place of the first one when that
    // does not qualify.
    if (!Qualifies(tex2))
        tex2 = nullptr;
    KZelTexture* map1 = Qualifies(tex1) ? tex1 : tex2;
    KZelTexture* map2 = tex2;
    if (map1 && FileNameOf(map1).empty())
        map1 = nullptr;
    if (map2 && FileNameOf(map2).empty())
        map2 = nullptr;
    // The result of the copy is not used: the map is written even when the file could not be
    // copied, and mMessage then tells why.
    for (KZelTexture* map : {map1, map2})
        if (map)
            CopyTextureFile(FileNameOf(map).c_str());

    material3ds* record = nullptr;
    FtkInitMaterial(&record);
    if (!record)
        return nullptr;
    // A null material matches neither this branch nor the next and keeps the values of the new
    // record. The test for Phong sits inside because a Phong material is also a Lambert one.
    if (KZelSurfaceLambert* lambert = dynamic_cast<KZelSurfaceLambert*>(material)) {
        record->ambient = ColorOf(lambert->GetAmbientColor().Get(), lambert->GetAmbientFactor().Get());
        record->diffuse = ColorOf(lambert->GetDiffuseColor().Get(), lambert->GetDiffuseFactor().Get());
        if (KZelSurfacePhong* phong = dynamic_cast<KZelSurfacePhong*>(material)) {
            record->specular = ColorOf(phong->GetSpecularColor().Get(), 1.0);
            record->shinstrength = static_cast<float>(phong->GetSpecularFactor().Get() * 0.75);
            record->shininess = ShininessOf(phong->GetShininess().Get());
        }
        record->selfillumpct = static_cast<float>(Mean(lambert->GetEmissiveColor().Get()) * lambert->GetEmissiveFactor().Get());
        record->transparency =
            static_cast<float>(Mean(lambert->GetTransparentColor().Get()) * lambert->GetTransparencyFactor().Get());
    } else if (material) {
        // Any other material: whatever of the standard properties it has.
        auto lookUp = [&](const char* property, void* value, EZelType type) {
            const KZelProperty found = material->FindProperty(property);
            return found.IsValid() && found.Get(value, type);
        };
        Double3 color;
        // One variable serves all the factors, so it is set back to 1 before each optional lookup.
        // A missing factor then counts as 1 and not as the value found for another property.
        double factor = 1.0;
        if (lookUp(KZelSurfaceMaterial::sAmbient, &color, eZelTypeDouble3)) {
            factor = 1.0;
            lookUp(KZelSurfaceMaterial::sAmbientFactor, &factor, eZelTypeDouble);
            record->ambient = ColorOf(color, factor);
        }
        if (lookUp(KZelSurfaceMaterial::sDiffuse, &color, eZelTypeDouble3)) {
            factor = 1.0;
            lookUp(KZelSurfaceMaterial::sDiffuseFactor, &factor, eZelTypeDouble);
            record->diffuse = ColorOf(color, factor);
        }
        if (lookUp(KZelSurfaceMaterial::sSpecular, &color, eZelTypeDouble3))
            record->specular = ColorOf(color, 1.0);
        if (lookUp(KZelSurfaceMaterial::sSpecularFactor, &factor, eZelTypeDouble))
            record->shinstrength = static_cast<float>(factor * 0.75);
        if (lookUp(KZelSurfaceMaterial::sShininess, &factor, eZelTypeDouble))
            record->shininess = ShininessOf(factor);
        // Either property is enough, and the missing one counts as 1. The colour (0.2, 0.4, 0.6)
        // with a factor of 0.5 gives 0.4 x 0.5 = 0.2, and a factor of 0.3 alone gives 0.3. With
        // neither, the target keeps its value.
        auto meanTimes = [&](const char* colorName, const char* factorName, float& target) {
            const bool hasColor = lookUp(colorName, &color, eZelTypeDouble3);
            const bool hasFactor = lookUp(factorName, &factor, eZelTypeDouble);
            if (hasColor || hasFactor)
                target = static_cast<float>((hasColor ? Mean(color) : 1.0) * (hasFactor ? factor : 1.0));
        };
        meanTimes(KZelSurfaceMaterial::sEmissive, KZelSurfaceMaterial::sEmissiveFactor, record->selfillumpct);
        meanTimes(KZelSurfaceMaterial::sTransparentColor, KZelSurfaceMaterial::sTransparencyFactor,
                  record->transparency);
    }
    record->shading = 3;
    record->twosided = 1;

    std::string name;
    if (!map1) {
        name = material ? std::string(material->GetName()).substr(0, kMaterialNameLength) : std::string();
    } else {
        // One material can appear with several textures and then needs a record for each
        // combination, so the name is made of the numbers: "3.Mat0Tex2" for one map, "3.Mat0T2T5"
        // for two.
        name = std::to_string(mMeshCounter) + ".Mat" + std::to_string(materialIndex);
        name += map2 ? "T" + std::to_string(texture1) + "T" + std::to_string(texture2) : "Tex" + std::to_string(texture1);
        if (name.size() >= kMaterialNameLength)
            name.clear();
    }
    FtkCopyName(record->name, sizeof(record->name), name.c_str());

    // Tries the whole path, then the bare file name, then the shortened name. "tex/brick.png" has
    // 13 characters, so "brick.png" is used. The message quotes the material's name, so this must
    // run after the name is settled.
    auto mapName = [&](const KZelTexture& texture) {
        const std::string file = FileNameOf(&texture);
        if (file.size() < kMapNameLength)
            return file;
        const std::string base = ExtractFileName(file.c_str(), true).Buffer();
        if (base.size() < kMapNameLength + 1)
            return base;
        const std::string shortName = ShortName(base);
        mMessage += ("Texture filename: \"" + base + "\" is too long.\nTexture filename changed to: \"" + shortName +
                     "\" in material \"" + name + "\" by \"" + file + "\" in order to function properly.\n\n")
                        .c_str();
        return shortName;
    };
    auto fillMap = [&](texmap3ds& map, const KZelTexture& texture, float percent) {
        FtkCopyName(map.name, sizeof(map.name), mapName(texture).substr(0, kMapNameLength).c_str());
        map.percent = percent;
        PlaceMap(map, texture);
    };
    if (map1)
        fillMap(record->maps[kSlotTexture], *map1, 1.0f);
    if (map2) {
        const double alpha = map2->GetDefaultAlpha();
        // An additive second map gets half of its alpha: an alpha of 1 is written as 0.5.
        fillMap(record->maps[kSlotTexture2], *map2,
                static_cast<float>(map2->GetBlendMode() == KZelTexture::eAdditive ? alpha / 2.0 : alpha));
    }
    return record;
}

void KZelWriter3DS::ShortenFileName83(KString& name)
{
    // Names of up to 12 characters stay as they are. Longer ones keep at most eight characters
    // before the first dot and everything from that dot on: "brickwall_old.png" becomes
    // "brickwal.png". Without a dot the first eight characters remain.
    const std::string text(name.Buffer(), name.GetLen());
    if (text.size() < 13)
        return;
    const size_t dot = text.find('.');
    std::string result = text.substr(0, dot == std::string::npos || dot > 7 ? 8 : dot);
    if (dot != std::string::npos)
        result += text.substr(dot);
    name = result.c_str();
}

bool KZelWriter3DS::CopyTextureFile(const char* path)
{
    const std::string base = path ? ExtractFileName(path, true).Buffer() : "";
    // These names stand for no file, and joined to the folder they would point at a directory.
    if (base.empty() || base == "." || base == "..") {
        mMessage += (std::string("Unable to locate texture file \"") + (path ? path : "") + "\".\n").c_str();
        return false;
    }
    // The copy takes the short plain name in the 3DS file's folder and never replaces anything
    // already there.
    const KString folder = ExtractDirectoryFromFilePath(mFileName.Buffer());
    // An empty folder becomes ".", because a bare slash in front of the name would lead to the
    // root directory.
    const std::string destination = std::string(folder.IsEmpty() ? "." : folder.Buffer()) + "/" + ShortName(base);
    platform::FileStatus status;
    if (platform::GetFileStatus(destination.c_str(), status, false)) {
        // The texture may already lie beside the 3DS file under its short name. Source and
        // destination are then the same file, which counts as success without copying.
        if (KFullPath(destination.c_str()) == KFullPath(path))
            return true;
        mMessage += ("Texture file \"" + destination + "\" already exists and is not replaced.\n").c_str();
        return false;
    }
    // The source is opened before the target is created, so a missing texture leaves no empty file
    // behind.
    std::FILE* source = platform::OpenRegularFile(path);
    if (!source) {
        mMessage += (std::string("Unable to locate texture file \"") + path + "\".\n").c_str();
        return false;
    }
    std::FILE* target = platform::CreateNewFile(destination.c_str());
    if (!target) {
        std::fclose(source);
        mMessage += ("Error writing texture file \"" + destination + "\".\n").c_str();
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
        // A short read means the end of the file or an error, and ferror tells which. A file of
        // exactly two blocks takes a third read that returns nothing, and an empty file gives an
        // empty copy.
        if (read < block.size()) {
            copied = !std::ferror(source);
            break;
        }
    }
    std::fclose(source);
    // The close stands first in the expression so that it happens even after a failed copy. Its
    // result counts because buffered data may be written only at this point.
    copied = std::fclose(target) == 0 && copied;
    if (!copied) {
        // Removes the incomplete copy, which would otherwise be taken for an existing file the
        // next time.
        platform::RemoveFile(destination.c_str());
        mMessage += ("Error writing texture file \"" + destination + "\".\n").c_str();
    }
    return copied;
}

// ---------------------------------------------------------------------------------------
// One control point per polygon vertex

KZelMesh* KZelWriter3DS::VertexToPoint(KZelMesh* mesh)
{
    // Without a scene there is nowhere to create the copy; the null result makes ConvertMesh go on
    // with the original mesh.
    KZelScene* scene = mesh ? mesh->GetScene() : nullptr;
    if (!scene)
        return nullptr;
    const E::ELayerElementType diffuse = E::eDiffuseTextures;
    KZelLayer* source0 = mesh->GetLayer(0);
    const KZelLayerElementUV* uvs = source0 ? source0->GetUVs(diffuse) : nullptr;
    const KZelLayerElementMaterial* materials = source0 ? source0->GetMaterials() : nullptr;
    const KZelLayerElementTexture* textures = source0 ? source0->GetTextures(diffuse) : nullptr;
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    const bool hasNormals = mesh->GetNormals(&normals) && normals && normals->GetCount() > 0;
    const int points = mesh->GetControlPointsCount();
    const KZelVector4* controlPoints = mesh->GetControlPoints();

    // A mesh of its own in the scene, not the node's attribute: the node's materials and the
    // mesh's textures keep their indices.
    KZelMesh* clone = KZelMesh::Create(scene, mesh->GetName());
    if (!clone)
        return nullptr;
    // One point for each polygon corner, so the copy can pass the limit on points although the
    // original does not.
    const int corners = mesh->GetPolygonVertexCount();
    clone->InitControlPoints(corners);
    KZelVector4* clonePoints = clone->GetControlPoints();
    if (hasNormals)
        clone->InitNormals(0);
    clone->InitTextureUV(0, diffuse);
    // With one UV per point, ConvertMesh then takes the texture vertices by control point.
    clone->InitTextureUVIndices(E::eByVertice, diffuse);
    const bool materialByPolygon = materials && materials->GetMappingMode() == E::eByPolygon;
    clone->InitMaterialIndices(materialByPolygon ? E::eByPolygon : E::eAllSame);
    const bool textureByPolygon = textures && textures->GetMappingMode() == E::eByPolygon;
    if (textures) {
        // The textures are added in their old order, so the indices kept by the polygons and by
        // the second layer still name the same ones.
        for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i)
            clone->AT(textures->GetDirectArray().GetAt(i), 0, diffuse);
        clone->InitTextureIndices(textureByPolygon ? E::eByPolygon : E::eAllSame, diffuse);
        if (!textureByPolygon && textures->GetIndexArray().GetCount() > 0)
            if (KZelLayerElementTexture* own = clone->GetLayer(0)->GetTextures(diffuse))
                own->GetIndexArray().SetAt(0, textures->GetIndexArray().GetAt(0));
    }
    const std::vector<int> materialIndices = IndexCopy(materials);
    const std::vector<int> textureIndices = IndexCopy(textures);
    std::vector<KZelVector4> cloneNormals;
    // Counts the corners over all polygons and serves as the number of the new point. After a
    // first triangle, the second polygon starts at 3.
    int next = 0;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int first = mesh->GetPolygonVertexIndex(p);
        const int material = materialByPolygon ? std::max(PolygonEntry(materials, materialIndices, p, first, 0), 0) : 0;
        const int texture = textureByPolygon ? PolygonEntry(textures, textureIndices, p, first, 0) : 0;
        const KZelTexture* used = texture >= 0 ? static_cast<KZelTexture*>(mesh->GT(texture, 0, diffuse)) : nullptr;
        // The swap is worked into the UVs themselves, polygon by polygon, according to the texture
        // each one uses.
        const bool swap = used && used->GetSwapUV();
        clone->BeginPolygon(material, std::max(texture, 0), -1, true);
        for (int k = 0; k < mesh->GetPolygonSize(p); ++k, ++next) {
            const int point = mesh->GetPolygonVertex(p, k);
            // A corner on no control point still gets a point, at the origin. Leaving it out would
            // shift the numbers of all the corners after it.
            const bool known = point >= 0 && point < points && controlPoints;
            if (clonePoints && next < corners)
                clonePoints[next] = known ? controlPoints[point] : KZelVector4(0.0, 0.0, 0.0, 1.0);
            if (hasNormals)
                cloneNormals.push_back(known && point < normals->GetCount() ? normals->GetAt(point) : KZelVector4());
            clone->AddPolygon(next);
            KZelVector2 uv(0.0, 0.0);
            // The source UV is found by corner or by control point, depending on the mapping. One
            // UV is added per corner even when none is found, then (0, 0), so that UVs and points
            // keep the same numbering.
            const int index = uvs ? DirectIndex(*uvs, uvs->GetMappingMode() == E::eByPolygonVertex ? first + k : point) : -1;
            if (index >= 0)
                uv = uvs->GetDirectArray().GetAt(index);
            clone->AddTextureUV(swap ? KZelVector2(uv[1], uv[0]) : uv, diffuse);
        }
        clone->EndPolygon();
    }
    KZelLayerElementArrayTemplate<KZelVector4>* own = nullptr;
    if (hasNormals && clone->GetNormals(&own) && own) {
        // The array is sized before it is filled, and holds one normal for each new point, in the
        // order of the corners.
        own->SetCount(static_cast<int>(cloneNormals.size()));
        for (size_t i = 0; i < cloneNormals.size(); ++i)
            own->SetAt(static_cast<int>(i), cloneNormals[i]);
    }
    // The second texture layer maps by polygon, which the clone keeps.
    KZelLayer* source1 = mesh->GetLayerCount() >= 2 ? mesh->GetLayer(1) : nullptr;
    const KZelLayerElementTexture* second = source1 ? source1->GetTextures(diffuse) : nullptr;
    if (second) {
        // The copy may have just its first layer at this point, and the second must exist before
        // an element can be made in it.
        if (clone->GetLayerCount() < 2)
            clone->CreateLayer();
        KZelLayer* target1 = clone->GetLayer(1);
        auto* copy = target1 ? static_cast<KZelLayerElementTexture*>(target1->CreateLayerElementOfType(diffuse)) : nullptr;
        if (copy)
            *copy = *second;
    }
    return clone;
}

} // namespace zelsdk_2012_0
