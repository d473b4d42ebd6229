// Array values: writing them packed (and perhaps deflated) or as a nested "a" field, and
// reading them back.

#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelarrayinto.h"
#include "fileio/kzelfield.h"
#include "fileio/kzelfieldzlib.h"
#include "fileio/kzelimpl.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// WriteArray picks one of these texts as its refusal and hands it to RecordError as eInvalidData;
// kCompressionFailed alone belongs to a write already under way in WriteBinaryArray.
constexpr char kNegativeCount[] = "Write Array Count : negative count";
constexpr char kNullPointer[] = "Write Field Error : NULL pointer received";
constexpr char kNoArrays[] = "Write field error : Arrays are not supported in ZEL files versions prior to 7.0";
constexpr char kSizeBelowOne[] = "Write Array Error : Size must be at least one.";
constexpr char kTooManyEntries[] = "Write Array Error : Attempt to write too many entries in the array.";
constexpr char kCompressionFailed[] = "Error writing compressed array data";

// The entry cap decides for one-byte elements. From two bytes on the byte cap is tighter: 2^30
// shorts would take 2147483648 bytes, one more than INT_MAX.
constexpr uint64_t kMaxEntries = uint64_t(1) << 30;
constexpr uint64_t kMaxArrayBytes = INT_MAX;
// Element texts break the line after the tuple that passes this many characters.
constexpr uint64_t kAsciiArrayLine = 2048;
// One code byte plus the twelve header bytes that WriteBinaryArray puts before the elements.
constexpr int kArrayHeaderSize = 13;

// Copies the element out with memcpy because a caller's stride may leave it unaligned. The result
// is the length, and no zero byte follows the text; the longest 64-bit value takes 20 characters,
// so the 24 allowed hold it.
template <class T>
int IntegerText(char* text, const void* element)
{
    T value;
    std::memcpy(&value, element, sizeof value);
    return static_cast<int>(std::to_chars(text, text + 24, value).ptr - text);
}

// A bool's byte, whatever it holds, as its decimal value.
int BoolText(char* text, const void* element) { return IntegerText<unsigned char>(text, element); }

// Digits is a count of significant digits, not of decimals. A float 0.1f widens to
// 0.10000000149..., and seven digits bring it back to 0.1. Exponents appear where the general
// format prefers them.
template <class T, int Digits>
int FloatingText(char* text, const void* element)
{
    T value;
    std::memcpy(&value, element, sizeof value);
    const auto result = std::to_chars(text, text + 32, static_cast<double>(value), std::chars_format::general, Digits);
    return result.ec == std::errc() ? static_cast<int>(result.ptr - text) : 0;
}

// Collects the text of an ASCII array and hands it to the file in large pieces.
class TextOut
{
public:
    explicit TextOut(KChainedFile& file) : mFile(file) {}
    // Flushing here puts the last piece into the file when WriteAsciiArray returns, so it lands
    // before whatever WriteArray does next through FinishWrite.
    ~TextOut() { Flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // Gives a place with at least 64 free bytes: at 4032 used bytes exactly 64 remain, and from
    // 4033 on the buffer is flushed first. The caller writes there and then reports the length
    // through Used; a further call to Room may empty the buffer and hand out its start.
    char* Room()
    {
        if (mUsed > sizeof mText - 64)
            Flush();
        return mText + mUsed;
    }
    void Used(int count) { mUsed += static_cast<size_t>(count); }
    // Takes short texts of at most 64 characters, since that is what Room promises; a longer one
    // would run past the buffer.
    void Put(const char* text)
    {
        const size_t length = std::strlen(text);
        std::memcpy(Room(), text, length);
        mUsed += length;
    }
    void Flush()
    {
        if (mUsed > 0)
            mFile.Write(mText, mUsed);
        mUsed = 0;
    }

private:
    KChainedFile& mFile;
    char mText[4096];
    size_t mUsed = 0;
};

} // namespace

