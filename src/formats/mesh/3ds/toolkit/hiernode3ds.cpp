/*
 * Keeps a per-thread list of the animation nodes under KFDATA and uses it to translate between the
 * two ways a node names its parent: the PARENT_NAME text and the parent index in its NODE_HDR.
 * FtkResolveParentNames turns indices into names, and FtkStoreParentIds numbers the nodes and
 * turns names back into indices. Both start from an empty list and empty it again, because entries
 * are appended and point at chunks of one tree. The other routines build node chunks and their
 * tracks, look nodes up or print the list. Failures go through the toolkit's error list, so loops
 * stop once an error is pending.
 */
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

constexpr int16_t kNoParent = -1;
// Ids run from 0 to 32767, which allows 32768 numbered nodes.
constexpr int32_t kMaxNodeId = INT16_MAX;

// The list, and lookups into it that keep each search constant-time however many nodes a
// file has. Each map holds the first entry of its key, as a walk of the list would find it.
struct Hierarchy
{
    // Entries own their name and instance texts but only borrow the chunk they describe.
    hiernode3ds* head = nullptr;
    hiernode3ds* tail = nullptr;
    std::unordered_map<int16_t, hiernode3ds*> byId;
    std::unordered_map<std::string, hiernode3ds*> byName;     // entries without an instance name
    std::unordered_map<std::string, hiernode3ds*> byInstance; // name '\0' instance
    std::unordered_map<const chunknode3ds*, hiernode3ds*> byChunk;

    // Frees the list of a thread that ends without calling FtkFreeHierarchy.
    ~Hierarchy() { Free(); }

    void Free()
    {
        for (hiernode3ds* entry = head; entry;) {
            // Read before the entry is freed, since the link lies inside it.
            hiernode3ds* next = entry->next;
            ZelSdkFree(entry->name);
            ZelSdkFree(entry->instance);
            ZelSdkFree(entry);
            entry = next;
        }
        // The maps hold pointers to the freed entries, so they must be emptied together with the
        // list.
        head = tail = nullptr;
        byId.clear();
        byName.clear();
        byInstance.clear();
        byChunk.clear();
    }
};

thread_local Hierarchy tHierarchy;

// The zero byte cannot occur inside either text, so "a" with "b.c" and "a.b" with "c" get
// different keys; joined by a dot they would share one.
std::string InstanceKey(const char* name, const char* instance)
{
    std::string key(name);
    key.push_back('\0');
    key.append(instance);
    return key;
}

// An empty instance name counts as none.
bool HasInstance(const hiernode3ds* entry)
{
    return entry->instance && entry->instance[0] != '\0';
}

chunknode3ds* KFDataOf(chunknode3ds* root)
{
    return root ? FtkFindChunk(root, KFDATA) : nullptr;
}

chunknode3ds* ChildOf(chunknode3ds* node, int32_t tag)
{
    return node ? FtkFindSibling(node->children, tag) : nullptr;
}

// Runs f on the chunk's data, then lets data that its file can give again go.
template <class F>
void WithData(chunknode3ds* chunk, F&& f)
{
    // When an error is pending, even one raised earlier, or there is no data, f does not run, so
    // callers set their default result beforehand. The data may be gone after the release, so f
    // copies what it wants to keep.
    void* data = FtkReadChunkData(chunk);
    if (!FtkErrorPending() && data)
        f(data);
    FtkReleaseChunkData(chunk);
}

// The text of a node name: "name" or "name.instance".
std::string NameText(const hiernode3ds* entry)
{
    std::string text(entry->name ? entry->name : "");
    if (HasInstance(entry))
        text.append(".").append(entry->instance);
    return text;
}

// Attaches the child only once it exists, so on failure the parent is unchanged and the result is
// null.
chunknode3ds* NewChildWithData(int32_t tag, chunknode3ds* parent)
{
    chunknode3ds* child = FtkNewChunkWithData(tag);
    if (child)
        FtkInsertChild(parent, child);
    return child;
}

