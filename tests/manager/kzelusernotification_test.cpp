/*
 * Tests a notification that collects entries and details and sends them to a log file, to message
 * listeners and to extra devices. The usual path is to build the notification through the fixture,
 * add details under entry ids, call Output and compare what arrived. Three records serve for that:
 * the calls kept by the notification subclass, the texts kept by a listener on the manager's
 * emitter, and the bytes of the log in a scratch folder. The manager holds the notification, while
 * the listeners live on a test's stack and have to leave the emitter before they go out of scope.
 */
#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "object/kzellogmsg.h"
#include "object/kzelmessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;

namespace {

/// A notification whose log goes to a folder of the test's and whose extra devices record
/// what reaches them.
class RecordingNotification : public KZelUserNotification
{
public:
    // The header text is fixed here because tests look for it in the first line of the log.
    RecordingNotification(KZelSdkManager* manager, const char* logName, std::string folder)
        : KZelUserNotification(manager, logName, "session header"), mFolder(std::move(folder))
    {
    }

    // Gives the folder alone; the file name comes from the logName passed to the constructor.
    void GetLogFilePath(KString& path) override { path = mFolder.c_str(); }

    struct Call
    {
        std::string mName;
        int mDetailIndex;
    };
    std::vector<Call> mCalls;

protected:
    bool SendToExtraDevices(bool, const AccumulatorEntry* entry, int detailIndex) override
    {
        // Copies the name, so a recorded call stays readable after the entry itself is cleared or
        // destroyed.
        mCalls.push_back({entry ? entry->GetName().Buffer() : "(null)", detailIndex});
        return true;
    }
    using KZelUserNotification::SendToExtraDevices;

private:
    std::string mFolder;
};

/// Collects the text of every message the emitter dispatches.
class Lines : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage* message) override
    {
        KString raw;
        message->Get(KString(KZelLogMsg::sRawMessageName), raw);
        mTexts.push_back(raw.Buffer());
        mKinds.push_back(KZelLogMsg::MessagePrefixOf(*message));
    }
    // Runs parallel to mKinds: each message adds one element to both, so they have to be cleared
    // together for their indexes to keep matching.
    std::vector<std::string> mTexts;
    std::vector<std::string> mKinds;
};

// Cuts the text at each CR LF and drops the separators. A tail without CR LF is not returned and
// fails the check instead: "a\r\nb" gives one line and stops at 3 of 4 characters. Empty text
// gives no lines and passes.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

class UserNotificationTest : public zeltest::ManagerTestOf<zeltest::ClearableManager>
{
protected:
    // Builds and installs a notification that logs to "logs" inside the scratch folder. The
    // returned pointer is borrowed: it dies with KZelUserNotification::Destroy, a manager Clear
    // that includes it, or the manager.
    RecordingNotification* Make(const char* logName = "notes.log")
    {
        auto* notification = ZelSdkAllocObject<RecordingNotification>(mManager, logName, mFolder / "logs");
        // Registers the built-in entries, attaches the log listener and writes the header; without
        // it the entry ids used by the tests would not exist.
        notification->InitAccumulator();
        mManager->SetUserNotification(notification);
        return notification;
    }
    std::string LogPath(const char* logName = "notes.log") const { return mFolder / ("logs/" + std::string(logName)); }

    ScratchFolder mFolder;
};

// The raw text for detail "Arm" on entry 3: the class tag, the entry's name, " - ", its
// description, then a space and the detail. The log puts its own stamp and kind in front of this.
const char kArmLine[] = "[WARNING] BindPose - Incomplete BindPose [link nodes] - The following Link node(s) is/are "
                        "not part of the BindPose definition. Arm";

} // namespace

