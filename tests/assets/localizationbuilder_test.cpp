// The localization builder: the texts of a graph of objects collected for translators; and the
// localizer in front of the manager's localizations.

#include "uitest.h"

#include "assets/kzellocalization.h"
#include "assets/kzellocalizationbuilder.h"
#include "assets/kzellocalizationmanager.h"
#include "manager/kzelloadingstrategy.h"
#include "manager/kzelplugin.h"
#include "scene/kzeldocument.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

// Copies the builder's table as triples of identifier, source and target. The loop ends when the
// table has no message at the index, and a builder without a table gives an empty list. The tests
// compare whole lists, which stand in the byte order of the identifiers, so "Oiled" comes before
// "dark".
std::vector<Entry> EntriesOf(const KZelLocalizationBuilder& builder)
{
    std::vector<Entry> entries;
    const KZelLocalization* table = builder.GetLocalization();
    KString id, source, target;
    for (int i = 0; table && table->GetLocalizedMessageByIndex(i, &id, &source, &target); ++i)
        entries.emplace_back(id.Buffer(), source.Buffer(), target.Buffer());
    return entries;
}

class LocalizationBuilderTest : public ManagerTest
{
protected:
    // Each pair is an attribute name and its text. The object belongs to the manager and is
    // connected to nothing else, so a test builds its own graph.
    KZelObject* Object(const char* name, UIAttributes texts = {})
    {
        KZelObject* object = KZelObject::Create(mManager, name);
        for (const auto& text : texts)
            SetText(*object, text.first, text.second);
        return object;
    }
};

// The label is filed under the widget's id alone and the other texts under the id, a colon and the
// attribute: "btnOk" for "OK", but "btnOk:caption" for "Cancel". A widget's keyword is kept whole,
// so "a:b" is one text, and its description is left out.
TEST_F(LocalizationBuilderTest, UITextsAreKeyedByTheWidgetId)
{
    KZelLocalizationBuilder builder(*mManager);
    builder.buildLocalization(*MakeWidget(*mManager, "Button", {{"id", "btnOk"}, {"caption", "Cancel"},
                                                                 {"label", "OK"}, {"tooltip", "Closes"},
                                                                 {"keyword", "a:b"}, {"description", "not UI"}}));
    EXPECT_EQ(EntriesOf(builder), (std::vector<Entry>{{"btnOk", "OK", "OK"},
                                                      {"btnOk:caption", "Cancel", "Cancel"},
                                                      {"btnOk:keyword", "a:b", "a:b"},
                                                      {"btnOk:tooltip", "Closes", "Closes"}}));

    // Without an id each text is its own key; the widget's name is no text.
    KZelLocalizationBuilder anonymous(*mManager);
    anonymous.buildLocalization(*MakeWidget(*mManager, "Label", {{"label", "Size"}, {"minlabel", "Small"},
                                                                 {"maxlabel", ""}}));
    // The empty maxlabel gives no entry, so two of the three attributes are left.
    EXPECT_EQ(EntriesOf(anonymous), (std::vector<Entry>{{"Size", "Size", "Size"}, {"Small", "Small", "Small"}}));
}

// The name is both identifier and source, and the LocalizedUID becomes the target. Two objects
// share the name "Chair" and one has a LocalizedUID; the entry must end up the same in either
// order.
TEST_F(LocalizationBuilderTest, ALocalizedUIDTranslatesTheNameWhicheverObjectComesFirst)
{
    const std::vector<Entry> expected{{"Chair", "Chair", "chair_01"}};
    {
        KZelLocalizationBuilder builder(*mManager);
        builder.buildLocalization(*Object("Chair", {{"LocalizedUID", "chair_01"}}));
        // The second "Chair" has no LocalizedUID, and it must not replace the target "chair_01"
        // with its plain name.
        builder.buildLocalization(*Object("Chair"));
        EXPECT_EQ(EntriesOf(builder), expected);
    }
    {
        KZelLocalizationBuilder builder(*mManager);
        builder.buildLocalization(*Object("Chair"));
        EXPECT_EQ(EntriesOf(builder), (std::vector<Entry>{{"Chair", "Chair", "Chair"}}));
        // In this order the plain entry exists already, and the object with the LocalizedUID
        // replaces its target instead of adding a second entry.
        builder.buildLocalization(*Object("Chair", {{"LocalizedUID", "chair_01"}}));
        EXPECT_EQ(EntriesOf(builder), expected);
    }
    {
        // An empty identifier records nothing, nor does a name the asset builder made.
        KZelLocalizationBuilder builder(*mManager);
        // An empty LocalizedUID also keeps the name "Table" itself out of the table.
        builder.buildLocalization(*Object("Table", {{"LocalizedUID", ""}}));
        KZelObject* made = Object("Value");
        // The flag is added to those the object already has, so that the name is the only thing
        // treated differently.
        made->SetObjectFlags(made->GetObjectFlags() | 0x10000000u);
        builder.buildLocalization(*made);
        // An object without a name or texts adds nothing.
        builder.buildLocalization(*Object(""));
        EXPECT_TRUE(EntriesOf(builder).empty());
    }
}

