#ifndef ZEL_COMPONENTS_IFF_FLIB_FLCHUNK_H
#define ZEL_COMPONENTS_IFF_FLIB_FLCHUNK_H

#include "components/iff/FLIB/flfile.h"

#include <cstddef>
#include <cstdint>

namespace zelsdk_2012_0 {

// The IFF chunk engine: tagged chunks with big-endian sizes nested in groups, read and written
// on an open FlFile. Tags are 32-bit values, first character most significant (vqIffTag).

/// Results and error codes of the library (FlGetError).
enum FlResult
{
    kFlOk = 0,
    kFlEnd = 1,              ///< end of the current group, or of the file at top level
    kFlErrBadFormType = 3,   ///< a form type with its top bit set
    kFlErrShortGroup = 5,    ///< fewer than 8 bytes left where a header is expected
    kFlErrShortStream = 7,   ///< a counted read on a stream got fewer bytes than asked
    kFlErrEndOfFile = 8,     ///< the file ended inside a chunk or group
    kFlErrShortFile = 9,     ///< a counted read on a seekable file got fewer bytes than asked
    kFlErrUnsupported = 10,  ///< PATH or INCL chunks; a name form the library does not offer
    kFlErrNotAFile = 11,     ///< neither a regular file nor a stream or device
    kFlErrTopLevel = 12,     ///< a plain or property chunk (or a bad size marker) at top level
    kFlErrPastChunk = 13,    ///< past a chunk's size or its group's room; past a memory image
    kFlErrProperty = 14,     ///< a property group outside a list group
    kFlErrNoEndMarker = 15,  ///< the EOVC marker of a chunk of unknown size is missing
    kFlErrBadSize = 16,      ///< an invalid size, a size that differs from the bytes written
    kFlErrGroupEnd = 19,     ///< a GEND chunk contradicts its group's declared size
    kFlErrSeekBack = 20,     ///< seeking backwards on a stream
    kFlErrNoName = 21,       ///< empty or missing file name
    kFlErrMode = 24,         ///< a mode not beginning with 'r' or 'w'
    kFlErrReadTopLevel = 25, ///< reading a chunk at top level
    kFlErrUnknownSize = 27,  ///< skipping a chunk whose size is still unknown
    kFlErrNoLength = 28,     ///< seeking from the end when the length is unknown
    kFlGroup = 31,           ///< a group header was read
    kFlPlainChunk = 32,      ///< FlEnterGroup found a plain chunk
    kFlErrNoMemory = 33,
    kFlErrBadTag = 34,       ///< a group-like tag with a digit the table does not know (FOR2)
    kFlErrNoRecord = 35,
    kFlErrSystem = 40,       ///< a system call failed; errno tells more
    kFlErrTooDeep = 41,      ///< groups nested deeper than kFlMaxDepth
    kFlErrOutOfOrder = 42,   ///< a call the state does not allow (ending a group that is not open)
    kFlStopWalk = 47         ///< a parse hook's way to stop a walk without an error
};

/// The deepest nesting of groups the library enters or begins.
constexpr int kFlMaxDepth = 256;

// Size markers.
constexpr uint32_t kFlSizeEndMarker = 0x80000000u; ///< the size field of the EOVC marker
constexpr uint32_t kFlSizeUnknown = 0x80000001u;   ///< patched by a seekable writer
constexpr uint32_t kFlSizeStream = 0x80000002u;    ///< data closed by EOVC, groups by GEND
constexpr uint32_t kFlSizeUnknownOther = 0x80000003u;

constexpr uint32_t FlMakeTag(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8 | static_cast<uint32_t>(static_cast<unsigned char>(d));
}

// The library's tag constants.
namespace FlTags {
constexpr uint32_t kFORM = FlMakeTag('F', 'O', 'R', 'M'), kFOR4 = FlMakeTag('F', 'O', 'R', '4'),
                   kFOR8 = FlMakeTag('F', 'O', 'R', '8'), kCAT = FlMakeTag('C', 'A', 'T', ' '),
                   kCAT4 = FlMakeTag('C', 'A', 'T', '4'), kCAT8 = FlMakeTag('C', 'A', 'T', '8'),
                   kLIST = FlMakeTag('L', 'I', 'S', 'T'), kLIS4 = FlMakeTag('L', 'I', 'S', '4'),
                   kLIS8 = FlMakeTag('L', 'I', 'S', '8'), kPROP = FlMakeTag('P', 'R', 'O', 'P'),
                   kPRO4 = FlMakeTag('P', 'R', 'O', '4'), kPRO8 = FlMakeTag('P', 'R', 'O', '8'),
                   kPATH = FlMakeTag('P', 'A', 'T', 'H'), kINCL = FlMakeTag('I', 'N', 'C', 'L'),
                   kGEND = FlMakeTag('G', 'E', 'N', 'D'), kEOVC = FlMakeTag('E', 'O', 'V', 'C'),
                   kAIFF = FlMakeTag('A', 'I', 'F', 'F'), kAIFC = FlMakeTag('A', 'I', 'F', 'C'),
                   kAUTH = FlMakeTag('A', 'U', 'T', 'H'), kNAME = FlMakeTag('N', 'A', 'M', 'E'),
                   kCOPYRIGHT = FlMakeTag('(', 'c', ')', ' '), kANNO = FlMakeTag('A', 'N', 'N', 'O'),
                   kCOMM = FlMakeTag('C', 'O', 'M', 'M'), kSSND = FlMakeTag('S', 'S', 'N', 'D'),
                   kCOMT = FlMakeTag('C', 'O', 'M', 'T'), kDATE = FlMakeTag('D', 'A', 'T', 'E'),
                   kBODY = FlMakeTag('B', 'O', 'D', 'Y'), kFVER = FlMakeTag('F', 'V', 'E', 'R'),
                   kFILE = FlMakeTag('F', 'I', 'L', 'E'), kDATA = FlMakeTag('D', 'A', 'T', 'A'),
                   kMANY = FlMakeTag('M', 'A', 'N', 'Y'), kUSER = FlMakeTag('U', 'S', 'E', 'R'),
                   kWDGT = FlMakeTag('W', 'D', 'G', 'T'), kCIMG = FlMakeTag('C', 'I', 'M', 'G'),
                   kTBHD = FlMakeTag('T', 'B', 'H', 'D'), kFLDS = FlMakeTag('F', 'L', 'D', 'S'),
                   kCMAP = FlMakeTag('C', 'M', 'A', 'P'), kRAYT = FlMakeTag('R', 'A', 'Y', 'T'),
                   kTBMP = FlMakeTag('T', 'B', 'M', 'P'), kRGBA = FlMakeTag('R', 'G', 'B', 'A'),
                   kZBUF = FlMakeTag('Z', 'B', 'U', 'F'), kABUF = FlMakeTag('A', 'B', 'U', 'F'),
                   kICON = FlMakeTag('I', 'C', 'O', 'N'), kRGB2 = FlMakeTag('R', 'G', 'B', '2'),
                   kFONT = FlMakeTag('F', 'O', 'N', 'T'), kFHDR = FlMakeTag('F', 'H', 'D', 'R'),
                   kFCHR = FlMakeTag('F', 'C', 'H', 'R'), kMDLF = FlMakeTag('M', 'D', 'L', 'F'),
                   kMHDR = FlMakeTag('M', 'H', 'D', 'R'), kSGRP = FlMakeTag('S', 'G', 'R', 'P'),
                   kPGSH = FlMakeTag('P', 'G', 'S', 'H'), kSHEL = FlMakeTag('S', 'H', 'E', 'L'),
                   kSHDR = FlMakeTag('S', 'H', 'D', 'R'), kVRTX = FlMakeTag('V', 'R', 'T', 'X'),
                   kEDGE = FlMakeTag('E', 'D', 'G', 'E'), kPOLY = FlMakeTag('P', 'O', 'L', 'Y'),
                   kCURV = FlMakeTag('C', 'U', 'R', 'V'), kSURF = FlMakeTag('S', 'U', 'R', 'F'),
                   kTBUF = FlMakeTag('T', 'B', 'U', 'F'), kRPBM = FlMakeTag('R', 'P', 'B', 'M'),
                   kGPBM = FlMakeTag('G', 'P', 'B', 'M'), kBPBM = FlMakeTag('B', 'P', 'B', 'M'),
                   kAPBM = FlMakeTag('A', 'P', 'B', 'M'), kHTXT = FlMakeTag('H', 'T', 'X', 'T'),
                   kPATN = FlMakeTag('P', 'A', 'T', 'N'), kPBGD = FlMakeTag('P', 'B', 'G', 'D'),
                   kPAGE = FlMakeTag('P', 'A', 'G', 'E'), kPDEF = FlMakeTag('P', 'D', 'E', 'F'),
                   kSHOW = FlMakeTag('S', 'H', 'O', 'W'), kSTYL = FlMakeTag('S', 'T', 'Y', 'L'),
                   kFTXT = FlMakeTag('F', 'T', 'X', 'T'), kRECT = FlMakeTag('R', 'E', 'C', 'T'),
                   kCIRC = FlMakeTag('C', 'I', 'R', 'C'), kCARC = FlMakeTag('C', 'A', 'R', 'C'),
                   kRCRV = FlMakeTag('R', 'C', 'R', 'V'), kSIMG = FlMakeTag('S', 'I', 'M', 'G'),
                   kLINK = FlMakeTag('L', 'I', 'N', 'K'), kASDG = FlMakeTag('A', 'S', 'D', 'G'),
                   kPROJ = FlMakeTag('P', 'R', 'O', 'J'), kGUIO = FlMakeTag('G', 'U', 'I', 'O'),
                   kMRPH = FlMakeTag('M', 'R', 'P', 'H'), kPREV = FlMakeTag('P', 'R', 'E', 'V'),
                   kOUTP = FlMakeTag('O', 'U', 'T', 'P'), kCOLR = FlMakeTag('C', 'O', 'L', 'R'),
                   kGRUP = FlMakeTag('G', 'R', 'U', 'P'), kFRAM = FlMakeTag('F', 'R', 'A', 'M'),
                   kSHAP = FlMakeTag('S', 'H', 'A', 'P');
} // namespace FlTags

// Reading. Results: 0 a plain chunk, 31 a group, 1 the end, else an error (also the last error).

/// The header of the next chunk of the current level (the pending one again until it is finished).
int FlReadChunkHeader(FlFile* file, uint32_t* tag, uint32_t* size);
/// Skips the rest of the current chunk (a pending group is skipped whole); 0 when none is pending.
int FlFinishChunk(FlFile* file);
/// The next plain chunk's data in the file's read buffer (reused by the next read), the chunk
/// finished. Null with error 25 at top level; null without error at a group or the end.
void* FlReadChunk(FlFile* file, uint32_t* tag, uint32_t* size);
/// As FlReadChunk into a new block the caller frees with ZelSdkFree.
void* FlReadChunkCopy(FlFile* file, uint32_t* tag, uint32_t* size);
/// Enters the next item when it is a group (0); 32 and the chunk stays pending for a plain chunk; 1 at the end.
int FlEnterGroup(FlFile* file, uint32_t* tag, uint32_t* type);
/// Leaves the current group from wherever the reader stands.
int FlLeaveGroup(FlFile* file);
int FlSkipGroup(FlFile* file);
/// Counted reading inside the current chunk: bytes read (clamped to the chunk with error 13).
size_t FlReadChunkData(FlFile* file, void* buffer, size_t n);
/// Pushes bytes read from the current chunk back: n, or 0 with error 13 for more than was read.
size_t FlUnreadChunkData(FlFile* file, const void* buffer, size_t n);
/// Reads up to a zero byte, a line feed or carriage return (kept), or capacity - 1 bytes; the
/// result is zero-terminated. Null when nothing could be read.
char* FlReadString(FlFile* file, char* buffer, size_t capacity);

// Writing. A negative size is unknown: patched at the end on seekable files, closed by EOVC
// (chunks) or GEND (groups) on streams.
int FlBeginChunk(FlFile* file, uint32_t tag, int64_t size);
/// Bytes written, counted against the declared size (0 and error 13 past it).
size_t FlWriteChunkData(FlFile* file, const void* data, size_t n);
int FlEndChunk(FlFile* file);
int FlWriteChunk(FlFile* file, uint32_t tag, int64_t size, const void* data);
/// A chunk of total size bytes: the 4 prefix bytes as they stand in memory, then size - 4 bytes.
int FlWritePrefixedChunk(FlFile* file, uint32_t tag, int64_t size, const void* data, uint32_t prefix);
int FlBeginGroup(FlFile* file, uint32_t tag, uint32_t type);
int FlEndGroup(FlFile* file);
/// Inside a chunk the text and its zero (counted); outside any chunk the text alone.
int FlWriteString(FlFile* file, const char* text);

} // namespace zelsdk_2012_0

#endif
