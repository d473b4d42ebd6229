/*
 * Does the matrix, vector and quaternion arithmetic on double arrays that the caller owns; the
 * only data kept here is the constant identity. A kernel that writes a result hands back its
 * pointer so that calls can nest, and the LU factorisation and the general inverse use null
 * instead to report a singular matrix. Small kernels carry the larger ones: the affine products
 * share one row-by-column dot, the general inverse factorises a copy and solves it column by
 * column, and the Bezier curves are chains of interpolations. Two inverse routes exist side by
 * side, a cheap one that relies on mutually orthogonal axes and general ones that do not.
 */
#include "math/kgekernels.h"

#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets other files link to this array.
const double KmIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

namespace {

// Every product gathers its results in locals before storing them, which is what lets the
// result share storage with either operand.

inline double Row3Dot(const double* row, const double* m, int c)
{
    // The stride of 4 walks down column c of a row-major matrix, so this is one element of (row x
    // m) on the 3x3 part; row 3 and the fourth element of the row are not read.
    return row[0] * m[c] + row[1] * m[4 + c] + row[2] * m[8 + c];
}

// For orthogonal rows the inverse is the transpose with each row's entries divided by that row's
// squared length, and this is that factor. An axis (2, 0, 0) gives 0.25, so its entry 2 becomes
// 0.5, the reciprocal scale. A zero axis gives infinity.
inline double AxisNorm(const double* a, int i)
{
    const double* row = a + 4 * i;
    return 1.0 / (row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}

// Spreads nine packed values (stride 3) into a 4x4 layout (stride 4), stepping over column 3 and
// row 3, which keep whatever r held.
inline void Store3x3(double* r, const double* t)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[4 * i + j] = t[3 * i + j];
}

} // namespace

double* KgeMatrixMult(double* r, const double* a, const double* b)
{
    double t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = b[4 * i] * a[j] + b[4 * i + 1] * a[4 + j] + b[4 * i + 2] * a[8 + j] +
                           b[4 * i + 3] * a[12 + j];
    std::memcpy(r, t, sizeof t);
    return r;
}

// Takes column 3 of both operands as (0, 0, 0, 1) without reading it, so a projective matrix needs
// KgeMatrixMult instead. Twelve locals are enough: nine for the 3x3 part and t[9..11] for the
// translation, which b's row 3 carries through a before a's own is added.
double* KgeAMatrixMult(double* r, const double* a, const double* b)
{
    double t[12];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[3 * i + j] = Row3Dot(b + 4 * i, a, j);
    for (int j = 0; j < 3; ++j)
        t[9 + j] = Row3Dot(b + 12, a, j) + a[12 + j];
    Store3x3(r, t);
    for (int j = 0; j < 3; ++j)
        r[12 + j] = t[9 + j];
    return r;
}

double* KgeRMatrixMult(double* r, const double* a, const double* b)
{
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[3 * i + j] = Row3Dot(b + 4 * i, a, j);
    Store3x3(r, t);
    return r;
}

// Column j of transpose(a) is row j of a, so each element is a dot of two rows and no transposed
// copy is made. When a is a pure rotation its transpose is its inverse, and this takes a back off
// a product: (b x a) x transpose(a) = b.
double* KgeRMatrixMultTranspose(double* r, const double* a, const double* b)
{
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[3 * i + j] = b[4 * i] * a[4 * j] + b[4 * i + 1] * a[4 * j + 1] + b[4 * i + 2] * a[4 * j + 2];
    Store3x3(r, t);
    return r;
}

