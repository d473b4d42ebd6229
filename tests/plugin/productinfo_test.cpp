// Version-information documents: their records as read, the choice of newer releases and the
// update notices the plug-in hands the host.

#include "hostfixture.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/kzelproductinfo.h"
#include "plugin/zelam.h"
#include "plugin/zelamupdate.h"
#include "support/loopbackhttpserver.h"
#include "support/productinfochecks.h"
#include "support/regressions.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;
using zeltest::CannedAnswer;
using zeltest::LoopbackHttpServer;
using zeltest::OkAnswer;

namespace {

// "product|package|os|version|build|url|show|messages" of every record.
std::vector<std::string> Records(const char* document, const char* language = "ENU", bool* parsed = nullptr)
{
    // Each call uses a fresh builder, so nothing carries over from a document read earlier.
    // Whatever the builder holds is described even when the text did not parse, which lets a test
    // check both the answer and the absence of records.
    sdk::KZelProductInfoBuilder builder;
    const bool read = builder.ReadDocument(document, language);
    if (parsed)
        *parsed = read;
    std::vector<std::string> records;
    for (int i = 0; i < builder.GetRecordCount(); ++i)
        records.push_back(zeltest::DescribeProductInfo(*builder.GetRecord(i)));
    return records;
}

// Attributes and children are pasted in as they stand, so a test can leave out a name, repeat an
// element or nest markup where text is expected.
std::string Plugin(const char* attributes, const char* children)
{
    return std::string("<zelplugin ") + attributes + ">" + children + "</zelplugin>";
}

std::string Document(const std::string& plugins, const char* os = "Linux")
{
    // The name of the "os" element becomes the third field of each record's description, so
    // "Linux" shows up there unless a test passes another name.
    return std::string("<?xml version=\"1.0\"?>\n<zelinfo><os name=\"") + os + "\">" + plugins + "</os></zelinfo>";
}

// Sets every value child but no message, so records built from it end in "[]". The later record in
// the carry-over test takes its missing values from here.
const char* kFull = "<package_name>zel</package_name><package_version>2012.1</package_version>"
                    "<version_number>2012.0</version_number><build_number>20110110</build_number>"
                    "<url>https://example.invalid/zel</url>";

} // namespace

// The value must be exactly "0" or "false" in either case to hide a record. Nothing is trimmed or
// interpreted: " false" with a leading space, "no" and an empty value all leave the record shown,
// as does a missing attribute.
TEST(PluginProductInfo, ShowIsOffOnlyForZeroAndFalse)
{
    struct Case
    {
        const char* mAttributes;
        bool mShown;
    };
    for (const Case& test : {Case{"name=\"P\" show=\"FALSE\"", false}, Case{"name=\"P\" show=\"0\"", false},
                             Case{"name=\"P\" show=\"false\"", false}, Case{"name=\"P\" show=\"no\"", true},
                             Case{"name=\"P\" show=\"1\"", true}, Case{"name=\"P\"", true},
                             Case{"name=\"P\" show=\"\"", true}, Case{"name=\"P\" show=\" false\"", true}}) {
        SCOPED_TRACE(test.mAttributes);
        sdk::KZelProductInfoBuilder builder;
        // Asserted rather than expected, together with the count, because the record is
        // dereferenced right after.
        ASSERT_TRUE(builder.ReadDocument(Document(Plugin(test.mAttributes, kFull)).c_str(), "ENU"));
        ASSERT_EQ(builder.GetRecordCount(), 1);
        EXPECT_EQ(builder.GetRecord(0)->Show(), test.mShown);
    }
}

