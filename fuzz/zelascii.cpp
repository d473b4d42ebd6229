// The field engine on an ASCII scene file opened from memory: the tokeniser, nested blocks
// and their markers, escapes, Base64 raw values and ASCII arrays. An input that does not start
// with ';' gets a banner first, so that most inputs reach the records; one that does tries the
// banner too.

#include "fuzzinput.h"

#include "support/zelreadall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.empty() || text[0] != ';')
        text = "; ZEL 7.2.0 project file\n" + text;
    zelsdk_2012_0::KZel engine;
    engine.Zel7Support(true);
    zeltest::ReadAll reader(engine);
    reader.Open(text);
    zelfuzz::Check(reader.Broken().empty(), reader.Broken());
    return 0;
}
