/*
 * Turns a libxml2 element tree into UTF-8 XML text and hands it to a caller's sink in large
 * blocks. WriteDocument walks the nodes in document order and sends tags, escaped text and
 * indentation through one Output, which gathers the bytes. Indentation stops inside an element
 * that directly holds text, because blanks added there would become part of its content. A refusal
 * by the sink is remembered rather than acted on at once: the walk runs to its end and the final
 * flush reports the failure.
 */
#include "formats/collada/zelcolladadocument.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

namespace {

// What libxml2's indented save does: two blanks a level, never more than thirty levels deep.
constexpr int kIndentWidth = 2;
constexpr int kMostIndentedLevels = 30;
constexpr size_t kBlockSize = size_t(1) << 20;

const char kReplacement[] = "\xEF\xBF\xBD";

// The bytes gathered into blocks for the sink; a long piece goes to the sink directly.
class Output
{
public:
    explicit Output(const DocumentSink& sink) : mSink(sink) { mBlock.reserve(kBlockSize); }

    void Put(const char* bytes, size_t size)
    {
        // Flushing before a long piece bypasses the block keeps the bytes in order. The block
        // never outgrows kBlockSize, so the constructor's reserve is enough.
        if (mBlock.size() + size > kBlockSize) {
            Flush();
            if (size >= kBlockSize) {
                // Once the sink has refused a piece, the short circuit keeps it from being called
                // again.
                mFailed = mFailed || !mSink(bytes, size);
                return;
            }
        }
        mBlock.insert(mBlock.end(), bytes, bytes + size);
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(const xmlChar* text) { Put(reinterpret_cast<const char*>(text)); }
    void Indent(int level)
    {
        // Holds the deepest indentation, 60 blanks; level 3 takes 6 of them, and level 30 and
        // beyond take all 60.
        static const std::string blanks(kIndentWidth * kMostIndentedLevels, ' ');
        Put(blanks.data(), static_cast<size_t>(std::min(level, kMostIndentedLevels) * kIndentWidth));
    }
    bool Flush()
    {
        if (!mBlock.empty())
            mFailed = mFailed || !mSink(mBlock.data(), mBlock.size());
        // The block is emptied after a failure too, so that a refused document does not pile up in
        // memory.
        mBlock.clear();
        return !mFailed;
    }

private:
    // Held by reference, so the sink must outlive this object.
    const DocumentSink& mSink;
    std::vector<char> mBlock;
    bool mFailed = false;
};

// The length of the character XML can hold at the start of the text (a whole UTF-8 sequence),
// or 0 for a byte that begins none.
size_t CharacterLength(const unsigned char* text)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    size_t length = 0;
    uint32_t code = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only codes past
    // 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        // The closing zero is no continuation byte either, so a sequence cut short by the end of
        // the text stops here and nothing past the end is read.
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (text[i] & 0x3Fu);
    }
    // The least code for each length, which rejects overlong forms. E2 82 AC gives 0x20AC, above
    // 0x800, and is accepted with length 3; E0 80 80 gives 0 and is rejected.
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool usable = code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                        code != 0xFFFE && code != 0xFFFF;
    return usable ? length : 0;
}

// The text with the markup characters escaped (and, in attribute values, the quote and the
// white space an attribute would lose); what XML cannot hold becomes U+FFFD.
void PutEscaped(Output& out, const xmlChar* content, bool attribute)
{
    const unsigned char* text = content;
    // Start of the run not yet written. For "a<b" the run "a" goes out at the "<", then the
    // escape, and "b" after the loop.
    const unsigned char* plain = text;
    while (*text) {
        const unsigned char c = *text;
        const char* escape = nullptr;
        switch (c) {
        case '<':
            escape = "&lt;";
            break;
        case '>':
            escape = "&gt;";
            break;
        case '&':
            escape = "&amp;";
            break;
        // Escaped in element text as well, since an XML parser turns a bare carriage return into a
        // line feed.
        case '\r':
            escape = "&#13;";
            break;
        case '"':
            escape = attribute ? "&quot;" : nullptr;
            break;
        case '\n':
            escape = attribute ? "&#10;" : nullptr;
            break;
        case '\t':
            escape = attribute ? "&#9;" : nullptr;
            break;
        default:
            break;
        }
        const size_t length = escape ? 1 : CharacterLength(text);
        if (!escape && length > 0) {
            text += length;
            continue;
        }
        out.Put(reinterpret_cast<const char*>(plain), static_cast<size_t>(text - plain));
        out.Put(escape ? escape : kReplacement);
        // Only one byte is passed over, so a rejected sequence such as ED A0 80 yields three
        // replacement characters, one for each byte.
        ++text;
        plain = text;
    }
    out.Put(reinterpret_cast<const char*>(plain), static_cast<size_t>(text - plain));
}

