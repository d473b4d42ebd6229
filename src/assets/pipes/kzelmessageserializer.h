#ifndef ZEL_ASSETS_PIPES_KZELMESSAGESERIALIZER_H
#define ZEL_ASSETS_PIPES_KZELMESSAGESERIALIZER_H

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelMessage;

/// Turns a message into a self-contained block of bytes (a binary scene file written in
/// memory: its class name, then one "Property" record per stored entry in name order, the
/// class-text entry included) and back.
class KZelMessageSerializer
{
public:
    /// Sets block (from the allocation hooks: free it with ZelSdkFree) and its length. A null
    /// message, or a block that cannot be made, leaves both as they were.
    static void Serialize(KZelMessage* message, void*& block, uint32_t& length);
    /// A new message of the block's class, "KZelLogMsg" or else a plain message, holding the
    /// block's entries (a name given twice keeps its first value); the caller destroys it.
    /// Null for no block, a length not above 0, a block that does not open or names no class.
    static KZelMessage* Deserialize(const void* block, int length);
};

} // namespace zelsdk_2012_0

#endif
