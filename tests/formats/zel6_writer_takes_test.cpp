// The version-6 writer's takes: their names, files and spans, the channels of what each
// take animates, and the time warps that belong to one take of one write.

#include "zel6_writer_fixture.h"

#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "object/kzeltypedproperty.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zel6writertest;

// Animates properties in one or more takes, writes the scene and checks which takes, spans,
// channels and time warps reach the file. AddTake makes a stack with a layer, and Key puts a curve
// on a property in that layer. Names and spans are mostly checked in a binary file through
// ReadBack, where each Enter should be paired with Leave before another path is entered, and
// channels in the text through TakeBlock and TopLines. Several tests also check that the write
// leaves stacks, take infos and the engine's time warps as they were.
KTime Frame(int frame)
{
    KTime time;
    time.SetTime(0, 0, 0, frame);
    return time;
}

class Zel6TakesTest : public Zel6WriterTest
{
protected:
    // Returns the layer and not the stack because Key works on layers. A test that needs the stack
    // gets it through the layer's connection or by name. Null means that the stack or the layer
    // could not be made.
    KZelAnimLayer* AddTake(const char* name)
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, name);
        return stack ? KZelAnimLayer::Create(stack, "Base") : nullptr;
    }

    /// A curve on the property's first channel in the layer, keyed at the frames.
    static KZelAnimCurveNode* Key(KZelProperty property, KZelAnimLayer* layer, std::vector<int> frames)
    {
        // The true asks for the curve node to be created if the property has none in this layer,
        // so one property can be keyed in several takes without their curves mixing.
        KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
        // Channel 0 only: for a translation the first component is animated and the other two have
        // no curve.
        KZelAnimCurve* curve = node ? node->CreateCurve(node->GetName(), 0u) : nullptr;
        for (int frame : frames) {
            if (curve)
                curve->KeyAdd(Frame(frame));
        }
        return node;
    }
};

/// The names of the takes of the file, in order.
std::vector<std::string> TakeNames(ReadBack& file)
{
    std::vector<std::string> names;
    KZel& zel = file.Zel();
    // A file without a Takes section gives an empty list, not an error.
    if (!file.Enter({"Takes"}))
        return names;
    // Instance i is opened until there is none left, so the names come in file order. Each opened
    // field is closed again before the next is tried.
    for (int i = 0; zel.FieldReadBegin("Take", i); ++i) {
        names.push_back(zel.FieldReadS());
        zel.FieldReadEnd();
    }
    file.Leave();
    return names;
}

// A field that is not in the file gives a default span, which the tests then see as a difference
// from the expected one.
KTimeSpan ReadSpan(KZel& zel, const char* name)
{
    KTimeSpan span;
    if (zel.FieldReadBegin(name)) {
        // Start and stop are read in separate statements because the file holds them in that
        // order, and C++ does not fix the order in which the arguments of one call are evaluated.
        const KTime start = zel.FieldReadT();
        const KTime stop = zel.FieldReadT();
        span = KTimeSpan(start, stop);
        zel.FieldReadEnd();
    }
    return span;
}

/// The lines of the take's block.
std::vector<std::string> TakeBlock(const std::string& text, const std::string& name)
{
    // The closing quote is part of the prefix, so "Take" does not also match a take whose name
    // only begins that way.
    return Block(text, "Take: \"" + name + "\"");
}

int LineOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    return FindLine(lines, prefix);
}