void PutText(Output& out, const xmlNode* text)
{
    if (!text->content)
        return;
    // libxml2 marks such nodes by the address of this shared string, so pointers are compared, not
    // characters. The content is copied unchecked and must already be valid XML text.
    if (text->name == xmlStringTextNoenc)
        out.Put(text->content);
    else
        PutEscaped(out, text->content, false);
}

// Leaves the tag open, so that the caller can end it with "/>" or ">" depending on whether there
// are children.
void PutStartTag(Output& out, const xmlNode* element)
{
    out.Put("<");
    out.Put(element->name);
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        out.Put(" ");
        out.Put(attribute->name);
        out.Put("=\"");
        for (const xmlNode* value = attribute->children; value; value = value->next)
            if (value->type == XML_TEXT_NODE && value->content)
                PutEscaped(out, value->content, true);
        out.Put("\"");
    }
}

// Looks at direct children only; an empty text node counts too.
bool HoldsText(const xmlNode* element)
{
    for (const xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE)
            return true;
    return false;
}

// Nodes of other kinds, such as comments, produce no output, so they must not get a line end of
// their own either.
bool IsWritten(const xmlNode* node) { return node->type == XML_ELEMENT_NODE || node->type == XML_TEXT_NODE; }

} // namespace

// Returns false without calling the sink when root is null or no element. An element a whose only
// child b holds "1" comes out as "<a>", then "  <b>1</b>", then "</a>", each on its own line.
bool WriteDocument(const xmlNode* root, const DocumentSink& sink)
{
    if (!root || root->type != XML_ELEMENT_NODE)
        return false;
    Output out(sink);
    out.Put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    // The walk follows the tree's own links, so that no depth of nesting can exhaust a stack.
    int level = 0;
    const xmlNode* unindented = nullptr; // the element whose content holds text
    const xmlNode* node = root;
    for (;;) {
        const bool indented = unindented == nullptr;
        bool descend = false;
        if (node->type == XML_TEXT_NODE) {
            PutText(out, node);
        } else if (node->type == XML_ELEMENT_NODE) {
            if (indented && node != root)
                out.Indent(level);
            PutStartTag(out, node);
            descend = node->children != nullptr;
            if (!descend) {
                out.Put("/>");
            } else {
                out.Put(">");
                // Only the outermost element with text is recorded; everything below it stays
                // unindented until that same element is closed.
                if (indented && HoldsText(node))
                    unindented = node;
                if (!unindented)
                    out.Put("\n");
                ++level;
            }
        }
        if (descend) {
            node = node->children;
            continue;
        }
        // Past the node: on to its next sibling, closing the elements whose last child it was.
        for (;;) {
            // Tested before the sibling link, so that siblings of root are never written.
            if (node == root) {
                out.Put("\n");
                return out.Flush();
            }
            if (!unindented && IsWritten(node))
                out.Put("\n");
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
            --level;
            if (!unindented)
                out.Indent(level);
            out.Put("</");
            out.Put(node->name);
            out.Put(">");
            // Reset only after the closing tag, which therefore gets no blanks before it, while
            // the next turn of the loop does put a line end after it.
            if (node == unindented)
                unindented = nullptr;
        }
    }
}

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
