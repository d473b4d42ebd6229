/*
 * Turns the XML description of a cache into plain records and back. Read walks the children of the
 * root element and stores what each known one holds, handing the channel list to ReadChannels,
 * which appends through AddChannel; Write puts the same fields out in a fixed order. Read does not
 * clear the channels or extra texts first, so they are added to whatever the object already holds.
 * Numbers go through small parsers that accept a leading integer and ignore the rest, and each
 * getter checks its index against the records.
 */
#include "components/vqCache/vqcachedescriptionio.h"

#include "components/vqCache/vqcachechannel.h"
#include "core/xmlhelper.h"

#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

using vqString::IString;

namespace {

// Write puts out this root name only, while Read accepts either of the two.
constexpr const char* kRoot = "Brixtane_Cache_File";
constexpr const char* kOtherRoot = "Orlen_Cache_File";

bool IsNamed(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// A missing attribute returns false before the value is touched, so a caller's default survives.
bool Attribute(const xmlNode* node, const char* name, std::string& value)
{
    if (!XmlHelper::hasProp(node, name))
        return false;
    value = XmlHelper::getStringProp(node, name).Buffer();
    return true;
}

bool Attribute(const xmlNode* node, const char* name, IString& value)
{
    std::string text;
    if (!Attribute(node, name, text))
        return false;
    value.Assign(text.c_str(), vqString::kEncodingUTF8);
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// A decimal integer with an optional sign at the cursor, blanks before it skipped, as "%d"
/// takes one: the value only when the text there begins with one that fits.
bool TakeInteger(const char*& cursor, const char* end, int& value)
{
    while (cursor < end && IsBlank(*cursor))
        ++cursor;
    // from_chars takes a minus sign but no plus, so a plus is stepped over here. It stays in place
    // before a minus, which makes "+-5" fail instead of being read as -5.
    if (cursor < end && *cursor == '+' && cursor + 1 < end && cursor[1] != '-')
        ++cursor;
    // On failure from_chars leaves the value alone, also for a number too large for an int such as
    // 99999999999, and the cursor then stays where the number was expected.
    const auto result = std::from_chars(cursor, end, value);
    if (result.ec != std::errc())
        return false;
    cursor = result.ptr;
    return true;
}

/// Other tools write numbers such as "250.0": what follows the leading integer is not read,
/// and a text that does not begin with one leaves the value as it was.
void ReadInteger(const std::string& text, int& value)
{
    // For "250.0" the value becomes 250 and the cursor stops at the point; the result is dropped
    // because a text without a number is no error here.
    const char* cursor = text.c_str();
    TakeInteger(cursor, cursor + text.size(), value);
}

/// "start-end", as written with "%d-%d" and read the same way: each number that is not there
/// leaves its value as it was.
void ReadRange(const std::string& text, int& start, int& end)
{
    const char* cursor = text.c_str();
    const char* last = cursor + text.size();
    // The sign belongs to the number, so only the minus after the first number separates the two:
    // "-5--1" gives -5, then the separator, then -1. In "10 - 20" a blank follows the 10, so only
    // the start is set.
    if (!TakeInteger(cursor, last, start) || cursor == last || *cursor != '-')
        return;
    ++cursor;
    TakeInteger(cursor, last, end);
}

/// False only when the attribute is missing.
bool IntegerAttribute(const xmlNode* node, const char* name, int& value)
{
    std::string text;
    if (!Attribute(node, name, text))
        return false;
    ReadInteger(text, value);
    return true;
}

std::string Decimal(int value) { return std::to_string(value); }

/// The element's own text: its text and character-data children.
IString TextContent(const xmlNode* element)
{
    std::string text;
    // Only direct children count, so text inside nested elements is left out. The parser may split
    // one text into several nodes, for example around a character-data section, and these are
    // joined in order.
    for (const xmlNode* child = element->children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    return IString(text.c_str(), vqString::kEncodingUTF8);
}

bool ReadChannels(const xmlNode* first, vqCacheDescriptionIO& description)
{
    // Every node but text is a channel, whatever its name: a comment here fails the read.
    for (const xmlNode* node = first; node; node = node->next) {
        if (node->type == XML_TEXT_NODE)
            continue;
        IString typeName, interpretation, name;
        std::string sampling;
        // Each channel starts again from zeros, which remain when an attribute is present but its
        // text does not begin with an integer.
        int rate = 0, start = 0, end = 0;
        // The tests stop at the first missing attribute. Nothing of this channel is added then,
        // but the channels before it are already in the description.
        if (!Attribute(node, "ChannelType", typeName) || !Attribute(node, "ChannelInterpretation", interpretation) ||
            !Attribute(node, "ChannelName", name) || !Attribute(node, "SamplingType", sampling) ||
            !IntegerAttribute(node, "SamplingRate", rate) || !IntegerAttribute(node, "StartTime", start) ||
            !IntegerAttribute(node, "EndTime", end))
            return false;
        // The comparison is exact, and every text other than "Regular" makes the channel
        // irregular. A type name that is not known becomes type 0 and does not fail the read.
        description.AddChannel(name, vqCacheDataTypeFromName(typeName), interpretation,
                               sampling == "Regular" ? kCacheRegular : kCacheIrregular, rate, start, end);
    }
    return true;
}

} // namespace

vqCacheDescriptionIO::vqCacheDescriptionIO(const IString& fileName) : mFileName(fileName) {}

vqCacheDescriptionIO::~vqCacheDescriptionIO() = default;

void vqCacheDescriptionIO::AddChannel(const IString& name, int dataType, const IString& interpretation,
                                      int samplingType, int samplingRate, int startTime, int endTime)
{
    mChannels.push_back(ChannelRecord{name, dataType, interpretation, samplingType, samplingRate, startTime, endTime});
}

void vqCacheDescriptionIO::AddExtra(const IString& text) { mExtras.push_back(text); }

void vqCacheDescriptionIO::SetRange(int start, int end)
{
    mRangeStart = start;
    mRangeEnd = end;
    mRangeSet = true;
}

bool vqCacheDescriptionIO::GetChannelName(unsigned index, IString& name) const
{
    if (index >= mChannels.size())
        return false;
    name = mChannels[index].mName;
    return true;
}

bool vqCacheDescriptionIO::GetChannelInterpretation(unsigned index, IString& interpretation) const
{
    if (index >= mChannels.size())
        return false;
    interpretation = mChannels[index].mInterpretation;
    return true;
}

bool vqCacheDescriptionIO::GetChannelDataType(unsigned index, int& dataType) const
{
    if (index >= mChannels.size())
        return false;
    dataType = mChannels[index].mDataType;
    return true;
}

int vqCacheDescriptionIO::GetChannelSamplingType(unsigned index) const
{
    // Beyond the records the answer is irregular, while the rate and the times below answer -1, so
    // a caller cannot tell a bad index from a stored value by these alone.
    return index < mChannels.size() ? mChannels[index].mSamplingType : kCacheIrregular;
}

int vqCacheDescriptionIO::GetChannelSamplingRate(unsigned index) const
{
    return index < mChannels.size() ? mChannels[index].mSamplingRate : -1;
}

int vqCacheDescriptionIO::GetChannelStartTime(unsigned index) const
{
    return index < mChannels.size() ? mChannels[index].mStartTime : -1;
}

int vqCacheDescriptionIO::GetChannelEndTime(unsigned index) const
{
    return index < mChannels.size() ? mChannels[index].mEndTime : -1;
}

bool vqCacheDescriptionIO::GetExtra(unsigned index, IString& text) const
{
    if (index >= mExtras.size())
        return false;
    text = mExtras[index];
    return true;
}

bool vqCacheDescriptionIO::Write()
{
    // The kind is checked before the writer is made, so an unknown one ends the call with nothing
    // put out.
    const char* kind = mKind == kOneFile ? "OneFile" : mKind == kOneFilePerFrame ? "OneFilePerFrame" : nullptr;
    if (!kind)
        return false;
    EasyXmlWriter writer;
    writer.StartElement(kRoot);
    writer.StartElement("cacheType");
    writer.AddAttr("Type", kind);
    writer.EndElement();
    if (mRangeSet) {
        writer.StartElement("time");
        // A negative start needs no special form: -250 and 500 become "-250-500", which ReadRange
        // splits again because it takes the first minus as a sign.
        writer.AddAttr("Range", (Decimal(mRangeStart) + "-" + Decimal(mRangeEnd)).c_str());
        writer.EndElement();
    }
    writer.StartElement("cacheTimePerFrame");
    writer.AddAttr("TimePerFrame", Decimal(mTimePerFrame).c_str());
    writer.EndElement();
    writer.StartElement("cacheVersion");
    writer.AddAttr("Version", IString(mVersion).AsUTF8());
    writer.EndElement();
    for (const IString& extra : mExtras)
        writer.WriteElement("extra", IString(extra).AsUTF8());
    writer.StartElement("Channels");
    for (size_t i = 0; i < mChannels.size(); ++i) {
        const ChannelRecord& channel = mChannels[i];
        // Save is called only after the loop, so a sampling type without a name ends the call
        // before the file is asked for.
        if (channel.mSamplingType != kCacheRegular && channel.mSamplingType != kCacheIrregular)
            return false;
        // Elements are numbered by position, channel0, channel1 and so on. ReadChannels ignores
        // these names and goes by order alone.
        writer.StartElement(("channel" + std::to_string(i)).c_str());
        writer.AddAttr("ChannelName", IString(channel.mName).AsUTF8());
        writer.AddAttr("ChannelType", vqCacheDataTypeName(channel.mDataType).AsUTF8());
        writer.AddAttr("ChannelInterpretation", IString(channel.mInterpretation).AsUTF8());
        writer.AddAttr("SamplingType", channel.mSamplingType == kCacheRegular ? "Regular" : "Irregular");
        writer.AddAttr("SamplingRate", Decimal(channel.mSamplingRate).c_str());
        writer.AddAttr("StartTime", Decimal(channel.mStartTime).c_str());
        writer.AddAttr("EndTime", Decimal(channel.mEndTime).c_str());
        writer.EndElement();
    }
    // The first call closes the channel list and the second the root, which has to be complete
    // before Save.
    writer.EndElement();
    writer.EndElement();
    return writer.Save(IString(mFileName).AsUTF8());
}

bool vqCacheDescriptionIO::Read()
{
    xmlNode* root = XmlHelper::getFileRootNode(IString(mFileName).AsUTF8());
    if (!root)
        return false;
    // Frees the document on every return below; the nodes belong to it, so none may be kept after
    // Read ends.
    struct Release
    {
        xmlNode* mRoot;
        ~Release() { XmlHelper::freeXmlDoc(mRoot); }
    } release{root};
    // Entities are never expanded: a description has no use for them, and one that expands
    // to billions of bytes is an attack.
    if (XmlHelper::declaresEntities(root->doc) || !(IsNamed(root, kRoot) || IsNamed(root, kOtherRoot)))
        return false;
    // Elements may come in any order and unknown ones are passed over. A document without a
    // cacheType keeps the kind the object had, one file per frame unless it was set.
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (IsNamed(child, "cacheType")) {
            std::string type;
            if (!Attribute(child, "Type", type))
                return false;
            if (type == "OneFile")
                mKind = kOneFile;
            else if (type == "OneFilePerFrame")
                mKind = kOneFilePerFrame;
            else
                return false;
        } else if (IsNamed(child, "time")) {
            std::string range;
            // Starting from the current range lets a partial text change only what it holds: "100"
            // sets the start and keeps the old end. The range is marked as set either way.
            int start = mRangeStart, end = mRangeEnd;
            if (!Attribute(child, "Range", range))
                return false;
            ReadRange(range, start, end);
            SetRange(start, end);
        } else if (IsNamed(child, "cacheTimePerFrame")) {
            if (!IntegerAttribute(child, "TimePerFrame", mTimePerFrame))
                return false;
        } else if (IsNamed(child, "cacheVersion")) {
            if (!Attribute(child, "Version", mVersion))
                return false;
        } else if (IsNamed(child, "extra")) {
            AddExtra(TextContent(child));
        } else if (IsNamed(child, "Channels")) {
            // Passing the object itself lets the helper append with AddChannel, in document order,
            // which gives the records their indexes.
            if (!ReadChannels(child->children, *this))
                return false;
        }
    }
    return true;
}

} // namespace zelsdk_2012_0
