/*
 * Keeps a registry-like tree of keys and values in the file system: a key is a folder below the
 * folder of its hive, and a value is a file with a four-byte type in front of its data.
 * KRegistryConnection holds one hive and one open key; Connect has to succeed before OpenKey or
 * CreateKey can, and values are reached only while a key is open. Its checks leave their outcome
 * in mLastError through Record. KRegistry sits on top, remembers a base key under the current
 * user, and opens the wanted section anew for each read or write. Its readers fall back to the
 * caller's default when a step fails.
 */
#include "core/kregistry.h"

#include "core/kzelmemoryallocator.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/hostname.h"
#include "platform/replacefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 240; // leaves room for the name of the file written first
constexpr uint32_t kMaxValueSize = 1u << 20;
// Size of the type field in front of the data. Value files already on disk depend on it.
constexpr uint32_t kHeaderSize = 4;
constexpr int kStringBufferSize = 2048;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// The names double as folder names in the store, so changing one would hide the values already
// kept under it.
const char* HiveName(uint32_t hive)
{
    switch (hive) {
    case eRegistryClassesRoot: return "HKEY_CLASSES_ROOT";
    case eRegistryCurrentUser: return "HKEY_CURRENT_USER";
    case eRegistryLocalMachine: return "HKEY_LOCAL_MACHINE";
    case eRegistryUsers: return "HKEY_USERS";
    case eRegistryPerformanceData: return "HKEY_PERFORMANCE_DATA";
    case eRegistryCurrentConfig: return "HKEY_CURRENT_CONFIG";
    case eRegistryDynData: return "HKEY_DYN_DATA";
    default: return "Unknown";
    }
}

// A range test, so it relies on the enumerators lying in order between these two.
bool IsKnownHive(uint32_t hive) { return hive >= eRegistryClassesRoot && hive <= eRegistryDynData; }

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps a lone "/" whole, so the root does not turn into an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string StoreFolder()
{
    // The first usable setting wins. This one names the store itself and is taken as it stands,
    // while the two below get a subfolder added.
    const std::optional<std::string> own = platform::GetEnvironmentValue("ZEL_REGISTRY_DIR");
    if (own && !own->empty())
        return WithoutTrailingSlashes(*own);
    const std::optional<std::string> config = platform::GetEnvironmentValue("XDG_CONFIG_HOME");
    if (config && !config->empty() && (*config)[0] == '/') // a relative one is to be ignored
        return WithoutTrailingSlashes(*config) + "/zelsdk/registry";
    const std::optional<std::string> home = platform::GetEnvironmentValue("HOME");
    if (home && !home->empty())
        return WithoutTrailingSlashes(*home) + "/.config/zelsdk/registry";
    // Empty means that no place is known; Connect turns it into eRegistryCannotOpen.
    return std::string();
}

bool IsValidKeyName(const std::string& name)
{
    // "." and ".." would name an existing folder instead of a new level, and a "/" would add a
    // level that the backslash-separated path does not show.
    return name != "." && name != ".." && name.size() <= kMaxKeyNameLength && name.find('/') == std::string::npos;
}

bool IsValidValueName(const char* name)
{
    // Looking at one character more than allowed is enough to tell a name that is too long,
    // without running to its end.
    const size_t length = strnlen(name, kMaxValueNameLength + 1);
    // The length tests come first: once they pass, the terminating zero has been seen and strpbrk
    // can rely on it.
    return length > 0 && length <= kMaxValueNameLength && name[0] != '.' && !std::strpbrk(name, "/\\");
}

