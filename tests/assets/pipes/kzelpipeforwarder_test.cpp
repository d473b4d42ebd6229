/*
 * Checks how messages travel over a named pipe. The sending side turns a message into a block,
 * puts the block's length in four bytes before it and writes both; the receiving side reads such a
 * frame, rebuilds the message and can log it through a manager. Small helpers build blocks and
 * frames by hand, so that the tests can also send what the forwarder would not produce.
 * Comparisons go through Describe, which turns a message into one line of text. The last tests run
 * a second process and replay stored inputs.
 */
#include "assets/pipes/kzelpipeforwarder.h"

#include "assets/pipes/kzelmessageserializer.h"
#include "assets/pipes/kzelnamedpipe.h"
#include "assets/pipes/kzelnamedpipeinternal.h"
#include "core/kzelbase64encoder.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "object/kzellogmsg.h"
#include "support/managerfixture.h"
#include "support/messageframes.h"
#include "support/regressions.h"
#include "support/scratchfolder.h"
#include "support/socketfolder.h"
#include "platform/environment.h"
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// The variables of this process, which RunThisProgram passes on to the child.
extern char** environ;

using namespace zelsdk_2012_0;

namespace {

// A list of pairs keeps the given order and allows a name twice, and some tests need both.
typedef std::vector<std::pair<std::string, std::string>> Records;

// A message block as another process could send it: a "ClassName" record (when className is
// not null), then the "Property" records as given.
std::string Block(const char* className, const Records& properties)
{
    KZel engine;
    // The project is opened without a file, and ProjectClose then hands over its bytes in memory.
    EXPECT_TRUE(engine.ProjectCreate(nullptr, 0, nullptr, true, false, nullptr));
    if (className) {
        engine.FieldWriteBegin("ClassName");
        engine.FieldWriteS(className);
        engine.FieldWriteEnd();
    }
    for (const auto& property : properties) {
        engine.FieldWriteBegin("Property");
        engine.FieldWriteS(property.first.c_str());
        engine.FieldWriteS(property.second.c_str());
        engine.FieldWriteEnd();
    }
    void* block = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(engine.ProjectClose(&block, &length));
    // The bytes are copied first, because the block belongs to the caller and is released with
    // ZelSdkFree right after.
    const std::string bytes(static_cast<const char*>(block), length);
    ZelSdkFree(block);
    return bytes;
}

// Writes the length with its lowest byte first: 1048577 becomes 01 00 10 00. The conversion to
// unsigned lets a negative length pass too, so -1 becomes four bytes of FF.
std::string Length(int32_t length)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(length) >> (8 * i));
    return bytes;
}

// The length counts the block alone, without its own four bytes.
std::string Frame(const std::string& block) { return Length(static_cast<int32_t>(block.size())) + block; }

// A text entry as messages store it: the Base64 text of its bytes with the terminating zero.
std::string Stored(const std::string& text)
{
    // The size is one more than the text's because the terminating zero is encoded too: "1" is the
    // two bytes 31 00 and is stored as "MQA=".
    KString encoded;
    KZelBase64Encoder().Encode(text.c_str(), static_cast<int>(text.size()) + 1, encoded);
    return encoded.Buffer();
}

std::string Text(const KZelMessage& message, const char* name)
{
    // The value starts as "none" so that an entry that was not found is not mistaken for an empty
    // one.
    KString value("none");
    message.Get(KString(name), value);
    return value.Buffer();
}

