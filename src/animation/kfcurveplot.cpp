#include "animation/kfcurveplot.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "core/kset.h"

#include <atomic>

namespace zelsdk_2012_0 {

namespace kfcurve_detail {

bool KeysHaveInterpolation(const KFCurve& curve, unsigned int mask, bool& anyKey)
{
    const int count = curve.KeyGetCount();
    if (count > 0)
        anyKey = true;
    for (int i = 0; i < count; ++i) {
        if ((curve.KeyGetInterpolation(i) & mask & KFCURVE_INTERPOLATION_ALL) == 0)
            return false;
    }
    return true;
}

} // namespace kfcurve_detail

namespace {

void Visit(const KFCurveNode& node, unsigned int mask, bool includeLayers, bool& allMatch, bool& anyKey)
{
    if (includeLayers) {
        if (const KFCurveNode* layer = node.LayerGet())
            Visit(*layer, mask, includeLayers, allMatch, anyKey);
    }
    for (int i = 0; i < node.GetCount(); ++i) {
        if (const KFCurveNode* child = node.Get(i))
            Visit(*child, mask, includeLayers, allMatch, anyKey);
    }
    if (const KFCurve* curve = node.FCurveGet()) {
        if (!kfcurve_detail::KeysHaveInterpolation(*curve, mask, anyKey))
            allMatch = false;
    }
}

} // namespace

bool KFCURVE_IsAllSameInterpolation(KFCurveNode* node, unsigned int mask, bool includeLayers)
{
    if (!node)
        return false;
    bool allMatch = true;
    bool anyKey = false;
    Visit(*node, mask, includeLayers, allMatch, anyKey);
    return allMatch && anyKey;
}

namespace {

std::atomic<KSet*> gTimeWarps{nullptr};

} // namespace

void KFCurve_SetTWSet(KSet* set)
{
    gTimeWarps.store(set);
}

KFCurveNode* KFCurve_FindTWFromNickNumber(int nickNumber)
{
    const KSet* set = gTimeWarps.load();
    if (!set)
        return nullptr;
    for (int i = 0; i < set->GetCount(); ++i) {
        uint64_t item = 0;
        if (static_cast<int>(set->GetFromIndex(i, &item)) == nickNumber)
            return reinterpret_cast<KFCurveNode*>(item);
    }
    return nullptr;
}

bool KFCurve_FindNickNumberFromTW(int& nickNumber, KFCurveNode* timeWarp)
{
    const KSet* set = gTimeWarps.load();
    if (!set || !timeWarp)
        return false;
    for (int i = 0; i < set->GetCount(); ++i) {
        uint64_t item = 0;
        const uint64_t reference = set->GetFromIndex(i, &item);
        if (item == reinterpret_cast<uint64_t>(timeWarp)) {
            nickNumber = static_cast<int>(reference);
            return true;
        }
    }
    return false;
}

} // namespace zelsdk_2012_0
