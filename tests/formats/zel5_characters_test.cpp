// Version-5 characters and their control sets: "CHARACTER" sections with link records, LINK
// groups, solver parameters and the control set (before version 6), character and control-set
// plug objects (version-6 layout), and the plugs and inputs the reader makes.

#include "zel5_fixture.h"

#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zel5test;

// ---------------------------------------------------------------------------------------
// Records of hand-made files

void Block(KZel& zel, const char* name, const std::function<void()>& content) { WriteBlock(zel, name, content); }

/// A field with one string value and a block.
void Named(KZel& zel, const char* name, const char* value, const std::function<void()>& content)
{
    // The value goes out before the block opens, and content runs while the block is open, so
    // whatever it writes nests inside this field.
    zel.FieldWriteBegin(name);
    zel.FieldWriteS(value);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// A "LINK" field of a group: its value and, unless block is false, a block.
void Link(KZel& zel, const char* value, const std::function<void()>& content, bool block = true)
{
    zel.FieldWriteBegin("LINK");
    zel.FieldWriteS(value);
    // With block false the record is a bare value such as LINK: "". The reading test for link
    // groups uses this to show that such a record still takes up a position in its group.
    if (block) {
        zel.FieldWriteBlockBegin();
        content();
        zel.FieldWriteBlockEnd();
    }
    zel.FieldWriteEnd();
}

/// Models of the before-version-6 layout, empty.
void Models(KZel& zel, std::initializer_list<const char*> names)
{
    // The prefix "Model::" is added here, so callers pass bare names: "Hips" becomes the record
    // "Model::Hips", which is what MODEL fields refer to and what ReadNode("Hips") later finds.
    for (const char* name : names)
        Named(zel, "Model", (std::string("Model::") + name).c_str(), [] {});
}

/// An effector record of an "EFFECTOR" or "EFFECTOR_AUX1" block.
void Effector(KZel& zel, const char* name, const char* model, const std::function<void()>& flags = [] {})
{
    Block(zel, "LINK", [&] {
        // A null name leaves the NAME field out altogether, which is a different case from a name
        // the reader does not know.
        if (name)
            zel.FieldWriteS("NAME", name);
        zel.FieldWriteS("MODEL", model);
        // The flags are written in the same block as NAME and MODEL, so they are their siblings.
        // The default callback writes none, which leaves every flag to the reader's defaults.
        flags();
    });
}

// Fixture shared by the tests below. Character() adds to mScene, the scene that gets written,
// while the Read... lookups search mRead, the scene a file was read into. A test that reads more
// than once has to repeat its lookups after each read.
class Zel5CharacterTest : public Zel5Test
{
protected:
    // A failed creation is recorded as a test failure and also returned as null, because EXPECT
    // does not stop the test. Callers assert on the pointer before they use it.
    KZelCharacter* Character(const char* name)
    {
        const int index = mScene->CreateCharacter(name);
        EXPECT_GE(index, 0);
        return index >= 0 ? mScene->GetCharacter(index) : nullptr;
    }

    // Finds the first character of that name in mRead, or null. Names are compared without the
    // class prefix: a section with CONSTRAINT "Character::A" is found as "A".
    KZelCharacter* ReadCharacter(const char* name) const
    {
        for (int i = 0; i < mRead->GetCharacterCount(); ++i) {
            if (std::string(mRead->GetCharacter(i)->GetName()) == name)
                return mRead->GetCharacter(i);
        }
        return nullptr;
    }

    // Searches below the root at any depth. The tests compare link nodes with this pointer, so a
    // link has to resolve to the very node of the read scene, not merely to one of the same name.
    KZelNode* ReadNode(const char* name) const { return mRead->GetRootNode()->FindChild(name, true, false); }

    // The names come in index order, so comparing the whole vector checks the order of the
    // characters and the names made for unnamed ones, not just which characters exist.
    std::vector<std::string> ReadCharacterNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < mRead->GetCharacterCount(); ++i)
            names.push_back(mRead->GetCharacter(i)->GetName());
        return names;
    }

    /// A before-version-6 ASCII file of the records, read into mRead.
    void ReadRecords(const char* name, const std::function<void(KZel&)>& records)
    {
        // The records go into a version 5800 file in the test's own path. A failing ASSERT returns
        // from this helper only, so the calling test carries on after it.
        const std::string path = Make5(Path(name), 5800, records, false);
        ASSERT_TRUE(Read5(path));
    }
};