// A failure here ends this helper alone; the test that called it goes on.
void Send(KZelNamedPipe& pipe, const std::string& bytes)
{
    ASSERT_EQ(pipe.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
}

// The block of the next frame, read straight off the pipe.
std::string ReadBlock(KZelNamedPipe& pipe)
{
    unsigned char length[4] = {};
    // An answer of fewer than four bytes means there is no further frame, and the empty string
    // says so.
    if (pipe.Read(length, 4) != 4)
        return std::string();
    std::string block(length[0] | length[1] << 8 | length[2] << 16 | length[3] << 24, '\0');
    block.resize(static_cast<size_t>(pipe.Read(&block[0], static_cast<int>(block.size()))));
    return block;
}

// Messages are released through Destroy, so a plain unique_ptr with delete would not do.
struct MessageDeleter
{
    void operator()(KZelMessage* message) const { message->Destroy(); }
};
typedef std::unique_ptr<KZelMessage, MessageDeleter> MessagePtr;

// What a listener can tell of a message: its kind, its log line parts, and everything it carries.
std::string Describe(KZelMessage& message)
{
    // The kind is taken from the object's real type and not from its class text. A log message
    // that arrived as a plain one therefore gives a different line even when the entries are
    // equal.
    std::string kind = "plain";
    if (KZelLogMsg* log = dynamic_cast<KZelLogMsg*>(&message)) {
        char text[256] = "";
        log->Format(text, sizeof text, nullptr);
        kind = std::string("log ") + log->GetMessagePrefix() + " \"" + text + "\"";
    }
    return kind + " " + zeltest::DescribeBlock(message);
}

/// A manager (which names the log prefixes) and two connected pipes.
class MessagePipe : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp would return from that function alone. The wrapper
        // stops this one as well, before the pipes are connected.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        ASSERT_TRUE(ConnectNamedPipePair(mSender, mReceiver));
    }

    KZelNamedPipe mSender;
    KZelNamedPipe mReceiver;
};

// The entries are added as b, a and travel as a, b. The class entry comes first because its
// capital K sorts before the small letters. The block is checked record by record, and then the
// same bytes are rebuilt into a message.
TEST_F(MessagePipe, APlainMessageTravelsWithItsEntriesInNameOrder)
{
    MessagePtr message(KZelMessage::Create("Sample"));
    message->Add("b", 2).Add("a", 1);
    KZelPipeForwarder forwarder(mSender);
    EXPECT_TRUE(forwarder.IsValid());
    // The forwarder does not take the message over: it is described again at the end of the test
    // and released by its own pointer.
    forwarder.ReceiveLogMessage(message.get());

    const std::string block = ReadBlock(mReceiver);
    KZel engine;
    engine.Zel7Support(true);
    // ProjectOpen wants memory it may write to, so it works on a copy and leaves the block as it
    // was for the rebuilding below.
    std::string copy = block;
    ASSERT_TRUE(engine.ProjectOpen(&copy[0], static_cast<uint32_t>(copy.size()), nullptr, false, true, nullptr));
    EXPECT_STREQ(engine.FieldReadS("ClassName", "none"), "KZelMessage");
    ASSERT_EQ(engine.FieldGetInstanceCount("Property"), 3);
    const Records expected = {{"KZelMessageClass", Stored("Sample")}, {"a", Stored("1")}, {"b", Stored("2")}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(engine.FieldReadBegin("Property", i));
        EXPECT_EQ(engine.FieldReadGetCount(), 2);
        EXPECT_EQ(engine.FieldReadS(), expected[i].first);
        EXPECT_EQ(engine.FieldReadS(), expected[i].second) << "stored as it is, never decoded";
        engine.FieldReadEnd();
    }
    engine.ProjectClose();

    // This form of ReadOneMessage takes a block without its length, just as ReadBlock returns it.
    MessagePtr rebuilt(KZelPipeRetransmitter::ReadOneMessage(block.data(), static_cast<int>(block.size())));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(dynamic_cast<KZelLogMsg*>(rebuilt.get()), nullptr);
    int a = 0, b = 0;
    EXPECT_TRUE(rebuilt->Get(KString("b"), b));
    EXPECT_TRUE(rebuilt->Get(KString("a"), a));
    EXPECT_EQ(b, 2);
    EXPECT_EQ(a, 1);
    EXPECT_TRUE(rebuilt->IsClass("Sample"));
    EXPECT_EQ(Describe(*rebuilt), Describe(*message));
}

