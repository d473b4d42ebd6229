// Whole-document fix-ups: videos for file textures and light gobos, NURBS curves turned to
// plain nodes, and the collection of nodes by the class of their sources.

#include "../support/managerfixture.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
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
    // The constructor is protected, so the class template that creates the objects has to be a
    // friend to reach it.
    friend class KZelObjectClass<OpenScene, KZelScene>;
    OpenScene(KZelSdkManager& manager, const char* name) : KZelObjectClass<OpenScene, KZelScene>(manager, name) {}
};

// Gives each test a fresh manager and a scene of the derived class OpenScene, which behaves as a
// KZelScene but exposes the protected collection method.
class SceneFixupsTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // The class has to be registered with the manager before Create can be asked for an object
        // of it. The setup runs for each test, so the ClassId is assigned again for the manager in
        // use. Naming KZelScene's ClassId as the parent places the new class below it.
        OpenScene::ClassId = mManager->Internal_RegisterZelClass("OpenScene", KZelScene::ClassId,
                                                                 &OpenScene::SdkManagerCreate, nullptr, nullptr);
        mScene = OpenScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    // The node belongs to the scene as an object but is not put under the root here; tests that
    // depend on the hierarchy call AddChild themselves. A failed creation is recorded without
    // stopping the test, hence the check before the attribute is added.
    KZelNode* Node(const char* name, KZelNodeAttribute* attribute = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        EXPECT_NE(node, nullptr);
        if (node && attribute) {
            EXPECT_TRUE(node->AddNodeAttribute(attribute));
        }
        return node;
    }
    // Returns null when no video is connected, which the tests use to show that an object was
    // passed over. With several videos it would give just one, so the tests check
    // GetSrcObjectCount where duplicates matter.
    static KZelVideo* VideoOf(const KZelObject* object)
    {
        return KZelCheckedCast<KZelVideo>(object->GetSrcObject(KZelVideo::ClassId));
    }

    OpenScene* mScene = nullptr;
};

} // namespace

TEST_F(SceneFixupsTest, FileTexturesGetAVideoOfTheirFileOnce)
{
    // Three cases: a texture with file names, one with a media name alone, and one with neither.
    KZelFileTexture* named = KZelFileTexture::Create(mScene, "brick");
    KZelFileTexture* media = KZelFileTexture::Create(mScene, "clip");
    KZelFileTexture* bare = KZelFileTexture::Create(mScene, "bare");
    ASSERT_TRUE(named && media && bare);
    named->SetFileName("/maps/brick.png");
    named->SetRelativeFileName("maps/brick.png");
    media->SetMediaName("Video::movie");
    // Later checks compare against this count, so they do not depend on what a new scene already
    // holds.
    const int videosBefore = mScene->GetVideoCount();

    mScene->ConnectVideos();
    KZelVideo* video = VideoOf(named);
    ASSERT_NE(video, nullptr);
    // With no media name set, the video takes the texture's name, not the file's "brick.png", and
    // that name is then written back as the texture's media name.
    EXPECT_STREQ(video->GetName(), "brick");
    EXPECT_EQ(video->GetFileName(), "/maps/brick.png");
    EXPECT_STREQ(video->GetRelativeFileName(), "maps/brick.png");
    EXPECT_EQ(named->GetMediaName(), "brick") << "the video names the media";
    EXPECT_EQ(video->GetDocument(), mScene);

    KZelVideo* movie = VideoOf(media);
    ASSERT_NE(movie, nullptr);
    // An existing media name takes precedence over the texture's own name, "clip", and is kept
    // with its prefix.
    EXPECT_STREQ(movie->GetName(), "Video::movie");
    EXPECT_EQ(movie->GetFileName(), "");
    EXPECT_EQ(VideoOf(bare), nullptr) << "a texture naming nothing gets no video";
    EXPECT_EQ(mScene->GetVideoCount(), videosBefore + 2);

    // Running the pass again must neither connect a second video nor create one that stays
    // unconnected, so both the sources and the scene's total are checked.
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
    // Without this check a plain copy would make the test pass or fail for the wrong reason, since
    // the skipping applies to references.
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
    // The file name sits on the light, but the video is expected as a source of the node that
    // carries the light.
    KZelNode* goboNode = Node("goboNode", gobo);
    KZelNode* darkNode = Node("darkNode", dark);
    // A node with no attribute at all, which the pass has to step over while looking for lights.
    KZelNode* plainNode = Node("plain");

    mScene->ConnectVideos();
    KZelVideo* video = VideoOf(goboNode);
    ASSERT_NE(video, nullptr);
    // The video is named after the last part of the path, extension included, and not after the
    // light or the node. The relative name stays empty.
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
    // Put under the root so that the parent check below can show that only the attribute is taken
    // away.
    mScene->GetRootNode()->AddChild(curveNode);

    mScene->ConvertNurbCurvesToNulls();
    // Despite the method's name, the converted node ends with no attribute, not with a KZelNull.
    // An attribute that was a KZelNull beforehand is kept.
    EXPECT_EQ(curveNode->GetNodeAttribute(), nullptr);
    EXPECT_EQ(curveNode->GetParent(), mScene->GetRootNode()) << "the node stays";
    EXPECT_EQ(nullNode->GetNodeAttribute(), null);
}

