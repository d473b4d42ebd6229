#ifndef ZEL_TESTS_SUPPORT_CURVERECORD_H
#define ZEL_TESTS_SUPPORT_CURVERECORD_H

// Reading a function curve's record from the bytes of a native scene file, as the fuzz target
// and the replaying suite both do, and the promises a curve read from any bytes keeps.

#include "animation/kfcurve.h"
#include "fileio/kzel.h"

#include <cstdint>
#include <string>

namespace zeltest {

/// Opens the bytes as a project and reads the record of its first "Curve" block into a new
/// curve; null when there is no such block or the record was refused.
inline zelsdk_2012_0::KFCurve* ReadCurveRecord(std::string bytes)
{
    zelsdk_2012_0::KZel file;
    file.Zel7Support(true);
    if (bytes.empty() || !file.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
        return nullptr;
    zelsdk_2012_0::KFCurve* curve = nullptr;
    if (file.FieldReadBegin("Curve") && file.FieldReadBlockBegin()) {
        curve = zelsdk_2012_0::KFCurveCreate(&file, false, true);
        file.FieldReadBlockEnd();
    }
    file.ProjectClose();
    return curve;
}

/// Storage as it should be, every key with a record, and each key after the one before it.
inline bool CurveIsSound(const zelsdk_2012_0::KFCurve& curve)
{
    if (!curve.CheckCurve())
        return false;
    for (int i = 0; i < curve.KeyGetCount(); ++i) {
        if (!curve.InternalPriKeyAttrGetPtr(i))
            return false;
        if (i > 0 && !(curve.KeyGetTime(i - 1) < curve.KeyGetTime(i)))
            return false;
    }
    return true;
}

} // namespace zeltest

#endif
