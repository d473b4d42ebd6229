/*
 * Checks stream sockets between processes of one user, which are found by a plain name in a
 * private folder. A server binds the name, waits for a single client and then frees the name; a
 * client connects by the same name. The tests cover the rules for names and folders, files left by
 * crashed servers, sockets and peers of other users, and the data passed both ways. Where server
 * and client both have to act, the server waits on a thread or the client runs in a forked
 * process.
 */
#include "platform/localsockets.h"

#include "platform/environment.h"
#include "platform/files.h"
#include "support/scratchfolder.h"
#include "support/socketfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelsdk_2012_0;
using platform::LocalSocket;

namespace {

// Used only in tests that run as root, where an id other than root's is needed.
const uid_t kOtherUser = 65534;

// The client may come before the server listens.
bool ConnectSoon(LocalSocket& socket, const char* name)
{
    // Up to 500 tries with pauses of 10 ms make about 5 seconds, as long as the servers in the
    // threaded tests wait for a client.
    for (int i = 0; i < 500; ++i) {
        if (socket.Connect(name))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool Exists(const std::string& path)
{
    // lstat looks at the path itself, so a link counts as existing even if its target is gone.
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// What a folder holds, one name a line.
std::string Listing(const std::string& folder)
{
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names += entry.path().filename().string() + "\n";
    return names;
}

// What a server that crashed while waiting leaves behind: a socket file nobody listens on.
bool MakeStaleSocket(const std::string& path)
{
    // Binding creates the file and closing the descriptor does not remove it. As listen is never
    // called, a later connect finds the file but is refused.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// Collects bytes until size is reached, since a stream may deliver them in pieces. It gives up
// when nothing arrives for 2 seconds or the stream fails, and returns what came so far, so the
// caller's comparison shows what is missing.
std::string ReceiveAll(LocalSocket& socket, size_t size)
{
    std::string bytes(size, '\0');
    size_t done = 0;
    while (done < size && socket.Wait(LocalSocket::eReadable, 2000) > 0) {
        const long got = socket.Receive(&bytes[done], size - done);
        if (got < 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

TEST(LocalSocket, NamesArePlainAndFitASocketAddress)
{
    zeltest::ScopedSocketFolder sockets;
    const std::string path = platform::LocalSocketPath("log-1");
    EXPECT_EQ(path, sockets.Sockets() + "/log-1");
    platform::FileStatus status;
    // The last argument keeps the call from following a link, so the folder itself has to be the
    // private one.
    ASSERT_TRUE(platform::GetFileStatus(sockets.Sockets().c_str(), status, false));
    EXPECT_TRUE(status.isFolder);
    EXPECT_EQ(status.permissions & 0777, 0700u);

    // sun_path holds 108 bytes with the terminating zero.
    const size_t room = 107 - sockets.Sockets().size() - 1;
    // The 1 taken off is for the slash. With a folder path of 20 bytes, 107 - 20 - 1 leaves 86
    // bytes for the name: 86 are accepted, 87 are not.
    EXPECT_FALSE(platform::LocalSocketPath(std::string(room, 'n').c_str()).empty());
    const std::string tooLong(room + 1, 'n');
    for (const char* name : {static_cast<const char*>(nullptr), "", "a/b", "/abs", ".", "..", ".hidden", tooLong.c_str()})
        EXPECT_EQ(platform::LocalSocketPath(name), "") << (name ? name : "null");
}

TEST(LocalSocket, WithoutARuntimeFolderSocketsGoToAPrivateFolderInTheTemporaryFolder)
{
    zeltest::ScopedSocketFolder restoresTheRuntimeFolder;
    zeltest::ScratchFolder temp;
    // Kept as an optional so that the end of the test can tell a variable that was unset from one
    // that was empty, and restore either.
    const std::optional<std::string> oldTemp = platform::GetEnvironmentValue("TMPDIR");
    platform::UnsetEnvironmentValue("XDG_RUNTIME_DIR");
    platform::SetEnvironmentValue("TMPDIR", temp.Path().c_str());

    const std::string folder = temp / ("zelsdk-pipes-" + std::to_string(platform::CurrentUserId()));
    // The call also creates the folder, which the chmod below relies on. The second call then
    // shows that the permissions are checked again each time.
    EXPECT_EQ(platform::LocalSocketPath("x"), folder + "/x");
    // A folder others may enter is not taken.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(platform::LocalSocketPath("x"), "");

    if (oldTemp)
        platform::SetEnvironmentValue("TMPDIR", oldTemp->c_str());
    else
        platform::UnsetEnvironmentValue("TMPDIR");
}

TEST(LocalSocket, ClientsFindNoServerAtAMissingOrStaleSocket)
{
    zeltest::ScopedSocketFolder sockets;
    LocalSocket client;
    EXPECT_FALSE(client.Connect("nobody"));
    ASSERT_TRUE(MakeStaleSocket(platform::LocalSocketPath("stale")));
    EXPECT_FALSE(client.Connect("stale"));
    EXPECT_FALSE(client.IsOpen());
}

TEST(LocalSocket, AServerWithoutClientGivesUpAndFreesTheName)
{
    zeltest::ScopedSocketFolder sockets;
    LocalSocket server;
    // Nobody connects, so the call returns false after its 50 ms.
    EXPECT_FALSE(server.Serve("lonely", 50));
    EXPECT_FALSE(server.IsOpen());
    EXPECT_EQ(Listing(sockets.Sockets()), "") << "an ended server leaves no file behind";
    EXPECT_FALSE(server.Serve("a/b", 0));
}

TEST(LocalSocket, OnlyASocketOfTheUsersOwnIsReplaced)
{
    zeltest::ScopedSocketFolder sockets;
    const std::string file = platform::LocalSocketPath("file");
    zeltest::WriteBytes(file, "keep");
    const std::string link = platform::LocalSocketPath("link");
    // The link leads to the plain file, so following it would put the file's content at risk as
    // well.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

    LocalSocket server;
    EXPECT_FALSE(server.Serve("file", 0));
    EXPECT_FALSE(server.Serve("link", 0));
    EXPECT_FALSE(server.Connect("file"));
    EXPECT_FALSE(server.Connect("link"));
    EXPECT_EQ(zeltest::ReadBytes(file), "keep");
    EXPECT_TRUE(Exists(link));
}

TEST(LocalSocket, SocketsOfAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a socket to another user takes root";
    zeltest::ScopedSocketFolder sockets;
    const std::string path = platform::LocalSocketPath("theirs");
    ASSERT_TRUE(MakeStaleSocket(path));
    // The file is otherwise an ordinary stale socket, which a server would replace; only the owner
    // makes the difference.
    ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0);
    LocalSocket socket;
    EXPECT_FALSE(socket.Serve("theirs", 0));
    EXPECT_FALSE(socket.Connect("theirs"));
    EXPECT_TRUE(Exists(path)) << "left alone";
}

TEST(LocalSocket, APairStreamsBothWaysAndReportsItsPeerGone)
{
    LocalSocket first, second;
    ASSERT_TRUE(LocalSocket::ConnectPair(first, second));
    char buffer[8] = {};
    // Receive differs from recv here: 0 means that nothing has arrived yet, and -1 means the end
    // of the stream or a failure.
    EXPECT_EQ(second.Receive(buffer, sizeof buffer), 0) << "nothing yet";
    EXPECT_EQ(second.Wait(LocalSocket::eReadable, 0), 0);
    // With a timeout of 0, Wait only asks for the present state. It answers the events that hold,
    // 0 if none came in time, and -1 for a closed socket.
    EXPECT_EQ(first.Wait(LocalSocket::eWritable, 0), LocalSocket::eWritable);

    EXPECT_EQ(first.Send("abc", 3), 3);
    EXPECT_EQ(second.Wait(LocalSocket::eReadable, 1000), LocalSocket::eReadable);
    EXPECT_EQ(second.Available(), 3u);
    EXPECT_EQ(ReceiveAll(second, 3), "abc");
    EXPECT_EQ(second.Send("de", 2), 2);
    EXPECT_EQ(ReceiveAll(first, 2), "de");
    EXPECT_TRUE(first.IsPeerConnected());

    // This byte is never read. On Linux, closing a socket with unread data makes the other side
    // see a reset instead of a plain end, and that too has to count as the peer being gone.
    first.Send("z", 1);
    second.Close();
    EXPECT_FALSE(first.IsPeerConnected());
    // Tested as a bit, because other events may be reported together with the hang-up.
    EXPECT_TRUE(first.Wait(LocalSocket::eReadable, 1000) & LocalSocket::eHungUp);
    EXPECT_EQ(first.Receive(buffer, sizeof buffer), -1) << "the end of the stream";
    // Without a reader a send fails; the process gets no signal for it.
    EXPECT_EQ(first.Send("x", 1), -1);
    EXPECT_EQ(second.Send("x", 1), -1);
    EXPECT_EQ(second.Wait(LocalSocket::eReadable, 0), -1);
    EXPECT_FALSE(second.IsPeerConnected());
}

TEST(LocalSocket, PeersOfAnotherUserAreDropped)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "connecting as another user takes root";
    zeltest::ScopedSocketFolder sockets;
    const std::string path = platform::LocalSocketPath("guarded");
    // The child leaves only through _exit. A normal return would run the destructors and the
    // remaining tests a second time, and clean up the folder the parent still uses.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user by its effective id, which the server sees; root's file access, so
        // that it reaches the socket in the private folder at all.
        if (seteuid(kOtherUser) != 0)
            _exit(1);
        // Changing the effective user also changes the id used for file access, so this has to
        // come second. It is allowed because the real user is still root.
        setfsuid(0);
        // 150 tries with pauses of 10 ms take about 1.5 seconds, within the 2 seconds the server
        // waits.
        for (int i = 0; i < 150; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            // A connect succeeds as soon as the kernel queues it for the listening socket. It says
            // nothing about whether the server keeps the peer.
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                _exit(0);
            close(fd);
            usleep(10000);
        }
        _exit(2);
    }
    LocalSocket server;
    const bool served = server.Serve("guarded", 2000);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit code tells its outcome: 0 for connected, 1 for no change of user, 2 for
    // never reaching the server.
    if (WEXITSTATUS(status) == 1)
        GTEST_SKIP() << "no switching of the effective user here";
    // Without this check, a server that merely ran out of time would look the same as one that
    // dropped the stranger.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user reached the server";
    EXPECT_FALSE(served);
}

TEST(LocalSocketConcurrency, ServerAndClientTalkBothWays)
{
    zeltest::ScopedSocketFolder sockets;
    LocalSocket server, client;
    bool served = false;
    // The thread writes served and the test reads it only after the join, so no lock is needed.
    std::thread serving([&] { served = server.Serve("talk", 5000); });
    const bool connected = ConnectSoon(client, "talk");
    // The join comes before the assertions: a failed ASSERT returns at once, and destroying a
    // thread that was not joined ends the process.
    serving.join();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(served);
    EXPECT_EQ(Listing(sockets.Sockets()), "") << "the name is free once a client came";

    EXPECT_EQ(client.Send("ping", 4), 4);
    EXPECT_EQ(ReceiveAll(server, 4), "ping");
    EXPECT_EQ(server.Send("pong", 4), 4);
    EXPECT_EQ(ReceiveAll(client, 4), "pong");

    // After its one client the server no longer listens, and its file is gone.
    LocalSocket late;
    EXPECT_FALSE(late.Connect("talk")) << "a server serves one client";
}

TEST(LocalSocketConcurrency, AStaleSocketGivesWayToANewServer)
{
    zeltest::ScopedSocketFolder sockets;
    ASSERT_TRUE(MakeStaleSocket(platform::LocalSocketPath("stale")));
    LocalSocket server, client;
    bool served = false;
    std::thread serving([&] { served = server.Serve("stale", 5000); });
    // Early tries may still hit the stale file and be refused; ConnectSoon repeats until the new
    // server has taken its place.
    const bool connected = ConnectSoon(client, "stale");
    serving.join();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(served);
}

TEST(LocalSocketConcurrency, ASecondServerOnANameInUseIsRefused)
{
    zeltest::ScopedSocketFolder sockets;
    const std::string path = platform::LocalSocketPath("busy");
    LocalSocket first, second, client;
    bool served = false;
    std::thread serving([&] { served = first.Serve("busy", 5000); });
    // Waits until the first server has created its socket file, for up to 5 seconds, so that the
    // second server is sure to come later.
    for (int i = 0; i < 500 && !Exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(second.Serve("busy", 0));
    EXPECT_TRUE(Exists(path)) << "the first server's socket stays";
    EXPECT_FALSE(second.Serve("busy", 0)) << "and so does its lock";
    // That a client still reaches the first server shows that the two refused calls did not
    // disturb it.
    const bool connected = ConnectSoon(client, "busy");
    serving.join();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(served);
    // Once the client came, neither the socket nor any lock file remains.
    EXPECT_EQ(Listing(sockets.Sockets()), "");
}

} // namespace
