#ifndef ZEL_GEOMETRY_KZELMESHINTERNAL_H
#define ZEL_GEOMETRY_KZELMESHINTERNAL_H
// Internal: not part of the interface.

#include "geometry/kzellayerelement.h"
#include "geometry/kzellayerelementarray.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

class KZelMesh;

/// The key of an unordered pair of control points.
inline uint64_t ZelMeshPairKey(int a, int b)
{
    if (b < a) {
        const int c = a;
        a = b;
        b = c;
    }
    return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
}

/// The answers GetMeshEdgeIndex gives, from one hashed pass over the edges: for each pair of
/// points, the first edge that joins them. The mesh must not change while it is used.
class KZelMeshEdgeTable
{
public:
    /// Over the first edgeCount edges; all of them for -1.
    explicit KZelMeshEdgeTable(const KZelMesh& mesh, int edgeCount = -1);
    /// As KZelMesh::GetMeshEdgeIndex over the edges the table holds.
    int Find(int start, int end, bool& reversed) const;
    /// Takes in the edge after the last it holds; false for any other.
    bool Append(const KZelMesh& mesh, int edge);
    /// What the table was built over: it answers for a mesh of as many points and edges.
    int GetPointCount() const { return mPointCount; }
    int GetEdgeCount() const { return mEdgeCount; }

private:
    struct First
    {
        int mEdge;
        int mStart;
    };
    std::unordered_map<uint64_t, First> mFirst;
    int mPointCount;
    int mEdgeCount = 0;
};

/// A layer-element array's values in place for the length of a scope: none when the array
/// is empty or the lock is refused.
template <typename T>
class KZelLockedValues
{
public:
    KZelLockedValues(KZelLayerElementArrayTemplate<T>* array, KZelLayerElementArray::ELockMode mode)
        : mArray(array), mCount(array ? array->GetCount() : 0)
    {
        mValues = mCount > 0 ? array->GetLocked(mode) : nullptr;
        if (!mValues)
            mCount = 0;
    }
    ~KZelLockedValues()
    {
        if (mValues)
            mArray->Release(&mValues);
    }
    KZelLockedValues(const KZelLockedValues&) = delete;
    KZelLockedValues& operator=(const KZelLockedValues&) = delete;

    int Count() const { return mCount; }
    bool Has(int index) const { return index >= 0 && index < mCount; }
    T& operator[](int index) { return mValues[index]; }
    const T& operator[](int index) const { return mValues[index]; }

private:
    KZelLayerElementArrayTemplate<T>* mArray;
    T* mValues = nullptr;
    int mCount;
};

/// A value of a corner read through locked arrays: at its control point when the element maps
/// by control point, else at its polygon vertex, through the indices unless Direct; false
/// when an index leads outside.
template <typename T>
bool ZelLockedCornerValue(KZelLockedValues<T>& values, KZelLockedValues<int>& indices, bool byPoint, bool direct,
                          int point, int polygonVertex, T& value)
{
    int index = byPoint ? point : polygonVertex;
    if (!direct) {
        if (!indices.Has(index))
            return false;
        index = indices[index];
    }
    if (!values.Has(index))
        return false;
    value = values[index];
    return true;
}

/// Marks over positions: a removal leaves out every marked position (positions past the
/// marks are kept).
typedef std::vector<unsigned char> KZelMeshMarks;

/// Removes the marked values of an array; nothing when the array is locked.
void ZelRemoveMarkedValues(KZelLayerElementArray* array, const KZelMeshMarks& marks);
/// Removes the marked entries of the array the element's reference mode reads: the values
/// of a Direct element (every column of user data), else its indices.
void ZelRemoveMarkedEntries(KZelLayerElement* element, const KZelMeshMarks& marks);

} // namespace zelsdk_2012_0

#endif
