#ifndef ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKCATALOG3DS_H
#define ZEL_FORMATS_MESH_3DS_TOOLKIT_CHUNKCATALOG3DS_H
// Internal: not part of the interface.

// The names of chunk ids, for traces and diagnostic dumps; which chunks are read and written
// is decided by the chunk data records, not here.

#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

struct chunknode3ds;
struct keyheader3ds;

/// The catalogue name of an id (six of them end with a blank), or "UNKNOWN_CHUNK".
const char* FtkChunkName(int32_t id);
/// The prefix of a dump line at a level from 0 to 14 (levels beyond are held to that range):
/// "|  " once per level.
const char* FtkIndentText(int level);
/// Prints the chunk's name, id and length.
void FtkDumpChunkHeader(std::FILE* stream, const chunknode3ds* chunk, int level);
/// Prints a key's frame and each spline value its flags say it has.
void FtkDumpKeyHeader(std::FILE* stream, const keyheader3ds* key, int level);

} // namespace zelsdk_2012_0

#endif
