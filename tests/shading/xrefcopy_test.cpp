// Copying the files that external references name into an output folder, and rewriting the
// references to name the copies.

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "core/kdir.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/kzellogmsg.h"
#include "object/kzelmessage.h"
#include "platform/files.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "shading/kzelprocessorxrefcopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

namespace fs = std::filesystem;

/// Every message logged, formatted, and its raw text.
class MessageLog : public KZelMessageListener
{
public:
    // One call adds one entry to both lists, so mRaw[i] and mText[i] describe the same message:
    // first with its placeholders, such as "{source}", then with the values filled in.
    void ReceiveLogMessage(KZelMessage* message) override
    {
        KString raw;
        message->Get(KZelLogMsg::sRawMessageName, raw);
        mRaw.push_back(raw.Buffer());
        char text[2048];
        KZelLogMsg::FormatMessage(*message, text, sizeof text, nullptr);
        mText.push_back(text);
    }
    std::vector<std::string> mRaw;
    std::vector<std::string> mText;
};

// Leaves the URL it is handed unchanged, so a test sees what the processor does when the handler
// offers no replacement.
class MissingLog : public KZelProcessorXRefCopy::KZelMissingUrlHandler
{
public:
    void MissingUrl(KString& url, KZelProperty& property) override
    {
        // The URL and the property's name are joined by a space, as in "missing.png Url", so one
        // comparison checks both arguments.
        mSeen.push_back(std::string(url.Buffer()) + " " + property.GetName().Buffer());
    }
    std::vector<std::string> mSeen;
};

// The texture is created in the document, which is why processing the document reaches the
// properties a test adds to it. The scratch folder holds the sources and, under "out", the copies.
class XRefCopyTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // The base's set-up comes first because the next line already uses mManager. The macro
        // also leaves this method if the base failed.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mManager->GetMessageEmitter().AddListener(mLog);
        fs::create_directories(mFolder / "doc");
        mDocument = KZelDocument::Create(mManager, "scene");
        ASSERT_NE(mDocument, nullptr);
        // Only the document's address is set; no scene.zel is written. Its folder is what relative
        // URLs are resolved against, so "a.png" means doc/a.png.
        mDocument->GetDocumentInfo()->SrcDocumentUrl.Set(KString((mFolder / "doc/scene.zel").c_str()));
        mTexture = KZelObject::Create(mDocument, "texture");
        mCopy = KZelProcessorXRefCopy::Create(mManager, "copy");
        ASSERT_TRUE(mTexture && mCopy);
        // The folder is named but not made. Tests that need something in it beforehand create it
        // themselves; the others rely on the processor making it.
        mOutput = mFolder / "out";
        mCopy->OutputDirectory.Set(KString(mOutput.c_str()));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed SetUp, so the manager may be null here. The
        // listener is a member of the fixture and is detached before the base's tear-down runs.
        if (mManager)
            mManager->GetMessageEmitter().RemoveListener(mLog);
        zeltest::ManagerTest::TearDown();
    }

    // Tests that need a second property on the same texture pass another name, such as "Hard" or
    // "Plain", and may pass a type that is not an external reference.
    KZelProperty Url(const std::string& value, const char* name = "Url", const KZelDataType& type = DTXRefUrl)
    {
        KZelProperty url = KZelProperty::Create(mTexture, type, name, "", true);
        Set(url, value);
        return url;
    }
    // The property is taken by value, yet the write reaches the caller's: a KZelProperty is a
    // handle, and its copies name the same property.
    static void Set(KZelProperty property, const std::string& value)
    {
        const KString text(value.c_str());
        property.Set(&text, eZelTypeString, true);
    }
    // Reads through the string type whatever the property's own type is, so it serves DTXRefUrl
    // and DTString alike.
    static std::string Text(const KZelProperty& property)
    {
        KString text;
        property.Get(&text, eZelTypeString);
        return text.Buffer();
    }
    // Goes through the whole document. Tests that call ProcessObject instead handle the texture
    // alone.
    bool Process() { return mCopy->ProcessCollection(mDocument); }

    ScratchFolder mFolder;
    std::string mOutput;
    MessageLog mLog;
    KZelDocument* mDocument = nullptr;
    KZelObject* mTexture = nullptr;
    KZelProcessorXRefCopy* mCopy = nullptr;
};

