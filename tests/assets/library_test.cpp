// Asset libraries: their structure, descriptive properties, localization, and the import and
// cloning of assets with their dependents.

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "assets/kzellibrary.h"
#include "assets/kzellocalizationmanager.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzeltexture.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/kzelobjectfilter.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzellight.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// Shared helpers for the tests below. Each one makes its objects under the fixture's mManager
// unless another holder is given, so a test decides which library owns what.
class LibraryTest : public ManagerTest
{
protected:
    // A library made without sourceUrl gets no document address. The import tests use this to tell
    // a library that has a place on disk, and so a media folder, from one that has none.
    KZelLibrary* Library(const char* name, const std::string& sourceUrl = std::string())
    {
        KZelLibrary* library = KZelLibrary::Create(mManager, name);
        EXPECT_NE(library, nullptr);
        if (library && !sourceUrl.empty())
            library->GetDocumentInfo()->SrcDocumentUrl.Set(KString(sourceUrl.c_str()));
        return library;
    }

    // Gives the object a file reference property named "Url" holding the text. The returned handle
    // stays with the test, which can read the address again after the object has moved to another
    // library.
    static KZelProperty Url(KZelObject* object, const char* value)
    {
        KZelProperty url = KZelProperty::Create(object, DTXRefUrl, "Url", "", true);
        const KString text(value);
        url.Set(&text, eZelTypeString, true);
        return url;
    }

    // Reads the property as a string and copies it out of the local KString, so the result
    // outlives the call.
    static std::string Text(const KZelProperty& property)
    {
        KString text;
        property.Get(&text, eZelTypeString);
        return text.Buffer();
    }

    /// A phong material of the library whose diffuse channel takes a texture (a member of
    /// textureHolder, when given).
    KZelSurfacePhong* MaterialWithTexture(KZelLibrary* library, KZelTexture*& texture,
                                          KZelObject* textureHolder = nullptr)
    {
        // The material is always a member of the library, but without a textureHolder the texture
        // belongs to the manager alone. The connection through the diffuse channel is then the one
        // link from the library to the texture.
        KZelSurfacePhong* material = KZelSurfacePhong::Create(library, "wood");
        texture = textureHolder ? KZelTexture::Create(textureHolder, "grain") : KZelTexture::Create(mManager, "grain");
        EXPECT_TRUE(material && texture);
        // EXPECT_TRUE reports a failure but does not return, so the pointers are tested again
        // before they are used.
        if (material && texture) {
            EXPECT_TRUE(material->FindProperty(KZelSurfaceMaterial::sDiffuse).ConnectSrcObject(texture));
        }
        return material;
    }
};

