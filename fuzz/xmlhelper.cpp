// The XML helper: a document from text, parsed with whatever options the caller asks for,
// walked node by node with every attribute getter asked of each element; and the same bytes
// read in blocks of a size the input gives, which must give the tree the memory read gives.

#include "fuzzinput.h"

#include "core/xmlhelper.h"
#include "support/xmlhelperchecks.h"

#include <libxml/tree.h>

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
    const std::string broken = zeltest::StreamedReadBroken(text, options, step);
    zelfuzz::Check(broken.empty(), broken);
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
