// UI definitions made for objects: imported from the document an object names, or generated
// from the data types of its properties.

#include "uitest.h"

#include "assets/kzeluidefinitionbuilder.h"
#include "scene/kzeldocument.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// Reads the number that follows a known stem: "UIWidgetChoice12" with the stem "UIWidgetChoice"
// gives 12. A wrong stem is reported with EXPECT, since the ASSERT macros cannot be used in a
// function that returns a value.
int NumberOf(const char* name, const char* stem)
{
    const std::string text(name);
    EXPECT_EQ(text.compare(0, std::strlen(stem), stem), 0) << text;
    return std::atoi(text.c_str() + std::strlen(stem));
}

class UIDefinitionBuilderTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mObject = KZelObject::Create(mManager, "shown");
    }

    // Without a parent the property goes on mObject; with one it is nested below that property,
    // and its widget id then includes the parent's path.
    KZelProperty Add(const char* name, const KZelDataType& type, const KZelProperty* parent = nullptr)
    {
        return parent ? KZelProperty::Create(*parent, type, name) : KZelProperty::Create(mObject, type, name);
    }

    KZelObject* mObject = nullptr;
};

TEST_F(UIDefinitionBuilderTest, AnObjectGetsOneWidgetPerPropertyByItsDataType)
{
    Add("size", DTFloat);
    const KZelProperty parent = Add("Parent", DTCompound);
    Add("Child", DTInteger, &parent);
    // A float with a child, to show that having children outweighs the data type: it becomes a
    // panel, not a float widget.
    const KZelProperty weighted = Add("weighted", DTFloat);
    Add("part", DTDouble, &weighted);
    KZelProperty mode = Add("mode", DTEnum);
    for (const char* value : {"fast", "good", "best"})
        mode.AddEnumValue(value);
    Add("matrix", DTDouble44);
    Add("address", DTUrl);
    Add("note", DTString);
    Add("on", DTBool);

    KZelUIDefinitionBuilder builder;
    builder.Build(*mObject);
    const KZelUIDefinition* definition = builder.GetUIDefinition();
    ASSERT_NE(definition, nullptr);
    EXPECT_STREQ(definition->GetName(), "UIDefinitionBuilder");

    const auto top = WidgetsOf(*definition);
    // The root property supplies the single top widget, a panel; the widgets of the object's
    // properties are nested in it.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(KindOf(*top[0]), "KZelUIWidgetStackPanel");
    const KString rootName = mObject->GetRootProperty().GetName();
    EXPECT_EQ(TextOf(*top[0], "id"), rootName);
    EXPECT_EQ(TextOf(*top[0], "label"), rootName);

    // A matrix has no widget kind; a property with children is a panel whatever its type.
    const struct
    {
        const char* mId;
        const char* mKind;
        const char* mLabel;
    } expected[] = {
        {"size", "KZelUIWidgetFloat", "size"},
        {"Parent", "KZelUIWidgetStackPanel", "Parent"},
        {"weighted", "KZelUIWidgetStackPanel", "weighted"},
        {"mode", "KZelUIWidgetChooseList", "mode"},
        {"address", "KZelUIWidgetString", "address"},
        {"note", "KZelUIWidgetString", "note"},
        {"on", "KZelUIWidgetBoolean", "on"},
    };
    const auto widgets = WidgetsOf(*top[0]);
    // Eight properties stand directly on the object but seven widgets are expected, because the
    // matrix adds none. The rest keep the order in which the properties were created.
    ASSERT_EQ(widgets.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(expected[i].mId);
        EXPECT_EQ(TextOf(*widgets[i], "id"), expected[i].mId);
        EXPECT_EQ(KindOf(*widgets[i]), expected[i].mKind);
        EXPECT_EQ(TextOf(*widgets[i], "label"), expected[i].mLabel);
        EXPECT_EQ(widgets[i]->FindProperty("id", true).GetPropertyDataType(), DTString);
    }

    const auto child = WidgetsOf(*widgets[1]);
    ASSERT_EQ(child.size(), 1u);
    // The id holds the whole path from the object, which the binding needs, while the label shows
    // just the property's own name.
    EXPECT_EQ(TextOf(*child[0], "id"), "Parent|Child");
    EXPECT_EQ(TextOf(*child[0], "label"), "Child");
    EXPECT_EQ(KindOf(*child[0]), "KZelUIWidgetInteger");
    ASSERT_EQ(WidgetsOf(*widgets[2]).size(), 1u);
    EXPECT_EQ(TextOf(*WidgetsOf(*widgets[2])[0], "id"), "weighted|part");

    // An enum's values become choice widgets nested in its list, in the order they were added,
    // with the value as both id and label.
    const auto choices = WidgetsOf(*widgets[3]);
    ASSERT_EQ(choices.size(), 3u);
    const char* const values[] = {"fast", "good", "best"};
    // Starts below zero so that a first choice numbered 0 passes. The numbers have to rise but
    // need not be consecutive.
    int previous = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        EXPECT_EQ(KindOf(*choices[i]), "KZelUIWidgetChoice");
        EXPECT_EQ(TextOf(*choices[i], "id"), values[i]);
        EXPECT_EQ(TextOf(*choices[i], "label"), values[i]);
        const int number = NumberOf(choices[i]->GetName(), "UIWidgetChoice");
        EXPECT_GT(number, previous);
        previous = number;
    }
}