// The same plug-in element is read in three languages. For ENU the plain "message" closes the
// record, so the second "url" is not reached and "first" stays. For FRA the plain message is
// passed over, the first FRA text wins over the repeated one, and reading goes on to "second". ITA
// has no text, so the record comes without a message but is still made. The empty part before the
// colon shows that a message read from a document carries no language.
TEST(PluginProductInfo, MessagesComeByLanguageAndAnEnglishMessageEndsTheRecord)
{
    const std::string document =
        Document(Plugin("name=\"P\"", "<url>first</url><message>Hello</message>"
                                      "<message_loc><DEU>Hallo</DEU><FRA>Bonjour</FRA><FRA>Salut</FRA></message_loc>"
                                      "<url>second</url>"));
    EXPECT_EQ(Records(document.c_str(), "ENU"),
              std::vector<std::string>{"P||Linux|||first|shown|[:Hello]"});
    EXPECT_EQ(Records(document.c_str(), "FRA"),
              std::vector<std::string>{"P||Linux|||second|shown|[:Bonjour]"});
    EXPECT_EQ(Records(document.c_str(), "ITA"), std::vector<std::string>{"P||Linux|||second|shown|[]"});

    // A "message" whose first child is no text gives nothing and ends nothing.
    EXPECT_EQ(Records(Document(Plugin("name=\"P\"", "<message><b>Hi</b></message><url>u</url>")).c_str()),
              std::vector<std::string>{"P||Linux|||u|shown|[]"});
}

// A value that is missing in one element keeps what the element before it set, even across "os"
// elements. B replaces only the version and keeps A's package, build and address; the last element
// has no name and sits in an unnamed "os", yet comes out as B on Linux with build 7. The show flag
// does not carry: B is hidden, the one after it is shown again. The order of elements in a
// document therefore matters.
TEST(PluginProductInfo, ValuesCarryFromOneRecordToTheNext)
{
    const std::string document = "<zelinfo><os name=\"Linux\">" + Plugin("name=\"A\"", kFull) +
                                 Plugin("name=\"B\" show=\"0\"", "<version_number>2013.0</version_number>") +
                                 "</os><os>" + Plugin("", "<build_number>7</build_number>") + "</os><other/></zelinfo>";
    EXPECT_EQ(Records(document.c_str()),
              (std::vector<std::string>{"A|2012.1|Linux|2012.0|20110110|https://example.invalid/zel|shown|[]",
                                        "B|2012.1|Linux|2013.0|20110110|https://example.invalid/zel|hidden|[]",
                                        "B|2012.1|Linux|2013.0|7|https://example.invalid/zel|shown|[]"}));
}

// Parsing and yielding records are separate answers. Well-formed text with another root, a root in
// capitals, or a plug-in element outside any "os" reads successfully and gives no records; an
// unclosed element, empty text or plain words fail to read.
TEST(PluginProductInfo, OnlyAZelinfoRootGivesRecordsAndBrokenTextDoesNotParse)
{
    struct Case
    {
        const char* mDocument;
        bool mParses;
    };
    for (const Case& test : {Case{"<versions><os name=\"L\"><zelplugin name=\"P\"/></os></versions>", true},
                             Case{"<ZELINFO><os><zelplugin/></os></ZELINFO>", true}, Case{"<zelinfo/>", true},
                             Case{"<zelinfo><zelplugin name=\"P\"/></zelinfo>", true},
                             Case{"<zelinfo><os><zelplugin></os></zelinfo>", false}, Case{"", false},
                             Case{"not xml at all", false}}) {
        SCOPED_TRACE(test.mDocument);
        // Starts as the opposite of what the well-formed cases expect, so a helper that left it
        // alone would be noticed.
        bool parsed = false;
        EXPECT_TRUE(Records(test.mDocument, "ENU", &parsed).empty());
        EXPECT_EQ(parsed, test.mParses);
    }
}

