// The 3DS reader's objects: materials and their texture maps, meshes split by smoothing group,
// lights and cameras.

#include "formats/mesh/3ds/kzelreader3ds.h"

#include "core/kpath.h"
#include "formats/mesh/3ds/kzelreader3dspass.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/records3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "formats/mesh/kzelmesharrays.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "math/kmeuler.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

// The length is worked out by FtkNameLength from the field and its array size, so the string
// constructor does not look for a terminator itself.
std::string FieldText(const char* field, size_t size) { return std::string(field, FtkNameLength(field, size)); }

Double3 ColorOf(const fcolor3ds& color) { return Double3(color.red, color.green, color.blue); }

/// A map scale of 0 (or none at all) places the texture as a scale of 1 would.
double PlacementScale(float scale) { return std::isfinite(scale) && scale != 0.0f ? scale : 1.0; }

/// The texture's translation (and rotation) for the map's offsets, scales and angle.
void PlaceTexture(KZelTexture& texture, const texmap3ds& map)
{
    // Scaling is taken about the middle of the texture, hence the halves below. With su = 2 and ou
    // = 0.25 the u translation is -2 * ((1 - 0.5) / 2 + 0.25) = -1. At a scale of 1 it is simply
    // -ou, while v gives +ov because the v offset counts the other way.
    const double su = PlacementScale(map.uscale);
    const double sv = PlacementScale(map.vscale);
    const double ou = map.uoffset;
    const double ov = map.voffset;
    const double r = map.rotation;
    if (r == 0.0) {
        texture.SetTranslation(-su * ((1.0 - 1.0 / su) / 2.0 + ou), -sv * ((1.0 - 1.0 / sv) / 2.0 - ov));
        return;
    }
    // The rotated case moves the centre offset by the rotation and then adds the half back. As the
    // angle goes to 0 the matrix becomes the identity and x becomes 0.5 - su / 2 - su * ou, the
    // same value the branch above gives, so a change to one formula needs the same change in the
    // other.
    double m[16];
    KgeEulerXYZToRMatrix(m, 0.0, 0.0, -r);
    const double p[2] = {(ou + 0.5) * -su, (0.5 - ov) * -sv};
    const double x = p[0] * m[0] + p[1] * m[4] + 0.5;
    const double y = p[0] * m[1] + p[1] * m[5] + 0.5;
    texture.SetTranslation(x, y);
    // The angle is negated here just as in the matrix above. The translation was computed for that
    // sense of rotation, so the two signs must stay alike.
    texture.SetRotation(0.0, 0.0, -r);
}

/// The settings a map gives its texture; the first map also says whether the material shows.
void SetUpTexture(KZelFileTexture& texture, const texmap3ds& map, bool first)
{
    texture.SetDefaultAlpha(map.percent);
    // The second map of a pair leaves the material use alone, so its strength cannot override what
    // the first decided. A first map at full strength (1.0) hides the material and one at 0.8 lets
    // it show.
    if (first)
        texture.SetMaterialUse(map.percent < 1.0f ? KZelFileTexture::eUseMaterial : KZelFileTexture::eNoMaterial);
    texture.SetBlendMode(KZelTexture::eTranslucent);
    PlaceTexture(texture, map);
    texture.SetScale(map.uscale, map.vscale);
    // A tiling value other than kTilingTile clamps, and u and v share the one mode.
    const KZelTexture::EWrapMode wrap = map.tiling == kTilingTile ? KZelTexture::eRepeat : KZelTexture::eClamp;
    texture.SetWrapMode(wrap, wrap);
}

/// One entry of the smoothing split: a control point made for a file vertex and the smoothing
/// groups of the faces that use it there.
struct SplitEntry
{
    int mPoint;
    int mVertex; ///< -1 while not used
    // Union of the masks that joined this entry. It grows as faces are added, so what an entry
    // matches depends on the faces seen so far.
    uint32_t mMask;
};

