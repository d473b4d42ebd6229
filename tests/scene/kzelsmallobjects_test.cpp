// The small objects scenes carry: display layers, swatch scenes, selection nodes and sets,
// containers and their templates, references and environments.

#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"
#include "../support/templatechecks.h"

#include "object/kzeldatatype.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzeldisplaylayer.h"
#include "scene/kzelenvironment.h"
#include "scene/kzelreference.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "scene/kzelswatchscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using SmallObjectsTest = zeltest::ObjectTest;

// Copies the array so that a whole sequence, order included, can be compared in one expectation.
std::vector<int> Ints(const KArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array[i]);
    return values;
}

// Appends without clearing, so the array holds just these values only if it was empty before.
void Fill(KArrayTemplate<int>& array, std::initializer_list<int> values)
{
    for (int value : values)
        array.Add(value);
}

} // namespace

TEST_F(SmallObjectsTest, ADisplayLayerIsShownUnfrozenGrey)
{
    KZelDisplayLayer* layer = Make<KZelDisplayLayer>("layer");
    ASSERT_NE(layer, nullptr);
    const struct
    {
        const char* mName;
        const KZelDataType* mType;
    } rows[] = {{"Color", &DTColor3}, {"Show", &DTBool}, {"Freeze", &DTBool}, {"LODBox", &DTBool}};
    // Walks the properties in step with the rows, so their order matters as much as their names.
    // After the fourth row the walk must have run out, which makes an extra property fail the test
    // too.
    KZelProperty property = layer->GetFirstProperty();
    for (const auto& row : rows) {
        ASSERT_TRUE(property.IsValid()) << row.mName;
        EXPECT_STREQ(property.GetCStrName(), row.mName);
        EXPECT_TRUE(property.GetPropertyDataType() == *row.mType);
        property = layer->GetNextProperty(property);
    }
    EXPECT_FALSE(property.IsValid());
    EXPECT_EQ(layer->Color.Get(), zelVectorTemplate3<double>(0.8, 0.8, 0.8));
    EXPECT_TRUE(layer->Show.Get());
    EXPECT_FALSE(layer->Freeze.Get());
    EXPECT_FALSE(layer->LODBox.Get());
}

TEST_F(SmallObjectsTest, AnObjectBelongsToOneDisplayLayerAtMost)
{
    KZelDisplayLayer* first = Make<KZelDisplayLayer>("first");
    KZelDisplayLayer* second = Make<KZelDisplayLayer>("second");
    // Three kinds of collection are needed because the rule is not symmetric: an exclusive
    // collection refuses a layer's member, a layer accepts an exclusive collection's member, and a
    // plain collection takes a layer's member.
    KZelCollectionExclusive* exclusive = Make<KZelCollectionExclusive>("exclusive");
    KZelCollection* plain = Make<KZelCollection>("plain");
    KZelObject* object = Make<KZelObject>("object");
    KZelObject* other = Make<KZelObject>("other");
    ASSERT_TRUE(first && second && exclusive && plain && object && other);

    EXPECT_FALSE(first->AddMember(nullptr));
    EXPECT_TRUE(first->AddMember(object));
    // The object is refused, not moved over; IsMember confirms that the failed call left nothing
    // behind.
    EXPECT_FALSE(second->AddMember(object));
    EXPECT_FALSE(second->IsMember(object));
    EXPECT_TRUE(plain->AddMember(object));
    EXPECT_FALSE(exclusive->AddMember(object)) << "a display layer is an exclusive collection";

    // A plain exclusive collection is no display layer: its member may still join one.
    EXPECT_TRUE(exclusive->AddMember(other));
    EXPECT_TRUE(second->AddMember(other));
}

