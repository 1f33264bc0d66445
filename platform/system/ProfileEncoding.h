#pragma once
// How a profile file's bytes hold its text. A file is 8-bit text, as the profile format reads it,
// unless it starts with a byte-order mark: UTF-8's is set aside while the text is worked on and
// put back in front of it; UTF-16 LE's (Notepad's "Unicode") makes the whole file UTF-16, worked
// on as UTF-8 and written back as UTF-16, so that one file never mixes the two. Pure functions;
// any thread.

#include <string>
#include <string_view>

enum class ProfileEncoding { Bytes, Utf8WithMark, Utf16Le };

struct DecodedProfile {
    ProfileEncoding Encoding = ProfileEncoding::Bytes;
    std::string Text;
};

// The text a file's Bytes hold and how they hold it. Decoding and encoding again gives Bytes back,
// also where UTF-16 is not well formed, except that a UTF-16 file of an odd length gets the
// missing zero byte of its last character.
DecodedProfile DecodeProfile(std::string_view Bytes);

// The bytes that hold Text in Encoding; for UTF-16, Text is UTF-8.
std::string EncodeProfile(ProfileEncoding Encoding, std::string_view Text);

// UTF-16 to UTF-8 and back without loss: a surrogate without its partner becomes the three bytes
// UTF-8 would give its code point, and is read back from them; bytes that are no UTF-8 become
// the character of the same value (U+0080 to U+00FF).
std::string Utf16ToUtf8(std::u16string_view Text);
std::u16string Utf8ToUtf16(std::string_view Text);