// The common path of the typed writers: it checks the arguments, settles the stride and chooses
// the binary or the text form. The code matters to the binary form alone and toText to the text
// form alone. Nothing is written when a check fails, and the first failing check supplies the
// message.
void KZel::WriteArray(char code, int elementSize, KZelElementText toText, int count, const void* values, int size,
                      int stride)
{
    if (!CanWrite())
        return;
    KZelImpl& d = *mImpl;
    const char* refusal = nullptr;
    // Both factors are widened before multiplying, so the product cannot wrap. A negative count or
    // a size below one gives 0 here, which keeps a negative number from turning into a huge
    // unsigned one; the checks below refuse both cases.
    const uint64_t elements = count < 0 || size < 1 ? 0 : static_cast<uint64_t>(count) * static_cast<uint64_t>(size);
    if (d.mFieldState == 0)
        refusal = kZelFieldNotOpened;
    else if (count < 0)
        refusal = kNegativeCount;
    else if (count != 0 && !values)
        refusal = kNullPointer;
    else if (!d.mZel7Support)
        refusal = kNoArrays;
    else if (size < 1)
        refusal = kSizeBelowOne;
    else if (elements > kMaxEntries || elements * static_cast<uint64_t>(elementSize) > kMaxArrayBytes)
        refusal = kTooManyEntries; // also what its bytes' 32-bit length could not hold
    if (refusal) {
        RecordError(eInvalidData, refusal);
        return;
    }
    // Stride 0 stands for tuples without gaps: three doubles per tuple give 24 bytes.
    if (stride == 0)
        stride = size * elementSize;
    if (d.mBinary)
        WriteBinaryArray(code, elementSize, elements, values, size, stride);
    else
        WriteAsciiArray(elementSize, toText, count, values, size, stride);
    // Counts the value just written. WriteAsciiArray reads this state to decide whether a comma
    // must separate its array from an earlier value.
    ++d.mFieldState;
    FinishWrite();
}

// Writes the code byte, then three 32-bit numbers (element count, 0 for plain or 1 for deflated,
// payload length), then the payload. WriteArray has checked the ranges, so the count and the
// length fit their 32 bits and size is at least one.
void KZel::WriteBinaryArray(char code, int elementSize, uint64_t elements, const void* values, int size, int stride)
{
    KZelImpl& d = *mImpl;
    KChainedFile& file = *d.mFile;
    const int count = static_cast<int>(elements / static_cast<uint64_t>(size));
    const uint64_t bytes = elements * static_cast<uint64_t>(elementSize);
    const uint64_t tupleBytes = static_cast<uint64_t>(size) * static_cast<uint64_t>(elementSize);
    KZelFieldZlib zlib;
    // The order of the tests matters for cost: the compressor looks at the values only when
    // compression is switched on and the array reaches the minimum size.
    const bool compress = d.mCompressArrays && static_cast<int64_t>(bytes) >= d.mCompressMinimumSize &&
                          zlib.IsCompressionRecommended(values, count, size, stride, elementSize);
    // The position is taken between the code byte and the header, so the header alone can be
    // rewritten once the real payload length is known.
    uint32_t headerAt = 0;
    if (!WriteBytes(&code, 1) || !Position32(headerAt))
        return;
    unsigned char header[12];
    KZelPutU32(header, static_cast<uint32_t>(elements));
    KZelPutU32(header + 4, compress ? 1 : 0);
    KZelPutU32(header + 8, static_cast<uint32_t>(bytes));
    WriteBytes(header, sizeof header);
    uint64_t written = 0;
    if (compress) {
        zlib.CompressionLevel(d.mCompressLevel);
        KZelFieldZlibFileConsumer consumer(&file);
        const int result = zlib.CompressBuffer(consumer, values, count, size, stride, elementSize);
        if (result < 1)
            RecordError(eWriteError, kCompressionFailed);
        // A negative result still carries a byte count in its magnitude, and the header must cover
        // what reached the file. Widening before the negation keeps the smallest int from
        // overflowing.
        written = static_cast<uint64_t>(result < 0 ? -static_cast<int64_t>(result) : result);
    } else if (static_cast<uint64_t>(stride) == tupleBytes) {
        // With no gaps between tuples one write covers the array. An empty array skips it, because
        // its values pointer may be null.
        written = count > 0 ? file.Write(values, bytes) : 0;
    } else {
        // With gaps, one write per tuple leaves the padding out: tuples of 24 bytes at a stride of
        // 32 put 24 bytes each into the file.
        const char* tuple = static_cast<const char*>(values);
        for (int i = 0; i < count; ++i, tuple += stride)
            written += file.Write(tuple, tupleBytes);
    }
    if (written != bytes) {
        // The stored length is what went to the file: for a compressed array, the stream's.
        const long end = file.GetPosition();
        KZelPutU32(header + 8, static_cast<uint32_t>(written));
        file.SetPosition(static_cast<long>(headerAt));
        WriteBytes(header, sizeof header);
        file.SetPosition(end);
    }
    AddValueBytes(kArrayHeaderSize + written);
}

