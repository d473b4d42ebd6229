/*
 * Checks that curve node trees survive being written to Zel records and read back, in binary and
 * in ASCII form, and that odd or damaged records get a defined answer. Project writes a file in
 * memory and returns its bytes; Read opens such bytes, runs a reader on them and returns the last
 * error id, which is -1 when nothing went wrong. Records come either from a real tree through
 * Store, or field by field through Record and Axes where a test needs content that a tree would
 * not give. Reading goes through KFCurveNodeCreate, which finds or makes a node, or through
 * ZelRetrieve, which fills an existing one. The results are mostly compared as flat lists made by
 * Values, and layers through Chain.
 */
#include "../fileio/zelfixture.h"
#include "../support/curvenoderecord.h"
#include "../support/regressions.h"
#include "kfcurvenodefixture.h"

#include "animation/kfcurveplot.h"
#include "core/kset.h"
#include "fileio/kzel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zeltest {
namespace {

using Writer = std::function<void(KZel&)>;
using Reader = std::function<void(KZel&)>;

// Returns the bytes of a project filled by write. The checks are EXPECT and not ASSERT because a
// fatal assertion can only be used in a function that returns void.
std::string Project(bool binary, const Writer& write)
{
    KZel file;
    EXPECT_TRUE(CreateInMemory(file, binary));
    write(file);
    bool closed = false;
    std::string bytes = CloseToBytes(file, &closed);
    EXPECT_TRUE(closed) << file.GetLastErrorString();
    return bytes;
}

/// Opens the bytes and runs read on the main section; the file's last error id afterwards.
int Read(std::string bytes, const Reader& read)
{
    // The bytes arrive by value because ProjectOpen is given a writable buffer; the caller's
    // string stays as it was and can be read again.
    KZel file;
    file.Zel7Support(true);
    EXPECT_TRUE(file.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
        << file.GetLastErrorString();
    read(file);
    // Taken before the project is closed, so that the id belongs to the reading.
    const int error = file.GetLastErrorID();
    file.ProjectClose();
    return error;
}

/// A record: the field, its name value and a block filled by body.
void Record(KZel& file, const char* field, const std::string& name, const std::function<void()>& body)
{
    file.FieldWriteBegin(field);
    file.FieldWriteC(name.c_str());
    file.FieldWriteBlockBegin();
    body();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

/// Child records "X", "Y", "Z" (then the characters after them) with a default value and, when
/// not 0, a layer id.
void Axes(KZel& file, int count, double value, int layerId = 0)
{
    for (int i = 0; i < count; ++i) {
        // Counts above 3 go on through the character codes: 6 gives X, Y, Z and then the three
        // characters after Z.
        Record(file, "Channel", std::string(1, char('X' + i)), [&] {
            file.FieldWriteD("Default", value);
            if (layerId != 0)
                file.FieldWriteI("LayerID", layerId);
        });
    }
}

/// Installs the process's time-warp set for as long as it lives.
struct TimeWarpSet
{
    // The set is a process-wide pointer, so it must outlive this object. The destructor installs
    // null rather than the former set, and copying is deleted because a copy's end would uninstall
    // the set early.
    explicit TimeWarpSet(KSet* set) { KFCurve_SetTWSet(set); }
    ~TimeWarpSet() { KFCurve_SetTWSet(nullptr); }
    TimeWarpSet(const TimeWarpSet&) = delete;
    TimeWarpSet& operator=(const TimeWarpSet&) = delete;
};

/// The header of an ASCII project, for records written by hand.
std::string AsciiHeader()
{
    return Project(false, [](KZel&) {});
}

// Adds to the curve node fixture the storing, flattening and tree building that the tests below
// share.
class NodeStoreTest : public FCurveNodeTest
{
protected:
    // The values for the binary flag: true for the binary form, false for ASCII.
    static const std::vector<bool>& Forms()
    {
        static const std::vector<bool> forms = {true, false};
        return forms;
    }

    /// A transform-like tree: "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" with X, Y, Z
    /// curves, the curves keyed at 0 and 1 s with values from base.
    static NodePtr Transform(float base = 0.0f, bool keyed = true)
    {
        NodePtr root(KFCurveNodeCreate("Model", nullptr));
        const std::pair<KDataType*, const char*> kinds[] = {{KDataTypeLclTranslation::DataType, "Lcl Translation"},
                                                            {KDataTypeLclRotation::DataType, "Lcl Rotation"},
                                                            {KDataTypeLclScaling::DataType, "Lcl Scaling"}};
        float value = base;
        for (const auto& kind : kinds) {
            KFCurveNode* node = FCurveNodeCreateFromDataType(kind.first, kind.second);
            for (int i = 0; i < node->GetCount(); ++i) {
                // The running value makes the channels differ, so that a swap or a lost channel
                // shows. With base 1 the first channel has keys 1 and 1.5, the second 2 and 2.5,
                // and so on across the three nodes. Without keys the value becomes the curve's
                // default.
                node->Get(i)->FCurveSet(keyed ? Curve({{0.0, value}, {1.0, value + 0.5f}}) : Curve({}, value), true);
                value += 1.0f;
            }
            root->Add(node);
        }
        return root;
    }

    // Flattens a tree depth first: a node's own curve gives its default value and then its key
    // values, followed by the children. Key times and layers are not part of the list, so tests
    // that care about layers call this on the layer. A curve with default 0 and one key of 1 gives
    // {0, 1}.
    static std::vector<float> Values(KFCurveNode* node)
    {
        std::vector<float> values;
        if (KFCurve* curve = node->FCurveGet()) {
            values.push_back(curve->GetValue());
            for (int i = 0; i < curve->KeyGetCount(); ++i)
                values.push_back(curve->KeyGetValue(i));
        }
        for (int i = 0; i < node->GetCount(); ++i) {
            const std::vector<float> child = Values(node->Get(i));
            values.insert(values.end(), child.begin(), child.end());
        }
        return values;
    }

    static std::string Store(KFCurveNode* node, bool binary, bool shortNames = false, bool onlyDefaults = false)
    {
        return Project(binary, [&](KZel& file) {
            // ZelStore takes onlyDefaults before shortNames, the reverse of the order in this
            // helper's own parameters.
            EXPECT_TRUE(node->ZelStore(&file, onlyDefaults, shortNames, false, "Channel", true,
                                       KFCurve::eZelStoreVersion4005));
        });
    }
};

// ---------------------------------------------------------------------------------------------
// Round trips.

TEST_F(NodeStoreTest, ShortNamesFindTheTransformChannelsByType)
{
    for (bool binary : Forms()) {
        SCOPED_TRACE(binary);
        NodePtr written = Transform(1.0f);
        const std::string bytes = Store(written.get(), binary, true);
        EXPECT_EQ(bytes.find("Lcl Translation"), std::string::npos);

        // The tree read into names its channels otherwise: only the type can match them.
        NodePtr target = Transform(-50.0f);
        // A marker that is not in the record: finding it afterwards shows that short names leave
        // the target's own names alone.
        for (int i = 0; i < target->GetCount(); ++i)
            target->Get(i)->SetTimeWarpName("kept");
        NodePtr parent(KFCurveNodeCreate("Holder", nullptr));
        KFCurveNode* model = target.release();
        parent->Add(model);
        // The call must return the model already under the parent and fill it, not add a second
        // one; the child count below confirms it.
        EXPECT_EQ(Read(bytes, [&](KZel& file) {
                      EXPECT_EQ(KFCurveNodeCreate(&file, parent.get(), false, false, true), model);
                  }),
                  -1);
        EXPECT_EQ(parent->GetCount(), 1);
        EXPECT_EQ(Values(model), Values(written.get()));
        EXPECT_EQ(model->GetCount(), 3);
        EXPECT_STREQ(model->Get(0)->GetTimeWarpName(), "kept");
    }
}

TEST_F(NodeStoreTest, ATopLevelRecordMakesTheWholeTree)
{
    for (bool binary : Forms()) {
        SCOPED_TRACE(binary);
        NodePtr written = Transform(2.0f);
        written->Get(1)->SetTimeWarpName("Spin");
        const std::string bytes = Store(written.get(), binary);
        NodePtr read;
        Read(bytes, [&](KZel& file) {
            read.reset(KFCurveNodeCreate(&file, false, true));
            // The file holds one record and the first call consumed it, so a second call finds
            // nothing.
            EXPECT_EQ(KFCurveNodeCreate(&file, false, true), nullptr);
        });
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetName(), "Model");
        ASSERT_EQ(read->GetCount(), 3);
        EXPECT_STREQ(read->Get(1)->GetName(), "Lcl Rotation");
        // Only the second child was given a time-warp name of its own; the first one falls back to
        // its node name.
        EXPECT_STREQ(read->Get(1)->GetTimeWarpName(), "Spin");
        EXPECT_STREQ(read->Get(0)->GetTimeWarpName(), "Lcl Translation");
        // The names say what kind of layers they hold.
        EXPECT_EQ(read->Get(0)->GetLayerType(), KFCurveNode::eLayerTypeAdd);
        EXPECT_EQ(read->Get(1)->GetLayerType(), KFCurveNode::eLayerTypeEulerXYZ);
        EXPECT_EQ(read->Get(2)->GetLayerType(), KFCurveNode::eLayerTypeMult);
        EXPECT_EQ(Values(read.get()), Values(written.get()));
    }
}

TEST_F(NodeStoreTest, ZelRetrieveTakesTheRecordValueAsBothNames)
{
    NodePtr written(Channel("Alpha", Curve({{0.0, 1.0f}})));
    const std::string bytes = Store(written.get(), true);
    // Both names are equal when the node is stored, so no separate field is written for the
    // second.
    EXPECT_EQ(bytes.find("UserName"), std::string::npos);
    // Starts with two keys where the record has one, so leftovers would show in the final values.
    NodePtr into(Channel("Other", Curve({{3.0, 9.0f}, {4.0, 9.0f}})));
    into->SetTimeWarpName("Warp name");
    Read(bytes, [&](KZel& file) { EXPECT_TRUE(into->ZelRetrieve(&file, false, true, false)); });
    EXPECT_STREQ(into->GetName(), "Alpha");
    EXPECT_STREQ(into->GetTimeWarpName(), "Alpha");
    EXPECT_EQ(Values(into.get()), (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(NodeStoreTest, ASuffixedRecordFindsTheChannelNamedBeforeIt)
{
    struct Case
    {
        const char* record;
        const char* found;
    };
    const std::string longName(5000, 'n');
    // Up to two blanks before the parenthesis are dropped with the suffix, and case is ignored:
    // "ALPHA(x)" finds "Alpha". With three blanks the name no longer matches. In the cases with
    // null nothing may be made, and the channel keeps its value of 1 instead of taking the
    // record's 4.
    const Case cases[] = {{"Alpha (Master)", "Alpha"}, {"Alpha  (x)", "Alpha"}, {"ALPHA(x)", "Alpha"},
                          {"Alpha   (x)", nullptr}, {"Beta (x)", nullptr}};
    for (bool binary : Forms()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.record);
            const std::string bytes = Project(binary, [&](KZel& file) {
                Record(file, "Channel", c.record, [&] { file.FieldWriteD("Default", 4.0); });
            });
            NodePtr parent(KFCurveNodeCreate("P", nullptr));
            parent->Add(Channel("Alpha", Curve({}, 1.0f)));
            Read(bytes, [&](KZel& file) {
                KFCurveNode* found = KFCurveNodeCreate(&file, parent.get(), false, false, false);
                EXPECT_EQ(found, c.found ? parent->Get(0) : nullptr);
            });
            EXPECT_EQ(parent->Get(0)->FCurveGet()->GetValue(), c.found ? 4.0f : 1.0f);
        }
    }
}

TEST_F(NodeStoreTest, LongNamesAreKeptWhole)
{
    const std::string name(5000, 'q');
    for (bool binary : Forms()) {
        NodePtr parent(KFCurveNodeCreate("P", nullptr));
        // This sibling comes first and differs only in its 5001st character, so a comparison that
        // cut names short would pick it instead of the second channel.
        parent->Add(Channel((name + "x").c_str(), Curve({}, 1.0f)));
        parent->Add(Channel(name.c_str(), Curve({}, 2.0f)));
        const std::string bytes = Project(binary, [&](KZel& file) {
            NodePtr written(Channel((name + " (suffix)").c_str(), Curve({}, 7.0f)));
            written->ZelStore(&file, false, false, false, "Channel", false, KFCurve::eZelStoreVersion4005);
            NodePtr top(Channel(name.c_str(), Curve({}, 8.0f)));
            top->ZelStore(&file, false, false, false, "Channel", false, KFCurve::eZelStoreVersion4005);
        });
        NodePtr top;
        Read(bytes, [&](KZel& file) {
            // Reads follow the order of writing: the suffixed record goes to the existing channel,
            // the second one becomes a new top-level node.
            EXPECT_EQ(KFCurveNodeCreate(&file, parent.get(), false, false, false), parent->Get(1));
            top.reset(KFCurveNodeCreate(&file, false, false));
        });
        EXPECT_EQ(parent->Get(0)->FCurveGet()->GetValue(), 1.0f);
        EXPECT_EQ(parent->Get(1)->FCurveGet()->GetValue(), 7.0f);
        ASSERT_TRUE(top);
        EXPECT_EQ(std::string(top->GetName()), name);
    }
}

TEST_F(NodeStoreTest, LayersNestAndOnlyDefaultsWriteNone)
{
    for (bool binary : Forms()) {
        SCOPED_TRACE(binary);
        NodePtr written = Vector(KFCurveNode::eLayerTypeAdd, {Curve({{0.0, 1.0f}}), Curve({}, 2.0f)}, "Lcl Translation");
        written->CreateLayerAt(1);
        written->CreateLayerAt(2);
        Defaults(written->LayerGet(1), {10.0, 20.0});
        Defaults(written->LayerGet(2), {30.0, 40.0});
        const std::string bytes = Store(written.get(), binary);

        int nested = 0;
        Read(bytes, [&](KZel& file) {
            // A failed ASSERT leaves only this lambda, not the test; the nested count below would
            // then fail.
            ASSERT_TRUE(file.FieldReadBegin("Channel"));
            ASSERT_TRUE(file.FieldReadBlockBegin());
            // Goes one level deeper per turn and closes nothing, because a layer's record lies
            // inside the block of the layer before it. Two layers above the base give a count of
            // 2.
            while (file.FieldGetInstanceCount("LayerChannel") == 1 && file.FieldReadBegin("LayerChannel") &&
                   file.FieldReadBlockBegin())
                ++nested;
        });
        EXPECT_EQ(nested, 2);

        NodePtr read;
        Read(bytes, [&](KZel& file) { read.reset(KFCurveNodeCreate(&file, false, false)); });
        ASSERT_TRUE(read);
        EXPECT_EQ(Chain(read.get()), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Values(read->LayerGet(2)), (std::vector<float>{30.0f, 40.0f}));
        // A layer and its channels share the names of the base's.
        EXPECT_STREQ(read->LayerGet(1)->GetName(), "Lcl Translation");
        EXPECT_EQ(read->LayerGet(1)->ObjectLayerGet(), read.get());
        // A layer's channel leads back to the base's channel at the same index, which is why the
        // renaming below is visible from layer 2.
        EXPECT_EQ(read->LayerGet(2)->Get(1)->ObjectLayerGet(), read->Get(1));
        read->Get(1)->SetTimeWarpName("renamed");
        EXPECT_STREQ(read->LayerGet(2)->Get(1)->GetTimeWarpName(), "renamed");

        const std::string defaults = Store(written.get(), binary, false, true);
        EXPECT_EQ(defaults.find("LayerChannel"), std::string::npos);
        NodePtr plain;
        Read(defaults, [&](KZel& file) { plain.reset(KFCurveNodeCreate(&file, true, false)); });
        ASSERT_TRUE(plain);
        EXPECT_EQ(Chain(plain.get()), (std::vector<int>{0}));
        // The first channel is left with its default 0, without the key of 1; the second never had
        // keys and keeps its 2.
        EXPECT_EQ(Values(plain.get()), (std::vector<float>{0.0f, 2.0f}));
    }
}

TEST_F(NodeStoreTest, AnAxisHandsItsTimeWarpToItsParentOnlyInTheBaseLayer)
{
    NodePtr warp(Channel("Warp", Curve({{0.0, 0.0f}, {1.0, 2.0f}})));
    warp->IncReferenceCount(); // the set's share: nodes that let go of it leave it alive
    KSet set;
    // The set maps the node's address to a number, and that number is what the record refers to.
    set.Add(reinterpret_cast<uint64_t>(warp.get()), 7);
    // Declared after the set, so it is destroyed first and the global pointer never refers to a
    // dead set.
    const TimeWarpSet installed(&set);
    struct Case
    {
        int layerId;
        const char* name;
        bool toParent;
    };
    // The warp moves up only from a channel in layer 0 whose name is exactly the axis: a layer id
    // of 1, another name or a lower-case "x" leaves it on the channel.
    const Case cases[] = {{0, "X", true}, {1, "X", false}, {0, "Speed", false}, {0, "x", false}};
    for (bool binary : Forms()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodePtr parent(KFCurveNodeCreate("P", nullptr));
            KFCurveNode* child = Channel(c.name, Curve({}, 1.0f));
            child->SetLayerID(c.layerId);
            ASSERT_TRUE(child->TimeWarpSet(warp.get()));
            parent->Add(child);
            const std::string bytes = Store(parent.get(), binary);
            NodePtr read;
            Read(bytes, [&](KZel& file) { read.reset(KFCurveNodeCreate(&file, false, false)); });
            ASSERT_TRUE(read);
            ASSERT_EQ(read->GetCount(), 1);
            // Exactly one of the two nodes may hold the warp after reading.
            EXPECT_EQ(read->TimeWarpGet(), c.toParent ? warp.get() : nullptr);
            EXPECT_EQ(read->Get(0)->TimeWarpGet(), c.toParent ? nullptr : warp.get());
            read.reset();
            parent.reset();
        }
    }
    // An unknown number, and a missing set, leave the node without warp.
    set.SetItem(reinterpret_cast<uint64_t>(warp.get()), 8);
    NodePtr node(Channel("Speed", Curve({}, 1.0f)));
    node->TimeWarpSet(warp.get());
    // Without an installed set there is no number to look up, so the field is left out on writing.
    KFCurve_SetTWSet(nullptr);
    const std::string bytes = Store(node.get(), true);
    EXPECT_EQ(bytes.find("TimeWarpID"), std::string::npos);
    KFCurve_SetTWSet(&set);
    const std::string numbered = Store(node.get(), true);
    // The record was written with number 8; renumbering the warp to 9 makes that 8 unknown, and
    // the node is read without a warp.
    set.SetItem(reinterpret_cast<uint64_t>(warp.get()), 9);
    NodePtr read;
    Read(numbered, [&](KZel& file) { read.reset(KFCurveNodeCreate(&file, false, false)); });
    EXPECT_EQ(read->TimeWarpGet(), nullptr);
}

TEST_F(NodeStoreTest, LayerTypesAreMendedByNameAndShape)
{
    struct Case
    {
        const char* name;
        int children;
        int storedType;
        int readType;
    };
    // Type 2 depends on three channels: "R" with three and nothing stored becomes 2, with two a
    // stored 2 falls back to 0, while a stored 3 is kept. "T" and "S" replace what is stored with
    // 1 and 3, a name ending in "Translation" gives 1, and "Other" keeps its 4.
    const Case cases[] = {{"R", 3, 0, 2}, {"R", 2, 2, 0}, {"R", 2, 3, 3}, {"Some Translation", 0, 0, 1},
                          {"S", 0, 4, 3}, {"Other", 3, 4, 4},  {"T", 1, 3, 1}};
    for (bool binary : Forms()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.children));
            const std::string bytes = Project(binary, [&](KZel& file) {
                Record(file, "Channel", c.name, [&] {
                    Axes(file, c.children, 1.0);
                    // A stored type of 0 in the table means that the field is absent.
                    if (c.storedType != 0)
                        file.FieldWriteI("LayerType", c.storedType);
                });
            });
            NodePtr read;
            Read(bytes, [&](KZel& file) { read.reset(KFCurveNodeCreate(&file, false, false)); });
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetCount(), c.children);
            EXPECT_EQ(read->GetLayerType(), c.readType);
        }
    }
}

