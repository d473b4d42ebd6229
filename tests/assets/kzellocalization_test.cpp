/*
 * Checks translation tables and the manager that picks one per locale, using XLIFF files written
 * into scratch folders. The table tests fill a table by hand or from a file, then read it by key
 * and by index. The manager tests lay out a folder of files, then ask which locales are found,
 * loaded and current. Tables from Create or LoadXLIFF belong to the test and sit in a TablePtr,
 * while pointers got from a manager are borrowed and stay raw.
 */
#include "assets/kzellocalization.h"
#include "assets/kzellocalizationmanager.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

struct TableDeleter
{
    // unique_ptr does not call its deleter for a null pointer, so a failed load can be held in a
    // TablePtr and the table needs no check here.
    void operator()(KZelLocalization* table) const
    {
        // The destructor has to run first, while the memory it works on still exists; ZelSdkFree
        // then returns the block to the SDK's allocator, which plain delete would bypass.
        table->~KZelLocalization();
        ZelSdkFree(table);
    }
};
typedef std::unique_ptr<KZelLocalization, TableDeleter> TablePtr;

// Flattens one row to "id|source|target", or "none" for an index the table refuses, so that a
// whole row is checked in one comparison.
std::string Entry(const KZelLocalization& table, int index)
{
    // The "-" marks an output the call left untouched: a row stored without a source must come
    // back as "greeting||salut", not "greeting|-|salut".
    KString id("-"), source("-"), target("-");
    if (!table.GetLocalizedMessageByIndex(index, &id, &source, &target))
        return "none";
    return std::string(id.Buffer()) + "|" + source.Buffer() + "|" + target.Buffer();
}

TEST(Localization, LookupsAnswerTheTranslationOrTheCallersOwnPointer)
{
    TablePtr table(KZelLocalization::Create("fr"));
    ASSERT_TRUE(table);
    // Six calls leave three rows. The last replaces the first under "Greeting", the call with
    // empty id and source has no key, and the one with a null target stores nothing.
    table->AddLocalizedMessage("Greeting", "Hello", "Bonjour");
    table->AddLocalizedMessage("greeting", nullptr, "salut");
    table->AddLocalizedMessage(nullptr, "Yes", "Oui");
    table->AddLocalizedMessage("", "", "ignored");
    table->AddLocalizedMessage("Lost", "x", nullptr);
    table->AddLocalizedMessage("Greeting", "Hi", "Coucou");

    EXPECT_STREQ(table->GetLocalizedMessage("Greeting", nullptr), "Coucou") << "the last call for a key wins";
    EXPECT_STREQ(table->GetLocalizedMessage("greeting", "d"), "salut") << "keys keep their letter case";
    EXPECT_STREQ(table->GetLocalizedMessage("Yes", nullptr), "Oui") << "keyed by the source text";
    const char* absent = "Absent";
    const char* fallback = "fallback";
    // EXPECT_EQ compares addresses here, not text: a miss hands back the caller's own fallback or,
    // without one, the key pointer itself. The result therefore lives no longer than the caller's
    // string.
    EXPECT_EQ(table->GetLocalizedMessage(absent, nullptr), absent);
    EXPECT_EQ(table->GetLocalizedMessage(absent, fallback), fallback);
    EXPECT_EQ(table->GetLocalizedMessage(nullptr, nullptr), nullptr);
    EXPECT_FALSE(table->HasLocalizedMessage(""));
    EXPECT_FALSE(table->HasLocalizedMessage("Lost"));

    EXPECT_EQ(table->GetLocalizedCount(), 3);
    // Rows are ordered by the character codes of their keys: 'G' is 71, 'Y' 89 and 'g' 103.
    EXPECT_EQ(Entry(*table, 0), "Greeting|Hi|Coucou") << "upper case sorts first";
    EXPECT_EQ(Entry(*table, 1), "Yes|Yes|Oui");
    // A missing source reads back as an empty string, whereas a missing id, as in the row before,
    // reads back as the source text.
    EXPECT_EQ(Entry(*table, 2), "greeting||salut");
    EXPECT_EQ(Entry(*table, 3), "none");
    EXPECT_EQ(Entry(*table, -1), "none");
}