// Later tests set only the switches they are about and count on these values for the rest;
// ForceCopy being on, for example, means that an existing target of equal time and size does not
// explain a missing copy.
TEST_F(XRefCopyTest, PropertiesAreCreatedWithTheirDefaults)
{
    // A new processor is needed for this check, because SetUp has already given mCopy an output
    // folder.
    EXPECT_EQ(KZelProcessorXRefCopy::Create(mManager, "fresh")->OutputDirectory.Get(), "");
    EXPECT_TRUE(mCopy->UpdateProperties.Get());
    EXPECT_FALSE(mCopy->TrackUpdatedProperties.Get());
    EXPECT_TRUE(mCopy->ForceCopy.Get());
    EXPECT_TRUE(mCopy->CopyFileTimes.Get());
    EXPECT_TRUE(mCopy->FindProperty("OutputDirectory").IsValid());
}

// One property can hold several URLs separated by "|". Each is resolved on its own, and its
// relative folder is repeated below the output folder: "sub/b.png" is read from doc/sub/b.png and
// written to out/sub/b.png.
TEST_F(XRefCopyTest, RelativeUrlsKeepTheirTextAndTheirFolders)
{
    fs::create_directories(mFolder / "doc/sub");
    WriteBytes(mFolder / "doc/a.png", "A");
    WriteBytes(mFolder / "doc/sub/b.png", "B");
    const KZelProperty url = Url("a.png|sub/b.png");
    EXPECT_TRUE(Process());
    EXPECT_EQ(ReadBytes(mOutput + "/a.png"), "A");
    EXPECT_EQ(ReadBytes(mOutput + "/sub/b.png"), "B");
    EXPECT_EQ(Text(url), "a.png|sub/b.png");
    EXPECT_TRUE(mLog.mRaw.empty());
}

// An absolute URL loses its folder: tex/wood.jpg is copied straight to out/wood.jpg, and the
// property then holds just "wood.jpg".
TEST_F(XRefCopyTest, AbsoluteUrlBecomesItsFileNameAndKeepsItsTime)
{
    fs::create_directories(mFolder / "tex");
    const std::string wood = mFolder / "tex/wood.jpg";
    WriteBytes(wood, "grain");
    // A fixed time far in the past tells a preserved time from the moment of copying, which a
    // plain copy would carry.
    ASSERT_TRUE(SetFileLastDate(wood.c_str(), 1234567890));
    const KZelProperty url = Url(wood);
    EXPECT_TRUE(Process());
    EXPECT_EQ(Text(url), "wood.jpg");
    EXPECT_EQ(ReadBytes(mOutput + "/wood.jpg"), "grain");
    EXPECT_EQ(GetFileLastDate((mOutput + "/wood.jpg").c_str()), 1234567890u);
}

