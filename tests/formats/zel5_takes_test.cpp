// Version-5 takes: every stack written as a take with a block per node, texture and material,
// read back into stacks with equal keys; take files of older scenes; import offsets.

#include "zel5_fixture.h"

#include "../fileio/zelfixture.h"
#include "../support/scenedigest.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "formats/native/kzelzel5takes.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelexporter.h"
#include "object/kzeldatatype.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zel5test;

// Checks how animation takes are written to and read from version-5 files, with times counted in
// ticks of which kSecond make one second. The tests build stacks and keys in mScene, write them,
// then inspect the raw file, or read it into mRead and compare the keys. ReadWith adds a step in
// which the take list can be edited before reading. The later tests, built on Zel5TakeFileTest,
// make their scenes by hand, mostly to pair them with separate take files in a folder of their
// own.
constexpr int64_t kSecond = 46186158000LL;

// One key, its time in ticks. Equality is exact for the value too, so it suits keys that are
// stored unscaled; tests whose values are multiplied on the way compare them with a float
// tolerance instead.
struct Key
{
    int64_t time;
    float value;
    bool operator==(const Key& other) const { return time == other.time && value == other.value; }
};

// Turns seconds into ticks, dropping any fraction of a tick: 0.5 gives 23093079000.
KTime Seconds(double s) { return KTime(static_cast<int64_t>(s * kSecond)); }

// Holds what the take tests share. Stack, Keys and MeshNode build animated scenes, KeysOf reads
// the keys back from either scene, and ReadWith reads a file after letting the caller edit its
// take list.
class Zel5TakesTest : public Zel5Test
{
protected:
    // Returns the layer and not the stack, because the layer is what Keys needs. A test that wants
    // the stack looks it up by name.
    KZelAnimLayer* Stack(KZelScene* scene, const char* name)
    {
        KZelAnimStack* stack = KZelAnimStack::Create(scene, name);
        KZelAnimLayer* layer = KZelAnimLayer::Create(scene, "Layer0");
        stack->AddMember(layer);
        return layer;
    }
    /// Keys on channel 0 of the property's curve node on the layer.
    static void Keys(KZelProperty property, KZelAnimLayer* layer, const std::vector<Key>& keys, unsigned channel = 0)
    {
        // The flag is raised first, so that the property counts as animatable by the time a curve
        // node is asked for with creation allowed.
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, true);
        ASSERT_NE(curveNode, nullptr);
        KZelAnimCurve* curve = curveNode->GetCurve(channel);
        // A curve that is already on the channel is reused, so a second call for the same property
        // and layer adds keys to it.
        if (!curve)
            curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        ASSERT_NE(curve, nullptr);
        // KeyAdd gives the index of the key it made, which KeySetValue then uses to set the value.
        KFCurve* fcurve = curve->GetKFCurve();
        for (const Key& key : keys)
            fcurve->KeySetValue(fcurve->KeyAdd(KTime(key.time)), key.value);
    }
    /// The keys of the property's channel in the stack's first layer of the scene.
    static std::vector<Key> KeysOf(KZelScene* scene, const char* stackName, KZelProperty property, unsigned channel = 0)
    {
        std::vector<Key> keys;
        // A missing stack, layer, curve node or curve leads to the same empty list. An empty
        // result says that there are no keys, not why, so tests check the node or material itself
        // first where that matters.
        KZelAnimStack* stack =
            static_cast<KZelAnimStack*>(scene->FindSrcObject(KZelAnimStack::ClassId, stackName, 0));
        KZelAnimLayer* layer = stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0))
                                     : nullptr;
        // Looks up the curve node without creating one, so that asking for keys does not add
        // animation to the scene being checked.
        KZelAnimCurveNode* curveNode = layer && property.IsValid() ? property.GetCurveNode(layer, false) : nullptr;
        KZelAnimCurve* curve = curveNode ? curveNode->GetCurve(channel) : nullptr;
        if (!curve)
            return keys;
        for (int i = 0; i < curve->KeyGetCount(); ++i)
            keys.push_back({curve->KeyGetTime(i).Get(), curve->KeyGetValue(i)});
        return keys;
    }
    KZelNode* MeshNode(const char* name, KZelNode* parent = nullptr)
    {
        KZelNode* node = AddNode(name, parent);
        KZelMesh* mesh = KZelMesh::Create(mManager, "");
        mesh->InitControlPoints(3);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i)
            mesh->AddPolygon(i);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        return node;
    }
    /// Opens the file, lets change adjust the take list, then reads it into mRead.
    bool ReadWith(const std::string& path, const std::function<void(KArrayTemplate<KZelTakeInfo*>&)>& change)
    {
        // The order matters: the options step fills the take list, change edits the entries of
        // that list in place through its pointers, and Read on the same reader then acts on them.
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        if (!Open(*reader, path))
            return false;
        reader->GetReadOptions(true);
        change(*reader->GetTakeInfo());
        const bool read = reader->Read(mRead);
        // The reader is destroyed on return, so its error is copied into the fixture here. When
        // Open fails, the function returns earlier and leaves mReadErrorText as it was.
        mReadError = reader->GetLastErrorID();
        mReadErrorText = reader->GetLastErrorString();
        return read;
    }
    std::string mReadErrorText;
};

