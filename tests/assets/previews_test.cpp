/*
 * Checks the value behaviour of preview descriptors and plug-in definitions, and the default
 * behaviour of thumbnail generators and preview managers. The value tests run without a manager,
 * while the others take mManager from the ManagerTest fixture. Generator tests judge the base
 * hooks by their effect on the manager's object count.
 */
#include "../support/managerfixture.h"

#include "assets/kzelpreviewmanager.h"
#include "assets/kzelthumbnailgenerator.h"
#include "manager/kzelplugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;

namespace {

TEST(KZelPreviewDescriptor, OwnsCopiesOfItsTexts)
{
    char semantic[] = "Swatch";
    KZelPreviewDescriptor descriptor(semantic, nullptr);
    // A descriptor that kept the caller's pointer would now read "Xwatch".
    semantic[0] = 'X';
    EXPECT_STREQ(descriptor.GetPreviewSemantic(), "Swatch");
    EXPECT_EQ(descriptor.GetOutputClassType(), nullptr);

    KZelPreviewDescriptor copy(descriptor);
    // Compares addresses, not characters: the copy needs a buffer of its own holding the same
    // text.
    EXPECT_NE(copy.GetPreviewSemantic(), descriptor.GetPreviewSemantic());
    EXPECT_STREQ(copy.GetPreviewSemantic(), "Swatch");

    KZelPreviewDescriptor target("a", "b");
    target = KZelThumbnailGeneratorFactory::smThumbnailPreview;
    EXPECT_STREQ(target.GetPreviewSemantic(), "ThumbnailPreview");
    EXPECT_STREQ(target.GetOutputClassType(), "KZelImage");
    // An assignment that freed its old texts before copying would read released memory here.
    target = target;
    EXPECT_STREQ(target.GetOutputClassType(), "KZelImage");
    // A null text must replace "KZelImage"; skipping nulls while copying would leave the old class
    // type behind.
    target = descriptor;
    EXPECT_EQ(target.GetOutputClassType(), nullptr);
}

TEST(KZelPreviewDescriptor, EqualOnlyWithAllFourTexts)
{
    const KZelPreviewDescriptor& thumbnail = KZelThumbnailGeneratorFactory::smThumbnailPreview;
    EXPECT_TRUE(thumbnail == KZelPreviewDescriptor("ThumbnailPreview", "KZelImage"));
    EXPECT_FALSE(thumbnail == KZelPreviewDescriptor("thumbnailpreview", "KZelImage"));
    EXPECT_FALSE(thumbnail == KZelPreviewDescriptor("ThumbnailPreview", nullptr));
    // A null text makes descriptors unequal, so equality is not reflexive: this one differs even
    // from itself.
    const KZelPreviewDescriptor empty(nullptr, nullptr);
    EXPECT_FALSE(empty == empty);
}

/// A generator with the base's preview hooks in reach.
class Generator : public KZelThumbnailGenerator
{
public:
    explicit Generator(KZelSdkManager& manager) : KZelThumbnailGenerator(manager, "generator") {}
    using KZelThumbnailGenerator::SpecificDestroyPreview;
    using KZelThumbnailGenerator::SpecificReleasePreview;

protected:
    KZelObject* GeneratePreview(AbortCallback*) override { return nullptr; }
};

TEST_F(ManagerTest, BaseGeneratorDestroysOnlyWhenThePreviewIsDone)
{
    Generator generator(*mManager);
    KZelObject* preview = KZelObject::Create(mManager, "preview");
    KZelObject* held = KZelObject::Create(mManager, "held");
    ASSERT_TRUE(preview->ConnectSrcObject(held));
    // Counted after both objects exist, so that a later difference comes from the hooks alone.
    const int before = mManager->GetObjectCount();

    // Release reports success but leaves the object alive; destroying it is a separate step.
    EXPECT_TRUE(generator.SpecificReleasePreview(preview));
    EXPECT_EQ(mManager->GetObjectCount(), before);
    EXPECT_TRUE(generator.SpecificDestroyPreview(preview));
    // Destroyed alone: what it held stays.
    EXPECT_EQ(mManager->GetObjectCount(), before - 1);
    EXPECT_STREQ(held->GetName(), "held");
}

TEST_F(ManagerTest, PreviewManagerServesItsManager)
{
    KZelPreviewManager& previews = mManager->GetPreviewManager();
    EXPECT_EQ(&previews.GetSdkManager(), mManager);
    KZelSdkManager* other = KZelSdkManager::Create();
    ASSERT_NE(other, nullptr);
    KZelPreviewManager copy(other->GetPreviewManager());
    EXPECT_EQ(&copy.GetSdkManager(), other);
    // Assignment rebinds the copy to mManager before other is destroyed, so the copy does not
    // outlive the manager it refers to.
    copy = previews;
    EXPECT_EQ(&copy.GetSdkManager(), mManager);
    other->Destroy();
}

TEST(KZelPluginDefinition, UnnamedPlugInsAreUnknown)
{
    const KZelPluginDefinition unnamed;
    EXPECT_STREQ(unnamed.mName.Buffer(), "Unknown Name");
    EXPECT_STREQ(unnamed.mVersion.Buffer(), "Unknown Version");
    KZelPluginDefinition copy(unnamed);
    copy = KZelPluginDefinition("Exporter", "2.1");
    EXPECT_STREQ(copy.mName.Buffer(), "Exporter");
    EXPECT_STREQ(copy.mVersion.Buffer(), "2.1");
}

} // namespace