// For a "fr" table the first and last file elements fit, the first although its source language is
// in capitals. They give "one", "two", "Three" and "six"; "four" is dropped because a comment
// precedes its text.
const char* kXliff = R"(<?xml version="1.0" encoding="utf-8"?>
<xliff version="1.2">
  <file source-language="EN" target-language="fr"><body>
    <trans-unit id="one"><source>One</source><target>Un</target></trans-unit>
    <trans-unit id="two"><target>Deux</target></trans-unit>
    <trans-unit><source>Three</source><target>Trois</target></trans-unit>
    <trans-unit id="four"><source>Four</source><target><!-- c -->Quatre</target></trans-unit>
  </body></file>
  <file source-language="en" target-language="de"><body>
    <trans-unit id="one"><source>One</source><target>Eins</target></trans-unit>
  </body></file>
  <file target-language="fr"><body>
    <trans-unit id="five"><source>Five</source><target>Cinq</target></trans-unit>
  </body></file>
  <file source-language="en" target-language=""><body>
    <trans-unit id="six"><source>Six</source><target>Six!</target></trans-unit>
  </body></file>
</xliff>
)";

TEST(Localization, ReadsTheFilesThatFitItsLocale)
{
    zeltest::ScratchFolder folder;
    zeltest::WriteBytes(folder / "fr.xlf", kXliff);
    TablePtr table(LoadXLIFF("fr", (folder / "fr.xlf").c_str()));
    ASSERT_TRUE(table);
    // "one" also occurs in the German file element further down. Since a later message replaces an
    // earlier one, "Un" shows that element was skipped.
    EXPECT_STREQ(table->GetLocalizedMessage("one", nullptr), "Un");
    EXPECT_STREQ(table->GetLocalizedMessage("two", nullptr), "Deux");
    EXPECT_STREQ(table->GetLocalizedMessage("Three", nullptr), "Trois");
    EXPECT_STREQ(table->GetLocalizedMessage("six", nullptr), "Six!") << "an empty target language fits";
    EXPECT_FALSE(table->HasLocalizedMessage("four")) << "a target that does not begin with text";
    EXPECT_FALSE(table->HasLocalizedMessage("five")) << "a file without source language";
    EXPECT_EQ(table->GetLocalizedCount(), 4);

    zeltest::WriteBytes(folder / "bad.xlf", "<xliff><file");
    EXPECT_EQ(LoadXLIFF("fr", (folder / "bad.xlf").c_str()), nullptr);
    EXPECT_EQ(LoadXLIFF("fr", (folder / "missing.xlf").c_str()), nullptr);
    // The cast selects the overload that fills an existing table and answers a bool; a bare
    // nullptr would not say which overload is meant.
    EXPECT_FALSE(LoadXLIFF(static_cast<KZelLocalization*>(nullptr), (folder / "fr.xlf").c_str()));
}

// Entity references lead into the document type and from there back to the references: the
// reader must neither follow them nor take their expansion as a translation.
TEST(Localization, EntityReferencesEndTheReadingOfNothing)
{
    zeltest::ScratchFolder folder;
    // Entity b leads to a, and a to the letter t. The file element names no target language, which
    // fits the "fr" table as well.
    zeltest::WriteBytes(folder / "fr.xlf", "<!DOCTYPE xliff[<!ENTITY a \"t\"><!ENTITY b \"&a;\">]><xliff>"
                                           "<file source-language=\"en\"><body>"
                                           "<trans-unit id=\"u\"><target>&b;</target></trans-unit>"
                                           "<trans-unit id=\"v\"><target>V&b;</target></trans-unit>"
                                           "</body></file></xliff>");
    TablePtr table(LoadXLIFF("fr", (folder / "fr.xlf").c_str()));
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->HasLocalizedMessage("u"));
    EXPECT_STREQ(table->GetLocalizedMessage("v", nullptr), "V") << "the text up to the reference";
    EXPECT_EQ(table->GetLocalizedCount(), 1);
}

// Inputs that once failed the fuzz target: each file is read or refused, and what was read is
// a table that can be walked.
TEST(Localization, FuzzRegressionsAreReadOrRefused)
{
    const std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("assets", "xliff");
    // Without this check an empty list would skip the loop and let the test pass having read
    // nothing.
    ASSERT_FALSE(inputs.empty());
    zeltest::ScratchFolder folder;
    for (const zeltest::RegressionInput& input : inputs) {
        const std::string path = folder / input.mName;
        zeltest::WriteBytes(path, input.mBytes);
        // The table is created here rather than by LoadXLIFF so that it is still at hand after a
        // refusal, when it must hold no rows from a half-read file.
        TablePtr table(KZelLocalization::Create("fr"));
        ASSERT_TRUE(table);
        if (!LoadXLIFF(table.get(), path.c_str())) {
            EXPECT_EQ(table->GetLocalizedCount(), 0) << input.mName;
            continue;
        }
        for (int i = 0; i < table->GetLocalizedCount(); ++i)
            EXPECT_NE(Entry(*table, i), "none") << input.mName;
    }
}

