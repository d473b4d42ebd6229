#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEREADERFRAME_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEREADERFRAME_H
// Internal: not part of the interface.

#include "core/kerror.h"
#include "fileio/kzel.h"
#include "io/kzelreader.h"
#include "io/kzelstatistics.h"

#include <new>

namespace zelsdk_2012_0 {

/// The calls the readers of native files of versions 6 and 7 hand to their implementations,
/// the same for both. The implementation has the engine mOwnZel, the flags mParseGlobalSettings
/// and mParseStatistics, the counts mStatistics, and Open, Close and MainRead.
template <typename Impl>
struct KZelNativeReaderFrame
{
    typedef KZelReader R;

    static void GetVersion(const Impl* impl, int& major, int& minor, int& revision)
    {
        major = minor = revision = 0;
        if (impl && impl->mOwnZel)
            KZel::ProjectConvertVersionNumber(impl->mOwnZel->ProjectGetSectionVersion(0), major, minor, revision);
    }

    static void SetOpenFlags(Impl* impl, R::EFileOpenSpecialFlags flags)
    {
        if (!impl)
            return;
        impl->mParseGlobalSettings = (flags & R::eParseForGlobalSettings) != 0;
        impl->mParseStatistics = (flags & R::eParseForStatistics) != 0;
    }

    static bool FileOpen(Impl* impl, KError& error, KFile* stream)
    {
        if (!stream || !impl) {
            error.SetLastErrorID(stream ? R::eUnidentifiedError : R::eFileNotOpened);
            return false;
        }
        return impl->Open(nullptr, stream);
    }

    static bool FileOpen(Impl* impl, KError& error, const char* fileName)
    {
        if (!impl) {
            error.SetLastErrorID(R::eUnidentifiedError);
            return false;
        }
        return impl->Open(fileName ? fileName : "", nullptr);
    }

    static bool FileClose(Impl* impl, KError& error)
    {
        if (!impl) {
            error.SetLastErrorID(R::eFileNotOpened);
            return false;
        }
        return impl->Close();
    }

    /// The main read; running out of memory is an error of the read, not an exception.
    static bool Read(Impl* impl, KError& error, KZelDocument* document, KZel* fieldEngine)
    {
        if (!impl) {
            error.SetLastErrorID(R::eUnidentifiedError);
            return false;
        }
        try {
            return impl->MainRead(document, fieldEngine);
        } catch (const std::bad_alloc&) {
            error.SetLastError(R::eUnidentifiedError, "Out of memory");
            return false;
        }
    }

    static bool GetStatistics(const Impl* impl, KZelStatistics* statistics)
    {
        if (!statistics)
            return false;
        if (!impl || !impl->mStatistics) {
            statistics->Reset();
            return false;
        }
        *statistics = *impl->mStatistics;
        return true;
    }
};

} // namespace zelsdk_2012_0

#endif
