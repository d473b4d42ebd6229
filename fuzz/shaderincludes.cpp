// Shader files gathered with their includes: the shader's text comes from outside, and the
// gathering must end, write and list only inside its processing folder, leave the files it
// reads alone, and clean up only what it made. Input: a mode byte (see
// tests/support/shaderincludechecks.h), the shader (up to a zero byte), then a header it may
// include as "sub/inc.h".

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "support/leftbehind.h"
#include "support/shaderincludechecks.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zelfuzz::Session session;
    const zeltest::ObjectsAtStart start(*session.mManager);
    zelfuzz::Input input(data, size);
    const uint8_t mode = input.Byte();
    const std::string shader = input.Field();
    const std::string header = input.Rest();
    const std::string problem =
        zeltest::CheckShaderIncludes(*session.mManager, session.mFolder.Path(), mode, shader, header);
    zelfuzz::Check(problem.empty(), problem);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
