// Version-5 takes with the merge of layers and time warps asked for: channels stored with a
// layer and a time warp, read with the option off and on; the merge itself on engine nodes.

#include "zel5_fixture.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "formats/native/kzelnativetakes.h"
#include "object/kdatatype.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zel5test;

constexpr int64_t kSecond = 46186158000LL;

struct Key
{
    int64_t time;
    float value;
    bool operator==(const Key& other) const { return time == other.time && value == other.value; }
};

/// The base keys of the stored X channel; its layer adds 10 at 1 s.
const std::vector<Key> kBaseKeys{{0, 1.0f}, {2 * kSecond, 3.0f}};
/// The stored X channel's default value.
constexpr float kBaseValue = 5.0f;

class Zel5MergeLayersTest : public Zel5Test
{
protected:
    /// A translation node with keys on X, a layer keyed at 1 s when layered, tied to the warp
    /// when one is given.
    static KFCurveNode* Translation(bool layered, KFCurveNode* warp)
    {
        KFCurveNode* t = FCurveNodeCreateFromDataType(KDataTypeLclTranslation::DataType, "T");
        for (int i = 0; i < t->GetCount(); ++i)
            t->Get(i)->FCurveSet(KFCurveCreate(), true);
        KFCurve* x = t->Get(0)->FCurveGet();
        x->SetValue(kBaseValue);
        for (const Key& key : kBaseKeys)
            x->KeySetValue(x->KeyAdd(KTime(key.time)), key.value);
        if (layered) {
            t->CreateLayerAt(1);
            KFCurveNode* layer = t->LayerGet(1);
            for (int i = 0; i < layer->GetCount(); ++i) {
                if (!layer->Get(i)->FCurveGet())
                    layer->Get(i)->FCurveSet(KFCurveCreate(), true);
            }
            KFCurve* lx = layer->Get(0)->FCurveGet();
            lx->KeySetValue(lx->KeyAdd(KTime(kSecond)), 10.0f);
        }
        if (warp)
            t->TimeWarpSet(warp);
        return t;
    }
    /// A warp running at half speed from 0 to 4 s.
    static KFCurveNode* Warp()
    {
        KFCurveNode* warp = KFCurveNodeCreate("Warp", KDataTypeTimeWarp::DataType, 0, 0);
        KFCurve* curve = KFCurveCreate();
        curve->KeySetValue(curve->KeyAdd(KTime(0)), 0.0f);
        curve->KeySetValue(curve->KeyAdd(KTime(4 * kSecond)), 2.0f);
        warp->FCurveSet(curve, true);
        return warp;
    }
    /// Node "Cube" and take "T" whose block holds the warp (id 7) and Cube's stored channel.
    std::string Scene(bool binary, bool layered, bool warped)
    {
        const std::string path = Path(binary ? "merge-binary.zel" : "merge-ascii.zel");
        KFCurveNode* warp = warped ? Warp() : nullptr;
        KSet warps;
        if (warp) {
            // Held here: the channel tied to it releases it when destroyed.
            warp->IncReferenceCount();
            warps.Add(reinterpret_cast<uint64_t>(warp), 7);
        }
        Make5(path, 5800, [&](KZel& zel) {
            zel.FieldWriteBegin("Model");
            zel.FieldWriteS("Model::Cube");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteI("Version", 232);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            WriteBlock(zel, "Takes", [&] {
                zel.FieldWriteS("Current", "T");
                zel.FieldWriteBegin("Take");
                zel.FieldWriteS("T");
                zel.FieldWriteBlockBegin();
                if (warp) {
                    WriteBlock(zel, "TimeWarps", [&] {
                        zel.FieldWriteI("Version", 100);
                        zel.FieldWriteBegin("TW");
                        zel.FieldWriteI(7);
                        zel.FieldWriteBlockBegin();
                        warp->ZelStore(&zel, false, true, false, "Channel", true, KFCurve::eZelStoreVersion4004);
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    });
                }
                zel.FieldWriteBegin("Model");
                zel.FieldWriteS("Model::Cube");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteD("Version", 1.1);
                KFCurveNode* t = Translation(layered, warp);
                t->ZelStore(&zel, false, true, true, "Channel", true, KFCurve::eZelStoreVersion4004, &warps);
                t->Destroy();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        }, binary);
        if (warp && warp->DecReferenceCount() <= 0)
            warp->Destroy();
        return path;
    }
    KZelAnimStack* ReadStack() const
    {
        return static_cast<KZelAnimStack*>(mRead->FindSrcObject(KZelAnimStack::ClassId, "T", 0));
    }
    /// Cube's translation curve node on the read take's first layer.
    KZelAnimCurveNode* CubeCurveNode() const
    {
        KZelAnimStack* stack = ReadStack();
        KZelAnimLayer* layer =
            stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        KZelNode* cube = mRead->GetRootNode()->FindChild("Cube", true, false);
        return layer && cube ? cube->LclTranslation.GetCurveNode(layer, false) : nullptr;
    }
    static std::vector<Key> KeysOf(KZelAnimCurve* curve)
    {
        std::vector<Key> keys;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            keys.push_back({curve->KeyGetTime(i).Get(), curve->KeyGetValue(i)});
        return keys;
    }
};

TEST_F(Zel5MergeLayersTest, TheMergeBakesLayeredChannelsThroughTheirWarp)
{
    // Off, a stored channel reads as its base curves (its layers and warp are not kept). On, a
    // layered channel comes back as the sum of its layers, sampled through its warp (half
    // speed: the values of 0, 1 and 2 s at 0, 2 and 4 s); a channel with a warp but no layer is
    // not merged. Either way the stack keeps its one layer.
    struct Case
    {
        bool layered;
        bool warped;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        for (const bool binary : {true, false}) {
            for (const bool merge : {false, true}) {
                SCOPED_TRACE(std::to_string(c.layered) + std::to_string(c.warped) + std::to_string(binary) +
                             std::to_string(merge));
                mRead->Clear();
                ImportOption("Merge_Layer_and_Timewarp", merge);
                const std::string path = Scene(binary, c.layered, c.warped);
                const std::string bytes = ReadBytes(path);
                ASSERT_EQ(bytes.find("LayerChannel") != std::string::npos, c.layered);
                ASSERT_EQ(bytes.find("TimeWarpID") != std::string::npos, c.warped);
                ASSERT_TRUE(Read5(path));
                KZelAnimStack* stack = ReadStack();
                ASSERT_NE(stack, nullptr);
                EXPECT_EQ(stack->GetSrcObjectCount(KZelAnimLayer::ClassId), 1);
                KZelAnimCurveNode* curveNode = CubeCurveNode();
                ASSERT_NE(curveNode, nullptr);
                ASSERT_EQ(curveNode->GetChannelsCount(), 3u);
                KZelAnimCurve* x = curveNode->GetCurve(0);
                ASSERT_NE(x, nullptr);
                // The property keeps the stored base value either way.
                KZelNode* cube = mRead->GetRootNode()->FindChild("Cube", true, false);
                EXPECT_EQ(cube->LclTranslation.Get()[0], kBaseValue);
                if (merge && c.layered) {
                    const int64_t step = c.warped ? 2 * kSecond : kSecond;
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_NEAR(x->Evaluate(KTime(i * step)), 11.0f + i, 1e-4f) << i;
                    }
                    // Sampled: more keys than the base; the untouched channels, plotted at every
                    // sample too, lost their constant keys to the reducer.
                    EXPECT_GT(x->KeyGetCount(), 2);
                    for (unsigned channel : {1u, 2u}) {
                        KZelAnimCurve* other = curveNode->GetCurve(channel);
                        ASSERT_NE(other, nullptr);
                        EXPECT_LE(other->KeyGetCount(), 1) << channel;
                        EXPECT_EQ(other->Evaluate(KTime(step)), 0.0f) << channel;
                    }
                } else {
                    EXPECT_EQ(KeysOf(x), kBaseKeys);
                    EXPECT_EQ(curveNode->GetCurve(1), nullptr);
                    EXPECT_EQ(x->Evaluate(KTime(kSecond)), 2.0f);
                }
                // No engine tree is left on the curve node, and the take's warp set is gone.
                EXPECT_EQ(curveNode->GetKFCurveNode(true), nullptr);
                EXPECT_EQ(KFCurve_FindTWFromNickNumber(7), nullptr);
                EXPECT_NE(mRead->GetTakeTimeWarpSet("T"), nullptr);
            }
        }
    }
}

TEST_F(Zel5MergeLayersTest, AChannelPlayedThroughAWarpIsTiedToTheWarpsCurve)
{
    // Unmerged, the curve node of a warped channel takes the scene's curve of the warp; a merged
    // channel holds what the warp made of it and is tied to nothing.
    struct Case
    {
        bool layered;
        bool merge;
        bool tied;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, false}}) {
        SCOPED_TRACE(std::to_string(c.layered) + std::to_string(c.merge));
        mRead->Clear();
        ImportOption("Merge_Layer_and_Timewarp", c.merge);
        ASSERT_TRUE(Read5(Scene(true, c.layered, true)));
        KSet* warps = mRead->GetTakeTimeWarpSet("T");
        ASSERT_NE(warps, nullptr);
        uint64_t item = 0;
        ASSERT_EQ(warps->GetFromIndex(0, &item), 7u);
        KZelAnimCurve* warp = reinterpret_cast<KZelAnimCurve*>(item);
        ASSERT_NE(warp, nullptr);
        KZelAnimCurveNode* curveNode = CubeCurveNode();
        ASSERT_NE(curveNode, nullptr);
        EXPECT_EQ(curveNode->IsConnectedSrcObject(warp), c.tied);
    }
}