// The entity points at a file that really exists and holds a known word, so an expansion would be
// visible in the record. It is used both in an address and in a message because the two are read
// by different elements. The record itself must still be made.
TEST(PluginProductInfo, ExternalEntitiesAreNeverRead)
{
    zeltest::ScratchFolder folder;
    zeltest::WriteBytes(folder / "secret.txt", "SECRET");
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE zelinfo [<!ENTITY secret SYSTEM \"file://" +
                                 (folder / "secret.txt") + "\">]>\n<zelinfo><os name=\"L\">" +
                                 Plugin("name=\"P\"", "<url>&secret;</url><message>&secret;</message>") +
                                 "</os></zelinfo>";
    const std::vector<std::string> records = Records(document.c_str());
    // Also guards the index into the vector below.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].find("SECRET"), std::string::npos) << records[0];
}

TEST(PluginProductInfo, RecordsOwnTheirMessagesAndCopiesHaveTheirOwn)
{
    // Held by pointer so that it can be destroyed before its copies are looked at.
    auto original = std::make_unique<sdk::KZelProductInfo>("P", "1", "Linux", "2012.0", "7", "u", "FRA", "Bonjour");
    EXPECT_TRUE(original->Show());
    ASSERT_EQ(original->GetLangCount(), 1);
    EXPECT_EQ(original->GetLang(0), "FRA");
    EXPECT_EQ(original->GetMessageStr(0), "Bonjour");
    // With one message the only valid index is 0, so 1 is the first past the end. Indexes outside
    // the range give empty text instead of failing.
    for (int outside : {-1, 1, 1000}) {
        EXPECT_EQ(original->GetLang(outside), "");
        EXPECT_EQ(original->GetMessageStr(outside), "");
    }
    sdk::KZelProductInfo copy(*original);
    // Starts with another product name and without the message, so the assignment has to replace
    // what is there.
    sdk::KZelProductInfo assigned("Q", "", "", "", "", "", nullptr, false);
    assigned = *original;
    // From here on a copy that shared its messages with the original would be reading freed
    // memory.
    original.reset();
    for (const sdk::KZelProductInfo* record : {&copy, &assigned}) {
        EXPECT_EQ(zeltest::DescribeProductInfo(*record), "P|1|Linux|2012.0|7|u|shown|[FRA:Bonjour]");
    }

    sdk::KZelProductInfoBuilder builder;
    ASSERT_TRUE(builder.ReadDocument(Document(Plugin("name=\"P\"", "<message>Hi</message>")).c_str(), "ENU"));
    sdk::KZelProductInfoBuilder builderCopy(builder);
    // Assigning an empty builder drops the records of the first one; the copy must hold records of
    // its own to pass the checks below.
    builder = sdk::KZelProductInfoBuilder();
    ASSERT_EQ(builderCopy.GetRecordCount(), 1);
    EXPECT_EQ(builderCopy.GetRecord(0)->GetMessageStr(0), "Hi");
    EXPECT_EQ(builderCopy.GetRecord(0)->GetLang(0), "");
}

// The description to match comes first, the entry from the document second, and 0 means a match.
// Product and system names ignore case, but the product must match as a whole: "Animora" is not
// "ZEL Plug-in Animora". Version and build are "x" in the entries and do not take part.
TEST(PluginProductInfo, ProductsMatchOnTheFieldsTheDescriptionHas)
{
    const sdk::KZelProductInfo description("ZEL Plug-in Animora", "2012.1", "Linux", "2012.0", "1", "", "", "");
    struct Case
    {
        const char* mProduct;
        const char* mPackage;
        const char* mOS;
        bool mSame;
    };
    for (const Case& test : {Case{"zel plug-in animora", "2012.1", "LINUX", true}, Case{"Animora", "2012.1", "Linux", false},
                             Case{"ZEL Plug-in Animora", "2012.2", "Linux", false},
                             Case{"ZEL Plug-in Animora", "2012.1", "OtherOS", false}}) {
        SCOPED_TRACE(test.mProduct);
        const sdk::KZelProductInfo entry(test.mProduct, test.mPackage, test.mOS, "x", "x", "", "", "");
        EXPECT_EQ(ZelAM_CompareProductInfo(&description, &entry) == 0, test.mSame);
    }
    // An empty package or system in the description matches anything, here package "9" on
    // "OtherOS". The rule is tested for the description, not for the entry.
    const sdk::KZelProductInfo anyPackage("ZEL Plug-in Animora", "", "", "2012.0", "1", "", "", "");
    const sdk::KZelProductInfo entry("ZEL Plug-in Animora", "9", "OtherOS", "x", "x", "", "", "");
    EXPECT_EQ(ZelAM_CompareProductInfo(&anyPackage, &entry), 0);
}

// Versions are ordered as text, ignoring case, so "9.0" comes after "10.0" because '9' is greater
// than '1'. Only equal versions go on to the build numbers, as with 20110110 before 20110111. A
// left side of "current" is greater even than another "current", so the order is not symmetric
// there; the lookup of a "current" product further down relies on this.
TEST(PluginProductInfo, VersionsCompareAsTextThenBuildNumbers)
{
    struct Case
    {
        const char* mVersion;
        const char* mBuild;
        const char* mOtherVersion;
        const char* mOtherBuild;
        int mSign;
    };
    for (const Case& test : {Case{"9.0", "1", "10.0", "1", 1}, Case{"10.0", "1", "9.0", "1", -1},
                             Case{"2012.0", "20110110", "2012.0", "20110111", -1},
                             Case{"2012.0", "20110110", "2012.0", "20110110", 0}, Case{"A", "b", "a", "B", 0},
                             Case{"current", "1", "9999", "9", 1}, Case{"current", "1", "current", "1", 1}}) {
        SCOPED_TRACE(std::string(test.mVersion) + " " + test.mBuild + " / " + test.mOtherVersion);
        const sdk::KZelProductInfo a("P", "", "", test.mVersion, test.mBuild, "", "", "");
        const sdk::KZelProductInfo b("P", "", "", test.mOtherVersion, test.mOtherBuild, "", "", "");
        // The comparison takes the addresses of array elements, as a sort callback does, and the
        // elements are themselves pointers.
        const sdk::KZelProductInfo* pa = &a;
        const sdk::KZelProductInfo* pb = &b;
        const int order = ZelAM_CompareProductVersion(&pa, &pb);
        // Reduces the result to -1, 0 or 1, since only its sign is promised.
        EXPECT_EQ((order > 0) - (order < 0), test.mSign);
    }
}

// Over https any host will do, over http only the loopback names, and other schemes are refused.
// The host is compared whole, so a loopback name that merely begins a longer host, or stands
// before an "@", does not count. User information is refused even with https, and so are an empty
// host, a port that is not a number, spaces and backslashes. The scheme ignores case.
TEST(PluginProductInfo, VersionDocumentsComeOnlyOverHttpsOrFromTheLoopbackHost)
{
    struct Case
    {
        const char* mAddress;
        bool mAllowed;
    };
    for (const Case& test :
         {Case{"https://download.example.invalid/us/zel/versions/zelversion.xml", true}, Case{"HTTPS://host:8443/x", true},
          Case{"http://127.0.0.1:8080/zelversion.xml", true}, Case{"http://localhost/x", true},
          Case{"http://[::1]:99/x", true}, Case{"http://download.example.invalid/x", false},
          Case{"http://127.0.0.1.example.invalid/x", false}, Case{"http://127.0.0.1@evil.invalid/x", false},
          Case{"http://localhostevil/x", false}, Case{"https://user:pw@host/x", false},
          Case{"ftp://127.0.0.1/x", false}, Case{"file:///etc/passwd", false}, Case{"https:///x", false},
          Case{"https://host:port/x", false}, Case{"https://host/a b", false}, Case{"http://127.0.0.1\\@evil/x", false},
          Case{"", false}}) {
        SCOPED_TRACE(test.mAddress);
        EXPECT_EQ(ZelAM_IsVersionDocumentAddress(test.mAddress), test.mAllowed);
    }
    EXPECT_FALSE(ZelAM_IsVersionDocumentAddress(nullptr));
}

TEST(PluginProductInfo, InputsThatOnceFailedReadCleanly)
{
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("plugin", "productinfo")) {
        SCOPED_TRACE(input.mName);
        // The helper answers with a description of what went wrong, or with empty text when all
        // held, so the text doubles as the failure message.
        const std::string broken = zeltest::ProductInfoPromiseBroken(input.mBytes);
        EXPECT_TRUE(broken.empty()) << broken;
    }
}

