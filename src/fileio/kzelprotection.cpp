// Encrypted files, the checksum test and password records.

#include "fileio/kcrcfile.h"
#include "fileio/kencryptedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfield.h"
#include "fileio/kzelfieldlist.h"
#include "fileio/kzelimpl.h"
#include "fileio/kzelscrambling.h"
#include "platform/random.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

namespace {

// Takes as long for every pair of texts of the same lengths, wherever they differ.
bool SameText(const char* left, const char* right)
{
    const size_t leftLength = std::strlen(left);
    const size_t rightLength = std::strlen(right);
    // The loop runs to the longer length, and the shorter text counts as zero bytes past its end.
    // For "ab" and "abc" that is three rounds, the last comparing 0 with 'c'.
    const size_t length = std::max(leftLength, rightLength);
    // Unequal lengths set this from the start. Being volatile, it must be read and written in each
    // round, so the loop can't be cut short at the first difference.
    volatile unsigned char difference = leftLength == rightLength ? 0 : 1;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char a = i < leftLength ? static_cast<unsigned char>(left[i]) : 0;
        const unsigned char b = i < rightLength ? static_cast<unsigned char>(right[i]) : 0;
        difference = static_cast<unsigned char>(difference | (a ^ b));
    }
    return difference == 0;
}

// The key repeats every five bytes: index 7 uses key byte 2. Both password routines ask for it
// from index 1 on, since the first character is combined with kChainStart instead.
unsigned char KeyByte(size_t i) { return static_cast<unsigned char>(scrambling::kPasswordKey[i % 5]); }

} // namespace

// Encryption and checksum.

bool KZel::CheckCRC()
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    // True also means that no test applies: the file was created for writing, is not open, is
    // ASCII or is not encrypted. Only a checksum that was tested and found wrong gives false here.
    if (d.mOpenMode == 1 || !d.mBaseFile || !d.mBaseFile->IsOpened() || !d.mBinary || !d.mEncrypted)
        return true;
    KCrcFile checksum(0, d.mBaseFile, KChainedFile::eRead, false);
    if (checksum.CheckCrc()) {
        d.mChecksumSize = 4;
        return true;
    }
    d.mError.SetLastErrorID(eCrcCheckFailed);
    return false;
}

bool KZel::WriteEncryptionKey(char* key)
{
    if (!key || !CanWrite())
        return false;
    unsigned char block[scrambling::kKeyBlockSize];
    // A block that began with a null record's 13 zero bytes would be passed over as one by a
    // reader of the extended header.
    static const unsigned char kNullRecord[13] = {};
    bool drawn = false;
    // Up to four draws. One that fails, or that begins with 13 zero bytes, is thrown away and
    // drawn again.
    for (int attempt = 0; attempt < 4 && !drawn; ++attempt)
        drawn = platform::RandomBytes(block, sizeof block) && std::memcmp(block, kNullRecord, sizeof kNullRecord) != 0;
    if (!drawn) {
        RecordError(eWriteError, "No random bytes for the encryption key");
        return false;
    }
    // The caller's key is filled only once the whole block is written without a file error, so a
    // failed write leaves it as it was.
    const bool written = WriteBytes(block, sizeof block) && mImpl->mFile->GetError() == 0;
    if (written)
        std::memcpy(key, block + scrambling::kKeyOffset, scrambling::kKeySize);
    std::memset(block, 0, sizeof block);
    if (!written)
        RecordError(eWriteError, nullptr);
    return written;
}

bool KZel::ReadEncryptionKey(char* key)
{
    if (!key || !mImpl || !mImpl->mFile || !mImpl->mFile->IsOpened())
        return false;
    unsigned char block[scrambling::kKeyBlockSize];
    // A short read leaves the key untouched and records no error here; the caller learns of it
    // from the result alone.
    const bool read = mImpl->mFile->Read(block, sizeof block) == sizeof block;
    if (read)
        std::memcpy(key, block + scrambling::kKeyOffset, scrambling::kKeySize);
    std::memset(block, 0, sizeof block);
    return read;
}