// On an ordinary object the keyword is a list divided by colons. "wood:oak::dark" gives three
// entries, as the empty piece between the two colons is dropped, and so is the empty category.
TEST_F(LocalizationBuilderTest, KeywordsDescriptionsAndCategoriesAreTexts)
{
    KZelLocalizationBuilder builder(*mManager);
    KZelObject* oak = Object("", {{"keyword", "wood:oak::dark"}, {"description", "Oiled"}, {"category", ""}});
    EXPECT_TRUE(builder.buildLocalization(*oak));
    EXPECT_EQ(EntriesOf(builder), (std::vector<Entry>{{"Oiled", "Oiled", "Oiled"},
                                                      {"dark", "dark", "dark"},
                                                      {"oak", "oak", "oak"},
                                                      {"wood", "wood", "wood"}}));

    // Handled objects are skipped by later builds, even with new texts.
    SetText(*oak, "description", "Waxed");
    // The builder remembers which objects it has handled, by object and not by content. "Waxed"
    // therefore never enters the table, and asking through the root property makes no difference:
    // the count stays at 4.
    builder.buildLocalization(*oak);
    builder.buildLocalization(oak->GetRootProperty());
    EXPECT_EQ(EntriesOf(builder).size(), 4u);
}

// "Own" and "Shared" are connected to the library, "Shared" also to a second document, and
// "Instance" is connected to "Own". "Template" is connected to none of them and can be reached
// just as the object that "Instance" refers to.
TEST_F(LocalizationBuilderTest, TheWalkFollowsReferencesAndConnectionsButNotWhatADocumentShares)
{
    KZelDocument* library = KZelDocument::Create(mManager, "Library");
    KZelDocument* other = KZelDocument::Create(mManager, "Other");
    KZelObject* own = Object("Own");
    KZelObject* shared = Object("Shared");
    KZelObject* referenced = Object("Template");
    KZelObject* reference = referenced->Clone(KZelObject::eZelCloneReference);
    // The reference gets its own name so that it and the object it refers to can be told apart in
    // the result.
    reference->SetName("Instance");
    library->ConnectSrcObject(own);
    library->ConnectSrcObject(shared);
    other->ConnectSrcObject(shared);
    own->ConnectSrcObject(reference);
    KZelLocalizationBuilder builder(*mManager);
    // Starting from the root property, the walk leaves out "Shared", since it belongs to two
    // documents. The document's own name is a text as well.
    EXPECT_TRUE(builder.buildLocalization(library->GetRootProperty()));

    std::vector<std::string> names;
    for (const Entry& entry : EntriesOf(builder))
        names.push_back(std::get<1>(entry));
    EXPECT_EQ(names, (std::vector<std::string>{"Instance", "Library", "Own", "Template"}));

    // The object form also walks the sources the document shares.
    KZelLocalizationBuilder all(*mManager);
    // A new builder is used because the first one would skip the objects it has already handled.
    all.buildLocalization(*library);
    names.clear();
    for (const Entry& entry : EntriesOf(all))
        names.push_back(std::get<1>(entry));
    EXPECT_EQ(names, (std::vector<std::string>{"Instance", "Library", "Own", "Shared", "Template"}));
}

