/*
 * Keeps doubly linked lists and builds a block allocator on them: each block hides a list node in
 * front of the caller's bytes, so clearing a list frees the blocks linked in it. A node records
 * the list it is in, and every insertion first takes it out of that list, so it is never in two at
 * once. Block calls step back from the caller's pointer to the hidden header and then use the node
 * functions. The record calls at the end search a file's own list by node value.
 */
#include "components/iff/FLIB/fllist.h"

#include "components/iff/FLIB/flprivate.h"
#include "core/kzelmemoryallocator.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

/// A block's header; the caller's bytes follow at a 16-byte boundary.
struct BlockHeader
{
    // Must stay the first member: FlFreeNode frees the node's address, which has to be the start
    // of the allocation.
    FlNode node;
    size_t size;
};

// Rounds the header up to a multiple of 16: 48 stays 48, while 49 to 64 give 64.
constexpr size_t kHeaderRoom = (sizeof(BlockHeader) + 15) & ~size_t(15);

// Valid only for pointers that BytesOf returned; nothing checks this.
BlockHeader* HeaderOf(const void* bytes)
{
    return reinterpret_cast<BlockHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(bytes)) -
                                          kHeaderRoom);
}

unsigned char* BytesOf(BlockHeader* header) { return reinterpret_cast<unsigned char*>(header) + kHeaderRoom; }

// Expects an unlinked node, and a previous that is null (front) or already in this list. The node
// takes over previous->next before that link is overwritten, or the rest of the list would be
// lost.
void Link(FlList* list, FlNode* previous, FlNode* node)
{
    node->list = list;
    node->previous = previous;
    node->next = previous ? previous->next : list->first;
    if (node->next)
        node->next->previous = node;
    else
        list->last = node;
    if (previous)
        previous->next = node;
    else
        list->first = node;
}

void* NewBlock(FlList* list, size_t size, bool zeroed, const char* name)
{
    if (size == 0)
        return nullptr;
    // Without this test the sum with the header room could wrap round to a tiny allocation.
    if (size > SIZE_MAX - kHeaderRoom) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    void* raw = zeroed ? ZelSdkCalloc(1, kHeaderRoom + size) : ZelSdkMalloc(kHeaderRoom + size);
    if (!raw) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    // The node's value is only a capped copy of the size; the header's size field holds the exact
    // one.
    FlInitNode(&header->node, name, size > INT32_MAX ? INT32_MAX : static_cast<int>(size));
    header->size = size;
    // Without a list the block stays unlinked, so no list clearing frees it and the caller must.
    if (list)
        FlAddHead(list, &header->node);
    return BytesOf(header);
}

} // namespace

void FlInitList(FlList* list)
{
    if (!list)
        return;
    list->first = nullptr;
    list->tail = nullptr;
    list->last = nullptr;
}

FlList* FlNewList()
{
    FlList* list = static_cast<FlList*>(ZelSdkMalloc(sizeof(FlList)));
    if (!list) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    FlInitList(list);
    return list;
}

void FlClearList(FlList* list)
{
    if (!list)
        return;
    // Freeing a node unlinks it, which moves first on to the next node and ends the loop.
    while (list->first)
        FlFreeNode(list->first);
}

// Only for lists made by FlNewList; a list embedded in another structure is emptied with
// FlClearList.
void FlFreeList(FlList* list)
{
    FlClearList(list);
    ZelSdkFree(list);
}

// For fresh memory only: old links and an old name are overwritten, not released. If the name
// can't be copied, the node just has none.
void FlInitNode(FlNode* node, const char* name, int value)
{
    if (!node)
        return;
    node->next = nullptr;
    node->previous = nullptr;
    node->list = nullptr;
    node->value = value;
    node->name = name ? ZelStrDup(name) : nullptr;
}

FlNode* FlNewNode(size_t size, const char* name, int value)
{
    if (size < sizeof(FlNode))
        size = sizeof(FlNode);
    FlNode* node = static_cast<FlNode*>(ZelSdkMalloc(size));
    if (!node) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    FlInitNode(node, name, value);
    return node;
}

FlNode* FlNewNodeZeroed(size_t size, const char* name, int value)
{
    if (size < sizeof(FlNode))
        size = sizeof(FlNode);
    FlNode* node = static_cast<FlNode*>(ZelSdkCalloc(1, size));
    if (!node) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    FlInitNode(node, name, value);
    return node;
}

// A node outside any list is left alone, so the insertion functions can call this unconditionally.
void FlRemoveNode(FlNode* node)
{
    if (!node || !node->list)
        return;
    FlList* list = node->list;
    if (node->previous)
        node->previous->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        list->last = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
    node->list = nullptr;
}

void FlReleaseNode(FlNode* node)
{
    if (!node)
        return;
    FlRemoveNode(node);
    ZelSdkFree(node->name);
    node->name = nullptr;
}

void FlFreeNode(FlNode* node)
{
    FlReleaseNode(node);
    ZelSdkFree(node);
}

void FlAddHead(FlList* list, FlNode* node)
{
    if (!list || !node)
        return;
    FlRemoveNode(node);
    Link(list, nullptr, node);
}

void FlAddTail(FlList* list, FlNode* node)
{
    if (!list || !node)
        return;
    FlRemoveNode(node);
    // The last node is read after the removal; read earlier, it could be the node itself, which
    // would then be linked to itself.
    Link(list, list->last, node);
}

void FlInsertAfter(FlList* list, FlNode* after, FlNode* node)
{
    if (!list || !node || node == after)
        return;
    // A position in another list is refused silently, and the node stays where it was.
    if (after && after->list != list)
        return;
    FlRemoveNode(node);
    Link(list, after, node);
}