// The root library holds two sublibraries from the start and is the parent of both, while it has
// no parent itself. Indexes on either side of the valid range, -1 and 2, give null.
TEST_F(LibraryTest, EveryManagerHasItsThreeLibraries)
{
    KZelLibrary* root = mManager->GetRootLibrary();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Zel Libraries");
    ASSERT_EQ(root->GetSubLibraryCount(), 2);
    EXPECT_STREQ(root->GetSubLibrary(0)->GetName(), "Zel System Libraries");
    // The three spaces belong to the name, since the comparison is exact.
    EXPECT_STREQ(root->GetSubLibrary(1)->GetName(), "Zel User   Libraries");
    EXPECT_EQ(root->GetSubLibrary(2), nullptr);
    EXPECT_EQ(root->GetSubLibrary(-1), nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(root->GetSubLibrary(i)->GetParentLibrary(), root);
    EXPECT_EQ(root->GetParentLibrary(), nullptr);

    // The extra library is made on the manager and joins the root by AddSubLibrary, which raises
    // the count from 2 to 3 and sets the parent. Removing it brings the count back to 2.
    KZelLibrary* extra = Library("extra");
    EXPECT_TRUE(root->AddSubLibrary(extra));
    EXPECT_EQ(root->GetSubLibraryCount(), 3);
    EXPECT_EQ(extra->GetParentLibrary(), root);
    EXPECT_TRUE(root->RemoveSubLibrary(extra));
    EXPECT_EQ(root->GetSubLibraryCount(), 2);
    // The cast types the null as an object pointer, so this asks for a library inside a missing
    // object, not for one on a missing manager.
    EXPECT_EQ(KZelLibrary::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    EXPECT_EQ(KZelCheckedCast<KZelLibrary>(extra), extra);
    EXPECT_EQ(KZelCheckedCast<KZelLibrary>(KZelScene::Create(mManager, "scene")), nullptr);
}

// The getter and the setter of the prefix share one name and differ by their argument. Until a
// prefix is set, the getter answers "ZELASSET".
TEST_F(LibraryTest, DescriptivePropertiesLiveOnTheDocumentInformation)
{
    KZelLibrary* library = Library("mats");
    EXPECT_FALSE(library->IsSystemLibrary());
    EXPECT_EQ(library->LocalizationBaseNamePrefix(), "ZELASSET");
    EXPECT_TRUE(library->GetDocumentInfo()->FindProperty("LocalizationPrefix").IsValid());
    // An empty prefix does not read back as empty: the getter answers the default again.
    library->LocalizationBaseNamePrefix("");
    EXPECT_EQ(library->LocalizationBaseNamePrefix(), "ZELASSET");
    library->LocalizationBaseNamePrefix("materials/MATS");
    EXPECT_EQ(library->LocalizationBaseNamePrefix(), "materials/MATS");
    library->SystemLibrary(true);
    EXPECT_TRUE(library->IsSystemLibrary());
    EXPECT_FALSE(library->FindProperty("SystemLibrary").IsValid()) << "not on the library itself";

    // Without document information nothing is kept and nothing is made.
    library->SetDocumentInfo(nullptr);
    // Without document information the prefix reads as an empty text, not as the default
    // "ZELASSET", and the flag set to true above reads as false.
    EXPECT_FALSE(library->IsSystemLibrary());
    EXPECT_EQ(library->LocalizationBaseNamePrefix(), "");
    // Both setters have nowhere to store their value now. They must return quietly and must not
    // create document information of their own.
    library->SystemLibrary(true);
    library->LocalizationBaseNamePrefix("x");
    EXPECT_FALSE(library->IsSystemLibrary());
}

TEST_F(LibraryTest, OnlyLightsMaterialsAndTexturesAreShadingObjects)
{
    KZelLibrary* library = Library("mixed");
    KZelLight* light = KZelLight::Create(library, "sun");
    KZelMesh* mesh = KZelMesh::Create(library, "box");
    KZelTexture* texture = KZelTexture::Create(library, "grain");
    ASSERT_TRUE(light && mesh && texture);
    // The index counts shading objects, not members: the texture is the third object made in the
    // library but has index 1, because the mesh between is passed over.
    EXPECT_EQ(library->GetShadingObjectCount(), 2);
    EXPECT_EQ(library->GetShadingObject(0), light);
    EXPECT_EQ(library->GetShadingObject(1), texture);
    EXPECT_EQ(library->GetShadingObject(2), nullptr);
    EXPECT_EQ(library->GetShadingObject(-1), nullptr);
    EXPECT_EQ(library->GetShadingObjectCount(KZelImplementationFilter("OpenGL")), 2) << "the filter does not narrow";

    KZelLibrary* other = Library("other");
    // A refused object, whether a mesh or null, leaves the library as it was: the count after
    // adding the light is 1. The light is accepted although it is already a member of the first
    // library.
    EXPECT_FALSE(other->AddShadingObject(mesh));
    EXPECT_FALSE(other->AddShadingObject(nullptr));
    EXPECT_TRUE(other->AddShadingObject(light));
    EXPECT_EQ(other->GetShadingObjectCount(), 1);
    EXPECT_TRUE(other->RemoveShadingObject(light));
    EXPECT_EQ(other->GetShadingObjectCount(), 0);
}

TEST_F(LibraryTest, AssetsAreEverythingButSettingsAndPlainCollections)
{
    KZelLibrary* library = Library("assets");
    KZelCollection* collection = KZelCollection::Create(library, "plain");
    KZelScene* scene = KZelScene::Create(library, "scene");
    KZelTexture* texture = KZelTexture::Create(library, "grain");
    ASSERT_TRUE(collection && scene && texture);
    const KZelCriteria assets = KZelLibrary::GetAssetCriteriaFilter();
    // Three objects were made in the library and two count as assets. A scene passes the filter
    // while a plain collection does not, and the library's own document information is not counted
    // either.
    EXPECT_EQ(library->GetSrcObjectCount(assets), 2);
    EXPECT_EQ(library->GetSrcObject(assets, 0), scene);
    EXPECT_EQ(library->GetSrcObject(assets, 1), texture);
}

// The source library is src/source.zel, so the relative "wood.png" means src/wood.png. On import
// the file is copied to the media folder of the target, which is named after the target's file:
// lib/mats.zel gives lib/mats.zlm.
TEST_F(LibraryTest, ImportMovesAssetsWithTheirDependentsAndCopiesTheirMedia)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "src");
    std::filesystem::create_directories(folder / "lib");
    WriteBytes(folder / "src/wood.png", "png");
    KZelLibrary* source = Library("source", folder / "src/source.zel");
    KZelLibrary* mats = Library("mats", folder / "lib/mats.zel");
    // The texture's file is found beside the library the texture belongs to.
    KZelTexture* texture = nullptr;
    KZelSurfacePhong* material = MaterialWithTexture(source, texture, source);
    ASSERT_TRUE(material && texture);
    const KZelProperty url = Url(texture, "wood.png");
    // This texture belongs to the manager and not to the source library, so the import can find it
    // just by following the material's bump channel.
    KZelTexture* bump = KZelTexture::Create(mManager, "bump");
    ASSERT_TRUE(material->FindProperty(KZelSurfaceMaterial::sBump).ConnectSrcObject(bump));

    // Only the materials are assets here: the textures move as what they depend on.
    EXPECT_TRUE(mats->ImportAssets(source, KZelCriteria::ObjectType(KZelSurfaceMaterial::ClassId)));
    EXPECT_EQ(ReadBytes(folder / "lib/mats.zlm/wood.png"), "png");
    // The address keeps its relative text, although the file it names now lies in the media folder
    // of the new library.
    EXPECT_EQ(Text(url), "wood.png");
    EXPECT_TRUE(mats->IsConnectedSrcObject(material));
    EXPECT_TRUE(mats->IsConnectedSrcObject(texture)) << "the texture comes along";
    EXPECT_TRUE(mats->IsConnectedSrcObject(bump)) << "even one that was only the material's";
    // An import moves and does not copy: the objects leave the source library, and the very same
    // pointers are found in the target.
    EXPECT_FALSE(source->IsConnectedSrcObject(material));
    EXPECT_FALSE(source->IsConnectedSrcObject(texture));
    // The move changes membership alone. The connection between the material and its texture is
    // kept.
    EXPECT_EQ(material->FindProperty(KZelSurfaceMaterial::sDiffuse).GetSrcObject(0), texture);
}

