// The XML helper: a document from text, parsed with whatever options the caller asks for,
// walked node by node with every attribute getter asked of each element; and the same bytes
// read in blocks of a size the input gives, which must give the tree the memory read gives.

#include "fuzzinput.h"

#include "core/xmlhelper.h"

#include <libxml/tree.h>

#include <algorithm>
#include <set>
#include <string>

using namespace zelsdk_2012_0;

namespace {

struct Walk
{
    std::set<const xmlNode*> mSeen;
};

bool Visit(xmlNode* node, void* data)
{
    Walk& walk = *static_cast<Walk*>(data);
    zelfuzz::Check(walk.mSeen.insert(node).second, "the walk visits each node once");
    if (node->type != XML_ELEMENT_NODE)
        return true;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        const char* name = reinterpret_cast<const char*>(attribute->name);
        XmlHelper::hasProp(node, name);
        XmlHelper::getStringProp(node, name, "default");
        XmlHelper::getIntProp(node, name, -1);
        XmlHelper::getFloatProp(node, name, -1.0f);
        XmlHelper::getBoolProp(node, name, true);
        XmlHelper::findFirstChild(node, name);
        XmlHelper::findFirstNode(node, name);
    }
    return true;
}

// Hands the bytes over a few at a time.
struct Blocks
{
    const std::string& mBytes;
    size_t mStep;
    size_t mNext;
};

long long NextBlock(void* data, char* block, size_t size)
{
    Blocks& blocks = *static_cast<Blocks*>(data);
    const size_t given = std::min({size, blocks.mStep, blocks.mBytes.size() - blocks.mNext});
    blocks.mBytes.copy(block, given, blocks.mNext);
    blocks.mNext += given;
    return static_cast<long long>(given);
}

// Each node as type, name and content, depth first.
std::string Describe(const xmlNode* node)
{
    std::string text;
    for (; node; node = node->next) {
        text += std::to_string(node->type) + (node->name ? reinterpret_cast<const char*>(node->name) : "") + "[";
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE || node->type == XML_COMMENT_NODE)
            text += node->content ? reinterpret_cast<const char*>(node->content) : "(null)";
        else if (node->type == XML_ELEMENT_NODE)
            text += Describe(node->children);
        text += "]";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    int options = 0;
    for (int i = 0; i < 4; ++i)
        options = (options << 8) | input.Byte();
    const std::string text = input.Rest();
    // The options' top byte, which names no option, gives the block size.
    const size_t step = 1 + ((static_cast<unsigned>(options) >> 24) & 63);
    // Where neither read recovers, both see the same document.
    const int strict = options & ~XML_PARSE_RECOVER;
    xmlNode* memory = XmlHelper::getMemoryRootNode(text.data(), text.size(), "memory", strict);
    Blocks blocks{text, step, 0};
    xmlNode* streamed = XmlHelper::getReadRootNode(NextBlock, &blocks, "streamed", strict);
    zelfuzz::Check(!memory == !streamed, "a read in blocks succeeds where the memory read does");
    if (memory && streamed)
        zelfuzz::Check(Describe(memory) == Describe(streamed), "a read in blocks gives the memory read's tree");
    XmlHelper::freeXmlDoc(memory);
    XmlHelper::freeXmlDoc(streamed);
    KString error;
    xmlNode* root = XmlHelper::getBufferRootNode(text.c_str(), options, nullptr, &error);
    zelfuzz::Check(root || !error.IsEmpty(), "a document that cannot be read says why");
    if (!root)
        return 0;
    Walk walk;
    XmlHelper::recurseRead(root, &Visit, &walk);
    XmlHelper::freeXmlDoc(root);
    return 0;
}
