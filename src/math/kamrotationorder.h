#ifndef ZEL_MATH_KAMROTATIONORDER_H
#define ZEL_MATH_KAMROTATIONORDER_H

#include "math/kgematrix.h"
#include "math/kgevector.h"

namespace zelsdk_2012_0 {

/// How a node's three rotation angles (axis-indexed degrees: x about X, y about Y, z about Z)
/// combine into a rotation: orders 0 to 11 are the rows of KmEulerAxis, 12 is the spheric
/// X-Y-Z form (a twist about X, then the swing that carries X off by y and z). A node with
/// rotation order value v (0..6) uses order 2v.
class KAMRotationOrder
{
public:
    static constexpr int kSpheric = 12;

    KAMRotationOrder() = default;
    /// An order outside 0..12 gives order 0.
    explicit KAMRotationOrder(int order);

    int GetOrder() const { return mOrder; }
    /// Refuses (answers false, keeps the order) a value outside 0..12.
    bool SetOrder(int order);
    static bool IsValid(int order) { return order >= 0 && order <= kSpheric; }

    /// The 3x3 part of m from the angles v.
    void V2M(KgeRMatrix& m, const KgeRVector& v) const;
    /// The angles of the 3x3 part of m.
    void M2V(KgeRVector& v, const KgeRMatrix& m) const;
    /// The equivalent triple of in nearest to ref (KmEulerClosestInOrder); true when the flipped
    /// triple was chosen. The spheric order copies in and answers false.
    bool V2VRef(KgeRVector& out, const KgeRVector& in, const KgeRVector& ref) const;

private:
    int mOrder = 0;
};

/// A rotation order with an optional pre-rotation and post-rotation around it.
/// The local rotation matrix is transpose(post) x R(angles) x pre.
class KAMRotationSpace
{
public:
    KAMRotationSpace() = default;
    /// Copies every field, both matrices whole.
    KAMRotationSpace(const KAMRotationSpace&) = default;
    /// Copies the flags, the 3x3 parts of both matrices, the axis length and the order.
    KAMRotationSpace& operator=(const KAMRotationSpace&) = default;

    bool HasPreRM() const { return (mFlags & ePreRotation) != 0; }
    bool HasPostRM() const { return (mFlags & ePostRotation) != 0; }
    void GetPreRM(KgeRMatrix& m) const { m = mPreRotation; }
    void GetPostRM(KgeRMatrix& m) const { m = mPostRotation; }
    /// Stores m's 3x3 part and marks the rotation present, whatever m is.
    void SetPreRM(const KgeRMatrix& m);
    void SetPostRM(const KgeRMatrix& m);
    /// Stores the X-Y-Z matrix of v; the rotation counts as present unless v is exactly 0.
    void SetPreRM(const KgeRVector& v);
    void SetPostRM(const KgeRVector& v);

    /// Stored for the owner; nothing here reads it.
    double GetAxisLen() const { return mAxisLength; }
    void SetAxisLen(double length) { mAxisLength = length; }

    KAMRotationOrder& GetRotationOrder() { return mOrder; }
    const KAMRotationOrder& GetRotationOrder() const { return mOrder; }

    /// Rows of the post-rotation: for the spheric order rows 0, 1, 2, otherwise rows i, j, k of
    /// the order's KmEulerAxis entry.
    KgeTVector GetIAxis() const { return PostRow(0); }
    KgeTVector GetJAxis() const { return PostRow(1); }
    KgeTVector GetKAxis() const { return PostRow(2); }

    /// Degrees of freedom to the local rotation matrix: transpose(post) x R(v) x pre.
    void DoF2LRM(KgeRMatrix& m, const KgeRVector& v) const;
    /// The inverse of DoF2LRM for rotation matrices pre and post.
    void LRM2DoF(KgeRVector& v, const KgeRMatrix& m) const;

private:
    enum { ePreRotation = 1, ePostRotation = 2 };

    KgeTVector PostRow(int axis) const;

    int mFlags = 0;
    KgeRMatrix mPreRotation;
    KgeRMatrix mPostRotation;
    double mAxisLength = 0.0;
    KAMRotationOrder mOrder;
};

} // namespace zelsdk_2012_0

#endif
