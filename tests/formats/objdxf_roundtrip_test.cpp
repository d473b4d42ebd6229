// OBJ and DXF scenes written and read back, through the importer and exporter.

#include "objdxftestsupport.h"

#include "../support/decimalcommalocale.h"

#include "core/kpath.h"
#include "geometry/kzelfiletexture.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <map>

namespace zeltest {

namespace {

// Reduces a scene to plain values keyed by node name, so that it can be compared with a copy read
// back from a file whatever the layer mappings of either. Shoot walks the node tree and resolves
// each polygon corner through ValueAt, and ExpectSame compares two such shots. The first two tests
// shoot the scene before exporting it, then export and import under DecimalCommaLocale. The last
// one exports unnamed objects and tells the faces apart by position and colour.
typedef KZelLayerElement E;

/// What the OBJ and DXF formats carry of one polygon corner.
struct CornerShot
{
    KZelVector4 mPosition; ///< global
    KZelVector4 mNormal;   ///< (0, 0, 0) without normals
    KZelVector2 mUV;       ///< (-1, -1) without texture coordinates
};

/// What the formats carry of one polygon.
struct PolygonShot
{
    std::vector<CornerShot> mCorners;
    std::string mMaterial;
    zelVectorTemplate3<double> mDiffuse;
    std::string mTexture; ///< the file name's last component
};

typedef std::map<std::string, std::vector<PolygonShot>> SceneShot;

/// The value at a polygon corner of an element, as its mapping and reference reach it.
template <typename Element, typename T>
bool ValueAt(const Element* element, int polygon, int polygonVertex, int point, T& value)
{
    if (!element)
        return false;
    int index = -1;
    switch (element->GetMappingMode()) {
    case E::eByVertice:
        index = point;
        break;
    case E::eByPolygonVertex:
        index = polygonVertex;
        break;
    case E::eByPolygon:
        index = polygon;
        break;
    // The remaining modes, such as one value for the whole mesh, read entry 0.
    default:
        index = 0;
    }
    // Without direct reference the position first goes through the index array: with indices {2,
    // 0}, position 1 reads direct entry 0. A position past the end becomes -1, which the range
    // check below refuses.
    if (element->GetReferenceMode() != E::eDirect)
        index = index < element->GetIndexArray().GetCount() ? element->GetIndexArray().GetAt(index) : -1;
    // The value stays untouched on failure, so the caller's default remains as the mark of a
    // missing normal or texture coordinate.
    if (index < 0 || index >= element->GetDirectArray().GetCount())
        return false;
    value = element->GetDirectArray().GetAt(index);
    return true;
}

void Shoot(KZelNode* node, SceneShot& shot)
{
    if (KZelMesh* mesh = node->GetMesh()) {
        const KZelXMatrix global = node->EvaluateGlobalTransform();
        const KZelLayer* layer = mesh->GetLayer(0);
        // The entry exists even for a mesh without polygons, so such a mesh still counts in the
        // shot's size. Nodes that share a name append to one list.
        std::vector<PolygonShot>& polygons = shot[node->GetName()];
        KZelLayerElementArrayTemplate<int>* materials = nullptr;
        mesh->GetMaterialIndices(&materials);
        // Counts corners across the whole mesh and is not reset per polygon: after a triangle, the
        // next polygon's corners start at 3.
        int polygonVertex = 0;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            PolygonShot polygon;
            // -1 stands for no index, a single index serves all polygons, and otherwise each
            // polygon has its own.
            const int entry = !materials || materials->GetCount() == 0 ? -1
                              : materials->GetCount() == 1              ? materials->GetAt(0)
                                                                        : materials->GetAt(p);
            if (const KZelSurfaceMaterial* material = node->GetMaterial(entry)) {
                polygon.mMaterial = material->GetName();
                material->FindProperty(KZelSurfaceMaterial::sDiffuse).Get(&polygon.mDiffuse, eZelTypeDouble3);
                const KZelProperty channel = material->FindProperty(KZelSurfaceMaterial::sDiffuse);
                if (channel.GetSrcObjectCount(KZelFileTexture::ClassId) > 0) {
                    const auto* texture =
                        static_cast<KZelFileTexture*>(channel.GetSrcObject(KZelFileTexture::ClassId, 0));
                    // Only the last component can match after a round trip, since the exported
                    // image lies in another folder than the original.
                    polygon.mTexture = ExtractFileName(texture->GetFileName());
                }
            }
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k, ++polygonVertex) {
                const int point = mesh->GetPolygonVertex(p, k);
                CornerShot corner{global.MultT(mesh->GetControlPointAt(point)), KZelVector4(0, 0, 0),
                                  KZelVector2(-1, -1)};
                KZelVector4 normal;
                if (layer && ValueAt(layer->GetNormals(), p, polygonVertex, point, normal)) {
                    // Dividing by the length leaves only the direction to compare: (0, 0, 2)
                    // becomes (0, 0, 1).
                    const double length =
                        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
                    for (int i = 0; i < 3; ++i)
                        corner.mNormal[i] = normal[i] / length;
                }
                if (layer)
                    ValueAt(layer->GetUVs(E::eDiffuseTextures), p, polygonVertex, point, corner.mUV);
                polygon.mCorners.push_back(corner);
            }
            polygons.push_back(polygon);
        }
    }
    // Outside the mesh branch, so that meshes below a node without one are found too. Positions
    // are global, so the depth at which a mesh hangs makes no difference.
    for (int i = 0; i < node->GetChildCount(); ++i)
        Shoot(node->GetChild(i), shot);
}