/// The values of the LINK fields of the current block.
std::vector<std::string> LinkValues(KZel& zel)
{
    std::vector<std::string> values;
    for (int i = 0; i < zel.FieldGetInstanceCount("LINK"); ++i) {
        // The caller must already stand in the group's block. Values are gathered in file order,
        // and FieldReadEnd is called just for a field whose FieldReadBegin succeeded, which keeps
        // the two paired.
        if (zel.FieldReadBegin("LINK", i)) {
            values.push_back(zel.FieldReadS());
            zel.FieldReadEnd();
        }
    }
    return values;
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(Zel5CharacterTest, EveryOldElementIsWrittenWithDefaultOffsets)
{
    // The character is left almost empty on purpose: the test is about what the writer puts out
    // for elements nobody set.
    KZelCharacter* character = Character("Hero");
    ASSERT_NE(character, nullptr);
    // One element of version 4500 in use: it joins its group.
    KZelNode* neck = AddNode("Neck1");
    KZelCharacterLink link;
    link.mNode = neck;
    // Neck1 is the one link set, so NECK is expected to hold one LINK in the character and none in
    // the control set, whose links are kept apart from the character's.
    ASSERT_TRUE(character->SetCharacterLink(eCharacterNeck1, link));
    const std::string bytes = Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten);

    ReadBack file(bytes);
    // Enter walks down a path of blocks from where the reader stands, and Leave goes back up.
    // Since the paths below begin at "CHARACTER" again, a Leave has to come before each of them.
    ASSERT_TRUE(file.Enter({"CHARACTER"}));
    KZel& zel = file.Zel();
    EXPECT_EQ(std::string(zel.FieldReadS("CONSTRAINT", "")),
              std::string(character->GetNameWithNameSpacePrefix().Buffer()));
    EXPECT_TRUE(zel.FieldReadB("CHARACTERIZE", false));
    const struct
    {
        // The two counts tell an absent section from an empty one: LEFTFOOT has 0 and must exist
        // without LINK records, while PROPS has -1 for the control set and must not be there.
        const char* mSection;
        int mLinks; ///< in the character; -1: no such section
        int mControlSetLinks;
    } sections[] = {{"BASE", 15, 15},     {"AUXILIARY", 5, 5},  {"SPINE", 9, 9},     {"NECK", 1, 0},
                    {"ROLL", 8, 8},       {"SPECIAL", 1, 1},    {"LEFTHAND", 15, 15}, {"RIGHTHAND", 15, 15},
                    {"LEFTFOOT", 0, 0},   {"RIGHTFOOT", 0, 0},  {"PROPS", 5, -1},    {"GAMEMODEPARENT", 12, -1}};
    for (const auto& section : sections) {
        SCOPED_TRACE(section.mSection);
        file.Leave();
        ASSERT_TRUE(file.Enter({"CHARACTER", section.mSection}));
        EXPECT_EQ(static_cast<int>(LinkValues(zel).size()), section.mLinks);
        file.Leave();
        const bool inControlSet = file.Enter({"CHARACTER", "AM_CONTROLSET", section.mSection});
        // Enter fails when a section is missing, so its result is compared with the table instead
        // of being required: true for a count of 0 or more, false for -1.
        ASSERT_EQ(inControlSet, section.mControlSetLinks >= 0);
        if (inControlSet) {
            EXPECT_EQ(static_cast<int>(LinkValues(zel).size()), section.mControlSetLinks);
        }
    }
    // Every element without a link, in every group and slot: the nine default offsets and
    // nothing else; only the one linked element carries a model.
    const char* const offsets[] = {"TOFFSETX", "TOFFSETY", "TOFFSETZ", "ROFFSETX", "ROFFSETY",
                                   "ROFFSETZ", "SOFFSETX", "SOFFSETY", "SOFFSETZ"};
    int records = 0;
    // Checks one element record. Its ASSERT lines return from the lambda alone, so the loops below
    // go on to the next record; the counter then shows whether each record could be entered.
    const auto expectDefaults = [&](const std::vector<std::string>& path) {
        SCOPED_TRACE(path.back());
        file.Leave();
        ASSERT_TRUE(file.Enter(path));
        ++records;
        // The linked record holds a model besides its offsets, so the exact count of nine fields
        // does not apply to it and the check ends here.
        if (zel.FieldGetInstanceCount("MODEL") > 0) {
            EXPECT_EQ(std::string(zel.FieldReadS("MODEL", "")), "Model::Neck1");
            return;
        }
        // Nine fields in total, together with the nine names read below, leaves no room for a
        // further field such as NAME or MODEL.
        ASSERT_EQ(zel.FieldGetCount(), 9);
        for (int i = 0; i < 9; ++i) {
            // Translation and rotation offsets default to 0 and scaling to 1. The fallback -1.0 is
            // neither of these, so a missing field fails instead of passing as a default.
            EXPECT_EQ(zel.FieldReadD(offsets[i], -1.0), i < 6 ? 0.0 : 1.0) << offsets[i];
        }
    };
    for (const auto& section : sections) {
        // "LINK#" with a number picks the record by its zero-based position, so a section with 15
        // links is visited from LINK#0 to LINK#14.
        for (int i = 0; i < section.mLinks; ++i)
            expectDefaults({"CHARACTER", section.mSection, "LINK#" + std::to_string(i)});
    }
    // These five slots hold a single element each, whose fields stand directly in the slot's block
    // and not in a LINK record.
    for (const char* slot : {"REFERENCE", "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR"})
        expectDefaults({"CHARACTER", slot});
    // The sections hold 15+5+9+1+8+1+15+15+0+0+5+12 = 86 LINK records and the five slots add one
    // each, which gives 91. A lower count would mean that some record could not be entered.
    EXPECT_EQ(records, 91);
    file.Leave();
    ASSERT_TRUE(file.Enter({"CHARACTER", "BASE"}));
    // The value of a LINK is its element's name, and the records follow the element order of the
    // group: Hips is the first of the 15 in BASE, Head the last.
    EXPECT_EQ(LinkValues(zel).front(), "Hips");
    EXPECT_EQ(LinkValues(zel).back(), "Head");
    // An element without a link: the nine default offsets and nothing else.
    file.Leave();
    // The first path spells out its type because the type of the list is deduced from it; the
    // plain braces after it then convert to the same type.
    for (const std::vector<std::string>& path :
         {std::vector<std::string>{"CHARACTER", "BASE", "LINK#3"}, {"CHARACTER", "REFERENCE"},
          {"CHARACTER", "RIGHT_HANDFLOOR"}}) {
        ASSERT_TRUE(file.Enter(path));
        EXPECT_EQ(zel.FieldGetCount(), 9);
        EXPECT_EQ(zel.FieldGetInstanceCount("MODEL"), 0);
        EXPECT_EQ(zel.FieldReadD("TOFFSETX", -1.0), 0.0);
        EXPECT_EQ(zel.FieldReadD("ROFFSETZ", -1.0), 0.0);
        EXPECT_EQ(zel.FieldReadD("SOFFSETY", -1.0), 1.0);
        file.Leave();
    }
    ASSERT_TRUE(file.Enter({"CHARACTER", "NECK", "LINK"}));
    EXPECT_EQ(std::string(zel.FieldReadS("MODEL", "")), "Model::Neck1");
    file.Leave();
    // An old element of a control set without link: an empty record.
    ASSERT_TRUE(file.Enter({"CHARACTER", "AM_CONTROLSET", "BASE", "LINK"}));
    EXPECT_EQ(zel.FieldGetCount(), 0);
    file.Leave();
    ASSERT_TRUE(file.Enter({"CHARACTER", "FILTERSET"}));
    // The test set no solver parameter, yet the number of PARAM records equals the number of known
    // character properties, so parameters at their default value are written as well.
    EXPECT_EQ(zel.FieldGetInstanceCount("PARAM"), KZelCharacter::GetPropertyInfoCount());
    file.Leave();
    ASSERT_TRUE(file.Enter({"CHARACTER", "AM_CONTROLSET", "EFFECTOR"}));
    // Without effectors the EFFECTOR block is still present, but empty.
    EXPECT_EQ(zel.FieldGetInstanceCount("LINK"), 0);
}

