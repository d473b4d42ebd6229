#ifndef ZEL_IO_KZELIOPLUGINREGISTRY_H
#define ZEL_IO_KZELIOPLUGINREGISTRY_H

#include "core/karraytemplate.h"

namespace zelsdk_2012_0 {

class KZelExporter;
class KZelImporter;
class KZelIOSettings;
class KZelReader;
class KZelSdkManager;
class KZelWriter;

/// The table of the file formats a manager can read and write. Every manager makes one
/// with ZelSdkMalloc when it is created and destroys it with itself. Readers and writers are
/// numbered apart, densely from 0 in registration order; an id stays valid for the registry's
/// life. Formats come in groups, each registered by one info callback whose texts the registry
/// points to without copying: they must outlive it. No lock: callers must not register while
/// other threads look formats up.
class KZelIOPluginRegistry
{
public:
    /// The questions a group's info callback answers; anything else it answers with null.
    enum KInfoRequest
    {
        eRequestExtensions = 0,    ///< null-terminated extensions (without the dot), one per format
        eRequestDescriptions = 1,  ///< descriptions parallel to the extensions
        eRequestVersions = 2,      ///< writers: null-terminated versions of one format, or null
        eRequestCompatibility = 3, ///< native writers: what each version is compatible with
        eRequestLabels = 4,        ///< native writers: short labels of the versions
        eRequestIsNative = 0xC7C7  ///< a pointer to one bool: the format is the native scene format
    };

    /// Builds the reader of format subId of the group; readerId is its absolute id.
    typedef KZelReader* (*ReaderCreateFunc)(KZelSdkManager& manager, KZelImporter& importer, int subId, int readerId);
    typedef KZelWriter* (*WriterCreateFunc)(KZelSdkManager& manager, KZelExporter& exporter, int subId, int writerId);
    typedef void* (*InfoFunc)(KInfoRequest request, int subId);
    /// Adds the group's options to a settings tree. It runs once per format of its group, so
    /// it must leave a group of options alone when it is already there.
    typedef void (*IOSettingsFillFunc)(KZelIOSettings& settings);

    struct ReaderEntry
    {
        const char* mExtension;
        const char* mDescription;
        ReaderCreateFunc mCreateFunc;
        IOSettingsFillFunc mIOSettingsFillFunc;
        int mBaseID; ///< the id of the group's first format
        bool mIsNative;
        bool mIsInternal; ///< registered as a built-in
    };
    struct WriterEntry
    {
        const char* mExtension;
        const char* mDescription;
        const char* const* mVersions; ///< null-terminated, or null
        WriterCreateFunc mCreateFunc;
        IOSettingsFillFunc mIOSettingsFillFunc;
        int mBaseID;
        bool mIsNative;
        bool mIsInternal;
    };

    /// Registers the built-in formats: 13 readers, the native one first, and 17 writers, the
    /// six native ones first.
    KZelIOPluginRegistry();
    virtual ~KZelIOPluginRegistry();

    KZelIOPluginRegistry(const KZelIOPluginRegistry&) = delete;
    KZelIOPluginRegistry& operator=(const KZelIOPluginRegistry&) = delete;

    /// Registers one format per extension the info callback lists. firstId is the first new
    /// id (-1 when none was registered) and count the number of formats registered.
    void RegisterReader(ReaderCreateFunc createFunc, InfoFunc infoFunc, int& firstId, int& count,
                        IOSettingsFillFunc fillFunc = nullptr);
    void RegisterWriter(WriterCreateFunc createFunc, InfoFunc infoFunc, int& firstId, int& count,
                        IOSettingsFillFunc fillFunc = nullptr);
    /// Registers the group of a library exporting "CreateReader" and "GetInfoReader"; the
    /// library stays loaded for the life of the process once it registered a format.
    void RegisterReader(const char* libraryPath, int& firstId, int& count);
    /// The same with "CreateWriter" and "GetInfoWriter".
    void RegisterWriter(const char* libraryPath, int& firstId, int& count);

    /// The create callback's reader, owned by the caller; null for an id out of range.
    KZelReader* CreateReader(KZelSdkManager& manager, KZelImporter& importer, int readerId) const;
    KZelWriter* CreateWriter(KZelSdkManager& manager, KZelExporter& exporter, int writerId) const;

    /// The lowest id whose text matches, ASCII case ignored; -1 when none does.
    int FindReaderIDByExtension(const char* extension) const;
    int FindWriterIDByExtension(const char* extension) const;
    int FindReaderIDByDescription(const char* description) const;
    int FindWriterIDByDescription(const char* description) const;

    /// Detection by the text after the name's last dot: false with id untouched when there is
    /// no dot, else id is the format found (or -1) and the answer whether one was.
    bool DetectReaderFileFormat(const char* fileName, int& id) const;
    bool DetectWriterFileFormat(const char* fileName, int& id) const;

    // Per-id answers; false or null for an id out of range.
    bool ReaderIsZEL(int id) const;
    bool WriterIsZEL(int id) const;
    bool ReaderIsGenuine(int id) const;
    bool WriterIsGenuine(int id) const;
    int GetReaderFormatCount() const { return mReaders.GetCount(); }
    int GetWriterFormatCount() const { return mWriters.GetCount(); }
    const char* GetReaderFormatDescription(int id) const;
    const char* GetWriterFormatDescription(int id) const;
    const char* GetReaderFormatExtension(int id) const;
    const char* GetWriterFormatExtension(int id) const;
    const char* const* GetWritableVersions(int writerId) const;
    /// -1 until the native format is registered.
    int GetNativeReaderFormat() const { return mNativeReaderFormat; }
    int GetNativeWriterFormat() const { return mNativeWriterFormat; }
    /// False only when memory ran out while the constructor registered the built-in formats.
    bool BuiltInFormatsRegistered() const { return mBuiltInFormatsRegistered; }

    /// Lets each registered reader, in registration order, add its options to the settings;
    /// readers without an option filler are passed over.
    void FillIOSettingsForReadersRegistered(KZelIOSettings& settings);
    /// The same for the registered writers.
    void FillIOSettingsForWritersRegistered(KZelIOSettings& settings);

private:
    /// The built-in table; the constructor's only step.
    void RegisterInternalIOPlugins();
    const ReaderEntry* Reader(int id) const;
    const WriterEntry* Writer(int id) const;

    KArrayTemplate<ReaderEntry*> mReaders;
    KArrayTemplate<WriterEntry*> mWriters;
    int mNativeReaderFormat;
    int mNativeWriterFormat;
    bool mRegisteringInternal;
    bool mBuiltInFormatsRegistered;
};

} // namespace zelsdk_2012_0

#endif
