// Scenes written by the version-7 writer and read back by the version-7 reader: binary and
// ASCII, both file versions, every kind of property value, templates, animation keys,
// documents inside the scene and the scene information.

#include "zel7_reader_fixture.h"

#include "../support/decimalcommalocale.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "object/kzeldatatype.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelnull.h"
#include "scene/kzelthumbnail.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
typedef ZelPropertyFlags F;

// Builds one scene that covers every kind of value and hands it to the tests, which write it, read
// it back and compare. The tests look objects up by the names given in Populate, such as "Arm",
// "Leg", "Walk" and "Changed", so renaming one there means changing the lookups too.
class Zel7RoundTripTest : public Zel7ReaderTest
{
protected:
    // Adds a property marked as the user's own and returns its handle, so the caller can go on to
    // give it a value, limits, enum entries or connections.
    KZelProperty User(KZelObject* object, const char* name, const KZelDataType& type, bool animatable = false)
    {
        KZelProperty property = KZelProperty::Create(object, type, name);
        property.ModifyFlag(F::eZelUser, true);
        if (animatable)
            property.ModifyFlag(F::eZelAnimatable, true);
        return property;
    }
    // Only the address of the value and a type tag reach the property, so T must be exactly the
    // C++ type the tag stands for. This is why callers cast: a plain -7 would be an int, not the
    // signed char that eZelTypeChar describes.
    template <typename T>
    static void Set(KZelProperty property, const T& value, EZelType type)
    {
        property.Set(&value, type, false);
    }