TEST_F(Zel5TakesTest, TakesReadBackWithEqualKeysAndABlockForEveryObject)
{
    KZelNode* parent = MeshNode("Parent");
    KZelNode* child = MeshNode("Child", parent);
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "Shiny");
    parent->AddMaterial(phong);
    KZelFileTexture* texture = KZelFileTexture::Create(mManager, "Wood");
    texture->SetFileName("/maps/wood.png");
    phong->GetDiffuseColor().ConnectSrcObject(texture);
    mScene->AddTexture(texture);
    // One texture is expected, although it was both connected to the material and added to the
    // scene; the take must then hold exactly one "Texture" block.
    ASSERT_EQ(mScene->GetTextureCount(), 1);
    // Nothing of these is animated: they get their blocks all the same.
    KZelNode* idle = MeshNode("Idle");
    idle->AddMaterial(KZelSurfacePhong::Create(mManager, "Dull"));
    KZelAnimLayer* walk = Stack(mScene, "Walk");
    KZelAnimLayer* run = Stack(mScene, "Run");
    const std::vector<Key> walkKeys{{0, 1.0f}, {kSecond, 2.5f}, {3 * kSecond, -4.0f}};
    const std::vector<Key> runKeys{{kSecond / 2, 7.0f}};
    const std::vector<Key> diffuseKeys{{0, 0.25f}, {2 * kSecond, 0.75f}};
    Keys(parent->LclTranslation, walk, walkKeys);
    // Channel 2 is the Z part of the rotation. Using channels 0, 1 and 2 across the properties
    // shows that keys return to their own channel.
    Keys(child->LclRotation, walk, walkKeys, 2);
    Keys(child->LclTranslation, run, runKeys, 1);
    Keys(phong->GetDiffuseFactor(), walk, diffuseKeys);
    Keys(texture->Translation, run, runKeys, 0);

    for (int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        const std::string bytes = Write5(mScene, mode);
        ASSERT_TRUE(mWritten);
        // The takes stand in the order in which the stacks were made: "Take#0" is Walk and
        // "Take#1" is Run.
        for (const char* take : {"Take#0", "Take#1"}) {
            SCOPED_TRACE(take);
            ReadBack file(bytes);
            ASSERT_TRUE(file.Enter({"Takes", take}));
            KZel& zel = file.Zel();
            EXPECT_EQ(std::string(zel.FieldReadS("FileName", "")),
                      std::string(take) == "Take#0" ? "Walk.tak" : "Run.tak");
            // The same lists hold for both takes. "Shiny", for example, has keys only in Walk, yet
            // it must have its block in Run as well.
            const struct
            {
                const char* kind;
                std::vector<std::string> names;
            } expected[] = {{"Model", {"Parent", "Child", "Idle"}}, {"Texture", {"Wood"}}, {"Material", {"Shiny", "Dull"}}};
            for (const auto& e : expected) {
                SCOPED_TRACE(e.kind);
                std::vector<std::string> names;
                for (int i = 0; i < zel.FieldGetInstanceCount(e.kind); ++i) {
                    ASSERT_TRUE(zel.FieldReadBegin(e.kind, i));
                    const std::string name = zel.FieldReadS();
                    // Takes off everything up to and including the first "::", so "Model::Parent"
                    // becomes "Parent". A name without the separator is kept whole.
                    names.push_back(name.substr(name.find("::") == std::string::npos ? 0 : name.find("::") + 2));
                    ASSERT_TRUE(zel.FieldReadBlockBegin());
                    EXPECT_DOUBLE_EQ(zel.FieldReadD("Version", 0), 1.1);
                    zel.FieldReadBlockEnd();
                    zel.FieldReadEnd();
                }
                EXPECT_EQ(names, e.names);
            }
        }
        // Both modes read into the same scene. Without clearing it, the lookups by name below
        // could find objects left by the first pass.
        mRead->Clear();
        ASSERT_TRUE(Read5(Path("five.zel")));
        KZelNode* readParent = mRead->GetRootNode()->FindChild("Parent", true, false);
        KZelNode* readChild = mRead->GetRootNode()->FindChild("Child", true, false);
        ASSERT_NE(readParent, nullptr);
        ASSERT_NE(readChild, nullptr);
        EXPECT_EQ(KeysOf(mRead, "Walk", readParent->LclTranslation), walkKeys);
        EXPECT_EQ(KeysOf(mRead, "Walk", readChild->LclRotation, 2), walkKeys);
        EXPECT_EQ(KeysOf(mRead, "Run", readChild->LclTranslation, 1), runKeys);
        // The parent has a block in Run but no keys there, and such a block must not turn into
        // keys. The line above has already shown that the stack itself exists.
        EXPECT_TRUE(KeysOf(mRead, "Run", readParent->LclTranslation).empty());
        KZelSurfacePhong* readPhong = KZelCheckedCast<KZelSurfacePhong>(mRead->GetMaterial("Shiny"));
        ASSERT_NE(readPhong, nullptr);
        EXPECT_EQ(KeysOf(mRead, "Walk", readPhong->GetDiffuseFactor()), diffuseKeys);
    }
}

