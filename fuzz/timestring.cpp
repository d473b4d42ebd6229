// The time texts: a text read in one time mode and protocol, and the time then written in every
// level of detail.

#include "fuzzinput.h"

#include "core/ktime.h"

#include <cstring>

using namespace zelsdk_2012_0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const uint8_t choice = input.Byte();
    const auto mode = static_cast<KTime::ETimeMode>(choice % (KTime::eTimeModeCustom + 1));
    const auto protocol = static_cast<KTime::ETimeProtocol>(choice / (KTime::eTimeModeCustom + 1) % 3);
    const double rate = (input.Byte() & 1) ? 29.97 : 0.0;
    const std::string text = input.Rest();
    KTime time(12345);
    time.SetTimeString(text.c_str(), mode, protocol, rate);
    char written[128];
    for (int info = 0; info <= 7; ++info) {
        std::memset(written, 'x', sizeof written);
        time.GetTimeString(written, info, mode, protocol, rate);
        zelfuzz::Check(std::memchr(written, 0, sizeof written) != nullptr, "a time text fits 128 characters");
    }
    return 0;
}
