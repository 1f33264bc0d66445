#include "TStrings.h"

TStrings::TStrings(TLineStore& Store, std::function<void()> Changed) : Store_(Store), Changed_(std::move(Changed))
{
    if (Store_.Count() == 0) Store_.Add({});
}

int TStrings::Count() const
{
    const size_t lines = Store_.Count();
    return int(Store_.Line(lines - 1).empty() ? lines - 1 : lines);
}

AnsiString TStrings::Strings(int Index) const
{
    if (Index < 0 || size_t(Index) >= Store_.Count()) return {};
    return AnsiString(Store_.Line(size_t(Index)));
}

void TStrings::Add(const AnsiString& S)
{
    // As the edit control does it: into the final empty line, followed by a line break; after a
    // last line that has text, behind a line break.
    if (Store_.Line(Store_.Count() - 1).empty()) {
        Store_.AppendToLast(S);
        Store_.Add({});
    } else {
        Store_.Add(S);
    }
    if (Changed_) Changed_();
}