// With ForceCopy off, a target is kept only when both its time and its size equal the source's.
// Contents are not compared.
TEST_F(XRefCopyTest, ForceCopyOffSkipsATargetOfTheSameTimeAndSize)
{
    fs::create_directories(mFolder / "tex");
    fs::create_directories(mOutput);
    const std::string wood = mFolder / "tex/wood.jpg";
    const std::string target = mOutput + "/wood.jpg";
    // In the first row "abc" and "xyz" are both 3 bytes long with the same time, so the copy is
    // skipped and "abc" survives. The last row has the same files with ForceCopy on and gets
    // "xyz".
    const struct
    {
        bool mForce;
        std::string mTarget;
        int64_t mTargetTime;
        std::string mResult;
    } cases[] = {
        {false, "abc", 1000000000, "abc"},  // same time, same size: kept
        {false, "abcd", 1000000000, "xyz"}, // another size
        {false, "abc", 1000000500, "xyz"},  // another time
        {true, "abc", 1000000000, "xyz"},
    };
    for (const auto& c : cases) {
        // Both files are written afresh for each row, since an earlier row may have replaced the
        // target. The time is set after the write because writing changes it.
        WriteBytes(wood, "xyz");
        ASSERT_TRUE(SetFileLastDate(wood.c_str(), 1000000000));
        WriteBytes(target, c.mTarget);
        ASSERT_TRUE(SetFileLastDate(target.c_str(), c.mTargetTime));
        mCopy->ForceCopy.Set(c.mForce);
        // Puts the absolute path back; the row before left "wood.jpg" in the property.
        const KZelProperty url = Url(wood);
        EXPECT_TRUE(mCopy->ProcessObject(mTexture));
        EXPECT_EQ(ReadBytes(target), c.mResult) << c.mForce << " " << c.mTarget << " " << c.mTargetTime;
        EXPECT_EQ(Text(url), "wood.jpg") << "rewritten all the same";
    }
    EXPECT_TRUE(mLog.mRaw.empty());
}

// A source of 0 bytes counts as a failed copy: it is logged and the older target keeps its
// contents. The property is still rewritten and processing still answers true, so the return value
// alone does not reveal the failure.
TEST_F(XRefCopyTest, EmptySourceIsReportedAndLeavesTheTargetAlone)
{
    fs::create_directories(mFolder / "tex");
    fs::create_directories(mOutput);
    const std::string wood = mFolder / "tex/wood.jpg";
    WriteBytes(wood, "");
    WriteBytes(mOutput + "/wood.jpg", "older copy");
    const KZelProperty url = Url(wood);
    EXPECT_TRUE(mCopy->ProcessObject(mTexture));
    ASSERT_EQ(mLog.mRaw.size(), 1u);
    EXPECT_EQ(mLog.mRaw[0], "{object}.{property}: Unable to copy copy \"{source}\" to \"{dest}\".");
    // The placeholders become the object's name, the property's name and the two full paths.
    EXPECT_EQ(mLog.mText[0], "texture.Url: Unable to copy copy \"" + wood + "\" to \"" + mOutput + "/wood.jpg\".");
    EXPECT_EQ(Text(url), "wood.jpg");
    EXPECT_EQ(ReadBytes(mOutput + "/wood.jpg"), "older copy");
}

// The value passes from the wood path to "wood.jpg", is set by hand to the pine path, and becomes
// "pine.jpg". The record made at the first rewrite is not replaced by the second, so reverting
// gives the wood path, not the pine path.
TEST_F(XRefCopyTest, RevertRestoresTheValueFromBeforeTheFirstRewrite)
{
    fs::create_directories(mFolder / "tex");
    const std::string wood = mFolder / "tex/wood.jpg";
    const std::string pine = mFolder / "tex/pine.jpg";
    WriteBytes(wood, "w");
    WriteBytes(pine, "p");
    // Tracking is off by default and has to be on before the first rewrite, whose former value is
    // the one wanted.
    mCopy->TrackUpdatedProperties.Set(true);
    const KZelProperty url = Url(wood);
    EXPECT_TRUE(Process());
    Set(url, pine);
    EXPECT_TRUE(Process());
    EXPECT_EQ(Text(url), "pine.jpg");

    KZelProcessorXRefCopy::KZelUpdatedPropertiesMap& updates = mCopy->GetUpdatedProperties();
    // The map is keyed by object, and each entry holds a second map for that object's properties.
    // Two rewrites of one property therefore still make one entry at both levels.
    ASSERT_EQ(updates.GetSize(), 1);
    ASSERT_NE(updates.Find(mTexture), nullptr);
    EXPECT_EQ(updates.Find(mTexture)->GetValue().GetSize(), 1);
    mCopy->RevertPropertyChanges();
    EXPECT_EQ(Text(url), wood);

    // Emptied by the caller, the record reverts nothing.
    updates.Clear();
    // Gives the property a value the old record would have overwritten, so that an unchanged value
    // proves the cleared map is what counts.
    Set(url, pine);
    mCopy->RevertPropertyChanges();
    EXPECT_EQ(Text(url), pine);
}