/// The split table, each entry chained to the next of its file vertex so that a corner looks
/// only at its own vertex's entries (at most one per smoothing bit, and one for no group). A
/// vertex's first entry is its own, at its index.
class SplitTable
{
public:
    // Entry i starts with control point i, so corners that need no split keep the file's vertex
    // numbers and vertices no face uses still count towards Size().
    explicit SplitTable(int vertices)
    {
        mEntries.reserve(static_cast<size_t>(vertices));
        for (int i = 0; i < vertices; ++i)
            mEntries.push_back(SplitEntry{i, -1, 0});
        mNext.assign(static_cast<size_t>(vertices), -1);
    }

    // Records a face corner: the first use claims the vertex's own entry, a later one joins the
    // first chained entry it shares a group with, and otherwise a new control point is appended.
    // With 8 vertices, masks 1, 2 and 3 on vertex 5 claim entry 5, add entry 8, then join entry 5,
    // whose mask becomes 3.
    void Use(int vertex, uint32_t mask)
    {
        SplitEntry& own = mEntries[static_cast<size_t>(vertex)];
        if (own.mVertex < 0) {
            own = SplitEntry{vertex, vertex, mask};
            return;
        }
        // Remembers the tail of the chain, so that a new entry can be linked after it when the
        // walk finds no match.
        int last = vertex;
        for (int index = vertex; index >= 0; index = mNext[static_cast<size_t>(index)]) {
            SplitEntry& entry = mEntries[static_cast<size_t>(index)];
            if (Matches(entry, mask)) {
                entry.mMask |= mask;
                return;
            }
            last = index;
        }
        // The new entry's index is also its control point number, which keeps added points
        // contiguous after the file's own vertices. The tail is linked by index and not by
        // reference, since push_back may move the entries.
        const int added = static_cast<int>(mEntries.size());
        mNext[static_cast<size_t>(last)] = added;
        mEntries.push_back(SplitEntry{added, vertex, mask});
        mNext.push_back(-1);
    }

    /// The control point of a corner on the vertex of a face of that mask; the vertex itself
    /// when there is none.
    int PointOf(int vertex, uint32_t mask) const
    {
        // Ask only after the last Use call. Masks widen while faces are added, so an earlier
        // answer could differ from the final one: in the example at Use, mask 2 first finds entry
        // 8, but once entry 5 has grown to mask 3 it finds entry 5.
        const SplitEntry* entry = Match(vertex, mask);
        return entry ? entry->mPoint : vertex;
    }

    int Size() const { return static_cast<int>(mEntries.size()); }

private:
    static bool Matches(const SplitEntry& entry, uint32_t mask)
    {
        // Two masks belong together when they share a bit. Mask 0 shares no bit with anything, so
        // ungrouped faces need the second test to match one another.
        return (entry.mMask & mask) != 0 || (mask == 0 && entry.mMask == 0);
    }
    const SplitEntry* Match(int vertex, uint32_t mask) const
    {
        // An unclaimed entry has mask 0 and would otherwise match an ungrouped corner.
        if (mEntries[static_cast<size_t>(vertex)].mVertex < 0)
            return nullptr;
        for (int index = vertex; index >= 0; index = mNext[static_cast<size_t>(index)])
            if (Matches(mEntries[static_cast<size_t>(index)], mask))
                return &mEntries[static_cast<size_t>(index)];
        return nullptr;
    }

    // Indexed like mNext, so both must grow together. An entry's index equals its mPoint.
    std::vector<SplitEntry> mEntries;
    std::vector<int> mNext; ///< the next entry of the same file vertex, -1 at the last
};

