/*
 * Reads and appends lines held by the editor's window.
 */
#include "TStrings.h"

#include "TerminalWindow.h"

int TStrings::Count() const { return int(TerminalWindow::Of(Editor_).Lines.size()); }

AnsiString TStrings::Strings(int Index) const
{
    const auto& lines = TerminalWindow::Of(Editor_).Lines;
    // An index out of range, such as -1 or Count(), gives an empty string instead of throwing.
    return Index >= 0 && size_t(Index) < lines.size() ? lines[size_t(Index)] : AnsiString();
}

void TStrings::Add(const AnsiString& S)
{
    TerminalWindow::Of(Editor_).Lines.push_back(S);
    InvalidateRect(Editor_, nullptr, FALSE);
}