double* KgeAMatrixInverse(double* r, const double* a)
{
    double t[12];
    for (int i = 0; i < 3; ++i) {
        const double n = AxisNorm(a, i);
        // Axis i of a becomes column i of the inverse, which is why the indices of t are swapped
        // against those of a.
        for (int j = 0; j < 3; ++j)
            t[3 * j + i] = a[4 * i + j] * n;
        const double* row = a + 4 * i;
        // The inverse translation is -t measured along each axis. With axes of length 2 and a
        // translation of (6, 0, 0), n is 0.25 and the x entry is -(6 x 2) x 0.25 = -3, so the
        // point 6 goes back to 0.
        t[9 + i] = -(a[12] * row[0] + a[13] * row[1] + a[14] * row[2]) * n;
    }
    Store3x3(r, t);
    for (int i = 0; i < 3; ++i)
        r[12 + i] = t[9 + i];
    return r;
}

double* KgeAMatrixMultInverse(double* r, const double* a, const double* b)
{
    // Both routes compute the same product but round differently: this one inverts a and then
    // multiplies, the one below subtracts the translations first. The last bits of a result can
    // therefore depend on whether it shares storage with b.
    if (r == b) {
        // Column 3 stays uninitialised here, which holds only because KgeAMatrixInverse writes,
        // and KgeAMatrixMult reads, just the 3x3 part and the translation.
        double inverse[16];
        KgeAMatrixInverse(inverse, a);
        return KgeAMatrixMult(r, inverse, b);
    }
    double t[12];
    for (int i = 0; i < 3; ++i) {
        const double n = AxisNorm(a, i);
        const double* axis = a + 4 * i;
        for (int j = 0; j < 3; ++j) {
            const double* row = b + 4 * j;
            t[3 * j + i] = (row[0] * axis[0] + row[1] * axis[1] + row[2] * axis[2]) * n;
        }
        // Taking the difference before projecting on the axis folds the inverse translation into
        // one step. With an axis (2, 0, 0), a.x = 6 and b.x = 10 the entry is (10 - 6) x 2 x 0.25
        // = 2.
        t[9 + i] = ((b[12] - a[12]) * axis[0] + (b[13] - a[13]) * axis[1] + (b[14] - a[14]) * axis[2]) * n;
    }
    Store3x3(r, t);
    for (int i = 0; i < 3; ++i)
        r[12 + i] = t[9 + i];
    return r;
}

double* KgeMatrix3Inverse(double* r, const double* a)
{
    // All nine inputs are read before the first store, so r may be a.
    const double m00 = a[0], m01 = a[1], m02 = a[2];
    const double m10 = a[4], m11 = a[5], m12 = a[6];
    const double m20 = a[8], m21 = a[9], m22 = a[10];
    const double det = m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21 - m00 * m12 * m21 -
                       m10 * m01 * m22 - m02 * m11 * m20;
    const double f = 1.0 / det;
    // The cofactors alternate in sign; multiplying by g negates the odd positions (r[1], r[4],
    // r[6], r[9]). A determinant of 0 makes both factors infinite, and the result is then not
    // finite.
    const double g = -1.0 / det;
    r[0] = (m22 * m11 - m21 * m12) * f;
    r[1] = (m22 * m01 - m02 * m21) * g;
    r[2] = (m01 * m12 - m11 * m02) * f;
    r[4] = (m10 * m22 - m20 * m12) * g;
    r[5] = (m22 * m00 - m20 * m02) * f;
    r[6] = (m00 * m12 - m02 * m10) * g;
    r[8] = (m10 * m21 - m20 * m11) * f;
    r[9] = (m21 * m00 - m20 * m01) * g;
    r[10] = (m11 * m00 - m10 * m01) * f;
    return r;
}

double* KgeRMatrixTranspose(double* r, const double* a)
{
    // The upper triangle is saved because the stores below overwrite it from the lower one first;
    // without these copies a transpose in place would lose those three values.
    const double a01 = a[1], a02 = a[2], a12 = a[6];
    r[0] = a[0];
    r[5] = a[5];
    r[10] = a[10];
    r[1] = a[4];
    r[2] = a[8];
    r[6] = a[9];
    r[4] = a01;
    r[8] = a02;
    r[9] = a12;
    return r;
}

