// Embedded media taken out of a scene file: the stored name and the "Content" records come from
// the file, and extraction must stay inside its folder and give back exactly the stored bytes.
// Input: a mode byte, the stored name (up to a zero byte), then either the media bytes (a scene
// holding them is written first) or a whole scene file.

#include "fuzzinput.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "support/scratchfolder.h"

#include <filesystem>
#include <string>
#include <system_error>

using namespace zelsdk_2012_0;

namespace {

std::string SceneHolding(const std::string& media, bool binary)
{
    KZel engine;
    if (!engine.ProjectCreate(nullptr, 0, nullptr, binary, false))
        return std::string();
    engine.FieldWriteBegin("Content");
    engine.FieldWriteR(media.data(), static_cast<int>(media.size()));
    engine.FieldWriteEnd();
    void* block = nullptr;
    uint32_t size = 0;
    engine.ProjectClose(&block, &size);
    std::string bytes = block ? std::string(static_cast<const char*>(block), size) : std::string();
    ZelSdkFree(block);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zeltest::ScratchFolder folder;
    const std::string into = folder / "media";

    zelfuzz::Input input(data, size);
    const uint8_t mode = input.Byte();
    const std::string stored = input.Field();
    const std::string rest = input.Rest();
    const bool whole = (mode & 2) != 0;
    std::string bytes = whole ? rest : SceneHolding(rest, (mode & 1) != 0);
    if (bytes.empty())
        return 0;

    KZel engine;
    engine.Zel7Support(true);
    if (engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true)) {
        const int instances = engine.FieldGetInstanceCount("Content");
        for (int i = 0; i < instances && i < 8; ++i) {
            if (!engine.FieldReadBegin("Content", i))
                continue;
            KString name(stored.c_str());
            KString relative("media/stored");
            bool created = false;
            const bool found = engine.FieldReadEmbeddedFile(name, relative, into.c_str(), &created);
            engine.FieldReadEnd();
            if (!found || !created)
                continue;
            const std::string target = name.Buffer();
            zelfuzz::Check(target.compare(0, into.size() + 1, into + "/") == 0 &&
                               target.find("/../") == std::string::npos,
                           "an extracted file stays inside its folder: " + target);
            if (!whole)
                zelfuzz::Check(zeltest::ReadBytes(target) == rest, "an extracted file holds the stored bytes");
        }
    }
    engine.ProjectClose();
    std::error_code ignored;
    std::filesystem::remove_all(into, ignored);
    return 0;
}