// Adds a track holding its own copies of the keys and values, one value per key. Without keys
// there is nothing to animate: a count of 0 or a missing array gives null and raises no error. T
// is copied bytewise, so it must be a plain value type.
template <typename T>
chunknode3ds* AddTrack(int32_t tag, uint32_t count, uint16_t flags, const keyheader3ds* keys, const T* values,
                       chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (count == 0 || !keys || !values)
        return nullptr;
    keyheader3ds* keyCopy = static_cast<keyheader3ds*>(ZelSdkMalloc(count * sizeof(keyheader3ds)));
    T* valueCopy = static_cast<T*>(ZelSdkMalloc(count * sizeof(T)));
    // The chunk is made last, so that a failed allocation leaves no track without its arrays in
    // the tree.
    chunknode3ds* track = keyCopy && valueCopy ? NewChildWithData(tag, node) : nullptr;
    if (!track) {
        if (!keyCopy || !valueCopy)
            FtkRaiseError(ERR_NO_MEM);
        ZelSdkFree(keyCopy);
        ZelSdkFree(valueCopy);
        return nullptr;
    }
    std::memcpy(keyCopy, keys, count * sizeof(keyheader3ds));
    std::memcpy(valueCopy, values, count * sizeof(T));
    *static_cast<trackhdr3ds*>(track->data) = {flags, 0, 0, count, keyCopy, valueCopy};
    return track;
}

// The chunk's PARENT_NAME text, or null.
const char* ParentText(chunknode3ds* chunk)
{
    // The data is not released here, because the returned text lies inside it.
    chunknode3ds* parentName = FtkFindChunk(chunk, PARENT_NAME);
    auto* data = parentName ? static_cast<stringdata3ds*>(FtkReadChunkData(parentName)) : nullptr;
    return data ? data->text : nullptr;
}

// Prints the entry and everything below it, one dash per level: from depth 0 a grandchild gets
// "--". The caller passes in the set of printed entries, so several calls can share it.
void PrintBranch(std::FILE* stream, const hiernode3ds* top, int depth, std::unordered_set<const hiernode3ds*>& printed)
{
    // Grouping by parent id first saves a walk of the whole list for every entry printed.
    std::unordered_map<int16_t, std::vector<const hiernode3ds*>> children;
    for (const hiernode3ds* entry = tHierarchy.head; entry; entry = entry->next)
        children[entry->parent].push_back(entry);
    // Depth first, each entry once: parent indices read from a file may form loops.
    std::vector<std::pair<const hiernode3ds*, int>> pending{{top, depth}};
    while (!pending.empty()) {
        const auto [entry, level] = pending.back();
        pending.pop_back();
        if (!printed.insert(entry).second)
            continue;
        std::fprintf(stream, "%s%s\n", std::string(static_cast<size_t>(level), '-').c_str(),
                     entry->name ? entry->name : "");
        const auto found = children.find(entry->id);
        if (found == children.end())
            continue;
        // Pushed in reverse because the last one pushed is taken first: children A and B go on as
        // B, A, so A and its whole branch are printed before B, in list order.
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
            pending.emplace_back(*it, level + 1);
    }
}

// Numbers the entries as FtkNumberNodes numbers the nodes it writes: by their place among the
// node chunks of KFDATA, those without NODE_HDR (which have no entry) counted too. Numbered by
// list place instead, a file holding such a node would name other parents each time it is read
// and written again.
void NumberByPlace(chunknode3ds* kfdata)
{
    // The ids change, so the old keys would lead to the wrong entries.
    tHierarchy.byId.clear();
    int32_t place = 0;
    for (chunknode3ds* node = kfdata ? kfdata->children : nullptr; node; node = node->next) {
        if (!FtkIsNodeTag(node->tag))
            continue;
        const auto own = tHierarchy.byChunk.find(node);
        if (own != tHierarchy.byChunk.end()) {
            own->second->id = static_cast<int16_t>(place);
            tHierarchy.byId.emplace(own->second->id, own->second);
        }
        // Counted whether or not the node has an entry: of three nodes whose second lacks
        // NODE_HDR, the entries get ids 0 and 2.
        ++place;
    }
}

} // namespace

