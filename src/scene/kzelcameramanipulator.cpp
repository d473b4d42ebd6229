/*
 * Turns pointer drags into orbit, dolly and pan moves of a camera, and can aim it at the middle of
 * the scene's or the selection's meshes. ManipBegin stores the position, the interest and the axes
 * or step of the chosen action; ManipNotify places the camera from that stored state and the whole
 * drag, so a drag has to start with ManipBegin. Results go straight into the properties of the
 * camera and its node. Aim reads those properties back, so position and interest must be written
 * before it runs.
 */
#include "scene/kzelcameramanipulator.h"

#include "geometry/kzelmesh.h"
#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kgeometryhelpers.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// Distances at or below this count as none (2^-23).
const double kNoDistance = 1.1920928955078125e-7;
// As a share of the distance to the interest: at a distance of 100 a pixel moves the camera 0.25.
// With camera and interest at the same place it is a plain length.
const double kDollyStepPerPixel = 0.0025;
/// Pixels of a pan that move the camera by its distance to the interest.
const double kPanPixelsPerDistance = 400.0;
const double kOrbitDegreesPerPixel = 0.5;
const double kLargestFloat = 3.4028234663852886e38;

using Vector3 = zelVectorTemplate3<double>;

KgVector ToKg(const Vector3& v) { return KgVector(v[0], v[1], v[2]); }
Vector3 ToVector3(const KgVector& v) { return Vector3(v[0], v[1], v[2]); }

// An exact test, unlike kNoDistance: a very short vector still has a direction and is not zero
// here.
bool IsZero(const KgVector& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

KgVector Normalized(KgVector v)
{
    v.Normalize();
    return v;
}

/// v as a row vector through the rotation.
KgVector Rotated(const KgVector& v, const KgeRMatrix& rotation)
{
    KgVector r;
    KgeTVectorMultRMatrix(r.Vector3(), rotation, v.Vector3());
    return r;
}

// Y stands in for every axis system that is not Z-up.
KgVector SceneUp(KZelScene& scene)
{
    int sign = 1;
    if (scene.GetGlobalSettings().GetAxisSystem().GetUpVector(sign) == KZelAxisSystem::eUpZ)
        return KgVector(0.0, 0.0, 1.0);
    return KgVector(0.0, 1.0, 0.0);
}

/// The mean of the mesh boxes' corners, each box moved by its node's translation alone;
/// false without a mesh.
bool FrameCentre(const std::vector<KZelNode*>& nodes, KgVector& centre)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int meshes = 0;
    for (KZelNode* node : nodes) {
        KZelNodeAttribute* attribute = node->GetNodeAttribute();
        if (!attribute || attribute->GetAttributeType() != KZelNodeAttribute::eAttributeMesh)
            continue;
        // The limits start inverted, so the first control point replaces both of them.
        double low[3] = {kLargestFloat, kLargestFloat, kLargestFloat};
        double high[3] = {-kLargestFloat, -kLargestFloat, -kLargestFloat};
        if (const KZelMesh* mesh = KZelCheckedCast<KZelMesh>(attribute)) {
            const KZelVector4* points = mesh->GetControlPoints();
            const int count = points ? mesh->GetControlPointsCount() : 0;
            for (int i = 0; i < count; ++i) {
                for (int axis = 0; axis < 3; ++axis) {
                    const double value = points[i][axis];
                    low[axis] = value < low[axis] ? value : low[axis];
                    high[axis] = value > high[axis] ? value : high[axis];
                }
            }
        }
        const Vector3 translation = node->LclTranslation.Get();
        for (int axis = 0; axis < 3; ++axis) {
            // Still inverted means no point was counted, as for a mesh without control points. The
            // box then shrinks to the node's own origin and the mesh counts at its translation.
            if (!(low[axis] <= high[axis]))
                low[axis] = high[axis] = 0.0;
            sum[axis] += static_cast<float>(low[axis] + translation[axis]);
            sum[axis] += static_cast<float>(high[axis] + translation[axis]);
        }
        ++meshes;
    }
    if (meshes == 0)
        return false;
    // Each mesh added two values per axis, its low and its high corner, so meshes weigh the same
    // whatever their size. A box from 0 to 2 moved by 10 and a box from -1 to 1 left in place give
    // (10 + 12 - 1 + 1) / 4 = 5.5.
    const float corners = static_cast<float>(2 * meshes);
    centre = KgVector(sum[0] / corners, sum[1] / corners, sum[2] / corners);
    return true;
}

} // namespace