TEST_F(Zel5MergeLayersTest, TheCurveEnginesSwitchDecidesWhetherMergedKeysAreReduced)
{
    ImportOption("Merge_Layer_and_Timewarp", true);
    KFCURVE_SetUseConstantKeyReducer(false);
    const bool read = Read5(Scene(true, true, false));
    KFCURVE_SetUseConstantKeyReducer(true);
    ASSERT_TRUE(read);
    KZelAnimCurveNode* curveNode = CubeCurveNode();
    ASSERT_NE(curveNode, nullptr);
    ASSERT_NE(curveNode->GetCurve(0), nullptr);
    ASSERT_NE(curveNode->GetCurve(1), nullptr);
    // Every sample keyed on every channel, constant or not.
    EXPECT_GT(curveNode->GetCurve(0)->KeyGetCount(), 2);
    EXPECT_EQ(curveNode->GetCurve(1)->KeyGetCount(), curveNode->GetCurve(0)->KeyGetCount());
    EXPECT_NEAR(curveNode->GetCurve(0)->Evaluate(KTime(kSecond)), 12.0f, 1e-4f);
}

TEST_F(Zel5MergeLayersTest, TheMergeLeavesUnlayeredNodesAsTheyAre)
{
    // A warp alone is no reason to merge: the node, its curves and its warp stay as they are.
    KFCurveNode* warp = Warp();
    KFCurveNode* plain = Translation(false, warp);
    KFCurve* x = plain->Get(0)->FCurveGet();
    EXPECT_FALSE(KZelMergeLayersAndTimeWarps(*plain));
    EXPECT_EQ(plain->Get(0)->FCurveGet(), x);
    EXPECT_EQ(x->KeyGetCount(), 2);
    EXPECT_EQ(plain->TimeWarpGet(), warp);
    plain->Destroy();
}

