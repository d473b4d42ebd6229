#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADADOCUMENT_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADADOCUMENT_H
// Internal: not part of the interface.

#include <libxml/tree.h>

#include <cstddef>
#include <functional>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

/// Receives the document's bytes block after block; false stops the writing.
typedef std::function<bool(const char* bytes, size_t size)> DocumentSink;

/// Writes the element and its tree as a UTF-8 XML document, laid out as libxml2's indented save
/// lays it out (two blanks a level, at most thirty levels; an element holding text keeps its
/// content on its line), through the sink in blocks, without the whole text in memory at once.
/// Text nodes marked as needing no escapes (libxml2's "textnoenc", the number lists) are
/// copied as they are; other text and attribute values are escaped, and what XML cannot hold
/// (control characters, bytes that are no UTF-8) becomes U+FFFD, so that the document always
/// reads back. Comments are written; other kinds of node are left out. False when the sink
/// refused a block.
bool WriteDocument(const xmlNode* root, const DocumentSink& sink);

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
