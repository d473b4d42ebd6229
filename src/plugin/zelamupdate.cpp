/*
 * Asks a version document whether newer releases of the plug-in and of its application exist, and
 * turns the entries found into notices for the host. CheckForUpdates reads the document's address
 * from the application's configuration, describes the two products in turn and passes each
 * description to ZelAM_CollectUpdateNotices. That function refuses an unacceptable address before
 * the SDK's builder gets it, and hands the builder the two comparison functions for matching and
 * ordering entries. With no address configured, nothing is fetched.
 */
#include "plugin/zelamupdate.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/kzelproductinfo.h"
#include "plugin/zelam.h"

#include <memory>
#include <new>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

const char* kPluginProduct = "ZEL Plug-in Animora";
const char* kApplicationProduct = "Animora";
// The packages are published per operating system.
const char* kOperatingSystem = "Linux";
const char* kPluginVersion = "2012.0";
constexpr int kPluginBuild = 20110110;

// The prefix must be in lower case, since only the text's letters are folded. A text shorter than
// the prefix fails at its terminating zero, so nothing is read beyond it.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *prefix)
            return false;
    }
    return true;
}

int CompareNoCase(const sdk::KString& a, const sdk::KString& b) { return a.CompareNoCase(b.Buffer()); }

} // namespace

bool ZelAM_IsVersionDocumentAddress(const char* url)
{
    if (!url)
        return false;
    for (const char* c = url; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= 0x20 || byte >= 0x7f || byte == '\\')
            return false;
    }
    const bool secure = StartsWithNoCase(url, "https://");
    if (!secure && !StartsWithNoCase(url, "http://"))
        return false;
    const std::string rest(url + (secure ? 8 : 7));
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    std::string host;
    std::string port;
    // A bracketed IPv6 host has colons of its own, so its end is found by the bracket. What
    // follows is kept with its colon: "[::1]:8080" gives "[::1]" and ":8080".
    if (authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
        port = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        port = colon == std::string::npos ? std::string() : authority.substr(colon);
    }
    if (host.empty() || host == "[]")
        return false;
    // An absent port is accepted, but a lone colon is refused, as is text after the bracket that
    // does not start with a colon.
    if (!port.empty() && (port[0] != ':' || port.size() == 1 ||
                          port.find_first_not_of("0123456789", 1) != std::string::npos))
        return false;
    if (secure)
        return true;
    // The length test makes the prefix comparison an exact one; without it "localhostx" would
    // count as the loopback host.
    return host == "127.0.0.1" || host == "[::1]" || (host.size() == 9 && StartsWithNoCase(host.c_str(), "localhost"));
}

int ZelAM_CompareProductInfo(const void* a, const void* b)
{
    const auto* first = static_cast<const sdk::KZelProductInfo*>(a);
    const auto* second = static_cast<const sdk::KZelProductInfo*>(b);
    const sdk::KString fields[][2] = {{first->GetProduct(), second->GetProduct()},
                                      {first->GetPackageVersion(), second->GetPackageVersion()},
                                      {first->GetOS(), second->GetOS()}};
    for (const auto& field : fields) {
        // An empty field in the first record matches anything, so the two arguments cannot be
        // swapped freely.
        if (field[0].IsEmpty())
            continue;
        if (const int order = CompareNoCase(field[0], field[1]))
            return order;
    }
    return 0;
}

int ZelAM_CompareProductVersion(const void* pa, const void* pb)
{
    // Each argument is the address of a record pointer, one level more than in
    // ZelAM_CompareProductInfo.
    const auto* first = *static_cast<const sdk::KZelProductInfo* const*>(pa);
    const auto* second = *static_cast<const sdk::KZelProductInfo* const*>(pb);
    if (first->GetVersion() == "current")
        return 1;
    if (const int order = CompareNoCase(first->GetVersion(), second->GetVersion()))
        return order;
    return CompareNoCase(first->GetBuildNumber(), second->GetBuildNumber());
}

bool ZelAM_CollectUpdateNotices(const char* address, sdk::KZelProductInfo* description,
                                KArrayTemplate<ZelAM_UpdateNotice*, 0>* notices)
{
    if (!description || !notices || !ZelAM_IsVersionDocumentAddress(address))
        return false;
    sdk::KZelProductInfoBuilder builder;
    sdk::KArrayTemplate<sdk::KZelProductInfo*> entries;
    if (!builder.FillArray(address, entries, description, ZelAM_CompareProductInfo, ZelAM_CompareProductVersion,
                           "ENU"))
        return false;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const sdk::KZelProductInfo* entry = entries[i];
        // The notice is owned here until the list has taken it, so a failed Add deletes it. When
        // memory runs out the loop stops, yet the notices already added stay and the answer is
        // still true.
        std::unique_ptr<ZelAM_UpdateNotice> notice(new (std::nothrow) ZelAM_UpdateNotice);
        if (!notice)
            break;
        notice->mProduct = entry->GetProduct().Buffer();
        notice->mVersion = entry->GetVersion().Buffer();
        notice->mBuildNumber = entry->GetBuildNumber().Buffer();
        notice->mMessage = entry->GetMessageStr(0).Buffer();
        notice->mAddress = entry->GetURL().Buffer();
        if (notices->Add(notice.get()) >= 0)
            notice.release();
    }
    return true;
}

bool ZelAM::CheckForUpdates(const char* packageVersion, const char* applicationVersion,
                            KArrayTemplate<ZelAM_UpdateNotice*, 0>* notices)
{
    if (!notices)
        return false;
    const KString address = KConfigFile("@Application.txt", false).Get(kZelAMUpdateSection, kZelAMUpdateAddressKey, "");
    if (!address.IsEmpty()) {
        const std::string build = std::to_string(kPluginBuild);
        sdk::KZelProductInfo plugin(kPluginProduct, packageVersion, kOperatingSystem, kPluginVersion, build.c_str(),
                                    "", "", "");
        // The result is ignored so that a failure for the plug-in does not keep the application
        // from being looked up.
        ZelAM_CollectUpdateNotices(address.Buffer(), &plugin, notices);
        sdk::KZelProductInfo application(kApplicationProduct, packageVersion, kOperatingSystem, applicationVersion,
                                         packageVersion, "", "", "");
        ZelAM_CollectUpdateNotices(address.Buffer(), &application, notices);
    }
    return notices->GetCount() > 0;
}