/// The folders from the hive's down to the key's; the error for no hive (0) or an invalid
/// component of the path.
uint32_t KeyFolders(uint32_t hive, const std::string& hiveFolder, const char* path, std::vector<std::string>& folders)
{
    if (!hive)
        return eRegistryInvalidHandle;
    // Starts with the hive's folder, so an empty or null path yields the hive itself and
    // folders.back() is valid on success.
    folders.assign(1, hiveFolder);
    std::string component;
    for (const char* c = path ? path : "";; ++c) {
        if (*c != '\\' && *c != '\0') {
            component += *c;
            continue;
        }
        // Empty components are skipped, so doubled or trailing backslashes do no harm. With hive
        // folder "/r/H", the path "A\\B\" gives "/r/H", "/r/H/A" and "/r/H/A/B".
        if (!component.empty()) {
            if (!IsValidKeyName(component))
                return eRegistryInvalidParameter;
            folders.push_back(folders.back() + "/" + component);
            component.clear();
        }
        if (*c == '\0')
            return eRegistrySuccess;
    }
}

uint32_t ErrorOf(const std::error_code& error)
{
    return error == std::errc::permission_denied ? eRegistryAccessDenied : eRegistryCannotWrite;
}

/// Creates one folder that only its user may enter; created tells whether it is new.
uint32_t MakePrivateFolder(const std::string& path, bool& created)
{
    std::error_code error;
    // An existing folder is no error here; it just leaves created false.
    created = fs::create_directory(path, error);
    if (error)
        return ErrorOf(error);
    // Only a new folder has its permissions set; one that was there keeps those it has.
    if (created)
        fs::permissions(path, fs::perms::owner_all, error);
    // Asked again because the name may belong to something other than a folder.
    return fs::is_directory(path, error) ? eRegistrySuccess : eRegistryCannotWrite;
}

