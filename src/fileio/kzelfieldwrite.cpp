// The record writer: fields, values and blocks in the binary and the ASCII form.

#include "core/kzelbase64encoder.h"
#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelimpl.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr char kNullValue[] = "Write field error : NULL value";
constexpr char kFieldNotClosed[] = "Begin Field error last field not closed";
constexpr char kRawTooLarge[] = "Raw data size too large for current file mode";
constexpr char kNameTooLong[] = "Begin Field error name longer than 255 bytes";
constexpr char kTextTooLong[] = "Write field error : text with \"::\" longer than 4095 bytes";
constexpr char kNestedTooDeep[] = "Block error nesting deeper than 199 blocks";
constexpr char kNoBlockOpen[] = "Block error no block to close";
constexpr char kNegativeRawSize[] = "Write field error : negative raw data size";

// The binary record header holds the name's length in one byte, hence 255; the ASCII form keeps to
// the same limit.
constexpr int kMaxNameLength = 255;
// The stored form of a text with "::" is rearranged in a buffer of this size.
constexpr size_t kMaxSeparatedText = 4095;
// The largest raw value in bytes before encoding. Base64 turns 3 bytes into 4 characters, so 762
// bytes become 1016 characters between the quotes and 2688 become 3584.
constexpr int kBinaryRawLimit = INT_MAX;
constexpr int kAsciiRawLimit = 762;
constexpr int kWideAsciiRawLimit = 2688;

// "%f" of the widened value, without trailing zeros and then without a trailing '.'.
int FormatFloat(char* text, size_t size, float value)
{
    // The widest float has 39 digits before the point; with sign, point and six decimals that is
    // 47 characters, which fits the caller's 64.
    const auto result = std::to_chars(text, text + size, static_cast<double>(value), std::chars_format::fixed, 6);
    char* end = result.ec == std::errc() ? result.ptr : text;
    while (end > text && end[-1] == '0')
        --end;
    // The point stops the loop above, so zeros of the whole part survive: 100 is printed as
    // 100.000000, cut to "100." and then to "100", while 1.5 ends as "1.5".
    if (end > text && end[-1] == '.')
        --end;
    return static_cast<int>(end - text);
}

// "%.15g".
int FormatDouble(char* text, size_t size, double value)
{
    const auto result = std::to_chars(text, text + size, value, std::chars_format::general, 15);
    return result.ec == std::errc() ? static_cast<int>(result.ptr - text) : 0;
}

// A named value writer: the field, its values, its end.
template <class Write>
void WholeField(KZel& engine, const char* name, Write write)
{
    // When the begin is refused it records an error, and CanWrite then turns the value and the end
    // into no-ops; no stray value is written for a refused name.
    engine.FieldWriteBegin(name);
    write();
    engine.FieldWriteEnd();
}

// Every write goes down the file's chain of layers: the pieces of a name or a short value are
// gathered and written at once. The bytes are the same.
constexpr size_t kGathered = 512;

// These characters separate items in the ASCII form, so a name that contains one has to stand in
// quotes to be read back as one name.
bool NeedsQuotes(const char* name)
{
    return std::strpbrk(name, "@:;, \t\n\r") != nullptr;
}

} // namespace

// Shared steps.

void KZel::RecordError(int id, const char* text)
{
    // The first error is the one that explains the rest: it stays.
    if (mImpl->mError.GetLastErrorID() >= 0)
        return;
    // An id of zero or more means that an error is set, which is why the test above uses >= 0.
    if (text)
        mImpl->mError.SetLastError(id, text);
    else
        mImpl->mError.SetLastErrorID(id);
}

// A recorded error closes the writer: further field calls return at this test, so one failure
// stops the output instead of leaving a gap in the middle.
bool KZel::CanWrite() const
{
    return mImpl && mImpl->mError.GetLastErrorID() < 0 && mImpl->mFile && mImpl->mFile->IsOpened();
}

bool KZel::CanWriteValue()
{
    if (!CanWrite())
        return false;
    // mFieldState is 0 with no field open, 1 after the field's begin and one more for each value
    // written. The value writers use it to tell the first value, which takes no comma, from the
    // later ones.
    if (mImpl->mFieldState != 0)
        return true;
    RecordError(eInvalidData, kZelFieldNotOpened);
    return false;
}