TEST_F(UserNotificationTest, CreateInstallsSevenMutedEntriesAndKeepsTheFirstNotification)
{
    KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "header");
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(mManager->GetUserNotification(), notification);
    ASSERT_EQ(notification->GetNbEntries(), 7);
    EXPECT_EQ(notification->GetNbDetails(), 0);
    const char* names[] = {"BindPose - Invalid BindPose",
                           "BindPose - Invalid Argument",
                           "BindPose - Incomplete BindPose [nodes parents]",
                           "BindPose - Incomplete BindPose [link nodes]",
                           "BindPose - Incomplete BindPose [link nodes parents]",
                           "BindPose - Mismatched Matrices",
                           "Reading or writing file."};
    // 2 is eAE_WARNING, so the first two entries are errors and the other five warnings.
    const int classes[] = {1, 1, 2, 2, 2, 2, 2};
    for (int id = 0; id < 7; ++id) {
        SCOPED_TRACE(id);
        const AccumulatorEntry* entry = notification->GetEntry(id);
        // Looks the entry up by id and by position; both agree because the built-in ids run from 0
        // in the order of registration.
        ASSERT_EQ(entry, notification->GetEntryAt(id));
        EXPECT_EQ(entry->GetName(), names[id]);
        EXPECT_EQ(entry->GetClass(), classes[id]);
        EXPECT_TRUE(entry->IsMuted());
    }
    // A second Create ignores its log name and header and answers the installed notification, so
    // the name checked next is still the first one.
    EXPECT_EQ(KZelUserNotification::Create(mManager, "other.log", "other"), notification);
    EXPECT_EQ(notification->GetLogFileName(), "");
    KZelUserNotification::Destroy(mManager);
    EXPECT_EQ(mManager->GetUserNotification(), nullptr);
}

TEST_F(UserNotificationTest, MutedEntriesWriteNoLineButReachTheExtraDevices)
{
    RecordingNotification* notification = Make();
    // Index -1 asks for all entries. None has a detail yet, so all seven are still muted, which
    // holds back their log lines but not the calls to the extra devices.
    EXPECT_TRUE(notification->Output(KZelUserNotification::eAccumulatorEntry, -1));
    EXPECT_EQ(notification->mCalls.size(), 7u);
    const std::vector<std::string> lines = SplitCrLf(ReadBytes(LogPath()));
    ASSERT_EQ(lines.size(), 1u) << "the header only";
    EXPECT_NE(lines[0].find(": INFO: session header"), std::string::npos) << lines[0];
}

