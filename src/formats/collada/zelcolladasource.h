#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADASOURCE_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADASOURCE_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "formats/collada/zelcolladautils.h"

#include <libxml/tree.h>

#include <type_traits>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

/// Reads the array and the accessor of one "source" element. mCount is the accessor's "count",
/// bounded by what the array holds: a count (or a count times stride) past the values of the
/// array would size arrays by a number the file does not back, so the count is lowered to the
/// whole items present and mDeclaredCount keeps what the accessor said. A stride of 0 or less
/// holds no item.
void ReadSourceElement(xmlNode* source, bool names, ElementContentAccessor& content, int& count, int& stride,
                       int& offset, int& declaredCount);

/// One "source" as a one-way reader of its array, with the accessor's layout. T chooses the
/// array read: "Name_array" (else "IDREF_array") for KString, "float_array" for the numeric
/// types. Without "technique_common"/"accessor" the reader is empty: count 0, stride 1.
template <typename T>
struct SourceElementContentAccessor : public ElementContentAccessor
{
    explicit SourceElementContentAccessor(xmlNode* source)
    {
        ReadSourceElement(source, std::is_same<T, KString>::value, *this, mCount, mStride, mOffset, mDeclaredCount);
    }
    /// Whether the accessor described more items than the array holds.
    bool IsTruncated() const { return mDeclaredCount > mCount; }

    int mCount = 0;
    int mStride = 1;
    int mOffset = 0; ///< read and kept; the readers do not apply it
    int mDeclaredCount = 0;
};

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
