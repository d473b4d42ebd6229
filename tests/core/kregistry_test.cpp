/*
 * Tests a registry that is kept on disk: hives, keys and sections become folders, and a value
 * becomes one file holding its type and data. KRegistry is the simple side, reading and writing by
 * section and name with a default for failed reads. The KRegistryConnection it hands out reports
 * error codes and works on open keys, raw values and key facts. Most tests begin with a Store,
 * which points the environment variable at a scratch folder; it must come before Connect, or the
 * test would use another store. Some checks then look past the classes at the folders, bytes and
 * permissions.
 */
#include "core/kregistry.h"

#include "platform/environment.h"
#include "platform/hostname.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;
namespace fs = std::filesystem;
using zeltest::ScratchFolder;

namespace {

/// Sets (or, with null, removes) an environment variable for its lifetime.
class ScopedEnvironment
{
public:
    // The old value is saved by the initialisers before the body changes the variable. The name is
    // copied because the destructor needs it when the caller's pointer may be gone.
    ScopedEnvironment(const char* name, const char* value) : mName(name), mOld(platform::GetEnvironmentValue(name))
    {
        if (value)
            platform::SetEnvironmentValue(name, value);
        else
            platform::UnsetEnvironmentValue(name);
    }
    ~ScopedEnvironment()
    {
        if (mOld)
            platform::SetEnvironmentValue(mName.c_str(), mOld->c_str());
        else
            platform::UnsetEnvironmentValue(mName.c_str());
    }

private:
    std::string mName;
    // An empty optional means the variable was not set; it is then removed again, since setting it
    // to "" would be a different state.
    std::optional<std::string> mOld;
};

/// A private store for one test.
struct Store
{
    // The declaration order matters: the folder must exist before the variable takes its path, and
    // on destruction the variable is put back before the folder goes.
    ScratchFolder folder;
    ScopedEnvironment variable{"ZEL_REGISTRY_DIR", folder.Path().c_str()};
    std::string User(const std::string& path) const { return folder / ("HKEY_CURRENT_USER/" + path); }
};

// The error_code overloads keep a missing or unreadable root from throwing; the walk then ends
// with the paths found so far. Only paths are collected, so changed file contents would not show.
std::set<std::string> Tree(const std::string& root)
{
    std::set<std::string> paths;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        paths.insert(it->path().string());
    return paths;
}

unsigned Permissions(const std::string& path) { return static_cast<unsigned>(fs::status(path).permissions()); }

} // namespace

