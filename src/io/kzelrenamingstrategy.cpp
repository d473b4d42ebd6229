/*
 * Converts names on their way to and from the native file, telling repeated names apart by looking
 * them up in registries of the names met so far. Both directions of KZelRenamingStrategy pass
 * through RenameName, which hands a copy of the text to the chosen rename and writes the result
 * back. Results depend on the order of calls, since the first name to arrive stays unmarked and
 * the registries last between calls. The tree functions mark namespaces that separate subtrees
 * introduce, or strip the marks, walking the nodes with explicit stacks. A registry that could not
 * be allocated switches off its clash tests while the other conversions go on.
 */
#include "io/kzelrenamingstrategy.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelnameregistry.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kNoPrefixNameSize = 256;
// An array rather than a pointer, so that sizeof minus 1 gives the length of the mark, 8.
constexpr char kNameSpaceClashMark[] = "_NSclash";

std::string Text(const KString& s) { return std::string(s.Buffer(), s.GetLen()); }

// Independent of the locale. Bytes from 0x80 up do not count, so a letter of two bytes in UTF-8 is
// replaced by two characters.
bool IsAsciiAlnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

/// The text before the last separator, empty when there is none.
KString NameSpaceOf(const KString& name, char separator)
{
    // 'a:b:c' gives 'a:b'. A name that merely begins with the separator has an empty namespace,
    // and so has any name when the separator is '\0'.
    const int last = separator ? name.ReverseFind(separator) : -1;
    return last > 0 ? name.Left(static_cast<size_t>(last)) : KString();
}

// The array holds plain pointers, so the strings have to be released one by one before it is
// emptied.
void FreeParts(KArrayTemplate<KString*>& parts)
{
    for (int i = 0; i < parts.GetCount(); ++i)
        ZelSdkFreeObject(parts.GetAt(i));
    parts.Clear();
}

