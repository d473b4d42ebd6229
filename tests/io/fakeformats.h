/*
 * Stands in for real file formats in IO tests: the fakes take their results, errors and messages
 * from one script object for readers and one for writers, and note there what they were asked. A
 * test fills in the script, lets the library create and drive a fake through the registered
 * callbacks, then checks what was recorded. The scripts are shared by all fakes of a kind, so a
 * value has to be set before the call it should affect. The fixture at the end replaces both
 * scripts and registers the formats before each test.
 */
#ifndef ZEL_TESTS_IO_FAKEFORMATS_H
#define ZEL_TESTS_IO_FAKEFORMATS_H

// A reader and a writer that do what the running test's script says and note what they are
// asked, registered through the IO plug-in registry's callbacks.

#include "../support/managerfixture.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelreader.h"
#include "io/kzelstatistics.h"
#include "io/kzelwriter.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelsystemunit.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

/// A gate a worker waits at until the test opens it.
class Gate
{
public:
    // Nothing closes the gate again, so a worker that comes after this call passes without
    // waiting.
    void Open()
    {
        std::lock_guard<std::mutex> hold(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> hold(mLock);
        // The predicate covers a wake-up without cause as well as an Open() that came before the
        // wait. A bare wait would miss that earlier notification and block for good.
        mChanged.wait(hold, [this] { return mOpen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
};

/// How the next fake reader behaves, and what fake readers were asked.
struct ReaderScript
{
    bool mOpenResult = true;
    // A negative id means no error is set; 0 and above are reported. The id and the result are
    // independent, so an open can fail without an error or succeed with one.
    int mOpenErrorId = -1;
    const char* mOpenErrorText = "";
    bool mReadResult = true;
    int mReadErrorId = -1;
    const char* mReadErrorText = "";
    const char* mMessage = "";
    int mVersion[3] = {1, 2, 3};
    bool mHasAxisInfo = true;
    KZelAxisSystem mAxisSystem = KZelAxisSystem::Dremor;
    KZelSystemUnit mSystemUnit = KZelSystemUnit::m;
    KTime::ETimeMode mTimeMode = static_cast<KTime::ETimeMode>(0);
    std::vector<std::pair<std::string, int>> mStatistics;
    // Not owned. When set, the gate has to outlive the read that waits at it; null lets reads run
    // straight through.
    Gate* mReadGate = nullptr;
    /// Done by a read, as an amount of the progress total.
    float mReadProgress = 0.0f;

    std::vector<std::string> mCalls;
    // Stays at -1 until a read runs with a progress handler, which tells "no handler" from a total
    // of 0.
    float mPercentageSeen = -1.0f;
    int mCreated = 0;
    int mAlive = 0;
};

// The local static of an inline function is one object for the whole program, so test sources that
// include this header share the same script.
inline ReaderScript& Script()
{
    static ReaderScript script;
    return script;
}

class FakeReader : public KZelReader
{
public:
    FakeReader(KZelSdkManager& manager, int id) : KZelReader(manager, id)
    {
        ++Script().mCreated;
        ++Script().mAlive;
        // The statistics are taken from the script here, so entries added to the script after the
        // reader was made don't reach GetStatistics(). The version, axis and frame rate answers
        // are looked up at the time of the call instead.
        for (const auto& item : Script().mStatistics) {
            KString name(item.first.c_str());
            mStatistics.AddItem(name, item.second);
        }
    }
    ~FakeReader() override { --Script().mAlive; }

    using KZelReader::FileOpen;
    bool FileOpen(char* fileName) override
    {
        Script().mCalls.push_back(std::string("open ") + fileName);
        if (Script().mOpenErrorId >= 0)
            mError.SetLastError(Script().mOpenErrorId, Script().mOpenErrorText);
        mOpen = Script().mOpenResult;
        return mOpen;
    }
    bool FileOpen(char* fileName, EFileOpenSpecialFlags flags) override
    {
        Script().mCalls.push_back("flags " + std::to_string(flags));
        return KZelReader::FileOpen(fileName, flags);
    }
    // The assignment yields false and the negation makes it true, so closing succeeds even when
    // nothing was open.
    bool FileClose() override { return !(mOpen = false); }
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool parseFile) override
    {
        Script().mCalls.push_back(parseFile ? "options parse" : "options");
        return true;
    }
    void SetProgressHandler(KZelProgress* progress) override { mProgress = progress; }
    bool Read(KZelDocument*) override
    {
        // The wait comes first, so a closed gate holds the read before it has touched the
        // progress, the message or the error.
        if (Script().mReadGate)
            Script().mReadGate->Pass();
        if (mProgress) {
            KString status;
            mProgress->Add(Script().mReadProgress, "reading");
            // Read back from the handler right after adding, so the script holds the handler's own
            // total and not just the amount added.
            Script().mPercentageSeen = mProgress->GetProgress(status);
        }
        mMessage = Script().mMessage;
        if (Script().mReadErrorId >= 0)
            mError.SetLastError(Script().mReadErrorId, Script().mReadErrorText);
        return Script().mReadResult;
    }
    void GetVersion(int& major, int& minor, int& revision) override
    {
        major = Script().mVersion[0];
        minor = Script().mVersion[1];
        revision = Script().mVersion[2];
    }
    bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit) override
    {
        // On this path the two outputs keep what the caller put in them.
        if (!Script().mHasAxisInfo)
            return false;
        *axisSystem = Script().mAxisSystem;
        *systemUnit = Script().mSystemUnit;
        return true;
    }
    bool GetFrameRate(KTime::ETimeMode& timeMode) override
    {
        // The output is written even when the result is false. With the script's default mode of 0
        // the reader reports no frame rate.
        timeMode = Script().mTimeMode;
        return timeMode != 0;
    }
    bool GetStatistics(KZelStatistics* statistics) override
    {
        *statistics = mStatistics;
        return true;
    }

private:
    KZelStatisticsZel mStatistics;
    KZelProgress* mProgress = nullptr;
    bool mOpen = false;
};

/// How the next fake writer behaves, and what fake writers were given.
struct WriterScript
{
    bool mCreateResult = true;
    int mCreateErrorId = -1;
    const char* mCreateErrorText = "";
    bool mWriteResult = true;
    int mWriteErrorId = -1;
    const char* mWriteErrorText = "";
    const char* mMessage = "";

    std::vector<std::string> mCalls;
    int mCreated = 0;
    int mAlive = 0;
    // This and the renaming mode stay at -1 until a Write() copies the writer's members here.
    double mResamplingRate = -1.0;
    int mRenamingMode = -1;
    std::string mVersion;
};

inline WriterScript& WScript()
{
    static WriterScript script;
    return script;
}

class FakeWriter : public KZelWriter
{
public:
    FakeWriter(KZelSdkManager& manager, int id) : KZelWriter(manager, id)
    {
        ++WScript().mCreated;
        ++WScript().mAlive;
    }
    ~FakeWriter() override { --WScript().mAlive; }

    bool FileCreate(char* fileName) override
    {
        WScript().mCalls.push_back(std::string("create ") + fileName);
        // Noted at creation, so a version set on the writer after FileCreate() doesn't show up
        // here.
        WScript().mVersion = mFileVersion.Buffer();
        if (WScript().mCreateErrorId >= 0)
            mError.SetLastError(WScript().mCreateErrorId, WScript().mCreateErrorText);
        return WScript().mCreateResult;
    }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    void GetWriteOptions() override { WScript().mCalls.push_back("options"); }
    bool Write(KZelDocument*) override
    {
        WScript().mCalls.push_back("write");
        WScript().mResamplingRate = mResamplingRate;
        WScript().mRenamingMode = mRenamingMode;
        mMessage = WScript().mMessage;
        if (WScript().mWriteErrorId >= 0)
            mError.SetLastError(WScript().mWriteErrorId, WScript().mWriteErrorText);
        return WScript().mWriteResult;
    }
    bool PreprocessScene(KZelScene&) override { return true; }
    bool PostprocessScene(KZelScene&) override { return true; }
};

// The null ends the list. Entries pair up by index with the descriptions, so "fk2" goes with "Fake
// two (*.fk2)".
const char* const kFakeExtensions[] = {"fk1", "fk2", nullptr};
const char* const kFakeDescriptions[] = {"Fake one (*.fk1)", "Fake two (*.fk2)", nullptr};

// Serves reader and writer registration alike and answers null to requests other than these two.
// The casts only fit the void* result: the arrays are constant and must not be written through it.
inline void* FakeInfo(KZelIOPluginRegistry::KInfoRequest request, int)
{
    switch (request) {
    case KZelIOPluginRegistry::eRequestExtensions:
        return const_cast<const char**>(kFakeExtensions);
    case KZelIOPluginRegistry::eRequestDescriptions:
        return const_cast<const char**>(kFakeDescriptions);
    default:
        return nullptr;
    }
}

const char* const kNativeExtensions[] = {"fkn", nullptr};
const char* const kNativeDescriptions[] = {"Fake native (*.fkn)", nullptr};
// A named object because FakeNativeInfo() hands out its address, which has to stay valid after the
// call.
const bool kIsNative = true;

inline void* FakeNativeInfo(KZelIOPluginRegistry::KInfoRequest request, int)
{
    switch (request) {
    case KZelIOPluginRegistry::eRequestExtensions:
        return const_cast<const char**>(kNativeExtensions);
    case KZelIOPluginRegistry::eRequestDescriptions:
        return const_cast<const char**>(kNativeDescriptions);
    case KZelIOPluginRegistry::eRequestIsNative:
        return const_cast<bool*>(&kIsNative);
    default:
        return nullptr;
    }
}

inline KZelReader* CreateFakeReader(KZelSdkManager& manager, KZelImporter& importer, int, int readerId)
{
    // The reader gets the importer's own settings object before it is handed back, so it reads the
    // options the test set on the importer.
    KZelReader* reader = ZelSdkAllocObject<FakeReader>(manager, readerId);
    reader->SetIOSettings(importer.GetIOSettings());
    return reader;
}

inline KZelWriter* CreateFakeWriter(KZelSdkManager& manager, KZelExporter& exporter, int, int writerId)
{
    KZelWriter* writer = ZelSdkAllocObject<FakeWriter>(manager, writerId);
    writer->SetIOSettings(exporter.GetIOSettings());
    return writer;
}

// These match the signatures of the creating callbacks, so a test can register them to get a
// format that yields no object.
inline KZelReader* CreateNoReader(KZelSdkManager&, KZelImporter&, int, int) { return nullptr; }
inline KZelWriter* CreateNoWriter(KZelSdkManager&, KZelExporter&, int, int) { return nullptr; }

/// A manager whose registry holds the two fake readers and writers and a fake native reader,
/// with the scripts starting afresh.
class FakeFormatTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // The scripts outlive each fixture, so without this the calls, counters and errors of the
        // previous test would carry over.
        Script() = ReaderScript();
        WScript() = WriterScript();
        // A fatal failure inside the base SetUp() only returns from that function. The wrapper
        // ends this one too, before Registry() uses the manager.
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        int first = -1;
        int count = 0;
        // Two extensions in the list give a count of 2. The same two variables serve all three
        // registrations, so the id has to be copied out after each one.
        Registry().RegisterReader(&CreateFakeReader, &FakeInfo, first, count);
        ASSERT_EQ(count, 2);
        mReaderId = first;
        Registry().RegisterWriter(&CreateFakeWriter, &FakeInfo, first, count);
        ASSERT_EQ(count, 2);
        mWriterId = first;
        Registry().RegisterReader(&CreateFakeReader, &FakeNativeInfo, first, count);
        ASSERT_EQ(count, 1);
        mNativeReaderId = first;
    }

    KZelIOPluginRegistry& Registry() { return *mManager->GetIOPluginRegistry(); }

    int mReaderId = -1;
    int mWriterId = -1;
    int mNativeReaderId = -1;
};

} // namespace zeltest

#endif
