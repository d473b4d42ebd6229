/*
 * Checks how a clip's nodes, channels and keys are written to a description record and read back.
 * Write and Read pass the clip through an in-memory stream, while ReadRecord parses the same bytes
 * with the host's field calls, so that the writer is judged without the clip's own reader.
 * Handmade, Node and Nodes go the other way and build records field by field that a clip would not
 * write itself. The tests then cover the round trip, the storable interface, records with bad
 * nodes, and cut or damaged bytes, where it matters that the call returns.
 */
#include "plugin/motionclipfixture.h"

#include "plugin/host/kcxcomponent.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kzelfields.h"
#include "plugin/host/kzelobject.h"
#include "support/regressions.h"

#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// What a record says of one node, read back with the host's fields.
struct NodeRecord
{
    // The second string of the node's head, or the first when there is no second.
    std::string mLabel;
    std::string mType;
    std::string mParent;
    // Empty when the record has no effector field.
    std::string mEffector;
    // Either three numbers or empty; an incomplete pivot is not kept.
    std::vector<double> mPivot;
    // Runs in step with mTypes and mKeyCounts: entry i of the three describes the same property.
    std::vector<std::string> mChannels;
    std::vector<std::string> mTypes;
    // The counts of the outer channel and the channels nested in it, added together.
    std::vector<int64_t> mKeyCounts;
};

struct Record
{
    // Tells a record without nodes from bytes that hold no record at all.
    bool mPresent = false;
    double mVersion = 0;
    std::vector<NodeRecord> mNodes;
};

Record ReadRecord(const std::string& bytes)
{
    KZel zel;
    zel.PartialProjectOpen(bytes.data(), bytes.size(), true);
    KZelFields fields(zel);
    Record record;
    if (!fields.FieldReadBegin("AnimationNodes"))
        return record;
    record.mPresent = true;
    fields.FieldReadBlockBegin();
    record.mVersion = fields.FieldReadD("Version", 0);
    // Each begin moves on to the next field of that name once the previous one has been ended, so
    // the loop stops when none is left.
    while (fields.FieldReadBegin("AnimationNode")) {
        NodeRecord node;
        // The empty default stands for a missing string, which is how a head with a single name is
        // recognised.
        const KString first = fields.FieldReadC("");
        const KString second = fields.FieldReadC("");
        node.mLabel = second.IsEmpty() ? first.Buffer() : second.Buffer();
        fields.FieldReadBlockBegin();
        // A default of "?" keeps a missing type apart from one that was written empty; "VOID" does
        // the same for properties below.
        node.mType = fields.FieldReadC("NodeType", "?").Buffer();
        node.mParent = fields.FieldReadC("ParentNodeName", "").Buffer();
        node.mEffector = fields.FieldReadC("EffectorType", "").Buffer();
        double pivot[3] = {0, 0, 0};
        if (fields.FieldReadDn("Pivot", pivot, 3) == 3)
            node.mPivot.assign(pivot, pivot + 3);
        while (fields.FieldReadBegin("Property")) {
            node.mChannels.push_back(fields.FieldReadC("").Buffer());
            fields.FieldReadBlockBegin();
            node.mTypes.push_back(fields.FieldReadC("Type", "VOID").Buffer());
            int64_t keys = 0;
            if (fields.FieldReadBegin("Channel")) {
                fields.FieldReadBlockBegin();
                if (fields.FieldReadBegin("Key")) {
                    // The first value of a Key field is its count. The times and values after it
                    // are not read here.
                    keys += fields.FieldReadL(0);
                    fields.FieldReadEnd();
                }
                // A vector property keeps its keys in nested channels, one for each axis. Two keys
                // on x and one on y therefore add up to 3.
                while (fields.FieldReadBegin("Channel")) {
                    fields.FieldReadBlockBegin();
                    if (fields.FieldReadBegin("Key")) {
                        keys += fields.FieldReadL(0);
                        fields.FieldReadEnd();
                    }
                    fields.FieldReadBlockEnd();
                    fields.FieldReadEnd();
                }
                fields.FieldReadBlockEnd();
                fields.FieldReadEnd();
            }
            // Pushed even when there was no channel, as a 0, so that the three vectors stay the
            // same length.
            node.mKeyCounts.push_back(keys);
            fields.FieldReadBlockEnd();
            fields.FieldReadEnd();
        }
        // Ends are called from the inside out: first the block, then the field that holds it.
        fields.FieldReadBlockEnd();
        fields.FieldReadEnd();
        record.mNodes.push_back(node);
    }
    return record;
}