// Writes the array as a star and its element count, then a nested block with one field. Two tuples
// of three become "*6 {", a line "a: 1,2,3,4,5,6" and a closing brace on its own line, the layout
// that the quick text reader expects.
void KZel::WriteAsciiArray(int elementSize, KZelElementText toText, int count, const void* values, int size, int stride)
{
    KZelImpl& d = *mImpl;
    TextOut out(*d.mFile);
    if (d.mFieldState > 1)
        out.Put(",");
    // The line length goes on from the column the file is at, and a negative column counts as 0.
    uint64_t line = static_cast<uint64_t>(d.mColumn > 0 ? d.mColumn : 0);
    char* head = out.Room();
    head[0] = '*';
    char* end = std::to_chars(head + 1, head + 24, static_cast<uint64_t>(count) * static_cast<uint64_t>(size)).ptr;
    // Six characters: blank, brace, line end, a, colon, blank. The count before them has at most
    // ten digits, so the head fits well inside the 64 bytes from Room.
    std::memcpy(end, " {\na: ", 6);
    const int headLength = static_cast<int>(end + 6 - head);
    out.Used(headLength);
    line += static_cast<uint64_t>(headLength);
    if (line > kAsciiArrayLine) {
        out.Put("\n");
        line = 0;
    }
    const char* tuple = static_cast<const char*>(values);
    for (int t = 0; t < count; ++t, tuple += stride) {
        for (int e = 0; e < size; ++e) {
            if (e > 0) {
                out.Put(",");
                ++line;
            }
            const int length = toText(out.Room(), tuple + static_cast<int64_t>(e) * elementSize);
            out.Used(length);
            line += static_cast<uint64_t>(length);
        }
        // The comma goes out before a possible line break, so a broken line ends with its comma
        // and the next one begins with a number.
        if (t + 1 < count) {
            out.Put(",");
            ++line;
        }
        // Tested once per tuple, which keeps a tuple on one line even when it passes the limit
        // midway.
        if (line > kAsciiArrayLine) {
            out.Put("\n");
            line = 0;
        }
    }
    // The closing brace needs a line of its own. When the last tuple has just caused a break, line
    // is 0 and no empty line is added.
    if (line > 0)
        out.Put("\n");
    out.Put("} ");
    // The brace and the blank after it are the two characters on the current line.
    d.mColumn = 2;
}

void KZel::FieldWriteArraySBytes(int count, const signed char* values, int size, int stride)
{
    // Signed and unsigned bytes share a code, so their binary form is the same. The text differs:
    // the byte 255 becomes -1 here and 255 in FieldWriteArrayBytes.
    WriteArray('c', 1, &IntegerText<signed char>, count, values, size, stride);
}

void KZel::FieldWriteArrayBytes(int count, const unsigned char* values, int size, int stride)
{
    WriteArray('c', 1, &IntegerText<unsigned char>, count, values, size, stride);
}

void KZel::FieldWriteArrayB(int count, const bool* values, int size, int stride)
{
    WriteArray('b', 1, &BoolText, count, values, size, stride);
}

void KZel::FieldWriteArrayShort(int count, const short* values, int size, int stride)
{
    WriteArray('h', 2, &IntegerText<short>, count, values, size, stride);
}

void KZel::FieldWriteArrayUShort(int count, const unsigned short* values, int size, int stride)
{
    WriteArray('h', 2, &IntegerText<unsigned short>, count, values, size, stride);
}

void KZel::FieldWriteArrayI(int count, const int* values, int size, int stride)
{
    WriteArray('i', 4, &IntegerText<int>, count, values, size, stride);
}

void KZel::FieldWriteArrayUI(int count, const unsigned int* values, int size, int stride)
{
    WriteArray('i', 4, &IntegerText<unsigned int>, count, values, size, stride);
}

void KZel::FieldWriteArrayLL(int count, const int64_t* values, int size, int stride)
{
    WriteArray('l', 8, &IntegerText<int64_t>, count, values, size, stride);
}

void KZel::FieldWriteArrayULL(int count, const uint64_t* values, int size, int stride)
{
    WriteArray('l', 8, &IntegerText<uint64_t>, count, values, size, stride);
}

void KZel::FieldWriteArrayF(int count, const float* values, int size, int stride)
{
    WriteArray('f', 4, &FloatingText<float, 7>, count, values, size, stride);
}

void KZel::FieldWriteArrayD(int count, const double* values, int size, int stride)
{
    WriteArray('d', 8, &FloatingText<double, 15>, count, values, size, stride);
}

// Reading.

KZelFieldInstance* KZel::TakeArray(char code, int& index)
{
    // An ASCII array has the type 'a' whatever its elements are, while a binary one must carry the
    // code asked for. On a mismatch the read position stays put, so the caller can still read the
    // value as something else; past the last value the type is 'S', which matches no array.
    KZelFieldInstance* instance = CurrentInstance();
    if (!instance)
        return nullptr;
    index = instance->GetCurrentValue();
    if (instance->GetValueType(index) != (instance->IsBinary() ? code : 'a'))
        return nullptr;
    instance->IncCurrentValue();
    return instance;
}

