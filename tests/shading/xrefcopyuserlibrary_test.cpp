// Which references the user library's copy processor takes as assets to copy.

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "assets/kzellibrary.h"
#include "object/kzeldatatype.h"
#include "scene/kzeldocumentinfo.h"
#include "shading/kzelprocessorxrefcopyuserlibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

namespace fs = std::filesystem;

// The tests expect this to stay at 0: a property that is passed over must not be reported as
// missing.
class CountMissing : public KZelProcessorXRefCopy::KZelMissingUrlHandler
{
public:
    void MissingUrl(KString&, KZelProperty&) override { ++mCount; }
    int mCount = 0;
};

// Two libraries have a folder each, one of them marked as a system library. "rel.png" exists
// beside both and "only-user.png" beside the user library alone, so the same kind of URL can be
// covered by the system library or not.
class UserLibraryCopyTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        for (const char* folder : {"user", "sys", "abs", "out"})
            fs::create_directories(mFolder / folder);
        for (const char* file : {"user/rel.png", "user/only-user.png", "sys/rel.png", "abs/abs.png"})
            WriteBytes(mFolder / file, file);
        mUser = Library("user", "user/u.zel");
        mSystem = Library("system", "sys/s.zel");
        mSystem->SystemLibrary(true);

        mUserObject = WithUrl(KZelObject::Create(mUser, "userObject"));
        mSystemObject = WithUrl(KZelObject::Create(mSystem, "systemObject"));
        // References are instances of another object: they read its values until they write.
        mRefersToSystem = mSystemObject->Clone(KZelObject::eZelCloneReference, mUser);
        KZelObject* plain = KZelObject::Create(mSystem, "plain");
        // The object referred to has no Url here, so the property is added to the reference
        // itself.
        mRefersToPlain = WithUrl(plain->Clone(KZelObject::eZelCloneReference, mUser));
        ASSERT_TRUE(mRefersToSystem && mRefersToPlain);
        ASSERT_EQ(mRefersToSystem->GetReferenceTo(), mSystemObject);

        mCopy = KZelProcessorXRefCopyUserLibrary::Create(mManager, "");
        ASSERT_NE(mCopy, nullptr);
        mCopy->OutputDirectory.Set(KString((mFolder / "out").c_str()));
        // The handler is in place for all the tests, so an unexpected lookup is counted wherever
        // it occurs.
        mCopy->mMissingUrlHandler = &mMissing;
    }

    // The check is not a fatal one because GoogleTest's ASSERT macros work only in functions
    // returning void.
    KZelLibrary* Library(const char* name, const char* file)
    {
        KZelLibrary* library = KZelLibrary::Create(mManager, name);
        EXPECT_NE(library, nullptr);
        library->GetDocumentInfo()->SrcDocumentUrl.Set(KString((mFolder / file).c_str()));
        return library;
    }

    // Null is passed through, so a failed Clone is caught by the assertion in SetUp instead of
    // crashing here.
    static KZelObject* WithUrl(KZelObject* object)
    {
        if (object)
            KZelProperty::Create(object, DTXRefUrl, "Url", "", true);
        return object;
    }

    // On a reference this write gives it a value of its own; the object it refers to keeps its
    // value.
    static void Set(KZelObject* object, const char* name, const std::string& value)
    {
        const KString text(value.c_str());
        object->FindProperty(name).Set(&text, eZelTypeString, true);
    }

    ScratchFolder mFolder;
    CountMissing mMissing;
    KZelLibrary* mUser = nullptr;
    KZelLibrary* mSystem = nullptr;
    KZelObject* mUserObject = nullptr;
    KZelObject* mSystemObject = nullptr;
    KZelObject* mRefersToSystem = nullptr;
    KZelObject* mRefersToPlain = nullptr;
    KZelProcessorXRefCopyUserLibrary* mCopy = nullptr;
};

// These values decide what is copied when a caller sets nothing: assets outside the system
// library, but not those named by an absolute URL.
TEST_F(UserLibraryCopyTest, SwitchesDefaultToExternalAssetsOnly)
{
    EXPECT_FALSE(mCopy->CopyAllAssets.Get());
    EXPECT_TRUE(mCopy->CopyExternalAssets.Get());
    EXPECT_FALSE(mCopy->CopyAbsoluteUrlAssets.Get());
    EXPECT_TRUE(mCopy->ForceCopy.Get()) << "the base's properties come first";
}

