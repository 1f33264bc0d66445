#pragma once
// The line list of a memo. The memo's text is the truth: what the user types shows up here, and
// what is added here shows in the memo. A carriage return or line feed inside a line stays part
// of that line (shown as a visible mark). All methods: main thread.

#include "Exception.h"

#include "VclNative.h"

class TStrings {
public:
    explicit TStrings(TNativeLines* Editor) : Editor_(Editor) {}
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
    TNativeLines* const Editor_;
};
