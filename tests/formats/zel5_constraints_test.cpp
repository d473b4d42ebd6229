// Version-5 constraints: "Constraint" objects of the version-6 layout made by their sub-type, the
// offsets of parent constraints of version 101, and the "Constraints" section listing the
// scene's characters.

#include "zel5_fixture.h"

#include "../fileio/zelfixture.h"

#include "formats/native/kzelzel5rigging.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintparent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel5test;

// Puts small version-5 documents together with the writing engine, reads them, and checks which
// constraints arrive and what they hold. Most tests go through a whole file: Make5 writes it,
// Read5 fills mRead, and ReadConstraints or a direct lookup examines the result. One test skips
// the file and hands a single in-memory block to KZel5ReadConstraintObject, so that the sources
// can exist before the offset is read. The last test runs the other way, writing mScene and
// stepping through the section that comes out. In the files, objects come before connections, so
// whatever depends on a source can only be settled once the connections are read.
class Zel5ConstraintTest : public Zel5Test
{
protected:
    /// The read scene's constraints as "name=type".
    std::vector<std::string> ReadConstraints()
    {
        // The list keeps the scene's own order, so tests compare it as a whole and use the same
        // positions to fetch one constraint. The cast is sound because the query returns objects
        // of the constraint class only.
        std::vector<std::string> found;
        for (int i = 0; i < mRead->GetSrcObjectCount(KZelConstraint::ClassId); ++i) {
            KZelConstraint* constraint = static_cast<KZelConstraint*>(mRead->GetSrcObject(KZelConstraint::ClassId, i));
            found.push_back(std::string(constraint->GetName()) + "=" +
                            std::to_string(static_cast<int>(constraint->GetConstraintType())));
        }
        return found;
    }
};

// Writes one connection as a single field with its values in order: the kind, the source, the
// destination and, for "OP", the property it goes to. Call it inside an open "Connections" block.
// Objects are named in full, as "Model::Parent", although the scene later knows that one as
// "Parent".
void Connect(KZel& zel, std::initializer_list<const char*> values)
{
    zel.FieldWriteBegin("Connect");
    for (const char* value : values)
        zel.FieldWriteS(value);
    zel.FieldWriteEnd();
}

