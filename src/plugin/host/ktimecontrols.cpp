/*
 * Splits the SDK's frame rate text into items and maps between positions in it and time modes. The
 * list is rebuilt on each call in the current global time format, so an index holds only while
 * that format stays the same. Finding a mode from an index works by trying the opposite lookup on
 * each mode in turn.
 */
#include "plugin/host/ktimecontrols.h"

#include "core/ktime.h"

#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

std::vector<std::string> ControlItems()
{
    char buffer[1024] = {};
    sdk::KTime_GetControlStringList(buffer, sdk::KTime_GetGlobalTimeFormat());
    std::vector<std::string> items;
    std::string item;
    for (const char* c = buffer;; ++c) {
        if (*c == '~' || *c == '\0') {
            // Empty pieces are skipped, which keeps positions dense: "a~~b" gives a at 0 and b at
            // 1.
            if (!item.empty())
                items.push_back(item);
            item.clear();
            if (*c == '\0')
                break;
        } else {
            item += *c;
        }
    }
    return items;
}

} // namespace

// Host and SDK time modes share their codes, so the host lists the SDK's table.
KString KTime_GetControlStringList()
{
    std::string list;
    for (const std::string& item : ControlItems())
        list += (list.empty() ? "" : "~") + item;
    return KString(list.c_str());
}

int KTime_GetFrameRateStringListIndex(int mode)
{
    const std::vector<std::string> items = ControlItems();
    const int index = sdk::KTime_GetFrameRateStringListIndex(static_cast<sdk::KTime::ETimeMode>(mode));
    if (mode < 1 || mode > 14 || index < 0 || static_cast<size_t>(index) >= items.size())
        return -1;
    // The index counts only when the item there is the mode's own rate string.
    return items[static_cast<size_t>(index)] ==
                   sdk::KTime_GetGlobalFrameRateString(static_cast<sdk::KTime::ETimeMode>(mode))
               ? index
               : -1;
}

int KTime_GetFrameRateStringListMode(int index)
{
    for (int mode = 1; mode <= 14; ++mode) {
        if (index >= 0 && KTime_GetFrameRateStringListIndex(mode) == index)
            return mode;
    }
    return 0;
}