TEST_F(MessagePipe, AnErrorLogMessageArrivesAsALogMessageOfItsKind)
{
    KZelLogMsg* error = KZelLogMsg::CreateErrorLogMsg("Disk {disk} is full", "disk-full");
    ASSERT_NE(error, nullptr);
    error->Add("disk", "D:");
    // The description is taken now, because the message is destroyed before the received one can
    // be compared with it.
    const std::string sent = Describe(*error);
    ASSERT_TRUE(KZelPipeForwarder::WriteOneMessage(mSender, *error));
    error->Destroy();

    MessagePtr received(KZelPipeRetransmitter::ReadOneMessage(mReceiver, 1000));
    ASSERT_TRUE(received);
    KZelLogMsg* log = dynamic_cast<KZelLogMsg*>(received.get());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Text(*log, KZelMessage::sClassName), "KZelLogMsg:Error");
    EXPECT_STREQ(log->GetMessagePrefix(), "ERROR");
    EXPECT_EQ(Text(*log, KZelLogMsg::sIDName), "disk-full");
    EXPECT_EQ(Describe(*log), sent);
    // Shows that the sent line itself has {disk} replaced by "D:". Without this, two equally wrong
    // lines would pass the comparison above.
    EXPECT_NE(sent.find("\"Disk D: is full\""), std::string::npos) << sent;
}

// The exact text "KZelLogMsg" gives a log message. Any other name in the cases, among them a
// different case and an empty text, gives a plain message and not a failure.
TEST(MessageSerializer, TheBlocksClassNameChoosesTheKindOfMessage)
{
    // The class text says log message in every case, so the kind can follow from the "ClassName"
    // record alone.
    const Records entries = {{"KZelMessageClass", Stored("KZelLogMsg:Warning")}, {"x", Stored("7")}};
    const struct
    {
        const char* mClassName;
        bool mLog;
    } cases[] = {{"KZelLogMsg", true}, {"KZelMessage", false}, {"Other", false}, {"kzellogmsg", false}, {"", false}};
    for (const auto& c : cases) {
        const std::string block = Block(c.mClassName, entries);
        MessagePtr message(KZelMessageSerializer::Deserialize(block.data(), static_cast<int>(block.size())));
        ASSERT_TRUE(message) << c.mClassName;
        EXPECT_EQ(dynamic_cast<KZelLogMsg*>(message.get()) != nullptr, c.mLog) << c.mClassName;
        EXPECT_EQ(Text(*message, "x"), "7") << c.mClassName;
        EXPECT_EQ(Text(*message, KZelMessage::sClassName), "KZelLogMsg:Warning")
            << "the sender's class text, not one of the receiver's own";
    }
}

// The block holds a, b, a. The later record must neither replace the first value nor make the
// block fail.
TEST(MessageSerializer, ANameGivenTwiceKeepsItsFirstValue)
{
    const std::string block = Block("KZelMessage", {{"a", Stored("first")}, {"b", Stored("2")}, {"a", Stored("second")}});
    MessagePtr message(KZelMessageSerializer::Deserialize(block.data(), static_cast<int>(block.size())));
    ASSERT_TRUE(message);
    EXPECT_EQ(Text(*message, "a"), "first");
    EXPECT_EQ(Text(*message, "b"), "2");
}

