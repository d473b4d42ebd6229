// The outer structure of a scene file: file header, sections, section header and footer,
// extended header, and the identifier and source checks derived from the creation time.

#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "fileio/kzelimpl.h"
#include "fileio/kzelscrambling.h"
#include "io/kzelwriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr char kBinaryMagic[] = "Quorvel ZEL Binary  ";
constexpr unsigned char kClosingMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                             0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
constexpr char kCreator[] = "ZEL SDK/ZEL Plugins version 2012.0";
constexpr char kCreatorWithBuild[] = "ZEL SDK/ZEL Plugins version 2012.0 build=20110110";
constexpr int kExtendedHeaderVersion = 1003;
constexpr int kCreationTimeStampVersion = 1000;
constexpr int kExtensionBlockSize = 128;

uint32_t Swapped(uint32_t value, bool swap)
{
    return swap ? ((value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24)) : value;
}

// A field whose values are a block of records.
template <class Write>
void WholeBlock(KZel& engine, const char* name, Write write)
{
    engine.FieldWriteBegin(name);
    engine.FieldWriteBlockBegin();
    write();
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
}

// One field of a time text: optional blanks and a sign, then digits. False when none came.
bool ReadTimeNumber(const char*& text, int& value)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const char* begin = text;
    if (*begin == '+')
        ++begin;
    const char* end = begin;
    while (*end == '-' || (*end >= '0' && *end <= '9'))
        ++end;
    int parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr == begin)
        return false;
    value = parsed;
    text = result.ptr;
    return true;
}

// Only the last place's digits of a field fit the identifier's fixed text.
int LastDigits(int value, int digits)
{
    const int modulus = digits == 4 ? 10000 : 100;
    const int rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

void KZel::ProjectConvertVersionNumber(int version, int& major, int& minor, int& revision)
{
    major = version / 1000;
    minor = version % 1000 / 100;
    revision = version % 100;
}

// File header.

void KZel::BinaryWriteHeader()
{
    if (!mImpl || !mImpl->mFile)
        return;
    KZelImpl& d = *mImpl;
    if (d.mBinary) {
        unsigned char header[27] = {};
        std::memcpy(header, kBinaryMagic, 20);
        header[21] = 0x1A;
        // Readers before version 6 took a header word of 3000 as theirs; the true version
        // of those files is in the extended header.
        const uint32_t version = static_cast<uint32_t>(d.mFileVersion) < 6000 ? 3000u : static_cast<uint32_t>(d.mFileVersion);
        KZelPutU32(header + 23, version);
        WriteBytes(header, sizeof header);
    }
    FinishWrite();
}

void KZel::ASCIIWriteHeader()
{
    if (!mImpl)
        return;
    int major = 0, minor = 0, revision = 0;
    ProjectConvertVersionNumber(mImpl->mFileVersion, major, minor, revision);
    char banner[96];
    std::snprintf(banner, sizeof banner, " ZEL %d.%d.%d project file", major, minor, revision);
    mImpl->mCurrentSectionMode = 1;
    WriteComments(banner);
    WriteComments(" Copyright (C) 1993-2011 Quorvel");
    WriteComments(" All rights reserved.");
    WriteComments(" ----------------------------------------------------");
    WriteComments("");
    mImpl->mCurrentSectionMode = 0;
}

bool KZel::ProjectWrite_BeginFileHeader()
{
    if (!mImpl || mImpl->mError.GetLastErrorID() >= 0)
        return false;
    KZelImpl& d = *mImpl;
    if (!d.mFile || !d.mFile->IsOpened()) {
        d.mError.SetLastError(eFileNotCreated, KZelFilledText("Unable to create file %s", {d.mFullFileName}));
        return false;
    }
    if (d.mBinary)
        BinaryWriteHeader();
    else
        ASCIIWriteHeader();
    d.mCurrentSectionMode = 1;
    return true;
}

bool KZel::ProjectWrite_EndFileHeader()
{
    if (!mImpl || !mImpl->mFile)
        return false;
    KZelImpl& d = *mImpl;
    if (d.mBinary && d.mEncrypted) {
        // The enciphering layer is not part of this engine yet: refusing keeps a plain file from
        // being taken for an encrypted one.
        RecordError(eFileVersionNotSupportedYet, "Encryption type is not supported");
        return false;
    }
    if (d.mFile->GetError() != 0) {
        RecordError(eWriteError, nullptr);
        return false;
    }
    uint32_t position = 0;
    if (!Position32(position))
        return false;
    const int index = d.mSectionPositions.Add(position);
    if (index < 0 || d.mSectionVersions.Add(d.mFileVersion) < 0) {
        if (index >= 0)
            d.mSectionPositions.RemoveLast();
        RecordError(eWriteError, "Out of memory for the section table");
        return false;
    }
    d.mCurrentSection = index;
    ProjectWriteSectionHeader();
    return true;
}

bool KZel::ProjectWriteSectionHeader()
{
    if (!mImpl)
        return false;
    if (mImpl->mBinary) {
        char identifier[16];
        std::memcpy(identifier, scrambling::kIdentifierTable, sizeof identifier);
        EncryptSourceCheck(identifier, GetMangledCreationTime().Buffer());
        FieldWriteR("FileId", identifier, sizeof identifier);
        FieldWriteC("CreationTime", GetCreationTime());
        FieldWriteC("Creator", kCreatorWithBuild);
    }
    return mImpl->mError.GetLastErrorID() < 0;
}

KString KZel::GetCreationTime() const
{
    if (!mImpl)
        return KString();
    const kLocalTime& t = mImpl->mCreationTime;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.mYear, t.mMonth, t.mDay, t.mHour,
                  t.mMinute, t.mSecond, t.mMilliSecond);
    return KString(text);
}

