#ifndef ZEL_TESTS_SUPPORT_HOSTCONFIGCHECKS_H
#define ZEL_TESTS_SUPPORT_HOSTCONFIGCHECKS_H

// What the host's configuration files promise for any content, checked by the hostconfig fuzz
// target and by the plug-in suite that replays its regressions: a file read, changed through
// Set and read again answers the same entries, with only the change made.

#include "plugin/host/kconfigfile.h"
#include "plugin/host/klib.h"

#include <fstream>
#include <string>
#include <vector>

namespace zeltest {

inline bool SameNameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

inline bool SameEntries(const std::vector<KConfigFile::Entry>& a, const std::vector<KConfigFile::Entry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].mSection != b[i].mSection || a[i].mKey != b[i].mKey || a[i].mValue != b[i].mValue)
            return false;
    }
    return true;
}

/// Writes the bytes as "@Application.txt" in the host's home folder (which must exist), reads
/// them, stores "FuzzCheck" / "Written" = "Yes" and reads the file again. The empty text when
/// every promise holds, else the one that failed.
inline std::string HostConfigPromiseBroken(const std::string& bytes)
{
    const std::string path = std::string(KLib_GetUserDirectory().Buffer()) + "/@Application.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    KConfigFile first("@Application.txt", false);
    const std::vector<KConfigFile::Entry> before = first.GetEntries();
    for (const KConfigFile::Entry& entry : before) {
        // Names holding a zero byte cannot be asked for.
        if (entry.mSection.find('\0') != std::string::npos || entry.mKey.find('\0') != std::string::npos)
            continue;
        const KConfigFile::Entry* firstOfName = &entry;
        for (const KConfigFile::Entry& earlier : before) {
            if (SameNameNoCase(earlier.mSection, entry.mSection) && SameNameNoCase(earlier.mKey, entry.mKey)) {
                firstOfName = &earlier;
                break;
            }
        }
        if (first.Get(entry.mSection.c_str(), entry.mKey.c_str(), "") != firstOfName->mValue.c_str())
            return "an entry read does not answer through Get";
    }

    std::vector<KConfigFile::Entry> expected = before;
    bool replaced = false;
    for (KConfigFile::Entry& entry : expected) {
        if (SameNameNoCase(entry.mSection, "FuzzCheck") && SameNameNoCase(entry.mKey, "Written")) {
            entry.mValue = "Yes";
            replaced = true;
            break;
        }
    }
    if (!first.Set("FuzzCheck", "Written", "Yes"))
        return "a readable file refuses a change";

    const std::vector<KConfigFile::Entry> after = KConfigFile("@Application.txt", false).GetEntries();
    if (!SameEntries(after, first.GetEntries()))
        return "the object and the file it wrote disagree";
    std::vector<KConfigFile::Entry> seen = after;
    if (!replaced) {
        // The new entry goes in the first section of its name, or a new one at the end.
        bool removed = false;
        for (size_t i = 0; i < seen.size() && !removed; ++i) {
            if (SameNameNoCase(seen[i].mSection, "FuzzCheck") && seen[i].mKey == "Written" && seen[i].mValue == "Yes") {
                seen.erase(seen.begin() + static_cast<long>(i));
                removed = true;
            }
        }
        if (!removed)
            return "the new entry is not read back";
    }
    if (!SameEntries(seen, replaced ? expected : before))
        return "writing the file back changed what it answers";
    if (KConfigFile("@Application.txt", false).Get("fuzzcheck", "WRITTEN", "") != "Yes")
        return "the stored text is not found again";
    return std::string();
}

} // namespace zeltest

#endif