TEST_F(Zel5CharacterTest, EffectorsAreWrittenInIdOrderWithTheirNodeInTheScene)
{
    KZelCharacter* character = Character("Hero");
    ASSERT_NE(character, nullptr);
    KZelControlSet& controls = character->GetControlSet();
    // The ankle is set before the hips, so that the order of these calls differs from the id order
    // expected in the file. If the writer followed the order of setting, LeftAnkleEffector would
    // come first.
    KZelEffector ankle;
    ankle.mNode = AddNode("Ankle");
    // Both flags are moved away from their defaults: the hips effector below keeps them and is
    // expected with SHOW 1 and RACTIVE 0.
    ankle.mShow = false;
    ankle.mRActive = true;
    ASSERT_TRUE(controls.SetEffector(eLeftAnkleEffector, ankle));
    KZelEffector hips;
    hips.mNode = AddNode("Hips");
    ASSERT_TRUE(controls.SetEffector(eHipsEffector, hips));
    // A node of no scene is left out.
    KZelNode* loose = KZelNode::Create(mManager, "Loose");
    KZelEffector head;
    head.mNode = loose;
    ASSERT_TRUE(controls.SetEffector(eHeadEffector, head));
    // The same rule for the auxiliary effectors: the left wrist points to a node of the scene and
    // is written, the right wrist points to the loose node and is not, which leaves one record.
    ASSERT_TRUE(controls.SetEffectorAux(eLeftWristEffector, hips.mNode, eEffectorSetAux1));
    ASSERT_TRUE(controls.SetEffectorAux(eRightWristEffector, loose, eEffectorSetAux1));
    const std::string bytes = Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten);

    ReadBack file(bytes);
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"CHARACTER", "AM_CONTROLSET", "EFFECTOR"}));
    ASSERT_EQ(zel.FieldGetInstanceCount("LINK"), 2);
    const struct
    {
        // One row for each expected record, with the flags as the file's integers in the order of
        // the flags array below.
        const char* mName;
        const char* mModel;
        int mFlags[5];
    } expected[] = {{"HipsEffector", "Model::Hips", {1, 0, 0, 0, 0}},
                    {"LeftAnkleEffector", "Model::Ankle", {0, 0, 1, 0, 0}}};
    const char* const flags[] = {"SHOW", "TACTIVE", "RACTIVE", "CANDIDATE_TACTIVE", "CANDIDATE_RACTIVE"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(zel.FieldReadBegin("LINK", i));
        // An effector's LINK has no value before its block. It is identified by the NAME field
        // inside, unlike the LINK of a group, whose value is the element name.
        EXPECT_EQ(zel.FieldReadGetCount(), 0);
        ASSERT_TRUE(zel.FieldReadBlockBegin());
        EXPECT_EQ(std::string(zel.FieldReadS("NAME", "")), expected[i].mName);
        EXPECT_EQ(std::string(zel.FieldReadS("MODEL", "")), expected[i].mModel);
        for (int k = 0; k < 5; ++k) {
            // The fallback -1 tells a missing flag from one written as 0, so this also checks that
            // flags which are off are written out.
            EXPECT_EQ(zel.FieldReadI(flags[k], -1), expected[i].mFlags[k]) << flags[k];
        }
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
    file.Leave();
    ASSERT_TRUE(file.Enter({"CHARACTER", "AM_CONTROLSET", "EFFECTOR_AUX1"}));
    ASSERT_EQ(zel.FieldGetInstanceCount("LINK"), 1);
    // This path continues from the EFFECTOR_AUX1 block, because there was no Leave in between.
    ASSERT_TRUE(file.Enter({"LINK"}));
    EXPECT_EQ(std::string(zel.FieldReadS("NAME", "")), "LeftWristEffector");
    EXPECT_EQ(std::string(zel.FieldReadS("MODEL", "")), "Model::Hips");
    file.Leave();
    // No scene holds this node, so the test destroys it itself, once the file has been written and
    // checked.
    loose->Destroy();
}

// ---------------------------------------------------------------------------------------
// Round trip

