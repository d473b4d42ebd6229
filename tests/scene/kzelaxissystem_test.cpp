/*
 * Checks how an axis system is built, compared and converted into another one. Up vector, front
 * vector and handedness go into the constructor and come back as three signed axes, one each for
 * the up, front and coordinate roles. Those axes are then compared with the predefined constants
 * and fed to the conversion matrix, which needs a valid system on both sides. The expected values
 * are written out as tables, so the sign rules can be read from the rows.
 */
#include "math/kzelmatrix.h"
#include "scene/kzelaxissystem.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

using Axis = KZelAxisSystem::SignedAxis;

/// Opens the conversion matrix to the test.
class OpenAxisSystem : public KZelAxisSystem
{
public:
    using KZelAxisSystem::KZelAxisSystem;
    // Inherited constructors leave out the copy constructor of the base, so wrapping a predefined
    // constant needs this one.
    explicit OpenAxisSystem(const KZelAxisSystem& system) : KZelAxisSystem(system) {}
    using KZelAxisSystem::GetConversionMatrix;
};

bool Same(const Axis& a, const Axis& b) { return a.mAxis == b.mAxis && a.mSign == b.mSign; }

// The front picks the first or second of the two axes that up leaves free, and the coordinate axis
// takes the last. For a right-handed system it is up cross front: Z up with front -Y gives +X.
// Left-handed negates it: Z up with front +X gives -Y.
TEST(KZelAxisSystem, BuiltFromUpFrontAndHandedness)
{
    using A = KZelAxisSystem;
    struct Case
    {
        int up;
        int front;
        A::eCoorSystem handedness;
        // Expected axes are written as index and sign, with 0, 1 and 2 for X, Y and Z.
        Axis upAxis;
        Axis frontAxis;
        Axis coordAxis;
    };
    const Case cases[] = {
        {A::eUpY, A::eFrontSecond, A::eRightHandedSystem, {1, 1}, {2, 1}, {0, 1}},
        {A::eUpY, A::eFrontSecond, A::eLeftHandedSystem, {1, 1}, {2, 1}, {0, -1}},
        {A::eUpZ, -A::eFrontSecond, A::eRightHandedSystem, {2, 1}, {1, -1}, {0, 1}},
        {A::eUpX, A::eFrontFirst, A::eRightHandedSystem, {0, 1}, {1, 1}, {2, 1}},
        {-A::eUpY, A::eFrontFirst, A::eRightHandedSystem, {1, -1}, {0, 1}, {2, 1}},
        {A::eUpZ, A::eFrontFirst, A::eLeftHandedSystem, {2, 1}, {0, 1}, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << " " << c.front << " " << c.handedness);
        const A system(A::eUpVector(c.up), A::eFrontVector(c.front), c.handedness);
        EXPECT_TRUE(Same(system.GetUpAxis(), c.upAxis));
        EXPECT_TRUE(Same(system.GetFrontAxis(), c.frontAxis));
        EXPECT_TRUE(Same(system.GetCoordAxis(), c.coordAxis));
        EXPECT_EQ(system.GetCoorSystem(), c.handedness);
        EXPECT_TRUE(system.IsValid());
    }
}

TEST(KZelAxisSystem, PredefinedSystems)
{
    using A = KZelAxisSystem;
    EXPECT_EQ(A(A::eUpY, A::eFrontSecond, A::eRightHandedSystem), A::TamoYUp);
    EXPECT_EQ(A(A::eUpY, A::eFrontSecond, A::eLeftHandedSystem), A::DirectX);
    EXPECT_NE(A::TamoYUp, A::DirectX);
    EXPECT_EQ(A::DirectX.GetCoorSystem(), A::eLeftHandedSystem);
    // Starts at 0, which is no legal sign, so the 1 below shows that the call wrote it.
    int sign = 0;
    EXPECT_EQ(A::TamoZUp.GetUpVector(sign), A::eUpZ);
    EXPECT_EQ(sign, 1);

    // Values 7 and -1 lie outside the named choices and must give the same system as 3.
    const struct
    {
        int value;
        const A* system;
    } cases[] = {{0, &A::TamoZUp}, {1, &A::TamoYUp},   {2, &A::Dremor}, {3, &A::Animora},
                 {4, &A::OpenGL},  {5, &A::DirectX},  {6, &A::Lightwave}, {7, &A::Animora},
                 {-1, &A::Animora}};
    for (const auto& c : cases)
        EXPECT_EQ(A(A::ePreDefinedAxisSystem(c.value)), *c.system) << c.value;
    // Constants of the same convention compare equal by value; the two conventions differ.
    EXPECT_NE(A(A::eDremor), A(A::eAnimora));
}

// Stored values are answered as read; conversion refuses what is no system.
TEST(KZelAxisSystem, ValuesOutOfRangeAreKeptAndRefusedForConversion)
{
    const Axis up{1, 1};
    const Axis front{2, 1};
    // With up on Y and front on Z only axis 0 is free, so the bad rows repeat an axis, leave the
    // range 0 to 2, or carry a sign other than 1 or -1.
    const struct
    {
        Axis coord;
        bool valid;
    } cases[] = {{{0, 1}, true}, {{1, 1}, false}, {{3, 1}, false}, {{-1, 1}, false}, {{0, 2}, false}, {{0, 0}, false},
                 {{INT32_MIN, INT32_MIN}, false}};
    for (const auto& c : cases) {
        const OpenAxisSystem stored(up, front, c.coord);
        EXPECT_TRUE(Same(stored.GetCoordAxis(), c.coord));
        EXPECT_EQ(stored.IsValid(), c.valid);
        KZelMatrix out;
        out.Set(0, 3, 7.0);
        // The object is the target and the argument the source, so the stored system is tried here
        // as target and on the next line as source.
        EXPECT_EQ(stored.GetConversionMatrix(KZelAxisSystem::TamoZUp, out), c.valid);
        EXPECT_EQ(OpenAxisSystem(KZelAxisSystem::TamoZUp).GetConversionMatrix(stored, out), c.valid);
        if (!c.valid) {
            EXPECT_EQ(out.Get(0, 3), 7.0) << "a refused conversion leaves the matrix alone";
        }
    }
    // Signs that are not +1 or -1 are never right-handed.
    EXPECT_EQ(KZelAxisSystem(Axis{1, 3}, Axis{2, 1}, Axis{0, 1}).GetCoorSystem(), KZelAxisSystem::eLeftHandedSystem);
}

// Each role's source axis lands on the same role's target axis, signs multiplied.
TEST(KZelAxisSystem, ConversionMatrixMapsRoleToRole)
{
    KZelMatrix matrix;
    // The first index is the target axis and the second the source axis. Cell (2, 1) joins target
    // front +Z with source front -Y, giving 1 times -1.
    ASSERT_TRUE(OpenAxisSystem(KZelAxisSystem::TamoYUp).GetConversionMatrix(KZelAxisSystem::TamoZUp, matrix));
    // Z-up (up +Z, front -Y, coord +X) to Y-up (up +Y, front +Z, coord +X).
    const double expected[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(matrix.Get(r, c), expected[r][c]) << r << "," << c;
    }
    ASSERT_TRUE(OpenAxisSystem(KZelAxisSystem::DirectX).GetConversionMatrix(KZelAxisSystem::OpenGL, matrix));
    EXPECT_EQ(matrix.Get(0, 0), -1.0) << "the handedness flips X";
    EXPECT_EQ(matrix.Get(1, 1), 1.0);
    EXPECT_EQ(matrix.Get(2, 2), 1.0);
}

} // namespace
