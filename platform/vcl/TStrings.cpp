#include "TStrings.h"

TStrings::TStrings(TLineStore& Store, std::function<void()> Changed) : store_(Store), changed_(std::move(Changed))
{
    if (store_.Count() == 0) store_.Add({});
}

int TStrings::Count() const
{
    const size_t lines = store_.Count();
    return int(store_.Line(lines - 1).empty() ? lines - 1 : lines);
}

AnsiString TStrings::Strings(int Index) const
{
    if (Index < 0 || size_t(Index) >= store_.Count()) return {};
    return AnsiString(store_.Line(size_t(Index)));
}

void TStrings::Add(const AnsiString& S)
{
    // As the edit control does it: into the final empty line, followed by a line break; after a
    // last line that has text, behind a line break.
    if (store_.Line(store_.Count() - 1).empty()) {
        store_.AppendToLast(S);
        store_.Add({});
    } else {
        store_.Add(S);
    }
    if (changed_) changed_();
}
