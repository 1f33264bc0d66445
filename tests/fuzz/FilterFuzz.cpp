// The negotiation filter fed a byte stream cut into blocks. The first input byte seeds the cuts.
// Checks: the filter and the byte-at-a-time table agree on text, replies, events and state; the
// text does not depend on where the blocks were cut; every write is a reply the fixed policy can
// give; and apart from terminal-type replies (a subnegotiation cut by a block boundary is judged
// only by its later part), the writes do not depend on the cuts either.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ReferenceFilter.h"
#include "TIdNegotiationFilter.h"

namespace {

const std::string kTerminalReply = std::string("send \xff\xfa\x18\x00", 9) + "dumb\xff\xf0";

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool WellFormed(const std::string& effect)
{
    if (effect.rfind("event ", 0) == 0) return effect.size() == 7 && effect[6] >= '0' && effect[6] <= '2';
    if (effect == kTerminalReply) return true;
    if (effect.size() != 8 || effect.rfind("send \xff", 0) != 0) return false;
    const auto verb = static_cast<unsigned char>(effect[6]);
    return verb >= 251 && verb <= 254;
}

std::vector<std::string> WithoutTerminalReplies(const std::vector<std::string>& effects)
{
    std::vector<std::string> out;
    for (const auto& e : effects)
        if (e != kTerminalReply) out.push_back(e);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0) return 0;
    unsigned seed = Data[0];
    const std::string stream(reinterpret_cast<const char*>(Data) + 1, Size - 1);

    TIdNegotiationFilter filter;
    EffectPeer peer;
    ReferenceFilter reference;
    std::string text, expected;
    for (size_t at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const size_t cut = (seed >> 16) % 9;
        const std::string block = stream.substr(at, cut);
        text += filter.ProcessIncoming(block, peer);
        expected += reference.Process(block);
        at += block.size();
    }
    Check(text == expected);
    Check(peer.effects == reference.effects);
    Check(filter.NegotiationState == reference.state);
    for (const auto& e : peer.effects) Check(WellFormed(e));

    TIdNegotiationFilter whole;
    EffectPeer wholePeer;
    Check(whole.ProcessIncoming(stream, wholePeer) == text);
    Check(WithoutTerminalReplies(wholePeer.effects) == WithoutTerminalReplies(peer.effects));
    Check(whole.NegotiationState == filter.NegotiationState);
    return 0;
}