void KZel::FinishWrite()
{
    // Asks the file for its error once at the end of a step; the writers can therefore ignore the
    // results of the single WriteBytes calls before it.
    if (mImpl && mImpl->mFile && mImpl->mFile->GetError() != 0)
        RecordError(eWriteError, nullptr);
}

bool KZel::WriteBytes(const void* data, uint64_t count)
{
    return count == 0 || mImpl->mFile->Write(data, count) == count;
}

bool KZel::Position32(uint32_t& position)
{
    const long current = mImpl->mFile->GetPosition();
    // Record headers store absolute file positions in 32 bits. A negative position, the sign of a
    // failed query, is refused along with one that is too large.
    if (current < 0 || static_cast<unsigned long>(current) > UINT32_MAX) {
        RecordError(eWriteError, "File too large for its 32-bit positions");
        return false;
    }
    position = static_cast<uint32_t>(current);
    return true;
}

// Books one value of the open record before its bytes are written, so a refused value leaves
// nothing in the file. The count covers the type code and any length prefix: an int is 5 bytes, a
// text of 10 characters is 15.
bool KZel::AddValueBytes(uint64_t bytes)
{
    KZelRecordFrame& frame = mImpl->mRecordFrames[mImpl->mNestingLevel];
    // The sum is made in 64 bits and compared before it is stored, so neither 32-bit total can
    // wrap.
    if (frame.mValueBytes + bytes > UINT32_MAX || frame.mValueCount == UINT32_MAX) {
        RecordError(eWriteError, "Record values too large for their 32-bit length");
        return false;
    }
    frame.mValueBytes += static_cast<uint32_t>(bytes);
    ++frame.mValueCount;
    return true;
}

// Goes back and fills in the 12 bytes left zero when the record was begun. A record at 100 named
// "Size" with one int takes 13 + 4 + 5 bytes: its header receives end 122, count 1 and value
// length 5.
void KZel::CompleteRecord(uint32_t endOffset)
{
    KZelRecordFrame& frame = mImpl->mRecordFrames[mImpl->mNestingLevel];
    // Start 0 marks a level on which no record has been begun yet, as for the first field of a
    // block.
    if (frame.mStartPosition == 0)
        return;
    frame.mEndOffset = endOffset;
    unsigned char header[12];
    KZelPutU32(header, frame.mEndOffset);
    KZelPutU32(header + 4, frame.mValueCount);
    KZelPutU32(header + 8, frame.mValueBytes);
    KChainedFile& file = *mImpl->mFile;
    // The write position is kept and restored, because the next record has to follow the last byte
    // written and not the patched header.
    const long back = file.GetPosition();
    file.SetPosition(static_cast<long>(frame.mStartPosition));
    WriteBytes(header, sizeof header);
    file.SetPosition(back);
}

// Ends a binary level: the last record of the level gets its end offset, then 13 zero bytes
// follow, the size of a header with an empty name. The ASCII form closes its blocks with a brace
// and needs none of this.
void KZel::WriteNullRecord()
{
    if (!CanWrite() || !mImpl->mBinary)
        return;
    uint32_t position = 0;
    if (!Position32(position))
        return;
    CompleteRecord(position);
    KZelRecordFrame& frame = mImpl->mRecordFrames[mImpl->mNestingLevel];
    frame = KZelRecordFrame();
    frame.mStartPosition = position;
    static const unsigned char kNullRecord[13] = {};
    WriteBytes(kNullRecord, sizeof kNullRecord);
    FinishWrite();
}

void KZel::WriteSpaces(uint64_t count)
{
    static const char kSpaces[] = "                                                                ";
    while (count > 0) {
        // The array's terminating zero byte is left out of the chunk.
        const uint64_t chunk = count < sizeof kSpaces - 1 ? count : sizeof kSpaces - 1;
        WriteBytes(kSpaces, chunk);
        count -= chunk;
    }
}

void KZel::AsciiIndent(int depth) { WriteSpaces(static_cast<uint64_t>(depth) * 4); }

void KZel::AddToColumn(uint64_t count)
{
    const uint64_t column = static_cast<uint64_t>(mImpl->mColumn) + count;
    // Held at INT_MAX rather than overflowing, so a huge value still compares as past the wrap
    // width.
    mImpl->mColumn = column > INT_MAX ? INT_MAX : static_cast<int>(column);
}