    /// A scene with nodes in a hierarchy, a null attribute, user properties of every kind of
    /// value, two takes with keys, a templated object of the caller's class and scene
    /// information with a thumbnail.
    void Populate()
    {
        RegisterCustomClasses();
        KZelNode* body = AddNode("Body");
        KZelNode* arm = AddNode("Arm", body);
        AddNode("Leg", body);
        body->SetNodeAttribute(KZelNull::Create(mScene, "BodyNull"));

        Set(User(arm, "Count", DTInteger, true), 5, eZelTypeInt);
        KZelProperty ranged = User(arm, "Ranged", DTDouble, true);
        Set(ranged, 0.25, eZelTypeDouble);
        // The limits are part of the comparison as well as the value; a later test changes only
        // the upper one from 2.5 and expects that to show.
        ranged.SetLimits(-1.0, 2.5);
        // Quotes and a line break inside the value test that the text form does not end the string
        // or the line early.
        Set(User(arm, "Label", DTString), KString("left \"arm\"\nsecond line"), eZelTypeString);
        // The value needs more than 32 bits, so any narrowing on the way out or back would change
        // it.
        Set(User(arm, "Big", DTLongLong), static_cast<int64_t>(-1234567890123LL), eZelTypeInt64);
        Set(User(arm, "Tiny", DTByte), static_cast<signed char>(-7), eZelTypeChar);
        Set(User(arm, "Flag", DTBool, true), true, eZelTypeBool);
        Set(User(arm, "Ratio", DTFloat, true), 0.125f, eZelTypeFloat);
        // None of these three has an exact binary form, so the text must carry enough digits for
        // the same doubles to come back.
        const double colour[3] = {0.1, 0.2, 0.3};
        User(arm, "Tint", DTColor3).Set(colour, eZelTypeDouble3, false);
        // The elements run from 0 to 7.5 in steps of 0.5. All sixteen differ, so a transposed or
        // shifted matrix cannot compare equal.
        double matrix[16];
        for (int i = 0; i < 16; ++i)
            matrix[i] = i * 0.5;
        User(arm, "Frame", DTDouble44).Set(matrix, eZelTypeDouble44, false);
        KZelProperty mode = User(arm, "Mode", DTEnum);
        mode.AddEnumValue("Off");
        mode.AddEnumValue("On");
        mode.AddEnumValue("Auto");
        // Three entries were added, so 2 is the last index counting from 0.
        Set(mode, 2, eZelTypeEnum);
        KTime when;
        when.SetSecondDouble(1.5);
        Set(User(arm, "When", DTTime), when, eZelTypeTime);
        // Zero bytes at the start and in the middle would cut the data short if it were handled as
        // a C string, and 250 and 251 do not fit a signed char. All seven bytes must return.
        const unsigned char bytes[] = {0, 1, 2, 250, 251, 0, 7};
        Set(User(arm, "Data", DTBlob), zelBlob(bytes, sizeof bytes), eZelTypeBlob);
        Set(User(arm, "Reach", DTDistance), zelDistance(12.5f, "Inches"), eZelTypeDistance);
        Set(User(arm, "Made", DTDateTime), zelDateTime(24, 12, 2011, 23, 59, 58, 7), eZelTypeDateTime);
        KZelProperty hidden = User(arm, "Hidden", DTDouble);
        hidden.ModifyFlag(F::eZelHidden, true);
        Set(hidden, 3.0, eZelTypeDouble);

        // The class default of "Kept" is 1: 1 is left out of the file, 7 is written.
        TemplatedThing* plain = Make<TemplatedThing>("Plain");
        TemplatedThing* changed = Make<TemplatedThing>("Changed");
        // A null here means the custom class could not be made; the assertion ends Populate before
        // the object is used.
        ASSERT_NE(plain, nullptr);
        changed->Kept.Set(7);
        changed->SetObjectFlags(0x20u);
        // A property linked to another and an object linked to a property.
        KZelProperty source = User(plain, "Source", DTDouble, true);
        KZelProperty target = User(changed, "Target", DTDouble, true);
        target.ConnectSrcProperty(source);
        User(changed, "Holder", DTReferenceObject).ConnectSrcObject(arm);

        // Keys are pairs of seconds and value. Each call animates "Weight" on a different node in
        // a different stack, so the scene ends up with two curves, one of three keys and one of
        // two.
        Animate(arm, "Run", {{0.0, 1.0f}, {1.0, 3.0f}, {2.5, -2.0f}});
        Animate(body, "Walk", {{0.5, 0.0f}, {1.5, 10.0f}});
        // Stacks whose spans are their own: those at their defaults come back with the
        // animation's span, which the file writes in their place.
        for (const char* name : {"Run", "Walk"}) {
            KZelAnimStack* stack = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, name));
            // Neither span matches the range of the keys, which is 0 to 2.5 for "Run" and 0.5 to
            // 1.5 for "Walk". A span worked out from the keys would therefore differ from the one
            // set here.
            stack->SetLocalTimeSpan(KTimeSpan(Seconds(0.0), Seconds(3.0)));
            stack->SetReferenceTimeSpan(KTimeSpan(Seconds(-1.0), Seconds(4.0)));
        }
        // "Walk" was created second, so a reader that simply fell back to the first stack would be
        // noticed.
        mScene->ActiveAnimStackName.Set(KString("Walk"));

        KZelDocumentInfo* info = KZelDocumentInfo::Create(mManager, "Info");
        info->mTitle = "A title";
        info->mAuthor = "Someone";
        info->mComment = "Line one\nline two";
        KZelThumbnail* thumbnail = KZelThumbnail::Create(mManager, "Thumb");
        thumbnail->SetDataFormat(KZelThumbnail::eRGBA_32);
        thumbnail->SetSize(KZelThumbnail::e64x64);
        // The format and size are set first because the byte count depends on them: 64 by 64
        // pixels of four bytes give 16384. The pattern below wraps at 256, so byte 37 holds 259 -
        // 256 = 3.
        std::vector<unsigned char> pixels(thumbnail->GetSizeInBytes());
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7);
        thumbnail->SetThumbnailImage(pixels.data());
        info->SetSceneThumbnail(thumbnail);
        mScene->SetDocumentInfo(info);
    }

    static KTime Seconds(double seconds)
    {
        KTime time;
        time.SetSecondDouble(seconds);
        return time;
    }

    /// What a reading importer adds to the scene information: where the file was.
    static SceneCompareOptions Options()
    {
        SceneCompareOptions options;
        options.mIgnoredProperties = {"SrcDocumentUrl", "DocumentUrl"};
        return options;
    }

    // Finds the named stack or creates it, then puts the keys on the node's "Weight" curve in the
    // stack's first layer. The property is reused if the node already has one, so animating the
    // same node in a second stack adds no duplicate.
    KZelAnimCurve* Animate(KZelNode* node, const char* stackName, const std::vector<std::pair<double, float>>& keys)
    {
        KZelObject* stack = mScene->FindSrcObject(KZelAnimStack::ClassId, stackName);
        if (!stack) {
            EXPECT_TRUE(mScene->CreateAnimStack(stackName));
            stack = mScene->FindSrcObject(KZelAnimStack::ClassId, stackName);
        }
        KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
        KZelProperty weight = node->FindProperty("Weight");
        if (!weight.IsValid())
            weight = User(node, "Weight", DTDouble, true);
        // The final true asks for the curve to be created, which a freshly made property needs
        // because it has none yet.
        KZelAnimCurve* curve = KZelTypedProperty<double>(weight).GetCurve<KZelAnimCurve>(layer, nullptr, true);
        curve->KeyModifyBegin();
        for (const auto& key : keys) {
            KTime time;
            time.SetSecondDouble(key.first);
            // The value is set through the index KeyAdd returns, not the loop position, so the two
            // stay matched wherever the key lands in the curve.
            const int index = curve->KeyAdd(time);
            curve->KeySetValue(index, key.second);
        }
        curve->KeyModifyEnd();
        return curve;
    }
};