void KZel::SetCreationTime(KString text)
{
    if (!mImpl)
        return;
    kLocalTime& t = mImpl->mCreationTime;
    int32_t* fields[7] = {&t.mYear, &t.mMonth, &t.mDay, &t.mHour, &t.mMinute, &t.mSecond, &t.mMilliSecond};
    // The separator in front of each field after the first; a blank matches any run of blanks.
    const char separators[7] = {0, '-', '-', ' ', ':', ':', ':'};
    const char* cursor = text.Buffer();
    for (int i = 0; i < 7; ++i) {
        if (separators[i] != 0 && separators[i] != ' ') {
            if (*cursor != separators[i])
                return;
            ++cursor;
        }
        int value = 0;
        if (!ReadTimeNumber(cursor, value))
            return;
        *fields[i] = value;
    }
}

// Sections and footer.

bool KZel::BinaryWriteExtensionCode(uint32_t sectionStart, uint32_t version)
{
    if (!CanWrite())
        return false;
    KZelImpl& d = *mImpl;
    uint32_t position = 0;
    if (!Position32(position))
        return false;
    const uint32_t padding = 16 - position % 16;
    if (static_cast<uint64_t>(position) + padding + kExtensionBlockSize + sizeof kClosingMagic > UINT32_MAX) {
        RecordError(eWriteError, "File too large for its 32-bit positions");
        return false;
    }
    static const unsigned char kZeros[16] = {};
    if (!WriteBytes(kZeros, padding)) {
        RecordError(eWriteError, nullptr);
        return false;
    }
    const uint32_t blockStart = position + padding;
    const uint32_t offset = (sectionStart != 0 && sectionStart < position) ? blockStart - sectionStart : 0;
    unsigned char block[kExtensionBlockSize] = {};
    KZelPutU32(block, Swapped(offset, d.mByteSwap));
    KZelPutU32(block + 4, Swapped(version, d.mByteSwap));
    WriteBytes(block, sizeof block);
    WriteBytes(kClosingMagic, sizeof kClosingMagic);
    if (d.mFile->GetError() != 0) {
        RecordError(eWriteError, nullptr);
        return false;
    }
    return true;
}