// A target without an address has no place for a media folder, so its assets change library and no
// file is touched. Calling ImportAssets without criteria takes the light as an asset.
TEST_F(LibraryTest, ImportWithoutAFileMovesWithoutCopying)
{
    ScratchFolder folder;
    KZelLibrary* source = Library("source", folder / "source.zel");
    KZelLibrary* target = Library("target");
    KZelLight* light = KZelLight::Create(source, "sun");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(target->ImportAssets(source));
    EXPECT_TRUE(target->IsConnectedSrcObject(light));

    // Nothing to move: true, and no media folder.
    KZelLibrary* filed = Library("filed", folder / "filed.zel");
    // The light left the source in the import above, so the source is empty here. An empty import
    // succeeds, and a media folder is not made in advance.
    EXPECT_TRUE(filed->ImportAssets(source));
    EXPECT_FALSE(std::filesystem::exists(folder / "filed.zlm"));

    // Refused: no source, the library itself, a library without document information.
    KZelLight::Create(source, "moon");
    EXPECT_FALSE(target->ImportAssets(nullptr));
    EXPECT_FALSE(source->ImportAssets(source));
    // The one asset is the new light. It was added so that a refused import has something it could
    // wrongly move, and the count shows that it stayed.
    EXPECT_EQ(source->GetSrcObjectCount(KZelLibrary::GetAssetCriteriaFilter()), 1);
    target->SetDocumentInfo(nullptr);
    EXPECT_FALSE(target->ImportAssets(source));
    EXPECT_EQ(source->GetSrcObjectCount(KZelLibrary::GetAssetCriteriaFilter()), 1);
}

// The source holds the material, whose diffuse channel leads back to the source, so following
// dependents runs in a circle. The walk has to end, and it must pass over libraries: otherwise the
// target would become a member of itself through the ambient channel.
TEST_F(LibraryTest, CyclicDependentsNeverMoveALibraryIntoALibrary)
{
    KZelLibrary* source = Library("source");
    KZelLibrary* target = Library("target");
    KZelSurfacePhong* material = KZelSurfacePhong::Create(source, "wood");
    ASSERT_NE(material, nullptr);
    // The material depends on both libraries, and on itself through them.
    ASSERT_TRUE(material->FindProperty(KZelSurfaceMaterial::sDiffuse).ConnectSrcObject(source));
    ASSERT_TRUE(material->FindProperty(KZelSurfaceMaterial::sAmbient).ConnectSrcObject(target));
    EXPECT_TRUE(target->ImportAssets(source));
    EXPECT_TRUE(target->IsConnectedSrcObject(material));
    EXPECT_FALSE(target->IsConnectedSrcObject(target));
    EXPECT_FALSE(target->IsConnectedSrcObject(source));
}

