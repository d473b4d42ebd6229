#ifndef ZEL_FILEIO_KZELARRAYINTO_H
#define ZEL_FILEIO_KZELARRAYINTO_H
// Internal: not part of the interface.

#include "fileio/kzel.h"
#include "fileio/kzelfield.h"

namespace zelsdk_2012_0 {

/// The next array value, taken as FieldReadArray takes it, whose elements the caller decodes
/// straight into its own storage: a large deflated array is inflated once, where it is kept,
/// not into the engine's copy first. Valid while the record's block is open. For int and
/// double elements.
template <class T>
class KZelArrayInto
{
public:
    explicit KZelArrayInto(KZel& zel);

    /// 0 when the value was not an array of T (it then stays next) or its header is bad.
    int GetCount() const { return mCount; }
    /// Writes the count elements at target; false when they do not decode, target then
    /// holding nothing of use.
    bool Decode(T* target) const;

private:
    int mCount = 0;
    /// Elements the engine already holds (an ASCII array).
    const T* mReady = nullptr;
    KZelPendingArray mPending;
};

extern template class KZelArrayInto<int>;
extern template class KZelArrayInto<double>;

} // namespace zelsdk_2012_0

#endif
