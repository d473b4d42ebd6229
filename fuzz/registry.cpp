// The registry's value files: a file of the store, whatever it holds, read through every form
// the connection and the settings store offer.

#include "fuzzinput.h"

#include "core/kregistry.h"
#include "core/kstringlist.h"
#include "support/scratchfolder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// A store of its own with one key "Fuzz" holding the section "Section"; the path of the value
// file "Value" in it.
const std::string& ValueFile()
{
    static const zeltest::ScratchFolder folder;
    static const std::string path = [] {
        setenv("ZEL_REGISTRY_DIR", folder.Path().c_str(), 1);
        KRegistry registry;
        registry.Connect("Fuzz", nullptr);
        registry.WriteInt("Section", "Value", 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
            if (entry.path().filename() == "Value")
                return entry.path().string();
        std::abort(); // no store: nothing can be fuzzed
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const int room = input.Byte();
    zeltest::WriteBytes(ValueFile(), input.Rest());

    KRegistry registry;
    registry.Connect("Fuzz", nullptr);
    KString text;
    registry.ReadInt("Section", "Value", 1);
    registry.ReadFloat("Section", "Value", 1.0f);
    registry.ReadString("Section", "Value", "default", text);
    std::vector<char> buffer(room + 1, '#');
    registry.ReadLargeString("Section", "Value", "default", buffer.data(), room, text);
    zelfuzz::Check(buffer[room] == '#', "a large string stays within its buffer");

    KRegistryConnection* connection = registry.GetConnection();
    if (connection && connection->OpenKey("Fuzz\\Section", eRegistryRead)) {
        uint32_t type = 0;
        uint32_t needed = 0;
        connection->ReadValue("Value", &type, nullptr, &needed);
        uint32_t given = static_cast<uint32_t>(room);
        std::vector<unsigned char> bytes(given + 1, 0xA5);
        connection->ReadValue("Value", &type, bytes.data(), &given);
        zelfuzz::Check(bytes[room] == 0xA5, "a value stays within its room");
        int number = 0;
        connection->ReadDword("Value", &number);
        KStringList names;
        connection->EnumValueNames(names);
        connection->QueryKeyInfo();
    }
    return 0;
}
