#ifndef ZEL_FILEIO_KZELFIELD_H
#define ZEL_FILEIO_KZELFIELD_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

class KZelFieldList;

/// An array read from a record: count elements from values. An empty array points at a
/// zero element of its type, never at null.
template <class T>
struct KZelFieldArray
{
    int mCount;
    T* mValues;
};

/// A binary array whose header is checked and whose elements are still where the record
/// holds them, stored or deflated: decoded by KZelFieldInstance::DecodeArray.
struct KZelPendingArray
{
    int mCount = 0;
    const unsigned char* mData = nullptr;
    uint32_t mStored = 0;
    bool mDeflated = false;
    bool mSwap = false;
};

/// Makes the block (from the allocation hooks) hold at least needed bytes, doubling its
/// capacity, which starts at initial for a block not allocated yet. False when memory runs out;
/// the block is then as it was.
bool KZelGrowBlock(char*& block, uint64_t& capacity, uint64_t needed, uint64_t initial);

/// The zero element an empty array points at.
template <class T>
T* KZelEmptyArrayElement()
{
    static T sZero{};
    return &sZero;
}

/// One record's values and the position of its nested block. Binary records hand over their
/// value bytes, which stay where they are and are decoded by each getter; ASCII records hand
/// over one text per value. Getters never fail loudly: a missing value, a wrong type code or a
/// bad array gives 0, the empty text, null or the empty array. Getters that convert keep the
/// result in the instance's scratch block, which the next such getter replaces.
class KZelFieldInstance
{
public:
    KZelFieldInstance();
    ~KZelFieldInstance();
    KZelFieldInstance(const KZelFieldInstance&) = delete;
    KZelFieldInstance& operator=(const KZelFieldInstance&) = delete;

    int GetValueCount() const;
    /// Binary: the type code; text: 'a' for an array header ("*..."), else 'S'. 'S' outside.
    char GetValueType(int index) const;
    bool IsBinary() const { return mData != nullptr; }
    /// Text form only: appends a copy. False when memory runs out.
    bool AddValue(const char* text);
    /// Text form: a nested block follows. It becomes the record's block and, when the last value
    /// is an array header ("*n") without a block of its own yet, that array's block: a record
    /// may hold several arrays, each with its own block.
    bool MarkTextBlock(uint32_t position);
    /// Switches to the binary form over the record's value bytes, checking that every value
    /// lies inside them. False for a type code outside the format or a value past the end.
    bool SetBufferValues(uint32_t count, uint32_t byteLength, char* data, bool swap, bool ownsData);
    uint32_t GetExtensionPosition() const { return mExtensionPosition; }
    void SetExtensionPosition(uint32_t position) { mExtensionPosition = position; }

    void InitCurrentValue() { mCurrentValue = 0; }
    int IncCurrentValue();
    int GetCurrentValue() const { return mCurrentValue; }

    char GetValueCH(int index, bool swap);
    signed char GetValueByte(int index, bool swap);
    unsigned char GetValueUByte(int index, bool swap);
    short GetValueShort(int index, bool swap);
    unsigned short GetValueUShort(int index, bool swap);
    int GetValueI(int index, bool swap);
    unsigned int GetValueUI(int index, bool swap);
    int64_t GetValueLL(int index, bool swap);
    uint64_t GetValueULL(int index, bool swap);
    float GetValueF(int index, bool swap);
    double GetValueD(int index, bool swap);
    const char* GetValueC(int index, bool swap);
    /// Only 'R' and 'S' values whose bytes lie inside the record, or Base64 text.
    void* GetValueR(int index, bool swap, int* size);
    /// Whether the value is raw bytes of length 0: an empty 'R' or 'S' value, or an empty text.
    bool IsEmptyValueR(int index, bool swap) const;

