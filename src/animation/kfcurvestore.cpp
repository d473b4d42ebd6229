// A function curve's record in the native scene file: the default value, the keys as a letter
// list (key versions below 4007) or as parallel arrays with run-length attribute records (4007
// and above), the extrapolation and the colour.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"
#include "fileio/kzel.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

bool IsCubic(unsigned flags) { return (flags & KFCURVE_INTERPOLATION_CUBIC) != 0; }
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

// WIP: the key arrays and the reader wait for the field engine's reading half.
void KFCurve::ZelStorePriKeyAndAttrArrays(KZel*, ZelStoreVersionID) {}
bool KFCurve::ZelRetrieve(KZel*, bool, bool) { return false; }

} // namespace zelsdk_2012_0