TEST(KRegistryTest, ValuesReadBackAlsoAfterReopening)
{
    Store store;
    // 2047 characters and the terminating zero make 2048 bytes, the most that ReadString takes.
    const std::string longText(2047, 'x');
    {
        // The first registry is gone before the second connects, so the reads below must come from
        // the store.
        KRegistry registry;
        ASSERT_TRUE(registry.Connect("Software\\Zel", "Tests"));
        EXPECT_TRUE(registry.WriteInt("Numbers", "Answer", 41));
        EXPECT_TRUE(registry.WriteInt("Numbers", "Answer", 42)); // replaced
        EXPECT_TRUE(registry.WriteInt("Numbers", "Negative", -7));
        EXPECT_TRUE(registry.WriteFloat("Numbers", "Ratio", 0.1f));
        EXPECT_TRUE(registry.WriteString("Texts", "Path", "C:\\Program Files\\Zel"));
        EXPECT_TRUE(registry.WriteString("Texts", "Empty", ""));
        EXPECT_TRUE(registry.WriteString("Texts", "Long", longText.c_str()));
        EXPECT_TRUE(registry.WriteInt("Deep\\Er", "One", 1));
    }
    KRegistry registry;
    ASSERT_TRUE(registry.Connect("Software\\Zel", "Tests"));
    EXPECT_EQ(registry.ReadInt("Numbers", "Answer", 0), 42);
    EXPECT_EQ(registry.ReadInt("Numbers", "Negative", 0), -7);
    EXPECT_EQ(registry.ReadFloat("Numbers", "Ratio", 0.0f), 0.1f);
    int bits;
    const float ratio = 0.1f;
    // Copying the bytes gives the float's bit pattern; a cast to int would turn 0.1 into 0.
    std::memcpy(&bits, &ratio, sizeof bits);
    EXPECT_EQ(registry.ReadInt("Numbers", "Ratio", 0), bits) << "a float is kept as its bits";
    KString text;
    EXPECT_EQ(registry.ReadString("Texts", "Path", "default", text), "C:\\Program Files\\Zel");
    EXPECT_EQ(registry.ReadString("Texts", "Empty", "default", text), "");
    EXPECT_EQ(std::string(registry.ReadString("Texts", "Long", "default", text).Buffer()), longText);
    EXPECT_EQ(registry.ReadInt("Deep\\Er", "One", 0), 1);

    // One folder per key component, one private file per value.
    const std::string value = store.User("Software/Zel/Tests/Numbers/Answer");
    // Four bytes of type, lowest byte first, are followed by the data: 0x2a is 42. The explicit
    // length 8 is needed because the bytes contain zeros.
    EXPECT_EQ(zeltest::ReadBytes(value), std::string("\x04\0\0\0\x2a\0\0\0", 8));
    EXPECT_EQ(Permissions(value), 0600u);
    EXPECT_EQ(Permissions(store.User("Software/Zel/Tests/Numbers")), 0700u);
    EXPECT_EQ(Permissions(store.folder.Path() + "/HKEY_CURRENT_USER"), 0700u);
    EXPECT_EQ(zeltest::ReadBytes(store.User("Software/Zel/Tests/Texts/Empty")), std::string("\x01\0\0\0\0", 5));

    KStringList names;
    EXPECT_FALSE(registry.ReadValueNames(names)) << "the key itself holds no value";
    KRegistry plain;
    ASSERT_TRUE(plain.Connect("Software\\Zel\\Tests", ""));
    EXPECT_EQ(plain.ReadInt("Numbers", "Answer", 0), 42) << "an empty sub-key adds no component";
}

TEST(KRegistryTest, MissingSectionsGiveTheDefaultAndCreateNothing)
{
    Store store;
    KRegistry registry;
    ASSERT_TRUE(registry.Connect("Software\\Zel", nullptr));
    ASSERT_TRUE(registry.WriteInt("Present", "Value", 1));
    const std::set<std::string> before = Tree(store.folder.Path());

    KString text;
    EXPECT_EQ(registry.ReadInt("Missing", "Value", 7), 7);
    EXPECT_EQ(registry.ReadInt("Present", "Missing", 8), 8);
    EXPECT_EQ(registry.ReadFloat("Missing\\Deeper", "Value", 2.5f), 2.5f);
    EXPECT_EQ(registry.ReadString("Missing", "Value", "fallback", text), "fallback");
    char buffer[16];
    EXPECT_EQ(registry.ReadLargeString("Missing", "Value", "large", buffer, sizeof buffer, text), "large");
    // The default alone does not tell a missing value from a stored one that equals it; the
    // connection's last error does.
    EXPECT_EQ(registry.GetConnection()->GetLastErrorCode(), eRegistryFileNotFound);
    EXPECT_EQ(Tree(store.folder.Path()), before);

    EXPECT_TRUE(registry.WriteInt("Missing", "Value", 9));
    EXPECT_EQ(registry.ReadInt("Missing", "Value", 7), 9);
}

TEST(KRegistryTest, InvalidNamesAreRefused)
{
    Store store;
    KRegistry registry;
    ASSERT_TRUE(registry.Connect("Software\\Zel", nullptr));
    // Each is one character over its limit: the write near the end of the test passes with 255 for
    // a key and 240 for a value name.
    const std::string longKey(256, 'k');
    const std::string longValue(241, 'v');
    struct Case
    {
        const char* section;
        const char* name;
    };
    // Three steps up from Software\Zel pass the hive folder and end in the store folder, where
    // Escaped is looked for below. Names with a leading dot are refused, which fits the listing of
    // a key, where dot files do not count as values.
    const Case cases[] = {
        {"..", "Value"},
        {"..\\..\\..\\Escaped", "Value"},
        {"A\\.\\B", "Value"},
        {"A/B", "Value"},
        {longKey.c_str(), "Value"},
        {"Section", ""},
        {"Section", nullptr},
        {"Section", ".hidden"},
        {"Section", "../Value"},
        {"Section", "A\\B"},
        {"Section", longValue.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section).substr(0, 20) + " / " + (c.name ? std::string(c.name).substr(0, 20) : "(null)"));
        EXPECT_FALSE(registry.WriteInt(c.section, c.name, 1));
        EXPECT_EQ(registry.GetConnection()->GetLastErrorCode(), eRegistryInvalidParameter);
        EXPECT_EQ(registry.ReadInt(c.section, c.name, 5), 5);
    }
    EXPECT_FALSE(fs::exists(store.folder / "Escaped"));
    EXPECT_TRUE(registry.WriteInt(std::string(255, 'k').c_str(), std::string(240, 'v').c_str(), 1)) << "the longest names";
    // Empty components are dropped, so this is the key Doubled\Separators.
    EXPECT_TRUE(registry.WriteInt("\\Doubled\\\\Separators\\", "Value", 3));
    EXPECT_EQ(registry.ReadInt("Doubled\\Separators", "Value", 0), 3);
}

