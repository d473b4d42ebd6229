/*
 * Compares host texts by their bytes and gives the text list its bounds checks, so that a bad
 * index yields null or no change.
 */
#include "plugin/host/kstring.h"

#include <cstring>

namespace {

// Bytes above 127 stay positive and unchanged here; 'K' (75) becomes 75 - 65 + 97 = 107, 'k'.
int LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

} // namespace

int KString::Compare(const char* text) const { return std::strcmp(mText.c_str(), text ? text : ""); }

int KString::CompareNoCase(const char* text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(mText.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (;; ++a, ++b) {
        const int difference = LowerAscii(*a) - LowerAscii(*b);
        // Equal bytes with *a at zero mean both texts ended. "ab" against "ABC" stops at the third
        // byte with 0 - 99 = -99, so the shorter text sorts first.
        if (difference != 0 || *a == 0)
            return difference;
    }
}

int KStringList::Add(const char* text)
{
    mItems.emplace_back(text);
    return GetCount() - 1;
}

const char* KStringList::GetStringAt(int index) const
{
    return index >= 0 && index < GetCount() ? mItems[static_cast<size_t>(index)].Buffer() : nullptr;
}

int KStringList::Find(const char* text) const
{
    for (int i = 0; i < GetCount(); ++i) {
        // A null text compares as the empty text, so it finds the first empty item.
        if (mItems[static_cast<size_t>(i)] == text)
            return i;
    }
    return -1;
}

void KStringList::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        mItems.erase(mItems.begin() + index);
}
