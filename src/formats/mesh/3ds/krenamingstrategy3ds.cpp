#include "formats/mesh/3ds/krenamingstrategy3ds.h"

#include "core/kzelmemoryallocator.h"
#include "scene/kname.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

/// The names handed out, in order, and where the first entry of each name sits: a search from
/// the start of the list finds that one.
struct KRenamingStrategy3DS::KNames
{
    std::vector<NameEntry> mEntries;
    std::unordered_map<std::string, size_t> mFirst;

    NameEntry* Find(const std::string& name)
    {
        const auto found = mFirst.find(name);
        return found == mFirst.end() ? nullptr : &mEntries[found->second];
    }
    void Add(const std::string& name)
    {
        mFirst.emplace(name, mEntries.size());
        mEntries.push_back(NameEntry{KString(name.c_str()), 0});
    }
};

KRenamingStrategy3DS::KRenamingStrategy3DS() : mNames(ZelSdkAllocObject<KNames>()) {}

KRenamingStrategy3DS::~KRenamingStrategy3DS() { ZelSdkFreeObject(mNames); }

void KRenamingStrategy3DS::Clear()
{
    if (!mNames)
        return;
    mNames->mEntries.clear();
    mNames->mFirst.clear();
}

bool KRenamingStrategy3DS::Rename(KName& name)
{
    KString text(name.GetCurrentName());
    const bool renamed = MakeShortName(text, 10);
    name.SetCurrentName(text.Buffer());
    return renamed;
}

KRenamingStrategy* KRenamingStrategy3DS::Clone() { return ZelSdkAllocObject<KRenamingStrategy3DS>(); }

bool KRenamingStrategy3DS::MakeShortName(KString& name, int limit)
{
    std::string text(name.Buffer(), name.GetLen());
    const size_t separator = text.find("::");
    if (separator != std::string::npos)
        text.erase(0, separator + 2);
    const size_t size = static_cast<size_t>(std::max(limit, 0));
    if (text.size() > size) {
        text.resize(size);
        if (mNames && mNames->Find(text))
            text.resize(size >= 3 ? size - 3 : 0);
    }
    bool renamed = false;
    if (NameEntry* entry = mNames ? mNames->Find(text) : nullptr) {
        // The counter takes the place of the name's last characters where it would pass the
        // limit, and counts on past a name handed out already: a file cuts a longer name, and
        // two objects of one name would be taken for one.
        std::string numbered;
        do {
            ++entry->mCount;
            const std::string counter = std::to_string(entry->mCount);
            const size_t room = counter.size() < size ? size - counter.size() : 0;
            numbered = text.substr(0, std::min(text.size(), room)) + counter;
        } while (mNames->Find(numbered));
        text = numbered;
        renamed = true;
    }
    if (mNames)
        mNames->Add(text);
    name = text.c_str();
    return renamed;
}

} // namespace zelsdk_2012_0
