#ifndef ZEL_TESTS_SUPPORT_REGISTRYWRITERS_H
#define ZEL_TESTS_SUPPORT_REGISTRYWRITERS_H

// The writers a registry offers, each native one once per version it writes, for suites that
// take a scene through every writer.

#include "io/kzeliopluginregistry.h"

#include <string>
#include <vector>

namespace zeltest {

/// One writer of the registry, with a file version for the native ones.
struct RegisteredWriter
{
    int mId;
    std::string mExtension;
    std::string mDescription;
    std::string mVersion;

    std::string Name() const { return mDescription + (mVersion.empty() ? "" : " " + mVersion); }
};

/// Every writer of the registry, or only the native ones, each native one in every version it
/// writes.
inline std::vector<RegisteredWriter> RegisteredWriters(const zelsdk_2012_0::KZelIOPluginRegistry& registry,
                                                       bool nativeOnly = false)
{
    std::vector<RegisteredWriter> writers;
    for (int id = 0; id < registry.GetWriterFormatCount(); ++id) {
        if (nativeOnly && !registry.WriterIsZEL(id))
            continue;
        const RegisteredWriter plain{id, registry.GetWriterFormatExtension(id), registry.GetWriterFormatDescription(id),
                                     ""};
        const char* const* versions = registry.GetWritableVersions(id);
        if (!versions || !*versions)
            writers.push_back(plain);
        for (; versions && *versions; ++versions)
            writers.push_back({plain.mId, plain.mExtension, plain.mDescription, *versions});
    }
    return writers;
}

/// The id of the writer with that description, or -1.
inline int RegisteredWriterId(const zelsdk_2012_0::KZelIOPluginRegistry& registry, const std::string& description)
{
    for (int id = 0; id < registry.GetWriterFormatCount(); ++id) {
        if (description == registry.GetWriterFormatDescription(id))
            return id;
    }
    return -1;
}

} // namespace zeltest

#endif
