// The version-7 writer's connections, takes and animation records.

#include "zel7_writer_fixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zeltest;
using namespace zel7writertest;
// Checks the connection list, the takes and the animation curve records of a written scene. Layer
// and Animate build stacks and keyed curves by name, the tests write the scene, and the result is
// matched as ASCII text with Count or read field by field through ReadBack. TakeSpans turns the
// "Takes" section into pairs of local and reference spans, in file order. Expected ids, spans and
// slopes follow from the order in which the tests create objects and keys, so changing that order
// changes the expected values.
typedef KZelAnimCurveDef D;

class Zel7LinksTest : public Zel7WriterTest
{
protected:
    // Finds the named stack or creates it, then returns its first layer. Repeated calls with one
    // name share a stack, so curves animated under "Run" land in the same take. Gives nullptr if
    // the stack could not be made.
    KZelAnimLayer* Layer(const char* stackName)
    {
        KZelObject* stack = mScene->FindSrcObject(KZelAnimStack::ClassId, stackName);
        if (!stack) {
            EXPECT_TRUE(mScene->CreateAnimStack(stackName));
            stack = mScene->FindSrcObject(KZelAnimStack::ClassId, stackName);
        }
        return stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
    }
    /// A user double "Weight" of the node, animated on the stack's layer by keys (seconds, value).
    KZelAnimCurve* Animate(KZelNode* node, const char* stackName, const std::vector<std::pair<double, float>>& keys)
    {
        // Reuses "Weight" when the node already has it, so animating the same node under a second
        // stack adds a curve to the same property.
        KZelProperty weight = node->FindProperty("Weight");
        if (!weight.IsValid()) {
            weight = KZelProperty::Create(node, DTDouble, "Weight");
            weight.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            weight.ModifyFlag(ZelPropertyFlags::eZelUser, true);
        }
        // No channel name is given because a double has a single channel. The last argument asks
        // for the curve to be created if it is missing.
        KZelAnimCurve* curve = KZelTypedProperty<double>(weight).GetCurve<KZelAnimCurve>(Layer(stackName), nullptr, true);
        // EXPECT records the failure and the check below leaves by hand, since ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_NE(curve, nullptr);
        if (!curve)
            return nullptr;
        curve->KeyModifyBegin();
        for (const auto& key : keys) {
            KTime time;
            time.SetSecondDouble(key.first);
            const int index = curve->KeyAdd(time);
            curve->KeySetValue(index, key.second);
        }
        curve->KeyModifyEnd();
        return curve;
    }
    static KTime Seconds(double seconds)
    {
        KTime time;
        time.SetSecondDouble(seconds);
        return time;
    }
    /// The spans of each take, from a binary file.
    std::vector<std::pair<KTimeSpan, KTimeSpan>> TakeSpans(const std::string& bytes, std::vector<std::string>* names)
    {
        std::vector<std::pair<KTimeSpan, KTimeSpan>> spans;
        ReadBack file(bytes);
        EXPECT_TRUE(file.Enter({"Takes"}));
        KZel& zel = file.Zel();
        for (int i = 0; i < zel.FieldGetInstanceCount("Take"); ++i) {
            zel.FieldReadBegin("Take", i);
            // The name is a value of the record itself, so it is read before the block is entered.
            // With a list given, each take adds two entries: its name, then its file name, or "?"
            // if that field is absent.
            if (names)
                names->push_back(zel.FieldReadS());
            zel.FieldReadBlockBegin();
            if (names)
                names->push_back(zel.FieldReadS("FileName", "?"));
            // Read into a variable first; the pair then holds the local span as first and the
            // reference span as second.
            const KTimeSpan local = zel.FieldReadTS("LocalTime");
            spans.emplace_back(local, zel.FieldReadTS("ReferenceTime"));
            zel.FieldReadBlockEnd();
            zel.FieldReadEnd();
        }
        return spans;
    }
};