/// The camera with its node and scene, all three present.
struct KZelCameraManipulator::Bound
{
    KZelCamera* mCamera = nullptr;
    KZelNode* mNode = nullptr;
    KZelScene* mScene = nullptr;

    KgVector Up() const { return SceneUp(*mScene); }

    void SetInterest(const KgVector& interest) const
    {
        mCamera->InterestPosition.Set(ToVector3(interest));
        // A target node is moved along with the property, so that the two do not disagree about
        // where the camera looks.
        if (KZelNode* target = mNode->GetTarget())
            target->LclTranslation.Set(ToVector3(interest));
    }

    /// Turns the node so that its X axis points at the interest.
    void Aim() const
    {
        // Works from the live properties, not from mPosition and mInterest, which may still hold
        // the start of a drag. A camera sitting on its interest looks along +X.
        KgVector d = ToKg(mCamera->InterestPosition.Get()) - ToKg(mNode->LclTranslation.Get());
        d = IsZero(d) ? KgVector(1.0, 0.0, 0.0) : Normalized(d);
        const KgVector s = Normalized(d * Up());
        const KgVector u = s * d;
        KgeRMatrix rotation;
        // The rows are the images of the local axes: X goes to the view direction, Y to the view's
        // up, Z to its right. With Y up and the interest towards -Z, d is (0, 0, -1), s is (1, 0,
        // 0) and u is (0, 1, 0).
        double* m = rotation;
        for (int i = 0; i < 3; ++i) {
            m[i] = d[i];
            m[4 + i] = u[i];
            m[8 + i] = s[i];
        }
        double angles[3];
        KgeRMatrixToEulerXYZ(angles, rotation);
        mNode->LclRotation.Set(Vector3(angles[0], angles[1], angles[2]));
    }
};

// Each pointer is looked up only when the one before it was found, so a node at the end proves
// that all three are present.
bool KZelCameraManipulator::Bind(Bound& bound)
{
    bound.mCamera = mCamera.Get();
    bound.mScene = bound.mCamera ? bound.mCamera->GetScene() : nullptr;
    bound.mNode = bound.mScene ? bound.mCamera->GetNode() : nullptr;
    return bound.mNode != nullptr;
}

void KZelCameraManipulator::Refresh(const Bound& bound)
{
    mPosition = ToKg(bound.mNode->LclTranslation.Get());
    mInterest = ToKg(bound.mCamera->InterestPosition.Get());
}

void KZelCameraManipulator::Initialize(KZelCamera* camera, eAlignment alignment)
{
    // Stored even when binding fails: every later call binds again, so a camera that gets its node
    // or scene afterwards starts to work then.
    mCamera.Set(camera);
    Bound bound;
    if (!Bind(bound))
        return;
    Refresh(bound);
    if (alignment == eAimAtInterest) {
        bound.Aim();
    } else if (alignment == eInterestInFront) {
        const Vector3 angles = bound.mNode->LclRotation.Get();
        KgeAMatrix transform;
        KgeSetTRMS(transform, KgeTVector(mPosition.Vector3()), KgeRMatrix(angles[0], angles[1], angles[2]),
                   KgeSVector(1.0, 1.0, 1.0));
        // Keeps the old distance and changes only the direction. The first matrix row is the
        // node's X axis, of length 1 because the scale is 1, and elements 12 to 14 are the
        // translation. An unrotated camera at (1, 2, 3) with its interest 10 away gets the
        // interest (11, 2, 3).
        const double distance = (mInterest - mPosition).Length();
        const double* m = transform;
        bound.SetInterest(KgVector(distance * m[0] + m[12], distance * m[1] + m[13], distance * m[2] + m[14]));
    }
}

