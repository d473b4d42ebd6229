// A function curve's record in the native scene file: the default value, the keys as a letter
// list (key versions below 4007) or as parallel arrays with run-length attribute records (4007
// and above), the extrapolation and the colour.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

bool IsCubic(unsigned flags) { return (flags & KFCURVE_INTERPOLATION_CUBIC) != 0; }

/// The default record of the process, without a reference taken; null without one.
KPriFCurveKeyAttr* DefaultRecord()
{
    KFCurveKeyAttrManager* manager = KFCurve::smGlobalKeyAttrMemoryPool;
    return manager ? manager->GetDefaultKeyAttr() : nullptr;
}

unsigned Mode(unsigned flags) { return flags & KFCURVE_TANGEANT_TYPE_MASK; }

char ExtrapolationLetter(unsigned type)
{
    switch (type) {
    case KFCURVE_EXTRAPOLATION_CONST:
        return 'C';
    case KFCURVE_EXTRAPOLATION_REPETITION:
        return 'R';
    case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION:
        return 'M';
    case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
        return 'K';
    }
    return '0';
}

void WriteExtrapolation(KZel& file, const char* name, unsigned type, uint32_t count)
{
    if (type == 0 || (type == KFCURVE_EXTRAPOLATION_CONST && count == 0))
        return;
    file.FieldWriteBegin(name);
    file.FieldWriteBlockBegin();
    file.FieldWriteCH("Type", ExtrapolationLetter(type));
    file.FieldWriteI("Repetition", static_cast<int>(count));
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

/// The weighted letter, then the stored weights of the weighted sides.
void WriteWeights(KZel& file, const KPriFCurveKeyAttr& attr)
{
    const unsigned weighted = attr.mFlags & KFCURVE_WEIGHTED_ALL;
    static const char letters[4] = {'n', 'r', 'l', 'a'};
    file.FieldWriteCH(letters[weighted >> 24]);
    if (weighted & KFCURVE_WEIGHTED_RIGHT)
        file.FieldWriteD(FromFixed(attr.mWeight[0]));
    if (weighted & KFCURVE_WEIGHTED_NEXT_LEFT)
        file.FieldWriteD(FromFixed(attr.mWeight[1]));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing.

bool KFCurve::ZelStore(KZel* file, bool onlyDefaults, bool withColor, ZelStoreVersionID version)
{
    const bool known = version == eZelStoreVersion4004 || version == eZelStoreVersion4005 ||
                       version == eZelStoreVersion4007 || version == eZelStoreVersion4008;
    if (!file || !known)
        return false;
    file->FieldWriteD("Default", mValue);
    if (onlyDefaults)
        return file->GetLastErrorID() < 0;
    const int n = mFCurveKeyCount;
    if (n > 0) {
        file->FieldWriteI("KeyVer", version);
        if (version < eZelStoreVersion4007) {
            file->FieldWriteI("KeyCount", n);
            file->FieldWriteBegin("Key");
            for (int i = 0; i < n; ++i)
                WriteListKey(*file, i, version);
            file->FieldWriteEnd();
        } else {
            ZelStorePriKeyAndAttrArrays(file, version);
        }
        WriteExtrapolation(*file, "Pre-Extrapolation", mPreExtrapolation, mPreExtrapolationCount);
        WriteExtrapolation(*file, "Post-Extrapolation", mPostExtrapolation, mPostExtrapolationCount);
    }
    if (withColor) {
        file->FieldWriteBegin("Color");
        for (float component : mColor)
            file->FieldWriteD(component);
        file->FieldWriteEnd();
    }
    return file->GetLastErrorID() < 0;
}

void KFCurve::WriteListKey(KZel& file, int i, ZelStoreVersionID version)
{
    const int n = mFCurveKeyCount;
    const KPriFCurveKeyAttr& attr = Attr(i);
    const unsigned flags = attr.mFlags;
    file.FieldWriteT(Time(i));
    file.FieldWriteD(Value(i));
    switch (flags & KFCURVE_INTERPOLATION_ALL) {
    case KFCURVE_INTERPOLATION_LINEAR:
        file.FieldWriteCH('L');
        return;
    case KFCURVE_INTERPOLATION_CUBIC:
        break;
    default:
        // Constant, and interpolations that have no letter: a list that skipped them could not
        // be read back in the text form.
        file.FieldWriteCH('C');
        file.FieldWriteCH((flags & KFCURVE_CONSTANT_NEXT) ? 'n' : 's');
        return;
    }
    file.FieldWriteCH('U');
    const auto derivatives = [&](char letter) {
        file.FieldWriteCH(letter);
        file.FieldWriteD(RightDerivative(i));
        file.FieldWriteD(i + 1 < n ? LeftDerivative(i + 1) : 0.0f);
        WriteWeights(file, attr);
    };
    switch (Mode(flags)) {
    case KFCURVE_TANGEANT_USER:
    case KFCURVE_TANGEANT_USER_BREAK:
        file.FieldWriteCH(Mode(flags) == KFCURVE_TANGEANT_USER ? 's' : 'b');
        file.FieldWriteD(attr.mData[0]);
        file.FieldWriteD(attr.mData[1]);
        WriteWeights(file, attr);
        return;
    case KFCURVE_TANGEANT_TCB:
        file.FieldWriteCH('t');
        file.FieldWriteD(attr.mData[0]);
        file.FieldWriteD(attr.mData[1]);
        file.FieldWriteD(GetBias(attr));
        return;
    case KFCURVE_TANGEANT_AUTO:
    case KFCURVE_TANGEANT_AUTO_BREAK:
        break;
    default:
        // Tangent modes without a letter keep their slopes as user tangents.
        derivatives((flags & KFCURVE_GENERIC_BREAK) ? 'b' : 's');
        return;
    }
    if (version == eZelStoreVersion4005) {
        if (attr.mData[0] == 0.0f && attr.mData[1] == 0.0f) {
            file.FieldWriteCH('a');
        } else {
            file.FieldWriteCH(Mode(flags) == KFCURVE_TANGEANT_AUTO ? 'p' : 'q');
            file.FieldWriteD(attr.mData[0]);
            file.FieldWriteD(attr.mData[1]);
            WriteWeights(file, attr);
        }
        file.FieldWriteCH((flags & KFCURVE_GENERIC_CLAMP) ? 'c' : 'n');
        return;
    }
    // 4004 has no auto values: auto keys that are not flat go as their derivatives.
    if (attr.mData[0] != 0.0f || (i > 0 && Attr(i - 1).mData[1] != 0.0f)) {
        derivatives((flags & KFCURVE_GENERIC_BREAK) ? 'b' : 's');
    } else if (i + 1 < n && IsCubic(Flags(i + 1)) && (Flags(i + 1) & KFCURVE_TANGEANT_USER)) {
        file.FieldWriteCH('d');
        file.FieldWriteD(LeftDerivative(i + 1));
        WriteWeights(file, attr);
    } else {
        file.FieldWriteCH('a');
    }
}

namespace {

constexpr const char* kArraysComment = " This array contains optimized data. Do not edit.";

/// A buffer of the SDK allocator; empty when it refuses.
template <typename T>
class Buffer
{
public:
    explicit Buffer(size_t count) : mData(static_cast<T*>(ZelSdkMalloc(count ? count * sizeof(T) : 1))) {}
    ~Buffer() { ZelSdkFree(mData); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    T* Get() const { return mData; }
    T& operator[](size_t i) const { return mData[i]; }

private:
    T* mData;
};

} // namespace

bool KFCurve::ZelStorePriKeyAndAttrArrays(KZel* file, ZelStoreVersionID version)
{
    if (!file)
        return false;
    const int n = mFCurveKeyCount;
    int runs = 0;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || KeyPtr(i)->mAttr != KeyPtr(i - 1)->mAttr)
            ++runs;
    }
    const Buffer<int64_t> times(static_cast<size_t>(n));
    const Buffer<float> values(static_cast<size_t>(n));
    const Buffer<uint32_t> flags(static_cast<size_t>(runs));
    const Buffer<uint32_t> words(static_cast<size_t>(runs) * 4);
    const Buffer<uint32_t> counts(static_cast<size_t>(runs));
    if (!times.Get() || !values.Get() || !flags.Get() || !words.Get() || !counts.Get())
        return false;
    int run = -1;
    for (int i = 0; i < n; ++i) {
        const KPriFCurveKey* key = KeyPtr(i);
        times[i] = key->mTime.Get();
        values[i] = key->mValue;
        if (i > 0 && key->mAttr == KeyPtr(i - 1)->mAttr) {
            ++counts[run];
            continue;
        }
        const KPriFCurveKeyAttr& attr = *key->mAttr;
        ++run;
        flags[run] = attr.mFlags;
        std::memcpy(&words[4 * run], attr.mData, sizeof attr.mData);
        words[4 * run + 2] = WeightWord(attr);
        words[4 * run + 3] = VelocityWord(attr);
        counts[run] = 1;
    }
    file->FieldWriteBegin("KeyTime");
    file->FieldWriteArrayLL(n, times.Get(), 1, 0);
    file->FieldWriteEnd();
    file->FieldWriteBegin("KeyValueFloat");
    file->FieldWriteArrayF(n, values.Get(), 1, 0);
    file->FieldWriteEnd();
    file->FieldWriteBegin("KeyAttrFlags");
    file->FieldWriteArrayUI(runs, flags.Get(), 1, 0);
    file->FieldWriteEnd();
    file->WriteComments(kArraysComment);
    // The data words go bit for bit: as floats where the text form keeps them exactly, as
    // integers in text files from 4008 on, where a weight word would not survive as a float.
    file->FieldWriteBegin("KeyAttrDataFloat");
    if (file->IsBinary() || version == eZelStoreVersion4007) {
        const Buffer<float> data(static_cast<size_t>(runs) * 4);
        if (!data.Get())
            return false;
        std::memcpy(data.Get(), words.Get(), static_cast<size_t>(runs) * 4 * sizeof(float));
        file->FieldWriteArrayF(4 * runs, data.Get(), 1, 0);
    } else {
        const Buffer<int> data(static_cast<size_t>(runs) * 4);
        if (!data.Get())
            return false;
        std::memcpy(data.Get(), words.Get(), static_cast<size_t>(runs) * 4 * sizeof(int));
        file->FieldWriteArrayI(4 * runs, data.Get(), 1, 0);
    }
    file->FieldWriteEnd();
    file->FieldWriteBegin("KeyAttrRefCount");
    file->FieldWriteArrayUI(runs, counts.Get(), 1, 0);
    file->FieldWriteEnd();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The key list.

/// Reads key after key into the curve, so that the tangent operations see each key's attributes
/// while its letters are read. Changes to the previous key go to a private copy of its record.
class KFCurve::ListReader
{
public:
    ListReader(KFCurve& curve, KZel& file, int version)
        : mCurve(curve), mFile(file), mVersion(version), mBinary(file.IsBinary()), mFirstType(file.FieldReadGetType())
    {
    }

    /// False when a record cannot be had: the keys read so far stay.
    bool Read(int count);
    /// Keys that could not be read or are out of order, from first to last.
    const std::vector<int>& Bad() const { return mBad; }

private:
    KPriFCurveKeyAttr& Own() { return *mCurve.KeyPtr(mIndex)->mAttr; }
    /// The previous key's record, private to it; null for key 0 or when no copy can be had.
    KPriFCurveKeyAttr* Previous()
    {
        if (mIndex == 0 || !mCurve.KeyAttrSeparate(mIndex - 1))
            return nullptr;
        return mCurve.KeyPtr(mIndex - 1)->mAttr;
    }
    unsigned PreviousFlags() const { return mIndex > 0 ? mCurve.Flags(mIndex - 1) : 0u; }
    bool PreviousCubic() const { return mIndex > 0 && IsCubic(PreviousFlags()); }
    bool PreviousTCB() const { return PreviousCubic() && (PreviousFlags() & KFCURVE_TANGEANT_TCB); }

    /// In the binary form every value carries its type: a value of another type is not read.
    bool NextIs(char type) const { return !mBinary || mFile.FieldReadGetType() == type; }
    char Letter() { return mFile.FieldReadCH(); }
    float Number() { return static_cast<float>(mFile.FieldReadD()); }
    void SetMode(unsigned mode) { Own().mFlags = (Own().mFlags & ~KFCURVE_TANGEANT_ALL) | mode; }

    bool ReadKey();
    bool ReadTangent();
    void ReadOldCubic(char form);
    void ReadWeights();
    bool ReadClamp();
    /// The weighted side of the previous key that an automatic key takes back.
    void ResetPreviousNextLeftWeight();
    /// Data 1 of the previous key becomes 100, as KeySetLeftAuto does for a following
    /// constant or linear key.
    void PreviousAutoToFull();
    /// The record that key shares: the previous key's or the default one when equal.
    void ShareEqualRecord();

    KFCurve& mCurve;
    KZel& mFile;
    const int mVersion;
    const bool mBinary;
    const char mFirstType;
    int mIndex = 0;
    char mPreviousLetter = 0;
    int mLastKept = -1;
    std::vector<int> mBad;
};

bool KFCurve::ListReader::Read(int count)
{
    // Every key takes a time, a value and a letter at least: no more keys than that are sized.
    if (!mCurve.InitBuffers(std::min(count, std::max(mFile.FieldReadGetRemain(), 0) / 3), false))
        return false;
    for (mIndex = 0; mIndex < count && mFile.FieldReadGetRemain() > 0; ++mIndex) {
        AttrWords working;
        working.mWeight[0] = working.mWeight[1] = KFCURVE_DEFAULT_WEIGHT_STORED;
        KPriFCurveKeyAttr* record = NewRecord(working, false);
        if (!record || !mCurve.InitBuffers(mIndex + 1, false)) {
            KeyAttrRelease(record);
            return false;
        }
        KPriFCurveKey* key = mCurve.KeyPtr(mIndex);
        key->mTime = KTime(0);
        key->mValue = 0.0f;
        key->mAttr = record;
        mCurve.mFCurveKeyCount = mIndex + 1;
        const bool good = ReadKey();
        // Keys are tested against the last key kept, so that no dropped key lets another
        // out of order.
        if (good && (mLastKept < 0 || mCurve.Time(mLastKept) < key->mTime))
            mLastKept = mIndex;
        else
            mBad.push_back(mIndex);
        ShareEqualRecord();
    }
    return true;
}

bool KFCurve::ListReader::ReadKey()
{
    KPriFCurveKey* key = mCurve.KeyPtr(mIndex);
    if (mBinary) {
        while (mFile.FieldReadGetType() != mFirstType && mFile.FieldReadGetRemain() > 0)
            mFile.FieldReadCH();
    }
    bool good = true;
    if (!NextIs(mFirstType)) {
        key->mTime = kTimeInfinite;
        good = false;
    } else {
        key->mTime = mFile.FieldReadT();
        good = key->mTime.Get() != INT64_MIN;
    }
    if (mBinary && mFile.FieldReadGetType() != 'D' && mFile.FieldReadGetType() != 'F')
        good = false;
    else
        key->mValue = Number();
    if (!NextIs('C'))
        return false;
    const char letter = Letter();
    const char previousLetter = mPreviousLetter;
    mPreviousLetter = letter;
    switch (letter) {
    case 'A':
    case 'C':
    case 'Z':
        Own().mFlags = KFCURVE_INTERPOLATION_CONSTANT;
        if (mVersion >= 4004) {
            if (NextIs('C') && Letter() == 'n')
                Own().mFlags |= KFCURVE_CONSTANT_NEXT;
        } else {
            PreviousAutoToFull();
        }
        return good;
    case 'L':
        Own().mFlags = KFCURVE_INTERPOLATION_LINEAR;
        if (mVersion < 4004)
            PreviousAutoToFull();
        return good;
    case 'U':
        Own().mFlags = KFCURVE_INTERPOLATION_CUBIC;
        return ReadTangent() && good;
    case 'B':
    case 'H':
    case 'I':
    case 'O':
    case 'R':
    case 'T':
        Own().mFlags = KFCURVE_INTERPOLATION_CUBIC;
        ReadOldCubic(letter);
        // A "B" key holds its tangents as handle values until the next key gives the span.
        if (previousLetter == 'B' && mIndex > 0) {
            const double seconds = SecondsBetween(mCurve.Time(mIndex - 1), key->mTime);
            KPriFCurveKeyAttr* previous = seconds > 0.0 ? Previous() : nullptr;
            if (previous) {
                previous->mData[0] =
                    static_cast<float>(3.0 * (previous->mData[0] - mCurve.Value(mIndex - 1)) / seconds);
                previous->mData[1] =
                    letter == 'B' ? static_cast<float>(-3.0 * (previous->mData[1] - key->mValue) / seconds) : 0.0f;
            }
        }
        return good;
    }
    return false;
}

bool KFCurve::ListReader::ReadTangent()
{
    const char letter = NextIs('C') ? Letter() : 'a';
    KPriFCurveKeyAttr& own = Own();
    switch (letter) {
    case 'A':
    case 'a': {
        SetMode(KFCURVE_TANGEANT_AUTO);
        if (mVersion >= 4002)
            ResetPreviousNextLeftWeight();
        own.mData[1] = 0.0f;
        const bool afterLinear = mIndex > 0 && (PreviousFlags() & KFCURVE_INTERPOLATION_ALL) == KFCURVE_INTERPOLATION_LINEAR;
        own.mData[0] = mVersion < 4004 && afterLinear ? -100.0f : 0.0f;
        if (mVersion < 4004 && PreviousCubic() && (PreviousFlags() & KFCURVE_TANGEANT_USER)) {
            if (KPriFCurveKeyAttr* previous = Previous())
                previous->mData[1] = 0.0f;
        }
        if (mVersion == 4000)
            Own().mData[1] = Number();
        return mVersion < 4005 || ReadClamp();
    }
    case 'D':
    case 'd':
        SetMode(KFCURVE_TANGEANT_AUTO);
        own.mData[1] = Number();
        own.mData[0] = 0.0f;
        if (mVersion >= 4002) {
            ResetPreviousNextLeftWeight();
            ReadWeights();
        }
        return mVersion < 4005 || ReadClamp();
    case 'P':
    case 'p':
        SetMode(KFCURVE_TANGEANT_AUTO);
        own.mData[0] = Number();
        own.mData[1] = Number();
        if (mIndex > 0) {
            const float sum = mCurve.KeyGetLeftAuto(mIndex, false) + mCurve.KeyGetRightAuto(mIndex, false);
            if (std::fabs(static_cast<double>(sum)) > 0.001)
                SetMode(KFCURVE_TANGEANT_AUTO_BREAK);
        }
        ReadWeights();
        return mVersion < 4005 || ReadClamp();
    case 'Q':
    case 'q':
        SetMode(KFCURVE_TANGEANT_AUTO_BREAK);
        own.mData[0] = Number();
        own.mData[1] = Number();
        ReadWeights();
        return mVersion < 4005 || ReadClamp();
    case 'S':
    case 's':
    case 'B':
    case 'b': {
        SetMode(letter == 'S' || letter == 's' ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_USER_BREAK);
        own.mData[0] = Number();
        own.mData[1] = Number();
        if (mVersion < 4000 && PreviousCubic() && (PreviousFlags() & KFCURVE_TANGEANT_ALL) == KFCURVE_TANGEANT_AUTO) {
            if (KPriFCurveKeyAttr* previous = Previous())
                previous->mData[1] = Own().mData[0];
        }
        if (mVersion >= 4002)
            ReadWeights();
        return true;
    }
    case 'T':
    case 't':
        SetMode(KFCURVE_TANGEANT_TCB);
        own.mData[0] = Number();
        own.mData[1] = Number();
        SetBias(own, Number());
        return true;
    }
    return false;
}

void KFCurve::ListReader::ReadOldCubic(char form)
{
    KPriFCurveKeyAttr& own = Own();
    if (form == 'T') {
        SetMode(KFCURVE_TANGEANT_TCB);
        own.mData[0] = Number();
        own.mData[1] = Number();
        SetBias(own, Number());
        return;
    }
    const char letter = Letter();
    if (letter == 'A' || letter == 'a') {
        SetMode(KFCURVE_TANGEANT_AUTO);
        return;
    }
    const bool broken = letter == 'B' || letter == 'b';
    SetMode(broken ? KFCURVE_TANGEANT_USER_BREAK : KFCURVE_TANGEANT_USER);
    const float left = Number();
    if (mIndex > 0 && !PreviousTCB()) {
        if (KPriFCurveKeyAttr* previous = Previous())
            previous->mData[1] = left;
    }
    Own().mData[0] = broken ? Number() : left;
}

void KFCurve::ListReader::ReadWeights()
{
    unsigned weighted = 0;
    switch (Letter()) {
    case 'a':
        weighted = KFCURVE_WEIGHTED_ALL;
        break;
    case 'l':
        weighted = KFCURVE_WEIGHTED_NEXT_LEFT;
        break;
    case 'r':
        weighted = KFCURVE_WEIGHTED_RIGHT;
        break;
    }
    KPriFCurveKeyAttr& own = Own();
    own.mFlags = (own.mFlags & ~KFCURVE_WEIGHTED_ALL) | weighted;
    // The writer gives the field over 9999 as a float: the product falls a hair below the
    // field for some weights, which truncation alone would lower by one on every reading.
    const auto weight = [this]() {
        const float w = std::min(std::max(Number(), KFCURVE_MIN_WEIGHT), KFCURVE_MAX_WEIGHT);
        return static_cast<int16_t>(std::trunc(static_cast<double>(w) * KFCURVE_WEIGHT_DIVIDER + 1e-3));
    };
    if (weighted & KFCURVE_WEIGHTED_RIGHT)
        own.mWeight[0] = weight();
    if (weighted & KFCURVE_WEIGHTED_NEXT_LEFT)
        own.mWeight[1] = weight();
}

bool KFCurve::ListReader::ReadClamp()
{
    unsigned adds = 0;
    const char letter = Letter();
    if (letter == 'c')
        adds = KFCURVE_GENERIC_CLAMP;
    else if (mVersion >= 4006 && letter == 'b')
        adds = KFCURVE_GENERIC_CLAMP | KFCURVE_GENERIC_TIME_INDEPENDENT;
    else if (mVersion >= 4006 && letter == 'i')
        adds = KFCURVE_GENERIC_TIME_INDEPENDENT;
    else if (letter != 'n')
        return false;
    SetMode((Own().mFlags & KFCURVE_TANGEANT_TYPE_MASK) | adds);
    return true;
}

void KFCurve::ListReader::ResetPreviousNextLeftWeight()
{
    if (mIndex == 0 || PreviousTCB())
        return;
    if (KPriFCurveKeyAttr* previous = Previous()) {
        previous->mFlags &= ~KFCURVE_WEIGHTED_NEXT_LEFT;
        previous->mWeight[1] = KFCURVE_DEFAULT_WEIGHT_STORED;
    }
}

void KFCurve::ListReader::PreviousAutoToFull()
{
    if (PreviousCubic() && (PreviousFlags() & KFCURVE_TANGEANT_AUTO))
        mCurve.KeySetLeftAuto(mIndex, 100.0f);
}

void KFCurve::ListReader::ShareEqualRecord()
{
    KPriFCurveKeyAttr* own = mCurve.KeyPtr(mIndex)->mAttr;
    KPriFCurveKeyAttr* shared = mIndex > 0 ? mCurve.KeyPtr(mIndex - 1)->mAttr : DefaultRecord();
    if (shared && shared != own && RecordEqual(*own, *shared)) {
        mCurve.ShareRecord(mIndex, shared);
        return;
    }
    KPriFCurveKeyAttr* defaults = DefaultRecord();
    if (defaults && defaults != own && RecordEqual(*own, *defaults))
        mCurve.ShareRecord(mIndex, defaults);
}

bool KFCurve::ReadKeyList(KZel& file, int version, int count)
{
    // No merging of records while the reader still writes them.
    const int optimize = mFlags & kOptimizeEnabled;
    mFlags &= ~kOptimizeEnabled;
    ListReader reader(*this, file, version);
    const bool complete = reader.Read(count);
    mFlags |= optimize;
    const std::vector<int>& bad = reader.Bad();
    for (auto it = bad.rbegin(); it != bad.rend(); ++it)
        KeyRemove(*it);
    return complete;
}

// ---------------------------------------------------------------------------------------------
// The oldest key versions.

template <typename Change>
void KFCurve::ChangeKey(int index, Change change)
{
    AttrWords words = Words(index);
    change(words);
    ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::ConvertOldestTangents()
{
    const int n = mFCurveKeyCount;
    const auto tangent = [this](int k) { return Flags(k) & KFCURVE_TANGEANT_ALL; };
    const auto cubicWith = [this, &tangent](int k, unsigned mode) { return IsCubic(Flags(k)) && tangent(k) == mode; };
    const auto userKey = [&](int k) { return cubicWith(k, KFCURVE_TANGEANT_USER) || cubicWith(k, KFCURVE_TANGEANT_USER_BREAK); };
    const auto tcbKey = [&](int k) { return cubicWith(k, KFCURVE_TANGEANT_TCB); };
    const auto setTangent = [](AttrWords& w, unsigned mode, float data0, float data1) {
        w.mFlags = (w.mFlags & ~KFCURVE_TANGEANT_ALL) | mode;
        w.mData[0] = data0;
        w.mData[1] = data1;
    };

    ChangeKey(n - 1, [](AttrWords& w) {
        ApplyInterpolation(w, KFCURVE_INTERPOLATION_CUBIC);
        w.mFlags = (w.mFlags & ~KFCURVE_TANGEANT_ALL) | KFCURVE_TANGEANT_AUTO;
    });
    for (int i = n - 1; i >= 1; --i) {
        if (cubicWith(i, KFCURVE_TANGEANT_USER) && tcbKey(i - 1)) {
            ChangeKey(i, [](AttrWords& w) { w.mFlags = (w.mFlags & ~KFCURVE_TANGEANT_ALL) | KFCURVE_TANGEANT_USER_BREAK; });
        } else if ((Flags(i) & KFCURVE_INTERPOLATION_ALL) == KFCURVE_INTERPOLATION_LINEAR && tcbKey(i - 1)) {
            const float d = RightDerivative(i);
            ChangeKey(i, [&](AttrWords& w) {
                ApplyInterpolation(w, KFCURVE_INTERPOLATION_CUBIC);
                setTangent(w, KFCURVE_TANGEANT_USER_BREAK, d, d);
            });
        } else if (cubicWith(i, KFCURVE_TANGEANT_AUTO)) {
            const float s = i == n - 2 ? Slope(i, i + 1) : i < n - 2 ? RightDerivative(i + 1) : 0.0f;
            const unsigned before = Flags(i - 1);
            if (userKey(i - 1)) {
                const float d = Attr(i - 1).mData[1];
                ChangeKey(i, [&](AttrWords& w) { setTangent(w, KFCURVE_TANGEANT_USER, d, s); });
            } else if (tcbKey(i - 1)) {
                const KPriFCurveKeyAttr& tcb = Attr(i - 1);
                const float tension = tcb.mData[0];
                const float continuity = tcb.mData[1];
                const float bias = GetBias(tcb);
                ChangeKey(i, [&](AttrWords& w) {
                    setTangent(w, KFCURVE_TANGEANT_TCB, tension, continuity);
                    SetBias(w, bias);
                });
                if (i < n - 1) {
                    const float left = LeftDerivative(i);
                    ChangeKey(i, [&](AttrWords& w) { setTangent(w, KFCURVE_TANGEANT_USER, left, s); });
                }
            } else if ((before & KFCURVE_INTERPOLATION_ALL) == KFCURVE_INTERPOLATION_CONSTANT) {
                ChangeKey(i, [&](AttrWords& w) { setTangent(w, KFCURVE_TANGEANT_USER, 0.0f, s); });
            }
        }
    }
    for (int j = 1; j < n; ++j) {
        if (cubicWith(j - 1, KFCURVE_TANGEANT_AUTO) && !cubicWith(j, KFCURVE_TANGEANT_AUTO)) {
            const float a = RightDerivative(j - 1);
            const float b = RightDerivative(j);
            ChangeKey(j - 1, [&](AttrWords& w) { setTangent(w, KFCURVE_TANGEANT_USER, a, b); });
        }
    }
    for (int i = n - 1; i >= 1; --i) {
        if (!tcbKey(i) || !userKey(i - 1) || i + 1 >= n)
            continue;
        const float d = RightDerivative(i);
        float l;
        if (tcbKey(i + 1)) {
            l = LeftDerivative(i + 1);
        } else {
            const KPriFCurveKeyAttr& tcb = Attr(i);
            const double t = tcb.mData[0];
            const double c = tcb.mData[1];
            const double b = GetBias(tcb);
            l = i + 2 < n ? static_cast<float>(0.5 * (1.0 - t) *
                                               ((1.0 + b) * (1.0 - c) * Slope(i, i + 1) +
                                                (1.0 + c) * (1.0 - b) * Slope(i + 1, i + 2)))
                          : static_cast<float>((1.0 - t) * (1.0 + b) * (1.0 - c) * Slope(i, i + 1));
        }
        ChangeKey(i, [&](AttrWords& w) { setTangent(w, KFCURVE_TANGEANT_USER_BREAK, d, l); });
    }
}

// ---------------------------------------------------------------------------------------------
// Reading the record.

namespace {

unsigned ExtrapolationType(char letter)
{
    switch (letter) {
    case 'C':
        return KFCURVE_EXTRAPOLATION_CONST;
    case 'R':
        return KFCURVE_EXTRAPOLATION_REPETITION;
    case 'M':
        return KFCURVE_EXTRAPOLATION_MIRROR_REPETITION;
    case 'K':
        return KFCURVE_EXTRAPOLATION_KEEP_SLOPE;
    }
    return 0;
}

} // namespace

struct KFCurve::KeyArrays
{
    int mCount = 0;
    const int64_t* mTimes = nullptr;
    const float* mFloatValues = nullptr;
    const double* mDoubleValues = nullptr;
    int mRecords = 0;
    const uint32_t* mFlags = nullptr;
    /// Four words a record, floats or integers as the file holds them: only their bits matter.
    const void* mWords = nullptr;
    const uint32_t* mRuns = nullptr;
};

bool KFCurve::ReadKeyArrays(KZel& file, int version, KeyArrays& arrays)
{
    arrays = KeyArrays();
    if (!file.FieldReadBegin("KeyTime"))
        return true;
    arrays.mTimes = reinterpret_cast<const int64_t*>(file.FieldReadArrayLL(arrays.mCount));
    file.FieldReadEnd();
    if (arrays.mCount <= 0) {
        arrays.mCount = 0;
        return true;
    }
    // Keys out of order would break every search of the curve.
    for (int i = 1; i < arrays.mCount; ++i) {
        if (arrays.mTimes[i - 1] >= arrays.mTimes[i])
            return false;
    }
    int values = 0;
    if (file.FieldReadBegin("KeyValueFloat")) {
        arrays.mFloatValues = file.FieldReadArrayF(values);
        file.FieldReadEnd();
    } else if (file.FieldReadBegin("KeyValueDouble")) {
        arrays.mDoubleValues = file.FieldReadArrayD(values);
        file.FieldReadEnd();
    }
    if (values != arrays.mCount)
        return false;
    if (!file.FieldReadBegin("KeyAttrFlags"))
        return false;
    arrays.mFlags = reinterpret_cast<const uint32_t*>(file.FieldReadArrayUI(arrays.mRecords));
    file.FieldReadEnd();
    if (arrays.mRecords < 1 || arrays.mRecords > arrays.mCount)
        return false;
    int words = 0;
    if (!file.FieldReadBegin("KeyAttrDataFloat"))
        return false;
    if (file.IsBinary() || version == eZelStoreVersion4007)
        arrays.mWords = file.FieldReadArrayF(words);
    else
        arrays.mWords = file.FieldReadArrayI(words);
    file.FieldReadEnd();
    if (static_cast<int64_t>(words) != 4 * static_cast<int64_t>(arrays.mRecords))
        return false;
    int runs = 0;
    if (!file.FieldReadBegin("KeyAttrRefCount"))
        return false;
    arrays.mRuns = reinterpret_cast<const uint32_t*>(file.FieldReadArrayUI(runs));
    file.FieldReadEnd();
    if (runs != arrays.mRecords)
        return false;
    uint64_t keys = 0;
    for (int r = 0; r < runs; ++r) {
        if (arrays.mRuns[r] < 1)
            return false;
        keys += arrays.mRuns[r];
    }
    return keys == static_cast<uint64_t>(arrays.mCount);
}

bool KFCurve::TakeKeyArrays(const KeyArrays& arrays)
{
    if (mFCurveKeyCount > 0)
        KeyClear();
    if (arrays.mCount == 0)
        return true;
    if (!InitBuffers(arrays.mCount, false))
        return false;
    int key = 0;
    for (int r = 0; r < arrays.mRecords; ++r) {
        AttrWords content;
        content.mFlags = arrays.mFlags[r];
        uint32_t words[4];
        std::memcpy(words, static_cast<const uint32_t*>(arrays.mWords) + 4 * r, sizeof words);
        std::memcpy(content.mData, words, sizeof content.mData);
        std::memcpy(content.mWeight, &words[2], sizeof content.mWeight);
        std::memcpy(content.mVelocity, &words[3], sizeof content.mVelocity);
        // Runs of default attributes take the default record at once: the merging that ends
        // a reading would put them there key by key.
        KPriFCurveKeyAttr* record = NewRecord(content, true);
        if (!record) {
            mFCurveKeyCount = key;
            KeyClear();
            return false;
        }
        // The reference count is that of the keys given the record, whatever the file said.
        const int run = static_cast<int>(arrays.mRuns[r]);
        record->mRefCount.fetch_add(run - 1, std::memory_order_relaxed);
        for (int end = key + run; key < end; ++key) {
            KPriFCurveKey* slot = KeyPtr(key);
            slot->mTime = KTime(arrays.mTimes[key]);
            slot->mValue = arrays.mFloatValues ? arrays.mFloatValues[key] : static_cast<float>(arrays.mDoubleValues[key]);
            slot->mAttr = record;
        }
        mFCurveKeyCount = key;
    }
    return true;
}

bool KFCurve::ZelRetrievePriKeyAndAttrArrays(KZel* file, int version)
{
    KeyArrays arrays;
    if (!file || IsLocked() || !ReadKeyArrays(*file, version, arrays))
        return false;
    if (!TakeKeyArrays(arrays))
        return false;
    if (mFCurveKeyCount > 0)
        ZelRetrievePrePostExtrapolation(file);
    return true;
}

void KFCurve::ZelRetrievePrePostExtrapolation(KZel* file)
{
    if (!file)
        return;
    const auto read = [&](const char* name, void (KFCurve::*setType)(unsigned),
                          void (KFCurve::*setCount)(uint32_t)) {
        if (!file->FieldReadBegin(name))
            return;
        if (file->FieldReadBlockBegin()) {
            (this->*setType)(ExtrapolationType(file->FieldReadCH("Type", '0')));
            // -1 is the unbounded count.
            (this->*setCount)(static_cast<uint32_t>(file->FieldReadI("Repetition", 0)));
            file->FieldReadBlockEnd();
        }
        file->FieldReadEnd();
    };
    read("Pre-Extrapolation", &KFCurve::SetPreExtrapolation, &KFCurve::SetPreExtrapolationCount);
    read("Post-Extrapolation", &KFCurve::SetPostExtrapolation, &KFCurve::SetPostExtrapolationCount);
}

bool KFCurve::ZelRetrieve(KZel* file, bool onlyDefaults, bool withColor)
{
    if (!file || !file->FieldReadBegin("Default"))
        return false;
    return ZelInternalRetrieve(file, onlyDefaults, withColor);
}

bool KFCurve::ZelInternalRetrieve(KZel* file, bool onlyDefaults, bool withColor)
{
    if (!file)
        return false;
    // A locked curve keeps its keys; arrays that disagree are refused before anything changes.
    const double defaultValue = file->FieldReadD();
    file->FieldReadEnd();
    if (IsLocked())
        return false;
    int version = 0;
    KeyArrays arrays;
    if (!onlyDefaults) {
        version = file->FieldReadI("KeyVer", 0);
        if (version >= eZelStoreVersion4007 && !ReadKeyArrays(*file, version, arrays))
            return false;
    }

    CallbackEnable(false);
    KeyClear();
    mValue = static_cast<float>(defaultValue);
    CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
    if (onlyDefaults)
        return true;

    bool complete = true;
    if (version >= eZelStoreVersion4007) {
        complete = TakeKeyArrays(arrays);
        if (complete && mFCurveKeyCount > 0)
            ZelRetrievePrePostExtrapolation(file);
    } else {
        const int count = file->FieldReadI("KeyCount", 0);
        if (count != 0) {
            KeyClear();
            if (file->FieldReadBegin("Key")) {
                if (count > 0)
                    complete = ReadKeyList(*file, version, count);
                file->FieldReadEnd();
            }
            ZelRetrievePrePostExtrapolation(file);
        }
    }
    if (withColor && file->FieldReadBegin("Color")) {
        if (file->FieldReadGetRemain() >= 3) {
            for (float& component : mColor)
                component = static_cast<float>(file->FieldReadD());
        }
        file->FieldReadEnd();
    }
    if (version < 4000 && mFCurveKeyCount > 0)
        ConvertOldestTangents();
    mEvent.Clear();
    CallbackEnable(true);
    if (mFCurveKeyCount > 1)
        KeyAttrShrink(0, mFCurveKeyCount);
    return complete;
}

KFCurve* KFCurveCreate(KZel* file, KFCurve* existing, bool onlyDefaults, bool withColor)
{
    if (!file || !file->FieldReadBegin("Default"))
        return nullptr;
    KFCurve* curve = existing ? existing : KFCurveCreate();
    if (!curve) {
        file->FieldReadEnd();
        return nullptr;
    }
    if (curve->ZelInternalRetrieve(file, onlyDefaults, withColor))
        return curve;
    if (!existing)
        curve->Destroy();
    return nullptr;
}

KFCurve* KFCurveCreate(KZel* file, bool onlyDefaults, bool withColor)
{
    return KFCurveCreate(file, nullptr, onlyDefaults, withColor);
}

} // namespace zelsdk_2012_0