namespace {

inline double Mag(const double* m, int row, int col) { return std::fabs(m[4 * row + col]); }

// Picks the column of row 0 with the largest magnitude. Ties have no single rule: (1, 1, 1, 1)
// picks column 1, while (1, 0, 1, 1) picks column 2. The choice decides the elimination order and
// so the rounding of the inverse; an all-zero row picks column 1 and is caught by the caller's
// zero test.
int FirstPivotColumn(const double* m)
{
    const double a0 = Mag(m, 0, 0), a1 = Mag(m, 0, 1), a2 = Mag(m, 0, 2), a3 = Mag(m, 0, 3);
    if (a0 > a1) {
        if (a0 > a2)
            return a0 > a3 ? 0 : 3;
        return a2 < a3 ? 3 : 2;
    }
    if (a1 < a2)
        return a2 > a3 ? 2 : 3;
    return a1 < a3 ? 3 : 1;
}

// Eliminates the pivot of row `row` (column p[row]) from the columns after it in the order.
void Eliminate(double* m, const int* p, int row)
{
    // The pivot must already be known to be nonzero. The quotients h stay in the pivot row as
    // multipliers of the unit upper factor, and the rows below are reduced in place, so no second
    // matrix is needed.
    const double inv = 1.0 / m[4 * row + p[row]];
    for (int q = row + 1; q < 4; ++q) {
        const int c = p[q];
        const double h = m[4 * row + c] * inv;
        m[4 * row + c] = h;
        for (int r = row + 1; r < 4; ++r)
            m[4 * r + c] -= h * m[4 * r + p[row]];
    }
}

} // namespace

// Pivots by choosing columns, not by swapping rows or moving data: p lists the columns in the
// order they are eliminated. A first row (0, 0, 3, 1) gives p = {2, 1, 0, 3} and leaves the
// multiplier 1/3 in column 3. On a null return the storage is already partly overwritten, so
// callers must work on a copy if they still need the matrix.
double* KgeLUDecompose(double* m)
{
    int p[4] = {0, 1, 2, 3};
    const int c = FirstPivotColumn(m);
    // Swaps entries 0 and c of the identity order; when c is 0 both stores write 0 and nothing
    // changes.
    p[c] = 0;
    p[0] = c;
    if (m[p[0]] == 0.0)
        return nullptr;
    Eliminate(m, p, 0);

    const double b1 = Mag(m, 1, p[1]), b2 = Mag(m, 1, p[2]), b3 = Mag(m, 1, p[3]);
    // The current column stays only if it is strictly the largest of the three. Otherwise b1 > b2
    // already implies that b3 is at least b1, so 3 is right without a further test; in the other
    // case b2 and b3 decide, and a tie between them takes 2.
    if (!(b1 > b2 && b1 > b3)) {
        const int other = (b1 > b2 || b2 < b3) ? 3 : 2;
        const int keep = p[1];
        p[1] = p[other];
        p[other] = keep;
    }
    if (m[4 + p[1]] == 0.0)
        return nullptr;
    Eliminate(m, p, 1);

    if (!(Mag(m, 2, p[2]) > Mag(m, 2, p[3]))) {
        const int keep = p[2];
        p[2] = p[3];
        p[3] = keep;
    }
    if (m[8 + p[2]] == 0.0)
        return nullptr;
    // Two columns are left and a single row lies below, so the last elimination is written out
    // instead of calling Eliminate.
    const double v = m[8 + p[3]] / m[8 + p[2]];
    m[8 + p[3]] = v;
    m[12 + p[3]] -= v * m[12 + p[2]];

    for (int k = 0; k < 4; ++k)
        m[16 + k] = p[k];
    // The last pivot is tested only after the order has been stored, since no division by it
    // happens in this function; SolveUnitColumn does divide by it.
    return m[12 + p[3]] == 0.0 ? nullptr : m;
}