// If the first widget gets n, the second gets n + 1, the matrix uses up n + 2 without making a
// widget, and the third gets n + 3. The checks are relative to n because earlier tests in the same
// process may have taken numbers.
TEST_F(UIDefinitionBuilderTest, WidgetNumbersContinueAcrossBuilders)
{
    const KZelProperty size = Add("size", DTFloat);
    const KZelProperty matrix = Add("matrix", DTDouble44);
    KZelUIDefinitionBuilder first;
    first.Build(size);
    KZelUIDefinitionBuilder second;
    second.Build(size);
    // A property without a widget still takes its number.
    KZelUIDefinitionBuilder none;
    none.Build(matrix);
    // A property without a widget kind still yields a definition, just an empty one, unlike the
    // property of no object below, which yields null.
    ASSERT_NE(none.GetUIDefinition(), nullptr);
    EXPECT_TRUE(WidgetsOf(*none.GetUIDefinition()).empty());
    KZelUIDefinitionBuilder third;
    third.Build(size);

    const int n = NumberOf(WidgetsOf(*first.GetUIDefinition())[0]->GetName(), "UIWidget");
    EXPECT_EQ(NumberOf(WidgetsOf(*second.GetUIDefinition())[0]->GetName(), "UIWidget"), n + 1);
    EXPECT_EQ(NumberOf(WidgetsOf(*third.GetUIDefinition())[0]->GetName(), "UIWidget"), n + 3);

    // A property of no object builds nothing.
    KZelUIDefinitionBuilder lone;
    lone.Build(KZelProperty());
    EXPECT_EQ(lone.GetUIDefinition(), nullptr);
}