hiernode3ds* FtkHierarchyList()
{
    return tHierarchy.head;
}

// Appends one entry for the node, or none at all when an error is pending at the end. A node
// without NODE_HDR is skipped without an error, so a caller that needs to know whether an entry
// was added compares the tail before and after.
void FtkAddHierEntry(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* header = ChildOf(node, NODE_HDR);
    if (!header)
        return;
    auto* entry = static_cast<hiernode3ds*>(ZelSdkCalloc(1, sizeof(hiernode3ds)));
    if (!entry) {
        FtkRaiseError(ERR_NO_MEM);
        return;
    }
    entry->tag = node->tag;
    entry->chunk = node;
    entry->id = FtkNodeIdOf(node);
    // Stands when the header gives no data; otherwise the parent index from the header replaces
    // it.
    entry->parent = kNoParent;
    WithData(header, [&](void* data) {
        auto* hdr = static_cast<nodehdrdata3ds*>(data);
        entry->name = FtkStrDup(hdr->name ? hdr->name : "");
        entry->parent = hdr->parentindex;
    });
    // Only object nodes are looked up by instance name.
    if (chunknode3ds* instance = node->tag == OBJECT_NODE_TAG ? ChildOf(node, INSTANCE_NAME) : nullptr) {
        WithData(instance, [&](void* data) {
            const char* text = static_cast<stringdata3ds*>(data)->text;
            entry->instance = FtkStrDup(text ? text : "");
        });
    }
    // The maps and the printing need a name that is not null, also when the header gave no data.
    if (!entry->name)
        entry->name = FtkStrDup("");
    // Checked before linking, so the list and its maps never hold a half-filled entry.
    if (FtkErrorPending()) {
        ZelSdkFree(entry->name);
        ZelSdkFree(entry->instance);
        ZelSdkFree(entry);
        return;
    }
    (tHierarchy.tail ? tHierarchy.tail->next : tHierarchy.head) = entry;
    tHierarchy.tail = entry;
    // emplace leaves an existing key alone, which keeps the first entry of each id, as the maps
    // promise.
    tHierarchy.byId.emplace(entry->id, entry);
    tHierarchy.byChunk.emplace(node, entry);
    if (entry->instance)
        tHierarchy.byInstance.emplace(InstanceKey(entry->name, entry->instance), entry);
    // An entry with an instance name is left out here, so a plain "Box" does not find "Box.left".
    if (!HasInstance(entry))
        tHierarchy.byName.emplace(entry->name, entry);
}

// Appends to the list as it stands; callers that want only this tree free the list first. If even
// one added entry has no id, all entries of this tree are numbered by place, not just that one, so
// that the ids follow one scheme.
void FtkBuildHierarchy(chunknode3ds* root)
{
    if (!root) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    bool unnumbered = false;
    chunknode3ds* kfdata = KFDataOf(root);
    for (chunknode3ds* node = kfdata ? kfdata->children : nullptr; node && !FtkErrorPending(); node = node->next) {
        if (!FtkIsNodeTag(node->tag))
            continue;
        // A changed tail shows that the node got an entry; otherwise the tail's id would belong to
        // an earlier node.
        const hiernode3ds* before = tHierarchy.tail;
        FtkAddHierEntry(node);
        if (tHierarchy.tail != before && tHierarchy.tail->id == kNoParent)
            unnumbered = true;
    }
    if (unnumbered && !FtkErrorPending())
        NumberByPlace(kfdata);
}

// Gives ids 0, 1, 2 and so on in list order. The parent fields keep their old values, so they
// match the new ids only if the old ids already followed that order.
void FtkRenumberHierarchy()
{
    int32_t id = 0;
    tHierarchy.byId.clear();
    for (hiernode3ds* entry = tHierarchy.head; entry; entry = entry->next, ++id) {
        entry->id = static_cast<int16_t>(id);
        tHierarchy.byId.emplace(entry->id, entry);
    }
}