// The sub-type must match exactly: "aim" differs in case, "Aim " has a trailing blank, and
// "Parent" is only the start of "Parent-Child", so each gives 0. A null name must give 0 as well.
TEST(Zel5ConstraintTypes, SubTypesMatchWholeAndWithTheirCase)
{
    const struct
    {
        const char* subType;
        int type;
    } cases[] = {{"Position From Positions", 1},
                 {"Rotation From Rotations", 2},
                 {"Scale From Scales", 3},
                 {"Parent-Child", 4},
                 {"Single Chain IK", 5},
                 {"Aim", 6},
                 {"Character", 7},
                 {"aim", 0},
                 {"Aim ", 0},
                 {"Parent", 0},
                 {"", 0},
                 {nullptr, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(zelsdk_2012_0::KZel5ConstraintTypeFromName(c.subType), c.type) << (c.subType ? c.subType : "null");
    }
}

// Nine constraint objects are written but six are expected: "aim", "Aim " and "Custom" name no
// known sub-type and leave nothing in the scene.
TEST_F(Zel5ConstraintTest, ObjectsOfTheSixSubTypesAreMadeAndConnected)
{
    const std::string path = Make5(Path("constraints.zel"), 5800, [](KZel& zel) {
        WriteDefinitions(zel, {"Model", "Constraint"});
        WriteBlock(zel, "Objects", [&] {
            WriteObject(zel, "Model", "Model::Parent", "Null", [&] { zel.FieldWriteS("Type", "Null"); });
            const char* const objects[][2] = {
                {"Constraint::Pos", "Position From Positions"}, {"Constraint::Rot", "Rotation From Rotations"},
                {"Constraint::Scl", "Scale From Scales"},       {"Constraint::Par", "Parent-Child"},
                {"Constraint::Ik", "Single Chain IK"},          {"Constraint::Aim", "Aim"},
                {"Constraint::Lower", "aim"},                   {"Constraint::Blank", "Aim "},
                {"Constraint::Custom", "Custom"}};
            for (const auto& object : objects) {
                WriteObject(zel, "Constraint", object[0], object[1], [&] {
                    WriteBlock(zel, "Properties", [&] {
                        zel.FieldWriteI("Version", 100);
                        // The parent constraint is checked for this value after the read.
                        zel.FieldWriteB("Active", false);
                    });
                    // This version belongs to the object itself and is separate from the one
                    // inside "Properties". It is the number the offset depends on, as the later
                    // tests show by varying it alone.
                    zel.FieldWriteI("Version", 101);
                    // The parent constraint has no source to take it when its block is read.
                    zel.FieldWriteBegin("Offset");
                    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
                        zel.FieldWriteD(v);
                    zel.FieldWriteEnd();
                });
            }
        });
        WriteBlock(zel, "Connections", [&] {
            Connect(zel, {"OP", "Model::Parent", "Constraint::Par", "Source (Parent)"});
        });
    });
    ASSERT_TRUE(Read5(path));
    // The surviving constraints keep the order of the file, which is why index 3 below is "Par".
    EXPECT_EQ(ReadConstraints(),
              (std::vector<std::string>{"Pos=1", "Rot=2", "Scl=3", "Par=4", "Ik=5", "Aim=6"}));
    KZelConstraintParent* parent = KZelCheckedCast<KZelConstraintParent>(mRead->GetSrcObject(KZelConstraint::ClassId, 3));
    ASSERT_NE(parent, nullptr);
    EXPECT_FALSE(parent->Active.Get());
    // Named in the object map: the connection found it.
    EXPECT_EQ(parent->GetConstraintSourceCount(), 1);

    // Refused by the option: made, refused and destroyed.
    ImportOption("Constraint", false);
    // The same file is read again, so the option is the only thing that differs from the first
    // read.
    ASSERT_TRUE(Read5(path));
    EXPECT_TRUE(ReadConstraints().empty());
}

// Calls the constraint read directly on a constraint that already has two sources, the reverse of
// a file read, where the sources come later.
TEST_F(Zel5ConstraintTest, AParentConstraintOfVersion101TakesOffsetForItsFirstSource)
{
    for (const int version : {101, 100}) {
        SCOPED_TRACE(version);
        KZel engine;
        ASSERT_TRUE(CreateInMemory(engine, true));
        WriteBlock(engine, "Holder", [&] {
            engine.FieldWriteI("Version", version);
            engine.FieldWriteBegin("Offset");
            for (double v : {10.0, 20.0, 30.0, 1.0, 2.0, 3.0})
                engine.FieldWriteD(v);
            engine.FieldWriteEnd();
        });
        ReadBack file(CloseToBytes(engine));
        // The read function expects the engine to stand inside the object's block, so the holder
        // is entered first.
        ASSERT_TRUE(file.Enter({"Holder"}));

        KZelNode* first = AddNode("First");
        KZelNode* second = AddNode("Second");
        KZelConstraintParent* constraint = KZelConstraintParent::Create(mManager, "Follow");
        constraint->AddConstraintSource(first);
        constraint->AddConstraintSource(second);
        // None of these values occurs at the matching place in the "Offset" field, so an offset
        // that was left alone can be told from one that was overwritten.
        const KZelVector4 kept(7, 8, 9);
        for (KZelNode* node : {first, second}) {
            constraint->SetTranslationOffset(node, kept);
            constraint->SetRotationOffset(node, kept);
        }

        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        KZelReaderZelImpl& impl = *reader->GetImpl();
        // The reader only borrows the engine that belongs to the ReadBack. The pointer is cleared
        // again after the call, before the reader is destroyed.
        impl.mZel = &file.Zel();
        ASSERT_TRUE(KZel5ReadConstraintObject(impl, *constraint));
        impl.mZel = nullptr;

        const bool taken = version == 101;
        const KZelVector4 rotation = constraint->GetRotationOffset(first);
        const KZelVector4 translation = constraint->GetTranslationOffset(first);
        for (int i = 0; i < 3; ++i) {
            // The field holds the rotation first, then the translation. For i = 1 and version 101
            // the rotation is 20 and the translation 2; with version 100 both stay at the kept 8.
            // The second source keeps its values in either case.
            EXPECT_EQ(rotation[i], taken ? 10.0 * (i + 1) : kept[i]);
            EXPECT_EQ(translation[i], taken ? i + 1.0 : kept[i]);
            EXPECT_EQ(constraint->GetRotationOffset(second)[i], kept[i]);
            EXPECT_EQ(constraint->GetTranslationOffset(second)[i], kept[i]);
        }
        // The next pass creates objects with the same names, so this pass removes its own.
        constraint->Destroy();
        first->Destroy();
        second->Destroy();
    }
}

// Here the offset is read while the constraint has no source, so it must be held until the
// connections supply one. It then goes to the first source connected, not to the second.
TEST_F(Zel5ConstraintTest, AReadParentConstraintKeepsTheOffsetOfItsFirstConnectedSource)
{
    // The "offset" flag says whether the field is written, and "taken" whether its numbers are
    // expected on the first source. Version and field are both needed: either one missing gives
    // zeros.
    struct Case
    {
        int version;
        bool offset;
        bool taken;
    } const cases[] = {{101, true, true}, {100, true, false}, {101, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.offset ? " with Offset" : " without"));
        // Each case runs in both encodings, since the offset must survive either way.
        for (const bool binary : {true, false}) {
            const std::string path = Make5(Path("parent.zel"), 5800, [&](KZel& zel) {
                WriteDefinitions(zel, {"Model", "Constraint"});
                WriteBlock(zel, "Objects", [&] {
                    WriteObject(zel, "Model", "Model::First", "Null", [&] { zel.FieldWriteS("Type", "Null"); });
                    WriteObject(zel, "Model", "Model::Second", "Null", [&] { zel.FieldWriteS("Type", "Null"); });
                    WriteObject(zel, "Model", "Model::Child", "Null", [&] { zel.FieldWriteS("Type", "Null"); });
                    WriteObject(zel, "Constraint", "Constraint::Follow", "Parent-Child", [&] {
                        // This inner version stays at 100 in every case, so a reader that took it
                        // for the object's version would fail the case with 101.
                        WriteBlock(zel, "Properties", [&] { zel.FieldWriteI("Version", 100); });
                        zel.FieldWriteI("Version", c.version);
                        if (c.offset) {
                            zel.FieldWriteBegin("Offset");
                            for (double v : {10.0, 20.0, 30.0, 1.0, 2.0, 3.0})
                                zel.FieldWriteD(v);
                            zel.FieldWriteEnd();
                        }
                    });
                });
                WriteBlock(zel, "Connections", [&] {
                    // The order of these two lines decides which source is the first and so
                    // receives the offset.
                    Connect(zel, {"OP", "Model::First", "Constraint::Follow", "Source (Parent)"});
                    Connect(zel, {"OP", "Model::Second", "Constraint::Follow", "Source (Parent)"});
                    // The constrained object uses another property, so it does not add to the two
                    // sources counted below.
                    Connect(zel, {"OP", "Model::Child", "Constraint::Follow", "Constrained object (Child)"});
                });
            }, binary);
            ASSERT_TRUE(Read5(path));
            KZelConstraintParent* constraint =
                KZelCheckedCast<KZelConstraintParent>(mRead->GetSrcObject(KZelConstraint::ClassId, 0));
            ASSERT_NE(constraint, nullptr);
            ASSERT_EQ(constraint->GetConstraintSourceCount(), 2);
            const KZelObject* first = constraint->GetConstraintSource(0);
            const KZelObject* second = constraint->GetConstraintSource(1);
            EXPECT_STREQ(first->GetName(), "First");
            const KZelVector4 rotation = constraint->GetRotationOffset(first);
            const KZelVector4 translation = constraint->GetTranslationOffset(first);
            for (int i = 0; i < 3; ++i) {
                // With the offset taken, i = 2 gives a rotation of 30 and a translation of 3.
                // Otherwise zeros are expected, because nothing else sets an offset here.
                EXPECT_EQ(rotation[i], c.taken ? 10.0 * (i + 1) : 0.0);
                EXPECT_EQ(translation[i], c.taken ? i + 1.0 : 0.0);
                EXPECT_EQ(constraint->GetRotationOffset(second)[i], 0.0);
                EXPECT_EQ(constraint->GetTranslationOffset(second)[i], 0.0);
            }
            if (c.taken) {
                // Both sources carry offsets, as sources added through the constraint do.
                EXPECT_TRUE(constraint->FindProperty("Second.Offset R").IsValid());
                EXPECT_TRUE(constraint->FindProperty("Second.Offset T").IsValid());
            }
        }
    }
}

