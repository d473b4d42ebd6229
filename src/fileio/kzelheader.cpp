// The outer structure of a scene file: file header, sections, section header and footer,
// extended header, and the identifier and source checks derived from the creation time.

#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfield.h"
#include "fileio/kzelfieldlist.h"
#include "fileio/kzelfileheaderinfo.h"
#include "fileio/kzelimpl.h"
#include "fileio/kzelscrambling.h"
#include "fileio/kzeltextshare.h"
#include "io/kzelwriter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// The bytes of an ASCII file, which every list of the file reads; made on first use, or
// taken from a project of the same file that closed before.
KZelAsciiText* SharedText(const KString& name, KChainedFile* file, bool binary, KZelAsciiText*& text)
{
    if (binary || !file)
        return nullptr;
    // The caller's pointer keeps the text. Both callers pass mAsciiText, so the list of the
    // extended header and those of the sections read the same bytes.
    if (!text)
        text = KZelTextShare::Take(name, file);
    return text;
}

constexpr char kBinaryMagic[] = "Quorvel ZEL Binary  ";
// Another maker's files carry this magic; they are read alike.
constexpr char kOtherBinaryMagic[] = "Brixtane ZEL Binary ";
// Twenty characters of magic, its closing zero, the byte 0x1A, the byte order flag and four
// version bytes: 20 + 1 + 1 + 1 + 4 = 27.
constexpr int kBinaryHeaderSize = 27;
constexpr int kBannerLength = 64;
// ProjectReadHeader refuses this version and higher ones. Versions 7000 to 7999 pass only when
// mZel7Support is set.
constexpr int64_t kFirstRefusedVersion = 8000;
constexpr char kPositionsTooLarge[] = "File too large for its 32-bit positions";
// Ends each footer that BinaryWriteExtensionCode writes. BinaryReadExtensionCode accepts a block
// only when these sixteen bytes follow it, so other values would hide the extension sections of
// existing files.
constexpr unsigned char kClosingMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                             0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
constexpr char kCreator[] = "ZEL SDK/ZEL Plugins version 2012.0";
constexpr char kCreatorWithBuild[] = "ZEL SDK/ZEL Plugins version 2012.0 build=20110110";
// ProjectReadExtendedHeader takes the camera resolution above 1000, the time stamp and creator
// above 1001 and the flags above 1002. With 1003 all of them are read back.
constexpr int kExtendedHeaderVersion = 1003;
// The reader ignores a time stamp whose version is below this.
constexpr int kCreationTimeStampVersion = 1000;
// The first eight bytes carry the distance to the section start and the version; the other 120 are
// written as zeros.
constexpr int kExtensionBlockSize = 128;