hiernode3ds* FtkHierEntryById(int16_t id)
{
    const auto found = tHierarchy.byId.find(id);
    return found == tHierarchy.byId.end() ? nullptr : found->second;
}

// For "Arm.L.copy" it tries "Arm" with instance "L.copy", then "Arm.L" with instance "copy", and
// last the whole text as a name without an instance. Finding nothing gives null and raises no
// error.
hiernode3ds* FtkHierEntryByName(const char* text)
{
    if (!text) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    // A node name may hold dots of its own ("Arm.L"): each dot in turn may start the
    // instance name, and a text no instanced node answers names a node by its whole name.
    for (const char* dot = std::strchr(text, '.'); dot; dot = std::strchr(dot + 1, '.')) {
        const std::string name(text, dot);
        const auto found = tHierarchy.byInstance.find(InstanceKey(name.c_str(), dot + 1));
        if (found != tHierarchy.byInstance.end())
            return found->second;
    }
    const auto found = tHierarchy.byName.find(text);
    return found == tHierarchy.byName.end() ? nullptr : found->second;
}

void FtkFreeHierarchy()
{
    tHierarchy.Free();
}

void FtkDumpHierList(std::FILE* stream)
{
    if (!stream) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    for (const hiernode3ds* entry = tHierarchy.head; entry; entry = entry->next) {
        if (HasInstance(entry))
            std::fprintf(stream, "ID:%d\tName:%s.%s\tParent:%d\n", entry->id, entry->name, entry->instance, entry->parent);
        else
            std::fprintf(stream, "ID:%d\tName:%s\tParent:%d\n", entry->id, entry->name, entry->parent);
    }
}

void FtkDumpHierTree(std::FILE* stream)
{
    if (!stream) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    std::unordered_set<const hiernode3ds*> printed;
    for (const hiernode3ds* entry = tHierarchy.head; entry; entry = entry->next) {
        // Starts only from entries without a parent, so entries that hang from no such root, such
        // as a closed loop of parents, are not printed.
        if (entry->parent == kNoParent)
            PrintBranch(stream, entry, 0, printed);
    }
}

void FtkDumpHierBranch(std::FILE* stream, const hiernode3ds* entry, int depth)
{
    if (!stream || !entry) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    std::unordered_set<const hiernode3ds*> printed;
    PrintBranch(stream, entry, depth, printed);
}

void FtkResolveParentNames(chunknode3ds* root)
{
    if (!root) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    // Entries left from another tree would win the id lookups, because the maps keep the first
    // entry of each key.
    FtkFreeHierarchy();
    FtkBuildHierarchy(root);
    if (!FtkErrorPending())
        FtkParentNamesFromIds(root);
    // Also runs after an error, so no entry outlives this call with a pointer into the tree.
    FtkFreeHierarchy();
}

// Needs the list that FtkBuildHierarchy made from this same tree, since nodes are matched by chunk
// address. A parent index that no entry has leaves the node as it is.
void FtkParentNamesFromIds(chunknode3ds* root)
{
    if (!root) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* kfdata = KFDataOf(root);
    for (chunknode3ds* node = kfdata ? kfdata->children : nullptr; node && !FtkErrorPending(); node = node->next) {
        // A node's own entry holds its id, also one numbered because its file gave it none.
        const auto own = tHierarchy.byChunk.find(node);
        if (own == tHierarchy.byChunk.end() || own->second->parent == kNoParent)
            continue;
        const hiernode3ds* parent = FtkHierEntryById(own->second->parent);
        if (!parent)
            continue;
        const std::string text = NameText(parent);
        // Not null here: only a node with a NODE_HDR has an entry.
        chunknode3ds* header = ChildOf(node, NODE_HDR);
        chunknode3ds* parentName = ChildOf(header, PARENT_NAME);
        if (!parentName) {
            FtkAddParentName(header, text.c_str());
            continue;
        }
        auto* data = static_cast<stringdata3ds*>(FtkDetachChunkData(parentName));
        char* copy = data ? FtkStrDup(text.c_str()) : nullptr;
        // The old text is freed only once the new one exists, so a failed copy leaves the chunk
        // with its old name.
        if (copy) {
            ZelSdkFree(data->text);
            data->text = copy;
        }
    }
}