TEST_F(UserLibraryCopyTest, SwitchesAndLibrariesChooseWhatIsCopied)
{
    const std::string absolute = mFolder / "abs/abs.png";
    // Two pairs of rows show the rules best. An absolute URL on mUserObject is skipped with
    // mExternal alone and copied once mAbsolute is added. mRefersToSystem is skipped for
    // "rel.png", which the system folder also has, but copied for "only-user.png", which it lacks.
    // mRefersToPlain gets "rel.png" copied although it too refers to a system object, because that
    // object has no Url.
    const struct
    {
        bool mAll;
        bool mExternal;
        bool mAbsolute;
        KZelObject* mObject;
        std::string mUrl;
        const char* mCopied; ///< the file expected in the output folder, or null
    } cases[] = {
        {true, true, false, mSystemObject, "rel.png", "rel.png"},
        {true, false, false, mUserObject, absolute, "abs.png"},
        {false, true, false, mUserObject, absolute, nullptr},
        {false, true, true, mUserObject, absolute, "abs.png"},
        {false, false, false, mUserObject, "rel.png", "rel.png"},
        {false, false, false, mUserObject, "missing.png", nullptr},
        {false, true, false, mSystemObject, "rel.png", nullptr},
        {false, true, false, mUserObject, "rel.png", "rel.png"},
        {false, true, false, mRefersToSystem, "rel.png", nullptr},
        {false, true, false, mRefersToSystem, "only-user.png", "only-user.png"},
        {false, true, false, mRefersToPlain, "rel.png", "rel.png"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        // The output folder is emptied for each row, so a file found there was copied by this row.
        fs::remove_all(mFolder / "out");
        fs::create_directories(mFolder / "out");
        mMissing.mCount = 0;
        mCopy->CopyAllAssets.Set(c.mAll);
        mCopy->CopyExternalAssets.Set(c.mExternal);
        mCopy->CopyAbsoluteUrlAssets.Set(c.mAbsolute);
        KZelObject* object = c.mObject;
        // Rows share objects, and a copied absolute URL is rewritten, so the value is set anew
        // each time.
        Set(object, "Url", c.mUrl);
        // Passing over a property is not a failure: the answer is true whether or not a file was
        // copied.
        EXPECT_TRUE(mCopy->ProcessObject(object));

        std::vector<std::string> copied;
        for (const fs::directory_entry& entry : fs::directory_iterator(mFolder / "out"))
            copied.push_back(entry.path().filename().string());
        // The whole listing is compared, so an additional file fails the row just as a missing one
        // does.
        EXPECT_EQ(copied, c.mCopied ? std::vector<std::string>{c.mCopied} : std::vector<std::string>());
        KString value;
        object->FindProperty("Url").Get(&value, eZelTypeString);
        // A property that is skipped is left exactly as it was; a copied absolute URL becomes
        // the copy's name.
        EXPECT_EQ(std::string(value.Buffer()), c.mCopied && c.mUrl == absolute ? "abs.png" : c.mUrl);
        EXPECT_EQ(mMissing.mCount, 0) << "a skipped property is never looked up";
    }
}

// The string property holds the path of a file that exists, and CopyAllAssets is on, so only its
// type keeps it from being copied. The empty Url names no file and adds nothing to the output
// folder.
TEST_F(UserLibraryCopyTest, OnlyExternalReferencesAreEverCopied)
{
    mCopy->CopyAllAssets.Set(true);
    KZelProperty::Create(mUserObject, DTString, "Plain", "", true);
    Set(mUserObject, "Plain", mFolder / "abs/abs.png");
    Set(mUserObject, "Url", "");
    EXPECT_TRUE(mCopy->ProcessObject(mUserObject));
    EXPECT_TRUE(fs::is_empty(mFolder / "out"));
    KString value;
    mUserObject->FindProperty("Plain").Get(&value, eZelTypeString);
    EXPECT_EQ(std::string(value.Buffer()), mFolder / "abs/abs.png");
}

} // namespace
