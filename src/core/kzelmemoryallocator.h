#ifndef ZEL_CORE_KZELMEMORYALLOCATOR_H
#define ZEL_CORE_KZELMEMORYALLOCATOR_H

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace zelsdk_2012_0 {

// The replaceable allocation hooks through which every SDK block passes.
typedef void* (*KZelMallocProc)(size_t size);
typedef void* (*KZelCallocProc)(size_t count, size_t size);
typedef void* (*KZelReallocProc)(void* block, size_t size);
typedef void (*KZelFreeProc)(void* block);
typedef size_t (*KZelMsizeProc)(void* block);

typedef void* (*KZelMallocDebugProc)(size_t size, int blockType, const char* fileName, int line);
typedef void* (*KZelCallocDebugProc)(size_t count, size_t size, int blockType, const char* fileName, int line);
typedef void* (*KZelReallocDebugProc)(void* block, size_t size, int blockType, const char* fileName, int line);
typedef void (*KZelFreeDebugProc)(void* block, int blockType);
typedef size_t (*KZelMsizeDebugProc)(void* block, int blockType);

// Setters store their argument as is, null included: a caller that clears a plain
// hook must install another before the next allocation.
void SetMallocHandler(KZelMallocProc handler);
void SetCallocHandler(KZelCallocProc handler);
void SetReallocHandler(KZelReallocProc handler);
void SetFreeHandler(KZelFreeProc handler);
void SetMsizeHandler(KZelMsizeProc handler);

void SetMallocHandler_Debug(KZelMallocDebugProc handler);
void SetCallocHandler_Debug(KZelCallocDebugProc handler);
void SetReallocHandler_Debug(KZelReallocDebugProc handler);
void SetFreeHandler_Debug(KZelFreeDebugProc handler);
void SetMsizeHandler_Debug(KZelMsizeDebugProc handler);

void* ZelSdkMalloc(size_t size);
void* ZelSdkCalloc(size_t count, size_t size);
void* ZelSdkRealloc(void* block, size_t size);
/// Does nothing for a null block.
void ZelSdkFree(void* block);
size_t ZelSdkMsize(void* block);

// Each debug form uses its own debug hook when one is set, else the plain hook.
void* ZelSdkMalloc_Debug(size_t size, int blockType, const char* fileName, int line);
void* ZelSdkCalloc_Debug(size_t count, size_t size, int blockType, const char* fileName, int line);
void* ZelSdkRealloc_Debug(void* block, size_t size, int blockType, const char* fileName, int line);
/// Unlike ZelSdkFree, a null block is passed on to the hook.
void ZelSdkFree_Debug(void* block, int blockType);
size_t ZelSdkMsize_Debug(void* block, int blockType);

// Copies released with ZelSdkFree; null for a null text or a failed allocation.
char* ZelStrDup(const char* text);
unsigned char* ZelStrDupMB(const unsigned char* text);
wchar_t* ZelStrDupWC(const wchar_t* text);
char* ZelStrDup_Debug(const char* text, int blockType, const char* fileName, int line);
unsigned char* ZelStrDupMB_Debug(const unsigned char* text, int blockType, const char* fileName, int line);
wchar_t* ZelStrDupWC_Debug(const wchar_t* text, int blockType, const char* fileName, int line);

/// One complete hook configuration, installed by KZelSdkManager::SetMemoryAllocator.
class KZelMemoryAllocator
{
public:
    KZelMemoryAllocator(KZelMallocProc mallocHandler, KZelCallocProc callocHandler,
                        KZelReallocProc reallocHandler, KZelFreeProc freeHandler,
                        KZelMsizeProc msizeHandler);
    KZelMemoryAllocator(KZelMallocProc mallocHandler, KZelCallocProc callocHandler,
                        KZelReallocProc reallocHandler, KZelFreeProc freeHandler,
                        KZelMsizeProc msizeHandler, KZelMallocDebugProc mallocDebugHandler,
                        KZelCallocDebugProc callocDebugHandler,
                        KZelReallocDebugProc reallocDebugHandler,
                        KZelFreeDebugProc freeDebugHandler, KZelMsizeDebugProc msizeDebugHandler);
    KZelMemoryAllocator(const KZelMemoryAllocator& other) = default;
    KZelMemoryAllocator& operator=(const KZelMemoryAllocator& other) = default;
    virtual ~KZelMemoryAllocator();

    KZelMallocProc mMallocHandler;
    KZelCallocProc mCallocHandler;
    KZelReallocProc mReallocHandler;
    KZelFreeProc mFreeHandler;
    KZelMsizeProc mMSizeHandler;
    KZelMallocDebugProc mMallocHandler_debug;
    KZelCallocDebugProc mCallocHandler_debug;
    KZelReallocDebugProc mReallocHandler_debug;
    KZelFreeDebugProc mFreeHandler_debug;
    KZelMsizeDebugProc mMSizeHandler_debug;
};

/// The run-time library's heap functions, no debug hooks.
class KZelDefaultMemoryAllocator : public KZelMemoryAllocator
{
public:
    KZelDefaultMemoryAllocator();
    ~KZelDefaultMemoryAllocator() override;
};

/// Record allocator of the red-black tree containers: records of one fixed size.
class KBaseAllocator
{
public:
    explicit KBaseAllocator(size_t recordSize) : mRecordSize(recordSize) {}

    void Reserve(size_t) {}
    void* AllocateRecords(size_t recordCount = 1);
    void FreeMemory(void* memory);
    size_t GetRecordSize() const { return mRecordSize; }

private:
    size_t mRecordSize;
};

/// Frees its pointer through ZelSdkFree when it goes out of scope.
class KZelPointerFreeGuard
{
public:
    KZelPointerFreeGuard() : mPointer(nullptr) {}
    explicit KZelPointerFreeGuard(void* pointer) : mPointer(pointer) {}
    ~KZelPointerFreeGuard();
    KZelPointerFreeGuard(const KZelPointerFreeGuard&) = delete;
    KZelPointerFreeGuard& operator=(const KZelPointerFreeGuard&) = delete;

    /// Replaces the pointer without freeing the old one.
    void SetPointer(void* pointer) { mPointer = pointer; }

private:
    void* mPointer;
};

/// A T from ZelSdkMalloc, constructed in place from the arguments; null when the block cannot
/// be had.
template <typename T, typename... Args>
T* ZelSdkAllocObject(Args&&... args)
{
    void* block = ZelSdkMalloc(sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

/// Destroys in place and returns the block to ZelSdkFree; nothing for null.
template <typename T>
void ZelSdkFreeObject(T* object)
{
    if (!object)
        return;
    void* block = object;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(object);
    object->~T();
    ZelSdkFree(block);
}

} // namespace zelsdk_2012_0

#endif
