// The negotiation filter against libtelnet's telnet_recv on the same bytes. Compare the
// bytes_per_second of each pair from one run; a plain memcpy gives the ceiling.

#include <benchmark/benchmark.h>

#include <libtelnet.h>

#include <cstring>
#include <random>
#include <string>

#include "TIdNegotiationFilter.h"

namespace {

constexpr size_t kBlock = 32768; // one receive cycle's largest block

// The fixed seed makes the bytes the same on every run. No byte here is 0xff, so neither side
// meets a telnet command and the pair times the pass over ordinary text.
std::string PlainText()
{
    std::string s;
    std::mt19937 rng(1);
    while (s.size() < kBlock) {
        std::string line = "print(wifi.sta.getip()) -> 192.168.1." + std::to_string(rng() % 255) + "\r\n> ";
        s += line;
    }
    // The loop stops only after a whole line has passed kBlock; the cut brings the input back to
    // exactly 32768 bytes.
    s.resize(kBlock);
    return s;
}

// About one pick in eight adds a pair of 0xff bytes, telnet's escape for a single data byte 255. A
// pair picked at size 32767 leaves the string at 32769, so that no pair is split at the end.
std::string DoubledIacText()
{
    std::string s;
    std::mt19937 rng(2);
    while (s.size() < kBlock) {
        if (rng() % 8 == 0)
            s += "\xff\xff";
        else
            s += char('a' + rng() % 26);
    }
    return s;
}

// Requests go in whole, so the result can pass kBlock by up to five bytes but never stops inside a
// command. That matters because each benchmark feeds the same string again to one long-lived
// parser.
std::string NegotiationHeavy()
{
    // Each literal becomes a std::string by way of its terminating zero, so a request holding a
    // zero byte would be cut short here.
    const std::string requests[] = {
        "\xff\xfd\x18", "\xff\xfb\x01", "\xff\xfb\x03", "\xff\xfd\x1f", "\xff\xfa\x18\x01\xff\xf0", "ok\r\n",
    };
    std::string s;
    std::mt19937 rng(3);
    while (s.size() < kBlock) s += requests[rng() % std::size(requests)];
    return s;
}

class DiscardingPeer : public TIdNegotiationPeer {
public:
    void SendAndClear(AnsiString& Reply) override
    {
        benchmark::DoNotOptimize(Reply.data());
        Reply.clear();
    }
    void DoTelnetCommand(TTelnetCommand) override {}
    AnsiString& TerminalName() override { return terminal; }
    AnsiString terminal = "dumb";
};

void Filter(benchmark::State& state, const std::string& input)
{
    TIdNegotiationFilter filter;
    DiscardingPeer peer;
    for (auto _ : state) {
        AnsiString text = filter.ProcessIncoming(input, peer);
        benchmark::DoNotOptimize(text.data());
    }
    // Counts input bytes, not the text produced, so the rates stay comparable when commands and
    // escapes shrink the output.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

// libtelnet with a comparable policy: accept ECHO and END-OF-RECORD offered, TERMINAL-TYPE asked.
const telnet_telopt_t kLibtelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_DO, TELNET_WILL},
    {TELNET_TELOPT_EOR, TELNET_DO, TELNET_WONT},
    {TELNET_TELOPT_TTYPE, TELNET_DONT, TELNET_WILL},
    {-1, 0, 0},
};

void LibtelnetEvents(telnet_t* telnet, telnet_event_t* event, void* user)
{
    auto* text = static_cast<std::string*>(user);
    switch (event->type) {
    case TELNET_EV_DATA: text->append(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: benchmark::DoNotOptimize(event->data.buffer); break;
    case TELNET_EV_TTYPE:
        // The answer comes back through this same handler as a TELNET_EV_SEND event, where it is
        // dropped.
        if (event->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet, "dumb");
        break;
    default: break;
    }
}

void Libtelnet(benchmark::State& state, const std::string& input)
{
    std::string text;
    telnet_t* telnet = telnet_init(kLibtelnetOptions, LibtelnetEvents, 0, &text);
    for (auto _ : state) {
        text.clear();
        // Sized for the whole input, so the appends in LibtelnetEvents need not grow the string
        // midway.
        text.reserve(input.size());
        telnet_recv(telnet, input.data(), input.size());
        benchmark::DoNotOptimize(text.data());
    }
    telnet_free(telnet);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void Memcpy(benchmark::State& state)
{
    const std::string input = PlainText();
    std::string out(input.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

const std::string kPlain = PlainText();
const std::string kDoubled = DoubledIacText();
const std::string kNegotiation = NegotiationHeavy();

} // namespace

BENCHMARK_CAPTURE(Filter, plain_text, kPlain);
BENCHMARK_CAPTURE(Libtelnet, plain_text, kPlain);
BENCHMARK_CAPTURE(Filter, doubled_iac, kDoubled);
BENCHMARK_CAPTURE(Libtelnet, doubled_iac, kDoubled);
BENCHMARK_CAPTURE(Filter, negotiation, kNegotiation);
BENCHMARK_CAPTURE(Libtelnet, negotiation, kNegotiation);
BENCHMARK(Memcpy);
