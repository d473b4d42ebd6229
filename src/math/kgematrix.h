#ifndef ZEL_MATH_KGEMATRIX_H
#define ZEL_MATH_KGEMATRIX_H

#include "math/kgevector.h"

namespace zelsdk_2012_0 {

/// Storage shared by the matrix kinds: 16 doubles row after row, the identity until written.
/// Each kind's assignments copy only the elements it owns (see math/kgekernels.h), so the
/// elements outside a kind keep their identity values.
class KgeMatrixStorage
{
public:
    operator double*() { return mData; }
    operator const double*() const { return mData; }

    // Matrices have no comparison here; this keeps the pointer conversion from supplying one.
    bool operator==(const KgeMatrixStorage&) const = delete;
    bool operator!=(const KgeMatrixStorage&) const = delete;

protected:
    KgeMatrixStorage();
    KgeMatrixStorage(const KgeMatrixStorage&) = default;
    KgeMatrixStorage& operator=(const KgeMatrixStorage&) = default;
    ~KgeMatrixStorage() = default;

    void SetIdentity();

    double mData[16];
};

/// A general 4x4 matrix: every element is its own.
class KgeMatrix : public KgeMatrixStorage
{
public:
    KgeMatrix() = default;
    explicit KgeMatrix(const double m[4][4]);

    KgeMatrix& Init();
    KgeMatrix& operator=(const double m[4][4]);
};

/// An affine matrix: the 3x3 part and the translation row (copies also carry m33).
class KgeAMatrix : public KgeMatrixStorage
{
public:
    KgeAMatrix() = default;
    /// The 3x3 part, translation row and m33 of m; m03 = m13 = m23 = 0.
    explicit KgeAMatrix(const double m[4][4]);
    /// Copies all 16 elements.
    KgeAMatrix(const KgeAMatrix& m) = default;
    explicit KgeAMatrix(const KgeTVector& t);
    explicit KgeAMatrix(const KgeSVector& s);
    KgeAMatrix(const KgeTVector& t, const KgeQuaternion& q);
    /// Row i of the rotation scaled by s_i.
    KgeAMatrix(const KgeTVector& t, const KgeQuaternion& q, const KgeSVector& s);
    explicit KgeAMatrix(const KgeRVector& r);
    /// Positional angles of order n; the rotation stays the identity for an order outside
    /// the table.
    KgeAMatrix(const KgeRVector& r, int n);
    KgeAMatrix(const KgeTVector& t, const KgeRVector& r);
    KgeAMatrix(const KgeTVector& t, const KgeRVector& r, int n);
    KgeAMatrix(const KgeTVector& t, const KgeRVector& r, const KgeSVector& s);
    KgeAMatrix(const KgeTVector& t, const KgeRVector& r, const KgeSVector& s, int n);

    KgeAMatrix& Init();
    /// The 3x3 part, translation row and m33; m03, m13, m23 unchanged.
    KgeAMatrix& operator=(const KgeAMatrix& m);
    KgeAMatrix& operator=(const double m[4][4]);
};

/// A translation matrix: the translation row.
class KgeTMatrix : public KgeMatrixStorage
{
public:
    KgeTMatrix() = default;
    KgeTMatrix(double x, double y, double z);
    /// The identity with m's translation row.
    explicit KgeTMatrix(const double m[4][4]);
    /// Copies all 16 elements.
    KgeTMatrix(const KgeTMatrix& m) = default;

    KgeTMatrix& Init();
    KgeTMatrix& operator=(const KgeTMatrix& m);
    KgeTMatrix& operator=(const double m[4][4]);
};

/// A rotation matrix: the 3x3 part.
class KgeRMatrix : public KgeMatrixStorage
{
public:
    KgeRMatrix() = default;
    /// The identity with m's 3x3 part.
    explicit KgeRMatrix(const double m[4][4]);
    /// Copies all 16 elements.
    KgeRMatrix(const KgeRMatrix& m) = default;
    explicit KgeRMatrix(const KgeQuaternion& q);
    /// X-Y-Z angles.
    KgeRMatrix(double rx, double ry, double rz);
    explicit KgeRMatrix(const KgeRVector& r);
    /// Positional angles of order n; the identity for an order outside the table.
    KgeRMatrix(double a1, double a2, double a3, int n);
    KgeRMatrix(const KgeRVector& r, int n);

    KgeRMatrix& Init();
    KgeRMatrix& operator=(const KgeRMatrix& m);
    KgeRMatrix& operator=(const double m[4][4]);
};

/// A scaling matrix: m00, m11, m22.
class KgeSMatrix : public KgeMatrixStorage
{
public:
    KgeSMatrix() = default;
    explicit KgeSMatrix(double s);
    KgeSMatrix(double sx, double sy, double sz);
    /// The identity with the lengths of m's rows 0, 1, 2 on the diagonal.
    explicit KgeSMatrix(const double m[4][4]);
    /// Copies all 16 elements, as does the assignment from another scaling matrix.
    KgeSMatrix(const KgeSMatrix& m) = default;
    KgeSMatrix& operator=(const KgeSMatrix& m) = default;

    KgeSMatrix& Init();
    /// m00, m11, m22 from m's diagonal (not the row lengths).
    KgeSMatrix& operator=(const double m[4][4]);
    KgeSMatrix& operator=(const KgeTMatrix& m);
};

/// LU factors of a general matrix: 16 values, then the 4 pivot columns stored as doubles.
class KgeLUMatrix
{
public:
    /// The 16 values of the identity; pivots (0, 1, 2, 3).
    KgeLUMatrix();
    /// Factorises m. For a singular m the object holds a partial factorisation; call
    /// KgeLUDecompose on the storage to learn whether it succeeded.
    explicit KgeLUMatrix(const KgeMatrix& m);

    KgeLUMatrix& Init();

    operator double*() { return mData; }
    operator const double*() const { return mData; }

    bool operator==(const KgeLUMatrix&) const = delete;
    bool operator!=(const KgeLUMatrix&) const = delete;

private:
    double mData[20];
};

} // namespace zelsdk_2012_0

#endif
