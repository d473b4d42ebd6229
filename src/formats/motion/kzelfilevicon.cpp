/*
 * Reads C3D marker files into centimetre samples on the scene's axes and writes such samples back.
 * Reading runs Open, ReadHeader, ReadAnimationHeader, then ReadAnimationFrame per frame; each
 * header step leaves the stream where the next step begins, and the parameter records set the axis
 * map and unit scale that the frames use. Writing runs Open, PrintHeader, PrintAnimationHeader,
 * the frames, PrintFooter and Commit, all into a temporary file, with the footer filling in block
 * numbers that were unknown earlier. Closing before Commit drops that file.
 */
#include "formats/motion/kzelfilevicon.h"

#include "core/ktime.h"
#include "core/kzelmemoryallocator.h"
#include "math/kzelvector4.h"
#include "platform/files.h"
#include "platform/replacefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

namespace {

/// Markers per LABELS (and DESCRIPTIONS) parameter, as many as a dimension byte counts.
const int kLabelsPerGroup = 255;
/// Characters a written label may hold with the blank after it.
const int kLongestLabel = 255;
// Characters per written description; the descriptions hold blanks only.
const int kDescriptionLength = 32;
/// Blocks the parameter section says it takes at least.
const int kSectionBlocks = 8;
/// The fourth byte of a parameter section: this plus the processor type.
const int kProcessorTypeBase = 83;
/// Centimetres per length unit: millimetres to centimetres first, then the UNITS factor.
const double kFeet = 304.79999999999995;
const double kInches = 25.4;
const char* const kRangeText = "Vicon C3D only support positions within 32767 units of 0.14490029 mm as integer "
                               "data: export with the real format.";

// Compares with fixed characters, so the result does not depend on the locale and a negative char
// is no problem, as it would be for std::isspace.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Rounds halves up; 0 for what is not a number.
double RoundHalfUp(double value) { return std::isnan(value) ? 0.0 : std::floor(value + 0.5); }

/// A fixed-length text up to its first zero, without trailing white space.
std::string Trimmed(const char* text, int64_t length)
{
    std::string result;
    // The length is tested before the character, because a text that fills its whole field has no
    // ending zero.
    for (int64_t i = 0; i < length && text[i]; ++i)
        result += text[i];
    while (!result.empty() && IsSpace(result.back()))
        result.pop_back();
    return result;
}

/// The characters of a value, up to its first zero.
std::string TextOf(const KViconValue* value)
{
    const char* text = value ? value->GetText() : nullptr;
    return text ? Trimmed(text, value->GetElementCount()) : std::string();
}

} // namespace

KZelFileVicon::KZelFileVicon() = default;

KZelFileVicon::~KZelFileVicon() { Close(); }

// Does not close the stream, so callers must have done that. mPrintError stays, so the reason for
// a failed print can still be asked for after Commit; the next Open clears it.
void KZelFileVicon::Forget()
{
    mStream = nullptr;
    mWriting = false;
    mTarget.Empty();
    mTemporary.Empty();
}

bool KZelFileVicon::Open(const char* path, const char* mode)
{
    // An earlier file is dropped first, even when the arguments are then refused.
    Close();
    if (!path || !*path || !mode)
        return false;
    // Padding and the positions of values filled in later are worked out from mWritten, so it must
    // start at 0 for each file.
    mWritten = 0;
    mWriteFailed = false;
    mPrintError.Empty();
    if (mode[0] == 'r') {
        mStream = platform::OpenRegularFile(path);
        return mStream != nullptr;
    }
    if (mode[0] != 'w')
        return false;
    const std::string temporary = platform::CreateReplacementFile(path);
    if (temporary.empty())
        return false;
    mStream = platform::OpenFile(temporary.c_str(), "wb");
    if (!mStream) {
        // The replacement file exists by now, and Close would not remove it because mStream is
        // null.
        platform::RemoveFile(temporary.c_str());
        return false;
    }
    mWriting = true;
    mTarget = path;
    mTemporary = temporary.c_str();
    return true;
}

