#include "manager/kzelsdkmanager.h"

#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

bool KZelSdkManager::SetMemoryAllocator(KZelMemoryAllocator* allocator)
{
    if (!allocator)
        return false;

    const KZelMemoryAllocator& a = *allocator;
    if (a.mMallocHandler_debug && a.mCallocHandler_debug && a.mReallocHandler_debug &&
        a.mFreeHandler_debug && a.mMSizeHandler_debug) {
        SetMallocHandler_Debug(a.mMallocHandler_debug);
        SetCallocHandler_Debug(a.mCallocHandler_debug);
        SetReallocHandler_Debug(a.mReallocHandler_debug);
        SetFreeHandler_Debug(a.mFreeHandler_debug);
        SetMsizeHandler_Debug(a.mMSizeHandler_debug);
    }

    if (!(a.mMallocHandler && a.mCallocHandler && a.mReallocHandler && a.mFreeHandler &&
          a.mMSizeHandler))
        return false;
    SetMallocHandler(a.mMallocHandler);
    SetCallocHandler(a.mCallocHandler);
    SetReallocHandler(a.mReallocHandler);
    SetFreeHandler(a.mFreeHandler);
    SetMsizeHandler(a.mMSizeHandler);
    return true;
}

} // namespace zelsdk_2012_0
