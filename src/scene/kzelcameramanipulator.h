#ifndef ZEL_SCENE_KZELCAMERAMANIPULATOR_H
#define ZEL_SCENE_KZELCAMERAMANIPULATOR_H

#include "manager/kzelobjectclass.h"
#include "math/kgvector.h"
#include "math/kzelvector4.h"
#include "object/kzelobject.h"
#include "scene/kzelobjectwatch.h"

namespace zelsdk_2012_0 {

class KZelCamera;

/// Moves a camera the way an interactive viewer does: orbit about its point of interest,
/// dolly toward it, pan sideways, aim, and frame the scene's meshes. It writes the camera
/// node's "Lcl Translation" and "Lcl Rotation" and the camera's "InterestPosition" (and
/// "Roll" when an orbit passes over the top); up is the scene's up axis. A drag is one
/// ManipBegin, any number of ManipNotify, one ManipEnd; every notification is measured from
/// the state ManipBegin took. Nothing moves unless the camera sits on a node in a scene.
class KZelCameraManipulator : public KZelObjectClass<KZelCameraManipulator, KZelObject>
{
public:
    enum eAction : int
    {
        eNone = 0,
        eOrbit = 1,
        eDolly = 2,
        ePan = 3
    };
    enum eAlignment : int
    {
        eNoAlignment = 0,
        /// Turns the camera toward its interest.
        eAimAtInterest = 1,
        /// Moves the interest in front of the camera, at the same distance.
        eInterestInFront = 2
    };

    /// Binds the camera (not owned; forgotten should it be destroyed) and aligns it.
    void Initialize(KZelCamera* camera, eAlignment alignment = eNoAlignment);

    /// Starts a drag at the mouse position; false, with nothing started, without a camera on
    /// a node in a scene, and for an orbit of an orthogonal camera.
    bool ManipBegin(eAction action, int x, int y);
    /// Moves the camera by the mouse's way from the begin position; false as ManipBegin.
    bool ManipNotify(int x, int y);
    void ManipEnd() { mCurrentAction = eNone; }
    eAction GetCurrentAction() const { return mCurrentAction; }

    /// Aims at the centre of the scene's meshes; nothing changes without a mesh.
    void FrameAll();
    /// The same over the selected nodes.
    void FrameSelected();

    /// Another manipulator's state values, camera included.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelCameraManipulator, KZelObject>;
    KZelCameraManipulator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCameraManipulator, KZelObject>(manager, name)
    {
    }

    void Destruct(bool recursive, bool dependents) override;

private:
    struct Bound;
    bool Bind(Bound& bound);
    void Refresh(const Bound& bound);
    void Orbit(const Bound& bound, double dx, double dy);
    void Dolly(const Bound& bound, double dx, double dy);
    void Pan(const Bound& bound, double dx, double dy);
    void Frame(bool selectedOnly);

    /// Mouse position given to ManipBegin.
    KZelVector2 mLastPosition;
    /// Camera and interest positions when the drag began.
    KgVector mPosition;
    KgVector mInterest;
    /// Orbit: the axis of vertical orbiting; pan: the step per horizontal pixel.
    KgVector mFirstAxis;
    /// Orbit: the scene's up vector; pan: the step per vertical pixel.
    KgVector mSecondAxis;
    /// The move per pixel of a dolly.
    KgVector mDollyStep;
    eAction mCurrentAction = eNone;
    KZelObjectWatchOf<KZelCamera> mCamera;
};

} // namespace zelsdk_2012_0

#endif
