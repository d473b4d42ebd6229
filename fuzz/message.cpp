// Messages: a log message made of texts from outside (its class text, raw text with "{name}"
// references, entries and a translation), read back in every value type and formatted into
// rooms of several sizes.

#include "fuzzinput.h"

#include "assets/kzellocalization.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzellogmsg.h"

#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Asks for one entry as text, integer, real, flag and raw bytes in turn. The values are dropped,
// since the point is that each conversion copes with whatever text the entry holds.
void ReadEverywhere(const KZelMessage& message, const KString& name)
{
    KString text;
    int number = 0;
    double real = 0.0;
    bool flag = false;
    void* bytes = nullptr;
    int size = 0;
    message.Get(name, text);
    message.Get(name, number);
    message.Get(name, real);
    message.Get(name, flag);
    // A successful byte read hands over a block that the caller must free.
    if (message.Get(name, bytes, size))
        ZelSdkFree(bytes);
    message.IsClass(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Four zero-ended fields come first, in this order; a short input leaves the later ones empty.
    // The bytes "a", 0, "b" give class text "a", raw text "b", and an empty id and translation.
    zelfuzz::Input input(data, size);
    const std::string classText = input.Field();
    const std::string raw = input.Field();
    const std::string id = input.Field();
    const std::string translation = input.Field();
    KZelLogMsg* message = KZelLogMsg::Create(classText.c_str());
    if (!message)
        return 0;
    message->Add(KZelLogMsg::sRawMessageName, raw.c_str()).Add(KZelLogMsg::sIDName, id.c_str());
    std::vector<std::string> names;
    // The rest is name and text pairs; a last name without a text gets an empty one.
    while (!input.Empty()) {
        names.push_back(input.Field());
        message->Add(names.back().c_str(), input.Field().c_str());
    }
    for (const std::string& name : names)
        ReadEverywhere(*message, KString(name.c_str()));
    ReadEverywhere(*message, KString(KZelLogMsg::sRawMessageName));

    KZelLocalization* table = KZelLocalization::Create("fr");
    if (table)
        table->AddLocalizedMessage(id.c_str(), raw.c_str(), translation.c_str());
    // The extra element past the room is a guard: with room 7, the buffer has 8 characters and
    // index 7 must still be '#'.
    for (int room : {1, 2, 7, 64, 1024}) {
        std::vector<char> buffer(room + 1, '#');
        for (KZelLocalization* localization : {static_cast<KZelLocalization*>(nullptr), table}) {
            message->Format(buffer.data(), room, localization);
            zelfuzz::Check(buffer[room] == '#', "a format stays within its room");
            zelfuzz::Check(raw.empty() || std::memchr(buffer.data(), 0, room), "a format ends within its room");
        }
    }
    message->GetMessagePrefix();
    // The destructor is called by hand because ZelSdkFree only returns the memory.
    if (table) {
        table->~KZelLocalization();
        ZelSdkFree(table);
    }
    message->Destroy();
    return 0;
}
