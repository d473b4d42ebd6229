// The matrix indices of the converters as a caller spells them: through the public header
// alone, as members of each converter class.

#include "zelsdk.h"

#include <gtest/gtest.h>

namespace {

using namespace zelsdk_2012_0;

/// Every index, named through the class C, in the order of the composition.
template <typename C>
constexpr typename C::EMatrixID kIds[] = {
    C::eOutermost,    C::eBeforeTranslation, C::eAfterTranslation,   C::ePreRotation,
    C::ePostRotation, C::eBeforeScaling,     C::eAfterScaling,       C::eInnermost,
    C::eScalingOffset, C::eOffsetPreRotation, C::eOffsetPostRotation, C::eRotationPivot,
    C::eScalingPivot,
};

// Compares each entry of kIds<C> with its own position at compile time: eRotationPivot stands at
// position 11, so its value must be 11. A converter whose enumeration is reordered, or lacks one
// of the names, fails the build.
template <typename C>
constexpr bool NumberedInOrder()
{
    // The bound has to equal the number of entries in kIds: a lower one leaves the last indices
    // unchecked, a higher one reads past the array, which a constant expression may not do.
    for (int i = 0; i < 13; ++i) {
        if (static_cast<int>(kIds<C>[i]) != i)
            return false;
    }
    return true;
}

static_assert(NumberedInOrder<KFCurveFilterMatrixConverter>(), "indices of the curve-engine converter");
static_assert(NumberedInOrder<KZelAnimCurveFilterMatrixConverter>(), "indices of the scene converter");
static_assert(NumberedInOrder<KZelKFCurveFilterMatrixConverter>(), "indices of the converter object");

TEST(MatrixConverterIds, EachConverterStoresAMatrixUnderTheIndexItNames)
{
    KZelXMatrix pivot;
    pivot.SetT(KZelVector4(1, 2, 3));

    KZelAnimCurveFilterMatrixConverter scene;
    scene.SetSourceMatrix(KZelAnimCurveFilterMatrixConverter::eRotationPivot, pivot);
    KZelXMatrix out;
    scene.GetSourceMatrix(KZelAnimCurveFilterMatrixConverter::eRotationPivot, out);
    EXPECT_EQ(out, pivot);

    KFCurveFilterMatrixConverter engine;
    KgeAMatrix translation(KgeTVector(4, 5, 6));
    engine.SetDestMatrix(KFCurveFilterMatrixConverter::eScalingPivot, translation);
    KgeAMatrix read;
    engine.GetDestMatrix(KFCurveFilterMatrixConverter::eScalingPivot, read);
    // Read as a flat array of doubles, the matrix holds its translation from element 12 on, so the
    // X of (4, 5, 6) is found there.
    EXPECT_EQ(static_cast<const double*>(read)[12], 4.0);

    KZelSdkManager* manager = KZelSdkManager::Create();
    // A null manager ends the test here, before Create below would be given it.
    ASSERT_NE(manager, nullptr);
    KZelKFCurveFilterMatrixConverter* object = KZelKFCurveFilterMatrixConverter::Create(manager, "converter");
    ASSERT_NE(object, nullptr);
    object->SetSourceMatrix(KZelKFCurveFilterMatrixConverter::ePreRotation, pivot);
    KZelXMatrix held;
    object->GetSourceMatrix(KZelKFCurveFilterMatrixConverter::ePreRotation, held);
    EXPECT_EQ(held, pivot);
    object->Destroy();
    manager->Destroy();
}

} // namespace
