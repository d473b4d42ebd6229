/*
 * Describes how a scene is oriented by three signed axes and derives the matrix that turns one
 * orientation into another. The predefined systems are constants, and the constructor from an
 * enumerator copies the one that a switch selects. A system may hold values that make no sense, so
 * handedness falls back to left-handed on odd signs, and the conversion checks both systems before
 * it writes its result.
 */
#include "scene/kzelaxissystem.h"

#include "math/kzelmatrix.h"

#include <initializer_list>

namespace zelsdk_2012_0 {

// Constant-initialised: nothing runs or allocates at load.
const KZelAxisSystem KZelAxisSystem::TamoZUp(eUpZ, eFrontVector(-eFrontSecond), eRightHandedSystem);
// Up is +Y and front is +Z; PairFactor(1, 2) is 1, so the third axis is +X. The left-handed
// systems below get -X instead.
const KZelAxisSystem KZelAxisSystem::TamoYUp(eUpY, eFrontSecond, eRightHandedSystem);
const KZelAxisSystem KZelAxisSystem::Dremor(eUpZ, eFrontVector(-eFrontSecond), eRightHandedSystem);
const KZelAxisSystem KZelAxisSystem::Animora(eUpY, eFrontSecond, eRightHandedSystem);
const KZelAxisSystem KZelAxisSystem::OpenGL(eUpY, eFrontSecond, eRightHandedSystem);
const KZelAxisSystem KZelAxisSystem::DirectX(eUpY, eFrontSecond, eLeftHandedSystem);
const KZelAxisSystem KZelAxisSystem::Lightwave(eUpY, eFrontSecond, eLeftHandedSystem);

namespace {

const KZelAxisSystem& Predefined(KZelAxisSystem::ePreDefinedAxisSystem system)
{
    switch (system) {
    case KZelAxisSystem::eTamoZUp:
        return KZelAxisSystem::TamoZUp;
    case KZelAxisSystem::eTamoYUp:
        return KZelAxisSystem::TamoYUp;
    case KZelAxisSystem::eDremor:
        return KZelAxisSystem::Dremor;
    case KZelAxisSystem::eOpenGL:
        return KZelAxisSystem::OpenGL;
    case KZelAxisSystem::eDirectX:
        return KZelAxisSystem::DirectX;
    case KZelAxisSystem::eLightwave:
        return KZelAxisSystem::Lightwave;
    default:
        return KZelAxisSystem::Animora;
    }
}

bool ValidAxis(const KZelAxisSystem::SignedAxis& axis)
{
    return axis.mAxis >= 0 && axis.mAxis <= 2 && (axis.mSign == 1 || axis.mSign == -1);
}

} // namespace

KZelAxisSystem::KZelAxisSystem(ePreDefinedAxisSystem system) : KZelAxisSystem(Predefined(system)) {}

KZelAxisSystem::eUpVector KZelAxisSystem::GetUpVector(int& sign) const
{
    sign = mUpAxis.mSign;
    if (mUpAxis.mAxis == 0)
        return eUpX;
    return mUpAxis.mAxis == 2 ? eUpZ : eUpY;
}

KZelAxisSystem::eCoorSystem KZelAxisSystem::GetCoorSystem() const
{
    // Signs read from a file may be anything; only a product of exactly 1 is right-handed,
    // which signs other than +1 and -1 never give.
    for (const SignedAxis* axis : {&mUpAxis, &mFrontAxis, &mCoordAxis}) {
        if (axis->mSign != 1 && axis->mSign != -1)
            return eLeftHandedSystem;
    }
    const int32_t product = mCoordAxis.mSign * mFrontAxis.mSign * mUpAxis.mSign * PairFactor(mUpAxis.mAxis, mFrontAxis.mAxis);
    return product == 1 ? eRightHandedSystem : eLeftHandedSystem;
}

bool KZelAxisSystem::IsValid() const
{
    if (!ValidAxis(mUpAxis) || !ValidAxis(mFrontAxis) || !ValidAxis(mCoordAxis))
        return false;
    // Three distinct indices within 0 to 2 must be a permutation, which gives the conversion
    // matrix exactly one entry in each of its first three rows and columns.
    return mUpAxis.mAxis != mFrontAxis.mAxis && mUpAxis.mAxis != mCoordAxis.mAxis &&
           mFrontAxis.mAxis != mCoordAxis.mAxis;
}

bool KZelAxisSystem::GetConversionMatrix(const KZelAxisSystem& source, KZelMatrix& out) const
{
    if (!IsValid() || !source.IsValid())
        return false;
    KZelMatrix matrix;
    matrix.SetIdentity();
    // Clears three diagonal entries and keeps the fourth at 1; a leftover 1 would mix axes
    // wherever two roles trade places.
    for (int i = 0; i < 3; ++i)
        matrix.Set(i, i, 0.0);
    const SignedAxis* targetAxes[] = {&mUpAxis, &mFrontAxis, &mCoordAxis};
    const SignedAxis* sourceAxes[] = {&source.mUpAxis, &source.mFrontAxis, &source.mCoordAxis};
    for (int role = 0; role < 3; ++role) {
        const SignedAxis& t = *targetAxes[role];
        const SignedAxis& s = *sourceAxes[role];
        // From TamoZUp to TamoYUp, up sets (1, 2) to 1, front sets (2, 1) to -1 and the third axis
        // sets (0, 0) to 1.
        matrix.Set(t.mAxis, s.mAxis, static_cast<double>(s.mSign * t.mSign));
    }
    out = matrix;
    return true;
}

} // namespace zelsdk_2012_0
