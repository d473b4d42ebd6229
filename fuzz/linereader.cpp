// The file line readers: one file read by a sequence of line, word, number and byte reads
// through a plain file, a cached file, a memory file and KFgets. All four must read the same.

#include "fuzzinput.h"

#include "core/kfile.h"
#include "support/scratchfolder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// What one read gave, as text to compare.
std::string Line(const char* answer, const char* buffer)
{
    return answer ? "line:" + std::string(buffer) : "none";
}

std::string Read(KFile& file, uint8_t operation)
{
    const int size = operation >> 2; // 0 to 63: the smallest rooms too
    std::vector<char> buffer(size + 1, '#');
    switch (operation & 3) {
    case 0: {
        const char* answer = file.ReadString(buffer.data(), size, false);
        zelfuzz::Check(buffer[size] == '#', "a line stays within its buffer");
        return Line(answer, buffer.data());
    }
    case 1: {
        const char* answer = file.ReadString(buffer.data(), size, true);
        zelfuzz::Check(buffer[size] == '#', "a word stays within its buffer");
        return Line(answer, buffer.data());
    }
    case 2: {
        int value = 0x5A5A5A5A;
        return std::to_string(file.ReadInt32(&value, size & 1)) + "/" + std::to_string(value);
    }
    default: {
        const uint64_t read = file.Read(buffer.data(), size);
        return std::string(buffer.data(), read);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    static const std::string path = folder / "lines.txt";
    zelfuzz::Input input(data, size);
    std::vector<uint8_t> operations(input.Byte() % 16);
    for (uint8_t& operation : operations)
        operation = input.Byte();
    std::string content = input.Rest();
    zeltest::WriteBytes(path, content);

    KFile plain;
    KCachedFile cached;
    KMemoryFile memory;
    zelfuzz::Check(plain.Open(path.c_str(), "rb") && cached.Open(path.c_str(), "rb") &&
                       memory.Open(content.empty() ? nullptr : &content[0], content.size(), content.empty()),
                   "the files open");
    for (uint8_t operation : operations) {
        const std::string read = Read(plain, operation);
        zelfuzz::Check(Read(cached, operation) == read, "a cached file reads as a plain one");
        zelfuzz::Check(Read(memory, operation) == read, "a memory file reads as a plain one");
    }

    // KFgets alone, line after line, reads what a file's line reads give.
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    KFile lines;
    lines.Open(path.c_str(), "rb");
    const int room = operations.empty() ? 8 : (operations[0] >> 2) + 1;
    std::vector<char> a(room), b(room);
    for (int i = 0; i < 64; ++i) {
        const char* first = KFgets(a.data(), room, stream);
        const char* second = lines.ReadString(b.data(), room, false);
        zelfuzz::Check(Line(first, a.data()) == Line(second, b.data()), "KFgets reads as a file does");
        if (!first)
            break;
    }
    std::fclose(stream);
    return 0;
}