bool FlSetNodeName(FlNode* node, const char* name)
{
    if (!node)
        return false;
    char* copy = nullptr;
    // Copying before the old name is freed keeps that name on failure and allows passing the
    // node's own name.
    if (name && !(copy = ZelStrDup(name))) {
        FlSetErrorInternal(kFlErrNoMemory);
        return false;
    }
    ZelSdkFree(node->name);
    node->name = copy;
    return true;
}

FlNode* FlFindNode(FlList* list, FlNodePredicate predicate, void* context)
{
    for (FlNode* node = list ? list->first : nullptr; node && predicate; node = node->next)
        if (predicate(node, context))
            return node;
    return nullptr;
}

FlNode* FlFindNodeBackwards(FlList* list, FlNodePredicate predicate, void* context)
{
    for (FlNode* node = list ? list->last : nullptr; node && predicate; node = node->previous)
        if (predicate(node, context))
            return node;
    return nullptr;
}

// Visits the whole list and keeps the latest match: for values 5, 7, 5 and key 5 it gives the
// third node, where the backwards variant gives the first.
FlNode* FlFindLastNode(FlList* list, FlNodePredicate predicate, void* context)
{
    FlNode* found = nullptr;
    for (FlNode* node = list ? list->first : nullptr; node && predicate; node = node->next)
        if (predicate(node, context))
            found = node;
    return found;
}

FlNode* FlFindLastNodeBackwards(FlList* list, FlNodePredicate predicate, void* context)
{
    FlNode* found = nullptr;
    for (FlNode* node = list ? list->last : nullptr; node && predicate; node = node->previous)
        if (predicate(node, context))
            found = node;
    return found;
}

namespace {
bool HasValue(const FlNode* node, void* key) { return node->value == *static_cast<int*>(key); }
} // namespace

FlNode* FlFindValue(FlList* list, int key) { return FlFindNode(list, HasValue, &key); }
FlNode* FlFindValueBackwards(FlList* list, int key) { return FlFindNodeBackwards(list, HasValue, &key); }
FlNode* FlFirstNode(FlList* list) { return list ? list->first : nullptr; }
FlNode* FlLastNode(FlList* list) { return list ? list->last : nullptr; }

void FlAppendList(FlList* to, FlList* from)
{
    // Appending a list to itself would never end, as each step would move its first node to its
    // own end.
    if (!to || !from || to == from)
        return;
    while (from->first)
        FlAddTail(to, from->first);
}

void* FlAllocBlock(FlList* list, size_t size) { return NewBlock(list, size, false, nullptr); }
void* FlAllocBlockZeroed(FlList* list, size_t size) { return NewBlock(list, size, true, nullptr); }
void* FlAllocNamedBlock(FlList* list, size_t size, const char* name) { return NewBlock(list, size, false, name); }

void FlFreeBlock(void* bytes)
{
    if (bytes)
        FlFreeNode(&HeaderOf(bytes)->node);
}

size_t FlBlockSize(const void* bytes) { return bytes ? HeaderOf(bytes)->size : 0; }

void* FlReallocBlock(FlList* list, void* bytes, size_t size)
{
    if (!bytes)
        return FlAllocBlock(list, size);
    // A size of 0 is an error for an existing block, which is not freed by it.
    if (size == 0 || size > SIZE_MAX - kHeaderRoom) {
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    BlockHeader* header = HeaderOf(bytes);
    // The block's current list wins; the list passed in serves only an unlinked block.
    FlList* owner = header->node.list ? header->node.list : list;
    // Unlinked before resizing because the header may move, leaving the neighbours' pointers
    // stale.
    FlRemoveNode(&header->node);
    BlockHeader* moved = static_cast<BlockHeader*>(ZelSdkRealloc(header, kHeaderRoom + size));
    if (!moved) {
        // The old block survives, but at the front of the list rather than in its former place.
        if (owner)
            FlAddHead(owner, &header->node);
        FlSetErrorInternal(kFlErrNoMemory);
        return nullptr;
    }
    moved->size = size;
    moved->node.value = size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
    if (owner)
        FlAddHead(owner, &moved->node);
    return BytesOf(moved);
}

void* FlReserveBlock(FlList* list, void* bytes, size_t size)
{
    if (bytes && FlBlockSize(bytes) >= size)
        return bytes;
    // Allocating before freeing keeps the old block usable on failure. The new one goes into the
    // list passed in, wherever the old one was.
    void* fresh = FlAllocBlock(list, size);
    if (fresh && bytes)
        FlFreeBlock(bytes);
    return fresh;
}

// Never shrinks: a 100-byte block asked for 60 comes back unchanged, in its old place.
void* FlGrowBlock(FlList* list, void* bytes, size_t size)
{
    if (bytes && FlBlockSize(bytes) >= size)
        return bytes;
    return FlReallocBlock(list, bytes, size);
}

void FlMoveBlock(void* bytes, FlList* list)
{
    if (bytes && list)
        FlAddHead(list, &HeaderOf(bytes)->node);
}

// Removes just the first match, so a duplicate key needs another call. A null file counts as
// having no record.
int FlRemoveRecord(FlFile* file, int key)
{
    FlNode* node = file ? FlFindValue(&file->records, key) : nullptr;
    if (!node) {
        FlSetErrorInternal(kFlErrNoRecord);
        return kFlErrNoRecord;
    }
    FlFreeNode(node);
    return kFlOk;
}

// Both outcomes are error codes and also become the last error, so callers must compare the code
// rather than test for zero.
int FlProbeRecord(FlFile* file, int key)
{
    const int result = file && FlFindValue(&file->records, key) ? kFlErrUnsupported : kFlErrNoRecord;
    FlSetErrorInternal(result);
    return result;
}

} // namespace zelsdk_2012_0