TEST(KRegistryTest, TextsLongerThanTheBufferAreRefused)
{
    Store store;
    KRegistry registry;
    ASSERT_TRUE(registry.Connect("Software\\Zel", nullptr));
    // 2048 characters need 2049 bytes with the zero, one more than ReadString has room for.
    // Writing has no such limit, so the value is stored and can still be read through a larger
    // buffer.
    const std::string tooLong(2048, 'y');
    ASSERT_TRUE(registry.WriteString("Texts", "Long", tooLong.c_str()));
    KString text;
    EXPECT_EQ(registry.ReadString("Texts", "Long", "default", text), "default");
    EXPECT_EQ(registry.GetConnection()->GetLastErrorCode(), eRegistryMoreData);

    std::vector<char> large(4096, '?');
    EXPECT_EQ(std::string(registry.ReadLargeString("Texts", "Long", "default", large.data(), 4096, text).Buffer()),
              tooLong);
    EXPECT_EQ(registry.ReadLargeString("Texts", "Long", "default", large.data(), 2049, text), tooLong.c_str());
    EXPECT_EQ(registry.ReadLargeString("Texts", "Long", "default", large.data(), 2048, text), "default")
        << "the terminating zero needs room too";
    EXPECT_EQ(registry.ReadLargeString("Texts", "Long", "default", nullptr, 4096, text), "default");

    // A value without its terminating zero fills the buffer exactly: still no room for it.
    KRegistryConnection& connection = *registry.GetConnection();
    ASSERT_TRUE(connection.OpenKey("Software\\Zel\\Texts", eRegistryAllAccess));
    ASSERT_TRUE(connection.WriteValue("Raw", eRegistryBinary, tooLong.data(), 2048));
    EXPECT_FALSE(connection.ReadString("Raw", text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(KRegistryTest, ConnectionRecord)
{
    Store store;
    KRegistryConnection connection;
    EXPECT_FALSE(connection.OpenKey("Software", eRegistryRead));
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryInvalidHandle);

    struct RemoteCase
    {
        KRegistryHive hive;
        const char* machine;
        uint32_t error;
    };
    // A machine name gives a network error for the local machine hive, while the current user hive
    // refuses it as an invalid handle. For the classes root even an empty name is refused.
    const RemoteCase refused[] = {
        {eRegistryCurrentUser, "server", eRegistryInvalidHandle},
        {eRegistryClassesRoot, "", eRegistryInvalidHandle},
        {eRegistryLocalMachine, "server", eRegistryBadNetPath},
        {static_cast<KRegistryHive>(0x80000007), nullptr, eRegistryInvalidHandle},
    };
    for (const RemoteCase& c : refused) {
        EXPECT_FALSE(connection.Connect(c.hive, c.machine));
        EXPECT_EQ(connection.GetLastErrorCode(), c.error);
        EXPECT_FALSE(connection.IsConnected());
    }

    ASSERT_TRUE(connection.Connect(eRegistryLocalMachine, nullptr));
    EXPECT_EQ(connection.GetHiveName(), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(std::string(connection.GetComputerName().Buffer()), platform::HostName());
    EXPECT_FALSE(connection.OpenKey("Software\\Maker", eRegistryAllAccess));
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryFileNotFound);
    EXPECT_FALSE(fs::exists(store.folder / "HKEY_LOCAL_MACHINE"));

    uint32_t disposition = 0;
    EXPECT_FALSE(connection.CreateKey(nullptr, nullptr, eRegistryNonVolatile, eRegistryAllAccess, nullptr, &disposition));
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryInvalidParameter);
    EXPECT_FALSE(connection.CreateKey("Software\\Maker", nullptr, 1, eRegistryAllAccess, nullptr, &disposition))
        << "no volatile keys";
    // The same call is made twice: the first creates the key, the second finds it, and the
    // disposition tells the caller which.
    ASSERT_TRUE(connection.CreateKey("Software\\Maker", nullptr, eRegistryNonVolatile, eRegistryAllAccess, nullptr,
                                     &disposition));
    EXPECT_EQ(disposition, eRegistryCreatedNewKey);
    ASSERT_TRUE(connection.CreateKey("Software\\Maker", nullptr, eRegistryNonVolatile, eRegistryAllAccess, nullptr,
                                     &disposition));
    EXPECT_EQ(disposition, eRegistryOpenedExistingKey);

    const unsigned char blob[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(connection.WriteValue("Blob", eRegistryBinary, blob, sizeof blob));
    ASSERT_TRUE(connection.WriteString("Name", "Zel"));
    ASSERT_TRUE(connection.CreateKey("Software\\Maker\\Sub", nullptr, 0, eRegistryAllAccess, nullptr, nullptr));
    // The dot file must be neither counted nor listed. Broken is shorter than the four type bytes:
    // it is counted and listed by name but cannot be read.
    zeltest::WriteBytes(store.folder / "HKEY_LOCAL_MACHINE/Software/Maker/.Name.Ab12Cd", "left by a crash");
    zeltest::WriteBytes(store.folder / "HKEY_LOCAL_MACHINE/Software/Maker/Broken", "\x01\x00");

    ASSERT_TRUE(connection.OpenKey("Software\\Maker", eRegistryRead));
    const KRegistryKeyInfo& info = connection.GetKeyInfo();
    EXPECT_EQ(info.mSubKeyCount, 1u);
    EXPECT_EQ(info.mValueCount, 3u); // Blob, Broken, Name
    EXPECT_EQ(info.mMaxSubKeyLength, 3u);
    EXPECT_EQ(info.mMaxValueNameLength, 6u);
    // The longest data is the blob with 5 bytes; "Zel" with its zero takes 4.
    EXPECT_EQ(info.mMaxValueLength, 5u);
    // The time runs in steps of 100 nanoseconds from 1601; 1.29e17 of them are about 408.8 years.
    EXPECT_GT(info.mLastWriteTime, 129000000000000000u); // after 2009

    uint32_t type = 0, size = 0;
    // A null buffer asks for type and size alone, so a caller can learn the size before providing
    // room.
    EXPECT_TRUE(connection.ReadValue("Blob", &type, nullptr, &size));
    EXPECT_EQ(type, eRegistryBinary);
    EXPECT_EQ(size, 5u);
    unsigned char small[4];
    size = sizeof small;
    EXPECT_FALSE(connection.ReadValue("Blob", &type, small, &size));
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryMoreData);
    EXPECT_EQ(size, 5u) << "the size needed";
    int dword = 0;
    EXPECT_FALSE(connection.ReadDword("Blob", &dword)) << "more than 4 bytes";
    // "Zel" with its zero is exactly 4 bytes, so it passes although it was written as text: the
    // size decides here, not the type. Read lowest byte first, the bytes give 0x006C655A.
    EXPECT_TRUE(connection.ReadDword("Name", &dword));
    EXPECT_EQ(dword, 'Z' | 'e' << 8 | 'l' << 16) << "a value's first bytes, as they are";
    EXPECT_FALSE(connection.ReadDword("Broken", &dword));
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryBadDatabase);
    EXPECT_FALSE(connection.ReadDword("Sub", &dword)) << "a sub-key is no value";
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryFileNotFound);

    EXPECT_FALSE(connection.WriteDword("Name", 1)) << "opened for reading";
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryAccessDenied);
    // The key is still open for reading, yet the answer is not access denied: the null data is
    // refused before the access rights matter.
    EXPECT_FALSE(connection.WriteValue("Null", eRegistryBinary, nullptr, 0));
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryInvalidParameter);

    KStringList names;
    // Names are added to the list, not put in its place: the earlier entry stays first and the
    // value names follow in sorted order.
    names.Add("kept", 7);
    EXPECT_TRUE(connection.EnumValueNames(names));
    ASSERT_EQ(names.GetCount(), 4);
    const char* expected[] = {"kept", "Blob", "Broken", "Name"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(names.GetStringAt(i), expected[i]);
    EXPECT_EQ(names.GetReferenceAt(3), 0u);

    EXPECT_TRUE(connection.Close());
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_FALSE(connection.QueryKeyInfo());
    EXPECT_EQ(connection.GetLastErrorCode(), eRegistryInvalidHandle);
}