TEST(UIDefinitionBuilderNumbers, TheFirstWidgetOfAProcessIsNumberZero)
{
    // A fresh process, so that no other test has taken a number yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test program anew for the child, where the default style would
    // fork with the numbers already taken. The child reports through its exit status: 0 when the
    // names are UIWidget0 and UIWidget1, otherwise 1. The inner block ends the builders' lifetime
    // before the manager is destroyed, and numbered is declared outside it to keep the result.
    EXPECT_EXIT(
        {
            KZelSdkManager* manager = KZelSdkManager::Create();
            bool numbered = false;
            {
                KZelObject* object = KZelObject::Create(manager, "shown");
                const KZelProperty size = KZelProperty::Create(object, DTFloat, "size");
                KZelUIDefinitionBuilder first;
                first.Build(size);
                KZelUIDefinitionBuilder second;
                second.Build(size);
                const auto firstWidgets = WidgetsOf(*first.GetUIDefinition());
                const auto secondWidgets = WidgetsOf(*second.GetUIDefinition());
                numbered = firstWidgets.size() == 1 && secondWidgets.size() == 1 &&
                           std::strcmp(firstWidgets[0]->GetName(), "UIWidget0") == 0 &&
                           std::strcmp(secondWidgets[0]->GetName(), "UIWidget1") == 0;
            }
            manager->Destroy();
            std::exit(numbered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(UIDefinitionBuilderTest, TheDocumentAnObjectNamesIsImportedAlongItsReferences)
{
    ScratchFolder folder;
    WriteBytes(folder / "glass.v2.ui", "<brxui><PageInfo><Title>Glass</Title></PageInfo>"
                                       "<Fields><Float id='ior'/></Fields></brxui>");
    KZelObject* referenced = KZelObject::Create(mManager, "template");
    // The clone refers back to the original. The text is set on the original after cloning, so the
    // clone can find it only through that reference.
    KZelObject* object = referenced->Clone(KZelObject::eZelCloneReference);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetReferenceTo(), referenced);
    SetText(*referenced, "UIDefinition", (folder / "glass.v2.ui").c_str());

    KZelUIDefinitionBuilder builder;
    builder.Build(*object);
    const KZelUIDefinition* imported = builder.GetUIDefinition();
    ASSERT_NE(imported, nullptr);
    // The definition is named after the file without its folder and last extension: "glass.v2.ui"
    // gives "glass.v2", keeping the inner dot.
    EXPECT_STREQ(imported->GetName(), "glass.v2");
    EXPECT_EQ(TextOf(*imported, "Title"), "Glass");

    // A document that cannot be read leaves the definition imported before.
    SetText(*referenced, "UIDefinition", (folder / "missing.ui").c_str());
    // The read failure is announced on standard output. The capture covers both failing builds and
    // is checked at the end of the test.
    testing::internal::CaptureStdout();
    builder.Build(*object);
    // Compares pointers: the failed build must leave the earlier definition in place, not replace
    // it with an equal or a generated one.
    EXPECT_EQ(builder.GetUIDefinition(), imported);
    // A fresh builder then holds nothing at all.
    KZelUIDefinitionBuilder fresh;
    fresh.Build(*object);
    // A named document that cannot be read does not fall back to a generated definition.
    EXPECT_EQ(fresh.GetUIDefinition(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot read file"), std::string::npos);
}

TEST_F(UIDefinitionBuilderTest, ADocumentAlwaysGetsAGeneratedDefinition)
{
    ScratchFolder folder;
    WriteBytes(folder / "doc.ui", "<brxui><Fields><Float id='x'/></Fields></brxui>");
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    // The file exists and is well formed, so an import would succeed and name the definition
    // "doc". The generated name shows that a document's own text is not followed.
    SetText(*document, "UIDefinition", (folder / "doc.ui").c_str());
    KZelUIDefinitionBuilder builder;
    builder.Build(*document);
    ASSERT_NE(builder.GetUIDefinition(), nullptr);
    EXPECT_STREQ(builder.GetUIDefinition()->GetName(), "UIDefinitionBuilder");
}

/// Shows booleans as buttons.
class ButtonBuilder : public KZelUIDefinitionBuilder
{
protected:
    // Returning null leaves the choice to the base builder, which is how size still gets its float
    // widget. A widget returned here needs no id, because the builder fills it in afterwards.
    KZelUIWidgetDefinition* SpecificCreateWidgetDefinition(KZelProperty property) override
    {
        if (property.GetPropertyDataType() != DTBool)
            return nullptr;
        return MakeWidget(*property.GetZelObject()->GetZelSdkManager(), "Button");
    }
};

TEST_F(UIDefinitionBuilderTest, ADerivedBuilderChoosesItsOwnWidgets)
{
    Add("on", DTBool);
    Add("size", DTFloat);
    ButtonBuilder builder;
    builder.Build(*mObject);
    // The inner index picks the root property's panel, for which the override returned null as
    // well; the widgets compared are those nested in it.
    const auto widgets = WidgetsOf(*WidgetsOf(*builder.GetUIDefinition())[0]);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(KindOf(*widgets[0]), "KZelUIWidgetButton");
    EXPECT_EQ(TextOf(*widgets[0], "id"), "on");
    EXPECT_EQ(KindOf(*widgets[1]), "KZelUIWidgetFloat");
}

} // namespace
