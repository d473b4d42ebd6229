#ifndef ZEL_TESTS_SUPPORT_PATHCHECKS_H
#define ZEL_TESTS_SUPPORT_PATHCHECKS_H

#include "core/kpath.h"

#include <string>

namespace zeltest {

/// What the path functions promise for any folder and name, checked by the path fuzz target
/// and by the suite that replays its regressions: cleaning a cleaned path changes nothing, and
/// a contained join lies below its folder. The empty text when both hold, else what failed.
inline std::string PathPromiseBroken(const char* folder, const char* name)
{
    using namespace zelsdk_2012_0;
    for (const char* path : {folder, name}) {
        const KString cleaned = KCleanPath(path);
        if (KCleanPath(cleaned.Buffer()) != cleaned)
            return std::string("cleaning again changes \"") + cleaned.Buffer() + "\"";
    }
    KString joined;
    if (!KMakeContainedPath(folder, name, joined))
        return joined.IsEmpty() ? std::string() : "a refused join left a result";
    const std::string base = KCleanPath(folder).Buffer();
    const std::string inside = KCleanPath(joined.Buffer()).Buffer();
    const std::string broken = "\"" + inside + "\" is not inside \"" + base + "\"";
    if (inside.size() <= base.size() || inside.compare(0, base.size(), base) != 0)
        return broken;
    if (base.empty()) // the current folder: a relative path that does not climb
        return (!GetIsRelativePath(inside.c_str()) || inside == ".." || inside.compare(0, 3, "../") == 0)
                   ? broken
                   : std::string();
    return (base.back() == '/' || inside[base.size()] == '/') ? std::string() : broken;
}

} // namespace zeltest

#endif