// The column counts value lengths, not the real column: one addition and one comparison per
// value.
void KZel::AsciiWrap()
{
    KZelImpl& d = *mImpl;
    // Called after a value, so the line breaks behind the value that crossed the width; the comma
    // of the next value then opens the new line.
    if (d.mColumn <= d.mWrapWidth)
        return;
    WriteBytes("\n", 1);
    WriteSpaces(static_cast<uint64_t>(d.mContinuationIndent));
    d.mColumn = d.mContinuationIndent;
}

// Writes the type code and then size bytes, lowest first, whatever the machine's own order. 258 as
// an 'I' gives the bytes 'I', 2, 1, 0, 0. The buffer holds a code and at most 8 bytes.
void KZel::PutBinaryValue(char code, uint64_t bits, int size)
{
    if (!AddValueBytes(static_cast<uint64_t>(size) + 1))
        return;
    unsigned char value[9];
    value[0] = static_cast<unsigned char>(code);
    for (int i = 0; i < size; ++i)
        value[1 + i] = static_cast<unsigned char>(bits >> (8 * i));
    WriteBytes(value, static_cast<uint64_t>(size) + 1);
    ++mImpl->mFieldState;
    FinishWrite();
}

// The comma goes before a value, not after it, so no value needs to know whether it is the last.
// The text must already be in its final form: nothing is escaped here.
void KZel::PutAsciiValue(const char* text, int length)
{
    KZelImpl& d = *mImpl;
    // Strictly less, since the comma takes one of the 512 bytes; a longer text goes out in two
    // writes.
    if (d.mFieldState > 1 && length >= 0 && static_cast<size_t>(length) < kGathered) {
        char gathered[kGathered];
        gathered[0] = ',';
        std::memcpy(gathered + 1, text, static_cast<size_t>(length));
        WriteBytes(gathered, static_cast<uint64_t>(length) + 1);
        AddToColumn(1);
    } else {
        if (d.mFieldState > 1) {
            WriteBytes(",", 1);
            AddToColumn(1);
        }
        WriteBytes(text, static_cast<uint64_t>(length));
    }
    AddToColumn(static_cast<uint64_t>(length));
    AsciiWrap();
    ++d.mFieldState;
    FinishWrite();
}

// The value's bits in 64 bits; signed values sign-extended.
void KZel::WriteInteger(char code, int size, uint64_t bits, bool isSigned)
{
    // Binary output keeps the low size bytes of bits, ASCII prints the full number. A byte of -1
    // is therefore stored as 255 in binary and printed as -1, which is why isSigned matters for
    // the ASCII form alone.
    if (!CanWriteValue())
        return;
    if (mImpl->mBinary) {
        PutBinaryValue(code, bits, size);
        return;
    }
    // Both 64-bit extremes need at most 20 characters, so the conversion cannot run out of room.
    char text[24];
    const auto result = isSigned ? std::to_chars(text, text + sizeof text, static_cast<int64_t>(bits))
                                 : std::to_chars(text, text + sizeof text, bits);
    PutAsciiValue(text, static_cast<int>(result.ptr - text));
}

void KZel::WriteSigned(char code, int size, int64_t value) { WriteInteger(code, size, static_cast<uint64_t>(value), true); }

void KZel::WriteUnsigned(char code, int size, uint64_t value) { WriteInteger(code, size, value, false); }

void KZel::WriteFloatValue(float value)
{
    if (!CanWriteValue())
        return;
    if (mImpl->mBinary) {
        // Copied as bytes to get the bit pattern; a conversion would store the rounded number
        // instead.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutBinaryValue('F', bits, 4);
        return;
    }
    char text[64];
    PutAsciiValue(text, FormatFloat(text, sizeof text, value));
}

void KZel::WriteDoubleValue(double value)
{
    if (!CanWriteValue())
        return;
    if (mImpl->mBinary) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutBinaryValue('D', bits, 8);
        return;
    }
    char text[32];
    PutAsciiValue(text, FormatDouble(text, sizeof text, value));
}

