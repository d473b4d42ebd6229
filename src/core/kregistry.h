#ifndef ZEL_CORE_KREGISTRY_H
#define ZEL_CORE_KREGISTRY_H

#include "core/kstring.h"
#include "core/kstringlist.h"

#include <cstdint>
#include <string>

namespace zelsdk_2012_0 {

// The settings store: one folder per hive under $ZEL_REGISTRY_DIR, else
// $XDG_CONFIG_HOME/zelsdk/registry, else ~/.config/zelsdk/registry. A key is a folder, its path
// components separated by "\" (empty components are skipped); a component may not be "." or
// "..", hold a "/" or be longer than 255 bytes. A value is a file in its key's folder holding
// the value's type (4 bytes, little-endian) and its data; its name may not be empty, begin with
// ".", hold "/" or "\" or be longer than 240 bytes. Folders are made private to the user, and
// values are written whole, as owner-only files, or not at all. A value and a sub-key cannot
// share a name. There are no remote machines.

enum KRegistryHive : uint32_t
{
    eRegistryClassesRoot = 0x80000000,    // "HKEY_CLASSES_ROOT"
    eRegistryCurrentUser = 0x80000001,    // "HKEY_CURRENT_USER"
    eRegistryLocalMachine = 0x80000002,   // "HKEY_LOCAL_MACHINE"
    eRegistryUsers = 0x80000003,          // "HKEY_USERS"
    eRegistryPerformanceData = 0x80000004, // "HKEY_PERFORMANCE_DATA"
    eRegistryCurrentConfig = 0x80000005,  // "HKEY_CURRENT_CONFIG"
    eRegistryDynData = 0x80000006         // "HKEY_DYN_DATA"
};

/// Value types; any other number is kept as given.
enum KRegistryValueType : uint32_t
{
    eRegistryNone = 0,
    eRegistryString = 1, // text with its terminating zero
    eRegistryExpandString = 2,
    eRegistryBinary = 3,
    eRegistryDword = 4 // 4 bytes, little-endian
};

/// Access rights of an open key: reading values needs eRegistryQueryValue, writing them
/// eRegistrySetValue.
enum KRegistryAccess : uint32_t
{
    eRegistryQueryValue = 0x1,
    eRegistrySetValue = 0x2,
    eRegistryCreateSubKey = 0x4,
    eRegistryEnumerateSubKeys = 0x8,
    eRegistryRead = 0x20019,
    eRegistryWrite = 0x20006,
    eRegistryAllAccess = 0xF003F
};

/// The only key option: keys last (volatile keys are not supported).
constexpr uint32_t eRegistryNonVolatile = 0;

enum KRegistryDisposition : uint32_t
{
    eRegistryCreatedNewKey = 1,
    eRegistryOpenedExistingKey = 2
};

/// Error codes of the connection record, numbered as the registry's own.
enum KRegistryError : uint32_t
{
    eRegistrySuccess = 0,
    eRegistryFileNotFound = 2,     // no such key or value
    eRegistryAccessDenied = 5,     // the key is not open for that, or the system refused
    eRegistryInvalidHandle = 6,    // not connected, no open key, or an unknown hive
    eRegistryBadNetPath = 53,      // a remote machine
    eRegistryInvalidParameter = 87, // a null or invalid name or argument
    eRegistryMoreData = 234,       // the value does not fit the caller's room
    eRegistryBadDatabase = 1009,   // a value file that is not one
    eRegistryCannotOpen = 1011,    // no store folder
    eRegistryCannotRead = 1012,
    eRegistryCannotWrite = 1013
};

/// What the key-information query tells of the open key.
struct KRegistryKeyInfo
{
    uint32_t mSubKeyCount = 0;
    uint32_t mValueCount = 0;
    uint32_t mMaxSubKeyLength = 0;
    uint32_t mMaxClassLength = 0; // classes are not kept: always 0
    uint32_t mMaxValueNameLength = 0;
    uint32_t mMaxValueLength = 0;
    uint32_t mSecurityDescriptorSize = 0; // always 0: the store is private to its user
    uint64_t mLastWriteTime = 0; // UTC, 100-ns intervals since 1601-01-01
};

/// One connection to a hive of the store with at most one open key. Every operation records
/// its error code (0 on success).
class KRegistryConnection
{
public:
    KRegistryConnection() = default;
    KRegistryConnection(const KRegistryConnection&) = delete;
    KRegistryConnection& operator=(const KRegistryConnection&) = delete;