TEST(MessageSerializer, BlocksThatDoNotOpenOrNameNoClassGiveNull)
{
    const std::string good = Block("KZelMessage", {{"a", Stored("1")}});
    const std::string garbage = "not a block of any kind, just text";
    const std::string noClass = Block(nullptr, {{"a", Stored("1")}});
    // The first 20 bytes of a good block, so it begins correctly and ends too early.
    const std::string cut = good.substr(0, 20);
    EXPECT_EQ(KZelMessageSerializer::Deserialize(nullptr, 10), nullptr);
    EXPECT_EQ(KZelMessageSerializer::Deserialize(good.data(), 0), nullptr);
    EXPECT_EQ(KZelMessageSerializer::Deserialize(good.data(), -1), nullptr);
    EXPECT_EQ(KZelPipeRetransmitter::ReadOneMessage(static_cast<const char*>(nullptr), 10), nullptr);
    for (const std::string* bytes : {&garbage, &noClass, &cut})
        EXPECT_EQ(KZelMessageSerializer::Deserialize(bytes->data(), static_cast<int>(bytes->size())), nullptr);
    // The same block opens with its true length, so the nulls for lengths 0 and -1 above come from
    // the length and not from the bytes.
    MessagePtr message(KZelMessageSerializer::Deserialize(good.data(), static_cast<int>(good.size())));
    EXPECT_TRUE(message) << "the control case";

    // Values that no call would produce, to show that serializing a null message leaves both
    // results untouched.
    void* block = reinterpret_cast<void*>(1);
    uint32_t length = 99;
    KZelMessageSerializer::Serialize(nullptr, block, length);
    EXPECT_EQ(block, reinterpret_cast<void*>(1));
    EXPECT_EQ(length, 99u);
}

// Null has two meanings: with no message waiting the pipe stays valid, as here, while a broken
// frame closes it. A message sent afterwards must arrive whole, so the first look may not swallow
// any byte.
TEST_F(MessagePipe, AnIdlePipeGivesNullAtOnceAndLosesNothing)
{
    EXPECT_EQ(KZelPipeRetransmitter::ReadOneMessage(mReceiver, 0), nullptr);
    EXPECT_TRUE(mReceiver.IsValid());
    MessagePtr sent(KZelMessage::Create("Sample"));
    sent->Add("a", 1);
    ASSERT_TRUE(KZelPipeForwarder::WriteOneMessage(mSender, *sent));
    MessagePtr received(KZelPipeRetransmitter::ReadOneMessage(mReceiver, 0));
    ASSERT_TRUE(received);
    EXPECT_EQ(Describe(*received), Describe(*sent));
}

// After a bad frame the reader cannot know where the next one begins, so it gives up the
// connection. Several cases put a good frame behind the bad one, and the second read shows that it
// is not picked up.
TEST(MessagePipeFrames, AFrameThatCannotBeFollowedClosesTheConnection)
{
    const std::string whole = Frame(Block("KZelMessage", {{"a", Stored("1")}}));
    const struct
    {
        const char* mWhat;
        std::string mBytes;
    } cases[] = {
        {"the largest length", Length(0x7FFFFFFF) + whole},
        {"a length just above 1 MiB", Length(1048577) + std::string(64, 'x')},
        {"a peer gone in the middle of a block", Length(100) + std::string(10, 'x')},
        {"a peer gone in the middle of a length", whole.substr(0, 2)},
        // Frames are never empty: the stream is out of step.
        {"a length of 0", Length(0) + whole},
        {"a negative length", Length(-1) + whole},
        {"a block that does not parse", Frame("garbage!") + whole},
        {"a block that names no class", Frame(Block(nullptr, {})) + whole},
    };
    for (const auto& c : cases) {
        KZelNamedPipe sender, receiver;
        ASSERT_TRUE(ConnectNamedPipePair(sender, receiver));
        Send(sender, c.mBytes);
        // With the sender closed, a read without a time limit ends at the last byte instead of
        // waiting, even for the cases that stop in the middle of a frame.
        sender.Close();
        EXPECT_EQ(KZelPipeRetransmitter::ReadOneMessage(receiver, -1), nullptr) << c.mWhat;
        EXPECT_FALSE(receiver.IsValid()) << c.mWhat;
        EXPECT_EQ(KZelPipeRetransmitter::ReadOneMessage(receiver, -1), nullptr) << c.mWhat;
    }
}