TEST_F(SmallObjectsTest, ASwatchRendersAssetsOfItsTypeAndListedNames)
{
    KZelSwatchScene* swatch = Make<KZelSwatchScene>("swatch");
    ASSERT_NE(swatch, nullptr);
    // Makes an object whose InternalType string is what the swatch compares with its AssetType. A
    // null type leaves the property out altogether, which is a different case from a type that
    // does not match.
    auto asset = [this](const char* name, const char* type) {
        KZelObject* object = Make<KZelObject>(name);
        if (type)
            KZelTypedProperty<KString>(KZelProperty::Create(object, DTString, "InternalType")).Set(KString(type));
        return object;
    };
    KZelObject* bravo = asset("Bravo", "shader");
    // The name is a prefix of the listed name Bravo, so a search for the text anywhere in the list
    // would accept it by mistake.
    KZelObject* prefix = asset("Bra", "shader");
    KZelObject* alpha = asset("Alpha", "shader");
    KZelObject* light = asset("Bravo", "light");
    KZelObject* untyped = asset("Bravo", nullptr);

    // The swatch is configured in steps, and the order matters: without a type nothing fits, with
    // a type alone the name is free, and only a list narrows the names.
    EXPECT_EQ(swatch->CanRenderAsset(bravo), KZelSwatchScene::eSwatchIncompatible) << "no asset type yet";
    swatch->AssetType.Set(KString("shader"));
    EXPECT_EQ(swatch->CanRenderAsset(bravo), KZelSwatchScene::eSwatchCompatible) << "no list: every name";
    // The colon separates whole names. Bra has the right type but is not listed, hence
    // eSwatchTypeOnly; the light called Bravo is listed, but its wrong type already makes it
    // incompatible.
    swatch->AssetRender.Set(KString("Alpha:Bravo"));

    const struct
    {
        const KZelObject* mAsset;
        KZelSwatchScene::ESwatchSceneComptability mAnswer;
    } cases[] = {
        {bravo, KZelSwatchScene::eSwatchCompatible},  {alpha, KZelSwatchScene::eSwatchCompatible},
        {prefix, KZelSwatchScene::eSwatchTypeOnly},   {light, KZelSwatchScene::eSwatchIncompatible},
        {untyped, KZelSwatchScene::eSwatchIncompatible}, {nullptr, KZelSwatchScene::eSwatchIncompatible},
    };
    // One of the assets is null, so the failure message must not ask it for a name.
    for (const auto& c : cases)
        EXPECT_EQ(swatch->CanRenderAsset(c.mAsset), c.mAnswer) << (c.mAsset ? c.mAsset->GetName() : "null");

    // A reference answers for what it refers to.
    KZelObject* reference = bravo->Clone(KZelObject::eZelCloneReference);
    ASSERT_NE(reference, nullptr);
    // The clone does not come from Make, so it is entered in the fixture's list by hand.
    mObjects.push_back(reference);
    ASSERT_TRUE(reference->IsAReferenceTo());
    EXPECT_EQ(swatch->CanRenderAsset(reference), KZelSwatchScene::eSwatchCompatible);
}

TEST_F(SmallObjectsTest, ASelectionNodeLeavesItsSetWhenItsObjectGoes)
{
    KZelSelectionSet* set = Make<KZelSelectionSet>("set");
    KZelSelectionNode* node = Make<KZelSelectionNode>("node");
    KZelObject* first = Make<KZelObject>("first");
    KZelObject* second = Make<KZelObject>("second");
    ASSERT_TRUE(set && node && first && second);
    EXPECT_TRUE(set->FindProperty("SelectionSetAnnotation").IsValid());
    // A selection node is valid only while it has an object; the end of the test returns to this
    // state.
    EXPECT_FALSE(node->IsValid());
    EXPECT_EQ(node->GetSelectionObject(), nullptr);

    ASSERT_TRUE(node->SetSelectionObject(first));
    ASSERT_TRUE(set->AddMember(node));
    // One remaining source shows that the first object was dropped. That exchange must not set off
    // the departure from the set that a plain disconnect causes below.
    ASSERT_TRUE(node->SetSelectionObject(second));
    EXPECT_EQ(node->GetSelectionObject(), second);
    EXPECT_EQ(node->GetSrcObjectCount(), 1);
    EXPECT_TRUE(set->IsMember(node)) << "replacing the object keeps the node in its set";

    // Nothing removes the node from the set explicitly; losing its object is enough.
    ASSERT_TRUE(node->DisconnectSrcObject(second));
    EXPECT_FALSE(set->IsMember(node));
    EXPECT_FALSE(node->IsValid());
}

