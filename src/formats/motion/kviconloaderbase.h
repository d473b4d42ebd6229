#ifndef ZEL_FORMATS_MOTION_KVICONLOADERBASE_H
#define ZEL_FORMATS_MOTION_KVICONLOADERBASE_H

#include <cstdint>
#include <cstdio>
#include <vector>

namespace zelsdk_2012_0 {

/// The typed value of a C3D parameter: its elements and dimensions.
class KViconValue
{
public:
    /// The element size in bytes in the low 4 bits, with flags for signed, floating-point and
    /// character data.
    enum EType : uint32_t
    {
        eNone = 0,
        eUInt8 = 1,
        eUInt16 = 2,
        eUInt32 = 4,
        eUInt64 = 8,
        eInt8 = 0x80000001u,
        eInt16 = 0x80000002u,
        eInt32 = 0x80000004u,
        eInt64 = 0x80000008u,
        eFloat = 0xA0000004u,
        eDouble = 0xA0000008u,
        eChar = 0x40000001u
    };
    enum EOwnership : int
    {
        eOwnsDimensions = 1,
        eOwnsData = 2
    };

    /// An empty value: no type, the single dimension 1, no data.
    KViconValue();
    /// A value of that type with newly allocated, zeroed data; sizes slowest-varying first.
    /// Empty (type eNone) when the elements cannot be had.
    KViconValue(uint32_t type, const int* dimensions, int dimensionCount);
    /// A value over data it does not own, with a copy of the dimensions.
    KViconValue(uint32_t type, const int* dimensions, int dimensionCount, void* data);
    ~KViconValue();
    KViconValue(const KViconValue&) = delete;
    KViconValue& operator=(const KViconValue&) = delete;

    uint32_t GetType() const { return mType; }
    int GetElementSize() const { return static_cast<int>(mType & 0xF); }
    int GetDimensionCount() const { return mDimensionCount; }
    /// Size of dimension i, slowest-varying first; 1 past the last.
    int GetDimension(int i) const;
    /// The product of the dimensions.
    int64_t GetElementCount() const;
    const void* GetData() const { return mData; }
    void* GetData() { return mData; }

    /// Element k of the slowest dimension: a view of the data with one dimension less; null
    /// beyond the elements or for a value of one dimension. Released by the caller.
    KViconValue* GetElement(int k) const;

    // The first element, converted; 0 for an empty value. Floating-point values truncate
    // toward zero and saturate at the integer type's range.
    int8_t GetInt8() const;
    uint8_t GetUInt8() const;
    int16_t GetInt16() const;
    uint16_t GetUInt16() const;
    int32_t GetInt32() const;
    uint32_t GetUInt32() const;
    int64_t GetInt64() const;
    uint64_t GetUInt64() const;
    float GetFloat() const;
    double GetDouble() const;
    /// Element index converted; 0 beyond the elements.
    double GetElementAsDouble(int64_t index) const;
    /// The characters (not terminated after the last element); null unless characters.
    const char* GetText() const;

    // The first element set from the value converted to the element type; the stored value
    // read back. An empty value stores nothing and answers 0.
    int8_t SetInt8(int8_t value);
    uint8_t SetUInt8(uint8_t value);
    int16_t SetInt16(int16_t value);
    uint16_t SetUInt16(uint16_t value);
    int32_t SetInt32(int32_t value);
    uint32_t SetUInt32(uint32_t value);
    int64_t SetInt64(int64_t value);
    uint64_t SetUInt64(uint64_t value);
    float SetFloat(float value);
    double SetDouble(double value);

private:
    friend class KViconLoaderBase;

    bool SetDimensions(const int* dimensions, int dimensionCount);
    void StoreDouble(int64_t index, double value);
    template <typename T>
    T Get() const;
    template <typename T>
    T Set(T value);

    uint32_t mType = eNone;
    /// Sizes slowest-varying first, then a 1.
    int* mDimensions = nullptr;
    int mDimensionCount = 0;
    void* mData = nullptr;
    int mOwnership = 0;
};

/// A group or parameter record of a C3D parameter section.
struct KViconRecord
{
    KViconRecord() = default;
    ~KViconRecord();
    KViconRecord(const KViconRecord&) = delete;
    KViconRecord& operator=(const KViconRecord&) = delete;

    bool IsGroup() const { return mId < 0; }

