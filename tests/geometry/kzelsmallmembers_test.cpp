/*
 * Pins the type numbers reported by the deformer and sub-deformer classes, and the rule that makes
 * a NURBS curve a polyline. Each type check calls through a base class pointer, so it is the
 * derived class's answer that counts.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelvertexcachedeformer.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

using SmallGeometryMembersTest = zeltest::GeometryTest;

// The numbers files store for each kind of deformer and sub-deformer.
TEST_F(SmallGeometryMembersTest, EachDeformerClassAnswersItsStoredTypeNumber)
{
    const struct
    {
        KZelDeformer* mDeformer;
        int mType;
    } deformers[] = {
        {Make<KZelDeformer>(), 0},
        {Make<KZelSkin>(), 1},
        {Make<KZelBlendShape>(), 2},
        {Make<KZelVertexCacheDeformer>(), 3},
    };
    for (const auto& row : deformers) {
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(row.mDeformer, nullptr);
        EXPECT_EQ(static_cast<int>(row.mDeformer->GetDeformerType()), row.mType);
    }
    const struct
    {
        KZelSubDeformer* mSubDeformer;
        int mType;
    } subDeformers[] = {
        {Make<KZelSubDeformer>(), 0},
        {Make<KZelCluster>(), 1},
        {Make<KZelBlendShapeChannel>(), 2},
    };
    for (const auto& row : subDeformers) {
        ASSERT_NE(row.mSubDeformer, nullptr);
        EXPECT_EQ(static_cast<int>(row.mSubDeformer->GetSubDeformerType()), row.mType);
    }
}

TEST_F(SmallGeometryMembersTest, OnlyACurveOfOrderTwoIsAPolyline)
{
    KZelNurbsCurve* curve = Make<KZelNurbsCurve>("curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(curve->IsPolyline()) << "no order yet";
    // The degree is the order minus one, so order 2 means straight segments between control
    // points. Orders 1, 3 and 4 sit around it to show that the test is for equality and not for an
    // upper limit.
    for (int order : {1, 2, 3, 4}) {
        curve->SetOrder(order);
        curve->InitControlPoints(4, KZelNurbsCurve::eOpen);
        EXPECT_EQ(curve->IsPolyline(), order == 2) << order;
    }
}