namespace {

// Column j of the inverse from the factors of KgeLUDecompose. Row k of the storage holds the
// lower factor at columns p[0..k] and the unit upper factor's multipliers at p[k+1..3]; the
// factorisation is of the matrix with its columns taken in the order p.
void SolveUnitColumn(double* r, const double* lu, const int* p, int j)
{
    double w[4];
    // Forward substitution through the lower factor for the unit vector with a 1 at j. Entry w[k]
    // needs only w[0..k-1], so k must rise.
    for (int k = 0; k < 4; ++k) {
        double sum = k == j ? 1.0 : 0.0;
        for (int i = 0; i < k; ++i)
            sum -= lu[4 * k + p[i]] * w[i];
        w[k] = sum / lu[4 * k + p[k]];
    }
    // Back substitution runs downwards because w[k] needs the finished w[q] of every later q; the
    // upper factor's diagonal is 1, so nothing is divided. Position k of the pivot order stands
    // for column p[k] of the matrix, hence the answer goes to row p[k] of the inverse.
    for (int k = 3; k >= 0; --k) {
        for (int q = k + 1; q < 4; ++q)
            w[k] -= lu[4 * k + p[q]] * w[q];
        r[4 * p[k] + j] = w[k];
    }
}

} // namespace

double* KgeMatrixInverse(double* r, const double* m)
{
    // Factorising a copy leaves m intact, lets r be m, and means a singular matrix is detected
    // before anything is written to r.
    double lu[20];
    std::memcpy(lu, m, 16 * sizeof(double));
    if (!KgeLUDecompose(lu))
        return nullptr;
    int p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<int>(lu[16 + k]);
    for (int j = 0; j < 4; ++j)
        SolveUnitColumn(r, lu, p, j);
    return r;
}

double* KgeMatrixAdd(double* r, const double* a, const double* b)
{
    for (int i = 0; i < 16; ++i)
        r[i] = a[i] + b[i];
    return r;
}

double* KgeMatrixSub(double* r, const double* a, const double* b)
{
    for (int i = 0; i < 16; ++i)
        r[i] = a[i] - b[i];
    return r;
}

double* KgeMultNormalize(double* r, const double* m, const double* v)
{
    // The fourth column turns the point into its divisor. With the identity changed to m[11] = 1
    // and m[15] = 0, the point (2, 4, 2) has w = 2 and comes out as (1, 2, 1).
    const double x = v[0], y = v[1], z = v[2];
    const double f = 1.0 / (x * m[3] + y * m[7] + z * m[11] + m[15]);
    double t[3];
    for (int c = 0; c < 3; ++c)
        t[c] = (x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c]) * f;
    return KgeTVectorCopy(r, t);
}

double* KgeMatrixIdentity(double* m)
{
    std::memcpy(m, KmIdentity, sizeof KmIdentity);
    return m;
}

double* KgeAMatrixSetIdentity(double* m) { return KgeMatrixIdentity(m); }

double* KgeAMatrixFromRMatrixMult(double* r, const double* a, const double* b)
{
    double t[16];
    // The identity has to come first: the product fills only the 3x3 part, and the rest of t must
    // already hold the clean fourth row and column.
    KgeMatrixIdentity(t);
    KgeRMatrixMult(t, a, b);
    std::memcpy(r, t, sizeof t);
    return r;
}

double* KgeAMatrixClearProjection(double* m)
{
    m[3] = m[7] = m[11] = 0.0;
    m[15] = 1.0;
    return m;
}

double* KgeRMatrixClearTranslation(double* m)
{
    m[3] = m[7] = m[11] = 0.0;
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
    return m;
}

double* KgeSMatrixClearOffDiagonal(double* m)
{
    // The diagonal must be read before the memset wipes it.
    const double s0 = m[0], s1 = m[5], s2 = m[10];
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = s0;
    m[5] = s1;
    m[10] = s2;
    m[15] = 1.0;
    return m;
}

double* KgeMatrixCopy(double* r, const double* m)
{
    // Copying a matrix onto itself has to skip memcpy, whose behaviour is undefined for
    // overlapping storage.
    if (r != m)
        std::memcpy(r, m, 16 * sizeof(double));
    return r;
}

