// The version-6 reader's takes: the writer's takes read back key for key, channels onto the
// properties of nodes, attributes and textures, layers and their merge, selection, stacks read
// before, the import offset, layer names and time warps.

#include "zel6_reader_fixture.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6content.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "geometry/kzelfiletexture.h"
#include "object/kdatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zel6readertest;

// Times are held as the raw ticks of KTime::Get and compared exactly, together with the values, so
// a key that moves by a single tick fails an EXPECT_EQ.
typedef std::vector<std::pair<int64_t, float>> Keys;

// Wraps the setter so that a time can be written inside an expression. The tests also multiply the
// ticks of Seconds(1.0) to get whole-second times.
KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

/// Keys on one channel of the property in the layer, made with the curve node and curve.
void KeyOn(KZelProperty property, KZelAnimLayer* layer, unsigned channel,
           std::initializer_list<std::pair<double, float>> keys)
{
    // Passing true makes the curve node when the property has none on this layer yet. A failed
    // ASSERT here returns from this helper alone, so the calling test carries on.
    KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
    ASSERT_NE(node, nullptr);
    KZelAnimCurve* curve = node->GetCurve(channel);
    if (!curve)
        curve = node->CreateCurve(node->GetName(), channel);
    ASSERT_NE(curve, nullptr);
    // KeyAdd places the key by its time and gives back its index, which KeySetValue then needs.
    // The index is used at once, before another key is added.
    for (const auto& key : keys) {
        const int index = curve->KeyAdd(Seconds(key.first));
        curve->KeySetValue(index, key.second);
    }
}

/// The keys of one channel of the property in the layer; empty without a curve.
Keys KeysOf(KZelProperty property, KZelAnimLayer* layer, unsigned channel)
{
    Keys keys;
    // Passing false keeps this a pure lookup: asking for keys must not add a curve node to the
    // scene being checked. An invalid property or a null layer ends up as an empty list instead of
    // a crash.
    KZelAnimCurveNode* node = property.IsValid() && layer ? property.GetCurveNode(layer, false) : nullptr;
    KZelAnimCurve* curve = node ? node->GetCurve(channel) : nullptr;
    for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
        keys.emplace_back(curve->KeyGetTime(i).Get(), curve->KeyGetValue(i));
    return keys;
}

// Gives null when the document has no stack of that name, which the test of the deselected take
// relies on.
KZelAnimStack* StackOf(KZelDocument& document, const char* name)
{
    return KZelCheckedCast<KZelAnimStack>(document.FindSrcObject(KZelAnimStack::ClassId, name, 0));
}

// Accepts a null stack and passes the null on, so a test can chain it with StackOf and check just
// the layer at the end.
KZelAnimLayer* LayerOf(KZelAnimStack* stack, int index = 0)
{
    return stack ? KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, index)) : nullptr;
}

/// A take's channel of that name stored by the curve engine: the first member keyed, and each
/// further layer keyed with ten times its number; tied to the warp, stored under its id in warps,
/// when one is given.
void StoreChannel(KZel& zel, const char* name, KDataType* type, std::initializer_list<std::pair<double, float>> keys,
                  int layers = 0, KFCurveNode* warp = nullptr, KSet* warps = nullptr)
{
    // The data type decides which members the node has, and the helper below copes with both
    // shapes: a node with members and a node that holds its curve itself.
    KFCurveNode* node = FCurveNodeCreateFromDataType(type, name);
    ASSERT_NE(node, nullptr);
    // Each member gets a curve of its own where the node has none.
    const auto first = [](KFCurveNode* of) {
        // Existing curves are left alone, so the helper can be called again for every key without
        // losing those already added.
        for (int i = 0; i < of->GetCount(); ++i) {
            if (!of->Get(i)->FCurveGet())
                of->Get(i)->FCurveSet(KFCurveCreate(), true);
        }
        // A node without members keeps its curve on itself, so that is where a missing one is
        // made.
        if (of->GetCount() == 0 && !of->FCurveGet())
            of->FCurveSet(KFCurveCreate(), true);
        // Keys go to the first member, or to the node itself when it has none. The other members
        // get curves too, but stay without keys.
        return of->GetCount() > 0 ? of->Get(0)->FCurveGet() : of->FCurveGet();
    };
    for (const auto& key : keys) {
        const int index = first(node)->KeyAdd(Seconds(key.first));
        first(node)->KeySetValue(index, key.second);
    }
    // Layers count from 1, as the node itself is the base. With layers = 2, layer 1 gets the value
    // 10 and layer 2 the value 20, both at 1 s.
    for (int k = 1; k <= layers; ++k) {
        node->CreateLayerAt(k);
        KFCurve* curve = first(node->LayerGet(k));
        const int index = curve->KeyAdd(Seconds(1.0));
        curve->KeySetValue(index, 10.0f * k);
    }
    // The tie has to be made before the node is stored, or the record would carry no reference to
    // the warp.
    if (warp)
        node->TimeWarpSet(warp);
    node->ZelStore(&zel, false, true, true, "Channel", true, KFCurve::eZelStoreVersion4005, warps);
    // Destroying the node also releases a warp tied to it, so a caller that uses one warp for
    // several channels has to hold a reference of its own.
    node->Destroy();
}

