// Collada documents: the bytes read as a file into a new scene. A refused document must say
// why, every node made must be reached once from the scene's root, every geometry made must
// hold together (corners name existing points, layer indices stay within their values), no
// camera or light, nor the scene's ambient colour, may hold a number that is NaN or infinite,
// every curve's keys must be in time order and every cluster index must name a control point.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/colladachecks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The manager keeps its user notification once made: made here, it is no input's memory.
    zelsdk_2012_0::KZelUserNotification::Create(zelfuzz::Once<zelfuzz::Session>().mManager, "", "");
    zelfuzz::Once<zelfuzz::Session>().StartInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& session = zelfuzz::Once<zelfuzz::Session>();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string broken = zeltest::BrokenColladaPromise(*session.mManager, session.mFolder.Path(), bytes);
    zelfuzz::Check(broken.empty(), broken);
    // Class defaults this input changed are made anew before it ends, so what that frees
    // and allocates balances within the input (libFuzzer would run it again for a leak).
    session.StartInput();
    return 0;
}