bool KZel::InstallEncryptedLayer(const char* key, bool writing)
{
    KZelImpl& d = *mImpl;
    // The current position becomes the start of the enciphered part, so the file must already
    // stand there. It must also fit an int, which is what the layer is given.
    const long start = d.mFile->GetPosition();
    if (start < 0 || start > INT_MAX) {
        RecordError(writing ? eWriteError : eFileCorrupted, "File too large for its encrypted part");
        return false;
    }
    // The new layer owns the stack below it.
    KEncryptedFile* layer = new KEncryptedFile(key, static_cast<int>(start), d.mFile,
                                               writing ? KChainedFile::eWrite : KChainedFile::eRead, true);
    if (!layer) {
        RecordError(writing ? eWriteError : eReadError, "Out of memory for the encrypted layer");
        return false;
    }
    // Reads and writes through mFile now pass the layer, while mBaseFile still names the file
    // below, which CheckCRC reads.
    d.mFile = layer;
    d.mEncryptionStart = start;
    return true;
}

// Passwords.

void KZel::EncryptPasswordV1(KString plain, KString& scrambled)
{
    // The empty password still scrambles its terminating zero: it is stored as one character.
    const size_t length = std::max<size_t>(plain.GetLen(), 1);
    const char* s = plain.Buffer();
    // Each byte is chained to the scrambled byte before it: r[2] = s[2] ^ r[1] ^ key byte 2. An
    // empty password gives the single byte kChainStart.
    std::string r(length, '\0');
    r[0] = static_cast<char>(static_cast<unsigned char>(s[0]) ^ scrambling::kChainStart);
    for (size_t i = 1; i < length; ++i)
        r[i] = static_cast<char>(static_cast<unsigned char>(s[i]) ^ static_cast<unsigned char>(r[i - 1]) ^ KeyByte(i));
    scrambled = KString(r.data(), r.size());
}

void KZel::DecryptPasswordV1(KString scrambled, KString& plain)
{
    const size_t length = scrambled.GetLen();
    const char* r = scrambled.Buffer();
    std::string s(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        // The chain runs over scrambled bytes, which are all at hand, so undoing a byte needs no
        // earlier result: s[2] = r[2] ^ r[1] ^ key byte 2.
        const unsigned char previous = i == 0 ? scrambling::kChainStart : static_cast<unsigned char>(r[i - 1]);
        s[i] = static_cast<char>(static_cast<unsigned char>(r[i]) ^ previous ^ (i == 0 ? 0 : KeyByte(i)));
    }
    plain = KString(s.c_str()); // a password is a text: it ends at its first zero
}

bool KZel::WritePassword(const char* password)
{
    if (!mImpl || !password)
        return false;
    KZelImpl& d = *mImpl;
    // A password goes only into a binary section open for writing, at its top level and not within
    // a block, and not while one is already in force.
    if (d.mPasswordProtected || !d.mBinary || d.mCurrentFieldList != d.mSectionFieldList ||
        d.mCurrentSectionMode != 1 || d.mCurrentSection < 0)
        return false;
    KString scrambled;
    EncryptPasswordV1(password, scrambled);
    // A zero byte would end the stored text early: such a password could never be checked.
    if (std::memchr(scrambled.Buffer(), 0, scrambled.GetLen()))
        return false;
    FieldWriteS("NodeId", scrambled);
    // An error held from before the call also ends here, so the password counts as set only when
    // no error stands.
    if (d.mError.GetLastErrorID() >= 0)
        return false;
    d.mPasswordProtected = true;
    d.mStoredPassword = scrambled;
    return true;
}

bool KZel::CheckPassword(const char* password)
{
    if (!mImpl)
        return false;
    KZelImpl& d = *mImpl;
    if (!d.mPasswordProtected)
        return true;
    if (!password)
        return false;
    KString plain;
    DecryptPasswordV1(d.mStoredPassword, plain);
    if (!SameText(plain.Buffer(), password))
        return false;
    // Once matched, the password is no longer asked for: later calls return true for any text
    // until a password is written or read again.
    d.mPasswordProtected = false;
    return true;
}

void KZel::BinaryReadSectionPassword()
{
    if (!mImpl)
        return;
    KZelImpl& d = *mImpl;
    // Cleared first, so that a section without a password record does not keep the one of the
    // section before.
    d.mStoredPassword.Empty();
    d.mPasswordProtected = false;
    if (!d.mSectionFieldList)
        return;
    KZelField* field = d.mSectionFieldList->FindField("NodeId");
    // The second name is tried only when the first is absent; a "NodeId" field without instances
    // ends the search with no password.
    if (!field)
        field = d.mSectionFieldList->FindField("Param2a");
    if (!field || field->GetInstanceCount() == 0)
        return;
    d.mStoredPassword = field->GetInstance(0)->GetValueC(0, d.mByteSwap);
    d.mPasswordProtected = true;
}

} // namespace zelsdk_2012_0
