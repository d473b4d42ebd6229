#ifndef ZEL_FILEIO_KZEL_H
#define ZEL_FILEIO_KZEL_H

#include "core/kdatetime.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "core/ktime.h"

#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

class KFile;
class KZelField;
class KZelFieldInstance;
class KZelFileHeaderInfo;
class KZelReader;
class KZelWriter;
class KZelXRefManager;
template <class T>
class KZelArrayInto;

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

    /// Extracts the media file held by the current record (a "Content" record) to a new file
    /// and points fileName (the media file's full path when it was embedded) and
    /// relativeFileName (its path relative to the scene) at it. The folder is extractFolder,
    /// else the media folder of the project, else a private temporary folder. Only the plain
    /// name of fileName is used: nothing is ever written outside the folder, nothing there is
    /// overwritten and no link is followed; a name already taken goes to the next free "n/"
    /// subfolder. When no file can be created, an existing file of that name is pointed at
    /// instead. isFileCreated, when given, tells whether a file was written. False, with both
    /// names unchanged, when the media file is found nowhere.
    virtual bool FieldReadEmbeddedFile(KString& fileName, KString& relativeFileName, const char* extractFolder,
                                       bool* isFileCreated = nullptr);
    /// A new file, made exclusively for an embedded file of that name in folder by the rule
    /// of FieldReadEmbeddedFile: only the plain name counts, a name this project used or that
    /// is taken on disk goes to the next free "n/" subfolder, and no link is followed. Null,
    /// with target empty, when the name is not plain or nothing can be made there; the caller
    /// closes the file.
    std::FILE* CreateEmbeddedFile(const KString& folder, const KString& name, KString& target);
    /// The user's own folder under the temporary folder (mode 0700), made on first use; empty
    /// when it cannot be made.
    KString GetPrivateMediaFolder();
    /// The length of the file being read, in bytes; -1 without one.
    int64_t GetFileLength();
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

    // Opening. Each opening reads the file header, the extended header (into info, when given)
    // and the section table, and with openMainSection opens the main section. Reading never
    // changes the file: a path is opened read-only. checkCrc asks for the checksum test of an
    // encrypted file. A failed opening closes the file and says why in the error.

    /// The file at the path or, when the folder of the path with ".zld" exists, its
    /// "Project.txt" or "Project.bin".
    bool ProjectOpen(const char* name, KZelReader* reader, bool checkCrc, bool openMainSection,
                     KZelFileHeaderInfo* info = nullptr);
    /// The bytes of a memory block, which stays the caller's and must outlive the project.
    bool ProjectOpen(void* buffer, uint32_t size, KZelReader* reader, bool checkCrc, bool openMainSection,
                     KZelFileHeaderInfo* info = nullptr);
    /// The caller's open file, which the project does not own. A file open for reading and
    /// writing may take further sections (ProjectCreateExtensionSection).
    bool ProjectOpen(KFile* file, KZelReader* reader, bool checkCrc, bool openMainSection,
                     KZelFileHeaderInfo* info = nullptr);
    /// The path as given, without looking for a data folder; a file that starts with neither
    /// header is read as an old ASCII file of version 1000.
    bool ProjectOpenDirect(const char* name, KZelReader* reader, bool checkCrc, bool openMainSection,
                           KZelFileHeaderInfo* info = nullptr);
    /// The header, extended header and section table at the current position. reportUnknown:
    /// a file with neither header is an error rather than an old ASCII file.
    bool ProjectReadHeader(bool reportUnknown, bool checkCrc, bool openMainSection, KZelFileHeaderInfo* info);
    /// Reads the "ZELHeaderExtension" block at position, if the file has one; in a binary file
    /// position then moves past it.
    bool ProjectReadExtendedHeader(uint32_t& position, KZelFileHeaderInfo* info);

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
    /// The binary header at the current position; when it is not one, the position stays.
    bool BinaryReadHeader();
    /// The ASCII banner at the current position; the position stays in any case.
    bool ASCIIReadHeader();
    /// The section table, found by walking the footers back from the end of the file.
    bool BinaryReadSectionPosition();
    bool ASCIIReadSectionPosition();
    /// The footer's extension code that ends before endPosition; the position comes back there.
    bool BinaryReadExtensionCode(uint32_t endPosition, uint32_t& sectionStart, uint32_t& version);
    /// The 16 bytes at the current position, which stays; the count read.
    int BinaryReadSectionFooter(char* sixteenBytes);
    /// Checks the header records of the section just parsed against its footer.
    bool BinaryReadSectionHeader();
    /// One section at a time; a section already open makes this false without an error.
    bool ProjectOpenSection(int index);
    bool ProjectOpenMainSection();
    bool ProjectOpenExtensionSection(int index);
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

    // Encryption, checksum and passwords. Like the identifier, they make a file harder to read
    // or change by accident, not safe: the key travels in the file, and the constants of the
    // password scrambling are fixed.

    /// Whether the checksum at the end of an encrypted binary file being read is right; true
    /// without reading anything for a project being written and for an ASCII or plain binary
    /// file. A wrong one records error 6, "CRC check failed".
    bool CheckCRC();
    /// Writes a new random 160-byte key block at the current position and hands out its key
    /// (16 bytes); false, with an error, when no random bytes or no write could be had.
    bool WriteEncryptionKey(char* key);
    /// Reads the key block at the current position and hands out its key; false for a cut block.
    bool ReadEncryptionKey(char* key);
    /// Writes the password record into the section being written. False when the section has
    /// a password already, the file is not binary, the password is null or scrambles to a text
    /// with a zero byte, no section is being written, or the record could not be written.
    bool WritePassword(const char* password);
    /// True when the open section has no password or this is its password (compared with
    /// case); the section is then no longer protected until it closes.
    bool CheckPassword(const char* password);
    /// Reads the password record of the section just opened.
    void BinaryReadSectionPassword();
    /// The stored form of a password and back. The empty password is stored as one character.
    void EncryptPasswordV1(KString plain, KString& scrambled);
    void DecryptPasswordV1(KString scrambled, KString& plain);

    // Identifier and source checks (16 bytes each).
    void CreateSourceCheck(char* check);
    bool TestSourceCheck(char* check, char* identifier);
    void EncryptSourceCheck(char* data, char* key);
    void DecryptSourceCheck(char* data, const char* key);
    /// The creation time as the 16 digits the identifier is derived from.
    KString GetMangledCreationTime() const;

    // Folders beside the scene file, and embedded media.
    /// The data folder (the project name with ".zld" and "/") when it exists or, with create,
    /// once created; else empty.
    KString GetDataDirectory(bool create);
    /// The folder media are extracted into, kept as given.
    void SetEmbeddingExtractionFolder(const char* folder);
    const char* GetEmbeddingExtractionFolder() const;
    /// The extraction folder; with create, chosen first when none is (a folder under the XRef
    /// projects, else the project name with ".zlm"). Ends with "/" when chosen here.
    KString GetMediaDirectory(bool create, const char* userFolder = nullptr);
    /// The folder of a container template: the media folder's "templates", then one folder per
    /// "."-separated part of the name but the last, each created; no "/" at the end. Empty
    /// when there is no media folder or a part is not a plain folder name.
    KString GetContainerTemplateDirectory(const char* templateName, bool create);
    /// Chooses the extraction folder, creating it, and hands it out in folder: userFolder with
    /// the media folder's name, else a folder under the manager's "EmbeddedFileProject", else
    /// beside the scene, else under "TemporaryFileProject", else in a private temporary folder.
    bool ProjectCreateEmbeddedFolder(const KZelXRefManager& manager, KString& folder, const char* userFolder);
    /// Stores a regular file's bytes as the raw value of the open record ("Content"), once per
    /// project: a file stored already writes nothing and answers true. False, with nothing
    /// written, when neither name opens as a regular file of at most 2 GiB - 6 bytes.
    bool FieldWriteEmbeddedFile(KString fileName, KString relativeFileName);

    // Paths against the project's folder. Each answer stays valid until the next of these calls.
    const char* GetRelativePath(const char* path);
    const char* GetRelativeFilePath(const char* path);
    const char* GetFullPath(const char* path);
    const char* GetFullFilePath(const char* path);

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

    // Arrays (version-7 files only): count tuples of size elements, stride bytes from one tuple
    // to the next (0: packed). The binary form may compress them (CompressArrays).
    void FieldWriteArraySBytes(int count, const signed char* values, int size = 1, int stride = 0);
    void FieldWriteArrayBytes(int count, const unsigned char* values, int size = 1, int stride = 0);
    void FieldWriteArrayB(int count, const bool* values, int size = 1, int stride = 0);
    void FieldWriteArrayShort(int count, const short* values, int size = 1, int stride = 0);
    void FieldWriteArrayUShort(int count, const unsigned short* values, int size = 1, int stride = 0);
    void FieldWriteArrayI(int count, const int* values, int size = 1, int stride = 0);
    void FieldWriteArrayUI(int count, const unsigned int* values, int size = 1, int stride = 0);
    void FieldWriteArrayLL(int count, const int64_t* values, int size = 1, int stride = 0);
    void FieldWriteArrayULL(int count, const uint64_t* values, int size = 1, int stride = 0);
    void FieldWriteArrayF(int count, const float* values, int size = 1, int stride = 0);
    void FieldWriteArrayD(int count, const double* values, int size = 1, int stride = 0);

    // Record reading, on the fields of the open section: a field is all records of one name in
    // the block being read (names compare without regard to case), an instance one of those
    // records. Reads never fail loudly: what is missing gives 0, false, the empty text, null,
    // the default of a named read, or an empty array.

    int FieldGetCount() const;
    /// In name order; the empty text outside the fields.
    const char* FieldGetName(int index) const;
    int FieldGetInstanceCount(const char* name) const;
    /// Makes the field current and begins its instance at the read cursor; false once every
    /// instance was read (FieldReadEnd moves the cursor).
    bool FieldReadBegin(const char* name);
    bool FieldReadBegin(const char* name, int instance);
    bool FieldReadBegin(int fieldIndex, int instance);
    void FieldReadEnd();
    bool FieldReadIsBlock();
    /// Enters the current instance's nested block; a block that does not parse records error 0.
    bool FieldReadBlockBegin();
    void FieldReadBlockEnd();
    void FieldReadResetPosition();
    int FieldReadGetCount() const;
    /// Negative once more values were read than the instance holds.
    int FieldReadGetRemain() const;
    /// The binary type code of the next value; in ASCII 'a' for an array, else 'S'.
    char FieldReadGetType() const;

    // Unnamed reads take the next value of the current instance. Texts, raw bytes and arrays
    // stay valid until the next read of the same record that converts, or until the block is
    // left: copy what you keep.
    char FieldReadCH();
    const char* FieldReadC();
    const char* FieldReadS();
    bool FieldReadB();
    signed char FieldReadByte();
    unsigned char FieldReadUByte();
    short FieldReadShort();
    unsigned short FieldReadUShort();
    int FieldReadI();
    unsigned int FieldReadUI();
    int64_t FieldReadLL();
    uint64_t FieldReadULL();
    float FieldReadF();
    double FieldReadD();
    void FieldReadFn(float* values, unsigned int count);
    void FieldRead3F(float* values);
    void FieldRead4F(float* values);
    void FieldReadDn(double* values, unsigned int count);
    void FieldRead3D(double* values);
    void FieldRead4D(double* values);
    KTime FieldReadT();
    KTimeSpan FieldReadTS();
    void* FieldReadR(int* size);

    // Named reads take the field's instance at its read cursor and move the cursor on; an
    // absent field gives the default. A field present without values gives the empty result.
    char FieldReadCH(const char* name, char defaultValue);
    const char* FieldReadC(const char* name, const char* defaultValue);
    const char* FieldReadS(const char* name, const char* defaultValue);
    bool FieldReadB(const char* name, bool defaultValue);
    signed char FieldReadByte(const char* name, signed char defaultValue);
    unsigned char FieldReadUByte(const char* name, unsigned char defaultValue);
    short FieldReadShort(const char* name, short defaultValue);
    unsigned short FieldReadUShort(const char* name, unsigned short defaultValue);
    int FieldReadI(const char* name, int defaultValue);
    unsigned int FieldReadUI(const char* name, unsigned int defaultValue);
    int64_t FieldReadLL(const char* name, int64_t defaultValue);
    uint64_t FieldReadULL(const char* name, uint64_t defaultValue);
    float FieldReadF(const char* name, float defaultValue);
    double FieldReadD(const char* name, double defaultValue);
    void FieldReadFn(const char* name, float* values, const float* defaults, unsigned int count);
    void FieldRead3F(const char* name, float* values, const float* defaults);
    void FieldRead4F(const char* name, float* values, const float* defaults);
    void FieldReadDn(const char* name, double* values, const double* defaults, unsigned int count);
    void FieldRead3D(const char* name, double* values, const double* defaults);
    void FieldRead4D(const char* name, double* values, const double* defaults);
    KTime FieldReadT(const char* name);
    KTimeSpan FieldReadTS(const char* name);
    void* FieldReadR(const char* name, int* size);

    // Array reads take the next value when it is an array of the read's own type (no
    // conversion between element types); otherwise count is 0, the pointer is not null and
    // the value stays next.
    const signed char* FieldReadArraySBytes(int& count);
    const unsigned char* FieldReadArrayBytes(int& count);
    const bool* FieldReadArrayB(int& count);
    const short* FieldReadArrayShort(int& count);
    const unsigned short* FieldReadArrayUShort(int& count);
    const int* FieldReadArrayI(int& count);
    const unsigned int* FieldReadArrayUI(int& count);
    const int64_t* FieldReadArrayLL(int& count);
    const uint64_t* FieldReadArrayULL(int& count);
    const float* FieldReadArrayF(int& count);
    const double* FieldReadArrayD(int& count);
    // The element type of the unused second argument picks the read.
    const signed char* FieldReadArray(int& count, const signed char*);
    const unsigned char* FieldReadArray(int& count, const unsigned char*);
    const bool* FieldReadArray(int& count, const bool*);
    const short* FieldReadArray(int& count, const short*);
    const unsigned short* FieldReadArray(int& count, const unsigned short*);
    const int* FieldReadArray(int& count, const int*);
    const unsigned int* FieldReadArray(int& count, const unsigned int*);
    const int64_t* FieldReadArray(int& count, const int64_t*);
    const uint64_t* FieldReadArray(int& count, const uint64_t*);
    const float* FieldReadArray(int& count, const float*);
    const double* FieldReadArray(int& count, const double*);

    struct KZelImpl;

