/*
 * Runs a listener thread that takes a connection, reads one request head, records it, sends the
 * bytes stored for its path and closes the connection. The test's thread and the server thread
 * share the answers and the recorded requests, both under one mutex. A pipe carries the stop: each
 * wait on a socket also watches it, so destruction can interrupt an idle accept, a slow request or
 * a stalled answer.
 */
#ifndef ZEL_TESTS_SUPPORT_LOOPBACKHTTPSERVER_H
#define ZEL_TESTS_SUPPORT_LOOPBACKHTTPSERVER_H

// An HTTP server on 127.0.0.1 for the length of one test: it answers each request with
// canned bytes chosen by the request's path, one connection at a time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zeltest {

struct CannedAnswer
{
    std::string bytes;
    // Keep the connection open after the bytes, silent, until the client gives up.
    bool stall = false;
};

/// A plain answer with status 200 and the length announced.
inline CannedAnswer OkAnswer(const std::string& body)
{
    // A body of "hello" announces Content-Length: 5. The close header matches the server, which
    // reads no second request from a connection.
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
            body};
}

class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(std::map<std::string, CannedAnswer> answers) : mAnswers(std::move(answers))
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the kernel choose a free port; getsockname then writes the chosen one back
        // into address.
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(mListener, 8) != 0 ||
            getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(mWake) != 0) {
            // The destructor does not run when a constructor throws, so whatever was opened has to
            // be closed here.
            Close();
            throw std::runtime_error("no loopback server");
        }
        mPort = ntohs(address.sin_port);
        // Started last, when the socket is listening and every member is initialized, so a client
        // may connect as soon as the constructor returns.
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        const char stop = 0;
        // Without the stop byte the join below could wait forever.
        if (write(mWake[1], &stop, 1) != 1)
            std::terminate();
        // The thread uses the descriptors, so it must end before they are closed.
        mThread.join();
        Close();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// Answers path with answer from now on.
    void SetAnswer(const std::string& path, CannedAnswer answer)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mAnswers[path] = std::move(answer);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int Port() const { return mPort; }

    /// The heads of the requests received so far, in order.
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }

    /// A loopback port on which nothing listens (it did a moment ago).
    static int ClosedPort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        const bool bound = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        // Closed before the check, so a failed bind does not leak the socket.
        if (probe >= 0)
            close(probe);
        if (!bound)
            throw std::runtime_error("no loopback port");
        return ntohs(address.sin_port);
    }

private:
    static sockaddr_in LoopbackAddress(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // Waits for input on fd or a stop; true for input.
    bool WaitFor(int fd, int timeoutMs) const
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        // A stop wins over input that is ready at the same time. Its byte is never read from the
        // pipe, so once sent it ends every later wait too: first the one inside Answer, then the
        // one in Serve. A timeout or a poll error also gives false.
        if (poll(fds, 2, timeoutMs) <= 0 || fds[1].revents)
            return false;
        return fds[0].revents != 0;
    }

    void Serve()
    {
        while (WaitFor(mListener, -1)) {
            const int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Answer(client);
            close(client);
        }
    }

    void Answer(int client)
    {
        const std::string head = ReadHead(client);
        if (head.empty())
            return;
        // For "GET /a HTTP/1.1" the first space is at 3, so the path starts at 4 and runs to the
        // space at 6, giving "/a". A query string stays part of the key.
        const size_t pathStart = head.find(' ') + 1;
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        CannedAnswer answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Recorded before anything is sent, so a client that has its answer finds its request
            // in Requests. The answer is copied under the same lock, and SetAnswer need not wait
            // for a send or a stall.
            mRequests.push_back(head);
            const auto found = mAnswers.find(path);
            if (found != mAnswers.end())
                answer = found->second;
        }
        // MSG_NOSIGNAL turns a client that has gone into an error return instead of a SIGPIPE that
        // would end the test process.
        if (send(client, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL) < 0 || !answer.stall)
            return;
        char sink[256];
        // Discards what the client still sends until it closes, the connection fails or a stop
        // comes. Other clients wait in the backlog meanwhile.
        while (WaitFor(client, -1) && recv(client, sink, sizeof sink, 0) > 0) {
        }
    }

    std::string ReadHead(int client) const
    {
        std::string head;
        char chunk[1024];
        // The 5000 ms apply to each wait, not to the whole head. Chunks are appended whole, so the
        // result may also hold the start of a body.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && WaitFor(client, 5000)) {
            const ssize_t got = recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                return std::string();
            head.append(chunk, static_cast<size_t>(got));
        }
        // A head cut short by a timeout, a stop or the size limit counts as none: Answer then
        // neither records nor answers it.
        return head.find("\r\n\r\n") == std::string::npos ? std::string() : head;
    }

    void Close()
    {
        for (int fd : {mListener, mWake[0], mWake[1]})
            if (fd >= 0)
                close(fd);
    }

    std::map<std::string, CannedAnswer> mAnswers; // guarded by mMutex
    int mListener = -1;
    // -1 marks a descriptor not opened, which Close skips.
    int mWake[2] = {-1, -1};
    int mPort = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::vector<std::string> mRequests;
};

} // namespace zeltest

#endif