    KZelFieldArray<bool> GetValueArrayB(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<unsigned char> GetValueArrayBytes(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<signed char> GetValueArraySBytes(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<short> GetValueArrayShort(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<unsigned short> GetValueArrayUShort(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<int> GetValueArrayI(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<unsigned int> GetValueArrayUI(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<int64_t> GetValueArrayLL(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<uint64_t> GetValueArrayULL(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<float> GetValueArrayF(int index, bool swap, KZelFieldList& list);
    KZelFieldArray<double> GetValueArrayD(int index, bool swap, KZelFieldList& list);

    // The element type picks the getter.
    KZelFieldArray<bool> GetValueArray(int index, bool swap, KZelFieldList& list, bool*);
    KZelFieldArray<unsigned char> GetValueArray(int index, bool swap, KZelFieldList& list, unsigned char*);
    KZelFieldArray<signed char> GetValueArray(int index, bool swap, KZelFieldList& list, signed char*);
    KZelFieldArray<short> GetValueArray(int index, bool swap, KZelFieldList& list, short*);
    KZelFieldArray<unsigned short> GetValueArray(int index, bool swap, KZelFieldList& list, unsigned short*);
    KZelFieldArray<int> GetValueArray(int index, bool swap, KZelFieldList& list, int*);
    KZelFieldArray<unsigned int> GetValueArray(int index, bool swap, KZelFieldList& list, unsigned int*);
    KZelFieldArray<int64_t> GetValueArray(int index, bool swap, KZelFieldList& list, int64_t*);
    KZelFieldArray<uint64_t> GetValueArray(int index, bool swap, KZelFieldList& list, uint64_t*);
    KZelFieldArray<float> GetValueArray(int index, bool swap, KZelFieldList& list, float*);
    KZelFieldArray<double> GetValueArray(int index, bool swap, KZelFieldList& list, double*);

    /// Binary form: the array at index with elements of size bytes, checked as the array
    /// getters check it; false for a bad header.
    bool PendingArray(int index, bool swap, size_t size, KZelPendingArray& array) const;
    /// The count elements of the array at target; false when they do not decode, target then
    /// holding nothing of use. Bools come out as 0 or 1.
    static bool DecodeArray(const KZelPendingArray& array, size_t size, bool isBool, void* target);

private:
    // Shared steps of the getters.
    const unsigned char* ValueBytes(int index, uint64_t width) const;
    uint64_t ReadBits(int index, int width, bool swap) const;
    const char* Text(int index) const;
    void* Scratch(uint64_t bytes);
    template <class T>
    KZelFieldArray<T> GetArray(int index, bool swap, KZelFieldList& list);
    template <class T>
    bool BinaryArray(int index, bool swap, KZelFieldArray<T>& array);
    template <class T>
    bool TextArray(int index, KZelFieldList& list, KZelFieldArray<T>& array);

    // Most records hold a few short values: those stay in the instance, and a record costs no
    // allocation of its own.
    static constexpr uint32_t kInlineOffsets = 6;
    static constexpr uint32_t kInlineTexts = 64;

    bool ReserveOffsets(uint32_t count);

    int mCurrentValue;

    // Where each value begins: text form, its offset in mTexts; binary form, the byte after
    // its type code. mOffsets is mInlineOffsets until more are needed.
    uint32_t* mOffsets;
    uint32_t mOffsetCapacity;
    uint32_t mTextCount;

    // Text form: the texts back to back, each with its zero byte (mInlineTexts until they
    // outgrow it).
    char* mTexts;
    uint64_t mTextsLength;
    uint64_t mTextsCapacity;
    // Text form: the nested block of each array value, where one was marked.
    KArrayTemplate<uint32_t> mValueBlocks;

    // Binary form.
    char* mData;
    uint32_t mValueCount;
    bool mOwnsData;
    uint32_t mValueBytes;

    uint32_t mExtensionPosition;
    void* mScratch;
    uint32_t mInlineOffsets[kInlineOffsets];
    char mInlineTexts[kInlineTexts];
};

/// Blocks that the fields and instances of one list are made in, all given back at once when
/// the list is emptied; the first block is kept for the next list parsed in its place.
class KZelFieldArena
{
public:
    KZelFieldArena() = default;
    ~KZelFieldArena();
    KZelFieldArena(const KZelFieldArena&) = delete;
    KZelFieldArena& operator=(const KZelFieldArena&) = delete;

    /// size bytes aligned for any object; null when memory runs out.
    void* Allocate(size_t size);
    /// Everything allocated is free again: the objects must have been destroyed.
    void Reset();

private:
    struct Block;
    Block* mBlocks = nullptr; // the newest first
    size_t mUsed = 0; // in the newest block
};

/// All records of one name in one block, in file order.
class KZelField
{
public:
    KZelField();
    ~KZelField();
    KZelField(const KZelField&) = delete;
    KZelField& operator=(const KZelField&) = delete;

    /// Appends an empty instance and makes it current; negative when memory runs out. Instances
    /// after the first are made in arena when one is given.
    int AddInstance(KZelFieldArena* arena = nullptr);
    int GetInstanceCount() const { return mCount; }
    /// index must be valid.
    KZelFieldInstance* GetInstance(int index) const
    {
        return index == 0 ? const_cast<KZelFieldInstance*>(&mFirst) : mMore.GetAt(index - 1);
    }
    KZelFieldInstance* GetCurrent() const;
    KZelFieldInstance* GetReadCurrent() const;
    void SetCurrent(int index) { mCurrent = index; }
    void SetReadCurrent(int index) { mReadCurrent = index; }
    void IncReadCurrent();
    void ResetPosition();

private:
    // Most names occur once in a block: their record is part of the field.
    KZelFieldInstance mFirst;
    KArrayTemplate<KZelFieldInstance*> mMore;
    bool mMoreInArena;
    int mCount;
    int mCurrent;
    int mReadCurrent;
};

} // namespace zelsdk_2012_0

#endif
