// Implementation description files come from outside: each input is read as one through the
// lookup of every rendering target, which must answer null or an implementation of that
// target, attached to the object, and leave no search project behind.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/implementationfilechecks.h"
#include "support/leftbehind.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zelfuzz::Session session;
    const zeltest::ObjectsAtStart start(*session.mManager);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = zeltest::CheckImplementationFile(*session.mManager, session.mFolder.Path(), bytes);
    zelfuzz::Check(problem.empty(), problem);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