TEST_F(SceneFixupsTest, NurbsSurfaceNodesGetOlderNurbsSurfaces)
{
    KZelNurbsSurface* surface = KZelNurbsSurface::Create(mManager, "surface");
    KZelNurbsSurface* shared = KZelNurbsSurface::Create(mManager, "shared");
    KZelNurbsCurve* curve = KZelNurbsCurve::Create(mManager, "curve");
    ASSERT_TRUE(surface && shared && curve);
    for (KZelNurbsSurface* s : {surface, shared}) {
        s->SetOrder(2, 2);
        s->InitControlPoints(3, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
        // The grid is 3 points in U by 2 in V, so index 1 is the point at U 1, V 0. Its distinct
        // coordinates and weight of 0.5 make it traceable through the conversion.
        s->GetControlPoints()[1] = KZelVector4(5, 6, 7, 0.5);
    }
    KZelNode* surfaceNode = Node("surfaceNode", surface);
    KZelNode* curveNode = Node("curveNode", curve);
    KZelNode* first = Node("first", shared);
    KZelNode* second = Node("second");
    second->SetNodeAttribute(shared);

    mScene->ConvertNurbsSurfaceToNurb();
    for (KZelNode* node : {surfaceNode, first, second}) {
        KZelNurb* nurb = node->GetNurb();
        ASSERT_NE(nurb, nullptr) << node->GetName();
        // U and V exchanged (the surfaces do not flip their normals), weights 1.
        EXPECT_EQ(nurb->GetUCount(), 2);
        // After the exchange the marked point lies at U 0, V 1. With 2 points in U its index is 1
        // * 2 + 0 = 2, where x is still 5 but the weight is 1.
        EXPECT_EQ(nurb->GetControlPointAt(2)[0], 5.0);
        EXPECT_EQ(nurb->GetControlPointAt(2)[3], 1.0);
    }
    EXPECT_EQ(first->GetNurb(), second->GetNurb()) << "nodes that shared the surface share the NURBS";
    EXPECT_EQ(curveNode->GetNodeAttribute(), curve);
}

TEST_F(SceneFixupsTest, NodesAreCollectedDepthFirstByTheClassOfTheirSources)
{
    // A Phong material is collected when the base class KZelSurfaceMaterial is asked for, so the
    // match covers derived classes.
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
    // Node a is left out on purpose: its child b must still be found, which shows that the walk
    // goes on below a node that does not match.
    for (KZelNode* node : {root, b, c, d})
        node->AddMaterial(material);

    KArrayTemplate<KZelNode*> found;
    // Placed beforehand to show that the array is appended to, not cleared. Since a has no
    // material, it appears just this once.
    found.Add(a);
    mScene->FillNodeArrayRecursive(found, KZelSurfaceMaterial::ClassId, root);
    std::vector<KZelNode*> order;
    for (int i = 0; i < found.GetCount(); ++i)
        order.push_back(found[i]);
    EXPECT_EQ(order, (std::vector<KZelNode*>{a, root, b, c, d})) << "appended, a node before its children";

    KArrayTemplate<KZelNode*> none;
    // A null start node is accepted and adds nothing.
    mScene->FillNodeArrayRecursive(none, KZelSurfaceMaterial::ClassId, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(SceneFixupsTest, MeshNormalsByPolygonVertexAreComputedAgain)
{
    // Two copies of the triangle (0,0,0) (1,0,0) (0,1,0); the first has stale normals by
    // polygon vertex, the second by control point.
    KZelMesh* meshes[2] = {KZelMesh::Create(mScene, "byCorner"), KZelMesh::Create(mScene, "byPoint")};
    const KZelLayerElement::EMappingMode modes[2] = {KZelLayerElement::eByPolygonVertex,
                                                     KZelLayerElement::eByVertice};
    for (int m = 0; m < 2; ++m) {
        KZelMesh* mesh = meshes[m];
        ASSERT_NE(mesh, nullptr);
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(KZelVector4(0, 0, 0), 0);
        mesh->SetControlPointAt(KZelVector4(1, 0, 0), 1);
        mesh->SetControlPointAt(KZelVector4(0, 1, 0), 2);
        mesh->BeginPolygon();
        for (int corner = 0; corner < 3; ++corner)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        // The normals go into layer 0, so a layer is created only when the mesh has none yet.
        if (mesh->GetLayerCount() == 0) {
            ASSERT_EQ(mesh->CreateLayer(), 0);
        }
        KZelLayerElementNormal* normals =
            static_cast<KZelLayerElementNormal*>(mesh->GetLayer(0)->CreateLayerElementOfType(KZelLayerElement::eNormal));
        ASSERT_NE(normals, nullptr);
        normals->SetMappingMode(modes[m]);
        // These normals point along X, while the triangle lies in the XY plane. They are therefore
        // wrong for it, and a recomputed value is easy to tell from a kept one.
        for (int i = 0; i < 3; ++i)
            normals->GetDirectArray().Add(KZelVector4(1, 0, 0, 0));
        Node(m == 0 ? "first" : "second", mesh);
    }
    Node("plain");
    // This mesh has no layer, and the node before it has no mesh. The pass must get past both
    // without creating anything.
    KZelMesh* bare = KZelMesh::Create(mScene, "bare");
    ASSERT_NE(bare, nullptr);
    Node("bareNode", bare);

    mScene->ConvertMeshNormals();
    const KZelLayerElementNormal* computed = meshes[0]->GetLayer(0)->GetNormals();
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(computed->GetMappingMode(), KZelLayerElement::eByVertice);
    // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), so the corner normal points
    // along Z. The last component also changes, from the 0 stored above to 1.
    EXPECT_EQ(computed->GetDirectArray().GetAt(0), KZelVector4(0, 0, 1, 1));
    const KZelLayerElementNormal* kept = meshes[1]->GetLayer(0)->GetNormals();
    EXPECT_EQ(kept->GetDirectArray().GetAt(0), KZelVector4(1, 0, 0, 0));
    EXPECT_EQ(bare->GetLayerCount(), 0) << "a mesh without normals gets none";
}

TEST_F(SceneFixupsTest, CurvesOnSurfaceAreCountedOverTheScenesSurfaces)
{
    KZelNurbsSurface* first = KZelNurbsSurface::Create(mScene, "first");
    KZelNurbsSurface* second = KZelNurbsSurface::Create(mScene, "second");
    // Created on the manager and not in the scene, so its curve must stay out of the total.
    KZelNurbsSurface* outside = KZelNurbsSurface::Create(mManager, "outside");
    ASSERT_TRUE(first && second && outside);
    EXPECT_EQ(mScene->GetCurveOnSurfaceCount(), 0);
    first->AddCurveOnSurface(KZelNode::Create(mManager, "a"));
    first->AddCurveOnSurface(KZelNode::Create(mManager, "b"));
    second->AddCurveOnSurface(KZelNode::Create(mManager, "c"));
    outside->AddCurveOnSurface(KZelNode::Create(mManager, "d"));
    // Two curves on the first surface and one on the second make 3. The curve nodes were created
    // on the manager, so the count has to come from the scene's surfaces and not from its nodes.
    EXPECT_EQ(mScene->GetCurveOnSurfaceCount(), 3);
}
