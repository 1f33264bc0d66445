#pragma once
// Cuts what a serial line brings into the blocks the window shows, one line each, however the
// USB adapter cuts the bytes: a line the module printed, up to and including its line end; its
// prompt ("> ", or ">> " inside an unfinished chunk) right after a line end, at once; and, once
// the line has been silent for a while, what has come of a line not yet ended. A block holds at
// most MaxBlock bytes. Pure: the reader tells it when the line fell silent.

#include <cstddef>
#include <optional>
#include <string_view>

#include "AnsiString.h"

class TIdBlockFramer {
public:
    // The largest block, as over telnet.
    static constexpr size_t MaxBlock = 32768;
    // How long the line stays silent before a line not yet ended is shown as it stands.
    static constexpr int IdleMs = 100;

    // Reading thread. Takes bytes as the line brought them.
    void Add(std::string_view Bytes);
    // Reading thread. The next block that is complete without waiting for more bytes, if any.
    std::optional<AnsiString> Next();
    // Reading thread, once the line has been silent for IdleMs (or has ended): what has come
    // and is not yet a block, if anything.
    std::optional<AnsiString> Flush();
    // Reading thread. Whether bytes wait that are not yet a block.
    bool Pending() const { return start_ < pending_.size(); }

private:
    AnsiString Take(size_t Count);

    AnsiString pending_;
    // Where the bytes not yet handed on begin in pending_.
    size_t start_ = 0;
    // Whether the next byte begins a line: at the start, and after a block that ended a line.
    bool atLineStart_ = true;
};
