#ifndef ZEL_FILEIO_KZEL_H
#define ZEL_FILEIO_KZEL_H

#include "core/kdatetime.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "core/ktime.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelFileHeaderInfo;
class KZelReader;
class KZelWriter;
class KZelXRefManager;

/// The field engine: reads and writes one native scene file (a project) at a time, as records
/// with names, typed values and nested blocks, in binary or ASCII form, with the file header,
/// the extended header, sections and the footers that let a reader find every section.
///
/// Failures are answered by bool (or null, or an empty text) and explained by the engine's
/// error, which is sticky: once one is held, nothing more is written for the engine's life.
class KZel
{
public:
    enum EError : int
    {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet,
        eFileVersionNotSupportedAnymore,
        eFileNotOpened,
        eFileNotCreated,
        eDirectoryNotCreated,
        eCrcCheckFailed,
        eSectionDoesNotExist,
        eOperationCanceled,
        eCountError,
        eInvalidData,
        eWriteError,
        eReadError,
        eErrorCount
    };

    /// Where the engine takes the creation time of a new project from.
    typedef void (*KZelClock)(kLocalTime& time);

    KZel();
    virtual ~KZel();
    KZel(const KZel&) = delete;
    KZel& operator=(const KZel&) = delete;

    // Creating. A project created by path is written to a temporary file in the target's
    // folder and renamed over the target when it closes without an error; until then (and
    // after any failure) the old file stays as it was.

    /// Opens the file for writing and writes nothing. The name gets ".zel" unless its extension
    /// is "zel" or "tmp". True also when the file could not be opened: the header's writing
    /// reports that.
    bool ProjectCreateEmpty(const char* name, KZelWriter* writer, int version, bool binary, bool encrypted);
    /// ProjectCreateEmpty with the version of the header information, then the header.
    bool ProjectCreate(const char* name, KZelWriter* writer, bool binary, bool encrypted,
                       KZelFileHeaderInfo* info = nullptr);
    /// Writes into a memory block that grows as needed: the caller's block (from the
    /// allocation hooks) or, for null, a new one. ProjectClose hands the block out; a block the
    /// engine made that nobody takes is freed with the project.
    bool ProjectCreate(void* buffer, unsigned int size, KZelWriter* writer, bool binary, bool encrypted,
                       KZelFileHeaderInfo* info = nullptr);
    /// Writes to the name exactly as given, keeping the creation time the engine holds.
    bool ProjectCreateDirect(const char* name, KZelWriter* writer, bool binary, bool encrypted,
                             KZelFileHeaderInfo* info = nullptr);
    /// The file header, the extended header block and the opening of the main section.
    bool ProjectWriteHeader(KZelFileHeaderInfo* info);

    /// Closes the project, writing the footer of a section being written. For a memory
    /// project, buffer and size receive the block and the bytes written; the block then
    /// belongs to the caller (free it with ZelSdkFree). False when a write, the flush or the
    /// close failed, or when a project being written holds an error.
    bool ProjectClose(void** buffer = nullptr, uint32_t* size = nullptr);
    /// Closes a project still open, clears everything and makes a new bottom layer.
    void ProjectReset();
    /// Drops the project (a file being written is not completed); keeps the settings, the
    /// creation time and the error.
    void ProjectClear();

    /// The name with ".zel" unless its extension is "zel", then with the extension ".tmp".
    /// Valid until the next call.
    const char* GetTmpProjectName(const char* name);
    /// Renames the temporary twin of name over the final file and removes the older data
    /// folder. On failure, message (when given) receives the reason.
    bool SwapFromTmpProject(const char* name, KString* message = nullptr);

    // Errors.
    KError& GetError();
    /// An EError number, -1 when none is held.
    int GetLastErrorID() const;
    const char* GetLastErrorString() const;

