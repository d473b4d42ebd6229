#ifndef ZEL_FORMATS_MOTION_KZELTEXTFILE_H
#define ZEL_FORMATS_MOTION_KZELTEXTFILE_H

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace zelsdk_2012_0 {

class KString;
class KZelIOSettings;

namespace platform {
class FileReplacer;
}

/// One keyword of a table that a text file matches at its read position. A table is a static
/// array ended by an entry whose text is "". Tables are shared by every file object of a
/// class, possibly on several threads, so the match count is atomic.
struct KToken
{
    const char* mText;
    /// Matches since the table was last reset by InitTokens.
    std::atomic<int> mCount;
};

/// The line reader and printer beneath the text motion-capture files. Reading makes one
/// content line current at a time (blank lines, lines of delimiters and comment lines are
/// skipped but still counted) and reads keywords and typed values at a position in it.
/// Writing prints indented text into a file beside the target that Commit puts in its place.
/// Numbers are read and printed in the "C" form whatever the process locale.
class KZelTextFile
{
public:
    typedef void (*KMessageCallback)(const char* message);

    /// Longest line read: a longer one ends the file with LineTooLong set.
    static const int kMaxLineLength = 64 * 1024 * 1024;

    /// The sets are held by pointer, not copied. A character is in a set when it equals a
    /// set character in lower case.
    KZelTextFile(const char* typeName, const char* delimiters, const char* comments, bool caseSensitive,
                 bool messagesEnabled);
    /// Closes the file; an uncommitted written file is dropped.
    virtual ~KZelTextFile();
    KZelTextFile(const KZelTextFile&) = delete;
    KZelTextFile& operator=(const KZelTextFile&) = delete;

    /// Mode "r" opens a regular file for reading and makes its first content line current;
    /// mode "w" starts a new file beside path that replaces it at Commit. False, with the
    /// end of file set, when the file cannot be opened or the mode is neither.
    bool Open(const char* path, const char* mode);
    /// True only when a file was open and closing it succeeded. A written file that was not
    /// committed is dropped and the target stays as it was.
    bool Close();
    /// Writing: puts everything printed in place of the target. False, with the target as
    /// it was, when any print failed or the file could not be finished or renamed.
    bool Commit();
    /// Whether a print failed since the file was opened for writing.
    bool PrintFailed() const { return mPrintFailed; }

    /// Back to the first content line; the line number goes on counting.
    bool FirstLine();
    /// The next content line; false, with an empty line and the end of file set, at the end.
    bool NextLine();
    bool Eof() const { return mEof; }
    /// Whether the last NextLine passed over a skipped line.
    bool EmptyLineSkipped() const { return mEmptyLineSkipped; }
    /// Whether reading stopped at a line longer than kMaxLineLength.
    bool LineTooLong() const { return mLineTooLong; }
    /// Physical lines read since Open, skipped ones included.
    int GetLineNumber() const { return mLineNumber; }
    /// The bytes of the file open for reading; 0 otherwise. What a file can hold is bounded by
    /// them.
    uint64_t GetReadSize() const { return mReadSize; }

    /// Resets every count of the table; always false.
    static bool InitTokens(KToken* tokens);
    /// The first keyword of the table that starts the text at the position, without regard
    /// to case; -1 when none. The position does not move.
    int Check(const KToken* tokens) const;
    /// As Check; a match moves the position past the keyword and the delimiters after it
    /// and counts the match.
    int Handle(KToken* tokens);
    /// As Check and Handle, for a keyword that stands as a whole word: followed by a
    /// delimiter or the end of the line, so that "end" does not start "endeffector".
    int CheckWord(const KToken* tokens) const;
    int HandleWord(KToken* tokens);
    /// Just after the keyword when it starts the text at position (without regard to case);
    /// null otherwise and for a null position.
    static char* CmpTok(char* position, const KToken& token);
    /// Whether c is in the set.
    static bool Find(const char* set, char c);
    /// The position moved past delimiters; null stays null.
    char* Strip(char* position) const
    {
        while (position && *position && IsDelimiter(*position))
            ++position;
        return position;
    }
    /// False at the end of the line; otherwise the character at the position.
    bool PeakChar(char& c) const;
    /// As PeakChar, also moving past it (delimiters are not skipped).
    bool GetChar(char& c);

    // Typed reads at the position. Each fails at the end of the line and leaves the position
    // where it was when it fails; on success the position moves past the item and the
    // delimiters after it.
    /// Up to maxLength characters that are not string delimiters; buffer holds maxLength + 1
    /// bytes. True also when nothing was copied.
    bool GetString(char* buffer, int maxLength);
    /// The same with a limit of 1023 characters.
    bool GetString(KString& text);
    /// A decimal integer with an optional sign after white space; out of range values are
    /// clamped.
    bool GetInteger(int& value);
    /// A number times the scale. A rest of the line that is exactly "-inf" or "inf" (without
    /// regard to case unless the file is case-sensitive) is an infinity, not scaled.
    bool GetDouble(double& value, double scale = 1.0);
    /// Up to count numbers into values, as GetDouble one after the other; the result of the
    /// last read (true for 0).
    bool GetDoubles(double* values, int count);
    /// Two numbers times the scale; each may start with the word "-inf" or "inf" in any case,
    /// an infinity not scaled.
    bool GetPair(double* values, double scale = 1.0);
    /// Three numbers times the scale.
    bool GetVector(double* values, double scale = 1.0);

    /// Case-sensitive files compare unsigned bytes and answer -1, 0 or 1; others compare
    /// without regard to case and answer the sign of the first difference.
    int Compare(const char* a, const char* b) const;
    /// The read position.
    operator char*() { return mPosition; }

    /// Replace the delimiter or string-delimiter set; the previous set is answered.
    const char* SetDel(const char* delimiters);
    const char* SetStringDel(const char* delimiters);

    /// Messages to the callbacks, when messages are enabled and the callback is set, after a
    /// prefix with the type name and the line number, cut to 1023 bytes. Debug and Warning
    /// answer false, Error true, whether or not anything was passed on.
    bool Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Two blanks per indentation level, then the text. The length of the formatted text, or
    /// -1 when the file is not open for writing or the print failed.
    int Print(int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void SetDebugCallback(KMessageCallback callback) { mDebugCallback = callback; }
    void SetWarningCallback(KMessageCallback callback) { mWarningCallback = callback; }
    void SetErrorCallback(KMessageCallback callback) { mErrorCallback = callback; }
    KZelIOSettings* GetIOSettings() { return mIOSettings; }
    void SetIOSettings(KZelIOSettings* settings) { mIOSettings = settings; }

private:
    /// The first keyword of the table at the position, as a whole word or as a prefix.
    int Match(const KToken* tokens, bool wholeWord) const;
    /// Moves past the matched keyword and the delimiters after it and counts the match.
    int Take(KToken* tokens, int index);
    /// One physical line into the buffer from offset on; false when none is left or the line
    /// is too long.
    bool LoadLineInBuffer(int offset);
    /// The next block of the file into the read-ahead; false at the end of the file.
    bool FillReadAhead();
    /// Forgets what was read ahead, as after a seek.
    void DropReadAhead() { mAheadNext = mAheadEnd = mAhead; }
    /// Makes room for count characters and a terminating zero; false when memory runs out.
    bool Reserve(int count);
    bool Grow();
    void SetDelimiterTable();
    /// Where the text at a position ends (the end of the current line for a position in it),
    /// and how far bytes may be read: the end of the line's buffer, else the text's end.
    struct TextSpan
    {
        const char* end;
        const char* readable;
    };
    TextSpan SpanAt(const char* position) const;
    /// GetDouble at a position within the span.
    bool ReadDoubleIn(const TextSpan& span, double& value, double scale);
    bool IsDelimiter(char c) const { return mDelimiterTable[static_cast<unsigned char>(c)]; }
    void EmptyBuffer();
    bool Message(KMessageCallback callback, const char* kind, const char* format, std::va_list arguments);
    bool Flush();

    std::FILE* mFile = nullptr;
    int mLineNumber = 0;
    int mBufferSize = 0;
    uint64_t mReadSize = 0;
    char* mBuffer = nullptr;
    char* mPosition = nullptr;
    /// The end of the current line's text: number reads stop there without measuring the rest
    /// of the line again.
    char* mLineEnd = nullptr;
    /// The file is read a block at a time; lines are cut from the block.
    char* mAhead = nullptr;
    const char* mAheadNext = nullptr;
    const char* mAheadEnd = nullptr;
    bool mMessagesEnabled;
    bool mCaseSensitive;
    const char* mDelimiters;
    /// Whether each character is in the delimiter set, as Find answers it.
    bool mDelimiterTable[256] = {};
    const char* mStringDelimiters;
    const char* mComments;
    const char* mTypeName;
    bool mEof = true;
    bool mEmptyLineSkipped = false;
    bool mLineTooLong = false;
    KMessageCallback mDebugCallback = nullptr;
    KMessageCallback mWarningCallback = nullptr;
    KMessageCallback mErrorCallback = nullptr;
    KZelIOSettings* mIOSettings = nullptr;

    // Writing.
    platform::FileReplacer* mReplacer = nullptr;
    KString* mPending = nullptr; ///< printed text not yet handed to the file
    bool mPrintFailed = false;
};

} // namespace zelsdk_2012_0

#endif
