#ifndef ZEL_CORE_KDYNARRAY_H
#define ZEL_CORE_KDYNARRAY_H

namespace zelsdk_2012_0 {

/// How a KDynArray handles one element type. Elements must be movable as raw bytes. A
/// null copy or length callback falls back to a plain byte copy or address difference;
/// a null destroy callback means there is nothing to destroy.
struct KDynArrayType
{
    /// Copies source into raw storage; the answer is passed on by KDynArray::PushBackCopy.
    void* (*mCopy)(void* destination, const void* source);
    void (*mCopyRange)(void* destination, const void* first, int count, const KDynArrayType* type);
    void (*mDestroy)(void* element);
    void (*mDestroyRange)(void* first, int count);
    /// The number of elements in [begin, end).
    int (*mRangeLength)(const void* begin, const void* end);
    int mElementSize;
};

/// The descriptor of arrays of pointers: elements are copied as pointer values and own nothing.
extern const KDynArrayType KDynArrayPointerOps;

/// Constructs count elements in raw storage.
typedef void (*KDynArrayFillProc)(void* first, int count);
/// Constructs one element in raw storage; the answer is passed on.
typedef void* (*KDynArrayConstructProc)(void* element);
typedef void* (*KDynArrayConstructArgProc)(void* element, void* argument);

/// A growable array of elements of any size, type-erased through its KDynArrayType. Its
/// storage comes from the C heap. Appends grow the capacity by 8 up to 32, then double;
/// bulk operations size it exactly. Positions are element addresses within
/// [storage, storage + count]; a position outside that range is refused. When memory
/// runs out or a count would pass the int range, the array is left unchanged and the
/// operation answers false or null.
class KDynArray
{
public:
    KDynArray() = default;
    /// Takes the descriptor of other and copies its elements; empty when memory runs out.
    KDynArray(const KDynArray& other);
    KDynArray& operator=(const KDynArray& other);
    ~KDynArray() { Free(this); }

    /// Initialises raw fields (nothing is freed): count elements, passed to fill when given.
    static bool Init(KDynArray* array, int count, KDynArrayFillProc fill, const KDynArrayType* type);
    /// Replaces the elements by count (at least 1) copies of value.
    static bool Assign(KDynArray* array, int count, const void* value, const KDynArrayType* type);
    /// Destroys the elements; the storage stays.
    static void Clear(KDynArray* array);
    /// Destroys the elements and releases the storage.
    static void Free(KDynArray* array);
    static bool Reserve(KDynArray* array, int count);
    static bool Resize(KDynArray* array, int count, KDynArrayFillProc construct = nullptr);
    static bool Resize(KDynArray* array, int count, const void* value);

    // Appends; each answers null when the array cannot grow.
    static void* PushBackEmpty(KDynArray* array);
    static void* PushBackCopy(KDynArray* array, const void* source);
    /// Only for arrays of 8-byte elements.
    static bool PushBackPointer(KDynArray* array, void* pointer);
    static void* PushBackConstruct(KDynArray* array, KDynArrayConstructProc construct);
    static void* PushBackConstruct(KDynArray* array, KDynArrayConstructArgProc construct, void* argument);

    // Inserts before position; each answers the new element's address, or null.
    static void* InsertEmpty(KDynArray* array, void* position);
    static void* InsertConstruct(KDynArray* array, void* position, KDynArrayConstructProc construct);
    static void* InsertConstruct(KDynArray* array, void* position, KDynArrayConstructArgProc construct, void* argument);
    static void* InsertCopy(KDynArray* array, void* position, const void* value);
    static void* InsertPointer(KDynArray* array, void* position, void* pointer);
    static void* InsertCount(KDynArray* array, void* position, int count, const void* value);
    static void* InsertRange(KDynArray* array, void* position, const void* first, const void* last);

    static void PopBack(KDynArray* array);
    /// The address now at position, or null for a bad position.
    static void* Erase(KDynArray* array, void* position);
    static void* EraseRange(KDynArray* array, void* first, void* last);

    static bool AssignRange(KDynArray* array, const void* first, const void* last);
    static bool Append(KDynArray* array, const KDynArray* other);
    static bool Assign(KDynArray* array, const KDynArray* other);
    /// Exchanges the elements; the descriptors stay.
    static void Swap(KDynArray* array, KDynArray* other);

    void* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;
    const KDynArrayType* mType = nullptr;
};

} // namespace zelsdk_2012_0

#endif