bool KZelFileVicon::Close()
{
    if (!mStream)
        return false;
    const bool closed = std::fclose(mStream) == 0;
    // Without a Commit the written data is discarded. After a Commit mStream is null, so Close
    // returns false and never gets here.
    if (mWriting && !mTemporary.IsEmpty())
        platform::RemoveFile(mTemporary.Buffer());
    Forget();
    return closed;
}

bool KZelFileVicon::PrintFailed() const { return !mPrintError.IsEmpty() || WriteFailed(); }

const char* KZelFileVicon::GetPrintError() const { return mPrintError.IsEmpty() ? nullptr : mPrintError.Buffer(); }

bool KZelFileVicon::Commit()
{
    if (!mStream || !mWriting)
        return false;
    // The flush brings out write errors still hidden in the stream's buffer, such as a full disk,
    // before the target is touched.
    const bool written = !PrintFailed() && std::fflush(mStream) == 0 && !std::ferror(mStream);
    const bool closed = std::fclose(mStream) == 0;
    mStream = nullptr;
    // The rename comes last and only after a good close, so any earlier failure leaves the target
    // as it was.
    const bool committed =
        written && closed && platform::RenamePath(mTemporary.Buffer(), mTarget.Buffer());
    if (!committed)
        platform::RemoveFile(mTemporary.Buffer());
    Forget();
    return committed;
}

// ---------------------------------------------------------------------------------------
// Reading

bool KZelFileVicon::ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate, double& scale)
{
    // The processor type must be known before any header number is read, since C3D files keep
    // numbers in the byte order and float format of their processor. A type outside the known
    // range is taken as Intel.
    const int type = ReadProcessorType(mStream);
    mFileProcessorType = type >= eIntel && type <= eMips ? type : eIntel;
    if (!ReadHeaderBlock(mStream) || mPointCount <= 0)
        return false;
    // Every frame holds every point: one frame must fit in the file.
    const int64_t pointBytes = mScaleFactor < 0.0f ? 16 : 8;
    // A negative scale factor marks floating-point data: four 4-byte values per point instead of
    // four 2-byte ones. 100 points thus need at least 1600 or 800 bytes. This bounds the marker
    // count before a caller sizes anything by it.
    if (static_cast<int64_t>(mPointCount) * pointBytes > mFileSize)
        return false;
    markerCount = mPointCount;
    start.SetSecondDouble(static_cast<double>(static_cast<float>(mFirstFrame) / mFrameRate));
    // Both frame numbers are inclusive: 101 to 350 makes 250 frames.
    frameCount = mLastFrame - mFirstFrame + 1;
    frameRate = mFrameRate;
    // ReadAnimationFrame already applies mUnitScale, so the samples leave in centimetres and need
    // no further scaling.
    scale = 1.0;
    // Block numbers in the file count from 1, those of SeekBlock from 0. Both ReadAnimationHeader
    // and ReadTimeCode expect the stream at this place.
    SeekBlock(mParameterBlock - 1);
    return true;
}

// mAxisMap gives, for each file axis, the scene axis from 1 to 3 with a sign. The new axis is
// swapped with the entry that held it, so the three entries stay distinct: from 1, 3, 2, "+Y" for
// slot 1 gives 1, 2, 3. Without the swap, two file axes would write the same coordinate and leave
// another at 0.
void KZelFileVicon::UpdateAxisMap(const char* text, int slot)
{
    if (!text)
        return;
    int sign = 1;
    if (*text == '+' || *text == '-') {
        sign = *text == '-' ? -1 : 1;
        ++text;
    }
    const char letter = Lower(*text);
    // Empty text ends here too, as its first character is the closing zero; the map then stays as
    // it was.
    if (letter < 'x' || letter > 'z')
        return;
    const int axis = letter - 'x' + 1;
    for (int j = 0; j < 3; ++j) {
        if (std::abs(mAxisMap[j]) == axis) {
            mAxisMap[j] = sign * std::abs(mAxisMap[slot]);
            break;
        }
    }
    mAxisMap[slot] = sign * axis;
}