TEST_F(SmallObjectsTest, ASelectionSetHandsOutItsNodesAndTheirIndices)
{
    KZelSelectionSet* set = Make<KZelSelectionSet>("set");
    KZelSelectionNode* node = Make<KZelSelectionNode>("node");
    KZelObject* mesh = Make<KZelObject>("mesh");
    KZelObject* whole = Make<KZelObject>("whole");
    KZelObject* unselected = Make<KZelObject>("unselected");
    ASSERT_TRUE(set && node && mesh && whole && unselected);
    ASSERT_TRUE(node->SetSelectionObject(mesh));
    Fill(node->mVertexIndices, {1, 2});
    Fill(node->mEdgeIndices, {3});
    Fill(node->mPolygonIndices, {4, 5, 6});
    // The component lists are pointers to the node's own arrays, with the polygons at position 2,
    // so code that loops over the lists sees the same data as the named members.
    EXPECT_EQ(node->mComponentLists[2], &node->mPolygonIndices);
    // The set holds both kinds of member: an object added directly and a node that stands for the
    // mesh. The mesh itself is never added.
    ASSERT_TRUE(set->AddMember(whole));
    ASSERT_TRUE(set->AddMember(node));

    KArrayTemplate<KZelSelectionNode*> nodes;
    KArrayTemplate<KZelObject*> direct;
    // Filled beforehand with an object outside the set, to show that the call adds to the array:
    // the direct member lands at position 1, after this one.
    direct.Add(unselected);
    set->GetSelectionNodesAndDirectObjects(nodes, direct);
    ASSERT_EQ(nodes.GetCount(), 1);
    EXPECT_EQ(nodes[0], node);
    ASSERT_EQ(direct.GetCount(), 2) << "appended to";
    EXPECT_EQ(direct[1], whole);

    KArrayTemplate<int> indices;
    // The index getters accept either the selected object or its selection node. Unlike the call
    // above they replace the content: after {1, 2}, the edge query leaves {3} and not {1, 2, 3}.
    set->GetVertexSelection(mesh, indices);
    EXPECT_EQ(Ints(indices), (std::vector<int>{1, 2}));
    set->GetEdgeSelection(node, indices);
    EXPECT_EQ(Ints(indices), (std::vector<int>{3}));
    set->GetFaceSelection(mesh, indices);
    EXPECT_EQ(Ints(indices), (std::vector<int>{4, 5, 6}));
    // When nothing is found the array is not cleared, so a caller that reuses one array cannot
    // tell a miss from a hit by its content.
    set->GetFaceSelection(unselected, indices);
    EXPECT_EQ(Ints(indices), (std::vector<int>{4, 5, 6})) << "left as it was";
    set->GetVertexSelection(nullptr, indices);
    EXPECT_EQ(indices.GetCount(), 3);
}

TEST_F(SmallObjectsTest, AContainerComesWithItsTemplate)
{
    KZelContainer* container = Make<KZelContainer>("rig");
    ASSERT_NE(container, nullptr);
    KZelContainerTemplate* containerTemplate = container->GetContainerTemplate();
    ASSERT_NE(containerTemplate, nullptr);
    EXPECT_STREQ(containerTemplate->GetName(), "rig");
    // The template is reached through its getter and is not a source connection, so walking the
    // container's sources does not find it.
    EXPECT_FALSE(container->IsConnectedSrcObject(containerTemplate)) << "an object of its own";
    for (const char* name : {"templateName", "templatePath", "templateVersion", "viewName"})
        EXPECT_TRUE(container->FindProperty(name, DTString).IsValid()) << name;
    for (const char* name : {"containerTemplateName", "containerTemplatePath", "containerTemplatePackageName",
                             "containerTemplateVersion"})
        EXPECT_TRUE(containerTemplate->FindProperty(name, DTString).IsValid()) << name;

    KZelProperty made = container->CreateProperty(KString("extra"), DTDouble, KString("Extra"));
    ASSERT_TRUE(made.IsValid());
    EXPECT_TRUE(made.GetPropertyDataType() == DTDouble);
    // The name alone decides: asking again with another type hands back the existing double
    // property and does not make a second one.
    EXPECT_EQ(container->CreateProperty(KString("extra"), DTBool, KString("")), made);

    containerTemplate->AddExtendTemplatePath("base.xml");
    // A null path still takes up an entry and is stored as an empty string. That keeps it apart
    // from an index past the end, which answers null.
    containerTemplate->AddExtendTemplatePath(nullptr);
    ASSERT_EQ(containerTemplate->GetExtendTemplateCount(), 2);
    EXPECT_STREQ(containerTemplate->GetExtendTemplatePathAt(0), "base.xml");
    EXPECT_STREQ(containerTemplate->GetExtendTemplatePathAt(1), "");
    EXPECT_EQ(containerTemplate->GetExtendTemplatePathAt(2), nullptr);
    containerTemplate->ClearExtendTemplatePath();
    EXPECT_EQ(containerTemplate->GetExtendTemplateCount(), 0);
}

TEST_F(SmallObjectsTest, AContainerTakesItsTemplateAlong)
{
    // Taken before anything is created, so the count returns to it only if the container and its
    // template are both gone.
    const int before = mManager->GetObjectCount();
    // Either of the two may be destroyed first, and both orders have to end with the same count.
    for (const bool templateFirst : {false, true}) {
        KZelContainer* container = KZelContainer::Create(mManager, "rig");
        ASSERT_NE(container, nullptr);
        ASSERT_NE(container->GetContainerTemplate(), nullptr);
        if (templateFirst) {
            container->GetContainerTemplate()->Destroy();
            // The container must forget a template that went first, or its own destruction would
            // reach for an object that no longer exists.
            EXPECT_EQ(container->GetContainerTemplate(), nullptr);
        }
        container->Destroy();
        EXPECT_EQ(mManager->GetObjectCount(), before) << templateFirst;
    }
}