TEST_F(UserNotificationTest, ADetailBecomesOneStampedLineInTheLog)
{
    RecordingNotification* notification = Make();
    EXPECT_EQ(notification->AddDetail(3, "Arm"), 0);
    EXPECT_TRUE(notification->Output(KZelUserNotification::eSequencedDetails, -1));
    const std::vector<std::string> lines = SplitCrLf(ReadBytes(LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    const std::string& line = lines[1];
    // The stamp takes 10 + 1 + 8 = 19 characters. Checking the size first also protects the substr
    // and index reads below, which need a line at least that long.
    ASSERT_EQ(line.size(), 19 + std::string(": WARNING: ").size() + std::string(kArmLine).size()) << line;
    EXPECT_EQ(line.substr(19), std::string(": WARNING: ") + kArmLine);
    EXPECT_EQ(line[4], '-') << "the stamp is YYYY-MM-DD HH:MM:SS";
    EXPECT_EQ(line[13], ':');

    struct stat status;
    ASSERT_EQ(stat(LogPath().c_str(), &status), 0);
    // The mask strips the file type bits. The log is readable and writable by its owner alone, and
    // the folder, made by the notification, can be entered by its owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((mFolder / "logs").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(UserNotificationTest, SequenceItemsNameTheirDetailOrAllOfThem)
{
    Lines lines;
    mManager->GetMessageEmitter().AddListener(lines);
    RecordingNotification* notification = Make("");
    notification->SetLogMessageEmitter(&mManager->GetMessageEmitter());
    EXPECT_EQ(notification->AddDetail(3, "Arm"), 0);
    // AddDetail answers the position in the sequence, not the detail's index. The repeated "Arm"
    // gets a new sequence item, 1, but is not stored again, so the entry still counts one detail.
    EXPECT_EQ(notification->AddDetail(3, "Arm"), 1);
    EXPECT_EQ(notification->AddDetail(2), 2);
    const AccumulatorEntry* entry = nullptr;
    EXPECT_EQ(notification->GetDetail(0, entry), 0);
    EXPECT_EQ(entry, notification->GetEntry(3));
    // -1 means the item exists but has no detail of its own; -2 means there is no such item, and
    // the entry pointer is set to null.
    EXPECT_EQ(notification->GetDetail(1, entry), -1);
    EXPECT_EQ(notification->GetDetail(3, entry), -2);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(notification->GetEntry(3)->GetDetailsCount(), 1);

    notification->Output(KZelUserNotification::eSequencedDetails, -1);
    ASSERT_EQ(lines.mTexts.size(), 3u);
    EXPECT_EQ(lines.mTexts[0], kArmLine);
    EXPECT_EQ(lines.mTexts[1], kArmLine) << "an item of no detail of its own writes every detail";
    // Item 2 was added without a text and its entry holds no details, so the line ends after the
    // description.
    EXPECT_EQ(lines.mTexts[2], "[WARNING] BindPose - Incomplete BindPose [nodes parents] - The following parent "
                               "and/or ancestor node(s) is/are not part of the BindPose definition.");
    // The listener is a local, so the emitter would keep a dangling reference if it stayed
    // attached.
    mManager->GetMessageEmitter().RemoveListener(lines);
}

TEST_F(UserNotificationTest, EntriesKeepTheirFirstRegistration)
{
    RecordingNotification* notification = Make("");
    // Id 6 is already taken: the call answers the id as if it had added the entry, but name, text
    // and class stay those of the first registration.
    EXPECT_EQ(notification->AddEntry(6, "other", "other text", AccumulatorEntry::eAE_ERROR), 6);
    notification->AddDetail(6, "file.zel");
    EXPECT_EQ(notification->GetEntry(6)->GetName(), "Reading or writing file.");
    EXPECT_EQ(notification->GetEntry(6)->GetClass(), AccumulatorEntry::eAE_WARNING);
    EXPECT_EQ(notification->AddEntry(-5, "negative", "", AccumulatorEntry::eAE_INFO), -5);
    EXPECT_EQ(notification->GetNbEntries(), 8);
    // A negative id can be registered, yet details are refused for it, with the same -1 that an
    // unknown id such as 99 gets.
    EXPECT_EQ(notification->AddDetail(-5, "x"), -1);
    EXPECT_EQ(notification->AddDetail(99, "x"), -1);
    EXPECT_FALSE(notification->OutputById(static_cast<KZelUserNotification::AEid>(99)))
        << "an unknown id answers false";
    EXPECT_TRUE(notification->mCalls.empty()) << "and reaches no device";
}

// Class values may combine bits, and the two outputs read them differently. For 6 = 2 + 4 the
// lowest set bit is 2, hence the tag WARNING, while the kind wants an exact match and falls back
// to ERROR. For 0 both fall back to ERROR. Tags are padded to the seven characters of "WARNING".
TEST_F(UserNotificationTest, TheTagFollowsTheFirstBitAndTheKindTheExactClass)
{
    Lines lines;
    mManager->GetMessageEmitter().AddListener(lines);
    RecordingNotification* notification = Make("");
    notification->SetLogMessageEmitter(&mManager->GetMessageEmitter());
    const struct
    {
        int mClass;
        const char* mTag;
        const char* mKind;
    } cases[] = {{6, "WARNING", "ERROR"}, {0, "ERROR  ", "ERROR"}, {4, "INFO   ", "INFO"}, {5, "ERROR  ", "ERROR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mClass);
        // Each case reads index 0, so the messages of the case before have to go first.
        lines.mTexts.clear();
        lines.mKinds.clear();
        EXPECT_TRUE(notification->Output("name", "text", static_cast<AccumulatorEntry::AEClass>(c.mClass)));
        ASSERT_EQ(lines.mTexts.size(), 1u);
        EXPECT_EQ(lines.mTexts[0], std::string("[") + c.mTag + "] name - text");
        EXPECT_EQ(lines.mKinds[0], c.mKind);
    }
    mManager->GetMessageEmitter().RemoveListener(lines);
}

TEST_F(UserNotificationTest, DetailsCannotForgeLinesOrValues)
{
    RecordingNotification* notification = Make();
    notification->AddDetail(3, "Arm\r\nforged line");
    // The C++ literal holds a real backslash followed by n. The backslash is written as \x5C, so a
    // reader can tell it from an escape the log made, and the braced name passes through without
    // being replaced by a value.
    notification->AddDetail(3, "a\\nb {KZelMessageClass}");
    notification->Output(KZelUserNotification::eSequencedDetails, -1);
    const std::vector<std::string> lines = SplitCrLf(ReadBytes(LogPath()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("Arm\\x0D\\x0Aforged line"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("a\\x5Cnb {KZelMessageClass}"), std::string::npos) << lines[2];
    EXPECT_EQ(notification->GetEntry(3)->GetDetail(0)->Buffer(), std::string("Arm\r\nforged line"))
        << "the entry keeps the detail as given";
}

TEST_F(UserNotificationTest, UnsafeLogNamesAndFoldersGiveNoFile)
{
    const char* names[] = {"../escape.log", "sub/notes.log", "..", "a\\b.log"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RecordingNotification* notification = Make(name);
        notification->AddDetail(3, "Arm");
        notification->Output(KZelUserNotification::eSequencedDetails, -1);
        // Removes the installed notification before the next name gets its own.
        KZelUserNotification::Destroy(mManager);
    }
    // These are the places the first two names would reach when joined to the logs folder.
    EXPECT_FALSE(std::filesystem::exists(mFolder / "escape.log"));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "logs/sub"));

    // A folder others may enter, and a log that is a link, are both refused.
    std::filesystem::create_directories(mFolder / "logs");
    // Sets the mode to 0710: the one group bit is enough for the folder to be refused.
    std::filesystem::permissions(mFolder / "logs", std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_exec);
    RecordingNotification* notification = Make();
    notification->AddDetail(3, "Arm");
    notification->Output(KZelUserNotification::eSequencedDetails, -1);
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    KZelUserNotification::Destroy(mManager);

    // Restores 0700, so that the link is the only reason left for a refusal.
    std::filesystem::permissions(mFolder / "logs", std::filesystem::perms::owner_all);
    zeltest::WriteBytes(mFolder / "target", "kept");
    std::filesystem::create_symlink(mFolder / "target", LogPath());
    notification = Make();
    notification->AddDetail(3, "Arm");
    notification->Output(KZelUserNotification::eSequencedDetails, -1);
    EXPECT_EQ(ReadBytes(mFolder / "target"), "kept");
}

TEST_F(UserNotificationTest, ALogFolderThatCannotBeMadeLeavesTheNotificationWorking)
{
    // A plain file stands where a parent folder is needed, so "blocker/logs" cannot be created.
    // Make is not used here because it fixes the folder.
    zeltest::WriteBytes(mFolder / "blocker", "");
    auto* notification = ZelSdkAllocObject<RecordingNotification>(mManager, "notes.log", mFolder / "blocker/logs");
    notification->InitAccumulator();
    mManager->SetUserNotification(notification);
    EXPECT_EQ(notification->AddDetail(3, "Arm"), 0);
    EXPECT_TRUE(notification->Output(KZelUserNotification::eSequencedDetails, -1));
    EXPECT_EQ(notification->mCalls.size(), 1u);
}

TEST_F(UserNotificationTest, ASecondInitialisationReleasesTheFirstListener)
{
    RecordingNotification* notification = Make();
    // Counted after Make, so the log listener of the first initialisation is included.
    const int listeners = mManager->GetMessageEmitter().GetListenerCount();
    notification->InitAccumulator();
    EXPECT_EQ(mManager->GetMessageEmitter().GetListenerCount(), listeners);
    notification->AddDetail(3, "Arm");
    notification->Output(KZelUserNotification::eSequencedDetails, -1);
    const std::vector<std::string> lines = SplitCrLf(ReadBytes(LogPath()));
    // The second header is appended to the same file. A first listener left attached would write
    // the detail again and give four lines.
    ASSERT_EQ(lines.size(), 3u) << "two headers and one line, not written twice";
}

TEST_F(UserNotificationTest, ClearingEmptiesTheListsAndAnswersTheNeutralValues)
{
    RecordingNotification* notification = Make();
    notification->AddDetail(3, "Arm");
    const int listeners = mManager->GetMessageEmitter().GetListenerCount();
    notification->ClearAccumulator();
    EXPECT_EQ(mManager->GetMessageEmitter().GetListenerCount(), listeners - 1);
    EXPECT_EQ(notification->GetNbEntries(), -1);
    EXPECT_EQ(notification->GetNbDetails(), -1);
    EXPECT_EQ(notification->GetEntry(3), nullptr);
    // Starts the pointer off non-null, so the null seen afterwards must have been written by
    // GetDetail. Its answer 0 is also a valid detail index, so after a clear only the pointer
    // tells the two apart.
    const AccumulatorEntry dummy(AccumulatorEntry::eAE_ERROR, "x", "y");
    const AccumulatorEntry* entry = &dummy;
    EXPECT_EQ(notification->GetDetail(0, entry), 0);
    EXPECT_EQ(entry, nullptr);
    EXPECT_FALSE(notification->Output(KZelUserNotification::eAccumulatorEntry, -1));
    EXPECT_FALSE(notification->Output("name", "text", AccumulatorEntry::eAE_ERROR));
}

TEST_F(UserNotificationTest, FilteredIteratorsHoldCopiesOfUnmutedEntries)
{
    RecordingNotification* notification = Make("");
    notification->AddDetail(3, "Arm");
    notification->AddDetail(3, "Leg");
    notification->AddDetail(0, "pose");
    KZelUserNotificationFilteredIterator warnings(*notification, AccumulatorEntry::eAE_WARNING,
                                                 KZelUserNotification::eAccumulatorEntry, false);
    // Entry 0 has a detail too but is an error, and the other warnings are still muted, which
    // leaves entry 3.
    ASSERT_EQ(warnings.GetNbItems(), 1);
    // Unmutes another warning after the iterator was built; the walk below still ends after one
    // item, because the iterator filled its list at construction.
    notification->AddDetail(5, "Hand");
    AccumulatorEntry* first = warnings.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDetailsCount(), 2);
    EXPECT_EQ(first->GetName(), "BindPose - Incomplete BindPose [link nodes]");
    // The position goes from 0 to 1, the count, and stays there; Previous then steps back to 0 and
    // on to -1, where it stays as well.
    EXPECT_EQ(warnings.Next(), nullptr);
    EXPECT_EQ(warnings.Next(), nullptr) << "the position stays at the count";
    EXPECT_EQ(warnings.Previous(), first);
    EXPECT_EQ(warnings.Previous(), nullptr);
    EXPECT_EQ(warnings.Previous(), nullptr) << "the position is -1 now";

    // 7 = 1 + 2 + 4 lets every class through. Each sequence item becomes an entry of its own with
    // its detail at index 0, so entry 3 appears twice, once for "Arm" and once for "Leg".
    KZelUserNotificationFilteredIterator details(*notification, 7, KZelUserNotification::eSequencedDetails, true);
    ASSERT_EQ(details.GetNbItems(), 4);
    std::vector<std::string> seen;
    for (AccumulatorEntry* item = details.First(); item; item = details.Next())
        seen.push_back(item->GetDetail(0) ? item->GetDetail(0)->Buffer() : "");
    EXPECT_EQ(seen, (std::vector<std::string>{"Arm", "Leg", "pose", "Hand"}));

    notification->mCalls.clear();
    EXPECT_TRUE(notification->Output(details));
    EXPECT_EQ(notification->mCalls.size(), 4u);
    EXPECT_EQ(details.Next(), nullptr) << "output leaves the iterator reset";
}

TEST_F(UserNotificationTest, TheManagerHandsItsNewEmitterAndDestroysTheNotification)
{
    RecordingNotification* notification = Make();
    Lines lines;
    KZelMessageEmitter* emitter = ZelSdkAllocObject<KZelMessageEmitter>();
    emitter->AddListener(lines);
    // From here the manager works with this emitter, and the notification and its log listener
    // follow without a call on the notification.
    ASSERT_TRUE(mManager->SetMessageEmitter(emitter));
    notification->AddDetail(3, "Arm");
    notification->Output(KZelUserNotification::eSequencedDetails, -1);
    ASSERT_EQ(lines.mTexts.size(), 1u);
    EXPECT_EQ(lines.mTexts[0], kArmLine);
    EXPECT_EQ(SplitCrLf(ReadBytes(LogPath())).size(), 2u) << "the log listener moved along";

    // The second argument decides whether the notification goes too: false keeps it, true destroys
    // it.
    mManager->Clear(nullptr, false);
    EXPECT_EQ(mManager->GetUserNotification(), notification);
    mManager->Clear(nullptr, true);
    EXPECT_EQ(mManager->GetUserNotification(), nullptr);
    // The one listener left is the local one, which is detached next.
    EXPECT_EQ(mManager->GetMessageEmitter().GetListenerCount(), 1) << "the log listener left with it";
    mManager->GetMessageEmitter().RemoveListener(lines);
}

TEST_F(UserNotificationTest, TheManagersEndDestroysANotificationLeftBehind)
{
    Make();
    mManager->Destroy();
    // The manager is gone after Destroy, so the fixture's pointer must not be left dangling for
    // the teardown.
    mManager = nullptr;
}