TEST(Localization, WrittenTablesReadBack)
{
    zeltest::ScratchFolder folder;
    TablePtr table(KZelLocalization::Create("ja"));
    // The source holds characters that XML reserves, so it survives the round trip only if the
    // writer escapes them.
    table->AddLocalizedMessage("id", "Source & <text>", "\xE7\xBF\xBB\xE8\xA8\xB3");
    table->AddLocalizedMessage(nullptr, "Only source", "Seule");
    table->AddLocalizedMessage("empty", nullptr, "");
    const std::string path = folder / "ja.xlf";
    ASSERT_TRUE(SaveXLIFF(table.get(), path.c_str()));
    // Both refusals come between the save and the load, so the file at path must also survive the
    // call with a null table.
    EXPECT_FALSE(SaveXLIFF(table.get(), ""));
    EXPECT_FALSE(SaveXLIFF(nullptr, path.c_str()));

    TablePtr back(LoadXLIFF("JA", path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetLocalizedMessage("id", nullptr), "\xE7\xBF\xBB\xE8\xA8\xB3");
    EXPECT_STREQ(back->GetLocalizedMessage("Only source", nullptr), "Seule");
    EXPECT_FALSE(back->HasLocalizedMessage("empty")) << "an empty target reads back as nothing";
    EXPECT_EQ(Entry(*back, 0), "Only source|Only source|Seule");
    // Had "empty" been kept, it would sort between these two rows and push "id" to index 2.
    EXPECT_EQ(Entry(*back, 1), "id|Source & <text>|\xE7\xBF\xBB\xE8\xA8\xB3");
}

// Builds a file with the single message "hello". It names no target language, so the same text
// serves every locale here; target goes in unescaped and must already be valid XML.
std::string Unit(const char* target)
{
    return std::string("<xliff><file source-language=\"en\"><body><trans-unit id=\"hello\"><target>") + target +
           "</target></trans-unit></body></file></xliff>";
}

TEST(LocalizationManager, FindsTheFamilysLocalesAndLoadsThemOnRequest)
{
    zeltest::ScratchFolder folder;
    // Four of these eight entries count: en, fr, ja and es. The prefix may differ in letter case
    // and an underscore may replace the dash, but the .txt and .XLF endings, the other prefix and
    // the directory are passed over.
    zeltest::WriteBytes(folder / "ZELLOG-en.xlf", Unit("Hello"));
    zeltest::WriteBytes(folder / "ZELLOG-fr.xlf", Unit("Bonjour"));
    zeltest::WriteBytes(folder / "zellog-ja.xlf", Unit("Konnichiwa"));
    zeltest::WriteBytes(folder / "ZELLOG_es.xlf", Unit("Hola"));
    zeltest::WriteBytes(folder / "ZELLOG-de.txt", Unit("Hallo"));
    zeltest::WriteBytes(folder / "ZELLOG-pt.XLF", Unit("Ola"));
    zeltest::WriteBytes(folder / "OTHER-it.xlf", Unit("Ciao"));
    std::filesystem::create_directory(folder / "ZELLOG-it.xlf");

    KZelLocalizationManager manager;
    manager.SetLocalizationRepositoryFolder(folder.Path().c_str());
    // An empty folder name is ignored, as the path expected below still starts with the first
    // folder.
    manager.SetLocalizationRepositoryFolder("");
    manager.SetLocalizationBaseNamePrefix("ZELLOG");
    EXPECT_STREQ(manager.GetLocalizationFileName("fr"), (folder / "ZELLOG-fr.xlf").c_str());

    ASSERT_EQ(manager.GetKnownLocaleCount(), 4);
    EXPECT_STREQ(manager.GetKnownLocale(0), "en");
    EXPECT_STREQ(manager.GetKnownLocale(1), "es");
    EXPECT_STREQ(manager.GetKnownLocale(2), "fr");
    EXPECT_STREQ(manager.GetKnownLocale(3), "ja");
    // An index out of range answers an empty string, not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(manager.GetKnownLocale(4), "");
    EXPECT_STREQ(manager.GetKnownLocale(-1), "");

    // No locale has been chosen yet, so the manager falls back to English.
    KZelLocalization* english = manager.GetCurrentLocalization();
    ASSERT_NE(english, nullptr);
    EXPECT_STREQ(english->GetLocalizedMessage("hello", nullptr), "Hello");

    ASSERT_TRUE(manager.SetCurrentLocalization("FR"));
    KZelLocalization* french = manager.GetCurrentLocalization();
    EXPECT_STREQ(french->GetLocalizedMessage("hello", nullptr), "Bonjour");
    EXPECT_TRUE(manager.SetCurrentLocalization("fr"));
    // The same pointer shows that choosing a loaded locale again keeps its table.
    EXPECT_EQ(manager.GetCurrentLocalization(), french);
    EXPECT_FALSE(manager.SetCurrentLocalization("de"));
    EXPECT_FALSE(manager.SetCurrentLocalization(nullptr));
    EXPECT_EQ(manager.GetCurrentLocalization(), french);
    // The file on disk is "zellog-ja.xlf", so a name built from the prefix and "JA" would miss it
    // where file names are case-sensitive.
    ASSERT_TRUE(manager.SetCurrentLocalization("JA"));
    EXPECT_STREQ(manager.GetCurrentLocalization()->GetLocalizedMessage("hello", nullptr), "Konnichiwa")
        << "the file found by the scan, whatever the letter case of its name";
    EXPECT_STREQ(manager.GetCurrentLocalization()->GetLocaleName(), "ja");

    // The reset also drops the choice of Japanese, whose file is still there. The English file
    // must be gone before the next question to the manager, because that question starts the new
    // scan.
    manager.ResetKnownLocales();
    std::filesystem::remove(folder / "ZELLOG-en.xlf");
    EXPECT_EQ(manager.GetCurrentLocalization(), nullptr) << "scanned again, without an English file";
    EXPECT_EQ(manager.GetKnownLocaleCount(), 3);
}

TEST(LocalizationManager, WithoutPrefixScansNothing)
{
    zeltest::ScratchFolder folder;
    zeltest::WriteBytes(folder / "ZELLOG-en.xlf", Unit("Hello"));
    KZelLocalizationManager manager;
    manager.SetLocalizationRepositoryFolder(folder.Path().c_str());
    EXPECT_EQ(manager.GetKnownLocaleCount(), 0);
    EXPECT_EQ(manager.GetCurrentLocalization(), nullptr);
    EXPECT_STREQ(manager.GetLocalizationBaseNamePrefix(), "");
}

TEST(LocalizationManager, ACallersLocaleFormsAFileNameOnlyFromLettersDigitsAndDashes)
{
    zeltest::ScratchFolder folder;
    const std::string repository = folder / "texts";
    std::filesystem::create_directory(repository);
    zeltest::WriteBytes(repository + "/ZELLOG-fr.xlf", Unit("Bonjour"));
    zeltest::WriteBytes(repository + "/ZELLOG-sr@latin.xlf", Unit("Zdravo"));
    KZelLocalizationManager manager;
    manager.SetLocalizationRepositoryFolder(repository.c_str());
    manager.SetLocalizationBaseNamePrefix("ZELLOG");

    // A readable table waits wherever each name would lead: none of them may be opened.
    for (const char* locale : {"../x", "a/b", "/../outside", "..\\..\\w", "x.y", "de DE"}) {
        // A path is formed even for names that will be refused. By the pattern prefix, dash,
        // locale, "a/b" leads to b.xlf inside a folder ZELLOG-a, so the parent has to be created
        // before the file can be written.
        const std::filesystem::path file = manager.GetLocalizationFileName(locale).Buffer();
        std::filesystem::create_directories(file.parent_path());
        zeltest::WriteBytes(file.string(), Unit("Escaped"));
        EXPECT_EQ(manager.GetLocalization(locale), nullptr) << locale;
    }
    // Written after the manager has already been asked for locales, so it is reached through the
    // name formed from the caller's text. The underscore is accepted too.
    zeltest::WriteBytes(repository + "/ZELLOG-pt_BR-2.xlf", Unit("Ola"));
    ASSERT_NE(manager.GetLocalization("pt_BR-2"), nullptr) << "a plain name still loads";
    ASSERT_NE(manager.GetLocalization("sr@latin"), nullptr) << "a locale the scan found is not a caller's name";
    EXPECT_STREQ(manager.GetLocalization("sr@latin")->GetLocalizedMessage("hello", nullptr), "Zdravo");

    KZelSdkManager* sdk = KZelSdkManager::Create();
    ASSERT_NE(sdk, nullptr);
    sdk->AddLocalization(&manager);
    ASSERT_TRUE(sdk->SetLocale("fr"));
    // The loop above left a readable file for this name, so the refusal comes from the name and
    // not from a missing file.
    EXPECT_FALSE(sdk->SetLocale("../x"));
    EXPECT_STREQ(sdk->Localize("hello", nullptr), "Bonjour") << "the current tables stay";
    // The manager is a local object that the SDK manager merely points to, so it is taken out
    // before Destroy and before it goes out of scope.
    sdk->RemoveLocalization(&manager);
    sdk->Destroy();
}

} // namespace