// Covers four stacks, of which three are written: the one named "Default" is left out although it
// has keys. The others get file names made from their names and spans computed from their own
// keys.
TEST_F(Zel6TakesTest, TakesAreNamedAndSpannedOneByOne)
{
    KZelNode* node = AddNode("Mover");
    // Keyed much longer than the others, so that its 0 to 500 would stand out if it leaked into
    // another take's span.
    ASSERT_TRUE(Key(node->LclTranslation, AddTake("Default"), {0, 500}));
    // This take has a layer but no curves, so no keys give it a span, and the fixed one in the
    // table below is expected.
    ASSERT_NE(AddTake("Walk cycle\t2"), nullptr);
    ASSERT_TRUE(Key(node->LclTranslation, AddTake("Run"), {0, 100}));
    ASSERT_TRUE(Key(node->LclRotation, AddTake("Jump"), {10, 20}));
    mScene->ActiveAnimStackName.Set(KString("Run"));

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    ReadBack file(bytes);
    ASSERT_TRUE(file.Opened());
    EXPECT_EQ(TakeNames(file), (std::vector<std::string>{"Walk cycle\t2", "Run", "Jump"}));
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Takes"}));
    EXPECT_STREQ(zel.FieldReadS("Current", ""), "Run");
    file.Leave();

    const struct
    {
        const char* mName;
        // The space and the tab in "Walk cycle\t2" each become an underscore in the file name,
        // while the take's own name keeps them.
        const char* mFile;
        KTimeSpan mSpan;
    } cases[] = {{"Walk cycle\t2", "Walk_cycle_2.tak", KTimeSpan(KTime(0), KTime(46186158000LL))},
                 {"Run", "Run.tak", KTimeSpan(Frame(0), Frame(100))},
                 {"Jump", "Jump.tak", KTimeSpan(Frame(10), Frame(20))}};
    // The index follows the order of the names checked above, so the cases must stay in file
    // order.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].mName);
        ASSERT_TRUE(file.Enter({"Takes", "Take#" + std::to_string(i)}));
        EXPECT_STREQ(zel.FieldReadS("FileName", ""), cases[i].mFile);
        EXPECT_EQ(ReadSpan(zel, "LocalTime"), cases[i].mSpan);
        EXPECT_EQ(ReadSpan(zel, "ReferenceTime"), cases[i].mSpan);
        // Goes back out before the next round, which enters its path from "Takes" again.
        file.Leave();
        // The computed spans are the file's; the document and the stack keep their own.
        EXPECT_EQ(mScene->GetTakeInfo(cases[i].mName), nullptr);
        const KZelAnimStack* stack =
            static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, cases[i].mName, 0));
        EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan());
    }
}

// What the stack stores wins over what its keys say, each span by itself. A take whose info is not
// selected is left out of the file.
TEST_F(Zel6TakesTest, StoredSpansAndDescriptionsAreWrittenAsTheyAre)
{
    KZelAnimLayer* layer = AddTake("Stored");
    ASSERT_TRUE(Key(AddNode("Mover")->LclTranslation, layer, {0, 100}));
    // The layer is connected to its stack, so the stack is reached as the layer's destination
    // object.
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(layer->GetDstObject(KZelAnimStack::ClassId, 0));
    // Frames 5 to 6 differ from the keys at 0 and 100, so a stored span can be told from a
    // computed one.
    stack->SetLocalTimeSpan(KTimeSpan(Frame(5), Frame(6)));
    KZelTypedProperty<KString>(stack->FindProperty("Description", true)).Set(KString("Slow walk"));
    ASSERT_NE(AddTake("Unselected"), nullptr);
    KZelTakeInfo unselected;
    unselected.mName = "Unselected";
    unselected.mSelect = false;
    ASSERT_TRUE(mScene->SetTakeInfo(unselected));

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    // The stack's local span is the take's; its reference span was unset and is computed.
    const std::vector<std::string> take = TakeBlock(text, "Stored");
    ASSERT_FALSE(take.empty());
    // Spans are easier to read back from a binary file, so the scene is written again under
    // another name; the text of the first write serves for the other checks.
    ReadBack file(Write(mScene, kBinary, "ZEL201000", "binary.zel"));
    ASSERT_TRUE(file.Enter({"Takes", "Take"}));
    EXPECT_EQ(ReadSpan(file.Zel(), "LocalTime"), KTimeSpan(Frame(5), Frame(6)));
    // No reference span was set, so it runs from the first key to the last.
    EXPECT_EQ(ReadSpan(file.Zel(), "ReferenceTime"), KTimeSpan(Frame(0), Frame(100)));
    EXPECT_STREQ(file.Zel().FieldReadS("Comments", ""), "Slow walk");
    file.Leave();
    EXPECT_EQ(Count(text, "Take: \"Unselected\""), 0);
    EXPECT_EQ(stack->GetLocalTimeSpan(), KTimeSpan(Frame(5), Frame(6)));
}

