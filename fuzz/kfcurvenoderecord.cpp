// A curve-node record of a native scene file: names matched to channels, nested children and
// layers, time-warp numbers and the layer-type corrections, read from a project in memory, then
// evaluated, plotted and written back.

#include "fuzzinput.h"
#include "support/curvenoderecord.h"

#include "animation/kfcurve.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"

#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Room for any evaluation of the tree: a few values per node is more than any node writes.
size_t NodeCount(const KFCurveNode& node)
{
    size_t count = 1;
    for (int i = 0; i < node.GetCount(); ++i)
        count += NodeCount(*node.Get(i));
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The curve engine's process state, as the first manager makes it.
    static const bool globals = KFCurve::AllocateGlobals();
    if (!globals)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KFCurveNode* node = zeltest::ReadCurveNodeRecord(bytes);
    if (!node)
        return 0;
    zelfuzz::Check(zeltest::CurveNodeIsSound(*node), "a read curve-node tree is sound");
    std::vector<double> values(NodeCount(*node) * 4 + 8);
    KTime time;
    time.SetSecondDouble(0.5);
    node->GeneralEvaluate(values.data(), time);
    // Plotting walks the layers and keys the file gave.
    zeltest::PlotBriefly(*node);
    KZel file;
    file.Zel7Support(true);
    if (file.ProjectCreate(nullptr, 0, nullptr, true, false)) {
        node->ZelStore(&file, false, true, false, "Channel", true, KFCurve::eZelStoreVersion4005);
        void* block = nullptr;
        uint32_t length = 0;
        file.ProjectClose(&block, &length);
        ZelSdkFree(block);
    }
    node->Destroy();
    return 0;
}
