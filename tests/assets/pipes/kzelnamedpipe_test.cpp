/*
 * Checks the named pipe on two connected ends, first with both ends in one thread and then with a
 * thread for each. Most of the tests turn on the difference between IsConnected, which notices a
 * closed peer at once, and IsValid, which stays true until a read has reached the end of the
 * peer's bytes. A pipe also takes in arriving bytes while it writes, and later reads are served
 * from those first. Opening a server waits for its client, so the tests that connect by name run
 * the server in a thread of its own.
 */
#include "assets/pipes/kzelnamedpipe.h"

#include "assets/pipes/kzelnamedpipeinternal.h"
#include "support/socketfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace zelsdk_2012_0;

namespace {

// The client may come before the server listens.
bool OpenClientSoon(KZelNamedPipe& pipe, const char* name)
{
    // Tries 500 times with 10 ms between, which gives the server about five seconds to begin
    // listening.
    for (int i = 0; i < 500; ++i) {
        if (pipe.Open(name, KZelNamedPipe::eClient))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The result is cut to the count that Read reports. It is shorter than asked when the peer is
// gone, and empty when nothing came.
std::string ReadString(const KZelNamedPipe& pipe, int size)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.resize(static_cast<size_t>(pipe.Read(&bytes[0], size)));
    return bytes;
}

int WriteString(const KZelNamedPipe& pipe, const std::string& bytes)
{
    return pipe.Write(bytes.data(), static_cast<int>(bytes.size()));
}

// Neighbouring bytes differ, and two seeds that are 1 apart differ at every position, so lost,
// shifted or swapped bytes show up. Seed 1 begins with 1, 132, 12, the last from (2 * 131 + 1) %
// 251.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed)) % 251);
    return bytes;
}

class NamedPipePair : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on two
    // connected ends.
    void SetUp() override { ASSERT_TRUE(ConnectNamedPipePair(mFirst, mSecond)); }

    KZelNamedPipe mFirst;
    KZelNamedPipe mSecond;
};

// Asking an empty pipe for data must not cost the first byte that arrives later: all ten bytes
// come out, with "0" still in front.
TEST_F(NamedPipePair, AnIdlePipeKeepsAProbeWhoseByteComesFirst)
{
    EXPECT_FALSE(mSecond.IsDataAvailable(0));
    EXPECT_TRUE(mSecond.IsValid());
    ASSERT_EQ(WriteString(mFirst, "0123456789"), 10);
    EXPECT_TRUE(mSecond.IsDataAvailable(1000));
    EXPECT_EQ(ReadString(mSecond, 10), "0123456789");
    EXPECT_FALSE(mSecond.IsDataAvailable(0));
}

TEST_F(NamedPipePair, AReadTakesWhatAWriteTookInFirstAndLeavesTheRest)
{
    ASSERT_EQ(WriteString(mFirst, "abcdef"), 6);
    // While writing, the second end takes in what has arrived.
    ASSERT_EQ(WriteString(mSecond, "x"), 1);
    mFirst.Close();
    EXPECT_EQ(ReadString(mSecond, 4), "abcd");
    EXPECT_TRUE(mSecond.IsValid()) << "served from what was taken in: the pipe was not asked";
    EXPECT_TRUE(mSecond.IsDataAvailable(0));
    // Four bytes are asked for and two are left. The read has to go to the pipe for the others,
    // finds the peer gone and returns the two, and this is what makes the pipe invalid.
    EXPECT_EQ(ReadString(mSecond, 4), "ef") << "the peer is gone after the 2 that stayed";
    EXPECT_FALSE(mSecond.IsDataAvailable(0));
    EXPECT_FALSE(mSecond.IsValid());
}

TEST_F(NamedPipePair, AfterThePeerClosesItsBytesStillArriveAndWritesAnswerNothing)
{
    ASSERT_EQ(WriteString(mFirst, "last"), 4);
    mFirst.Close();
    EXPECT_FALSE(mFirst.IsValid());
    EXPECT_FALSE(mSecond.IsConnected());
    // A write to a closed peer takes nothing and answers 0, but it leaves the received bytes
    // readable: "last" still arrives afterwards.
    EXPECT_EQ(WriteString(mSecond, "more"), 0);
    EXPECT_TRUE(mSecond.IsValid()) << "no read has seen the peer go yet";
    EXPECT_EQ(ReadString(mSecond, 10), "last");
    EXPECT_FALSE(mSecond.IsValid());
    EXPECT_EQ(ReadString(mSecond, 1), "");
    EXPECT_FALSE(mSecond.IsDataAvailable(-1)) << "no waiting on a pipe whose peer is gone";
    mSecond.Close();
    EXPECT_FALSE(mSecond.IsValid());
}