TEST_F(Zel5CharacterTest, CharactersAndControlSetsRoundTrip)
{
    // The nodes form a small tree, Hips over Spine over Neck1 and LeftHand, so resolving the links
    // also needs nodes that are not direct children of the root.
    KZelNode* hips = AddNode("Hips");
    KZelNode* spine = AddNode("Spine", hips);
    KZelNode* neck = AddNode("Neck1", spine);
    KZelNode* hand = AddNode("LeftHand", spine);
    KZelCharacter* hero = Character("Hero");
    KZelCharacter* villain = Character("Villain");
    ASSERT_TRUE(hero && villain);

    KZelCharacterLink link;
    // Each offset gets unequal components and its own range of values, so that swapped axes or
    // swapped offset kinds would show up in the comparison after reading.
    link.mNode = hips;
    link.mOffsetT = KZelVector4(1, 2, 3, 0);
    link.mOffsetR = KZelVector4(10, 20, 30, 0);
    link.mOffsetS = KZelVector4(2, 3, 4, 0);
    // Neither written nor read back: the version-5 record has no field for them.
    link.mParentROffset = KZelVector4(5, 5, 5, 0);
    link.mHasRotSpace = true;
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterHips, link));
    // A link without a node, holding a name alone, counts as a link too. It has to come back with
    // the name and a null node.
    KZelCharacterLink byName;
    byName.mName = "SpineTemplate";
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterSpine, byName));
    KZelCharacterLink newer;
    newer.mNode = neck;
    ASSERT_TRUE(hero->SetCharacterLink(eCharacterNeck1, newer));
    KZelCharacterLink reference;
    reference.mNode = hips;
    reference.mOffsetT = KZelVector4(0, 7, 0, 0);
    ASSERT_TRUE(villain->SetCharacterLink(eCharacterReference, reference));

    // Solver parameters of each kind: integer, enum, boolean mode, enum mode with a double,
    // and a component of three doubles.
    hero->PullIterationCount.Set(7);
    // Quadruped is chosen because a biped posture is what a character has when the file gives no
    // usable value, so a lost parameter would be noticed.
    hero->Posture.Set(eCharacterPostureQuadruped);
    hero->ForceActorSpace.Set(true);
    // The mode and the value are two properties of the character but share one parameter record,
    // as its MODE and VALUE fields, so both are checked after reading.
    hero->ScaleCompensationMode.Set(eParamModeUser);
    hero->ScaleCompensation.Set(0.25);
    // The file addresses the components one by one, under names such as "HipsTOffsetY". Three
    // unequal values, one of them negative, would expose a component stored in the wrong place.
    hero->HipsTOffset.Set(zelVectorTemplate3<double>(1.5, -2.5, 3.5));

    KZelControlSet& controls = hero->GetControlSet();
    controls.SetType(KZelControlSet::eControlSetFkIk);
    controls.SetLockTransform(true);
    KZelControlSetLink handle;
    handle.mNode = hand;
    // Control-set links are separate from character links: LeftHand gets a handle here, while the
    // character itself has no link for it.
    ASSERT_TRUE(controls.SetControlSetLink(eCharacterLeftHand, handle));
    KZelControlSetLink named;
    named.mName = "RefHandle";
    ASSERT_TRUE(controls.SetControlSetLink(eCharacterReference, named));
    KZelEffector effector;
    effector.mNode = hand;
    // One plain flag and one candidate flag are set, for opposite kinds (T and R), so that a
    // mix-up between the four fields cannot pass unnoticed.
    effector.mTActive = true;
    effector.mCandidateRActive = true;
    ASSERT_TRUE(controls.SetEffector(eLeftWristEffector, effector));
    // The auxiliary effector uses another node than the main effector of the same id, which shows
    // that the two sets are kept apart.
    ASSERT_TRUE(controls.SetEffectorAux(eLeftWristEffector, spine, eEffectorSetAux1));

    // The villain follows the hero; the hero is driven by a control-set plug.
    villain->SetInput(eCharacterInputCharacter, hero);
    // The name "HeroRig" is not expected back. After reading, the plug is called "Hero_Ctrl",
    // since it is made from the hero's control set and not from a plug record.
    const int plugIndex = mScene->CreateControlSetPlug("HeroRig");
    ASSERT_GE(plugIndex, 0);
    hero->SetInput(eCharacterInputControlSet, mScene->GetControlSetPlug(plugIndex));

    for (int mode : {kBinary, kAscii}) {
        SCOPED_TRACE(mode);
        // Write5 leaves its output as "five.zel" in the test's path; the binary and the ASCII pass
        // use the same name one after the other.
        Write5(mScene, mode);
        ASSERT_TRUE(mWritten);
        // mRead is emptied first, so that what is checked afterwards comes from the file of this
        // pass. The characters and nodes are looked up anew inside the loop for the same reason.
        mRead->Clear();
        ASSERT_TRUE(Read5(Path("five.zel")));
        EXPECT_EQ(ReadCharacterNames(), (std::vector<std::string>{"Hero", "Villain"}));
        KZelCharacter* readHero = ReadCharacter("Hero");
        KZelCharacter* readVillain = ReadCharacter("Villain");
        ASSERT_TRUE(readHero && readVillain);

        KZelCharacterLink read;
        ASSERT_TRUE(readHero->GetCharacterLink(eCharacterHips, &read));
        EXPECT_EQ(read.mNode, ReadNode("Hips"));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read.mOffsetT[i], link.mOffsetT[i]);
            EXPECT_EQ(read.mOffsetR[i], link.mOffsetR[i]);
            EXPECT_EQ(read.mOffsetS[i], link.mOffsetS[i]);
            // The hips link was written with 5 for each of these, so 0 here shows that the value
            // was not carried by the file.
            EXPECT_EQ(read.mParentROffset[i], 0.0);
        }
        EXPECT_FALSE(read.mHasRotSpace);
        ASSERT_TRUE(readHero->GetCharacterLink(eCharacterSpine, &read));
        EXPECT_EQ(read.mNode, nullptr);
        EXPECT_EQ(std::string(read.mName.Buffer()), "SpineTemplate");
        ASSERT_TRUE(readHero->GetCharacterLink(eCharacterNeck1, &read));
        EXPECT_EQ(read.mNode, ReadNode("Neck1"));
        // GetCharacterLink returns false for an element that was never linked. The default offsets
        // the writer puts out for such an element must not turn it into a link when read.
        EXPECT_FALSE(readHero->GetCharacterLink(eCharacterHead, &read));
        ASSERT_TRUE(readVillain->GetCharacterLink(eCharacterReference, &read));
        EXPECT_EQ(read.mNode, ReadNode("Hips"));
        EXPECT_EQ(read.mOffsetT[1], 7.0);

        EXPECT_EQ(readHero->PullIterationCount.Get(), 7);
        EXPECT_EQ(readHero->Posture.Get(), eCharacterPostureQuadruped);
        EXPECT_TRUE(readHero->ForceActorSpace.Get());
        EXPECT_EQ(readHero->ScaleCompensationMode.Get(), eParamModeUser);
        EXPECT_EQ(readHero->ScaleCompensation.Get(), 0.25);
        const zelVectorTemplate3<double> offset = readHero->HipsTOffset.Get();
        EXPECT_EQ(offset[0], 1.5);
        EXPECT_EQ(offset[1], -2.5);
        EXPECT_EQ(offset[2], 3.5);
        // The villain's parameters were never changed. The value is compared with the written
        // character's own default instead of a literal, so the test does not depend on what that
        // default is.
        EXPECT_EQ(readVillain->PullIterationCount.Get(), villain->PullIterationCount.Get());

        const KZelControlSet& readControls = readHero->GetControlSet();
        EXPECT_EQ(readControls.GetType(), KZelControlSet::eControlSetFkIk);
        EXPECT_TRUE(readControls.GetLockTransform());
        EXPECT_FALSE(readControls.GetLock3DPick());
        KZelControlSetLink readHandle;
        ASSERT_TRUE(readControls.GetControlSetLink(eCharacterLeftHand, &readHandle));
        EXPECT_EQ(readHandle.mNode, ReadNode("LeftHand"));
        ASSERT_TRUE(readControls.GetControlSetLink(eCharacterReference, &readHandle));
        EXPECT_EQ(std::string(readHandle.mName.Buffer()), "RefHandle");
        // A null output pointer asks just whether the link exists. The hips are linked in the
        // character but not in its control set.
        EXPECT_FALSE(readControls.GetControlSetLink(eCharacterHips, nullptr));
        KZelEffector readEffector;
        ASSERT_TRUE(readControls.GetEffector(eLeftWristEffector, &readEffector));
        EXPECT_EQ(readEffector.mNode, ReadNode("LeftHand"));
        // mShow was not touched by the test, so it is true by default and has to survive as such
        // next to the two flags that were set.
        EXPECT_TRUE(readEffector.mShow && readEffector.mTActive && readEffector.mCandidateRActive);
        EXPECT_FALSE(readEffector.mRActive || readEffector.mCandidateTActive);
        KZelNode* aux = nullptr;
        ASSERT_TRUE(readControls.GetEffectorAux(eLeftWristEffector, &aux, eEffectorSetAux1));
        EXPECT_EQ(aux, ReadNode("Spine"));
        // The villain's control set keeps the type eControlSetNode, which makes no plug; that is
        // why a single plug is expected below although there are two characters.
        EXPECT_EQ(readVillain->GetControlSet().GetType(), KZelControlSet::eControlSetNode);

        // The file has no plugs: the hero's control set makes one named after it, which becomes
        // its input; the villain's input is the character at its recorded index.
        ASSERT_EQ(mRead->GetControlSetPlugCount(), 1);
        KZelControlSetPlug* plug = mRead->GetControlSetPlug(0);
        EXPECT_EQ(std::string(plug->GetName()), "Hero_Ctrl");
        EXPECT_EQ(plug->ControlSetType.Get(), KZelControlSet::eControlSetFkIk);
        EXPECT_EQ(readHero->GetInputType(), eCharacterInputControlSet);
        EXPECT_EQ(readHero->GetInputObject(), plug);
        EXPECT_EQ(readVillain->GetInputType(), eCharacterInputCharacter);
        EXPECT_EQ(readVillain->GetInputObject(), readHero);
    }
}