// The largest size asked for since it was last set to 0. The functions below pass each request on
// to the standard ones and note its size on the way.
size_t gLargestRequest = 0;
void* Note(void* block, size_t size)
{
    gLargestRequest = std::max(gLargestRequest, size);
    return block;
}
void* NotingMalloc(size_t size) { return Note(std::malloc(size), size); }
// The arguments of calloc are multiplied so that the note holds the whole size in bytes.
void* NotingCalloc(size_t count, size_t size) { return Note(std::calloc(count, size), count * size); }
void* NotingRealloc(void* block, size_t size) { return Note(std::realloc(block, size), size); }
size_t NoSize(void*) { return 0; }

TEST(MessagePipeFrames, AHugeLengthIsRefusedBeforeAnythingIsAllocated)
{
    KZelMemoryAllocator noting(&NotingMalloc, &NotingCalloc, &NotingRealloc, &std::free, &NoSize);
    // The allocator is set before the pipes are made, so their memory comes from it too.
    ASSERT_TRUE(KZelSdkManager::SetMemoryAllocator(&noting));
    KZelNamedPipe sender, receiver;
    ASSERT_TRUE(ConnectNamedPipePair(sender, receiver));
    Send(sender, Length(0x7FFFFFFF));
    // Set back just before the read, so what connecting and sending needed does not count.
    gLargestRequest = 0;
    EXPECT_EQ(KZelPipeRetransmitter::ReadOneMessage(receiver, 1000), nullptr);
    KZelDefaultMemoryAllocator defaults;
    KZelSdkManager::SetMemoryAllocator(&defaults);
    // The frame promised 2147483647 bytes. A reader that made room before checking the length
    // would be far above this limit.
    EXPECT_LT(gLargestRequest, 1024u);
    EXPECT_FALSE(receiver.IsValid());
}

TEST_F(MessagePipe, SendingNeedsAValidPipeAndAMessageThatFitsAFrame)
{
    MessagePtr message(KZelMessage::Create("Sample"));
    KZelNamedPipe unopened;
    EXPECT_FALSE(KZelPipeForwarder::WriteOneMessage(unopened, *message));

    // The 1100000 characters are already more than the 1048576 bytes a frame may hold, and Base64
    // makes them 1466668.
    message->Add("big", std::string(1100000, 'x').c_str());
    EXPECT_FALSE(KZelPipeForwarder::WriteOneMessage(mSender, *message));
    // The size is checked before the first byte is written. A length without its block would leave
    // the receiver out of step, while here the connection can still be used.
    EXPECT_FALSE(mReceiver.IsDataAvailable(0)) << "nothing of it was sent";
    EXPECT_TRUE(mSender.IsConnected());
}

TEST_F(MessagePipe, AForwarderSendsOnlyWhileItHasAPipeAndLeavesThePipeOpen)
{
    MessagePtr message(KZelMessage::Create("Sample"));
    KZelPipeForwarder idle;
    EXPECT_FALSE(idle.IsValid());
    // A listener has no way to report failure, so without a pipe the message is simply not sent.
    idle.ReceiveLogMessage(message.get());

    KZelNamedPipe unopened;
    KZelPipeForwarder forwarder;
    // A pipe that is not connected is refused when it is offered, not at the first message.
    EXPECT_FALSE(forwarder.Open(unopened));
    EXPECT_TRUE(forwarder.Open(mSender));
    forwarder.ReceiveLogMessage(nullptr);
    EXPECT_FALSE(mReceiver.IsDataAvailable(0));
    // Closing the forwarder lets go of the pipe but does not close it: the pipe belongs to whoever
    // opened it.
    forwarder.Close();
    EXPECT_FALSE(forwarder.IsValid());
    forwarder.ReceiveLogMessage(message.get());
    EXPECT_FALSE(mReceiver.IsDataAvailable(0));
    EXPECT_TRUE(mSender.IsConnected());
    EXPECT_TRUE(KZelPipeForwarder::WriteOneMessage(mSender, *message)) << "the pipe serves others still";
    EXPECT_TRUE(mReceiver.IsDataAvailable(1000));
}

