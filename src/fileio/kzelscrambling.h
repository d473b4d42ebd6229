#ifndef ZEL_FILEIO_KZELSCRAMBLING_H
#define ZEL_FILEIO_KZELSCRAMBLING_H
// Internal: not part of the interface.

// The fixed values behind a scene file's identifier, its section source checks, its password
// scrambling and its key block. Files carry values derived from them, so they never change:
// with other values the engine would still read its own files, but no file written before
// would verify.
// They hide nothing from anyone who has the format.

#include <cstdint>

namespace zelsdk_2012_0 {
namespace scrambling {

/// The byte that starts every chaining.
constexpr unsigned char kChainStart = 0x5C;

/// The two tables of the identifier and the source check.
constexpr unsigned char kIdentifierTable[16] = {0x2E, 0x91, 0x4B, 0xD7, 0x63, 0x0A, 0xF4, 0x38,
                                                0xC5, 0x7F, 0x12, 0xA9, 0x56, 0xE0, 0x8D, 0x1B};
constexpr unsigned char kSourceCheckTable[16] = {0xB3, 0x47, 0xE8, 0x19, 0x6C, 0xD2, 0x05, 0x9A,
                                                 0x74, 0x2F, 0xC1, 0x58, 0xAE, 0x03, 0x96, 0x6B};

/// The key text of the password scrambling (five characters).
constexpr char kPasswordKey[6] = "qvZel";

/// The key block written in clear in front of the enciphered part of a file, and where in it
/// the 16 bytes of the Twofish key lie; the other bytes carry nothing.
constexpr int kKeyBlockSize = 160;
constexpr int kKeyOffset = 38;
constexpr int kKeySize = 16;

/// The fields of the creation time in the order of its scrambled text; each is written with
/// the number of decimal digits beside it.
enum ETimeField { eYear, eMonth, eDay, eHour, eMinute, eSecond, eCentiSecond };
struct TimeFieldLayout
{
    ETimeField field;
    int digits;
};
constexpr TimeFieldLayout kTimeLayout[7] = {{eSecond, 2}, {eMonth, 2}, {eHour, 2},      {eYear, 4},
                                            {eCentiSecond, 2}, {eDay, 2}, {eMinute, 2}};

/// y[i] = x[i] ^ k[i] ^ y[i - 1], with y[-1] the start byte; in may be out.
void Chain(const unsigned char* in, const unsigned char* key, unsigned char* out);
/// The inverse of Chain; in may be out.
void Unchain(const unsigned char* in, const unsigned char* key, unsigned char* out);

} // namespace scrambling
} // namespace zelsdk_2012_0

#endif
