#pragma once
// Text between the program's 8-bit strings and the toolkit's UTF-16 strings, without loss. The
// system's code page here is UTF-8, but a value may hold bytes of another code page (a station
// name typed on a legacy system). Every byte that is not part of a valid UTF-8 sequence becomes a
// code point of its own in a private-use block, U+EF80 to U+EFFF, and turns back into that byte,
// so any byte string comes back unchanged; the same block's code points met in valid UTF-8 are
// kept as single bytes too, so that decoding them back cannot be mistaken. All functions: any
// thread.

#include <QString>

#include "Exception.h"

QString ToQString(const AnsiString& Text);
AnsiString FromQString(const QString& Text);