// Only animated parts are written: a node without keys has no entry in the take, and a translation
// brings neither rotation nor scaling channels.
TEST_F(Zel6TakesTest, ATranslationAloneIsOneTransformChannel)
{
    KZelNode* mover = AddNode("Mover");
    AddNode("Still");
    ASSERT_TRUE(Key(mover->LclTranslation, AddTake("Take"), {0, 10}));

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> take = TakeBlock(text, "Take");
    const std::vector<std::string> top = TopLines(take);
    // With the brace right after the name, the pattern is meant for the entry inside the take, and
    // Mover must have exactly one.
    EXPECT_EQ(Count(text, "Model: \"Model::Mover\" {"), 1);
    EXPECT_EQ(Count(text, "Model: \"Model::Still\" {"), 0);
    const std::vector<std::string> entry = Block(text, "Model: \"Model::Mover\" {", LineOf(Lines(text), "Takes:"));
    // Guards the two index accesses that follow.
    ASSERT_GE(entry.size(), 2u);
    EXPECT_EQ(entry[0], "Version: 1.1");
    EXPECT_EQ(entry[1], "Channel: \"Transform\" {");
    const std::vector<std::string> transform = TopLines(Block(text, "Channel: \"Transform\" {"));
    // The whole list is compared, so any channel beside "T" would fail.
    EXPECT_EQ(transform, std::vector<std::string>{"Channel: \"T\" {"});
}

// The channels of the switcher's node stand directly in the take, ahead of the models. The same
// node also has its normal model entry, and a material is listed only for what is animated on it.
TEST_F(Zel6TakesTest, SwitcherChannelsComeFirstAndMaterialsKeepTheirOwn)
{
    KZelAnimLayer* layer = AddTake("Take");
    KZelNode* cameras = AddNode("Cameras");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "Switcher");
    cameras->SetNodeAttribute(switcher);
    // Attaching the switcher to a node is not enough here; the scene's camera settings must name
    // it too.
    mScene->GlobalCameraSettings().SetCameraSwitcher(switcher);
    ASSERT_TRUE(Key(cameras->LclRotation, layer, {0, 4}));
    ASSERT_TRUE(Key(AddNode("Mover")->LclScaling, layer, {0, 4}));
    KZelSurfacePhong* red = KZelSurfacePhong::Create(mScene, "Red");
    KZelProperty factor = red->FindProperty("DiffuseFactor", true);
    factor.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    ASSERT_TRUE(Key(factor, layer, {1, 2}));
    ASSERT_NE(KZelSurfacePhong::Create(mScene, "Plain"), nullptr);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(TakeBlock(text, "Take"));
    // In the top lines a "Channel:" can only be one that belongs to the take itself, since
    // channels of a model lie a level deeper.
    const int firstChannel = LineOf(top, "Channel: \"Transform\"");
    const int firstModel = LineOf(top, "Model: ");
    ASSERT_GE(firstChannel, 0);
    EXPECT_LT(firstChannel, firstModel);
    EXPECT_EQ(Count(text, "Model: \"Model::Cameras\" {"), 1) << "its own entry as well";
    EXPECT_EQ(LineOf(top, "Material: \"Material::Plain\""), -1);
    const std::vector<std::string> material = TopLines(Block(text, "Material: \"Material::Red\" {", firstModel));
    // Only the keyed factor appears, behind the version line.
    const std::vector<std::string> expected = {"Version: 1.1", "Channel: \"DiffuseFactor\" {"};
    EXPECT_EQ(material, expected);
}

// The switcher is registered with the scene but attached to no node, so there are no curves to
// write for it. The write must still succeed and keep Mover's entry.
TEST_F(Zel6TakesTest, ASwitcherWithoutNodeWritesNoChannels)
{
    KZelAnimLayer* layer = AddTake("Take");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "Loose");
    mScene->GlobalCameraSettings().SetCameraSwitcher(switcher);
    ASSERT_TRUE(Key(AddNode("Mover")->LclTranslation, layer, {0, 3}));
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(TakeBlock(text, "Take"));
    EXPECT_EQ(LineOf(top, "Channel:"), -1);
    EXPECT_GE(LineOf(top, "Model: \"Model::Mover\""), 0);
}

