#include "TIdBlockFramer.h"

#include <algorithm>

namespace {

// Whether Text, the bytes that follow a line end, begin with a prompt; its length, 0 when they
// do not, nullopt while too few bytes have come to tell.
std::optional<size_t> PromptLength(std::string_view Text)
{
    for (const std::string_view prompt : {std::string_view("> "), std::string_view(">> ")}) {
        if (Text.substr(0, prompt.size()) == prompt) return prompt.size();
    }
    if (Text.empty() || Text == ">" || Text == ">>") return std::nullopt;
    return 0;
}

} // namespace

void TIdBlockFramer::Add(std::string_view Bytes)
{
    // What has been handed on goes, so that the bytes kept stay below two blocks.
    if (start_ != 0) {
        pending_.erase(0, start_);
        start_ = 0;
    }
    pending_.append(Bytes);
}

AnsiString TIdBlockFramer::Take(size_t Count)
{
    AnsiString block = pending_.substr(start_, Count);
    start_ += Count;
    atLineStart_ = block.back() == '\n';
    return block;
}

std::optional<AnsiString> TIdBlockFramer::Next()
{
    const std::string_view rest = std::string_view(pending_).substr(start_);
    if (rest.empty()) return std::nullopt;
    if (atLineStart_) {
        const std::optional<size_t> prompt = PromptLength(rest);
        if (!prompt) return std::nullopt;
        if (*prompt != 0) {
            AnsiString block = Take(*prompt);
            atLineStart_ = false;
            return block;
        }
    }
    const size_t end = rest.substr(0, MaxBlock).find('\n');
    if (end != std::string_view::npos) return Take(end + 1);
    if (rest.size() >= MaxBlock) return Take(MaxBlock);
    return std::nullopt;
}

std::optional<AnsiString> TIdBlockFramer::Flush()
{
    if (!Pending()) return std::nullopt;
    AnsiString block = Take(std::min(pending_.size() - start_, MaxBlock));
    return block;
}