TEST_F(Zel5TakesTest, ShininessIsStoredHundredfoldAndTheSceneKeepsItsKeys)
{
    KZelNode* node = MeshNode("M");
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "Shiny");
    node->AddMaterial(phong);
    // This is a property the test adds under the stored name. It is separate from the material's
    // own exponent, which GetShininess gives and which the next test animates as well.
    KZelProperty shininess = KZelProperty::Create(phong, DTDouble, "Shininess");
    ASSERT_TRUE(shininess.IsValid());
    KZelAnimLayer* layer = Stack(mScene, "Take");
    const std::vector<Key> keys{{0, 0.3f}, {kSecond, 0.7f}};
    Keys(shininess, layer, keys);

    for (int mode : {kAscii, kBinary}) {
        SCOPED_TRACE(mode);
        ReadBack file(Write5(mScene, mode));
        ASSERT_TRUE(mWritten);
        // Exactly the scene's keys afterwards: the scaled values exist only in the file.
        EXPECT_EQ(KeysOf(mScene, "Take", shininess), keys);
        // The path ends inside the first material of the take, the only one in this scene, so the
        // curve nodes can be loaded from here.
        ASSERT_TRUE(file.Enter({"Takes", "Take", "Material"}));
        KFCurveNode* temp = KFCurveNodeCreate("temp");
        // Loads the channels of the current section under temp, which acts as a throwaway root for
        // the search that follows.
        KFCurveNodeCreate(&file.Zel(), temp, false, true, false);
        KFCurveNode* stored = temp->FindRecursive("Shininess");
        ASSERT_NE(stored, nullptr);
        KFCurve* curve = stored->FCurveGet();
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 2);
        // 0.3 is stored as 30 and 0.7 as 70. Multiplying floats rounds, hence the tolerant
        // comparison.
        EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 30.0f);
        EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 70.0f);
        // stored and curve belong to the tree under temp, so they must not be used after this.
        temp->Destroy();
    }
}

TEST_F(Zel5TakesTest, ShininessKeysReadBackAtTheScaleOfTheScene)
{
    // The read material holds the record's "Shininess" as its exponent: there the keys land,
    // unless the take stores the exponent's own channel.
    const std::vector<Key> shininessKeys{{0, 0.3f}, {kSecond, 0.7f}};
    const std::vector<Key> exponentKeys{{0, 12.0f}, {kSecond, 48.0f}};
    for (const bool exponentToo : {false, true}) {
        SCOPED_TRACE(exponentToo);
        // The scene is rebuilt in each pass. Without clearing it, the second pass would add
        // another "M", "Shiny" and "Take" to those of the first.
        mScene->Clear();
        KZelNode* node = MeshNode("M");
        KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "Shiny");
        node->AddMaterial(phong);
        KZelAnimLayer* layer = Stack(mScene, "Take");
        // Alone, these keys are stored hundredfold and must come back as 0.3 and 0.7, now on the
        // exponent. With the exponent's own keys present, 12 and 48 win and come back unscaled.
        Keys(KZelProperty::Create(phong, DTDouble, "Shininess"), layer, shininessKeys);
        if (exponentToo)
            Keys(phong->GetShininess(), layer, exponentKeys);
        Write5(mScene, kBinary);
        ASSERT_TRUE(mWritten);
        mRead->Clear();
        ASSERT_TRUE(Read5(Path("five.zel")));
        KZelSurfacePhong* read = KZelCheckedCast<KZelSurfacePhong>(mRead->GetMaterial("Shiny"));
        ASSERT_NE(read, nullptr);
        const std::vector<Key> keys = KeysOf(mRead, "Take", read->GetShininess());
        const std::vector<Key>& expected = exponentToo ? exponentKeys : shininessKeys;
        ASSERT_EQ(keys.size(), expected.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            // Times must match to the tick, while the values went through a multiplication and its
            // reverse and are compared as rounded floats.
            EXPECT_EQ(keys[i].time, expected[i].time) << i;
            EXPECT_FLOAT_EQ(keys[i].value, expected[i].value) << i;
        }
    }
}

