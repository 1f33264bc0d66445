#pragma once
// The line list of a memo, over the memo's line store. As in the edit control, the text always
// ends in a line that typing goes on (empty after every Add), and Count leaves out a final empty
// line. A carriage return, line feed or any other byte inside a line stays part of that line, and
// a line reads back byte for byte as it was added. Beyond the store's bound the oldest lines go,
// so line 0 is the oldest still kept. All methods: main thread.

#include <functional>

#include "Exception.h"
#include "TLineStore.h"

class TStrings {
public:
    // Changed runs after every change, for the view to repaint.
    TStrings(TLineStore& Store, std::function<void()> Changed);
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // The number of lines, leaving out a final empty line.
    int Count() const;
    // The line with that index; a line past either end reads as empty, as in the edit control.
    AnsiString Strings(int Index) const;
    AnsiString operator[](int Index) const { return Strings(Index); }
    // Adds S as a new line after the last one. Costs the same however many lines there are.
    void Add(const AnsiString& S);

private:
    TLineStore& store_;
    const std::function<void()> changed_;
};
