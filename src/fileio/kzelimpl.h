#ifndef ZEL_FILEIO_KZELIMPL_H
#define ZEL_FILEIO_KZELIMPL_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kdatetime.h"
#include "core/kerror.h"
#include "core/kset.h"
#include "core/kstring.h"
#include "fileio/kzel.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zelsdk_2012_0 {

class KChainedFile;
class KZelFieldList;
class KZelAsciiText;

/// What the binary writer must still write into the header of a record of one level: the
/// record being written, or the last one of the level, waiting for its end offset.
struct KZelRecordFrame
{
    uint32_t mStartPosition = 0; // 0: nothing to complete
    uint32_t mEndOffset = 0;
    uint32_t mValueCount = 0;
    uint32_t mValueBytes = 0;
};

/// The characters the ASCII form escapes in string and character values, and their escapes, in
/// the order the parser undoes them.
constexpr char kZelEscapeChars[4] = {'"', '\n', '\r', '\0'};
constexpr const char* kZelEscapeTexts[3] = {"&quot;", "&lf;", "&cr;"};

constexpr char kZelFieldNotOpened[] = "Write field error : Field not opened";

/// Levels 0 to 199.
constexpr int kZelMaxNestingLevels = 200;
constexpr int kZelDefaultWrapWidth = 120;
constexpr int kZelWideWrapWidth = 256;
constexpr int kZelDefaultFileVersion = 7200;

struct KZel::KZelImpl
{
    KZelImpl();

    KChainedFile* mBaseFile = nullptr;
    KChainedFile* mFile = nullptr;

    // Reading: the parsed lists of the open section and of the block being read.
    KZelFieldList* mSectionFieldList = nullptr;
    KZelFieldList* mCurrentFieldList = nullptr;
    bool mMainFieldListKept = false;
    KZelFieldList* mMainFieldList = nullptr;
    // Reading an ASCII file: its bytes, which every list of the file reads.
    KZelAsciiText* mAsciiText = nullptr;

    // Record writer state.
    int mFieldState = 0; // 0 no field open; n > 0: a field with n - 1 values
    int mNestingLevel = 0;
    KZelRecordFrame mRecordFrames[kZelMaxNestingLevels];
    int mDepth = 0;
    int mContinuationIndent = 0;
    int mColumn = 0;
    int mWrapWidth = kZelDefaultWrapWidth;
    char mEscapeChars[4] = {kZelEscapeChars[0], kZelEscapeChars[1], kZelEscapeChars[2], kZelEscapeChars[3]};

    KArrayTemplate<uint32_t> mSectionPositions;
    KArrayTemplate<int> mSectionVersions;
    int mCurrentSection = -1;
    int mCurrentSectionMode = 0; // 0 read, 1 write
    bool mEmbedded = false;
    bool mBinary = false;
    bool mByteSwap = false;
    bool mEncrypted = false;
    // Where the enciphered part begins, -1 without one.
    int64_t mEncryptionStart = -1;
    // The bytes of the checksum that ends the file, once the checksum test found it right.
    uint32_t mChecksumSize = 0;
    unsigned int mCacheSize = 8;
    bool mZel7Support = false;
    bool mCompressArrays = false;
    int mCompressMinimumSize = 1024;
    int mCompressLevel = 3;
    int mFileVersion = kZelDefaultFileVersion;
    // The version a file being opened gave, in full: a version past an int is still refused.
    int64_t mVersionRead = kZelDefaultFileVersion;
    int mOpenMode = 0; // 0 read, 1 created for writing, 2 read and write
    KString mDirectory;
    KString mProjectName;
    KString mFileName;
    KString mFullFileName;
    KZelReader* mReader = nullptr;
    KZelWriter* mWriter = nullptr;
    KString mPathResult;
    KString mEmbeddingExtractionFolder;
    const KZelXRefManager* mXRefManager = nullptr;
    kLocalTime mCreationTime;
    bool mPasswordProtected = false;
    KString mStoredPassword;
    // Paths of media embedded (value 0) or extracted (value: 1 + the index of the file
    // extracted for it in mExtractedTargets, targets themselves 0) in this project.
    KCharPtrSet mEmbeddedNames;
    std::vector<KString> mExtractedTargets;
    // Made for the project when media must go to the temporary folder: nobody else can plant
    // or read anything there.
    KString mPrivateTemporaryFolder;
    bool mHaveLoadedEmbeddedFile = false;
    bool mIsBeforeVersion6 = false;
    KError mError;

    // A project created by path is written to mTemporaryName and renamed to mFullFileName
    // when it closes cleanly; mStaleDataFolder is then removed.
    KString mTemporaryName;
    KString mStaleDataFolder;
    // A memory project being written: the block the caller gave, so that a block the engine
    // grew is not lost when nobody takes it.
    bool mMemoryProject = false;
    void* mCallerBlock = nullptr;
    KString mTmpProjectName;
    KZel::KZelClock mClock = nullptr;
};

/// Whether a time value goes into the section as ticks: the section is valid and of version
/// 2001 or later. Else it is written as seconds.
bool KZelTimesAsTicks(int section, const KArrayTemplate<int>& versions);

/// A 32-bit number as the record layer stores it: little-endian.
inline void KZelPutU32(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

/// The format with each "%s" replaced, in order, by the next value.
KString KZelFilledText(const char* format, std::initializer_list<KString> values);

} // namespace zelsdk_2012_0

#endif