// Tracking is switched on as well, to show that the record follows actual rewrites: with updates
// off, files are copied but nothing is recorded.
TEST_F(XRefCopyTest, WithoutUpdatesPropertiesStayButFilesAreCopied)
{
    fs::create_directories(mFolder / "tex");
    const std::string wood = mFolder / "tex/wood.jpg";
    WriteBytes(wood, "w");
    mCopy->UpdateProperties.Set(false);
    mCopy->TrackUpdatedProperties.Set(true);
    const KZelProperty url = Url(wood);
    EXPECT_TRUE(Process());
    EXPECT_EQ(Text(url), wood);
    EXPECT_EQ(ReadBytes(mOutput + "/wood.jpg"), "w");
    EXPECT_EQ(mCopy->GetUpdatedProperties().GetSize(), 0);
}

// One URL that cannot be resolved keeps the whole property as it was, including the "a.png" part,
// which does exist. With no handler set, nothing is logged either.
TEST_F(XRefCopyTest, UnresolvedUrlGoesToTheHandlerAndStays)
{
    WriteBytes(mFolder / "doc/a.png", "A");
    const KZelProperty url = Url("missing.png|a.png");
    const KZelProperty text = Url("a.png", "Plain", DTString);
    EXPECT_TRUE(Process());
    EXPECT_EQ(Text(url), "missing.png|a.png");
    EXPECT_TRUE(mLog.mRaw.empty());

    MissingLog missing;
    mCopy->mMissingUrlHandler = &missing;
    EXPECT_TRUE(Process());
    // The single entry shows that the handler is asked only about the part that failed; neither
    // "a.png" nor the plain string property reaches it.
    EXPECT_EQ(missing.mSeen, std::vector<std::string>{"missing.png Url"});
    EXPECT_EQ(Text(text), "a.png") << "only external references are processed";
    // The processor holds a bare pointer to a local object, so it is cleared before that object
    // goes out of scope.
    mCopy->mMissingUrlHandler = nullptr;
}

// Unlike a failed copy, a refused URL keeps its text. Processing still answers true, and the
// refusal shows only as a message.
TEST_F(XRefCopyTest, UrlClimbingOutOfTheOutputFolderIsRefused)
{
    // The document sits two levels down, so "../../escape.png" resolves beside the scratch
    // folder's own files, and its copy would land two levels above the output folder.
    fs::create_directories(mFolder / "a/b");
    fs::create_directories(mOutput + "/x/y");
    mCopy->OutputDirectory.Set(KString((mOutput + "/x/y").c_str()));
    mDocument->GetDocumentInfo()->SrcDocumentUrl.Set(KString((mFolder / "a/b/scene.zel").c_str()));
    // The source really exists, so the refusal comes from where the copy would go and not from a
    // missing file.
    WriteBytes(mFolder / "escape.png", "E");
    const KZelProperty url = Url("../../escape.png");
    EXPECT_TRUE(Process());
    EXPECT_EQ(Text(url), "../../escape.png");
    EXPECT_FALSE(fs::exists(mOutput + "/escape.png"));
    EXPECT_TRUE(fs::is_empty(mOutput + "/x/y"));
    ASSERT_EQ(mLog.mText.size(), 1u);
    EXPECT_EQ(mLog.mText[0], "texture.Url: \"../../escape.png\" is outside the output directory \"" + mOutput + "/x/y\".");
}