TEST_F(Zel5CharacterTest, CharacterOptionsLeaveCharactersOut)
{
    Character("Hero");
    mSettings->SetBoolProp("Export|AdvOptGrp|Zel|Character", false);
    Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten);
    // The colon matters: it makes the search match the section's own field name and not longer
    // names such as CHARACTERIZE or CHARACTERINDEX.
    EXPECT_EQ(Count(ReadBytes(Path("five.zel")), "CHARACTER:"), 0);
    // Export is switched on again so that the file does hold a character; otherwise the import
    // option below would have nothing to leave out.
    mSettings->SetBoolProp("Export|AdvOptGrp|Zel|Character", true);
    Write5(mScene, kAscii);
    ImportOption("Character", false);
    ASSERT_TRUE(Read5(Path("five.zel")));
    EXPECT_EQ(mRead->GetCharacterCount(), 0);
    ImportOption("Character", true);
    // The same file is read a second time with the option on. Getting one character now proves
    // that the earlier zero came from the import option and not from the file.
    ASSERT_TRUE(Read5(Path("five.zel")));
    EXPECT_EQ(mRead->GetCharacterCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Reading

TEST_F(Zel5CharacterTest, NamesPlugsAndInputsFollowTheSections)
{
    ReadRecords("inputs.zel", [](KZel& zel) {
        // 0: named, follows character 2, control set of type 1: a plug as well.
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "Character::A");
            // INPUTOUTPUTTYPE selects the kind of input: 1 takes the character at CHARACTERINDEX,
            // 2 the control-set plug of the section's own character, and 0 stands for no input.
            zel.FieldWriteI("INPUTOUTPUTTYPE", 1);
            // Character 2 comes later in the file than this section, so inputs can be connected
            // only after the sections they refer to have been read.
            zel.FieldWriteI("CHARACTERINDEX", 2);
            Block(zel, "AM_CONTROLSET", [&] { zel.FieldWriteI("TYPE", 1); });
        });
        // 1: unnamed; a control-set input without a plug gives no input.
        Block(zel, "CHARACTER", [&] { zel.FieldWriteI("INPUTOUTPUTTYPE", 2); });
        // 2: "CONTROLSET" wins over "AM_CONTROLSET".
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "B");
            zel.FieldWriteI("INPUTOUTPUTTYPE", 2);
            // Type 0 makes no plug and type 2 makes one, so the expected plug "B_Ctrl" can come
            // only from the CONTROLSET block that follows.
            Block(zel, "AM_CONTROLSET", [&] { zel.FieldWriteI("TYPE", 0); });
            Block(zel, "CONTROLSET", [&] { zel.FieldWriteI("TYPE", 2); });
        });
        // 3 and 4: unnamed, their character indexes out of range.
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteI("INPUTOUTPUTTYPE", 1);
            // The file yields five characters, with indexes 0 to 4, so 5 is the first index past
            // the end. The next section tries a negative one.
            zel.FieldWriteI("CHARACTERINDEX", 5);
        });
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteI("INPUTOUTPUTTYPE", 1);
            zel.FieldWriteI("CHARACTERINDEX", -2);
        });
        // No block: no character.
        zel.FieldWriteI("CHARACTER", 0);
    });
    // Unnamed sections become "Character", and later ones get a number to stay unique:
    // "Character1", then "Character2". A prefix in CONSTRAINT is cut off, and a name without one
    // is taken as it is.
    EXPECT_EQ(ReadCharacterNames(), (std::vector<std::string>{"A", "Character", "B", "Character1", "Character2"}));
    // The count covers the CHARACTER fields of the file, including the one without a block, so it
    // is 6 while five characters are made.
    EXPECT_EQ(ImportInt("Character_Count"), 6);
    // Plugs come from sections with a control set of a non-zero type, here A with type 1 and B
    // with type 2. A gets a plug even though its input is another character.
    ASSERT_EQ(mRead->GetControlSetPlugCount(), 2);
    EXPECT_EQ(std::string(mRead->GetControlSetPlug(0)->GetName()), "A_Ctrl");
    EXPECT_EQ(std::string(mRead->GetControlSetPlug(1)->GetName()), "B_Ctrl");
    EXPECT_EQ(mRead->GetControlSetPlug(1)->ControlSetType.Get(), KZelControlSet::eControlSetIkOnly);

    EXPECT_EQ(ReadCharacter("A")->GetInputObject(), ReadCharacter("B"));
    EXPECT_EQ(ReadCharacter("Character")->GetInputObject(), nullptr);
    // With input type 2 the character is driven by the plug made from its own control set, which
    // is the second plug here.
    EXPECT_EQ(ReadCharacter("B")->GetInputObject(), mRead->GetControlSetPlug(1));
    EXPECT_EQ(ReadCharacter("Character1")->GetInputObject(), nullptr);
    EXPECT_EQ(ReadCharacter("Character2")->GetInputObject(), nullptr);
}

TEST_F(Zel5CharacterTest, StateFieldsSetTheCharacterSwitches)
{
    ReadRecords("states.zel", [](KZel& zel) {
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "Set");
            // Each field is set to the opposite of its default, as the second section shows: a
            // character without these fields is characterized and has both locks off.
            zel.FieldWriteB("CHARACTERIZE", false);
            zel.FieldWriteB("LOCK_XFORM", true);
            zel.FieldWriteB("LOCK_PICK", true);
        });
        Block(zel, "CHARACTER", [&] { zel.FieldWriteS("CONSTRAINT", "Absent"); });
    });
    const struct
    {
        const char* name;
        bool characterize, lockTransform, lockPick;
    } expected[] = {{"Set", false, true, true}, {"Absent", true, false, false}};
    for (const auto& e : expected) {
        KZelCharacter* character = ReadCharacter(e.name);
        ASSERT_NE(character, nullptr) << e.name;
        EXPECT_EQ(character->Characterize.Get(), e.characterize) << e.name;
        EXPECT_EQ(character->LockXForm.Get(), e.lockTransform) << e.name;
        EXPECT_EQ(character->LockPick.Get(), e.lockPick) << e.name;
    }
}

TEST_F(Zel5CharacterTest, InputsThatLeadBackToTheirCharacterAreRefused)
{
    // Each section's "CHARACTERINDEX" (-1: no character input); the characters that must keep
    // their input, by index; whether the file is said to be damaged.
    const struct
    {
        const char* name;
        std::vector<int> inputs;
        std::vector<int> kept;
        bool damaged;
    } cases[] = {
        {"itself", {0}, {}, true},
        {"a pair", {1, 0}, {}, true},
        {"a tail into a loop", {1, 2, 1}, {0}, true},
        {"a chain", {1, 2, -1}, {0, 1}, false},
    };
    // In {1, 2, 1}, C0 follows C1, C1 follows C2 and C2 follows C1 again. C1 and C2 form the loop
    // and both lose their input; C0 merely leads into it and keeps its own. The chain {1, 2, -1}
    // ends at C2, so no input is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRecords("cycle.zel", [&](KZel& zel) {
            for (size_t i = 0; i < c.inputs.size(); ++i) {
                Block(zel, "CHARACTER", [&] {
                    zel.FieldWriteS("CONSTRAINT", ("C" + std::to_string(i)).c_str());
                    // An entry of -1 is written as input type 0, so its CHARACTERINDEX of -1 plays
                    // no part.
                    zel.FieldWriteI("INPUTOUTPUTTYPE", c.inputs[i] < 0 ? 0 : 1);
                    zel.FieldWriteI("CHARACTERINDEX", c.inputs[i]);
                });
            }
        });
        // A refused input costs the character its input but not its existence, so the number of
        // characters equals the number of sections in every case.
        ASSERT_EQ(mRead->GetCharacterCount(), static_cast<int>(c.inputs.size()));
        for (int i = 0; i < mRead->GetCharacterCount(); ++i) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
            const KZelObject* expected = kept ? mRead->GetCharacter(c.inputs[i]) : nullptr;
            EXPECT_EQ(mRead->GetCharacter(i)->GetInputObject(), expected) << i;
        }
        // The two sides are compared as truth values, so a loop without the error fails, and so
        // does the error without a loop. The read itself succeeds either way, which ReadRecords
        // has already asserted.
        EXPECT_EQ(mReadError == KZelReader::eFileCorrupted, c.damaged);
    }
}