// The texture belongs to the manager alone, so it is cloned because the material depends on it and
// not because it is a member of the library.
TEST_F(LibraryTest, CloneAssetReconnectsTheTexturesClone)
{
    KZelLibrary* library = Library("mats");
    KZelLibrary* copies = Library("copies");
    KZelTexture* texture = nullptr;
    KZelSurfacePhong* material = MaterialWithTexture(library, texture);
    ASSERT_TRUE(material && texture);

    KZelObject* clone = library->CloneAsset(material, copies);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, material);
    EXPECT_TRUE(copies->IsConnectedSrcObject(clone));
    // The clone remembers what it was cloned from.
    EXPECT_EQ(clone->GetReferenceTo(), material);
    // The clone's diffuse channel must lead to a new texture. If it still led to the original, a
    // change to the copy would reach the original material too.
    const KZelObject* textureClone = clone->FindProperty(KZelSurfaceMaterial::sDiffuse).GetSrcObject(0);
    ASSERT_NE(textureClone, nullptr);
    EXPECT_NE(textureClone, texture);
    EXPECT_STREQ(textureClone->GetName(), "grain");
    EXPECT_TRUE(copies->IsConnectedSrcObject(textureClone));
    // The one destination is the library of copies. The original's membership in its own library
    // must not be carried over to the clone.
    EXPECT_EQ(clone->GetDstObjectCount(), 1) << "no connection to the original's library";

    EXPECT_EQ(library->CloneAsset(nullptr, copies), nullptr);
}

// The prefix is a path: its last part, "MATS", becomes the base name of the files and the rest
// becomes their folder. A file is named by the base name, a dash and the locale, as in
// MATS-en.xlf.
TEST_F(LibraryTest, LocalizationFollowsThePrefixToItsFiles)
{
    ScratchFolder folder;
    WriteBytes(folder / "MATS-en.xlf", "<xliff version=\"1.2\"><file source-language=\"en\"><body>"
                                       "<trans-unit id=\"wood\"><target>Oak</target></trans-unit>"
                                       "</body></file></xliff>");
    KZelLibrary* library = Library("mats");
    // The prefix has to be set before the localization manager is first asked for, because that
    // manager keeps the prefix it was given.
    library->LocalizationBaseNamePrefix((folder / "MATS").c_str());
    KZelLocalizationManager& localization = library->GetLocalizationManager();
    EXPECT_EQ(localization.GetLocalizationBaseNamePrefix(), "MATS");
    // Comparing as paths goes element by element, so a doubled separator between two folders would
    // make no difference.
    EXPECT_EQ(std::filesystem::path(localization.GetLocalizationRepositoryFolder().Buffer()),
              std::filesystem::path(folder.Path()));
    EXPECT_STREQ(library->Localize("wood", "Wood"), "Oak");
    // An identifier without a translation gives back the default passed as second argument.
    EXPECT_STREQ(library->Localize("pine", "Pine"), "Pine");
    EXPECT_STREQ(mManager->Localize("wood", "Wood"), "Oak") << "registered with the manager";

    // Once set, the manager keeps its prefix.
    library->LocalizationBaseNamePrefix("OTHER");
    EXPECT_EQ(library->GetLocalizationManager().GetLocalizationBaseNamePrefix(), "MATS");
    // The library is destroyed by hand, before the fixture ends, to show that the manager no
    // longer asks its localizations. The library pointer must not be used after this.
    library->Destroy();
    EXPECT_STREQ(mManager->Localize("wood", "Wood"), "Wood") << "unregistered when destroyed";
}

// The file MATS-fr.xlf is found from the prefix "MATS-" as well. With a second dash the search
// would be for "MATS--fr.xlf" and would miss the folder.
TEST_F(LibraryTest, APrefixEndingWithADashGetsNoSecond)
{
    ScratchFolder folder;
    // The file holds no texts, since the test asks for the folder alone.
    WriteBytes(folder / "MATS-fr.xlf", "<xliff version=\"1.2\"></xliff>");
    KZelLibrary* library = Library("mats");
    library->LocalizationBaseNamePrefix((folder / "MATS-").c_str());
    EXPECT_EQ(std::filesystem::path(library->GetLocalizationManager().GetLocalizationRepositoryFolder().Buffer()),
              std::filesystem::path(folder.Path()));

    // With no file of that name in the folder, the manager still takes the base name from the
    // prefix.
    KZelLibrary* lost = Library("lost");
    lost->LocalizationBaseNamePrefix((folder / "NONE").c_str());
    EXPECT_EQ(lost->GetLocalizationManager().GetLocalizationBaseNamePrefix(), "NONE");
}

} // namespace
