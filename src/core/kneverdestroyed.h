#ifndef ZEL_CORE_KNEVERDESTROYED_H
#define ZEL_CORE_KNEVERDESTROYED_H
// Internal: not part of the interface.

#include <new>
#include <utility>

namespace zelsdk_2012_0 {

/// A process-wide value that is never destroyed. A program may release the SDK from a static
/// destructor of its own, after the run-time has destroyed other statics: what that release
/// touches must still be there. Declared as a function-local static, it is made on first use
/// (thread-safely) in static storage, and nothing runs for it at exit.
template <typename T>
class KNeverDestroyed
{
public:
    template <typename... Args>
    explicit KNeverDestroyed(Args&&... args)
    {
        new (mStorage) T(std::forward<Args>(args)...);
    }
    KNeverDestroyed(const KNeverDestroyed&) = delete;
    KNeverDestroyed& operator=(const KNeverDestroyed&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(mStorage)); }
    T* operator->() { return &Get(); }

private:
    alignas(T) unsigned char mStorage[sizeof(T)];
};

} // namespace zelsdk_2012_0

#endif