TEST_F(Zel5CharacterTest, ConnectionsThatMakeACharacterItsOwnInputAreRefused)
{
    const std::string path = Make5(
        Path("connected.zel"), 5800,
        [](KZel& zel) {
            WriteDefinitions(zel, {"Constraint"});
            Block(zel, "Objects", [&] {
                WriteObject(zel, "Constraint", "Character::Hero", "Character");
                WriteObject(zel, "Constraint", "Character::Rival", "Character");
            });
            Block(zel, "Connections", [&] {
                // Two properties times two characters give four connections. Hero and Rival are
                // each both source and destination, through "SourceObject" and through
                // "Character", so either route would make a character its own input.
                for (const char* property : {"SourceObject", "Character"}) {
                    for (const char* source : {"Character::Hero", "Character::Rival"}) {
                        zel.FieldWriteBegin("Connect");
                        for (const char* value : {"OP", source, source, property})
                            zel.FieldWriteS(value);
                        zel.FieldWriteEnd();
                    }
                }
            });
        },
        false);
    // The read returns success and reports the damage through the error code, so the rest of the
    // scene remains usable.
    ASSERT_TRUE(Read5(path));
    EXPECT_EQ(mReadError, KZelReader::eFileCorrupted);
    for (const char* name : {"Hero", "Rival"}) {
        KZelCharacter* character = ReadCharacter(name);
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->GetInputObject(), nullptr) << name;
        // The property's own source list is checked besides GetInputObject, so a refused
        // connection must not linger there.
        EXPECT_EQ(character->Character.GetSrcObjectCount(), 0) << name;
    }
}

TEST_F(Zel5CharacterTest, LinkGroupsAreReadByNameOrByPosition)
{
    ReadRecords("links.zel", [](KZel& zel) {
        // The list has a model "Skin2" but none called "Skin". Together with the material of that
        // name this gives the two floor and reference cases below their meaning.
        Models(zel, {"Hips", "Spine1", "Toe", "Neck", "Skin2"});
        Named(zel, "Material", "Material::Skin", [] {});
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "Hero");
            Block(zel, "SPINE", [&] {
                // By name, over the groups up to SPINE: "Hips" is element 0 of BASE.
                Link(zel, "Hips", [&] {
                    zel.FieldWriteS("MODEL", "Model::Hips");
                    zel.FieldWriteD("TOFFSETX", 4.0);
                });
                Link(zel, "Spine1", [&] { zel.FieldWriteS("MODEL", "Model::Spine1"); });
                // NECK comes after SPINE; an unknown name; a name in another case.
                Link(zel, "Neck1", [&] { zel.FieldWriteS("MODEL", "Model::Neck"); });
                Link(zel, "Bogus", [&] { zel.FieldWriteS("MODEL", "Model::Neck"); });
                Link(zel, "spine2", [&] { zel.FieldWriteS("MODEL", "Model::Neck"); });
            });
            Block(zel, "AUXILIARY", [&] {
                // By position: a LINK without block still counts; those past the group are left.
                Link(zel, "", [] {}, false);
                // The model is named without the prefix "Model::" here and is still found, as the
                // check on the right toe shows.
                Link(zel, "", [&] { zel.FieldWriteS("MODEL", "Toe"); });
                // Positions 0 and 1 are taken by the two records above, so "Extra2" falls on
                // element 2 and so on. "Extra8" fills the ninth and last element; the three after
                // it have no element left.
                for (int i = 2; i < 12; ++i)
                    Link(zel, "", [&] { zel.FieldWriteS("NAME", ("Extra" + std::to_string(i)).c_str()); });
            });
            // A material is no model; the name alone keeps the link.
            Block(zel, "REFERENCE", [&] {
                zel.FieldWriteS("MODEL", "Material::Skin");
                zel.FieldWriteS("NAME", "RefTemplate");
            });
            Block(zel, "LEFT_FLOOR", [&] {
                zel.FieldWriteS("MODEL", "Model::Neck");
                zel.FieldWriteD("PARENTROFFSETY", 6.0);
                // The presence of this block is what sets mHasRotSpace. POST and MAX are left out
                // on purpose, to test what the reader puts in their place.
                Block(zel, "ROTATIONSPACE", [&] {
                    const double pre[3] = {1, 2, 3};
                    zel.FieldWriteDn("PRE", pre, 3);
                    zel.FieldWriteD("AXISLEN", 2.5);
                    zel.FieldWriteI("ORDER", 3);
                    zel.FieldWriteI("YMINENABLE", 1);
                    // Enable fields count as on for any value other than zero, hence a 7 here
                    // beside the 1 above.
                    zel.FieldWriteI("ZMAXENABLE", 7);
                    const double minimum[3] = {-1, -2, -3};
                    zel.FieldWriteDn("MIN", minimum, 3);
                });
            });
            // No model is called "Skin": there is just a material of that name and a model
            // "Skin2". With neither a node nor a name, the slot stays without a link.
            Block(zel, "RIGHT_FLOOR", [&] { zel.FieldWriteS("MODEL", "Model::Skin"); });
        });
    });
    KZelCharacter* hero = ReadCharacter("Hero");
    ASSERT_NE(hero, nullptr);
    KZelCharacterLink link;
    ASSERT_TRUE(hero->GetCharacterLink(eCharacterHips, &link));
    EXPECT_EQ(link.mNode, ReadNode("Hips"));
    EXPECT_EQ(link.mOffsetT[0], 4.0);
    // An offset missing from the record takes its default, and for scaling that is 1 and not 0.
    EXPECT_EQ(link.mOffsetS[2], 1.0);
    ASSERT_TRUE(hero->GetCharacterLink(eCharacterSpine1, &link));
    EXPECT_EQ(link.mNode, ReadNode("Spine1"));
    // Neck1 lies in a group after SPINE, "spine2" was written in another case, and the left toe
    // belongs to the LINK without a block, so none of the three becomes a link.
    for (ECharacterNodeId id : {eCharacterNeck1, eCharacterSpine2, eCharacterLeftToeBase}) {
        EXPECT_FALSE(hero->GetCharacterLink(id, &link)) << id;
    }

    const struct
    {
        int mIndex;
        const char* mName;
    } auxiliary[] = {{1, ""}, {2, "Extra2"}, {8, "Extra8"}};
    // Position 1 holds a node and no name; 2 and 8 hold names alone. The index maps to the element
    // through the group, so these are checks by position and not by element name.
    for (const auto& expected : auxiliary) {
        const ECharacterNodeId id =
            KZelCharacter::GetCharacterGroupElementByIndex(eCharacterGroupAuxiliary, expected.mIndex);
        ASSERT_TRUE(hero->GetCharacterLink(id, &link)) << expected.mIndex;
        EXPECT_EQ(std::string(link.mName.Buffer()), expected.mName);
    }
    ASSERT_TRUE(hero->GetCharacterLink(eCharacterRightToeBase, &link));
    EXPECT_EQ(link.mNode, ReadNode("Toe"));
    // "Extra9" to "Extra11" lie past the group's nine elements.
    for (int k = 0; k < KZelCharacter::kLinkCount; ++k) {
        if (hero->GetCharacterLink(static_cast<ECharacterNodeId>(k), &link)) {
            EXPECT_NE(std::string(link.mName.Buffer()), "Extra9") << k;
        }
    }

    ASSERT_TRUE(hero->GetCharacterLink(eCharacterReference, &link));
    EXPECT_EQ(link.mNode, nullptr);
    EXPECT_EQ(std::string(link.mName.Buffer()), "RefTemplate");
    EXPECT_FALSE(hero->GetCharacterLink(eCharacterRightFloorContact, &link));

    ASSERT_TRUE(hero->GetCharacterLink(eCharacterLeftFloorContact, &link));
    EXPECT_EQ(link.mNode, ReadNode("Neck"));
    EXPECT_EQ(link.mParentROffset[1], 6.0);
    EXPECT_TRUE(link.mHasRotSpace);
    EXPECT_EQ(link.mPreRotation[2], 3.0);
    // A missing POST leaves the post-rotation at 0.
    EXPECT_EQ(link.mPostRotation[0], 0.0);
    EXPECT_EQ(link.mAxisLen, 2.5);
    EXPECT_EQ(link.mRotOrder, 3);
    // The variables start as the opposite of the expected minimum flags, so a getter that left
    // them untouched would fail the check.
    bool x = true, y = false, z = true;
    link.mRLimits.GetLimitMinActive(x, y, z);
    EXPECT_TRUE(!x && y && !z);
    link.mRLimits.GetLimitMaxActive(x, y, z);
    EXPECT_TRUE(!x && !y && z);
    // Without "MAX" the maximum repeats the minimum.
    EXPECT_EQ(link.mRLimits.GetLimitMin()[1], -2.0);
    EXPECT_EQ(link.mRLimits.GetLimitMax()[2], -3.0);
}

