#ifndef ZEL_TESTS_SUPPORT_XMLHELPERCHECKS_H
#define ZEL_TESTS_SUPPORT_XMLHELPERCHECKS_H

#include "core/xmlhelper.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>

namespace zeltest {

/// A text handed to the parser a few bytes at a time; a read error once it has given
/// failAfter bytes, or a claim of more bytes than asked for when overclaim is set.
struct XmlFeed
{
    const std::string& text;
    size_t step;
    size_t failAfter = std::string::npos;
    bool overclaim = false;
    size_t next = 0;
};

inline long long XmlFeedBlock(void* data, char* block, size_t size)
{
    XmlFeed& feed = *static_cast<XmlFeed*>(data);
    if (feed.next >= feed.failAfter)
        return -1;
    const size_t given = std::min({size, feed.step, feed.text.size() - feed.next});
    feed.text.copy(block, given, feed.next);
    feed.next += given;
    return feed.overclaim && given > 0 ? static_cast<long long>(size) + 1 : static_cast<long long>(given);
}

/// Each node from this one on, as type, name and content, depth first.
inline std::string DescribeXmlNodes(const xmlNode* node)
{
    std::string text;
    for (; node; node = node->next) {
        text += std::to_string(node->type) + (node->name ? reinterpret_cast<const char*>(node->name) : "") + "[";
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE || node->type == XML_COMMENT_NODE)
            text += node->content ? reinterpret_cast<const char*>(node->content) : "(null)";
        else if (node->type == XML_ELEMENT_NODE)
            text += DescribeXmlNodes(node->children);
        text += "]";
    }
    return text;
}

/// What a read in blocks of step bytes promises, checked by the XML helper's fuzz target and
/// by the suite that replays its regressions: with recovery left out (a recovered tree may
/// follow where the blocks end), it succeeds where the memory read does and gives its tree.
/// The empty text when both hold, else what failed.
inline std::string StreamedReadBroken(const std::string& text, int options, size_t step)
{
    using zelsdk_2012_0::XmlHelper;
    options &= ~XML_PARSE_RECOVER;
    xmlNode* memory = XmlHelper::getMemoryRootNode(text.data(), text.size(), "memory", options);
    XmlFeed feed{text, step};
    zelsdk_2012_0::KString error;
    xmlNode* streamed = XmlHelper::getReadRootNode(XmlFeedBlock, &feed, "streamed", options, nullptr, &error);
    std::string broken;
    if (!memory != !streamed)
        broken = std::string("a read in blocks ") + (streamed ? "succeeds where the memory read fails"
                                                               : "fails where the memory read succeeds: ") +
                 error.Buffer();
    else if (memory && DescribeXmlNodes(memory) != DescribeXmlNodes(streamed))
        broken = "a read in blocks gives another tree than the memory read";
    XmlHelper::freeXmlDoc(memory);
    XmlHelper::freeXmlDoc(streamed);
    return broken;
}

} // namespace zeltest

#endif