bool KZelCameraManipulator::ManipBegin(eAction action, int x, int y)
{
    Bound bound;
    if (!Bind(bound))
        return false;
    const KgVector up = bound.Up();
    switch (action) {
    case eOrbit:
        if (bound.mCamera->ProjectionType.Get() == KZelCamera::eORTHOGONAL)
            return false;
        break;
    case eDolly:
    case ePan:
        break;
    default:
        // Other actions are accepted, but the stored action and drag state stay as they were.
        return true;
    }
    mCurrentAction = action;
    mLastPosition.Set(x, y);
    Refresh(bound);
    const KgVector toInterest = mInterest - mPosition;
    const double distance = toInterest.Length();
    if (action == eOrbit) {
        mSecondAxis = up;
        mFirstAxis = Normalized(toInterest * up);
    } else if (action == eDolly) {
        // The step points from the camera to the interest. The fallback keeps its length above
        // zero, which Dolly relies on when it divides by it.
        mDollyStep = distance <= kNoDistance ? KgVector(-kDollyStepPerPixel, 0.0, 0.0) : toInterest * kDollyStepPerPixel;
        const double zero[3] = {0.0, 0.0, 0.0};
        mFirstAxis = zero;
        mSecondAxis = zero;
    } else {
        const KgVector f = distance <= kNoDistance ? KgVector(-1.0, 0.0, 0.0) : Normalized(toInterest);
        const KgVector s = Normalized(f * up);
        // Scales the pan with the distance: at a distance of 100, a drag of 40 pixels moves the
        // camera by 10.
        const double k = distance / kPanPixelsPerDistance;
        // The horizontal step follows the camera's roll; the vertical one does not.
        mFirstAxis = Rotated(s, KgeMatrixRotation(bound.mCamera->Roll.Get(), f)) * k;
        mSecondAxis = (s * f) * k;
    }
    return true;
}

bool KZelCameraManipulator::ManipNotify(int x, int y)
{
    Bound bound;
    if (!Bind(bound))
        return false;
    // Checked again here because the projection is a property that can change after ManipBegin.
    if (mCurrentAction == eOrbit && bound.mCamera->ProjectionType.Get() == KZelCamera::eORTHOGONAL)
        return false;
    // Positions come from ints, so they go back exactly; the differences are taken in double
    // so that no drag overflows.
    if (x == static_cast<int>(mLastPosition[0]) && y == static_cast<int>(mLastPosition[1]))
        return true;
    // Measured from the pixel where the drag began, since mLastPosition is not advanced here. The
    // helpers likewise start from the stored position, so rounding does not build up in the
    // placement from one event to the next.
    const double dx = static_cast<double>(x) - mLastPosition[0];
    const double dy = static_cast<double>(y) - mLastPosition[1];
    switch (mCurrentAction) {
    case eOrbit:
        Orbit(bound, dx, dy);
        break;
    case eDolly:
        Dolly(bound, dx, dy);
        break;
    case ePan:
        Pan(bound, dx, dy);
        break;
    default:
        break;
    }
    return true;
}

void KZelCameraManipulator::Orbit(const Bound& bound, double dx, double dy)
{
    const KgeRMatrix vertical = KgeMatrixRotation(kOrbitDegreesPerPixel * dy, mFirstAxis);
    const KgeRMatrix horizontal = KgeMatrixRotation(kOrbitDegreesPerPixel * dx, mSecondAxis);
    KgeRMatrix both;
    KgeRMatrixMult(both, vertical, horizontal);
    KgeRMatrix q;
    // The transpose of a rotation is its inverse, so the camera's offset turns against the drag
    // angles. A drag of 90 pixels gives 45 degrees.
    KgeRMatrixTranspose(q, both);
    const KgVector offset = Rotated(mPosition - mInterest, q);
    // The turntable axis goes through the same rotation as the offset, and the turntable angle is
    // applied after the drag. Rotations keep lengths, so the distance to the interest does not
    // change.
    const KgVector turnAxis = Rotated(mSecondAxis, q);
    const KgVector placed = Rotated(offset, KgeMatrixRotation(bound.mCamera->TurnTable.Get(), turnAxis)) + mInterest;
    bound.mNode->LclTranslation.Set(ToVector3(placed));
    bound.Aim();

    // Past the top the view's up turns over: the roll turns it back.
    const KgVector up = bound.Up();
    // Only the node has moved so far; mPosition and mInterest still describe the start of the
    // drag, which makes u0 the view's up at that time.
    const KgVector toInterest = mInterest - mPosition;
    const KgVector f0 = IsZero(toInterest) ? KgVector(1.0, 0.0, 0.0) : Normalized(toInterest);
    const KgVector u0 = Normalized(f0 * up) * f0;
    const KgVector d = Normalized(ToKg(bound.mCamera->InterestPosition.Get()) - placed);
    const KgVector s2 = Normalized(d * up);
    if ((u0 ^ (s2 * d)) < 0.0)
        bound.mCamera->Roll.Set(bound.mCamera->Roll.Get() + 180.0);
}