    /// Up to 127 characters, as the format allows.
    char mName[128] = {};
    int mLocked = 0;
    int8_t mId = 0;
    /// Parameters only.
    KViconValue* mValue = nullptr;
    /// Null when empty.
    char* mDescription = nullptr;
    /// Bit 0: the value is owned; bit 1: the description is.
    int mOwnership = 0;
};

/// One 3D point of a C3D data section.
struct KViconPoint
{
    double mX = 0.0;
    double mY = 0.0;
    double mZ = 0.0;
    double mResidual = 0.0;
    uint16_t mCameraMask = 0;
    int mValid = 0;
};

/// One event of a C3D header.
struct KViconEvent
{
    char mLabel[5] = {};
    float mTime = 0.0f;
    int mDisplayed = 0;
};

/// Reads and writes C3D files below the level of scenes: 512-byte blocks, the header block,
/// the parameter section's records and typed values, and the 3D points of the data section,
/// in the Intel, DEC and MIPS processor formats. Data is always written in the DEC format.
/// Every count and size read is checked against what the file holds before it is used.
class KViconLoaderBase
{
public:
    enum EProcessor : int
    {
        eIntel = 1,
        eDec = 2,
        eMips = 3
    };
    static const int kBlockSize = 512;
    /// The scale factor written for integer data.
    static constexpr float kIntegerScale = 0.14490029f;

    KViconLoaderBase();
    virtual ~KViconLoaderBase();
    KViconLoaderBase(const KViconLoaderBase&) = delete;
    KViconLoaderBase& operator=(const KViconLoaderBase&) = delete;

    /// The byte at offset 515 less 83 (1 Intel, 2 DEC, 3 MIPS), then block 0 is loaded; 0
    /// when the byte cannot be read.
    int ReadProcessorType(std::FILE* stream);
    /// The header block from the loaded block 0. False for a bad magic byte, a last frame
    /// before the first, events the file cannot hold or a short block.
    bool ReadHeaderBlock(std::FILE* stream);
    bool WriteHeaderBlock(std::FILE* stream);
    /// Makes block index (from 0) current at its first byte; false when nothing is there.
    bool SeekBlock(int index, int origin = SEEK_SET);

    // The next bytes of the current block, the next block loaded as needed; false at the end
    // of the file.
    bool ReadByte(char& value);
    bool ReadWord(short& value);
    bool ReadFloat(float& value);
    /// Up to n bytes into buffer (n + 1 bytes), terminated; the number read.
    int ReadString(char* buffer, int n);
    /// The number of bytes skipped, fewer at the end of the file.
    int SkipBytes(int n);

    /// The next record of the parameter section; null where the section ends. An offset of 0
    /// or 1 ends the section after its record. Released with ReleaseRecord.
    KViconRecord* ReadRecord();
    static void ReleaseRecord(KViconRecord* record);
    void WriteRecord(KViconRecord& record);

    /// Integer data for a scale of 0 or more, floating-point data otherwise; skip bytes are
    /// passed over after the point.
    bool ReadPoint(KViconPoint& point, double scale, int skip, double unitScale);
    /// False, with nothing written, for an integer coordinate beyond the 16-bit range.
    bool WritePoint(const KViconPoint& point, double scale, double unitFactor);
    void WriteDecFloat(float value);
    /// A float's four bytes converted in place from one processor format to another.
    static void ConvertFloat(int from, int to, uint8_t* bytes);

protected:
    struct KPatch
    {
        int64_t mPosition = -1;
        uint16_t mValue = 0;
    };

    void WriteByte(uint8_t value);
    /// Little-endian, as Intel and DEC store words.
    void WriteWord(uint16_t value);
    void WriteRaw(const void* data, size_t size);
    void WriteRepeated(uint8_t value, size_t count);
    /// Writes the patch's value at its position; the write position is kept.
    void Rewrite(const KPatch& patch);
    /// Whether the bytes written so far reached the stream.
    bool WriteFailed() const;
    /// Bytes left in the file after the read position.
    int64_t BytesLeft() const;
    /// The read position and block, to come back to.
    struct KReadMark
    {
        int mBlockIndex;
        int mPosition;
    };
    KReadMark GetReadMark() const { return {mBlockIndex, mPosition}; }
    void SetReadMark(const KReadMark& mark);

    std::FILE* mStream = nullptr;
    int64_t mFileSize = 0;
    uint8_t mBlock[kBlockSize] = {};
    int mPosition = 0;
    int mBlockBytes = 0;
    int mBlockIndex = -1;
    int mEof = 0;

    int mParameterBlock = 2;
    int mPointCount = 0;
    int mAnalogCount = 0;
    int mFirstFrame = 0;
    int mLastFrame = 0;
    int mMaxGap = 0;
    float mScaleFactor = kIntegerScale;
    int mDataBlock = 0;
    int mAnalogSamplesPerFrame = 1;
    float mFrameRate = 30.0f;
    int mEventCount = 0;
    std::vector<KViconEvent> mEvents;

    int mPointGroupId = 1;
    bool mUsesPrefixes = false;
    double mUnitScale = 0.1;
    int mAxisMap[3] = {1, 3, 2};

    int mFileProcessorType = eIntel;
    int mMachineProcessorType = eIntel;

    KPatch mParameterBlockPatch;
    KPatch mDataBlockPatch;
    /// Bytes written since the stream was opened for writing.
    int64_t mWritten = 0;
    bool mWriteFailed = false;

private:
    bool ReadBytes(uint8_t* out, int n);
    bool LoadBlock(int index);
    bool mSectionEnded = false;
};

} // namespace zelsdk_2012_0

#endif