TEST_F(Zel5MergeLayersTest, AMergedNodeKeepsItsCurvesAndDropsItsLayersAndWarp)
{
    KFCurveNode* warp = Warp();
    warp->IncReferenceCount();
    KFCurveNode* layered = Translation(true, warp);
    KFCurve* x = layered->Get(0)->FCurveGet();
    ASSERT_NE(layered->LayerGet(), nullptr);
    ASSERT_TRUE(KZelMergeLayersAndTimeWarps(*layered));
    // The same curve objects (an animation curve may lend them), their default value kept.
    EXPECT_EQ(layered->Get(0)->FCurveGet(), x);
    EXPECT_EQ(x->GetValue(), kBaseValue);
    EXPECT_NEAR(x->Evaluate(KTime(2 * kSecond)), 12.0f, 1e-4f);
    EXPECT_EQ(layered->LayerGet(), nullptr);
    EXPECT_EQ(layered->TimeWarpGet(), nullptr);
    // Nothing left to merge a second time.
    EXPECT_FALSE(KZelMergeLayersAndTimeWarps(*layered));
    EXPECT_NEAR(x->Evaluate(KTime(2 * kSecond)), 12.0f, 1e-4f);
    layered->Destroy();
    EXPECT_EQ(warp->DecReferenceCount(), 0);
    warp->Destroy();
}

TEST_F(Zel5MergeLayersTest, ASpanTooLongToSampleIsNotMerged)
{
    // Keys a file spreads over a year (or to the end of time) would keep the plot going for
    // ever: such a node stays as it is. An hour still merges.
    struct Case
    {
        int64_t last;
        bool merged;
    };
    const int64_t hour = 3600 * kSecond;
    const Case cases[] = {{hour, true}, {10000 * hour, false}, {std::numeric_limits<int64_t>::max(), false}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.last);
        KFCurveNode* layered = Translation(true, nullptr);
        KFCurve* x = layered->Get(0)->FCurveGet();
        x->KeySetValue(x->KeyAdd(KTime(c.last)), 3.0f);
        EXPECT_EQ(KZelMergeLayersAndTimeWarps(*layered), c.merged);
        EXPECT_EQ(layered->LayerGet() == nullptr, c.merged);
        layered->Destroy();
    }
}

} // namespace