// Keeps a description of each message and not its pointer, so what was seen can be compared after
// the message itself is gone.
class Recorder : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage* message) override { mSeen.push_back(message ? Describe(*message) : "null"); }
    std::vector<std::string> mSeen;
};

TEST_F(MessagePipe, ARetransmitterLogsWhatItReadsThroughTheManager)
{
    Recorder recorder;
    mManager->GetMessageEmitter().AddListener(recorder);
    KZelPipeRetransmitter retransmitter;
    EXPECT_FALSE(retransmitter.IsValid());
    EXPECT_FALSE(retransmitter.RetransmitPipeMessage(mManager, 0)) << "no pipe";
    EXPECT_TRUE(retransmitter.Open(mReceiver));

    KZelLogMsg* warning = KZelLogMsg::CreateWarningLogMsg("Check {what}");
    warning->Add("what", "this");
    const std::string sent = Describe(*warning);
    ASSERT_TRUE(KZelPipeForwarder::WriteOneMessage(mSender, *warning));
    warning->Destroy();
    // The missing manager is noticed before the pipe is read. Otherwise the message would be taken
    // from the pipe and lost, as nobody could log it.
    EXPECT_FALSE(retransmitter.RetransmitPipeMessage(nullptr, 1000));
    EXPECT_TRUE(mReceiver.IsDataAvailable(0)) << "nothing read without a manager";
    EXPECT_TRUE(retransmitter.RetransmitPipeMessage(mManager, 1000));
    // The one message has been read, so a second call without waiting finds nothing and answers
    // false. The recorder must then hold exactly one line.
    EXPECT_FALSE(retransmitter.RetransmitPipeMessage(mManager, 0));
    ASSERT_EQ(recorder.mSeen.size(), 1u);
    EXPECT_EQ(recorder.mSeen[0], sent);

    retransmitter.Close();
    EXPECT_FALSE(retransmitter.IsValid());
    EXPECT_TRUE(mReceiver.IsValid());
    // The recorder is a local object, so it has to leave the emitter before the test returns.
    mManager->GetMessageEmitter().RemoveListener(recorder);
}

TEST(MessagePipeFrames, FramesBackToBackAreReadInOrderAndEveryPromiseHolds)
{
    std::string stream;
    for (const char* name : {"one", "two", "three"})
        stream += Frame(Block("KZelMessage", {{"name", Stored(name)}}));
    int messages = 0;
    EXPECT_EQ(zeltest::MessageFramePromiseBroken(stream, &messages), "");
    EXPECT_EQ(messages, 3);
    // A frame of length 0 between two runs of three ends the reading: the count stays at 3, and
    // the three good frames behind it are not reached.
    EXPECT_EQ(zeltest::MessageFramePromiseBroken(stream + Length(0) + stream, &messages), "");
    EXPECT_EQ(messages, 3);
}

// Runs this test program again for the one test named, with more environment entries.
pid_t RunThisProgram(const char* test, const std::vector<std::string>& moreEnvironment)
{
    const std::string program = platform::ExecutablePath();
    const std::string filter = std::string("--gtest_filter=") + test;
    std::vector<std::string> environment = moreEnvironment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    // The first argument is the program itself, as a started program expects, and the null pointer
    // marks the end of the list.
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> entries;
    // The pointers lead into the strings of environment, so they are taken once that list is
    // complete: adding to it could move the strings.
    for (std::string& entry : environment)
        entries.push_back(&entry[0]);
    entries.push_back(nullptr);
    pid_t child = -1;
    // Gives the child's process id, or -1 when it could not be started.
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), entries.data()) == 0 ? child : -1;
}