/// The takes of a "Takes" section: each one's name, spans (in seconds) and comment.
std::vector<std::string> WrittenTakes(KZel& zel)
{
    // Each entry reads like "Walk 2-5 2-5 ''": name, local span, reference span, quoted comment.
    // The caller must already have entered the "Takes" section. A take without a block gives just
    // its name.
    std::vector<std::string> takes;
    for (int i = 0; i < zel.FieldGetInstanceCount("Take"); ++i) {
        if (!zel.FieldReadBegin("Take", i))
            break;
        std::string take = zel.FieldReadS();
        if (zel.FieldReadBlockBegin()) {
            for (const char* span : {"LocalTime", "ReferenceTime"}) {
                const KTimeSpan read = zel.FieldReadTS(span);
                // The division is between integers, so parts of a second are dropped; the expected
                // strings suit spans that begin and end on whole seconds.
                take += " " + std::to_string(read.GetStart().Get() / kSecond) + "-" +
                        std::to_string(read.GetStop().Get() / kSecond);
            }
            take += std::string(" '") + zel.FieldReadS("Comments", "") + "'";
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
        takes.push_back(take);
    }
    return takes;
}

TEST_F(Zel5TakesTest, AnUnkeyedTakeSpansOneSecondAndDeselectedTakesAreLeftOut)
{
    MeshNode("M");
    Stack(mScene, "Still");
    Stack(mScene, "Hidden");
    // This stack does not show up among the written takes either: the list checked below holds
    // "Still" alone, although only "Hidden" was deselected.
    Stack(mScene, "Default");
    KZelTakeInfo hidden;
    hidden.mName = "Hidden";
    hidden.mImportName = "Hidden";
    // Deselecting the take in the scene's description keeps it out of the file, which is the
    // writer's half of this test.
    hidden.mSelect = false;
    mScene->SetTakeInfo(hidden);

    const std::string bytes = Write5(mScene, kBinary);
    ASSERT_TRUE(mWritten);
    // The one second is the file's: the scene keeps its stack without a description.
    EXPECT_EQ(mScene->GetTakeInfo("Still"), nullptr);
    {
        ReadBack file(bytes);
        ASSERT_TRUE(file.Enter({"Takes"}));
        EXPECT_EQ(WrittenTakes(file.Zel()), std::vector<std::string>{"Still 0-1 0-1 ''"});
    }

    // The reader skips a take its caller deselected.
    mScene->GetTakeInfo("Hidden")->mSelect = true;
    Write5(mScene, kBinary);
    ASSERT_TRUE(ReadWith(Path("five.zel"), [](KArrayTemplate<KZelTakeInfo*>& takes) {
        for (int i = 0; i < takes.GetCount(); ++i) {
            if (takes[i]->mName == "Hidden")
                takes[i]->mSelect = false;
        }
    }));
    EXPECT_NE(mRead->FindSrcObject(KZelAnimStack::ClassId, "Still", 0), nullptr);
    EXPECT_EQ(mRead->FindSrcObject(KZelAnimStack::ClassId, "Hidden", 0), nullptr);
    // A read leaves a description behind for "Still", unlike the write, and it carries the one
    // second that the writer chose for a take without keys.
    KZelTakeInfo* read = mRead->GetTakeInfo("Still");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mLocalTimeSpan.GetStart().Get(), 0);
    EXPECT_EQ(read->mLocalTimeSpan.GetStop().Get(), kSecond);
}