class Zel6TakesReadTest : public Zel6ReaderTest
{
protected:
    // The reader is dropped first. Left to the member's destructor, it would outlive the base
    // fixture's TearDown, which runs before any destructor of the test object.
    void TearDown() override
    {
        mReader.reset();
        Zel6ReaderTest::TearDown();
    }

    /// The scene of the round trips: a node keyed on its three transforms, a light keyed on its
    /// intensity and a texture keyed on its alpha, in the take "Run".
    void BuildAnimatedScene()
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Run");
        KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "Base");
        KZelNode* mover = AddNode("Mover");
        // The three properties are keyed on different channels (0, 1 and 2) and at different
        // times, so a reader that swaps properties or channels cannot pass by chance.
        KeyOn(mover->LclTranslation, layer, 0, {{2.0, 1.5f}, {3.0, -4.0f}});
        KeyOn(mover->LclRotation, layer, 1, {{2.5, 90.0f}});
        KeyOn(mover->LclScaling, layer, 2, {{4.0, 2.0f}, {5.0, 0.5f}});
        KZelNode* lamp = AddNode("Lamp");
        KZelLight* light = KZelLight::Create(mScene, "LampLight");
        lamp->SetNodeAttribute(light);
        // The keys sit on the light, not on the node that carries it, so the reader has to find
        // its way from the node to its attribute.
        KeyOn(light->Intensity, layer, 0, {{2.0, 50.0f}, {6.0, 80.0f}});
        KZelFileTexture* wood = KZelFileTexture::Create(mScene, "Wood");
        KeyOn(wood->Alpha, layer, 0, {{3.0, 0.25f}});
        mScene->ActiveAnimStackName.Set(KString("Run"));
    }

    /// The file opened by a reader of the test's own, its take infos changed by the test, read.
    KZelScene* ReadWithTakes(const std::string& path, const std::function<void(KArrayTemplate<KZelTakeInfo*>&)>& change)
    {
        // The order matters: the take infos are there to change once the file is open and its read
        // options are fetched, and the changes must be in place before Read acts on them.
        mReader = MakeReader();
        // A file that does not open gives null and leaves mRead as it was, so callers check the
        // returned scene before the flag.
        if (!Open(*mReader, path))
            return nullptr;
        mReader->GetReadOptions(true);
        change(*mReader->GetTakeInfo());
        KZelScene* scene = KZelScene::Create(mManager, "Read");
        mRead = mReader->Read(scene);
        return scene;
    }

    // Makes a version-6 file from the caller's records and reads it with a new reader. The text
    // and the binary form get different file names, so neither overwrites the other when a test
    // runs both.
    KZelScene* ReadFile(const std::function<void(KZel&)>& records, bool binary, const std::string& name)
    {
        mReader = MakeReader();
        const std::string path = MakeFile6(Path((name + (binary ? ".zel" : "-text.zel")).c_str()), records, binary);
        return KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
    }

    // Each of the two read helpers above replaces it. It stays alive after the read so that a test
    // can look at the scene first and then reset it, or leave that to TearDown.
    std::unique_ptr<KZelReaderZel6> mReader;
};