private:
    template <class T>
    friend class KZelArrayInto;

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
    // An array writer: the element type's code and size, and how one element is written as text.
    typedef int (*KZelElementText)(char* text, const void* element);
    void WriteArray(char code, int elementSize, KZelElementText toText, int count, const void* values, int size,
                    int stride);
    void WriteBinaryArray(char code, int elementSize, uint64_t elements, const void* values, int size, int stride);
    void WriteAsciiArray(int elementSize, KZelElementText toText, int count, const void* values, int size, int stride);

    // Reading steps.
    KZelFieldInstance* CurrentInstance() const;
    bool BeginInstance(KZelField* field, int fieldIndex, int instance, bool atCursor);
    bool BeginOpen(KZelReader* reader);
    bool OpenAndRead(bool opened, bool reportUnknown, bool checkCrc, bool openMainSection, KZelFileHeaderInfo* info);
    void SetVersionRead(int64_t version);
    bool ReadSectionPositionsFit();
    KTime ReadTime(KZelFieldInstance* instance, int index);
    template <class T>
    const T* ReadArray(int& count, char code);
    /// The instance whose next value is an array of the code, its cursor moved past it, and
    /// that value's index; null otherwise, the value staying next.
    KZelFieldInstance* TakeArray(char code, int& index);

    // Project steps.
    KString GetDirectory(bool create, const char* extension);
    /// Puts the enciphering layer on top, starting at the current position.
    bool InstallEncryptedLayer(const char* key, bool writing);

    // Media steps.
    bool AdoptFolder(const KString& folder, KString& result);
    bool AdoptFolderUnderProject(const char* projectFolder, KString& result);
    KString PrivateTemporaryFolder();
    /// From n on, the first of folder + name, folder + n + "/" + name not in the names the
    /// project used; with createFolder the "n/" folder is made (a link there is never taken).
    void GetUnusedEmbeddedName(const KString& folder, const KString& name, KString& result, bool createFolder,
                               int& n);
    /// Creates the target exclusively in folder, moving on to the next free name while
    /// something is in the way; null when the folder refuses.
    std::FILE* CreateEmbeddedTarget(const KString& folder, const KString& name, KString& target);
    bool WriteEmbeddedContent(std::FILE* target);
    void WriteAsciiRawValue(const void* data, int size);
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
