// Frames of log messages as a peer process sends them: the input goes through a connected
// pair of local sockets and is read back with the retransmitter's frame reader until it
// answers null; every rebuilt message is read in every value type and sent round again.

#include "fuzzinput.h"

#include "support/messageframes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = zeltest::MessageFramePromiseBroken(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
