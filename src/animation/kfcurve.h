#ifndef ZEL_ANIMATION_KFCURVE_H
#define ZEL_ANIMATION_KFCURVE_H

namespace zelsdk_2012_0 {

/// The base of the curve engine's change events: a type word and a flag that asks the
/// receivers to stop handing the event on.
class KEventBase
{
public:
    /// Type 0x200, not a break event.
    KEventBase() = default;

    int GetType() const { return mType; }
    void SetBreakEvent(bool value = true) { mBreakEvent = value; }
    bool GetBreakEvent() const { return mBreakEvent; }

protected:
    int mType = 0x200;
    bool mBreakEvent = false;
};

/// The changes a curve accumulated since it last told its callbacks: the union of their type
/// bits and the range of keys they touched. A key index of -1 stands for the whole curve.
class KFCurveEvent : public KEventBase
{
public:
    KFCurveEvent() = default;

    /// Adds one change of the given type bits at a key.
    void Add(int type, int keyIndex);
    /// Type 0, no key, no event.
    void Clear();

    int GetFirstKeyIndex() const { return mFirstKeyIndex; }
    int GetLastKeyIndex() const { return mLastKeyIndex; }
    int GetEventCount() const { return mEventCount; }

private:
    int mFirstKeyIndex = -1;
    int mLastKeyIndex = -1;
    int mEventCount = 0;
};

/// One side of a key's tangent.
struct KFCurveTangeantInfo
{
    float mDerivative = 0.0f;
    float mWeight = 1.0f / 3.0f;
    float mVelocity = 0.0f;
    float mAuto = 0.0f;
    bool mWeighted = false;
    bool mHasVelocity = false;
};

/// The animation curve of the curve engine.
class KFCurve
{
public:
    /// Creates the engine's process-wide key storage when it is missing; the first manager
    /// calls it.
    static void AllocateGlobals();
    /// Frees it; the last manager calls it.
    static void FreeGlobals();
};

} // namespace zelsdk_2012_0

#endif