TEST_F(Zel7RoundTripTest, BinaryAndAsciiReadBackEqual)
{
    // A failed ASSERT inside Populate only leaves Populate. The wrapper makes the test stop as
    // well, instead of going on with a half-filled scene.
    ASSERT_NO_FATAL_FAILURE(Populate());
    for (int mode : {kBinary, kAscii, kEncrypted}) {
        // An empty list means the scene read equals the scene written. The check is an EXPECT, so
        // a failure in one mode still lets the remaining modes run.
        const std::vector<std::string> differences = RoundTrip(mode, Options());
        EXPECT_TRUE(differences.empty()) << "mode " << mode << SceneComparer::Join(differences);
    }
}

TEST_F(Zel7RoundTripTest, BothFormsReadEqualAndSoDoesVersion7100)
{
    ASSERT_NO_FATAL_FAILURE(Populate());
    Write(mScene, kBinary, "ZEL201200", "binary.zel");
    Write(mScene, kAscii, "ZEL201200", "ascii.zel");
    KZelScene* binary = Import(Path("binary.zel"), "FromBinary");
    ASSERT_TRUE(mImported);
    KZelScene* ascii = Import(Path("ascii.zel"), "FromAscii");
    ASSERT_TRUE(mImported);
    // The two imported scenes are compared with each other, not with the original, so a difference
    // here means that the binary and text paths disagree.
    const std::vector<std::string> differences = SceneComparer(Options()).Compare(*binary, *ascii);
    EXPECT_TRUE(differences.empty()) << SceneComparer::Join(differences);

    // Version 7100 keeps keys in the older form; its text stores them as seven-digit floats.
    SceneCompareOptions older = Options();
    for (int mode : {kBinary, kAscii}) {
        // Binary must give the key values back exactly, so its tolerance is zero; only the text
        // form gets some slack.
        older.mKeyTolerance = mode == kAscii ? 1e-5 : 0.0;
        const std::vector<std::string> found = RoundTrip(mode, older, "ZEL201100");
        EXPECT_TRUE(found.empty()) << "mode " << mode << SceneComparer::Join(found);
    }
}

