#include "formats/motion/kzelasfscene.h"

#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

KZelAsfScene::KZelAsfScene() : mName{}, mMassUnit(1.0), mLengthUnit(1.0), mAngleFactor(1.0) {}

KZelAsfScene::~KZelAsfScene() = default;

void KZelAsfScene::Destroy()
{
    this->~KZelAsfScene();
    ZelSdkFree(this);
}

} // namespace zelsdk_2012_0
