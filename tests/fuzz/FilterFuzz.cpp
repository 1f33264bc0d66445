// The negotiation filter fed a byte stream cut into blocks. The first input byte seeds the cuts.
// Checks: the filter and the byte-at-a-time table agree on text, replies, events and state;
// every write is a reply the fixed policy can give; and text, writes (terminal-type replies
// included), events and state do not depend on where the blocks were cut.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RecordingPeer.h"
#include "ReferenceFilter.h"
#include "TIdNegotiationFilter.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool WellFormed(const TelnetEffect& effect)
{
    using namespace TelnetByte;
    if (effect.kind == TelnetEffect::Event) return effect.status <= tcmNoEcho;
    if (effect == TerminalTypeIs("dumb")) return true;
    const std::string& b = effect.bytes;
    if (b.size() != 3 || static_cast<uint8_t>(b[0]) != IAC) return false;
    const auto verb = static_cast<uint8_t>(b[1]);
    return verb >= WILL && verb <= DONT;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0) return 0;
    unsigned seed = Data[0];
    const std::string stream(reinterpret_cast<const char*>(Data) + 1, Size - 1);

    TIdNegotiationFilter filter;
    RecordingPeer peer;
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
    RecordingPeer wholePeer;
    Check(whole.ProcessIncoming(stream, wholePeer) == text);
    Check(wholePeer.effects == peer.effects);
    Check(whole.NegotiationState == filter.NegotiationState);
    return 0;
}