TEST_F(Zel7RoundTripTest, PrunedPropertiesComeBackFromTheTemplates)
{
    ASSERT_NO_FATAL_FAILURE(Populate());
    const std::string bytes = Write(mScene, kBinary, "ZEL201200", "pruned.zel");
    // The plain object's "Kept" holds the class default: its record leaves it out.
    ReadBack file(bytes);
    // The first half of the test walks the raw records to see what was written; the second half
    // imports the same file to see what the values become.
    ASSERT_TRUE(file.Enter({"Objects"}));
    KZel& zel = file.Zel();
    int withKept = 0;
    for (int i = 0; i < zel.FieldGetInstanceCount("TemplatedType"); ++i) {
        ASSERT_TRUE(zel.FieldReadBegin("TemplatedType", i));
        // Values come in file order: the id has to be read past before the name can be read.
        zel.FieldReadLL();
        const std::string name = zel.FieldReadS();
        if (zel.FieldReadBlockBegin()) {
            if (zel.FieldReadBegin("Properties70")) {
                if (zel.FieldReadBlockBegin()) {
                    for (int p = 0; p < zel.FieldGetInstanceCount("P"); ++p) {
                        zel.FieldReadBegin("P", p);
                        if (std::string(zel.FieldReadS()) == "Kept") {
                            ++withKept;
                            // Zero means that the name begins with "Changed"; whatever text
                            // follows it in the record does not matter.
                            EXPECT_EQ(name.find("Changed"), 0u);
                        }
                        zel.FieldReadEnd();
                    }
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockBegin();
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    EXPECT_EQ(withKept, 1);
    KZelScene* read = Import(Path("pruned.zel"));
    ASSERT_TRUE(mImported);
    TemplatedThing* plain = static_cast<TemplatedThing*>(read->FindSrcObject(TemplatedThing::ClassId, "Plain"));
    TemplatedThing* changed = static_cast<TemplatedThing*>(read->FindSrcObject(TemplatedThing::ClassId, "Changed"));
    ASSERT_TRUE(plain && changed);
    // The file's record for this object has no "Kept", so the 1 has to come from the defaults.
    EXPECT_EQ(plain->Kept.Get(), 1);
    EXPECT_EQ(changed->Kept.Get(), 7);
    // The mask keeps the low 20 bits, so flags above them may differ without failing the test.
    EXPECT_EQ(changed->GetObjectFlags() & 0xFFFFFu, 0x20u);
}

TEST_F(Zel7RoundTripTest, NumbersDoNotDependOnTheLocale)
{
    ASSERT_NO_FATAL_FAILURE(Populate());
    DecimalCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    // Copied into a string because setlocale may return storage that a later call overwrites. The
    // last check compares against this copy to show that writing and reading left the locale as it
    // was.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const std::vector<std::string> differences = RoundTrip(kAscii, Options());
    EXPECT_TRUE(differences.empty()) << SceneComparer::Join(differences);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
}

TEST_F(Zel7RoundTripTest, TheComparerSeesWhatAReadLoses)
{
    // The helper every format's round trip leans on: each kind of loss shows.
    ASSERT_NO_FATAL_FAILURE(Populate());
    Write(mScene, kBinary, "ZEL201200", "lossy.zel");
    // Each call imports the file afresh, applies one loss and counts the differences, so no loss
    // carries over to the next check.
    const auto differences = [&](const std::function<void(KZelScene&)>& lose) {
        KZelScene* read = Import(Path("lossy.zel"));
        lose(*read);
        return SceneComparer(Options()).Compare(*mScene, *read).size();
    };
    // The untouched read must give zero; otherwise the counts below could be above zero without
    // the loss having been seen.
    EXPECT_EQ(differences([](KZelScene&) {}), 0u);
    EXPECT_GT(differences([](KZelScene& read) {
                  KZelProperty count = read.FindSrcObject(KZelNode::ClassId, "Arm")->FindProperty("Count");
                  const int six = 6;
                  count.Set(&six, eZelTypeInt, false);
              }),
              0u);
    EXPECT_GT(differences([](KZelScene& read) {
                  KZelNode* leg = static_cast<KZelNode*>(read.FindSrcObject(KZelNode::ClassId, "Leg"));
                  // The node is only detached from "Body", so this checks that the hierarchy
                  // itself is compared.
                  leg->GetParent()->RemoveChild(leg);
              }),
              0u);
    EXPECT_GT(differences([](KZelScene& read) {
                  KZelAnimCurve* curve = static_cast<KZelAnimCurve*>(read.GetSrcObject(KZelAnimCurve::ClassId, 0));
                  // Index 1 exists whichever curve comes first, since they have three and two
                  // keys, and neither holds 99.
                  curve->KeySetValue(1, 99.0f);
              }),
              0u);
    EXPECT_GT(differences([](KZelScene& read) { read.FindSrcObject(KZelNode::ClassId, "Body")->Destroy(); }), 0u);
    EXPECT_GT(differences([](KZelScene& read) {
                  read.FindSrcObject(KZelNode::ClassId, "Arm")->FindProperty("Ranged").SetMaxLimit(9.0);
              }),
              0u);
    EXPECT_GT(differences([](KZelScene& read) { read.GetDocumentInfo()->mAuthor = "Other"; }), 0u);
}

} // namespace