namespace {

zeltest::CannedAnswer Huge()
{
    // Announces 2 to the power of 40 bytes but sends only the nine of the opening tag, so the
    // download has to fail on the announced length or on the missing rest.
    return {"HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n<zelinfo>"};
}

sdk::KInternetDownloadLimits ShortLimits()
{
    // One second each keeps the failing downloads well inside the ten seconds the test allows per
    // path.
    sdk::KInternetDownloadLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.totalTimeoutMs = 1000;
    return limits;
}

// Six entries, of which three are to become notices. The first equals the running release, the
// third is hidden, and the last has the highest version but another package. Because values carry
// over, the second and fourth entries get package 2012.1 from the first, and version 2012.5 gets
// build 20120301 from the entries before it. Reordering or removing an entry changes the others.
const std::string kReleases = Document(
    Plugin("name=\"ZEL Plug-in Animora\"", "<package_version>2012.1</package_version><version_number>2012.0</version_number>"
                                          "<build_number>20110110</build_number><url>https://a</url><message>same</message>") +
    Plugin("name=\"ZEL Plug-in Animora\"",
           "<version_number>2012.0</version_number><build_number>20120301</build_number><url>https://b</url>"
           "<message>newer build</message>") +
    Plugin("name=\"ZEL Plug-in Animora\" show=\"FALSE\"",
           "<version_number>2013.0</version_number><url>https://c</url><message>hidden</message>") +
    Plugin("name=\"ZEL Plug-in Animora\"", "<version_number>2012.5</version_number><url>https://d</url>"
                                          "<message>newer version</message>") +
    Plugin("name=\"Animora\"", "<version_number>2013</version_number><build_number>2012.1</build_number>"
                               "<url>https://e</url><message>application</message>") +
    Plugin("name=\"ZEL Plug-in Animora\"", "<package_version>2011.9</package_version><version_number>2099</version_number>"
                                          "<url>https://f</url><message>other package</message>"));

std::vector<std::string> Notices(const KArrayTemplate<ZelAM_UpdateNotice*, 0>& notices)
{
    // Each line reads product, version, build, message and address, in that order.
    std::vector<std::string> texts;
    for (int i = 0; i < notices.GetCount(); ++i) {
        const ZelAM_UpdateNotice& notice = *notices[i];
        texts.push_back(std::string(notice.mProduct.Buffer()) + "|" + notice.mVersion.Buffer() + "|" +
                        notice.mBuildNumber.Buffer() + "|" + notice.mMessage.Buffer() + "|" + notice.mAddress.Buffer());
    }
    return texts;
}

void DeleteNotices(KArrayTemplate<ZelAM_UpdateNotice*, 0>& notices)
{
    // The array holds plain pointers that belong to the caller, so the notices are deleted before
    // the array is emptied. Afterwards it can be handed to another check.
    for (int i = 0; i < notices.GetCount(); ++i)
        delete notices[i];
    notices.Clear();
}

class PluginUpdateConcurrency : public HostTest
{
protected:
    void SetAddress(const std::string& address) const
    {
        // This is the key the check reads its address from, so a test must set it before calling
        // CheckForUpdates; without it the check answers false.
        KConfigFile("@Application.txt", true).Set(kZelAMUpdateSection, kZelAMUpdateAddressKey, address.c_str());
    }
};

} // namespace