double* KgeAMatrixCopy(double* r, const double* m)
{
    KgeRMatrixCopy(r, m);
    KgeTMatrixCopy(r, m);
    r[15] = m[15];
    return r;
}

double* KgeTMatrixCopy(double* r, const double* m)
{
    r[12] = m[12];
    r[13] = m[13];
    r[14] = m[14];
    return r;
}

double* KgeRMatrixCopy(double* r, const double* m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[4 * i + j] = m[4 * i + j];
    return r;
}

double* KgeSMatrixCopy(double* r, const double* m)
{
    r[0] = m[0];
    r[5] = m[5];
    r[10] = m[10];
    return r;
}

double* KgeAMatrixGetT(double* v, const double* m) { return KgeTVectorCopy(v, m + 12); }

double* KgeAMatrixSetT(double* m, double x, double y, double z)
{
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

double* KgeAMatrixSetT(double* m, const double* v) { return KgeAMatrixSetT(m, v[0], v[1], v[2]); }

double* KgeAMatrixSetTR(double* r, const double* t, const double* m)
{
    KgeRMatrixCopy(r, m);
    return KgeAMatrixSetT(r, t);
}

double* KgeSMatrixSetS(double* m, const double* s)
{
    m[0] = s[0];
    m[5] = s[1];
    m[10] = s[2];
    return m;
}

double* KgeSMatrixGetS(double* s, const double* m) { return KgeTVectorSet(s, m[0], m[5], m[10]); }

double* KgeRMatrixScaleRows(double* r, const double* m, const double* s)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[4 * i + j] = s[i] * m[4 * i + j];
    return r;
}

// Lengths are never negative, so a mirrored axis looks the same as an unmirrored one here;
// KgeAMatrixIsRightHand tells whether the axes as a whole mirror.
double* KgeAMatrixGetAxisLengths(double* s, const double* m)
{
    return KgeTVectorSet(s, KgeTVectorLength(m), KgeTVectorLength(m + 4), KgeTVectorLength(m + 8));
}

// A flattened matrix, with determinant 0, counts as right-handed. Negating one axis of the
// identity gives -1 and answers false.
bool KgeAMatrixIsRightHand(const double* m) { return KgeMatrix3Determinant(m) >= 0.0; }

double KgeMatrix3Determinant(const double* m)
{
    double c[3];
    KgeTVectorCross(c, m, m + 4);
    return KgeTVectorDot(c, m + 8);
}

// Takes its components by value, so a caller's expressions are all evaluated before the first
// store. That is why the vector kernels that end in this call, the cross product for example, can
// write onto their own operands without locals.
double* KgeTVectorSet(double* r, double x, double y, double z)
{
    r[0] = x;
    r[1] = y;
    r[2] = z;
    return r;
}

double* KgeTVectorCopy(double* r, const double* v) { return KgeTVectorSet(r, v[0], v[1], v[2]); }

double* KgeTVectorNegate(double* r, const double* v) { return KgeTVectorSet(r, -v[0], -v[1], -v[2]); }