void KZel::BinaryWriteSectionFooter()
{
    if (!CanWrite())
        return;
    KZelImpl& d = *mImpl;
    char check[16];
    CreateSourceCheck(check);
    WriteBytes(check, sizeof check);
    const int index = d.mCurrentSection;
    const uint32_t start = index <= 0 ? 0 : d.mSectionPositions.GetAt(index);
    const int version = (index >= 0 && index < d.mSectionVersions.GetCount()) ? d.mSectionVersions.GetAt(index)
                                                                            : d.mFileVersion;
    BinaryWriteExtensionCode(start, static_cast<uint32_t>(version));
}

void KZel::ProjectCloseSection()
{
    if (!mImpl)
        return;
    KZelImpl& d = *mImpl;
    if (d.mCurrentSectionMode == 1 && d.mBinary && d.mCurrentSection != -1) {
        WriteNullRecord();
        BinaryWriteSectionFooter();
    }
    ProjectClearSection();
}

bool KZel::ProjectClearSection()
{
    if (!mImpl)
        return true;
    KZelImpl& d = *mImpl;
    d.mSectionFieldList = nullptr;
    d.mCurrentFieldList = nullptr;
    d.mCurrentSection = -1;
    d.mCurrentSectionMode = 0;
    d.mPasswordProtected = false;
    d.mStoredPassword.Empty();
    d.mFieldState = 0;
    d.mNestingLevel = 0;
    for (KZelRecordFrame& frame : d.mRecordFrames)
        frame = KZelRecordFrame();
    d.mDepth = 0;
    d.mContinuationIndent = 0;
    d.mColumn = 0;
    return true;
}

bool KZel::ProjectCreateExtensionSection(bool)
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    if ((d.mFile && !d.mFile->IsOpened()) || d.mCurrentSection != -1 || !d.mBinary)
        return false;
    // Appending to a file opened for reading and writing needs its footers read first.
    if (d.mOpenMode != 1)
        return false;
    uint32_t position = 0;
    if (!Position32(position))
        return false;
    const int index = d.mSectionPositions.Add(position);
    if (index < 0)
        return false;
    if (d.mSectionVersions.Add(d.mFileVersion) < 0) {
        d.mSectionPositions.RemoveLast();
        return false;
    }
    d.mCurrentSection = index;
    d.mCurrentSectionMode = 1;
    if (ProjectWriteSectionHeader())
        return true;
    d.mSectionPositions.RemoveLast();
    d.mSectionVersions.RemoveLast();
    d.mCurrentSection = -1;
    d.mCurrentSectionMode = 0;
    return false;
}

int KZel::ProjectGetExtensionSectionCount() const
{
    return (mImpl && mImpl->mSectionPositions.GetCount() > 1) ? mImpl->mSectionPositions.GetCount() - 1 : 0;
}

int KZel::ProjectGetSectionVersion(int index) const
{
    if (!mImpl || index < 0 || index >= mImpl->mSectionVersions.GetCount())
        return 0;
    return mImpl->mSectionVersions.GetAt(index);
}

int KZel::ProjectGetCurrentSectionVersion() const
{
    return mImpl ? ProjectGetSectionVersion(mImpl->mCurrentSection) : 0;
}

// Extended header.

bool KZel::ProjectWrite_BeginExtendedHeader()
{
    FieldWriteBegin("ZELHeaderExtension");
    FieldWriteBlockBegin();
    return true;
}