// A 32-bit number as stored, little-endian, in the machine's order.
uint32_t FromLittleEndian(uint32_t stored)
{
    // Building the number from single bytes gives the same result on either kind of machine:
    // stored bytes 4C 1D 00 00 become 0x1D4C, which is 7500.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&stored);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

uint32_t Swapped(uint32_t value, bool swap)
{
    // Swapping 0x00001D4C gives 0x4C1D0000, and swapping again gives the first number back, so
    // writing and reading a footer can use the same function.
    return swap ? ((value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24)) : value;
}

// A field whose values are a block of records.
template <class Write>
void WholeBlock(KZel& engine, const char* name, Write write)
{
    engine.FieldWriteBegin(name);
    engine.FieldWriteBlockBegin();
    // The callback runs between the block's begin and end, which nests its fields in the block. It
    // must close any block it opens itself.
    write();
    engine.FieldWriteBlockEnd();
    engine.FieldWriteEnd();
}

// One field of a time text: optional blanks and a sign, then digits. False when none came.
bool ReadTimeNumber(const char*& text, int& value)
{
    // Because blanks are skipped here, SetCreationTime can leave the gap between day and hour to
    // this call.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const char* begin = text;
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over first.
    if (*begin == '+')
        ++begin;
    const char* end = begin;
    // The span may reach past the number. In "2012-03-05" it covers the whole text, but from_chars
    // stops at the first dash, so the value is 2012 and the text moves on to "-03-05".
    while (*end == '-' || (*end >= '0' && *end <= '9'))
        ++end;
    int parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    // A number too large for an int fails here too. Neither value nor text has changed by then, so
    // the caller keeps its old field.
    if (result.ec != std::errc() || result.ptr == begin)
        return false;
    value = parsed;
    text = result.ptr;
    return true;
}

// A banner scanned as the C library's scanf scans it, with numbers held in 64 bits: "%c" takes
// any character, a blank any run of blanks, "%s" a word, "%d" blanks, a sign and digits.
class BannerScanner
{
public:
    explicit BannerScanner(const char* text) : mAt(text) {}

    bool Char(char& c)
    {
        // Blanks are not skipped, and the end of the text is refused, so the scanner does not step
        // past the closing zero.
        if (!*mAt)
            return false;
        c = *mAt++;
        return true;
    }
    void Blanks()
    {
        while (IsBlank(*mAt))
            ++mAt;
    }
    bool Word(std::string& word)
    {
        Blanks();
        const char* start = mAt;
        while (*mAt && !IsBlank(*mAt))
            ++mAt;
        word.assign(start, mAt);
        return mAt != start;
    }
    bool Number(int64_t& value)
    {
        Blanks();
        // Scanning works on a copy, so when no number comes the scanner still stands where the
        // blanks ended.
        const char* at = mAt;
        const bool negative = *at == '-';
        if (*at == '+' || *at == '-')
            ++at;
        if (*at < '0' || *at > '9')
            return false;
        int64_t magnitude = 0;
        // The magnitude is set to INT64_MAX as soon as one more digit could overflow, and stays
        // there because INT64_MAX is itself above the limit. Its negation also fits in 64 bits.
        for (; *at >= '0' && *at <= '9'; ++at)
            magnitude = magnitude > (INT64_MAX - 9) / 10 ? INT64_MAX : magnitude * 10 + (*at - '0');
        value = negative ? -magnitude : magnitude;
        mAt = at;
        return true;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    const char* mAt;
};

// The pieces of an ASCII file's first line. For "; ZEL 7.5.0 project file" they are the mark ';',
// the name ZEL, the numbers 7, 5 and 0 with their two dots, and the words project and file.
struct Banner
{
    char mark = 0;
    std::string name;
    int64_t major = 0, minor = 0, revision = 0;
    // The second dot is preset because a banner without a revision never fills it, while
    // ASCIIReadHeader demands a dot in both places.
    char dot1 = 0, dot2 = '.';
    std::string word1, word2;
};

// "%c %s %d%c%d%c%d %s %s", or with revision "%c %s %d%c%d %s %s".
bool ScanBanner(const char* line, bool withRevision, Banner& banner)
{
    BannerScanner scan(line);
    if (!scan.Char(banner.mark))
        return false;
    scan.Blanks();
    if (!scan.Word(banner.name) || !scan.Number(banner.major) || !scan.Char(banner.dot1) ||
        !scan.Number(banner.minor))
        return false;
    // In "; ZEL 2.7 project file" the second separator takes the blank after 7 and the number then
    // fails at the letter p. The caller has to scan again without the revision.
    if (withRevision && (!scan.Char(banner.dot2) || !scan.Number(banner.revision)))
        return false;
    return scan.Word(banner.word1) && scan.Word(banner.word2);
}

bool SameNoCase(const std::string& text, const char* word)
{
    // Comparing the lengths first keeps std::equal from reading past the end of word. Only A to Z
    // are folded, so the locale has no influence.
    return text.size() == std::strlen(word) &&
           std::equal(text.begin(), text.end(), word, [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
           });
}

// The versions of the early files of one maker, whose banners had no revision.
int64_t CinedexVersion(int64_t major, int64_t minor)
{
    // Several of these pairs depart from the general formula in ASCIIReadHeader: 2.7 gives 2001
    // and not 2700, and 4.5 gives 4050 and not 4500.
    static const struct
    {
        int major, minor, version;
    } kFixed[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000}, {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
    for (const auto& fixed : kFixed)
        if (fixed.major == major && fixed.minor == minor)
            return fixed.version;
    // A negative result sends the caller to the general formula.
    return -1;
}

// Only the last place's digits of a field fit the identifier's fixed text.
int LastDigits(int value, int digits)
{
    // A remainder takes the sign of the value, so a negative one is lifted by the modulus: -5 with
    // two digits becomes 95. The result has no sign that would take up a place.
    const int modulus = digits == 4 ? 10000 : 100;
    const int rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

void KZel::ProjectConvertVersionNumber(int version, int& major, int& minor, int& revision)
{
    // Version 7215 splits into 7, 2 and 15. The minor number is the hundreds digit alone and the
    // revision the last two digits; ASCIIReadHeader joins them with the same factors.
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
        // Byte 20 stays zero because BinaryReadHeader compares the magic together with its closing
        // zero. Byte 22 stays zero as well, which tells that method to take the version's lowest
        // byte first.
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
    // The wording has to suit ScanBanner and ASCIIReadHeader, which need a name, the numbers and
    // the words project and file within the first 64 characters of the line. Version 7500 gives
    // "ZEL 7.5.0 project file".
    std::snprintf(banner, sizeof banner, " ZEL %d.%d.%d project file", major, minor, revision);
    mImpl->mCurrentSectionMode = 1;
    WriteComments(banner);
    WriteComments(" Copyright (C) 1993-2011 Quorvel");
    WriteComments(" All rights reserved.");
    WriteComments(" ----------------------------------------------------");
    WriteComments("");
    // The mode is raised for these comments alone; ProjectWrite_BeginFileHeader sets it again once
    // the header is out.
    mImpl->mCurrentSectionMode = 0;
}

// First step of writing a file. The extended header comes next, then ProjectWrite_EndFileHeader,
// which starts the main section; the reading side expects the parts in this order.
bool KZel::ProjectWrite_BeginFileHeader()
{
    // An error number below zero means that no error is recorded. Any earlier error therefore
    // keeps the file from being started.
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
    // BinaryWriteHeader does not test its own writes, so a failure is caught here, before a
    // section is entered in the tables.
    if (d.mFile->GetError() != 0) {
        RecordError(eWriteError, nullptr);
        return false;
    }
    // The reader learns from EncryptionType in the extended header that a key follows, so
    // everything up to here stays in clear and the key comes directly after it.
    if (d.mBinary && d.mEncrypted) {
        // The null record closes the clear records; nothing before the key block is patched later.
        WriteNullRecord();
        d.mRecordFrames[d.mNestingLevel] = KZelRecordFrame();
        char key[16];
        const bool keyed = WriteEncryptionKey(key) && InstallEncryptedLayer(key, true);
        // The key is wiped before the result is tested, so it is gone from this buffer on both
        // paths.
        std::memset(key, 0, sizeof key);
        if (!keyed)
            return false;
    }
    // Taken after the key block, so the position is that of the main section's first record.
    uint32_t position = 0;
    if (!Position32(position))
        return false;
    const int index = d.mSectionPositions.Add(position);
    // Positions and versions are parallel tables in which one index names the same section. If the
    // second entry cannot be added, the first is withdrawn.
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
        // Copied because EncryptSourceCheck works in place and the table must stay as it is. The
        // mangled time is a temporary that lives until the call ends, so its buffer can be passed
        // directly.
        std::memcpy(identifier, scrambling::kIdentifierTable, sizeof identifier);
        EncryptSourceCheck(identifier, GetMangledCreationTime().Buffer());
        FieldWriteR("FileId", identifier, sizeof identifier);
        // The reader needs this time to rebuild the key for FileId. Both come from mCreationTime,
        // which must not change between these two lines.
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
    // Seven numbers of at most 11 characters, six separators and the closing zero need 77 + 6 + 1
    // = 84 characters, so even odd field values fit the buffer.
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
    // For "2012-03-05 14:07:09:042" each dash or colon must stand at the cursor and is stepped
    // over, while the blank is left to ReadTimeNumber. When the text stops matching, the fields
    // read so far keep their new values and the others their old ones.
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
    // The padding is 1 to 16 bytes and never 0: position 100 gets 12 and position 96 gets 16, and
    // both put the block at 112. The reader relies on blocks standing at multiples of 16.
    const uint32_t padding = 16 - position % 16;
    // The sum is made in 64 bits, because in 32 bits it could wrap round and pass the test.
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
    // The footer stores a distance back from its own block. A section at 512 whose block stands at
    // 1136 stores 624. Zero is the mark of the main section.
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
    // The check comes first because BinaryReadSectionHeader looks for it directly after the
    // section's records. The padded block and the closing magic follow it.
    CreateSourceCheck(check);
    WriteBytes(check, sizeof check);
    const int index = d.mCurrentSection;
    // Index 0 is the main section. Its start is passed as 0, and that is where
    // BinaryReadSectionPosition ends its walk.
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
    // No section is current until ProjectWrite_EndFileHeader has entered one, so closing earlier
    // writes no footer. Sections opened for reading have mode 0 and are only cleared.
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
    // The main section's list is kept, so that opening it again does not parse again.
    if (d.mSectionFieldList) {
        if (d.mSectionFieldList == d.mMainFieldList && d.mMainFieldListKept)
            d.mSectionFieldList->ResetPosition();
        else
            delete d.mSectionFieldList;
    }
    d.mSectionFieldList = nullptr;
    d.mCurrentFieldList = nullptr;
    // ProjectOpenSection and ProjectCreateExtensionSection both refuse to work unless this is -1,
    // so a section has to be closed or cleared before the next one begins.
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

bool KZel::ProjectCreateExtensionSection(bool overwriteLast)
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    // Extension sections exist in binary files only, and no other section may be open.
    if ((d.mFile && !d.mFile->IsOpened()) || d.mCurrentSection != -1 || !d.mBinary || !d.mFile)
        return false;
    bool replacing = false;
    // An encrypted file in mode 2 skips this branch and is refused by the last one, which accepts
    // mode 1 alone.
    if (d.mOpenMode == 2 && !d.mEncrypted) {
        // A file opened for reading and writing: the new section goes after the last footer.
        d.mFile->Seek(kSeekEnd, 0);
        uint32_t end = 0, start = 0, version = 0;
        if (!Position32(end))
            return false;
        // BinaryReadExtensionCode puts the file back at the end whether or not it finds a footer,
        // so what is written next is appended there.
        if (BinaryReadExtensionCode(end, start, version)) {
            const int last = d.mSectionPositions.GetCount() - 1;
            // A start of 0 marks the main section and index 0 is its entry, so neither can be cut
            // off here. The new section takes over the table entry of the old one.
            if (overwriteLast && start != 0 && last > 0) {
                // The file is moved back before it is cut, so that the new header is written at
                // the old section's start and not beyond the new end.
                d.mFile->SetPosition(static_cast<long>(start));
                if (d.mFile->Truncate(start) != 0) {
                    RecordError(eWriteError, nullptr);
                    return false;
                }
                d.mSectionPositions.SetAt(last, start);
                d.mSectionVersions.SetAt(last, d.mFileVersion);
                d.mCurrentSection = last;
                replacing = true;
            }
        } else if (!BinaryWriteExtensionCode(0, static_cast<uint32_t>(d.mFileVersion))) {
            return false; // the main section of a file without footers is closed first
        }
    } else if (d.mOpenMode != 1) {
        return false;
    }
    if (!replacing) {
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
    }
    d.mCurrentSectionMode = 1;
    if (ProjectWriteSectionHeader())
        return true;
    // Withdraws the section that could not be started, so that the tables do not list it. After a
    // replacement this is the entry that was reused.
    d.mSectionPositions.RemoveLast();
    d.mSectionVersions.RemoveLast();
    d.mCurrentSection = -1;
    d.mCurrentSectionMode = 0;
    return false;
}

int KZel::ProjectGetExtensionSectionCount() const
{
    // Entry 0 is the main section and is not counted.
    return (mImpl && mImpl->mSectionPositions.GetCount() > 1) ? mImpl->mSectionPositions.GetCount() - 1 : 0;
}

int KZel::ProjectGetSectionVersion(int index) const
{
    // Zero stands for a section that does not exist. ProjectGetCurrentSectionVersion depends on
    // this when no section is open and the index is -1.
    if (!mImpl || index < 0 || index >= mImpl->mSectionVersions.GetCount())
        return 0;
    return mImpl->mSectionVersions.GetAt(index);
}

int KZel::ProjectGetCurrentSectionVersion() const
{
    return mImpl ? ProjectGetSectionVersion(mImpl->mCurrentSection) : 0;
}

// Reading the header and the sections.

void KZel::SetVersionRead(int64_t version)
{
    // The full number is kept for the support test and the error text, since a header can hold
    // more than an int. A header word of 4294967295 stays so here, while mFileVersion becomes
    // 2147483647. Callers must have checked mImpl.
    mImpl->mVersionRead = version;
    mImpl->mFileVersion = static_cast<int>(std::clamp<int64_t>(version, INT_MIN, INT_MAX));
}

bool KZel::BinaryReadHeader()
{
    if (!mImpl || !mImpl->mFile || !mImpl->mFile->IsOpened())
        return false;
    KChainedFile& file = *mImpl->mFile;
    const long start = file.GetPosition();
    unsigned char header[kBinaryHeaderSize];
    const bool read = file.Read(header, sizeof header) == sizeof header;
    // Comparing 21 bytes includes the zero after the twenty characters. On a mismatch the position
    // is restored, so that ASCIIReadHeader starts at the same place.
    if (!read || (std::memcmp(header, kBinaryMagic, 21) != 0 && std::memcmp(header, kOtherBinaryMagic, 21) != 0)) {
        file.SetPosition(start);
        return false;
    }
    const bool swap = header[22] != 0;
    uint32_t version = 0;
    // Without the swap flag the first byte is the lowest: 4C 1D 00 00 gives 7500. With the flag
    // the same version is stored as 00 00 1D 4C.
    for (int i = 0; i < 4; ++i)
        version |= static_cast<uint32_t>(header[23 + i]) << (swap ? 8 * (3 - i) : 8 * i);
    mImpl->mByteSwap = swap;
    SetVersionRead(version);
    return true;
}

bool KZel::ASCIIReadHeader()
{
    if (!mImpl || !mImpl->mFile || !mImpl->mFile->IsOpened())
        return false;
    KChainedFile& file = *mImpl->mFile;
    const long start = file.GetPosition();
    char line[kBannerLength + 1];
    const bool read = file.ReadString(line, sizeof line) != nullptr;
    file.SetPosition(start); // the records' parser reads the banner again, as comments
    if (!read)
        return false;
    Banner banner;
    const bool revision = ScanBanner(line, true, banner);
    if (!revision) {
        // The failed scan has left pieces behind, among them a blank in dot2, which would fail the
        // test for dots below.
        banner = Banner();
        if (!ScanBanner(line, false, banner))
            return false;
    }
    if (banner.mark != ';' || banner.dot1 != '.' || banner.dot2 != '.' || !SameNoCase(banner.word1, "project") ||
        !SameNoCase(banner.word2, "file"))
        return false;
    // The fixed versions apply only to a banner without a revision. With one, even this maker's
    // files go through the formula.
    const int64_t fixed = !revision && banner.name == "Cinedex" ? CinedexVersion(banner.major, banner.minor) : -1;
    // Banner 6.1.0 gives 6 * 1000 + 1 * 100 + 0 = 6100. The modulus on the major number keeps the
    // product from overflowing when the scanner returned INT64_MAX, and the result within
    // 4294965999, which fits 32 bits.
    SetVersionRead(fixed >= 0 ? fixed
                              : (banner.major % 4294966) * 1000 + (banner.minor % 10) * 100 + banner.revision % 100);
    return true;
}

bool KZel::ReadSectionPositionsFit()
{
    KChainedFile& file = *mImpl->mFile;
    const long position = file.GetPosition();
    // The size is found by moving to the end, after which the old position is restored for the
    // header reading that follows.
    file.Seek(kSeekEnd, 0);
    const long end = file.GetPosition();
    file.SetPosition(position);
    if (position >= 0 && end >= 0 && static_cast<uint64_t>(end) <= UINT32_MAX &&
        static_cast<uint64_t>(position) <= UINT32_MAX)
        return true;
    mImpl->mError.SetLastError(eWriteError, kPositionsTooLarge);
    return false;
}

bool KZel::ProjectReadHeader(bool reportUnknown, bool checkCrc, bool openMainSection, KZelFileHeaderInfo* info)
{
    if (!mImpl || !mImpl->mFile || !mImpl->mFile->IsOpened())
        return false;
    KZelImpl& d = *mImpl;
    // Cleared before anything is read, so that a file without these blocks does not seem to have
    // those of an earlier file.
    if (info) {
        info->mCreationTimeStampPresent = false;
        info->mDefaultRenderResolution.mIsValid = false;
    }
    // The binary form is tried first. When it fails the file is back at its start, which the ASCII
    // attempt needs.
    if (BinaryReadHeader()) {
        d.mBinary = true;
    } else if (ASCIIReadHeader()) {
        d.mBinary = false;
    } else if (reportUnknown) {
        d.mError.SetLastError(eFileCorrupted, KZelFilledText("File is corrupted %s", {d.mFullFileName}));
        return false;
    } else {
        // When the caller does not want unknown files reported, such a file is read as ASCII of
        // version 1000.
        SetVersionRead(1000);
        d.mBinary = false;
    }
    // Every position of the file must fit the 32 bits the records give them.
    if (!ReadSectionPositionsFit())
        return false;
    // Decided by the file header's number, before the extended header can replace mVersionRead.
    d.mEmbedded = d.mVersionRead >= 2000;
    uint32_t position = static_cast<uint32_t>(d.mFile->GetPosition());
    if (!ProjectReadExtendedHeader(position, info))
        return false;
    // Parsing the extended header has moved the file. In a binary file the position now lies
    // behind that header; in an ASCII file it is unchanged, and the main section is parsed from
    // there.
    d.mFile->SetPosition(static_cast<long>(position));
    const int64_t version = d.mVersionRead;
    // Tested only after the extended header is read, because the header word may say 3000 for an
    // older version. Version 7500 gives 7500 / 1000 = 7 and needs mZel7Support.
    if (version >= kFirstRefusedVersion || (version / 1000 == 7 && !d.mZel7Support)) {
        char text[128];
        std::snprintf(text, sizeof text, "ZEL file version %lld.%lld.%lld is not supported in this product",
                      static_cast<long long>(version / 1000), static_cast<long long>(version % 1000 / 100),
                      static_cast<long long>(version % 100));
        d.mError.SetLastError(eFileVersionNotSupportedYet, text);
        // The refused version remains as entry 0, so a caller can still ask
        // ProjectGetSectionVersion for it.
        d.mSectionVersions.Clear();
        d.mSectionVersions.Add(d.mFileVersion);
        return false;
    }
    if (d.mEncrypted) {
        if (checkCrc && !CheckCRC())
            return false;
        char key[16];
        const bool keyed = ReadEncryptionKey(key) && InstallEncryptedLayer(key, false);
        std::memset(key, 0, sizeof key);
        if (!keyed) {
            // An error recorded by the key reading is more exact than this one and is left in
            // place.
            if (d.mError.GetLastErrorID() < 0)
                d.mError.SetLastError(eFileCorrupted, KZelFilledText("File is corrupted %s", {d.mFullFileName}));
            return false;
        }
    }
    // The tables come last, because the main section begins behind the key when there is one.
    if (d.mBinary)
        BinaryReadSectionPosition();
    else
        ASCIIReadSectionPosition();
    return openMainSection ? ProjectOpenSection(0) : true;
}

bool KZel::ASCIIReadSectionPosition()
{
    if (!mImpl || !mImpl->mFile)
        return false;
    KZelImpl& d = *mImpl;
    // Leaves exactly one entry in each table, for the main section at the current position.
    // BinaryReadSectionPosition starts from this and adds the extensions.
    d.mSectionPositions.Clear();
    d.mSectionVersions.Clear();
    const long position = d.mFile->GetPosition();
    d.mSectionPositions.Add(static_cast<uint32_t>(std::clamp<long>(position, 0, UINT32_MAX)));
    d.mSectionVersions.Add(d.mFileVersion);
    return true;
}

bool KZel::BinaryReadSectionPosition()
{
    if (!ASCIIReadSectionPosition())
        return false;
    KZelImpl& d = *mImpl;
    const uint32_t mainStart = d.mSectionPositions.GetAt(0);
    d.mFile->Seek(kSeekEnd, 0);
    const long end = d.mFile->GetPosition();
    uint32_t limit = static_cast<uint32_t>(std::clamp<long>(end, 0, UINT32_MAX));
    // A checksum found at the end is no part of the last section.
    limit -= std::min(limit, d.mChecksumSize);
    // Walking back from the end meets the extension sections last first.
    std::vector<std::pair<uint32_t, int>> extensions;
    uint32_t start = 0, version = 0;
    // Each footer leads to its section's start, and the footer of the section before ends right
    // there. If the last footer names 512, the next look ends at 512 and may find the main
    // section's, with start 0. Requiring start < limit makes the positions fall with each step, so
    // the loop ends.
    while (BinaryReadExtensionCode(limit, start, version) && start < limit) {
        const int clamped = static_cast<int>(std::min<uint32_t>(version, INT_MAX));
        // The main section's footer gives only its version; its position is already known. A
        // stored 0 leaves the file's version in place.
        if (start == 0) {
            if (version != 0)
                d.mSectionVersions.SetAt(0, clamped);
            break;
        }
        extensions.emplace_back(start, version == 0 ? 4000 : clamped);
        limit = start;
    }
    // Added in reverse, so that index 1 is the first extension in the file.
    for (auto it = extensions.rbegin(); it != extensions.rend(); ++it) {
        if (d.mSectionPositions.Add(it->first) < 0 || d.mSectionVersions.Add(it->second) < 0)
            break;
    }
    // If only the version could not be added, the position without a partner is dropped to keep
    // the tables parallel.
    if (d.mSectionVersions.GetCount() != d.mSectionPositions.GetCount())
        d.mSectionPositions.RemoveLast();
    d.mFile->SetPosition(static_cast<long>(mainStart));
    return true;
}

bool KZel::BinaryReadExtensionCode(uint32_t endPosition, uint32_t& sectionStart, uint32_t& version)
{
    if (!mImpl || !mImpl->mFile || !mImpl->mFile->IsOpened())
        return false;
    KChainedFile& file = *mImpl->mFile;
    // Footers end at multiples of 16, so up to 15 bytes after one are ignored: an end of 1290
    // rounds to 1280, and the block is sought at 1280 - 128 - 16 = 1136.
    const uint32_t rounded = endPosition - endPosition % 16;
    bool found = false;
    if (rounded >= kExtensionBlockSize + sizeof kClosingMagic) {
        const uint32_t block = rounded - kExtensionBlockSize - sizeof kClosingMagic;
        unsigned char bytes[kExtensionBlockSize + sizeof kClosingMagic];
        file.SetPosition(static_cast<long>(block));
        if (file.Read(bytes, sizeof bytes) == sizeof bytes &&
            std::memcmp(bytes + kExtensionBlockSize, kClosingMagic, sizeof kClosingMagic) == 0) {
            uint32_t offset = 0, stored = 0;
            std::memcpy(&offset, bytes, 4);
            std::memcpy(&stored, bytes + 4, 4);
            offset = Swapped(FromLittleEndian(offset), mImpl->mByteSwap);
            stored = Swapped(FromLittleEndian(stored), mImpl->mByteSwap);
            // A distance past the start of the file names no section.
            if (offset <= block) {
                // The reverse of the writer's step: a block at 1136 with the distance 624 gives
                // the section start 1136 - 624 = 512.
                sectionStart = offset == 0 ? 0 : block - offset;
                version = stored;
                found = true;
            }
        }
    }
    // Done on success and failure alike, since ProjectCreateExtensionSection goes on writing from
    // here.
    file.SetPosition(static_cast<long>(endPosition));
    return found;
}

int KZel::BinaryReadSectionFooter(char* sixteenBytes)
{
    if (!mImpl || !mImpl->mFile || !sixteenBytes)
        return 0;
    KChainedFile& file = *mImpl->mFile;
    const long position = file.GetPosition();
    const uint64_t read = file.Read(sixteenBytes, 16);
    // The bytes are only looked at: the position is put back, and the count tells the caller
    // whether all sixteen were there.
    file.SetPosition(position);
    return static_cast<int>(read);
}

bool KZel::BinaryReadSectionHeader()
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return false;
    KZelImpl& d = *mImpl;
    KZelFieldList& list = *d.mCurrentFieldList;
    char identifier[16] = {};
    bool haveIdentifier = false;
    if (KZelField* field = list.FindField("FileId")) {
        int size = 0;
        const void* bytes = field->GetInstance(0)->GetValueR(0, d.mByteSwap, &size);
        if (bytes)
            std::memcpy(identifier, bytes, static_cast<size_t>(std::min(size, 16)));
        haveIdentifier = true;
    } else if (KZelField* source = list.FindField("Source")) {
        const char* text = source->GetInstance(0)->GetValueC(0, d.mByteSwap);
        std::memcpy(identifier, text, strnlen(text, sizeof identifier)); // zeros after a shorter text
        haveIdentifier = true;
    }
    bool haveTime = false;
    if (KZelField* field = list.FindField("CreationTime")) {
        // Has to happen before TestSourceCheck, which builds its key from the creation time set
        // here.
        SetCreationTime(field->GetInstance(0)->GetValueC(0, d.mByteSwap));
        haveTime = true;
    }
    char check[16] = {};
    // Expects the file to stand directly after the section's records, where parsing has left it.
    const int read = BinaryReadSectionFooter(check);
    if (haveIdentifier && haveTime)
        return read == 16 && TestSourceCheck(check, identifier);
    // The writer stores both fields together, so a section with only one of them is refused.
    if (haveIdentifier || haveTime)
        return false;
    // An old section without a header: only something after the last one is suspect.
    return !(d.mCurrentSection == d.mSectionPositions.GetCount() - 1 && read > 0);
}

bool KZel::ProjectOpenSection(int index)
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    if (d.mCurrentSection != -1)
        return false;
    if (index < 0 || index >= d.mSectionPositions.GetCount()) {
        d.mError.SetLastErrorID(eSectionDoesNotExist);
        return false;
    }
    // Set before parsing because BinaryReadSectionHeader compares it with the last index.
    // ProjectClearSection sets it back to -1 on failure.
    d.mCurrentSection = index;
    // The kept list has been parsed and checked before, so neither is repeated.
    if (index == 0 && d.mMainFieldListKept) {
        d.mSectionFieldList = d.mCurrentFieldList = d.mMainFieldList;
    } else {
        KZelFieldList* list = new KZelFieldList(d.mFile, d.mSectionPositions.GetAt(index), d.mBinary, d.mByteSwap,
                                                nullptr, 0, SharedText(d.mFullFileName, d.mFile, d.mBinary, d.mAsciiText));
        if (list)
            list->SetSectionLevel();
        d.mSectionFieldList = d.mCurrentFieldList = list;
        if (!list || !list->Parse() || (d.mBinary && !BinaryReadSectionHeader())) {
            // Deletes the new list, which is not yet marked as kept.
            ProjectClearSection();
            d.mError.SetLastErrorID(eFileCorrupted);
            return false;
        }
        // Marked as kept only after parsing and header check have succeeded. From then on
        // ProjectClearSection rewinds this list and does not delete it.
        if (index == 0) {
            d.mMainFieldList = list;
            d.mMainFieldListKept = true;
        }
    }
    d.mCurrentSectionMode = 0;
    if (d.mBinary)
        BinaryReadSectionPassword();
    return true;
}

bool KZel::ProjectOpenMainSection() { return ProjectOpenSection(0); }

// Extension 0 is section 1. The limit keeps the addition from overflowing.
bool KZel::ProjectOpenExtensionSection(int index) { return index < INT_MAX && ProjectOpenSection(index + 1); }

bool KZel::ProjectReadExtendedHeader(uint32_t& position, KZelFileHeaderInfo* info)
{
    if (!mImpl || !mImpl->mFile)
        return false;
    KZelImpl& d = *mImpl;
    KZelFieldList block(d.mFile, position, d.mBinary, d.mByteSwap, nullptr, 0, SharedText(d.mFullFileName, d.mFile, d.mBinary, d.mAsciiText));
    block.SetSectionLevel();
    uint32_t next = position;
    if (!block.SetPositionToFirstBlock("ZELHeaderExtension", next))
        return true; // no extended header: the version of the file header stands
    if (d.mBinary)
        position = next;
    if (!block.Parse()) {
        d.mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    // The field readers work on mCurrentFieldList, so it points to the local list for a while. It
    // must be put back before returning, because that list ends with this method.
    KZelFieldList* const previous = d.mCurrentFieldList;
    d.mCurrentFieldList = &block;
    const int headerVersion = FieldReadI("ZELHeaderVersion", 0);
    // Replaces the file header's version. If the field is absent, the version becomes 0.
    SetVersionRead(FieldReadI("ZELVersion", 0));
    if (info)
        info->mFileVersion = d.mFileVersion;
    bool result = true;
    if (d.mBinary) {
        const int encryption = FieldReadI("EncryptionType", 0);
        if (encryption == 0 || encryption == 1) {
            d.mEncrypted = encryption == 1;
        } else {
            d.mError.SetLastError(eFileVersionNotSupportedYet, "Encryption type is not supported");
            // An unknown type fails the call, but the remaining blocks are still read into info.
            // Only the subclass's own records are skipped.
            result = false;
        }
    }
    if (headerVersion > 1000 && info && FieldReadBegin("CurrentCameraResolution")) {
        if (FieldReadBlockBegin()) {
            KDefaultRenderResolution& resolution = info->mDefaultRenderResolution;
            resolution.mCameraName = FieldReadC("CameraName", "");
            resolution.mResolutionMode = FieldReadC("CameraResolutionMode", "");
            resolution.mResolutionW = FieldReadD("CameraResolutionW", 0.0);
            resolution.mResolutionH = FieldReadD("CameraResolutionH", 0.0);
            resolution.mIsValid = true;
            FieldReadBlockEnd();
        }
        FieldReadEnd();
    }
    if (headerVersion > 1001 && info) {
        if (FieldReadBegin("CreationTimeStamp")) {
            if (FieldReadBlockBegin()) {
                if (FieldReadI("Version", 0) > 999) {
                    kLocalTime& t = info->mCreationTimeStamp;
                    info->mCreationTimeStampPresent = true;
                    t.mYear = FieldReadI("Year", 0);
                    t.mMonth = FieldReadI("Month", 0);
                    t.mDay = FieldReadI("Day", 0);
                    t.mHour = FieldReadI("Hour", 0);
                    t.mMinute = FieldReadI("Minute", 0);
                    t.mSecond = FieldReadI("Second", 0);
                    t.mMilliSecond = FieldReadI("Millisecond", 0);
                }
                FieldReadBlockEnd();
            }
            FieldReadEnd();
        }
        info->mCreator = FieldReadC("Creator", "");
    }
    if (headerVersion > 1002 && info && FieldReadBegin("OtherFlags")) {
        if (FieldReadBlockBegin()) {
            info->mIOPlugin = FieldReadI("FlagIOPlugin", 0) == 1;
            FieldReadBlockEnd();
        }
        FieldReadEnd();
    }
    if (result && info)
        result = info->ReadExtendedHeaderInformation(this);
    d.mCurrentFieldList = previous;
    return result;
}

// Extended header.

bool KZel::ProjectWrite_BeginExtendedHeader()
{
    // Opens the field and block that ProjectWrite_EndExtendedHeader closes; what is written
    // between the two calls lies inside the extended header.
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
    // A resolution without a mode is left out even when it is marked valid.
    if (info && info->mDefaultRenderResolution.mIsValid && !info->mDefaultRenderResolution.mResolutionMode.IsEmpty()) {
        const KDefaultRenderResolution& resolution = info->mDefaultRenderResolution;
        WholeBlock(*this, "CurrentCameraResolution", [&] {
            FieldWriteC("CameraName", resolution.mCameraName);
            FieldWriteC("CameraResolutionMode", resolution.mResolutionMode);
            FieldWriteD("CameraResolutionW", resolution.mResolutionW);
            FieldWriteD("CameraResolutionH", resolution.mResolutionH);
        });
    }
    // The time comes from the engine, not from info, so this stamp agrees with the CreationTime of
    // the sections.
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
    // The flag is written only for a writer that is not genuine, and the reader takes exactly the
    // value 1 as set.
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
    // Milliseconds are cut to hundredths, so that 0 to 999 becomes 0 to 99 and fits two digits.
    const int values[7] = {t.mYear, t.mMonth, t.mDay, t.mHour, t.mMinute, t.mSecond, t.mMilliSecond / 10};
    char text[17] = {};
    int at = 0;
    for (const scrambling::TimeFieldLayout& layout : scrambling::kTimeLayout) {
        // LastDigits ensures that each number fills exactly its layout's width, so the offset can
        // advance by that width without looking at the result.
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
    // Three passes, each working on the result of the one before: the identifier table with the
    // time key, then with the source check table, then with the time key again. TestSourceCheck
    // must undo them in reverse order.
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
    // Both sides should now be back at the identifier table: the check after three steps, the
    // identifier after the one that EncryptSourceCheck applied. They match only if the same
    // creation time was used for both. The two buffers are overwritten and must hold 16 bytes
    // each.
    scrambling::Unchain(id, key, id);
    return std::memcmp(c, id, 16) == 0;
}

void KZel::EncryptSourceCheck(char* data, char* key)
{
    // Works in place, so the caller's data is replaced; with a null argument nothing happens.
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