// The parent serves the pipe and emits two messages through a forwarder, while the child logs them
// to a recorder and writes their descriptions to the report file. Both sides write a description
// and a line end for each message, so the two texts can be compared whole.
TEST(MessagePipeAcrossProcesses, AChildLogsWhatItsParentEmits)
{
    zeltest::ScopedSocketFolder sockets;
    zeltest::ScratchFolder scratch;
    const std::string report = scratch / "report";
    const pid_t child = RunThisProgram("MessagePipeChild.LogsWhatComesThroughThePipe",
                                       {"ZEL_TEST_PIPE_NAME=log", "ZEL_TEST_PIPE_REPORT=" + report});
    ASSERT_GT(child, 0);

    std::string sent;
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelNamedPipe pipe;
    // The child has to start as a new program before it can connect, so the server waits much
    // longer than in the other tests.
    SetNamedPipeServerWait(pipe, 20000);
    const bool served = pipe.Open("log", KZelNamedPipe::eServer);
    if (manager && served) {
        KZelPipeForwarder forwarder(pipe);
        KZelMessageEmitter& emitter = manager->GetMessageEmitter();
        emitter.AddListener(forwarder);
        KZelLogMsg* error = KZelLogMsg::CreateErrorLogMsg("Disk {disk} is full", "disk-full");
        error->Add("disk", "D:");
        KZelMessage* plain = KZelMessage::Create("Sample");
        plain->Add("b", 2).Add("a", 1);
        for (KZelMessage* message : {static_cast<KZelMessage*>(error), plain}) {
            // The message is described before it is handed to the emitter and is not used after
            // that.
            sent += Describe(*message) + "\n";
            emitter.LogMessage(message);
        }
        // The forwarder ends with this block, so the emitter has to forget it here.
        emitter.RemoveListener(forwarder);
    }
    // The pipe stays open until the child is done: a client that finds its server gone
    // counts as not connected.
    int status = 0;
    // Nothing between starting the child and this wait can return early. The checks come
    // afterwards, so the child is waited for even when the server was never reached.
    const pid_t ended = waitpid(child, &status, 0);
    pipe.Close();
    if (manager)
        manager->Destroy();
    EXPECT_TRUE(served);
    ASSERT_EQ(ended, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's own checks";
    // A child that skipped its test would also exit with 0, so the proof that the messages crossed
    // is the report.
    EXPECT_EQ(zeltest::ReadBytes(report), sent);
}

// The child's half of the test above; skipped when run on its own.
TEST(MessagePipeChild, LogsWhatComesThroughThePipe)
{
    const std::optional<std::string> name = platform::GetEnvironmentValue("ZEL_TEST_PIPE_NAME");
    const std::optional<std::string> report = platform::GetEnvironmentValue("ZEL_TEST_PIPE_REPORT");
    if (!name || !report)
        GTEST_SKIP() << "run by MessagePipeAcrossProcesses";
    KZelNamedPipe pipe;
    bool connected = false;
    // Tries for about ten seconds, as this process may be running before its parent listens.
    for (int i = 0; i < 1000 && !connected; ++i) {
        connected = pipe.Open(name->c_str(), KZelNamedPipe::eClient);
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(connected);
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    Recorder recorder;
    manager->GetMessageEmitter().AddListener(recorder);
    KZelPipeRetransmitter retransmitter(pipe);
    // Two is the number of messages the parent emits. With a third pass the child would wait in
    // vain and then fail.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(retransmitter.RetransmitPipeMessage(manager, 10000));
    manager->GetMessageEmitter().RemoveListener(recorder);
    manager->Destroy();
    std::string lines;
    for (const std::string& seen : recorder.mSeen)
        lines += seen + "\n";
    // The report is written in one piece at the end, and the parent reads it after this process
    // has exited.
    zeltest::WriteBytes(*report, lines);
}

// Replays the stored inputs through the same check as the frames above, and names the input that
// breaks a promise.
TEST(MessagePipeFrames, FuzzRegressionsKeepEveryPromise)
{
    for (const auto& input : zeltest::RegressionInputs("assets", "messageframe"))
        EXPECT_EQ(zeltest::MessageFramePromiseBroken(input.mBytes), "") << input.mName;
}

} // namespace
