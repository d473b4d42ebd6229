// Whole-document fix-ups: videos for file textures and light gobos, NURBS curves turned to
// plain nodes, and the collection of nodes by the class of their sources.

#include "../support/managerfixture.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// A scene whose node collection a test may call.
class OpenScene : public KZelObjectClass<OpenScene, KZelScene>
{
public:
    using KZelScene::FillNodeArrayRecursive;

protected:
    friend class KZelObjectClass<OpenScene, KZelScene>;
    OpenScene(KZelSdkManager& manager, const char* name) : KZelObjectClass<OpenScene, KZelScene>(manager, name) {}
};

class SceneFixupsTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        OpenScene::ClassId = mManager->Internal_RegisterZelClass("OpenScene", KZelScene::ClassId,
                                                                 &OpenScene::SdkManagerCreate, nullptr, nullptr);
        mScene = OpenScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    KZelNode* Node(const char* name, KZelNodeAttribute* attribute = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        EXPECT_NE(node, nullptr);
        if (node && attribute)
            EXPECT_TRUE(node->AddNodeAttribute(attribute));
        return node;
    }
    static KZelVideo* VideoOf(const KZelObject* object)
    {
        return KZelCheckedCast<KZelVideo>(object->GetSrcObject(KZelVideo::ClassId));
    }

    OpenScene* mScene = nullptr;
};

} // namespace

TEST_F(SceneFixupsTest, FileTexturesGetAVideoOfTheirFileOnce)
{
    KZelFileTexture* named = KZelFileTexture::Create(mScene, "brick");
    KZelFileTexture* media = KZelFileTexture::Create(mScene, "clip");
    KZelFileTexture* bare = KZelFileTexture::Create(mScene, "bare");
    ASSERT_TRUE(named && media && bare);
    named->SetFileName("/maps/brick.png");
    named->SetRelativeFileName("maps/brick.png");
    media->SetMediaName("Video::movie");
    const int videosBefore = mScene->GetVideoCount();

    mScene->ConnectVideos();
    KZelVideo* video = VideoOf(named);
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "brick");
    EXPECT_EQ(video->GetFileName(), "/maps/brick.png");
    EXPECT_STREQ(video->GetRelativeFileName(), "maps/brick.png");
    EXPECT_EQ(named->GetMediaName(), "brick") << "the video names the media";
    EXPECT_EQ(video->GetDocument(), mScene);

    KZelVideo* movie = VideoOf(media);
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->GetName(), "Video::movie");
    EXPECT_EQ(movie->GetFileName(), "");
    EXPECT_EQ(VideoOf(bare), nullptr) << "a texture naming nothing gets no video";
    EXPECT_EQ(mScene->GetVideoCount(), videosBefore + 2);

    mScene->ConnectVideos();
    EXPECT_EQ(named->GetSrcObjectCount(KZelVideo::ClassId), 1);
    EXPECT_EQ(media->GetSrcObjectCount(KZelVideo::ClassId), 1);
    EXPECT_EQ(mScene->GetVideoCount(), videosBefore + 2);
}

TEST_F(SceneFixupsTest, ReferencesAreLeftAlone)
{
    KZelFileTexture* texture = KZelFileTexture::Create(mScene, "original");
    ASSERT_NE(texture, nullptr);
    texture->SetFileName("a.png");
    KZelObject* reference = texture->Clone(KZelObject::eZelCloneReference, mScene);
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(reference->IsAReferenceTo());
    mScene->ConnectVideos();
    EXPECT_NE(VideoOf(texture), nullptr);
    EXPECT_EQ(VideoOf(reference), nullptr);
}

TEST_F(SceneFixupsTest, ALightGoboGetsAVideoOnItsNode)
{
    KZelLight* gobo = KZelLight::Create(mManager, "gobo");
    KZelLight* dark = KZelLight::Create(mManager, "dark");
    ASSERT_TRUE(gobo && dark);
    gobo->FileName.Set(KString("/gobos/star.tif"));
    KZelNode* goboNode = Node("goboNode", gobo);
    KZelNode* darkNode = Node("darkNode", dark);
    KZelNode* plainNode = Node("plain");

    mScene->ConnectVideos();
    KZelVideo* video = VideoOf(goboNode);
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "star.tif");
    EXPECT_EQ(video->GetFileName(), "/gobos/star.tif");
    EXPECT_STREQ(video->GetRelativeFileName(), "");
    EXPECT_EQ(VideoOf(darkNode), nullptr);
    EXPECT_EQ(VideoOf(plainNode), nullptr);

    mScene->ConnectVideos();
    EXPECT_EQ(goboNode->GetSrcObjectCount(KZelVideo::ClassId), 1);
}

TEST_F(SceneFixupsTest, NurbsCurveNodesBecomePlainNodes)
{
    KZelNurbsCurve* curve = KZelNurbsCurve::Create(mManager, "curve");
    KZelNull* null = KZelNull::Create(mManager, "null");
    ASSERT_TRUE(curve && null);
    KZelNode* curveNode = Node("curveNode", curve);
    KZelNode* nullNode = Node("nullNode", null);
    mScene->GetRootNode()->AddChild(curveNode);

    mScene->ConvertNurbCurvesToNulls();
    EXPECT_EQ(curveNode->GetNodeAttribute(), nullptr);
    EXPECT_EQ(curveNode->GetParent(), mScene->GetRootNode()) << "the node stays";
    EXPECT_EQ(nullNode->GetNodeAttribute(), null);
}

TEST_F(SceneFixupsTest, NodesAreCollectedDepthFirstByTheClassOfTheirSources)
{
    KZelSurfacePhong* material = KZelSurfacePhong::Create(mScene, "m");
    ASSERT_NE(material, nullptr);
    KZelNode* root = mScene->GetRootNode();
    KZelNode* a = Node("a");
    KZelNode* b = Node("b");
    KZelNode* c = Node("c");
    KZelNode* d = Node("d");
    root->AddChild(a);
    a->AddChild(b);
    root->AddChild(c);
    c->AddChild(d);
    for (KZelNode* node : {root, b, c, d})
        node->AddMaterial(material);

    KArrayTemplate<KZelNode*> found;
    found.Add(a);
    mScene->FillNodeArrayRecursive(found, KZelSurfaceMaterial::ClassId, root);
    std::vector<KZelNode*> order;
    for (int i = 0; i < found.GetCount(); ++i)
        order.push_back(found[i]);
    EXPECT_EQ(order, (std::vector<KZelNode*>{a, root, b, c, d})) << "appended, a node before its children";

    KArrayTemplate<KZelNode*> none;
    mScene->FillNodeArrayRecursive(none, KZelSurfaceMaterial::ClassId, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}
