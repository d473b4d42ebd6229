// Presets of the option tree as XML documents, the labels of the user-interface languages,
// and the two settings-store look-ups they rely on.

#include "io/kzeliosettings.h"

#include "core/kdir.h"
#include "core/kregistry.h"
#include "core/ktime.h"
#include "core/xmlhelper.h"
#include "object/zeltypes.h"
#include "platform/clocale.h"

#include <libxml/tree.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

typedef ZelPropertyFlags Flags;

const char kLabelAttribute[] = "lbENU";
const char kTypeAttribute[] = "dt";
const char kValueAttribute[] = "v";
const char kMinAttribute[] = "min";
const char kMaxAttribute[] = "max";
const char kSelectedAttribute[] = "enumSelected";
const char kItemPrefix[] = "enumItem_";

/// Passwords stay out of presets whatever their flags say.
const char kPasswordOption[] = "Password";

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kDocumentsValue[] = "Personal";

/// The sub-keys of an installed modelling package that tell its language, in ZELUILANGUAGE
/// order; the first one present decides.
const char* const kLanguageKeys[eLanguageCount] = {
    "\\DREMOR-1:409", "\\DREMOR-1:407", "\\DREMOR-1:40C", "\\DREMOR-1:411", "\\DREMOR-1:412", "\\DREMOR-1:804",
};

/// An enumeration takes items from a preset only while it holds fewer: adding an item
/// compares it with every item there.
constexpr int kMaxPresetItems = 4096;

/// The display flags a preset carries, in the order a reader applies them.
struct FlagAttribute
{
    const char* mName;
    Flags::eZelPropertyFlags mFlag;
};
const FlagAttribute kFlagAttributes[] = {
    {"UIG", Flags::eZelUIGroup},  {"UIBG", Flags::eZelUIBoolGroup}, {"UID", Flags::eZelUIDisabled},
    {"UIH", Flags::eZelUIHidden}, {"UIX", Flags::eZelUIExpanded},   {"UIP", Flags::eZelUIPanel},
};

/// printf formatting that ignores the process locale.
KString Formatted(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatCLocale(format, arguments);
    va_end(arguments);
    return KString(text.c_str());
}