TEST(KRegistryTest, StoreFolderFollowsTheEnvironment)
{
    ScratchFolder folder;
    const std::string home = folder / "home";
    const std::string config = folder / "config";
    const std::string own = folder / "own";
    struct Case
    {
        const char* own;
        const char* config;
        const char* home;
        std::string expected; // empty: no store
    };
    // ZEL_REGISTRY_DIR wins, then XDG_CONFIG_HOME, then .config under HOME. An empty own folder
    // counts as unset, a relative XDG_CONFIG_HOME is passed over, and with none of the three there
    // is no store.
    const Case cases[] = {
        {own.c_str(), config.c_str(), home.c_str(), own},
        {nullptr, config.c_str(), home.c_str(), config + "/zelsdk/registry"},
        {"", "relative/config", home.c_str(), home + "/.config/zelsdk/registry"},
        {nullptr, nullptr, home.c_str(), home + "/.config/zelsdk/registry"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // All three are set or removed in each round, so nothing from the environment of the test
        // run gets in.
        ScopedEnvironment a("ZEL_REGISTRY_DIR", c.own);
        ScopedEnvironment b("XDG_CONFIG_HOME", c.config);
        ScopedEnvironment d("HOME", c.home);
        KRegistry registry;
        ASSERT_EQ(registry.Connect("Software", "Zel"), !c.expected.empty());
        if (c.expected.empty()) {
            EXPECT_EQ(registry.GetConnection()->GetLastErrorCode(), eRegistryCannotOpen);
            continue;
        }
        EXPECT_TRUE(registry.WriteInt("S", "V", 1));
        EXPECT_TRUE(fs::is_regular_file(c.expected + "/HKEY_CURRENT_USER/Software/Zel/S/V"));
        EXPECT_EQ(Permissions(c.expected), 0700u);
        // Two cases in a row expect the same folder under home; removing it makes the second one
        // create its own.
        fs::remove_all(c.expected);
    }
}

TEST(KRegistryConcurrencyTest, ReadersSeeWholeValues)
{
    // The environment is changed before the threads start and restored after they are joined;
    // changing it while other threads read it would be a race.
    Store store;
    // The texts differ in letter and length, so a mixed or cut-off text equals neither.
    const std::string first(2000, 'a');
    const std::string second(1000, 'b');
    {
        KRegistry registry;
        ASSERT_TRUE(registry.Connect("Software\\Zel", nullptr));
        ASSERT_TRUE(registry.WriteString("Shared", "Text", first.c_str()));
    }
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> threads;
    // The writer's number w is captured by value because the loop changes it. With (i + w) % 2 the
    // two writers pick different texts in the same round.
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            KRegistry registry;
            if (!registry.Connect("Software\\Zel", nullptr))
                ++failedWrites;
            for (int i = 0; i < 40; ++i)
                if (!registry.WriteString("Shared", "Text", ((i + w) % 2 ? first : second).c_str()))
                    ++failedWrites;
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            KRegistry registry;
            registry.Connect("Software\\Zel", nullptr);
            KString text;
            while (!done) {
                const std::string read = registry.ReadString("Shared", "Text", "missing", text).Buffer();
                if (read != first && read != second)
                    ++torn;
            }
        });
    // Threads 0 and 1 are the writers. They finish first, then done releases the readers; joining
    // a reader before that would wait forever.
    threads[0].join();
    threads[1].join();
    done = true;
    threads[2].join();
    threads[3].join();
    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "a value is replaced whole, never seen half written or missing";
}