    // Settings and state.
    bool IsBinary() const;
    bool IsEncrypted() const;
    bool IsEmbedded() const;
    void SetEmbedded(bool embedded);
    unsigned int GetFileVersionNumber() const;
    unsigned int CacheSize() const;
    void CacheSize(unsigned int kilobytes);
    bool IsPasswordProtected() const;
    bool GetHaveLoadedEmbededFile() const;
    bool Zel7Support() const;
    /// Also sets the ASCII wrap width: 256 when on, 120 when off.
    void Zel7Support(bool support);
    /// True only when both the compression and Zel7Support are on.
    bool CompressArrays() const;
    void CompressArrays(bool compress);
    int CompressMinimumSize() const;
    void CompressMinimumSize(int bytes);
    int CompressLevel() const;
    void CompressLevel(int level);
    bool IsBeforeVersion6() const;
    void SetIsBeforeVersion6(bool before);
    int ProjectGetCurrentSection() const;
    int ProjectGetCurrentSectionMode() const;
    void ProjectSetXRefManager(const KZelXRefManager* manager);
    const KZelXRefManager* ProjectGetXRefManager() const;
    const char* GetFilename() const;
    /// The bottom memory file's block and length; null without a project.
    void* GetMemoryFileInfo(uint32_t& size) const;
    void CheckValidityOfFieldName(const char* name);
    /// Null restores the local clock. Kept across projects.
    void SetClock(KZelClock clock);

    // File header, sections and footer.
    static void ProjectConvertVersionNumber(int version, int& major, int& minor, int& revision);
    void BinaryWriteHeader();
    void ASCIIWriteHeader();
    bool ProjectWrite_BeginFileHeader();
    bool ProjectWrite_EndFileHeader();
    bool ProjectWriteSectionHeader();
    /// "YYYY-MM-DD hh:mm:ss:mmm" of the creation time.
    KString GetCreationTime() const;
    /// Reads the fields the text supplies into the creation time; the others stay.
    void SetCreationTime(KString text);
    bool BinaryWriteExtensionCode(uint32_t sectionStart, uint32_t version);
    void BinaryWriteSectionFooter();
    void ProjectCloseSection();
    bool ProjectClearSection();
    bool ProjectCreateExtensionSection(bool overwriteLast = false);
    int ProjectGetExtensionSectionCount() const;
    int ProjectGetSectionVersion(int index) const;
    int ProjectGetCurrentSectionVersion() const;

    // Extended header.
    bool ProjectWrite_BeginExtendedHeader();
    bool ProjectWrite_WriteExtendedHeader(const KZelFileHeaderInfo* info);
    bool ProjectWrite_EndExtendedHeader();
    bool ProjectWriteExtendedHeader(KZelFileHeaderInfo* info);

    // Identifier and source checks (16 bytes each).
    void CreateSourceCheck(char* check);
    bool TestSourceCheck(char* check, char* identifier);
    void EncryptSourceCheck(char* data, char* key);
    void DecryptSourceCheck(char* data, const char* key);
    /// The creation time as the 16 digits the identifier is derived from.
    KString GetMangledCreationTime() const;

    // Folders beside the scene file.
    /// The data folder (the project name with ".zld" and "/") when it exists or, with create,
    /// once created; else empty.
    KString GetDataDirectory(bool create);

    // Record writing. Each value writer has an unnamed form, which adds values to the open
    // field, and a named form, which writes a whole field: begin, the values, end.
    void FieldWriteBegin(const char* name);
    void FieldWriteEnd();
    void FieldWriteBlockBegin();
    void FieldWriteBlockBegin(const char* name);
    void FieldWriteBlockEnd();
    void FieldWriteObjectBegin(const char* name, const char* reference, const char* type = nullptr);
    void FieldWriteObjectEnd();
    void WriteComments(const char* text);
    /// The largest raw value the current form takes.
    int GetFieldRMaxChunkSize() const;