/// A write reads the caller's scene: the take descriptions it makes for stacks without one,
/// and the spans it computes for unset ones, are the file's alone - in a file of its own and
/// embedded in the caller's engine alike. The file holds them as it always has.
TEST_F(Zel5TakesTest, TheTakesTheWriteCompletesAreTheFilesAlone)
{
    KZelNode* node = MeshNode("M");
    // The three stacks cover three situations: Walk has keys but no take description, Still has
    // neither, and Partial has keys and a description with only one of its two spans set.
    Keys(node->LclTranslation, Stack(mScene, "Walk"), {{2 * kSecond, 1.0f}, {5 * kSecond, 2.0f}});
    Stack(mScene, "Still");
    Keys(node->LclRotation, Stack(mScene, "Partial"), {{kSecond, 1.0f}, {4 * kSecond, 2.0f}});
    // A stack of the caller's with a description and spans of its own, yet no take description.
    auto* walk = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, "Walk", 0));
    KZelTypedProperty<KString>(walk->FindProperty("Description")).Set(KString("Walking"));
    // None of this reaches the file's take: Walk is expected with 2-5 for both spans, taken from
    // its keys, and with an empty comment, not with 1-6, 0-7 and "Walking".
    walk->SetLocalTimeSpan(KTimeSpan(Seconds(1), Seconds(6)));
    walk->SetReferenceTimeSpan(KTimeSpan(Seconds(0), Seconds(7)));
    KZelTakeInfo partial;
    partial.mName = partial.mImportName = "Partial";
    partial.mDescription = "Half";
    // The local span is left unset on purpose of the check: the file must hold 1-4 for it,
    // computed from the keys, beside the given reference span of 1-3.
    partial.mReferenceTimeSpan = KTimeSpan(Seconds(1), Seconds(3));
    ASSERT_TRUE(mScene->SetTakeInfo(partial));
    // The address is kept so that each pass can tell whether the scene still holds this very
    // object and not a replacement with equal contents.
    const KZelTakeInfo* const partialInfo = mScene->GetTakeInfo("Partial");

    // Connection order is part of the digest, so a write that took objects out and put them back
    // in another order would be noticed. The first digest must be taken after the whole setup and
    // before any write.
    SceneDigestOptions options;
    options.mConnectionOrder = true;
    const SceneDigest before = SceneDigest::Of(*mScene, options);
    // What the file has always held: computed spans where the scene has none.
    const std::vector<std::string> expected{"Walk 2-5 2-5 ''", "Still 0-1 0-1 ''", "Partial 1-4 1-3 'Half'"};

    for (const bool embedded : {false, true}) {
        for (const int mode : {kBinary, kAscii}) {
            SCOPED_TRACE(std::string(embedded ? "embedded" : "file") + (mode == kBinary ? ", binary" : ", ASCII"));
            std::string bytes;
            // Here the exporter writes into an engine the test owns, inside a "Holder" block that
            // the test opens and closes itself. The bytes can be collected only after that block
            // has been ended.
            if (embedded) {
                KZel engine;
                ASSERT_TRUE(CreateInMemory(engine, mode == kBinary));
                engine.FieldWriteBegin("Holder");
                engine.FieldWriteBlockBegin();
                EXPECT_TRUE(mExporter->Export(mScene, &engine));
                engine.FieldWriteBlockEnd();
                engine.FieldWriteEnd();
                bytes = CloseToBytes(engine);
            } else {
                bytes = Write5(mScene, mode);
                EXPECT_TRUE(mWritten) << mErrorId;
            }
            EXPECT_EQ(mScene->GetTakeInfo("Walk"), nullptr);
            EXPECT_EQ(mScene->GetTakeInfo("Still"), nullptr);
            ASSERT_EQ(mScene->GetTakeInfo("Partial"), partialInfo);
            // Still 0, although the file holds 4 seconds as the end of this span: the computed
            // value was not put back into the scene's description.
            EXPECT_EQ(partialInfo->mLocalTimeSpan.GetStop().Get(), 0);
            const SceneDigest after = SceneDigest::Of(*mScene, options);
            EXPECT_TRUE(before == after) << before.Explain(after);

            ReadBack file(bytes);
            ASSERT_TRUE(file.Enter(embedded ? std::vector<std::string>{"Holder", "Takes"}
                                            : std::vector<std::string>{"Takes"}));
            EXPECT_EQ(WrittenTakes(file.Zel()), expected);
            // The embedded form exists only in memory, inside "Holder", so there is no file of its
            // own for Read5 to open.
            if (embedded)
                continue;
            // The summary the reader takes its descriptions from says the same.
            mRead->Clear();
            ASSERT_TRUE(Read5(Path("five.zel")));
            // The description is rebuilt in the format of WrittenTakes, for example "Partial 1-4
            // 1-3 'Half'", so that the same expected list serves for the file and for what the
            // reader made of it.
            for (const char* name : {"Walk", "Still", "Partial"}) {
                SCOPED_TRACE(name);
                const KZelTakeInfo* read = mRead->GetTakeInfo(name);
                ASSERT_NE(read, nullptr);
                const std::string take = std::string(name) + " " +
                                         std::to_string(read->mLocalTimeSpan.GetStart().Get() / kSecond) + "-" +
                                         std::to_string(read->mLocalTimeSpan.GetStop().Get() / kSecond) + " " +
                                         std::to_string(read->mReferenceTimeSpan.GetStart().Get() / kSecond) + "-" +
                                         std::to_string(read->mReferenceTimeSpan.GetStop().Get() / kSecond) + " '" +
                                         read->mDescription.Buffer() + "'";
                EXPECT_NE(std::find(expected.begin(), expected.end(), take), expected.end()) << take;
            }
        }
    }
}

