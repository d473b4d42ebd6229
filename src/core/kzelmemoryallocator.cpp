/*
 * Sends allocations through ten replaceable function pointers kept in file-level statics. The five
 * plain hooks start on the C heap; the five debug hooks start null, and while one is null its
 * debug call uses the plain hook instead. Text copies, KBaseAllocator and KZelPointerFreeGuard go
 * through the same hooks. A KZelMemoryAllocator only carries a set of ten pointers, and building
 * one changes no static. The statics are read and written without a lock, so hooks must be set
 * before other threads allocate.
 */
#include "core/kzelmemoryallocator.h"

#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace zelsdk_2012_0 {

namespace {

// Constant-initialised, so they hold the C heap before any static constructor allocates.
KZelMallocProc sMalloc = &std::malloc;
KZelCallocProc sCalloc = &std::calloc;
KZelReallocProc sRealloc = &std::realloc;
KZelFreeProc sFree = &std::free;
KZelMsizeProc sMsize = &platform::HeapBlockSize;

// Each debug hook is tested on its own. Setting only sMallocDebug would leave the matching frees
// to sFree, so hooks that share a block layout must be installed together.
KZelMallocDebugProc sMallocDebug = nullptr;
KZelCallocDebugProc sCallocDebug = nullptr;
KZelReallocDebugProc sReallocDebug = nullptr;
KZelFreeDebugProc sFreeDebug = nullptr;
KZelMsizeDebugProc sMsizeDebug = nullptr;

// Counts characters up to the first zero one, which lets a single body serve char, unsigned char
// and wchar_t. The terminator is copied as well: "abc" has length 3 and takes 4 bytes as char, or
// 8 where a wide character has 2 bytes.
template <typename Char>
Char* DuplicateText(const Char* text, void* (*allocate)(size_t, int, const char*, int),
                    int blockType, const char* fileName, int line)
{
    if (!text)
        return nullptr;
    size_t length = 0;
    while (text[length])
        ++length;
    const size_t bytes = (length + 1) * sizeof(Char);
    // A null allocate selects the plain hook, and the block type, file name and line are then
    // dropped.
    void* block = allocate ? allocate(bytes, blockType, fileName, line) : sMalloc(bytes);
    if (block)
        std::memcpy(block, text, bytes);
    return static_cast<Char*>(block);
}

} // namespace

// Blocks already handed out are not tracked. After a change of hooks they reach the new realloc,
// free and msize functions, which must be able to handle them.
void SetMallocHandler(KZelMallocProc handler) { sMalloc = handler; }
void SetCallocHandler(KZelCallocProc handler) { sCalloc = handler; }
void SetReallocHandler(KZelReallocProc handler) { sRealloc = handler; }
void SetFreeHandler(KZelFreeProc handler) { sFree = handler; }
void SetMsizeHandler(KZelMsizeProc handler) { sMsize = handler; }

void SetMallocHandler_Debug(KZelMallocDebugProc handler) { sMallocDebug = handler; }
void SetCallocHandler_Debug(KZelCallocDebugProc handler) { sCallocDebug = handler; }
void SetReallocHandler_Debug(KZelReallocDebugProc handler) { sReallocDebug = handler; }
void SetFreeHandler_Debug(KZelFreeDebugProc handler) { sFreeDebug = handler; }
void SetMsizeHandler_Debug(KZelMsizeDebugProc handler) { sMsizeDebug = handler; }

void* ZelSdkMalloc(size_t size) { return sMalloc(size); }
void* ZelSdkCalloc(size_t count, size_t size) { return sCalloc(count, size); }
void* ZelSdkRealloc(void* block, size_t size) { return sRealloc(block, size); }
size_t ZelSdkMsize(void* block) { return sMsize(block); }

void ZelSdkFree(void* block)
{
    // The test keeps null away from a replaced hook, which need not accept it as std::free does.
    if (block)
        sFree(block);
}

void* ZelSdkMalloc_Debug(size_t size, int blockType, const char* fileName, int line)
{
    return sMallocDebug ? sMallocDebug(size, blockType, fileName, line) : sMalloc(size);
}

void* ZelSdkCalloc_Debug(size_t count, size_t size, int blockType, const char* fileName, int line)
{
    return sCallocDebug ? sCallocDebug(count, size, blockType, fileName, line) : sCalloc(count, size);
}