SceneShot Shoot(KZelScene* scene)
{
    SceneShot shot;
    Shoot(scene->GetRootNode(), shot);
    return shot;
}

/// Equal names, materials and textures; numbers within six decimals.
void ExpectSame(const SceneShot& actual, const SceneShot& expected)
{
    // With equal sizes, finding every expected name below also proves that there is no extra mesh.
    // A failed ASSERT leaves only this function, and the calling test runs on.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& mesh : expected) {
        SCOPED_TRACE(mesh.first);
        const auto found = actual.find(mesh.first);
        ASSERT_NE(found, actual.end());
        ASSERT_EQ(found->second.size(), mesh.second.size());
        // Polygons and corners are matched by position, so a changed order or a rotated polygon
        // counts as a difference.
        for (size_t p = 0; p < mesh.second.size(); ++p) {
            SCOPED_TRACE(p);
            const PolygonShot& a = found->second[p];
            const PolygonShot& e = mesh.second[p];
            // Distinct materials of one name (the reader's textured copies) are told apart by
            // the renaming before writing.
            EXPECT_EQ(a.mMaterial.substr(0, a.mMaterial.find("_ncl")), e.mMaterial);
            EXPECT_EQ(a.mTexture, e.mTexture);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(a.mDiffuse[i], e.mDiffuse[i], 1e-6);
            ASSERT_EQ(a.mCorners.size(), e.mCorners.size());
            for (size_t k = 0; k < e.mCorners.size(); ++k) {
                EXPECT_TRUE(Near(a.mCorners[k].mPosition, e.mCorners[k].mPosition));
                EXPECT_TRUE(Near(a.mCorners[k].mNormal, e.mCorners[k].mNormal));
                EXPECT_NEAR(a.mCorners[k].mUV[0], e.mCorners[k].mUV[0], 1e-6);
                EXPECT_NEAR(a.mCorners[k].mUV[1], e.mCorners[k].mUV[1], 1e-6);
            }
        }
    }
}

using RoundTripTest = ObjDxfTest;

// Indices count from 1 in the order point/texture/normal: 3/3/3 is the point (1.5, 1, 0) with
// texture coordinate (1, 1) and normal (0.6, 0.8, 0). The plate holds a triangle and a quad of
// different materials, and the post uses red again. No number has more than six decimals, so
// writing six loses nothing.
const char* const kObj = "mtllib a.mtl\n"
                         "v 0 0 0\nv 1.5 0 0\nv 1.5 1 0\nv 0 1 -0.125\nv 0.333333 0 1\n"
                         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.25 0.75\n"
                         "vn 0 0 1\nvn 0 1 0\nvn 0.6 0.8 0\n"
                         "g plate\nusemtl red\nf 1/1/1 2/2/1 3/3/3\nusemtl tex\nf 1/1/1 3/3/1 4/4/2 5/2/1\n"
                         "g post\nusemtl red\nf 1/4/2 2/1/2 5/2/2\n";

TEST_F(RoundTripTest, Obj)
{
    // The source image and the export folder are kept apart, so a tex.png in out can only come
    // from the export.
    std::filesystem::create_directories(Path("images"));
    std::filesystem::create_directories(Path("out"));
    WriteBytes(Path("images/tex.png"), "image");
    Write("a.mtl", "newmtl red\nKa 0.1 0.1 0.1\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 12\n"
                   "newmtl tex\nillum 1\nKd 0.5 0.25 0.125\nmap_Kd " + Path("images/tex.png") + "\n");
    KZelScene* original = Import(Write("a.obj", kObj));
    ASSERT_NE(original, nullptr);
    // Taken before the export, so nothing done to the scene while writing can reach the expected
    // values.
    const SceneShot expected = Shoot(original);
    // Guards the access to the second polygon below.
    ASSERT_EQ(expected.at("plate").size(), 2u);
    EXPECT_EQ(expected.at("plate")[1].mTexture, "tex.png");

    DecimalCommaLocale comma;
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string callerLocale = std::setlocale(LC_NUMERIC, nullptr);
    // Keeps the quad whole; split into triangles, the plate would come back with three polygons
    // instead of two.
    mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    ASSERT_TRUE(Export(original, Path("out/b.obj")));
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), callerLocale) << "the caller's locale stays";
    const std::string written = ReadBytes(Path("out/b.obj"));
    EXPECT_NE(written.find("v 1.500000 0.000000 0.000000\n"), std::string::npos) << written;
    EXPECT_EQ(ReadBytes(Path("out/tex.png")), "image");

    KZelScene* copy = Import(Path("out/b.obj"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), callerLocale);
    ExpectSame(Shoot(copy), expected);
    // Checked only when the helper reports its locale active, as a machine may have no locale with
    // a decimal comma.
    if (comma.Active()) {
        EXPECT_EQ(std::localeconv()->decimal_point[0], ',');
    }
}

