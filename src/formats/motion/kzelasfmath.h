#ifndef ZEL_FORMATS_MOTION_KZELASFMATH_H
#define ZEL_FORMATS_MOTION_KZELASFMATH_H
// Internal: not part of the interface.

// The rotation conventions of the Acclaim files: row vectors, degrees, and order codes that
// index KmEulerAxis (only the even ones occur). Product(a, b) applies a first.

#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kmeuler.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {
namespace asfmath {

inline KgeRMatrix Product(const KgeRMatrix& first, const KgeRMatrix& second)
{
    KgeRMatrix result;
    KgeRMatrixMult(result, second, first);
    return result;
}

inline KgeRMatrix Transposed(const KgeRMatrix& m)
{
    KgeRMatrix result;
    KgeRMatrixTranspose(result, m);
    return result;
}

inline KgeRMatrix XyzMatrix(double x, double y, double z)
{
    KgeRMatrix result;
    KgeEulerXYZToRMatrix(result, x, y, z);
    return result;
}

inline KgeRMatrix XyzMatrix(const KZelVector4& angles) { return XyzMatrix(angles[0], angles[1], angles[2]); }

inline KZelVector4 XyzAngles(const KgeRMatrix& m)
{
    double angles[3];
    KgeRMatrixToEulerXYZ(angles, m);
    return KZelVector4(angles[0], angles[1], angles[2], 0.0);
}

/// The matrix of three angles given in order of application for the code.
inline KgeRMatrix AppliedMatrix(const double* angles, int code)
{
    KgeRMatrix result;
    KmEulerToMatrix(result, angles[0], angles[1], angles[2], code);
    return result;
}

/// The matrix of per-axis angles (x, y, z) for the code.
inline KgeRMatrix EulerMatrix(const KZelVector4& angles, int code)
{
    const int* axes = KmEulerAxis[code];
    const double applied[3] = {angles[axes[0]], angles[axes[1]], angles[axes[2]]};
    return AppliedMatrix(applied, code);
}

/// The per-axis angles (x, y, z) of the matrix for the code.
inline KZelVector4 EulerAngles(const KgeRMatrix& m, int code)
{
    double applied[3] = {0.0, 0.0, 0.0};
    KmMatrixToEuler(applied, m, code);
    const int* axes = KmEulerAxis[code];
    KZelVector4 result(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i)
        result[axes[i]] = applied[i];
    return result;
}

/// v . m, the fourth component kept.
inline KZelVector4 Times(const KZelVector4& v, const KgeRMatrix& m)
{
    const double in[3] = {v[0], v[1], v[2]};
    double out[3];
    KgeTVectorMultRMatrix(out, m, in);
    return KZelVector4(out[0], out[1], out[2], v[3]);
}

inline KZelVector4 Point(double x, double y, double z) { return KZelVector4(x, y, z, 1.0); }

} // namespace asfmath
} // namespace zelsdk_2012_0

#endif