TEST_F(SmallObjectsTest, TemplateFilesNameTheTemplatesTheyExtend)
{
    KZelContainerTemplate* containerTemplate = Make<KZelContainerTemplate>("template");
    ASSERT_NE(containerTemplate, nullptr);
    const zeltest::ScratchFolder folder;
    struct Case
    {
        const char* mName;
        const char* mText;
        // The expected paths in document order; an empty list means the file names none.
        std::vector<std::string> mPaths;
    };
    // An extends counts only as a direct child of a template below a templates root. In "nested",
    // the one inside the group and the one outside a template are skipped, while a missing and an
    // empty attribute give one empty path each, hence two empty strings. The root name is
    // case-sensitive. In "malformed" the closing root tag is absent, and the complete extends
    // before it is not reported either.
    const Case cases[] = {
        {"two", "<templates><template><extends template='a.xml'/></template>"
                "<!-- note --><template name='x'><extends template='b.xml'/></template></templates>",
         {"a.xml", "b.xml"}},
        {"nested", "<templates><template><group><extends template='deep'/></group>"
                   "<extends/><extends template=''/></template><extends template='loose'/></templates>",
         {"", ""}},
        {"case", "<Templates><template><extends template='a'/></template></Templates>", {}},
        {"foreign", "<library><template><extends template='a'/></template></library>", {}},
        {"malformed", "<templates><template><extends template='a'/></template>", {}},
        {"empty", "", {}},
        // An external entity is never read, a DTD never loaded, the paths never opened.
        {"entity", "<!DOCTYPE templates [<!ENTITY secret SYSTEM '/etc/passwd'>]>"
                   "<templates><template><extends template='&secret;'/></template></templates>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string path = folder / c.mName;
        zeltest::WriteBytes(path, c.mText);
        EXPECT_EQ(zeltest::TemplatePaths(*containerTemplate, path), c.mPaths);
        // The helper answers with a text, and an empty one means that it found nothing broken. It
        // runs on each case, including those without paths.
        EXPECT_EQ(zeltest::TemplatePromiseBroken(*containerTemplate, path), "");
    }
    // This path was never written, so a file that cannot be opened behaves like one without
    // templates.
    EXPECT_TRUE(zeltest::TemplatePaths(*containerTemplate, folder / "missing").empty());
    KArrayTemplate<KString*> none;
    // A null file name must leave the array as it was.
    containerTemplate->ParseTemplateFile(nullptr, none);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(SmallObjectsTest, TemplateInputsThatOnceFailedGetAClearAnswer)
{
    KZelContainerTemplate* containerTemplate = Make<KZelContainerTemplate>("template");
    ASSERT_NE(containerTemplate, nullptr);
    const zeltest::ScratchFolder folder;
    // No expected paths are listed for these inputs; each only has to pass the general check, so
    // further inputs need no change here.
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("scene", "containertemplate")) {
        SCOPED_TRACE(input.mName);
        // Each round writes to the same path, so one input is checked before the next takes its
        // place.
        const std::string path = folder / "input.xml";
        zeltest::WriteBytes(path, input.mBytes);
        EXPECT_EQ(zeltest::TemplatePromiseBroken(*containerTemplate, path), "");
    }
}

TEST_F(SmallObjectsTest, ReferencesAndEnvironmentsAreDescribedByProperties)
{
    KZelReference* reference = Make<KZelReference>("ref");
    KZelEnvironment* environment = Make<KZelEnvironment>("env");
    ASSERT_TRUE(reference && environment);
    const char* strings[] = {"ReferenceFilePath", "ReferenceNameSpace", "ReferenceNodeName", "ProxyManagerName",
                             "ProxyTag"};
    // The type is part of the lookup, and the value is read as well: the strings must exist and
    // start out empty, whereas the flags below only have to exist.
    for (const char* name : strings)
        EXPECT_EQ(KZelTypedProperty<KString>(reference->FindProperty(name, DTString)).Get(), "") << name;
    for (const char* name : {"IsLoaded", "IsLocked", "IsOriginalProxy", "IsActiveProxy"})
        EXPECT_TRUE(reference->FindProperty(name, DTBool).IsValid()) << name;
    EXPECT_EQ(reference->ReferenceDepth.Get(), 0);

    EXPECT_FALSE(environment->ProvidesLighting());
    // The answer follows a bool property of this name on the object, so creating and setting one
    // is enough to turn it from false to true.
    KZelTypedProperty<bool> lighting(KZelProperty::Create(environment, DTBool, "ProvidesLighting"));
    lighting.Set(true);
    EXPECT_TRUE(environment->ProvidesLighting());
}