void FtkStoreParentIds(chunkdb3ds* database)
{
    if (!database) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!database->root) {
        FtkRaiseError(ERR_INVALID_DATABASE);
        return;
    }
    // FtkNumberNodes fills the list itself and needs it empty; older entries would be found first
    // and supply wrong ids.
    FtkFreeHierarchy();
    FtkNumberNodes(database->root);
    FtkFreeHierarchy();
}

// Works in two passes: the first gives each node its id and an entry, the second looks up the
// parents. One pass would not do, because a child may stand before its parent in the chunk list.
void FtkNumberNodes(chunknode3ds* root)
{
    if (!root) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* kfdata = KFDataOf(root);
    chunknode3ds* first = kfdata ? kfdata->children : nullptr;
    int32_t counter = 0;
    for (chunknode3ds* node = first; node && !FtkErrorPending(); node = node->next) {
        if (node->tag == AMBIENT_NODE_TAG) {
            // The ambient node takes no place in the count, so the nodes after it keep the ids
            // that NumberByPlace would give them.
            FtkSetNodeId(node, kNoParent);
        } else if (FtkIsNodeTag(node->tag)) {
            // Ids are 16-bit: more nodes would give two nodes one id.
            if (counter > kMaxNodeId) {
                FtkRaiseError(ERR_INVALID_DATA);
                return;
            }
            const int16_t id = static_cast<int16_t>(counter);
            FtkSetNodeId(node, id);
            const hiernode3ds* before = tHierarchy.tail;
            FtkAddHierEntry(node);
            // A node without NODE_ID is still named by its place: a reader numbers such nodes
            // by place (FtkBuildHierarchy), so its children keep their parent.
            hiernode3ds* entry = tHierarchy.tail;
            if (entry != before && entry && entry->id != id) {
                // The entry was filed under the id it had when added, -1 for a node without
                // NODE_ID. That key is removed only if it leads to this entry, since it may belong
                // to another. The third node, for example, then moves from -1 to 2.
                const auto stale = tHierarchy.byId.find(entry->id);
                if (stale != tHierarchy.byId.end() && stale->second == entry)
                    tHierarchy.byId.erase(stale);
                entry->id = id;
                tHierarchy.byId.emplace(id, entry);
            }
            // Advances for nodes without NODE_HDR too, which have no entry but keep their place.
            ++counter;
        }
    }
    for (chunknode3ds* node = first; node && !FtkErrorPending(); node = node->next) {
        chunknode3ds* header = FtkIsNodeTag(node->tag) ? ChildOf(node, NODE_HDR) : nullptr;
        if (!header)
            continue;
        const char* text = ParentText(header);
        const hiernode3ds* parent = text ? FtkHierEntryByName(text) : nullptr;
        // The name alone decides: without a PARENT_NAME, or with one that no entry answers, the
        // stored index becomes -1 even if it held a parent before. Indices read from a file
        // therefore have to be turned into names before this runs.
        const int16_t index = parent ? parent->id : kNoParent;
        auto* data = static_cast<nodehdrdata3ds*>(FtkReadChunkData(header));
        // A header that already has the right index is not detached, only released again.
        if (!data || data->parentindex == index) {
            FtkReleaseChunkData(header);
            continue;
        }
        data = static_cast<nodehdrdata3ds*>(FtkDetachChunkData(header));
        if (data)
            data->parentindex = index;
    }
}

// AMBIENT_NODE_TAG is left out on purpose: FtkNumberNodes gives that node the id -1, and it gets
// no entry in the list.
bool FtkIsNodeTag(int32_t tag)
{
    switch (tag) {
    case TARGET_NODE_TAG:
    case OBJECT_NODE_TAG:
    case CAMERA_NODE_TAG:
    case LIGHT_NODE_TAG:
    case L_TARGET_NODE_TAG:
    case SPOTLIGHT_NODE_TAG:
        return true;
    default:
        return false;
    }
}