TEST_F(NodeStoreTest, SectionsOfVersion4000DropTheTypesOfLongTransformNames)
{
    NodePtr parent(KFCurveNodeCreate("Model", nullptr));
    parent->Add(FCurveNodeCreateFromDataType(KDataTypeLclRotation::DataType, "Lcl Rotation"));
    parent->Add(FCurveNodeCreateFromDataType(KDataTypeLclTranslation::DataType, "T"));
    parent->CreateFCurve();
    for (int version : {7200, 4000}) {
        SCOPED_TRACE(version);
        // Stored as ASCII so that the version stamp can be replaced as text. The stamp has to be
        // found, since replace throws on a position past the end; both versions have four digits,
        // so the length stays the same.
        std::string bytes = Store(parent.get(), false);
        const std::string stamp = "ZELVersion: 7200";
        bytes.replace(bytes.find(stamp), stamp.size(), "ZELVersion: " + std::to_string(version));
        NodePtr into(KFCurveNodeCreate("Model", nullptr));
        into->Add(FCurveNodeCreateFromDataType(KDataTypeLclRotation::DataType, "Lcl Rotation"));
        into->Add(FCurveNodeCreateFromDataType(KDataTypeLclTranslation::DataType, "T"));
        Read(bytes, [&](KZel& file) {
            EXPECT_EQ(file.ProjectGetCurrentSectionVersion(), version);
            EXPECT_TRUE(into->ZelRetrieve(&file, false, false, false));
        });
        // At 4000 the channel with the long name loses its type and reads as 0, while "T" keeps 1.
        // The run at 7200 is the counterpart in which both keep theirs.
        EXPECT_EQ(into->Get(0)->GetLayerType(), version == 4000 ? 0 : 2);
        EXPECT_EQ(into->Get(1)->GetLayerType(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile records.

TEST_F(NodeStoreTest, UnmatchedRecordsArePassedOverInALoop)
{
    // So many records in a row would exhaust the stack if passing over one meant a nested call. A
    // single call must get past them all to the "X" at the end.
    const std::string bytes = Project(true, [](KZel& file) {
        for (int i = 0; i < 100000; ++i)
            Record(file, "Channel", "Nobody", [] {});
        Axes(file, 1, 5.0);
    });
    NodePtr parent = Constant3(KFCurveNode::eLayerTypeAdd, 0, 0, 0);
    Read(bytes, [&](KZel& file) {
        EXPECT_EQ(KFCurveNodeCreate(&file, parent.get(), false, false, false), parent->Get(0));
        EXPECT_EQ(KFCurveNodeCreate(&file, parent.get(), false, false, false), nullptr);
    });
    EXPECT_EQ(parent->Get(0)->FCurveGet()->GetValue(), 5.0f);
    // Under a parent that has its own curve nothing is made even when asked.
    NodePtr leaf(Channel("Leaf", Curve({}, 1.0f)));
    Read(bytes, [&](KZel& file) { EXPECT_EQ(KFCurveNodeCreate(&file, leaf.get(), false, true, false), nullptr); });
    EXPECT_EQ(leaf->GetCount(), 0);
}

TEST_F(NodeStoreTest, DeepNestingIsRefused)
{
    // The two depths lie on either side of kMaxRecordDepth: the smaller must load completely, the
    // larger must end in an error.
    for (int depth : {150, 10000}) {
        SCOPED_TRACE(depth);
        std::string text = AsciiHeader() + "Channel: \"A\" {\n";
        // Each turn gives the open block its layer id and opens the next layer inside it, so the
        // ids rise by one per level from 0 at the base.
        for (int i = 0; i < depth; ++i)
            text += "LayerID: " + std::to_string(i) + "\nLayerChannel: \"A\" {\n";
        text += "LayerID: " + std::to_string(depth) + "\nDefault: 3\n";
        // One brace per layer and one for the outer channel.
        text += std::string(depth + 1, '}') + "\n";
        NodePtr read;
        const int error = Read(text, [&](KZel& file) { read.reset(KFCurveNodeCreate(&file, false, false)); });
        if (depth < KFCurveNode::kMaxRecordDepth) {
            EXPECT_EQ(error, -1);
            ASSERT_TRUE(read);
            // The base counts too: 150 nested layers make a chain of 151.
            EXPECT_EQ(static_cast<int>(Chain(read.get()).size()), depth + 1);
        } else {
            EXPECT_NE(error, -1);
        }
    }
}

TEST_F(NodeStoreTest, UnsoundLayersAreRefusedWithAnError)
{
    struct Case
    {
        const char* what;
        int layerId;
        int layerType;
        int layerChildren;
    };
    // Each refused case departs from the sound one in a single value: id 0 does not exceed the
    // base's 0, type 7 is above the highest known 4, and six channels are more than the base's
    // three.
    const Case cases[] = {{"sound", 1, 1, 3}, {"id not increasing", 0, 1, 3}, {"unknown type", 1, 7, 3},
                          {"more channels", 1, 1, 6}};
    for (bool binary : Forms()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string bytes = Project(binary, [&](KZel& file) {
                Record(file, "Channel", "V", [&] {
                    Axes(file, 3, 1.0);
                    file.FieldWriteI("LayerType", 1);
                    Record(file, "LayerChannel", "V", [&] {
                        Axes(file, c.layerChildren, 2.0, c.layerId);
                        file.FieldWriteI("LayerID", c.layerId);
                        file.FieldWriteI("LayerType", c.layerType);
                    });
                });
            });
            NodePtr read(KFCurveNodeCreate("V", nullptr));
            bool sound = false;
            const int error = Read(bytes, [&](KZel& file) { sound = read->ZelRetrieve(&file, false, true, false); });
            const bool expected = std::string(c.what) == "sound";
            EXPECT_EQ(sound, expected);
            EXPECT_EQ(error, expected ? -1 : static_cast<int>(KZel::eInvalidData));
            ASSERT_EQ(read->GetCount(), 3);
            // Holds for refused records too: whatever part of the chain remains must be no wider
            // than the base and of a known type.
            for (KFCurveNode* layer = read->LayerGet(); layer; layer = layer->LayerGet()) {
                EXPECT_LE(layer->GetCount(), 3);
                EXPECT_LE(layer->GetLayerType(), 4);
            }
            // With an id that does not rise, the layer must not be attached at all.
            if (std::string(c.what) == "id not increasing") {
                EXPECT_EQ(read->LayerGet(), nullptr);
            }
        }
    }
}

TEST_F(NodeStoreTest, FuzzRegressionsGetAClearAnswer)
{
    for (const RegressionInput& input : RegressionInputs("animation", "kfcurvenoderecord")) {
        SCOPED_TRACE(input.mName);
        // Null is a valid answer for a damaged record. A node that does come back must be sound,
        // survive plotting and be destroyed here, as no NodePtr holds it.
        KFCurveNode* node = ReadCurveNodeRecord(input.mBytes);
        if (node) {
            EXPECT_TRUE(CurveNodeIsSound(*node));
            PlotBriefly(*node);
            node->Destroy();
        }
    }
}

} // namespace
} // namespace zeltest