TEST_F(Zel7LinksTest, PropertyLinksAndDocumentLinks)
{
    KZelNode* source = AddNode("Source");
    KZelNode* target = AddNode("Target");
    // Gives the scene a curve node, needed for the "OP" line that ties an object to a property.
    Animate(source, "Run", {{0.0, 1.0f}, {1.0, 2.0f}});
    target->Visibility.ConnectSrcProperty(source->Visibility);
    // The linked object is the scene itself. Its line has no source name or id, and that is the
    // "EP" form.
    KZelProperty linked = KZelProperty::Create(target, DTReferenceObject, "Owner");
    linked.ConnectSrcObject(mScene);
    // A property connected to the node as a whole, which gives the "PO" form with no property name
    // on the target side.
    target->ConnectSrcProperty(source->Show);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten);
    // Ids in the order objects are first met: Source 2, Target 3, the stack's curve node 6.
    for (const char* link : {";AnimCurveNode::Weight, Model::Source\n    C: \"OP\",6,2, \"Weight\"\n",
                             ";Model::Source, Model::Target\n    C: \"PP\",2, \"Visibility\",3, \"Visibility\"\n",
                             ";, Model::Target\n    C: \"EP\",3, \"Owner\"\n",
                             ";Model::Source, Model::Target\n    C: \"PO\",2, \"Show\",3\n"})
        EXPECT_EQ(Count(text, link), 1) << link;

    // "EP" holds the destination's id and property name alone.
    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(file.Enter({"Connections"}));
    KZel& zel = file.Zel();
    int found = 0;
    for (int i = 0; i < zel.FieldGetInstanceCount("C"); ++i) {
        zel.FieldReadBegin("C", i);
        // The first value of each record is its kind. Other kinds are closed unread, which is why
        // FieldReadEnd stands outside the condition.
        if (std::string(zel.FieldReadS()) == "EP") {
            ++found;
            // Three values in all: "EP", the id and the property name. A source id would make it
            // four.
            EXPECT_EQ(zel.FieldReadGetCount(), 3);
            EXPECT_GT(zel.FieldReadLL(), 0);
            EXPECT_STREQ(zel.FieldReadS(), "Owner");
        }
        zel.FieldReadEnd();
    }
    EXPECT_EQ(found, 1);
}

TEST_F(Zel7LinksTest, HiddenObjectsAndTheirLinksStayOut)
{
    KZelNode* parent = AddNode("Parent");
    KZelNode* hidden = AddNode("Hidden", parent);
    AddNode("Shown", parent);
    // Set after the node was attached, so a link from Hidden to Parent exists and has to be left
    // out too. One search covers both, because records and link comments alike use
    // "Model::Hidden".
    hidden->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
    const std::string text = Write(mScene);
    EXPECT_EQ(Count(text, "Model::Hidden"), 0);
    // The sibling under the same parent keeps its link, so the parent's other children are not
    // lost along with the hidden one.
    EXPECT_EQ(Count(text, ";Model::Shown, Model::Parent\n"), 1);
}

TEST_F(Zel7LinksTest, TakesLeaveOutDefaultAndNameTheirFiles)
{
    for (const char* name : {"Run", "Default", "Walk cycle\t2"})
        ASSERT_TRUE(mScene->CreateAnimStack(name));
    mScene->ActiveAnimStackName.Set(KString("Run"));
    std::vector<std::string> names;
    const std::vector<std::pair<KTimeSpan, KTimeSpan>> spans = TakeSpans(Write(mScene, kBinary), &names);
    // A flat list of name and file name for each take. The space and the tab become underscores in
    // the file name but stay in the take's name. "Default" gives no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"Run", "Run.tak", "Walk cycle\t2", "Walk_cycle_2.tak"}));
    // Nothing animated: both spans of both takes are 0 to 1 second.
    for (const auto& span : spans) {
        EXPECT_EQ(span.first, KTimeSpan(KTime(0), Seconds(1.0)));
        EXPECT_EQ(span.second, KTimeSpan(KTime(0), Seconds(1.0)));
    }
    const std::string text = Write(mScene);
    EXPECT_EQ(Count(text, "Current: \"Run\""), 1);
}

TEST_F(Zel7LinksTest, DefaultSpansGrowOverTheTakes)
{
    KZelNode* node = AddNode("Mover");
    Animate(node, "First", {{0.0, 0.0f}, {2.0, 1.0f}});
    Animate(node, "Second", {{3.0, 0.0f}, {5.0, 1.0f}});
    KZelNode* other = AddNode("Other");
    // These keys, 1 to 2 seconds, lie inside the range already reached, so the default span stays
    // at 0 to 5.
    Animate(other, "Third", {{1.0, 0.0f}, {2.0, 1.0f}});
    KZelAnimStack* third = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, "Third"));
    KTimeSpan own(Seconds(10.0), Seconds(12.0));
    // Only the local span is set, so the reference span still falls back to the default.
    third->SetLocalTimeSpan(own);
    const std::vector<std::pair<KTimeSpan, KTimeSpan>> spans = TakeSpans(Write(mScene, kBinary), nullptr);
    ASSERT_EQ(spans.size(), 3u);
    // First has keys at 0 and 2 seconds. Second has its own at 3 and 5, yet its span starts at 0,
    // because the default grows from take to take and does not start afresh.
    EXPECT_EQ(spans[0].first, KTimeSpan(KTime(0), Seconds(2.0)));
    // The second take's default span covers the first take's curves too.
    EXPECT_EQ(spans[1].first, KTimeSpan(KTime(0), Seconds(5.0)));
    EXPECT_EQ(spans[1].second, KTimeSpan(KTime(0), Seconds(5.0)));
    // A span of the stack's own is written as it is.
    EXPECT_EQ(spans[2].first, own);
    // The stack's own 10 to 12 seconds does not feed the default, which remains 0 to 5.
    EXPECT_EQ(spans[2].second, KTimeSpan(KTime(0), Seconds(5.0)));
}