TEST_F(PluginUpdateConcurrency, NewerShownReleasesOfTheSameProductBecomeNoticesOldestFirst)
{
    LoopbackHttpServer server({{"/zelversion.xml", OkAnswer(kReleases)}});
    SetAddress(server.Url("/zelversion.xml"));
    ZelAM plugin;
    KArrayTemplate<ZelAM_UpdateNotice*, 0> notices;
    // The expected notices cover two product names, the plug-in and "Animora".
    EXPECT_TRUE(plugin.CheckForUpdates("2012.1", "2012", &notices));
    EXPECT_EQ(Notices(notices),
              (std::vector<std::string>{"ZEL Plug-in Animora|2012.0|20120301|newer build|https://b",
                                        "ZEL Plug-in Animora|2012.5|20120301|newer version|https://d",
                                        "Animora|2013|2012.1|application|https://e"}));
    // One check fetches the document twice, although both fetches go to the same address.
    EXPECT_EQ(server.Requests().size(), 2u);

    // Notices left from an earlier check make the answer true, whatever this one finds.
    server.SetAnswer("/zelversion.xml", OkAnswer(Document("")));
    // The check appends and does not clear the array, so the three notices are still there
    // although the document now lists no product.
    EXPECT_TRUE(plugin.CheckForUpdates("2012.1", "2012", &notices));
    EXPECT_EQ(notices.GetCount(), 3);
    DeleteNotices(notices);
    EXPECT_FALSE(plugin.CheckForUpdates("2012.1", "2012", &notices));
}

