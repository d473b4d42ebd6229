#ifndef ZEL_COMPONENTS_IFF_FLIB_FLLIST_H
#define ZEL_COMPONENTS_IFF_FLIB_FLLIST_H

#include <cstddef>

namespace zelsdk_2012_0 {

struct FlList;
struct FlFile;

/// A node of an FlList: links, an integer value and an owned name (a copy).
struct FlNode
{
    FlNode* next;
    FlNode* previous;
    int value;
    char* name;
    FlList* list; ///< the list holding the node, none when unlinked
};

/// A doubly linked list. Walking from first along next stops at null.
struct FlList
{
    FlNode* first;
    FlNode* tail; ///< always null
    FlNode* last;
};

/// Answers whether a node is the one looked for.
typedef bool (*FlNodePredicate)(const FlNode* node, void* context);

// Lists. Every block comes from the SDK allocation hooks.
void FlInitList(FlList* list);
FlList* FlNewList();
/// Frees every node, then the list.
void FlFreeList(FlList* list);
/// Frees every node.
void FlClearList(FlList* list);

// Nodes. size is the whole node's size (at least sizeof(FlNode)), for records that begin with one.
void FlInitNode(FlNode* node, const char* name, int value);
FlNode* FlNewNode(size_t size, const char* name, int value);
FlNode* FlNewNodeZeroed(size_t size, const char* name, int value);
/// Unlinks the node from its list.
void FlRemoveNode(FlNode* node);
/// Unlinks the node and frees its name.
void FlReleaseNode(FlNode* node);
/// Unlinks the node and frees its name and itself.
void FlFreeNode(FlNode* node);
/// Moves a node (out of any list) to the front, the end, or after a node of the list.
void FlAddHead(FlList* list, FlNode* node);
void FlAddTail(FlList* list, FlNode* node);
void FlInsertAfter(FlList* list, FlNode* after, FlNode* node);
/// Replaces the node's name with a copy; false when it cannot be allocated.
bool FlSetNodeName(FlNode* node, const char* name);
/// The first node for which the predicate holds, forwards from the first or backwards from the last.
FlNode* FlFindNode(FlList* list, FlNodePredicate predicate, void* context);
FlNode* FlFindNodeBackwards(FlList* list, FlNodePredicate predicate, void* context);
/// The last node for which the predicate holds, walking forwards or backwards.
FlNode* FlFindLastNode(FlList* list, FlNodePredicate predicate, void* context);
FlNode* FlFindLastNodeBackwards(FlList* list, FlNodePredicate predicate, void* context);
/// The first node whose value is the key, forwards or backwards.
FlNode* FlFindValue(FlList* list, int key);
FlNode* FlFindValueBackwards(FlList* list, int key);
FlNode* FlFirstNode(FlList* list);
FlNode* FlLastNode(FlList* list);
/// Moves every node of from to the end of to.
void FlAppendList(FlList* to, FlList* from);

// Blocks: a node header before the caller's bytes, linked at the front of a list. Failures set
// error 33; a size of 0 gives none.
void* FlAllocBlock(FlList* list, size_t size);
void* FlAllocBlockZeroed(FlList* list, size_t size);
void* FlAllocNamedBlock(FlList* list, size_t size, const char* name);
void FlFreeBlock(void* bytes);
/// Resizes the block keeping its content and moves it to the front of its list; null (the block
/// kept) on failure. A null block allocates one in the list.
void* FlReallocBlock(FlList* list, void* bytes, size_t size);
/// Makes room for size bytes without keeping the content.
void* FlReserveBlock(FlList* list, void* bytes, size_t size);
/// Makes room for size bytes keeping the content.
void* FlGrowBlock(FlList* list, void* bytes, size_t size);
/// Relinks the block at the front of another list.
void FlMoveBlock(void* bytes, FlList* list);
/// The usable size of a block, 0 for none.
size_t FlBlockSize(const void* bytes);

// The keyed records of a file (nothing in the library adds any).
/// Removes the record with the key: 0, or error 35 when none has it.
int FlRemoveRecord(FlFile* file, int key);
/// Error 10 when a record with the key exists, 35 when none does.
int FlProbeRecord(FlFile* file, int key);

} // namespace zelsdk_2012_0

#endif