// Creates the KFDATA chunk on first use, so callers can add nodes without checking for it; null
// means that creating it failed.
chunknode3ds* FtkGetKFData(chunknode3ds* root)
{
    if (!root) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (chunknode3ds* kfdata = ChildOf(root, KFDATA))
        return kfdata;
    return FtkAddChildChunk(KFDATA, root);
}

chunknode3ds* FtkAddChildChunk(int32_t tag, chunknode3ds* parent)
{
    if (!parent) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    chunknode3ds* child = FtkNewChunkTagged(tag);
    if (child)
        FtkInsertChild(parent, child);
    return child;
}

// The id stays -1 until FtkNumberNodes sets it. The chunk has to be there by then, because
// FtkSetNodeId changes an existing NODE_ID and does not add one.
chunknode3ds* FtkAddNodeId(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    chunknode3ds* id = NewChildWithData(NODE_ID, node);
    if (id)
        static_cast<shortdata3ds*>(id->data)->value = kNoParent;
    return id;
}

// The parent is stored as text in a PARENT_NAME below the header, while the index stays -1 until
// FtkNumberNodes looks the text up. The header is returned even when adding the parent name
// failed, so callers check the pending flag and not just the result.
chunknode3ds* FtkAddNodeHeader(const char* name, uint16_t flags1, uint16_t flags2, const char* parent,
                               chunknode3ds* node)
{
    if (!name || !parent || !node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    char* copy = FtkStrDup(name);
    chunknode3ds* header = copy ? NewChildWithData(NODE_HDR, node) : nullptr;
    if (!header) {
        ZelSdkFree(copy);
        return nullptr;
    }
    *static_cast<nodehdrdata3ds*>(header->data) = {copy, flags1, flags2, kNoParent};
    FtkAddParentName(header, parent);
    return header;
}

chunknode3ds* FtkAddParentName(chunknode3ds* chunk, const char* text)
{
    if (!chunk || !text) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    // Copied before the chunk is made, so that no PARENT_NAME without a text gets into the tree.
    // The chunk's data takes over the copy.
    char* copy = FtkStrDup(text);
    chunknode3ds* parentName = copy ? NewChildWithData(PARENT_NAME, chunk) : nullptr;
    if (!parentName) {
        ZelSdkFree(copy);
        return nullptr;
    }
    static_cast<stringdata3ds*>(parentName->data)->text = copy;
    return parentName;
}

// Cuts a long name to fit and ends it with a zero: with size 4, "Body" becomes "Bod". A chunk
// without a parent name gives an empty text.
void FtkParentNameOf(chunknode3ds* chunk, char* buffer, size_t size)
{
    if (!chunk || !buffer || size == 0) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const char* text = ParentText(chunk);
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// Gives "name" or, for an object with an instance, "name.instance", which is the form
// FtkHierEntryByName takes. A node without a header gives an empty text, and a pending error gives
// null. The caller owns the result and frees it with ZelSdkFree.
char* FtkNodeNameOf(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    std::string text;
    if (chunknode3ds* header = ChildOf(node, NODE_HDR)) {
        WithData(header, [&](void* data) {
            const char* name = static_cast<nodehdrdata3ds*>(data)->name;
            text = name ? name : "";
        });
    }
    chunknode3ds* instance = node->tag == OBJECT_NODE_TAG ? ChildOf(node, INSTANCE_NAME) : nullptr;
    if (instance && !FtkErrorPending()) {
        WithData(instance, [&](void* data) {
            const char* name = static_cast<stringdata3ds*>(data)->text;
            if (name && *name)
                text.append(".").append(name);
        });
    }
    return FtkErrorPending() ? nullptr : FtkStrDup(text.c_str());
}

chunknode3ds* FtkAddPosTrack(uint32_t count, uint16_t flags, const keyheader3ds* keys, const point3ds* values,
                             chunknode3ds* node)
{
    return AddTrack(POS_TRACK_TAG, count, flags, keys, values, node);
}

chunknode3ds* FtkAddColTrack(uint32_t count, uint16_t flags, const keyheader3ds* keys, const fcolor3ds* values,
                             chunknode3ds* node)
{
    return AddTrack(COL_TRACK_TAG, count, flags, keys, values, node);
}

chunknode3ds* FtkAddRollTrack(uint32_t count, uint16_t flags, const keyheader3ds* keys, const float* values,
                              chunknode3ds* node)
{
    return AddTrack(ROLL_TRACK_TAG, count, flags, keys, values, node);
}

// Builds the node step by step, each step only while no error is pending. The node is in the tree
// from the first step on and is returned even if a later one fails, so callers must check the
// pending flag. With a count of 0 the node simply gets no position track.
chunknode3ds* FtkAddTargetNode(const char* parent, uint32_t count, uint16_t flags, const keyheader3ds* keys,
                               const point3ds* points, const char* name, uint16_t flags1, uint16_t flags2,
                               bool camera, chunknode3ds* kfdata)
{
    if (!parent || !name || !kfdata) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    chunknode3ds* target = FtkAddChildChunk(camera ? TARGET_NODE_TAG : L_TARGET_NODE_TAG, kfdata);
    if (!target)
        return nullptr;
    FtkAddNodeId(target);
    if (!FtkErrorPending())
        FtkAddNodeHeader(name, flags1, flags2, parent, target);
    if (!FtkErrorPending())
        FtkAddPosTrack(count, flags, keys, points, target);
    return target;
}

// Returns the first node with this tag and this header name. Instance names are not compared, so
// of several instances of one object the first is found. No match gives null without an error.
chunknode3ds* FtkFindNodeChunk(chunkdb3ds* database, const char* name, int32_t tag)
{
    if (!database || !name) {
        FtkRaiseError(ERR_INVALID_ARG);
        return nullptr;
    }
    if (!database->root) {
        FtkRaiseError(ERR_INVALID_DATABASE);
        return nullptr;
    }
    chunknode3ds* kfdata = KFDataOf(database->root);
    for (chunknode3ds* node = kfdata ? kfdata->children : nullptr; node && !FtkErrorPending(); node = node->next) {
        chunknode3ds* header = node->tag == tag ? ChildOf(node, NODE_HDR) : nullptr;
        if (!header)
            continue;
        bool same = false;
        WithData(header, [&](void* data) {
            const char* own = static_cast<nodehdrdata3ds*>(data)->name;
            // A header without a name matches the empty name.
            same = std::strcmp(own ? own : "", name) == 0;
        });
        if (same)
            return node;
    }
    return nullptr;
}

// Gives -1 both for a node without NODE_ID and for one whose id could not be read; only the
// pending flag tells them apart.
int16_t FtkNodeIdOf(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return kNoParent;
    }
    int16_t id = kNoParent;
    if (chunknode3ds* chunk = ChildOf(node, NODE_ID))
        WithData(chunk, [&](void* data) { id = static_cast<shortdata3ds*>(data)->value; });
    return id;
}

// Does nothing for a node without NODE_ID, which is why FtkNumberNodes corrects the list entry of
// such a node itself.
void FtkSetNodeId(chunknode3ds* node, int16_t id)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    chunknode3ds* chunk = ChildOf(node, NODE_ID);
    if (!chunk)
        return;
    auto* data = static_cast<shortdata3ds*>(FtkReadChunkData(chunk));
    // An id that is already right needs no change, so the data is released instead of detached.
    if (FtkErrorPending() || (data && data->value == id)) {
        FtkReleaseChunkData(chunk);
        return;
    }
    data = static_cast<shortdata3ds*>(FtkDetachChunkData(chunk));
    if (data)
        data->value = id;
}

} // namespace zelsdk_2012_0