// The section and its version decide between ticks and seconds, in both forms. In binary the
// choice leaves its trace in the type code, 'L' or 'D', and ReadTime goes by that code.
void KZel::WriteTimeValue(KTime time)
{
    if (mImpl && KZelTimesAsTicks(mImpl->mCurrentSection, mImpl->mSectionVersions))
        WriteSigned('L', 8, time.Get());
    else
        WriteDoubleValue(time.GetSecondDouble());
}

void KZel::WriteText(const char* text)
{
    if (!CanWriteValue())
        return;
    if (!text) {
        RecordError(eInvalidData, kNullValue);
        return;
    }
    KZelImpl& d = *mImpl;
    const size_t length = std::strlen(text);
    if (d.mBinary) {
        const char* separator = std::strstr(text, "::");
        // Checked before anything is written, because the rearranged text is built in a fixed
        // buffer on the stack.
        if (separator && length > kMaxSeparatedText) {
            RecordError(eInvalidData, kTextTooLong);
            return;
        }
        // Five bytes of code and length precede the text. This call also refuses a text too long
        // for 32 bits, so the cast of the length below loses nothing.
        if (!AddValueBytes(static_cast<uint64_t>(length) + 5))
            return;
        unsigned char head[kGathered];
        head[0] = 'S';
        KZelPutU32(head + 1, static_cast<uint32_t>(length));
        // Up to 507 characters fit behind the five bytes and go out in the same write.
        if (!separator && length <= kGathered - 5) {
            std::memcpy(head + 5, text, length);
            WriteBytes(head, length + 5);
        } else {
            WriteBytes(head, 5);
        }
        if (separator) {
            // Stored name part first: "a::b" is kept as b, 0, 1, a.
            char stored[kMaxSeparatedText + 1];
            // Split at the first "::". "Model::Cube" has 5 characters before it and 4 after; the
            // bytes 0 and 1 take the place of the two colons, so the stored form keeps the length
            // of 11 already written.
            const size_t before = static_cast<size_t>(separator - text);
            const size_t after = length - before - 2;
            std::memcpy(stored, separator + 2, after);
            stored[after] = 0;
            stored[after + 1] = 1;
            std::memcpy(stored + after + 2, text, before);
            WriteBytes(stored, length);
        } else if (length > kGathered - 5) {
            WriteBytes(text, length);
        }
    } else {
        // mEscapeChars lists the characters that may not stand in a quoted text; the scan stops at
        // the first of them or at the end.
        const size_t plain = std::strcspn(text, d.mEscapeChars);
        if (plain == length && length + 4 <= kGathered) {
            // Most texts: nothing to escape, one write with their quotes.
            const size_t open = d.mFieldState == 1 ? 1 : 3;
            char gathered[kGathered];
            // Picks the tail of the three-character opening: the first value skips two characters
            // and takes the quote alone, later values take comma, space and quote.
            std::memcpy(gathered, ", \"" + 3 - open, open);
            std::memcpy(gathered + open, text, length);
            gathered[open + length] = '"';
            WriteBytes(gathered, open + length + 1);
            AddToColumn(open);
            AddToColumn(static_cast<uint64_t>(length) + 1);
            AsciiWrap();
            ++d.mFieldState;
            FinishWrite();
            return;
        }
        if (d.mFieldState == 1) {
            WriteBytes("\"", 1);
            AddToColumn(1);
        } else {
            WriteBytes(", \"", 3);
            AddToColumn(3);
        }
        // One library scan per run of plain characters: most texts have nothing to escape.
        const char* run = text;
        const char* const end = text + length;
        // Each turn writes the plain run before an escaped character, then its replacement, and
        // goes on behind it. When no such character is left the scan stops at the terminating
        // zero, which is end, and the loop finishes.
        for (const char* at = run + std::strcspn(run, d.mEscapeChars); at < end;
             at = run + std::strcspn(run, d.mEscapeChars)) {
            WriteBytes(run, static_cast<uint64_t>(at - run));
            // The position in mEscapeChars is also the index into kZelEscapeTexts, so the two must
            // stay in the same order.
            const char* replacement = kZelEscapeTexts[std::strchr(d.mEscapeChars, *at) - d.mEscapeChars];
            WriteBytes(replacement, std::strlen(replacement));
            run = at + 1;
        }
        WriteBytes(run, static_cast<uint64_t>(end - run));
        WriteBytes("\"", 1);
        // Counts the given characters, not the longer replacements.
        AddToColumn(static_cast<uint64_t>(length) + 1);
        AsciiWrap();
    }
    ++d.mFieldState;
    FinishWrite();
}