void KZelFileVicon::Interpret(const KViconRecord& record, KArrayTemplate<KString*>& names, int& labelled,
                              bool actorPrefix)
{
    const char* name = record.mName;
    if (record.IsGroup()) {
        // A group carries a negative id and its parameters the same id as a positive number, hence
        // the absolute value. Labels that come before the group record are matched against the
        // default id 1.
        if (std::strcmp(name, "POINT") == 0)
            mPointGroupId = std::abs(static_cast<int>(record.mId));
        return;
    }
    const KViconValue* value = record.mValue;
    if (std::strcmp(name, "USES_PREFIXES") == 0) {
        if (actorPrefix)
            mUsesPrefixes = true;
    } else if (std::strcmp(name, "UNITS") == 0) {
        const char* text = value ? value->GetText() : nullptr;
        const int64_t count = value ? value->GetElementCount() : 0;
        if (!text || count < 1)
            return;
        // mUnitScale starts at 0.1, the centimetres in a millimetre, and is multiplied by the
        // millimetres per unit: "mm" keeps 0.1, "cm" gives 1, "m" 100, feet 30.48 and inches 2.54.
        switch (Lower(text[0])) {
        case 'c':
            mUnitScale *= 10.0;
            break;
        case 'f':
            mUnitScale *= kFeet;
            break;
        case 'i':
            mUnitScale *= kInches;
            break;
        case 'm':
            mUnitScale *= count > 1 && Lower(text[1]) == 'm' ? 1.0 : 1000.0;
            break;
        default:
            break;
        }
    } else if (std::strcmp(name, "X_SCREEN") == 0 || std::strcmp(name, "Y_SCREEN") == 0) {
        // Only the first two file axes are named; the third entry changes just by the swap in
        // UpdateAxisMap.
        UpdateAxisMap(TextOf(value).c_str(), name[0] == 'X' ? 0 : 1);
    } else if (std::strstr(name, "LABELS") && record.mId == mPointGroupId && value && value->GetText()) {
        // Strings of the fastest dimension's length, as many as the others make.
        const int64_t length = std::max(1, value->GetDimension(value->GetDimensionCount() - 1));
        const int64_t strings = value->GetElementCount() / length;
        // labelled carries on from one parameter to the next, so after a full LABELS the first
        // name of LABELS2 goes to marker 255. Names beyond the header's marker count are ignored.
        for (int64_t k = 0; labelled < names.GetCount() && k < kLabelsPerGroup && k < strings; ++k)
            *names[labelled++] = Trimmed(value->GetText() + k * length, length).c_str();
    }
}

bool KZelFileVicon::ReadAnimationHeader(KArrayTemplate<KString*>& names, bool actorPrefix)
{
    // Interpret changes these values, so they are reset for each file. The map 1, 3, 2 sends the
    // file's y to the scene's z and its z to the scene's y when no screen parameter says
    // otherwise.
    mPointGroupId = 1;
    mUsesPrefixes = false;
    mUnitScale = 0.1;
    mAxisMap[0] = 1;
    mAxisMap[1] = 3;
    mAxisMap[2] = 2;
    int labelled = 0;
    // Steps over the four bytes that open the parameter section; the records follow.
    SkipBytes(4);
    while (KViconRecord* record = ReadRecord()) {
        Interpret(*record, names, labelled, actorPrefix);
        ReleaseRecord(record);
    }
    // Names are finished only after the last record, because USES_PREFIXES may come after the
    // labels.
    for (int i = 0; i < names.GetCount(); ++i) {
        KString& name = *names[i];
        // A marker without a label is named by its index from 0, so the sixth becomes "0005".
        if (i >= labelled) {
            char number[16];
            std::snprintf(number, sizeof(number), "%04d", i);
            name = number;
            continue;
        }
        // Without prefixes "A:B:C" loses its part up to the first colon and ends as "B_C"; with
        // them it becomes "A_B_C".
        if (!mUsesPrefixes) {
            const int colon = name.Find(':');
            if (colon >= 0)
                name = name.Mid(static_cast<size_t>(colon) + 1);
        }
        name.ReplaceAll(':', '_');
    }
    SeekBlock(mDataBlock - 1);
    return true;
}