// On failure count is 0 and the pointer leads to a placeholder element. A converted array lives in
// the instance's scratch block and lasts until that instance's next conversion; an unconverted one
// points into the record.
template <class T>
const T* KZel::ReadArray(int& count, char code)
{
    count = 0;
    int index = 0;
    KZelFieldInstance* instance = TakeArray(code, index);
    if (!instance)
        return KZelEmptyArrayElement<T>();
    // A null pointer whose type alone selects the GetValueArray overload for T.
    T* tag = nullptr;
    const KZelFieldArray<T> array = instance->GetValueArray(index, mImpl->mByteSwap, *mImpl->mCurrentFieldList, tag);
    count = array.mCount;
    return array.mValues;
}

namespace {

// Overloads exist for int and double alone, so KZelArrayInto does not compile for other element
// types.
constexpr char ArrayCode(const int*) { return 'i'; }
constexpr char ArrayCode(const double*) { return 'd'; }

} // namespace

// Text arrays are read at once through the ordinary reader. For a binary array the value is taken
// and its header checked, but decoding waits for Decode. A refused header leaves the count at 0
// although the value has been taken.
template <class T>
KZelArrayInto<T>::KZelArrayInto(KZel& zel)
{
    KZelFieldInstance* instance = zel.CurrentInstance();
    if (!instance || !instance->IsBinary()) {
        mReady = zel.FieldReadArray(mCount, static_cast<const T*>(nullptr));
        return;
    }
    int index = 0;
    instance = zel.TakeArray(ArrayCode(static_cast<const T*>(nullptr)), index);
    if (instance && instance->PendingArray(index, zel.mImpl->mByteSwap, sizeof(T), mPending))
        mCount = mPending.mCount;
}

// The target needs room for GetCount elements. Nothing is used up, so the same array can be
// decoded again while the record is open.
template <class T>
bool KZelArrayInto<T>::Decode(T* target) const
{
    if (mCount <= 0 || !target)
        return false;
    if (!mReady)
        return KZelFieldInstance::DecodeArray(mPending, sizeof(T), false, target);
    std::memcpy(static_cast<void*>(target), mReady, sizeof(T) * static_cast<size_t>(mCount));
    return true;
}

// These match the extern template declarations in the header: other sources link to the code
// produced here.
template class KZelArrayInto<int>;
template class KZelArrayInto<double>;

// The code names the stored width and T how the bits are seen: 'c', 'h', 'i' and 'l' each serve a
// signed and an unsigned reader.
const signed char* KZel::FieldReadArraySBytes(int& count) { return ReadArray<signed char>(count, 'c'); }
const unsigned char* KZel::FieldReadArrayBytes(int& count) { return ReadArray<unsigned char>(count, 'c'); }
const bool* KZel::FieldReadArrayB(int& count) { return ReadArray<bool>(count, 'b'); }
const short* KZel::FieldReadArrayShort(int& count) { return ReadArray<short>(count, 'h'); }
const unsigned short* KZel::FieldReadArrayUShort(int& count) { return ReadArray<unsigned short>(count, 'h'); }
const int* KZel::FieldReadArrayI(int& count) { return ReadArray<int>(count, 'i'); }
const unsigned int* KZel::FieldReadArrayUI(int& count) { return ReadArray<unsigned int>(count, 'i'); }
const int64_t* KZel::FieldReadArrayLL(int& count) { return ReadArray<int64_t>(count, 'l'); }
const uint64_t* KZel::FieldReadArrayULL(int& count) { return ReadArray<uint64_t>(count, 'l'); }
const float* KZel::FieldReadArrayF(int& count) { return ReadArray<float>(count, 'f'); }
const double* KZel::FieldReadArrayD(int& count) { return ReadArray<double>(count, 'd'); }

// The unnamed pointer is not read; its type picks the reader, which lets templates such as
// KZelArrayInto ask for an array of their own T.
const signed char* KZel::FieldReadArray(int& count, const signed char*) { return FieldReadArraySBytes(count); }
const unsigned char* KZel::FieldReadArray(int& count, const unsigned char*) { return FieldReadArrayBytes(count); }
const bool* KZel::FieldReadArray(int& count, const bool*) { return FieldReadArrayB(count); }
const short* KZel::FieldReadArray(int& count, const short*) { return FieldReadArrayShort(count); }
const unsigned short* KZel::FieldReadArray(int& count, const unsigned short*) { return FieldReadArrayUShort(count); }
const int* KZel::FieldReadArray(int& count, const int*) { return FieldReadArrayI(count); }
const unsigned int* KZel::FieldReadArray(int& count, const unsigned int*) { return FieldReadArrayUI(count); }
const int64_t* KZel::FieldReadArray(int& count, const int64_t*) { return FieldReadArrayLL(count); }
const uint64_t* KZel::FieldReadArray(int& count, const uint64_t*) { return FieldReadArrayULL(count); }
const float* KZel::FieldReadArray(int& count, const float*) { return FieldReadArrayF(count); }
const double* KZel::FieldReadArray(int& count, const double*) { return FieldReadArrayD(count); }

} // namespace zelsdk_2012_0