/// The "Takes" section of one take named "Run" around the caller's records.
void WriteTake(KZel& zel, const std::function<void()>& records, const char* name = "Run")
{
    // Two blocks are nested here, the section's and the take's, and they are closed in reverse
    // order at the end. The caller's records land inside the inner one, after the two time spans.
    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    // The only take is also named as the current one.
    zel.FieldWriteS("Current", name);
    zel.FieldWriteBegin("Take");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteTS("LocalTime", KTimeSpan(KTime(0), Seconds(10.0)));
    zel.FieldWriteTS("ReferenceTime", KTimeSpan(KTime(0), Seconds(10.0)));
    records();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Writes the definitions and an object section with one null node, "Mover". The extra objects go
// into that same section, which is how a test puts an animation stack beside the node.
void WriteMover(KZel& zel, const std::function<void()>& objects = [] {})
{
    WriteDefinitions6(zel, {"Model"});
    WriteObjects6(zel, [&] {
        WriteObject6(zel, "Model", "Model::Mover", "Null");
        objects();
    });
}

/// A "Model" channel record of "Model::Mover" around the caller's channels.
void WriteMoverChannels(KZel& zel, const std::function<void()>& channels)
{
    // The record finds its node by name, so the name has to match the object written by
    // WriteMover.
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS("Model::Mover");
    zel.FieldWriteBlockBegin();
    channels();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Writes one animated scene as text and as binary, imports each file and compares the keys with
// those of the source scene, which stays in memory as the expected result.
TEST_F(Zel6TakesReadTest, TheWritersTakesReadBackKeyForKey)
{
    BuildAnimatedScene();
    // Keys on the source side are looked up through the source's own layer, and those on the read
    // side through the layer of the read scene.
    KZelAnimLayer* base = LayerOf(StackOf(*mScene, "Run"));
    KZelNode* mover = KZelCheckedCast<KZelNode>(Member(*mScene, KZelNode::ClassId, "Mover"));
    KZelNode* lamp = KZelCheckedCast<KZelNode>(Member(*mScene, KZelNode::ClassId, "Lamp"));
    KZelFileTexture* wood = KZelCheckedCast<KZelFileTexture>(Member(*mScene, KZelFileTexture::ClassId, "Wood"));
    ASSERT_TRUE(mover && lamp && wood);
    for (const int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        const std::string path = Path(mode == kAscii ? "run-text.zel" : "run.zel");
        Write(mScene, mode, "ZEL201000", mode == kAscii ? "run-text.zel" : "run.zel");
        ASSERT_TRUE(mWritten);
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        KZelAnimStack* stack = StackOf(*read, "Run");
        ASSERT_NE(stack, nullptr);
        KZelAnimLayer* layer = LayerOf(stack);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(std::string(read->ActiveAnimStackName.Get().Buffer()), "Run");
        KZelNode* readMover = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Mover"));
        KZelNode* readLamp = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Lamp"));
        KZelFileTexture* readWood = KZelCheckedCast<KZelFileTexture>(Member(*read, KZelFileTexture::ClassId, "Wood"));
        ASSERT_TRUE(readMover && readLamp && readWood);
        // The "Transform" channel's T, R and S.
        EXPECT_EQ(KeysOf(readMover->LclTranslation, layer, 0), KeysOf(mover->LclTranslation, base, 0));
        EXPECT_EQ(KeysOf(readMover->LclRotation, layer, 1), KeysOf(mover->LclRotation, base, 1));
        EXPECT_EQ(KeysOf(readMover->LclScaling, layer, 2), KeysOf(mover->LclScaling, base, 2));
        // KeysOf gives an empty list for a missing curve, so two missing curves would compare
        // equal. The count proves that there were keys to compare; the same goes for the counts
        // below.
        EXPECT_EQ(KeysOf(readMover->LclTranslation, layer, 0).size(), 2u);
        // The node has no "Intensity": its light has.
        ASSERT_NE(readLamp->GetLight(), nullptr);
        EXPECT_EQ(KeysOf(readLamp->GetLight()->Intensity, layer, 0), KeysOf(lamp->GetLight()->Intensity, base, 0));
        EXPECT_EQ(KeysOf(readLamp->GetLight()->Intensity, layer, 0).size(), 2u);
        // A "Texture::" record animates the texture itself.
        EXPECT_EQ(KeysOf(readWood->Alpha, layer, 0), KeysOf(wood->Alpha, base, 0));
        EXPECT_EQ(KeysOf(readWood->Alpha, layer, 0).size(), 1u);
        // The document keeps the take's information.
        EXPECT_NE(read->GetTakeInfo(KString("Run")), nullptr);
    }
}

// Four stacks, two without a name and two called "Walk", go through the file. Takes are told apart
// by name, so each needs a different one: the first "Walk" keeps its name, the second becomes
// "Walk_ncl1_1", and the nameless ones become "_ncl1_1" and "_ncl1_2".
TEST_F(Zel6TakesReadTest, StacksWithoutANameOfTheirOwnComeBackUnderAUniqueOne)
{
    KZelNode* mover = AddNode("Mover");
    const struct
    {
        const char* mName;  // the stack's
        const char* mTaken; // the take's in the file
        // Each stack has one key at a second of its own, which shows later which stack came back
        // under which name.
        double mSecond;
    } cases[] = {{"", "_ncl1_1", 1.0}, {"Walk", "Walk", 2.0}, {"Walk", "Walk_ncl1_1", 3.0}, {"", "_ncl1_2", 4.0}};
    for (const auto& c : cases) {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, c.mName);
        KeyOn(mover->LclTranslation, KZelAnimLayer::Create(stack, "Base"), 0, {{c.mSecond, 1.0f}});
    }
    // An empty active name matches the first nameless stack, so after the read the active name has
    // to be the one that stack was given, "_ncl1_1".
    mScene->ActiveAnimStackName.Set(KString(""));
    for (const int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        Write(mScene, mode, "ZEL201000", "unnamed.zel");
        ASSERT_TRUE(mWritten);
        KZelScene* read = Import(Path("unnamed.zel"));
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        EXPECT_EQ(std::string(read->ActiveAnimStackName.Get().Buffer()), "_ncl1_1");
        KZelNode* readMover = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Mover"));
        ASSERT_NE(readMover, nullptr);
        // Counting the stacks shows that none was lost or folded into another of the same name.
        ASSERT_EQ(read->GetSrcObjectCount(KZelAnimStack::ClassId), 4);
        for (const auto& c : cases) {
            KZelAnimLayer* layer = LayerOf(StackOf(*read, c.mTaken));
            ASSERT_NE(layer, nullptr) << c.mTaken;
            EXPECT_EQ(KeysOf(readMover->LclTranslation, layer, 0), (Keys{{Seconds(c.mSecond).Get(), 1.0f}}))
                << c.mTaken;
        }
    }
    // The scene keeps its own names.
    EXPECT_STREQ(mScene->GetSrcObject(KZelAnimStack::ClassId, 0)->GetName(), "");
}

// "Base" differs from the numbered "Layer0" that a layer gets when a take brings no name for it,
// so the check shows that the name really came through the file.
TEST_F(Zel6TakesReadTest, ATakeKeepsTheNameOfItsLayer)
{
    BuildAnimatedScene();
    for (const int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        Write(mScene, mode, "ZEL201000", "layer.zel");
        ASSERT_TRUE(mWritten);
        KZelScene* read = Import(Path("layer.zel"));
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        KZelAnimStack* stack = StackOf(*read, "Run");
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(stack->GetSrcObjectCount(KZelAnimLayer::ClassId), 1);
        EXPECT_STREQ(LayerOf(stack)->GetName(), "Base");
    }
}

// Kind 0 treats the offset as the new start and kind 1 as a distance to add. The scene's first key
// is at 2 s, so an offset of 10 s moves the curves by 10 - 2 = 8 s for kind 0 and by 10 s for kind
// 1. With kind 0 and 2 s, nothing moves.
TEST_F(Zel6TakesReadTest, TheImportOffsetMovesEveryCurveOfTheStack)
{
    BuildAnimatedScene();
    Write(mScene, kBinary, "ZEL201000", "offset.zel");
    ASSERT_TRUE(mWritten);
    const int64_t second = Seconds(1.0).Get();
    const struct
    {
        int mKind;
        double mOffset;
        int64_t mShift;
    } cases[] = {{0, 10.0, 8 * second}, {1, 10.0, 10 * second}, {0, 2.0, 0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mKind);
        SCOPED_TRACE(test.mOffset);
        KZelScene* read = ReadWithTakes(Path("offset.zel"), [&](KArrayTemplate<KZelTakeInfo*>& takes) {
            // This returns from the lambda only. The read still follows, and the checks after it
            // decide the round.
            ASSERT_EQ(takes.GetCount(), 1);
            takes[0]->mImportOffset = Seconds(test.mOffset);
            takes[0]->mImportOffsetType = test.mKind;
        });
        ASSERT_TRUE(read && mRead);
        KZelAnimStack* stack = StackOf(*read, "Run");
        KZelAnimLayer* layer = LayerOf(stack);
        ASSERT_NE(layer, nullptr);
        KZelNode* mover = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Mover"));
        KZelFileTexture* wood = KZelCheckedCast<KZelFileTexture>(Member(*read, KZelFileTexture::ClassId, "Wood"));
        ASSERT_TRUE(mover && wood);
        EXPECT_EQ(KeysOf(mover->LclTranslation, layer, 0),
                  (Keys{{2 * second + test.mShift, 1.5f}, {3 * second + test.mShift, -4.0f}}));
        // The texture's first key is at 3 s, not 2 s, yet it moves by the same amount: for the
        // first case to 11 s, not to 10 s. One shift for the whole stack keeps its curves in step.
        EXPECT_EQ(KeysOf(wood->Alpha, layer, 0), (Keys{{3 * second + test.mShift, 0.25f}}));
        // The old reader goes before the next round opens the same file, as ReadWithTakes would
        // otherwise make the new one while the old one still exists.
        mReader.reset();
    }
}

// A channel stored with two further layers needs three animation layers in the stack, though the
// take says nothing about layers itself.
TEST_F(Zel6TakesReadTest, LayerNodesMakeTheLayersTheyNeed)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        KZelScene* read = ReadFile(
            [&](KZel& zel) {
                WriteMover(zel);
                WriteTake(zel, [&] {
                    WriteMoverChannels(zel, [&] {
                        zel.FieldWriteBegin("Channel");
                        zel.FieldWriteC("Transform");
                        zel.FieldWriteBlockBegin();
                        StoreChannel(zel, "T", KDataTypeLclTranslation::DataType, {{0.0, 1.0f}, {2.0, 3.0f}}, 2);
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    });
                });
            },
            binary, "layers");
        ASSERT_TRUE(read && mRead);
        KZelAnimStack* stack = StackOf(*read, "Run");
        ASSERT_NE(stack, nullptr);
        // One base layer plus the two stored with the channel.
        ASSERT_EQ(stack->GetSrcObjectCount(KZelAnimLayer::ClassId), 3);
        EXPECT_STREQ(LayerOf(stack, 0)->GetName(), "Layer0");
        EXPECT_STREQ(LayerOf(stack, 1)->GetName(), "Layer1");
        EXPECT_STREQ(LayerOf(stack, 2)->GetName(), "Layer2");
        KZelNode* mover = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Mover"));
        ASSERT_NE(mover, nullptr);
        const int64_t second = Seconds(1.0).Get();
        // Each layer holds its own keys and nothing of the others: the base keeps 1 and 3, while
        // the values 10 and 20 at 1 s stay on layers one and two.
        EXPECT_EQ(KeysOf(mover->LclTranslation, LayerOf(stack, 0), 0), (Keys{{0, 1.0f}, {2 * second, 3.0f}}));
        EXPECT_EQ(KeysOf(mover->LclTranslation, LayerOf(stack, 1), 0), (Keys{{second, 10.0f}}));
        EXPECT_EQ(KeysOf(mover->LclTranslation, LayerOf(stack, 2), 0), (Keys{{second, 20.0f}}));
        mReader.reset();
    }
}