// Two characters must share one group, each as its own "Constraint" field, in the order of the
// scene.
TEST_F(Zel5ConstraintTest, CharactersAreWrittenAsConstraintsOfOneGroup)
{
    ASSERT_GE(mScene->CreateCharacter("Alpha"), 0);
    ASSERT_GE(mScene->CreateCharacter("Beta"), 0);
    const std::string bytes = Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten) << mErrorId;
    {
        ReadBack file(bytes);
        ASSERT_TRUE(file.Enter({"Constraints"}));
        KZel& zel = file.Zel();
        EXPECT_EQ(zel.FieldReadD("Version", 0.0), 4.0);
        ASSERT_EQ(zel.FieldGetInstanceCount("Group"), 1);
        ASSERT_TRUE(zel.FieldReadBegin("Group"));
        // The group's name is a value of the field itself, so it has to be read before the block
        // is opened.
        EXPECT_STREQ(zel.FieldReadS(), "Constraint Group");
        ASSERT_TRUE(zel.FieldReadBlockBegin());
        ASSERT_EQ(zel.FieldGetInstanceCount("Constraint"), 2);
        // No instance number is passed: each FieldReadBegin moves on to the next "Constraint". The
        // block and the field must therefore both be closed before the loop goes round.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(zel.FieldReadBegin("Constraint"));
            EXPECT_EQ(std::string(zel.FieldReadS()), mScene->GetCharacter(i)->GetNameWithNameSpacePrefix().Buffer());
            ASSERT_TRUE(zel.FieldReadBlockBegin());
            EXPECT_STREQ(zel.FieldReadS("Type", ""), "Character");
            EXPECT_EQ(zel.FieldReadI("MultiLayer", 0), 1);
            EXPECT_STREQ(zel.FieldReadS("Flags", ""), "Active");
            EXPECT_STREQ(zel.FieldReadS("Description", ""), "Character");
            zel.FieldReadBlockEnd();
            zel.FieldReadEnd();
        }
    }
    // Without the character option, or without characters, there is no section.
    Option("Character", false);
    // The count searches the written text for the field name with its colon, which is why these
    // writes use the ASCII form.
    EXPECT_EQ(Count(Write5(mScene, kAscii), "Constraints:"), 0);
    Option("Character", true);
    // Removed from the back, so that index 0 still means the first character after the first
    // removal.
    mScene->DestroyCharacter(1);
    mScene->DestroyCharacter(0);
    EXPECT_EQ(Count(Write5(mScene, kAscii), "Constraints:"), 0);
}

} // namespace