// Structure.

void KZel::FieldWriteBegin(const char* name)
{
    if (!CanWrite())
        return;
    if (!name) {
        RecordError(eInvalidData, kNullValue);
        return;
    }
    KZelImpl& d = *mImpl;
    // A name given in double quotes is stored without them.
    const char* stored = name;
    size_t length = std::strlen(name);
    // Only the binary form writes the stripped name; the ASCII form below works from the name as
    // given. The length limit applies to the stripped name in both.
    if (stored[0] == '"') {
        ++stored;
        --length;
        if (length > 0 && stored[length - 1] == '"')
            --length;
    }
    if (length > static_cast<size_t>(kMaxNameLength)) {
        RecordError(eInvalidData, kNameTooLong);
        return;
    }
    if (d.mFieldState != 0)
        RecordError(eInvalidData, kFieldNotClosed);
    d.mFieldState = 1;
    if (d.mBinary) {
        uint32_t position = 0;
        if (!Position32(position))
            return;
        // The previous record of this level ends where this one starts, so its header is completed
        // now. Blocks nested in it lie before this position and are covered by its end offset.
        CompleteRecord(position);
        KZelRecordFrame& frame = d.mRecordFrames[d.mNestingLevel];
        frame = KZelRecordFrame();
        frame.mStartPosition = position;
        // The name is at most 255 bytes: header and name fit together. The lengths stay zero
        // until the record is completed.
        unsigned char header[13 + kMaxNameLength];
        std::memset(header, 0, 12);
        header[12] = static_cast<unsigned char>(length);
        std::memcpy(header + 13, stored, length);
        WriteBytes(header, 13 + length);
    } else {
        const size_t given = std::strlen(name);
        const bool opens = given > 0 && name[0] == '"';
        const bool closes = given > 0 && name[given - 1] == '"';
        // The ASCII form adds just the quote that is missing: a name with one at its end gets one
        // in front, and the reverse. A name without quotes gets both when it contains a separator
        // character.
        const bool quoteFront = (closes && !opens) || (!opens && !closes && NeedsQuotes(name));
        const bool quoteBack = (opens && !closes) || (!opens && !closes && NeedsQuotes(name));
        const size_t indent = static_cast<size_t>(d.mDepth) * 4;
        const size_t total = indent + (quoteFront ? 1 : 0) + given + (quoteBack ? 1 : 0) + 2;
        // A name of 4 characters without quotes fits up to depth 126, at 504 + 4 + 2 bytes; deeper
        // fields take the piecewise path, which writes the same bytes.
        if (d.mDepth >= 0 && total <= kGathered) {
            char gathered[kGathered];
            char* at = gathered;
            std::memset(at, ' ', indent);
            at += indent;
            if (quoteFront)
                *at++ = '"';
            std::memcpy(at, name, given);
            at += given;
            if (quoteBack)
                *at++ = '"';
            *at++ = ':';
            *at++ = ' ';
            WriteBytes(gathered, static_cast<uint64_t>(at - gathered));
        } else {
            AsciiIndent(d.mDepth);
            if (quoteFront)
                WriteBytes("\"", 1);
            WriteBytes(name, given);
            if (quoteBack)
                WriteBytes("\"", 1);
            WriteBytes(": ", 2);
        }
    }
    d.mContinuationIndent = d.mDepth * d.mDepth + 4;
    // The count starts at the continuation indent, not at the width of the name just written, so a
    // first line and a continued line hold about the same amount of values.
    d.mColumn = d.mContinuationIndent;
    FinishWrite();
}

void KZel::FieldWriteEnd()
{
    if (!CanWrite())
        return;
    if (!mImpl->mBinary)
        WriteBytes("\n", 1);
    // Allows the next begin. A binary record is not finished here: its header stays open until the
    // next record or null record of the level, since nested blocks also count towards its end.
    mImpl->mFieldState = 0;
    FinishWrite();
}