// Has the clip describe itself into a new in-memory stream and returns the bytes. The result is
// empty if the clip wrote nothing.
std::string Write(KZelMotionClip& clip, const char* reference = "ref")
{
    std::unique_ptr<IZelObject> stream(KZelObjectCreate(nullptr));
    stream->GetZel().PartialProjectCreate(true, false);
    EXPECT_TRUE(clip.WriteDescription(stream.get(), reference));
    const void* data = nullptr;
    size_t size = 0;
    bool binary = false;
    stream->GetZel().PartialProjectClose(&data, &size, &binary);
    // Copied by pointer and size because the data is binary and may hold zero bytes, and copied
    // now because the stream is destroyed on return.
    return std::string(static_cast<const char*>(data), size);
}

// Opens the caller's bytes as a stream and returns the clip's own answer, so that tests can check
// refusals too.
bool Read(KZelMotionClip& clip, const std::string& bytes)
{
    std::unique_ptr<IZelObject> stream(KZelObjectCreate(nullptr));
    stream->GetZel().PartialProjectOpen(bytes.data(), bytes.size(), true);
    return clip.ReadDescription(stream.get());
}

// With ZEL_CLIP_SEED_DIR set, the records the tests write become the fuzz target's seeds.
void KeepSeed(const char* name, const std::string& bytes)
{
    if (const char* folder = std::getenv("ZEL_CLIP_SEED_DIR"))
        zeltest::WriteBytes(std::string(folder) + "/" + name, bytes);
}

using MotionClipDescription = MotionClipTest;

TEST_F(MotionClipDescription, EmptyClipsWriteNothingOrOnlyTheVersion)
{
    ClipPtr clip = NewClip();
    // A new clip has a scene with just the root, which is not written as a node. The record then
    // holds its version alone.
    const Record rootOnly = ReadRecord(Write(*clip));
    EXPECT_TRUE(rootOnly.mPresent);
    EXPECT_EQ(rootOnly.mVersion, 1.0);
    EXPECT_TRUE(rootOnly.mNodes.empty());
    // Without a scene not even the version is written, and the bytes stay empty.
    clip->UnloadScene();
    EXPECT_EQ(Write(*clip), "");
    EXPECT_FALSE(Read(*NewClip(), ""));
}

