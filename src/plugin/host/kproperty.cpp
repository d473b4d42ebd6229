/*
 * Holds a property's value as raw bytes sized by its data type and converts it on access.
 * GetDouble and SetDouble choose the byte layout from the type's kind, and GetInt and SetInt go
 * through them. Text is kept apart from the bytes, while the raw calls copy the bytes unconverted.
 */
#include "plugin/host/kproperty.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int KProperty::ClassId = kClassIdProperty;
const KClassDefinition KProperty::ClassDefinition(KProperty::ClassId, "KProperty", &KPlug::ClassDefinition, nullptr,
                                                  sizeof(KProperty));
int KEvaluationProperty::ClassId = kClassIdEvaluationProperty;
const KClassDefinition KEvaluationProperty::ClassDefinition(KEvaluationProperty::ClassId, "KEvaluationProperty",
                                                            &KProperty::ClassDefinition, nullptr,
                                                            sizeof(KEvaluationProperty));

// The data type is kept by address and must outlive the property. The value starts as zero bytes.
KProperty::KProperty(KObject* owner, const char* name, const KDataType& type, uint32_t flags)
    : mOwner(owner), mName(name), mType(&type), mFlags(flags), mRaw(type.GetRawSize(), 0)
{
}

double KProperty::GetDouble() const
{
    switch (mType->GetKind()) {
    case KDataType::eNumber: {
        double value = 0.0;
        std::memcpy(&value, mRaw.data(), sizeof value);
        return value;
    }
    case KDataType::eFloat: {
        float value = 0.0f;
        std::memcpy(&value, mRaw.data(), sizeof value);
        return value;
    }
    case KDataType::eInt64:
    case KDataType::eTime: {
        int64_t value = 0;
        std::memcpy(&value, mRaw.data(), sizeof value);
        return static_cast<double>(value);
    }
    // A double holds 53 significant bits, so large 64-bit values are rounded: 9007199254740993
    // reads as 9007199254740992. GetRawData gives the exact bytes.
    case KDataType::eUInt64: {
        uint64_t value = 0;
        std::memcpy(&value, mRaw.data(), sizeof value);
        return static_cast<double>(value);
    }
    default:
        return 0.0;
    }
}

void KProperty::SetDouble(double value)
{
    switch (mType->GetKind()) {
    case KDataType::eNumber:
        std::memcpy(mRaw.data(), &value, sizeof value);
        break;
    case KDataType::eFloat: {
        const float single = static_cast<float>(value);
        std::memcpy(mRaw.data(), &single, sizeof single);
        break;
    }
    case KDataType::eInt64:
    case KDataType::eTime:
    case KDataType::eUInt64: {
        // Out-of-range doubles do not convert; they leave the value as it was.
        if (!(std::fabs(value) < 9.2e18))
            break;
        // The negated test above also stops NaN, so this cast is always defined. It truncates: 2.9
        // is stored as 2.
        const int64_t word = static_cast<int64_t>(value);
        std::memcpy(mRaw.data(), &word, sizeof word);
        break;
    }
    default:
        break;
    }
}

int KProperty::GetInt() const
{
    const double value = GetDouble();
    // NaN and magnitudes from 2147483648 up give 0, since casting them could be undefined; -2.7
    // gives -2.
    if (!(std::fabs(value) < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

void KProperty::SetInt(int value) { SetDouble(value); }

KString KProperty::GetString() const { return mText; }

void KProperty::SetString(const char* text)
{
    if (mType->GetKind() == KDataType::eText)
        mText = text;
}

size_t KProperty::GetRawData(void* buffer, size_t size) const
{
    // A short buffer gets the leading bytes only: 8 bytes of room for a 24-byte value copies 8.
    const size_t count = std::min(size, mRaw.size());
    if (count)
        std::memcpy(buffer, mRaw.data(), count);
    return count;
}

void KProperty::SetRawData(const void* buffer)
{
    if (buffer && !mRaw.empty())
        std::memcpy(mRaw.data(), buffer, mRaw.size());
}

void KProperty::SetPropertyMinMax(double minimum, double maximum, bool clampNow, bool)
{
    mHasMin = mHasMax = true;
    mMin = minimum;
    mMax = maximum;
    // std::clamp needs its bounds in order, so reversed limits are sorted here though stored as
    // given: limits 10 and 0 turn 12 into 10.
    if (clampNow && mType->GetKind() == KDataType::eNumber)
        SetDouble(std::clamp(GetDouble(), std::min(minimum, maximum), std::max(minimum, maximum)));
}

void KEvaluationProperty::SetAnimated(bool animated, const KFCurveLayerInfo& layer)
{
    // Layer id 0 is a valid layer, hence -1 for not animated.
    mAnimatedLayer = animated ? layer.GetLayerID() : -1;
}