TEST_F(Zel6TakesReadTest, MergedLayersAndWarpsComeBackAsPlainCurvesOnTheFirstLayer)
{
    // Two layers adding 10 and 20 at 1 s over X keyed 1 and 3 at 0 and 2 s; the warp (id 7) runs
    // at half speed from 0 to 4 s. Merged, a layered channel holds the sum on the base layer,
    // sampled through its warp, and is no longer tied to the warp; without layers, or with the
    // merge off, the channel reads as stored. A channel stored twice is read the second time into
    // the curves the first one made.
    struct Case
    {
        // Number of layers stored on top of the base; 0 gives a plain channel.
        int layers;
        // Whether the take has a time warp and the channel is tied to it.
        bool warped;
        // Value given to the import option for merging.
        bool merge;
        // Whether the same channel is written two times in a row.
        bool twice;
    };
    const int64_t second = Seconds(1.0).Get();
    const Case cases[] = {{2, false, true, false}, {2, true, true, false}, {2, true, false, false},
                          {0, true, true, false},  {0, true, false, false}, {2, true, true, true}};
    for (const Case& c : cases) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(c.layers) + std::to_string(c.warped) + std::to_string(c.merge) +
                         std::to_string(c.twice) + std::to_string(binary));
            // The option is set before ReadFile, which both makes the reader and runs it.
            ImportOption("Merge_Layer_and_Timewarp", c.merge);
            KFCurveNode* warp = nullptr;
            KSet warps;
            if (c.warped) {
                warp = KFCurveNodeCreate("Warp", KDataTypeTimeWarp::DataType, 0, 0);
                KFCurve* curve = KFCurveCreate();
                curve->KeySetValue(curve->KeyAdd(KTime(0)), 0.0f);
                // The warp's value is a time in seconds: at 4 s it reads 2, so at 2 s the channel
                // is sampled at 1 s.
                curve->KeySetValue(curve->KeyAdd(Seconds(4.0)), 2.0f);
                warp->FCurveSet(curve, true);
                // Held here: the channel tied to it releases it when destroyed.
                warp->IncReferenceCount();
                // The set maps the address of the warp to its id. Storing the channel with this
                // set lets the record name the warp by 7.
                warps.Add(reinterpret_cast<uint64_t>(warp), 7);
            }
            KZelScene* read = ReadFile(
                [&](KZel& zel) {
                    WriteMover(zel);
                    WriteTake(zel, [&] {
                        // The take lists its warp under id 7, the same number the set gives to the
                        // channels written after it. The two have to agree for the tie to be found
                        // on reading.
                        if (warp) {
                            zel.FieldWriteBegin("TimeWarps");
                            zel.FieldWriteBlockBegin();
                            zel.FieldWriteI("Version", 100);
                            zel.FieldWriteBegin("TW");
                            zel.FieldWriteI(7);
                            zel.FieldWriteBlockBegin();
                            warp->ZelStore(&zel, false, true, false, "Channel", true, KFCurve::eZelStoreVersion4005);
                            zel.FieldWriteBlockEnd();
                            zel.FieldWriteEnd();
                            zel.FieldWriteBlockEnd();
                            zel.FieldWriteEnd();
                        }
                        WriteMoverChannels(zel, [&] {
                            zel.FieldWriteBegin("Channel");
                            zel.FieldWriteC("Transform");
                            zel.FieldWriteBlockBegin();
                            for (int i = 0; i < (c.twice ? 2 : 1); ++i) {
                                StoreChannel(zel, "T", KDataTypeLclTranslation::DataType,
                                             {{0.0, 1.0f}, {2.0, 3.0f}}, c.layers, warp, &warps);
                            }
                            zel.FieldWriteBlockEnd();
                            zel.FieldWriteEnd();
                        });
                    });
                },
                binary, "merged");
            // Gives up the reference taken above. Up to two stored channels have released theirs
            // by now, and the warp is destroyed only when no reference is left.
            if (warp && warp->DecReferenceCount() <= 0)
                warp->Destroy();
            ASSERT_TRUE(read && mRead);
            KZelAnimStack* stack = StackOf(*read, "Run");
            ASSERT_NE(stack, nullptr);
            KZelNode* mover = KZelCheckedCast<KZelNode>(Member(*read, KZelNode::ClassId, "Mover"));
            ASSERT_NE(mover, nullptr);
            KZelAnimCurveNode* curveNode = mover->LclTranslation.GetCurveNode(LayerOf(stack), false);
            ASSERT_NE(curveNode, nullptr);
            KZelAnimCurve* x = curveNode->GetCurve(0u);
            ASSERT_NE(x, nullptr);
            KZelAnimCurve* warpCurve = nullptr;
            // The set is read backwards here: the value at index 0 is the id, and the item filled
            // in is the address of the curve. The pointer stays null unless there is exactly one
            // warp and its id is 7.
            if (KSet* set = read->GetTakeTimeWarpSet("Run")) {
                uint64_t item = 0;
                if (set->GetCount() == 1 && set->GetFromIndex(0, &item) == 7u)
                    warpCurve = KZelCheckedCast<KZelAnimCurve>(reinterpret_cast<KZelObject*>(item));
            }
            // The scene keeps the warp's curve even when the merge has already applied it to the
            // channel.
            EXPECT_EQ(warpCurve != nullptr, c.warped);
            // A warp alone does not cause a merge: the case with no layers, a warp and the option
            // on has to read as stored.
            const bool merged = c.merge && c.layers > 0;
            if (merged) {
                EXPECT_EQ(stack->GetSrcObjectCount(KZelAnimLayer::ClassId), 1);
                // The base runs 1, 2, 3 at 0, 1 and 2 s, and the layers add 10 + 20 throughout, as
                // a single key holds its value everywhere. That gives 31, 32 and 33. With the
                // half-speed warp the same values are reached at 0, 2 and 4 s, hence the doubled
                // step.
                const int64_t step = c.warped ? 2 * second : second;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(x->Evaluate(KTime(i * step)), 31.0f + i, 1e-4f) << i;
                }
                // The stored base has two keys, so more than two show that the merged curve was
                // sampled.
                EXPECT_GT(x->KeyGetCount(), 2);
            } else {
                EXPECT_EQ(stack->GetSrcObjectCount(KZelAnimLayer::ClassId), 1 + c.layers);
                EXPECT_EQ(KeysOf(mover->LclTranslation, LayerOf(stack), 0), (Keys{{0, 1.0f}, {2 * second, 3.0f}}));
            }
            if (warpCurve) {
                // The curve node stays connected to the warp while the warp is still to be
                // applied. After a merge the link has to be gone, or the warp would act on the
                // curve a second time.
                EXPECT_EQ(curveNode->IsConnectedSrcObject(warpCurve), !merged);
            }
            mReader.reset();
        }
    }
}