bool KZelFileVicon::ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int markerCount, KTime& time,
                                       int& frameNumber, KTime period, bool)
{
    for (int i = 0; i < markerCount; ++i) {
        KViconPoint point;
        if (!ReadPoint(point, mScaleFactor, 0, mUnitScale))
            return false;
        // w is the occlusion flag, 1.0 when the file marks the point as not valid.
        KZelVector4 sample(0.0, 0.0, 0.0, point.mValid ? 0.0 : 1.0);
        const double values[3] = {point.mX, point.mY, point.mZ};
        for (int axis = 0; axis < 3; ++axis) {
            const int entry = mAxisMap[axis];
            const int component = std::abs(entry) - 1;
            // The file's x runs against the scene's axis: it is negated when its entry is positive.
            const bool negate = axis == 0 ? entry > 0 : entry < 0;
            sample[component] = negate ? -values[axis] : values[axis];
        }
        if (markers.Add(sample) < 0)
            return false;
    }
    // Analog values follow the points of each frame and are of the same kind, floats or 16-bit
    // words. They must be skipped in full, or the next frame would start inside them.
    const int64_t analog = static_cast<int64_t>(mAnalogCount) * (mScaleFactor < 0.0f ? 4 : 2);
    if (analog > 0 && SkipBytes(static_cast<int>(analog)) != analog)
        return false;
    // The time is not read from the data: it advances by the caller's period, and only once the
    // whole frame has been read.
    ++frameNumber;
    time += period;
    return true;
}

bool KZelFileVicon::ReadFooter() { return true; }

bool KZelFileVicon::ReadTimeCode(KTime& time)
{
    // The position is restored at the end, so this can be called between ReadHeader and
    // ReadAnimationHeader.
    const KReadMark mark = GetReadMark();
    const bool sectionStart = SkipBytes(4) == 4;
    bool found = false;
    while (KViconRecord* record = sectionStart ? ReadRecord() : nullptr) {
        const KViconValue* value = record->mValue;
        if (!record->IsGroup() && std::strcmp(record->mName, "TIMECODES") == 0 && value &&
            value->GetElementCount() >= 4) {
            int parts[4];
            for (int i = 0; i < 4; ++i) {
                const double element = std::trunc(value->GetElementAsDouble(i));
                // Clamping keeps the cast defined: 40000 becomes 32767, and so does a NaN, because
                // std::min returns its first argument when the comparison fails.
                parts[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, element)));
            }
            // The infinite time serves as the mark for no result: a code that still equals it
            // after SetTime is not reported, and the caller's time stays unchanged.
            KTime code = kTimeInfinite;
            code.SetTime(parts[0], parts[1], parts[2], parts[3], 0, KTime::eTimeModeDefault);
            found = code != kTimeInfinite;
            if (found)
                time = code;
        }
        // Taken before the release, as the record may not be used afterwards. A TIMECODES
        // parameter with fewer than four values also ends the search.
        const bool stop = !record->IsGroup() && std::strcmp(record->mName, "TIMECODES") == 0;
        ReleaseRecord(record);
        if (stop)
            break;
    }
    SetReadMark(mark);
    return found;
}

// ---------------------------------------------------------------------------------------
// Writing

void KZelFileVicon::PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double realFormat)
{
    mPointCount = markerCount;
    mParameterBlock = 2;
    mAnalogCount = 0;
    mMaxGap = 0;
    // The sign of the scale factor selects the data format for the whole file: positive for
    // integer words, negative for floats.
    mScaleFactor = realFormat >= 0.0 ? kIntegerScale : -1.0f;
    // The data block is not known until PrintAnimationHeader has laid out the parameters;
    // PrintFooter puts it in place.
    mDataBlock = 0;
    mAnalogSamplesPerFrame = 1;
    mFrameRate = static_cast<float>(std::max(-3.0e38, std::min(3.0e38, frameRate)));
    // ReadHeader divides the first frame by the rate, and rounding undoes that: 1.01 seconds at
    // 100 frames per second gives 101 even if the product falls just short of it.
    const double first = RoundHalfUp(start.GetSecondDouble() * frameRate);
    mFirstFrame = static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, first)));
    mLastFrame = static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, first + frameCount - 1.0)));
    mEvents.clear();
    WriteHeaderBlock(mStream);
    // Fills up to the next block edge, where the parameter section starts. The outer remainder
    // turns a full block into 0 when the position is already on an edge.
    WriteRepeated(0, static_cast<size_t>(kBlockSize - mWritten % kBlockSize) % kBlockSize);
}