bool KZel::ProjectWrite_WriteExtendedHeader(const KZelFileHeaderInfo* info)
{
    if (!mImpl)
        return true;
    const KZelImpl& d = *mImpl;
    FieldWriteI("ZELHeaderVersion", kExtendedHeaderVersion);
    FieldWriteI("ZELVersion", d.mFileVersion);
    if (d.mBinary)
        FieldWriteI("EncryptionType", d.mEncrypted ? 1 : 0);
    if (info && info->mDefaultRenderResolution.mIsValid && !info->mDefaultRenderResolution.mResolutionMode.IsEmpty()) {
        const KDefaultRenderResolution& resolution = info->mDefaultRenderResolution;
        WholeBlock(*this, "CurrentCameraResolution", [&] {
            FieldWriteC("CameraName", resolution.mCameraName);
            FieldWriteC("CameraResolutionMode", resolution.mResolutionMode);
            FieldWriteD("CameraResolutionW", resolution.mResolutionW);
            FieldWriteD("CameraResolutionH", resolution.mResolutionH);
        });
    }
    const kLocalTime& t = d.mCreationTime;
    WholeBlock(*this, "CreationTimeStamp", [&] {
        FieldWriteI("Version", kCreationTimeStampVersion);
        FieldWriteI("Year", t.mYear);
        FieldWriteI("Month", t.mMonth);
        FieldWriteI("Day", t.mDay);
        FieldWriteI("Hour", t.mHour);
        FieldWriteI("Minute", t.mMinute);
        FieldWriteI("Second", t.mSecond);
        FieldWriteI("Millisecond", t.mMilliSecond);
    });
    FieldWriteC("Creator", kCreator);
    if (d.mWriter && !d.mWriter->IsGenuine())
        WholeBlock(*this, "OtherFlags", [&] { FieldWriteI("FlagIOPlugin", 1); });
    return true;
}

bool KZel::ProjectWrite_EndExtendedHeader()
{
    FieldWriteBlockEnd();
    FieldWriteEnd();
    return true;
}

bool KZel::ProjectWriteExtendedHeader(KZelFileHeaderInfo* info)
{
    ProjectWrite_BeginExtendedHeader();
    ProjectWrite_WriteExtendedHeader(info);
    ProjectWrite_EndExtendedHeader();
    return true;
}

// Identifier and source checks.

KString KZel::GetMangledCreationTime() const
{
    if (!mImpl)
        return KString();
    const kLocalTime& t = mImpl->mCreationTime;
    const int values[7] = {t.mYear, t.mMonth, t.mDay, t.mHour, t.mMinute, t.mSecond, t.mMilliSecond / 10};
    char text[17] = {};
    int at = 0;
    for (const scrambling::TimeFieldLayout& layout : scrambling::kTimeLayout) {
        std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "%0*d", layout.digits,
                      LastDigits(values[layout.field], layout.digits));
        at += layout.digits;
    }
    return KString(text);
}

void KZel::CreateSourceCheck(char* check)
{
    if (!check)
        return;
    const KString mangled = GetMangledCreationTime();
    const unsigned char* key = reinterpret_cast<const unsigned char*>(mangled.Buffer());
    unsigned char* out = reinterpret_cast<unsigned char*>(check);
    scrambling::Chain(scrambling::kIdentifierTable, key, out);
    scrambling::Chain(out, scrambling::kSourceCheckTable, out);
    scrambling::Chain(out, key, out);
}

bool KZel::TestSourceCheck(char* check, char* identifier)
{
    if (!check || !identifier)
        return false;
    const KString mangled = GetMangledCreationTime();
    const unsigned char* key = reinterpret_cast<const unsigned char*>(mangled.Buffer());
    unsigned char* c = reinterpret_cast<unsigned char*>(check);
    unsigned char* id = reinterpret_cast<unsigned char*>(identifier);
    scrambling::Unchain(c, key, c);
    scrambling::Unchain(c, scrambling::kSourceCheckTable, c);
    scrambling::Unchain(c, key, c);
    scrambling::Unchain(id, key, id);
    return std::memcmp(c, id, 16) == 0;
}

void KZel::EncryptSourceCheck(char* data, char* key)
{
    if (data && key)
        scrambling::Chain(reinterpret_cast<unsigned char*>(data), reinterpret_cast<unsigned char*>(key),
                          reinterpret_cast<unsigned char*>(data));
}

void KZel::DecryptSourceCheck(char* data, const char* key)
{
    if (data && key)
        scrambling::Unchain(reinterpret_cast<unsigned char*>(data), reinterpret_cast<const unsigned char*>(key),
                            reinterpret_cast<unsigned char*>(data));
}

} // namespace zelsdk_2012_0
