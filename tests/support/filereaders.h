#ifndef ZEL_TESTS_SUPPORT_FILEREADERS_H
#define ZEL_TESTS_SUPPORT_FILEREADERS_H

#include "core/kfile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zeltest {

/// A script of reads over one file, as the line reader fuzz target takes it: a count byte (of
/// 16), that many operation bytes, then the file's bytes. An operation's low two bits choose a
/// line, a word, a 32-bit integer or a block of bytes; the rest is the room (0 to 63).
struct ReadScript
{
    explicit ReadScript(const std::string& input)
    {
        size_t next = 0;
        const size_t count = input.empty() ? 0 : static_cast<uint8_t>(input[next++]) % 16;
        for (size_t i = 0; i < count; ++i)
            mOperations.push_back(next < input.size() ? static_cast<uint8_t>(input[next++]) : 0);
        mContent = input.substr(next);
    }

    std::vector<uint8_t> mOperations;
    std::string mContent;
};

/// What one read gave, to compare between readers. An integer read may answer 0 or the value
/// when the file ends early (each reader as its own rules say), so only the variable counts.
inline std::string ReadOnce(zelsdk_2012_0::KFile& file, uint8_t operation)
{
    const int size = operation >> 2;
    std::vector<char> buffer(size + 1, '#');
    std::string seen;
    switch (operation & 3) {
    case 0:
    case 1: {
        const char* answer = file.ReadString(buffer.data(), size, (operation & 3) == 1);
        seen = answer ? "text:" + std::string(buffer.data()) : "none";
        // Room for no character: at its end a memory file answers null, a disk file the empty
        // line (each as its rules say); either way nothing is read.
        if (size == 1 && (operation & 3) == 0 && seen == "none")
            seen = "text:";
        if (buffer[size] != '#')
            return "overflow";
        break;
    }
    case 2: {
        int value = 0x5A5A5A5A;
        const int answer = file.ReadInt32(&value, size & 1);
        if (answer != value && answer != 0)
            return "an integer read answered neither its value nor 0";
        seen = "int:" + std::to_string(value);
        break;
    }
    default:
        seen = "bytes:" + std::string(buffer.data(), file.Read(buffer.data(), size));
        break;
    }
    return seen;
}

/// Runs the script over a plain, a cached and a memory file of the content, which path holds
/// already, then reads the whole file line by line with KFgets and with a plain file. The
/// empty text when every reader read the same, else what differed.
inline std::string ReadersDisagree(const ReadScript& script, const std::string& path)
{
    using namespace zelsdk_2012_0;
    std::string content = script.mContent;
    KFile plain;
    KCachedFile cached;
    KMemoryFile memory;
    if (!plain.Open(path.c_str(), "rb") || !cached.Open(path.c_str(), "rb") ||
        !memory.Open(content.empty() ? nullptr : &content[0], content.size(), content.empty()))
        return "the files do not open";
    for (uint8_t operation : script.mOperations) {
        // An integer with too few bytes left is passed over by a disk file and not by a memory
        // file, as their rules say: the files part there, so the script ends with that read.
        const bool shortInteger = (operation & 3) == 2 && plain.GetPosition() + 4 > static_cast<long>(content.size());
        std::string read = ReadOnce(plain, operation);
        std::string fromCache = ReadOnce(cached, operation);
        std::string fromMemory = ReadOnce(memory, operation);
        if (!shortInteger) {
            read += " at " + std::to_string(plain.GetPosition());
            fromCache += " at " + std::to_string(cached.GetPosition());
            fromMemory += " at " + std::to_string(memory.GetPosition());
        }
        if (fromCache != read || fromMemory != read)
            return "plain \"" + read + "\", cached \"" + fromCache + "\", memory \"" + fromMemory + "\"";
        if (shortInteger)
            break;
    }

    std::FILE* stream = std::fopen(path.c_str(), "rb");
    KFile lines;
    if (!stream || !lines.Open(path.c_str(), "rb")) {
        if (stream)
            std::fclose(stream);
        return "the file does not open";
    }
    const int room = script.mOperations.empty() ? 8 : (script.mOperations[0] >> 2) + 1;
    std::vector<char> a(room), b(room);
    std::string broken;
    for (int i = 0; i < 64 && broken.empty(); ++i) {
        const char* first = KFgets(a.data(), room, stream);
        const char* second = lines.ReadString(b.data(), room, false);
        if ((first == nullptr) != (second == nullptr) || (first && std::string(a.data()) != b.data()))
            broken = "KFgets and a file's line read differ";
        if (!first)
            break;
    }
    std::fclose(stream);
    return broken;
}

} // namespace zeltest

#endif