/// Calls the action for the node and every node below it. The walk keeps its own stack, so
/// the depth of a tree read from a file does not matter.
template <class Action>
void ForEachInSubtree(KZelNode* node, Action action)
{
    std::vector<KZelNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        KZelNode* current = pending.back();
        pending.pop_back();
        action(current);
        // Pushed from last to first, the children are popped in their own order, which makes the
        // walk pre-order. The action has already run on the parent by then.
        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(current->GetChild(i));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// KNumberRenamingStrategy

KNumberRenamingStrategy::KNumberRenamingStrategy() : mNameList(ZelSdkAllocObject<KZelNameRegistry>()) {}

KNumberRenamingStrategy::~KNumberRenamingStrategy() { ZelSdkFreeObject(mNameList); }

void KNumberRenamingStrategy::Clear()
{
    if (mNameList)
        mNameList->Clear();
}

bool KNumberRenamingStrategy::Rename(KName& name)
{
    if (!mNameList)
        return false;
    // The lookup uses the incoming name with its letter case, so 'Arm' and 'arm' are counted
    // separately.
    SNameEntry* match = mNameList->FindExact(name.GetCurrentName());
    if (!match) {
        mNameList->Add(name.GetCurrentName());
        return false;
    }
    ++match->mCount;
    name.SetCurrentName((KString(match->Name(), match->mLength) + match->mCount).Buffer());
    return true;
}

KRenamingStrategy* KNumberRenamingStrategy::Clone() { return ZelSdkAllocObject<KNumberRenamingStrategy>(); }

// ---------------------------------------------------------------------------------------------
// KZelRenamingStrategy

KZelRenamingStrategy::KZelRenamingStrategy(EMode mode, bool flag)
    : mMode(mode), mClashType(eSolveAllClashes), mNameSet(ZelSdkAllocObject<KZelNameRegistry>(true)), mNameSpaceList(ZelSdkAllocObject<KZelNameRegistry>()),
      mFlag(flag), mCaseSensibility(false), mReplaceNonAlphaNum(true), mFirstNotNum(false), mInNameSpaceSymbol(":"),
      mOutNameSpaceSymbol(":")
{
}

KZelRenamingStrategy::~KZelRenamingStrategy()
{
    ZelSdkFreeObject(mNameSet);
    ZelSdkFreeObject(mNameSpaceList);
}

bool KZelRenamingStrategy::Rename(KName& name) { return mMode == eToZEL ? RenameToZEL(name) : RenameFromZEL(name); }

char* KZelRenamingStrategy::GetNameSpace() { return mNameSpace.Buffer(); }
void KZelRenamingStrategy::SetInNameSpaceSymbol(KString symbol) { mInNameSpaceSymbol = symbol; }
void KZelRenamingStrategy::SetOutNameSpaceSymbol(KString symbol) { mOutNameSpaceSymbol = symbol; }
void KZelRenamingStrategy::SetCaseSensibility(bool caseSensitive) { mCaseSensibility = caseSensitive; }
void KZelRenamingStrategy::SetReplaceNonAlphaNum(bool replace) { mReplaceNonAlphaNum = replace; }
void KZelRenamingStrategy::SetFirstNotNum(bool firstNotNum) { mFirstNotNum = firstNotNum; }

void KZelRenamingStrategy::SetClashSoverType(EClashType type)
{
    if (type != mClashType && mNameSet)
        mNameSet->Clear();
    mClashType = type;
}

// '\0' stands for no separator; callers test for it and then leave names unsplit.
char KZelRenamingStrategy::Separator() const { return mOutNameSpaceSymbol.IsEmpty() ? '\0' : mOutNameSpaceSymbol[0]; }

void KZelRenamingStrategy::SwapSymbols(KString& text) const
{
    // An empty in-symbol would be found at every position, so it means no swap.
    if (mInNameSpaceSymbol.IsEmpty() || mInNameSpaceSymbol == mOutNameSpaceSymbol)
        return;
    const std::string in = Text(mInNameSpaceSymbol);
    const std::string out = Text(mOutNameSpaceSymbol);
    std::string s = Text(text);
    if (in.size() == 1 && out.size() == 1) {
        std::replace(s.begin(), s.end(), in[0], out[0]);
    } else if (out.find(in) != std::string::npos) {
        // Replacing again would never end: each in-symbol of the name is replaced once.
        for (size_t at = s.find(in); at != std::string::npos; at = s.find(in, at + out.size()))
            s.replace(at, in.size(), out);
    } else {
        // A replacement may form a new in-symbol that starts at most in.size() - 1 bytes
        // before it. Whether such rewriting always ends is not known in general, so the
        // number of replacements is bounded.
        const size_t limit = (s.size() + 1) * (s.size() + 1);
        size_t from = 0;
        for (size_t steps = 0; steps < limit; ++steps) {
            const size_t at = s.find(in, from);
            if (at == std::string::npos)
                break;
            s.replace(at, in.size(), out);
            // Steps back far enough to catch an in-symbol that the replacement has just completed.
            // With '::' swapped for ':', 'a:::b' is hit at 1 and becomes 'a::b'; the search
            // resumes at 1 + 1 - 2 = 0, hits 1 again and ends with 'a:b'.
            from = at + 1 >= in.size() ? at + 1 - in.size() : 0;
        }
    }
    text = KString(s.data(), s.size());
}

KString& KZelRenamingStrategy::ReplaceNonAlphaNum(KString& text, const char* replacement, bool keepNameSpace)
{
    const char separator = Separator();
    if (!keepNameSpace) {
        // Splits at the last separator: 'a b:c d' leaves 'c d' in the text and cleans 'a b' to
        // 'a_b' for mNameSpace. The inner call passes true, so it does not split again or touch
        // mNameSpace itself.
        const int last = separator ? text.ReverseFind(separator) : -1;
        if (last >= 0) {
            KString nameSpace = text.Left(static_cast<size_t>(last));
            ReplaceNonAlphaNum(nameSpace, replacement, true);
            mNameSpace = nameSpace;
            text = text.Mid(static_cast<size_t>(last) + 1);
        } else {
            // Without this the namespace of the previous name would be attached to the current
            // one.
            mNameSpace.Empty();
        }
    }
    // Without a replacement the characters stay, but the split above has still taken place.
    if (!replacement || !*replacement)
        return text;
    for (size_t i = 0; i < text.GetLen(); ++i) {
        char& c = text[static_cast<int>(i)];
        if (!IsAsciiAlnum(static_cast<unsigned char>(c)) && c != separator)
            c = replacement[0];
    }
    return text;
}

bool KZelRenamingStrategy::RenameName(KName& name, RenameText rename)
{
    KString current(name.GetCurrentName());
    KString nameSpace;
    bool nameSpaceGiven = false;
    const bool renamed = (this->*rename)(current, nameSpace, nameSpaceGiven);
    // The text is written back even when the result is false, because swapped symbols and replaced
    // characters do not count as a rename; the result tells only about marks.
    name.SetCurrentName(current.Buffer());
    if (nameSpaceGiven)
        name.SetNameSpace(nameSpace.Buffer());
    return renamed;
}

bool KZelRenamingStrategy::RenameToZEL(KName& name)
{
    return RenameName(name, &KZelRenamingStrategy::RenameTextToZEL);
}

bool KZelRenamingStrategy::RenameTextToZEL(KString& current, KString& nameSpace, bool& nameSpaceGiven)
{
    nameSpaceGiven = false;
    // The swap has to come before the replacement, which spares only the out-separator and would
    // turn any other in-symbol character into '_'.
    SwapSymbols(current);
    if (mReplaceNonAlphaNum)
        ReplaceNonAlphaNum(current, "_", true);
    // '3Arm' becomes '_3Arm'. Done before the clash tests, so that they compare the text that will
    // really be stored.
    if (mFirstNotNum && !current.IsEmpty() && current[0] >= '0' && current[0] <= '9')
        current = KString("_") + current;

    bool renamed = false;
    SNameEntry* exact = mNameSet ? mNameSet->FindExact(current.Buffer()) : nullptr;
    // The letter-case test is only for a text that has not been met exactly: after 'Arm', 'arm' is
    // encoded against it, while a second 'Arm' goes straight to the duplicate test below.
    if (mNameSet && !mCaseSensibility && mClashType != eSolveDuplicateClashes && !exact) {
        if (SNameEntry* variant = mNameSet->FindNoCase(current.Buffer())) {
            KZelRenamingStrategyUtilities::EncodeCaseInsensitive(current, KString(variant->Name(), variant->mLength));
            renamed = true;
            // A marked name that is taken already counts as a repetition of it.
            if (mClashType == eSolveAllClashes)
                exact = mNameSet->FindExact(current.Buffer());
        }
    }
    // With eSolveCaseClashes a repeated name passes unchanged. Otherwise the entry already held
    // provides the next free marked name.
    if (mClashType != eSolveCaseClashes && exact) {
        current = mNameSet->NextFreeDuplicate(*exact, current.Buffer());
        renamed = true;
    }
    const char separator = Separator();
    if (separator && current.Find(separator) >= 0) {
        nameSpace = NameSpaceOf(current, separator);
        nameSpaceGiven = true;
    }
    // The final text is stored, marks included, so a later name that happens to equal a marked one
    // is also seen as taken.
    if (mNameSet)
        mNameSet->Add(current.Buffer());
    return renamed;
}

bool KZelRenamingStrategy::RenameFromZEL(KName& name)
{
    return RenameName(name, &KZelRenamingStrategy::RenameTextFromZEL);
}

bool KZelRenamingStrategy::RenameTextFromZEL(KString& current, KString& nameSpace, bool& nameSpaceGiven)
{
    nameSpaceGiven = false;
    SwapSymbols(current);
    bool renamed = false;
    const int duplicate = current.Find("_ncl1_");
    if (duplicate >= 0) {
        // An older count "(12)" before or after the mark goes with it; a group that holds
        // anything but digits keeps the whole name.
        const int open = current.ReverseFind('(');
        const int close = current.ReverseFind(')');
        const bool group = open >= 0 && close > open;
        bool digits = true;
        for (int i = open + 1; group && i < close; ++i)
            digits = digits && current[i] >= '0' && current[i] <= '9';
        const int cut = group ? open : duplicate;
        // A mark at the very start is kept, as cutting there would leave an empty name.
        // 'Arm_ncl1_3' is cut at 3 to 'Arm', while 'Arm(L)_ncl1_3' stays whole because of the
        // letter in its group.
        if (digits && cut > 0) {
            current = current.Left(static_cast<size_t>(cut));
            renamed = true;
        }
    }
    // On the way out the case mark is added before the repetition mark, so they are undone in
    // reverse: the repetition first, then the case.
    if (KZelRenamingStrategyUtilities::DecodeCaseInsensitive(current))
        renamed = true;
    // Passing false splits the namespace off into mNameSpace, where the block below picks it up.
    if (mReplaceNonAlphaNum)
        ReplaceNonAlphaNum(current, "_", false);
    // Puts the cleaned namespace back in front. With ':' as the symbol, 'a b:c d' ends as
    // 'a_b:c_d' with the namespace 'a_b'.
    if (!mNameSpace.IsEmpty()) {
        current = mNameSpace + mOutNameSpaceSymbol + current;
        nameSpace = mNameSpace;
        nameSpaceGiven = true;
    }
    return renamed;
}

char* KZelRenamingStrategy::NoPrefixName(const KString& name)
{
    // One buffer per thread: readers on worker threads look poses up by name at the same time
    // as the client's thread.
    thread_local char buffer[kNoPrefixNameSize];
    // Looks for a literal '::', whatever symbols a strategy has been given, and cuts at the first:
    // 'a::b::c' gives 'b::c'.
    const int separator = name.Find("::");
    const char* text = name.Buffer() + (separator >= 0 ? separator + 2 : 0);
    const size_t length = std::min(std::strlen(text), kNoPrefixNameSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

char* KZelRenamingStrategy::NoPrefixName(const char* name) { return NoPrefixName(KString(name ? name : "")); }

// ---------------------------------------------------------------------------------------------
// Namespaces of the node tree

void KZelRenamingStrategy::GetParentsNameSpaceList(KZelNode* node, KArrayTemplate<KString*>& list)
{
    for (KZelNode* parent = node ? node->GetParent() : nullptr; parent; parent = parent->GetParent()) {
        KArrayTemplate<KString*> parts = parent->GetNameSpaceArray(Separator());
        for (int i = 0; i < parts.GetCount(); ++i) {
            KString* part = parts.GetAt(i);
            bool held = false;
            for (int j = 0; j < list.GetCount() && !held; ++j)
                held = *list.GetAt(j) == *part;
            // Ownership is settled here: a part that was added belongs to the list, while one
            // already held, or refused by Add with a negative result, is released at once.
            if (held || list.Add(part) < 0)
                ZelSdkFreeObject(part);
        }
        // Empties the array without releasing its strings, since each has been handed over or
        // freed above.
        parts.Clear();
    }
}

void KZelRenamingStrategy::SetNameAndNameSpace(KZelNode* node, const KString& name) const
{
    // The node keeps the full name, prefix included, and the namespace is derived from that same
    // text, so the two cannot disagree. The node must not be null.
    node->SetName(name.Buffer());
    node->SetNameSpace(NameSpaceOf(name, Separator()));
}

void KZelRenamingStrategy::ReplaceNameSpacePart(KZelNode* node, const KString& oldText, const KString& newText) const
{
    // Only a whole namespace part is replaced: the same letters inside another part or in
    // the name itself are not a namespace, and the mark would cut them off on the way in.
    const std::string oldPart = Text(oldText);
    std::string name = Text(node->GetNameWithoutNameSpacePrefix());
    const char separator = Separator();
    for (size_t at = name.find(oldPart); !oldPart.empty() && at != std::string::npos; at = name.find(oldPart, at + 1)) {
        const size_t end = at + oldPart.size();
        // A match must begin the name or follow a separator, and must be followed by one, so the
        // last part, the name proper, is not touched. For the part 'a' in 'ba:a:x' the hit at 1 is
        // rejected and the one at 3 is replaced.
        if ((at == 0 || name[at - 1] == separator) && end < name.size() && name[end] == separator) {
            name.replace(at, oldPart.size(), Text(newText));
            // One replacement per name: in 'a:a:x' only the first 'a' changes.
            break;
        }
    }
    SetNameAndNameSpace(node, KString(name.data(), name.size()));
}

bool KZelRenamingStrategy::PropagateNameSpaceChange(KZelNode* node, KString oldText, KString newText)
{
    ForEachInSubtree(node, [&](KZelNode* current) { ReplaceNameSpacePart(current, oldText, newText); });
    return false;
}

bool KZelRenamingStrategy::RemoveImportNameSpaceClash(KZelNode* node)
{
    const std::string out = Text(mOutNameSpaceSymbol);
    ForEachInSubtree(node, [&](KZelNode* current) {
        // Most names hold no mark: they are looked at without being copied.
        if (!std::strstr(current->GetName(), kNameSpaceClashMark))
            return;
        std::string name = Text(current->GetNameWithoutNameSpacePrefix());
        bool marked = false;
        // Each turn removes the eight characters of a mark at least.
        for (size_t at = name.find(kNameSpaceClashMark); at != std::string::npos; at = name.find(kNameSpaceClashMark)) {
            // The count has no fixed length, so everything up to the next out-symbol goes with the
            // mark: 'a_NSclash2:b' becomes 'a:b'. Where no symbol follows, the rest of the name is
            // removed.
            const size_t rest = name.find(out, at + sizeof kNameSpaceClashMark - 1);
            name.erase(at, rest == std::string::npos ? std::string::npos : rest - at);
            marked = true;
        }
        if (marked)
            SetNameAndNameSpace(current, KString(name.data(), name.size()));
    });
    return false;
}

bool KZelRenamingStrategy::RenameUnparentNameSpace(KZelNode* node, bool top)
{
    // With top false the list is kept from call to call, so subtrees passed one after another are
    // checked against each other.
    if (top && mNameSpaceList)
        mNameSpaceList->Clear();
    if (node && mNameSpaceList)
        WalkUnparentedNameSpaces(node);
    if (top && mNameSpaceList)
        mNameSpaceList->Clear();
    return false;
}

void KZelRenamingStrategy::WalkUnparentedNameSpaces(KZelNode* start)
{
    const char separator = Separator();
    // The namespace parts of the ancestors of the node being visited, with how many
    // ancestors hold each. An ancestor's namespace is final once it has been visited, as
    // renames only reach further down, so the parts are added on the way down and taken away
    // on the way up instead of being gathered again for every node.
    std::unordered_map<std::string, int> held;
    // Copies the parts into strings that release themselves and frees the originals at once, so
    // the walk below has no ownership to track.
    auto partsOf = [separator](KZelNode* node) {
        KArrayTemplate<KString*> parts = node->GetNameSpaceArray(separator);
        std::vector<std::string> texts;
        for (int i = 0; i < parts.GetCount(); ++i)
            texts.push_back(Text(*parts.GetAt(i)));
        FreeParts(parts);
        return texts;
    };
    // Counts instead of a plain set, because nested ancestors can hold the same part; it has to
    // stay held until the last of them is left. Counts that fall to 0 remain in the map.
    auto hold = [&held](const std::vector<std::string>& parts, int delta) {
        for (const std::string& part : parts)
            held[part] += delta;
    };
    KArrayTemplate<KString*> above;
    GetParentsNameSpaceList(start, above);
    // Parts from above the start node are held for the whole walk, as those ancestors get no frame
    // that would take them away again.
    for (int i = 0; i < above.GetCount(); ++i)
        held[Text(*above.GetAt(i))] = 1;
    FreeParts(above);

    auto visit = [&](KZelNode* node) {
        // The parts are gathered once, before any rename, so a mark set in this loop is not itself
        // examined as a new part.
        for (const std::string& text : partsOf(node)) {
            const auto found = held.find(text);
            // A part that an ancestor holds is inherited, not introduced, and is no clash. The
            // count is tested too, since parts of finished branches are still in the map with 0.
            if (text.empty() || (found != held.end() && found->second > 0))
                continue;
            const KString part(text.data(), text.size());
            SNameEntry* first = mNameSpaceList->FindExact(part.Buffer());
            if (!first) {
                mNameSpaceList->Add(part.Buffer());
                continue;
            }
            KString marked;
            // Raises the count until the marked text is unused: with the count at 1, 'a' is tried
            // as 'a_NSclash2', then as 'a_NSclash3' if a namespace of that name exists.
            do {
                ++first->mCount;
                marked = part + kNameSpaceClashMark + first->mCount;
            } while (mNameSpaceList->FindExact(marked.Buffer()));
            mNameSpaceList->Add(marked.Buffer());
            ReplaceNameSpacePart(node, part, marked);
            // The descendants have to follow at once. Otherwise a child still named with the old
            // part would no longer find it among its ancestors and would be marked again as a
            // clash of its own.
            for (int c = 0; c < node->GetChildCount(); ++c)
                PropagateNameSpaceChange(node->GetChild(c), part, marked);
        }
    };

    // Renames change no child, so each node's children are counted once: a count is a walk
    // of the node's sources.
    struct SFrame
    {
        KZelNode* mNode;
        int mNextChild;
        int mChildCount;
        // What was added for this node, kept so that exactly the same parts are subtracted when it
        // is left.
        std::vector<std::string> mParts;
    };
    std::vector<SFrame> frames;
    for (KZelNode* node = start; node;) {
        visit(node);
        // The parts are read again after the visit, so the ones held for the children include the
        // marks just set.
        frames.push_back({node, 0, node->GetChildCount(), partsOf(node)});
        hold(frames.back().mParts, 1);
        node = nullptr;
        // Climbs until some frame has a child left. For a root with children A and B, the frame of
        // A is popped before B is visited, so a namespace of A does not count as inherited in B.
        // The walk ends when no frame remains.
        while (!frames.empty() && !node) {
            SFrame& frame = frames.back();
            if (frame.mNextChild < frame.mChildCount) {
                node = frame.mNode->GetChild(frame.mNextChild++);
            } else {
                // Has to come before the pop, which destroys the frame that the reference names.
                hold(frame.mParts, -1);
                frames.pop_back();
            }
        }
    }
}

} // namespace zelsdk_2012_0