TEST_F(PluginUpdateConcurrency, NothingIsFetchedWithoutAnAllowedAddress)
{
    // Its address is never configured; the server runs only to show that no request reaches it.
    LoopbackHttpServer server({{"/zelversion.xml", OkAnswer(kReleases)}});
    ZelAM plugin;
    KArrayTemplate<ZelAM_UpdateNotice*, 0> notices;
    EXPECT_FALSE(plugin.CheckForUpdates("2012.1", "2012", &notices));
    // Plain http to anywhere but this machine is refused before any connection.
    SetAddress("http://192.0.2.1/zelversion.xml");
    // The address belongs to a range reserved for documentation, so an attempted connection would
    // tend to hang until a timeout. A quick answer shows that the address was turned down first.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(plugin.CheckForUpdates("2012.1", "2012", &notices));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(notices.GetCount(), 0);
}

TEST_F(PluginUpdateConcurrency, FailedDownloadsAndBrokenDocumentsLeaveTheResultUntouched)
{
    LoopbackHttpServer server({{"/huge", Huge()},
                               {"/stall", CannedAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<zel", true}},
                               {"/broken", OkAnswer("<zelinfo><os>")},
                               {"/good", OkAnswer(kReleases)}});
    const sdk::KZelProductInfo current("ZEL Plug-in Animora", "", "Linux", "2012.0", "20110110", "", "", "");
    // The four paths fail in different ways: a length far too large, a body that stops after four
    // of 100 bytes, text that does not parse, and a path the server has no answer for.
    for (const char* path : {"/huge", "/stall", "/broken", "/missing"}) {
        SCOPED_TRACE(path);
        sdk::KZelProductInfoBuilder builder;
        builder.SetDownloadLimits(ShortLimits());
        sdk::KArrayTemplate<sdk::KZelProductInfo*> result;
        // A placeholder entry, so that the count of 1 below shows the array was neither cleared
        // nor added to.
        result.Add(nullptr);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(builder.FillArray(server.Url(path).c_str(), result, const_cast<sdk::KZelProductInfo*>(&current),
                                       ZelAM_CompareProductInfo, ZelAM_CompareProductVersion, "ENU"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(result.GetCount(), 1);
        EXPECT_EQ(builder.GetRecordCount(), 0);
    }

    // The plug-in's lookup of a version marked "current" finds nothing newer.
    KArrayTemplate<ZelAM_UpdateNotice*, 0> notices;
    // With its empty package this description matches even the entry with version 2099, so the
    // lack of notices comes from "current" comparing greater than every version, not from a failed
    // match.
    sdk::KZelProductInfo latest("ZEL Plug-in Animora", "", "Linux", "current", "1", "", "", "");
    // True here means that the document was read, not that something was found, unlike the answer
    // of CheckForUpdates.
    EXPECT_TRUE(ZelAM_CollectUpdateNotices(server.Url("/good").c_str(), &latest, &notices));
    EXPECT_EQ(notices.GetCount(), 0);
    EXPECT_FALSE(ZelAM_CollectUpdateNotices(server.Url("/broken").c_str(), &latest, &notices));
}