/// An Integer option's limit as the preset stores it: truncated toward zero, held within int.
int TruncatedLimit(double limit)
{
    if (std::isnan(limit))
        return 0;
    if (limit <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (limit >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(limit);
}

bool IsEnumType(const KZelDataType& type) { return type == DTEnum || type == DTAlias; }

/// Builds the document of one node and everything below it that may be saved.
class PresetWriter
{
public:
    /// The root node is named after the settings object ("IOSRoot" for the importers' and
    /// exporters' own), the others after themselves.
    explicit PresetWriter(const char* rootName) : mRootName(rootName ? rootName : "") {}

    void Add(const KZelProperty& node)
    {
        if (!node.IsValid() || node.GetFlag(Flags::eZelNotSavable) ||
            std::strcmp(node.GetCStrName(), kPasswordOption) == 0)
            return;
        const char* name = node.IsRoot() ? mRootName : node.GetCStrName();
        // The writer would stay failed after refusing the name: leave the node out instead.
        if (xmlValidateName(reinterpret_cast<const xmlChar*>(name), 0) != 0) {
            mComplete = false;
            return;
        }
        mXml.StartElement(name);
        AddAttributes(node, name);
        for (KZelProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling())
            Add(child);
        mXml.EndElement();
    }

    bool Save(const KString& fileName) { return mXml.Save(fileName.Buffer()) && mComplete; }

private:
    void AddFlag(const char* name, const KZelProperty& node, Flags::eZelPropertyFlags flag)
    {
        mXml.AddAttr(name, node.GetFlag(flag) ? "1" : "0");
    }

    void AddAttributes(const KZelProperty& node, const char* name)
    {
        const KZelDataType type = node.GetPropertyDataType();
        const bool group = node.GetFlag(Flags::eZelUIGroup);
        AddFlag("UIH", node, Flags::eZelUIHidden);
        AddFlag("UID", node, Flags::eZelUIDisabled);
        AddFlag("UIG", node, Flags::eZelUIGroup);
        if (type == DTBool)
            AddFlag("UIBG", node, Flags::eZelUIBoolGroup);
        if (group || node.GetFlag(Flags::eZelUIBoolGroup))
            AddFlag("UIX", node, Flags::eZelUIExpanded);
        if (group)
            AddFlag("UIP", node, Flags::eZelUIPanel);
        const KString label = node.GetLabel(false);
        mXml.AddAttr(kLabelAttribute, label.IsEmpty() ? name : label.Buffer());
        if (group)
            return;
        mXml.AddAttr(kTypeAttribute, type.GetName() ? type.GetName() : "");
        AddValue(node, type);
    }

    // A value is written only when it can be read as its type.
    void AddValue(const KZelProperty& node, const KZelDataType& type)
    {
        if (type == DTBool) {
            bool value = false;
            if (node.Get(&value, eZelTypeBool))
                mXml.AddAttr(kValueAttribute, value ? "1" : "0");
        } else if (type == DTInteger) {
            int value = 0;
            if (!node.Get(&value, eZelTypeInt))
                return;
            mXml.AddAttr(kValueAttribute, Formatted("%d", value).Buffer());
            if (node.HasMinLimit())
                mXml.AddAttr(kMinAttribute, Formatted("%d", TruncatedLimit(node.GetMinLimit())).Buffer());
            if (node.HasMaxLimit())
                mXml.AddAttr(kMaxAttribute, Formatted("%d", TruncatedLimit(node.GetMaxLimit())).Buffer());
        } else if (type == DTDouble) {
            double value = 0.0;
            if (!node.Get(&value, eZelTypeDouble))
                return;
            mXml.AddAttr(kValueAttribute, Formatted("%g", value).Buffer());
            if (node.HasMinLimit())
                mXml.AddAttr(kMinAttribute, Formatted("%g", node.GetMinLimit()).Buffer());
            if (node.HasMaxLimit())
                mXml.AddAttr(kMaxAttribute, Formatted("%g", node.GetMaxLimit()).Buffer());
        } else if (type == DTTime) {
            KTime value;
            char text[128];
            if (node.Get(&value, eZelTypeTime))
                mXml.AddAttr(kValueAttribute, value.GetTimeString(text, 5));
        } else if (type == DTString || type == DTWarning) {
            KString value;
            if (node.Get(&value, eZelTypeString))
                mXml.AddAttr(kValueAttribute, value.Buffer());
        } else if (IsEnumType(type)) {
            AddEnumeration(node);
        }
    }

    void AddEnumeration(const KZelProperty& node)
    {
        int index = -1;
        if (node.Get(&index, eZelTypeEnum) && index >= 0) {
            if (const char* selected = node.GetEnumValue(index))
                mXml.AddAttr(kSelectedAttribute, selected);
            mXml.AddAttr(kValueAttribute, Formatted("%d", index).Buffer());
        }
        const int count = node.GetEnumCount();
        for (int i = 0; i < count; ++i) {
            if (const char* item = node.GetEnumValue(i))
                mXml.AddAttr(Formatted("%s%d", kItemPrefix, i).Buffer(), item);
        }
    }

    const char* mRootName;
    EasyXmlWriter mXml;
    bool mComplete = true;
};

/// The item as enumeration items are compared: ASCII case ignored.
std::string Lowered(const KString& item) { return item.Lower().Buffer(); }

const char* Name(const xmlNode* element) { return reinterpret_cast<const char*>(element->name); }

/// The index of an item attribute's name written as "%d" would write it ("enumItem_0",
/// "enumItem_12"), or -1.
int ItemIndex(const char* name)
{
    const size_t prefix = sizeof(kItemPrefix) - 1;
    if (std::strncmp(name, kItemPrefix, prefix) != 0)
        return -1;
    const char* digits = name + prefix;
    const size_t length = std::strlen(digits);
    if (length == 0 || length > 9 || (digits[0] == '0' && length > 1))
        return -1;
    int index = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        index = index * 10 + (*c - '0');
    }
    return index;
}

/// Applies a parsed document to the nodes that are already in a tree.
class PresetReader
{
public:
    explicit PresetReader(KZelIOSettings& settings) : mSettings(settings) {}

    void SetEnglishLabel(const xmlNode* element, const KZelProperty& node)
    {
        if (!XmlHelper::hasProp(element, kLabelAttribute))
            return;
        if (PropInfo* info = mSettings.GetPropInfo(node))
            info->mLabels.SetStringAt(eLanguageENU, XmlHelper::getStringProp(element, kLabelAttribute).Buffer());
    }

    /// Each child element that names a child of the parent, case-sensitively, is applied to
    /// it; the others are passed over with everything inside them.
    void ApplyChildren(const xmlNode* element, const KZelProperty& parent)
    {
        for (const xmlNode* child = element->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            KZelProperty target = parent.Find(Name(child), true);
            if (target.IsValid())
                Apply(child, target);
        }
    }

private:
    void Apply(const xmlNode* element, KZelProperty& target)
    {
        SetEnglishLabel(element, target);
        for (const FlagAttribute& flag : kFlagAttributes) {
            if (XmlHelper::hasProp(element, flag.mName))
                target.ModifyFlag(flag.mFlag, XmlHelper::getStringProp(element, flag.mName) == "1");
        }
        if (XmlHelper::hasProp(element, kValueAttribute))
            ApplyValue(element, target, XmlHelper::getStringProp(element, kTypeAttribute));
        ApplyChildren(element, target);
    }

    // "dt" says how "v" is read; the node keeps its own type.
    void ApplyValue(const xmlNode* element, KZelProperty& target, const KString& type)
    {
        const KString text = XmlHelper::getStringProp(element, kValueAttribute);
        if (type == "Bool") {
            const bool value = text == "1";
            target.Set(&value, eZelTypeBool, true);
        } else if (type == "Number") {
            double value = 0.0;
            zelCopyStr(value, text);
            target.Set(&value, eZelTypeDouble, true);
            ApplyLimits<double>(element, target);
        } else if (type == "Integer") {
            int value = 0;
            zelCopyStr(value, text);
            target.Set(&value, eZelTypeInt, true);
            ApplyLimits<int>(element, target);
        } else if (type == "Time") {
            KTime value;
            value.SetTimeString(text.Buffer());
            target.Set(&value, eZelTypeTime, true);
        } else if (type == "Enum" || type == "Alias") {
            ApplyEnumeration(element, target, text);
        } else if (type != "Presets" && type != "Statistics" && type != "Units") {
            target.Set(&text, eZelTypeString, true);
        }
    }

    template <typename Number>
    void ApplyLimits(const xmlNode* element, KZelProperty& target)
    {
        if (XmlHelper::hasProp(element, kMinAttribute)) {
            Number limit = 0;
            zelCopyStr(limit, XmlHelper::getStringProp(element, kMinAttribute));
            target.SetMinLimit(static_cast<double>(limit));
        }
        if (XmlHelper::hasProp(element, kMaxAttribute)) {
            Number limit = 0;
            zelCopyStr(limit, XmlHelper::getStringProp(element, kMaxAttribute));
            target.SetMaxLimit(static_cast<double>(limit));
        }
    }

    // Items numbered from 0 up to the first gap are merged, then "v" selects, unless
    // "enumSelected" names an item exactly.
    void ApplyEnumeration(const xmlNode* element, KZelProperty& target, const KString& text)
    {
        std::map<int, const xmlAttr*> items;
        for (const xmlAttr* attribute = element->properties;
             attribute && target.GetEnumCount() < kMaxPresetItems; attribute = attribute->next) {
            const int index = ItemIndex(reinterpret_cast<const char*>(attribute->name));
            if (index >= 0 && index < kMaxPresetItems)
                items.emplace(index, attribute);
        }
        std::unordered_set<std::string>* known = items.empty() ? nullptr : &KnownItems(target);
        for (int index = 0; items.count(index) != 0 && target.GetEnumCount() < kMaxPresetItems; ++index) {
            const KString item = XmlHelper::getStringProp(element, reinterpret_cast<const char*>(items[index]->name));
            if (known->insert(Lowered(item)).second)
                target.AddEnumValue(item.Buffer());
        }
        int selected = 0;
        target.Set(&selected, eZelTypeEnum, true);
        zelCopyStr(selected, text);
        // An index past the items would name nothing: the first item stays selected.
        if (selected >= 0 && selected < target.GetEnumCount())
            target.Set(&selected, eZelTypeEnum, true);
        if (!XmlHelper::hasProp(element, kSelectedAttribute))
            return;
        const int named = mSettings.GetEnumIndex(target, XmlHelper::getStringProp(element, kSelectedAttribute));
        if (named >= 0)
            target.Set(&named, eZelTypeEnum, true);
    }

    /// The option's items in lower case, gathered once per document: an element with items
    /// then costs no more than its own attributes.
    std::unordered_set<std::string>& KnownItems(const KZelProperty& option)
    {
        const auto found = mKnownItems.try_emplace(option.GetHierarchicalName().Buffer());
        std::unordered_set<std::string>& known = found.first->second;
        if (found.second) {
            for (int i = 0; i < option.GetEnumCount(); ++i)
                known.insert(Lowered(KString(option.GetEnumValue(i))));
        }
        return known;
    }

    KZelIOSettings& mSettings;
    std::map<std::string, std::unordered_set<std::string>> mKnownItems;
};

bool WriteSubtree(const KZelIOSettings& settings, const KZelProperty& node, const KString& fileName)
{
    if (!node.IsValid())
        return false;
    PresetWriter writer(settings.GetName());
    writer.Add(node);
    return writer.Save(fileName);
}

/// folder + "//" + name below the documents folder; empty when that folder is not known.
KString DocumentPath(const KString& folder, const KString& fileName)
{
    const KString documents = KZelIOSettings::GetUserMyDocumentDir();
    if (documents.IsEmpty())
        return KString();
    KString path(documents);
    path += folder;
    path += "//";
    path += fileName;
    return path;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Presets

bool KZelIOSettings::WriteXMLFile(const KString& fileName) { return WriteSubtree(*this, GetRootProperty(), fileName); }

bool KZelIOSettings::WriteXmlPropToFile(const KString& fileName, const KString& path)
{
    return WriteSubtree(*this, GetProperty(path.Buffer()), fileName);
}

bool KZelIOSettings::WriteXmlPropToMyDocument(const KString& folder, const KString& fileName, const KString& path)
{
    const KString file = DocumentPath(folder, fileName);
    return !file.IsEmpty() && WriteXmlPropToFile(file, path);
}

bool KZelIOSettings::ReadXMLFile(const KString& fileName)
{
    if (!FileExist(fileName.Buffer()))
        return false;
    xmlNode* root = XmlHelper::getFileRootNode(fileName.Buffer());
    if (!root)
        return false;
    // Only "IOSRoot" and the groups directly under the root can be named by one element.
    const KZelProperty node = GetProperty(Name(root));
    if (node.IsValid()) {
        PresetReader reader(*this);
        reader.SetEnglishLabel(root, node);
        reader.ApplyChildren(root, node);
    }
    XmlHelper::freeXmlDoc(root);
    return true;
}

bool KZelIOSettings::ReadXmlPropFromMyDocument(const KString& folder, const KString& fileName)
{
    const KString file = DocumentPath(folder, fileName);
    return !file.IsEmpty() && ReadXMLFile(file);
}

// Look-ups only: nothing is created in the store.
KString KZelIOSettings::GetUserMyDocumentDir()
{
    KRegistryConnection store;
    KString folder;
    if (!store.Connect(eRegistryCurrentUser, nullptr) || !store.OpenKey(kShellFolders, eRegistryQueryValue) ||
        !store.ReadString(kDocumentsValue, folder))
        folder.Empty();
    store.Close();
    return folder;
}

// ---------------------------------------------------------------------------------------
// Languages

// Asks only to read the keys: a user who may not change the machine's keys still gets the
// package's language.
ZELUILANGUAGE KZelIOSettings::Get_Dremor_Runtime_Language(const KString& key)
{
    KRegistryConnection store;
    ZELUILANGUAGE language = eLanguageENU;
    if (store.Connect(eRegistryLocalMachine, nullptr)) {
        for (int i = 0; i < eLanguageCount; ++i) {
            KString path(key);
            path += kLanguageKeys[i];
            if (store.OpenKey(path.Buffer(), eRegistryRead)) {
                language = static_cast<ZELUILANGUAGE>(i);
                break;
            }
        }
    }
    store.Close();
    return language;
}

KString KZelIOSettings::GetLanguageLabel(const KZelProperty& option) const
{
    const PropInfo* info = GetPropInfo(option);
    if (!info)
        return option.IsValid() ? option.GetLabel(false) : KString();
    const int slot = mUILanguage >= 0 && mUILanguage < info->mLabels.GetCount() ? mUILanguage : eLanguageENU;
    const char* label = info->mLabels.GetStringAt(slot);
    if (!label || !*label)
        label = info->mLabels.GetStringAt(eLanguageENU);
    return KString(label ? label : "");
}

void KZelIOSettings::SetLanguageLabel(KZelProperty& option, const KString& label)
{
    if (!option.IsValid())
        return;
    if (PropInfo* info = GetPropInfo(option))
        info->mLabels.SetStringAt(eLanguageENU, label.Buffer());
    option.SetLabel(label);
}

} // namespace zelsdk_2012_0
