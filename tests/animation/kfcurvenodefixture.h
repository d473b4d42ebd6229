#ifndef ZEL_TESTS_ANIMATION_KFCURVENODEFIXTURE_H
#define ZEL_TESTS_ANIMATION_KFCURVENODEFIXTURE_H

#include "kfcurvefixture.h"

#include "animation/kfcurvenode.h"
#include "object/kdatatype.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace zeltest {

struct NodeDestroyer
{
    void operator()(KFCurveNode* node) const
    {
        if (node)
            node->Destroy();
    }
};
using NodePtr = std::unique_ptr<KFCurveNode, NodeDestroyer>;

typedef std::initializer_list<std::pair<double, float>> Keys;

/// Trees of curve nodes over a manager (which makes the curve engine's globals).
class FCurveNodeTest : public ManagerTest
{
protected:
    /// A curve with keys at (seconds, value) of one interpolation and tangent mode; without keys
    /// it gives its default value.
    static KFCurve* Curve(Keys keys, float value = 0.0f, unsigned interpolation = KFCURVE_INTERPOLATION_CUBIC,
                          unsigned tangent = KFCURVE_TANGEANT_AUTO)
    {
        KFCurve* curve = KFCurveCreate();
        curve->SetValue(value);
        for (const auto& key : keys) {
            KFCurveKey k;
            k.Set(Seconds(key.first), key.second, interpolation, tangent);
            curve->KeyAdd(Seconds(key.first), k);
        }
        return curve;
    }

    /// A channel holding a curve.
    static KFCurveNode* Channel(const char* name, KFCurve* curve)
    {
        KFCurveNode* node = KFCurveNodeCreate(name, KDataTypeNumber::DataType);
        node->FCurveSet(curve, true);
        return node;
    }

    /// A node of that layer type whose channels X, Y, Z (and W for four curves) hold the curves.
    static NodePtr Vector(int layerType, std::initializer_list<KFCurve*> curves, const char* name = "V")
    {
        NodePtr node(KFCurveNodeCreate(name, KDataTypeVector::DataType, layerType));
        static const char* const kNames[] = {"X", "Y", "Z", "W"};
        int i = 0;
        for (KFCurve* curve : curves)
            node->Add(Channel(kNames[i++ % 4], curve));
        return node;
    }

    /// A three-channel node whose channels give constant values.
    static NodePtr Constant3(int layerType, double x, double y, double z)
    {
        return Vector(layerType, {Curve({}, float(x)), Curve({}, float(y)), Curve({}, float(z))});
    }

    /// Sets the defaults of a layer's curves, in tree order.
    static void Defaults(KFCurveNode* layer, const std::vector<double>& values) { layer->SetValue(values.data()); }

    /// The full evaluation, with the count of values written.
    static std::vector<double> General(KFCurveNode* node, KTime time, bool candidate = false, int room = 32)
    {
        std::vector<double> values(room, -7777.0);
        const double* end = node->GeneralEvaluate(values.data(), time, nullptr, candidate);
        values.resize(end - values.data());
        return values;
    }

    /// The layer ids of the chain from a node.
    static std::vector<int> Chain(KFCurveNode* node)
    {
        std::vector<int> ids;
        for (; node; node = node->LayerGet())
            ids.push_back(node->GetLayerID());
        return ids;
    }
};

/// The protected conversion of a stored total into a layer's candidate.
struct CandidateAccess : KFCurveNode
{
    static void FromTotal(KFCurveNode* node, int layerId)
    {
        (node->*(&CandidateAccess::FromTotalCandidateToSpecificCandidate))(layerId);
    }
};

} // namespace zeltest

#endif