TEST_F(RoundTripTest, Dxf)
{
    // These meshes get no normals or texture coordinates, so the shot keeps its defaults and the
    // copy must have none either.
    KZelNode* red = MeshNode("redmesh", {KZelVector4(0, 0, 0), KZelVector4(1.25, 0, 0), KZelVector4(0, 2, 0.5),
                                         KZelVector4(1, 1, 1)},
                             {{0, 1, 2}, {1, 3, 2}});
    red->GetMesh()->InitMaterialIndices(E::eAllSame);
    red->AddMaterial(Lambert("Material0", 1, 0, 0));
    KZelNode* blue = MeshNode("bluemesh", {KZelVector4(-1, -1, -1), KZelVector4(0, -1, 0), KZelVector4(0, 0, -3)},
                              {{0, 1, 2}});
    blue->GetMesh()->InitMaterialIndices(E::eAllSame);
    blue->AddMaterial(Lambert("Material1", 0, 0, 1));
    // The move shows only in global positions: the first point (-1, -1, -1) is expected back at
    // (-1, 9, -1).
    blue->LclTranslation.Set(zelVectorTemplate3<double>(0, 10, 0));
    const SceneShot expected = Shoot(mScene);

    DecimalCommaLocale comma;
    ASSERT_TRUE(Export(mScene, Path("scene.dxf")));
    // A zero written with a decimal comma would read 0,000000 and contain this text.
    EXPECT_EQ(ReadBytes(Path("scene.dxf")).find(",0000"), std::string::npos);
    KZelScene* copy = Import(Path("scene.dxf"));
    ASSERT_NE(copy, nullptr);
    // The layers come back in name order, their colours as materials named by the reader.
    SceneShot actual = Shoot(copy);
    // Sets the names ExpectSame will look for, which leaves the diffuse colours to prove that each
    // mesh kept its own material.
    for (auto& mesh : actual)
        for (PolygonShot& polygon : mesh.second)
            polygon.mMaterial = mesh.first == "redmesh" ? "Material0" : "Material1";
    ExpectSame(actual, expected);
    // ExpectSame sees only nodes with a mesh, so this node needs its own check.
    EXPECT_NE(copy->GetRootNode()->FindChild("Zel_Root"), nullptr);
}

TEST_F(RoundTripTest, AnUnnamedNodeAndMaterialKeepTheirOwnFaces)
{
    // The unnamed pair comes second, after a pair that holds the names an unnamed one would
    // be given first: a name it does not get shows as its face taking the first's material.
    KZelNode* named = MeshNode("Model", {KZelVector4(10, 0, 0), KZelVector4(11, 0, 0), KZelVector4(10, 1, 0)}, {{0, 1, 2}});
    named->GetMesh()->InitMaterialIndices(E::eAllSame);
    named->AddMaterial(Lambert("Material", 0, 0, 1));
    KZelNode* unnamed = MeshNode("", {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)}, {{0, 1, 2}});
    unnamed->GetMesh()->InitMaterialIndices(E::eAllSame);
    KZelSurfaceLambert* material = Lambert("", 1, 0, 0);
    unnamed->AddMaterial(material);

    // Both passes export the same scene, so a name left behind by the first would also spoil the
    // second.
    for (const char* extension : {"obj", "dxf"}) {
        SCOPED_TRACE(extension);
        const std::string path = Path(std::string("unnamed.") + extension);
        ASSERT_TRUE(Export(mScene, path));
        EXPECT_STREQ(unnamed->GetName(), "") << "the caller's scene keeps its names";
        EXPECT_STREQ(material->GetName(), "");
        KZelScene* copy = Import(path);
        ASSERT_NE(copy, nullptr);
        const SceneShot shot = Shoot(copy);
        // The shot is keyed by name, so two nodes written under one name would leave a single
        // entry.
        ASSERT_EQ(shot.size(), 2u) << "each node comes back on its own";
        for (const auto& mesh : shot) {
            EXPECT_NE(mesh.first, "");
            ASSERT_EQ(mesh.second.size(), 1u) << mesh.first;
            const PolygonShot& face = mesh.second[0];
            EXPECT_FALSE(face.mMaterial.empty()) << mesh.first;
            // The names were chosen during the export, so position tells the faces apart: the
            // named mesh starts at x = 10 and the unnamed one at 0. The right face must be blue
            // and the left one red.
            const bool right = face.mCorners[0].mPosition[0] > 5;
            EXPECT_EQ(face.mDiffuse[0], right ? 0.0 : 1.0) << mesh.first;
            EXPECT_EQ(face.mDiffuse[2], right ? 1.0 : 0.0) << mesh.first;
        }
    }
}

} // namespace

} // namespace zeltest