void KZel::FieldWriteBlockBegin()
{
    if (!CanWrite())
        return;
    KZelImpl& d = *mImpl;
    if (d.mFieldState == 0)
        RecordError(eInvalidData, kZelFieldNotOpened);
    // mNestingLevel indexes mRecordFrames, so the limit has to be tested before the level goes up.
    if (d.mDepth >= kZelMaxNestingLevels - 1 || d.mNestingLevel >= kZelMaxNestingLevels - 1) {
        RecordError(eInvalidData, kNestedTooDeep);
        return;
    }
    // The enclosing field steps aside while its block is open; otherwise the first nested begin
    // would be taken for one made inside an unclosed field.
    d.mFieldState = 0;
    if (d.mBinary) {
        ++d.mNestingLevel;
        // A fresh frame with start 0, so that the block's first record does not complete a record
        // left from an earlier block at this level.
        d.mRecordFrames[d.mNestingLevel] = KZelRecordFrame();
    } else {
        WriteBytes(" {\n", 3);
    }
    ++d.mDepth;
    FinishWrite();
}

void KZel::FieldWriteBlockBegin(const char*) {}

void KZel::FieldWriteBlockEnd()
{
    if (!CanWrite())
        return;
    KZelImpl& d = *mImpl;
    if (d.mDepth <= 0 || (d.mBinary && d.mNestingLevel <= 0)) {
        RecordError(eInvalidData, kNoBlockOpen);
        return;
    }
    if (d.mBinary) {
        // The null record belongs to the block, so it is written before the level drops; it
        // completes the block's last record on the way. An empty block consists of this record
        // alone.
        WriteNullRecord();
        --d.mNestingLevel;
        --d.mDepth;
    } else {
        // The depth drops before the indent, so the brace lines up with the field that owns the
        // block. The newline after it comes from that field's FieldWriteEnd.
        --d.mDepth;
        AsciiIndent(d.mDepth);
        WriteBytes("}", 1);
        d.mFieldState = 0;
    }
    FinishWrite();
}

// Leaves the field and its block open for the object's own fields; FieldWriteObjectEnd closes them
// in reverse order. The type, when given, becomes the block's first field.
void KZel::FieldWriteObjectBegin(const char* name, const char* reference, const char* type)
{
    FieldWriteBegin(name);
    FieldWriteS(reference);
    FieldWriteBlockBegin();
    if (type)
        FieldWriteS("Type", type);
}

