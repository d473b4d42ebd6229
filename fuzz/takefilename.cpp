// The file name a per-take file gets from a take's stored name, which an import may have read
// from any file. Promises: a refused name is empty or holds ".."; an accepted one keeps every
// other character, maps separators, ":" and control characters to "_", and, joined to a
// folder in both forms a save uses, names a file directly inside that folder.

#include "fuzzinput.h"

#include "core/kpath.h"
#include "plugin/zelamexport.h"

#include <cstring>
#include <string>

namespace {

bool Mapped(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const std::string stored = input.Field();
    KString name;
    const bool accepted = ZelAM_TakeFileName(stored.c_str(), name);
    if (!accepted) {
        zelfuzz::Check(stored.empty() || stored.find("..") != std::string::npos, "only empty names or '..' are refused");
        return 0;
    }
    const std::string out(name.Buffer());
    zelfuzz::Check(out.size() == stored.size(), "the name keeps its length");
    for (size_t i = 0; i < out.size(); ++i) {
        zelfuzz::Check(!Mapped(out[i]), "no separator, ':' or control character is left");
        zelfuzz::Check(Mapped(stored[i]) ? out[i] == '_' : out[i] == stored[i], "only those characters change");
    }
    zelfuzz::Check(out.find("..") == std::string::npos, "no '..' is left");
    for (const std::string& file : {out + ".zel", "scene-" + out + ".zel"}) {
        const std::string path = "/base/" + file;
        zelfuzz::Check(std::strcmp(zelsdk_2012_0::ExtractDirectoryFromFilePath(path.c_str()).Buffer(), "/base") == 0,
                       "the file stays in its folder");
    }
    return 0;
}
