/*
 * Reads and writes a motion file laid out in fixed-size blocks: a header with events, parameter
 * records with typed arrays, and 3D point samples. Reading starts with ReadProcessorType, which
 * resets the cursor and measures the stream. Words, floats, strings and records then draw on
 * ReadBytes, which loads the next block when the current one runs out. Writing goes through
 * WriteRaw, which counts bytes in mWritten and keeps a sticky failure flag; the header notes two
 * positions that Rewrite can fill in later. Records pass between file and memory as KViconRecord
 * objects that own what their ownership bits say.
 */
#include "formats/motion/kviconloaderbase.h"

#include "core/kzelmemoryallocator.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zelsdk_2012_0 {

namespace {

/// Where the processor type sits: the fourth byte of a parameter section in block 2.
const int64_t kProcessorTypeOffset = 515;
// The type is the stored byte less this base, so a byte of 84 gives type 1.
const int kProcessorTypeBase = 83;
// Sits in the high byte of the first header word, but just its upper four bits are compared; the
// other twelve bits of the word hold the parameter block number.
const int kMagic = 0x50;
/// The largest budget a record can give itself: an offset word less the word.
const int kLargestBudget = 0xFFFF - 2;
/// Header bytes that are not interpreted (words 13 to 149).
const int kHeaderGap = 274;
const int kEventMarker = 12345;
/// The smallest an event takes in the file: a float time and a display byte (its label may
/// be cut by the end of the file).
const int kEventBytes = 5;

/// A value converted to the integer type, truncated toward zero and held within its range.
template <typename T>
T Saturated(double value)
{
    // NaN fails both range tests below, and casting it to an integer is undefined, so it becomes 0
    // here.
    if (std::isnan(value))
        return 0;
    const double low = static_cast<double>(std::numeric_limits<T>::lowest());
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= low)
        return std::numeric_limits<T>::lowest();
    // The test includes equality because the largest 64-bit integer rounds up when made a double:
    // 2^63 itself would otherwise reach the cast and overflow it. For uint8_t, 300 gives 255 and
    // -1 gives 0.
    if (value >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

/// A double converted to float, held within the float range.
float ToFloat(double value)
{
    // A double beyond the float range becomes an infinity of the same sign, since the plain cast
    // would be undefined there. NaN fails both tests and goes through the cast.
    const double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

/// Adds delta to the exponent bits of a sign-and-exponent byte, held within its range so that
/// the sign never flips.
uint8_t AddToExponent(uint8_t byte, int delta)
{
    // The byte holds the sign and the upper seven exponent bits, so one step here is a factor of
    // four. With delta 1, 0x3F becomes 0x40 and 0xBF becomes 0xC0, while 0x7F stays 0x7F.
    const int sign = byte & 0x80;
    const int exponent = std::min(0x7F, std::max(0, (byte & 0x7F) + delta));
    return static_cast<uint8_t>(sign | exponent);
}

/// A cursor over a record's bytes: no read passes the budget.
class BudgetReader
{
public:
    BudgetReader(KViconLoaderBase& loader, int budget) : mLoader(loader), mBudget(budget) {}

    int Left() const { return mBudget; }
    bool Byte(char& value)
    {
        if (mBudget < 1 || !mLoader.ReadByte(value))
            return false;
        --mBudget;
        return true;
    }
    bool Word(short& value)
    {
        // The budget is tested before the loader is touched, so a word that does not fit leaves
        // the loader's cursor where it was.
        if (mBudget < 2 || !mLoader.ReadWord(value))
            return false;
        mBudget -= 2;
        return true;
    }
    bool Float(float& value)
    {
        if (mBudget < 4 || !mLoader.ReadFloat(value))
            return false;
        mBudget -= 4;
        return true;
    }
    /// Up to n bytes, as many as the budget holds; the number read.
    int String(char* buffer, int n)
    {
        // The buffer needs one byte more than n, because ReadString puts a zero after the last
        // byte read.
        const int read = mLoader.ReadString(buffer, std::min(n, mBudget));
        mBudget -= read;
        return read;
    }
    void SkipRest()
    {
        // Moves the loader to the end of the record however much of it was parsed, so the next
        // record starts in the right place.
        mLoader.SkipBytes(mBudget);
        mBudget = 0;
    }

private:
    KViconLoaderBase& mLoader;
    int mBudget;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Values

KViconValue::KViconValue() { SetDimensions(nullptr, 0); }

// Allocates a zeroed array for the given type and dimensions. A return before the end leaves the
// type and the data ownership bit unset, so the destructor frees no data for such a value.
KViconValue::KViconValue(uint32_t type, const int* dimensions, int dimensionCount)
{
    if (!SetDimensions(dimensions, dimensionCount))
        return;
    // The loop stops once the count passes the 32-bit limit, so each multiplication starts from a
    // count that fits and the 64-bit product cannot overflow.
    int64_t count = 1;
    for (int i = 0; i < mDimensionCount && count <= std::numeric_limits<int32_t>::max(); ++i)
        count *= mDimensions[i];
    // The low four bits of a type are its element size in bytes, at most 15. Limiting the count to
    // a sixteenth of the 32-bit range, 134217727 elements, keeps the byte size within that range
    // too.
    const int size = static_cast<int>(type & 0xF);
    if (size == 0 || count < 0 || count > std::numeric_limits<int32_t>::max() / 16)
        return;
    // One zero more than the elements, so that character data always ends.
    mData = ZelSdkCalloc(static_cast<size_t>(count) * static_cast<size_t>(size) + 1, 1);
    if (!mData)
        return;
    mType = type;
    mOwnership |= eOwnsData;
}

// Wraps data that belongs to someone else: the dimensions are copied, but eOwnsData stays clear,
// so the memory must outlive this object and must be large enough for the dimensions given.
KViconValue::KViconValue(uint32_t type, const int* dimensions, int dimensionCount, void* data)
{
    if (SetDimensions(dimensions, dimensionCount) && data) {
        mType = type;
        mData = data;
    }
}

KViconValue::~KViconValue()
{
    if (mOwnership & eOwnsDimensions)
        ZelSdkFree(mDimensions);
    if (mOwnership & eOwnsData)
        ZelSdkFree(mData);
}

// No dimensions, or a null array, means a single value: one dimension of size 1. A former array is
// not released, so this may run just once per object, from a constructor.
bool KViconValue::SetDimensions(const int* dimensions, int dimensionCount)
{
    if (dimensionCount <= 0 || !dimensions) {
        static const int kSingle = 1;
        dimensions = &kSingle;
        dimensionCount = 1;
    }
    mDimensions = static_cast<int*>(ZelSdkMalloc(static_cast<size_t>(dimensionCount + 1) * sizeof(int)));
    if (!mDimensions) {
        mDimensionCount = 0;
        return false;
    }
    std::copy(dimensions, dimensions + dimensionCount, mDimensions);
    // The allocation has one spare entry, set to 1, behind the last dimension.
    mDimensions[dimensionCount] = 1;
    mDimensionCount = dimensionCount;
    mOwnership |= eOwnsDimensions;
    return true;
}

// An index outside the dimensions gives 1, the size that leaves a product of dimensions unchanged.
int KViconValue::GetDimension(int i) const
{
    return i >= 0 && i < mDimensionCount ? mDimensions[i] : 1;
}

int64_t KViconValue::GetElementCount() const
{
    if (mType == eNone)
        return 0;
    int64_t count = 1;
    for (int i = 0; i < mDimensionCount; ++i)
        count *= mDimensions[i];
    return count;
}

// Makes a view of slice k along the first, slowest-varying dimension, with the remaining
// dimensions. For chars of dimensions {5, 4} the stride is 4, so element 2 starts at byte 8 and
// has dimensions {4}. The new object belongs to the caller but shares this value's memory, so it
// must not be used after this value is gone. Values with one dimension give null.
KViconValue* KViconValue::GetElement(int k) const
{
    if (mDimensionCount < 2 || !mData || k < 0 || k >= mDimensions[0])
        return nullptr;
    int64_t stride = GetElementSize();
    for (int i = 1; i < mDimensionCount; ++i)
        stride *= mDimensions[i];
    char* start = static_cast<char*>(mData) + stride * k;
    return ZelSdkAllocObject<KViconValue>(mType, mDimensions + 1, mDimensionCount - 1, start);
}

// Reads an element of whatever type as a double; a bad index or missing data gives 0.0. 64-bit
// integers beyond 2^53 are rounded on the way.
double KViconValue::GetElementAsDouble(int64_t index) const
{
    if (!mData || index < 0 || index >= GetElementCount())
        return 0.0;
    const char* at = static_cast<const char*>(mData) + index * GetElementSize();
    // The argument serves to pick the type. Copying the bytes out avoids any demand on the
    // alignment of the data, which may be a slice of a borrowed buffer.
    const auto read = [at](auto sample) {
        std::memcpy(&sample, at, sizeof(sample));
        return static_cast<double>(sample);
    };
    switch (mType) {
    case eUInt8:
        return read(uint8_t());
    case eUInt16:
        return read(uint16_t());
    case eUInt32:
        return read(uint32_t());
    case eUInt64:
        return read(uint64_t());
    // Characters are read as signed bytes, so 0xE9 gives -23.
    case eInt8:
    case eChar:
        return read(int8_t());
    case eInt16:
        return read(int16_t());
    case eInt32:
        return read(int32_t());
    case eInt64:
        return read(int64_t());
    case eFloat:
        return read(float());
    case eDouble:
        return read(double());
    default:
        return 0.0;
    }
}

// The counterpart of GetElementAsDouble: the value is clamped to the element's type before the
// bytes are written, and a bad index or missing data changes nothing.
void KViconValue::StoreDouble(int64_t index, double value)
{
    if (!mData || index < 0 || index >= GetElementCount())
        return;
    char* at = static_cast<char*>(mData) + index * GetElementSize();
    const auto write = [at](auto sample) { std::memcpy(at, &sample, sizeof(sample)); };
    switch (mType) {
    case eUInt8:
        return write(Saturated<uint8_t>(value));
    case eUInt16:
        return write(Saturated<uint16_t>(value));
    case eUInt32:
        return write(Saturated<uint32_t>(value));
    case eUInt64:
        return write(Saturated<uint64_t>(value));
    case eInt8:
    case eChar:
        return write(Saturated<int8_t>(value));
    case eInt16:
        return write(Saturated<int16_t>(value));
    case eInt32:
        return write(Saturated<int32_t>(value));
    case eInt64:
        return write(Saturated<int64_t>(value));
    case eFloat:
        return write(ToFloat(value));
    case eDouble:
        return write(value);
    default:
        return;
    }
}

// Reads the first element through a double and clamps it to T: an eInt16 holding 300 gives 255 as
// uint8_t. A value without elements gives 0.
template <typename T>
T KViconValue::Get() const
{
    const double value = GetElementAsDouble(0);
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(std::is_same_v<T, float> ? ToFloat(value) : value);
    else
        return Saturated<T>(value);
}

// Stores into the first element and returns what the element now holds, not what was passed:
// SetInt32(300) on an eUInt8 value returns 255. The return is 0 when there is no element to store
// into.
template <typename T>
T KViconValue::Set(T value)
{
    if (GetElementCount() < 1 || !mData)
        return T();
    // 64-bit integers do not pass through a double: they are stored as they are when the
    // element has their type.
    if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
        if (GetElementSize() == 8 && !(mType & 0x20000000u)) {
            std::memcpy(mData, &value, sizeof(value));
            T stored;
            std::memcpy(&stored, mData, sizeof(stored));
            return stored;
        }
    }
    StoreDouble(0, static_cast<double>(value));
    return Get<T>();
}

int8_t KViconValue::GetInt8() const { return Get<int8_t>(); }
uint8_t KViconValue::GetUInt8() const { return Get<uint8_t>(); }
int16_t KViconValue::GetInt16() const { return Get<int16_t>(); }
uint16_t KViconValue::GetUInt16() const { return Get<uint16_t>(); }
int32_t KViconValue::GetInt32() const { return Get<int32_t>(); }
uint32_t KViconValue::GetUInt32() const { return Get<uint32_t>(); }
int64_t KViconValue::GetInt64() const { return Get<int64_t>(); }
uint64_t KViconValue::GetUInt64() const { return Get<uint64_t>(); }
float KViconValue::GetFloat() const { return Get<float>(); }
double KViconValue::GetDouble() const { return Get<double>(); }
// Hands out the data itself, without a copy. The ending zero follows the whole array, so text
// taken from a GetElement slice has to be bounded by the slice's dimension.
const char* KViconValue::GetText() const { return mType == eChar ? static_cast<const char*>(mData) : nullptr; }

int8_t KViconValue::SetInt8(int8_t value) { return Set(value); }
uint8_t KViconValue::SetUInt8(uint8_t value) { return Set(value); }
int16_t KViconValue::SetInt16(int16_t value) { return Set(value); }
uint16_t KViconValue::SetUInt16(uint16_t value) { return Set(value); }
int32_t KViconValue::SetInt32(int32_t value) { return Set(value); }
uint32_t KViconValue::SetUInt32(uint32_t value) { return Set(value); }
int64_t KViconValue::SetInt64(int64_t value) { return Set(value); }
uint64_t KViconValue::SetUInt64(uint64_t value) { return Set(value); }
float KViconValue::SetFloat(float value) { return Set(value); }
double KViconValue::SetDouble(double value) { return Set(value); }

// Bit 1 covers the value and bit 2 the description. ReadRecord sets each bit once the matching
// allocation has succeeded; whoever fills a record with pointers of their own leaves the bits
// clear to keep them.
KViconRecord::~KViconRecord()
{
    if (mOwnership & 1)
        ZelSdkFreeObject(mValue);
    if (mOwnership & 2)
        ZelSdkFree(mDescription);
}

// ---------------------------------------------------------------------------------------
// Blocks and reads

KViconLoaderBase::KViconLoaderBase() = default;

KViconLoaderBase::~KViconLoaderBase() = default;

// Makes a block current and puts the cursor at its start. The index is set to -1 before the stream
// is touched, so after a failure there is no current block and later reads fail rather than return
// old bytes.
bool KViconLoaderBase::LoadBlock(int index)
{
    mPosition = 0;
    mBlockBytes = 0;
    // After a full read of the previous block the stream already stands at this one, so the seek
    // is left out. This holds as long as nothing else moves the stream; code that does must first
    // set mBlockIndex to -1, as ReadProcessorType does.
    const bool sequential = index == mBlockIndex + 1 && mBlockIndex >= 0 && !mEof;
    mBlockIndex = -1;
    if (!mStream || index < 0 ||
        (!sequential && !platform::SeekFile(mStream, static_cast<int64_t>(index) * kBlockSize, SEEK_SET))) {
        mEof = 1;
        return false;
    }
    const size_t read = std::fread(mBlock, 1, kBlockSize, mStream);
    if (read == 0) {
        mEof = 1;
        return false;
    }
    // A short block is read to its end; the end of the file comes with the next one.
    mEof = read < static_cast<size_t>(kBlockSize) ? 1 : 0;
    mBlockBytes = static_cast<int>(read);
    mBlockIndex = index;
    return true;
}

// Rewinds the current block without reading it again, or loads another one. It also clears
// mSectionEnded, which is what lets ReadRecord work again after the last record of a section.
bool KViconLoaderBase::SeekBlock(int index, int)
{
    mSectionEnded = false;
    if (index >= 0 && index == mBlockIndex) {
        mPosition = 0;
        return mBlockBytes > 0;
    }
    return LoadBlock(index);
}

// The position is held within the bytes the block has. A mark at the very end of a block is valid:
// the next read moves on to the following block.
void KViconLoaderBase::SetReadMark(const KReadMark& mark)
{
    if (SeekBlock(mark.mBlockIndex))
        mPosition = std::min(mark.mPosition, mBlockBytes);
}

// Counts from the cursor to the size measured by ReadProcessorType, so without that call the
// result does not fit the stream.
int64_t KViconLoaderBase::BytesLeft() const
{
    if (mBlockIndex < 0)
        return 0;
    const int64_t consumed = static_cast<int64_t>(mBlockIndex) * kBlockSize + mPosition;
    return std::max<int64_t>(0, mFileSize - consumed);
}

// On failure the bytes read so far stay consumed and out is partly filled, so callers copy to
// their result just after a true return.
bool KViconLoaderBase::ReadBytes(uint8_t* out, int n)
{
    for (int i = 0; i < n; ++i) {
        // A value across two blocks takes its first bytes from the old block, the rest from
        // the next one.
        if (mPosition >= mBlockBytes && (mBlockIndex < 0 || mEof || !LoadBlock(mBlockIndex + 1)))
            return false;
        out[i] = mBlock[mPosition++];
    }
    return true;
}

bool KViconLoaderBase::ReadByte(char& value)
{
    uint8_t byte = 0;
    if (!ReadBytes(&byte, 1))
        return false;
    value = static_cast<char>(byte);
    return true;
}

bool KViconLoaderBase::ReadWord(short& value)
{
    uint8_t bytes[2];
    if (!ReadBytes(bytes, 2))
        return false;
    // The two bytes change places when exactly one side is eMips. Bytes 0x34, 0x12 give 0x1234
    // without the swap and 0x3412 with it.
    const bool swap = (mFileProcessorType == eMips) != (mMachineProcessorType == eMips);
    const uint16_t word =
        swap ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
    value = static_cast<short>(word);
    return true;
}

bool KViconLoaderBase::ReadFloat(float& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    ConvertFloat(mFileProcessorType, mMachineProcessorType, bytes);
    std::memcpy(&value, bytes, sizeof(value));
    return true;
}

// Reads n raw bytes, zeros included, and returns how many the file had; the buffer must hold n + 1
// bytes. With a null buffer the bytes are just passed over.
int KViconLoaderBase::ReadString(char* buffer, int n)
{
    int read = 0;
    for (; read < n; ++read) {
        uint8_t byte = 0;
        if (!ReadBytes(&byte, 1))
            break;
        if (buffer)
            buffer[read] = static_cast<char>(byte);
    }
    if (buffer)
        buffer[read] = '\0';
    return read;
}

// Goes block by block through LoadBlock, so the result is the number of bytes really there and a
// short count shows the end of the file. Zero or less skips nothing.
int KViconLoaderBase::SkipBytes(int n)
{
    int skipped = 0;
    while (skipped < n) {
        if (mPosition >= mBlockBytes && (mBlockIndex < 0 || mEof || !LoadBlock(mBlockIndex + 1)))
            break;
        const int step = std::min(n - skipped, mBlockBytes - mPosition);
        mPosition += step;
        skipped += step;
    }
    return skipped;
}

void KViconLoaderBase::ConvertFloat(int from, int to, uint8_t* bytes)
{
    if (from == to || !bytes)
        return;
    // Zero has to be left alone: raising its exponent byte for eDec would turn 0.0 into a small
    // nonzero number.
    if (bytes[0] == 0 && bytes[2] == 0 && bytes[3] == 0 && (bytes[1] == 0 || bytes[1] == 0x80))
        return;
    struct Rule
    {
        int from;
        int to;
        int order[4];
        int exponentByte;
        int delta;
    };
    static const Rule kRules[] = {
        {eDec, eIntel, {2, 3, 0, 1}, 3, -1}, {eMips, eIntel, {3, 2, 1, 0}, 3, 0},
        {eIntel, eDec, {2, 3, 0, 1}, 1, 1},  {eMips, eDec, {1, 0, 3, 2}, 1, 1},
        {eIntel, eMips, {3, 2, 1, 0}, 0, 0}, {eDec, eMips, {1, 0, 3, 2}, 0, -1},
    };
    // Input byte k goes to order[k], and then the exponent byte, counted in the output, is
    // adjusted. From eDec to eIntel, 80 40 00 00 becomes 00 00 80 40, and the -1 makes it 00 00 80
    // 3F, which is 1.0. A pair of types without a row leaves the bytes unchanged.
    for (const Rule& rule : kRules) {
        if (rule.from != from || rule.to != to)
            continue;
        uint8_t out[4];
        for (int k = 0; k < 4; ++k)
            out[rule.order[k]] = bytes[k];
        if (rule.delta != 0)
            out[rule.exponentByte] = AddToExponent(out[rule.exponentByte], rule.delta);
        std::memcpy(bytes, out, sizeof(out));
        return;
    }
}

// Has to come first for a new stream: it drops the block held from an earlier one and measures the
// file size that BytesLeft relies on. The type is returned but not stored in mFileProcessorType,
// which ReadWord and ReadFloat use. A null stream, or a file too short to hold the type byte,
// gives 0.
int KViconLoaderBase::ReadProcessorType(std::FILE* stream)
{
    mStream = stream;
    mBlockIndex = -1;
    mBlockBytes = 0;
    mPosition = 0;
    mEof = 0;
    mFileSize = 0;
    if (stream && platform::SeekFile(stream, 0, SEEK_END)) {
        const int64_t size = platform::TellFile(stream);
        mFileSize = size > 0 ? size : 0;
    }
    int type = 0;
    if (stream && platform::SeekFile(stream, kProcessorTypeOffset, SEEK_SET)) {
        const int byte = std::fgetc(stream);
        if (byte != EOF)
            type = byte - kProcessorTypeBase;
    }
    // The size and type lookups moved the stream, but with the index at -1 this load seeks back to
    // the start, leaving the cursor ready for the header.
    LoadBlock(0);
    return type;
}

bool KViconLoaderBase::ReadHeaderBlock(std::FILE* stream)
{
    // When block 0 is still held from ReadProcessorType, it is rewound and not read from this
    // stream again. The processor type must be set by now, because everything after the first word
    // is converted by it.
    mStream = stream;
    if (!SeekBlock(0))
        return false;
    // Word 1 is read as the processor formats that store words low byte first see it.
    uint8_t first[2];
    if (!ReadBytes(first, 2))
        return false;
    // For example, bytes 0x02 0x50 make 0x5002: the upper bits match the magic number and the
    // parameter block is 2.
    const int word = first[1] << 8 | first[0];
    if ((word & 0xF000) != (kMagic << 8))
        return false;
    mParameterBlock = word & 0x0FFF;

    // Counts and frame numbers are unsigned: a count is never negative and frames above
    // 32767 read as they were written.
    short value = 0;
    int words[5];
    for (int& w : words) {
        if (!ReadWord(value))
            return false;
        w = static_cast<uint16_t>(value);
    }
    mPointCount = words[0];
    mAnalogCount = words[1];
    mFirstFrame = words[2];
    mLastFrame = words[3];
    mMaxGap = words[4];
    if (mLastFrame < mFirstFrame)
        return false;
    // The range test after this read is written with negations so that NaN, which fails every
    // comparison, is replaced as well, just like 0.
    if (!ReadFloat(mScaleFactor))
        return false;
    // A negative scale stands for floating-point data; any other out of reason is replaced.
    if (!(mScaleFactor < 0.0f) && !(mScaleFactor > 0.001f && mScaleFactor < 1000.0f))
        mScaleFactor = 0.1449f;
    if (!ReadWord(value))
        return false;
    mDataBlock = static_cast<uint16_t>(value);
    if (!ReadWord(value))
        return false;
    mAnalogSamplesPerFrame = static_cast<uint16_t>(value);
    if (!ReadFloat(mFrameRate))
        return false;
    // Zero, NaN and anything outside the range fall back to 30, so a frame rate taken from here
    // can be divided by.
    if (!(mFrameRate > 0.001f && mFrameRate < 1000.0f))
        mFrameRate = 30.0f;
    if (SkipBytes(kHeaderGap) != kHeaderGap || !ReadWord(value))
        return false;
    // The word read at the end of the gap stands where the writer puts kEventMarker; its value is
    // not tested. This one is the event count.
    if (!ReadWord(value))
        return false;
    mEventCount = static_cast<uint16_t>(value);
    // Cleared before the early return, so a file without events does not keep those of a header
    // read earlier.
    mEvents.clear();
    if (mEventCount == 0)
        return true;
    // Tested before the list is sized, so a count the file cannot hold costs no memory: 18 events
    // need at least 90 bytes.
    if (static_cast<int64_t>(mEventCount) * kEventBytes > BytesLeft())
        return false;
    mEvents.resize(static_cast<size_t>(mEventCount));
    // The file keeps events as three arrays, all times, then all display bytes, then all labels,
    // hence one loop for each.
    for (KViconEvent& event : mEvents) {
        if (!ReadFloat(event.mTime))
            return false;
    }
    for (KViconEvent& event : mEvents) {
        char flag = 0;
        if (!ReadByte(flag))
            return false;
        // The file's sense is inverted: a 0 byte means displayed. WriteHeaderBlock turns it back.
        event.mDisplayed = flag == 0 ? 1 : 0;
    }
    for (KViconEvent& event : mEvents) {
        // A label cut short by the end of the file is accepted if at least one byte is there.
        // ReadString adds a zero, so mLabel needs five bytes.
        if (ReadString(event.mLabel, 4) == 0)
            return false;
    }
    return true;
}

// Reads name length, id, name, offset word and then the body within the offset's budget, leaving
// the cursor at the next record. Null stands for the end of the section as well as for a failed
// read or allocation. The caller gives the record back through ReleaseRecord.
KViconRecord* KViconLoaderBase::ReadRecord()
{
    if (mSectionEnded)
        return nullptr;
    char length = 0;
    char id = 0;
    if (!ReadByte(length) || !ReadByte(id) || length == 0 || id == 0)
        return nullptr;
    KViconRecord* record = ZelSdkAllocObject<KViconRecord>();
    if (!record)
        return nullptr;
    record->mId = static_cast<int8_t>(id);
    // The sign carries the lock: -5 means a locked record with a five-character name.
    int nameLength = static_cast<signed char>(length);
    if (nameLength < 0) {
        record->mLocked = 1;
        nameLength = -nameLength;
    }
    // A name longer than mName is cut, but the rest of it is still skipped, since the offset word
    // comes right after the full name.
    const int kept = std::min(nameLength, static_cast<int>(sizeof(record->mName)) - 1);
    short offsetWord = 0;
    if (ReadString(record->mName, kept) != kept || SkipBytes(nameLength - kept) != nameLength - kept ||
        !ReadWord(offsetWord)) {
        ReleaseRecord(record);
        return nullptr;
    }
    const int offset = static_cast<uint16_t>(offsetWord);
    // Offsets of 0 and 1 say that nothing follows the record.
    const bool last = offset < 2;
    // The offset counts from its own first byte, so an offset of 20 leaves 18 bytes for the body.
    // The last record gives no length, so it gets the largest budget possible.
    BudgetReader reader(*this, last ? kLargestBudget : offset - 2);

    if (!record->IsGroup()) {
        char type = 0;
        char count = 0;
        KViconValue* value = nullptr;
        if (reader.Byte(type) && reader.Byte(count)) {
            // A count of 0 means a single value: the loops over dimensions do not run, elements
            // stays 1, and the value gets one dimension of size 1.
            const int dimensionCount = static_cast<uint8_t>(count);
            int dimensions[256] = {};
            bool complete = true;
            // Stored slowest-varying first: the reverse of the file's order.
            for (int i = dimensionCount - 1; i >= 0 && complete; --i) {
                // File sizes 4 then 5 end up as {5, 4}: five strings of four characters, which
                // GetElement can then take one by one.
                char size = 0;
                complete = reader.Byte(size);
                dimensions[i] = static_cast<uint8_t>(size);
            }
            uint32_t valueType = KViconValue::eNone;
            switch (static_cast<signed char>(type)) {
            case -1:
                valueType = KViconValue::eChar;
                break;
            case 1:
                valueType = KViconValue::eUInt8;
                break;
            case 2:
                valueType = KViconValue::eInt16;
                break;
            case 4:
                valueType = KViconValue::eFloat;
                break;
            default:
                break;
            }
            // Elements beyond the record's budget are never read: such a value is left empty.
            int64_t elements = complete ? 1 : 0;
            // Stopping once the product passes the budget keeps it small: at most 65533 times 255,
            // whatever the 255 possible dimensions say.
            for (int i = 0; complete && i < dimensionCount && elements <= kLargestBudget; ++i)
                elements *= dimensions[i];
            const int fileSize = static_cast<signed char>(type) < 0 ? 1 : static_cast<signed char>(type);
            // The size is checked before anything is allocated: 200 floats need 800 bytes, so with
            // 100 left the record gets an empty value. The rest of its bytes are passed over later
            // by SkipRest.
            if (!complete || valueType == KViconValue::eNone || elements * fileSize > reader.Left())
                value = ZelSdkAllocObject<KViconValue>();
            else
                value = ZelSdkAllocObject<KViconValue>(valueType, dimensions, dimensionCount);
            char* data = value ? static_cast<char*>(value->GetData()) : nullptr;
            for (int64_t i = 0; data && value->GetType() != KViconValue::eNone && i < elements; ++i) {
                bool read = false;
                if (valueType == KViconValue::eInt16) {
                    short word = 0;
                    read = reader.Word(word);
                    std::memcpy(data + i * 2, &word, sizeof(word));
                } else if (valueType == KViconValue::eFloat) {
                    float number = 0.0f;
                    read = reader.Float(number);
                    std::memcpy(data + i * 4, &number, sizeof(number));
                } else {
                    char byte = 0;
                    read = reader.Byte(byte);
                    // eUInt8 elements are kept as flags: any nonzero byte becomes 1. Characters
                    // stay as they are.
                    data[i] = valueType == KViconValue::eUInt8 ? (byte != 0 ? 1 : 0) : byte;
                }
                // If the file ends inside the data, the remaining elements keep the zeros they
                // were allocated with.
                if (!read)
                    break;
            }
        }
        // A parameter whose type or count could not be read still gets an empty value, so mValue
        // is null just for groups or when memory runs out.
        record->mValue = value ? value : ZelSdkAllocObject<KViconValue>();
        if (record->mValue)
            record->mOwnership |= 1;
    }
    char descriptionLength = 0;
    if (reader.Left() > 0 && reader.Byte(descriptionLength) && descriptionLength != 0) {
        // The length is unsigned, up to 255, which with the ending zero just fits the buffer.
        const int wanted = static_cast<uint8_t>(descriptionLength);
        char text[256];
        if (reader.String(text, wanted) > 0) {
            const size_t size = std::strlen(text) + 1;
            record->mDescription = static_cast<char*>(ZelSdkMalloc(size));
            if (record->mDescription) {
                std::memcpy(record->mDescription, text, size);
                record->mOwnership |= 2;
            }
        }
    }
    // The last record has no known end to skip to, so the flag makes further calls return null
    // until SeekBlock clears it.
    if (last)
        mSectionEnded = true;
    else
        reader.SkipRest();
    return record;
}

void KViconLoaderBase::ReleaseRecord(KViconRecord* record) { ZelSdkFreeObject(record); }

// The sign of scale chooses the layout: zero or more means three words and two bytes, 8 bytes in
// all, and negative means four floats, 16 bytes, to which scale is not applied. skip is the number
// of bytes to pass over after the point; if they are missing the result is false although the
// point is filled.
bool KViconLoaderBase::ReadPoint(KViconPoint& point, double scale, int skip, double unitScale)
{
    if (scale >= 0.0) {
        short coordinates[3];
        for (short& c : coordinates) {
            if (!ReadWord(c))
                return false;
        }
        char residual = 0;
        char camera = 0;
        if (!ReadByte(residual) || !ReadByte(camera))
            return false;
        // A stored 1000 with scale 0.1 and unitScale 10 gives 1000 * 0.1 * 10 = 1000.
        point.mX = coordinates[0] * scale * unitScale;
        point.mY = coordinates[1] * scale * unitScale;
        point.mZ = coordinates[2] * scale * unitScale;
        point.mResidual = static_cast<uint8_t>(residual) * unitScale;
        // The low six bits are the camera mask and the top bit marks an invalid point: 0x83 gives
        // mask 3 and mValid 0.
        point.mCameraMask = static_cast<uint16_t>(static_cast<uint8_t>(camera) & 0x3F);
        point.mValid = (static_cast<uint8_t>(camera) & 0x80) == 0 ? 1 : 0;
    } else {
        float values[4];
        for (float& v : values) {
            if (!ReadFloat(v))
                return false;
        }
        point.mX = values[0] * unitScale;
        point.mY = values[1] * unitScale;
        point.mZ = values[2] * unitScale;
        point.mResidual = 0.0;
        point.mCameraMask = 0;
        // w stands for a 16-bit word: its low 16 bits, taken exactly whatever its size.
        const double whole = std::trunc(static_cast<double>(values[3]));
        if (!std::isfinite(whole)) {
            point.mValid = 0;
        } else {
            // The remainder lies within plus or minus 65535, so the cast to int is defined. The -1
            // that WritePoint stores for an invalid point becomes 0xFFFF, whose top bit is set; 0
            // leaves the point valid.
            const int low = static_cast<int>(std::fmod(whole, 65536.0)) & 0xFFFF;
            point.mValid = (low & 0x8000) == 0 ? 1 : 0;
        }
    }
    return skip <= 0 || SkipBytes(skip) == skip;
}

// ---------------------------------------------------------------------------------------
// Writing

void KViconLoaderBase::WriteRaw(const void* data, size_t size)
{
    // A failure is remembered rather than returned, so a run of writes can be checked once with
    // WriteFailed. mWritten grows even then and goes on describing the intended layout.
    if (size == 0)
        return;
    if (!mStream || std::fwrite(data, 1, size, mStream) != size)
        mWriteFailed = true;
    mWritten += static_cast<int64_t>(size);
}

void KViconLoaderBase::WriteByte(uint8_t value) { WriteRaw(&value, 1); }

// The low byte goes first whatever the machine's own order.
void KViconLoaderBase::WriteWord(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    WriteRaw(bytes, 2);
}

void KViconLoaderBase::WriteRepeated(uint8_t value, size_t count)
{
    uint8_t run[kBlockSize];
    std::memset(run, value, sizeof(run));
    while (count > 0) {
        const size_t step = std::min(count, sizeof(run));
        WriteRaw(run, step);
        count -= step;
    }
}

void KViconLoaderBase::WriteDecFloat(float value)
{
    uint8_t ieee[4];
    std::memcpy(ieee, &value, sizeof(ieee));
    // A lone sign bit is a zero.
    const uint8_t exponent = ieee[3] == 0x80 ? 0 : ieee[3];
    // 1.0 is 00 00 80 3F in memory and is written as 80 40 00 00. The indexes expect a machine
    // that stores the low byte first. All-zero bytes skip the exponent step, which would make zero
    // a nonzero number.
    uint8_t out[4] = {ieee[2], exponent, ieee[0], ieee[1]};
    if (out[0] != 0 || out[1] != 0 || out[2] != 0 || out[3] != 0)
        out[1] = AddToExponent(out[1], 1);
    WriteRaw(out, 4);
}

// Overwrites one word written earlier and returns to where the stream stood, so writing can go on.
// Patch positions come from mWritten, so they fit the stream only if counting began at its start.
// A negative position means there is nothing to patch.
void KViconLoaderBase::Rewrite(const KPatch& patch)
{
    if (!mStream || patch.mPosition < 0)
        return;
    const int64_t end = platform::TellFile(mStream);
    const uint8_t bytes[2] = {static_cast<uint8_t>(patch.mValue & 0xFF), static_cast<uint8_t>(patch.mValue >> 8)};
    if (end < 0 || !platform::SeekFile(mStream, patch.mPosition, SEEK_SET) ||
        std::fwrite(bytes, 1, 2, mStream) != 2 || !platform::SeekFile(mStream, end, SEEK_SET))
        mWriteFailed = true;
}

bool KViconLoaderBase::WriteFailed() const { return mWriteFailed || (mStream && std::ferror(mStream)); }

// Writes the fields in the order ReadHeaderBlock takes them, with provisional block numbers: 2 in
// the first word and 10 for the data. Both positions are kept in patches for Rewrite. No padding
// is added: n events make 302 + 9n bytes, so 18 events make 464.
bool KViconLoaderBase::WriteHeaderBlock(std::FILE* stream)
{
    mStream = stream;
    mParameterBlockPatch.mPosition = mWritten;
    mParameterBlockPatch.mValue = 0x5002;
    WriteWord(0x5002);
    // Each field has 16 bits, so a value has to lie between 0 and 65535 to be read back unchanged.
    for (int value : {mPointCount, mAnalogCount, mFirstFrame, mLastFrame, mMaxGap})
        WriteWord(static_cast<uint16_t>(value & 0xFFFF));
    WriteDecFloat(mScaleFactor);
    mDataBlockPatch.mPosition = mWritten;
    mDataBlockPatch.mValue = 10;
    WriteWord(10);
    WriteWord(static_cast<uint16_t>(mAnalogSamplesPerFrame & 0xFFFF));
    WriteDecFloat(mFrameRate);
    WriteRepeated(0, kHeaderGap);
    WriteWord(kEventMarker);
    const int events = static_cast<int>(mEvents.size());
    WriteWord(static_cast<uint16_t>(events & 0xFFFF));
    for (const KViconEvent& event : mEvents)
        WriteDecFloat(event.mTime);
    for (const KViconEvent& event : mEvents)
        WriteByte(event.mDisplayed ? 0 : 1);
    // Labels take exactly four bytes each, without the ending zero they have in memory.
    for (const KViconEvent& event : mEvents)
        WriteRaw(event.mLabel, 4);
    return !WriteFailed();
}

void KViconLoaderBase::WriteRecord(KViconRecord& record)
{
    // The record is put together first: its offset counts what follows the offset word.
    std::vector<uint8_t> body;
    const auto word = [&body](uint16_t value) {
        body.push_back(static_cast<uint8_t>(value & 0xFF));
        body.push_back(static_cast<uint8_t>(value >> 8));
    };
    // The same conversion as WriteDecFloat, but into the body, because nothing may reach the
    // stream before the offset is known.
    const auto decFloat = [&body](float value) {
        uint8_t ieee[4];
        std::memcpy(ieee, &value, sizeof(ieee));
        const uint8_t exponent = ieee[3] == 0x80 ? 0 : ieee[3];
        uint8_t out[4] = {ieee[2], exponent, ieee[0], ieee[1]};
        if (out[0] != 0 || out[1] != 0 || out[2] != 0 || out[3] != 0)
            out[1] = AddToExponent(out[1], 1);
        body.insert(body.end(), out, out + 4);
    };
    const KViconValue* value = record.IsGroup() ? nullptr : record.mValue;
    if (value && value->GetType() != KViconValue::eNone) {
        const uint32_t type = value->GetType();
        const int size = value->GetElementSize();
        int8_t fileType = 0;
        // The file has four element types, so doubles are written as floats and integers of two
        // bytes or more as words, of which the low 16 bits are kept.
        if (type == KViconValue::eChar)
            fileType = -1;
        else if (type == KViconValue::eFloat || type == KViconValue::eDouble)
            fileType = 4;
        else
            fileType = static_cast<int8_t>(size >= 2 ? 2 : 1);
        body.push_back(static_cast<uint8_t>(fileType));
        const int dimensions = value->GetDimensionCount();
        // A single element is written with a dimension count of 0, which ReadRecord turns back
        // into one dimension of size 1.
        if (dimensions == 1 && value->GetDimension(0) == 1) {
            body.push_back(0);
        } else {
            // The count and every size take one byte each, so neither may exceed 255. The sizes go
            // out fastest-varying first, the order ReadRecord reverses.
            body.push_back(static_cast<uint8_t>(dimensions));
            for (int i = dimensions - 1; i >= 0; --i)
                body.push_back(static_cast<uint8_t>(value->GetDimension(i)));
        }
        const int64_t count = value->GetElementCount();
        for (int64_t i = 0; i < count; ++i) {
            const double element = value->GetElementAsDouble(i);
            if (fileType == 4)
                decFloat(ToFloat(element));
            else if (fileType == 2)
                word(static_cast<uint16_t>(Saturated<int32_t>(element) & 0xFFFF));
            else
                body.push_back(static_cast<uint8_t>(Saturated<int32_t>(element) & 0xFF));
        }
    } else if (!record.IsGroup()) {
        // Type 0 with no dimensions stands for an empty value; ReadRecord finds no known type in
        // it and makes an empty value again.
        body.push_back(0);
        body.push_back(0);
    }
    const size_t description = record.mDescription ? std::min<size_t>(std::strlen(record.mDescription), 255) : 0;
    body.push_back(static_cast<uint8_t>(description));
    body.insert(body.end(), record.mDescription, record.mDescription + description);

    // Names are cut at 127 characters because the length shares a signed byte with the lock: a
    // locked five-character name is written as -5, or 0xFB.
    const int nameLength = static_cast<int>(std::min<size_t>(std::strlen(record.mName), 127));
    WriteByte(static_cast<uint8_t>(record.mLocked ? -nameLength : nameLength));
    WriteByte(static_cast<uint8_t>(record.mId));
    WriteRaw(record.mName, static_cast<size_t>(nameLength));
    // The offset includes its own two bytes, so a body of 18 gives 20. With at least the
    // description length in the body it is 3 or more, so ReadRecord does not take a record written
    // here for the last one; the section has to end with a zero length or id byte.
    WriteWord(static_cast<uint16_t>(std::min<size_t>(body.size() + 2, 0xFFFF)));
    WriteRaw(body.data(), body.size());
}

// The inverse of ReadPoint, with the same choice of layout by the sign of scale. False means a
// coordinate does not fit the integer layout; stream errors show up in WriteFailed instead.
bool KViconLoaderBase::WritePoint(const KViconPoint& point, double scale, double unitFactor)
{
    const double coordinates[3] = {point.mX, point.mY, point.mZ};
    if (scale >= 0.0) {
        uint16_t words[3];
        for (int i = 0; i < 3; ++i) {
            const double units = std::trunc(coordinates[i] / (scale * unitFactor));
            // All three coordinates are checked before any is written, so a refused point leaves
            // the stream untouched. The negated test also refuses NaN, and a scale of 0 is refused
            // because the division yields infinity or NaN.
            if (!(units >= -32768.0 && units <= 32767.0))
                return false;
            words[i] = static_cast<uint16_t>(static_cast<int>(units) & 0xFFFF);
        }
        for (uint16_t w : words)
            WriteWord(w);
        // The residual goes out as 0 and the camera bits stay clear; of the point's extra fields
        // just mValid is kept, in the top bit.
        WriteByte(0);
        WriteByte(point.mValid ? 0 : 0x80);
        return true;
    }
    for (double c : coordinates)
        WriteDecFloat(ToFloat(c / unitFactor));
    WriteDecFloat(point.mValid ? 0.0f : -1.0f);
    return true;
}

} // namespace zelsdk_2012_0
