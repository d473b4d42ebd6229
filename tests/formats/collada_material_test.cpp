/*
 * Checks how COLLADA materials, effects, images, textures and CGFX bindings are turned into scene
 * objects and back. The reading tests assemble a document as a string, pass it to Read and inspect
 * the materials of the scene's nodes. The writing tests hang materials on one-triangle meshes in
 * mScene, call Write and compare pieces of the text that Written returns; some then call ReadBack
 * and inspect the result. The scene, the manager and its accumulated notices belong to the
 * fixture, so a test that reads several documents in a loop has to reset them between reads.
 */
#include "colladatesting.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzeldatatype.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"
#include "support/colladaschema.h"

#include <functional>

using namespace zelsdk_2012_0;
using zeltest::ColladaDocument;
using zeltest::ColladaScene;

namespace {

typedef KZelLayerElement E;
typedef zelVectorTemplate3<double> Double3;

using ColladaMaterialTest = zeltest::ColladaWriterTest;

// One triangle, "g", that the nodes of the material documents instance.
const char kTriangle[] = "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" "
                         "count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" "
                         "count=\"3\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
                         "semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"1\" material=\"s\">"
                         "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh>"
                         "</geometry></library_geometries>";

// A scene whose node "n<i>" binds the material "m<i>" (named "M<i>") of the effect "e<i>" with
// the body given; the images and the material's own children are added as given.
std::string MaterialScene(const std::vector<std::string>& effects, const std::string& images = "",
                          const std::string& instanceChildren = "")
{
    // The index ties the parts together: effects[1] becomes effect "e1", instanced by material
    // "m1", bound by node "n1". A test can therefore reach the result of effects[i] as material 0
    // of the root's child i.
    std::string libraries = images + "<library_effects>";
    for (size_t i = 0; i < effects.size(); ++i)
        libraries += "<effect id=\"e" + std::to_string(i) + "\">" + effects[i] + "</effect>";
    libraries += "</library_effects><library_materials>";
    for (size_t i = 0; i < effects.size(); ++i)
        libraries += "<material id=\"m" + std::to_string(i) + "\" name=\"M" + std::to_string(i) +
                     "\"><instance_effect url=\"#e" + std::to_string(i) + "\">" + instanceChildren +
                     "</instance_effect></material>";
    // The explicit std::string is needed because a literal and kTriangle are both character
    // arrays, which cannot be added to each other.
    libraries += std::string("</library_materials>") + kTriangle;
    std::string nodes;
    // The symbol "s" has to equal the material attribute of the triangles in kTriangle, since that
    // is what links the polygon to the material bound here.
    for (size_t i = 0; i < effects.size(); ++i)
        nodes += "<node id=\"n" + std::to_string(i) + "\"><instance_geometry url=\"#g\"><bind_material>"
                 "<technique_common><instance_material symbol=\"s\" target=\"#m" +
                 std::to_string(i) + "\"/></technique_common></bind_material></instance_geometry></node>";
    return ColladaScene(nodes, libraries);
}

// A common technique holding the shading model, with the profile's parameters before it.
std::string Common(const std::string& model, const std::string& params = "")
{
    return "<profile_COMMON>" + params + "<technique sid=\"t\">" + model + "</technique></profile_COMMON>";
}

Double3 Value(const KZelObject* object, const char* name)
{
    // The start value lies outside the colours the tests expect. A Get that stores nothing then
    // shows up as -1 instead of passing for black, which several tests do expect.
    Double3 value(-1.0, -1.0, -1.0);
    object->FindProperty(name).Get(&value, eZelTypeDouble3);
    return value;
}

double Number(const KZelObject* object, const char* name)
{
    // Zero would be a poor start value, as a reflection factor of 0.0 is one of the expected
    // results; -1 is not expected anywhere.
    double value = -1.0;
    object->FindProperty(name).Get(&value, eZelTypeDouble);
    return value;
}

// Compares three components, so an alpha in the document plays no part. The default tolerance
// suits values read straight from a document; round trips pass 1e-6 because the writer prints six
// decimals, which can shift a value by up to 0.0000005.
void ExpectColor(const Double3& actual, const Double3& expected, const std::string& what, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// Gives the first file texture connected to the channel's property, or null when there is none.
// Filtering by the class id is what makes the static_cast valid, so the count, the lookup and the
// cast have to name the same class.
KZelFileTexture* TextureOf(const KZelObject* material, const char* channel)
{
    const KZelProperty property = material->FindProperty(channel);
    return property.GetSrcObjectCount(KZelFileTexture::ClassId) > 0
               ? static_cast<KZelFileTexture*>(property.GetSrcObject(KZelFileTexture::ClassId, 0))
               : nullptr;
}

// The text of the first element of the tag in the document, as written.
std::string ElementText(const std::string& document, const std::string& tag)
{
    // Only a start tag without attributes matches, so "phong" is found but an element written as
    // <transparent opaque="..."> would not be. The end is the first closing tag after the start.
    const size_t start = document.find("<" + tag + ">");
    const size_t end = document.find("</" + tag + ">", start);
    // A missing start tag also leaves end at npos, because a search that begins at npos finds
    // nothing. Both cases give an empty string.
    if (start == std::string::npos || end == std::string::npos)
        return "";
    // The 3 covers the characters "</" and ">" around the tag in the closing tag. For "phong" that
    // is 5 + 3 = 8, the length of "</phong>", so the result includes both tags.
    return document.substr(start, end + tag.size() + 3 - start);
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each match, not after its end, so overlapping matches
    // would be counted separately.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A one-triangle mesh under a new node, its polygon given the node's first material.
KZelMesh* TriangleNode(KZelScene* scene, const char* name, KZelSurfaceMaterial* material)
{
    // The three control points match the positions in kTriangle, and the polygon's corners 0, 1, 2
    // index them in that order.
    KZelMesh* mesh = KZelMesh::Create(scene, "");
    mesh->InitControlPoints(3);
    mesh->SetControlPointAt(KZelVector4(0, 0, 0), 0);
    mesh->SetControlPointAt(KZelVector4(1, 0, 0), 1);
    mesh->SetControlPointAt(KZelVector4(0, 1, 0), 2);
    mesh->BeginPolygon();
    for (int corner = 0; corner < 3; ++corner)
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    KZelNode* node = KZelNode::Create(scene, name);
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(mesh);
    // Without a material the mesh gets no layer here. A caller that passes null and wants layer
    // elements has to create layer 0 itself.
    if (material) {
        node->AddMaterial(material);
        mesh->CreateLayer();
        // One index serves the whole mesh, and its value 0 means the node's first material. The
        // node is new, so that is the material just added. The layer has to exist before the
        // indices are set up, and they have to be set up before they are fetched.
        mesh->InitMaterialIndices(E::eAllSame);
        KZelLayerElementArrayTemplate<int>* indices = nullptr;
        mesh->GetMaterialIndices(&indices);
        indices->SetAt(0, 0);
    }
    return mesh;
}

// A file texture that shows in its material (a new texture carries a default material).
KZelFileTexture* FileTexture(KZelScene* scene, const char* name, const char* file)
{
    KZelFileTexture* texture = KZelFileTexture::Create(scene, name);
    texture->SetFileName(file);
    texture->SetMaterialUse(KZelFileTexture::eUseMaterial);
    return texture;
}

// A material whose default implementation is a CGFX shader of the bindings "Gloss" (a float),
// "Tint" (three doubles) and "Label" (a text, which no "setparam" can hold).
KZelSurfaceMaterial* CgfxMaterial(KZelScene* scene, const char* name)
{
    // The plain base class is used, not a Lambert or a Phong, so that the shader implementation is
    // what describes the material.
    KZelSurfaceMaterial* material = KZelSurfaceMaterial::Create(scene, name);
    const float gloss = 0.25f;
    KZelProperty::Create(material, DTFloat, "Gloss", "Gloss").Set(&gloss, eZelTypeFloat);
    const Double3 tint(0.5, 0.25, 0.125);
    KZelProperty::Create(material, DTDouble3, "Tint", "Tint").Set(&tint, eZelTypeDouble3);
    KZelImplementation* implementation = KZelImplementation::Create(scene, "");
    material->AddImplementation(implementation);
    // Adding the implementation and making it the default are separate steps; the tests look a
    // shader up through GetDefaultImplementation.
    material->SetDefaultImplementation(implementation);
    implementation->Language.Set(KString("CGFX"));
    KZelBindingTable* table = implementation->AddNewTable("root", "shader");
    // The root binding name repeats the name of the table added just above, so the two have to
    // change together for GetRootTable to lead to it.
    implementation->RootBindingName.Set(KString("root"));
    // An absolute path, so the round trip can expect it back unchanged in the same field, whatever
    // folder the document is in.
    table->DescAbsoluteURL.Set(KString("/shaders/glass.cgfx"));
    const KString label("glass");
    KZelProperty::Create(material, DTString, "Label", "Label").Set(&label, eZelTypeString);
    // Each entry joins a property of the material to a semantic of the same name. The order
    // matters: once "Label" is left out of the document, the round trip expects "Gloss" at entry 0
    // and "Tint" at entry 1.
    for (const char* binding : {"Gloss", "Tint", "Label"}) {
        KZelBindingTableEntry& entry = table->AddNewEntry();
        KZelPropertyEntryView(&entry, true, true).SetProperty(binding);
        KZelSemanticEntryView(&entry, false, true).SetSemantic(binding);
    }
    return material;
}

// ---- Reading -------------------------------------------------------------------------------------

TEST_F(ColladaMaterialTest, EffectsBecomeLambertsAndPhongsByTheirShadingModel)
{
    // One document per case. The effects become nodes 0, 1, 2 and so on, which lets a single check
    // compare several variants of the same channel side by side.
    struct Case
    {
        const char* mName;
        std::vector<std::string> mEffects;
        // An ASSERT that fails inside this function returns from the function only. The loop still
        // goes on to compare the notices and to run the remaining cases.
        std::function<void(KZelScene*)> mCheck;
        std::vector<std::string> mDetails; ///< in this order among the notices
        std::string mInstance;             ///< children of the materials' instance_effect
    };
    const Case cases[] = {
        {"upper-case lambert",
         {Common("<LAMBERT><diffuse><color>0.1 0.2 0.3 1</color></diffuse></LAMBERT>")},
         [](KZelScene* scene) {
             KZelSurfaceMaterial* material = scene->GetRootNode()->GetChild(0)->GetMaterial(0);
             ASSERT_NE(material, nullptr);
             EXPECT_TRUE(material->Is(KZelSurfaceLambert::ClassId));
             EXPECT_FALSE(material->Is(KZelSurfacePhong::ClassId));
             EXPECT_STREQ(material->GetName(), "M0");
             // The colour's fourth number is dropped. The factor checked next is 1.0, so the
             // effective colour is exactly what the document gives.
             ExpectColor(Value(material, "DiffuseColor"), Double3(0.1, 0.2, 0.3), "diffuse");
             EXPECT_DOUBLE_EQ(Number(material, "DiffuseFactor"), 1.0);
         },
         {},
         ""},
        {"blinn",
         {Common("<blinn><specular><color>1 0.5 0.25 1</color></specular><shininess><float>30</float>"
                 "</shininess></blinn>")},
         [](KZelScene* scene) {
             KZelSurfaceMaterial* material = scene->GetRootNode()->GetChild(0)->GetMaterial(0);
             ASSERT_NE(material, nullptr);
             EXPECT_TRUE(material->Is(KZelSurfacePhong::ClassId));
             ExpectColor(Value(material, "SpecularColor"), Double3(1.0, 0.5, 0.25), "specular");
             // The shininess number becomes the exponent as it stands, without rescaling.
             EXPECT_DOUBLE_EQ(Number(material, "ShininessExponent"), 30.0);
             // The effect names no ambient, so the black seen here comes from the reader and not
             // from the document.
             ExpectColor(Value(material, "AmbientColor"), Double3(0, 0, 0), "ambient starts black");
         },
         {"Warning: A <material> element with type \"blinn\" is converted to Phong material."},
         ""},
        {"reflection factors",
         {Common("<phong><diffuse><color>1 1 1 1</color></diffuse></phong>"),
          Common("<phong><reflective><color>0.5 0.5 0.5 1</color></reflective></phong>"),
          Common("<phong><reflective><color>0.5 0.5 0.5 1</color></reflective><reflectivity><float>0.3</float>"
                 "</reflectivity></phong>")},
         [](KZelScene* scene) {
             // Three variants of one rule. Without a reflective colour the factor is 0; with a
             // colour but no reflectivity it is 1, so the colour shows in full; with both, the
             // given 0.3 is used.
             EXPECT_DOUBLE_EQ(Number(scene->GetRootNode()->GetChild(0)->GetMaterial(0), "ReflectionFactor"), 0.0);
             EXPECT_DOUBLE_EQ(Number(scene->GetRootNode()->GetChild(1)->GetMaterial(0), "ReflectionFactor"), 1.0);
             EXPECT_DOUBLE_EQ(Number(scene->GetRootNode()->GetChild(2)->GetMaterial(0), "ReflectionFactor"), 0.3);
         },
         {},
         ""},
        {"phong channels on a lambert",
         {Common("<lambert><specular><color>1 1 1 1</color></specular><shininess><float>9</float></shininess>"
                 "<reflective><color>1 1 1 1</color></reflective><index_of_refraction><float>1.5</float>"
                 "</index_of_refraction></lambert>")},
         [](KZelScene* scene) {
             KZelSurfaceMaterial* material = scene->GetRootNode()->GetChild(0)->GetMaterial(0);
             ASSERT_NE(material, nullptr);
             // The specular value leaves no property behind, only a notice. The expected list
             // holds notices for specular and shininess alone, so a "not supported" notice for the
             // reflective colour or the index of refraction would fail the case.
             EXPECT_FALSE(material->FindProperty("SpecularColor").IsValid());
         },
         {"Warning: Material parameter not supported: specular", "Warning: Material parameter not supported: shininess"},
         ""},
        {"transparency by mode",
         {Common("<phong><transparent opaque=\"RGB_ZERO\"><color>0.5 0.5 0.5 1</color></transparent>"
                 "<transparency><float>0.8</float></transparency></phong>"),
          Common("<phong><transparent opaque=\"A_ONE\"><color>1 1 1 0.25</color></transparent>"
                 "<transparency><float>0.8</float></transparency></phong>"),
          Common("<phong/>")},
         [](KZelScene* scene) {
             // The transparency number is multiplied into the colour, and the factor stays 1.0 so
             // that it is not applied twice. For RGB_ZERO that is 0.5 * 0.8 = 0.4; for A_ONE it is
             // 1 * 0.8 = 0.8. The empty phong has nothing to multiply and gives black.
             const KZelSurfaceMaterial* rgbZero = scene->GetRootNode()->GetChild(0)->GetMaterial(0);
             ExpectColor(Value(rgbZero, "TransparentColor"), Double3(0.4, 0.4, 0.4), "RGB_ZERO");
             EXPECT_DOUBLE_EQ(Number(rgbZero, "TransparencyFactor"), 1.0);
             ExpectColor(Value(scene->GetRootNode()->GetChild(1)->GetMaterial(0), "TransparentColor"),
                         Double3(0.8, 0.8, 0.8), "A_ONE");
             ExpectColor(Value(scene->GetRootNode()->GetChild(2)->GetMaterial(0), "TransparentColor"),
                         Double3(0.0, 0.0, 0.0), "none");
         },
         {},
         ""},
        {"parameters of the profile and the material",
         {Common("<phong><shininess><param ref=\"shine\"/></shininess><diffuse><param ref=\"tint\"/></diffuse>"
                 "</phong>",
                 "<newparam sid=\"shine\"><float>12</float></newparam><newparam sid=\"tint\"><float4>0.2 0.4 0.6 1"
                 "</float4></newparam>")},
         [](KZelScene* scene) {
             // Both channels refer to parameters instead of holding values. "shine" has a newparam
             // of 12 in the profile and a setparam of 20 in the material, while "tint" has only
             // its newparam, so one channel tests the override and the other the fallback.
             const KZelSurfaceMaterial* material = scene->GetRootNode()->GetChild(0)->GetMaterial(0);
             EXPECT_DOUBLE_EQ(Number(material, "ShininessExponent"), 20.0); // the material's setparam wins
             ExpectColor(Value(material, "DiffuseColor"), Double3(0.2, 0.4, 0.6), "from the newparam");
         },
         {},
         "<setparam ref=\"shine\"><float>20</float></setparam>"},
    };
    for (const Case& c : cases) {
        // The scene of the case before has to go first, or its nodes could be mistaken for this
        // document's. The pointer is cleared too, so it does not refer to a destroyed scene while
        // Read runs.
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        // The notices build up in the manager, which outlives the scenes. Without this reset the
        // comparison below would also see those of earlier cases.
        mManager->GetUserNotification()->ClearAccumulator();
        mManager->GetUserNotification()->InitAccumulator();
        Read(MaterialScene(c.mEffects, "", c.mInstance));
        // Puts the case's name into failures reported from here to the end of the iteration,
        // including those raised inside mCheck.
        SCOPED_TRACE(c.mName);
        c.mCheck(mScene);
        // Keeps only the notices about conversions and unsupported parameters, so unrelated ones
        // do not disturb the comparison. Comparing whole lists also catches a surplus notice: a
        // case with empty mDetails demands that there be none of these kinds.
        std::vector<std::string> conversions;
        for (const std::string& detail : Details())
            if (detail.find("Phong material") != std::string::npos || detail.find("not supported") != std::string::npos)
                conversions.push_back(detail);
        EXPECT_EQ(conversions, c.mDetails);
    }
}

TEST_F(ColladaMaterialTest, TwoMaterialsOfOneEffectAreOneObject)
{
    // Node "a" binds both materials, under the symbols "s" and "t", and node "b" binds only
    // "blue". All three bindings lead to the effect "fx".
    const std::string effect = "<effect id=\"fx\">" + Common("<lambert/>") + "</effect>";
    Read(ColladaScene("<node id=\"a\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
                      "<instance_material symbol=\"s\" target=\"#red\"/><instance_material symbol=\"t\" "
                      "target=\"#blue\"/></technique_common></bind_material></instance_geometry></node>"
                      "<node id=\"b\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
                      "<instance_material symbol=\"s\" target=\"#blue\"/></technique_common></bind_material>"
                      "</instance_geometry></node>",
                      "<library_effects>" + effect + "</library_effects><library_materials><material id=\"red\">"
                      "<instance_effect url=\"#fx\"/></material><material id=\"blue\"><instance_effect url=\"#fx\"/>"
                      "</material></library_materials>" + kTriangle));
    // Two bindings collapse into one entry on the node, since both lead to the same object. The
    // next check compares pointers, so an equal copy on the other node would not pass.
    ASSERT_EQ(Top(0)->GetMaterialCount(), 1);
    EXPECT_EQ(Top(0)->GetMaterial(0), Top(1)->GetMaterial(0));
    EXPECT_STREQ(Top(0)->GetMaterial(0)->GetName(), "blue"); // the material read last names it
    EXPECT_EQ(mScene->GetMaterialCount(), 1);
    // Both symbols of the first node name its one material.
    const KZelLayerElementMaterial* materials = Top(0)->GetMesh()->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    // The triangles use the symbol "s", bound to "red". The index has to be 0 because the node's
    // list holds just the one shared material.
    EXPECT_EQ(materials->GetIndexArray().GetAt(0), 0);
}

TEST_F(ColladaMaterialTest, TexturesReachTheirChannelsFromImages)
{
    const std::string folder = mFolder.Path();
    // Four kinds of location: a file URL with a drive written "C|" and an escaped space, a plain
    // relative path, an absolute path with white space around it, and one whose "%zz" is not a
    // valid escape.
    const std::string images =
        "<library_images><image id=\"wood\" name=\"Wood\"><init_from>file:///C|/maps/wood%20grain.png</init_from>"
        "</image><image id=\"rel\"><init_from>../maps/a.png</init_from></image><image id=\"here\"><init_from> "
        "file://" + folder + "/maps/b%20c.png\n</init_from></image><image id=\"bad\"><init_from>a%zz.png"
        "</init_from></image></library_images>";
    // A texture may name a sampler instead of an image. Here the reader has to go from "samp"
    // through its source "surf" to the surface's init_from, which names the image "wood". The
    // other two effects name their images directly.
    const std::string chain = "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>wood</init_from></surface>"
                              "</newparam><newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D>"
                              "</newparam>";
    Read(MaterialScene({Common("<phong><diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse></phong>", chain),
                        Common("<lambert><diffuse><texture texture=\"rel\" texcoord=\"UV\"><extra><technique "
                               "profile=\"TAMO\"><wrapU>false</wrapU><wrapV>TRUE</wrapV><blend_mode>ADD</blend_mode>"
                               "<mirrorU>TRUE</mirrorU></technique></extra></texture></diffuse></lambert>"),
                        Common("<lambert><emission><texture texture=\"here\" texcoord=\"UV\"/></emission>"
                               "<ambient><texture texture=\"bad\" texcoord=\"UV\"/></ambient></lambert>")},
                       images));
    KZelSurfaceMaterial* chained = Top(0)->GetMaterial(0);
    KZelFileTexture* wood = TextureOf(chained, "DiffuseColor");
    ASSERT_NE(wood, nullptr);
    // A channel that holds a texture has no colour in the document, yet its factor has to be 1 so
    // that the texture shows at full strength.
    EXPECT_DOUBLE_EQ(Number(chained, "DiffuseFactor"), 1.0);
    // The name comes from the image's name attribute "Wood", not from its id "wood". In the file
    // name "C|" turns into "C:", "%20" into a space, and the slash before the drive goes.
    EXPECT_STREQ(wood->GetName(), "Wood");
    EXPECT_STREQ(wood->GetFileName(), "C:/maps/wood grain.png");
    EXPECT_STREQ(wood->GetRelativeFileName(), "C:/maps/wood grain.png"); // another drive: absolute

    KZelSurfaceMaterial* direct = Top(1)->GetMaterial(0);
    KZelFileTexture* relative = TextureOf(direct, "DiffuseColor");
    ASSERT_NE(relative, nullptr);
    // A location without a scheme is kept as written in both fields; it is not joined to the
    // document's folder.
    EXPECT_STREQ(relative->GetFileName(), "../maps/a.png");
    EXPECT_STREQ(relative->GetRelativeFileName(), "../maps/a.png");
    // These settings come from the technique of profile TAMO inside the texture's extra. The flags
    // are accepted in lower and upper case: "false" clamps U and "TRUE" repeats V.
    EXPECT_EQ(relative->GetWrapModeU(), KZelTexture::eClamp);
    EXPECT_EQ(relative->GetWrapModeV(), KZelTexture::eRepeat);
    EXPECT_EQ(relative->GetBlendMode(), KZelTexture::eAdditive);
    EXPECT_EQ(relative->GetMaterialUse(), KZelFileTexture::eUseMaterial);
    EXPECT_TRUE(HasDetail("Warning: This texture parameter not supported: mirrorU"));

    // The whole trimmed location is decoded; a file beside the document is relative to its folder.
    KZelFileTexture* here = TextureOf(Top(2)->GetMaterial(0), "EmissiveColor");
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(std::string(here->GetFileName()), folder + "/maps/b c.png");
    EXPECT_STREQ(here->GetRelativeFileName(), "maps/b c.png");
    KZelFileTexture* bad = TextureOf(Top(2)->GetMaterial(0), "AmbientColor");
    ASSERT_NE(bad, nullptr);
    // The malformed escape costs the file name only. The texture is still created and connected to
    // its channel, and the notice names the image by its id.
    EXPECT_STREQ(bad->GetFileName(), "");
    EXPECT_TRUE(HasDetail("Warning: The <init_from> element of the image with ID \"bad\" holds a malformed escape: "
                          "the texture has no file name."));
}

TEST_F(ColladaMaterialTest, ACgfxEffectGivesAnImplementationWithItsBindings)
{
    // The effect has both a common profile with a constant model and an import of a CGFX file. The
    // import decides: the result is a plain material with an implementation.
    const std::string effect = "<profile_COMMON><technique sid=\"t\"><constant/></technique></profile_COMMON>"
                               "<extra type=\"import\"><technique profile=\"NVIDIA_FXCOMPOSER\"><import "
                               "url=\"shaders/glass.cgfx\" compiler_options=\"\" profile=\"CGFX\"/></technique></extra>";
    // One parameter of each kind the reader meets here: a float, a float3 that holds only two
    // numbers, an int, a surface that names an image, and a bool.
    const std::string setparams = "<setparam ref=\"Gloss\"><float>0.5</float></setparam><setparam ref=\"Tint\">"
                                  "<float3>0.1 0.2</float3></setparam><setparam ref=\"Steps\"><int>4</int></setparam>"
                                  "<setparam ref=\"Map\"><surface type=\"2D\"><init_from>img</init_from></surface>"
                                  "</setparam><setparam ref=\"Flag\"><bool>true</bool></setparam>";
    Read(MaterialScene({effect},
                       "<library_images><image id=\"img\"><init_from>map.png</init_from></image></library_images>",
                       setparams));
    KZelSurfaceMaterial* material = Top(0)->GetMaterial(0);
    ASSERT_NE(material, nullptr);
    EXPECT_FALSE(material->Is(KZelSurfaceLambert::ClassId));
    EXPECT_STREQ(material->GetName(), "M0");
    KZelImplementation* implementation = material->GetDefaultImplementation();
    ASSERT_NE(implementation, nullptr);
    // The name is built from the material's own, "M0", and a fixed ending.
    EXPECT_STREQ(implementation->GetName(), "M0_Implementation");
    EXPECT_EQ(implementation->RenderAPI.Get(), "OpenGL");
    EXPECT_EQ(implementation->RenderAPIVersion.Get(), "1.5");
    EXPECT_EQ(implementation->Language.Get(), "CGFX");
    EXPECT_EQ(implementation->LanguageVersion.Get(), "1.5");
    KZelBindingTable* table = implementation->GetRootTable();
    ASSERT_NE(table, nullptr);
    // The import's url is relative, so it is joined to the document's folder, and the joined path
    // is found in DescRelativeURL while DescAbsoluteURL stays empty. The round trip shows the
    // other case, where an absolute path fills DescAbsoluteURL.
    EXPECT_EQ(std::string(table->DescRelativeURL.Get().Buffer()), mFolder.Path() + "/shaders/glass.cgfx");
    EXPECT_EQ(table->DescAbsoluteURL.Get(), "");
    // Five setparams give five entries. This has to be an ASSERT because the loop below reads
    // entries 0 to 4 without checking the count again.
    ASSERT_EQ(table->GetEntryCount(), 5u);
    const char* const names[] = {"Gloss", "Tint", "Steps", "Map", "Flag"};
    // The entries follow the order of the setparams, with the same name at both ends. "Flag" gets
    // its entry too, even though no property is made for it.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(table->GetEntry(i).GetSource(), names[i]);
        EXPECT_STREQ(table->GetEntry(i).GetDestination(), names[i]);
    }
    const KZelProperty gloss = material->FindProperty("Gloss");
    ASSERT_TRUE(gloss.IsValid());
    // The property takes its type from the element inside the setparam, so <float> gives a float
    // property and not a double. Number still reads it as a double, and 0.5 is exact in both.
    EXPECT_TRUE(gloss.GetPropertyDataType() == DTFloat);
    EXPECT_DOUBLE_EQ(Number(material, "Gloss"), 0.5);
    // The float3 lists only 0.1 and 0.2; the missing third component has to read as 0.
    ExpectColor(Value(material, "Tint"), Double3(0.1, 0.2, 0.0), "tint");
    int steps = 0;
    material->FindProperty("Steps").Get(&steps, eZelTypeInt);
    EXPECT_EQ(steps, 4);
    // A surface parameter becomes a property with a texture connected to it. Its init_from "img"
    // is an image id, and the file name comes from that image.
    KZelFileTexture* map = TextureOf(material, "Map");
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->GetFileName(), "map.png");
    EXPECT_FALSE(material->FindProperty("Flag").IsValid()); // a bool makes no property
}

TEST_F(ColladaMaterialTest, BadShadingElementsGiveNotices)
{
    struct Case
    {
        const char* mName;
        std::string mDocument;
        // An empty text means that no notice is looked for, not that there must be none.
        std::string mDetail;
        const char* mDiffuseFile; ///< the file of the texture the node's material shows, or null for none
    };
    // Used by the cases that write their own material library, with the material id "m". The other
    // cases go through MaterialScene and bind "m0".
    const std::string binding = "<node id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
                                "<instance_material symbol=\"s\" target=\"#m\"/></technique_common></bind_material>"
                                "</instance_geometry></node>";
    // Two cases are about lookups that must end. A sampler whose source is itself has to stop and
    // be reported as a missing image, and "#m" names a material where an effect is wanted, so the
    // id alone is not enough to find one. With the ampersand, "a&amp;b" is decoded to "a&b" in the
    // reference, the id and the location alike, and only then do they match. The unknown opaque
    // mode leaves the diffuse channel without a texture.
    const Case cases[] = {
        {"material without instance_effect",
         ColladaScene(binding, std::string("<library_materials><material id=\"m\"/></library_materials>") + kTriangle),
         "ERROR: No <instance_effect> element found for the <material> element with ID \"m\"", nullptr},
        {"image without init_from",
         MaterialScene({Common("<lambert><diffuse><texture texture=\"i\" texcoord=\"UV\"/></diffuse></lambert>")},
                       "<library_images><image id=\"i\"/></library_images>"),
         "ERROR: Image i has no input file.", nullptr},
        {"a sampler naming itself",
         MaterialScene({Common("<lambert><diffuse><texture texture=\"s\" texcoord=\"UV\"/></diffuse></lambert>",
                               "<newparam sid=\"s\"><sampler2D><source>s</source></sampler2D></newparam>")}),
         "ERROR: No <image> element with ID \"s\" exists.", nullptr},
        {"a material instancing itself",
         ColladaScene(binding, std::string("<library_materials><material id=\"m\"><instance_effect url=\"#m\"/>"
                                           "</material></library_materials>") + kTriangle),
         "ERROR: No <effect> element with ID \"m\" exists.", nullptr},
        {"a texture name holding an ampersand",
         MaterialScene({Common("<lambert><diffuse><texture texture=\"a&amp;b\" texcoord=\"UV\"/></diffuse></lambert>")},
                       "<library_images><image id=\"a&amp;b\"><init_from>a&amp;b.png</init_from></image>"
                       "</library_images>"),
         "", "a&b.png"},
        {"an unknown opaque mode",
         MaterialScene({Common("<phong><transparent opaque=\"SOMETIMES\"><texture texture=\"x\" texcoord=\"UV\"/>"
                               "</transparent></phong>")}),
         "Warning: Invalid opaque mode \"SOMETIMES\"", nullptr},
    };
    for (const Case& c : cases) {
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        // HasDetail searches the accumulated notices, so one left over from an earlier case could
        // satisfy this case's check by mistake.
        mManager->GetUserNotification()->ClearAccumulator();
        mManager->GetUserNotification()->InitAccumulator();
        Read(c.mDocument);
        SCOPED_TRACE(c.mName);
        if (!c.mDetail.empty()) {
            EXPECT_TRUE(HasDetail(c.mDetail)) << ::testing::PrintToString(Details());
        }
        KZelSurfaceMaterial* material = Top(0)->GetMaterial(0);
        // A broken material element may leave the node without a material, hence the test for
        // null. Such a case then counts as showing no texture, which is what a null mDiffuseFile
        // expects.
        KZelFileTexture* texture = material ? TextureOf(material, "DiffuseColor") : nullptr;
        if (c.mDiffuseFile) {
            // Unlike in the table of shading models, a failed ASSERT here stands in the test body
            // itself and ends the whole loop.
            ASSERT_NE(texture, nullptr);
            EXPECT_STREQ(texture->GetFileName(), c.mDiffuseFile);
        } else {
            EXPECT_EQ(texture, nullptr);
        }
        // Whatever was wrong with the shading, the nodes and the geometry have to come through
        // intact. Both helpers describe the first problem as text, so an empty string means that
        // none was found.
        EXPECT_EQ(zeltest::BrokenNodeTree(*mScene), "");
        EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
    }
}

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(ColladaMaterialTest, APhongIsWrittenWithItsNineChannels)
{
    // The factors differ from channel to channel, so a factor applied to the wrong colour would
    // change the text compared below.
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Shiny");
    phong->GetEmissiveColor().Set(Double3(0.1, 0.2, 0.3));
    phong->GetEmissiveFactor().Set(0.5);
    phong->GetAmbientColor().Set(Double3(0.5, 0.5, 0.5));
    phong->GetAmbientFactor().Set(1.0);
    phong->GetDiffuseColor().Set(Double3(1.0, 0.5, 0.25));
    phong->GetDiffuseFactor().Set(0.8);
    phong->GetSpecularColor().Set(Double3(1.0, 1.0, 1.0));
    phong->GetSpecularFactor().Set(0.25);
    phong->GetShininess().Set(12.5);
    phong->GetReflectionColor().Set(Double3(0.0, 0.1, 0.2));
    phong->GetReflectionFactor().Set(0.4);
    phong->GetTransparentColor().Set(Double3(0.3, 0.3, 0.3));
    phong->GetTransparencyFactor().Set(0.6);
    TriangleNode(mScene, "Box", phong);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    // Emission, ambient, diffuse and specular are written as colour times factor: 0.1 * 0.5 gives
    // 0.05, and the diffuse 0.5 * 0.8 gives 0.4. The reflective and transparent colours stay
    // unscaled, because their factors have elements of their own. The indentation in the raw
    // string is compared too; the first line has none because ElementText starts at the tag.
    EXPECT_EQ(ElementText(text, "phong"), R"(<phong>
            <emission>
              <color sid="emission">0.050000 0.100000 0.150000 1.000000</color>
            </emission>
            <ambient>
              <color sid="ambient">0.500000 0.500000 0.500000 1.000000</color>
            </ambient>
            <diffuse>
              <color sid="diffuse">0.800000 0.400000 0.200000 1.000000</color>
            </diffuse>
            <specular>
              <color sid="specular">0.250000 0.250000 0.250000 1.000000</color>
            </specular>
            <shininess>
              <float sid="shininess">12.500000</float>
            </shininess>
            <reflective>
              <color sid="reflective">0.000000 0.100000 0.200000 1.000000</color>
            </reflective>
            <reflectivity>
              <float sid="reflectivity">0.400000</float>
            </reflectivity>
            <transparent opaque="RGB_ZERO">
              <color sid="transparent">0.300000 0.300000 0.300000 1.000000</color>
            </transparent>
            <transparency>
              <float sid="transparency">0.600000</float>
            </transparency>
          </phong>)");
    // The material keeps the object's name as its id and the effect adds "-fx", which keeps the
    // two ids apart within one document.
    EXPECT_NE(text.find("<material id=\"Shiny\" name=\"Shiny\">\n      <instance_effect url=\"#Shiny-fx\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<effect id=\"Shiny-fx\" name=\"Shiny\">\n      <profile_COMMON>\n        <technique "
                        "sid=\"standard\">"),
              std::string::npos);
    // The symbol in the node's binding and the material attribute of the polylist have to be the
    // same text, or the polygon would not find its material.
    EXPECT_NE(text.find("<instance_material symbol=\"Shiny\" target=\"#Shiny\"/>"), std::string::npos);
    EXPECT_NE(text.find("<polylist count=\"1\" material=\"Shiny\">"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaMaterialTest, MaterialsThatOnlyNameTheirModelAreWrittenFromTheirProperties)
{
    // No shading model is set on this one, and it is expected to be written as a phong with black
    // colours and without the shininess, reflection and transparency elements.
    KZelSurfaceMaterial* unknown = KZelSurfaceMaterial::Create(mScene, "Plain");
    KZelSurfaceMaterial* blinn = KZelSurfaceMaterial::Create(mScene, "Glossy");
    blinn->GetShadingModel().Set(KString("blinn"));
    // Only a factor is given, with no diffuse colour to go with it.
    const double half = 0.5;
    KZelProperty::Create(blinn, DTDouble, "DiffuseFactor", "").Set(&half, eZelTypeDouble);
    KZelSurfaceMaterial* constant = KZelSurfaceMaterial::Create(mScene, "Flat");
    constant->GetShadingModel().Set(KString("constant"));
    const Double3 glow(1.0, 0.5, 0.0);
    // Only a colour is given, with no factor, so it is expected in the document unchanged.
    KZelProperty::Create(constant, DTColor3, "EmissiveColor", "").Set(&glow, eZelTypeDouble3);
    TriangleNode(mScene, "A", unknown);
    TriangleNode(mScene, "B", blinn);
    TriangleNode(mScene, "C", constant);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    const std::string black = "0.000000 0.000000 0.000000 1.000000";
    EXPECT_EQ(ElementText(text, "phong"), R"(<phong>
            <emission>
              <color sid="emission">)" + black + R"(</color>
            </emission>
            <ambient>
              <color sid="ambient">)" + black + R"(</color>
            </ambient>
            <diffuse>
              <color sid="diffuse">)" + black + R"(</color>
            </diffuse>
            <specular>
              <color sid="specular">)" + black + R"(</color>
            </specular>
          </phong>)");
    // A factor without a colour counts as that factor times white, hence 0.5 in each component.
    // With neither of them, as in the phong above, the channel is black.
    EXPECT_NE(ElementText(text, "blinn").find("<color sid=\"diffuse\">0.500000 0.500000 0.500000 1.000000</color>"),
              std::string::npos)
        << text;
    // A constant model has no ambient, diffuse or specular channel, so the emission is all that
    // remains.
    EXPECT_EQ(ElementText(text, "constant"), R"(<constant>
            <emission>
              <color sid="emission">1.000000 0.500000 0.000000 1.000000</color>
            </emission>
          </constant>)");
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaMaterialTest, ADefaultMaterialTextureGetsAMaterialOfItsOwn)
{
    // Passing null leaves the node without a material and the mesh without a layer, so layer 0 is
    // created here to carry the texture.
    KZelMesh* mesh = TriangleNode(mScene, "Box", nullptr);
    mesh->CreateLayer();
    KZelLayerElementTexture* textures = KZelLayerElementTexture::Create(mesh, "");
    // With these two modes a single entry in the direct array covers the whole mesh, and no index
    // array is needed.
    textures->SetMappingMode(E::eAllSame);
    textures->SetReferenceMode(E::eDirect);
    KZelFileTexture* wood = FileTexture(mScene, "Wood", "/maps/wood.png");
    // Undoes what FileTexture sets. This test is about a texture that is not tied to a material,
    // for which the writer has to make one.
    wood->SetMaterialUse(KZelFileTexture::eNoMaterial);
    textures->GetDirectArray().Add(wood);
    mesh->GetLayer(0)->SetTextures(E::eDiffuseTextures, textures);
    // Taken before the first write, so that both passes compare against the untouched scene.
    const int materials = mScene->GetMaterialCount();
    // The second pass would reveal a leftover of the first, such as a second material element or a
    // changed name.
    for (int write = 0; write < 2; ++write) {
        ASSERT_TRUE(Write());
        const std::string text = Written();
        EXPECT_NE(text.find("<image id=\"Wood-image\" name=\"Wood\">\n      <init_from>file:///maps/wood.png</init_from>"),
                  std::string::npos)
            << text;
        // The made-up name joins the texture's name, the channel and "Material", and the usual
        // "-fx" is added for the effect. The same name has to turn up as the symbol in the node's
        // binding and on the polylist.
        EXPECT_NE(text.find("<material id=\"Wood-diffuse-Material\" name=\"Wood-diffuse-Material\">\n      "
                            "<instance_effect url=\"#Wood-diffuse-Material-fx\"/>"),
                  std::string::npos);
        // The effect's diffuse channel holds the texture in place of its colour.
        EXPECT_NE(text.find("<diffuse>\n              <texture texture=\"Wood-image\" texcoord=\"CHANNEL0\">"),
                  std::string::npos);
        EXPECT_NE(text.find("<instance_material symbol=\"Wood-diffuse-Material\" target=\"#Wood-diffuse-Material\"/>"),
                  std::string::npos);
        EXPECT_NE(text.find("<polylist count=\"1\" material=\"Wood-diffuse-Material\">"), std::string::npos);
        EXPECT_EQ(Count(text, "<material id="), 1);
        EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
        // The material lives for the document only: a second write finds the scene as it was.
        EXPECT_EQ(mScene->GetMaterialCount(), materials);
    }
}

TEST_F(ColladaMaterialTest, TexturesOfMaterialsAreBoundIntoTheirChannels)
{
    KZelSurfaceLambert* lambert = KZelSurfaceLambert::Create(mScene, "Matte");
    // The names are chosen for their awkward characters: a drive written "C|", an ampersand in an
    // object name, and a space and a "#" in a file name.
    KZelFileTexture* spots = FileTexture(mScene, "Spots", "C|/maps/spots.tga");
    KZelFileTexture* seaside = FileTexture(mScene, "Sky&Sea", "sky map#1.png");
    lambert->FindProperty("DiffuseColor").ConnectSrcObject(seaside);
    // A reflection channel the Lambert element lacks is added in its place.
    KZelProperty::Create(lambert, DTColor3, "ReflectionColor", "").ConnectSrcObject(spots);
    TriangleNode(mScene, "Box", lambert);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    const std::string model = ElementText(text, "lambert");
    // An ampersand is not allowed in an id, so it is replaced by its character code, 38, written
    // as "ZELASC038". The texture reference has to use the same replaced form as the image's id.
    EXPECT_NE(model.find("<diffuse>\n              <texture texture=\"SkyZELASC038Sea-image\""), std::string::npos)
        << model;
    EXPECT_NE(model.find("<reflective>\n              <texture texture=\"Spots-image\""), std::string::npos);
    // The order within a lambert element is fixed by the COLLADA schema: reflective comes after
    // diffuse and before transparent. Adding the element at the end would make the document
    // invalid.
    const size_t reflective = model.find("<reflective>");
    ASSERT_NE(reflective, std::string::npos) << model;
    EXPECT_LT(model.find("</diffuse>"), reflective);
    EXPECT_LT(reflective, model.find("<transparent"));
    // A drive follows a slash of its own: "C:" after "file://" would be a host.
    EXPECT_NE(text.find("<init_from>file:///C:/maps/spots.tga</init_from>"), std::string::npos);
    EXPECT_NE(text.find("<init_from>file://sky%20map%231.png</init_from>"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");

    KZelScene* back = ReadBack();
    KZelSurfaceMaterial* material = back->GetRootNode()->GetChild(0)->GetMaterial(0);
    ASSERT_NE(material, nullptr);
    // A Lambert reads no reflection; the diffuse texture keeps its name and file.
    KZelFileTexture* sky = TextureOf(material, "DiffuseColor");
    ASSERT_NE(sky, nullptr);
    // The object's name returns with its ampersand, although the id carries the replaced form, and
    // the escapes in the file name are decoded again.
    EXPECT_STREQ(sky->GetName(), "Sky&Sea");
    EXPECT_STREQ(sky->GetFileName(), "sky map#1.png");
}

TEST_F(ColladaMaterialTest, AChannelTheModelLacksIsSkippedWithAWarning)
{
    KZelSurfaceLambert* lambert = KZelSurfaceLambert::Create(mScene, "Matte");
    // A reflection channel can be added to a lambert element because the schema has a place for
    // it. It has none for specular, so the texture has to be left out.
    KZelProperty::Create(lambert, DTColor3, "SpecularColor", "")
        .ConnectSrcObject(FileTexture(mScene, "Gloss", "gloss.png"));
    TriangleNode(mScene, "Box", lambert);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    EXPECT_EQ(ElementText(text, "lambert").find("specular"), std::string::npos);
    // The warning names the effect and the image by their ids in the document, not by the names of
    // the scene's objects.
    EXPECT_TRUE(HasDetail("Warning: The lambert effect #Matte-fx has no specular channel. Could not export texture "
                          "Gloss-image."))
        << ::testing::PrintToString(Details());
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// ---- Round trip ---------------------------------------------------------------------------------

TEST_F(ColladaMaterialTest, MaterialsComeBackWithTheirValuesTexturesAndBindings)
{
    // The lambert is given factors below 1 for emission, diffuse and transparency. What comes back
    // is therefore not what was set, but the products listed in the table below.
    KZelSurfaceLambert* lambert = KZelSurfaceLambert::Create(mScene, "Clay");
    lambert->GetEmissiveColor().Set(Double3(0.1, 0.2, 0.3));
    lambert->GetEmissiveFactor().Set(0.5);
    lambert->GetAmbientColor().Set(Double3(0.25, 0.5, 0.75));
    lambert->GetDiffuseColor().Set(Double3(0.9, 0.8, 0.7));
    lambert->GetDiffuseFactor().Set(0.5);
    lambert->GetTransparentColor().Set(Double3(0.2, 0.4, 0.6));
    lambert->GetTransparencyFactor().Set(0.5);
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Metal");
    phong->GetAmbientColor().Set(Double3(0.1, 0.1, 0.1));
    phong->GetSpecularColor().Set(Double3(0.9, 0.9, 1.0));
    phong->GetSpecularFactor().Set(0.75);
    phong->GetShininess().Set(42.0);
    phong->GetReflectionColor().Set(Double3(0.3, 0.2, 0.1));
    phong->GetReflectionFactor().Set(0.65);
    phong->GetTransparencyFactor().Set(1.0);
    KZelFileTexture* grain = FileTexture(mScene, "Grain", "/maps/wood grain.png");
    KZelFileTexture* steel = FileTexture(mScene, "Steel", "maps/steel.png");
    // The texture takes the place of the diffuse colour in the document, so the colour and factor
    // set above for this channel are not written.
    lambert->FindProperty("DiffuseColor").ConnectSrcObject(grain);
    phong->FindProperty("DiffuseColor").ConnectSrcObject(steel);
    KZelSurfaceMaterial* glass = CgfxMaterial(mScene, "Glass");
    TriangleNode(mScene, "Pot", lambert);
    TriangleNode(mScene, "Pan", phong);
    TriangleNode(mScene, "Jar", glass);

    // What is written: each colour times its factor.
    struct Expected
    {
        const char* mNode;
        const char* mMaterial;
        Double3 mEmissive, mAmbient, mDiffuse, mTransparent;
        const char* mFile;
    };
    // For "Pot" the emissive 0.1 * 0.5 gives 0.05 and the transparent 0.2 * 0.5 gives 0.1, the
    // second product being formed when the document is read. "Pan" sets no emissive or transparent
    // colour and is expected to return black for both.
    const Expected expected[] = {
        {"Pot", "Clay", Double3(0.05, 0.1, 0.15), Double3(0.25, 0.5, 0.75), Double3(0.45, 0.4, 0.35),
         Double3(0.1, 0.2, 0.3), "/maps/wood grain.png"},
        {"Pan", "Metal", Double3(0, 0, 0), Double3(0.1, 0.1, 0.1), Double3(0, 0, 0), Double3(0, 0, 0), "maps/steel.png"},
    };
    ASSERT_TRUE(Write());
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    // The binding with the text value is reported and left out, while the rest of the material is
    // still written.
    EXPECT_TRUE(HasDetail("Warning: The binding \"Label\" of material Glass is not written: its property is missing "
                          "or of a type a <setparam> cannot hold."));
    KZelScene* back = ReadBack();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.mNode);
        KZelNode* node = back->GetRootNode()->FindChild(e.mNode, false);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->GetMaterialCount(), 1);
        const KZelSurfaceMaterial* material = node->GetMaterial(0);
        EXPECT_STREQ(material->GetName(), e.mMaterial);
        ExpectColor(Value(material, "EmissiveColor"), e.mEmissive, "emissive", 1e-6);
        ExpectColor(Value(material, "AmbientColor"), e.mAmbient, "ambient", 1e-6);
        ExpectColor(Value(material, "TransparentColor"), e.mTransparent, "transparent", 1e-6);
        // Clay was given a diffuse factor of 0.5, but a textured channel is written without it, so
        // it reads back as 1.
        EXPECT_DOUBLE_EQ(Number(material, "DiffuseFactor"), 1.0);
        KZelFileTexture* texture = TextureOf(material, "DiffuseColor");
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetFileName(), e.mFile);
    }
    const KZelSurfaceMaterial* clay = back->GetRootNode()->FindChild("Pot", false)->GetMaterial(0);
    // Being a Lambert is not taken as proof enough; the second half makes sure the material did
    // not come back as a Phong.
    EXPECT_TRUE(clay->Is(KZelSurfaceLambert::ClassId) && !clay->Is(KZelSurfacePhong::ClassId));
    const KZelSurfaceMaterial* metal = back->GetRootNode()->FindChild("Pan", false)->GetMaterial(0);
    ASSERT_TRUE(metal->Is(KZelSurfacePhong::ClassId));
    // The specular colour returns with its factor worked in: 0.9 * 0.75 = 0.675 and 1.0 * 0.75 =
    // 0.75. The reflection checked below returns its colour and its factor separately, since the
    // document has an element for each.
    ExpectColor(Value(metal, "SpecularColor"), Double3(0.675, 0.675, 0.75), "specular", 1e-6);
    EXPECT_NEAR(Number(metal, "ShininessExponent"), 42.0, 1e-6);
    ExpectColor(Value(metal, "ReflectionColor"), Double3(0.3, 0.2, 0.1), "reflection", 1e-6);
    EXPECT_NEAR(Number(metal, "ReflectionFactor"), 0.65, 1e-6);

    const KZelSurfaceMaterial* jar = back->GetRootNode()->FindChild("Jar", false)->GetMaterial(0);
    EXPECT_STREQ(jar->GetName(), "Glass");
    const KZelImplementation* implementation = jar->GetDefaultImplementation();
    ASSERT_NE(implementation, nullptr);
    EXPECT_EQ(implementation->Language.Get(), "CGFX");
    const KZelBindingTable* table = implementation->GetRootTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->DescAbsoluteURL.Get(), "/shaders/glass.cgfx");
    // Three bindings were set up and "Label" was left out, so two remain. The entries read below
    // rely on this count.
    ASSERT_EQ(table->GetEntryCount(), 2u);
    EXPECT_STREQ(table->GetEntry(0).GetSource(), "Gloss");
    EXPECT_STREQ(table->GetEntry(1).GetDestination(), "Tint");
    EXPECT_NEAR(Number(jar, "Gloss"), 0.25, 1e-6);
    ExpectColor(Value(jar, "Tint"), Double3(0.5, 0.25, 0.125), "tint", 1e-6);
}

} // namespace