uint32_t LittleEndian32(const unsigned char* bytes)
{
    // Built by shifts, so the result does not depend on the host's byte order: 01 02 00 00 gives
    // 513. The casts come before the shifts so that the top byte is not shifted into the sign of
    // an int.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutLittleEndian32(unsigned char* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t ReadValueFile(const std::string& path, uint32_t& type, std::vector<unsigned char>& data)
{
    // Everything is asked of the one open file: a writer may replace the name at any time.
    std::FILE* file = platform::OpenFile(path.c_str(), "rb");
    // A file that is there but does not open is told apart from one that is missing.
    if (!file) {
        std::error_code error;
        return fs::exists(path, error) ? eRegistryCannotRead : eRegistryFileNotFound;
    }
    uint32_t result = eRegistrySuccess;
    int64_t size = -1;
    if (platform::IsFolderStream(file))
        result = eRegistryFileNotFound; // a folder is a sub-key, not a value
    else if (!platform::SeekFile(file, 0, SEEK_END) || (size = platform::TellFile(file)) < 0 ||
             !platform::SeekFile(file, 0, SEEK_SET))
        result = eRegistryCannotRead;
    else if (size < kHeaderSize || size > kHeaderSize + kMaxValueSize)
        result = eRegistryBadDatabase;
    std::vector<unsigned char> bytes;
    if (result == eRegistrySuccess) {
        // The size was checked above, so this allocates at most 1 MiB plus the header. A file of
        // exactly four bytes is a value with no data.
        bytes.resize(static_cast<size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            result = eRegistryCannotRead;
    }
    std::fclose(file);
    if (result != eRegistrySuccess)
        return result;
    type = LittleEndian32(bytes.data());
    data.assign(bytes.begin() + kHeaderSize, bytes.end());
    return eRegistrySuccess;
}

uint32_t WriteValueFile(const std::string& path, uint32_t type, const void* data, uint32_t size)
{
    // The type goes in front of the data, in the layout ReadValueFile expects.
    unsigned char header[kHeaderSize];
    PutLittleEndian32(header, type);
    platform::FileReplacer file;
    // The chain stops at the first failure, so Commit is reached only after header and data have
    // been written in full.
    const bool written = file.Open(path.c_str(), true) && file.Write(header, sizeof header) &&
                         (size == 0 || file.Write(data, size)) && file.Commit();
    return written ? eRegistrySuccess : eRegistryCannotWrite;
}

/// The value names of a key folder in byte order.
bool ListValueNames(const std::string& folder, std::vector<std::string>& names)
{
    // Two error codes are kept apart: this one ends the walk and makes the result false, while
    // typeError merely leaves out the entry concerned.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        const std::string name = entry->path().filename().string();
        if (entry->is_regular_file(typeError) && IsValidValueName(name.c_str()))
            names.push_back(name);
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return !error;
}

} // namespace

// ---- KRegistryConnection ----------------------------------------------------------------

bool KRegistryConnection::Record(uint32_t error)
{
    // Returns whether the code means success, so callers can store the outcome and return it in
    // one statement.
    mLastError = error;
    return error == eRegistrySuccess;
}

bool KRegistryConnection::Connect(KRegistryHive hive, const char* machine)
{
    if (!IsKnownHive(hive))
        return Record(eRegistryInvalidHandle);
    // A machine name is refused for each hive; only the error differs.
    if (machine) {
        const bool localOnly = hive == eRegistryClassesRoot || hive == eRegistryCurrentUser;
        return Record(localOnly ? eRegistryInvalidHandle : eRegistryBadNetPath);
    }
    const std::string store = StoreFolder();
    if (store.empty())
        return Record(eRegistryCannotOpen);
    // Reached only after the checks, so a refused Connect leaves the earlier hive and key in place
    // and changes just the last error.
    Reset();
    mHive = hive;
    mHiveFolder = store + "/" + HiveName(hive);
    mComputerName = platform::HostName().c_str();
    mHiveName = HiveName(hive);
    return Record(eRegistrySuccess);
}

bool KRegistryConnection::OpenKey(const char* subKey, uint32_t access)
{
    // Cleared first, so that after a failed open the previous key can no longer be read or written
    // by mistake.
    mKeyOpen = false;
    std::vector<std::string> folders;
    // This form of test needs eRegistrySuccess to be zero.
    if (const uint32_t failure = KeyFolders(mHive, mHiveFolder, subKey, folders))
        return Record(failure);
    std::error_code error;
    if (!fs::is_directory(folders.back(), error))
        return Record(eRegistryFileNotFound);
    mKeyOpen = true;
    mKeyAccess = access;
    mKeyFolder = folders.back();
    mKeyPath = subKey ? subKey : "";
    QueryKeyInfo();
    return true;
}

bool KRegistryConnection::CreateKey(const char* subKey, const char*, uint32_t options, uint32_t access, const void*,
                                    uint32_t* disposition)
{
    mKeyOpen = false;
    if (!subKey || options != eRegistryNonVolatile)
        return Record(eRegistryInvalidParameter);
    std::vector<std::string> folders;
    if (const uint32_t failure = KeyFolders(mHive, mHiveFolder, subKey, folders))
        return Record(failure);
    std::error_code error;
    // Two levels up from the hive's folder is the parent of the store. For a store
    // "/c/zelsdk/registry" this makes "/c/zelsdk" with default permissions; the store and the
    // folders below it are then made private one by one. The error is not looked at because a
    // missing parent makes the next step fail.
    fs::create_directories(fs::path(mHiveFolder).parent_path().parent_path(), error);
    bool created = false;
    if (const uint32_t failure = MakePrivateFolder(fs::path(mHiveFolder).parent_path().string(), created))
        return Record(failure);
    // Runs from the hive down to the key, since each folder needs its parent. Every pass
    // overwrites created, so at the end it speaks of the key itself and not of its parents.
    for (const std::string& folder : folders)
        if (const uint32_t failure = MakePrivateFolder(folder, created))
            return Record(failure);
    if (disposition)
        *disposition = created ? eRegistryCreatedNewKey : eRegistryOpenedExistingKey;
    mKeyOpen = true;
    mKeyAccess = access;
    mKeyFolder = folders.back();
    mKeyPath = subKey;
    return Record(eRegistrySuccess);
}

bool KRegistryConnection::QueryKeyInfo()
{
    if (!mKeyOpen)
        return Record(eRegistryInvalidHandle);
    // Filled locally and copied to mInfo only at the end, so a failed walk does not leave
    // half-counted figures there.
    KRegistryKeyInfo info;
    std::error_code error;
    for (fs::directory_iterator entry(mKeyFolder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code entryError;
        const std::string name = entry->path().filename().string();
        const uint32_t length = static_cast<uint32_t>(name.size());
        if (entry->is_directory(entryError)) {
            ++info.mSubKeyCount;
            info.mMaxSubKeyLength = std::max(info.mMaxSubKeyLength, length);
        } else if (entry->is_regular_file(entryError) && IsValidValueName(name.c_str())) {
            ++info.mValueCount;
            info.mMaxValueNameLength = std::max(info.mMaxValueNameLength, length);
            const uintmax_t size = entry->file_size(entryError);
            // A file of an impossible size still counts as a value but does not affect the longest
            // length, which excludes the header.
            if (!entryError && size >= kHeaderSize && size <= kHeaderSize + kMaxValueSize)
                info.mMaxValueLength = std::max(info.mMaxValueLength, static_cast<uint32_t>(size - kHeaderSize));
        }
    }
    if (error)
        return Record(eRegistryCannotRead);
    platform::FileStatus status;
    // Turns seconds since 1970 into 100-nanosecond steps since 1601: a modified time of 0 becomes
    // 116444736000000000. Times before 1601 would be negative and leave the field at its default.
    if (platform::GetFileStatus(mKeyFolder.c_str(), status) && status.modified >= -kSecondsFrom1601To1970)
        info.mLastWriteTime = static_cast<uint64_t>(status.modified + kSecondsFrom1601To1970) * 10000000;
    mInfo = info;
    mClassName.Empty();
    return Record(eRegistrySuccess);
}

// Common gate for reading and writing a value. It fills valuePath only on success, and then leaves
// mLastError alone for the caller to record the final outcome.
bool KRegistryConnection::CheckOpen(const char* name, uint32_t access, std::string& valuePath)
{
    if (!name)
        return Record(eRegistryInvalidParameter);
    if (!mKeyOpen)
        return Record(eRegistryInvalidHandle);
    if (!(mKeyAccess & access))
        return Record(eRegistryAccessDenied);
    if (!IsValidValueName(name))
        return Record(eRegistryInvalidParameter);
    valuePath = mKeyFolder + "/" + name;
    return true;
}

// With null data this only reports type and size, which lets a caller measure a value before
// fetching it.
bool KRegistryConnection::ReadValue(const char* name, uint32_t* type, void* data, uint32_t* size)
{
    std::string path;
    if (!CheckOpen(name, eRegistryQueryValue, path))
        return false;
    if (data && !size)
        return Record(eRegistryInvalidParameter);
    uint32_t valueType = eRegistryNone;
    std::vector<unsigned char> bytes;
    if (const uint32_t failure = ReadValueFile(path, valueType, bytes))
        return Record(failure);
    if (type)
        *type = valueType;
    const uint32_t needed = static_cast<uint32_t>(bytes.size());
    // Nothing is copied when the buffer is too small: a 10-byte value read into 4 bytes sets *size
    // to 10 and fails with eRegistryMoreData. The type has been handed out by then.
    if (data && *size < needed) {
        *size = needed;
        return Record(eRegistryMoreData);
    }
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (data && needed > 0)
        std::memcpy(data, bytes.data(), needed);
    if (size)
        *size = needed;
    return Record(eRegistrySuccess);
}

bool KRegistryConnection::ReadDword(const char* name, int* out)
{
    if (!out)
        return Record(eRegistryInvalidParameter);
    // Zeroed because a shorter value fills only the first bytes: a stored 34 12 reads as 0x1234.
    // More than four bytes fail in ReadValue, and the stored type is not compared.
    unsigned char bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (!ReadValue(name, nullptr, bytes, &size))
        return false;
    *out = static_cast<int>(LittleEndian32(bytes));
    return true;
}

bool KRegistryConnection::ReadText(const char* name, KString& out, char* buffer, int size)
{
    out.Empty();
    if (!buffer || size <= 0)
        return Record(eRegistryInvalidParameter);
    // Makes the text end properly even if the stored bytes lack a final zero, as long as one byte
    // of the buffer stays free.
    std::memset(buffer, 0, static_cast<size_t>(size));
    uint32_t length = static_cast<uint32_t>(size);
    if (!ReadValue(name, nullptr, buffer, &length))
        return false;
    // The text ends at the first zero or at the end of the data. With a buffer of 4, the bytes
    // "abc" plus zero give 3 and pass, while "abcd" without a zero gives 4 and is refused below.
    const size_t text = strnlen(buffer, length);
    if (text >= static_cast<size_t>(size)) // no room left for its end
        return Record(eRegistryMoreData);
    out = KString(buffer, text);
    return true;
}

bool KRegistryConnection::ReadString(const char* name, KString& out)
{
    // Holds up to 2047 characters and the final zero; longer text fails with eRegistryMoreData and
    // needs ReadLargeString with a bigger buffer.
    char buffer[kStringBufferSize];
    return ReadText(name, out, buffer, sizeof buffer);
}

bool KRegistryConnection::ReadLargeString(const char* name, KString& out, char* buffer, int size)
{
    return ReadText(name, out, buffer, size);
}

bool KRegistryConnection::WriteValue(const char* name, uint32_t type, const void* data, uint32_t size)
{
    std::string path;
    if (!data)
        return Record(eRegistryInvalidParameter);
    if (!CheckOpen(name, eRegistrySetValue, path))
        return false;
    if (size > kMaxValueSize)
        return Record(eRegistryInvalidParameter);
    return Record(WriteValueFile(path, type, data, size));
}

bool KRegistryConnection::WriteDword(const char* name, int value)
{
    unsigned char bytes[4];
    // Negative numbers survive the round trip: -1 is stored as FF FF FF FF and ReadDword casts it
    // back.
    PutLittleEndian32(bytes, static_cast<uint32_t>(value));
    return WriteValue(name, eRegistryDword, bytes, sizeof bytes);
}

bool KRegistryConnection::WriteString(const char* name, const char* text)
{
    if (!text)
        return Record(eRegistryInvalidParameter);
    const size_t length = strnlen(text, kMaxValueSize);
    // The final zero is stored too, so the longest text is one character less than kMaxValueSize.
    if (length >= kMaxValueSize)
        return Record(eRegistryInvalidParameter);
    return WriteValue(name, eRegistryString, text, static_cast<uint32_t>(length + 1));
}

bool KRegistryConnection::EnumValueNames(KStringList& list)
{
    if (!mKeyOpen)
        return Record(eRegistryInvalidHandle);
    if (!(mKeyAccess & eRegistryQueryValue))
        return Record(eRegistryAccessDenied);
    std::vector<std::string> names;
    Record(ListValueNames(mKeyFolder, names) ? eRegistrySuccess : eRegistryCannotRead);
    // Names are added to what the list already holds; it is not emptied first.
    for (const std::string& name : names)
        list.Add(name.c_str(), 0);
    return list.GetCount() > 0;
}

void KRegistryConnection::Reset()
{
    // Zero stands for "not connected" and makes KeyFolders refuse to open or create keys until the
    // next Connect.
    mHive = 0;
    mHiveFolder.clear();
    mKeyOpen = false;
    mKeyAccess = 0;
    mKeyFolder.clear();
    mClassName.Empty();
    mComputerName.Empty();
    mHiveName.Empty();
    mKeyPath.Empty();
    mInfo = KRegistryKeyInfo();
    mLastError = eRegistrySuccess;
}

bool KRegistryConnection::Close()
{
    // Files hold nothing open between calls: closing cannot fail.
    Reset();
    return true;
}

// ---- KRegistry ---------------------------------------------------------------------------

KRegistry::KRegistry() : mConnection(nullptr)
{
    // If no memory is had, mConnection stays null, which the methods that use it test for.
    if (void* block = ZelSdkMalloc(sizeof(KRegistryConnection)))
        mConnection = new (block) KRegistryConnection();
}

KRegistry::~KRegistry()
{
    if (!mConnection)
        return;
    // The object was built in place in a raw block, so its destructor has to be called by hand
    // before the block is given back.
    mConnection->~KRegistryConnection();
    ZelSdkFree(mConnection);
}

KString KRegistry::KeyPath() const { return mSubKey.IsEmpty() ? mKey : mKey + "\\" + mSubKey; }

// A null or empty section leaves a trailing backslash, which KeyFolders skips, so the path then
// means the base key itself.
KString KRegistry::ValuePath(const char* section) const { return KeyPath() + "\\" + (section ? section : ""); }

bool KRegistry::Connect(const char* key, const char* subKey)
{
    if (!mConnection || !key)
        return false;
    mKey = key;
    mSubKey = subKey ? subKey : "";
    // Creating the key also opens one that exists, so a first run and later runs take the same
    // path.
    return mConnection->Connect(eRegistryCurrentUser, nullptr) &&
           mConnection->CreateKey(KeyPath(), nullptr, eRegistryNonVolatile, eRegistryAllAccess, nullptr, nullptr);
}

// Drops the hive as well as the key, so reads return their defaults and writes fail until Connect
// is called again.
bool KRegistry::Close() { return mConnection && mConnection->Close(); }

bool KRegistry::OpenForReading(const char* section)
{
    // Asks for full access even to read, because OpenForWriting uses the key opened here for its
    // writes.
    return mConnection && mConnection->OpenKey(ValuePath(section), eRegistryAllAccess);
}

bool KRegistry::OpenForWriting(const char* section)
{
    // Creates the section only if it cannot be opened, so reading never adds folders but the first
    // write to a section does.
    return OpenForReading(section) ||
           (mConnection &&
            mConnection->CreateKey(ValuePath(section), nullptr, eRegistryNonVolatile, eRegistryAllAccess, nullptr,
                                   nullptr));
}

int KRegistry::ReadInt(const char* section, const char* name, int defaultValue)
{
    int value = 0;
    return OpenForReading(section) && mConnection->ReadDword(name, &value) ? value : defaultValue;
}

float KRegistry::ReadFloat(const char* section, const char* name, float defaultValue)
{
    int bits = 0;
    if (!OpenForReading(section) || !mConnection->ReadDword(name, &bits))
        return defaultValue;
    float value;
    // Copies the bit pattern rather than converting the number, mirroring WriteFloat: 1.0f is kept
    // as the integer 0x3F800000.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

KString& KRegistry::ReadString(const char* section, const char* name, const char* defaultValue, KString& out)
{
    // A failed read may have emptied out already, so the default is assigned after it.
    if (!OpenForReading(section) || !mConnection->ReadString(name, out))
        out = defaultValue;
    return out;
}

KString& KRegistry::ReadLargeString(const char* section, const char* name, const char* defaultValue, char* buffer,
                                    int size, KString& out)
{
    if (!OpenForReading(section) || !mConnection->ReadLargeString(name, out, buffer, size))
        out = defaultValue;
    return out;
}

bool KRegistry::ReadValueNames(KStringList& list)
{
    // Lists the values of the base key itself, not those of its sections.
    return mConnection && mConnection->OpenKey(KeyPath(), eRegistryAllAccess) && mConnection->EnumValueNames(list);
}

bool KRegistry::WriteInt(const char* section, const char* name, int value)
{
    return OpenForWriting(section) && mConnection->WriteDword(name, value);
}

bool KRegistry::WriteFloat(const char* section, const char* name, float value)
{
    int bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Stored with the same type as an integer, so the caller has to know which of ReadFloat and
    // ReadInt fits the name.
    return OpenForWriting(section) && mConnection->WriteDword(name, bits);
}

bool KRegistry::WriteString(const char* section, const char* name, const char* text)
{
    return OpenForWriting(section) && mConnection->WriteString(name, text);
}

} // namespace zelsdk_2012_0