// Calls the bake directly, without a file. One channel has an engine node with a layer and is
// listed for baking; another is plain and must come through unchanged.
TEST_F(Zel6TakesReadTest, BakeLayeredCurvesPlotsOnlyTheChannelsLeftWithLayers)
{
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Bake");
    KZelAnimLayer* layer = KZelAnimLayer::Create(mScene, "Layer0");
    stack->AddMember(layer);
    KZelNode* node = AddNode("N");
    // X keyed 1 and 3 at 0 and 2 s, its engine node holding a layer that adds 10 at 1 s.
    KeyOn(node->LclTranslation, layer, 0, {{0.0, 1.0f}, {2.0, 3.0f}});
    KZelAnimCurveNode* moved = node->LclTranslation.GetCurveNode(layer, false);
    KFCurveNode* engine = moved->GetKFCurveNode(false);
    ASSERT_NE(engine, nullptr);
    engine->CreateLayerAt(1);
    KFCurveNode* added = engine->LayerGet(1);
    ASSERT_NE(added, nullptr);
    // As in StoreChannel, members of the new layer without a curve get one, but only the first
    // member is keyed.
    for (int i = 0; i < added->GetCount(); ++i) {
        if (!added->Get(i)->FCurveGet())
            added->Get(i)->FCurveSet(KFCurveCreate(), true);
    }
    added->Get(0)->FCurveGet()->KeySetValue(added->Get(0)->FCurveGet()->KeyAdd(Seconds(1.0)), 10.0f);
    // Scaling keyed flat, its engine node without layers: the reducer must not touch it.
    KeyOn(node->LclScaling, layer, 0, {{0.0, 2.0f}, {1.0, 2.0f}, {2.0, 2.0f}});

    mReader = MakeReader();
    KZelReaderZel6Impl& reader = *mReader->GetImpl();
    // A take's read is not run here, so the state the bake works from is set by hand: the current
    // layer and one entry for the layered translation. Scaling gets no entry.
    reader.mCurrentLayer = layer;
    reader.mLayeredChannels.push_back({moved, engine, node->LclTranslation, stack, nullptr});
    // The check on the flat scaling keys means something only while the constant key reducer is
    // on. With it off, the three keys would survive even if the bake wrongly plotted that channel.
    ASSERT_TRUE(KFCURVE_GetUseConstantKeyReducer());
    KZel6Content::BakeLayeredCurves(reader, *node);

    EXPECT_TRUE(reader.mLayeredChannels.empty());
    // Once baked, the curve node has no engine node left, and its keys are found on the animation
    // curve instead. The test does not use the engine pointers after this point.
    EXPECT_EQ(moved->GetKFCurveNode(true), nullptr);
    KZelAnimCurve* x = moved->GetCurve(0u);
    ASSERT_NE(x, nullptr);
    // The base gives 1, 2 and 3 at 0, 1 and 2 s, and the layer adds 10 throughout, so the result
    // is 11, 12 and 13.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x->Evaluate(Seconds(i)), 11.0f + i, 1e-4f) << i;
    }
    EXPECT_EQ(stack->GetSrcObjectCount(KZelAnimLayer::ClassId), 1);
    // All three keys have the value 2, so a reducer run on this curve would have had keys to drop.
    EXPECT_EQ(KeysOf(node->LclScaling, layer, 0).size(), 3u);
    // The layer belongs to the test's scene while the reader lives on until TearDown, so the
    // reader is not left pointing at it.
    reader.mCurrentLayer = nullptr;
}