TEST_F(Zel5TakesTest, ImportOffsetsMoveTheTakeAndItsSpan)
{
    KZelNode* node = MeshNode("M");
    KZelAnimLayer* layer = Stack(mScene, "Take");
    const std::vector<Key> keys{{5 * kSecond, 1.0f}, {6 * kSecond, 2.0f}};
    Keys(node->LclTranslation, layer, keys);
    Write5(mScene, kBinary);
    ASSERT_TRUE(mWritten);

    struct Case
    {
        // Type 1 adds the offset to the stored times: 5 s plus 10 s gives 15 s. With types 0 and 2
        // the offset is the new start: 0 s moves the key at 5 s to 0, and 5 s changes nothing.
        int kind;
        double offset;
        int64_t firstKey;
    };
    const Case cases[] = {
        {1, 10.0, 15 * kSecond}, // added to the take's own times
        {0, 0.0, 0},             // the take moved to start at the offset
        {1, 0.0, 5 * kSecond},   // no shift at all
        {2, 5.0, 5 * kSecond},   // starts at the offset already
    };
    for (const Case& c : cases) {
        // Gives every case its own label: 110, 0, 100 and 205.
        SCOPED_TRACE(c.kind * 100 + c.offset);
        // The file is written once, before the loop. Each case reads it afresh into an emptied
        // scene, so shifts do not add up.
        mRead->Clear();
        ASSERT_TRUE(ReadWith(Path("five.zel"), [&](KArrayTemplate<KZelTakeInfo*>& takes) {
            // Inside the lambda a fatal failure returns from the lambda only; it still keeps
            // takes[0] from being used when the list is empty.
            ASSERT_EQ(takes.GetCount(), 1);
            takes[0]->mImportOffsetType = c.kind;
            takes[0]->mImportOffset = Seconds(c.offset);
        }));
        KZelNode* read = mRead->GetRootNode()->FindChild("M", true, false);
        ASSERT_NE(read, nullptr);
        const std::vector<Key> moved = KeysOf(mRead, "Take", read->LclTranslation);
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(moved[0].time, c.firstKey);
        // The keys stay one second apart, so the whole curve moved by the same amount.
        EXPECT_EQ(moved[1].time, c.firstKey + kSecond);
        const KZelTakeInfo* info = mRead->GetTakeInfo("Take");
        ASSERT_NE(info, nullptr);
        // The written span was the animation's own: 5 s to 6 s.
        EXPECT_EQ(info->mLocalTimeSpan.GetStart().Get(), c.firstKey);
        EXPECT_EQ(info->mLocalTimeSpan.GetStop().Get(), c.firstKey + kSecond);
    }
}

TEST_F(Zel5TakesTest, AShiftPastTheTimeLimitsMovesNothing)
{
    KZelNode* node = MeshNode("M");
    KZelAnimLayer* layer = Stack(mScene, "Take");
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "Shiny");
    node->AddMaterial(phong);
    Keys(node->LclTranslation, layer, {{0, 1.0f}, {kSecond, 2.0f}});
    // This key lies one second before time 0, which makes it possible to tell the material's shift
    // from the node's.
    Keys(phong->GetDiffuseFactor(), layer, {{-kSecond, 1.0f}});
    KZelTakeInfo info;
    info.mName = info.mImportName = "Take";
    info.mLocalTimeSpan = KTimeSpan(KTime(0), KTime(kSecond));
    // Added to the key at 0 this offset still fits in 64 bits, but added to the key at kSecond it
    // overflows. One key that cannot move must hold back all the others and the span.
    info.mImportOffset = KTime(std::numeric_limits<int64_t>::max() - 10);

    KError error;
    // The shift is called directly on the scene, without a file. An offset that does not fit is
    // not reported as a failure: the result is true and the error stays 0.
    EXPECT_TRUE(KZel5ShiftTakeToImportOffset(*mScene, info, &error));
    EXPECT_EQ(error.GetLastErrorID(), 0);
    EXPECT_EQ(KeysOf(mScene, "Take", node->LclTranslation)[0].time, 0);
    EXPECT_EQ(info.mLocalTimeSpan.GetStart().Get(), 0);

    // A shift that fits moves the material's curve as well as the node's.
    info.mImportOffset = Seconds(2);
    // The error argument may be null.
    EXPECT_TRUE(KZel5ShiftTakeToImportOffset(*mScene, info, nullptr));
    EXPECT_EQ(KeysOf(mScene, "Take", node->LclTranslation)[0].time, 2 * kSecond);
    // The key at -1 s plus the offset of 2 s gives 1 s.
    EXPECT_EQ(KeysOf(mScene, "Take", phong->GetDiffuseFactor())[0].time, kSecond);
    // The function moves the span in the description it was given as well, which is why info is
    // not a constant.
    EXPECT_EQ(info.mLocalTimeSpan.GetStart().Get(), 2 * kSecond);
}

} // namespace

namespace {

using namespace zel5test;

/// The channels of one take: node "Cube" translated in X to value at time 0.
const char* const kTakeBody = R"(
Model: "Model::Cube" {
    Version: 1.1
    Channel: "T" {
        Channel: "X" {
            Default: 0
            KeyVer: 4004
            KeyCount: 1
            Key: 0,%VALUE%,U,a
        }
        Channel: "Y" {
            Default: 0
        }
        Channel: "Z" {
            Default: 0
        }
    }
}
)";