    void FieldWriteCH(char value);
    void FieldWriteCH(const char* name, char value);
    void FieldWriteC(const char* text);
    void FieldWriteC(const char* name, const char* text);
    void FieldWriteS(const char* text);
    void FieldWriteS(const KString& text);
    void FieldWriteS(const char* name, const char* text);
    void FieldWriteS(const char* name, const KString& text);
    void FieldWriteObjectReference(const char* reference);
    void FieldWriteObjectReference(const char* name, const char* reference);
    void FieldWriteB(bool value);
    void FieldWriteB(const char* name, bool value);
    void FieldWriteByte(signed char value);
    void FieldWriteByte(const char* name, signed char value);
    void FieldWriteUByte(unsigned char value);
    void FieldWriteUByte(const char* name, unsigned char value);
    void FieldWriteShort(short value);
    void FieldWriteShort(const char* name, short value);
    void FieldWriteUShort(unsigned short value);
    void FieldWriteUShort(const char* name, unsigned short value);
    void FieldWriteI(int value);
    void FieldWriteI(const char* name, int value);
    void FieldWriteUI(unsigned int value);
    void FieldWriteUI(const char* name, unsigned int value);
    void FieldWriteLL(int64_t value);
    void FieldWriteLL(const char* name, int64_t value);
    void FieldWriteULL(uint64_t value);
    void FieldWriteULL(const char* name, uint64_t value);
    void FieldWriteF(float value);
    void FieldWriteF(const char* name, float value);
    void FieldWriteD(double value);
    void FieldWriteD(const char* name, double value);
    void FieldWriteFn(const float* values, unsigned int count);
    void FieldWriteFn(const char* name, const float* values, unsigned int count);
    void FieldWrite3F(const float* values);
    void FieldWrite3F(const char* name, const float* values);
    void FieldWrite4F(const float* values);
    void FieldWrite4F(const char* name, const float* values);
    void FieldWriteDn(const double* values, unsigned int count);
    void FieldWriteDn(const char* name, const double* values, unsigned int count);
    void FieldWrite3D(const double* values);
    void FieldWrite3D(const char* name, const double* values);
    void FieldWrite4D(const double* values);
    void FieldWrite4D(const char* name, const double* values);
    /// Ticks ('L') in a section of version 2001 or later, else seconds ('D').
    void FieldWriteT(KTime time);
    void FieldWriteT(const char* name, KTime time);
    void FieldWriteTS(KTimeSpan span);
    void FieldWriteTS(const char* name, KTimeSpan span);
    void FieldWriteR(const void* data, int size);
    void FieldWriteR(const char* name, const void* data, int size);

    struct KZelImpl;

private:
    // Record writing steps shared by the value writers.
    void RecordError(int id, const char* text);
    bool CanWrite() const;
    bool CanWriteValue();
    void FinishWrite();
    bool WriteBytes(const void* data, uint64_t count);
    bool Position32(uint32_t& position);
    bool AddValueBytes(uint64_t bytes);
    void AddToColumn(uint64_t count);
    void CompleteRecord(uint32_t endOffset);
    void WriteNullRecord();
    void WriteSpaces(uint64_t count);
    void AsciiIndent(int depth);
    void AsciiWrap();
    void PutBinaryValue(char code, uint64_t bits, int size);
    void PutAsciiValue(const char* text, int length);
    void WriteInteger(char code, int size, uint64_t bits, bool isSigned);
    void WriteSigned(char code, int size, int64_t value);
    void WriteUnsigned(char code, int size, uint64_t value);
    void WriteFloatValue(float value);
    void WriteDoubleValue(double value);
    void WriteTimeValue(KTime time);
    void WriteText(const char* text);

    // Project steps.
    KString GetDirectory(bool create, const char* extension);
    void TakeCreationTime();
    void TakeVersion(KZelFileHeaderInfo* info);
    void BeginCreate(KZelWriter* writer, bool binary, bool encrypted);
    bool OpenForCreate(const KString& path);
    bool CloseTopLayer(void** buffer, uint32_t* size);
    void DropMemoryBlock();

    KZelImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
