/*
 * Checks the vertex cache deformer's defaults and its link to a cache object. The link is read
 * both through the deformer's getter and as a count of source connections, so a new cache must
 * take the place of the old one, not join it. Copying is then tested from a deformer with a cache
 * and from one without.
 */
#include "kzelgeometrytestsupport.h"

#include "cache/kzelcache.h"
#include "geometry/kzelvertexcachedeformer.h"

namespace zeltest {
namespace {

using VertexCacheDeformerTest = GeometryTest;

TEST_F(VertexCacheDeformerTest, NewDeformerIsActiveOnTheDefaultCacheSet)
{
    KZelVertexCacheDeformer* deformer = Make<KZelVertexCacheDeformer>("deformer");
    EXPECT_EQ(deformer->GetDeformerType(), KZelDeformer::eVertexCache);
    EXPECT_TRUE(deformer->IsActive());
    EXPECT_STREQ(deformer->GetCacheSetName().Buffer(), "ZelCacheExport");
    EXPECT_STREQ(deformer->GetCacheChannel().Buffer(), "");
    EXPECT_EQ(deformer->GetCache(), nullptr);
    EXPECT_TRUE(deformer->FindProperty(KZelVertexCacheDeformer::sChannelPropertyName).IsValid());
    EXPECT_TRUE(deformer->FindProperty(KZelVertexCacheDeformer::sActivePropertyName).IsValid());
    EXPECT_TRUE(deformer->FindProperty(KZelVertexCacheDeformer::sCacheSetPropertyName).IsValid());
}

TEST_F(VertexCacheDeformerTest, ACacheReplacesTheOneBeforeAndIsSharedByCopies)
{
    KZelVertexCacheDeformer* deformer = Make<KZelVertexCacheDeformer>("deformer");
    KZelCache* first = Make<KZelCache>("A");
    KZelCache* second = Make<KZelCache>("B");
    // The second call drops the connection to A, and the null call is ignored, not taken as a
    // disconnect, so B remains the one source.
    deformer->SetCache(first);
    deformer->SetCache(second);
    deformer->SetCache(nullptr);
    EXPECT_EQ(deformer->GetCache(), second);
    EXPECT_EQ(deformer->GetSrcObjectCount(KZelCache::ClassId), 1);
    deformer->SetActive(false);
    deformer->SetCacheChannel("points");
    deformer->SetCacheSetName("shots");

    KZelVertexCacheDeformer* copy = Make<KZelVertexCacheDeformer>("copy");
    // The copy starts with A so that Copy has a connection to replace.
    copy->SetCache(first);
    copy->Copy(*deformer);
    EXPECT_EQ(copy->GetCache(), second);
    EXPECT_EQ(copy->GetSrcObjectCount(KZelCache::ClassId), 1);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_STREQ(copy->GetCacheChannel().Buffer(), "points");
    EXPECT_STREQ(copy->GetCacheSetName().Buffer(), "shots");

    // A source without a cache leaves the copy's cache in place.
    KZelVertexCacheDeformer* bare = Make<KZelVertexCacheDeformer>("bare");
    copy->Copy(*bare);
    EXPECT_EQ(copy->GetCache(), second);
    // The active flag does come over from the bare source, whose default is true.
    EXPECT_TRUE(copy->IsActive());
}

} // namespace
} // namespace zeltest