// First the take is deselected and the read must succeed without making its stack. Then a file
// that has a stack object with the take's name must end up with that one stack, holding the take's
// keys.
TEST_F(Zel6TakesReadTest, ADeselectedTakeMakesNoStackAndAStackReadBeforeIsReused)
{
    BuildAnimatedScene();
    Write(mScene, kAscii, "ZEL201000", "select.zel");
    ASSERT_TRUE(mWritten);
    KZelScene* read = ReadWithTakes(Path("select.zel"),
                                    [](KArrayTemplate<KZelTakeInfo*>& takes) { takes[0]->mSelect = false; });
    ASSERT_TRUE(read && mRead);
    EXPECT_EQ(StackOf(*read, "Run"), nullptr);
    mReader.reset();

    // A stack of the take's name among the objects takes the take.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        KZelScene* scene = ReadFile(
            [&](KZel& zel) {
                // The object section is written before the takes, so a stack called "Run" already
                // exists when the take of that name is read.
                WriteMover(zel, [&] { WriteObject6(zel, "AnimationStack", "AnimStack::Run", ""); });
                WriteTake(zel, [&] {
                    WriteMoverChannels(zel, [&] {
                        zel.FieldWriteBegin("Channel");
                        zel.FieldWriteC("Transform");
                        zel.FieldWriteBlockBegin();
                        StoreChannel(zel, "S", KDataTypeLclScaling::DataType, {{1.0, 2.0f}});
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    });
                });
            },
            binary, "reused");
        ASSERT_TRUE(scene && mRead);
        // A count of one shows that the take did not bring a second stack of the same name.
        ASSERT_EQ(scene->GetSrcObjectCount(KZelAnimStack::ClassId), 1);
        KZelAnimStack* stack = StackOf(*scene, "Run");
        ASSERT_NE(stack, nullptr);
        KZelNode* mover = KZelCheckedCast<KZelNode>(Member(*scene, KZelNode::ClassId, "Mover"));
        ASSERT_NE(mover, nullptr);
        EXPECT_EQ(KeysOf(mover->LclScaling, LayerOf(stack), 0), (Keys{{Seconds(1.0).Get(), 2.0f}}));
        mReader.reset();
    }
}