// The name is checked before the old connection is touched, so a missing name leaves it alone. A
// mode that is neither server nor client is refused after the old connection has been closed.
TEST_F(NamedPipePair, OpenTakesOnlyAServerOrAClientAndANamedPipe)
{
    zeltest::ScopedSocketFolder sockets;
    EXPECT_FALSE(mFirst.Open(nullptr, KZelNamedPipe::eClient));
    EXPECT_FALSE(mFirst.Open("", KZelNamedPipe::eServer));
    EXPECT_TRUE(mFirst.IsConnected()) << "a missing name changes nothing";
    EXPECT_FALSE(mFirst.Open("log", static_cast<KZelNamedPipe::CommMode>(2)));
    EXPECT_FALSE(mFirst.IsValid()) << "the old connection was closed";
    EXPECT_FALSE(mSecond.IsConnected());
    EXPECT_FALSE(mFirst.Open("nobody", KZelNamedPipe::eClient));
    EXPECT_FALSE(mFirst.Open("../log", KZelNamedPipe::eClient));
}

TEST(NamedPipe, AServerWithoutAClientGivesUp)
{
    zeltest::ScopedSocketFolder sockets;
    KZelNamedPipe pipe;
    // The wait for a client is shortened, since no client will come and the test would otherwise
    // wait for the usual time.
    SetNamedPipeServerWait(pipe, 50);
    EXPECT_FALSE(pipe.Open("lonely", KZelNamedPipe::eServer));
    EXPECT_FALSE(pipe.IsValid());
    EXPECT_EQ(WriteString(pipe, "x"), 0);
    EXPECT_EQ(ReadString(pipe, 1), "");
    EXPECT_FALSE(pipe.IsDataAvailable(0));
}

TEST(NamedPipeConcurrency, AServerAndAClientConnectByName)
{
    zeltest::ScopedSocketFolder sockets;
    KZelNamedPipe server, client;
    bool served = false;
    // Opening the server waits until a client comes, so it cannot run in the thread that opens the
    // client. The flag is read after the join, which is what makes its value visible here.
    std::thread serving([&] { served = server.Open("log", KZelNamedPipe::eServer); });
    const bool connected = OpenClientSoon(client, "log");
    serving.join();
    // These checks return from the test on failure, so they stand after the join: destroying a
    // thread that was not joined ends the program.
    ASSERT_TRUE(connected);
    ASSERT_TRUE(served);
    EXPECT_TRUE(server.IsConnected());
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(WriteString(client, "hello"), 5);
    EXPECT_EQ(ReadString(server, 5), "hello");
    EXPECT_EQ(WriteString(server, "back"), 4);
    EXPECT_EQ(ReadString(client, 4), "back");

    // The same name serves again once its first client came.
    KZelNamedPipe second;
    // Opening the same object again gives up its first connection, which is why the first client
    // finds itself disconnected below.
    std::thread servingAgain([&] { served = server.Open("log", KZelNamedPipe::eServer); });
    const bool reconnected = OpenClientSoon(second, "log");
    servingAgain.join();
    EXPECT_TRUE(reconnected);
    EXPECT_TRUE(served);
    EXPECT_FALSE(client.IsConnected()) << "the server closed its old connection first";
    EXPECT_EQ(WriteString(second, "again"), 5);
    EXPECT_EQ(ReadString(server, 5), "again");
}

// The messages are larger than a pipe is expected to hold, and both sides write first. If a writer
// merely waited for room, each would wait for the other for ever.
TEST(NamedPipeConcurrency, TwoPeersWritingTwoMillionBytesAtOnceBothFinish)
{
    KZelNamedPipe first, second;
    ASSERT_TRUE(ConnectNamedPipePair(first, second));
    const int size = 2000000;
    const std::string fromFirst = Pattern(size, 1), fromSecond = Pattern(size, 2);
    // Neither reads before its own write is done: each takes in the other's bytes meanwhile.
    int writtenBySecond = 0;
    bool secondGotAll = false;
    std::thread peer([&] {
        writtenBySecond = WriteString(second, fromSecond);
        secondGotAll = ReadString(second, size) == fromFirst;
    });
    const int writtenByFirst = WriteString(first, fromFirst);
    const bool firstGotAll = ReadString(first, size) == fromSecond;
    peer.join();
    EXPECT_EQ(writtenByFirst, size);
    EXPECT_EQ(writtenBySecond, size);
    EXPECT_TRUE(firstGotAll);
    EXPECT_TRUE(secondGotAll);
}

// The six bytes come in three parts of 2, 3 and 1 with pauses between. The read must not return
// after the first part.
TEST(NamedPipeConcurrency, AReadWaitsForEveryByteItAskedFor)
{
    KZelNamedPipe first, second;
    ASSERT_TRUE(ConnectNamedPipePair(first, second));
    std::thread writing([&] {
        for (const char* part : {"ab", "cde", "f"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            WriteString(first, part);
        }
    });
    EXPECT_EQ(ReadString(second, 6), "abcdef");
    writing.join();
}

} // namespace
