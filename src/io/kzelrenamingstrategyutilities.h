#ifndef ZEL_IO_KZELRENAMINGSTRATEGYUTILITIES_H
#define ZEL_IO_KZELRENAMINGSTRATEGYUTILITIES_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// The reversible marks of renamed names, made and removed in place: a repetition count
/// ("_ncl1_"), a letter-case record ("_ncl2_") and character codes ("ZELASC" with three
/// decimal digits for a byte, "ZELCHR" with five hexadecimal digits for a UTF-16 unit).
/// Each answers true when it changed the text; false leaves it as it was. Decoding accepts
/// any text.
class KZelRenamingStrategyUtilities
{
public:
    /// Appends "_ncl1_" and the count.
    static bool EncodeDuplicate(KString& name, int count);
    /// Cuts the name at its first "_ncl1_", else at a closing "(" digits ")" group; a
    /// letter-case record after the cut is kept.
    static bool DecodeDuplicate(KString& name);
    /// For a name that differs from the reference only in the case of ASCII letters: the
    /// reference, "_ncl2_", then "ul" and the positions that are capital in the reference,
    /// "lu" and those that are small there, each a 32-bit mask (position modulo 32).
    static bool EncodeCaseInsensitive(KString& name, KString reference);
    /// Restores the letter case that the first "_ncl2_" records and cuts the record off.
    static bool DecodeCaseInsensitive(KString& name);
    /// Codes every character the target cannot hold. Kept are the characters of keep and
    /// ASCII letters and digits; with first set, the first character must be a letter (an
    /// ASCII one in the byte form, any Unicode letter in the wide form) or one of keep. The
    /// byte form codes bytes ("ZELASC" and three decimal digits) and turns an empty name,
    /// with first set, into "ZELASC000"; the wide form codes UTF-16 units ("ZELCHR" and five
    /// hexadecimal digits), malformed UTF-8 becoming U+FFFD first.
    static bool EncodeNonAlpha(KString& name, bool first, KString keep, bool byteForm);
    /// Decodes the "ZELASC" codes, or, when there are none, the "ZELCHR" ones; codes of the
    /// other kind stay. A surrogate pair coded as two adjacent units gives its character
    /// back; a lone surrogate becomes U+FFFD. A marker without its full code after it ends
    /// the decoding, the rest staying as it is.
    static bool DecodeNonAlpha(KString& name);
};

} // namespace zelsdk_2012_0

#endif
