#ifndef ZEL_FORMATS_MOTION_KZELASFSCENE_H
#define ZEL_FORMATS_MOTION_KZELASFSCENE_H

namespace zelsdk_2012_0 {

/// An Acclaim skeleton held in memory. One is built per skeleton read or write and travels
/// to the motion reader or writer through the IO settings' motion record. Whoever holds it
/// owned releases it with Destroy; the block comes from ZelSdkMalloc.
class KZelAsfScene
{
public:
    KZelAsfScene();
    virtual ~KZelAsfScene();
    /// Runs the destructor, then returns the block with ZelSdkFree.
    virtual void Destroy();

    KZelAsfScene(const KZelAsfScene&) = delete;
    KZelAsfScene& operator=(const KZelAsfScene&) = delete;

    /// The skeleton name; empty at construction.
    char mName[1024];
    double mMassUnit;
    /// File lengths are multiplied by 2.54 / this on reading.
    double mLengthUnit;
    /// 1 for degrees, 180 / pi for radians.
    double mAngleFactor;
};

} // namespace zelsdk_2012_0

#endif