void KZelFileVicon::WriteParameter(const char* name, uint32_t type, const int* dimensions, int dimensionCount,
                                   const void* data)
{
    KViconRecord record;
    std::snprintf(record.mName, sizeof(record.mName), "%s", name);
    // Matches the id -1 of the POINT group written by PrintAnimationHeader.
    record.mId = 1;
    KViconValue value(type, dimensions, dimensionCount);
    // data must hold as many elements as the product of the dimensions.
    if (value.GetData() && data)
        std::memcpy(value.GetData(), data, static_cast<size_t>(value.GetElementCount() * value.GetElementSize()));
    record.mValue = &value;
    WriteRecord(record);
    // value is declared after record and so is destroyed first; the record must not keep its
    // address.
    record.mValue = nullptr;
}

void KZelFileVicon::PrintAnimationHeader(KArrayTemplate<KString*>& names)
{
    const int64_t sectionStart = mWritten;
    const uint8_t section[4] = {1, 0x50, kSectionBlocks, kProcessorTypeBase + eDec};
    WriteRaw(section, sizeof(section));
    // The section's third byte is its block count, which can be settled only after the records are
    // written.
    mSectionBlocksPatch.mPosition = sectionStart + 2;

    KViconRecord group;
    std::snprintf(group.mName, sizeof(group.mName), "POINT");
    group.mId = -1;
    WriteRecord(group);

    const int single = 1;
    // Only the low 16 bits are stored: 40000 keeps its bit pattern although it reads as negative
    // when taken as signed.
    const int16_t used = static_cast<int16_t>(mPointCount & 0xFFFF);
    const int16_t frames = static_cast<int16_t>((mLastFrame - mFirstFrame + 1) & 0xFFFF);
    const int16_t dataStart = 0;
    WriteParameter("USED", KViconValue::eInt16, &single, 1, &used);
    WriteParameter("FRAMES", KViconValue::eInt16, &single, 1, &frames);
    // The data section's block is known once this section is written: the value is put in
    // place at the end, as header word 9 is.
    // Name length, id, name, offset word, type and dimension count come before the value.
    mDataStartPatch.mPosition = mWritten + 2 + static_cast<int64_t>(std::strlen("DATA_START")) + 2 + 2;
    // Must directly follow the line above, which works out the value's position from mWritten.
    WriteParameter("DATA_START", KViconValue::eInt16, &single, 1, &dataStart);
    WriteParameter("SCALE", KViconValue::eFloat, &single, 1, &mScaleFactor);
    WriteParameter("RATE", KViconValue::eFloat, &single, 1, &mFrameRate);
    const int two = 2;
    const int four = 4;
    // These two texts give the map 1, 3, 2 when read back, which matches the order in which
    // PrintAnimationFrame stores the coordinates.
    WriteParameter("X_SCREEN", KViconValue::eChar, &two, 1, "+X");
    WriteParameter("Y_SCREEN", KViconValue::eChar, &two, 1, "+Z");
    WriteParameter("UNITS", KViconValue::eChar, &four, 1, "mm  ");

    // Labels are padded with blanks to the longest name and one blank more; a name longer
    // than a dimension byte allows is cut.
    const int count = names.GetCount();
    size_t longest = 0;
    for (int i = 0; i < count; ++i)
        longest = std::max(longest, names[i] ? names[i]->GetLen() : 0);
    // A longest name of 10 characters gives fields of 11. One of 300 gives 255, so 254 characters
    // of it are kept and the blank remains.
    const int width = static_cast<int>(std::min<size_t>(longest + 1, kLongestLabel));
    // 600 markers give LABELS and LABELS2 with 255 names each and LABELS3 with 90.
    for (int first = 0, group = 1; first < count; first += kLabelsPerGroup, ++group) {
        const int size = std::min(kLabelsPerGroup, count - first);
        std::string labels(static_cast<size_t>(width) * static_cast<size_t>(size), ' ');
        for (int i = 0; i < size; ++i) {
            const KString* label = names[first + i];
            // As many characters are replaced as are put in, so the string keeps its size and
            // later fields stay at multiples of width. A null name leaves its field blank.
            if (label)
                labels.replace(static_cast<size_t>(i) * width, std::min<size_t>(label->GetLen(), width - 1),
                               label->Buffer(), std::min<size_t>(label->GetLen(), width - 1));
        }
        char name[32];
        std::snprintf(name, sizeof(name), group == 1 ? "LABELS" : "LABELS%i", group);
        // The string length goes last, where Interpret looks for it.
        const int dimensions[2] = {size, width};
        WriteParameter(name, KViconValue::eChar, dimensions, 2, labels.data());
    }
    for (int first = 0, group = 1; first < count; first += kLabelsPerGroup, ++group) {
        const int size = std::min(kLabelsPerGroup, count - first);
        const std::string blanks(static_cast<size_t>(kDescriptionLength) * static_cast<size_t>(size), ' ');
        char name[32];
        std::snprintf(name, sizeof(name), group == 1 ? "DESCRIPTIONS" : "DESCRIPTIONS%i", group);
        const int dimensions[2] = {size, kDescriptionLength};
        WriteParameter(name, KViconValue::eChar, dimensions, 2, blanks.data());
    }

    // At least one zero pair ends the records, even when they fill the last block exactly.
    const int64_t padded = (mWritten + 2 + kBlockSize - 1) / kBlockSize * kBlockSize;
    // With 512-byte blocks, records ending at 1022 are padded to 1024, but those ending at 1023 to
    // 1536, since the zero pair would no longer fit.
    WriteRepeated(0, static_cast<size_t>(padded - mWritten));
    // Blocks count from 1, so the data starts one block after the number of blocks filled so far.
    mDataBlock = static_cast<int>(std::min<int64_t>(0xFFFF, padded / kBlockSize + 1));
    // The section says how many blocks it takes: 8 as always, or more when it needs them.
    const int64_t blocks = std::max<int64_t>(kSectionBlocks, std::min<int64_t>(255, (padded - sectionStart) / kBlockSize));
    // The value covers two bytes of the section: the block count in the low byte, which DEC order
    // stores first, and the processor type in the high byte, written again unchanged.
    mSectionBlocksPatch.mValue = static_cast<uint16_t>((kProcessorTypeBase + eDec) << 8 | blocks);
    mDataStartPatch.mValue = static_cast<uint16_t>(mDataBlock);
}