// Writing to such a target would write to the source itself, and truncating it first would lose
// the data. The property is rewritten all the same, since the file is already reachable under the
// new name.
TEST_F(XRefCopyTest, TargetThatIsTheSourceIsNeverCopied)
{
    fs::create_directories(mFolder / "tex");
    fs::create_directories(mOutput);
    const std::string wood = mFolder / "tex/wood.jpg";
    const std::string pine = mFolder / "tex/pine.jpg";
    WriteBytes(wood, "grain");
    WriteBytes(pine, "knots");
    // The targets are other names of the sources: a link, and a second directory entry.
    fs::create_symlink(wood, mOutput + "/wood.jpg");
    fs::create_hard_link(pine, mOutput + "/pine.jpg");
    const KZelProperty url = Url(wood);
    const KZelProperty hard = Url(pine, "Hard");
    EXPECT_TRUE(Process());
    // The link must still be a link; a regular file here would mean that a copy had replaced it.
    EXPECT_TRUE(fs::is_symlink(mOutput + "/wood.jpg"));
    EXPECT_EQ(ReadBytes(wood), "grain");
    EXPECT_EQ(ReadBytes(pine), "knots");
    // A count of 2 shows that both names still share one file. Deleting the target and copying
    // anew would leave 1.
    EXPECT_EQ(fs::hard_link_count(pine), 2u);
    EXPECT_EQ(Text(url), "wood.jpg");
    EXPECT_EQ(Text(hard), "pine.jpg");
    EXPECT_TRUE(mLog.mRaw.empty());
}

// Files of one property succeed or fail separately: wood.jpg is copied although pine.jpg cannot
// be, and both parts of the property are rewritten.
TEST_F(XRefCopyTest, TargetThatCannotBeWrittenIsReportedPerFile)
{
    fs::create_directories(mFolder / "tex");
    fs::create_directories(mOutput);
    const std::string wood = mFolder / "tex/wood.jpg";
    const std::string pine = mFolder / "tex/pine.jpg";
    WriteBytes(wood, "grain");
    WriteBytes(pine, "knots");
    // A folder stands where the copy of pine.jpg would go; nothing replaces it.
    fs::create_directories(mOutput + "/pine.jpg/kept");
    const KZelProperty url = Url(wood + "|" + pine);
    EXPECT_TRUE(Process());
    EXPECT_EQ(ReadBytes(mOutput + "/wood.jpg"), "grain");
    EXPECT_TRUE(fs::exists(mOutput + "/pine.jpg/kept"));
    ASSERT_EQ(mLog.mText.size(), 1u);
    EXPECT_EQ(mLog.mText[0], "texture.Url: Unable to copy copy \"" + pine + "\" to \"" + mOutput + "/pine.jpg\".");
    EXPECT_EQ(Text(url), "wood.jpg|pine.jpg");

    if (platform::CurrentUserId() == 0)
        return; // root writes into any folder
    fs::remove_all(mOutput);
    fs::create_directories(mOutput);
    // Without write permission no file can be created in the folder, so both copies fail.
    fs::permissions(mOutput, fs::perms::owner_read | fs::perms::owner_exec);
    // The first pass left "wood.jpg|pine.jpg", so the absolute paths are set again.
    Set(url, wood + "|" + pine);
    EXPECT_TRUE(Process());
    // Permissions are given back so that the scratch folder can be deleted afterwards.
    fs::permissions(mOutput, fs::perms::owner_all);
    // One message from the first pass plus one for each of the two files in the second makes 3.
    EXPECT_EQ(mLog.mText.size(), 3u);
    EXPECT_TRUE(fs::is_empty(mOutput));
}

// The processor makes the output folder itself when its parent exists, as other tests rely on, but
// here "no" and "such" are missing too. It then answers false before any property or file is
// touched.
TEST_F(XRefCopyTest, OutputFolderThatCannotBeMadeProcessesNothing)
{
    WriteBytes(mFolder / "doc/a.png", "A");
    const KZelProperty url = Url("a.png");
    mCopy->OutputDirectory.Set(KString((mFolder / "no/such/out").c_str()));
    EXPECT_FALSE(Process());
    EXPECT_EQ(Text(url), "a.png");
    EXPECT_FALSE(fs::exists(mFolder / "no"));
    // A null object gives false as well, here with the unusable output folder still set.
    EXPECT_FALSE(mCopy->ProcessObject(nullptr));
}

} // namespace
