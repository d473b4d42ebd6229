// Base64: any text decoded into rooms of every size, and any bytes encoded and decoded back to
// themselves.

#include "fuzzinput.h"

#include "core/kzelbase64encoder.h"

#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    // One input byte gives a room of 0 to 255, so short and empty buffers are tried as well as
    // ample ones.
    const int room = input.Byte();
    const std::string bytes = input.Rest();
    const int length = static_cast<int>(bytes.size());

    KZelBase64Decoder decoder;
    // The extra last byte is a marker outside the room the decoder is told of: a write one past
    // the end turns out[room] from '#' into something else. It also keeps the vector non-empty
    // when room is 0.
    std::vector<char> out(room + 1, '#');
    const int decoded = decoder.Decode(bytes.data(), length, out.data(), room);
    zelfuzz::Check(decoded <= room && out[room] == '#', "decoding stays within its room");
    // This overload gets no length, so the text's end has to come from its terminating zero.
    decoder.Decode(bytes.c_str(), out.data(), room);
    zelfuzz::Check(out[room] == '#', "decoding a text stays within its room");

    KZelBase64Encoder encoder;
    KString text;
    const int written = encoder.Encode(bytes.data(), length, text);
    // Empty input has no groups to check or bytes to compare, so it ends after the encode call.
    if (length == 0)
        return 0;
    zelfuzz::Check(written == static_cast<int>(text.GetLen()) && written % 4 == 0, "an encoding is whole groups");
    std::vector<char> back(bytes.size() + 3, '#');
    const int read = decoder.Decode(text.Buffer(), written, back.data(), static_cast<int>(back.size()));
    zelfuzz::Check(read == length && std::memcmp(back.data(), bytes.data(), bytes.size()) == 0,
                   "encoded bytes decode to themselves");
    // Rounds up to whole groups and adds at least 4 spare: 4 bytes need 8 characters and get 24 /
    // 3 + 4 = 12.
    std::vector<char> fixed((4 * bytes.size() + 8) / 3 + 4, '#');
    const int fixedWritten = encoder.Encode(bytes.data(), length, fixed.data(), static_cast<int>(fixed.size()));
    zelfuzz::Check(fixedWritten == written && std::memcmp(fixed.data(), text.Buffer(), written) == 0,
                   "both encoders agree");
    return 0;
}