void KZel::FieldWriteObjectEnd()
{
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

void KZel::WriteComments(const char* text)
{
    if (!mImpl || mImpl->mError.GetLastErrorID() >= 0)
        return;
    // Checked apart from CanWrite, which would pass over a closed file in silence: here it is
    // recorded as an error.
    if (!mImpl->mFile || !mImpl->mFile->IsOpened()) {
        RecordError(eFileNotOpened, nullptr);
        return;
    }
    if (!text) {
        RecordError(eInvalidData, kNullValue);
        return;
    }
    if (mImpl->mBinary)
        return;
    AsciiIndent(mImpl->mDepth);
    // An empty text writes the indent and the newline without a semicolon, which gives a blank
    // line.
    if (*text) {
        WriteBytes(";", 1);
        WriteBytes(text, std::strlen(text));
    }
    WriteBytes("\n", 1);
    FinishWrite();
}

// The largest size FieldWriteR accepts for one value; larger data has to be split by the caller
// into several values of one field.
int KZel::GetFieldRMaxChunkSize() const
{
    if (!mImpl || mImpl->mBinary)
        return kBinaryRawLimit;
    return mImpl->mZel7Support ? kWideAsciiRawLimit : kAsciiRawLimit;
}

// Values.

void KZel::FieldWriteCH(char value)
{
    if (!CanWriteValue())
        return;
    if (mImpl->mBinary) {
        PutBinaryValue('C', static_cast<unsigned char>(value), 1);
        return;
    }
    // strchr also finds the terminating zero of the list, so a zero character is kept out of the
    // search; its index would lie past the last escape.
    const char* escape = value ? std::strchr(mImpl->mEscapeChars, value) : nullptr;
    if (escape) {
        const char* replacement = kZelEscapeTexts[escape - mImpl->mEscapeChars];
        PutAsciiValue(replacement, static_cast<int>(std::strlen(replacement)));
    } else {
        PutAsciiValue(&value, 1);
    }
}

void KZel::FieldWriteC(const char* text) { WriteText(text); }
void KZel::FieldWriteS(const char* text) { WriteText(text); }
void KZel::FieldWriteS(const KString& text) { WriteText(text.Buffer()); }
void KZel::FieldWriteObjectReference(const char* reference) { WriteText(reference); }
// Stored as a 32-bit integer of 1 or 0, the form FieldReadB reads back.
void KZel::FieldWriteB(bool value) { WriteSigned('I', 4, value ? 1 : 0); }
void KZel::FieldWriteByte(signed char value) { WriteSigned('Z', 1, value); }
void KZel::FieldWriteUByte(unsigned char value) { WriteUnsigned('Z', 1, value); }
void KZel::FieldWriteShort(short value) { WriteSigned('Y', 2, value); }
void KZel::FieldWriteUShort(unsigned short value) { WriteUnsigned('Y', 2, value); }
void KZel::FieldWriteI(int value) { WriteSigned('I', 4, value); }
void KZel::FieldWriteUI(unsigned int value) { WriteUnsigned('I', 4, value); }
void KZel::FieldWriteLL(int64_t value) { WriteSigned('L', 8, value); }
void KZel::FieldWriteULL(uint64_t value) { WriteUnsigned('L', 8, value); }
void KZel::FieldWriteF(float value) { WriteFloatValue(value); }
void KZel::FieldWriteD(double value) { WriteDoubleValue(value); }

// Each element becomes a value with its own type code: three floats are three values and 15 bytes
// in a binary record. A null array is accepted when count is 0.
void KZel::FieldWriteFn(const float* values, unsigned int count)
{
    if (!values && count > 0) {
        if (CanWrite())
            RecordError(eInvalidData, kNullValue);
        return;
    }
    for (unsigned int i = 0; i < count; ++i)
        WriteFloatValue(values[i]);
}

void KZel::FieldWrite3F(const float* values) { FieldWriteFn(values, 3); }
void KZel::FieldWrite4F(const float* values) { FieldWriteFn(values, 4); }

void KZel::FieldWriteDn(const double* values, unsigned int count)
{
    if (!values && count > 0) {
        if (CanWrite())
            RecordError(eInvalidData, kNullValue);
        return;
    }
    for (unsigned int i = 0; i < count; ++i)
        WriteDoubleValue(values[i]);
}

void KZel::FieldWrite3D(const double* values) { FieldWriteDn(values, 3); }
void KZel::FieldWrite4D(const double* values) { FieldWriteDn(values, 4); }
void KZel::FieldWriteT(KTime time) { WriteTimeValue(time); }

void KZel::FieldWriteTS(KTimeSpan span)
{
    // Written as two values, start first, in the order FieldReadTS takes them.
    WriteTimeValue(span.GetStart());
    WriteTimeValue(span.GetStop());
}

void KZel::FieldWriteR(const void* data, int size)
{
    if (!mImpl)
        return;
    // This refusal comes before everything else and is recorded in any case.
    if (size > GetFieldRMaxChunkSize()) {
        mImpl->mError.SetLastError(eInvalidData, kRawTooLarge);
        return;
    }
    if (!CanWrite())
        return;
    if (size < 0) {
        RecordError(eInvalidData, kNegativeRawSize);
        return;
    }
    if (!CanWriteValue())
        return;
    KZelImpl& d = *mImpl;
    if (d.mBinary) {
        if (!AddValueBytes(static_cast<uint64_t>(size) + 5))
            return;
        unsigned char head[5];
        head[0] = 'R';
        KZelPutU32(head + 1, static_cast<uint32_t>(size));
        WriteBytes(head, sizeof head);
        ++d.mFieldState;
        if (data)
            WriteBytes(data, static_cast<uint64_t>(size));
        else
            RecordError(eInvalidData, kNullValue);
    } else {
        if (!data) {
            RecordError(eInvalidData, kNullValue);
            return;
        }
        WriteAsciiRawValue(data, size);
    }
    FinishWrite();
}

// Raw bytes in the ASCII form: Base64 between quotes; a value after the first starts a line.
void KZel::WriteAsciiRawValue(const void* data, int size)
{
    KZelImpl& d = *mImpl;
    KString encoded;
    // Encoded in full before the first quote goes out, so a failure leaves no half-written value.
    // Size 0 skips the encoder and gives an empty pair of quotes.
    if (size > 0 && KZelBase64Encoder().Encode(data, size, encoded) < 0) {
        RecordError(eInvalidData, "Write field error : raw data cannot be encoded");
        return;
    }
    if (d.mFieldState == 1) {
        WriteBytes("\"", 1);
        AddToColumn(1);
    } else {
        WriteBytes(",\n \"", 4);
        AddToColumn(3);
    }
    WriteBytes(encoded.Buffer(), encoded.GetLen());
    WriteBytes("\"", 1);
    AddToColumn(encoded.GetLen() + 1);
    ++d.mFieldState;
}

// Named forms: a whole field.

void KZel::FieldWriteCH(const char* name, char value)
{
    WholeField(*this, name, [&] { FieldWriteCH(value); });
}

void KZel::FieldWriteC(const char* name, const char* text)
{
    WholeField(*this, name, [&] { FieldWriteC(text); });
}

void KZel::FieldWriteS(const char* name, const char* text)
{
    WholeField(*this, name, [&] { FieldWriteS(text); });
}

void KZel::FieldWriteS(const char* name, const KString& text)
{
    WholeField(*this, name, [&] { FieldWriteS(text); });
}

void KZel::FieldWriteObjectReference(const char* name, const char* reference)
{
    WholeField(*this, name, [&] { FieldWriteObjectReference(reference); });
}

void KZel::FieldWriteB(const char* name, bool value)
{
    WholeField(*this, name, [&] { FieldWriteB(value); });
}

void KZel::FieldWriteByte(const char* name, signed char value)
{
    WholeField(*this, name, [&] { FieldWriteByte(value); });
}

void KZel::FieldWriteUByte(const char* name, unsigned char value)
{
    WholeField(*this, name, [&] { FieldWriteUByte(value); });
}

void KZel::FieldWriteShort(const char* name, short value)
{
    WholeField(*this, name, [&] { FieldWriteShort(value); });
}

void KZel::FieldWriteUShort(const char* name, unsigned short value)
{
    WholeField(*this, name, [&] { FieldWriteUShort(value); });
}

void KZel::FieldWriteI(const char* name, int value)
{
    WholeField(*this, name, [&] { FieldWriteI(value); });
}

void KZel::FieldWriteUI(const char* name, unsigned int value)
{
    WholeField(*this, name, [&] { FieldWriteUI(value); });
}

void KZel::FieldWriteLL(const char* name, int64_t value)
{
    WholeField(*this, name, [&] { FieldWriteLL(value); });
}

void KZel::FieldWriteULL(const char* name, uint64_t value)
{
    WholeField(*this, name, [&] { FieldWriteULL(value); });
}

void KZel::FieldWriteF(const char* name, float value)
{
    WholeField(*this, name, [&] { FieldWriteF(value); });
}

void KZel::FieldWriteD(const char* name, double value)
{
    WholeField(*this, name, [&] { FieldWriteD(value); });
}

void KZel::FieldWriteFn(const char* name, const float* values, unsigned int count)
{
    WholeField(*this, name, [&] { FieldWriteFn(values, count); });
}

void KZel::FieldWriteDn(const char* name, const double* values, unsigned int count)
{
    WholeField(*this, name, [&] { FieldWriteDn(values, count); });
}

void KZel::FieldWriteT(const char* name, KTime time)
{
    WholeField(*this, name, [&] { FieldWriteT(time); });
}

void KZel::FieldWriteTS(const char* name, KTimeSpan span)
{
    WholeField(*this, name, [&] { FieldWriteTS(span); });
}

void KZel::FieldWriteR(const char* name, const void* data, int size)
{
    WholeField(*this, name, [&] { FieldWriteR(data, size); });
}

void KZel::FieldWrite3F(const char* name, const float* values) { FieldWriteFn(name, values, 3); }
void KZel::FieldWrite4F(const char* name, const float* values) { FieldWriteFn(name, values, 4); }
void KZel::FieldWrite3D(const char* name, const double* values) { FieldWriteDn(name, values, 3); }
void KZel::FieldWrite4D(const char* name, const double* values) { FieldWriteDn(name, values, 4); }

} // namespace zelsdk_2012_0