TEST_F(Zel5CharacterTest, SolverParametersSetTheCharacterProperties)
{
    ReadRecords("params.zel", [](KZel& zel) {
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "Hero");
            Block(zel, "FILTERSET", [&] {
                // Writes one PARAM block; each call below adds another, and the reader finds the
                // property by the NAME inside.
                auto param = [&](const std::function<void()>& content) { Block(zel, "PARAM", content); };
                // Without "VALUE0" the value is "VALUE".
                param([&] {
                    zel.FieldWriteS("NAME", "ScaleCompensation");
                    // Mode 2 arrives as eParamModeUser in the separate mode property, while the
                    // number goes to ScaleCompensation.
                    zel.FieldWriteI("MODE", 2);
                    zel.FieldWriteD("VALUE", 0.75);
                });
                param([&] {
                    zel.FieldWriteS("NAME", "HipsTOffsetY");
                    zel.FieldWriteD("VALUE", 1.0);
                    // VALUE0 takes precedence over VALUE, so the Y component becomes 8 and not 1.
                    // X has no record and stays 0.
                    zel.FieldWriteD("VALUE0", 8.0);
                    // The limits stand in the record of one component but are read into the
                    // HipsTOffset property as a whole, where the checks find -1 and 9.
                    zel.FieldWriteD("MIN", -1.0);
                    zel.FieldWriteD("MAX", 9.0);
                });
                param([&] {
                    zel.FieldWriteS("NAME", "PullIterationCount");
                    // An integer property takes the value cut towards zero: -3.9 gives -3, where
                    // rounding or flooring would give -4.
                    zel.FieldWriteD("VALUE0", -3.9);
                });
                param([&] {
                    zel.FieldWriteS("NAME", "ForceActorSpace");
                    // A boolean property is set by the mode alone, so this record needs no value
                    // field.
                    zel.FieldWriteI("MODE", 1);
                });
                // A double takes any value, an enum out of the int range keeps its own; an unknown name
                // changes nothing.
                param([&] {
                    zel.FieldWriteS("NAME", "MassCenterCompensation");
                    zel.FieldWriteD("VALUE0", 1e300);
                });
                param([&] {
                    zel.FieldWriteS("NAME", "Posture");
                    zel.FieldWriteD("VALUE0", 1e300);
                });
                param([&] {
                    zel.FieldWriteS("NAME", "Unknown");
                    zel.FieldWriteD("VALUE0", 5.0);
                });
                // A PARAM without a block must be passed over without disturbing the parameters
                // read before it.
                zel.FieldWriteI("PARAM", 3);
            });
        });
    });
    KZelCharacter* hero = ReadCharacter("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->ScaleCompensation.Get(), 0.75);
    EXPECT_EQ(hero->ScaleCompensationMode.Get(), eParamModeUser);
    EXPECT_EQ(hero->HipsTOffset.Get()[1], 8.0);
    EXPECT_EQ(hero->HipsTOffset.Get()[0], 0.0);
    EXPECT_EQ(hero->HipsTOffset.GetMinLimit(), -1.0);
    EXPECT_EQ(hero->HipsTOffset.GetMaxLimit(), 9.0);
    EXPECT_EQ(hero->PullIterationCount.Get(), -3);
    EXPECT_TRUE(hero->ForceActorSpace.Get());
    EXPECT_EQ(hero->MassCenterCompensation.Get(), 1e300);
    // 1e300 does not fit an int, so the posture keeps the value a new character has.
    EXPECT_EQ(hero->Posture.Get(), eCharacterPostureBiped);
}

TEST_F(Zel5CharacterTest, ControlSetRecordsNeedAKnownEffectorAndAModel)
{
    ReadRecords("controls.zel", [](KZel& zel) {
        Models(zel, {"Hips", "Ankle", "Neck"});
        // A fresh control set: every effector named, none with flags.
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "Fresh");
            Block(zel, "AM_CONTROLSET", [&] {
                Block(zel, "EFFECTOR", [&] {
                    // Walking through the ids and naming each by GetEffectorNodeName checks that
                    // the reader knows every effector name and maps it back to the same id.
                    for (int id = 0; id < KZelControlSet::kEffectorCount; ++id)
                        Effector(zel, KZelControlSet::GetEffectorNodeName(static_cast<EEffectorNodeId>(id)), "Hips");
                });
            });
        });
        Block(zel, "CHARACTER", [&] {
            zel.FieldWriteS("CONSTRAINT", "Hero");
            Block(zel, "AM_CONTROLSET", [&] {
                // The lock is read as on for any value other than zero, so 4 works like 1.
                zel.FieldWriteI("LOCK_PICK", 4);
                // A name without a model is enough for a handle, just as it is for a character
                // link.
                Block(zel, "REFERENCE", [&] { zel.FieldWriteS("NAME", "RefHandle"); });
                Block(zel, "BASE", [&] {
                    Link(zel, "Hips", [&] { zel.FieldWriteS("MODEL", "Model::Hips"); });
                    // Neither a model nor a name: no handle.
                    Link(zel, "LeftLeg", [&] { zel.FieldWriteS("MODEL", "Model::Ghost"); });
                });
                Block(zel, "EFFECTOR", [&] {
                    Effector(zel, "LeftAnkleEffector", "Model::Ankle", [&] {
                        zel.FieldWriteI("SHOW", 0);
                        // The 5 is taken as true, while SHOW 0 turns off a flag that is on when
                        // the field is missing.
                        zel.FieldWriteI("TACTIVE", 5);
                    });
                    Effector(zel, "Unknown", "Model::Hips");
                    Effector(zel, nullptr, "Model::Hips");
                    Effector(zel, "headeffector", "Model::Hips");
                    // The head is named twice: above in the wrong case with a model that exists,
                    // here in the right case with one that does not. Each record fails for its own
                    // reason, so the head must stay unset.
                    Effector(zel, "HeadEffector", "Model::Ghost");
                });
                Block(zel, "EFFECTOR_AUX1", [&] {
                    Effector(zel, "LeftAnkleEffector", "Model::Neck");
                    Effector(zel, "Unknown", "Model::Neck");
                    // Auxiliary records follow the same rule: a known effector name with a model
                    // that cannot be found sets nothing.
                    Effector(zel, "HipsEffector", "Model::Ghost");
                });
            });
        });
    });
    KZelCharacter* fresh = ReadCharacter("Fresh");
    ASSERT_NE(fresh, nullptr);
    for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
        KZelEffector effector;
        ASSERT_TRUE(fresh->GetControlSet().GetEffector(static_cast<EEffectorNodeId>(id), &effector)) << id;
        EXPECT_EQ(effector.mNode, ReadNode("Hips")) << id;
        // No SHOW field was written for this character, so the effectors are shown by default.
        EXPECT_TRUE(effector.mShow) << id;
    }

    KZelCharacter* hero = ReadCharacter("Hero");
    ASSERT_NE(hero, nullptr);
    const KZelControlSet& controls = hero->GetControlSet();
    EXPECT_TRUE(controls.GetLock3DPick());
    EXPECT_FALSE(controls.GetLockTransform());
    KZelControlSetLink handle;
    ASSERT_TRUE(controls.GetControlSetLink(eCharacterReference, &handle));
    EXPECT_EQ(std::string(handle.mName.Buffer()), "RefHandle");
    ASSERT_TRUE(controls.GetControlSetLink(eCharacterHips, &handle));
    EXPECT_EQ(handle.mNode, ReadNode("Hips"));
    EXPECT_FALSE(controls.GetControlSetLink(eCharacterLeftLeg, &handle));

    KZelEffector ankle;
    ASSERT_TRUE(controls.GetEffector(eLeftAnkleEffector, &ankle));
    EXPECT_EQ(ankle.mNode, ReadNode("Ankle"));
    EXPECT_FALSE(ankle.mShow);
    EXPECT_TRUE(ankle.mTActive);
    // Every effector other than the ankle must be unset, which also catches a record with an
    // unknown or missing name being stored under some other id.
    for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
        if (id != eLeftAnkleEffector) {
            EXPECT_FALSE(controls.GetEffector(static_cast<EEffectorNodeId>(id), nullptr)) << id;
        }
    }
    KZelNode* aux = nullptr;
    ASSERT_TRUE(controls.GetEffectorAux(eLeftAnkleEffector, &aux, eEffectorSetAux1));
    EXPECT_EQ(aux, ReadNode("Neck"));
    EXPECT_FALSE(controls.GetEffectorAux(eHipsEffector, &aux, eEffectorSetAux1));
    // Type 0: no plug.
    EXPECT_EQ(mRead->GetControlSetPlugCount(), 0);
}