    /// A null machine is this one. The classes-root and current-user hives take no machine
    /// (eRegistryInvalidHandle); any other machine is remote and fails (eRegistryBadNetPath).
    bool Connect(KRegistryHive hive, const char* machine);
    /// Opens an existing key (a null or empty path is the hive itself), closing the open one,
    /// and reads its information. Nothing is created.
    bool OpenKey(const char* subKey, uint32_t access);
    /// Opens the key, creating every missing folder of its path first; disposition (when not
    /// null) tells which. The class text and the security attributes are not kept.
    bool CreateKey(const char* subKey, const char* className, uint32_t options, uint32_t access,
                   const void* security, uint32_t* disposition);
    bool QueryKeyInfo();
    /// With a null data only the type and the size are answered. A size too small for the value
    /// gets the size needed and eRegistryMoreData.
    bool ReadValue(const char* name, uint32_t* type, void* data, uint32_t* size);
    /// A value of at most 4 bytes, little-endian, into out.
    bool ReadDword(const char* name, int* out);
    /// The value's text up to its first zero, if it fits 2047 characters; else out is empty.
    bool ReadString(const char* name, KString& out);
    /// The same through the caller's buffer of size bytes (zeroed first; the text and its
    /// terminating zero must fit in it).
    bool ReadLargeString(const char* name, KString& out, char* buffer, int size);
    bool WriteValue(const char* name, uint32_t type, const void* data, uint32_t size);
    bool WriteDword(const char* name, int value);
    bool WriteString(const char* name, const char* text);
    /// Appends the names of the open key's values, in byte order, with null references;
    /// whether the list then holds any item.
    bool EnumValueNames(KStringList& list);
    /// Forgets everything without closing.
    void Reset();
    bool Close();

    bool IsConnected() const { return mHive != 0; }
    uint32_t GetLastErrorCode() const { return mLastError; }
    const KString& GetComputerName() const { return mComputerName; }
    const KString& GetHiveName() const { return mHiveName; }
    /// The open key's path as given.
    const KString& GetKeyPath() const { return mKeyPath; }
    const KString& GetClassName() const { return mClassName; }
    const KRegistryKeyInfo& GetKeyInfo() const { return mInfo; }

private:
    bool Record(uint32_t error);
    bool CheckOpen(const char* name, uint32_t access, std::string& valuePath);
    bool ReadText(const char* name, KString& out, char* buffer, int size);

    uint32_t mHive = 0;          // 0: not connected
    std::string mHiveFolder;
    bool mKeyOpen = false;
    uint32_t mKeyAccess = 0;
    std::string mKeyFolder;
    KString mClassName;
    KString mComputerName;
    KString mHiveName;
    KString mKeyPath;
    KRegistryKeyInfo mInfo;
    uint32_t mLastError = 0;
};

/// A settings store bound to one key of the current user's hive. Values live in sections
/// below it: key, "\" and sub-key (when not empty), "\" and section.
class KRegistry
{
public:
    KRegistry();
    ~KRegistry();
    KRegistry(const KRegistry&) = delete;
    KRegistry& operator=(const KRegistry&) = delete;

    /// Binds to the key (and sub-key, when not empty), creating it. A null sub-key is empty.
    bool Connect(const char* key, const char* subKey);
    bool Close();

    // Reads answer the default when the section or the value cannot be read, and create nothing.
    int ReadInt(const char* section, const char* name, int defaultValue);
    /// The 4 bytes of the value read as a float.
    float ReadFloat(const char* section, const char* name, float defaultValue);
    /// out is the value (at most 2047 characters), else the default; answers out.
    KString& ReadString(const char* section, const char* name, const char* defaultValue, KString& out);
    /// The same through the caller's buffer of size bytes.
    KString& ReadLargeString(const char* section, const char* name, const char* defaultValue, char* buffer,
                             int size, KString& out);
    /// The names of the values of the key itself.
    bool ReadValueNames(KStringList& list);

    // Writes create the section when needed; a float is kept as its 4 bytes.
    bool WriteInt(const char* section, const char* name, int value);
    bool WriteFloat(const char* section, const char* name, float value);
    bool WriteString(const char* section, const char* name, const char* text);

    /// The record beneath, with the last error code; null when memory ran out.
    KRegistryConnection* GetConnection() const { return mConnection; }

private:
    KString KeyPath() const;
    KString ValuePath(const char* section) const;
    bool OpenForReading(const char* section);
    bool OpenForWriting(const char* section);

    KString mKey;
    KString mSubKey;
    KRegistryConnection* mConnection;
};

} // namespace zelsdk_2012_0

#endif