// Fills the value into the template as text. The 7 is the length of "%VALUE%"; if the marker were
// renamed in the template, find would fail and replace would throw std::out_of_range.
std::string TakeBody(const char* value)
{
    std::string body = kTakeBody;
    body.replace(body.find("%VALUE%"), 7, value);
    return body;
}

// Adds hand-made old scenes and the take files that lie beside them. TakeFile and Scene both place
// their files through Inner, so a plain "FileName" points to a neighbour in the same folder. The
// stored values differ (3, 5 or 6 in take files, 9 in the scene's own block), so CubeKeys shows
// which source was read.
class Zel5TakeFileTest : public Zel5TakesTest
{
protected:
    /// An ASCII scene of the version with node "Cube" and take "T", whose "FileName" is
    /// fileName; with inBlock, the take's channels (value 9) are in the take's own block.
    std::string Scene(int version, const char* fileName, bool inBlock)
    {
        const std::string path = Inner("scene.zel");
        Make5(path, version, [&](KZel& zel) {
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
                // The name is written whether or not the take has channels of its own, so a scene
                // can point to a take file and carry the same take itself.
                zel.FieldWriteS("FileName", fileName);
                if (inBlock) {
                    zel.FieldWriteBegin("Model");
                    zel.FieldWriteS("Model::Cube");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteD("Version", 1.1);
                    KFCurveNode* t = KFCurveNodeCreate("T");
                    // All three axes get a curve, but only X gets a key, with value 9 at time 0. Y
                    // and Z are stored without keys.
                    for (const char* axis : {"X", "Y", "Z"}) {
                        KFCurveNode* channel = KFCurveNodeCreate(axis);
                        KFCurve* curve = KFCurveCreate();
                        if (std::string(axis) == "X")
                            curve->KeySetValue(curve->KeyAdd(KTime(0)), 9.0f);
                        channel->FCurveSet(curve, true);
                        t->Add(channel);
                    }
                    t->ZelStore(&zel, false, true, true, "Channel", true, KFCurve::eZelStoreVersion4004);
                    // The channels were added to t and are not released one by one here. This must
                    // come after ZelStore, which reads them.
                    t->Destroy();
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                }
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        }, false);
        return path;
    }
    // Replaces any earlier content, and writes in binary mode so that line ends stay as given.
    void TakeFile(const char* name, const std::string& content)
    {
        std::ofstream(Inner(name), std::ios::binary | std::ios::trunc) << content;
    }
    /// The scene and its take files sit one folder down, so that "../x" stays inside the
    /// test's own folder.
    std::string Inner(const char* name)
    {
        // Does nothing when the folder is already there, so every call can make sure of it.
        std::filesystem::create_directories(Path("scene"));
        return Path("scene") + "/" + name;
    }
    // A missing cube gives an empty list, just like a cube without keys.
    std::vector<Key> CubeKeys()
    {
        KZelNode* cube = mRead->GetRootNode()->FindChild("Cube", true, false);
        return cube ? KeysOf(mRead, "T", cube->LclTranslation) : std::vector<Key>{};
    }
};

TEST_F(Zel5TakeFileTest, AnOldSceneReadsItsTakeFromTheFileBesideIt)
{
    TakeFile("T.tak", "Comments: \"beside\"\n; Times of such old files are seconds.\nLocalTime: 0,1\n" + TakeBody("3"));
    const std::string scene = Scene(1000, "T.tak", false);
    {
        // Comment and span must be known as soon as the options are read, before any Read, so the
        // neighbouring take file is consulted at this early stage. The stored end of 1 is in
        // seconds and becomes kSecond ticks.
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, scene));
        reader->GetReadOptions(true);
        KArrayTemplate<KZelTakeInfo*>* takes = reader->GetTakeInfo();
        ASSERT_EQ(takes->GetCount(), 1);
        EXPECT_EQ(std::string((*takes)[0]->mDescription.Buffer()), "beside");
        EXPECT_EQ((*takes)[0]->mLocalTimeSpan.GetStop().Get(), kSecond);
    }
    ASSERT_TRUE(Read5(scene));
    // The scene itself holds no channels, so the value 3 can only have come from the take file.
    EXPECT_EQ(CubeKeys(), (std::vector<Key>{{0, 3.0f}}));
}