TEST_F(Zel5CharacterTest, ObjectsOfTheVersion6LayoutMakeCharactersAndPlugs)
{
    const std::string path = Make5(
        Path("objects.zel"), 5800,
        [](KZel& zel) {
            // The version number is the same 5800 as in ReadRecords, so it cannot tell the two
            // layouts apart; this file differs in its contents, with definitions and an Objects
            // block.
            WriteDefinitions(zel, {"Model", "Constraint", "ControlSetPlug"});
            Block(zel, "Objects", [&] {
                WriteObject(zel, "Model", "Model::Hips", "Null");
                WriteObject(zel, "Constraint", "Character::Hero", "Character", [&] {
                    Block(zel, "Properties", [&] {
                        zel.FieldWriteI("Version", 100);
                        // In this layout a solver parameter is a plain property named after
                        // itself, with no FILTERSET or PARAM record.
                        zel.FieldWriteI("PullIterationCount", 4);
                    });
                    // Only the links are read: the rest belongs to the older layout, and the
                    // properties hold the character's switches.
                    zel.FieldWriteB("LOCK_XFORM", true);
                    zel.FieldWriteS("CONSTRAINT", "Other");
                    zel.FieldWriteI("INPUTOUTPUTTYPE", 1);
                    zel.FieldWriteI("CHARACTERINDEX", 0);
                    Block(zel, "BASE", [&] {
                        Link(zel, "Hips", [&] {
                            zel.FieldWriteS("MODEL", "Model::Hips");
                            zel.FieldWriteS("NAME", "HipsTemplate");
                            zel.FieldWriteD("TOFFSETY", 4.0);
                        });
                    });
                    // This group is not read for character objects: its first element is checked
                    // below and has no link, in spite of the name given here.
                    Block(zel, "GAMEMODEPARENT", [&] { Link(zel, "", [&] { zel.FieldWriteS("NAME", "G"); }); });
                    // Were this control set read, type 1 would change the character's type and add
                    // a plug "Hero_Ctrl". The checks expect the default type and a single plug.
                    Block(zel, "AM_CONTROLSET", [&] { zel.FieldWriteI("TYPE", 1); });
                });
                WriteObject(zel, "Constraint", "Character::Rival", "Character");
                WriteObject(zel, "ControlSetPlug", "ControlSetPlug::Rig", "ControlSetPlug", [&] {
                    zel.FieldWriteI("Version", 100);
                    Block(zel, "Properties", [&] {
                        zel.FieldWriteI("Version", 100);
                        // The plug's type comes from its own properties here, and 2 is read as
                        // eControlSetIkOnly, the same number as in the TYPE field of the older
                        // layout.
                        zel.FieldWriteI("ControlSetType", 2);
                    });
                });
                // A plug object of another sub-type is not made.
                WriteObject(zel, "ControlSetPlug", "ControlSetPlug::Other", "Plug");
            });
            // Sections of the older layout are not read in this one.
            Block(zel, "CHARACTER", [&] { zel.FieldWriteS("CONSTRAINT", "Old"); });
        },
        false);
    ASSERT_TRUE(Read5(path));
    // "Other" does not rename the hero and "Old" makes no third character, so names come from the
    // object records alone.
    EXPECT_EQ(ReadCharacterNames(), (std::vector<std::string>{"Hero", "Rival"}));
    KZelCharacter* hero = ReadCharacter("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->PullIterationCount.Get(), 4);
    // The LOCK_XFORM field in the object said true; false shows that the switch follows the
    // properties, which do not mention it.
    EXPECT_FALSE(hero->LockXForm.Get());
    KZelCharacterLink link;
    ASSERT_TRUE(hero->GetCharacterLink(eCharacterHips, &link));
    // The node comes with the connections, not from "MODEL".
    EXPECT_EQ(link.mNode, nullptr);
    EXPECT_EQ(std::string(link.mName.Buffer()), "HipsTemplate");
    EXPECT_EQ(link.mOffsetT[1], 4.0);
    EXPECT_FALSE(hero->GetCharacterLink(eCharacterGameModeParentLeftHipRoll, &link));
    EXPECT_EQ(hero->GetInputObject(), nullptr);
    EXPECT_EQ(hero->GetControlSet().GetType(), KZelControlSet::eControlSetNode);

    // The one plug is the object "Rig". The object of another sub-type and the hero's control set
    // add none.
    ASSERT_EQ(mRead->GetControlSetPlugCount(), 1);
    EXPECT_EQ(std::string(mRead->GetControlSetPlug(0)->GetName()), "Rig");
    EXPECT_EQ(mRead->GetControlSetPlug(0)->ControlSetType.Get(), KZelControlSet::eControlSetIkOnly);
}

} // namespace