TEST_F(MotionClipDescription, WriteThenReadKeepsNodesTypesPivotAndKeys)
{
    ClipPtr clip = NewClip();
    KModelMarker* effector = KIKEffectorCreate("Hand");
    double pivot[3] = {1.5, -2, 3};
    // The pivot field of an IK effector comes from this property, so it has to be set before the
    // clip writes.
    effector->PropertyCreate("IKPivot", KDataTypeVector::DataType, 0)->SetRawData(pivot);
    KLimbNode* arm = KLimbNodeCreate("Arm");
    KLimbNode* forearm = KLimbNodeCreate("Forearm");
    arm->AddChild(forearm);
    KModelMarker* fk = KFKEffectorCreate("Foot");
    std::vector<KObject*> objects{effector, arm, forearm, fk};
    int parent = -1;
    // The order matters: the arm comes before the forearm, so that its index is known when the
    // forearm is added beneath it.
    for (KObject* object : objects) {
        const int index = clip->AddObject(object, object == forearm ? parent : -1);
        ASSERT_GE(index, 1);
        if (object == arm)
            parent = index;
    }
    const int arm_index = KZelSceneNodeIndexByName(clip->GetScene(), "Arm");
    auto* node = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(arm_index, arm->GetLclTranslationProperty(), true, false, nullptr));
    ASSERT_NE(node, nullptr);
    // Two keys on x and one on y: the record must count 3 for the property, and the values are
    // read again at one second below.
    node->Get(0)->FCurveGet()->KeyAdd(KTime(0), 1.0f);
    node->Get(0)->FCurveGet()->KeyAdd(KTime(KTime::kOneSecond), 2.0f);
    node->Get(1)->FCurveGet()->KeyAdd(KTime(KTime::kOneSecond), 3.0f);

    const std::string bytes = Write(*clip, "story");
    KeepSeed("roundtrip", bytes);
    const Record written = ReadRecord(bytes);
    // The nodes are expected in the order they were added: effector, arm, forearm, foot.
    ASSERT_EQ(written.mNodes.size(), 4u);
    EXPECT_EQ(written.mNodes[0].mType, "KModelMarker");
    EXPECT_EQ(written.mNodes[0].mEffector, "Ik");
    EXPECT_EQ(written.mNodes[0].mPivot, (std::vector<double>{1.5, -2, 3}));
    EXPECT_EQ(written.mNodes[1].mType, "KLimbNode");
    EXPECT_EQ(written.mNodes[1].mChannels, (std::vector<std::string>{"Transform.Local.Translation"}));
    EXPECT_EQ(written.mNodes[1].mKeyCounts, (std::vector<int64_t>{3}));
    EXPECT_EQ(written.mNodes[2].mParent, "Arm");
    EXPECT_EQ(written.mNodes[3].mEffector, "Fk");

    // A second clip reads the bytes and writes them again. Comparing the two records finds
    // whatever was lost on either way.
    ClipPtr fresh = NewClip("fresh");
    ASSERT_TRUE(Read(*fresh, bytes));
    // The read nodes are bound to nothing: written again they carry the SDK nodes' heads.
    const Record again = ReadRecord(Write(*fresh, "story"));
    ASSERT_EQ(again.mNodes.size(), written.mNodes.size());
    for (size_t i = 0; i < again.mNodes.size(); ++i) {
        const NodeRecord& a = written.mNodes[i];
        const NodeRecord& b = again.mNodes[i];
        EXPECT_EQ(b.mLabel, a.mLabel);
        EXPECT_EQ(b.mType, a.mType) << a.mLabel;
        // A node read at the top hangs under the scene root, which the SDK head names.
        EXPECT_EQ(b.mParent, a.mParent.empty() ? "RootNode" : a.mParent) << a.mLabel;
        EXPECT_EQ(b.mEffector, a.mEffector) << a.mLabel;
        EXPECT_EQ(b.mPivot, a.mPivot) << a.mLabel;
        EXPECT_EQ(b.mChannels, a.mChannels) << a.mLabel;
        EXPECT_EQ(b.mKeyCounts, a.mKeyCounts) << a.mLabel;
    }
    // The keys themselves came in.
    const int freshArm = KZelSceneNodeIndexByName(fresh->GetScene(), "Arm");
    sdk::KZelNode* armNode = fresh->GetNode(freshArm);
    ASSERT_NE(armNode, nullptr);
    double values[3] = {0, 0, 0};
    KgeAMatrix identity;
    // At one second the x curve has its second key, 2, and the y curve its one key, 3.
    ASSERT_TRUE(fresh->EvaluateTransform(KTime(KTime::kOneSecond), freshArm, nullptr, 0, false, false, identity,
                                         values, nullptr, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(values[0], 2.0);
    EXPECT_FLOAT_EQ(values[1], 3.0);
    // The test still owns these objects. The forearm goes before the arm, so that a child is not
    // left with a deleted parent.
    for (KObject* object : {static_cast<KObject*>(forearm), static_cast<KObject*>(arm), static_cast<KObject*>(effector),
                            static_cast<KObject*>(fk)})
        delete object;
}

TEST_F(MotionClipDescription, TheHostTablesStoreAndRestoreTheClip)
{
    ClipPtr clip = NewClip();
    KLimbNode* arm = KLimbNodeCreate("Arm");
    const int index = clip->AddObject(arm, -1);
    ASSERT_GE(index, 1);
    auto* node = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(index, arm->GetLclTranslationProperty(), true, false, nullptr));
    ASSERT_NE(node, nullptr);
    node->Get(0)->FCurveGet()->KeyAdd(KTime(0), 1.0f);
    node->Get(0)->FCurveGet()->KeyAdd(KTime(KTime::kOneSecond), 4.0f);

    // IQuery returns an untyped pointer, so the type in the cast must be the one that belongs to
    // the id asked for.
    auto* holder = static_cast<ICXObjectHolder*>(clip->IQuery(kInterfaceCXObjectHolder, 0));
    auto* storable = static_cast<IZelStorable*>(clip->IQuery(kInterfaceZelStorable, 0));
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(storable, nullptr);
    // Both tables answer for the clip itself.
    EXPECT_EQ(holder->IQuery(0, 0), clip->IQuery(0, 0));
    EXPECT_EQ(storable->IQuery(kInterfaceCXObjectHolder, 0), holder);
    void* component = holder->GetCXHolder();
    EXPECT_NE(component, nullptr);
    EXPECT_EQ(component, VNSDK2012::CXGetCXComponent(clip.get(), false));
    EXPECT_STREQ(storable->ZelGetObjectType(), "MotionFile");
    EXPECT_STREQ(storable->ZelGetObjectSubType(), "KZelMotionClip");
    EXPECT_EQ(storable->ZelGetObjectId(), clip->GetPlugHdl().mId);

    std::unique_ptr<IZelObject> out(KZelObjectCreate(nullptr));
    // The same round trip as above, but through ZelStore and ZelRetrieve, as a host that knows
    // just the interface would do it.
    out->GetZel().PartialProjectCreate(true, false);
    ASSERT_TRUE(storable->ZelStore(out.get()));
    const void* data = nullptr;
    size_t size = 0;
    bool binary = false;
    out->GetZel().PartialProjectClose(&data, &size, &binary);
    ASSERT_GT(size, 0u);

    ClipPtr fresh = NewClip("fresh");
    std::unique_ptr<IZelObject> in(KZelObjectCreate(nullptr));
    // The bytes are read where the first stream left them, without a copy; `out` stays in scope
    // until the test ends.
    in->GetZel().PartialProjectOpen(data, size, binary);
    ASSERT_TRUE(static_cast<IZelStorable*>(fresh->IQuery(kInterfaceZelStorable, 0))->ZelRetrieve(in.get()));
    const int freshArm = KZelSceneNodeIndexByName(fresh->GetScene(), "Arm");
    ASSERT_GE(freshArm, 1);
    double values[3] = {0, 0, 0};
    KgeAMatrix identity;
    ASSERT_TRUE(fresh->EvaluateTransform(KTime(KTime::kOneSecond), freshArm, nullptr, 0, false, false, identity,
                                         values, nullptr, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(values[0], 4.0);
    delete arm;
}

// Records written field by field, as a damaged or foreign scene file may hold them.
std::string Handmade(const std::function<void(KZelFields&)>& write)
{
    KZel zel;
    zel.PartialProjectCreate(true, false);
    {
        // The inner scope destroys the field writer before the project is closed and its bytes are
        // taken.
        KZelFields fields(zel);
        write(fields);
    }
    const void* data = nullptr;
    size_t size = 0;
    bool binary = false;
    zel.PartialProjectClose(&data, &size, &binary);
    return std::string(static_cast<const char*>(data), size);
}

// Writes one node with a single name in its head. The optional body adds fields inside the node's
// block, after the type.
void Node(KZelFields& f, const char* name, const char* type, const std::function<void(KZelFields&)>& body = {})
{
    f.FieldWriteBegin("AnimationNode");
    f.FieldWriteC(name);
    f.FieldWriteBlockBegin();
    // A null type leaves the field out altogether, which is a different case from an unknown type.
    if (type)
        f.FieldWriteC("NodeType", type);
    if (body)
        body(f);
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
}

// Wraps the body in the outer field and puts the version first, as a reader has to see it before
// it decides about the nodes.
std::string Nodes(double version, const std::function<void(KZelFields&)>& body)
{
    return Handmade([&](KZelFields& f) {
        f.FieldWriteBegin("AnimationNodes");
        f.FieldWriteBlockBegin();
        f.FieldWriteD("Version", version);
        body(f);
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
    });
}

TEST_F(MotionClipDescription, LaterVersionsAreSkippedWhole)
{
    ClipPtr clip = NewClip();
    // Version 2.0 is above the 1.0 that clips write. Skipping it counts as success, but the scene
    // keeps just its root.
    EXPECT_TRUE(Read(*clip, Nodes(2.0, [](KZelFields& f) { Node(f, "Skipped", "KLimbNode"); })));
    EXPECT_EQ(clip->GetNodeCount(), 1);
}

TEST_F(MotionClipDescription, BadNodesAreSkippedOrMadePlain)
{
    ClipPtr clip = NewClip();
    const std::string bytes = Nodes(1.0, [](KZelFields& f) {
        Node(f, "Odd", "KSomethingElse");                        // unknown: a null
        Node(f, "Rig", "KCharacter");                           // a character: skipped
        Node(f, "Strange", "KModelMarker", [](KZelFields& g) {  // unknown effector: skipped
            g.FieldWriteC("EffectorType", "Laser");
        });
        Node(f, "Orphan", "KLimbNode", [](KZelFields& g) {      // parent matches nothing
            g.FieldWriteC("ParentNodeName", "Nobody");
        });
        Node(f, "Untyped", nullptr);                            // no type, no object: plain node
        Node(f, "Tiny", "KXNode", [](KZelFields& g) {           // a property without type
            g.FieldWriteBegin("Property");
            g.FieldWriteC("Wobble");
            g.FieldWriteBlockBegin();
            g.FieldWriteBlockEnd();
            g.FieldWriteEnd();
            g.FieldWriteBegin("Property");                      // unknown channel with a type
            g.FieldWriteC("Mood");
            g.FieldWriteBlockBegin();
            g.FieldWriteC("Type", "Number");
            g.FieldWriteBegin("Channel");
            g.FieldWriteC("Mood");
            g.FieldWriteBlockBegin();
            g.FieldWriteBegin("Key");                           // claims more keys than it holds
            // The count says a million, yet one time and value follow. A reader that trusted the
            // count would run past the field; the check at the end expects 1 key.
            g.FieldWriteL(1000000);
            g.FieldWriteL(KTime::kOneSecond);
            g.FieldWriteD(7.0);
            g.FieldWriteEnd();
            g.FieldWriteBlockEnd();
            g.FieldWriteEnd();
            g.FieldWriteBlockEnd();
            g.FieldWriteEnd();
        });
    });
    KeepSeed("badnodes", bytes);
    // The read succeeds as a whole: a bad node costs itself and not the ones after it.
    ASSERT_TRUE(Read(*clip, bytes));
    sdk::KZelScene* scene = clip->GetScene();
    for (const char* present : {"Odd", "Orphan", "Untyped", "Tiny"})
        EXPECT_GE(KZelSceneNodeIndexByName(scene, present), 1) << present;
    for (const char* absent : {"Rig", "Strange"})
        EXPECT_EQ(KZelSceneNodeIndexByName(scene, absent), -1) << absent;
    // Either 0, the root, or a negative index for no parent is accepted.
    EXPECT_LE(clip->GetParentIndex(KZelSceneNodeIndexByName(scene, "Orphan")), 0);
    const Record again = ReadRecord(Write(*clip));
    // Without this flag the test would pass even if the node were missing, because the checks
    // inside the loop would not run.
    bool found = false;
    for (const NodeRecord& node : again.mNodes) {
        if (node.mLabel != "Tiny")
            continue;
        found = true;
        // "Wobble" had no type: the host made no property and nothing was kept.
        EXPECT_EQ(node.mChannels, (std::vector<std::string>{"Mood"}));
        EXPECT_EQ(node.mTypes, (std::vector<std::string>{"Number"}));
        EXPECT_EQ(node.mKeyCounts, (std::vector<int64_t>{1}));
    }
    EXPECT_TRUE(found);
}

TEST_F(MotionClipDescription, DamagedStreamsAnswerWithoutCrashing)
{
    const std::string good = Nodes(1.0, [](KZelFields& f) { Node(f, "Kept", "KLimbNode"); });
    // Tries every proper prefix, from no bytes to all but the last. The answers are ignored, since
    // some cuts may still be readable; the calls just have to return.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ClipPtr clip = NewClip();
        Read(*clip, good.substr(0, cut));
    }
    ClipPtr clip = NewClip();
    // The explicit length passes exactly five bytes, and both inputs must be refused, not taken as
    // an empty record.
    EXPECT_FALSE(Read(*clip, std::string("F\xff\xff\xff\x7f", 5)));
    EXPECT_FALSE(Read(*clip, "garbage"));
}

TEST_F(MotionClipDescription, FuzzRegressionsAnswer)
{
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("plugin", "clipdescription")) {
        // A new clip for each input, so that what one leaves behind cannot hide or cause a failure
        // in the next.
        ClipPtr clip = NewClip();
        Read(*clip, input.mBytes);
        SUCCEED() << input.mName;
    }
}

} // namespace