TEST_F(Zel5TakeFileTest, ATakeFileThatCannotBeOpenedFailsAnOldScene)
{
    namespace fs = std::filesystem;
    // A take file where the stored name points, outside the scene's folder, is never read.
    const std::string outside = Path("x");
    // A complete take file where "../x" leads. That name must therefore fail because of where it
    // points, not because nothing is there.
    std::ofstream(outside) << TakeBody("5");
    ASSERT_TRUE(fs::is_regular_file(outside));
    TakeFile("target.tak", TakeBody("6"));
    // The link leads to a good take file in the scene's own folder, and it is still expected to be
    // turned down for being a link.
    fs::create_symlink(Inner("target.tak"), Inner("link.tak"));
    // Opening a pipe for reading normally waits for a writer, and there is none here. The reader
    // has to refuse it without getting stuck.
    ASSERT_EQ(mkfifo(Inner("pipe.tak").c_str(), 0600), 0);
    // In turn: a file that does not exist, an absolute path, a path out of the folder, a link, a
    // pipe, an empty name and a folder. All of them must end in the same error.
    for (const char* name : {"missing.tak", "/etc/x", "../x", "link.tak", "pipe.tak", "", ".."}) {
        SCOPED_TRACE(name);
        mRead->Clear();
        // The scene file is written again for each name, and the take list is left as it is. The
        // failure is expected from ReadWith as a whole.
        EXPECT_FALSE(ReadWith(Scene(1000, name, false), [](KArrayTemplate<KZelTakeInfo*>&) {}));
        EXPECT_EQ(mReadError, KZelReader::eFileNotOpened);
        EXPECT_NE(mReadErrorText.find("Unable to open file"), std::string::npos);
        EXPECT_TRUE(CubeKeys().empty());
    }
    fs::remove(outside);
}

TEST_F(Zel5TakeFileTest, ANewerSceneReadsItsOwnTakeBesideAStaleTakeFile)
{
    TakeFile("T.tak", TakeBody("3"));
    // Both sources exist and differ: 3 in the file beside the scene, 9 in the scene's own block.
    // At version 2000 with channels in the block, the block wins.
    ASSERT_TRUE(Read5(Scene(2000, "T.tak", true)));
    EXPECT_EQ(CubeKeys(), (std::vector<Key>{{0, 9.0f}}));
}

} // namespace

namespace {

using namespace zel5test;

TEST_F(Zel5TakeFileTest, RepeatedTimeWarpIdsKeepTheFirstAndTheSetIsUninstalled)
{
    const std::string path = Path("warps.zel");
    Make5(path, 5800, [&](KZel& zel) {
        zel.FieldWriteBegin("Model");
        zel.FieldWriteS("Model::Cube");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        WriteBlock(zel, "Takes", [&] {
            zel.FieldWriteBegin("Take");
            zel.FieldWriteS("T");
            zel.FieldWriteBlockBegin();
            WriteBlock(zel, "TimeWarps", [&] {
                zel.FieldWriteI("Version", 100);
                // Both entries carry the id 7 and differ only in their value, so the value found
                // after reading tells which of them was kept: 1 for the first, 2 for the second.
                for (float value : {1.0f, 2.0f}) {
                    zel.FieldWriteBegin("TW");
                    zel.FieldWriteI(7);
                    zel.FieldWriteBlockBegin();
                    KFCurveNode* warp = KFCurveNodeCreate("Warp");
                    KFCurve* curve = KFCurveCreate();
                    curve->KeySetValue(curve->KeyAdd(KTime(0)), value);
                    warp->FCurveSet(curve, true);
                    warp->ZelStore(&zel, false, true, false, "Channel", true, KFCurve::eZelStoreVersion4004);
                    // The entry has been written by now, so the node can go; the next round builds
                    // a new one.
                    warp->Destroy();
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                }
            });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    }, false);
    // A scene that has a set under the take's name already sees it emptied and refilled.
    KSet* old = mRead->AddTakeTimeWarpSet("T");
    ASSERT_NE(old, nullptr);
    // A leftover entry under another id. It must be gone after the read, or the count below would
    // be 2.
    old->Add(1, 99);
    ASSERT_TRUE(Read5(path));
    KSet* set = mRead->GetTakeTimeWarpSet("T");
    // The reader must reuse the set and not make a new one, so pointers to it that were obtained
    // before the read stay good.
    ASSERT_EQ(set, old);
    ASSERT_EQ(set->GetCount(), 1);
    uint64_t item = 0;
    // The call returns the id and puts the stored item into its second argument.
    EXPECT_EQ(set->GetFromIndex(0, &item), 7u);
    // The set keeps its items as 64-bit integers, and for time warps that integer is the address
    // of the curve.
    KZelAnimCurve* curve = reinterpret_cast<KZelAnimCurve*>(item);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->KeyGetValue(0), 1.0f);
    // The lookup by number does not go through the scene. It must find nothing once reading is
    // over, although the curve itself lives on in the scene's set.
    EXPECT_EQ(KFCurve_FindTWFromNickNumber(7), nullptr);
}

} // namespace