TEST_F(Zel6TakesReadTest, LayerNamesAndTimeWarpsOfATake)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        KZelScene* read = ReadFile(
            [&](KZel& zel) {
                WriteMover(zel);
                WriteTake(zel, [&] {
                    zel.FieldWriteBegin("LayerNames");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteI("Version", 100);
                    for (int i = 0; i < 2; ++i) {
                        zel.FieldWriteBegin("LN");
                        // The ids are 4 and 5, so a reader that used the position in the list in
                        // place of the stored id would fail the check on the second entry.
                        zel.FieldWriteI(i + 4);
                        zel.FieldWriteS(i == 0 ? "Base" : "Over");
                        zel.FieldWriteEnd();
                    }
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                    // Two warps under one id, one without a curve node: each that reads makes a curve.
                    zel.FieldWriteBegin("TimeWarps");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteI("Version", 100);
                    // The first two records hold a curve node and the third is empty, so three
                    // records give two curves.
                    for (int i = 0; i < 3; ++i) {
                        zel.FieldWriteBegin("TW");
                        zel.FieldWriteI(7);
                        zel.FieldWriteBlockBegin();
                        if (i < 2)
                            StoreChannel(zel, "Warp", KDataTypeGet("Number"), {{0.0, 0.0f}, {1.0, 2.0f}});
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    }
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                });
            },
            binary, "names");
        ASSERT_TRUE(read && mRead);
        KZelTakeInfo* info = read->GetTakeInfo(KString("Run"));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->mLayerInfoList.GetCount(), 2);
        EXPECT_EQ(info->mLayerInfoList[1]->mId, 5);
        EXPECT_EQ(std::string(info->mLayerInfoList[1]->mName.Buffer()), "Over");
        // The take written here names no current layer, which the take info shows as -1.
        EXPECT_EQ(info->mCurrentLayer, -1);
        KSet* warps = read->GetTakeTimeWarpSet("Run");
        ASSERT_NE(warps, nullptr);
        // The set is keyed by the curve's address and not by the id, so two warps with the same id
        // 7 both stay in it.
        ASSERT_EQ(warps->GetCount(), 2);
        uint64_t item = 0;
        EXPECT_EQ(warps->GetFromIndex(0, &item), 7u);
        KZelAnimCurve* curve = KZelCheckedCast<KZelAnimCurve>(reinterpret_cast<KZelObject*>(item));
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->KeyGetCount(), 2);
        // The process-wide set is cleared once the take is read.
        EXPECT_EQ(KFCurve_FindTWFromNickNumber(7), nullptr);
        mReader.reset();
    }
}

} // namespace

