// A function curve's record in a native scene file: the key lists of every version and the key
// arrays, read from a project in memory, then evaluated and written back.

#include "fuzzinput.h"
#include "support/curverecord.h"

#include "animation/kfcurve.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The curve engine's process state, as the first manager makes it.
    static const bool globals = KFCurve::AllocateGlobals();
    if (!globals)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KFCurve* curve = zeltest::ReadCurveRecord(bytes);
    if (!curve)
        return 0;
    zelfuzz::Check(zeltest::CurveIsSound(*curve), "a read curve is sound");
    const int n = curve->KeyGetCount();
    for (int i = 0; i + 1 < n && i < 64; ++i) {
        curve->Evaluate(curve->KeyGetTime(i));
        curve->Evaluate(KTime(curve->KeyGetTime(i).Get() / 2 + curve->KeyGetTime(i + 1).Get() / 2));
    }
    KZel file;
    file.Zel7Support(true);
    if (file.ProjectCreate(nullptr, 0, nullptr, true, false)) {
        curve->ZelStore(&file, false, true, KFCurve::eZelStoreVersion4008);
        void* block = nullptr;
        uint32_t length = 0;
        file.ProjectClose(&block, &length);
        ZelSdkFree(block);
    }
    curve->Destroy();
    return 0;
}