void* ZelSdkRealloc_Debug(void* block, size_t size, int blockType, const char* fileName, int line)
{
    return sReallocDebug ? sReallocDebug(block, size, blockType, fileName, line) : sRealloc(block, size);
}

void ZelSdkFree_Debug(void* block, int blockType)
{
    if (sFreeDebug)
        sFreeDebug(block, blockType);
    else
        sFree(block);
}

size_t ZelSdkMsize_Debug(void* block, int blockType)
{
    return sMsizeDebug ? sMsizeDebug(block, blockType) : sMsize(block);
}

char* ZelStrDup(const char* text) { return DuplicateText(text, nullptr, 0, nullptr, 0); }

unsigned char* ZelStrDupMB(const unsigned char* text)
{
    return DuplicateText(text, nullptr, 0, nullptr, 0);
}

wchar_t* ZelStrDupWC(const wchar_t* text) { return DuplicateText(text, nullptr, 0, nullptr, 0); }

char* ZelStrDup_Debug(const char* text, int blockType, const char* fileName, int line)
{
    // The debug hook is read at the time of the call. If it is null, DuplicateText falls back on
    // sMalloc, the same rule as in ZelSdkMalloc_Debug.
    return DuplicateText(text, sMallocDebug, blockType, fileName, line);
}

unsigned char* ZelStrDupMB_Debug(const unsigned char* text, int blockType, const char* fileName, int line)
{
    return DuplicateText(text, sMallocDebug, blockType, fileName, line);
}

wchar_t* ZelStrDupWC_Debug(const wchar_t* text, int blockType, const char* fileName, int line)
{
    return DuplicateText(text, sMallocDebug, blockType, fileName, line);
}

// The five debug pointers are filled with null, the value that makes debug calls use the plain
// hooks.
KZelMemoryAllocator::KZelMemoryAllocator(KZelMallocProc mallocHandler, KZelCallocProc callocHandler,
                                         KZelReallocProc reallocHandler, KZelFreeProc freeHandler,
                                         KZelMsizeProc msizeHandler)
    : KZelMemoryAllocator(mallocHandler, callocHandler, reallocHandler, freeHandler, msizeHandler,
                          nullptr, nullptr, nullptr, nullptr, nullptr)
{
}

KZelMemoryAllocator::KZelMemoryAllocator(
    KZelMallocProc mallocHandler, KZelCallocProc callocHandler, KZelReallocProc reallocHandler,
    KZelFreeProc freeHandler, KZelMsizeProc msizeHandler, KZelMallocDebugProc mallocDebugHandler,
    KZelCallocDebugProc callocDebugHandler, KZelReallocDebugProc reallocDebugHandler,
    KZelFreeDebugProc freeDebugHandler, KZelMsizeDebugProc msizeDebugHandler)
    : mMallocHandler(mallocHandler), mCallocHandler(callocHandler), mReallocHandler(reallocHandler),
      mFreeHandler(freeHandler), mMSizeHandler(msizeHandler), mMallocHandler_debug(mallocDebugHandler),
      mCallocHandler_debug(callocDebugHandler), mReallocHandler_debug(reallocDebugHandler),
      mFreeHandler_debug(freeDebugHandler), mMSizeHandler_debug(msizeDebugHandler)
{
}

KZelMemoryAllocator::~KZelMemoryAllocator() = default;

// These are the same five functions that the plain statics start with, so this set describes the
// state before any setter has run.
KZelDefaultMemoryAllocator::KZelDefaultMemoryAllocator()
    : KZelMemoryAllocator(&std::malloc, &std::calloc, &std::realloc, &std::free,
                          &platform::HeapBlockSize)
{
}

KZelDefaultMemoryAllocator::~KZelDefaultMemoryAllocator() = default;

void* KBaseAllocator::AllocateRecords(size_t recordCount)
{
    // The result is raw storage in one block, with no record constructed: 3 records of 24 bytes
    // ask for 72 bytes.
    return ZelSdkMalloc(recordCount * mRecordSize);
}

void KBaseAllocator::FreeMemory(void* memory) { ZelSdkFree(memory); }

KZelPointerFreeGuard::~KZelPointerFreeGuard()
{
    // A null pointer is fine here because ZelSdkFree skips it. Calling SetPointer with null
    // beforehand therefore lets the block outlive the guard.
    ZelSdkFree(mPointer);
    mPointer = nullptr;
}

} // namespace zelsdk_2012_0