// Covers a node that is reached through the global camera settings and not by walking the node
// tree. Both the switcher and the node that holds it are animated, and both must come back with
// their keys.
TEST_F(Zel6TakesReadTest, ASwitcherOutsideTheHierarchyKeepsItsTakeAnimation)
{
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Run");
    KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "Base");
    // The holder is made in the scene but is not given a parent here.
    KZelNode* holder = KZelNode::Create(mScene, "Switcher Holder");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "Switcher");
    holder->SetNodeAttribute(switcher);
    // This setting is the path to the switcher, and the read side below starts from the same
    // place.
    mScene->GlobalCameraSettings().SetCameraSwitcher(switcher);
    KeyOn(switcher->CameraIndex, layer, 0, {{1.0, 1.0f}, {2.0, 2.0f}});
    KeyOn(holder->LclTranslation, layer, 0, {{1.0, 3.0f}});
    mScene->ActiveAnimStackName.Set(KString("Run"));
    for (const int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        const char* name = mode == kAscii ? "switch-text.zel" : "switch.zel";
        Write(mScene, mode, "ZEL201000", name);
        ASSERT_TRUE(mWritten);
        KZelScene* read = Import(Path(name));
        ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
        KZelAnimLayer* readLayer = LayerOf(StackOf(*read, "Run"));
        ASSERT_NE(readLayer, nullptr);
        KZelCameraSwitcher* readSwitcher = read->GlobalCameraSettings().GetCameraSwitcher();
        ASSERT_NE(readSwitcher, nullptr);
        EXPECT_EQ(KeysOf(readSwitcher->CameraIndex, readLayer, 0), KeysOf(switcher->CameraIndex, layer, 0));
        EXPECT_EQ(KeysOf(readSwitcher->CameraIndex, readLayer, 0).size(), 2u);
        // The holder is found from the switcher, as the first node that carries it, so the check
        // also shows that the two are still joined after the read.
        KZelNode* readHolder = readSwitcher->GetNode(0);
        ASSERT_NE(readHolder, nullptr);
        EXPECT_EQ(KeysOf(readHolder->LclTranslation, readLayer, 0), KeysOf(holder->LclTranslation, layer, 0));
        EXPECT_EQ(KeysOf(readHolder->LclTranslation, readLayer, 0).size(), 1u);
    }
}