void KZelFileVicon::PrintAnimationFrame(KZelVector4* markers, int count, KTime, int)
{
    // Once a print has failed, Commit will refuse the file, so further frames are not written.
    if (PrintFailed())
        return;
    for (int i = 0; markers && i < count; ++i) {
        const KZelVector4& m = markers[i];
        KViconPoint point;
        // The inverse of reading with the map 1, 3, 2: a sample (1, 2, 3) is stored as (-1, 3, 2)
        // and comes back as (1, 2, 3), units aside.
        point.mX = -m[0];
        point.mY = m[2];
        point.mZ = m[1];
        point.mValid = m[3] <= 0.5 ? 1 : 0;
        // 0.1 is the centimetres per millimetre, matching the UNITS parameter. Setting mPrintError
        // makes PrintFailed true, which stops later frames and the Commit.
        if (!WritePoint(point, mScaleFactor, 0.1)) {
            mPrintError = kRangeText;
            return;
        }
    }
}

// Must run after PrintAnimationHeader, which sets the positions and values used here, and before
// Commit. Without it DATA_START would keep its placeholder 0.
void KZelFileVicon::PrintFooter()
{
    // The parameter block is in the low byte and 0x50 in the high byte: block 2 gives 0x5002.
    mParameterBlockPatch.mValue = static_cast<uint16_t>(0x5000 + mParameterBlock);
    mDataBlockPatch.mValue = static_cast<uint16_t>(mDataBlock);
    Rewrite(mParameterBlockPatch);
    Rewrite(mDataBlockPatch);
    Rewrite(mDataStartPatch);
    Rewrite(mSectionBlocksPatch);
}

} // namespace zelsdk_2012_0