// A builder that has collected nothing still writes a valid file with an empty body. An empty
// name, a null name and a folder that does not exist are answered with false.
TEST_F(LocalizationBuilderTest, TheTableIsWrittenAsXliff)
{
    ScratchFolder folder;
    KZelLocalizationBuilder empty(*mManager);
    ASSERT_TRUE(empty.writeLocalization((folder / "empty.xlf").c_str()));
    const std::string written = ReadBytes(folder / "empty.xlf");
    EXPECT_NE(written.find("<body/>"), std::string::npos) << written;
    EXPECT_FALSE(empty.writeLocalization(""));
    EXPECT_FALSE(empty.writeLocalization(nullptr));
    EXPECT_FALSE(empty.writeLocalization((folder / "no/such/folder.xlf").c_str()));

    KZelLocalizationBuilder builder(*mManager);
    builder.buildLocalization(*MakeWidget(*mManager, "Button", {{"id", "btnOk"}, {"caption", "Cancel"}}));
    ASSERT_TRUE(builder.writeLocalization((folder / "ZELASSET-en.xlf").c_str()));
    // Reading the file back shows that the composed identifier with its colon survives writing and
    // loading.
    KZelLocalization* read = LoadXLIFF("en", (folder / "ZELASSET-en.xlf").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetLocalizedMessage("btnOk:caption", nullptr), "Cancel");
    // The table's memory belongs to the library's allocator, so it is destroyed in two steps,
    // destructor and then ZelSdkFree, and not with delete.
    read->~KZelLocalization();
    ZelSdkFree(read);
}

// The least a plugin needs in order to be started and stopped. Destroy deletes the object, so an
// instance that will be destroyed that way must come from new.
class SettingsPlugin : public KZelPlugin
{
public:
    SettingsPlugin() : KZelPlugin(KZelPluginDefinition("Settings", "1"), nullptr) {}
    void Destroy() override { delete this; }

protected:
    bool SpecificInitialize() override { return true; }
    bool SpecificTerminate() override { return true; }
};

class OneStrategy : public KZelLoadingStrategy
{
public:
    // The unloading must happen here, while this class is still whole. In the base class
    // destructor the call could no longer reach SpecificUnload of this class.
    ~OneStrategy() override { Unload(); }

protected:
    bool SpecificLoad(KZelPluginData& data) override
    {
        data.mPluginContainer->Register(*new SettingsPlugin);
        return true;
    }
    void SpecificUnload() override {}
};

// The builder takes a plugin through its settings object: one entry is the name of that object,
// "PluginSettings", and the other is the description set on it. Loading has to come first, because
// the test needs a started plugin with settings.
TEST_F(LocalizationBuilderTest, APluginGivesTheTextsOfItsSettings)
{
    OneStrategy strategy;
    KZelPluginData data;
    data.mSdkManager = mManager;
    ASSERT_EQ(strategy.Load(data), KZelLoadingStrategy::eAllLoaded);
    KZelPlugin* plugin = strategy.GetPlugins().GetFirst()->GetData();
    ASSERT_NE(plugin->GetPluginSettings(), nullptr);
    SetText(*plugin->GetPluginSettings(), "description", "Renders");

    KZelLocalizationBuilder builder(*mManager);
    EXPECT_TRUE(builder.buildLocalization(*plugin));
    EXPECT_EQ(EntriesOf(builder), (std::vector<Entry>{{"PluginSettings", "PluginSettings", "PluginSettings"},
                                                      {"Renders", "Renders", "Renders"}}));
    // This plugin was never loaded by a strategy. The builder still answers true. It lives on the
    // stack, so Destroy must not be called on it.
    SettingsPlugin unstarted;
    EXPECT_TRUE(builder.buildLocalization(unstarted));
}

TEST_F(LocalizationBuilderTest, TheLocalizerTranslatesThroughTheCurrentLocalizations)
{
    ScratchFolder folder;
    KZelLocalization* french = KZelLocalization::Create("fr");
    french->AddLocalizedMessage("Chair", "Chair", "Chaise");
    // The file name has to be the base name, a dash and the locale, since that is how the
    // localization manager below finds it after SetLocale("fr").
    ASSERT_TRUE(SaveXLIFF(french, (folder / "ZELASSET-fr.xlf").c_str()));
    french->~KZelLocalization();
    ZelSdkFree(french);
    KZelLocalizationManager localizations;
    localizations.SetLocalizationRepositoryFolder(folder.Path().c_str());
    localizations.SetLocalizationBaseNamePrefix("ZELASSET");
    mManager->AddLocalization(&localizations);
    ASSERT_TRUE(mManager->SetLocale("fr"));

    const KZelLocalizer localizer(*mManager);
    EXPECT_EQ(localizer.Translate("Chair"), "Chaise");
    // A text without a translation comes back unchanged, and an empty text stays empty.
    EXPECT_EQ(localizer.Translate("Table"), "Table");
    EXPECT_EQ(localizer.Translate(""), "");
    // The manager was given the address of a local object, so it has to be unregistered before the
    // test returns and the object is gone.
    mManager->RemoveLocalization(&localizations);
}

} // namespace