void KZelCameraManipulator::Dolly(const Bound& bound, double dx, double dy)
{
    // Dragging right or towards smaller y moves in, the opposite moves out. The node is not
    // turned, because the camera stays on the line through its interest.
    const double steps = dx - dy;
    KgVector p = mPosition + mDollyStep * steps;
    const double stepLength = mDollyStep.Length();
    // The distance left to the interest, measured along the step; it turns negative once the
    // camera has passed the interest.
    const double remaining = ((mInterest - p) ^ mDollyStep) / stepLength;
    const double nearDistance = bound.mCamera->NearPlane.Get();
    // Stops the camera at the near plane's distance before the interest. From a distance of 100
    // with a near plane at 10, a drag of 380 pixels would leave 5, so the camera is placed at 10
    // instead.
    if (nearDistance > remaining)
        p = mInterest - mDollyStep * nearDistance / stepLength;
    bound.mNode->LclTranslation.Set(ToVector3(p));
}

void KZelCameraManipulator::Pan(const Bound& bound, double dx, double dy)
{
    // Dragging right moves the camera to its left. Camera and interest get the same move, so
    // direction and distance hold and no new aim is needed.
    const KgVector move = mFirstAxis * -dx + mSecondAxis * dy;
    bound.mNode->LclTranslation.Set(ToVector3(mPosition + move));
    bound.SetInterest(mInterest + move);
}

void KZelCameraManipulator::FrameAll() { Frame(false); }

void KZelCameraManipulator::FrameSelected() { Frame(true); }

// Moves the interest to the centre of the meshes and turns the camera towards it; the camera keeps
// its position. Without nodes or meshes to frame, neither the interest nor the rotation is
// written.
void KZelCameraManipulator::Frame(bool selectedOnly)
{
    Bound bound;
    if (!Bind(bound))
        return;
    std::vector<KZelNode*> nodes;
    const int count = bound.mScene->GetSrcObjectCount(KZelNode::ClassId);
    for (int i = 0; i < count; ++i) {
        KZelNode* node = KZelCheckedCast<KZelNode>(bound.mScene->GetSrcObject(KZelNode::ClassId, i));
        if (node && (!selectedOnly || node->GetSelected()))
            nodes.push_back(node);
    }
    if (nodes.empty())
        return;
    Refresh(bound);
    KgVector centre;
    if (!FrameCentre(nodes, centre))
        return;
    bound.SetInterest(centre);
    bound.Aim();
}

KZelObject& KZelCameraManipulator::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    if (const KZelCameraManipulator* source = dynamic_cast<const KZelCameraManipulator*>(&other)) {
        // The drag state goes along, so the copy can continue a drag that the source began. Both
        // then refer to the same camera.
        mLastPosition = source->mLastPosition;
        mPosition = source->mPosition;
        mInterest = source->mInterest;
        mFirstAxis = source->mFirstAxis;
        mSecondAxis = source->mSecondAxis;
        mDollyStep = source->mDollyStep;
        mCurrentAction = source->mCurrentAction;
        mCamera.Set(source->mCamera.Get());
    }
    return *this;
}

void KZelCameraManipulator::Destruct(bool recursive, bool dependents)
{
    // Lets go of the camera before the base class takes the object down.
    mCamera.Set(nullptr);
    KZelObjectClass<KZelCameraManipulator, KZelObject>::Destruct(recursive, dependents);
}

} // namespace zelsdk_2012_0