double* KgeTVectorAdd(double* r, const double* a, const double* b)
{
    return KgeTVectorSet(r, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

double* KgeTVectorSub(double* r, const double* a, const double* b)
{
    return KgeTVectorSet(r, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double* KgeTVectorScale(double* r, const double* v, double s)
{
    return KgeTVectorSet(r, s * v[0], s * v[1], s * v[2]);
}

double* KgeTVectorCross(double* r, const double* a, const double* b)
{
    return KgeTVectorSet(r, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

double* KgeTVectorMultRMatrix(double* r, const double* m, const double* v)
{
    return KgeTVectorSet(r, v[0] * m[0] + v[1] * m[4] + v[2] * m[8], v[0] * m[1] + v[1] * m[5] + v[2] * m[9],
                         v[0] * m[2] + v[1] * m[6] + v[2] * m[10]);
}

double KgeTVectorDot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double KgeTVectorLength(const double* v) { return std::sqrt(KgeTVectorSquareLength(v)); }

double KgeTVectorSquareLength(const double* v) { return KgeTVectorDot(v, v); }

double KgeTVectorDistance(const double* a, const double* b) { return std::sqrt(KgeTVectorSquareDistance(a, b)); }

double KgeTVectorSquareDistance(const double* a, const double* b)
{
    double d[3];
    KgeTVectorSub(d, a, b);
    return KgeTVectorSquareLength(d);
}

namespace {

int CompareComponents(const double* a, const double* b, int count, double tol)
{
    // The byte comparison can return a negative or positive number, ordered by bytes and not by
    // numeric value, so only zero or nonzero has a meaning. A NaN equals an identical NaN here;
    // with a tolerance, a NaN difference is not greater than tol and passes as equal.
    if (tol == 0.0)
        return std::memcmp(a, b, count * sizeof(double));
    for (int i = 0; i < count; ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return 1;
    return 0;
}

} // namespace

int KgeTVectorCompare(const double* a, const double* b, double tol) { return CompareComponents(a, b, 3, tol); }

int KgeMatrixCompare(const double* a, const double* b, double tol) { return CompareComponents(a, b, 16, tol); }

int KgeAMatrixCompare(const double* a, const double* b, double tol)
{
    // m33 is the only element outside the first 120 bytes.
    if (tol == 0.0)
        return std::memcmp(a, b, 15 * sizeof(double));
    // Matrices that differ only in m03, m13 or m23 are equal on this path but different in the
    // byte comparison above.
    for (int row = 0; row < 4; ++row)
        if (CompareComponents(a + 4 * row, b + 4 * row, 3, tol))
            return 1;
    return 0;
}

double* KgeVectorNormalize(double* r, const double* v, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += v[i] * v[i];
    // Returns with r untouched, so a separate result array keeps its old contents, unlike
    // KgeTVectorNormalize, which stores zeros. Components so small that their squares underflow to
    // 0 also end here.
    if (s == 0.0)
        return r;
    const double length = std::sqrt(s);
    for (int i = 0; i < n; ++i)
        r[i] = v[i] / length;
    return r;
}

double* KgeVectorAdd(double* r, const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i)
        r[i] = a[i] + b[i];
    return r;
}

double* KgeVectorScale(double* r, const double* a, double s, int n)
{
    for (int i = 0; i < n; ++i)
        r[i] = s * a[i];
    return r;
}

double KgeVectorDot(const double* a, const double* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

double* KgeVectorLerp(double* r, const double* a, const double* b, double t, int n)
{
    const double u = 1.0 - t;
    for (int i = 0; i < n; ++i)
        r[i] = u * a[i] + t * b[i];
    return r;
}

double* KgeVectorBezier(double* r, const double* p0, const double* p1, const double* p2, const double* p3, double t,
                        int n)
{
    // Components are independent, so a long vector goes through the fixed scratch in pieces.
    constexpr int kPiece = 20;
    // A vector of 45 goes through as pieces of 20, 20 and 5. Each piece is stored only after all
    // its inputs are read, and later pieces read only later elements, so r may be one of the
    // control vectors.
    for (int from = 0; from < n; from += kPiece) {
        const int m = n - from < kPiece ? n - from : kPiece;
        double a[kPiece], b[kPiece], c[kPiece];
        KgeVectorLerp(a, p0 + from, p1 + from, t, m);
        KgeVectorLerp(b, p1 + from, p2 + from, t, m);
        KgeVectorLerp(c, p2 + from, p3 + from, t, m);
        // Must run before the line that updates b, since it needs b's first-level value. For
        // control values 0, 0, 1, 1 at t = 0.5 the first level is 0, 0.5, 1, the second 0.25,
        // 0.75, and the result 0.5.
        KgeVectorLerp(a, a, b, t, m);
        KgeVectorLerp(b, b, c, t, m);
        KgeVectorLerp(r + from, a, b, t, m);
    }
    return r;
}

double* KgeTVectorNormalize(double* r, const double* v)
{
    const double length = KgeTVectorLength(v);
    if (length == 0.0)
        return KgeTVectorSet(r, 0.0, 0.0, 0.0);
    return KgeTVectorScale(r, v, 1.0 / length);
}

double* KgeQuaternionSet(double* r, double x, double y, double z, double w)
{
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
    return r;
}

double* KgeQuaternionCopy(double* r, const double* q) { return KgeQuaternionSet(r, q[0], q[1], q[2], q[3]); }

double* KgeQuaternionConjugate(double* r, const double* q) { return KgeQuaternionSet(r, -q[0], -q[1], -q[2], q[3]); }

double* KgeQuaternionScale(double* r, const double* q, double s)
{
    return KgeQuaternionSet(r, q[0] * s, q[1] * s, q[2] * s, q[3] * s);
}

double* KgeQuaternionAdd(double* r, const double* a, const double* b)
{
    return KgeQuaternionSet(r, a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]);
}

double KgeQuaternionDot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

double KgeQuaternionLength(const double* q) { return std::sqrt(KgeQuaternionSquareLength(q)); }

double KgeQuaternionSquareLength(const double* q) { return KgeQuaternionDot(q, q); }

double* KgeQuaternionNormalize(double* r, const double* q) { return KgeQuaternionScale(r, q, 1.0 / KgeQuaternionLength(q)); }

double* KgeQuaternionMult(double* r, const double* a, const double* b)
{
    return KgeQuaternionSet(r, a[3] * b[0] + b[3] * a[0] + a[1] * b[2] - a[2] * b[1],
                            a[3] * b[1] + b[3] * a[1] + a[2] * b[0] - a[0] * b[2],
                            a[3] * b[2] + b[3] * a[2] + a[0] * b[1] - a[1] * b[0],
                            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]);
}

double* KgeQuaternionSlerp(double* r, const double* p, const double* q, double t)
{
    double c = KgeQuaternionDot(p, q);
    double sign = 1.0;
    // q and -q are the same rotation, so flipping the sign picks the shorter arc; c is then not
    // negative and the angle is at most 90 degrees.
    if (c < 0.0) {
        c = -c;
        sign = -1.0;
    }
    double k1 = 1.0 - t, k2 = sign * t;
    // Near c = 1 the sine goes to 0 and the division would fail, so the linear weights stay,
    // without renormalising. A dot product rounded above 1 also stays on the linear path, where
    // acos would give NaN. For c = 0 and t = 0.5 both weights are sin 45 / sin 90, about 0.707,
    // which keeps unit length.
    if (1.0 - c > 1e-10) {
        const double theta = std::acos(c);
        const double s = std::sin(theta);
        k1 = std::sin((1.0 - t) * theta) / s;
        k2 = sign * std::sin(t * theta) / s;
    }
    return KgeQuaternionSet(r, k1 * p[0] + k2 * q[0], k1 * p[1] + k2 * q[1], k1 * p[2] + k2 * q[2],
                            k1 * p[3] + k2 * q[3]);
}

double* KgeQuaternionBezier(double* r, const double* p0, const double* p1, const double* p2, const double* p3,
                            double t)
{
    double a[4], b[4], c[4];
    KgeQuaternionSlerp(a, p0, p1, t);
    KgeQuaternionSlerp(b, p1, p2, t);
    KgeQuaternionSlerp(c, p2, p3, t);
    // As in the vector version, a must be updated while b still holds its first-level value. Each
    // slerp chooses its own sign, so the control quaternions need not be sign-aligned beforehand.
    KgeQuaternionSlerp(a, a, b, t);
    KgeQuaternionSlerp(b, b, c, t);
    return KgeQuaternionSlerp(r, a, b, t);
}

int KgeQuaternionCompare(const double* a, const double* b, double tol) { return CompareComponents(a, b, 4, tol); }

double* KgeQuaternionToRMatrix(double* m, const double* q)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length means q need not be normalised. For (0, 0, 1, 1), n is 2 and
    // s is 1, giving rows (0, 1, 0), (-1, 0, 0), (0, 0, 1): a quarter turn about Z that takes X to
    // Y.
    const double s = n == 0.0 ? 0.0 : 2.0 / n;
    m[0] = 1.0 - s * (y * y + z * z);
    m[1] = s * (x * y + w * z);
    m[2] = s * (x * z - w * y);
    m[4] = s * (x * y - w * z);
    m[5] = 1.0 - s * (x * x + z * z);
    m[6] = s * (y * z + w * x);
    m[8] = s * (x * z + w * y);
    m[9] = s * (y * z - w * x);
    m[10] = 1.0 - s * (x * x + y * y);
    return m;
}

double* KgeRMatrixToQuaternion(double* q, const double* m)
{
    const double t = m[0] + m[5] + m[10];
    // For a rotation matrix trace + 1 equals 4w^2, so s is 2w. A positive trace keeps s above 1
    // and the division well conditioned.
    if (t > 0.0) {
        const double s = std::sqrt(t + 1.0);
        const double h = 0.5 / s;
        return KgeQuaternionSet(q, (m[6] - m[9]) * h, (m[8] - m[2]) * h, (m[1] - m[4]) * h, s / 2.0);
    }
    // Otherwise w may be near 0, so the largest diagonal element (m[5 * i] is element [i][i])
    // selects the component to take the root for. A half turn about X has the diagonal (1, -1,
    // -1): i is 0, s is 2 and the result is (1, 0, 0, 0).
    int i = m[0] < m[5] ? 1 : 0;
    if (m[10] > m[5 * i])
        i = 2;
    // j and k follow i cyclically, which keeps the sign of the difference used for w right for
    // each of the three choices.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    auto e = [m](int r, int c) { return m[4 * r + c]; };
    const double s = std::sqrt(e(i, i) - e(j, j) - e(k, k) + 1.0);
    const double h = 0.5 / s;
    q[i] = s / 2.0;
    q[3] = (e(j, k) - e(k, j)) * h;
    q[j] = (e(i, j) + e(j, i)) * h;
    q[k] = (e(i, k) + e(k, i)) * h;
    return q;
}

double* KgeQuaternionGetIAxis(double* v, const double* q)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Equals 1 - 2(y^2 + z^2) and its companions with no division by |q|^2, so a quaternion that
    // is not of unit length gives a different row here than in KgeQuaternionToRMatrix.
    return KgeTVectorSet(v, 2.0 * (0.5 - y * y - z * z), 2.0 * (w * z + x * y), 2.0 * (x * z - w * y));
}

double* KgeQuaternionGetJAxis(double* v, const double* q)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return KgeTVectorSet(v, 2.0 * (x * y - z * w), 2.0 * (0.5 - x * x - z * z), 2.0 * (y * z + w * x));
}

double KgeLength2(double a, double b) { return std::sqrt(a * a + b * b); }

double& KgeZeroIfNotFinite(double& x)
{
    // The constant is the largest finite double, so only an infinity exceeds it. NaN needs its own
    // test because every ordered comparison with it is false.
    if (std::isnan(x) || std::fabs(x) > 1.7976931348623157e308)
        x = 0.0;
    return x;
}

// The factor is pi / 180; an argument of 60 gives about 0.5.
double KgeCosDegrees(double a) { return std::cos(a * 0.017453292519943295); }

// The logarithm limits the base: a negative a gives NaN, and a = 0 gives 0 for a positive b but
// NaN for b = 0. Whole powers also go through ln and exp, so 2 to the 3 may differ from 8 in the
// last bits.
double KgePow(double a, double b) { return std::exp(b * std::log(a)); }

} // namespace zelsdk_2012_0