/// The mesh's local matrix from its twelve floats, inverted; a degenerate one counts as the
/// identity.
KZelXMatrix InverseLocalMatrix(const float* floats)
{
    // The floats are four rows of three, with the translation in the last row. The fourth column
    // is filled in as 0, 0, 0, 1, so the determinant of the upper 3x3 part is enough to tell
    // whether the whole matrix can be inverted.
    double m[16] = {0.0};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            m[4 * row + column] = floats[3 * row + column];
    m[15] = 1.0;
    const double determinant = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                               m[2] * (m[4] * m[9] - m[5] * m[8]);
    KZelXMatrix matrix;
    // The comparison is written negated so that a NaN determinant also ends here. A uniform scale
    // of 0.005 has a determinant of 1.25e-7 and therefore counts as degenerate too.
    if (!(std::fabs(determinant) >= 1e-6f) || !std::isfinite(determinant))
        return matrix;
    for (int i = 0; i < 16; ++i)
        static_cast<double*>(matrix)[i] = m[i];
    return matrix.Inverse();
}

// Multiplies the point as a row vector, so the translation is read from elements 12 to 14. The
// matrix is taken as affine: w stays 1 and no division is made.
KZelVector4 Transformed(const KZelXMatrix& matrix, const point3ds& p)
{
    const double* m = static_cast<const double*>(matrix);
    KZelVector4 result(0.0, 0.0, 0.0, 1.0);
    for (int j = 0; j < 3; ++j)
        result[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Materials

bool KZelReader3DS::ImportMaterials()
{
    // Fills mMaterialObjects and mTexturePairs parallel to mMaterials. ConvertMesh3DStoCX looks
    // both up by material index, so this has to run before ImportAllObjects for meshes to get
    // their materials and textures.
    KPass& p = *mPass;
    if (!p.mScene)
        return true;
    const KString folder = ExtractDirectoryFromFilePath(mFileName.Buffer());
    p.mMaterialObjects.assign(p.mMaterials.size(), nullptr);
    p.mTexturePairs.assign(p.mMaterials.size(), KPass::TexturePair());
    // A texture that cannot be created adds a line to mMessage and yields null, and the import
    // goes on without it. A material that cannot be created ends the import instead.
    auto makeTexture = [&](const std::string& mapName, std::string name) -> KZelFileTexture* {
        KZelFileTexture* texture = KZelFileTexture::Create(p.mScene, name.c_str());
        if (!texture) {
            mMessage += ("Unable to load texture file: " + mapName + " .\n").c_str();
            return nullptr;
        }
        const std::string path = folder.IsEmpty() ? mapName : std::string(folder.Buffer()) + "/" + mapName;
        texture->SetFileName(KCleanPath(path.c_str()).Buffer());
        return texture;
    };
    for (size_t i = 0; i < p.mMaterials.size(); ++i) {
        // A null record keeps its slot, with a null material and an empty pair, so that later
        // indices still line up.
        const material3ds* record = p.mMaterials[i];
        if (!record)
            continue;
        KZelSurfacePhong* material =
            KZelSurfacePhong::Create(p.mScene, FieldText(record->name, sizeof(record->name)).c_str());
        if (!material)
            return false;
        p.mMaterialObjects[i] = material;
        KPass::TexturePair& pair = p.mTexturePairs[i];
        const texmap3ds& map1 = record->maps[kSlotTexture];
        const texmap3ds& map2 = record->maps[kSlotTexture2];
        const std::string name1 = FieldText(map1.name, sizeof(map1.name));
        const std::string name2 = FieldText(map2.name, sizeof(map2.name));
        // The second map is looked at only when the first has a name, so a material with just a
        // second map gets no texture.
        if (mTexture && !name1.empty()) {
            // The material index makes a taken texture name distinct, while the file path keeps
            // the plain map name. For material 3, a taken "wood.tga" becomes "wood.tga-3" as first
            // map and "wood.tga-3.2" as second, so a pair using the same image does not end up
            // with one name twice.
            const std::string suffix = "-" + std::to_string(i);
            pair.mFirst = makeTexture(name1, p.mScene->GetTexture(name1.c_str()) ? name1 + suffix : name1);
            if (!name2.empty())
                pair.mSecond = makeTexture(name2, p.mScene->GetTexture(name2.c_str()) ? name2 + suffix + ".2" : name2);
        }

        material->GetAmbientColor().Set(ColorOf(record->ambient));
        material->GetAmbientFactor().Set(1.0);
        material->GetDiffuseColor().Set(ColorOf(record->diffuse));
        material->GetDiffuseFactor().Set(1.0);
        material->GetSpecularColor().Set(ColorOf(record->specular));
        // A strength of 0.75 maps to a factor of 1, and stronger values go above it.
        material->GetSpecularFactor().Set(record->shinstrength / 0.75);
        // Turns the 0 to 1 shininess into a Phong exponent on a power-of-two curve: 0.25 gives 2^5
        // = 32, and from 0.5 upwards the result is held at 2^10 = 1024.
        material->GetShininess().Set(std::pow(2.0, 10.0 * std::min(2.0 * record->shininess, 1.0)));
        // Self-illumination is a strength without a colour of its own, so the diffuse colour is
        // used as the glow. At 0 the emissive properties keep what the material was created with.
        if (record->selfillumpct != 0.0f) {
            material->GetEmissiveColor().Set(ColorOf(record->diffuse));
            material->GetEmissiveFactor().Set(record->selfillumpct);
        }
        material->GetTransparencyFactor().Set(record->transparency);
        material->GetTransparentColor().Set(Double3(1.0, 1.0, 1.0));
        if (pair.mFirst)
            SetUpTexture(*pair.mFirst, map1, true);
        if (pair.mSecond)
            SetUpTexture(*pair.mSecond, map2, false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Objects

bool KZelReader3DS::ImportAllObjects()
{
    // Creates one scene object per record and stores it under the record's index. The object lists
    // are written by index and not grown here, so they must already be as long as their record
    // lists. A failed creation stops the import and leaves the earlier objects in place.
    KPass& p = *mPass;
    if (!p.mScene)
        return true;
    for (size_t i = 0; i < p.mMeshes.size(); ++i) {
        KZelMesh* mesh = KZelMesh::Create(p.mScene, "");
        if (!mesh)
            return false;
        p.mMeshObjects[i] = mesh;
        // A mesh without faces stays an empty mesh object, but it is still stored so the indices
        // keep matching.
        if (p.mMeshes[i] && p.mMeshes[i]->facecount > 0)
            ConvertMesh3DStoCX(p.mMeshes[i], mesh);
    }
    for (size_t i = 0; i < p.mOmnis.size(); ++i) {
        p.mOmniLights[i] = KZelLight::Create(p.mScene, "");
        if (!p.mOmniLights[i])
            return false;
        ConvertOmnilight3DStoCX(p.mOmnis[i], p.mOmniLights[i]);
    }
    for (size_t i = 0; i < p.mSpots.size(); ++i) {
        p.mSpotLights[i] = KZelLight::Create(p.mScene, "");
        // The marker stands for the point the spot aims at; it is only created here and the
        // conversion below fills in the light alone. Cameras get their target the same way.
        p.mSpotTargets[i] = KZelMarker::Create(p.mScene, "");
        if (!p.mSpotLights[i] || !p.mSpotTargets[i])
            return false;
        ConvertSpotlight3DStoCX(p.mSpots[i], p.mSpotLights[i]);
    }
    for (size_t i = 0; i < p.mCameraRecords.size(); ++i) {
        p.mCameras[i] = KZelCamera::Create(p.mScene, "");
        p.mCameraTargets[i] = KZelMarker::Create(p.mScene, "");
        if (!p.mCameras[i] || !p.mCameraTargets[i])
            return false;
        ConvertCamera3DStoCX(p.mCameraRecords[i], p.mCameras[i]);
    }
    return true;
}

// The record is not read: the light type is the one thing set here.
bool KZelReader3DS::ConvertOmnilight3DStoCX(light3ds*, KZelLight* light)
{
    if (light)
        light->LightType.Set(KZelLight::ePointLight);
    return true;
}

bool KZelReader3DS::ConvertSpotlight3DStoCX(light3ds* record, KZelLight* light)
{
    if (!light)
        return true;
    light->LightType.Set(KZelLight::eSpotLight);
    // The projector image needs both the flag and a name; a name left over with the flag off is
    // ignored.
    if (record && record->spot && record->spot->projector && record->spot->projectorname)
        light->FileName.Set(KString(record->spot->projectorname));
    return true;
}

bool KZelReader3DS::ConvertCamera3DStoCX(camera3ds* record, KZelCamera* camera)
{
    if (!record || !camera)
        return true;
    // Distances are in file units, so both planes take the scale factor. The far plane is pushed
    // out a further ten times: a far range of 100 at scale 1 gives 1000.
    camera->SetNearPlane(record->nearrange * mScaleFactor);
    camera->SetFarPlane(record->farrange * mScaleFactor * 10.0);
    // The record holds the field of view the lens gives (2400 / lens); the lens, in
    // millimetres, is the focal length. A field of view the toolkit could not make keeps the
    // default lens.
    const double fov = std::isfinite(record->fov) && record->fov > 0.0f ? record->fov : 45.0;
    // Undoes the lens relation: 48 degrees gives 50 mm, and the fallback of 45 gives about 53.3
    // mm.
    camera->FocalLength.Set(2400.0 / fov);
    camera->SetApertureMode(KZelCamera::eHORIZONTAL);
    // The backdrop belongs to the database and not to the camera, so each converted camera gets
    // the same solid colour. The backdrop is released and the error state cleared on success and
    // failure alike, so a missing backdrop does not fail the camera.
    if (mPass->mDatabase) {
        backdrop3ds* backdrop = nullptr;
        FtkGetBackdrop(mPass->mDatabase, &backdrop);
        if (backdrop && !FtkErrorPending())
            camera->BackgroundColor.Set(ColorOf(backdrop->solid));
        FtkFreeBackdrop(&backdrop);
        FtkClearErrors();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Meshes

bool KZelReader3DS::ConvertMesh3DStoCX(mesh3ds* record, KZelMesh* mesh)
{
    if (!record || !mesh)
        return true;
    // Works in order: split the vertices by smoothing group, resolve each face's material and
    // textures from its group, build the polygons while collecting index lists, write those lists
    // to the layers, and last sum up the normals. Missing layers or arrays end the work early but
    // still return true.
    KPass& p = *mPass;
    // The counts are capped by what is allocated, since the loops below index the arrays directly.
    const int vertices = record->vertices ? std::min<int>(record->vertexcount, record->allocated.vertices) : 0;
    const int faces = record->faces ? std::min<int>(record->facecount, record->allocated.faces) : 0;
    // The smoothing array is indexed by face number without further checks, so it must cover every
    // face or the split is dropped for the whole mesh.
    const bool smoothing = mSmoothgroup && record->smoothing && record->allocated.smoothing >= faces;
    // A face naming a vertex the mesh does not have is left out (the toolkit refuses such
    // files; a record built by a caller may still hold one).
    auto usable = [&](const meshface3ds& face) { return face.v1 < vertices && face.v2 < vertices && face.v3 < vertices; };

    SplitTable split(vertices);
    // A separate pass is needed because the control point count must be known before the mesh is
    // set up, and because the masks must be final before PointOf is asked.
    if (smoothing) {
        for (int f = 0; f < faces; ++f) {
            const meshface3ds& face = record->faces[f];
            if (!usable(face))
                continue;
            for (uint16_t v : {face.v1, face.v2, face.v3})
                split.Use(v, record->smoothing[f]);
        }
    }
    // With 8 file vertices and 3 added by the split this is 11.
    const int points = smoothing ? split.Size() : vertices;
    mesh->InitControlPoints(points);
    mesh->InitNormals(0);
    // The material and texture indices are set up once the polygons are made, and written in
    // one go.
    mesh->InitTextureUVIndices(E::eByPolygonVertex, E::eDiffuseTextures);
    KZelLayer* layer0 = mesh->GetLayer(0);
    KZelLayerElementUV* uvs = layer0 ? layer0->GetUVs(E::eDiffuseTextures) : nullptr;
    if (!layer0 || !uvs)
        return true;
    const KZelXMatrix inverse = InverseLocalMatrix(record->matrix);

    // Material and textures of each face, from its group.
    std::vector<KZelSurfaceMaterial*>& used = p.mMeshMaterials[mesh];
    // Faces in no group, or in a group whose material is not found, keep index 0.
    std::vector<int> materialOf(static_cast<size_t>(faces), 0);
    // A face without a texture names none (-1): texture 0 would hang the first texture of the
    // mesh on that face's material.
    std::vector<int> textureOf(static_cast<size_t>(faces), -1);
    std::vector<int> secondOf(static_cast<size_t>(faces), -1);
    bool twoTextures = false;
    const int groups = record->matgroups ? std::min<int>(record->matgroupcount, record->allocated.matgroups) : 0;
    for (int g = 0; g < groups; ++g) {
        const facegroup3ds& group = record->matgroups[g];
        const std::string name = FieldText(group.name, sizeof(group.name));
        const int index = KPass::FirstOf(p.mMaterialByName, name.c_str());
        KZelSurfaceMaterial* material =
            index >= 0 && static_cast<size_t>(index) < p.mMaterialObjects.size() ? p.mMaterialObjects[static_cast<size_t>(index)] : nullptr;
        int h = 0, t = -1, u = -1;
        if (material && mMaterial) {
            const auto known = std::find(used.begin(), used.end(), material);
            // Must be computed before the push_back, which can invalidate the iterator. If the
            // list holds two materials and this one is new, known is the end, h becomes 2, and the
            // material is then stored at position 2.
            h = static_cast<int>(known - used.begin());
            if (known == used.end())
                used.push_back(material);
        }
        // The order of the tests matters: the bounds check against mTexturePairs comes before the
        // record is read, and it covers mMaterials as well because ImportMaterials gives both
        // lists the same length.
        const bool textured = index >= 0 && record->texvertcount > 0 && record->texverts && mTexture &&
                              static_cast<size_t>(index) < p.mTexturePairs.size() &&
                              FtkNameLength(p.mMaterials[static_cast<size_t>(index)]->maps[kSlotTexture].name, kFtkMapNameSize) > 0;
        if (textured) {
            const KPass::TexturePair& pair = p.mTexturePairs[static_cast<size_t>(index)];
            t = pair.mFirst ? mesh->AT(pair.mFirst, 0, E::eDiffuseTextures) : -1;
            if (pair.mSecond) {
                u = mesh->AT(pair.mSecond, 0, E::eDiffuseTextures);
                twoTextures = true;
            }
        }
        // A face listed in several groups ends up with the values of the last one. Face numbers
        // beyond the mesh are skipped.
        for (int k = 0; group.faces && k < group.count; ++k) {
            const int f = group.faces[k];
            if (f >= faces)
                continue;
            materialOf[static_cast<size_t>(f)] = h;
            textureOf[static_cast<size_t>(f)] = t;
            secondOf[static_cast<size_t>(f)] = u;
        }
    }

    // The second texture of a map pair goes to layer 1.
    KZelLayer* layer1 = nullptr;
    if (twoTextures) {
        if (mesh->GetLayerCount() < 2)
            mesh->CreateLayer();
        // Layer 0 and its UVs are fetched again as well, so that no pointer from before
        // CreateLayer is relied on.
        layer1 = mesh->GetLayer(1);
        layer0 = mesh->GetLayer(0);
        uvs = layer0 ? layer0->GetUVs(E::eDiffuseTextures) : nullptr;
        if (!layer0 || !uvs)
            return true;
    }
    KZelLayerElementMaterial* materials1 = nullptr;
    KZelLayerElementTexture* textures1 = nullptr;
    KZelLayerElementUV* uvs1 = nullptr;
    if (layer1) {
        // Returns layer 1's element of a type, creating it if needed. An element that already
        // exists keeps its modes; the mapping passed in applies to a new one.
        auto element = [&](KZelLayerElement::ELayerElementType type, bool uv, E::EMappingMode mapping) {
            KZelLayerElement* made = layer1->GetLayerElementOfType(type, uv);
            if (!made) {
                made = layer1->CreateLayerElementOfType(type, uv);
                if (made) {
                    made->SetMappingMode(mapping);
                    made->SetReferenceMode(E::eIndexToDirect);
                }
            }
            return made;
        };
        materials1 = static_cast<KZelLayerElementMaterial*>(element(E::eMaterial, false, E::eByPolygon));
        uvs1 = static_cast<KZelLayerElementUV*>(element(E::eDiffuseTextures, true, E::eByPolygonVertex));
        textures1 = static_cast<KZelLayerElementTexture*>(element(E::eDiffuseTextures, false, E::eByPolygon));
        if (textures1)
            textures1->SetBlendMode(KZelLayerElementTexture::eAdd);
    }

    // With a reference node set, the points are left unscaled here.
    const double scale = mReferenceNode ? 1.0 : mScaleFactor;
    KZelVector4* controlPoints = mesh->GetControlPoints();
    // Highest vertex number that a usable face names. Positions and UVs are kept up to that
    // number, so trailing unused vertices cost nothing; with no usable face it stays -1 and both
    // lists are empty.
    int highest = -1;
    for (int f = 0; f < faces; ++f)
        if (usable(record->faces[f]))
            highest = std::max({highest, int(record->faces[f].v1), int(record->faces[f].v2), int(record->faces[f].v3)});
    const int texverts = record->texverts ? std::min<int>(record->texvertcount, record->allocated.texverts) : 0;
    std::vector<KZelVector2> uvValues(static_cast<size_t>(highest + 1), KZelVector2(0.0, 0.0));
    std::vector<int> uvIndices, polygonMaterials, polygonTextures, polygonSeconds;
    uvIndices.reserve(3 * static_cast<size_t>(faces));
    polygonMaterials.reserve(static_cast<size_t>(faces));
    polygonTextures.reserve(static_cast<size_t>(faces));
    polygonSeconds.reserve(static_cast<size_t>(faces));
    mesh->ReservePolygonCount(faces);
    mesh->ReservePolygonVertexCount(3 * faces);
    // Each file vertex in scene space, once.
    std::vector<KZelVector4> positions(static_cast<size_t>(highest + 1));
    for (int v = 0; v <= highest; ++v) {
        const KZelVector4 local = Transformed(inverse, record->vertices[v]);
        // Turns the file's Z-up axes into Y-up: (x, y, z) becomes (x, z, -y). A local point (1, 2,
        // 3) at scale 10 lands on (10, 30, -20).
        positions[static_cast<size_t>(v)] = KZelVector4(local[0] * scale, local[2] * scale, -local[1] * scale, 1.0);
    }
    std::vector<int> cornerPoints;
    cornerPoints.reserve(3 * static_cast<size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        const meshface3ds& face = record->faces[f];
        // Must skip the same faces as the passes above. The polygon lists get an entry only for
        // polygons actually made, so they follow polygon numbers, which fall behind face numbers
        // once a face is left out.
        if (!usable(face))
            continue;
        polygonMaterials.push_back(mMaterial && materialOf[static_cast<size_t>(f)] >= 0 ? materialOf[static_cast<size_t>(f)] : 0);
        // The first map on layer 0, the second on layer 1, where the writer takes them from.
        polygonTextures.push_back(mTexture ? textureOf[static_cast<size_t>(f)] : -1);
        polygonSeconds.push_back(mTexture ? secondOf[static_cast<size_t>(f)] : -1);
        mesh->BeginPolygon(-1, -1, -1, false);
        const uint32_t mask = smoothing ? record->smoothing[f] : 0;
        for (uint16_t v : {face.v1, face.v2, face.v3}) {
            uvValues[v] = v < texverts ? KZelVector2(record->texverts[v].u, record->texverts[v].v) : KZelVector2(0.0, 0.0);
            // Points made by the split share the position of their file vertex; they differ only
            // in which faces add to their normal.
            const int point = smoothing ? split.PointOf(v, mask) : v;
            if (controlPoints && point < points)
                controlPoints[point] = positions[v];
            mesh->AddPolygon(point);
            // UVs are indexed by file vertex and not by control point, so corners separated by
            // smoothing still share one UV value.
            uvIndices.push_back(v);
            cornerPoints.push_back(point);
        }
    }
    mesh->InitMaterialIndices(E::eByPolygon);
    mesh->InitTextureIndices(E::eByPolygon, E::eDiffuseTextures);
    if (KZelLayerElementMaterial* materials0 = layer0->GetMaterials())
        mesharrays::Assign(materials0->GetIndexArray(), polygonMaterials);
    if (KZelLayerElementTexture* textures0 = layer0->GetTextures(E::eDiffuseTextures))
        mesharrays::Assign(textures0->GetIndexArray(), polygonTextures);
    mesharrays::Assign(uvs->GetDirectArray(), uvValues);
    mesharrays::Assign(uvs->GetIndexArray(), uvIndices);
    // Both layers use the same material for a polygon; only the texture indices differ between
    // them.
    if (materials1)
        mesharrays::Assign(materials1->GetIndexArray(), polygonMaterials);
    if (textures1)
        mesharrays::Assign(textures1->GetIndexArray(), polygonSeconds);
    // Copied after layer 0's UV arrays are filled, since an earlier copy would miss their values.
    if (uvs1)
        *uvs1 = *uvs;
    // Layer 1's texture indices name the textures of layer 0: its list is theirs.
    if (textures1) {
        if (KZelLayerElementTexture* textures0 = layer0->GetTextures(E::eDiffuseTextures))
            textures1->GetDirectArray() = textures0->GetDirectArray();
    }

    // Normals: each face adds its cross product to its corners' points.
    KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
    if (!mesh->GetNormals(&normals) || !normals || !controlPoints)
        return true;
    // One sum per control point. Because faces without a common smoothing group were given
    // separate points, their normals do not mix and the edge between them stays hard.
    std::vector<KZelVector4> sums(static_cast<size_t>(points), KZelVector4(0.0, 0.0, 0.0, 0.0));
    for (size_t corner = 0; corner + 2 < cornerPoints.size(); corner += 3) {
        const int c0 = cornerPoints[corner];
        const int c1 = cornerPoints[corner + 1];
        const int c2 = cornerPoints[corner + 2];
        if (c0 >= points || c1 >= points || c2 >= points)
            continue;
        const KZelVector4& p0 = controlPoints[c0];
        const KZelVector4& p1 = controlPoints[c1];
        const KZelVector4& p2 = controlPoints[c2];
        // Crosses the edges from the middle corner, p2 - p1 with p0 - p1. For (0,0,0), (1,0,0),
        // (0,1,0) this gives (0,0,1), so counter-clockwise faces point towards the viewer. The
        // length is left as it is, twice the triangle's area, so larger faces weigh more in the
        // sum.
        const double a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        const double b[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (int c : {c0, c1, c2})
            for (int axis = 0; axis < 3; ++axis)
                sums[static_cast<size_t>(c)][axis] += n[axis];
    }
    for (KZelVector4& normal : sums) {
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // A point that no face uses, or whose faces cancel out or have no area, keeps a zero
        // normal rather than being divided by zero.
        if (length > 0.0 && std::isfinite(length))
            for (int axis = 0; axis < 3; ++axis)
                normal[axis] /= length;
    }
    mesharrays::Assign(*normals, sums);
    return true;
}

} // namespace zelsdk_2012_0