TEST_F(Zel7LinksTest, CurvesWithoutKeysHaveNoRecord)
{
    KZelNode* node = AddNode("Mover");
    Animate(node, "Run", {{0.0, 0.0f}, {1.0, 1.0f}});
    KZelProperty still = KZelProperty::Create(node, DTDouble, "Still");
    still.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    // Asking for the curve creates it along with a curve node for "Still", but no key is ever
    // added.
    KZelAnimCurve* empty = KZelTypedProperty<double>(still).GetCurve<KZelAnimCurve>(Layer("Run"), nullptr, true);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->KeyGetCount(), 0);
    ReadBack file(Write(mScene, kBinary));
    ASSERT_TRUE(file.Enter({"Objects"}));
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("AnimationCurve"), 1);
    // Both curve nodes are written, that of "Weight" and that of "Still"; what is left out is just
    // the empty curve.
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("AnimationCurveNode"), 2);
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("AnimationLayer"), 1);
    EXPECT_EQ(file.Zel().FieldGetInstanceCount("AnimationStack"), 1);
}

TEST_F(Zel7LinksTest, Version7100StoresTimeIndependentClampedTangentsAsUserSlopes)
{
    KZelNode* node = AddNode("Mover");
    KZelAnimCurve* curve = Animate(node, "Run", {{0.0, 0.0f}, {1.0, 3.0f}, {2.0, 1.0f}});
    ASSERT_NE(curve, nullptr);
    const auto clamped = static_cast<D::ETangentMode>(D::eSlopeAuto | D::eSlopeTimeIndependentBit | 0x4000);
    curve->KeySetTangentMode(1, clamped);
    // Makes sure that the key really has both bits of 0x6000 set, since the checks on the written
    // flags would otherwise prove nothing.
    ASSERT_EQ(curve->KeyGetTangentMode(1, true) & 0x6000, 0x6000);
    // The slopes at the middle key are measured on the scene's curve before any write, as the
    // numbers the older version must store.
    const float left = curve->EvaluateLeftDerivative(Seconds(1.0));
    const float right = curve->EvaluateRightDerivative(Seconds(1.0));

    struct Stored
    {
        int mVersion;
        std::vector<unsigned int> mFlags;
        std::vector<float> mData;
        std::vector<int> mRuns;
    };
    // Writes the scene for the given version and copies the first curve's key records out of the
    // file.
    auto read = [&](const char* version) {
        Stored stored{};
        // ReadBack keeps its own copy of the bytes, so the temporary string returned by Write may
        // go.
        ReadBack file(Write(mScene, kBinary, version));
        EXPECT_TRUE(file.Enter({"Objects", "AnimationCurve"}));
        KZel& zel = file.Zel();
        stored.mVersion = zel.FieldReadI("KeyVer", 0);
        int count = 0;
        zel.FieldReadBegin("KeyAttrFlags");
        const unsigned int* flags = zel.FieldReadArrayUI(count);
        // The array is copied while its field is still open, and count is then reused for the next
        // array.
        stored.mFlags.assign(flags, flags + count);
        zel.FieldReadEnd();
        zel.FieldReadBegin("KeyAttrDataFloat");
        const float* data = zel.FieldReadArrayF(count);
        stored.mData.assign(data, data + count);
        zel.FieldReadEnd();
        zel.FieldReadBegin("KeyAttrRefCount");
        const unsigned int* runs = zel.FieldReadArrayUI(count);
        stored.mRuns.assign(runs, runs + count);
        zel.FieldReadEnd();
        return stored;
    };
    const Stored v7100 = read("ZEL201100");
    EXPECT_EQ(v7100.mVersion, 4007);
    // Run lengths of keys that share attributes. Three runs of one mean that entry 1 of the flags
    // belongs to the middle key, which the checks below depend on.
    ASSERT_EQ(v7100.mRuns, (std::vector<int>{1, 1, 1}));
    // The mask keeps the tangent part of the flags. It must equal the user slope alone, so the
    // time-independent and clamped bits are gone from this version.
    EXPECT_EQ(v7100.mFlags[1] & 0x7F00u, static_cast<unsigned int>(D::eSlopeUser));
    // A key's right slope opens its run; its left slope closes the run before.
    EXPECT_EQ(v7100.mData[4], right);
    EXPECT_EQ(v7100.mData[1], left);
    const Stored v7200 = read("ZEL201200");
    EXPECT_EQ(v7200.mVersion, 4008);
    // The newer version stores the bits themselves, so no conversion to slopes is needed.
    EXPECT_EQ(v7200.mFlags[1] & 0x6000u, 0x6000u);
    // The scene's curve kept its tangent.
    EXPECT_EQ(curve->KeyGetTangentMode(1, true) & 0x6000, 0x6000);
}

} // namespace