// An unnamed warp curve is called "TimeWarp" plus its index in the set, counted from zero and
// independent of its number.
TEST_F(Zel6TakesTest, TimeWarpsAreNamedByTheirPlaceWhenUnnamed)
{
    ASSERT_NE(AddTake("Take"), nullptr);
    KSet* warps = mScene->AddTakeTimeWarpSet("Take");
    ASSERT_NE(warps, nullptr);
    for (int number = 1; number <= 3; ++number) {
        KZelAnimCurve* curve = KZelAnimCurve::Create(mScene, "");
        ASSERT_NE(curve, nullptr);
        // The set holds the curve's pointer as an integer together with the warp's number: 10, 20
        // and 30.
        ASSERT_TRUE(warps->Add(reinterpret_cast<uint64_t>(curve), static_cast<uint64_t>(10 * number)));
    }
    uint64_t third = 0;
    // The set's order is not assumed to be that of adding, so the number at index 2 is asked for
    // instead of taking 30 for granted.
    const int thirdNumber = static_cast<int>(warps->GetFromIndex(2, &third));

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    ReadBack file(bytes);
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Takes", "Take", "TimeWarps"}));
    EXPECT_EQ(zel.FieldReadI("Version", 0), 100);
    ASSERT_EQ(zel.FieldGetInstanceCount("TW"), 3);
    ASSERT_TRUE(zel.FieldReadBegin("TW", 2));
    // The number stands on the TW line itself, so it is read before the block below it is opened.
    EXPECT_EQ(zel.FieldReadI(), thirdNumber);
    ASSERT_TRUE(zel.FieldReadBlockBegin());
    ASSERT_TRUE(file.Enter({"Channel"}));
    EXPECT_STREQ(zel.FieldReadC("UserName", ""), "TimeWarp2");
    file.Leave();
    // The engine's own set is never the write's.
    EXPECT_EQ(KFCurve_FindTWFromNickNumber(thirdNumber), nullptr);
}

// Both takes use warp number 1 for different curves. Each take must write its own warp, so numbers
// may not be carried from one take to the next.
TEST_F(Zel6TakesTest, TwoTakesUsingOneWarpNumberEachLinkTheirOwn)
{
    KZelNode* node = AddNode("Mover");
    const char* const takes[] = {"First", "Second"};
    for (const char* take : takes) {
        KZelAnimCurveNode* curves = Key(node->LclTranslation, AddTake(take), {0, 8});
        ASSERT_NE(curves, nullptr);
        KZelAnimCurve* warp = KZelAnimCurve::Create(mScene, (std::string(take) + "Warp").c_str());
        warp->KeyAdd(Frame(0));
        ASSERT_TRUE(mScene->AddTakeTimeWarpSet(take)->Add(reinterpret_cast<uint64_t>(warp), 1));
        // This connection ties the animated channel to the warp; the writer turns it into the
        // TimeWarpID checked below.
        ASSERT_TRUE(curves->ConnectSrcObject(warp));
    }

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    for (const char* take : takes) {
        SCOPED_TRACE(take);
        const std::vector<std::string> block = TakeBlock(text, take);
        // Both takes contain a "TW: 1" block, so the search starts at this take's line. From the
        // top it would find the first take's warp for the second as well.
        const std::vector<std::string> lines = Block(text, "TW: 1 {", LineOf(Lines(text), std::string("Take: \"") + take));
        EXPECT_EQ(LineOf(lines, "UserName: \"" + std::string(take) + "Warp\""), 1) << "the take's own warp";
        EXPECT_GE(LineOf(block, "TimeWarpID: 1"), 0) << "the channel names it";
    }
    // Nothing of the warps stays with the curve nodes or the engine.
    EXPECT_EQ(KFCurve_FindTWFromNickNumber(1), nullptr);
}

TEST_F(Zel6TakesTest, ATakeWithoutLayerIsLeftOutWhole)
{
    // The stack is made directly, because AddTake would give it a layer.
    ASSERT_NE(KZelAnimStack::Create(mScene, "Empty"), nullptr);
    ASSERT_TRUE(Key(AddNode("Mover")->LclTranslation, AddTake("Good"), {0, 2}));
    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    ReadBack file(bytes);
    ASSERT_TRUE(file.Opened());
    // Not even the name of the empty stack may appear, and the take beside it must be unaffected.
    EXPECT_EQ(TakeNames(file), std::vector<std::string>{"Good"});
}

} // namespace
