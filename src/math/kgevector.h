#ifndef ZEL_MATH_KGEVECTOR_H
#define ZEL_MATH_KGEVECTOR_H

namespace zelsdk_2012_0 {

class KgeAMatrix;
class KgeTMatrix;
class KgeRMatrix;
class KgeSMatrix;
class KgeQuaternion;

// Plain values laid out as the kernels of math/kgekernels.h expect them; each converts to a
// pointer to its first component so that it can be handed to a kernel directly.

/// A translation or point: x, y, z and a w that every constructor sets to 1 and that no
/// assignment touches.
class KgeTVector
{
public:
    KgeTVector() : mData{0.0, 0.0, 0.0, 1.0} {}
    KgeTVector(double x, double y, double z) : mData{x, y, z, 1.0} {}
    explicit KgeTVector(const double* v) : mData{v[0], v[1], v[2], 1.0} {}
    explicit KgeTVector(const float* v) : mData{v[0], v[1], v[2], 1.0} {}
    KgeTVector(const KgeTVector& v) : mData{v.mData[0], v.mData[1], v.mData[2], 1.0} {}
    /// The translation row.
    explicit KgeTVector(const KgeAMatrix& m);
    explicit KgeTVector(const KgeTMatrix& m);

    /// x = y = z = 0; w unchanged.
    KgeTVector& Init();

    KgeTVector& operator=(const KgeTVector& v);
    KgeTVector& operator=(const double* v);
    KgeTVector& operator=(const float* v);

    /// Index 0..3, not checked.
    double& operator[](int i) { return mData[i]; }
    double operator[](int i) const { return mData[i]; }

    /// No component of x, y, z differs by more than 1e-6; w is ignored.
    bool operator==(const KgeTVector& v) const;
    bool operator!=(const KgeTVector& v) const { return !(*this == v); }

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[4];
};

/// Scaling factors x, y, z.
class KgeSVector
{
public:
    KgeSVector() : mData{1.0, 1.0, 1.0} {}
    explicit KgeSVector(double s) : mData{s, s, s} {}
    KgeSVector(double x, double y, double z) : mData{x, y, z} {}
    explicit KgeSVector(const double* v) : mData{v[0], v[1], v[2]} {}
    /// (m00, m11, m22).
    explicit KgeSVector(const KgeSMatrix& m);
    /// Signed axis lengths: all three negative for a left-handed matrix.
    explicit KgeSVector(const KgeAMatrix& m);

    KgeSVector& Init();
    KgeSVector& operator=(const double* v);

    /// No component differs by more than 1e-6.
    bool operator==(const KgeSVector& v) const;
    bool operator!=(const KgeSVector& v) const { return !(*this == v); }

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[3];
};

/// X-Y-Z Euler angles in degrees (or, where a function says so, positional angles of an order).
class KgeRVector
{
public:
    KgeRVector() : mData{0.0, 0.0, 0.0} {}
    KgeRVector(double x, double y, double z) : mData{x, y, z} {}
    explicit KgeRVector(const double* v) : mData{v[0], v[1], v[2]} {}
    /// X-Y-Z angles after the axes are normalised.
    explicit KgeRVector(const KgeAMatrix& m);
    explicit KgeRVector(const KgeRMatrix& m);
    explicit KgeRVector(const KgeQuaternion& q);
    /// Positional angles of order n; (0, 0, 0) for an order outside the table.
    KgeRVector(const KgeRMatrix& m, int n);
    KgeRVector(const KgeQuaternion& q, int n);

    KgeRVector& Init();
    KgeRVector& operator=(const double* v);

    /// Equal within 1e-6, the X-Y-Z flip (x + 180, 180 - y, z + 180) included.
    bool operator==(const KgeRVector& v) const;
    bool operator!=(const KgeRVector& v) const { return !(*this == v); }

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[3];
};

/// x, y, z, w with the scalar part last.
class KgeQuaternion
{
public:
    KgeQuaternion() : mData{0.0, 0.0, 0.0, 1.0} {}
    KgeQuaternion(double x, double y, double z, double w) : mData{x, y, z, w} {}
    explicit KgeQuaternion(const double* q) : mData{q[0], q[1], q[2], q[3]} {}
    /// Of the 3x3 part as stored: a scaled matrix is not normalised first.
    explicit KgeQuaternion(const KgeAMatrix& m);
    explicit KgeQuaternion(const KgeRMatrix& m);
    /// X-Y-Z angles.
    explicit KgeQuaternion(const KgeRVector& r);
    /// Positional angles of order n; the identity for an order outside the table.
    KgeQuaternion(const KgeRVector& r, int n);

    KgeQuaternion& Init();
    KgeQuaternion& operator=(const double* q);

    // Quaternions have no comparison; this keeps the pointer conversion from supplying one.
    bool operator==(const KgeQuaternion&) const = delete;
    bool operator!=(const KgeQuaternion&) const = delete;

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[4];
};

class KgeRGBAVector;

/// r, g, b and a fourth double that defaults to 1 and that nothing but Init writes.
class KgeRGBVector
{
public:
    KgeRGBVector() : mData{0.0, 0.0, 0.0, 1.0} {}
    KgeRGBVector(double r, double g, double b) : mData{r, g, b, 1.0} {}
    explicit KgeRGBVector(const double* c) : mData{c[0], c[1], c[2], 1.0} {}
    KgeRGBVector(const KgeRGBVector& c) : mData{c.mData[0], c.mData[1], c.mData[2], 1.0} {}
    explicit KgeRGBVector(const KgeRGBAVector& c);

    KgeRGBVector& Init();
    KgeRGBVector& operator=(const KgeRGBVector& c);
    KgeRGBVector& operator=(const double* c);
    KgeRGBVector& operator=(const KgeRGBAVector& c);

    /// r, g, b compared byte for byte: -0 differs from 0, identical NaNs are equal.
    bool operator==(const KgeRGBVector& c) const;
    bool operator!=(const KgeRGBVector& c) const { return !(*this == c); }

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[4];
};

/// r, g, b, a.
class KgeRGBAVector
{
public:
    KgeRGBAVector() : mData{0.0, 0.0, 0.0, 0.0} {}
    KgeRGBAVector(double r, double g, double b, double a) : mData{r, g, b, a} {}
    explicit KgeRGBAVector(const double* c) : mData{c[0], c[1], c[2], c[3]} {}

    KgeRGBAVector& Init();
    KgeRGBAVector& operator=(const double* c);

    /// The four doubles compared as numbers: -0 equals 0, NaN never equals.
    bool operator==(const KgeRGBAVector& c) const;
    bool operator!=(const KgeRGBAVector& c) const { return !(*this == c); }

    operator double*() { return mData; }
    operator const double*() const { return mData; }

private:
    double mData[4];
};

/// A single-precision vertex, (0, 0, 0, 1) by default.
class KgeVertex
{
public:
    KgeVertex() : mData{0.0f, 0.0f, 0.0f, 1.0f} {}
    KgeVertex(float x, float y, float z, float w) : mData{x, y, z, w} {}

    operator float*() { return mData; }
    operator const float*() const { return mData; }

private:
    float mData[4];
};

} // namespace zelsdk_2012_0

#endif
