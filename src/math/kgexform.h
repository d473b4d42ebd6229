#ifndef ZEL_MATH_KGEXFORM_H
#define ZEL_MATH_KGEXFORM_H

#include "math/kgematrix.h"
#include "math/kgevector.h"

namespace zelsdk_2012_0 {

/// A rigid transform whose rotation is kept in up to three forms at once: the 3x3 part of an
/// affine matrix, a quaternion and X-Y-Z Euler angles. Setting one form makes it the only
/// valid one; reading another converts from a valid form on demand and caches the result.
/// The translation lives in the matrix's translation row and is always current.
///
/// The getters write the caches, so a record read by several threads while a form may be
/// stale needs a lock held by its owner.
class KgeXForm
{
public:
    enum EValid { eMatrix = 1, eEuler = 2, eQuaternion = 4, eAll = 7 };

    KgeXForm() = default;
    explicit KgeXForm(const KgeTVector& t);
    explicit KgeXForm(const KgeRVector& r);
    /// Positional angles of order n; the rotation stays the identity for an order outside the table.
    KgeXForm(const KgeRVector& r, int n);
    KgeXForm(const KgeTVector& t, const KgeQuaternion& q);
    KgeXForm(const KgeTVector& t, const KgeRVector& r);
    KgeXForm(const KgeTVector& t, const KgeRVector& r, int n);
    /// m with m03 = m13 = m23 = 0.
    explicit KgeXForm(const double m[4][4]);
    /// All 16 values of m.
    explicit KgeXForm(const KgeAMatrix& m);

    /// Copies every value, the valid bits included.
    KgeXForm(const KgeXForm& other) = default;
    KgeXForm& operator=(const KgeXForm& other);

    KgeXForm& Init();

    /// Bits of EValid: the forms that are current.
    int GetValid() const { return mValid; }

    const KgeAMatrix& GetM() const;
    const KgeRVector& GetR() const;
    double GetRX() const { return GetR()[0]; }
    double GetRY() const { return GetR()[1]; }
    double GetRZ() const { return GetR()[2]; }
    /// n = 0: the X-Y-Z angles of GetR(). Otherwise the positional angles of order n, computed
    /// from the matrix (out is left as it was for an order outside the table).
    KgeRVector& GetR(KgeRVector& out, int n) const;
    const KgeQuaternion& GetQ() const;

    /// The translation row; its fourth value is m33.
    KgeTVector GetT() const { return Row(3); }
    double GetTX() const { return GetT()[0]; }
    double GetTY() const { return GetT()[1]; }
    double GetTZ() const { return GetT()[2]; }
    /// Rows 0, 1, 2 of the matrix as stored: not brought up to date first.
    KgeTVector GetI() const { return Row(0); }
    KgeTVector GetJ() const { return Row(1); }
    KgeTVector GetK() const { return Row(2); }

    /// Copies the 3x3 part, translation row and m33 of m (m03, m13, m23 kept); the matrix
    /// becomes the only valid form.
    const KgeAMatrix& SetM(const KgeAMatrix& m);
    KgeXForm& operator=(const KgeAMatrix& m);
    KgeXForm& operator=(const KgeRMatrix& m);
    KgeXForm& operator=(const KgeTMatrix& m);
    KgeXForm& operator=(const double m[4][4]);

    /// The valid forms are unchanged.
    const KgeTVector& SetT(const KgeTVector& t);
    double SetTX(double v);
    double SetTY(double v);
    double SetTZ(double v);

    const KgeRVector& SetR(const KgeRVector& r);
    const KgeRVector& SetR(double x, double y, double z);
    /// One angle of the current X-Y-Z angles; the angles become the only valid form.
    double SetRX(double v);
    double SetRY(double v);
    double SetRZ(double v);
    /// The matrix's rotation from positional angles of order n; an order outside the table
    /// leaves the record unchanged.
    const KgeRVector& SetR(const KgeRVector& r, int n);
    const KgeQuaternion& SetQ(const KgeQuaternion& q);

    /// This record's transform first, then o's.
    KgeXForm& operator*=(const KgeXForm& o);
    /// This record's transform, then the inverse of o's (axes taken as orthogonal).
    KgeXForm& operator/=(const KgeXForm& o);

private:
    KgeTVector Row(int i) const;
    KgeXForm& CopyMatrix(const double* m);
    double SetRComponent(int i, double v);

    mutable KgeAMatrix mMatrix;
    mutable KgeQuaternion mQuaternion;
    mutable KgeRVector mRotation;
    mutable int mValid = eAll;
};

} // namespace zelsdk_2012_0

#endif
